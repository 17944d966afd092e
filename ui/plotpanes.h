// The plotter's panes in the debugger's tool window: pen events with the
// plot's figures and the real-speed toggle, and the port timeline as a
// waveform with its VCD export.
#pragma once

#include <QStringList>
#include <QWidget>

#include <cstdint>

// Adds both panes to the tool window (made hidden if it is not yet).
void AddPlotterPanes();

// The waveform: BUS phases, step directions, P1's pen and handshake bits,
// INT and P2 over machine steps, and from the pen events the pen (down or
// up) and the pen in the holder. The wheel zooms about the mouse, a drag
// pans; Fit shows the whole record. A line marks the machine's step; under
// the mouse every track's value is shown beside its name; a click (or the
// context menu) takes the machine to the step under the mouse.
class TTimelineView : public QWidget {
    Q_OBJECT
public:
    TTimelineView();
    void Fit();
    // The visible steps.
    uint64_t First() const { return uint64_t(std::max(0.0, first_)); }
    double StepsPerPixel() const { return perPixel_; }
    // The step at a widget x, and every track's value at a step ("X phase 5").
    uint64_t StepAtX(int x) const;
    QStringList ValuesAt(uint64_t step) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    double first_ = 0;       // step at the left edge of the plot area
    double perPixel_ = 64;   // steps a pixel
    int pressX_ = 0;
    double pressFirst_ = 0;
    bool dragged_ = false;
    int hoverX_ = -1;        // the mouse over the plot, -1 elsewhere
};
