// The firmware's source in the tool window: the Code pane's three views, its
// gutter by line and Ctrl+G by line, the Call stack pane and the Symbols pane.
#include "ui_fixture.h"

#include "asm48.h"

#include <QAbstractButton>
#include <QDockWidget>
#include <QLineEdit>
#include <QTableView>
#include <QMenu>
#include <QTest>

#include "actions.h"
#include "debuginfo.h"
#include "engine.h"
#include "panes.h"
#include "toolwindow.h"

namespace {

const char* Source =
    "HELD    EQU 21h         ; holder place in use\n"             // 1
    "        ORG 0\n"                                             // 2
    "START:  CALL SELPEN     ; 000: 14 04\n"                      // 3
    "        JMP START       ; 002: 04 00\n"                      // 4
    "; SELPEN: takes the pen wanted\n"                            // 5
    "SELPEN: MOV R0,#HELD    ; 004: B8 21\n"                      // 6
    "        INC @R0         ; held - wanted turns\n"             // 7  006: 10
    "        RET\n";                                              // 8  007: 83

class UiSource : public UiTest {
protected:
    void StartWithSource()
    {
        const Asm48::TAsmResult r = Asm48::Assemble(Source, "pens.asm");
        ASSERT_TRUE(r.Ok());
        std::ofstream("pens.asm") << Source;
        std::ofstream("pltrom.dbg") << Asm48::FormatDebugFile(r, "pens.asm");
        TImage image;
        image.bytes.assign(r.Image.begin(), r.Image.end());
        Start(image);
        ToolWindowShow();
        Code = ToolWindow->findChild<QTableView*>(QStringLiteral("CodeView"));
        ASSERT_NE(Code, nullptr);
        RefreshAll();
    }
    QString Text(int row, int column = 1) const { return Code->model()->index(row, column).data().toString(); }
    int RowStarting(const QString& start) const
    {
        for (int r = 0; r < Code->model()->rowCount(); ++r)
            if (Text(r).startsWith(start))
                return r;
        return -1;
    }
    QTableView* Code = nullptr;
};

TEST_F(UiSource, CodePaneShowsTheSourceInThreeViews)
{
    StartWithSource();
    EXPECT_TRUE(MemoHas("Source lines and 1 data names from pltrom.dbg")) << Memo();
    // Mixed, the first view: the line, then the instruction it made.
    const int line = RowStarting(QStringLiteral("         7  "));
    ASSERT_GE(line, 0);
    EXPECT_EQ(Text(line), QStringLiteral("         7          INC @R0         ; held - wanted turns"));
    EXPECT_TRUE(Text(line + 1).startsWith(QLatin1String("0006")));
    // The comment above SELPEN comes with it.
    EXPECT_GE(RowStarting(QStringLiteral("         5  ; SELPEN")), 0);

    CodeSetView(0);  // source: one row per line, the address beside it
    ASSERT_EQ(Code->model()->rowCount(), 8);
    EXPECT_EQ(Text(6), QStringLiteral("0006     7          INC @R0         ; held - wanted turns"));
    EXPECT_EQ(Text(4), QStringLiteral("         5  ; SELPEN: takes the pen wanted"));
    EXPECT_EQ(Text(2, 0), QStringLiteral("\u25B6"));   // PC 000 is on line 3

    // The gutter sets a breakpoint by line; a line without code has none.
    QTest::mouseClick(Code->viewport(), Qt::LeftButton, {}, Code->visualRect(Code->model()->index(6, 0)).center());
    ASSERT_EQ(DebugPoints.size(), 1u);
    EXPECT_EQ(DebugPoints[0].Address, 0x006);
    EXPECT_EQ(Text(6, 0), QStringLiteral("\u25CF"));
    QTest::mouseClick(Code->viewport(), Qt::LeftButton, {}, Code->visualRect(Code->model()->index(4, 0)).center());
    EXPECT_EQ(DebugPoints.size(), 1u);
    // ... and stops where a breakpoint on its address does.
    RunDebuggerLine("run 100");
    EXPECT_EQ(Cpu->PC, 0x006);
    EXPECT_EQ(Text(6, 0), QStringLiteral("\u25CF\u25B6"));

    // Ctrl+G takes a line, bare hex as the pane shows it, or a label.
    ASSERT_TRUE(CodeGoTo(QStringLiteral("pens.asm:8")));
    EXPECT_EQ(Code->currentIndex().row(), 7);
    CodeSetView(2);   // the disassembly alone, as without debug information
    ASSERT_TRUE(CodeGoTo(QStringLiteral("7")));
    EXPECT_TRUE(Text(Code->currentIndex().row()).startsWith(QLatin1String("0007")));
    ASSERT_TRUE(CodeGoTo(QStringLiteral("selpen")));
    EXPECT_TRUE(Text(Code->currentIndex().row()).startsWith(QLatin1String("0004")));
    EXPECT_FALSE(CodeGoTo(QStringLiteral("pens.asm:5")));
    EXPECT_TRUE(MemoHas("Go to pens.asm:5: that line made no code")) << Memo();
    EXPECT_EQ(RowStarting(QStringLiteral("         7  ")), -1);
}

TEST_F(UiSource, CallStackSymbolsAndNamedBytes)
{
    StartWithSource();
    RunDebuggerLine("runto pens.asm:7");
    auto* stack = ToolWindow->findChild<QTableWidget*>(QStringLiteral("CallStackTable"));
    ASSERT_NE(stack, nullptr);
    ToolWindowShowPane(QStringLiteral("Call stack"));
    RefreshAll();
    ASSERT_EQ(stack->rowCount(), 1);
    EXPECT_EQ(stack->item(0, 0)->text(), QStringLiteral("002"));
    EXPECT_EQ(stack->item(0, 1)->text(), QStringLiteral("START+2"));
    EXPECT_EQ(stack->item(0, 2)->text(), QStringLiteral("pens.asm:4"));
    EXPECT_EQ(stack->item(0, 4)->text(), QStringLiteral("CALL at 000"));
    // A double click shows the call in the Code pane.
    auto* code = ToolWindow->findChild<QTableView*>(QStringLiteral("CodeView"));
    emit stack->cellDoubleClicked(0, 0);
    EXPECT_EQ(code->model()->index(code->currentIndex().row(), 1).data().toString().left(4), QStringLiteral("0000"));

    // Symbols: every label and data name, filtered by any part.
    ToolWindowShowPane(QStringLiteral("Symbols"));
    RefreshAll();
    auto* symbols = ToolWindow->findChild<QTableWidget*>(QStringLiteral("SymbolsTable"));
    ASSERT_NE(symbols, nullptr);
    EXPECT_EQ(symbols->rowCount(), 3);   // START, SELPEN, HELD
    ToolWindow->findChild<QLineEdit*>(QStringLiteral("SymbolsFilter"))->setText(QStringLiteral("el"));
    ASSERT_EQ(symbols->rowCount(), 2);
    EXPECT_EQ(symbols->item(0, 0)->text(), QStringLiteral("SELPEN"));
    EXPECT_EQ(symbols->item(1, 0)->text(), QStringLiteral("HELD"));
    EXPECT_EQ(symbols->item(1, 2)->text(), QStringLiteral("EQU (data)"));
    emit symbols->cellDoubleClicked(0, 0);
    EXPECT_EQ(code->model()->index(code->currentIndex().row(), 1).data().toString().left(4), QStringLiteral("0004"));

    // The Memory pane marks HELD and names it in its tip.
    emit symbols->cellDoubleClicked(1, 0);
    auto* ram = ToolWindow->findChild<QTableView*>(QStringLiteral("RamView"));
    const QModelIndex held = ram->model()->index(2, 1);
    EXPECT_EQ(ram->currentIndex(), held);
    EXPECT_TRUE(held.data(Qt::ToolTipRole).toString().startsWith(QLatin1String("HELD: RAM[21h]"))) << held.data(Qt::ToolTipRole).toString().toStdString();
    EXPECT_TRUE(held.data(Qt::ForegroundRole).isValid());
    EXPECT_FALSE(ram->model()->index(2, 2).data(Qt::ForegroundRole).isValid());

    // A watchpoint's InfoBox line names the byte and the line it stopped at.
    RunDebuggerLine("delete all");
    RunDebuggerLine("set PC = 0");
    RunDebuggerLine("watch ram 21h w");
    RunDebuggerLine("run 100");
    EXPECT_TRUE(MemoHas("Watchpoint 1 hit at 007: watch ram HELD w (pens.asm:8)")) << Memo();
    RunDebuggerLine("delete all");

    // A watch of the byte by its address names it in its tip.
    WatchExpressions = {"RAM[21h] + 1", "RAM[22h]"};
    WatchExpressionsChanged();
    ToolWindowShowPane(QStringLiteral("Watch"));
    RefreshAll();
    auto* watch = ToolWindow->findChild<QTableWidget*>(QStringLiteral("WatchTable"));
    ASSERT_NE(watch, nullptr);
    EXPECT_EQ(watch->item(0, 0)->toolTip(), QStringLiteral("RAM[HELD] + 1"));
    EXPECT_EQ(watch->item(1, 0)->toolTip(), QString());
    WatchExpressions.clear();
    WatchExpressionsChanged();
}

TEST_F(UiSource, WithoutDebugInformationThePaneIsAsBefore)
{
    const Asm48::TAsmResult r = Asm48::Assemble(Source, "pens.asm");
    TImage image;
    image.bytes.assign(r.Image.begin(), r.Image.end());
    Start(image);
    ToolWindowShow();
    RefreshAll();
    auto* code = ToolWindow->findChild<QTableView*>(QStringLiteral("CodeView"));
    ASSERT_NE(code, nullptr);
    EXPECT_TRUE(code->model()->index(0, 1).data().toString().startsWith(QLatin1String("0000")));
    EXPECT_FALSE(ToolWindow->findChild<QAbstractButton*>(QStringLiteral("CodeView0"))->isVisible());
}

}  // namespace

