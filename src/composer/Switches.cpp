#include "composer/Switches.h"

#include "common/Blanks.h"
#include "display/DisplayPipeline.h"
#include "users/RoomUserList.h"
#include "composer/Away.h"
#include "composer/Composer.h"
#include "composer/ComposerHandoffs.h"
#include "session/Connection.h"
#include "session/HttpDownload.h"
#include "composer/IdleTimer.h"
#include "session/Prompter.h"
#include "session/SendData.h"
#include "session/Version.h"
#include "session/SessionContext.h"

#include <QCoreApplication>
#include <QUrl>

namespace {

// The word before the first blank, and everything after that blank as it stands.
std::pair<QByteArray, QByteArray> SplitFirst(const QByteArray& text)
{
    const qsizetype blank = text.indexOf(' ');
    if (blank < 0)
        return {text, {}};
    return {text.left(blank), text.mid(blank + 1)};
}

bool IsOneOf(const QByteArray& word, std::initializer_list<const char*> words)
{
    return std::any_of(words.begin(), words.end(), [&](const char* w) { return word == w; });
}

// A whole number 1 to 20, or 0.
int DiceCount(const QByteArray& text)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok && n >= 1 && n <= 20 ? n : 0;
}

qsizetype IndexOfNoCase(const QByteArray& haystack, QByteArrayView needle, qsizetype from = 0)
{
    return haystack.toLower().indexOf(needle.toByteArray().toLower(), from);
}

struct Usage {
    std::initializer_list<const char*> words;
    std::initializer_list<const char*> lines;
};

const Usage kUsages[] = {
    {{"ignore"}, {"ignore add (alias) [optional Reason]", "ignore remove (alias) [optional Reason]"}},
    {{"ask"}, {"ask (question)"}},
    {{"logoff", "logout"}, {"logoff (logs you off chat)"}},
    {{"exit", "quit"}, {"exit (unloads VesperVovu)"}},
    {{"invite"}, {"invite (alias)"}},
    {{"join"}, {"join (roomname)"}},
    {{"roll"}, {"roll [optional #dice]:[optional #sides]", "examples: /roll 6; /roll 6:5"}},
    {{"think"}, {"think (message)"}},
    {{"cls"}, {"cls (clears chat screen)"}},
    {{"version"}, {"version (this returns version info for VesperVovu)"}},
    {{"follow"}, {"follow (alias)"}},
    {{"stopfollow"}, {"stopfollow (alias)"}},
    {{"tell"}, {"tell (alias) (message)"}},
    {{"goto"}, {"goto (alias)"}},
};

}  // namespace

Switches::Switches(SessionContext& client, Composer& composer)
    : client_(client), composer_(composer), web_(std::make_unique<HttpDownload>(client))
{
    connect(web_.get(), &HttpDownload::Complete, this, [this](const QByteArray& page, int id) {
        if (web_->Tag(id) != "Define")
            return;
        const QByteArray entry = DictionaryEntry(page);
        if (!entry.isEmpty())
            composer_.Display().DisplayText({}, {}, entry, MsgKind::Plain);
    });
}

Switches::~Switches() = default;

QByteArray Switches::UsageText(const QByteArray& word, const QByteArray& colorHex)
{
    const QByteArray tag = "<font color=" + colorHex + '>';
    QByteArray out = tag + "Usage:\r\n";
    const QByteArray lower = word.toLower();
    for (const Usage& u : kUsages) {
        if (!IsOneOf(lower, u.words))
            continue;
        for (const char* line : u.lines)
            out += tag + '\t' + line + "\r\n";
        return out;
    }
    return out + tag + "\thelp (command)\r\n" + tag +
           "\tProvides basic help on command line switches in Vesperchat, where 'command' "
           "is one of the following keywords: ignore, ask, join, roll, think, follow, stopfollow, tell, goto,  "
           "version, cls";
}

void Switches::PrintSwitchUsage(const QByteArray& word)
{
    composer_.Display().DisplayText({}, {}, UsageText(word, ColorToHex(composer_.Display().Colors().speech)),
                                  MsgKind::Plain);
}

void Switches::ParseSwitch(const QByteArray& line)
{
    const QByteArray rest = line.mid(1);
    const qsizetype blank = rest.indexOf(' ');
    const QByteArray word = TrimBlanks(blank < 0 ? rest : rest.left(blank)).toLower();
    const QByteArray arg = blank < 0 ? QByteArray() : rest.mid(blank + 1);
    const VovuSession& s = client_.Session();
    if (s.Is(ProtocolKind::Ivovu)) {
        IchatCommand(word, arg);
        return;
    }
    if (!s.IsRoomChat() && !s.Is(ProtocolKind::Ymsg))
        return;
    if (RoomChatCommand(word, arg))
        return;
    // Any other word names an emotion aimed at the argument.
    composer_.Handoffs().RunEmotion(word, arg);
}

