// The paper window's additions on the offscreen platform: the stroke under a
// click, the context menu's sheet commands, zoom without touching the
// default view, and the pen-events pane.
#include "ui_fixture.h"

#include "actions.h"
#include "commandprotocol.h"
#include "history.h"
#include "i8050.h"
#include "platform.h"
#include "plotpanes.h"
#include "record.h"
#include "toolwindow.h"

#include <QAction>
#include <fstream>
#include <functional>
#include <QApplication>
#include <QDockWidget>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QWheelEvent>

namespace {

// Seven instructions draw two one-pixel strokes that meet at (1,10), then the program loops at
// 00B. The numbers the tests expect come from here: OUTL at 007 is step 5 and OUTL at 00A is step
// 7, so changing the code shifts addresses and steps throughout.
const TImage DrawingRom = TImage().At(0x000, {
    0x23, 0x55,  // 000 MOV A,#55h
    0x02,        // 002 OUTL BUS,A    pen up: to (0,10)
    0x99, 0xFD,  // 003 ANL P1,#FDh   pen down
    0x23, 0x56,  // 005 MOV A,#56h
    0x02,        // 007 OUTL BUS,A    X right: (0,10)-(1,10), step 5
    0x23, 0x5A,  // 008 MOV A,#5Ah
    0x02,        // 00A OUTL BUS,A    X right: (1,10)-(2,10), step 7
    0x04, 0x0B,  // 00B JMP 00B
});

class PaperWindow : public UiTest {
protected:
    // Runs exactly the seven instructions before the JMP, which leaves PC at 00B and both strokes
    // on the paper. The ASSERT_EQ requires the function to return void.
    void Draw()
    {
        Start(DrawingRom);
        Form1->Edit2->setText(QStringLiteral("7"));
        RunCommand([] { Form1->Button6Click(); });
        ASSERT_EQ(Strokes.size(), 2u);
    }
    // Matches on the start of the entry's text and returns the first hit, or null when no entry
    // fits.
    static QAction* Action(QMenu& menu, const QString& start)
    {
        for (QAction* a : menu.actions())
            if (a->text().startsWith(start))
                return a;
        return nullptr;
    }
};

TEST_F(PaperWindow, ClickSaysWhatDrewTheStroke)
{
    Draw();
    // Only the second stroke reaches x = 2, so the answer has to be step 7. The click at (300,300)
    // is on blank paper and must not report the other stroke.
    QTest::mouseClick(Form2, Qt::LeftButton, {}, QPoint(2, 10));
    EXPECT_TRUE(MemoHas("Paper: drawn by 00A at step 7, pen 1 (black)")) << Memo();
    QTest::mouseClick(Form2, Qt::LeftButton, {}, QPoint(300, 300));
    EXPECT_FALSE(MemoHas("at step 5"));
}

TEST_F(PaperWindow, ContextMenuNewSheetKeepsTheRecord)
{
    Draw();
    QMenu menu;
    Form2->FillContextMenu(&menu, QPoint(1, 10));
    ASSERT_FALSE(menu.actions().isEmpty());
    // Both strokes touch (1,10), so the expected text stops at "00", which fits 007 as well as
    // 00A.
    EXPECT_TRUE(menu.actions().front()->text().startsWith(QStringLiteral("drawn by 00")));
    for (const char* entry : {"Save the sheet as PNG", "Save the drawn area as PNG", "Save as SVG", "Real speed"})
        EXPECT_NE(Action(menu, QString::fromLatin1(entry)), nullptr) << entry;
    QAction* sheet = Action(menu, QStringLiteral("New sheet"));
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(Paper.Pixels[10 * TPaperImage::Width + 1], PaperPixelOf(PenColors[0]));
    sheet->trigger();
    EXPECT_EQ(Paper.Pixels[10 * TPaperImage::Width + 1], 0xFFFFFFFFu);
    // The sheet's pixels go back to white, but the recorded strokes stay.
    EXPECT_EQ(Strokes.size(), 2u);
    QAction* real = Action(menu, QStringLiteral("Real speed"));
    real->trigger();
    EXPECT_TRUE(RealSpeed);
    real->trigger();
    EXPECT_FALSE(RealSpeed);
}

// The window's PNGs carry the sheet's resolution (0.5 mm a pixel), the
// drawn area as the whole sheet; its SVG is sized in millimetres.
TEST_F(PaperWindow, SavedFilesCarryTheSheetsSize)
{
    Draw();
    for (bool drawnArea : {false, true}) {
        const std::string path = (dir_ / "sheet.png").string();
        PaperSavePng(path, drawnArea);
        const QImage saved(QString::fromStdString(path));
        EXPECT_EQ(saved.dotsPerMeterX(), 2000) << drawnArea;
        EXPECT_EQ(saved.dotsPerMeterY(), 2000) << drawnArea;
        EXPECT_EQ(saved.width(), drawnArea ? 3 : TPaperImage::Width);
    }
    PaperSaveSvg((dir_ / "sheet.svg").string(), 2);
    std::ifstream in(dir_ / "sheet.svg");
    const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(svg.find("width=\"1920mm\" height=\"1080mm\" viewBox=\"0 0 1920 1080\""), std::string::npos) << svg;
}

// The window's exports and save never write over the files the program
// works from: the firmware, its labels and an attached print job's file.
TEST_F(PaperWindow, ExportsRefuseTheFilesTheProgramWorksFrom)
{
    std::ofstream("pltrom.sym") << "START 000\n";
    std::ofstream("job.plt") << "IN;";
    Draw();
    RunDebuggerLine("attach job.plt");
    const auto contents = [] {
        std::string all;
        for (const char* name : {"pltrom.bin", "pltrom.sym", "job.plt"}) {
            std::ifstream in(name, std::ios::binary);
            all.append(std::istreambuf_iterator<char>(in), {});
        }
        return all;
    };
    const std::string before = contents();
    std::vector<std::string> console;
    const auto sink = ConsoleSink;
    ConsoleSink = [&](const std::string& line) { console.push_back(line); };
    const struct {
        const char* path;
        const char* names;
    } inputs[] = {
        {"pltrom.bin", "the firmware 'pltrom.bin'"},
        {"./pltrom.sym", "the symbol file 'pltrom.sym'"},
        {"job.plt", "the print job's file 'job.plt'"},
    };
    for (const auto& in : inputs) {
        const std::function<void(const std::string&)> writes[] = {
            [](const std::string& p) { PaperSavePng(p, false); },
            [](const std::string& p) { PaperSaveSvg(p, 1); },
        };
        for (const auto& write : writes) {
            try {
                write(in.path);
                ADD_FAILURE() << in.path << " written";
            } catch (const EPlatformError& e) {
                EXPECT_NE(std::string(e.what()).find(std::string(": it would overwrite ") + in.names), std::string::npos)
                    << e.what();
            }
        }
        console.clear();
        RunDebuggerLine(std::string("save ") + in.path);
        ASSERT_FALSE(console.empty());
        EXPECT_NE(console.back().find(std::string(in.path) + ": it would overwrite " + in.names), std::string::npos)
            << console.back();
    }
    ConsoleSink = sink;
    EXPECT_EQ(contents(), before);
}

TEST_F(PaperWindow, StrokeMenuShowsTheInstructionInTheCodePane)
{
    Draw();
    QMenu menu;
    Form2->FillContextMenu(&menu, QPoint(2, 10));
    QAction* show = Action(menu, QStringLiteral("Show the instruction in the Code pane"));
    ASSERT_NE(show, nullptr);
    ASSERT_TRUE(show->isEnabled());
    show->trigger();
    ASSERT_NE(ToolWindow, nullptr);
    EXPECT_TRUE(ToolWindow->isVisible());
    ASSERT_TRUE(CodeCursorHook);
    // The cursor is on the instruction that drew the stroke, not on PC, which is 00B by now.
    EXPECT_EQ(CodeCursorHook(), 0x00A);
    // The fixture's TearDown() deletes only Form1 and Form2, so a test that opens the tool window
    // destroys it itself.
    ToolWindowDestroy();
}

// Back through history to the instant a stroke began, and on again: the
// sheet shows exactly what had been drawn by then.
TEST_F(PaperWindow, StrokeMenuTakesTheMachineToWhereTheStrokeBegan)
{
    Draw();
    const uint32_t ink = PaperPixelOf(PenColors[0]);
    // Reads the live sheet on each call, so the same lambda serves before and after each move
    // through history.
    auto pixel = [](int x) { return Paper.Pixels[10 * TPaperImage::Width + x]; };
    ASSERT_EQ(pixel(2), ink);
    QMenu menu;
    Form2->FillContextMenu(&menu, QPoint(2, 10));
    QAction* go = Action(menu, QStringLiteral("Step back to where this stroke began"));
    ASSERT_NE(go, nullptr);
    ASSERT_TRUE(go->isEnabled());
    go->trigger();
    // The stroke was drawn by step 7, so it began with six steps done and the OUTL at 00A next to
    // run.
    EXPECT_EQ(MachineSteps, 6u);
    EXPECT_EQ(Cpu->PC, 0x00A);
    EXPECT_EQ(pixel(1), ink);
    EXPECT_EQ(pixel(2), 0xFFFFFFFFu);
    // Forward within the recorded history, then beyond it with the engine.
    RunCommand([] { GoToStep(7); });
    EXPECT_EQ(MachineSteps, 7u);
    EXPECT_EQ(pixel(2), ink);
    // Steps 8 and 9 are both the JMP at 00B and draw nothing.
    RunCommand([] { GoToStep(9); });
    EXPECT_EQ(MachineSteps, 9u);
    QMenu later;
    Form2->FillContextMenu(&later, QPoint(2, 10));
    EXPECT_NE(Action(later, QStringLiteral("Step back to where this stroke began")), nullptr);
    EXPECT_TRUE(errors.empty());
}

// The stroke picked at (1,10) is the first one, drawn by step 5, so going back means step 4. With
// a history of 2, seven steps reach back to 7 - 2 = 5, one step short.
TEST_F(PaperWindow, StrokeOutsideTheHistoryIsRefusedWithAReason)
{
    const struct {
        const char* history;
        const char* says;
    } cases[] = {
        {"history 0", "Cannot go back to step 4: history is off"},
        {"history 2", "Cannot go back to step 4: the history reaches back to step 5 only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.history);
        Start(DrawingRom);
        // The limit is set before the run, so it governs what those seven steps leave behind.
        RunDebuggerLine(c.history);
        Form1->Edit2->setText(QStringLiteral("7"));
        RunCommand([] { Form1->Button6Click(); });
        QMenu menu;
        Form2->FillContextMenu(&menu, QPoint(1, 10));
        Action(menu, QStringLiteral("Step back to where this stroke began"))->trigger();
        EXPECT_TRUE(MemoHas(c.says)) << Memo();
        EXPECT_EQ(MachineSteps, 7u);
        // Start() creates a new pair of windows for each case, so this pair goes first.
        Form1->close();
        delete Form2;
        delete Form1;
    }
}

// On the demo firmware: the menu of a red stroke drawn after SP4 goes to the
// instant the firmware took that byte and to the holder turn that brought
// the pen.
TEST_F(PaperWindow, StrokeMenuGoesToThePenSelection)
{
    std::ifstream rom(P8050_FIRMWARE, std::ios::binary);
    TImage demo;
    rom.read(reinterpret_cast<char*>(demo.bytes.data()), RomSize);
    HistorySetLimit(HistoryDefaultLimit);  // whatever an earlier test left
    Start(demo);
    std::ofstream("sp4.plt") << "IN;SP1;PD800,800,1600,800;SP4;PD1600,1600;";
    RunDebuggerLine("attach sp4.plt");
    RunDebuggerLine("run 200000");
    ASSERT_FALSE(Strokes.empty());
    const TStroke red = Strokes[Strokes.size() - 1];
    ASSERT_EQ(PenNumber(red.Pen), 4);
    const TPenCause cause = StrokePenCause(red);
    ASSERT_GE(cause.Turn, 0);
    const TPenEvent turn = PenEvents[size_t(cause.Turn)];
    QMenu menu;
    Form2->FillContextMenu(&menu, QPoint(red.X1, red.Y1));
    EXPECT_TRUE(menu.actions().front()->text().contains(QStringLiteral("its pen chosen by byte 27 `SP4;`")))
        << menu.actions().front()->text().toStdString();
    QAction* sp = Action(menu, QStringLiteral("Go to byte 27 `SP4;`, which chose the pen"));
    QAction* holder = Action(menu, QStringLiteral("Go to the holder turn at step %1 (pen 1 → 4)").arg(turn.Step));
    ASSERT_NE(sp, nullptr);
    ASSERT_NE(holder, nullptr);
    sp->trigger();
    EXPECT_EQ(MachineSteps, cause.SpTaken - 1);
    holder->trigger();
    EXPECT_EQ(MachineSteps, turn.Step - 1);
    EXPECT_TRUE(errors.empty());
}

TEST_F(PaperWindow, ProvenanceNamesTheLabel)
{
    // Written before Draw(), whose Start() creates the windows with the symbols already in place.
    // The temporary stream closes at the end of the statement, which flushes the file. 00A then
    // reads as 008 + 2.
    std::ofstream("pltrom.sym") << "LINE 008\n";
    Draw();
    QTest::mouseClick(Form2, Qt::LeftButton, {}, QPoint(2, 10));
    EXPECT_TRUE(MemoHas("Paper: drawn by 00A (LINE+2) at step 7, pen 1 (black)")) << Memo();
}

TEST_F(PaperWindow, WheelZoomsAndActualSizeRestoresTheDefaultView)
{
    Draw();
    EXPECT_TRUE(Form2->DefaultView());
    // An angle of 240 is two wheel notches of 120, each zooming by 1.25: 1.25 * 1.25 = 1.5625, the
    // factor used below.
    QWheelEvent wheel(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(Form2, &wheel);
    EXPECT_FALSE(Form2->DefaultView());
    // The paper point under the mouse stays there.
    EXPECT_NEAR(Form2->ToPaper(QPoint(100, 100)).x(), 100, 0.01);
    // Zoomed in, the stroke is found where it now shows.
    const QPointF at = QPointF(1.5, 10.5);
    // With paper x = 100 held in place, the window's left edge shows 100 - 100 / 1.5625 = 36. The
    // middle of pixel 1 is then at (1.5 - 36) * 1.5625, about -54, which is left of the visible
    // area but still maps back to the first stroke, index 0.
    const QPointF window = (at - Form2->ToPaper(QPoint(0, 0))) * 1.5625;
    EXPECT_EQ(Form2->StrokeAt(window.toPoint()), 0);
    QMenu menu;
    Form2->FillContextMenu(&menu, QPoint(500, 400));
    Action(menu, QStringLiteral("Actual size"))->trigger();
    EXPECT_TRUE(Form2->DefaultView());
}

TEST_F(PaperWindow, PenEventsPaneListsTheEvents)
{
    Draw();
    AddPlotterPanes();
    ToolWindowShow();
    QDockWidget* dock = ToolWindow->findChild<QDockWidget*>(QStringLiteral("Pen events"));
    ASSERT_NE(dock, nullptr);
    QTableWidget* table = dock->widget()->findChild<QTableWidget*>();
    ASSERT_NE(table, nullptr);
    // The only pen change is the ANL at 003; the pen being up at the start does not count as an
    // event. The pane is added after the run, so it has to show what was recorded earlier.
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("003"));
    EXPECT_EQ(table->item(0, 2)->text(), QStringLiteral("down"));
    ASSERT_NE(ToolWindow->findChild<QDockWidget*>(QStringLiteral("Timeline")), nullptr);
    EXPECT_FALSE(Timeline.empty());
    ToolWindowDestroy();
}

// The pen events and the timeline as ways back: a double click on an event's
// row and a click on the timeline take the machine there.
TEST_F(PaperWindow, PenEventRowAndTimelineClickGoBack)
{
    HistorySetLimit(HistoryDefaultLimit);  // whatever an earlier test left
    Draw();
    ConnectPaperToDebugger();
    AddPlotterPanes();
    ToolWindowShow();
    QDockWidget* events = ToolWindow->findChild<QDockWidget*>(QStringLiteral("Pen events"));
    ASSERT_NE(events, nullptr);
    events->setFloating(true);
    events->resize(800, 400);
    events->show();
    QApplication::processEvents();
    auto* table = ToolWindow->findChild<QTableWidget*>(QStringLiteral("PenEventsTable"));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("3"));  // down, after ANL P1 at 003
    EXPECT_EQ(table->item(0, 6)->text(), QString());           // no print: no host byte
    // Every track's value under the mouse, while the record reaches step 6.
    auto* values = ToolWindow->findChild<TTimelineView*>();
    ASSERT_NE(values, nullptr);
    EXPECT_TRUE(values->ValuesAt(6).contains(QStringLiteral("Pen down 1"))) << values->ValuesAt(6).join(',').toStdString();
    EXPECT_TRUE(values->ValuesAt(6).contains(QStringLiteral("BUS 56")));
    EXPECT_TRUE(values->ValuesAt(1).contains(QStringLiteral("Pen down 0")));
    EXPECT_TRUE(values->ValuesAt(6).contains(QStringLiteral("Holder 1")));
    // As a mouse does it: the press that selects the row, then the double click.
    const QPoint row = table->visualItemRect(table->item(0, 2)).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, row);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, row);
    EXPECT_EQ(MachineSteps, 2u);  // before the instruction that lowered the pen
    EXPECT_EQ(Cpu->PC, 0x003);

    QDockWidget* dock = ToolWindow->findChild<QDockWidget*>(QStringLiteral("Timeline"));
    ASSERT_NE(dock, nullptr);
    dock->setFloating(true);
    dock->resize(800, 400);
    dock->show();
    QApplication::processEvents();
    auto* view = dock->findChild<TTimelineView*>();
    ASSERT_NE(view, nullptr);
    view->Fit();
    int x = 0;
    while (x < view->width() && view->StepAtX(x) != 6)
        ++x;
    ASSERT_LT(x, view->width());
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(x, 40));
    EXPECT_EQ(MachineSteps, 6u);
    // Before the history: refused, saying why.
    RunDebuggerLine("history 0");
    RunDebuggerLine("step");
    int early = 0;
    while (early < view->width() && view->StepAtX(early) != 2)
        ++early;
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(early, 40));
    EXPECT_TRUE(MemoHas("Cannot go back to step 2: history is off")) << Memo();
    ToolWindowDestroy();
}

} // namespace
