#pragma once
// Hotkeys: a key combination bound to a command script. The stored code of a combination is the
// desktop's virtual key code x the modifier mask (Shift 1, Ctrl 2, Alt 4) x 837; function keys
// F1 to F16 may stand alone and then count with the mask 20; the letters A to Z need a modifier
// other than Shift alone; other keys make no hotkey. Ctrl+A is 65 x 2 x 837 = 108810, F5 alone
// 116 x 20 x 837 = 1941840. The formula gives some combinations the same code (Alt+B and
// Ctrl+Shift+X are both 264 x 837), so a code already bound under another combination is refused
// rather than silently taken over.
//
// "hk.dat" holds one item per hotkey: the code, "~;~", the display text, "~;~", the command.

#include "storage/KeyedCollection.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <Qt>
#include <optional>

class Composer;

namespace HotkeyKeys {
// The desktop's virtual key code of a Qt key, for the keys that can make a hotkey (A-Z, F1-F16);
// 0 for any other key.
int VirtualKey(int qtKey);
// And back: the Qt key of such a virtual key code, or 0.
int QtKey(int virtualKey);
// The stored code of a combination, or nothing when the keys make no hotkey.
std::optional<qint64> Code(int virtualKey, bool shift, bool ctrl, bool alt);
std::optional<qint64> Code(int qtKey, Qt::KeyboardModifiers modifiers);
// The combination as the user reads it: "Ctrl+A", "F5".
QString DisplayText(int qtKey, Qt::KeyboardModifiers modifiers);
} // namespace HotkeyKeys

class Hotkeys {
public:
    struct Entry {
        qint64 code = 0;
        QByteArray display;
        QByteArray command;
    };

    explicit Hotkeys(Composer& composer);

    // Reads "hk.dat" when nothing is held yet.
    void Load();
    QList<Entry> Entries() const;
    std::optional<Entry> Find(qint64 code) const;
    // Adds or replaces, then saves. Returns the message that refuses it, or empty text.
    QString Set(qint64 code, const QByteArray& display, const QByteArray& command);
    // Removes when held, then saves ("hk.dat" goes with the last hotkey).
    bool Remove(qint64 code);
    // Runs the command script of the hotkey with the selected user as target. False when no
    // hotkey has the code (the key press is then the window's). A target holding a blank, a line
    // break or ";" would change what the script says, so the hotkey is then not run (but the key
    // is still taken).
    bool Run(qint64 code, const QByteArray& target);

    QString FilePath() const;

private:
    static QByteArray Key(qint64 code) { return "HK" + QByteArray::number(code); }
    bool Save();

    Composer& composer_;
    KeyedCollection table_;
};
