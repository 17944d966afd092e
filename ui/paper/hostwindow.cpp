// The host-link window, a view of the print job and its controls, and the
// job's actions that its buttons and the context menus run.
#include "hostwindow.h"
#include "hex.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QCoreApplication>
#include <QInputDialog>
#include <QSettings>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>

#include "commandprotocol.h"
#include "i8050.h"
#include "pacing.h"
#include "engine.h"
#include "hostline.h"
#include "export.h"
#include "jobcommands.h"
#include "placement.h"
#include "printfile.h"
#include "printjob.h"

// Shows the print job and the serial line in one window and carries out the actions on them. The
// buttons run those actions through RunCommand; they change the shared PrintJob and HostLine,
// report in the InfoBox and have the views rewritten. ShowJob goes the other way: it reads that
// state into the labels and buttons, on a timer, when the window appears and through
// HostLinkRefresh. Sending a byte or a line runs the machine until the job or something else stops
// it. While a serial line is open, a second timer services it and attaches a new stream once the
// job before it is done.
THostLinkForm* HostLinkForm = nullptr;

namespace {

constexpr int RowBytes = 16;

QString Hex(uint64_t value, int digits) { return QString::fromStdString(HexText(value, digits)); }

// Bytes outside 20h to 7Eh become a dot, so each byte takes exactly one character in the text
// column.
QChar Shown(uint8_t b)
{
    return b >= 0x20 && b < 0x7F ? QChar(b) : QChar(u'.');
}

// Three rows of 16 bytes around the current one, in hex and as text, the
// current byte marked on both sides.
QString BytesAround()
{
    // This test comes before Bytes is dereferenced below.
    if (!PrintJob.Attached || PrintJobTotal() == 0)
        return QStringLiteral("<pre> </pre>");
    const std::vector<uint8_t>& bytes = *PrintJob.Bytes;
    const uint64_t current = PrintJob.Next;
    const uint64_t row = current / RowBytes;
    // The row is unsigned, so row 0 must not step back. With Next at 40 the current row is 2, and
    // rows 1 to 3 show bytes 16 to 63.
    const uint64_t first = row > 0 ? row - 1 : 0;
    QString html = QStringLiteral("<pre>");
    for (uint64_t r = first; r <= row + 1 && r * RowBytes < bytes.size(); ++r) {
        QString hex, text;
        for (uint64_t i = r * RowBytes; i < (r + 1) * RowBytes; ++i) {
            // Past the end, three blanks replace two digits and their space, which keeps the text
            // column of a short last row aligned.
            if (i >= bytes.size()) {
                hex += QStringLiteral("   ");
                continue;
            }
            QString h = Hex(bytes[i], 2), t = QString(Shown(bytes[i])).toHtmlEscaped();
            // Once the last byte is taken, Next equals the size: no byte matches here and the
            // remaining rows are plain grey.
            if (i == current) {
                h = QStringLiteral("<span style=\"background:#0060c0;color:white\">") + h + QStringLiteral("</span>");
                t = QStringLiteral("<span style=\"background:#0060c0;color:white\">") + t + QStringLiteral("</span>");
            } else if (i < current) {
                h = QStringLiteral("<span style=\"color:#808080\">") + h + QStringLiteral("</span>");
            }
            hex += h + QLatin1Char(' ');
            text += t;
        }
        html += Hex(r * RowBytes, 6) + QStringLiteral("  ") + hex + QLatin1Char(' ') + text + QLatin1Char('\n');
    }
    return html + QStringLiteral("</pre>");
}

}  // namespace

