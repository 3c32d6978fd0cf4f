/*
 * Expands chat variables and sends emotes. ExpandMessageVariables walks the text once, replacing
 * "%" and "@" variables with values read from an ExpansionContext. CurrentExpansionContext fills
 * that context from the live session, settings, display and user list, and the Composer overload
 * joins the two. EmoteSender's EmoteMarkup removes a leading colon, can strip markup and expands
 * variables against the stored target. SendEmoteText then converts the result for iVovu and UTF-8
 * sessions, sends it as an emote and clears the target.
 */
#include "composer/TextExpansion.h"

#include "composer/Composer.h"
#include "display/DisplayPipeline.h"
#include "display/MarkupCodes.h"
#include "display/MarkupText.h"
#include "session/SendData.h"
#include "session/SessionContext.h"
#include "users/RoomUserList.h"
#include "wire/Utf8Latin.h"

#include <QLocale>
#include <QRandomGenerator>
#include <cmath>

namespace {

bool At(QByteArrayView text, qsizetype pos, QByteArrayView word)
{
    // The length check comes first, so a name near the end of the text is never sliced past its
    // end; the comparison ignores case.
    return text.size() - pos >= word.size() && text.sliced(pos, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

QByteArray Latin(const QString& s)
{
    return s.toLatin1();
}

} // namespace

QByteArray ExpandMessageVariables(QByteArrayView text, QByteArrayView target, bool plain, const ExpansionContext& c)
{
    const QLocale locale = QLocale::system();
    // Longer names first where one begins another ("%s[" before "%s").
    struct Variable {
        QByteArrayView name;
        std::function<QByteArray()> value;
    };
    // Values are computed only when their name matches. The first name in array order that matches
    // at a position wins.
    const Variable variables[] = {
        {"%n",
            [&] {
                // The plain form wraps the target in fixed escape sequences; otherwise it uses the
                // context's bold and plain snippets.
                return plain ? "\x1b[38m\x1b[1m" + target.toByteArray() + "\x1b[36m\x1b[x1m"
                             : c.boldSnippet + target.toByteArray() + c.plainSnippet;
            }},
        {"%s", [&] { return QByteArray(c.female ? "her" : "his"); }},
        {"%t", [&] { return Latin(locale.toString(c.now.time(), QStringLiteral("hh:mm:ss AP"))); }},
        {"@time", [&] { return Latin(locale.toString(c.now.time(), QStringLiteral("hh:mm:ss AP"))); }},
        {"@date", [&] { return Latin(locale.toString(c.now.date(), QStringLiteral("MMM d yyyy"))); }},
        {"@day", [&] { return Latin(locale.toString(c.now.date(), QStringLiteral("dddd"))); }},
        {"@year", [&] { return Latin(c.now.date().toString(QStringLiteral("yyyy"))); }},
        {"@month", [&] { return Latin(c.now.date().toString(QStringLiteral("MM"))); }},
        {"@roomname", [&] { return c.roomBase + ':' + c.roomNumber; }},
        {"@usercount", [&] { return QByteArray::number(c.userCount) + " user(s)"; }},
        {"@roomtopic", [&] { return c.roomTopic; }},
        {"@myname", [&] { return c.boldSnippet + c.loginId + c.plainSnippet; }},
        {"@ignorecount", [&] { return QByteArray::number(c.ignoreCount); }},
        {"@roomusers", [&] { return c.roomUserKeys.join(", "); }},
        {"@version", [&] { return c.version; }},
        {"@randomuser",
            [&] {
                const qsizetype n = c.userListTexts.size();
                if (n == 0)
                    return QByteArray();
                // Without a random function, r is 0 and the first user is picked.
                const double r = c.random ? c.random() : 0.0;
                // Example: four users and r = 0.9 give floor(3 × 0.9) + 1 = 3, clamped to 1..4, so
                // index 2 is used.
                const qsizetype row = qsizetype(std::floor(double(n - 1) * r)) + 1;
                return c.boldSnippet + c.userListTexts[qBound<qsizetype>(1, row, n) - 1] + c.plainSnippet;
            }},
    };

    QByteArray out;
    out.reserve(text.size());
    for (qsizetype pos = 0; pos < text.size();) {
        // "%s[his/her]": the pronoun chosen from the seven characters in the brackets.
        if (At(text, pos, "%s[") && text.size() - pos >= 11) {
            // Seven bytes are taken after "%s[", and the byte at pos+10 is skipped without being
            // checked. Example: "%s[him/her]" gives "him", or "her" when female; with fewer than
            // 11 bytes left, the plain "%s" rule applies instead.
            const QByteArrayView word = text.sliced(pos + 3, 7);
            out.append(c.female ? word.sliced(4) : word.first(3));
            pos += 11;
            continue;
        }
        // A byte that starts no variable is copied unchanged.
        bool replaced = false;
        for (const Variable& v : variables) {
            if (At(text, pos, v.name)) {
                out += v.value();
                pos += v.name.size();
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out += text[pos++];
    }
    return out;
}

ExpansionContext CurrentExpansionContext(Composer& composer)
{
    SessionContext& client = composer.Context();
    const VovuSession& s = client.Session();
    ExpansionContext c;
    // Any non-zero Gender setting counts as female.
    c.female = client.Settings().ReadInt(Setting::Gender) != 0;
    c.now = QDateTime::currentDateTime();
    c.roomBase = s.RoomBase;
    c.roomNumber = QByteArray::number(s.RoomNumber);
    c.userCount = int(client.RoomUsers().Count());
    c.roomTopic = composer.Display().RoomDescription();
    c.loginId = s.LoginId;
    c.ignoreCount = int(client.IgnoreTable().Count());
    c.roomUserKeys = client.RoomUsers().Keys();
    c.version = "VesperVovu " + QByteArray::number(VOVU_VERSION_MAJOR) + '.' + QByteArray::number(VOVU_VERSION_MINOR) +
        '.' + QByteArray::number(VOVU_VERSION_PATCH);
    const UserListModel& list = composer.Users().Model();
    // User texts are taken in model row order; @randomuser picks among them.
    for (int i = 0; i < list.rowCount(); ++i)
        c.userListTexts.append(list.At(i).text);
    // Random values come from Qt's global generator, in [0, 1).
    c.random = [] { return QRandomGenerator::global()->generateDouble(); };
    c.boldSnippet = MarkupSnippet(2, client.Settings());
    c.plainSnippet = MarkupSnippet(5, client.Settings());
    return c;
}

QByteArray ExpandMessageVariables(Composer& composer, QByteArrayView text, QByteArrayView target, bool plain)
{
    // A fresh context is built on each call, so the clock, room and user lists are read at
    // expansion time.
    return ExpandMessageVariables(text, target, plain, CurrentExpansionContext(composer));
}

void EmoteSender::SendEmoteText(QByteArray text, const QByteArray& target, bool plain)
{
    SessionContext& client = composer_.Context();
    const VovuSession& s = client.Session();
    // A non-empty target replaces the stored one; an empty one keeps it, and the stored target is
    // cleared after sending.
    if (!target.isEmpty())
        target_ = target;
    const bool ichat = s.Is(ProtocolKind::Ivovu);
    // Colours are stripped only on iVovu sessions whose ICHTSendColor setting is 0.
    const bool stripColors = ichat && client.Settings().ReadInt(Setting::ICHTSendColor) == 0;
    text = EmoteMarkup(std::move(text), plain, stripColors);
    if (ichat) {
        // Stripped again after expansion because expanded variables can add markup snippets.
        if (stripColors)
            text = StripMarkup(text);
        text = MarkupToIchatTags(text);
    }
    // UTF-8 conversion comes last, after all the Latin-1 markup work.
    if (s.SendUtf8)
        text = LatinToUtf8(text);
    SendData(client, text, Command::Emote);
    target_.clear();
}

QByteArray EmoteSender::EmoteMarkup(QByteArray text, bool plain, bool stripColors) const
{
    // A leading ":" is dropped before expansion.
    if (text.startsWith(':'))
        text.remove(0, 1);
    if (stripColors)
        text = StripMarkup(text);
    // The styled form starts with the plain snippet before the expanded text; the plain form adds
    // nothing in front.
    return plain
        ? ExpandMessageVariables(composer_, text, target_, true)
        : MarkupSnippet(5, composer_.Context().Settings()) + ExpandMessageVariables(composer_, text, target_, false);
}
