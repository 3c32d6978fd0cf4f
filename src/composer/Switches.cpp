/*
 * Handles slash commands typed in the input box. ParseSwitch lowers the first word, splits off the
 * argument and runs the first table row whose words and protocol-kind bits both match; other words
 * go to an iVovu server as a command line, or to the emotion handoff on the other kinds. Usage
 * text and the word list are read from the same table. Define starts a web request tagged
 * "Define", and the constructor's Complete handler shows what DictionaryEntry cuts from the page.
 * RunCommandScript splits a script into statements and feeds them to RunStatement until one
 * returns false.
 */
#include "composer/Switches.h"

#include "common/Blanks.h"
#include "common/Text1252.h"
#include "composer/Away.h"
#include "composer/Composer.h"
#include "composer/ComposerHandoffs.h"
#include "composer/IdleTimer.h"
#include "display/DisplayPipeline.h"
#include "session/Connection.h"
#include "session/HttpDownload.h"
#include "session/Prompter.h"
#include "session/SendData.h"
#include "session/SessionContext.h"
#include "session/Version.h"
#include "users/RoomUserList.h"

#include <QCoreApplication>
#include <QUrl>
#include <algorithm>

namespace {

// The word before the first blank, and everything after that blank as it stands.
std::pair<QByteArray, QByteArray> SplitFirst(const QByteArray& text)
{
    // Only the first blank splits. For "bob  hi" this gives "bob" and " hi", with the second blank
    // kept, which is why callers trim the rest again before testing it.
    const qsizetype blank = text.indexOf(' ');
    if (blank < 0)
        return {text, {}};
    return {text.left(blank), text.mid(blank + 1)};
}

// A whole number 1 to 20, or 0.
int DiceCount(const QByteArray& text)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    // Text that is not a number, and values outside 1 to 20, give 0; callers treat 0 as a reason
    // to stop.
    return ok && n >= 1 && n <= 20 ? n : 0;
}

qsizetype IndexOfNoCase(const QByteArray& haystack, QByteArrayView needle, qsizetype from = 0)
{
    // Lowers copies of both sides on each call. Lowering bytes keeps the length, so the index
    // found, and from, are positions in the original text.
    return haystack.toLower().indexOf(needle.toByteArray().toLower(), from);
}

// The protocol kinds a command row applies to, as a set of bits.
constexpr unsigned Bit(ProtocolKind kind)
{
    // Each kind gets one bit from its enum value, so that value must be below the width of
    // unsigned.
    return 1u << static_cast<unsigned>(kind);
}
constexpr unsigned kYcht = Bit(ProtocolKind::Ycht);
constexpr unsigned kVcht = Bit(ProtocolKind::Vcht);
constexpr unsigned kYmsg = Bit(ProtocolKind::Ymsg);
constexpr unsigned kIvovu = Bit(ProtocolKind::Ivovu);
constexpr unsigned kRoom = kYcht | kVcht | kYmsg; // the room-chat kinds and the messenger's rooms
// ParseSwitch ignores any kind outside this set.
constexpr unsigned kEvery = kRoom | kIvovu;

// on writes onValue, off the other, anything else turns the stored value over.
void Toggle(MemIniFile& ini, const SettingKey& key, const QByteArray& arg, const char* onValue, const char* offValue)
{
    // The on and off words are matched in any case. The flip treats only a stored "1" as set: "1"
    // becomes "0", and anything else, empty included, becomes "1", whatever onValue is.
    const QByteArray a = arg.toLower();
    if (a == "on")
        ini.Write(key, onValue);
    else if (a == "off")
        ini.Write(key, offValue);
    else
        ini.Write(key, ini.Read(key) == "1" ? "0" : "1");
}

// Closes both the chat socket and the event connection.
void Disconnect(SessionContext& client)
{
    client.Connection().DisconnectSocket();
    client.Connection().CloseEventConnection();
}

} // namespace