// One command of the room-chat kinds; false for a word that is none of them.
bool Switches::RoomChatCommand(const QByteArray& word, const QByteArray& arg)
{
    VovuSession& s = client_.Session();
    MemIniFile& ini = client_.Settings();
    ComposerHandoffs& h = composer_.Handoffs();
    const bool vcht = s.Is(ProtocolKind::Vcht);
    // on writes onValue, off the other, anything else turns the stored value over.
    const auto toggle = [&](const SettingKey& key, const char* onValue, const char* offValue) {
        const QByteArray a = arg.toLower();
        if (a == "on")
            ini.Write(key, onValue);
        else if (a == "off")
            ini.Write(key, offValue);
        else
            ini.Write(key, ini.Read(key) == "1" ? "0" : "1");
    };

    if (word == "roomlist") {
        if (vcht)
            h.OpenVchtRoomList();
        else
            h.OpenRoomList();
    } else if (word == "cls") {
        composer_.Display().MainView().Clear();
    } else if (word == "save") {
        h.SaveTranscript();
    } else if (word == "displaycolors") {
        toggle(Setting::VYPOverrideColors, "0", "1");
    } else if (word == "smilies") {
        toggle(Setting::Smiley, "1", "0");
    } else if (word == "avatars") {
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
    } else if (word == "blend") {
        const QByteArray a = arg.toLower();
        composer_.SetBlendOn(a == "on" ? true : a == "off" ? false : !composer_.Format().blend);
    } else if (word == "me" || word == "emote") {
        SendEmote(arg, 67);
    } else if (word == "leave") {
        JoinRoom(client_, {});
    } else if (word == "logoff" || word == "logout") {
        composer_.Idle().Stop();
        client_.Connection().DisconnectSocket();
        client_.Connection().CloseEventConnection();
        composer_.Display().PrintText("*** You have logged out of chat ***", Rgb(0, 0, 205));
    } else if (word == "quit" || word == "exit") {
        client_.Connection().DisconnectSocket();
        client_.Connection().CloseEventConnection();
        h.CloseChatWindow();
    } else if (word == "tell") {
        const auto [user, text] = SplitFirst(TrimBlanks(arg));
        if (user.isEmpty())
            PrintSwitchUsage("Tell");
        else
            h.SendPrivateMessage(client_, user, text, "Format");
    } else if (word == "say") {
        SendEmote(arg, 65);
    } else if (word == "define") {
        if (!TrimBlanks(arg).isEmpty())
            Define(TrimBlanks(arg));
    } else if (word == "macro") {
        h.RunMacro(arg);
    } else if (word == "follow") {
        if (TrimBlanks(arg).isEmpty())
            PrintSwitchUsage("Follow");
        else
            composer_.Users().FollowUser(TrimBlanks(arg));
    } else if (word == "stopfollow") {
        composer_.Users().StopFollow();
    } else if (word == "ver" || word == "version") {
        if (TrimBlanks(arg).isEmpty())
            composer_.Display().DisplayText({}, {}, BuildVersionString(), MsgKind::Plain);
        else
            h.SendPrivateMessage(client_, TrimBlanks(arg), BuildVersionString() + "\r\n", "Raw");
    } else if (word == "ask") {
        SendData(client_, "ask " + arg, 113);
    } else if (word == "roll") {
        if (s.Is(ProtocolKind::Ycht))
            SendData(client_, arg.isEmpty() ? QByteArray("roll") : "roll " + arg, 113);
        else
            RollDice(arg);
    } else if (word == "time") {
        SendData(client_, "time", 113);
    } else if (word == "think" || word == "quote") {
        const bool think = word == "think";
        if (think && !arg.isEmpty()) {
            composer_.sendThink(arg);
        } else if (const auto quote = h.PickQuote(think ? QByteArray() : TrimBlanks(arg))) {
            composer_.sendThink(*quote);
        }
    } else if (word == "goto") {
        if (TrimBlanks(arg).isEmpty())
            PrintSwitchUsage("Goto");
        else
            composer_.gotoUser(TrimBlanks(arg));
    } else if (word == "help" || word == "?") {
        PrintSwitchUsage("help");
    } else if (word == "join") {
        if (TrimBlanks(arg).isEmpty()) {
            PrintSwitchUsage("Join");
        } else {
            s.JoinTarget = arg;
            JoinRoom(client_, arg);
        }
    } else if (word == "away") {
        SetAway(client_, arg);
    } else if (word == "invite") {
        if (TrimBlanks(arg).isEmpty())
            PrintSwitchUsage("Invite");
        else
            SendData(client_, TrimBlanks(arg), 23);
    } else if (word == "ignore") {
        const auto [choice, rest] = SplitFirst(arg);
        const QByteArray user = SplitFirst(rest).first;
        const QByteArray upper = choice.toUpper();
        if (!arg.contains(' ') || user.isEmpty() || (upper != "ADD" && upper != "REMOVE"))
            PrintSwitchUsage("Ignore");
        else
            composer_.Users().SetIgnore(user, upper == "ADD");
    } else if (vcht && word == "users") {
        SendData(client_, {}, 200);
    } else if (vcht && IsOneOf(word, {"room", "unban", "buddy", "shout", "kill", "mute", "ban", "move"})) {
        SendData(client_, word + '\x02' + arg, 203);
    } else if (vcht && word == "system") {
        SendData(client_, arg, 210);
    } else {
        return false;
    }
    return true;
}

