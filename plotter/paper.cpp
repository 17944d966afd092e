#include "paper.h"

#include <QCloseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

#include "plotter.h"

TForm2* Form2 = nullptr;

TForm2::TForm2()
{
    Form2 = this;
    PaperCreate();
    image_ = QImage(reinterpret_cast<uchar*>(Paper.Pixels), TPaperImage::Width,
                    TPaperImage::Height, TPaperImage::Width * 4, QImage::Format_RGB32);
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
    PaperDestroy();
}

void TForm2::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect exposed = event->rect();
    const QRect onPaper = exposed & image_.rect();
    if (!onPaper.isEmpty())
        painter.drawImage(onPaper.topLeft(), image_, onPaper);
    // A window larger than the paper shows white beyond it.
    const QRegion beyond = QRegion(exposed) - QRegion(image_.rect());
    for (const QRect& r : beyond)
        painter.fillRect(r, Qt::white);
}

void TForm2::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (placed_)
        return;
    placed_ = true;
    // The outer frame is 696 x 480; the frame's width is known only now.
    const QRect frame = frameGeometry();
    const int dw = frame.width() - width();
    const int dh = frame.height() - height();
    if (dw > 0 || dh > 0)
        resize(696 - dw, 480 - dh);
    if (QScreen* s = screen()) {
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
    int left, top, right, bottom;
    if (PaperTakeDirty(left, top, right, bottom) && Form2)
        Form2->update(QRect(QPoint(left, top), QPoint(right, bottom)));
}
