// The Profile pane offscreen: its switches run the profile while the main
// window's Step runs the firmware, its table sorts by the numbers, and a
// double click shows the routine in the Code pane; the files come from its
// buttons.
#include "ui_fixture.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include "actions.h"
#include "debuggerpanes.h"
#include "profile.h"
#include "toolwindow.h"

#include <fstream>

extern std::function<QString(const QString& title, const QString& filter)> ProfileSaveDialogHook;
extern std::function<bool(std::string& path, std::string& condition, uint64_t& limit)> TraceDialogHook;

namespace {

// MAIN: INC A; CALL SUB; JMP MAIN      SUB: NOP; NOP; RET
const TImage Calls = TImage().At(0x000, {
    0x17,        // 000 INC A
    0x14, 0x10,  // 001 CALL 010 (SUB)
    0x04, 0x00,  // 003 JMP 000
}).At(0x010, {
    0x00,        // 010 NOP
    0x00,        // 011 NOP
    0x83,        // 012 RET
});

}  // namespace

TEST_F(UiTest, ProfilePaneCountsWhatTheWindowRuns)
{
    std::ofstream("pltrom.sym") << "MAIN 000\nSUB 010\n";
    Start(Calls);
    ToolWindowShow();
    auto* on = ToolWindow->findChild<QCheckBox*>(QStringLiteral("ProfileOn"));
    auto* table = ToolWindow->findChild<QTableWidget*>(QStringLiteral("ProfileTable"));
    ASSERT_NE(on, nullptr);
    ASSERT_NE(table, nullptr);
    on->click();
    EXPECT_TRUE(ProfileOn);
    for (int i = 0; i < 12; ++i)  // two turns of MAIN and SUB
        Form1->Button2->click();
    ToolWindowRefresh();
    // Sorted by self instructions: SUB's six before MAIN's six, by the
    // table's own order of equal rows; both are there with their calls.
    ASSERT_EQ(table->rowCount(), 2);
    std::map<QString, int> row;
    for (int r = 0; r < 2; ++r)
        row[table->item(r, 0)->text()] = r;
    EXPECT_EQ(table->item(row["SUB"], 1)->data(Qt::DisplayRole).toULongLong(), 2u);
    EXPECT_EQ(table->item(row["SUB"], 2)->data(Qt::DisplayRole).toULongLong(), 6u);
    EXPECT_EQ(table->item(row["MAIN"], 4)->data(Qt::DisplayRole).toULongLong(), 6u);

    // A double click on a routine shows it in the Code pane.
    auto* code = ToolWindow->findChild<QTableView*>(QStringLiteral("CodeView"));
    ASSERT_NE(code, nullptr);
    emit table->cellDoubleClicked(row["SUB"], 0);
    EXPECT_EQ(code->model()->index(code->currentIndex().row(), 1).data().toString().left(4), "0010");

    // The Code pane's gutter shows the heat of what ran; what never ran is
    // shaded once coverage has been on.
    const int subRow = code->currentIndex().row();
    EXPECT_TRUE(code->model()->index(subRow, 0).data(Qt::BackgroundRole).value<QColor>().isValid());
    EXPECT_NE(code->model()->index(subRow, 0).data(Qt::ToolTipRole).toString().indexOf("run 2 times"), -1);
    RunDebuggerLine("coverage on");
    for (int i = 0; i < 6; ++i)  // a turn of MAIN and SUB
        Form1->Button2->click();
    ToolWindowRefresh();
    EXPECT_NE(code->model()->index(subRow, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(225, 225, 225));
    ASSERT_TRUE(CodeGoTo(QStringLiteral("5")));  // 005: past MAIN's JMP, never run
    EXPECT_EQ(code->model()->index(code->currentIndex().row(), 1).data(Qt::BackgroundRole).value<QColor>(),
              QColor(225, 225, 225));
    RunDebuggerLine("coverage off");

    // The callgrind file from its button.
    const QString path = QString::fromStdString(std::filesystem::absolute("pane.callgrind").string());
    ProfileSaveDialogHook = [&](const QString&, const QString&) { return path; };
    ToolWindow->findChild<QWidget*>(QStringLiteral("ProfilePane"))
        ->findChildren<QPushButton*>().at(1)->click();
    ProfileSaveDialogHook = nullptr;
    std::ifstream in(path.toStdString());
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "# callgrind format");
    RunDebuggerLine("profile off");
    EXPECT_FALSE(on->isChecked());  // the pane follows the console
}

// The History pane's trace button: a log of the instructions after which the
// condition holds, ended by the button again; a log that reaches its limit
// says so in the InfoBox.
TEST_F(UiTest, HistoryPaneTracesToAFile)
{
    Start(Calls);
    ToolWindowShow();
    auto* button = ToolWindow->findChild<QPushButton*>(QStringLiteral("HistoryTrace"));
    ASSERT_NE(button, nullptr);
    // The pane's other captions come through whole, arrows and all.
    EXPECT_EQ(ToolWindow->findChild<QPushButton*>(QStringLiteral("HistorySearch_prev"))->text(),
              QStringLiteral("\u25C0 Previous"));
    const std::string path = std::filesystem::absolute("pane-trace.txt").string();
    uint64_t limit = 1 << 20;
    TraceDialogHook = [&](std::string& p, std::string& condition, uint64_t& l) {
        p = path;
        condition = "PC == 10h";
        l = limit;
        return true;
    };
    button->click();
    EXPECT_TRUE(TraceLogOn);
    for (int i = 0; i < 12; ++i)  // two CALLs reach 010
        Form1->Button2->click();
    button->click();
    EXPECT_FALSE(TraceLogOn);
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(0, 4), "010 ");
    EXPECT_NE(lines[0].find("CALL"), std::string::npos) << lines[0];

    limit = 100;  // less than one line
    TraceDialogHook = [&](std::string& p, std::string& condition, uint64_t& l) {
        p = path;
        condition.clear();
        l = limit;
        return true;
    };
    button->click();
    Form1->Button2->click();
    ToolWindowRefresh();
    EXPECT_FALSE(TraceLogOn);
    EXPECT_TRUE(MemoHas("the limit of 100 bytes was reached")) << Memo();
    TraceDialogHook = nullptr;
}
