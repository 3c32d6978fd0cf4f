#include "users/UserIgnore.h"

#include "users/RoomUserList.h"
#include "session/Prompter.h"
#include "session/SessionContext.h"

namespace {

const QString kErrorTitle = QStringLiteral("VesperVovu");
const QString kErrorText = QStringLiteral("Error occurred ignoring user");

}  // namespace

UserIgnore::UserIgnore(SessionContext& client, RoomUserList& users) : client_(client), users_(users) {}

QString UserIgnore::FilePath() const
{
    return client_.Paths().ProgramFile(QStringLiteral("vignore.dat"));
}

void UserIgnore::EnsureLoaded()
{
    if (loaded_)
        return;
    loaded_ = true;
    KeyedCollection& table = client_.IgnoreTable();
    if (table.Count() > 0)
        return;
    QString keptAside;
    if (table.LoadFromFile(FilePath(), 0, &keptAside) == KeyedCollection::LoadResult::Unreadable) {
        client_.Ui().Inform(kErrorTitle,
                            QStringLiteral("The ignore list could not be read and was kept aside as ") + keptAside,
                            true);
    }
}

int UserIgnore::Value(QByteArrayView name)
{
    const QByteArray key = name.toByteArray().toLower();
    if (client_.Session().Is(ProtocolKind::Ivovu))
        return ichatSet_.contains(key) ? kIgnored : 0;
    EnsureLoaded();
    const int value = int(client_.IgnoreTable().Item(key).toLongLong());
    return value == kIgnored || value == kNeverIgnored ? value : 0;
}

QList<QByteArray> UserIgnore::Names(int value)
{
    EnsureLoaded();
    QList<QByteArray> names;
    const KeyedCollection& table = client_.IgnoreTable();
    for (const QByteArray& key : table.Keys()) {
        if (table.Item(key).toLongLong() == value)
            names.append(key);
    }
    return names;
}

std::optional<bool> UserIgnore::SetIgnoreState(const QByteArray& name, int action, bool noServerCommand,
                                               bool noEmotion)
{
    const QByteArray key = name.toLower();
    if (key.isEmpty())
        return std::nullopt;
    if (action != kRemove && key == client_.Session().LoginId.toLower())
        return std::nullopt;
    if (client_.Session().Is(ProtocolKind::Ivovu))
        return SetIchatState(key, action, noServerCommand);
    return SetTableState(name, action, noEmotion);
}

std::optional<bool> UserIgnore::SetTableState(const QByteArray& name, int action, bool noEmotion)
{
    const QByteArray key = name.toLower();
    EnsureLoaded();
    KeyedCollection& table = client_.IgnoreTable();
    std::optional<bool> result;
    QByteArray emotion;
    if (action == kNeverIgnored || action == kIgnored) {
        if (table.Exists(key))
            return action == kIgnored ? std::optional<bool>(false) : std::nullopt;
        table.Add(key, qint64(action));
        result = true;
        if (action == kIgnored && !noEmotion)
            emotion = "ignoreadd";
    } else if (action == kRemove) {
        if (!table.Exists(key))
            return std::nullopt;
        if (table.Item(key).toLongLong() != kNeverIgnored && !noEmotion)
            emotion = "ignoreremove";
        table.Remove(key);
        result = false;
    } else {
        return std::nullopt;
    }
    if (!table.SaveToFile(FilePath(), 0))
        client_.Ui().Inform(kErrorTitle, kErrorText, true);
    if (!emotion.isEmpty())
        users_.Actions().PerformEmotion(emotion, name);
    return result;
}

std::optional<bool> UserIgnore::SetIchatState(const QByteArray& key, int action, bool noServerCommand)
{
    if (action == kIgnored && !ichatSet_.contains(key)) {
        ichatSet_.insert(key);
        if (!noServerCommand)
            users_.Actions().SendData(key, UserListCode::IgnoreAdd);
        return true;
    }
    if (action == kRemove && ichatSet_.contains(key)) {
        ichatSet_.remove(key);
        if (!noServerCommand)
            users_.Actions().SendData(key, UserListCode::IgnoreRemove);
        return false;
    }
    return std::nullopt;
}