THostLinkForm::THostLinkForm()
{
    // The form has no parent widget and is reached through this pointer; HostLinkDestroy deletes
    // it.
    HostLinkForm = this;
    setWindowFlags(Qt::Window);
    setWindowTitle(QStringLiteral("Host link"));
    const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);

    FileLabel = new QLabel(this);
    FileLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Progress = new QProgressBar(this);
    Progress->setTextVisible(true);
    SentLabel = new QLabel(this);
    BytesView = new QLabel(this);
    BytesView->setFont(mono);
    BytesView->setTextFormat(Qt::RichText);
    BytesView->setMinimumHeight(QFontMetrics(mono).lineSpacing() * 4);
    PhaseLabel = new QLabel(this);
    SinceLabel = new QLabel(this);

    PauseButton = new QPushButton(QStringLiteral("Pause"), this);
    ResumeButton = new QPushButton(QStringLiteral("Resume"), this);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    RestartButton = new QPushButton(QStringLiteral("Restart"), this);
    SendByteButton = new QPushButton(QStringLiteral("Send one byte"), this);
    SendLineButton = new QPushButton(QStringLiteral("Send to the end of the line"), this);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {PauseButton, ResumeButton, CancelButton, RestartButton, SendByteButton, SendLineButton})
        buttons->addWidget(b);
    PauseButton->setToolTip(QStringLiteral("Present no new byte until Resume (the firmware runs on)"));
    ResumeButton->setToolTip(QStringLiteral("Go on presenting bytes"));
    CancelButton->setToolTip(QStringLiteral("Withdraw the job: a byte on offer is taken back (detach)"));
    RestartButton->setToolTip(QStringLiteral("Print the job again from its first byte, as after a reload of the firmware (reattach)"));
    SendByteButton->setToolTip(QStringLiteral("Run until the firmware has taken one more byte (send)"));
    SendLineButton->setToolTip(QStringLiteral("Run until the firmware has taken the rest of the current line (send line)"));

    TypeEdit = new QLineEdit(this);
    TypeEdit->setFont(mono);
    TypeEdit->setPlaceholderText(QStringLiteral("PU;PA400,400;  escapes: \\n \\r \\t \\\\ \\xNN"));
    TypeButton = new QPushButton(QStringLiteral("Send"), this);
    TypeButton->setToolTip(QStringLiteral("Send the typed text through the same handshake as a print file (type)"));
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(new QLabel(QStringLiteral("Type to the plotter:"), this));
    typeRow->addWidget(TypeEdit, 1);
    typeRow->addWidget(TypeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FileLabel);
    layout->addWidget(Progress);
    layout->addWidget(SentLabel);
    layout->addWidget(BytesView);
    layout->addWidget(PhaseLabel);
    layout->addWidget(SinceLabel);
    layout->addLayout(buttons);
    layout->addLayout(typeRow);
    LineLabel = new QLabel(this);
    ListenButton = new QPushButton(QStringLiteral("Listen on a serial port…"), this);
    StopListeningButton = new QPushButton(QStringLiteral("Stop listening"), this);
    ListenButton->setToolTip(QStringLiteral("Make a serial port for plotting programs to print to, live"));
    StopListeningButton->setToolTip(QStringLiteral("Close the serial port and remove its path"));
    auto* lineRow = new QHBoxLayout;
    lineRow->addWidget(LineLabel, 1);
    lineRow->addWidget(ListenButton);
    lineRow->addWidget(StopListeningButton);
    layout->addLayout(lineRow);
    connect(ListenButton, &QPushButton::clicked, this, [this] { RunCommand([this] { HostListenSerialDialog(this); }); });
    connect(StopListeningButton, &QPushButton::clicked, this, [] { RunCommand(HostStopListening); });

    // The action is captured by value, because this helper and its arguments are gone by the time
    // a button is clicked.
    auto command = [this](QPushButton* b, std::function<void()> f) {
        connect(b, &QPushButton::clicked, this, [f] { RunCommand(f); });
    };
    command(PauseButton, [] { HostJobPause(true); });
    command(ResumeButton, [] { HostJobPause(false); });
    command(CancelButton, [] { HostJobCancel(); });
    command(RestartButton, [] { HostJobRestart(); });
    command(SendByteButton, [] { HostJobSend(false); });
    command(SendLineButton, [] { HostJobSend(true); });
    // Both the Send button and Enter come here. The field is cleared after HostJobType returns, so
    // text that raises an error stays in place to be corrected.
    auto type = [this] {
        const std::string text = TypeEdit->text().toStdString();
        RunCommand([this, text] {
            HostJobType(text);
            TypeEdit->clear();
        });
    };
    connect(TypeButton, &QPushButton::clicked, this, type);
    connect(TypeEdit, &QLineEdit::returnPressed, this, type);

    // While open, the window follows a running job as events are let in.
    auto* timer = new QTimer(this);
    timer->setInterval(250);
    connect(timer, &QTimer::timeout, this, [this] {
        if (isVisible())
            ShowJob();
    });
    timer->start();
    resize(640, 280);
    // ShowJob writes to the labels, the bar and the buttons, so it can be called only after they
    // have been made.
    ShowJob();
}

