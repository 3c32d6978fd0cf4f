/*
 * Keeps the room's users in two places that must stay in step: the client's keyed table, holding
 * an attribute list for each user, and the list model that draws the rows. Adding, removing,
 * clearing and populating update both, along with the per-nickname counts read by NicknameCount.
 * The object also owns the ignore, flood, filter and online helpers, built in its initializer
 * list. It handles activity marking, idle reset, tooltips, ignore icons, highlights, the speech
 * list and following.
 */
#include "users/RoomUserList.h"

#include "common/Blanks.h"
#include "common/SameName.h"
#include "display/DisplayPipeline.h"
#include "session/SessionContext.h"

#include <QDateTime>

namespace {

// A user's record: attribute names and values in turn.
using Attributes = QList<QByteArray>;

Attributes AttributesOf(const KeyedCollection::Value& value)
{
    return value.value<Attributes>();
}

// Index of the value of the first attribute of that name, or -1.
qsizetype FindAttribute(const Attributes& attributes, QByteArrayView attribute)
{
    // Names sit at even indices and values just after them. A trailing name with no value is never
    // matched. In ["Nickname","Al","Webcam","1"], looking up "Webcam" gives 3.
    for (qsizetype i = 0; i + 1 < attributes.size(); i += 2) {
        if (SameName(attributes[i], attribute))
            return i + 1;
    }
    return -1;
}

} // namespace

// The clock gives milliseconds since the epoch, which Now uses for LastMessage and for idle times.
// LoadSettings runs once all the helpers exist.
RoomUserList::RoomUserList(SessionContext& client, DisplayPipeline& display, QObject* parent)
    : QObject(parent), client_(client), display_(display), clock_([] { return QDateTime::currentMSecsSinceEpoch(); }),
      ignore_(client.IgnoreTable(), client.Paths().ProgramFile(QStringLiteral("vignore.dat")), client.Session(),
          client.Ui(), *this),
      flood_(client.Paths(), *this),
      filters_(client.Session(), client.Settings(), client.Paths(), client.Constants().defFilter, *this),
      online_(client.Session(), *this)
{
    model_.SetColourSource([this](bool own) { return NameColour(own); });
    model_.SetTooltipSource([this](const QByteArray& key) { return Tooltip(key); });
    LoadSettings();
}

void RoomUserList::LoadSettings()
{
    flood_.ApplySettings();
    filters_.Load();
}

QColor RoomUserList::NameColour(bool own) const
{
    const DisplayColors& colours = display_.Colors();
    return ToQColor(own ? colours.myUserName : colours.userName);
}

bool RoomUserList::IsOwnAlias(QByteArrayView name) const
{
    return SameName(name, client_.Session().Alias);
}

// Example: "Al" with nickname "Bo" gives "Al (Bo)", but only when the Nicknames setting is 1.
QByteArray RoomUserList::RowText(const QByteArray& name, const QByteArray& nickName) const
{
    if (nickName.isEmpty() || client_.Settings().ReadInt(Setting::Nicknames) != 1)
        return name;
    return name + " (" + nickName + ')';
}

// ---- the room user table

bool RoomUserList::AddUserName(const QByteArray& username, const QByteArray& nickName)
{
    // A \x02 marks a webcam user, and everything from it on is cut. For example, "Al\x02xyz"
    // becomes "Al" with a webcam. Without the mark, one trailing newline is dropped. A key already
    // in the table returns false and changes nothing.
    QByteArray name = TrimBlanks(username);
    const qsizetype mark = name.indexOf('\x02');
    const bool webcam = mark >= 0;
    if (webcam)
        name.truncate(mark);
    else if (name.endsWith('\n'))
        name.chop(1);
    // An empty entry (a list that ends in its separator) is nobody.
    if (name.isEmpty())
        return false;
    const QByteArray key = Key(name);
    KeyedCollection& table = client_.RoomUsers();
    if (table.Exists(key))
        return false;

    Attributes attributes;
    if (!nickName.isEmpty()) {
        // The nickname is counted only for a newly added user, so a duplicate never counts twice.
        ++nicknameCounts_[nickName];
        attributes << "Nickname" << nickName;
    }
    if (webcam)
        attributes << "Webcam"
                   << "1";
    // LastMessage starts at the arrival time, so a new user begins active.
    attributes << "LastMessage" << QByteArray::number(Now()) << "ListKey" << key;
    table.Add(key, QVariant::fromValue(attributes));
    model_.Add(UserListModel::Row{key, name, RowText(name, nickName), RestingIcon(name), true, IsOwnAlias(name)});
    return true;
}

bool RoomUserList::WasShown(QByteArrayView name) const
{
    // Read from the list itself: a set of every name ever shown would grow for as long as the
    // client stays in a busy room.
    const UserListModel::Row* row = model_.Find(Key(name));
    // Requires the shown name to match byte for byte, not just to share the key.
    return row && row->name == name;
}

void RoomUserList::AddUserName(const QByteArray& name, bool isEnter, const QByteArray& nickName)
{
    AddUserName(name, nickName);
}

