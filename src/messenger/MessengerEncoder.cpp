/*
 * Turns one client command into a "YMSG" packet. VariantOf picks the variant for the command, and
 * the first table row matching code and variant gives the service and the body fields.
 * Command-specific steps may then rewrite the data, the parameter or the session before
 * MessengerBody renders the fields and BuildYmsgPacket adds the header. Talk and emote lines are
 * echoed to the view only after their packet is built.
 */
#include "messenger/MessengerEncoder.h"

#include "session/SessionContext.h"
#include "wire/YCHT.h"
#include "wire/YMSG.h"

#include <algorithm>

namespace {

constexpr QByteArrayView S = FieldSeparator;

// Keeps the text before the first separator, or the whole text if there is none.
QByteArray CutAtSeparator(const QByteArray& text)
{
    const qsizetype at = text.indexOf(S);
    return at < 0 ? text : text.left(at);
}

// ---- "YMSG": service and key/value fields per code (and variant); codes not listed send nothing.

enum class Val : quint8 {
    End, // no more fields
    Alias,
    LoginId,
    Data,
    Param,
    P0,
    P1,
    P2,
    P3,
    P4,
    P5,
    RoomName,
    RoomTopic,
    RoomSpaceId,
    Cookie,
    Identities, // one key-2 field per alias of the account
    R6,
    R96,      // the authentication answer
    TalkKind, // "2" for an emote, "1" for talk
    Literal,
};

// Away is split by its data ("0", one digit, "10", "12", anything else); Login and PrivateMessage
// are split by messenger mode.
enum class When : quint8 { Always, Messenger, Web, Away0, Away1to9, Away10, Away12, AwayOther };

// A null key puts the value in the body with no key and no separator. literal is read only for
// Literal.
struct Kv {
    const char* key; // none: the value alone makes the body
    Val val;
    const char* literal = nullptr;
};

struct MessengerCommand {
    Command code;
    When when;
    YmsgService service;
    bool trailingSeparator;
    // Unused trailing entries are value-initialized to a null key and End (the first enumerator),
    // which ends the field loop.
    Kv fields[8];
};

using enum Val;
// Shared by the three talk rows; only the TalkKind value differs between them.
constexpr Kv kTalk[] = {{"1", Alias}, {"104", RoomName}, {"117", Data}, {"124", TalkKind}};

// Looked up by the first row matching both code and variant; a pair with no row sends nothing.
constexpr MessengerCommand kMessengerCommands[] = {
    {Command::Login, When::Messenger, YmsgService::AuthRequest, true, {{"1", Alias}}},
    {Command::Login, When::Web, YmsgService::WebLogon, false,
        {{"0", LoginId}, {"1", LoginId}, {"6", Cookie}, {"2", Identities}}},
    {Command::BuddyStates, When::Always, YmsgService::BuddyStates, true, {{"0", LoginId}}},
    {Command::Join, When::Always, YmsgService::ChatJoin, true,
        {{"1", Alias}, {"62", Literal, "2"}, {"104", Data}, {"129", Param}}},
    {Command::Invite, When::Always, YmsgService::ChatInvite, false,
        {{"1", Alias}, {"118", Data}, {"104", RoomName}, {"117", RoomTopic}, {"129", RoomSpaceId}}},
    {Command::Away, When::Away0, YmsgService::Back, true, {{nullptr, Literal, "0"}}},
    {Command::Away, When::Away1to9, YmsgService::Away, true, {{"10", Data}, {"47", Literal, "0"}}},
    {Command::Away, When::Away10, YmsgService::Away, true,
        {{"10", Literal, "99"}, {"19", Param}, {"47", Literal, "0"}}},
    {Command::Away, When::Away12, YmsgService::Away, true, {{"10", Literal, "12"}}},
    {Command::Away, When::AwayOther, YmsgService::Away, true, {{nullptr, Data}}},
    {Command::Talk, When::Always, YmsgService::ChatMessage, true, {kTalk[0], kTalk[1], kTalk[2], kTalk[3]}},
    {Command::Emote, When::Always, YmsgService::ChatMessage, true, {kTalk[0], kTalk[1], kTalk[2], kTalk[3]}},
    {Command::EmoteAt, When::Always, YmsgService::ChatMessage, true, {kTalk[0], kTalk[1], kTalk[2], kTalk[3]}},
    {Command::PrivateMessage, When::Messenger, YmsgService::Message, true,
        {{"1", Alias}, {"5", Param}, {"14", Data}, {"97", Literal, ";0"}, {"63", Literal, ";0"}, {"64", Literal, "0"},
            {"1002", Literal, "1"}}},
    {Command::PrivateMessage, When::Web, YmsgService::WebMessage, false,
        {{"0", LoginId}, {"1", Alias}, {"5", Param}, {"14", Data}}},
    {Command::BuddyListRequest, When::Always, YmsgService::BuddyList, true, {{"1", Alias}}},
    {Command::Ping, When::Always, YmsgService::ChatPing, true, {{"109", Alias}}},
    {Command::AddBuddy, When::Always, YmsgService::AddBuddy, true, {{"1", Alias}, {"7", Data}, {"14", P1}, {"65", P0}}},
    {Command::RemoveBuddy, When::Always, YmsgService::RemoveBuddy, true, {{"1", Alias}, {"7", Data}, {"65", Param}}},
    {Command::RejectBuddy, When::Always, YmsgService::RejectBuddy, true, {{"1", Alias}, {"7", Data}, {"14", Param}}},
    {Command::MessengerChatLogon, When::Always, YmsgService::ChatLogon, false,
        {{"109", LoginId}, {"1", Alias}, {"6", Data}}},
    {Command::GotoUser, When::Always, YmsgService::ChatGoto, true, {{"1", Alias}, {"109", Data}, {"62", Literal, "2"}}},
    {Command::CreateRoom, When::Always, YmsgService::ChatCreate, false,
        {{"1", Alias}, {"128", P1}, {"104", Data}, {"129", P2}, {"105", P3}, {"126", P4}, {"62", P5}}},
    {Command::MessengerChatLogoff, When::Always, YmsgService::ChatLogoff, true, {{"1", Alias}}},
    {Command::MessengerLogoff, When::Always, YmsgService::Logoff, false, {{"0", LoginId}, {"1", Alias}}},
    {Command::MessengerAuthAnswer, When::Always, YmsgService::AuthAnswer, true,
        {{"0", LoginId}, {"6", R6}, {"96", R96}, {"2", Literal, "1"}, {"1", Alias}, {"135", Literal, "5, 5, 0, 1214"},
            {"148", Literal, "360"}}},
};

// Examples: "5" is Away1to9, "10" is Away10, "05" and "11" are AwayOther.
When VariantOf(const VovuSession& s, Command code, const QByteArray& data)
{
    if (code == Command::Login || code == Command::PrivateMessage)
        return s.MessengerMode ? When::Messenger : When::Web;
    if (code != Command::Away)
        return When::Always;
    if (data == "0")
        return When::Away0;
    if (data.size() == 1 && data[0] >= '1' && data[0] <= '9')
        return When::Away1to9;
    if (data == "10")
        return When::Away10;
    if (data == "12")
        return When::Away12;
    return When::AwayOther;
}

struct MessengerValues {
    const VovuSession& s;
    const QByteArray& data;
    const SendParam& p;
    Command code;
    std::optional<MessengerAuthAnswer> auth;
};

// P0 to P5 index the parameter by position. R6 and R96 are empty without an authentication answer,
// and Identities and End give nothing here because MessengerBody handles them.
QByteArray ValueOf(const Kv& kv, const MessengerValues& v)
{
    switch (kv.val) {
    case Alias:
        return v.s.Alias;
    case LoginId:
        return v.s.LoginId;
    case Data:
        return v.data;
    case Param:
        return v.p.Text();
    case P0:
        return v.p[0];
    case P1:
        return v.p[1];
    case P2:
        return v.p[2];
    case P3:
        return v.p[3];
    case P4:
        return v.p[4];
    case P5:
        return v.p[5];
    case RoomName:
        return v.s.RoomName;
    case RoomTopic:
        return v.s.MessengerRoomTopic;
    case RoomSpaceId:
        return v.s.MessengerRoomSpaceId;
    case Cookie:
        return v.s.VovuCookie;
    case R6:
        return v.auth ? v.auth->r6 : QByteArray();
    case R96:
        return v.auth ? v.auth->r96 : QByteArray();
    case TalkKind:
        return v.code == Command::Emote ? "2" : "1";
    case Literal:
        return kv.literal;
    case End:
    case Identities:
        break;
    }
    return {};
}

// Each keyed field adds key, separator, value, separator. For example BuddyStates with login id
// "bob" gives "0", S, "bob", S.
QByteArray MessengerBody(const MessengerCommand& row, const MessengerValues& v)
{
    QByteArray body;
    auto put = [&body](
                   QByteArrayView key, QByteArrayView value) { body.append(key).append(S).append(value).append(S); };
    for (const Kv& kv : row.fields) {
        if (kv.val == End)
            break;
        // Aliases "a, b,," give two key-2 fields, "a" and "b"; with no alias left, the login id is
        // sent alone.
        if (kv.val == Identities) {
            QList<QByteArray> aliases;
            for (const QByteArray& a : v.s.MessengerIdentities.split(',')) {
                if (!a.trimmed().isEmpty())
                    aliases.append(a.trimmed());
            }
            if (aliases.isEmpty())
                aliases.append(v.s.LoginId);
            for (const QByteArray& a : aliases)
                put(kv.key, a);
        } else if (kv.key) {
            put(kv.key, ValueOf(kv, v));
        } else {
            body.append(ValueOf(kv, v));
        }
    }
    // Only rows marked without a trailing separator lose the final one; a keyless body such as "0"
    // never ends with one.
    if (!row.trailingSeparator && body.endsWith(S))
        body.chop(S.size());
    return body;
}

} // namespace