THostLinkForm::~THostLinkForm()
{
    if (HostLinkForm == this)
        HostLinkForm = nullptr;
}

// The timer skips a hidden window, so what it shows may be old and is rewritten as it appears.
void THostLinkForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    ShowJob();
}

// The place is stored under the same key from which HostLinkShow restores it when the form is
// first made.
void THostLinkForm::hideEvent(QHideEvent* event)
{
    SaveWindowPlace(this, QStringLiteral("hostLink"));
    QWidget::hideEvent(event);
}

// Estimates the time left from samples of machine cycles against bytes taken, one offered per
// call. Going from 100 to 140 bytes in two machine seconds is 20 bytes/s, so 200 remaining bytes
// give "about 10 s left". Machine time is used, not the clock on the wall.
QString THostByteRate::TimeLeft(uint64_t cycles, uint64_t sent, uint64_t total)
{
    // Both counts are unsigned, and the subtractions below rely on neither having gone backwards.
    if (!Samples.empty() && (sent < Samples.back().second || cycles < Samples.back().first))
        Samples.clear();  // another job, or back in history
    // A machine that stands still repeats its last pair, which is not stored again: the queue does
    // not grow and the estimate holds.
    if (Samples.empty() || Samples.back() != std::make_pair(cycles, sent))
        Samples.emplace_back(cycles, sent);
    // The stretch: the last two seconds of machine time, and at least the
    // samples that hold the last two bytes taken.
    const uint64_t window = uint64_t(2.0 * ClockMHz * 1e6 / CrystalPerCycle);
    // The front goes only if the sample after it is still two bytes back. With old samples at 5, 7
    // and 8 bytes, 8 - 7 is 1, so the one at 5 stays and a slow print keeps a usable stretch.
    while (Samples.size() > 2 && cycles - Samples.front().first > window && sent - Samples[1].second >= 2)
        Samples.pop_front();
    const auto& [then, sentThen] = Samples.front();
    // No estimate without bytes left, elapsed cycles and two bytes of progress; this also rules
    // out a division by zero and a wrapped difference.
    if (sent >= total || cycles <= then || sent < sentThen + 2)
        return QString();
    const double perSecond = double(sent - sentThen) / CyclesToSeconds(cycles - then);
    const double seconds = double(total - sent) / perSecond;
    return seconds < 1 ? QStringLiteral(", less than a second left")
                       : QStringLiteral(", about %1 s left at %2 bytes/s")
                             .arg(qlonglong(seconds + 0.5))
                             .arg(perSecond, 0, 'f', perSecond < 10 ? 1 : 0);
}

void THostLinkForm::ShowJob()
{
    const bool attached = PrintJob.Attached;
    const bool active = PrintJobActive();
    const uint64_t total = PrintJobTotal(), sent = PrintJob.Next;
    FileLabel->setText(attached ? QStringLiteral("File: ") + QString::fromStdString(PrintJob.Name)
                                : QStringLiteral("No print job attached (Print and debug…, Ctrl+P)"));
    // The bar counts in int, so total and position are both capped at INT32_MAX.
    Progress->setRange(0, int(std::min<uint64_t>(total, INT32_MAX)));
    Progress->setValue(int(std::min<uint64_t>(sent, INT32_MAX)));
    Progress->setEnabled(attached);
    // TimeLeft also records a sample, so it is called just here and only for an attached job.
    SentLabel->setText(attached ? QStringLiteral("Sent %1 of %2 bytes").arg(sent).arg(total) +
                                      rate_.TimeLeft(MachineCycles, sent, total)
                                : QString());
    BytesView->setText(BytesAround());
    PhaseLabel->setText(QStringLiteral("Handshake: ") + QString::fromStdString(PrintJobPhaseText()));
    SinceLabel->setText(attached ? QStringLiteral("Instructions since the last byte was taken: %1")
                                       .arg(qulonglong(PrintJob.SinceTaken))
                                 : QString());
    // Cancel and Restart need no more than an attached job; pausing, resuming and sending need an
    // active one.
    PauseButton->setEnabled(active && !PrintJob.Paused);
    ResumeButton->setEnabled(active && PrintJob.Paused);
    CancelButton->setEnabled(attached);
    RestartButton->setEnabled(attached);
    SendByteButton->setEnabled(active && sent < total);
    SendLineButton->setEnabled(active && sent < total);
    const bool listening = HostLine.Kind != TLineKind::None;
    LineLabel->setText(listening ? QString::fromStdString(HostLineSummary()) : QStringLiteral("Serial line: not listening"));
    StopListeningButton->setEnabled(listening);
}