// A nickname count of 1 is erased rather than left at 0, so NicknameCount then reports nobody.
void RoomUserList::RemoveUserFromRoom(const QByteArray& alias)
{
    const QByteArray key = Key(alias);
    KeyedCollection& table = client_.RoomUsers();
    if (!table.Exists(key))
        return;
    const QByteArray nickName = GetUserAttribute(key, "Nickname");
    if (!nickName.isEmpty()) {
        const auto it = nicknameCounts_.find(nickName);
        if (it != nicknameCounts_.end() && *it > 1)
            --*it;
        else if (it != nicknameCounts_.end())
            nicknameCounts_.erase(it);
    }
    table.Remove(key);
    model_.Remove(key);
}

void RoomUserList::ClearRoom()
{
    client_.RoomUsers().RemoveAll();
    nicknameCounts_.clear();
    model_.Clear();
}

// YCHT uses \x01 as the separator, VCHT and YMSG use commas, and any other protocol just empties
// the room. For "Al,Bo," the empty last part adds nobody.
void RoomUserList::PopulateUserList(const QByteArray& data)
{
    const VovuSession& session = client_.Session();
    const char separator = session.Is(ProtocolKind::Ycht)                  ? '\x01'
        : session.Is(ProtocolKind::Vcht) || session.Is(ProtocolKind::Ymsg) ? ','
                                                                           : '\0';
    model_.BeginBatch();
    ClearRoom();
    if (separator != '\0') {
        for (const QByteArray& name : data.split(separator))
            AddUserName(name);
    }
    model_.EndBatch();
}

int RoomUserList::Count() const
{
    return int(client_.RoomUsers().Count());
}

bool RoomUserList::IsRoomUser(QByteArrayView name) const
{
    return client_.RoomUsers().Exists(Key(name));
}

QByteArray RoomUserList::GetUserAttribute(QByteArrayView name, QByteArrayView attribute) const
{
    const Attributes attributes = AttributesOf(client_.RoomUsers().Item(Key(name)));
    const qsizetype at = FindAttribute(attributes, attribute);
    // An absent attribute gives an empty array.
    return at < 0 ? QByteArray() : attributes[at];
}

// Users not in the table are ignored. For YMSG and YCHT, the actions learn of a capabilities
// change before the record is rewritten. An attribute not yet present is appended to the record.
void RoomUserList::SetUserAttribute(QByteArrayView name, QByteArrayView attribute, const QByteArray& value)
{
    const QByteArray key = Key(name);
    KeyedCollection& table = client_.RoomUsers();
    if (!table.Exists(key))
        return;
    const VovuSession& session = client_.Session();
    if (SameName(attribute, "capabilities") && (session.Is(ProtocolKind::Ymsg) || session.Is(ProtocolKind::Ycht)))
        actions_->CapabilitiesChanging(key, qint32(value.trimmed().toLongLong()));

    Attributes attributes = AttributesOf(table.Item(key));
    const qsizetype at = FindAttribute(attributes, attribute);
    const QByteArray old = at < 0 ? QByteArray() : attributes[at];
    if (at < 0)
        attributes << attribute.toByteArray() << value;
    else
        attributes[at] = value;
    table.SetItem(key, QVariant::fromValue(attributes));

    // A nickname given after arrival counts like one given on arrival, so the counts stay true
    // when the user leaves.
    if (SameName(attribute, "nickname") && old != value) {
        if (!old.isEmpty() && --nicknameCounts_[old] <= 0)
            nicknameCounts_.remove(old);
        if (!value.isEmpty())
            ++nicknameCounts_[value];
        if (const UserListModel::Row* row = model_.Find(key))
            model_.SetText(key, RowText(row->name, value));
    }
}

// Gives nullopt when no present user has that nickname.
std::optional<int> RoomUserList::NicknameCount(QByteArrayView nickName) const
{
    const auto it = nicknameCounts_.constFind(nickName.toByteArray());
    return it == nicknameCounts_.cend() ? std::nullopt : std::optional<int>(*it);
}

void RoomUserList::SetProperName(const QByteArray& name, const QByteArray& properName)
{
    SetUserAttribute(name, "ProperName", properName);
    // The row then shows the proper name alone, not the RowText form.
    model_.SetText(Key(name), properName);
}

int RoomUserList::UserIcon(QByteArrayView name) const
{
    const UserListModel::Row* row = model_.Find(Key(name));
    return row ? row->icon : UserListModel::NoIcon;
}

void RoomUserList::SetUserIcon(QByteArrayView name, int icon)
{
    model_.SetIcon(Key(name), icon);
}

// Your own row gets no icon. An ignored user gets the ignored icon. Otherwise a Webcam value above
// 0 gives the webcam icon.
int RoomUserList::RestingIcon(QByteArrayView name)
{
    if (IsOwnAlias(name))
        return UserListModel::NoIcon;
    if (ignore_.IsIgnored(name))
        return UserListModel::IconIgnored;
    return GetUserAttribute(name, "Webcam").toInt() > 0 ? UserListModel::IconWebcam : UserListModel::IconNormal;
}

// ---- activity

