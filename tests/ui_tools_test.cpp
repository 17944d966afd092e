// The debugger's tool window: panes handed in from outside and their refresh,
// and the keys that work from every program window.
#include "ui_fixture.h"

#include <QDockWidget>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include "actions.h"
#include "engine.h"
#include "firmware.h"
#include "history.h"
#include "hostwindow.h"
#include "machinestate.h"
#include "panes.h"
#include "settings.h"
#include "toolwindow.h"
#include "hostwindow.h"
#include "plotpanes.h"
#include "version.h"

#include <QApplication>
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QMenuBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QLineEdit>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QTableView>
#include <QUrl>

namespace {

const TImage Loop = TImage().At(0x000, {
    0x17,        // 000 INC A
    0x00,        // 001 NOP
    0x04, 0x00,  // 002 JMP 000
});

// A main loop that calls a subroutine storing A into RAM 30h.
//   000 INC A ; CALL SUB ; JMP 000      SUB: MOV R0,#30h ; MOV @R0,A ; RET
const TImage Calls = TImage().At(0x000, {
    0x17,        // 000 INC A
    0x14, 0x10,  // 001 CALL 010 (SUB)
    0x04, 0x00,  // 003 JMP 000
}).At(0x010, {
    0xB8, 0x30,  // 010 MOV R0,#30h
    0xA0,        // 012 MOV @R0,A
    0x83,        // 013 RET
});

void WriteSymbols(const char* text)
{
    std::ofstream("pltrom.sym") << text;
}

QTableWidget* Table(const char* name)
{
    return ToolWindow->findChild<QTableWidget*>(QString::fromLatin1(name));
}

// The row of a Registers pane entry by its name.
int RegisterRow(const char* name)
{
    QTableWidget* t = Table("RegistersTable");
    for (int r = 0; r < t->rowCount(); ++r)
        if (t->verticalHeaderItem(r)->text() == QLatin1String(name))
            return r;
    return -1;
}

}  // namespace

TEST_F(UiTest, MainWindowCommandsRunThroughTheDebugger)
{
    Start(Calls);
    // Step and Run are recorded: step back takes the machine to before them.
    Form1->Button2->click();  // INC A
    Form1->Button2->click();  // CALL 010
    EXPECT_EQ(Cpu->PC, 0x010);
    QTest::keyClick(Form1->windowHandle(), Qt::Key_F5);  // step back
    EXPECT_EQ(Cpu->PC, 0x001);
    EXPECT_EQ(Cpu->A, 1);

    // The engine's breakpoint ends Run, and the InfoBox says which.
    RunDebuggerLine("break 12h");
    Form1->Button4->click();
    EXPECT_EQ(Cpu->PC, 0x012);
    EXPECT_EQ(StopFlag, 1);
    EXPECT_TRUE(MemoHas("Breakpoint 1 hit at 012: break 0012h"));
    QTest::keyClick(Form1->windowHandle(), Qt::Key_F6, Qt::ShiftModifier);  // step out
    EXPECT_EQ(Cpu->PC, 0x003);
    QTest::keyClick(Form1->windowHandle(), Qt::Key_F7);
    QTest::keyClick(Form1->windowHandle(), Qt::Key_F7);
    QTest::keyClick(Form1->windowHandle(), Qt::Key_F6);  // over the CALL: the breakpoint inside ends it
    EXPECT_EQ(Cpu->PC, 0x012);

    // Eval n runs its count past it; Fast Run counts nothing.
    const uint32_t counted = InstrCounter;
    Form1->Edit2->setText("20");
    Form1->Button6->click();
    EXPECT_EQ(InstrCounter, counted + 20);
    int pumps = 0;
    PumpHook = [&] {
        if (++pumps == 2)
            Form1->Button5Click();
    };
    const uint64_t steps = MachineSteps;
    Form1->Button9->click();
    PumpHook = nullptr;
    EXPECT_EQ(InstrCounter, counted + 20);
    EXPECT_EQ(MachineSteps, steps + 2 * 65536);

    // Fast Run is not recorded: the record starts again where it stopped, so
    // step back goes no further than that.
    EXPECT_EQ(HistoryOldest(), MachineSteps);
    EXPECT_EQ(HistoryNewest(), MachineSteps);
    Form1->Button2->click();
    Form1->Button2->click();
    QTest::keyClick(Form1->windowHandle(), Qt::Key_F5);
    QTest::keyClick(Form1->windowHandle(), Qt::Key_F5);
    QTest::keyClick(Form1->windowHandle(), Qt::Key_F5);
    EXPECT_EQ(MachineSteps, steps + 2 * 65536);
}

