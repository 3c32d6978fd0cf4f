/*
 * HotkeyCapture turns the key combination pressed in a read-only box into a hotkey code and its
 * display text. HotkeyRunner, as an event filter on the widgets it is installed on, turns key
 * presses into hotkey runs aimed at the user the target function returns.
 */
#include "ui/preferences/HotkeyCapture.h"

#include "composer/Hotkeys.h"

#include <QKeyEvent>

HotkeyCapture::HotkeyCapture(QWidget* parent) : QLineEdit(parent)
{
    setReadOnly(true);
    setPlaceholderText(tr("Click here and press desired shortcut key sequence."));
}

void HotkeyCapture::SetCombination(qint64 code, const QString& text)
{
    code_ = code;
    setText(text);
}

void HotkeyCapture::keyPressEvent(QKeyEvent* event)
{
    // Tab still moves on; every other key is taken as the combination.
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) && event->modifiers() == Qt::NoModifier) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // A key that makes no hotkey code empties both the code and the text.
    code_ = HotkeyKeys::Code(event->key(), event->modifiers());
    setText(code_ ? HotkeyKeys::DisplayText(event->key(), event->modifiers()) : QString());
    event->accept();
}

HotkeyRunner::HotkeyRunner(Hotkeys& hotkeys, std::function<QByteArray()> target, QObject* parent)
    : QObject(parent), hotkeys_(hotkeys), target_(std::move(target))
{ }

void HotkeyRunner::InstallOn(QWidget* widget)
{
    widget->installEventFilter(this);
}

bool HotkeyRunner::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // V stays the paste key's, with any modifier.
    if (key->key() == Qt::Key_V)
        return false;
    const auto code = HotkeyKeys::Code(key->key(), key->modifiers());
    // The target is asked only when the key has a code; the key is swallowed only when a hotkey
    // ran, and otherwise reaches the widget.
    return code && hotkeys_.Run(*code, target_());
}
