// The host-link window: the attached print job as the host sees it (file,
// progress, the bytes around the current one, the handshake's phase) and its
// controls: Pause, Resume, Cancel, Send one byte, Send to the end of the
// line, and a line of text typed to the plotter; and the job's actions,
// which those controls and the context menus run.
#pragma once

#include <QWidget>
#include <deque>
#include <functional>
#include <string>
#include <utility>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// The job's time left from the machine's own rate of taking bytes: bytes per
// second of machine time over the last stretch it ran, so that neither the
// wall clock nor the pauses between hand-fed bytes count. Nothing until the
// stretch holds two bytes taken or more: one byte gives no rate.
struct THostByteRate {
    std::deque<std::pair<uint64_t, uint64_t>> Samples;  // (machine cycles, bytes sent)
    // Notes where the machine stands; ", about 12 s left at 230 bytes/s", or
    // "" while there is no rate or nothing is left.
    QString TimeLeft(uint64_t cycles, uint64_t sent, uint64_t total);
};

class THostLinkForm : public QWidget {
    Q_OBJECT
public:
    THostLinkForm();
    ~THostLinkForm() override;

    QLabel* FileLabel;
    QProgressBar* Progress;
    QLabel* SentLabel;      // bytes sent of total, time left
    QLabel* BytesView;      // hex and text around the current byte
    QLabel* PhaseLabel;
    QLabel* SinceLabel;     // instructions since the last byte was taken
    QPushButton* PauseButton;
    QPushButton* ResumeButton;
    QPushButton* CancelButton;
    QPushButton* RestartButton;
    QPushButton* SendByteButton;
    QPushButton* SendLineButton;
    QLineEdit* TypeEdit;
    QPushButton* TypeButton;
    QLabel* LineLabel;      // the serial line: where, who, held bytes
    QPushButton* ListenButton;
    QPushButton* StopListeningButton;

    // Rewrites every item from the job.
    void ShowJob();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    THostByteRate rate_;
};

extern THostLinkForm* HostLinkForm;

// Opens the window (made on first use), in front.
void HostLinkShow();
// Brings the window up to date if it is open; every command's end calls it.
void HostLinkRefresh();
void HostLinkDestroy();

// Print and debug: a file attached as a print job that goes on with every
// command that runs the CPU (plotter/printjob.h): the
// actions of the job, which this window's buttons and the context menus run.
// Asks a yes/no question; tests set AskHook to answer instead.
extern std::function<bool(const std::string& question)> AskHook;
// Print and debug…: the print-file dialog, then HostAttach.
void HostAttachDialog(QWidget* parent);
// Attaches the file, asking first when another job is still active, and
// opens the host-link window. False when nothing was attached.
bool HostAttach(const std::string& path, QWidget* parent);
// A drop of one local file attaches it.
class QMimeData;
bool HostCanDrop(const QMimeData* data);
void HostDrop(const QMimeData* data, QWidget* parent);
// The actions of the Open+Print button's and the paper window's context
// menus: Print and debug…, Host link…, Cancel print job.
class QMenu;
void HostAddJobActions(QMenu* menu, QWidget* parent);
// "Printed <file>: <n> bytes, <m> instructions", when the job has run its
// tail; a second line when nothing of it landed on the sheet.
std::string HostJobPrintedLine();
// The host-link window's buttons.
void HostJobPause(bool paused);
// The attached job again from its first byte, said in the InfoBox.
void HostJobRestart();
void HostJobCancel();
// Runs the CPU until the job's next byte, or every byte to the end of the
// line, has been taken.
void HostJobSend(bool toLineEnd);
// Text typed to the plotter, with escapes, through the same handshake; a bad
// escape raises with its column.
void HostJobType(const std::string& text);

// The serial interface. Listen on a serial port…: the path asked (the last
// one, remembered; at first $XDG_RUNTIME_DIR/plotter8050/tty), then
// HostListenSerial. HostListenSerial opens the pseudo-terminal, links the
// path to it and attaches a streaming job, asking first when a job is still
// active; a path it may not use raises with the reason. While the line is
// open each host's print is a job of its own, attached as the last is printed
// (or cancelled, or a file job attached meanwhile is done).
void HostListenSerialDialog(QWidget* parent);
bool HostListenSerial(const std::string& path, QWidget* parent);
void HostStopListening();
// Replaces the path dialog in tests: a path, or empty for cancel.
extern std::function<std::string(const std::string& suggested)> SerialPathHook;