TEST_F(UiTest, WatchHitStopsRunWithItsInfoBoxLine)
{
    Start(Calls);
    RunDebuggerLine("watch ram 30h w if A == 3");
    Form1->Button4->click();
    EXPECT_EQ(Cpu->Ram[0x30], 3);
    EXPECT_EQ(Cpu->PC, 0x013);  // stopped after the MOV @R0,A
    EXPECT_TRUE(MemoHas("Watchpoint 1 hit at 013: watch ram 030h w if A == 3")) << Memo();
}

// Running backwards from the keys and the History pane's buttons.
TEST_F(UiTest, ReverseKeysAndHistoryButtons)
{
    HistorySetLimit(HistoryDefaultLimit);  // whatever an earlier test in this process left
    Start(Calls);
    RunDebuggerLine("watch ram 30h w");
    Form1->Button4->click();
    Form1->Button4->click();
    ASSERT_EQ(Cpu->Ram[0x30], 2);
    QTest::keyClick(Form1->windowHandle(), Qt::Key_F5, Qt::ControlModifier);  // back to the first write
    EXPECT_EQ(Cpu->Ram[0x30], 1);
    EXPECT_EQ(Cpu->PC, 0x013);
    EXPECT_TRUE(MemoHas("Watchpoint 1 reached back at 013, step 4: watch ram 030h w")) << Memo();
    QTest::keyClick(Form1->windowHandle(), Qt::Key_F6, Qt::ControlModifier);  // back over: MOV @R0,A
    EXPECT_EQ(Cpu->PC, 0x012);
    QTest::keyClick(Form1->windowHandle(), Qt::Key_F6, Qt::ControlModifier | Qt::ShiftModifier);  // back out: the CALL
    EXPECT_EQ(Cpu->PC, 0x001);
    EXPECT_EQ(MachineSteps, 1u);
    ToolWindowShow();
    auto* button = ToolWindow->findChild<QPushButton*>(QStringLiteral("ReverseContinue"));
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_EQ(MachineSteps, 0u);
    EXPECT_TRUE(MemoHas("Back at the start of the history, step 0")) << Memo();
    Form1->Button4->click();  // forward again, to the same first write
    EXPECT_EQ(Cpu->Ram[0x30], 1);
    EXPECT_EQ(MachineSteps, 4u);

    // The Memory and Registers panes' "Go to the last write".
    Form1->Button4->click();
    GoToLastWrite("RAM[30h]");
    EXPECT_EQ(Cpu->PC, 0x012);  // the MOV @R0,A that wrote 2, about to run
    EXPECT_EQ(Cpu->Ram[0x30], 1);
    EXPECT_TRUE(MemoHas("RAM[30]: WRITE step=")) << Memo();
    const uint64_t at = MachineSteps;
    GoToLastWrite("RAM[31h]");
    EXPECT_TRUE(MemoHas("No earlier write to RAM[31] in the history (back to step 0)")) << Memo();
    EXPECT_EQ(MachineSteps, at);

    // The History pane's search: the list shows the matches, the buttons go there.
    auto* filter = ToolWindow->findChild<QLineEdit*>(QStringLiteral("HistoryFilter"));
    ASSERT_NE(filter, nullptr);
    filter->setText(QStringLiteral("12h if A == 2"));
    QTest::keyClick(filter, Qt::Key_Return);
    auto* found = ToolWindow->findChild<QLabel*>(QStringLiteral("HistoryFound"));
    EXPECT_EQ(found->text(), QStringLiteral("1 matches"));
    auto* list = ToolWindow->findChild<QListView*>(QStringLiteral("HistoryList"));
    ASSERT_EQ(list->model()->rowCount(), 1);
    EXPECT_TRUE(list->model()->index(0, 0).data().toString().contains(QStringLiteral("0012: A0")))
        << list->model()->index(0, 0).data().toString().toStdString();
    ToolWindow->findChild<QPushButton*>(QStringLiteral("HistorySearch_first"))->click();
    EXPECT_EQ(Cpu->PC, 0x013);
    EXPECT_EQ(Cpu->Ram[0x30], 2);
    filter->setText(QStringLiteral("if A +"));
    QTest::keyClick(filter, Qt::Key_Return);
    EXPECT_TRUE(found->text().startsWith(QStringLiteral("condition: "))) << found->text().toStdString();
}

