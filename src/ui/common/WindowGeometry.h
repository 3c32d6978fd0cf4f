#pragma once
// Remembers where a window or dialog was and how big, per user (the per-user store, section
// "Geometry"): put back when it first shows, kept when it hides.

#include <QObject>
#include <QString>

class QSettings;
class QWidget;

class WindowGeometry : public QObject {
    Q_OBJECT
public:
    // The widget's object name is its key.
    static void Remember(QWidget* window, QSettings& store);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowGeometry(QWidget* window, QSettings& store);
    QString Key() const;

    QWidget* window_;
    QSettings& store_;
    bool restored_ = false;
};