// The switches own the downloader, which is built from the client's network access and settings.
Switches::Switches(SessionContext& client, Composer& composer)
    : client_(client), composer_(composer), web_(std::make_unique<HttpDownload>(client.Network(), client.Settings()))
{
    connect(web_.get(), &HttpDownload::Complete, this, [this](const QByteArray& page, int id) {
        // Completions carrying another tag are ignored here.
        if (web_->Tag(id) != "Define")
            return;
        const QByteArray entry = DictionaryEntry(page);
        // DictionaryEntry returns empty when it finds no "Main Entry:" or no end for it. The "no
        // entries" page gives back its own sentence, so that sentence is shown.
        if (!entry.isEmpty())
            composer_.Display().DisplayText({}, entry, MsgKind::Plain);
        else
            composer_.Display().PrintText(
                "*** The dictionary answered with a page that holds no entry this program can read.", Rgb(0, 0, 0));
    });
    // Not filtered by tag: any failed request on web_ prints this line.
    connect(web_.get(), &HttpDownload::Error, this, [this](int, const QString& description, int) {
        composer_.Display().PrintText(
            "*** The dictionary did not answer: " + Text1252::FromUnicode(description), Rgb(0, 0, 0));
    });
}

Switches::~Switches() = default;

// Every slash command in one table: its words, the kinds it applies to, what it does and its
// usage text. A word may stand in two rows for kinds that treat it differently; the first row
// whose word and kind match runs.
std::span<const Switches::SlashCommand> Switches::Commands()
{
    using S = Switches;
    using W = const QByteArray&;
    // A function-local static array, built on the first call. The pointers Find returns stay valid
    // from then on. Rows for the same word have disjoint kinds here, so for each kind at most one
    // of them matches.
    static const SlashCommand rows[] = {
        {{"roomlist"}, kRoom, [](S& x, W, W) { emit x.composer_.RoomListWanted(); }, {}},
        {{"cls"}, kRoom, [](S& x, W, W) { x.composer_.Display().MainView().Clear(); }, {"cls (clears chat screen)"}},
        {{"save"}, kRoom, [](S& x, W, W) { emit x.composer_.TranscriptWanted(); }, {}},
        {{"displaycolors"}, kRoom,
            [](S& x, W, W arg) { Toggle(x.client_.Settings(), Setting::VYPOverrideColors, arg, "0", "1"); }, {}},
        {{"smilies"}, kRoom, [](S& x, W, W arg) { Toggle(x.client_.Settings(), Setting::Smiley, arg, "1", "0"); }, {}},
        {{"avatars"}, kRoom, [](S& x, W, W arg) { x.SetAvatars(arg); }, {}},
        {{"blend"}, kRoom,
            [](S& x, W, W arg) {
                const QByteArray a = arg.toLower();
                // "on" and "off" (any case) set blending; any other argument flips the composer's
                // current blend flag.
                x.composer_.SetBlendOn(a == "on" ? true : a == "off" ? false : !x.composer_.Format().blend);
            },
            {}},
        {{"me", "emote"}, kRoom, [](S& x, W, W arg) { x.SendEmote(arg, Command::Emote); }, {}},
        // iVovu servers take an emote as their own "emote" command, without an avatar field.
        {{"me", "emote"}, kIvovu,
            [](S& x, W, W arg) {
                // Unlike SendEmote, the text is encoded as an Emote and has no avatar code after
                // it, and blank text sends nothing.
                if (!TrimBlanks(arg).isEmpty())
                    SendData(x.client_, x.composer_.EncodeOutgoingMessage(arg, Command::Emote), Command::Emote);
            },
            {}},
        {{"say"}, kRoom, [](S& x, W, W arg) { x.SendEmote(arg, Command::Talk); }, {}},
        {{"leave"}, kRoom, [](S& x, W, W) { JoinRoom(x.client_, {}); }, {}},
        {{"logoff", "logout"}, kRoom,
            [](S& x, W, W) {
                // Stops the idle timer itself before both connections close, then prints the
                // logout line.
                x.composer_.Idle().Stop();
                Disconnect(x.client_);
                x.composer_.Display().PrintText("*** You have logged out of chat ***", Rgb(0, 0, 205));
            },
            {"logoff (logs you off chat)"}},
        {{"quit", "exit"}, kRoom,
            [](S& x, W, W) {
                // Closes both connections, then asks the composer to close.
                Disconnect(x.client_);
                emit x.composer_.CloseWanted();
            },
            {"exit (unloads VesperVovu)"}},
        {{"tell"}, kRoom,
            [](S& x, W, W arg) {
                // Without a text there is nothing to send: the usage says what is missing.
                const auto [user, text] = SplitFirst(TrimBlanks(arg));
                if (user.isEmpty() || TrimBlanks(text).isEmpty())
                    x.PrintSwitchUsage("Tell");
                else
                    x.composer_.Handoffs()->SendPrivateMessage(x.client_, user, text, "Format");
            },
            {"tell (alias) (message)"}},
        {{"tell"}, kIvovu,
            [](S& x, W, W arg) {
                // This row has no usage lines, but UsageText ignores kinds, so a bad /tell here
                // still prints the room row's usage.
                const auto [user, text] = SplitFirst(TrimBlanks(arg));
                if (user.isEmpty() || TrimBlanks(text).isEmpty())
                    x.PrintSwitchUsage("Tell");
                else
                    x.composer_.Handoffs()->SendPrivateMessage(x.client_, user, text, "Format");
            },
            {}},
        {{"define"}, kEvery,
            [](S& x, W, W arg) {
                // A blank argument does nothing and prints no usage.
                if (!TrimBlanks(arg).isEmpty())
                    x.Define(TrimBlanks(arg));
            },
            {}},
        {{"macro"}, kEvery, [](S& x, W, W arg) { x.composer_.Handoffs()->RunMacro(arg); }, {}},
        {{"follow"}, kRoom,
            [](S& x, W, W arg) {
                // The alias is trimmed before it is followed; an empty one prints the Follow
                // usage.
                if (TrimBlanks(arg).isEmpty())
                    x.PrintSwitchUsage("Follow");
                else
                    x.composer_.Users().FollowUser(TrimBlanks(arg));
            },
            {"follow (alias)"}},
        {{"stopfollow"}, kRoom, [](S& x, W, W) { x.composer_.Users().StopFollow(); }, {"stopfollow (alias)"}},
        {{"version"}, kRoom, [](S& x, W, W arg) { x.ShowVersion(arg); },
            {"version (this returns version info for VesperVovu)"}},
        {{"ver"}, kRoom, [](S& x, W, W arg) { x.ShowVersion(arg); }, {}},
        // The messenger's rooms take no text commands.
        {{"ask"}, kYcht | kVcht, [](S& x, W, W arg) { SendData(x.client_, "ask " + arg, Command::CommandLine); },
            {"ask (question)"}},
        // The Yahoo! server rolls the dice itself; elsewhere the client rolls.
        {{"roll"}, kYcht,
            [](S& x, W, W arg) {
                // With no argument the server gets a bare "roll"; "/roll 6:5" sends "roll 6:5"
                // unchanged.
                SendData(x.client_, arg.isEmpty() ? QByteArray("roll") : "roll " + arg, Command::CommandLine);
            },
            {"roll [optional #dice]:[optional #sides]", "examples: /roll 6; /roll 6:5"}},
        {{"roll"}, kVcht | kYmsg | kIvovu, [](S& x, W, W arg) { x.RollDice(arg); }, {}},
        {{"time"}, kYcht | kVcht, [](S& x, W, W) { SendData(x.client_, "time", Command::CommandLine); }, {}},
        {{"think"}, kRoom,
            [](S& x, W, W arg) {
                // A text is sent as a think. Without one, a quote from PickQuote is sent, and
                // nothing is sent when it returns none.
                if (!arg.isEmpty())
                    x.composer_.sendThink(arg);
                else if (const auto quote = x.composer_.Handoffs()->PickQuote({}))
                    x.composer_.sendThink(*quote);
            },
            {"think (message)"}},
        {{"quote"}, kRoom,
            [](S& x, W, W arg) {
                if (const auto quote = x.composer_.Handoffs()->PickQuote(TrimBlanks(arg)))
                    x.composer_.sendThink(*quote);
            },
            {}},
        {{"quote"}, kIvovu,
            [](S& x, W, W arg) {
                // On iVovu the quote goes straight out as a Think command instead of through the
                // composer's think sending.
                if (const auto quote = x.composer_.Handoffs()->PickQuote(TrimBlanks(arg)))
                    SendData(x.client_, *quote, Command::Think);
            },
            {}},
        {{"goto"}, kRoom,
            [](S& x, W, W arg) {
                if (TrimBlanks(arg).isEmpty())
                    x.PrintSwitchUsage("Goto");
                else
                    x.composer_.gotoUser(TrimBlanks(arg));
            },
            {"goto (alias)"}},
        {{"help", "?"}, kRoom, [](S& x, W, W) { x.PrintSwitchUsage("help"); }, {}},
        {{"join"}, kRoom,
            [](S& x, W, W arg) {
                if (TrimBlanks(arg).isEmpty()) {
                    x.PrintSwitchUsage("Join");
                } else {
                    // The untrimmed argument is kept as the join target before the join is sent.
                    x.client_.Session().JoinTarget = arg;
                    JoinRoom(x.client_, arg);
                }
            },
            {"join (roomname)"}},
        {{"away"}, kEvery, [](S& x, W, W arg) { SetAway(x.client_, arg); }, {}},
        {{"file"}, kEvery,
            [](S& x, W, W arg) {
                // A false return from FileCommand prints the file usage lines.
                if (!x.composer_.Handoffs()->FileCommand(arg))
                    x.PrintSwitchUsage("file");
            },
            {"file send (alias) (path of the file)", "file accept (alias)", "file decline (alias)",
                "(accept and decline answer the offer of that user now waiting, or else the next one)"}},
        {{"invite"}, kRoom,
            [](S& x, W, W arg) {
                if (TrimBlanks(arg).isEmpty())
                    x.PrintSwitchUsage("Invite");
                else
                    SendData(x.client_, TrimBlanks(arg), Command::Invite);
            },
            {"invite (alias)"}},
        {{"buddy"}, kYmsg,
            [](S& x, W, W arg) {
                // Example: "add bob hi there" gives choice "add", rest "bob hi there", user "bob"
                // and message "hi there". The choice is compared upper-cased, so any case works.
                // An add sends an empty group field and the message as extra fields.
                const auto [choice, rest] = SplitFirst(TrimBlanks(arg));
                const auto [user, message] = SplitFirst(TrimBlanks(rest));
                const QByteArray upper = choice.toUpper();
                if (user.isEmpty() || (upper != "ADD" && upper != "REMOVE"))
                    x.PrintSwitchUsage("Buddy");
                else if (upper == "ADD")
                    SendData(x.client_, user, Command::AddBuddy, QList<QByteArray>{{}, message}); // the server's group
                else
                    SendData(x.client_, user, Command::RemoveBuddy);
            },
            {"buddy add (alias) [message]", "buddy remove (alias)"}},
        {{"ignore"}, kRoom,
            [](S& x, W, W arg) {
                // The argument is split without trimming, and only the first word after the choice
                // is used, so a reason is dropped. Example: "add bob rude" ignores "bob".
                const auto [choice, rest] = SplitFirst(arg);
                const QByteArray user = SplitFirst(rest).first;
                const QByteArray upper = choice.toUpper();
                // "add" alone has no blank, and "add " leaves the user empty; both print the
                // usage.
                if (!arg.contains(' ') || user.isEmpty() || (upper != "ADD" && upper != "REMOVE"))
                    x.PrintSwitchUsage("Ignore");
                else
                    x.composer_.Users().SetIgnore(user, upper == "ADD");
            },
            {"ignore add (alias) [optional Reason]", "ignore remove (alias) [optional Reason]"}},
        // The maker's server knows the moderator commands; elsewhere these words are emotions.
        {{"users"}, kVcht, [](S& x, W, W) { SendData(x.client_, {}, Command::RoomUsers); }, {}},
        {{"room", "unban", "buddy", "shout", "kill", "mute", "ban", "move"}, kVcht,
            [](S& x, W word, W arg) { SendData(x.client_, word + '\x02' + arg, Command::RoomCommand); }, {}},
        {{"system"}, kVcht, [](S& x, W, W arg) { SendData(x.client_, arg, Command::SystemCommand); }, {}},
    };
    // Returned as a span over the static array.
    return rows;
}