TEST_F(UiTest, CodePaneGoesToALabelAndTogglesBreakpointsInTheEngine)
{
    WriteSymbols("MAIN 000\nSUB 010\n");
    Start(Calls);
    ToolWindowShow();
    auto* code = ToolWindow->findChild<QTableView*>(QStringLiteral("CodeView"));
    ASSERT_NE(code, nullptr);

    ASSERT_TRUE(CodeGoTo(QStringLiteral("sub")));
    const QModelIndex at = code->currentIndex();
    EXPECT_EQ(code->model()->index(at.row(), 1).data().toString().left(4), "0010");
    // The label has a line of its own just above.
    EXPECT_EQ(code->model()->index(at.row() - 1, 1).data().toString(), "SUB:");
    // The CALL shows where it goes.
    EXPECT_EQ(code->model()->index(2, 2).data().toString(), QStringLiteral("\u2192 SUB"));
    EXPECT_FALSE(CodeGoTo(QStringLiteral("NOWHERE")));
    EXPECT_TRUE(MemoHas("Go to NOWHERE"));

    // A click in the gutter sets a breakpoint there, and again deletes it.
    const QRect gutter = code->visualRect(code->model()->index(at.row(), 0));
    QTest::mouseClick(code->viewport(), Qt::LeftButton, {}, gutter.center());
    ASSERT_EQ(DebugPoints.size(), 1u);
    EXPECT_EQ(DebugPoints[0].Address, 0x010);
    EXPECT_EQ(code->model()->index(at.row(), 0).data().toString(), QStringLiteral("\u25CF"));
    QTest::mouseClick(code->viewport(), Qt::LeftButton, {}, gutter.center());
    EXPECT_TRUE(DebugPoints.empty());
}

// The listing keeps still while PC moves within it, and brings PC back,
// centred, when it leaves.
TEST_F(UiTest, CodePaneMovesOnlyWhenPcLeavesIt)
{
    Start(Calls);
    ToolWindowShow();
    auto* code = ToolWindow->findChild<QTableView*>(QStringLiteral("CodeView"));
    ASSERT_NE(code, nullptr);
    auto rowOf = [&](const char* address) {
        for (int r = 0; r < code->model()->rowCount(); ++r)
            if (code->model()->index(r, 1).data().toString().startsWith(QLatin1String(address)))
                return r;
        return -1;
    };
    auto centred = [&](const char* address) {
        const int y = code->rowViewportPosition(rowOf(address));
        return std::abs(y - code->viewport()->height() / 2) <= 2 * code->rowHeight(0);
    };
    QCoreApplication::processEvents();  // laid out, as a window is before anyone steps
    Cpu->PC = 0x400;                    // among the NOPs
    RefreshAll();
    EXPECT_TRUE(centred("0400"));
    const int at = code->verticalScrollBar()->value();
    Form1->Button2->click();
    Form1->Button2->click();
    EXPECT_EQ(Cpu->PC, 0x402);
    EXPECT_EQ(code->verticalScrollBar()->value(), at);

    Cpu->PC = 0x800;
    RefreshAll();
    EXPECT_TRUE(centred("0800"));
    // No symbols here: a target is named by its address.
    EXPECT_EQ(code->model()->index(rowOf("0001"), 2).data().toString(), QStringLiteral("\u2192 010"));
}

