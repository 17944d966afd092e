// The paper window, its view (zoom and pan), the stroke under the mouse, its
// context menu, and the flush that brings it up to date.
#include "paper.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QImage>
#include <QInputDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "commandprotocol.h"
#include "export.h"
#include "hostwindow.h"
#include "i8050.h"
#include "pacing.h"
#include "platform.h"
#include "paperimage.h"
#include "paperpng.h"
#include "placement.h"
#include "plotter.h"
#include "record.h"

// Draws the machine's sheet through a view made of a zoom and a pan, and maps mouse positions back
// to recorded strokes. A paper point p appears at window position (p - pan_) * zoom_; painting,
// wheel zoom and dragging all keep to that relation. FlushPaper asks for a repaint of what
// changed, and paintEvent then reads Paper.Pixels afresh, so no picture is kept between paints.
// The menu's jumps, saves and new sheet go through RunCommand, and the jumps reach the rest of the
// program by the hooks below, which may be empty.
TForm2* Form2 = nullptr;
std::function<void(uint16_t)> PaperShowAddressHook;
std::function<void(uint64_t)> PaperGoToStepHook;
std::function<std::string(uint16_t)> PaperLabelHook;
bool RealSpeed = false;

namespace {

// How close the mouse must come to a stroke, in screen pixels.
constexpr double PickRadius = 6.0;
constexpr double MinZoom = 0.25, MaxZoom = 32.0;

// The image borrows the paper's buffer, so it must not outlive it: callers test Paper.Pixels first
// and keep the result local to one paint.
QImage PaperImage()
{
    return QImage(reinterpret_cast<const uchar*>(Paper.Pixels), TPaperImage::Width, TPaperImage::Height,
                  TPaperImage::Width * 4, QImage::Format_RGB32);
}

} // namespace

TForm2::TForm2()
{
    // FlushPaper finds the window through this global.
    Form2 = this;
    OnTopWindow = this;
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("Paper out ;-)      Stay on top....."));
    // Every pixel comes from the image: Qt need not clear or keep anything.
    setAttribute(Qt::WA_StaticContents);
    // This promises Qt that paintEvent fills the whole exposed area; a branch that left a gap
    // would show stale pixels there.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, move events come only while a button is held, and the stroke tooltip would
    // not appear on hover.
    setMouseTracking(true);
    resize(696, 480);
    setAcceptDrops(true);
}

TForm2::~TForm2()
{
    // Cleared only if it still points here, so that destroying one window does not drop a pointer
    // to another.
    if (Form2 == this)
        Form2 = nullptr;
    if (OnTopWindow == this)
        OnTopWindow = nullptr;
}

void TForm2::ResetView()
{
    zoom_ = 1.0;
    pan_ = QPointF();
    update();
}

void TForm2::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect exposed = event->rect();
    if (!DefaultView()) {
        // Zoomed or panned: the visible part of the sheet, pixels kept sharp.
        painter.fillRect(exposed, QColor(0xE0, 0xE0, 0xE0));
        if (Paper.Pixels) {
            const QImage image = PaperImage();
            // The whole sheet in window coordinates: at zoom 2 and pan (10, 5) its corner lies at
            // (-20, -10).
            const QRectF sheet(-pan_ * zoom_, QSizeF(image.size()) * zoom_);
            const QRectF target = sheet & QRectF(exposed);
            if (!target.isEmpty()) {
                // The same relation backwards: at zoom 2 and pan (10, 5), window point (100, 50)
                // reads from paper point (60, 30), and the source is half the target's size.
                const QRectF source((target.topLeft() / zoom_) + pan_, target.size() / zoom_);
                painter.drawImage(target, image, source);
            }
        }
        return;
    }
    // The paper belongs to the machine and goes when it stops: wrap it anew
    // (no copy) for each paint, and show white when there is none.
    QRect paperRect;
    // With no paper, paperRect stays empty and the subtraction below leaves the whole exposed area
    // to be filled white.
    if (Paper.Pixels) {
        const QImage image = PaperImage();
        paperRect = image.rect();
        const QRect onPaper = exposed & paperRect;
        if (!onPaper.isEmpty())
            painter.drawImage(onPaper.topLeft(), image, onPaper);
    }
    // A window larger than the paper shows white beyond it.
    const QRegion beyond = QRegion(exposed) - QRegion(paperRect);
    for (const QRect& r : beyond)
        painter.fillRect(r, Qt::white);
}

