/*
 * Runs the iVovu side of a session. Server bytes pass through the line cutter, and
 * ProcessICHTPacket takes each line. It handles a buddy-names line and room-list rows itself and
 * passes the rest through ReadIchatLine to Handle. Styles collected from the server's preference
 * lines shape how later lines are read, and pending flags decide when list answers are recognised.
 * Logon runs as a chain: the server version triggers the server-name request, whose answer
 * triggers the preferences request and the start room. Connected resets this state for each new
 * connection.
 */
#include "ichat/IchatSession.h"

#include "common/Log.h"
#include "display/DisplayPipeline.h"
#include "display/MarkupColors.h"
#include "ichat/IchatTags.h"
#include "session/Connection.h"
#include "session/SendData.h"
#include "session/SessionContext.h"
#include "users/RoomUserList.h"

namespace {

using Kind = IchatLineKind;

constexpr QByteArrayView kRoomPath = "/world/rooms/";

} // namespace

void IchatHandoffs::ProcessIncomingIM(const QByteArray& sender, const QByteArray& text)
{
    QByteArray shown = text.trimmed();
    // "  \"hi there\" " is shown as hi there. The quotes are removed only when both ends are
    // quotes, and "\"\"" becomes empty.
    if (shown.size() >= 2 && shown.startsWith('"') && shown.endsWith('"'))
        shown = shown.sliced(1, shown.size() - 2);
    display_.DisplayText(sender, shown, MsgKind::PmInMainView);
}

void IchatHandoffs::ShowRoomList(const QList<IchatRoomRow>& rows)
{
    QByteArray text = "<b>Rooms on this server</b>";
    for (const IchatRoomRow& row : rows)
        text += "\r\n" + row.room + " (" + row.users + ')';
    display_.DisplayText({}, text, MsgKind::Plain);
}

void IchatHandoffs::ShowBuddyList(const QList<QByteArray>& names)
{
    display_.DisplayText({},
        names.isEmpty() ? QByteArray("No users on your buddy list.") : "<b>Your buddies</b>: " + names.join(", "),
        MsgKind::Plain);
}

IchatSession::IchatSession(SessionContext& client, DisplayPipeline& display, RoomUserList& users, QObject* parent)
    : QObject(parent), client_(client), display_(display), users_(users), defaultHandoffs_(display)
{ }

IchatSession::~IchatSession() = default;

void IchatSession::SetHandoffs(IchatHandoffs* handoffs)
{
    // A null pointer restores the built-in handoffs, which show everything in the main view.
    handoffs_ = handoffs ? handoffs : &defaultHandoffs_;
}

void IchatSession::Connected()
{
    styles_.byElement.clear();
    cutter_.Clear();
    rooms_.clear();
    newRooms_.clear();
    roomListOpen_ = false;
    // Marking the rows as shown means nothing is displayed until a new list heading arrives.
    roomRowsShown_ = true;
    buddyPending_ = buddyNamesNext_ = false;
}

void IchatSession::GetValues(const QByteArray& text)
{
    // Bytes are ignored unless the session speaks iVovu.
    if (!client_.Session().Is(ProtocolKind::Ivovu))
        return;
    for (const IchatLineCutter::Line& line : cutter_.Feed(text)) {
        ProcessICHTPacket(line.text);
        if (line.cut)
            Notice("*** A line of more than " + QByteArray::number(IchatLineCutter::kMaxLine) +
                " bytes from the server was cut here; the rest of it was dropped ***");
    }
    // Rows that came in this arrival are shown now: the answer may have no line after it.
    if (roomListOpen_ && !roomRowsShown_)
        ShowRooms();
}

void IchatSession::ProcessICHTPacket(const QByteArray& line)
{
    if (buddyNamesNext_) {
        // The line after an empty buddy-list answer is taken whole as the names, whatever it
        // holds.
        buddyNamesNext_ = false;
        BuddyNames(line.trimmed());
        return;
    }
    if (roomListOpen_) {
        // While the list is open, each line that parses as a row is collected. The first line that
        // does not closes the list, shows the rows, and is then read as usual.
        if (const auto row = ReadRoomListRow(line)) {
            // Rows beyond kMaxRoomRows are left out, and the warning is logged only when the limit
            // is first reached.
            if (newRooms_.size() < kMaxRoomRows) {
                newRooms_.append(*row);
                if (newRooms_.size() == kMaxRoomRows)
                    qCWarning(lcWire, "a room list of %lld rooms: any more are left out",
                        static_cast<long long>(kMaxRoomRows));
            }
            roomRowsShown_ = false;
            return;
        }
        roomListOpen_ = false;
        if (!roomRowsShown_)
            ShowRooms();
    }
    VovuSession& s = client_.Session();
    const DisplayColors& colors = display_.Colors();
    const QByteArray userNameHex = ColorToHex(colors.userName);
    const QByteArray emoteHex = ColorToHex(colors.emote);
    // WhoRequestPending serves as listPending, so both the room list and the users answer clear
    // it.
    const IchatLineContext context{styles_, s.Alias, s.WhoRequestPending, buddyPending_, userNameHex, emoteHex};
    Handle(ReadIchatLine(line, context));
}

