/*
 * Saves a window's geometry to a QSettings store under "Geometry/" plus its object name each time
 * it hides, and restores it on the first show only.
 */
#include "ui/common/WindowGeometry.h"

#include <QEvent>
#include <QSettings>
#include <QWidget>

WindowGeometry::WindowGeometry(QWidget* window, QSettings& store) : QObject(window), window_(window), store_(store)
{
    window->installEventFilter(this);
}

void WindowGeometry::Remember(QWidget* window, QSettings& store)
{
    // The object is parented to the window, which frees it; store must outlive the window, since
    // only a reference to it is kept.
    new WindowGeometry(window, store);
}

QString WindowGeometry::Key() const
{
    return QStringLiteral("Geometry/") + window_->objectName();
}

bool WindowGeometry::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_) {
        if (event->type() == QEvent::Show && !restored_) {
            restored_ = true;
            const QByteArray saved = store_.value(Key()).toByteArray();
            if (!saved.isEmpty())
                window_->restoreGeometry(saved);
        } else if (event->type() == QEvent::Hide) {
            store_.setValue(Key(), window_->saveGeometry());
        }
    }
    return QObject::eventFilter(watched, event);
}
