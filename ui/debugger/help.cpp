/*
 * Shows one help window with three pages, built from HTML held in this file, and supplies the menu
 * entries that open it. HelpShow makes the dialog at the first request and keeps it for later
 * ones, so each further call only picks the page and brings the window forward. The two file-level
 * pointers are set together and cleared together when the dialog is destroyed, after which the
 * next request builds it again. The page number doubles as the tab index, so the tabs must be
 * added in the order of THelpPage's values.
 */
#include "help.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QMenu>
#include <QTabWidget>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QtGlobal>

#include "commandprotocol.h"
#include "placement.h"
#include "version.h"

namespace {

// Fixed text that nothing derives from the real key bindings: a shortcut changed elsewhere has to
// be changed here by hand. The raw string lets the HTML keep its quotes and line breaks unescaped.
const char KeysPage[] = R"(<h3>Keys</h3>
<table cellpadding="3">
<tr><td><b>F7</b></td><td>Step (every program window)</td></tr>
<tr><td><b>F9</b></td><td>Run</td></tr>
<tr><td><b>F8</b></td><td>Stop</td></tr>
<tr><td><b>F10</b></td><td>Reset CPU</td></tr>
<tr><td><b>F6</b> / <b>Shift+F6</b></td><td>Step over / step out</td></tr>
<tr><td><b>F5</b> / <b>Shift+F5</b></td><td>Step back / step forward in the history</td></tr>
<tr><td><b>F4</b></td><td>Run to the Code pane's line</td></tr>
<tr><td><b>F12</b></td><td>The Debugger window</td></tr>
<tr><td><b>F1</b></td><td>This help</td></tr>
<tr><td><b>Ctrl+P</b> / <b>Ctrl+H</b></td><td>Print and debug&hellip; / the Host link window</td></tr>
<tr><td><b>Ctrl+R</b> / <b>Ctrl+O</b></td><td>Reload the firmware / load another (Debugger window)</td></tr>
<tr><td colspan="2"><i>In the Code pane</i></td></tr>
<tr><td><b>Ctrl+G</b></td><td>Go to an address (bare hex: 5CF), a label or a source line (demo.asm:1324)</td></tr>
<tr><td><b>Enter</b> / <b>Backspace</b></td><td>Follow a jump or call / go back</td></tr>
<tr><td><b>F2</b></td><td>Toggle a breakpoint on the cursor line (or click the gutter)</td></tr>
<tr><td colspan="2"><i>In the Console</i></td></tr>
<tr><td><b>Up</b> / <b>Down</b></td><td>The lines typed before</td></tr>
<tr><td><b>Tab</b></td><td>Complete a command, label or data name by any part of it</td></tr>
</table>)";

// The steps name files, labels and a source line of the demo firmware, so they hold only as long
// as these match it; demo.asm:1320, for one, moves when lines are added above it.
const char FirstStepsPage[] = R"(<h3>First steps</h3>
<ol>
<li>Open the paper with <b>Show paper:-)</b>, then <b>F12</b> for this Debugger window.</li>
<li>With the demo firmware, the Code pane shows <code>demo.asm</code> over the instructions
(<b>Source</b>, <b>Mixed</b>, <b>Disassembly</b> above it). Click the gutter of a line of
<code>SELPEN</code> to set a breakpoint there, or type <code>break demo.asm:1320</code>
into the Console.</li>
<li><b>Ctrl+P</b> (Print and debug&hellip;) and choose <code>square_star.plt</code>; then
<b>F9</b>. The print runs until the breakpoint: the Console's STOP line names the source
line, the Call stack pane shows who called, <code>print HELD</code> reads the pen
holder's byte by its name.</li>
<li>Step with <b>F7</b> and <b>F6</b>, go back with <b>F5</b>, watch a byte with
<code>watch ram HELD w</code>, list the source with <code>list .</code>.</li>
<li>Numbers: the views show bare hex; what the Console prints reads back as it means
(<code>5CFh</code>, <code>SELPEN+15h</code>); a bare <code>5CF</code> typed there is refused
with the form it probably meant. Address fields (Ctrl+G) take bare hex.</li>
</ol>
<p>The README's sections <i>The Debugger tool window</i>, <i>Debugging a print</i> and
<i>The debugger's command language</i> say more.</p>)";