TEST_F(UiTest, RegistersAndMemoryAreEditedInPlace)
{
    Start(Calls);
    ToolWindowShow();
    QTableWidget* regs = Table("RegistersTable");
    ASSERT_NE(regs, nullptr);
    regs->item(RegisterRow("A"), 0)->setText("5A");
    EXPECT_EQ(Cpu->A, 0x5A);
    EXPECT_EQ(Register(1), "5A");  // the main window shows it at once
    regs->item(RegisterRow("BS"), 1)->setText("1");
    EXPECT_EQ(Cpu->RB, 1);
    EXPECT_EQ(Cpu->PSW & PswBS, PswBS);
    regs->item(RegisterRow("R2 b1"), 0)->setText("0x7F");
    EXPECT_EQ(Cpu->Ram[24 + 2], 0x7F);
    regs->item(RegisterRow("A"), 0)->setText("1FF");  // too wide: refused
    EXPECT_EQ(Cpu->A, 0x5A);
    EXPECT_TRUE(MemoHas("A: '1FF' is not a value it can hold"));

    auto* ram = ToolWindow->findChild<QTableView*>(QStringLiteral("RamView"));
    ASSERT_NE(ram, nullptr);
    EXPECT_TRUE(ram->model()->setData(ram->model()->index(3, 0), QStringLiteral("90"), Qt::EditRole));  // RAM[30h]
    EXPECT_EQ(Cpu->Ram[0x30], 0x90);
    ToolWindow->findChild<QComboBox*>(QStringLiteral("MemoryShowAs"))->setCurrentIndex(1);  // decimal
    EXPECT_TRUE(ram->model()->setData(ram->model()->index(3, 1), QStringLiteral("1"), Qt::EditRole));
    EXPECT_EQ(ram->model()->index(3, 0).data(Qt::ToolTipRole).toString().contains("= 0190h = 400"), true);
    EXPECT_FALSE(ram->model()->setData(ram->model()->index(3, 2), QStringLiteral("300"), Qt::EditRole));
    EXPECT_EQ(Cpu->Ram[0x32], 0xFF);
}

// As a user edits: a key typed on the cell opens its editor, Enter writes.
TEST_F(UiTest, TypingOnACellEditsItInPlace)
{
    Start(Calls);
    ToolWindowShow();
    QTableView* regs = Table("RegistersTable");
    auto* ram = ToolWindow->findChild<QTableView*>(QStringLiteral("RamView"));
    ASSERT_NE(regs, nullptr);
    ASSERT_NE(ram, nullptr);
    const struct {
        QTableView* view;
        QModelIndex cell;
        const char* typed;
        const uint8_t* changed;
        uint8_t value;
    } cases[] = {
        {regs, regs->model()->index(RegisterRow("A"), 0), "5A", &Cpu->A, 0x5A},
        {ram, ram->model()->index(3, 1), "C3", &Cpu->Ram[0x31], 0xC3},
    };
    for (const auto& c : cases) {
        c.view->setCurrentIndex(c.cell);
        QTest::keyClick(c.view, c.typed[0]);  // opens the editor with that key
        auto* editor = c.view->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr) << c.typed;
        QTest::keyClicks(editor, c.typed + 1);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();  // the editor commits from the event loop
        EXPECT_EQ(*c.changed, c.value) << c.typed;
    }
}

// A cell that changed at the last stop is marked until the next; the view
// hears only of the rows where a mark came or went.
TEST_F(UiTest, MemoryPaneMarksChangesAndRepaintsOnlyTheirRows)
{
    Start(Calls);
    ToolWindowShow();
    auto* ram = ToolWindow->findChild<QTableView*>(QStringLiteral("RamView"));
    ASSERT_NE(ram, nullptr);
    QAbstractItemModel* model = ram->model();
    for (int i = 0; i < 3; ++i)
        Form1->Button2->click();  // INC A, CALL 010, MOV R0,#30h
    QSignalSpy spy(model, &QAbstractItemModel::dataChanged);
    Form1->Button2->click();  // MOV @R0,A: RAM[30h] = 1; R0's mark goes
    ASSERT_EQ(spy.size(), 2);
    EXPECT_EQ(spy[0][0].toModelIndex().row(), 0);
    EXPECT_EQ(spy[0][1].toModelIndex().row(), 0);
    EXPECT_EQ(spy[1][0].toModelIndex().row(), 3);
    EXPECT_EQ(spy[1][1].toModelIndex().row(), 3);
    EXPECT_TRUE(model->index(3, 0).data(Qt::BackgroundRole).isValid());
    EXPECT_FALSE(model->index(0, 0).data(Qt::BackgroundRole).isValid());
    EXPECT_EQ(model->index(3, 0).data().toString(), "01");

    spy.clear();
    Form1->Button2->click();  // RET: nothing written, the mark goes
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy[0][0].toModelIndex().row(), 3);
    EXPECT_FALSE(model->index(3, 0).data(Qt::BackgroundRole).isValid());
}