// A new window goes to its remembered place and a hidden one is placed afresh, while one already
// on screen is only raised and stays where the user has put it.
void HostLinkShow()
{
    if (!HostLinkForm) {
        new THostLinkForm;
        RestoreWindowPlace(HostLinkForm, QStringLiteral("hostLink"));
    } else if (!HostLinkForm->isVisible()) {
        PlaceToolWindow(HostLinkForm);
    }
    HostLinkForm->show();
    HostLinkForm->raise();
    HostLinkForm->activateWindow();
}

void HostLinkRefresh()
{
    if (HostLinkForm && HostLinkForm->isVisible())
        HostLinkForm->ShowJob();
}

// The destructor clears the pointer, so a second call deletes null and does nothing.
void HostLinkDestroy()
{
    delete HostLinkForm;
}

// ---------------------------------------------------------------------------
// The job's actions

std::function<bool(const std::string&)> AskHook;

namespace {

// With AskHook set no box appears and its answer counts. Otherwise anything but Yes, closing the
// box included, is a refusal.
bool Ask(QWidget* parent, const std::string& question)
{
    if (AskHook)
        return AskHook(question);
    return QMessageBox::question(parent, QStringLiteral("plotter8050"), QString::fromStdString(question))
        == QMessageBox::Yes;
}

// The InfoBox line for a run that the job ended, or that ended in the job.
void SayJobStop(const TStop& stop)
{
    // PartReason is looked at only for a stop of the kind Part; other stops get the general line
    // with the reason's text.
    const char* part = stop.Reason == TStopReason::Part ? stop.PartReason : nullptr;
    if (part == PrintedReason)
        InfoLine(HostJobPrintedLine());
    else if (part == SentReason)
        InfoLine("Sent: " + PrintJobSummary());
    else
        InfoLine("Stopped (" + std::string(StopReasonText(stop.Reason)) + "): " + PrintJobSummary());
}

// HostJobSend installs this as the debugger's poll, so that windows stay alive during its run;
// false reports that a close is waiting.
bool PollEvents()
{
    PumpEvents();
    return !ClosePending;
}

}  // namespace

std::string HostJobPrintedLine()
{
    const std::string note = NothingDrawnNote(PlotStatsNow(), FileName(PrintJob.Name));
    return "Printed " + FileName(PrintJob.Name) + ": " + std::to_string(PrintJobTotal()) + " bytes, "
        + std::to_string(PrintJob.Executed) + " instructions" + (note.empty() ? "" : "\n" + note);
}

void HostAttachDialog(QWidget* parent)
{
    const std::string path = ChoosePrintFile(parent);
    if (!path.empty())
        HostAttach(path, parent);
}

// Gives false only when the user keeps the present job. A file that cannot be read raises instead,
// which RunCommand turns into the error box.
bool HostAttach(const std::string& path, QWidget* parent)
{
    if (PrintJobActive()
        && !Ask(parent, "A print job is attached: " + PrintJobSummary() + ".\n\nCancel it and attach "
                            + FileName(path) + " instead?"))
        return false;
    // The old job's state and summary are taken before the attach, which replaces them. Its
    // cancellation is reported only once the new file has been accepted.
    const bool replacing = PrintJobActive();
    const std::string before = PrintJobSummary();
    PrintJobAttach(path);  // a file that cannot be read raises and leaves the job
    if (replacing)
        InfoLine("Print job cancelled: " + before);
    InfoLine("Print job attached: " + FileName(path) + ", " + std::to_string(PrintJobTotal())
             + " bytes; Step, Run, Eval n and Fast Run feed it");
    HostLinkShow();
    RefreshAll();
    return true;
}

