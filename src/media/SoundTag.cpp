/*
 * Checks sound names from chat lines before they reach the file system. NameInLine takes the name
 * out of a tag, and CheckedFileName turns it into a plain audio file name or refuses it.
 * FileInFolder accepts only a name already in that checked form and resolves it to a regular file
 * directly inside the sound folder.
 */
#include "media/SoundTag.h"

#include "common/Text1252.h"

#include <QDir>
#include <QFileInfo>

namespace SoundTag {

namespace {

constexpr QByteArrayView kExtensions[] = {".wav", ".mp3", ".au"};

bool EndsWithNoCase(QByteArrayView text, QByteArrayView tail)
{
    return text.size() >= tail.size() && text.last(tail.size()).compare(tail, Qt::CaseInsensitive) == 0;
}

qsizetype IndexOfNoCase(QByteArrayView text, QByteArrayView what, qsizetype from = 0)
{
    // A first byte that has no other case ("<" of a tag) is found directly, not tried everywhere.
    const char first = what.isEmpty() ? 'a' : what[0];
    // A byte under 0x80 that is not a letter has no other case, so its occurrences are jumped to
    // with indexOf; a letter or a non-ASCII first byte is tried at every position.
    const bool caseless = quint8(first) < 0x80 && !((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z'));
    for (qsizetype i = from; i + what.size() <= text.size(); ++i) {
        if (caseless) {
            i = text.indexOf(first, i);
            if (i < 0 || i + what.size() > text.size())
                return -1;
        }
        if (text.sliced(i, what.size()).compare(what, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

std::optional<QByteArray> NameInLine(QByteArrayView line, QByteArrayView delimiter)
{
    if (delimiter.isEmpty())
        return std::nullopt;
    const QByteArray open = '<' + delimiter.toByteArray();
    const qsizetype start = IndexOfNoCase(line, open);
    if (start < 0)
        return std::nullopt;
    const qsizetype nameStart = start + open.size();
    // The name runs to the first ">" after the opening: "x <AUD=ding> <b>" with delimiter "aud="
    // gives "ding". "<aud=>" gives an empty name, which CheckedFileName refuses.
    const qsizetype end = line.indexOf('>', nameStart);
    if (end < 0)
        return std::nullopt;
    return line.sliced(nameStart, end - nameStart).toByteArray();
}

std::optional<QByteArray> CheckedFileName(QByteArrayView name)
{
    if (name.isEmpty() || name.startsWith('.') || name.contains("..") || name.size() > kMaxFileName)
        return std::nullopt;
    for (const char c : name) {
        const auto b = quint8(c);
        if (b < 0x20 || b == 0x7F || c == '/' || c == '\\' || c == ':')
            return std::nullopt;
    }
    QByteArray file = name.toByteArray();
    bool audio = false;
    for (QByteArrayView ext : kExtensions)
        audio = audio || EndsWithNoCase(file, ext);
    if (!audio) {
        // A bare name means a wave file; a name with any other extension is no sound.
        if (file.contains('.'))
            return std::nullopt;
        file += ".wav";
    }
    // Checked again after the suffix: a bare 61-byte name becomes 65 bytes and is refused.
    if (file.size() > kMaxFileName)
        return std::nullopt;
    return file;
}

std::optional<QString> FileInFolder(QByteArrayView fileName, const QString& folder)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    // The name must already be in checked form, so "ding" is refused here and "ding.wav" is
    // needed. A folder that does not exist has an empty canonical path and is refused.
    if (root.isEmpty() || CheckedFileName(fileName) != fileName.toByteArray())
        return std::nullopt;
    // Names compare without regard to case, as on the desktops the sound sets come from.
    const QString wanted = Text1252::ToUnicode(fileName);
    QString found;
    for (const QString& entry : QDir(root).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (entry.compare(wanted, Qt::CaseInsensitive) == 0) {
            found = entry;
            break;
        }
    }
    if (found.isEmpty())
        return std::nullopt;
    // Links are resolved before this test: the target must be a regular file whose parent is the
    // sound folder itself, so a link leading elsewhere or into a subfolder is refused.
    const QString canonical = QFileInfo(root + u'/' + found).canonicalFilePath();
    if (canonical.isEmpty() || !QFileInfo(canonical).isFile() || QFileInfo(canonical).absolutePath() != root)
        return std::nullopt;
    return canonical;
}

QStringList FilePatterns()
{
    QStringList patterns;
    for (QByteArrayView ext : kExtensions)
        patterns.append(u'*' + QString::fromLatin1(ext));
    return patterns;
}

} // namespace SoundTag