TEST_F(UiTest, BadConditionIsRefusedInPlace)
{
    Start(Calls);
    ToolWindowShow();
    RunDebuggerLine("break 10h");
    QTableWidget* points = Table("PointsTable");
    ASSERT_NE(points, nullptr);
    ASSERT_GE(points->rowCount(), 1);
    points->item(0, 3)->setText("A == 2");
    EXPECT_TRUE(DebugPoints[0].HasCondition);
    EXPECT_EQ(DebugPoints[0].Condition.Text, "A == 2");
    points->item(0, 3)->setText("A == (2");
    EXPECT_EQ(DebugPoints[0].Condition.Text, "A == 2");  // the old one kept
    EXPECT_TRUE(PointsStatusText().contains("column")) << PointsStatusText().toStdString();
}

TEST_F(UiTest, FirmwareReloadKeepsBreakpointsAndAFailedLoadChangesNothing)
{
    Start(Calls);
    RunDebuggerLine("break 10h if A == 2");
    Form1->Button2->click();
    TImage edited = Calls;
    edited.At(0x000, {0x07});  // DEC A instead of INC A
    WriteFile("pltrom.bin", edited.bytes);
    FirmwareReload();
    EXPECT_EQ(Cpu->Rom[0], 0x07);
    EXPECT_EQ(Cpu->PC, 0);
    ASSERT_EQ(DebugPoints.size(), 1u);
    EXPECT_EQ(DebugPoints[0].Condition.Text, "A == 2");

    // Short, missing: refused with the reason; the running image stays.
    WriteFile("short.bin", std::vector<uint8_t>(100, 0x55));
    Form1->Button2->click();
    for (const char* path : {"short.bin", "missing.bin"}) {
        SCOPED_TRACE(path);
        errors.clear();
        RunCommand([path] { FirmwareLoad(path, false); });
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(std::string("Firmware ") + path + " not loaded"), std::string::npos) << errors[0];
        EXPECT_EQ(Cpu->Rom[0], 0x07);
        EXPECT_EQ(Cpu->PC, 1);
        EXPECT_EQ(DebugPoints.size(), 1u);
    }
}

TEST_F(UiTest, SettingsComeBackForTheSameImageOnly)
{
    Start(Calls);
    RunDebuggerLine("break 12h if A == 4 hits 2");
    RunDebuggerLine("watch ram 30h w");
    RunDebuggerLine("disable 2");
    WatchExpressions = {"RAM[30h]", "A + 1"};
    Form1->close();
    delete Form2;
    delete Form1;

    Start(Calls);  // the same image: all back
    ASSERT_EQ(DebugPoints.size(), 2u);
    EXPECT_EQ(DebugPoints[0].Address, 0x012);
    EXPECT_EQ(DebugPoints[0].Condition.Text, "A == 4");
    EXPECT_EQ(DebugPoints[0].HitTarget, 2u);
    EXPECT_FALSE(DebugPoints[1].Enabled);
    EXPECT_EQ(WatchExpressions, (std::vector<std::string>{"RAM[30h]", "A + 1"}));

    TImage other = Calls;
    other.At(0x100, {0x01});
    WriteFile("other.bin", other.bytes);
    RunCommand([] { FirmwareLoad("other.bin", false); });  // another image: nothing of it
    EXPECT_TRUE(DebugPoints.empty());
    EXPECT_TRUE(WatchExpressions.empty());

    // A dropped image is loaded too; back to the first one, whose work returns.
    TImage same = Calls;
    WriteFile("again.bin", same.bytes);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString((dir_ / "again.bin").string()))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Form1, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Form1, &drop);
    EXPECT_TRUE(errors.empty()) << errors[0];
    EXPECT_EQ(FirmwarePath, (dir_ / "again.bin").string());
    EXPECT_EQ(DebugPoints.size(), 2u);
}