void IchatSession::Handle(const IchatLine& line)
{
    VovuSession& s = client_.Session();
    switch (line.kind) {
    case Kind::Nothing:
    case Kind::Dropped:
        break;
    case Kind::ServerVersion:
        serverVersion_ = line.text;
        // Setting WhoRequestPending before the server-name request lets list answers be recognised
        // until ServerNameArrived clears it.
        SendData(client_, "off", Command::DisplayAvatars);
        s.WhoRequestPending = true;
        SendData(client_, {}, Command::ServerName);
        rooms_.clear();
        break;
    case Kind::ServerName:
        ServerNameArrived(line.text);
        break;
    case Kind::NewRoom:
        NewRoom(line.text);
        break;
    case Kind::InvalidLogon:
        Notice("Invalid Logon");
        emit LogonRefused();
        break;
    case Kind::UserPrefs:
        // From here on, element colour and effect lines are read.
        styles_.ready = true;
        break;
    case Kind::ElementColor:
        // Replaces the element's whole style, so an effect set before the colour is lost, while
        // one set after is kept.
        SetElementStyle(line.name, NameToAnsiColor(line.text));
        break;
    case Kind::ElementEffect:
        SetElementEffect(line.name, line.text);
        break;
    case Kind::Following:
        s.FollowedUser = line.name;
        break;
    case Kind::Ignoring:
        users_.SetIgnore(line.name, true, true);
        break;
    case Kind::StoppedIgnoring:
        users_.SetIgnore(line.name, false, true);
        break;
    case Kind::User:
        users_.AddUserName(line.name);
        break;
    case Kind::Enter:
        display_.entersMsg(line.name, !Rooms5(), {});
        break;
    case Kind::Leave:
        Leave(line.name);
        break;
    case Kind::Entry:
        display_.DisplayText(
            line.name, "<font color=\"#" + ColorToHex(display_.Colors().enters) + "\"><b>enters", MsgKind::Movement);
        break;
    case Kind::Departure:
        display_.DisplayText(
            line.name, "<font color=\"#" + ColorToHex(display_.Colors().leaves) + "\"><b>leaves", MsgKind::Movement);
        break;
    case Kind::Say:
        RoomText(line, MsgKind::Talk);
        break;
    case Kind::Emote:
        RoomText(line, MsgKind::Emote);
        break;
    case Kind::Shout:
        // Shown as the server wrote it, in its colours.
        if (users_.Ignore().Value(line.name.toLower()) != UserIgnore::kIgnored) {
            Notice(line.text);
            users_.MarkUserActive(line.name);
        }
        break;
    case Kind::Tell:
        users_.MarkUserActive(line.name);
        // The sender is stored as the last private-message sender before the text is handed off.
        s.LastPmSender = line.name;
        handoffs_->ProcessIncomingIM(line.name, line.text);
        break;
    case Kind::BuddyOnline:
    case Kind::BuddyOffline:
        Buddy(line.name, line.kind == Kind::BuddyOnline);
        break;
    case Kind::Notice:
        Notice(line.text);
        break;
    case Kind::RoomListHead:
        s.WhoRequestPending = false;
        roomListOpen_ = true;
        roomRowsShown_ = false;
        // A new heading discards any rows collected from an earlier answer.
        newRooms_.clear();
        break;
    case Kind::UsersAnswer:
        s.WhoRequestPending = false;
        users_.Online().Fill(line.text);
        break;
    case Kind::BuddyListAnswer:
        buddyPending_ = false;
        // Empty text means the names follow on the next line.
        if (line.text.isEmpty())
            buddyNamesNext_ = true;
        else
            BuddyNames(line.text);
        break;
    }
}

void IchatSession::ServerNameArrived(const QByteArray& name)
{
    VovuSession& s = client_.Session();
    serverName_ = name;
    s.WhoRequestPending = false;
    // The preferences answer sets styles_.ready through the UserPrefs line.
    SendData(client_, {}, Command::UserPrefs);
    // The start room of the logon once the server knows the client.
    if (s.RoomName.isEmpty())
        client_.Connection().EnterStartRoom();
    emit ServerNamed(name);
}

