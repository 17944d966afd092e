// The debugger's tool window: panes handed in from outside and their refresh,
// and the keys that work from every program window.
#include "ui_fixture.h"

#include <QDockWidget>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include "toolwindow.h"

namespace {

const TImage Loop = TImage().At(0x000, {
    0x17,        // 000 INC A
    0x00,        // 001 NOP
    0x04, 0x00,  // 002 JMP 000
});

}  // namespace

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