const Switches::SlashCommand* Switches::Find(const QByteArray& word, ProtocolKind kind)
{
    // A linear scan that returns the first matching row. Words compare exactly against the
    // lower-case table, so callers must lower the word first, as ParseSwitch does.
    for (const SlashCommand& row : Commands()) {
        if ((row.kinds & Bit(kind)) &&
            std::any_of(row.words.begin(), row.words.end(), [&](const char* w) { return word == w; }))
            return &row;
    }
    return nullptr;
}

QList<QByteArray> Switches::Words(ProtocolKind kind)
{
    // Words come out in table order, with a row's words kept together.
    QList<QByteArray> words;
    for (const SlashCommand& row : Commands()) {
        if (row.kinds & Bit(kind)) {
            for (const char* w : row.words)
                words.append(w);
        }
    }
    return words;
}

QByteArray Switches::UsageText(const QByteArray& word, const QByteArray& colorHex)
{
    // Each line starts with the same font tag. The word is lowered and matched against rows that
    // have usage lines, whatever their kinds. Example: "ROLL" finds the Ycht roll row and prints
    // its two lines, each after a tab.
    const QByteArray tag = "<font color=" + colorHex + '>';
    QByteArray out = tag + "Usage:\r\n";
    const QByteArray lower = word.toLower();
    for (const SlashCommand& row : Commands()) {
        if (row.usage.size() == 0 ||
            std::none_of(row.words.begin(), row.words.end(), [&](const char* w) { return lower == w; }))
            continue;
        for (const char* line : row.usage)
            out += tag + '\t' + line + "\r\n";
        return out;
    }
    // The fallback covers "help", unknown words and words whose rows have no usage lines.
    return out + tag + "\thelp (command)\r\n" + tag +
        "\tProvides basic help on command line switches in Vesperchat, where 'command' "
        "is one of the following keywords: ignore, ask, join, roll, think, follow, stopfollow, tell, goto,  "
        "version, cls";
}

