/*
 * Works out a tool window's outer rectangle, frame included, fits it to the screen's free area
 * and, if it meets the visible OnTopWindow, tries four spots beside that one. Restoring applies
 * the geometry saved under "windows/" plus the name and then goes through the same placement;
 * saving writes that same key. Both open one per-user INI store, so the name given to each must
 * match.
 */
#include "placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>
#include <algorithm>

#include "commandprotocol.h"

QWidget* OnTopWindow = nullptr;

namespace {

QSettings Store()
{
    // A QSettings can't be copied or moved, so it is returned unnamed and built straight in the
    // caller's variable.
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("plotter8050"),
                     QStringLiteral("plotter8050"));
}

// r moved (and shrunk if need be) into area.
QRect Inside(QRect r, const QRect& area)
{
    // Shrinking comes first, because std::clamp needs an upper bound no lower than its lower one.
    // In an area from 0 to 1919, a width of 800 lets left go up to 1120.
    r.setWidth(std::min(r.width(), area.width()));
    r.setHeight(std::min(r.height(), area.height()));
    r.moveLeft(std::clamp(r.left(), area.left(), area.right() - r.width() + 1));
    r.moveTop(std::clamp(r.top(), area.top(), area.bottom() - r.height() + 1));
    return r;
}

}  // namespace

void PlaceToolWindow(QWidget* window)
{
    if (!window)
        return;
    QScreen* screen = CommandWindow ? CommandWindow->screen() : window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // A window never shown has no frame yet: the main window's tells its size.
    QMargins frame = window->isVisible() || !CommandWindow
                         ? QMargins(window->geometry().left() - window->frameGeometry().left(),
                                    window->geometry().top() - window->frameGeometry().top(),
                                    window->frameGeometry().right() - window->geometry().right(),
                                    window->frameGeometry().bottom() - window->geometry().bottom())
                         : QMargins(CommandWindow->geometry().left() - CommandWindow->frameGeometry().left(),
                                    CommandWindow->geometry().top() - CommandWindow->frameGeometry().top(),
                                    CommandWindow->frameGeometry().right() - CommandWindow->geometry().right(),
                                    CommandWindow->frameGeometry().bottom() - CommandWindow->geometry().bottom());
    const QRect was = window->geometry().marginsAdded(frame);
    QRect outer = Inside(was, area);
    if (OnTopWindow && OnTopWindow->isVisible() && OnTopWindow != window
        && outer.intersects(OnTopWindow->frameGeometry())) {
        const QRect paper = OnTopWindow->frameGeometry();
        // With the paper's right edge at 799 and outer's left at 100, the first shift is 700, so
        // outer starts at 800. The first spot that fits wins; if none does, outer stays where it
        // overlaps.
        const QRect tries[] = {
            outer.translated(paper.right() + 1 - outer.left(), 0),   // right of the paper
            outer.translated(paper.left() - outer.right() - 1, 0),   // left of it
            outer.translated(0, paper.bottom() + 1 - outer.top()),   // below
            outer.translated(0, paper.top() - outer.bottom() - 1),   // above
        };
        for (const QRect& t : tries)
            if (area.contains(t) && !t.intersects(paper)) {
                outer = t;
                break;
            }
    }
    // Where it already fits, it stays exactly as it was put.
    if (outer == was)
        return;
    // resize() takes the size without the frame but move() the frame's corner, hence the two
    // rectangles.
    const QRect inner = outer.marginsRemoved(frame);
    window->resize(inner.size());
    window->move(outer.topLeft());
}

void RestoreWindowPlace(QWidget* window, const QString& name)
{
    if (!window)
        return;
    QSettings settings = Store();
    const QByteArray saved = settings.value(QStringLiteral("windows/") + name).toByteArray();
    if (!saved.isEmpty())
        window->restoreGeometry(saved);
    PlaceToolWindow(window);
}

void SaveWindowPlace(QWidget* window, const QString& name)
{
    if (!window)
        return;
    QSettings settings = Store();
    settings.setValue(QStringLiteral("windows/") + name, window->saveGeometry());
}