void Switches::IchatCommand(const QByteArray& word, const QByteArray& arg)
{
    ComposerHandoffs& h = composer_.Handoffs();
    if (word == "define") {
        if (!TrimBlanks(arg).isEmpty())
            Define(TrimBlanks(arg));
    } else if (word == "roll") {
        RollDice(arg);
    } else if (word == "quote") {
        if (const auto quote = h.PickQuote(TrimBlanks(arg)))
            SendData(client_, *quote, 199);
    } else if (word == "macro") {
        h.RunMacro(arg);
    } else if (word == "tell") {
        const auto [user, text] = SplitFirst(TrimBlanks(arg));
        if (!user.isEmpty())
            h.SendPrivateMessage(client_, user, text, "Format");
    } else {
        SendData(client_, arg, 113, word);
    }
}

QByteArray Switches::AvatarCode() const
{
    const MemIniFile& ini = client_.Settings();
    const QByteArray number = QByteArray::number(ini.ReadInt(Setting::Avatar), 16).toUpper();
    switch (ini.ReadInt(Setting::AvatarClass)) {
    case 0: return "\x1b[$m";
    case 1: return "\x1b[^m\x1b[" + number + "m\x1b[0m";
    case 2: return "\x1b[#m\x1b[" + number + "m\x1b[0m";
    case 9: return "\x1b[!m\x1b[<" + ini.Read(Setting::CustomAvatar).toUpper() + ">m\x1b[0m";
    default: return {};
    }
}

// me, emote and say: the text encoded as for a private message, then the avatar code after a
// field separator.
void Switches::SendEmote(const QByteArray& text, int code)
{
    SendData(client_, composer_.EncodeOutgoingMessage(text, 69) + FieldSeparator.toByteArray() + AvatarCode(), code);
}

void Switches::RollDice(const QByteArray& argument)
{
    QRandomGenerator& random = composer_.Random();
    const auto values = [&](int n, int sides) {
        QList<QByteArray> out;
        for (int i = 0; i < n; ++i)
            out.append(QByteArray::number(random.bounded(sides) + 1));
        return out.join(", ");
    };
    const auto announce = [&](const QByteArray& line) {
        SendData(client_, composer_.Handoffs().ReadIchatTags(line), 67);
    };
    const auto dice = [&](int n, int sides) {
        return "<black>rolls <b>" + QByteArray::number(n) + "</b> " + QByteArray::number(sides) +
               "-sided dice: <red><b>" + values(n, sides);
    };

    const QByteArray arg = TrimBlanks(argument);
    if (arg.isEmpty()) {
        announce("<black>rolls <b>1</b> die: <red><b>" + values(1, 6));
        return;
    }
    const QList<QByteArray> words = arg.simplified().split(' ');
    if (words.size() == 1) {
        const QByteArray& w = words.first();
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
        if (sides == 2)
            announce("tosses <b>" + QByteArray::number(n) + "</b> coins: <red><b>" + values(n, 2));
        else
            announce(dice(n, sides));
        return;
    }
    for (const QByteArray& w : words) {
        const qsizetype split = w.indexOf(':');
        const int n = DiceCount(split < 0 ? w : w.left(split));
        const int sides = split < 0 ? 6 : DiceCount(w.mid(split + 1));
        if (!n || !sides)
            return;
        announce(dice(n, sides));
    }
}

