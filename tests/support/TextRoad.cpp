/*
 * Reads back what the client showed and logged, in a form tests can compare line by line.
 */
#include "support/TextRoad.h"

#include "display/ChatLog.h"
#include "display/ChatView.h"
#include "display/DisplayPipeline.h"

#include <QDate>
#include <QFile>

QStringList ShownLines(const ChatView& view)
{
    // Blank lines from paragraph breaks are removed, so tests compare text only.
    QStringList lines = view.DocumentText(0, view.Length()).split(u'\n');
    lines.removeAll(QString());
    return lines;
}

QByteArrayList LoggedLines(TestClient& t, const QString& folder)
{
    // Flushing first puts buffered lines on disk before the file is read.
    t.client.Display().Logs().Flush();
    QFile log(t.ProgramFile(QStringLiteral("logs/") + folder + u'/') +
        QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log"));
    // No log for today yields an empty list.
    if (!log.open(QIODevice::ReadOnly))
        return {};
    QByteArrayList lines = log.readAll().split('\n');
    lines.removeAll(QByteArray());
    for (QByteArray& l : lines)
        l = l.mid(l.indexOf("] ") + 2).chopped(1); // no stamp, no CR
    return lines;
}
