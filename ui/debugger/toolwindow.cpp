// The tool window and its pane list: docks made from the panes that the
// debugger and the plotter's windows hand in, and their refresh.
#include "toolwindow.h"

#include <QCloseEvent>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QMenuBar>

#include "commandprotocol.h"
#include "i8050.h"
#include "placement.h"

TToolWindow* ToolWindow = nullptr;
int RunLoopDepth = 0;
void (*ToolWindowFillHook)() = nullptr;

namespace {

struct TPane {
    QDockWidget* Dock;
    std::function<void()> Refresh;
};
std::vector<TPane> Panes;
QElapsedTimer SinceRefresh;
bool PanesMade = false;
// While a run goes on, the panes follow at this pace: their refresh costs
// more than the main window's and Run must keep its speed.
constexpr int RunRefreshMs = 250;

// The panes read the machine: only while it exists and is not being closed.
bool CanRefreshPanes()
{
    return Cpu && !ClosePending && !StateReleased;
}

}  // namespace

TToolWindow::TToolWindow()
{
    ToolWindow = this;
    setWindowTitle(QStringLiteral("Debugger"));
    setObjectName(QStringLiteral("Debugger"));
    setDockNestingEnabled(true);
    setDockOptions(AnimatedDocks | AllowNestedDocks | AllowTabbedDocks);
    FirmwareMenu = menuBar()->addMenu(QStringLiteral("&Firmware"));
    DebugMenu = menuBar()->addMenu(QStringLiteral("&Debug"));
    PanesMenu = menuBar()->addMenu(QStringLiteral("&Panes"));
    HelpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
    resize(1000, 700);
}

TToolWindow::~TToolWindow()
{
    if (ToolWindow == this)
        ToolWindow = nullptr;
    Panes.clear();
}

void TToolWindow::closeEvent(QCloseEvent* event)
{
    // Closing only hides: the panes and what they hold live on.
    event->ignore();
    SaveWindowPlace(this, QStringLiteral("debugger"));
    hide();
}

QDockWidget* ToolWindowAddPane(QWidget* pane, const QString& title, std::function<void()> refresh)
{
    if (!ToolWindow)
        new TToolWindow;
    auto* dock = new QDockWidget(title, ToolWindow);
    dock->setObjectName(title);
    dock->setWidget(pane);
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable |
                      QDockWidget::DockWidgetClosable);
    ToolWindow->addDockWidget(Qt::LeftDockWidgetArea, dock);
    ToolWindow->PanesMenu->addAction(dock->toggleViewAction());
    // A pane brought to the front is brought up to date at once.
    if (refresh)
        QObject::connect(dock, &QDockWidget::visibilityChanged, dock, [refresh](bool visible) {
            if (visible && ToolWindow && ToolWindow->isVisible() && CanRefreshPanes())
                refresh();
        });
    Panes.push_back({dock, std::move(refresh)});
    return dock;
}

bool ToolWindowFilled() { return ToolWindow && PanesMade; }

void ToolWindowShow()
{
    if (!ToolWindow)
        new TToolWindow;
    if (!PanesMade) {
        PanesMade = true;
        if (ToolWindowFillHook)
            ToolWindowFillHook();
    }
    if (!ToolWindow->isVisible())
        PlaceToolWindow(ToolWindow);
    ToolWindow->show();
    ToolWindow->raise();
    ToolWindow->activateWindow();
    ToolWindowRefresh();
}

void ToolWindowShowPane(const QString& title)
{
    ToolWindowShow();
    if (QDockWidget* dock = ToolWindow->findChild<QDockWidget*>(title)) {
        dock->show();
        dock->raise();
    }
}

void ToolWindowRefresh()
{
    if (!ToolWindow || !ToolWindow->isVisible())
        return;
    if (RunLoopDepth > 0 && SinceRefresh.isValid() && SinceRefresh.elapsed() < RunRefreshMs)
        return;
    SinceRefresh.start();
    if (!CanRefreshPanes())
        return;
    for (const TPane& pane : Panes)
        if (pane.Refresh && pane.Dock->widget()->isVisible())
            pane.Refresh();
}

void ToolWindowDestroy()
{
    delete ToolWindow;
    PanesMade = false;
}

void ArrangePanes()
{
    if (!ToolWindow)
        return;
    auto find = [](const char* title) { return ToolWindow->findChild<QDockWidget*>(QString::fromUtf8(title)); };
    auto group = [&](Qt::DockWidgetArea area, std::initializer_list<const char*> titles) {
        QDockWidget* first = nullptr;
        for (const char* title : titles) {
            QDockWidget* dock = find(title);
            if (!dock)
                continue;
            ToolWindow->addDockWidget(area, dock);
            if (first)
                ToolWindow->tabifyDockWidget(first, dock);
            else
                first = dock;
        }
        if (first)
            first->raise();
    };
    group(Qt::LeftDockWidgetArea, {"Code"});
    group(Qt::RightDockWidgetArea, {"Registers", "Call stack", "Watch", "Symbols", "Stopwatch", "Profile"});
    group(Qt::RightDockWidgetArea, {"Breakpoints and watches"});
    group(Qt::BottomDockWidgetArea, {"Console", "History", "Memory", "Pen events", "Timeline"});
    if (QDockWidget* code = find("Code"))
        ToolWindow->resizeDocks({code}, {420}, Qt::Horizontal);
}