void Switches::PrintSwitchUsage(const QByteArray& word)
{
    // The usage is drawn in the display's speech colour, passed as hex.
    composer_.Display().DisplayText(
        {}, UsageText(word, ColorToHex(composer_.Display().Colors().speech)), MsgKind::Plain);
}

void Switches::ParseSwitch(const QByteArray& line)
{
    // The first byte is dropped without being checked. Example: "/Tell bob hi" gives word "tell"
    // and arg "bob hi"; "/me" gives word "me" and an empty arg.
    const QByteArray rest = line.mid(1);
    const qsizetype blank = rest.indexOf(' ');
    const QByteArray word = TrimBlanks(blank < 0 ? rest : rest.left(blank)).toLower();
    const QByteArray arg = blank < 0 ? QByteArray() : rest.mid(blank + 1);
    const ProtocolKind kind = client_.Session().Kind;
    // Lines typed under any other kind are dropped silently.
    if (!(Bit(kind) & kEvery))
        return;
    // The typed word is passed on as well, because the moderator row sends it in the payload.
    if (const SlashCommand* row = Find(word, kind)) {
        row->run(*this, word, arg);
        return;
    }
    // Any other word goes to the iVovu server as a command line; on the other kinds it names an
    // emotion aimed at the argument.
    if (kind == ProtocolKind::Ivovu)
        SendData(client_, arg, Command::CommandLine, word);
    else
        composer_.Handoffs()->RunEmotion(word, arg);
}

