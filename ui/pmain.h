// The debugger's main window: the views of the CPU state, the InfoBox, the
// commands that run and stop the CPU, the breakpoint list, and the port panel
// whose handlers live in plotter/hostlink.cpp.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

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
    QPlainTextEdit* Memo1;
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

    // The port panel and the print feed (plotter/hostlink.cpp).
    void CheckBox1Click();
    void CheckBox2Click();
    void Button8Click();
    void Button10Click();
    void Button11Click();

    // Rewrites the views from the state, changing only what differs.
    void ShowState();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
};

extern TForm1* Form1;

void RefreshAll();

constexpr uint32_t BreakpointEmpty = 0x10000;
constexpr int BreakpointSlots = 21;
extern uint32_t Breakpoints[BreakpointSlots];

int HexDigitValue(char c);
uint16_t ParseHex(const std::string& text);
void AddBreakpoint();
void RemoveBreakpoint();

// The error box every command's failure ends in: title "plotter8050", the
// error's text. Tests set ErrorBoxHook to receive the text instead.
extern std::function<void(const std::string&)> ErrorBoxHook;
void ShowErrorBox(const std::string& text);
// Every handler runs through here: a failure ends the command and shows the
// error box, and the last command to return finishes a pending close.
void RunCommand(const std::function<void()>& command);

// Commands on the stack that may pump events, FormCreate included.
extern int CommandDepth;
// Held by every command that goes on using the CPU state after a pump: a close
// arriving in the pump releases the state only when the last frame ends.
struct TCommandFrame {
    TCommandFrame();
    ~TCommandFrame();
    TCommandFrame(const TCommandFrame&) = delete;
    TCommandFrame& operator=(const TCommandFrame&) = delete;
};
// The main window was closed while commands were active: they return at their
// next check and the state is released when the last one has.
extern bool ClosePending;
// True once the close has released the CPU state.
extern bool StateReleased;
// Why pltrom.bin could not be loaded; empty when it was.
extern std::string FirmwareError;

// Counts the Stop commands, so that a wait can tell a Stop pressed during it
// from a StopFlag left over from an earlier Run.
extern uint32_t StopRequests;
// Replaces the print-file dialog in tests: a path, or empty for cancel.
extern std::function<std::string()> OpenDialogHook;

// One pass of pending events, after sending the paper's changed area to its
// window. Tests set PumpHook to act from inside the pump.
extern std::function<void()> PumpHook;
void PumpEvents();
// Appends one line to the InfoBox.
void InfoLine(const std::string& text);
// False, with an InfoBox line saying why, when the CPU must not execute now:
// no firmware, inside a reported instruction, or the window is closing.
bool CanExecute(const char* command);