// Work saved by builds that named the group by the hash's first 14 digits
// is found, and kept from then on under the full hash.
TEST_F(UiTest, SettingsUnderTheShortGroupNameAreFound)
{
    Start(Calls);
    const QString full =
        QStringLiteral("firmware-") + QString::number(FirmwareHash(), 16).toUpper().rightJustified(16, QLatin1Char('0'));
    Form1->close();
    delete Form2;
    delete Form1;
    {
        QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("plotter8050"),
                        QStringLiteral("plotter8050"));
        store.remove(full);
        store.setValue(full.left(full.size() - 2) + QStringLiteral("/points"), QStringList{"break 0012h"});
    }
    Start(Calls);
    ASSERT_EQ(DebugPoints.size(), 1u);
    EXPECT_EQ(DebugPoints[0].Address, 0x012);
    Form1->close();
    QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("plotter8050"),
                    QStringLiteral("plotter8050"));
    EXPECT_EQ(store.childGroups(), QStringList{full});
}

QSettings Store()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("plotter8050"),
                     QStringLiteral("plotter8050"));
}

QString GroupOfLoadedImage()
{
    return QStringLiteral("firmware-")
        + QString::number(FirmwareHash(), 16).toUpper().rightJustified(16, QLatin1Char('0'));
}

// The settings file as it is on disk, which a crash or a kill leaves.
std::string SettingsOnDisk()
{
    std::ifstream in(Store().fileName().toStdString());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Whatever the settings file holds, restoring makes points of it and runs
// nothing; a point that cannot be made now is kept for later.
TEST_F(UiTest, SettingsHoldPointsNotCommands)
{
    Start(Calls);
    const QString group = GroupOfLoadedImage();
    Form1->close();
    delete Form2;
    delete Form1;
    {
        QSettings store = Store();
        store.setValue(group + "/points", QStringList{"run", "save out.p8s", "attach pltrom.bin", "break 12h",
                                                      "break NOLABEL if A == 1", "watch ram 30h w"});
        store.setValue(group + "/disabled", QStringList{"0", "0", "0", "1", "1", "0"});
    }
    Start(Calls);
    EXPECT_EQ(Counter(), "0");
    EXPECT_FALSE(std::filesystem::exists("out.p8s"));
    ASSERT_EQ(DebugPoints.size(), 2u);
    EXPECT_EQ(DebugPoints[0].Address, 0x012);
    EXPECT_FALSE(DebugPoints[0].Enabled);
    EXPECT_EQ(DebugPoints[1].Kind, TBreakKind::WatchRam);
    EXPECT_TRUE(MemoHas("Settings: 3 entries that are not breakpoints or watches skipped")) << Memo();
    EXPECT_TRUE(MemoHas("Kept for later, not restored now: break NOLABEL if A == 1")) << Memo();
    Form1->close();
    const QStringList points = Store().value(group + "/points").toStringList();
    EXPECT_EQ(points, (QStringList{"break 0012h", "watch ram 030h w", "break NOLABEL if A == 1"}));
    EXPECT_EQ(Store().value(group + "/disabled").toStringList(), (QStringList{"1", "0", "1"}));

    // With the label there, the kept point comes back, disabled as it was.
    WriteSymbols("NOLABEL 010\n");
    delete Form2;
    delete Form1;
    Start(Calls);
    ASSERT_EQ(DebugPoints.size(), 3u);
    EXPECT_EQ(DebugPoints[2].Address, 0x010);
    EXPECT_FALSE(DebugPoints[2].Enabled);
}

// Points, watches and the layout reach the disk while the program runs.
TEST_F(UiTest, SettingsAreWrittenAsTheyChange)
{
    Start(Calls);
    RunDebuggerLine("break 12h");
    WatchExpressions = {"RAM[30h] + 1"};
    ToolWindowShow();
    auto written = [] {
        const std::string disk = SettingsOnDisk();
        return disk.find("break 0012h") != std::string::npos && disk.find("RAM[30h] + 1") != std::string::npos
            && disk.find("toolState") != std::string::npos;
    };
    for (int i = 0; i < 100 && !written(); ++i)
        QTest::qWait(50);
    EXPECT_TRUE(written()) << SettingsOnDisk();
}

// A settings folder that cannot be written is said once, not at every change.
TEST_F(UiTest, UnwritableSettingsFolderIsSaidOnce)
{
    std::ofstream("not-a-folder") << "x";
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       QString::fromStdString((dir_ / "not-a-folder" / "sub").string()));
    Start(Calls);
    RunDebuggerLine("break 12h");
    RunDebuggerLine("break 13h");
    QTest::qWait(50);
    const std::string memo = Memo();
    const std::string said = "Settings not saved: ";
    const size_t first = memo.find(said);
    EXPECT_NE(first, std::string::npos) << memo;
    EXPECT_EQ(memo.find(said, first + 1), std::string::npos) << memo;
    Form1->close();
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(dir_.string()));
}

