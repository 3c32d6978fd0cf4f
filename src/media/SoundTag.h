#pragma once
// Sound tags: a chat line names a sound ("<aud=ding>") and every client that has that file in its
// sound folder plays it. The name comes from anyone in the room, so it is checked before it comes
// near the file system: a plain file name (no separators, no drive colon, no "..", no leading dot,
// no control bytes), at most kMaxFileName bytes, ending in one of the audio extensions below
// (".wav" is added to a bare name); and the file it names must resolve, links followed, to a
// regular file directly inside the sound folder. Nothing here opens or plays the file.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>

namespace SoundTag {

inline constexpr qsizetype kMaxFileName = 64;

// The name in the line's first "<" + delimiter ... ">" (the delimiter compared without regard to
// case), or none when the line has no such tag.
std::optional<QByteArray> NameInLine(QByteArrayView line, QByteArrayView delimiter);

// The file name a sound name stands for ("ding" -> "ding.wav"), or none when the name fails a check.
std::optional<QByteArray> CheckedFileName(QByteArrayView name);

// The canonical path of a checked file name inside the folder, or none when it is missing, no
// regular file, or (through a link) outside the folder.
std::optional<QString> FileInFolder(QByteArrayView fileName, const QString& folder);

// The sound files a folder offers ("*.wav", "*.mp3", "*.au"), as patterns for a directory listing.
QStringList FilePatterns();

} // namespace SoundTag
