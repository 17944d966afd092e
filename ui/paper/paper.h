// The paper window: shows the mechanism model's off-screen paper, so nothing
// drawn is lost when the window is covered, minimised or hidden. Beyond that:
// the stroke under the mouse says what drew it, the wheel zooms, a drag pans,
// a context menu offers the sheet's commands and Print and debug, and a
// print file dropped on it is attached as a print job.
#pragma once

#include <QPointF>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

class QMenu;

class TForm2 : public QWidget {
    Q_OBJECT
public:
    TForm2();
    ~TForm2() override;

    // True while the view is the window's own: one paper pixel a screen
    // pixel from the sheet's top-left corner.
    bool DefaultView() const { return zoom_ == 1.0 && pan_.isNull(); }
    void ResetView();
    // Paper coordinates of a point of the window.
    QPointF ToPaper(const QPoint& at) const { return pan_ + QPointF(at) / zoom_; }
    // The stroke nearest to a point of the window, -1 when none is close.
    long StrokeAt(const QPoint& at) const;
    // The entries of the context menu for a click at a point of the window.
    void FillContextMenu(QMenu* menu, const QPoint& at);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // A print file dropped on the paper is attached as a print job.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool placed_ = false;
    double zoom_ = 1.0;
    QPointF pan_;          // paper point at the window's top-left corner
    QPoint pressAt_;
    QPointF pressPan_;
    bool pressed_ = false;
    bool dragged_ = false;
};

extern TForm2* Form2;

// Asks the paper window to repaint what the model drew since the last call.
// Every command ends with it, so the screen never lags behind the paper; the
// sheet is first brought to the machine's instant if time went back.
void FlushPaper();

// What the debugger offers the paper: a stroke's instruction shown in its
// Code pane, the machine taken to a step (back through history or forward),
// and a name for an address (its label). Each may be empty.
extern std::function<void(uint16_t)> PaperShowAddressHook;
extern std::function<void(uint64_t)> PaperGoToStepHook;
extern std::function<std::string(uint16_t)> PaperLabelHook;
// Real speed: Run and prints paced to the crystal (ClockMHz, plotter/pacing.h).
extern bool RealSpeed;
// The provenance sentence of stroke i, with its label when there is one.
std::string PaperStrokeText(long i);
// Saving the sheet: PNG of the whole sheet or of the drawn area, SVG at a
// scale. Raise EPlatformError when the file cannot be written.
void PaperSavePng(const std::string& path, bool drawnArea);
void PaperSaveSvg(const std::string& path, double scale);