// Each arg call fills the lowest numbered marker still left, so the calls must stay in the order
// version, compiler, Qt built against, Qt running. Clang is tested before GCC because it defines
// __GNUC__ as well. The two Qt versions can differ: QT_VERSION_STR is fixed at compile time, while
// qVersion() asks the library loaded at run time.
QString AboutPage()
{
    return QStringLiteral("<h3>plotter8050</h3><p>Version %1</p>"
                          "<p>An emulator and debugger for a four-colour pen plotter whose controller is an "
                          "Intel 8050.</p>"
                          "<p>Built with %2 against Qt %3; running on Qt %4.</p>")
        .arg(QString::fromLatin1(P8050Version))
#if defined(__clang__)
        .arg(QStringLiteral("Clang " __clang_version__))
#elif defined(__GNUC__)
        .arg(QStringLiteral("GCC " __VERSION__))
#else
        .arg(QStringLiteral("a C++20 compiler"))
#endif
        .arg(QStringLiteral(QT_VERSION_STR))
        .arg(QString::fromLatin1(qVersion()));
}

// Null while no help window exists, which is what HelpShow tests before building one. The parent
// window owns the dialog, and Pages is its child.
QDialog* Help = nullptr;
QTabWidget* Pages = nullptr;

}  // namespace

void HelpShow(THelpPage page)
{
    if (!Help) {
        // Goes with the main window, as the program's other windows do.
        Help = new QDialog(CommandWindow, Qt::Window);
        Help->setObjectName(QStringLiteral("HelpWindow"));
        Help->setWindowTitle(QStringLiteral("plotter8050 help"));
        // Closing only hides the dialog, so Help stays valid and the next call shows the same
        // window, with its size kept.
        Help->setAttribute(Qt::WA_DeleteOnClose, false);
        Pages = new QTabWidget(Help);
        // Inside this block the name hides the THelpPage parameter, which is used again after it.
        // The browser is made without a parent; addTab takes it over.
        auto page = [](const QString& html) {
            auto* text = new QTextBrowser;
            text->setHtml(html);
            return text;
        };
        Pages->addTab(page(QString::fromUtf8(KeysPage)), QStringLiteral("Keys"));
        Pages->addTab(page(QString::fromUtf8(FirstStepsPage)), QStringLiteral("First steps"));
        Pages->addTab(page(AboutPage()), QStringLiteral("About"));
        auto* layout = new QVBoxLayout(Help);
        layout->addWidget(Pages);
        Help->resize(620, 520);
        // Runs when the main window deletes its child dialog. Without it both pointers would
        // dangle, and a later HelpShow would use a deleted window.
        QObject::connect(Help, &QObject::destroyed, [] {
            Help = nullptr;
            Pages = nullptr;
        });
    }
    // Outside the block above, so a window already open turns to the page asked for:
    // THelpPage::About leads to the third tab.
    Pages->setCurrentIndex(int(page));
    // Placed only when hidden, so a window the user has moved stays put while it is open.
    if (!Help->isVisible())
        PlaceToolWindow(Help);
    Help->show();
    // For a window already visible, show() changes nothing; raising and activating bring it out
    // from behind the others.
    Help->raise();
    Help->activateWindow();
}

// The text after the tab character is only displayed in the menu's shortcut column; it does not
// bind F1 to the action.
void AddHelpMenuEntries(QMenu* menu)
{
    menu->addAction(QStringLiteral("Keys\tF1"), [] { HelpShow(THelpPage::Keys); });
    menu->addAction(QStringLiteral("First steps"), [] { HelpShow(THelpPage::FirstSteps); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("About plotter8050"), [] { HelpShow(THelpPage::About); });
}