TEST_F(UiTest, PaneAddedFromOutsideFollowsTheMachineWhileShown)
{
    Start(Loop);
    int refreshes = 0;
    int32_t seenPc = -1;
    auto* pane = new QWidget;
    QDockWidget* dock = ToolWindowAddPane(pane, QStringLiteral("Probe"), [&] {
        ++refreshes;
        seenPc = Cpu->PC;
    });
    ASSERT_NE(ToolWindow, nullptr);
    EXPECT_EQ(dock->widget(), pane);
    EXPECT_FALSE(ToolWindow->isVisible());

    Form1->Button2->click();  // hidden: the pane is left alone
    EXPECT_EQ(refreshes, 0);

    ToolWindowShow();
    EXPECT_TRUE(ToolWindow->isVisible());
    EXPECT_EQ(seenPc, 1);
    Form1->Button2->click();
    EXPECT_EQ(seenPc, 2);

    // Closing hides; the pane stays for the next time.
    ToolWindow->close();
    EXPECT_FALSE(ToolWindow->isVisible());
    EXPECT_EQ(dock->widget(), pane);
}

TEST_F(UiTest, RunKeysWorkFromThePaperAndToolWindows)
{
    Start(Loop);
    Form1->Button8->click();  // Show paper
    QWindow* paper = Form2->windowHandle();
    ASSERT_NE(paper, nullptr);
    QTest::keyClick(paper, Qt::Key_F7);
    EXPECT_EQ(Counter(), "1");
    QTest::keyClick(paper, Qt::Key_F10);
    EXPECT_EQ(Counter(), "0");

    QTest::keyClick(paper, Qt::Key_F12);
    ASSERT_NE(ToolWindow, nullptr);
    EXPECT_TRUE(ToolWindow->isVisible());
    QTest::keyClick(ToolWindow->windowHandle(), Qt::Key_F7);
    EXPECT_EQ(Counter(), "1");
    // The main window's own keys still come once.
    QTest::keyClick(Form1->windowHandle(), Qt::Key_F7);
    EXPECT_EQ(Counter(), "2");
}

namespace {

// Tool windows open wholly on the screen and beside the paper window, which
// stays on top of them; the host-link window comes back where it was left.
TEST_F(UiTest, ToolWindowsOpenOnTheScreenAndClearOfThePaper)
{
    Start(Loop);
    const QRect screen = Form1->screen()->availableGeometry();
    Form2->show();
    Form2->setGeometry(screen.left() + 10, screen.top() + 30, 300, 200);
    ToolWindowShow();
    EXPECT_TRUE(screen.contains(ToolWindow->geometry())) << "the Debugger window runs off the screen";

    HostLinkShow();
    const QRect host = HostLinkForm->frameGeometry();
    EXPECT_TRUE(screen.contains(host));
    EXPECT_FALSE(host.intersects(Form2->frameGeometry())) << "the host link opens under the paper";

    const QRect left(screen.left() + 20, screen.top() + 320, HostLinkForm->minimumSizeHint().width() + 10,
                     HostLinkForm->minimumSizeHint().height() + 10);
    HostLinkForm->setGeometry(left);
    HostLinkForm->hide();
    HostLinkDestroy();
    Form2->hide();
    HostLinkShow();
    EXPECT_EQ(HostLinkForm->geometry(), left);

    // The Debugger window too, once closed and made again.
    ToolWindow->setGeometry(screen.left() + 20, screen.top() + 30, 720, 620);
    const QRect debugger = ToolWindow->geometry();   // as large as its panes let it be
    ToolWindow->close();
    ToolWindowDestroy();
    ToolWindowShow();
    EXPECT_EQ(ToolWindow->geometry(), debugger);
}

// Every InfoBox line shows in the Console too, as a comment; the Console
// follows new lines unless scrolled up; the InfoBox shows the start of its lines.
TEST_F(UiTest, InfoBoxLinesReachTheConsole)
{
    Start(Loop);
    InfoLine("said before the Console was made");
    ToolWindowShow();
    auto* console = ToolWindow->findChild<QPlainTextEdit*>(QStringLiteral("ConsoleOutput"));
    ASSERT_NE(console, nullptr);
    EXPECT_TRUE(console->toPlainText().contains(QStringLiteral("# said before the Console was made")));
    InfoLine(std::string(300, 'x') + " a long line");
    EXPECT_TRUE(console->toPlainText().endsWith(QString::fromStdString("# " + std::string(300, 'x') + " a long line")));
    EXPECT_EQ(Form1->Memo1->horizontalScrollBar()->value(), 0);

    for (int i = 0; i < 200; ++i)
        RunDebuggerLine("step");
    QScrollBar* bar = console->verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum());
    bar->setValue(bar->maximum() / 2);   // the user reads further up
    const int read = bar->value();
    RunDebuggerLine("step");
    EXPECT_EQ(bar->value(), read) << "it jumped away from what was read";
    bar->setValue(bar->maximum());
    RunDebuggerLine("step");
    EXPECT_EQ(bar->value(), bar->maximum());
}

}  // namespace