std::optional<EncodedCommand> EncodeMessenger(
    SessionContext& client, QByteArray data, Command code, const SendParam& param)
{
    // The parameter is copied because Join may replace it.
    SendParam p = param;
    VovuSession& s = client.Session();
    const When when = VariantOf(s, code, data);
    const auto* row = std::find_if(std::begin(kMessengerCommands), std::end(kMessengerCommands),
        [&](const MessengerCommand& r) { return r.code == code && r.when == when; });
    if (row == std::end(kMessengerCommands))
        return std::nullopt;

    std::optional<MessengerAuthAnswer> auth;
    switch (code) {
    case Command::Login:
        // The alias is lowercased, and in messenger mode the login id becomes the alias. The
        // session id is zeroed, so the login header carries zeros and the dispatcher adopts the id
        // the server sends back.
        s.Alias = s.Alias.toLower();
        s.LoginId = s.MessengerMode ? s.Alias : s.LoginId.toLower();
        s.MessengerSessionId = QByteArray(4, '\0');
        break;
    case Command::Join:
        // "room::123" becomes data "room" with parameter "123". "room" or "room::abc" keep their
        // data and get parameter "0".
        if (p.IsMissing()) {
            const qsizetype at = data.lastIndexOf("::");
            bool number = false;
            if (at >= 0)
                data.mid(at + 2).toLongLong(&number);
            p = number ? SendParam(data.mid(at + 2)) : SendParam("0");
            if (number)
                data.truncate(at);
        }
        // Asking again for the current room (compared case-sensitively) sends nothing.
        if (data == s.RoomName)
            return std::nullopt;
        break;
    case Command::Talk:
    case Command::Emote:
    case Command::EmoteAt:
    case Command::PrivateMessage:
        // A separator in the text would end the field: the rest is dropped.
        data = CutAtSeparator(data);
        break;
    case Command::CreateRoom:
        // Room creation reads P1 to P5, so a parameter that is not an array sends nothing.
        if (!p.IsArray())
            return std::nullopt;
        break;
    case Command::MessengerAuthAnswer:
        // The challenge arrives as the data; with no answer from the authenticator, nothing is
        // sent.
        auth = client.AnswerChallenge(data);
        if (!auth)
            return std::nullopt;
        break;
    default:
        break;
    }

    // A body over 65535 bytes gives no packet and so no echo.
    auto packet = BuildYmsgPacket(s, static_cast<quint8>(row->service), MessengerBody(*row, {s, data, p, code, auth}));
    if (!packet)
        return std::nullopt;
    // The echo uses the data after CutAtSeparator, so what is shown matches what was sent, with
    // the configured sound delimiter applied.
    if (code == Command::Talk || code == Command::Emote || code == Command::EmoteAt)
        emit client.MessengerEcho(
            CodeNumber(code), ReplaceSoundTags(data, client.Settings().Read(Setting::YchtSoundDelimiter)));
    return EncodedCommand{std::move(*packet), CodeNumber(code)};
}