void RoomUserList::MarkUserActive(QByteArrayView name)
{
    // Names not in the room are skipped, so no record or row is created.
    const QByteArray key = Key(name);
    if (!IsRoomUser(key))
        return;
    SetUserAttribute(key, "LastMessage", QByteArray::number(Now()));
    model_.SetActive(key, true);
}

void RoomUserList::ResetIdleNames()
{
    const KeyedCollection& table = client_.RoomUsers();
    const QList<QByteArray> keys = table.Keys();
    const QList<KeyedCollection::Value> records = table.Items();
    const qint64 now = Now();
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const Attributes attributes = AttributesOf(records[i]);
        const qsizetype at = FindAttribute(attributes, "LastMessage");
        bool ok = false;
        const qint64 last = at < 0 ? 0 : attributes[at].toLongLong(&ok);
        // A missing or unreadable LastMessage counts as idle.
        if (!ok || now - last >= kIdleAfterMs)
            model_.SetActive(keys[i], false);
    }
}

// Negative idle times count as 0. For example, 90500 ms gives "1.50 mins.", while 45000 ms and
// exactly 60 s both give secs.
QByteArray RoomUserList::TooltipText(QByteArrayView name, qint64 idleMs, QByteArrayView location)
{
    const qint64 seconds = std::max<qint64>(idleMs, 0) / 1000;
    QByteArray text = name.toByteArray() + "\r\n Idle: ";
    if (seconds > 60)
        text += QByteArray::number(double(seconds) / 60.0, 'f', 2) + " mins.";
    else
        text += QByteArray::number(seconds) + " secs.";
    if (!location.isEmpty())
        text += "\r\nLocation:" + location.toByteArray();
    return text;
}

QByteArray RoomUserList::Tooltip(QByteArrayView name) const
{
    const UserListModel::Row* row = model_.Find(Key(name));
    if (!row)
        return {};
    return TooltipText(row->name, Now() - GetUserAttribute(row->key, "LastMessage").toLongLong(),
        GetUserAttribute(row->key, "location"));
}

// ---- ignoring from the list

std::optional<bool> RoomUserList::SetIgnore(const QByteArray& name, bool ignore, bool noServerCommand)
{
    // The icon is changed only when the result equals the state that was asked for.
    const std::optional<bool> result =
        ignore_.SetIgnoreState(name, ignore ? UserIgnore::kIgnored : UserIgnore::kRemove, noServerCommand, false);
    if (result == ignore)
        IgnoreIconFollows(name);
    return result;
}

std::optional<bool> RoomUserList::SetIgnoreQuietly(const QByteArray& name, int action)
{
    // Here the icon follows any result at all.
    const std::optional<bool> result = ignore_.SetIgnoreState(name, action, false, true);
    if (result.has_value())
        IgnoreIconFollows(name);
    return result;
}

void RoomUserList::IgnoreIconFollows(const QByteArray& name)
{
    if (IsRoomUser(name))
        model_.SetIcon(Key(name), RestingIcon(name));
}

void RoomUserList::IconClicked(QByteArrayView key)
{
    const UserListModel::Row* row = model_.Find(key);
    if (!row)
        return;
    const QByteArray name = row->name;
    // Clicking an ignored icon lifts the ignore. Your own row is never ignored this way.
    if (row->icon == UserListModel::IconIgnored)
        SetIgnore(name, false);
    else if (!row->own)
        SetIgnore(name, true);
}

std::optional<QByteArray> RoomUserList::PmTarget(QByteArrayView key) const
{
    const UserListModel::Row* row = model_.Find(key);
    // Your own row and unknown keys give no private-message target.
    if (!row || row->own)
        return std::nullopt;
    return row->name;
}

// ---- highlights, speech list, following

void RoomUserList::SetHighlight(const QByteArray& name, bool on)
{
    // Highlights are keyed by the name as given, while the speech list below uses Key(name).
    if (on)
        highlights_.insert(name);
    else
        highlights_.remove(name);
}

bool RoomUserList::IsSpeechListed(QByteArrayView name) const
{
    return speechList_.contains(Key(name));
}

void RoomUserList::SetSpeechListed(const QByteArray& name, bool on)
{
    if (on)
        speechList_.insert(Key(name));
    else
        speechList_.remove(Key(name));
}

bool RoomUserList::IsFollowed(QByteArrayView name) const
{
    const QByteArray& followed = client_.Session().FollowedUser;
    // An empty followed name means nobody is followed, so no name matches it.
    return !followed.isEmpty() && SameName(name, followed);
}

void RoomUserList::FollowUser(const QByteArray& name)
{
    // The followed name is stored as given. The notice prints on one line, with the name in bold
    // red after the speech-coloured text.
    client_.Session().FollowedUser = name;
    DisplayPipeline& display = display_;
    display.PrintText("You start following ", display.Colors().speech, {.lfCr = false});
    display.PrintText(name, Rgb(255, 0, 0), {.bold = true});
}

void RoomUserList::StopFollow()
{
    client_.Session().FollowedUser.clear();
    DisplayPipeline& display = display_;
    display.PrintText("*** You stop following anyone ***", display.Colors().speech);
}