void Switches::Define(const QByteArray& word)
{
    QUrl url(QString::fromLatin1(client_.VerInfo(Setting::DictionaryHost)));
    url.setPath(QStringLiteral("/cgi-bin/dictionary"));
    // The word is form-encoded, so blanks, "&" and "#" stay part of it.
    url.setQuery(QStringLiteral("book=Dictionary&va=") +
                 QString::fromLatin1(word.toPercentEncoding()), QUrl::StrictMode);
    web_->StartRequest(web_->CreateRequest("Define"), url);
}

QByteArray Switches::DictionaryEntry(const QByteArray& page)
{
    static constexpr QByteArrayView kNone = "No entries found that match your query.";
    if (page.contains(kNone))
        return kNone.toByteArray();
    const qsizetype start = IndexOfNoCase(page, "Main Entry:");
    if (start < 0)
        return {};
    qsizetype end = -1;
    const char* const markers[] = {"Date:", "Etymology:", "Function:"};
    const auto marker = std::find_if(std::begin(markers), std::end(markers),
                                     [&](const char* m) { return IndexOfNoCase(page, m, start) >= 0; });
    if (marker != std::end(markers)) {
        const qsizetype br = page.indexOf("<br>", IndexOfNoCase(page, *marker, start) + qstrlen(*marker));
        end = br < 0 ? -1 : page.indexOf('\n', br + 5);
    } else {
        const qsizetype br = page.indexOf("<br>", start + 11);
        const qsizetype lf = br < 0 ? -1 : page.indexOf('\n', br + 5);
        end = lf < 0 ? -1 : page.indexOf('\n', lf + 1);
    }
    if (end < 0)
        return {};
    QByteArray entry = page.mid(start, end - start);
    entry.replace("\n", "");
    entry = composer_.Handoffs().ReadIchatTags(entry);
    entry.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&amp;", "&");
    return entry;
}

void Switches::RunCommandScript(const QByteArray& script, const QByteArray& target)
{
    bool inComment = false;
    // A ";" ends a statement only when CR LF follows it.
    QList<QByteArray> statements;
    qsizetype from = 0;
    for (qsizetype at = script.indexOf(";\r\n"); at >= 0; at = script.indexOf(";\r\n", from)) {
        statements.append(script.mid(from, at - from));
        from = at + 3;
    }
    statements.append(script.mid(from));

    for (const QByteArray& piece : statements) {
        QByteArray statement = piece.trimmed();
        if (statement.isEmpty())
            continue;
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
            if (statement.startsWith("\r\n"))
                statement.remove(0, 2);
        }
        if (!RunStatement(statement, target))
            return;
    }
}

// One statement of a script; false ends the script.
bool Switches::RunStatement(const QByteArray& statement, const QByteArray& target)
{
    ComposerHandoffs& h = composer_.Handoffs();
    if (statement.startsWith("//")) {
        const qsizetype lf = statement.indexOf("\r\n");
        const QByteArray after = lf < 0 ? QByteArray() : statement.mid(lf + 2);
        return after.size() <= 1 || RunStatement(after, target);
    }
    if (statement.startsWith(':')) {
        composer_.SendVovuMessage(':' + h.ExpandVariables(statement.mid(1), target), 65);
        return true;
    }
    if (statement.startsWith('#')) {
        const qsizetype blank = statement.indexOf(' ');
        const QByteArray word = blank < 0 ? statement.mid(1) : statement.mid(1, blank - 1).toLower();
        if (word == "beep") {
            client_.Ui().Beep();
        } else if (word != "if") {
            composer_.Display().DisplayText({}, {},
                                          "*** Command Script Error - #" + word + " unsupported, script aborted",
                                          MsgKind::Plain);
            return false;
        }
        return true;
    }
    const qsizetype blank = statement.indexOf(' ');
    if (statement.startsWith('/') && blank > 0) {
        const QByteArray word = statement.mid(1, blank - 1).toLower();
        QByteArray arg = statement.mid(blank + 1);
        if (word == "echo") {
            qsizetype at = IndexOfNoCase(arg, "%n");
            for (; at >= 0; at = IndexOfNoCase(arg, "%n", at + target.size()))
                arg.replace(at, 2, target);
            h.SetInputText(h.ExpandVariables(arg, target));
            return true;
        }
        if (arg.size() > 2 && arg.left(2).toLower() == "%n")
            arg.replace(0, 2, target);
        composer_.SendVovuMessage('/' + word + ' ' + h.ExpandVariables(arg, target), 65);
        return true;
    }
    composer_.SendVovuMessage(h.ExpandVariables(statement, target), 65);
    return true;
}