void IchatSession::NewRoom(const QByteArray& named)
{
    VovuSession& s = client_.Session();
    // "/world/rooms/lobby" becomes "lobby". An empty name falls back to the caption that
    // EncodeIchat stored on Join.
    QByteArray room = named.startsWith(kRoomPath) ? named.sliced(kRoomPath.size()) : named;
    if (room.isEmpty())
        room = s.RoomCaption;
    users_.ClearRoom();
    // The room's name, base and caption all take the same value, and its number is reset to 0.
    s.RoomName = s.RoomBase = s.RoomCaption = room;
    s.RoomNumber = 0;
    emit display_.RoomCaptionChanged(room);
}

void IchatSession::SetElementEffect(const QByteArray& element, const QByteArray& effects)
{
    // Effects are added to the current style, bold first and italic after it: "bold italic"
    // applied to colour code C gives "<b><i>C".
    QByteArray style = styles_.Of(element);
    const QByteArray lower = effects.toLower();
    if (lower.contains("italic") && !style.contains("<i>"))
        style.insert(style.startsWith("<b>") ? 3 : 0, "<i>");
    if (lower.contains("bold") && !style.startsWith("<b>"))
        style.prepend("<b>");
    SetElementStyle(element, style);
}

// Only the elements the line reader knows reach here, so the table holds at most those.
void IchatSession::SetElementStyle(const QByteArray& element, const QByteArray& style)
{
    styles_.byElement.insert(element, style);
}

void IchatSession::RoomText(const IchatLine& line, int kind)
{
    QByteArray text = line.text;
    const QByteArray key = line.name.toLower();
    // The ignore lookup uses the lower-cased name. Ignore, the flood auto-ignore and the text
    // filters can each suppress the text.
    if (users_.Ignore().Value(key) == UserIgnore::kIgnored)
        return;
    if (users_.Flood().IsOn() && users_.Flood().CheckAutoIgnore(line.name))
        return;
    text = users_.Filters().FilterText(line.name, text);
    if (text.isEmpty())
        return;
    // CurrentMessage is set only for text that is actually shown.
    client_.Session().CurrentMessage = {kind, line.name, text};
    display_.DisplayText(line.name, text, kind);
    users_.MarkUserActive(line.name);
}

void IchatSession::Leave(const QByteArray& name)
{
    // A leave from someone not in the room is ignored.
    if (!users_.IsRoomUser(name))
        return;
    if (Rooms5() && client_.Settings().ReadInt(Setting::Movement) == 0)
        display_.DisplayText(
            name, "<b><font color=#" + ColorToHex(display_.Colors().leaves) + ">leaves", MsgKind::Movement);
    users_.RemoveUserFromRoom(name);
}

void IchatSession::Buddy(const QByteArray& name, bool online)
{
    KeyedCollection& buddies = client_.OnlineBuddies();
    if (online) {
        // Coming online adds the name only if it is absent; going offline removes it.
        if (!buddies.Exists(name))
            buddies.Add(name, QVariant());
    } else {
        buddies.Remove(name);
    }
    handoffs_->BuddyPresenceChanged();
    Notice("Your buddy <font color=\"#0000FF\">" + name + "<font color=#" + ColorToHex(display_.Colors().windowText) +
        '>' + (online ? " is now online." : " has just logged off."));
}

void IchatSession::BuddyNames(const QByteArray& text)
{
    // The server's "No users" sentence maps to an empty list.
    handoffs_->ShowBuddyList(text == "No users on your buddy list." ? QList<QByteArray>() : ReadIchatNameList(text));
}

void IchatSession::ShowRooms()
{
    // An answer without rows leaves the rows of the last one.
    if (!newRooms_.isEmpty())
        rooms_ = newRooms_;
    roomRowsShown_ = true;
    // An answer without rows shows the previous rows_ again.
    handoffs_->ShowRoomList(rooms_);
}

void IchatSession::Notice(const QByteArray& text)
{
    display_.DisplayText({}, text, MsgKind::Plain);
}

void IchatSession::RequestRoomList()
{
    // The flag lets the "List of all rooms" heading be recognised as the answer.
    client_.Session().WhoRequestPending = true;
    SendData(client_, {}, Command::RoomList);
}

void IchatSession::RequestBuddyList()
{
    buddyPending_ = true;
    // Through the encoder's ParamData row, this is sent as the parameter text, a space and "list".
    SendData(client_, "list", Command::CommandLine, "buddy");
}

QByteArray IchatSession::ReadIchatTags(const QByteArray& text, bool force) const
{
    // An iVovu session gets its text back unchanged unless force is set. Otherwise the tags are
    // read with the ignore-fonts setting.
    if (client_.Session().Is(ProtocolKind::Ivovu) && !force)
        return text;
    return ::ReadIchatTags(text, {client_.Settings().ReadInt(Setting::VYPIgnoreFonts) != 0});
}