namespace {

// F1 and the Help menu open the help at its pages; About names the version;
// the main window's controls have tips and nothing else of it changes.
TEST_F(UiTest, HelpMenuF1AndTips)
{
    Start(Loop);
    ToolWindowShow();
    QMenu* help = nullptr;
    for (QAction* a : ToolWindow->menuBar()->actions())
        if (a->text() == QStringLiteral("&Help"))
            help = a->menu();
    ASSERT_NE(help, nullptr);
    QStringList entries;
    for (QAction* a : help->actions())
        if (!a->isSeparator())
            entries << a->text();
    EXPECT_EQ(entries, QStringList({QStringLiteral("Keys\tF1"), QStringLiteral("First steps"),
                                    QStringLiteral("About plotter8050")}));
    EXPECT_TRUE(DebuggerKeyDown(Qt::Key_F1, Qt::NoModifier));
    QWidget* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("HelpWindow"))
            found = w;
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->isVisible());
    auto* pages = found->findChild<QTabWidget*>();
    EXPECT_EQ(pages->currentIndex(), 0);
    help->actions().back()->trigger();
    EXPECT_EQ(pages->currentIndex(), 2);
    EXPECT_TRUE(static_cast<QTextBrowser*>(pages->currentWidget())->toPlainText().contains(QString::fromLatin1(P8050Version)));

    EXPECT_FALSE(Form1->Button2->toolTip().isEmpty());
    EXPECT_EQ(Form1->Button2->text(), QStringLiteral("Step [F7]"));
    EXPECT_FALSE(Form1->Edit1->toolTip().isEmpty());
}

}  // namespace

// Settings written before the tool window's first showing (they are written
// as they change) keep no layout of the window, so that it opens arranged.
TEST_F(UiTest, ToolWindowOpensArrangedAfterEarlySettings)
{
    Start(Loop);
    // Another window's pane makes the window, hidden, before it is filled.
    ToolWindowAddPane(new QWidget, QStringLiteral("From outside"));
    SaveFirmwareSettings();
    ToolWindowShow();
    auto* registers = ToolWindow->findChild<QDockWidget*>(QStringLiteral("Registers"));
    ASSERT_NE(registers, nullptr);
    EXPECT_FALSE(ToolWindow->tabifiedDockWidgets(registers).isEmpty());
    EXPECT_EQ(ToolWindow->dockWidgetArea(registers), Qt::RightDockWidgetArea);
}

// Every button of the tool windows says what it does in its tip.
TEST_F(UiTest, ToolWindowButtonsHaveTips)
{
    Start(Loop);
    AddPlotterPanes();  // the paper's panes, as the program adds them
    ToolWindowShow();
    HostLinkShow();
    QStringList bare;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top == Form1)
            continue;  // the main window's own controls have their test
        for (QAbstractButton* button : top->findChildren<QAbstractButton*>()) {
            if (button->inherits("QRadioButton") || button->text().isEmpty()
                || button->parent()->inherits("QDockWidget") || button->inherits("QToolButton"))
                continue;  // view choices explain themselves; dock and scroll buttons are Qt's
            if (button->toolTip().isEmpty())
                bare << top->objectName() + ":" + button->text();
        }
    }
    EXPECT_TRUE(bare.isEmpty()) << bare.join(QStringLiteral(", ")).toStdString();
}
