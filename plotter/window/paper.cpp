// The paper window and the flush that brings it up to date.
#include "paper.h"

#include <QCloseEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

#include "plotter.h"

TForm2* Form2 = nullptr;

TForm2::TForm2()
{
    Form2 = this;
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("Paper out ;-)      Stay on top....."));
    // Every pixel comes from the image: Qt need not clear or keep anything.
    setAttribute(Qt::WA_StaticContents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(696, 480);
}

TForm2::~TForm2()
{
    if (Form2 == this)
        Form2 = nullptr;
}

void TForm2::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect exposed = event->rect();
    // The paper belongs to the machine and goes when it stops: wrap it anew
    // (no copy) for each paint, and show white when there is none.
    QRect paperRect;
    if (Paper.Pixels) {
        const QImage image(reinterpret_cast<const uchar*>(Paper.Pixels), TPaperImage::Width,
                           TPaperImage::Height, TPaperImage::Width * 4, QImage::Format_RGB32);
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
    // Only the first show sizes and centres the window; later ones leave it where the user put it.
    if (placed_)
        return;
    placed_ = true;
    // The outer frame is 696 x 480; the frame's width is known only now.
    const QRect frame = frameGeometry();
    const int dw = frame.width() - width();
    const int dh = frame.height() - height();
    // A frame of 704 x 510 around the 696 x 480 contents gives dw 8 and dh 30, so the contents
    // shrink to 688 x 450.
    if (dw > 0 || dh > 0)
        resize(696 - dw, 480 - dh);
    if (QScreen* s = screen()) {
        // Read again after the resize. The frame's rectangle is used because move() places a
        // window by its frame.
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

void FlushPaper()
{
    if (!Paper.Pixels)
        return;
    int left, top, right, bottom;
    if (PaperTakeDirty(left, top, right, bottom) && Form2)
        Form2->update(QRect(QPoint(left, top), QPoint(right, bottom)));
}
