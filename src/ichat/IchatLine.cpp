/*
 * Classifies one server line as a small IchatLine value without changing any state. LineReader
 * finds the line's head with IchatLineHead and tries three readings in turn. It first tries the
 * list answers, which also depend on the pending-request flags in the context, then the tag lines.
 * If neither matches, it reads the line as plain text. In plain text, people's speech is found by
 * the element styles the session collected from the "<userprefs>" colour lines. The same plain
 * reading also picks out buddy notices and server action lines, and otherwise falls back to a
 * Notice.
 */
#include "ichat/IchatLine.h"

#include "display/MarkupText.h"

#include <array>
#include <ostream>

namespace {

using Kind = IchatLineKind;

bool StartsNoCase(QByteArrayView text, QByteArrayView prefix)
{
    // A text shorter than the prefix never matches, which also keeps first() within range.
    return text.size() >= prefix.size() && text.first(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

QByteArray Name(QByteArrayView markup)
{
    // Names arrive wrapped in markup and colour codes; stripping them and trimming leaves the bare
    // name.
    return StripMarkup(markup).trimmed();
}

// The rest of a tag line: after the tag and the one character that follows it.
QByteArray AfterTag(QByteArrayView head, QByteArrayView tag)
{
    // Skips the tag and the byte after it: for "<iamignoring> bob" and the 13-byte tag, sliced(14)
    // gives "bob". A head no longer than the tag gives an empty name.
    return head.size() > tag.size() ? head.sliced(tag.size() + 1).toByteArray() : QByteArray();
}

// The text after a tag's ">".
QByteArray AfterClose(QByteArrayView head)
{
    const qsizetype close = head.indexOf('>');
    // A head without ">" gives an empty result rather than the whole line.
    return close < 0 ? QByteArray() : head.sliced(close + 1).toByteArray();
}

// "<name>" or "<name " at the start: the tag itself, not a longer one ("<user" is not "<username>").
bool IsTag(QByteArrayView head, QByteArrayView name)
{
    // There must be at least one byte after "<name", so that the read of the next byte stays in
    // range.
    if (head.size() <= name.size() + 1 || head[0] != '<' || !head.sliced(1).startsWith(name))
        return false;
    // For "<username> x" tested against "user", the byte after "<user" is 'n', so the line is not
    // taken as the user tag.
    const char next = head[name.size() + 1];
    return next == '>' || next == ' ';
}

// Tags with nothing to do, compared without case.
constexpr const char* kQuietTags[] = {
    "<begin>", "<end>", "<avatarsettings", "<email", "<homepage", "<gender", "<description", "<loadurl", "<roomtype"};

// Holds a view of the line and a reference to the context. Both must outlive the reader, which
// ReadIchatLine ensures by using it within one expression.
class LineReader {
public:
    LineReader(QByteArrayView line, const IchatLineContext& c) : line_(line), c_(c) { }

    IchatLine Read()
    {
        // Lines under two bytes, empty lines included, give Nothing.
        if (line_.size() < 2)
            return {};
        // Only the head is searched for tags and list markers; Plain still receives the whole
        // line, with its leading colour codes.
        const QByteArrayView head = line_.sliced(IchatLineHead(line_));
        if (auto answer = ListAnswer(head))
            return *answer;
        if (auto tagged = TagLine(head))
            return *tagged;
        return Plain(line_.toByteArray());
    }

private:
    std::optional<IchatLine> ListAnswer(QByteArrayView head) const
    {
        static constexpr QByteArrayView kServerName = "<b>You are on the ROOMS server</b>: ";
        if (head.startsWith(kServerName))
            return IchatLine{Kind::ServerName, {}, head.sliced(kServerName.size()).trimmed().toByteArray()};
        // The room-list heading and the users answer count only while listPending is set. Without
        // it, the same text falls through to the plain reading.
        if (c_.listPending && head.startsWith("<b>List of all rooms</b>: "))
            return IchatLine{Kind::RoomListHead, {}, {}};
        for (QByteArrayView marker : {QByteArrayView("<b>Logged in now</b>: "), QByteArrayView("<b>Logged in</b>: ")}) {
            if (c_.listPending && head.startsWith(marker))
                return IchatLine{Kind::UsersAnswer, {}, Name(head.sliced(marker.size()))};
        }
        static constexpr QByteArrayView kBuddies = "The following users are on your buddy list:";
        if (c_.buddyPending && head.startsWith(kBuddies))
            return IchatLine{Kind::BuddyListAnswer, {}, head.sliced(kBuddies.size()).trimmed().toByteArray()};
        return std::nullopt;
    }

    std::optional<IchatLine> TagLine(QByteArrayView head) const
    {
        if (StartsNoCase(head, "<serverversion>"))
            return IchatLine{Kind::ServerVersion, {}, head.sliced(15).trimmed().toByteArray()};
        for (const char* tag : kQuietTags)
            if (StartsNoCase(head, tag))
                return IchatLine{};
        if (StartsNoCase(head, "<newroom>"))
            return IchatLine{Kind::NewRoom, {}, head.sliced(9).trimmed().toByteArray()};
        if (StartsNoCase(head, "<error> Invalid Logon"))
            return IchatLine{Kind::InvalidLogon, {}, {}};
        for (const char* quiet : {"<nolongerfollowing", "<exit", "You tell ", "<loadframe"})
            if (StartsNoCase(head, quiet))
                return IchatLine{};
        if (StartsNoCase(head, "<userprefs>"))
            return IchatLine{Kind::UserPrefs, {}, {}};

        // Element colour and effect lines are read only once the first "<userprefs>" has set
        // styles.ready. For example, "<say-message color> red" gives ElementColor with the name
        // "say-message" and the text "red".
        if (c_.styles.ready && head.startsWith('<')) {
            for (const char* element : kIchatElements) {
                const QByteArray color = '<' + QByteArray(element) + " color>";
                const QByteArray effect = '<' + QByteArray(element) + " effect>";
                if (head.startsWith(color))
                    return IchatLine{Kind::ElementColor, element, head.sliced(color.size()).trimmed().toByteArray()};
                if (head.startsWith(effect))
                    return IchatLine{Kind::ElementEffect, element, head.sliced(effect.size()).trimmed().toByteArray()};
            }
        }
        if (head.startsWith("<iamfollowing>"))
            return IchatLine{Kind::Following, AfterTag(head, "<iamfollowing>").trimmed(), {}};
        if (head.startsWith("<iamignoring>"))
            return IchatLine{Kind::Ignoring, AfterTag(head, "<iamignoring>").trimmed(), {}};
        if (head.startsWith("<stoppedignoring>"))
            return IchatLine{Kind::StoppedIgnoring, AfterTag(head, "<stoppedignoring>").trimmed(), {}};
        // IsTag keeps "<username>" from being read as "<user>".
        if (IsTag(head, "user"))
            return IchatLine{Kind::User, AfterClose(head).trimmed(), {}};
        if (IsTag(head, "say") || IsTag(head, "emote") || IsTag(head, "tell"))
            return Plain(AfterClose(head));
        if (IsTag(head, "enter"))
            return IchatLine{Kind::Enter, AfterClose(head).trimmed(), {}};
        if (IsTag(head, "leave"))
            return IchatLine{Kind::Leave, AfterClose(head).trimmed(), {}};
        // No match lets Read treat any other "<" line as plain text.
        return std::nullopt;
    }

    IchatLine Plain(QByteArray line) const
    {
        static constexpr QByteArrayView kOpenEnd = "\x1b[0;m\"";
        // A trailing reset code before the closing quote is removed, so the line ends with the
        // bare quote.
        if (line.endsWith(kOpenEnd)) {
            line.chop(kOpenEnd.size());
            line.append('"');
        }
        // Each 0x0e byte becomes CR LF.
        line.replace('\x0e', "\r\n");

        const IchatStyles& st = c_.styles;
        // An element the server has not announced yet has an empty style, which disables its
        // marker below.
        const QByteArray say = st.Of("say-message");
        const QByteArray tell = st.Of("tell-message");
        const QByteArray emote = st.Of("emote-message");
        const QByteArray enter = st.Of("enter-message");
        const QByteArray leave = st.Of("leave-message");
        const QByteArray shout = st.Of("shout-message");

        // Each kind of text by its marker; the marker that comes first is the server's.
        struct Marker {
            Kind kind;
            QByteArray text;
            bool own = false; // "You say": the speaker is the user
        };
        // Each marker is fixed wording combined with the element's style code. For example, with
        // say style S, a line "bob says, \"S hi" matches the Say marker "says, \"S", and the name
        // is read from "bob " before it.
        const std::array<Marker, 7> markers{{
            {Kind::Entry, enter.isEmpty() ? QByteArray() : enter + "enters."},
            {Kind::Departure, leave.isEmpty() ? QByteArray() : leave + "leaves"},
            {Kind::Say, say.isEmpty() ? QByteArray() : "says, \"" + say},
            {Kind::Say, say.isEmpty() ? QByteArray() : "You say, \"" + say, true},
            {Kind::Tell, tell.isEmpty() ? QByteArray() : "tells you, \"" + tell},
            {Kind::Emote, emote.isEmpty() ? QByteArray() : ' ' + emote},
            {Kind::Shout, shout.isEmpty() ? QByteArray() : "shouts, \"" + shout},
        }};
        const Marker* first = nullptr;
        qsizetype firstAt = -1;
        for (const Marker& m : markers) {
            if (m.text.isEmpty())
                continue;
            const qsizetype at = line.indexOf(m.text);
            // The earliest position wins. On a tie the earlier array entry stays, because only a
            // strictly smaller position replaces the current choice.
            if (at >= 0 && (firstAt < 0 || at < firstAt)) {
                first = &m;
                firstAt = at;
            }
        }
        if (first) {
            // For "You say" the speaker is the user's alias, not the text before the marker.
            const QByteArray name = first->own ? c_.alias.toByteArray() : Name(QByteArrayView(line).first(firstAt));
            const QByteArray rest = line.sliced(firstAt + first->text.size());
            // An empty name, as when a marker starts the line, skips the speech kinds and falls
            // through to the checks below.
            if (!name.isEmpty()) {
                switch (first->kind) {
                case Kind::Entry:
                case Kind::Departure:
                    return {first->kind, name, {}};
                case Kind::Say:
                case Kind::Tell:
                    // The quote taken in by the marker is put back, so Say and Tell text starts
                    // with a quote. For a tell, ProcessIncomingIM strips the quote pair again.
                    return {first->kind, name, '"' + rest};
                case Kind::Shout:
                    // The whole line is kept because the session shows a shout as the server wrote
                    // it.
                    return {Kind::Shout, name, line};
                default:
                    // Only Emote reaches the default branch.
                    return {Kind::Emote, name, rest};
                }
            }
        }

        const QByteArrayView head = QByteArrayView(line).sliced(IchatLineHead(line));
        static constexpr QByteArrayView kBuddy = "Your buddy ";
        if (head.startsWith(kBuddy)) {
            const QByteArrayView after = head.sliced(kBuddy.size());
            // The buddy's name ends at the first reset code, or failing that at the first space.
            qsizetype end = after.indexOf("\x1b[0;m");
            if (end < 0)
                end = after.indexOf(' ');
            const QByteArray name = Name(end < 0 ? after : after.first(end));
            if (!name.isEmpty())
                return {after.contains(" has just logged off.") ? Kind::BuddyOffline : Kind::BuddyOnline, name, {}};
        }

        const QByteArray user = st.Of("username");
        // A line starting with the username style is a server action line. Without the emote style
        // after the name, it is Dropped.
        if (!user.isEmpty() && line.startsWith(user)) {
            if (emote.isEmpty() || line.indexOf(emote, user.size()) < 0)
                return {Kind::Dropped, {}, {}};
            // The two style codes become opening and closing bold markup, coloured with the user's
            // own name and emote colours from the context.
            line.replace(user, "<b>\x1b[#" + c_.userNameColor.toByteArray() + 'm');
            line.replace(emote, "</b>\x1b[#" + c_.emoteColor.toByteArray() + 'm');
        }
        return {Kind::Notice, {}, line};
    }

    QByteArrayView line_;
    const IchatLineContext& c_;
};

} // namespace

// For "\x1b[1;33m  <user> bob", the escape ends at 'm' (index 6), the blanks at 7 and 8 are
// skipped, and 9 is returned.
qsizetype IchatLineHead(QByteArrayView line)
{
    qsizetype i = 0;
    while (i < line.size()) {
        const auto c = static_cast<quint8>(line[i]);
        if (c == 0x1b && i + 1 < line.size() && line[i + 1] == '[') {
            const qsizetype m = line.indexOf('m', i + 2);
            // Only a short colour code: a long run without "m" is text.
            if (m < 0 || m - i > 16)
                return i;
            i = m + 1;
        } else if (c <= 0x20) {
            ++i;
        } else {
            return i;
        }
    }
    // A line of only blanks and codes returns its size, giving an empty head.
    return i;
}

IchatLine ReadIchatLine(QByteArrayView line, const IchatLineContext& context)
{
    return LineReader(line, context).Read();
}

QList<QByteArray> ReadIchatNameList(QByteArrayView text)
{
    QList<QByteArray> names;
    QByteArray all = text.toByteArray();
    const qsizetype lastAnd = all.lastIndexOf(" and ");
    // Only the last " and " becomes ", ", so "a, b and c" gives a, b and c as three names.
    if (lastAnd >= 0)
        all.replace(lastAnd, 5, ", ");
    for (const QByteArray& part : all.split(',')) {
        const QByteArray name = part.trimmed();
        // Empty parts from doubled or trailing commas are skipped.
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

void PrintTo(const IchatLine& line, std::ostream* os)
{
    *os << "{kind " << static_cast<int>(line.kind) << ", name \"" << line.name.toStdString() << "\", text \""
        << line.text.toStdString() << "\"}";
}