// Exactly one local file is accepted: several at once, or an address that is not a local file, are
// refused.
bool HostCanDrop(const QMimeData* data)
{
    return data && data->hasUrls() && data->urls().size() == 1 && data->urls().first().isLocalFile();
}

void HostDrop(const QMimeData* data, QWidget* parent)
{
    if (!HostCanDrop(data))
        return;
    const QString file = data->urls().first().toLocalFile();
    // A drop does not arrive through a command, so it is wrapped here; a failing attach then ends
    // in the error box instead of escaping into Qt's event handling.
    RunCommand([file, parent] { HostAttach(QFile::encodeName(file).toStdString(), parent); });
}

// The connections have the menu as their context and end with it. The parent is captured as a
// plain pointer and must outlive the menu.
void HostAddJobActions(QMenu* menu, QWidget* parent)
{
    QAction* attach = menu->addAction(QStringLiteral("Print and debug…"));
    attach->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    QObject::connect(attach, &QAction::triggered, menu, [parent] { RunCommand([parent] { HostAttachDialog(parent); }); });
    QAction* window = menu->addAction(QStringLiteral("Host link…"));
    window->setShortcut(QKeySequence(QStringLiteral("Ctrl+H")));
    QObject::connect(window, &QAction::triggered, menu, [] { HostLinkShow(); });
    QAction* listen = menu->addAction(QStringLiteral("Listen on a serial port…"));
    QObject::connect(listen, &QAction::triggered, menu,
                     [parent] { RunCommand([parent] { HostListenSerialDialog(parent); }); });
    QAction* cancel = menu->addAction(QStringLiteral("Cancel print job"));
    // The state is read once, while the menu is being built; a menu kept for later would show an
    // old one.
    cancel->setEnabled(PrintJob.Attached);
    QObject::connect(cancel, &QAction::triggered, menu, [] { RunCommand(HostJobCancel); });
}

void HostJobPause(bool paused)
{
    // Asking for the state the job is already in adds no second InfoBox line.
    if (!PrintJobActive() || PrintJob.Paused == paused)
        return;
    PrintJob.Paused = paused;
    InfoLine(std::string(paused ? "Print job paused: " : "Print job resumed: ") + PrintJobSummary());
    HostLinkRefresh();
}

// While a serial line is open, ServiceLine attaches a fresh stream at its next tick, so cancelling
// a job does not stop the listening.
void HostJobCancel()
{
    if (!PrintJob.Attached)
        return;
    // Taken before the detach, since it describes the job that is about to go.
    const std::string summary = PrintJobSummary();
    PrintJobDetach();
    InfoLine("Print job cancelled: " + summary);
    RefreshAll();
}

void HostJobRestart()
{
    if (!PrintJobRestart())
        return;
    InfoLine("Print job restarted from its first byte: " + PrintJobSummary());
    RefreshAll();
}

void HostJobSend(bool toLineEnd)
{
    // CanExecute comes last because it writes an InfoBox line when it refuses; with no job or no
    // byte left the command ends silently.
    if (!PrintJobActive() || PrintJob.Next >= PrintJobTotal() || !CanExecute("Send"))
        return;
    // The run pumps events, and a close may arrive in them. The frame puts off the release of the
    // CPU state until this function has returned.
    TCommandFrame frame;
    // The job is told how many bytes to let through: one, or the count to the end of the line.
    PrintJobSendUntil(toLineEnd ? PrintJobLineCount() : 1);
    // The hook in place before is kept and put back on both ways out. SendUntil is reset there
    // too, or the limit would still be set when the next run starts.
    bool (*const poll)() = DebugPollHook;
    DebugPollHook = PollEvents;
    TStop stop;
    try {
        stop = DebugRun({TRunMode::Run, 0, 0});
    } catch (...) {
        DebugPollHook = poll;
        PrintJob.SendUntil = 0;
        throw;
    }
    DebugPollHook = poll;
    PrintJob.SendUntil = 0;
    // With the main window closing there is nothing left to report to or refresh.
    if (ClosePending)
        return;
    SayJobStop(stop);
    RefreshAll();
}

