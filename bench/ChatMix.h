#pragma once
// What a busy room carries, for the flood and soak runs: by share of events, plain talk, talk with
// one or two web addresses (each unique), smileys, avatar extension tags, colours and fades,
// emotes, people coming and going, away notices and private messages. Plain lines alone would miss
// everything a real room makes the client do besides drawing text (links kept, pictures looked up,
// the user list changing, windows opening).
//
// Every line a person says starts with "line N" (N numbered by the run), so a run finds each one
// in the client's chat logs whatever markup follows it. Texts are built here, by hand, never with
// the client's code.
#include <QByteArray>
#include <QList>
#include <array>

namespace ChatMix {

enum class Kind { Plain, Links, Smileys, Avatar, Colours, Emote, JoinLeave, Away, Private };

struct Share {
    Kind kind;
    int percent;
    const char* name;
};

// Shares of events, in percent; they add up to 100.
inline constexpr std::array<Share, 9> kShares{{
    {Kind::Plain, 30, "plain talk"},
    {Kind::Links, 15, "talk with one or two web addresses"},
    {Kind::Smileys, 10, "smileys"},
    {Kind::Avatar, 5, "avatar extension tags"},
    {Kind::Colours, 10, "colours and fades"},
    {Kind::Emote, 5, "emotes"},
    {Kind::JoinLeave, 10, "joins and leaves"},
    {Kind::Away, 5, "away notices"},
    {Kind::Private, 10, "private messages to the watched user"},
}};

// The kind of event n: spread evenly, so that every stretch of 100 events holds each share.
inline Kind KindOf(qint64 n)
{
    // 37 is prime to 100: n * 37 mod 100 visits every slot once in each hundred.
    int slot = int((n * 37) % 100);
    for (const Share& s : kShares) {
        if (slot < s.percent)
            return s.kind;
        slot -= s.percent;
    }
    return Kind::Plain;
}

// Whether an event of this kind is a line somebody says (and the chat log keeps).
inline bool IsLine(Kind k)
{
    return k != Kind::JoinLeave && k != Kind::Away;
}

// The text of line n of a kind that is said (talk, emote or private message).
inline QByteArray Text(Kind kind, qint64 n)
{
    const QByteArray num = QByteArray::number(n);
    const QByteArray head = "line " + num + ' ';
    switch (kind) {
    case Kind::Links:
        return n % 2 ? head + "have a look at http://x" + num + ".example.net/page?id=" + num + " it is good"
                     : head + "two of them: https://www.example.org/" + num + "/a and http://y" + num + ".example.com/";
    case Kind::Smileys: {
        static const char* const faces[] = {":)", ":D", ";)", ":(", ":p", ":-O", "8-)", ":))", ":-/", "O:-)"};
        return head + "that is funny " + faces[n % 10] + " really " + faces[(n / 10) % 10];
    }
    case Kind::Avatar: {
        // A graphical avatar (1 to 6A hexadecimal) in the hidden extension tag, as clients add it.
        const QByteArray av = QByteArray::number(1 + n % 106, 16).toUpper();
        return "<font ext ^;" + av + ">" + head + "hello all with my picture";
    }
    case Kind::Colours:
        switch (n % 4) {
        case 0:
            return head + "\x1b[31mred \x1b[34mblue \x1b[#ff8800morange text";
        case 1:
            return "<font face=\"Arial\" size=\"12\" color=\"#3366cc\">" + head + "in a font of its own";
        case 2:
            return head + "<fade #ff0000,#00ff00,#0000ff>a fading rainbow of a line</fade>";
        default:
            return head + "<alt #ff00ff,#00ffff>alternating colours here</alt> \x1b[1mbold\x1b[x1m";
        }
    case Kind::Emote:
        return head + "waves to everybody";
    case Kind::Private:
        return head + "hi there, just you and me";
    default:
        return head + "of plain talk, about as long as a chat line is";
    }
}

// An away text now and then, else back (status 0).
inline std::pair<int, QByteArray> AwayOf(qint64 n)
{
    static const char* const texts[] = {"", "Be right back", "Busy", "Not at home", "On the phone", "Out to lunch"};
    const int pick = int(n % 6);
    return {pick == 0 ? 0 : (pick == 1 ? 1 : 10), texts[pick]};
}

} // namespace ChatMix
