/*
 * Keeps the ignore state behind Value and SetIgnoreState. On iVovu sessions it is an in-memory set
 * whose changes are sent to the server; elsewhere it is the shared keyed table, read from its file
 * once, when first needed, and saved after every change. SetIgnoreState checks the name, then
 * hands over to the set path or the table path, and the table path may ask the room user list's
 * actions for an emotion.
 */
#include "users/UserIgnore.h"

#include "session/Prompter.h"
#include "session/VovuSession.h"
#include "storage/KeyedCollection.h"
#include "users/RoomUserList.h"

namespace {

const QString kErrorTitle = QStringLiteral("VesperVovu");
const QString kErrorText = QStringLiteral("Error occurred ignoring user");

} // namespace

UserIgnore::UserIgnore(
    KeyedCollection& table, QString file, const VovuSession& session, Prompter& prompter, RoomUserList& users)
    : table_(table), file_(std::move(file)), session_(session), prompter_(prompter), users_(users)
{ }

QString UserIgnore::FilePath() const
{
    return file_;
}

void UserIgnore::EnsureLoaded()
{
    if (loaded_)
        return;
    // Set before reading, so an unreadable file is reported once and not read again. A table that
    // already holds entries counts as loaded, and the file is not read.
    loaded_ = true;
    KeyedCollection& table = table_;
    if (table.Count() > 0)
        return;
    QString keptAside;
    if (table.LoadFromFile(FilePath(), 0, &keptAside) == KeyedCollection::LoadResult::Unreadable) {
        prompter_.Inform(
            kErrorTitle, QStringLiteral("The ignore list could not be read and was kept aside as ") + keptAside, true);
    }
}

int UserIgnore::Value(QByteArrayView name)
{
    const QByteArray key = name.toByteArray().toLower();
    if (session_.Is(ProtocolKind::Ivovu))
        return ichatSet_.contains(key) ? kIgnored : 0;
    EnsureLoaded();
    const int value = int(table_.Item(key).toLongLong());
    // Any stored value other than 1 or -1 reads as 0, neither.
    return value == kIgnored || value == kNeverIgnored ? value : 0;
}

QList<QByteArray> UserIgnore::Names(int value)
{
    EnsureLoaded();
    QList<QByteArray> names;
    const KeyedCollection& table = table_;
    for (const QByteArray& key : table.Keys()) {
        if (table.Item(key).toLongLong() == value)
            names.append(key);
    }
    return names;
}

std::optional<bool> UserIgnore::SetIgnoreState(const QByteArray& name, int action, bool noServerCommand, bool noEmotion)
{
    const QByteArray key = name.toLower();
    if (key.isEmpty())
        return std::nullopt;
    // One's own login may be taken out of the table, but it can never be set to ignored or never
    // ignored.
    if (action != kRemove && key == session_.LoginId.toLower())
        return std::nullopt;
    if (session_.Is(ProtocolKind::Ivovu))
        return SetIchatState(key, action, noServerCommand);
    return SetTableState(name, action, noEmotion);
}

std::optional<bool> UserIgnore::SetTableState(const QByteArray& name, int action, bool noEmotion)
{
    const QByteArray key = name.toLower();
    EnsureLoaded();
    KeyedCollection& table = table_;
    std::optional<bool> result;
    QByteArray emotion;
    if (action == kNeverIgnored || action == kIgnored) {
        // A name already present keeps its value, even when it holds the other one. Asking to
        // ignore it gives false, and asking to never ignore it gives nothing. For example, a name
        // stored as -1 that is then ignored stays -1, and the call returns false.
        if (table.Exists(key))
            return action == kIgnored ? std::optional<bool>(false) : std::nullopt;
        table.Add(key, qint64(action));
        result = true;
        if (action == kIgnored && !noEmotion)
            emotion = "ignoreadd";
    } else if (action == kRemove) {
        if (!table.Exists(key))
            return std::nullopt;
        // Taking out a never-ignored name plays no emotion.
        if (table.Item(key).toLongLong() != kNeverIgnored && !noEmotion)
            emotion = "ignoreremove";
        table.Remove(key);
        result = false;
    } else {
        return std::nullopt;
    }
    // A failed save is reported, but the change stays in memory and the result is still returned.
    if (!table.SaveToFile(FilePath(), 0))
        prompter_.Inform(kErrorTitle, kErrorText, true);
    if (!emotion.isEmpty())
        users_.Actions().PerformEmotion(emotion, name);
    return result;
}

std::optional<bool> UserIgnore::SetIchatState(const QByteArray& key, int action, bool noServerCommand)
{
    // On iVovu only ignoring and taking out change anything, so action -1 gives nothing. The
    // lower-case key is the name sent to the server.
    if (action == kIgnored && !ichatSet_.contains(key)) {
        ichatSet_.insert(key);
        if (!noServerCommand)
            users_.Actions().SendData(key, Command::IgnoreAdd);
        return true;
    }
    if (action == kRemove && ichatSet_.contains(key)) {
        ichatSet_.remove(key);
        if (!noServerCommand)
            users_.Actions().SendData(key, Command::IgnoreRemove);
        return false;
    }
    return std::nullopt;
}
