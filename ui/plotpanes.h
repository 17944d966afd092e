// The plotter's panes in the debugger's tool window: pen events with the
// plot's figures and the real-speed toggle, and the port timeline as a
// waveform with its VCD export.
#pragma once

#include <QWidget>

#include <cstdint>

// Adds both panes to the tool window (made hidden if it is not yet).
void AddPlotterPanes();

// The waveform: BUS phases, step directions, P1's pen and handshake bits,
// INT and P2 over machine steps. The wheel zooms about the mouse, a drag
// pans; Fit shows the whole record.
class TTimelineView : public QWidget {
    Q_OBJECT
public:
    TTimelineView();
    void Fit();
    // The visible steps.
    uint64_t First() const { return uint64_t(std::max(0.0, first_)); }
    double StepsPerPixel() const { return perPixel_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    double first_ = 0;       // step at the left edge of the plot area
    double perPixel_ = 64;   // steps a pixel
    int pressX_ = 0;
    double pressFirst_ = 0;
};
