/*
 * Turns one outgoing command into the bytes for an iVovu server, paired with the command's code
 * number. A command found in the table is rewritten by its row's form: prefix plus data, the
 * prefix alone, login lines built from the session, a tell to the parameter text, or the parameter
 * text plus data. Rows marked as blocks are then wrapped in begin/end markers. Any other command
 * sends its data unchanged. Every result ends with CR LF, and a Join also records its data as the
 * room caption.
 */
#include "ichat/IchatEncoder.h"

#include "common/Blanks.h"
#include "session/SessionContext.h"

#include <algorithm>

namespace {

// ---- iVovu: one text line per code; any other code sends the data as it is.

enum class IchatText : quint8 { PrefixData, Prefix, Login, Tell, ParamData };

struct IchatCommand {
    Command code;
    const char* prefix;
    IchatText text;
    bool block; // wrapped as 0x01 "<begin>" ... "<end>"
};

constexpr IchatCommand kIchatCommands[] = {
    {Command::Login, "", IchatText::Login, true},
    {Command::Join, "goto /world/rooms/", IchatText::PrefixData, false},
    {Command::Talk, "say ", IchatText::PrefixData, false},
    {Command::Emote, "emote ", IchatText::PrefixData, false},
    {Command::PrivateMessage, "tell ", IchatText::Tell, false},
    {Command::CommandLine, "", IchatText::ParamData, false},
    {Command::EmoteAt, "", IchatText::ParamData, false},
    {Command::IgnoreAdd, "ignore add ", IchatText::PrefixData, false},
    {Command::IgnoreRemove, "ignore remove ", IchatText::PrefixData, false},
    {Command::GotoUser, "goto ", IchatText::PrefixData, false},
    {Command::Think, "think ", IchatText::PrefixData, false},
    {Command::RoomUsers, "users ", IchatText::Prefix, false},
    {Command::RoomList, "roomlist ", IchatText::Prefix, false},
    {Command::DisplayAvatars, "<displayavatars> ", IchatText::PrefixData, true},
    {Command::ServerName, "servername ", IchatText::Prefix, false},
    {Command::CreateRoom, "createprivate ", IchatText::PrefixData, false},
    {Command::StopFollow, "stopfollow ", IchatText::PrefixData, false},
    {Command::UserPrefs, "<userprefs> ", IchatText::Prefix, true},
};

} // namespace

std::optional<EncodedCommand> EncodeIchat(SessionContext& client, QByteArray data, Command code, const SendParam& p)
{
    VovuSession& s = client.Session();
    // Linear search from the top: the first row with this code wins, so a later row with the same
    // code would never be used.
    const auto* row = std::find_if(
        std::begin(kIchatCommands), std::end(kIchatCommands), [code](const IchatCommand& r) { return r.code == code; });
    QByteArray text = data;
    if (row != std::end(kIchatCommands)) {
        switch (row->text) {
        case IchatText::PrefixData:
            text = row->prefix + data;
            break;
        case IchatText::Prefix:
            text = row->prefix;
            break;
        case IchatText::Login:
            // The login text comes from the session's LoginId and Password, not from the data
            // argument, which is ignored for this row.
            text = "<username> " + s.LoginId + "\r\n<password> " + s.Password + "\r\n<clientversion> 2.2.2 ms";
            break;
        case IchatText::Tell:
            // Only the data is trimmed: with p.Text() "bob" and data "  hi ", the text becomes
            // "tell bob hi".
            text = row->prefix + p.Text() + ' ' + TrimBlanks(data);
            break;
        case IchatText::ParamData:
            text = p.Text() + ' ' + data;
            break;
        }
        // The login lines become one block: byte 0x01, "<begin>", CR LF, the text, CR LF, "<end>",
        // and then the CR LF added on return.
        if (row->block)
            text = "\x01<begin>\r\n" + text + "\r\n<end>";
    }
    if (code == Command::Join)
        s.RoomCaption = data;
    return EncodedCommand{text + "\r\n", CodeNumber(code)};
}