namespace {

// A source not beside the debug file: the InfoBox says how to show it; the
// folder chosen once comes back with the image.
TEST_F(UiSource, SourceFolderChosenOnceIsRemembered)
{
    const Asm48::TAsmResult r = Asm48::Assemble(Source, "pens.asm");
    ASSERT_TRUE(r.Ok());
    std::filesystem::create_directories("elsewhere");
    std::ofstream("elsewhere/pens.asm") << Source;
    std::ofstream("pltrom.dbg") << Asm48::FormatDebugFile(r, "src/pens.asm");
    TImage image;
    image.bytes.assign(r.Image.begin(), r.Image.end());
    Start(image);
    EXPECT_TRUE(MemoHas("Source src/pens.asm not found beside pltrom.dbg: Firmware > Choose source folder…")) << Memo();
    ToolWindowShow();
    SourceFolderDialogHook = [this] { return QString::fromStdString((dir_ / "elsewhere").string()); };
    QAction* choose = nullptr;
    for (QAction* a : ToolWindow->FirmwareMenu->actions())
        if (a->text().startsWith(QStringLiteral("Choose source folder")))
            choose = a;
    ASSERT_NE(choose, nullptr);
    choose->trigger();
    SourceFolderDialogHook = nullptr;
    EXPECT_TRUE(MemoHas("Source " + (dir_ / "elsewhere" / "pens.asm").string())) << Memo();
    EXPECT_EQ(SourceFilePath(1), (dir_ / "elsewhere" / "pens.asm").string());

    // The next start finds it there without being asked.
    Form1->close();
    delete Form2;
    delete Form1;
    SourceFolders.clear();
    Start(image);
    EXPECT_EQ(SourceFilePath(1), (dir_ / "elsewhere" / "pens.asm").string());
    EXPECT_FALSE(MemoHas("not found beside")) << Memo();
}

}  // namespace

namespace {

// The Breakpoints pane's entry takes a bare address as the panes show it
// (hex), a label or a source line, as Ctrl+G does; other lines are commands.
TEST_F(UiSource, BreakpointEntryTakesBareHexLabelsAndLines)
{
    StartWithSource();
    auto* entry = ToolWindow->findChild<QLineEdit*>(QStringLiteral("PointEntry"));
    ASSERT_NE(entry, nullptr);
    const struct {
        const char* typed;
        uint16_t address;
    } cases[] = {{"10", 0x010}, {"7", 0x007}, {"selpen", 0x004}, {"pens.asm:7", 0x006}, {"break 2", 0x002}};
    for (const auto& c : cases) {
        entry->setText(QString::fromLatin1(c.typed));
        emit entry->returnPressed();
        ASSERT_FALSE(DebugPoints.empty()) << c.typed;
        EXPECT_EQ(DebugPoints.back().Address, c.address) << c.typed;
        EXPECT_TRUE(entry->text().isEmpty()) << c.typed;
    }
}

}  // namespace