// "textonly" changes only ShowGAvatar and "showall" sets both flags. Arguments are matched in any
// case, and anything else prints the syntax error.
void Switches::SetAvatars(const QByteArray& arg)
{
    MemIniFile& ini = client_.Settings();
    const QByteArray a = arg.toLower();
    if (a == "on") {
        ini.Write(Setting::ShowAvatar, "1");
    } else if (a == "off") {
        ini.Write(Setting::ShowAvatar, "0");
    } else if (a == "textonly") {
        ini.Write(Setting::ShowGAvatar, "0");
    } else if (a == "showall") {
        ini.Write(Setting::ShowGAvatar, "1");
        ini.Write(Setting::ShowAvatar, "1");
    } else {
        composer_.Display().PrintText("*** Command Syntax Error - /avatars on/off/textonly/showall", Rgb(0, 0, 0));
    }
}

void Switches::ShowVersion(const QByteArray& arg)
{
    // With no argument the version shows locally; with an alias it is sent to that user as a raw
    // private message with a CRLF added.
    if (TrimBlanks(arg).isEmpty())
        composer_.Display().DisplayText({}, BuildVersionString(), MsgKind::Plain);
    else
        composer_.Handoffs()->SendPrivateMessage(client_, TrimBlanks(arg), BuildVersionString() + "\r\n", "Raw");
}

