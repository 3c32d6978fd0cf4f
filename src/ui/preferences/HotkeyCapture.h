#pragma once
// The hotkey capture box ("Click here and press desired shortcut key sequence."): the next key
// combination pressed in it is shown and kept as a hotkey code; keys that make no hotkey leave it
// empty. HotkeyRunner runs the hotkeys on any window it is installed on (the chat window, a
// private-message window).

#include <QLineEdit>
#include <functional>
#include <optional>

class Hotkeys;

class HotkeyCapture : public QLineEdit {
    Q_OBJECT
public:
    explicit HotkeyCapture(QWidget* parent = nullptr);
    std::optional<qint64> Code() const { return code_; }
    // Shows a combination as if it had been pressed; for the hotkey list's selection.
    void SetCombination(qint64 code, const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::optional<qint64> code_;
};

class HotkeyRunner : public QObject {
    Q_OBJECT
public:
    // target: the user the hotkey's script is aimed at (the selected user), asked per key press.
    HotkeyRunner(Hotkeys& hotkeys, std::function<QByteArray()> target, QObject* parent = nullptr);
    // Runs hotkeys for key presses reaching the widget (install on the widget that has the focus,
    // such as an input box).
    void InstallOn(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Hotkeys& hotkeys_;
    std::function<QByteArray()> target_;
};