void TForm2::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Sizing and centring happen on the first show only; since closing just hides the window,
    // later shows keep the place and size the user gave it.
    if (placed_)
        return;
    placed_ = true;
    // The outer frame is 696 x 480; the frame's width is known only now.
    const QRect frame = frameGeometry();
    // A frame that adds 8 to the width and 30 to the height gives a client area of 688 x 450. If
    // no frame is reported yet, both differences are 0 and the size stays.
    const int dw = frame.width() - width();
    const int dh = frame.height() - height();
    if (dw > 0 || dh > 0)
        resize(696 - dw, 480 - dh);
    if (QScreen* s = screen()) {
        // Read again, because the resize above changed the frame.
        QRect r = frameGeometry();
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
}

void TForm2::closeEvent(QCloseEvent* event)
{
    // Closing only hides: the window and its drawing live as long as the program.
    event->ignore();
    hide();
}

void TForm2::wheelEvent(QWheelEvent* event)
{
    // A usual wheel notch is 120 units; finer wheels send parts of it, so steps may be a fraction.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0)
        return;
    const double zoom = std::clamp(zoom_ * std::pow(1.25, steps), MinZoom, MaxZoom);
    // The paper point under the mouse stays under it.
    const QPointF at = event->position();
    // Must be taken before zoom_ changes. From zoom 1 and no pan, one notch up at x = 100 gives
    // zoom 1.25 and pan 100 - 80 = 20, and (100 - 20) * 1.25 is 100 again.
    const QPointF paperAt = pan_ + at / zoom_;
    // Zooming in and out again can leave a rounding error; snapping to exactly 1.0 lets the
    // equality test below succeed.
    zoom_ = std::abs(zoom - 1.0) < 1e-9 ? 1.0 : zoom;
    pan_ = paperAt - at / zoom_;
    // At actual size a leftover pan of less than half a pixel is dropped, so that the unscaled
    // view is reached again.
    if (zoom_ == 1.0 && std::abs(pan_.x()) < 0.5 / zoom_ && std::abs(pan_.y()) < 0.5 / zoom_)
        pan_ = QPointF();
    update();
    event->accept();
}

// A press alone does not yet tell a click from a drag: it only notes the start, and the move and
// release handlers decide.
void TForm2::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    pressed_ = true;
    dragged_ = false;
    pressAt_ = event->position().toPoint();
    pressPan_ = pan_;
}

void TForm2::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (pressed_) {
        // Small shakes still count as a click: a move of (2, 1) sums to 3 and is ignored, (3, 1)
        // sums to 4 and starts a drag. Once dragging, coming back near the start does not make it
        // a click again.
        if (!dragged_ && (at - pressAt_).manhattanLength() < 4)
            return;
        dragged_ = true;
        // Reckoned from the pan at the press, not from the last move, so rounding does not add up.
        // Dragging 40 pixels right at zoom 4 lowers the pan by 10, which keeps the paper under the
        // mouse.
        pan_ = pressPan_ - QPointF(at - pressAt_) / zoom_;
        setCursor(Qt::ClosedHandCursor);
        update();
        return;
    }
    const long i = StrokeAt(at);
    if (i >= 0)
        QToolTip::showText(event->globalPosition().toPoint(), QString::fromStdString(PaperStrokeText(i)), this);
    else
        QToolTip::hideText();
}

void TForm2::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressed_)
        return QWidget::mouseReleaseEvent(event);
    pressed_ = false;
    unsetCursor();
    if (dragged_)
        return;
    // A click says it in the InfoBox, where it stays.
    const long i = StrokeAt(event->position().toPoint());
    if (i >= 0)
        InfoLine("Paper: " + PaperStrokeText(i));
}

// Returns the stroke's index in Strokes, or a negative number for none. The reach is constant on
// the screen, so it shrinks on paper as the zoom grows: 6 paper pixels at zoom 1, 3 at zoom 2, but
// no less than 1, which holds from zoom 6 up.
long TForm2::StrokeAt(const QPoint& at) const
{
    const QPointF p = ToPaper(at);
    // Pixel centres: the stroke through pixel x passes at x + 0.5.
    return StrokeNearest(p.x() - 0.5, p.y() - 0.5, std::max(PickRadius / zoom_, 1.0));
}

