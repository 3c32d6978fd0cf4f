#pragma once
// The hotkeys page of the preferences dialog: capture a combination, type the command it runs,
// Add or Remove; the list shows what is bound. Each change is written to "hk.dat" at once.

#include <QWidget>

class HotkeyCapture;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class Hotkeys;

class HotkeysPage : public QWidget {
    Q_OBJECT
public:
    explicit HotkeysPage(Hotkeys& hotkeys, QWidget* parent = nullptr);
    HotkeyCapture* Capture() const { return capture_; }
    QPlainTextEdit* Command() const { return command_; }
    QListWidget* List() const { return list_; }
    QString Problem() const;
    void Add();
    void Remove();

private:
    void Fill();

    Hotkeys& hotkeys_;
    HotkeyCapture* capture_ = nullptr;
    QPlainTextEdit* command_ = nullptr;
    QListWidget* list_ = nullptr;
    QLabel* problem_ = nullptr;
};
