#pragma once
// The hotkeys page of the preferences dialog: capture a combination, type the command it runs,
// Add or Remove; the list shows what is bound. Each change is written to "hk.dat" at once.

#include "composer/Hotkeys.h"
#include "ui/preferences/ListPage.h"

#include <QList>
#include <QWidget>

class HotkeyCapture;
class QLabel;
class QListWidget;
class QPlainTextEdit;

class HotkeysPage : public QWidget, public ListPage {
    Q_OBJECT
public:
    explicit HotkeysPage(Hotkeys& hotkeys, QWidget* parent = nullptr);
    HotkeyCapture* Capture() const { return capture_; }
    QPlainTextEdit* Command() const { return command_; }
    QListWidget* List() const { return list_; }
    QString Problem() const;
    void Add();
    void Remove();

    void Keep() override { kept_ = hotkeys_.Entries(); }
    void PutBack() override;
    // A first start has no hotkeys.
    void RestoreDefaults() override;
    bool AtDefaults() const override { return hotkeys_.Entries().isEmpty(); }

private:
    void Fill();

    Hotkeys& hotkeys_;
    HotkeyCapture* capture_ = nullptr;
    QPlainTextEdit* command_ = nullptr;
    QListWidget* list_ = nullptr;
    QLabel* problem_ = nullptr;
    QList<Hotkeys::Entry> kept_;
};
