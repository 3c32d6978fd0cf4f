/*
 * Finds links and clickable names in chat view lines and keeps the recent-links list that backs
 * link completion. FindLinkInLine cuts a link out of a line and completes it from that list, and
 * WebAddress decides whether the result may be opened at all. RecentLinks changes its list in
 * memory and calls Changed, which hands the write-behind store a callback that builds the file
 * text when the write actually happens. Save is the only call that forces the write at once.
 */
#include "display/Links.h"

#include "common/Text1252.h"
#include "display/DisplayPipeline.h"
#include "session/Prompter.h"
#include "storage/DatFile.h"
#include "storage/WriteBehind.h"

#include <QFileInfo>

namespace {

qsizetype IndexNoCase(QByteArrayView text, QByteArrayView word)
{
    for (qsizetype i = 0; i + word.size() <= text.size(); ++i)
        if (text.sliced(i, word.size()).compare(word, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

qsizetype LinkStartInLine(QByteArrayView line)
{
    const qsizetype http = IndexNoCase(line, "http://");
    return http >= 0 ? http : IndexNoCase(line, "www.");
}

QByteArray FindLinkInLine(QByteArrayView line, qsizetype start, const QList<QByteArray>& recent)
{
    if (start < 0)
        start = LinkStartInLine(line);
    if (start < 0 || start >= line.size())
        return {};
    QByteArrayView rest = line.sliced(start);
    if (const qsizetype crlf = rest.indexOf("\r\n"); crlf >= 0)
        rest = rest.first(crlf);
    // The three terminators are tried in this order and the first kind present is used, not the
    // nearest one.
    qsizetype end = rest.indexOf("\x1b[xlm");
    if (end < 0)
        end = rest.indexOf(' ');
    if (end < 0)
        end = rest.indexOf('"');
    const QByteArray link = (end < 0 ? rest : rest.first(end)).toByteArray();
    if (link.isEmpty() || recent.contains(link))
        return link;
    for (qsizetype i = recent.size() - 1; i >= 0; --i)
        if (recent[i].startsWith(link))
            return recent[i];
    return link;
}

std::optional<QUrl> WebAddress(QByteArrayView link)
{
    QByteArray text = link.trimmed().toByteArray();
    if (text.size() >= 4 && text.first(4).compare("www.", Qt::CaseInsensitive) == 0)
        text.prepend("http://");
    const QUrl url(Text1252::ToUnicode(text), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid())
        return std::nullopt;
    // A URL such as "http:foo" parses but has no host, so it is refused.
    if ((scheme == u"http" || scheme == u"https") && !url.host().isEmpty())
        return url;
    if (scheme == u"mailto" && !url.path().isEmpty())
        return url;
    return std::nullopt;
}

RecentLinks::RecentLinks(QString path, DisplayPipeline& display, Prompter& ui, WriteBehind& files, QObject* parent)
    : QObject(parent), path_(std::move(path)), display_(display), ui_(ui), files_(files)
{ }

RecentLinks::~RecentLinks()
{
    // A destructor write happens only when a mark is still waiting, so an unchanged list never
    // rewrites the file.
    if (files_.IsPending(path_))
        Save();
}

void RecentLinks::Load()
{
    links_ = QFileInfo::exists(path_) ? DatFile::SimpleDATLoad(path_) : QList<QByteArray>();
    // Empty lines from the file are dropped, so no entry is ever empty.
    links_.removeAll(QByteArray());
    emit ListChanged();
}

void RecentLinks::Changed()
{
    // Every entry was checked on its way in, so the list always has a text.
    files_.Mark(path_, [this] { return DatFile::SimpleDATText(links_).value_or(QByteArray()); });
}

bool RecentLinks::Save()
{
    // Marking first gives Flush something to write even when nothing changed since the last write.
    Changed();
    return files_.Flush(path_);
}

void RecentLinks::AddWebLink(const QByteArray& link)
{
    // A link the file could not hold as itself (a delimiter inside) is not kept.
    if (link.isEmpty() || links_.contains(link) || !DatFile::SimpleDATText({link}))
        return;
    // At 401 entries the list starts over with just the new link, and views get ListChanged so
    // they redraw the whole list.
    const bool restart = links_.size() >= kMaxLinks;
    if (restart)
        links_.clear();
    links_.append(link);
    Changed();
    if (restart)
        emit ListChanged();
    else
        emit LinkAdded(link);
}

void RecentLinks::Remove(const QByteArray& link)
{
    // Nothing removed means no write and no signal.
    if (links_.removeAll(link) == 0)
        return;
    Changed();
    emit ListChanged();
}

void RecentLinks::Replace(const QByteArray& oldLink, const QByteArray& newLink)
{
    const qsizetype i = links_.indexOf(oldLink);
    if (i < 0 || newLink.isEmpty() || !DatFile::SimpleDATText({newLink}))
        return;
    links_[i] = newLink;
    Changed();
    emit ListChanged();
}

void RecentLinks::Clear(bool writeFile)
{
    links_.clear();
    if (writeFile)
        Changed();
    emit ListChanged();
}

bool RecentLinks::OpenWebAddress(QByteArrayView address)
{
    const auto url = WebAddress(address);
    if (!url) {
        display_.PrintText("*** Not opened: " + address.toByteArray() + " (only web and mail addresses open)",
            display_.Colors().windowText);
        return false;
    }
    ui_.OpenUrl(*url);
    return true;
}

LineSpan LinkSpanInLine(QByteArrayView line)
{
    const qsizetype start = LinkStartInLine(line);
    if (start < 0)
        return {};
    // Only a blank ends this span, unlike FindLinkInLine, which also stops at the escape sequence
    // or a quote.
    qsizetype end = line.indexOf(' ', start);
    return {start, end < 0 ? line.size() : end};
}

LineSpan NoticeNameInLine(QByteArrayView line)
{
    // Eleven covers "Your buddy" and its blank: for "Your buddy Ann is online" the earliest stop "
    // is " is at 3 in the rest, giving {11, 14}.
    if (line.size() >= 11 && line.startsWith("Your buddy")) {
        const QByteArrayView rest = line.sliced(11);
        qsizetype end = -1;
        for (QByteArrayView stop : {QByteArrayView(" is "), QByteArrayView(" leaves"), QByteArrayView(" has")}) {
            const qsizetype at = rest.indexOf(stop);
            if (at >= 0 && (end < 0 || at < end))
                end = at;
        }
        // A stop at position 0 would leave an empty name, so it gives no span.
        if (end > 0)
            return {11, 11 + end};
        return {};
    }
    const qsizetype blank = line.indexOf(' ');
    // "Bob tells you, hi" has its blank at 3, giving {0, 3}.
    if (blank > 0 && line.sliced(blank).startsWith(" tells you, "))
        return {0, blank};
    return {};
}

QByteArray WordAt(QByteArrayView line, qsizetype offset)
{
    if (offset < 0 || offset >= line.size())
        return {};
    // A colon only stops the forward scan: in "a:b" offset 2 gives "a:b" and offset 0 gives "a".
    const auto stops = [](char c, bool forward) {
        return c == '\r' || c == '\n' || c == ' ' || c == ',' || c == ';' || (forward && c == ':');
    };
    if (stops(line[offset], true))
        return {};
    qsizetype from = offset;
    while (from > 0 && offset - from < 64 && !stops(line[from - 1], false))
        --from;
    qsizetype to = offset;
    while (to < line.size() && to - offset < 64 && !stops(line[to], true))
        ++to;
    return line.sliced(from, to - from).toByteArray();
}
