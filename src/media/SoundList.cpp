/*
 * Lists the sound-folder files that pass the sound-tag name check, and builds the talk line that
 * sends one of them to the room.
 */
#include "media/SoundList.h"

#include "common/Text1252.h"
#include "media/SoundTag.h"
#include "session/SendData.h"
#include "session/SessionContext.h"
#include "session/SoundDelimiter.h"

#include <QDir>
#include <QFileInfo>

namespace {

QByteArray SoundName(const QString& fileName)
{
    QByteArray name = Text1252::FromUnicode(fileName);
    // Four bytes go when the lower-cased name ends in "wav": "Ding.WAV" gives "Ding", while
    // "tada.mp3" is kept whole.
    if (name.toLower().endsWith("wav"))
        name.chop(4);
    return name;
}

} // namespace

std::variant<QStringList, QString> SoundListFiles(const QString& folder)
{
    const QFileInfo info(folder);
    if (!info.exists())
        return QStringLiteral("Your sound path specified in Preferences is invalid. Please specify a valid path for "
                              "sound in Settings/Preferences, under the Multimedia tab");
    if (!info.isDir() || !info.isReadable())
        return QStringLiteral("The sound folder %1 cannot be read.").arg(folder);
    QDir dir(folder);
    dir.setNameFilters(SoundTag::FilePatterns());
    dir.setFilter(QDir::Files);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    // Only files a sound tag can name: other clients would refuse the rest.
    QStringList files;
    for (const QString& file : dir.entryList()) {
        // A file is listed only when its tag name checks back to the same file name, case aside:
        // "ding.wav" gives "ding" and then "ding.wav" again, while "a.b.wav" gives "a.b", which is
        // refused.
        const std::optional<QByteArray> named = SoundTag::CheckedFileName(SoundName(file));
        if (named && named->compare(Text1252::FromUnicode(file), Qt::CaseInsensitive) == 0)
            files.append(file);
    }
    return files;
}

QByteArray SoundTagFor(const SessionContext& client, const QString& fileName)
{
    return '<' + SoundDelimiterOf(client.Session(), client.Settings()) + SoundName(fileName) + '>';
}

void SendSoundToRoom(SessionContext& client, const QString& fileName)
{
    // The tag is followed by the name in brackets: "ding.wav" goes out as the tag, then " (ding)".
    SendData(client, SoundTagFor(client, fileName) + " (" + SoundName(fileName) + ')', Command::Talk);
}
