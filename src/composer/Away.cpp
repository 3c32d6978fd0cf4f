/*
 * Handles the user's own away state. A typed away command writes the AwayState setting and sends
 * the status, and a menu choice sends it, first asking for a message for code 10. CheckifIsAway
 * reads the setting to decide who gets the auto-reply. In Ymsg sessions outside messenger mode,
 * the room sees an emote before each menu status.
 */
#include "composer/Away.h"

#include "common/Text1252.h"
#include "composer/Composer.h"
#include "composer/ComposerHandoffs.h"
#include "session/Prompter.h"
#include "session/SendData.h"
#include "session/SessionContext.h"

namespace {

constexpr const char* kCaptions[] = {
    "I'm Available",
    "Be Right Back",
    "Busy",
    "Not at home",
    "Not at my desk",
    "Not in the office",
    "On the phone",
    "On vacation",
    "Out to lunch",
    "Stepped out",
    "Custom Message",
    "",
    "Invisible",
};

// The web-style messenger room hears of the change as an emote; then the status goes out.
void SendAwayState(SessionContext& client, int code, const QByteArray& message)
{
    const VovuSession& s = client.Session();
    // Codes 11 and 12, and any code outside 0 to 12, send no emote, only the status.
    if (s.Is(ProtocolKind::Ymsg) && !s.MessengerMode) {
        if (code == 0)
            SendData(client, "is back", Command::Emote);
        else if (code >= 1 && code <= 9)
            SendData(client, "is away (" + AwayCaption(code) + ')', Command::Emote);
        else if (code == 10)
            SendData(client, "is away (" + message + ')', Command::Emote);
    }
    SendData(client, QByteArray::number(code), Command::Away, code == 10 ? SendParam(message) : SendParam());
}

} // namespace

QByteArray AwayCaption(int code)
{
    return code >= 0 && code <= 12 ? QByteArray(kCaptions[code]) : QByteArray();
}

void SetAway(SessionContext& client, const QByteArray& argument)
{
    MemIniFile& ini = client.Settings();
    const QByteArray arg = argument.trimmed();
    if (arg.isEmpty())
        return;
    // "on" sends the stored away message as custom text (code 10); "off" sends code 0.
    if (arg.toLower() == "on") {
        ini.Write(Setting::AwayState, "1");
        SendData(client, "10", Command::Away, ini.Read(Setting::AwayMessage));
    } else if (arg.toLower() == "off") {
        ini.Write(Setting::AwayState, "0");
        SendData(client, "0", Command::Away);
    } else {
        // Any other argument is itself the custom message, and AwayState is left as it was.
        SendData(client, "10", Command::Away, arg);
    }
}

void ChooseAwayState(SessionContext& client, Composer& composer, int code)
{
    // Coming back (code 0) empties the replied set held by the composer's hand-offs.
    if (code == 0)
        composer.Handoffs()->ClearRepliedSet();
    if (code != 10) {
        SendAwayState(client, code, {});
        return;
    }
    client.Ui().AskText(QStringLiteral("Custom Away"), QStringLiteral("Enter custom away message"),
        Text1252::ToUnicode(client.Settings().Read(Setting::AwayMessage)), [&client](const QString& message) {
            if (!message.isEmpty())
                SendAwayState(client, 10, Text1252::FromUnicode(message));
        });
}

bool CheckifIsAway(const MemIniFile& settings, Composer& composer, const QByteArray& sender)
{
    // AwayState 0 means not away. A value of 2 means away only for senders who are not friends,
    // and an empty sender counts as one of them. Any other value means away.
    switch (settings.ReadInt(Setting::AwayState)) {
    case 0:
        return false;
    case 2:
        return sender.isEmpty() || !composer.Handoffs()->IsFriend(sender);
    default:
        return true;
    }
}
