/*
 * Turns a fetched profile page into plain fields. ParseProfilePage replaces "&nbsp;" and gives up
 * unless "Occupation:" appears. It then cuts each field with ProfileField, which takes the text
 * between two markers and passes it through CleanProfileHtml. Link fields are cut the same way and
 * split by ProfileLinkOf into caption and address. Every step is a plain search or copy, so any
 * input yields some value, possibly empty.
 */
#include "people/ProfilePage.h"

namespace {

// Tags dropped whatever their attributes: they only lay out or colour the page.
bool DroppedTag(QByteArrayView tag)
{
    // Whole tags match in any case; the two prefixes below match only as written, in lower case
    // and with the space, so "<tdx>" is kept.
    static constexpr QByteArrayView kWhole[] = {
        "<td>", "</td>", "<tr>", "</tr>", "<b>", "</b>", "<i>", "</i>", "<u>", "</u>"};
    for (QByteArrayView whole : kWhole) {
        if (tag.compare(whole, Qt::CaseInsensitive) == 0)
            return true;
    }
    return tag.startsWith("<font ") || tag.startsWith("<td ");
}

bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

} // namespace

QByteArray CleanProfileHtml(QByteArray text)
{
    text.replace("&amp;", "&");
    text.replace("</font>", " ");
    QByteArray out;
    out.reserve(text.size());
    // The next ">" is looked up only once it lies behind: one pass, whatever the text.
    qsizetype close = text.indexOf('>');
    for (qsizetype i = 0; i < text.size();) {
        if (close >= 0 && close < i)
            close = text.indexOf('>', i);
        // For "<b>x</b>": close is 2, so "<b>" is dropped and i becomes 3; the new close is 7, 'x'
        // is copied, then "</b>" is dropped and "x" remains. A '<' with no later '>' (close is -1)
        // is copied as text, as is any tag DroppedTag does not list, such as an "<a href=" link
        // that ProfileLinkOf reads later.
        if (text[i] == '<' && close > i) {
            if (DroppedTag(QByteArrayView(text).sliced(i, close - i + 1))) {
                i = close + 1;
                continue;
            }
        }
        out += text[i++];
    }
    // Spaces, CR and LF are stripped together from both ends, in any mix; tabs stay.
    qsizetype from = 0, to = out.size();
    while (from < to && (out[from] == ' ' || IsLineEnd(out[from])))
        ++from;
    while (to > from && (out[to - 1] == ' ' || IsLineEnd(out[to - 1])))
        --to;
    return out.mid(from, to - from);
}

QByteArray ProfileField(const QByteArray& page, QByteArrayView start, QByteArrayView end, QByteArrayView refusal)
{
    const qsizetype at = page.indexOf(start);
    if (at < 0)
        return {};
    const qsizetype from = at + start.size();
    const qsizetype to = page.indexOf(end, from);
    if (to < 0)
        return {};
    const QByteArray text = page.mid(from, to - from);
    // The refusal is looked for in the raw text, before cleaning drops "<i>", so the email's
    // "<i>Private</i>" is still there to match.
    if (!refusal.isEmpty() && text.contains(refusal))
        return {};
    return CleanProfileHtml(text).replace("&quot;", "\"");
}

ProfileLink ProfileLinkOf(const QByteArray& field)
{
    ProfileLink link;
    const qsizetype gt = field.indexOf('>');
    // The caption is everything after the first '>' anywhere in the field: with <a
    // href="mailto:x">x the caption is x and the address is mailto:x once its quotes are removed
    // below.
    link.caption = gt < 0 ? QByteArray() : field.mid(gt + 1).trimmed();
    const qsizetype href = field.indexOf("<a href=");
    if (href >= 0) {
        // 8 is the length of "<a href="; without a later '>' the address runs to the end of the
        // field.
        const qsizetype from = href + 8;
        const qsizetype end = field.indexOf('>', from);
        link.address = field.mid(from, end < 0 ? -1 : end - from).trimmed();
        if (link.address.size() >= 2 && link.address.startsWith('"') && link.address.endsWith('"'))
            link.address = link.address.mid(1, link.address.size() - 2);
    }
    return link;
}

ProfilePage ParseProfilePage(QByteArray page)
{
    ProfilePage p;
    page.replace("&nbsp;", " ");
    const qsizetype occupation = page.indexOf("Occupation:");
    if (occupation < 0)
        return p;
    p.complete = true;
    // The picture is searched only from "Occupation:" on and ends at the next space, so a quoted
    // address keeps its quotes until the next line strips them.
    p.picture = ProfileField(page.mid(occupation), "<img src=", " ");
    if (p.picture.size() >= 2 && p.picture.startsWith('"') && p.picture.endsWith('"'))
        p.picture = p.picture.mid(1, p.picture.size() - 2);
    p.lastUpdated = ProfileField(page, "Last Updated:", "<");
    p.email = ProfileField(page, "My Email", "</a>", "<i>Private</i>");
    p.yahooId = ProfileField(page, "Yahoo! ID:</font>", "</font>");
    p.realName = ProfileField(page, "Real Name:</font>", "</font>");
    p.location = ProfileField(page, "Location:</font>", "</font>");
    p.age = ProfileField(page, "Age:</font>", "</font>");
    p.maritalStatus = ProfileField(page, "Marital Status:</font>", "</font>");
    p.gender = ProfileField(page, "Gender:</font>", "</font>");
    p.occupation = ProfileField(page, "Occupation:</font>", "</font>");
    p.hobbies = ProfileField(page, "Hobbies:", "<br>");
    p.latestNews = ProfileField(page, "Latest News:", "</td>");
    p.quote = ProfileField(page, "Favorite Quote", "Links");
    p.emailLink = ProfileLinkOf(p.email);
    p.homePage = ProfileLinkOf(ProfileField(page, "Home Page:", "</a>", "<br>"));
    // coolLinks always holds three entries, read from the markers "Cool Link 1" to "Cool Link 3".
    for (qsizetype i = 0; i < p.coolLinks.size(); ++i)
        p.coolLinks[i] = ProfileLinkOf(ProfileField(page, "Cool Link " + QByteArray::number(i + 1), "</a>", "<br>"));
    return p;
}

bool IsAdultProfileWall(const QByteArray& page)
{
    return page.contains(">Enter Adult Profiles<");
}
