// The host-link window: the attached print job as the host sees it (file,
// progress, the bytes around the current one, the handshake's phase) and its
// controls: Pause, Resume, Cancel, Send one byte, Send to the end of the
// line, and a line of text typed to the plotter.
#pragma once

#include <QWidget>
#include <deque>
#include <utility>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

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
    QPushButton* SendByteButton;
    QPushButton* SendLineButton;
    QLineEdit* TypeEdit;
    QPushButton* TypeButton;

    // Rewrites every item from the job.
    void ShowJob();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // (milliseconds, bytes sent) of the last few seconds, for the speed.
    std::deque<std::pair<qint64, uint64_t>> samples_;
    QString TimeLeft(uint64_t sent, uint64_t total);
};

extern THostLinkForm* HostLinkForm;

// Opens the window (made on first use), in front.
void HostLinkShow();
// Brings the window up to date if it is open; every command's end calls it.
void HostLinkRefresh();
void HostLinkDestroy();
