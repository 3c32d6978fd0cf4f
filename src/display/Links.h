#pragma once
// Web links of the chat views: the recent-links list (oldest first, no two equal, at most 401,
// kept in "vweblink.dat"), finding the link under a click, and opening an address. Links arrive
// with received lines, so the file is written behind the list (storage/WriteBehind.h): at most
// about once a second, and at exit.
//
// Links come from other people's text. Only http, https and mailto addresses are handed to the
// desktop; anything else is refused with a line in the main view.

#include "display/DisplayHooks.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <optional>

class DisplayPipeline;
class Prompter;
class WriteBehind;

// The link in a view line at a character position (or the line's first "http://", else "www.",
// when start is negative), completed from the recent links: an entry equal to the link wins;
// otherwise the newest entry that begins with it (a link the view shows broken over two lines).
// Empty when the line holds no link.
QByteArray FindLinkInLine(QByteArrayView line, qsizetype start, const QList<QByteArray>& recent);
// Where a link starts in a view line: its first "http://", else its first "www." (any case); -1.
qsizetype LinkStartInLine(QByteArrayView line);
// The address a link opens: "www." gains "http://"; nothing for a scheme other than http, https
// or mailto, or an address without a host.
std::optional<QUrl> WebAddress(QByteArrayView link);

class RecentLinks : public QObject, public LinkRecorder {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxLinks = 401;

    RecentLinks(QString path, DisplayPipeline& display, Prompter& ui, WriteBehind& files, QObject* parent = nullptr);
    // Writes what the list has that its file does not have yet.
    ~RecentLinks() override;

    // Reads "vweblink.dat"; a missing file gives an empty list.
    void Load();
    const QList<QByteArray>& Links() const { return links_; }

    // LinkRecorder
    void AddWebLink(const QByteArray& link) override;
    // Every entry equal to the link goes; the file is written behind.
    void Remove(const QByteArray& link);
    // The first entry equal to the old text becomes the new one; the file is written behind.
    void Replace(const QByteArray& oldLink, const QByteArray& newLink);
    // Empties the list; writeFile also writes the file empty (behind).
    void Clear(bool writeFile);
    // Writes the file now (the links window's OK); a failure is reported like every save.
    bool Save();

    // Opens an address with the desktop, or refuses it with a line in the main view.
    bool OpenWebAddress(QByteArrayView address);

signals:
    void LinkAdded(const QByteArray& link);
    void ListChanged();

private:
    void Changed();

    QString path_;
    DisplayPipeline& display_;
    Prompter& ui_;
    WriteBehind& files_;
    QList<QByteArray> links_;
};

// ---- what the pointer is over in a line of a view (offsets count from the line's start)

struct LineSpan {
    qsizetype start = -1;
    qsizetype end = -1; // exclusive
    bool Contains(qsizetype offset) const { return start >= 0 && offset >= start && offset < end; }
};
// The link of a view line: from its start (LinkStartInLine) to the next blank or the line's end.
LineSpan LinkSpanInLine(QByteArrayView line);
// The name a private message goes to from a notice line: "Your buddy NAME is ..." (also " leaves",
// " has") or "NAME tells you, ...". Empty span when the line is neither.
LineSpan NoticeNameInLine(QByteArrayView line);
// The word under an offset: back to after CR, LF, blank, comma or semicolon, forward to before
// those or a colon, at most 64 characters either way.
QByteArray WordAt(QByteArrayView line, qsizetype offset);