QByteArray Switches::AvatarCode() const
{
    const MemIniFile& ini = client_.Settings();
    // The avatar number is written in upper-case hex, so 26 becomes "1A".
    const QByteArray number = QByteArray::number(ini.ReadInt(Setting::Avatar), 16).toUpper();
    // Classes 0, 1, 2 and 9 produce codes; any other class gives an empty code.
    switch (ini.ReadInt(Setting::AvatarClass)) {
    case 0:
        return "\x1b[$m";
    case 1:
        return "\x1b[^m\x1b[" + number + "m\x1b[0m";
    case 2:
        return "\x1b[#m\x1b[" + number + "m\x1b[0m";
    case 9:
        return "\x1b[!m\x1b[<" + ini.Read(Setting::CustomAvatar).toUpper() + ">m\x1b[0m";
    default:
        return {};
    }
}

// me, emote and say: the text encoded as for a private message, then the avatar code after a
// field separator.
void Switches::SendEmote(const QByteArray& text, Command code)
{
    // No emptiness check here: an empty /me still sends the separator and the avatar code.
    SendData(client_,
        composer_.EncodeOutgoingMessage(text, Command::PrivateMessage) + FieldSeparator.toByteArray() + AvatarCode(),
        code);
}

void Switches::RollDice(const QByteArray& argument)
{
    QRandomGenerator& random = composer_.Random();
    // random.bounded(sides) gives 0 to sides−1, so each value runs from 1 to sides.
    const auto values = [&](int n, int sides) {
        QList<QByteArray> out;
        for (int i = 0; i < n; ++i)
            out.append(QByteArray::number(random.bounded(sides) + 1));
        return out.join(", ");
    };
    // Each announcement passes through ReadIchatTags and is sent as an emote.
    const auto announce = [&](const QByteArray& line) {
        SendData(client_, composer_.Handoffs()->ReadIchatTags(line), Command::Emote);
    };
    const auto dice = [&](int n, int sides) {
        return "<black>rolls <b>" + QByteArray::number(n) + "</b> " + QByteArray::number(sides) +
            "-sided dice: <red><b>" + values(n, sides);
    };

    // Forms: empty rolls one six-sided die; "3" rolls three 20-sided dice; "2:8" or "2d8" rolls
    // two eight-sided dice; several words roll each group on its own line.
    const QByteArray arg = TrimBlanks(argument);
    if (arg.isEmpty()) {
        announce("<black>rolls <b>1</b> die: <red><b>" + values(1, 6));
        return;
    }
    // simplified() collapses runs of blanks, so splitting leaves no empty words.
    const QList<QByteArray> words = arg.simplified().split(' ');
    if (words.size() == 1) {
        const QByteArray& w = words.first();
        // A colon is preferred over "d". "d6" leaves an empty count, which gives 0 and no roll.
        const char at = w.contains(':') ? ':' : w.contains('d') ? 'd' : '\0';
        if (!at) {
            const int n = DiceCount(w);
            if (n)
                announce("<black>rolls <b>" + QByteArray::number(n) + "</b> die: <red><b>" + values(n, 20));
            return;
        }
        const qsizetype split = w.indexOf(at);
        const int n = DiceCount(w.left(split));
        const int sides = DiceCount(w.mid(split + 1));
        if (!n || !sides)
            return;
        // Two sides count as coins: "3:2" announces three coin tosses.
        if (sides == 2)
            announce("tosses <b>" + QByteArray::number(n) + "</b> coins: <red><b>" + values(n, 2));
        else
            announce(dice(n, sides));
        return;
    }
    for (const QByteArray& w : words) {
        const qsizetype split = w.indexOf(':');
        const int n = DiceCount(split < 0 ? w : w.left(split));
        // In the several-word form a bare number means six sides. The first bad word ends the
        // loop, but earlier groups have already been sent.
        const int sides = split < 0 ? 6 : DiceCount(w.mid(split + 1));
        if (!n || !sides)
            return;
        announce(dice(n, sides));
    }
}

