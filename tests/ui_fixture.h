// The two windows created as the program creates them, in a temporary working
// directory holding a firmware image made of a few bytes of code. Runs on Qt's
// offscreen platform; the error box and the file dialog are replaced by hooks.
#pragma once

#include "firmware.h"
#include "i8050.h"
#include "paper.h"
#include "paperimage.h"
#include "plotter.h"
#include "pmain.h"
#include "test_files.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

class UiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        home_ = std::filesystem::current_path();
        char pattern[] = "/tmp/p8050-ui-XXXXXX";
        dir_ = mkdtemp(pattern);
        std::filesystem::current_path(dir_);
        // What the debugger remembers per firmware image stays in this test.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(dir_.string()));
        ErrorBoxHook = [this](const std::string& text) { errors.push_back(text); };
    }

    void TearDown() override
    {
        PumpHook = nullptr;
        OpenDialogHook = nullptr;
        if (Form1 && !StateReleased)
            Form1->close();
        delete Form2;
        delete Form1;
        ErrorBoxHook = nullptr;
        std::filesystem::current_path(home_);
        std::filesystem::remove_all(dir_);
    }

    // As main() does, with the image written to pltrom.bin first (none when
    // rom is null).
    void Start(const TImage* rom)
    {
        if (rom)
            WriteFile("pltrom.bin", rom->bytes);
        InstrCounter = 0;
        StopFlag = 0;
        // The motors' last phases outlive a machine (a reset keeps them):
        // a new process starts them at 0, so each test does too.
        LastXPhase = LastYPhase = 0;
        FirmwarePath = "pltrom.bin";
        SymbolPathOption.clear();
        new TForm1;
        new TForm2;
        Form1->show();
    }
    void Start(const TImage& rom) { Start(&rom); }

    static std::string Cell(QTableWidget* grid, int row, int column)
    {
        return grid->item(row, column)->text().toStdString();
    }
    static std::string Register(int row) { return Cell(Form1->StringGrid2, row, 1); }
    static std::string Counter() { return Form1->Label3->text().toStdString(); }
    static std::string Title() { return Form1->windowTitle().toStdString(); }
    static std::string ListingLine(int i) { return Form1->ListBox1->item(i)->text().toStdString(); }
    static std::string Memo() { return Form1->Memo1->toPlainText().toStdString(); }
    static bool MemoHas(const std::string& part) { return Memo().find(part) != std::string::npos; }

    std::vector<std::string> errors;
    std::filesystem::path dir_;

private:
    std::filesystem::path home_;
};

// The close has run to its end: the state is gone and no command is left.
#define EXPECT_RELEASED()                \
    do {                                 \
        EXPECT_TRUE(StateReleased);      \
        EXPECT_EQ(Cpu, nullptr);         \
        EXPECT_EQ(CommandDepth, 0);      \
        EXPECT_FALSE(Form1->isVisible()); \
    } while (0)
