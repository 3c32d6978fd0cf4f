#pragma once
// Every window of the program opens whole on the screen it belongs to: a remembered or default
// place that would put part of it (its title bar and close button included) off the screen's
// available area is moved inside it, and a window larger than the area is made to fit.

#include <QObject>
#include <QRect>

class QWidget;

class ScreenFit : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // A window's frame moved (and shrunk where it must) to lie inside the available area.
    static QRect Fitted(const QRect& frame, const QRect& available);
    // Fits one window now.
    static void Fit(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Escape closes a tool window, as it closes a dialog.
void CloseOnEscape(QWidget* window);