void Switches::Define(const QByteArray& word)
{
    // The host comes from the version info; the path and the form-encoded query are set on top of
    // it.
    QUrl url(QString::fromLatin1(client_.VerInfo(Setting::DictionaryHost)));
    url.setPath(QStringLiteral("/cgi-bin/dictionary"));
    // The word is form-encoded, so blanks, "&" and "#" stay part of it.
    url.setQuery(
        QStringLiteral("book=Dictionary&va=") + QString::fromLatin1(word.toPercentEncoding()), QUrl::StrictMode);
    // The "Define" tag is what the Complete handler in the constructor looks for.
    web_->StartRequest(web_->CreateRequest("Define"), url, HttpCaps::Page);
}

QByteArray Switches::DictionaryEntry(const QByteArray& page)
{
    // The "no entries" sentence is returned as the entry itself, so the user sees it.
    static constexpr QByteArrayView kNone = "No entries found that match your query.";
    if (page.contains(kNone))
        return kNone.toByteArray();
    // "Main Entry:" is found in any case; the entry starts at that label.
    const qsizetype start = IndexOfNoCase(page, "Main Entry:");
    if (start < 0)
        return {};
    qsizetype end = -1;
    const char* const markers[] = {"Date:", "Etymology:", "Function:"};
    // The first marker in list order that appears anywhere after the start wins, which may not be
    // the nearest one.
    const auto marker = std::find_if(
        std::begin(markers), std::end(markers), [&](const char* m) { return IndexOfNoCase(page, m, start) >= 0; });
    if (marker != std::end(markers)) {
        // The end is the newline after the first "<br>" that follows the marker; +5 steps over
        // "<br>" and one more byte.
        const qsizetype br = page.indexOf("<br>", IndexOfNoCase(page, *marker, start) + qstrlen(*marker));
        end = br < 0 ? -1 : page.indexOf('\n', br + 5);
    } else {
        // With no marker, +11 steps over "Main Entry:" and the end is the second newline after the
        // next "<br>".
        const qsizetype br = page.indexOf("<br>", start + 11);
        const qsizetype lf = br < 0 ? -1 : page.indexOf('\n', br + 5);
        end = lf < 0 ? -1 : page.indexOf('\n', lf + 1);
    }
    if (end < 0)
        return {};
    // The entry's newlines are removed and its tags converted before entities are decoded. "&amp;"
    // is decoded last, so "&amp;lt;" becomes "&lt;" rather than "<".
    QByteArray entry = page.mid(start, end - start);
    entry.replace("\n", "");
    entry = composer_.Handoffs()->ReadIchatTags(entry);
    entry.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&amp;", "&");
    return entry;
}

