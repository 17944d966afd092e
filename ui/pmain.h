// The debugger's main window: the views of the CPU state, the InfoBox, the
// commands that run and stop the CPU, the breakpoint list, and the port panel
// whose handlers live in ui/paper/hostlink.cpp.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "breakpoints.h"
#include "commandprotocol.h"
#include "hostlink.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QToolButton;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    TForm1();
    ~TForm1() override;

    QListWidget* ListBox1;      // listing from PC
    QTableWidget* StringGrid1;  // RAM
    QTableWidget* StringGrid2;  // registers
    QGroupBox* GroupBox1;       // Controls
    QPushButton* Button2;       // Step [F7]
    QPushButton* Button4;       // Run [F9]
    QPushButton* Button3;       // Reset CPU [F10]
    QPushButton* Button1;       // Refresh all
    QPushButton* Button5;       // Stop [F8]
    QGroupBox* GroupBox2;       // Breakpoints
    QListWidget* ListBox2;
    QToolButton* SpeedButton2;  // remove
    QToolButton* SpeedButton1;  // add
    QLineEdit* Edit1;
    QGroupBox* GroupBox3;       // I/O Ports
    QCheckBox* CheckBox1;       // T0
    QCheckBox* CheckBox2;       // T1
    QLabel* Label2;
    QPushButton* Button8;       // Show paper
    QPushButton* Button9;       // Fast Run
    QLabel* Label1;
    QSpinBox* SpinEdit1;
    QPushButton* Button10;      // SET/RESet INT
    QGroupBox* GroupBox4;       // InfoBox
    QPlainTextEdit* Memo1 = nullptr;
    QGroupBox* GroupBox5;       // Instr. counter
    QLabel* Label3;
    QPushButton* Button7;       // CLR
    QGroupBox* GroupBox6;       // Eval n
    QLineEdit* Edit2;
    QPushButton* Button6;       // Go!
    QGroupBox* GroupBox7;       // Print file
    QPushButton* Button11;      // Open+Print

    void FormCreate();
    void FormClose();
    // key is a Qt key code; F7 to F10 call Step, Stop, Run and Reset CPU.
    void FormKeyDown(int key);
    void Edit1KeyDown(int key);

    void Button1Click();  // Refresh all
    void Button2Click();  // Step
    void Button3Click();  // Reset CPU
    void Button4Click();  // Run
    void Button5Click();  // Stop
    void Button6Click();  // Eval n
    void Button7Click();  // CLR
    void Button9Click();  // Fast Run
    void SpeedButton1Click();
    void SpeedButton2Click();

    // The port panel and the print feed (ui/paper/hostlink.cpp).
    void CheckBox1Click();
    void CheckBox2Click();
    void Button8Click();
    void Button10Click();
    void Button11Click();

    // Rewrites the views from the state, changing only what differs.
    void ShowState();

protected:
    void closeEvent(QCloseEvent* event) override;
    // The debugger's entries: the tool window.
    void contextMenuEvent(QContextMenuEvent* event) override;
    // A firmware image (.bin) dropped on the window is loaded, any other file
    // attached as a print job.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void BuildViews();
    void BuildPortPanel();
    void BuildInfoBox();
    void BuildBreakpointList();
    void BuildCounters();
    void BuildControlButtons();
    void ConnectHandlers();
    void BuildJobAccess();
};

extern TForm1* Form1;

// The entry's address onto the list (SpeedButton1, Enter in Edit1).
void AddBreakpoint();
// The selected line off the list (SpeedButton2).
void RemoveBreakpoint();

// Stops the machine, frees the CPU record and unhooks the core from the window.
void ReleaseState();
