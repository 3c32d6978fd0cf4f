/*
 * Maps key presses to stored hotkey codes and keeps the table of bound command scripts. HotkeyKeys
 * converts between Qt keys and the desktop's virtual key codes and computes the code. Hotkeys
 * loads "hk.dat" into table_ once, edits it through Set and Remove (each saving the whole table
 * back), and runs a bound script through the composer's slash commands. Entries are stored under
 * "HK" plus the code, as lists of code, display text and command.
 */
#include "composer/Hotkeys.h"

#include "composer/Composer.h"
#include "composer/Switches.h"
#include "display/DisplayPipeline.h"
#include "session/SessionContext.h"
#include "storage/DatFile.h"

#include <QFile>
#include <QKeySequence>

namespace {

constexpr QByteArrayView kItemSeparator = "~;~";
constexpr int kFirstLetter = 65, kLastLetter = 90;
constexpr int kF1 = 112, kF16 = 127;

} // namespace

namespace HotkeyKeys {

int VirtualKey(int qtKey)
{
    // Letters map to 65 to 90 and F1 to F16 to 112 to 127, so Qt's F5 gives 116.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return kFirstLetter + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F16)
        return kF1 + (qtKey - Qt::Key_F1);
    return 0;
}

int QtKey(int virtualKey)
{
    if (virtualKey >= kFirstLetter && virtualKey <= kLastLetter)
        return Qt::Key_A + (virtualKey - kFirstLetter);
    if (virtualKey >= kF1 && virtualKey <= kF16)
        return Qt::Key_F1 + (virtualKey - kF1);
    return 0;
}

std::optional<qint64> Code(int virtualKey, bool shift, bool ctrl, bool alt)
{
    // Shift+F1 counts with mask 1: 112 x 1 x 837 = 93744; Shift+A alone, or any key outside the
    // letters and function keys, gives nothing.
    int mask = (shift ? 1 : 0) + (ctrl ? 2 : 0) + (alt ? 4 : 0);
    const bool function = virtualKey >= kF1 && virtualKey <= kF16;
    const bool letter = virtualKey >= kFirstLetter && virtualKey <= kLastLetter;
    if (function && mask == 0)
        mask = 20;
    else if (!function && !(letter && (ctrl || alt)))
        return std::nullopt;
    return qint64(virtualKey) * mask * 837;
}

std::optional<qint64> Code(int qtKey, Qt::KeyboardModifiers modifiers)
{
    const int vk = VirtualKey(qtKey);
    if (vk == 0)
        return std::nullopt;
    return Code(vk, modifiers.testFlag(Qt::ShiftModifier), modifiers.testFlag(Qt::ControlModifier),
        modifiers.testFlag(Qt::AltModifier));
}

QString DisplayText(int qtKey, Qt::KeyboardModifiers modifiers)
{
    // Only Shift, Ctrl and Alt stay in the text, matching the modifiers Code counts.
    const Qt::KeyboardModifiers kept = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    return QKeySequence(QKeyCombination(kept, Qt::Key(qtKey))).toString(QKeySequence::PortableText);
}

} // namespace HotkeyKeys

Hotkeys::Hotkeys(Composer& composer) : composer_(composer)
{ }

QString Hotkeys::FilePath() const
{
    return composer_.Context().Paths().ProgramFile(QStringLiteral("hk.dat"));
}

void Hotkeys::Load()
{
    // A held table is not read again, so edits made since loading are not overwritten from the
    // file.
    if (table_.Count() > 0)
        return;
    for (const QByteArray& item : DatFile::SimpleDATLoad(FilePath())) {
        const qsizetype first = item.indexOf(kItemSeparator);
        const qsizetype second = first < 0 ? -1 : item.indexOf(kItemSeparator, first + kItemSeparator.size());
        bool ok = false;
        const qint64 code = item.left(first).toLongLong(&ok);
        if (second < 0 || !ok)
            continue; // not a hotkey: left out
        // The 3 is the separator's length: the display text lies between the two separators and
        // the command is everything after the second.
        const QByteArray display = item.mid(first + 3, second - first - 3);
        const QByteArray command = item.mid(second + 3);
        table_.SetItem(Key(code), QVariant::fromValue(QList<QByteArray>{QByteArray::number(code), display, command}));
    }
}

QList<Hotkeys::Entry> Hotkeys::Entries() const
{
    QList<Entry> out;
    for (const KeyedCollection::Value& v : table_.Items()) {
        const QList<QByteArray> parts = v.value<QList<QByteArray>>();
        // Missing parts read as 0 or empty.
        out.append(Entry{parts.value(0).toLongLong(), parts.value(1), parts.value(2)});
    }
    return out;
}

std::optional<Hotkeys::Entry> Hotkeys::Find(qint64 code) const
{
    if (!table_.Exists(Key(code)))
        return std::nullopt;
    const QList<QByteArray> parts = table_.Item(Key(code)).value<QList<QByteArray>>();
    // The code comes from the argument; the stored first part is not read.
    return Entry{code, parts.value(1), parts.value(2)};
}

QString Hotkeys::Set(qint64 code, const QByteArray& display, const QByteArray& command)
{
    if (code <= 0)
        return QStringLiteral("Click the shortcut box and press a key with Ctrl or Alt (or an F key).");
    if (command.trimmed().isEmpty())
        return QStringLiteral("Please enter the associated command.");
    // Either part holding the separator or the list delimiter would split the item when it is read
    // back.
    for (const QByteArray& part : {display, command}) {
        if (part.contains(kItemSeparator) || part.contains(DatProfiles::kDefaultDelimiter))
            return QStringLiteral("The command may not hold \"~;~\" or the list separator.");
    }
    // A code already held under another display text is refused; the same display text replaces
    // its command.
    if (const auto held = Find(code); held && held->display != display) {
        return QStringLiteral("%1 already runs a command under the same code; remove it first.")
            .arg(QString::fromLatin1(held->display));
    }
    table_.SetItem(Key(code), QVariant::fromValue(QList<QByteArray>{QByteArray::number(code), display, command}));
    return Save() ? QString() : QStringLiteral("The hotkeys could not be saved.");
}

bool Hotkeys::Remove(qint64 code)
{
    if (!table_.Remove(Key(code)))
        return false;
    return Save();
}

bool Hotkeys::Save()
{
    // With no hotkeys the file is removed, and it counts as saved when it is gone either way.
    if (table_.Count() == 0)
        return QFile::remove(FilePath()) || !QFile::exists(FilePath());
    QList<QByteArray> items;
    for (const Entry& e : Entries())
        items.append(QByteArray::number(e.code)
                         .append(kItemSeparator)
                         .append(e.display)
                         .append(kItemSeparator)
                         .append(e.command));
    return DatFile::SimpleDATSave(items, FilePath()) == DatStatus::Ok;
}

bool Hotkeys::Run(qint64 code, const QByteArray& target)
{
    const auto entry = Find(code);
    if (!entry)
        return false;
    if (target.contains(' ') || target.contains('\r') || target.contains('\n') || target.contains(';')) {
        composer_.Display().PrintText("*** Hotkey not run: the selected name holds a blank, a line break or \";\"",
            composer_.Display().Colors().speech);
        return true;
    }
    // A script aimed at the selected user needs one: without it the line would go out half made.
    if (target.isEmpty() && entry->command.toLower().contains("%n")) {
        // The "%n" check ignores case, so "%N" also needs a selected user.
        composer_.Display().PrintText(
            "*** Hotkey not run: select a user in the user list first", composer_.Display().Colors().speech);
        return true;
    }
    composer_.Commands().RunCommandScript(entry->command, target);
    return true;
}