void TForm2::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    FillContextMenu(&menu, event->pos());
    menu.exec(event->globalPos());
}

void TForm2::dragEnterEvent(QDragEnterEvent* event)
{
    if (HostCanDrop(event->mimeData()))
        event->acceptProposedAction();
}

void TForm2::dropEvent(QDropEvent* event)
{
    if (!HostCanDrop(event->mimeData()))
        return;
    event->acceptProposedAction();
    HostDrop(event->mimeData(), this);
}

void TForm2::FillContextMenu(QMenu* menu, const QPoint& at)
{
    const long i = StrokeAt(at);
    if (i >= 0) {
        // A copy, which the actions capture by value: they run after this method has returned and
        // must not depend on an index or a local.
        const TStroke stroke = Strokes[size_t(i)];
        QAction* what = menu->addAction(QString::fromStdString(PaperStrokeText(i)));
        what->setEnabled(false);
        QAction* show = menu->addAction(QStringLiteral("Show the instruction in the Code pane"), this,
                                        [stroke] { RunCommand([stroke] { PaperShowAddressHook(stroke.Address); }); });
        // Calling an empty std::function throws, so the items that need a hook are disabled while
        // it is not set.
        show->setEnabled(bool(PaperShowAddressHook));
        // The instant the stroke began: before the instruction that drew it.
        const uint64_t began = stroke.Step - 1;
        // Only the wording depends on where the machine stands; both go to the same step. For a
        // stroke of step 300, began is 299: with the machine at 500 it says step back, at 299 or
        // earlier it says run.
        QAction* go = menu->addAction(began < MachineSteps ? QStringLiteral("Step back to where this stroke began")
                                                           : QStringLiteral("Run to where this stroke began"),
                                      this, [began] { RunCommand([began] { PaperGoToStepHook(began); }); });
        go->setEnabled(bool(PaperGoToStepHook));
        // Why it has its colour: the SP byte that chose the pen and the holder
        // turn that brought it, each an instant to go to.
        const TPenCause cause = StrokePenCause(stroke);
        if (cause.SpByte != NoHostByte) {
            // Print counts from 1, so print 1 is HostPrints[0].
            const std::string command = HostCommandAt(HostPrints[cause.Print - 1], cause.SpByte);
            const uint64_t taken = cause.SpTaken;
            // SpByte counts from 0 but is shown from 1.
            QAction* sp = menu->addAction(QStringLiteral("Go to byte %1 `%2`, which chose the pen")
                                              .arg(cause.SpByte + 1)
                                              .arg(QString::fromStdString(command)),
                                          this, [taken] { RunCommand([taken] { PaperGoToStepHook(taken - 1); }); });
            // With taken at 0, taken - 1 would wrap round to a huge step, so the item is disabled
            // then.
            sp->setEnabled(bool(PaperGoToStepHook) && taken > 0);
        }
        // Turn is an index into PenEvents, where 0 is valid; a negative value means no turn is
        // known.
        if (cause.Turn >= 0) {
            const TPenEvent turn = PenEvents[size_t(cause.Turn)];
            // A step count, hiding the mouse point of the same name: the instant before the turn,
            // so a turn at step 5000 goes to 4999.
            const uint64_t at = turn.Step - 1;
            QAction* t = menu->addAction(QStringLiteral("Go to the holder turn at step %1 (pen %2 → %3)")
                                             .arg(turn.Step)
                                             .arg(PenNumber(turn.OldPen))
                                             .arg(PenNumber(turn.NewPen)),
                                         this, [at] { RunCommand([at] { PaperGoToStepHook(at); }); });
            t->setEnabled(bool(PaperGoToStepHook));
        }
        menu->addSeparator();
    }
    menu->addAction(QStringLiteral("New sheet (the record stays)"), this, [] {
        RunCommand([] {
            PaperNewSheet();
            InfoLine("Paper: a new sheet; what was drawn before is still known until the machine starts anew");
        });
    });
    menu->addSeparator();
    // The path is asked before RunCommand, so cancelling runs no command. A write that throws
    // skips the "saved" line. The actions below capture this helper by value, as it is gone when
    // they run.
    auto save = [this](const QString& title, const QString& filter, auto write) {
        const QString path = QFileDialog::getSaveFileName(this, title, QString(), filter);
        if (path.isEmpty())
            return;
        RunCommand([path, write] {
            write(path.toStdString());
            InfoLine("Paper: saved " + path.toStdString());
        });
    };
    menu->addAction(QStringLiteral("Save the sheet as PNG…"), this, [save] {
        save(QStringLiteral("Save the sheet as PNG"), QStringLiteral("PNG images (*.png)"),
             [](const std::string& p) { PaperSavePng(p, false); });
    });
    menu->addAction(QStringLiteral("Save the drawn area as PNG…"), this, [save] {
        save(QStringLiteral("Save the drawn area as PNG"), QStringLiteral("PNG images (*.png)"),
             [](const std::string& p) { PaperSavePng(p, true); });
    });
    menu->addAction(QStringLiteral("Save as SVG…"), this, [this, save] {
        bool ok = false;
        const double scale = QInputDialog::getDouble(this, QStringLiteral("Save as SVG"),
                                                     QStringLiteral("Scale (SVG size per sheet pixel):"), 1.0,
                                                     0.01, 100.0, 2, &ok);
        // Cancelling the scale question ends here, without a file dialog.
        if (ok)
            save(QStringLiteral("Save as SVG"), QStringLiteral("SVG drawings (*.svg)"),
                 [scale](const std::string& p) { PaperSaveSvg(p, scale); });
    });
    menu->addSeparator();
    QAction* real = menu->addAction(QStringLiteral("Real speed (%1 MHz)").arg(ClockMHz));
    real->setCheckable(true);
    real->setChecked(RealSpeed);
    // Connected after setChecked, so that setting the initial tick does not fire the handler.
    QObject::connect(real, &QAction::toggled, this, [](bool on) { RealSpeed = on; });
    QAction* reset = menu->addAction(QStringLiteral("Actual size"), this, [this] { ResetView(); });
    reset->setEnabled(!DefaultView());
    menu->addSeparator();
    HostAddJobActions(menu, this);
}