void HostJobType(const std::string& text)
{
    // Parsed before the job is touched, so text that fails to parse changes nothing.
    const std::vector<uint8_t> bytes = ParseTypedText(text);
    if (bytes.empty())
        return;
    PrintJobType(bytes);
    HostLinkRefresh();
}

// ---------------------------------------------------------------------------
// The serial interface

std::function<std::string(const std::string&)> SerialPathHook;

namespace {

const char SerialPathKey[] = "hostline/serialPath";

// While the line is open: the interface reads and answers even when the
// machine stands still, and a host's next print gets a job of its own.
QTimer* LineTimer = nullptr;

// Runs on each tick of LineTimer, also on ticks let in by a pump in the middle of a run. With no
// job, or one that is done, it attaches a new stream.
void ServiceLine()
{
    if (HostLine.Kind == TLineKind::None)
        return;
    HostLineService(0);
    // A file job attached meanwhile goes first; the line waits for it.
    if (PrintJob.Attached && PrintJob.Phase != TJobPhase::Done)
        return;
    // Streaming is still set when the job that ended came from the line; a finished file job is
    // followed by a stream without this message.
    if (PrintJob.Streaming)
        InfoLine("Printed " + PrintJob.Name + ": " + std::to_string(PrintJobTotal()) + " bytes; waiting for the next host");
    PrintJobAttachStream("serial " + HostLine.Where);
    HostLinkRefresh();
}

}  // namespace

void HostListenSerialDialog(QWidget* parent)
{
    // Offers the path last opened, or else the default. If no default can be found, the field
    // simply starts empty.
    std::string suggested = QSettings().value(QLatin1String(SerialPathKey)).toString().toStdString();
    try {
        if (suggested.empty())
            suggested = HostLineDefaultPath();
    } catch (const EPlatformError&) {
    }
    std::string path;
    if (SerialPathHook) {
        path = SerialPathHook(suggested);
    } else {
        bool ok = false;
        const QString text = QInputDialog::getText(parent, QStringLiteral("Listen on a serial port"),
                                                   QStringLiteral("Path that links to the plotter's serial line:"),
                                                   QLineEdit::Normal, QString::fromStdString(suggested), &ok);
        // Cancel and a blank entry both give an empty path, which leaves the line as it is.
        path = ok ? text.trimmed().toStdString() : std::string();
    }
    if (!path.empty())
        HostListenSerial(path, parent);
}

bool HostListenSerial(const std::string& path, QWidget* parent)
{
    // A stream from an earlier listen is replaced without a question; only an active file or typed
    // job is asked about.
    if (PrintJobActive() && !PrintJob.Streaming
        && !Ask(parent, "A print job is attached: " + PrintJobSummary() + ".\n\nCancel it and listen on " + path
                            + " instead?"))
        return false;
    HostLineOpenSerial(path);  // raises naming the path it may not use; the old line is closed
    // Stored after the open has succeeded, so a path that was refused is not suggested next time.
    QSettings().setValue(QLatin1String(SerialPathKey), QString::fromStdString(path));
    PrintJobAttachStream("serial " + path);
    // Made once and reused by later listens. It belongs to the application, so the line is
    // serviced even while the host-link window is hidden.
    if (!LineTimer) {
        LineTimer = new QTimer(QCoreApplication::instance());
        LineTimer->setInterval(50);
        QObject::connect(LineTimer, &QTimer::timeout, LineTimer, ServiceLine);
    }
    LineTimer->start();
    InfoLine("Listening on the serial port " + path + " (" + HostLine.SlaveName
             + "); Step, Run, Eval n and Fast Run take what a host sends");
    HostLinkShow();
    RefreshAll();
    return true;
}

void HostStopListening()
{
    if (HostLine.Kind == TLineKind::None)
        return;
    // Copied before the line is closed, for the message at the end.
    const std::string where = HostLine.Where;
    // Only a job fed by the line goes with it; an attached file job stays and can go on printing.
    if (PrintJob.Streaming)
        PrintJobDetach();
    HostLineClose();
    if (LineTimer)
        LineTimer->stop();
    InfoLine("Stopped listening on " + where);
    RefreshAll();
}