void Switches::RunCommandScript(const QByteArray& script, const QByteArray& target)
{
    bool inComment = false;
    // A ";" ends a statement only when CR LF follows it.
    QList<QByteArray> statements;
    qsizetype from = 0;
    // Example: "a;\r\nb;\r\n" gives "a", "b" and a final empty piece, which is skipped below.
    for (qsizetype at = script.indexOf(";\r\n"); at >= 0; at = script.indexOf(";\r\n", from)) {
        statements.append(script.mid(from, at - from));
        from = at + 3;
    }
    statements.append(script.mid(from));

    for (const QByteArray& piece : statements) {
        QByteArray statement = piece.trimmed();
        if (statement.isEmpty())
            continue;
        // Lets the event loop run between statements, so the window keeps answering during a long
        // script.
        QCoreApplication::processEvents();
        if (!inComment && statement.startsWith("/*"))
            inComment = true;
        if (inComment) {
            const qsizetype close = statement.indexOf("*/");
            if (close < 0)
                continue;
            inComment = false;
            statement = statement.mid(close + 2);
            if (statement.size() <= 1)
                continue;
            // Then one leading CRLF after the comment is removed before the statement runs.
            if (statement.startsWith("\r\n"))
                statement.remove(0, 2);
        }
        // The first statement that returns false ends the whole script.
        if (!RunStatement(statement, target))
            return;
    }
}

// One statement of a script; false ends the script.
bool Switches::RunStatement(const QByteArray& statement, const QByteArray& target)
{
    // Statements are sorted by their leading mark: "//" for comment lines, ":" for actions, "#"
    // for directives, "/word arg" for commands with echo handled here, and anything else is sent
    // as typed. Every case but a plain comment expands variables for the target.
    ComposerHandoffs& h = *composer_.Handoffs();
    if (statement.startsWith("//")) {
        const qsizetype lf = statement.indexOf("\r\n");
        const QByteArray after = lf < 0 ? QByteArray() : statement.mid(lf + 2);
        // A comment covers only its first line; whatever follows the first CRLF runs as a
        // statement of its own, unless it is a single byte or less.
        return after.size() <= 1 || RunStatement(after, target);
    }
    if (statement.startsWith(':')) {
        composer_.SendVovuMessage(':' + h.ExpandVariables(statement.mid(1), target));
        return true;
    }
    if (statement.startsWith('#')) {
        const qsizetype blank = statement.indexOf(' ');
        // Only a word followed by a blank is lowered; a directive with no blank is compared as
        // written.
        const QByteArray word = blank < 0 ? statement.mid(1) : statement.mid(1, blank - 1).toLower();
        if (word == "beep") {
            client_.Ui().Beep();
        } else if (word != "if") {
            composer_.Display().DisplayText(
                {}, "*** Command Script Error - #" + word + " unsupported, script aborted", MsgKind::Plain);
            return false;
        }
        return true;
    }
    const qsizetype blank = statement.indexOf(' ');
    // A slash word with no argument is not treated as a command and falls through to a plain send.
    if (statement.startsWith('/') && blank > 0) {
        const QByteArray word = statement.mid(1, blank - 1).toLower();
        QByteArray arg = statement.mid(blank + 1);
        if (word == "echo") {
            // Every "%n", in any case, becomes the target. The search resumes after the inserted
            // text, so a target holding "%n" is not expanded again. Example: "hi %N!" with target
            // "bob" becomes "hi bob!" in the input box.
            qsizetype at = IndexOfNoCase(arg, "%n");
            for (; at >= 0; at = IndexOfNoCase(arg, "%n", at + target.size()))
                arg.replace(at, 2, target);
            emit composer_.InputTextWanted(h.ExpandVariables(arg, target));
            return true;
        }
        // Outside echo only a leading "%n" is replaced, and only when more text follows it.
        if (arg.size() > 2 && arg.left(2).toLower() == "%n")
            arg.replace(0, 2, target);
        composer_.SendVovuMessage('/' + word + ' ' + h.ExpandVariables(arg, target));
        return true;
    }
    // Plain text goes out as a message after variable expansion.
    composer_.SendVovuMessage(h.ExpandVariables(statement, target));
    return true;
}