// An index out of range gives an empty text instead of an error; without a label hook the stroke
// is described with an empty label.
std::string PaperStrokeText(long i)
{
    if (i < 0 || size_t(i) >= Strokes.size())
        return "";
    const TStroke& s = Strokes[size_t(i)];
    return StrokeDescribe(s, PaperLabelHook ? PaperLabelHook(s.Address) : std::string());
}

// Raises EPlatformError when there is no paper, or when the drawn area is asked for and nothing is
// drawn; in both cases before any file is written.
void PaperSavePng(const std::string& path, bool drawnArea)
{
    if (!Paper.Pixels)
        throw EPlatformError("There is no paper to save");
    QRect area(0, 0, TPaperImage::Width, TPaperImage::Height);
    int l, t, r, b;
    if (drawnArea) {
        if (!PaperDrawnArea(l, t, r, b))
            throw EPlatformError("Nothing is drawn on this sheet");
        // Both corners belong to the area: l = 10 and r = 19 give a width of 10.
        area = QRect(QPoint(l, t), QPoint(r, b));
    }
    WritePaperPng(path, area.left(), area.top(), area.width(), area.height());
}

void PaperSaveSvg(const std::string& path, double scale) { WriteTextFile(path, PaperSvg(scale)); }

void FlushPaper()
{
    // Comes before the dirty area is taken, so that anything it changes on the paper is shown by
    // this same flush.
    PaperFollowTime();
    int left, top, right, bottom;
    // PaperTakeDirty stands first in the condition, so it is called even when there is no window.
    if (PaperTakeDirty(left, top, right, bottom) && Form2) {
        // In the default view paper and window pixels coincide, so the dirty rectangle can be
        // repainted as it is; under a zoom or pan it would not match, and the whole window is
        // repainted.
        if (Form2->DefaultView())
            Form2->update(QRect(QPoint(left, top), QPoint(right, bottom)));
        else
            Form2->update();
    }
}
