/*
 * Keeps windows inside their screen's available area. Fitted computes the target frame, and Fit
 * applies it to one window. The event filter calls Fit when a plain window, dialog or tool window
 * is shown that is neither full screen nor maximized. CloseOnEscape installs a separate filter
 * that closes a window on an unmodified Escape press reaching it.
 */
#include "ui/common/ScreenFit.h"

#include <QEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QWidget>

QRect ScreenFit::Fitted(const QRect& frame, const QRect& available)
{
    if (available.isEmpty())
        return frame;
    // The size is capped first, so the moves below can always bring the whole frame inside.
    QRect fitted(frame.topLeft(), frame.size().boundedTo(available.size()));
    // Example: a 900×700 frame at x=1500 in a 1920-wide area has its right edge at 2399, so it
    // moves to x=1020, right edge 1919.
    if (fitted.right() > available.right())
        fitted.moveRight(available.right());
    if (fitted.bottom() > available.bottom())
        fitted.moveBottom(available.bottom());
    if (fitted.left() < available.left())
        fitted.moveLeft(available.left());
    if (fitted.top() < available.top())
        fitted.moveTop(available.top());
    return fitted;
}

void ScreenFit::Fit(QWidget* window)
{
    const QScreen* screen = window->screen();
    if (!screen)
        return;
    const QRect frame = window->frameGeometry();
    const QRect fitted = Fitted(frame, screen->availableGeometry());
    if (fitted == frame)
        return;
    // The frame's edges (title bar, borders) stay as they are; the window inside them follows.
    const QRect inner = window->geometry();
    // Example: a frame at (100,70) with its client area at (108,100) gives a left edge of 8 and a
    // top edge of 30 for the title bar.
    const QMargins edges(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
        frame.bottom() - inner.bottom());
    if (fitted.size() != frame.size())
        window->resize(fitted.size().shrunkBy(edges));
    window->move(fitted.topLeft());
}

bool ScreenFit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        const Qt::WindowType type = widget->windowType();
        if (widget->isWindow() && (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool) &&
            !widget->isFullScreen() && !widget->isMaximized())
            Fit(widget);
    }
    return QObject::eventFilter(watched, event);
}

namespace {

// An Escape that no part of the window took closes it.
class EscapeCloses : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Shift+Escape and other modified presses pass on untouched.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
            static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
            static_cast<QWidget*>(watched)->close();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void CloseOnEscape(QWidget* window)
{
    // The filter is parented to the window and is deleted with it.
    window->installEventFilter(new EscapeCloses(window));
}
