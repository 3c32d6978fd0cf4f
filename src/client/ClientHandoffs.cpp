#include "client/ClientHandoffs.h"

#include "common/Blanks.h"
#include "common/Text1252.h"
#include "composer/CannedText.h"
#include "composer/Composer.h"
#include "composer/TextExpansion.h"
#include "display/DisplayPipeline.h"
#include "ichat/IchatSession.h"
#include "people/BuddyList.h"
#include "people/Presence.h"
#include "people/PrivateMessages.h"
#include "rooms/Rooms.h"
#include "rooms/ServerRoomList.h"
#include "transfer/TransferManager.h"

// ---- composer

void ClientComposerHandoffs::SendPrivateMessage(
    SessionContext&, const QByteArray& user, const QByteArray& text, const QByteArray& style)
{
    parts_.pms.PrivateMessage(user, text, style == "Raw" ? PmType::Raw : PmType::Plain);
}

bool ClientComposerHandoffs::RunMacro(const QByteArray& nameAndArguments)
{
    // A macro's name may hold blanks; otherwise the first word names it.
    const QByteArray whole = TrimBlanks(nameAndArguments);
    CannedText& canned = parts_.composer.Canned();
    return canned.SendMacro(whole) || canned.SendMacro(whole.left(whole.indexOf(' ')));
}

bool ClientComposerHandoffs::RunEmotion(const QByteArray& name, const QByteArray& target)
{
    parts_.composer.Canned().SendEmotion(name, TrimBlanks(target));
    return true;
}

std::optional<QByteArray> ClientComposerHandoffs::PickQuote(const QByteArray& name)
{
    return parts_.composer.Canned().PickQuote(name);
}

QByteArray ClientComposerHandoffs::ExpandVariables(const QByteArray& text, const QByteArray& target)
{
    return ExpandMessageVariables(parts_.composer, text, target, false);
}

QByteArray ClientComposerHandoffs::ReadIchatTags(const QByteArray& text)
{
    return parts_.ichat.ReadIchatTags(text, true);
}

bool ClientComposerHandoffs::FileCommand(const QByteArray& argument)
{
    const QList<QByteArray> words = TrimBlanks(argument).split(' ');
    const QByteArray verb = words.value(0).toLower();
    const QByteArray user = words.value(1);
    if (user.isEmpty())
        return false;
    if (verb == "accept" || verb == "decline") {
        parts_.transfers.Answer(user, verb == "accept");
        return true;
    }
    if (verb != "send" || words.size() < 3)
        return false;
    // The path is the rest of the line, blanks and all.
    const QByteArray trimmed = TrimBlanks(argument);
    const QByteArray path = TrimBlanks(trimmed.mid(trimmed.indexOf(user, verb.size()) + user.size()));
    if (const std::optional<QString> problem = parts_.transfers.SendFile(user, Text1252::ToUnicode(path), {}))
        parts_.display.DisplayText({}, Text1252::FromUnicode(*problem), MsgKind::Plain);
    return true;
}

bool ClientComposerHandoffs::IsFriend(const QByteArray& sender)
{
    return parts_.pms.IsFriend(sender);
}

void ClientComposerHandoffs::ClearRepliedSet()
{
    parts_.pms.ClearRepliedSet();
}

// ---- room chat

void ClientRoomChatHandoffs::ProcessIncomingIM(
    const QByteArray& sender, const QByteArray& text, const QByteArray& secureData)
{
    parts_.pms.ProcessIncomingIM(sender, text, secureData);
}

void ClientRoomChatHandoffs::ProcessAwayMsg(int status, const QByteArray& user, const QByteArray& message)
{
    ::ProcessAwayMsg(parts_.users, parts_.display, status, user, message);
}

void ClientRoomChatHandoffs::ParseBuddyList(
    const QByteArray& first, const QList<std::pair<QByteArray, QByteArray>>& pairs)
{
    parts_.buddies.ParseBuddyList(first, pairs);
}

void ClientRoomChatHandoffs::ProcessInvite(const QByteArray& sender, const QByteArray& room, const QByteArray& text)
{
    parts_.rooms.ProcessInvite(Invitation{sender, room, text, {}});
}

void ClientRoomChatHandoffs::AddRoomtoHistory(const QByteArray& room)
{
    parts_.rooms.AddRoomtoHistory(room);
}

void ClientRoomChatHandoffs::GenCOMRoomList(const QByteArray& text)
{
    parts_.rooms.SetServerRooms(ParseServerRoomList(text));
}

void ClientRoomChatHandoffs::GotoUser(const QByteArray& name)
{
    parts_.rooms.GotoUser(name);
}

// ---- messenger

void ClientMessengerHandoffs::ProcessIncomingIM(const QByteArray& sender, const QByteArray& text)
{
    parts_.pms.ProcessIncomingIM(sender, text);
}

void ClientMessengerHandoffs::LoadYahooBuddies(const QList<BuddyGroup>& groups)
{
    parts_.buddies.LoadYahooBuddies(groups);
}

void ClientMessengerHandoffs::AddToGroup(const QByteArray& group, const QByteArray& buddy)
{
    parts_.buddies.AddToGroup(group, buddy);
}

void ClientMessengerHandoffs::ClearBuddyWindow()
{
    parts_.buddies.Clear();
}

void ClientMessengerHandoffs::RefreshOnlineList()
{
    parts_.buddies.RefreshOnlineList();
}

void ClientMessengerHandoffs::BuddyRequest(
    const QByteArray& alias, const QByteArray& caption, const QByteArray& message)
{
    parts_.buddies.BuddyRequest(alias, caption, message);
}

void ClientMessengerHandoffs::ProcessInvite(
    const QByteArray& inviter, const QByteArray& room, const QByteArray& text, const QByteArray& roomSpaceId)
{
    parts_.rooms.ProcessInvite(Invitation{inviter, room, text, roomSpaceId});
}

void ClientMessengerHandoffs::AddRoomtoHistory(const QByteArray& room)
{
    parts_.rooms.AddRoomtoHistory(room);
}

void ClientMessengerHandoffs::GotoUser(const QByteArray& name)
{
    parts_.rooms.GotoUser(name);
}

// ---- iVovu

void ClientIchatHandoffs::ProcessIncomingIM(const QByteArray& sender, const QByteArray& text)
{
    parts_.pms.ProcessIncomingIM(sender, text);
}

void ClientIchatHandoffs::ShowRoomList(const QList<IchatRoomRow>& rows)
{
    QList<ServerRoom> table;
    for (const IchatRoomRow& row : rows)
        table.append(ServerRoom{row.room, row.users});
    parts_.rooms.SetServerRooms(table);
}

void ClientIchatHandoffs::ShowBuddyList(const QList<QByteArray>& names)
{
    BuddyList& buddies = parts_.buddies;
    buddies.Clear();
    // Each name goes right under the heading: the last first keeps the server's order.
    for (auto name = names.rbegin(); name != names.rend(); ++name)
        buddies.AddToGroup(kDefaultBuddyGroup.toByteArray(), *name);
    buddies.RefreshOnlineList();
}

void ClientIchatHandoffs::BuddyPresenceChanged()
{
    parts_.buddies.RefreshOnlineList();
}
