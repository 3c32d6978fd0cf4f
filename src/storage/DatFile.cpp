/*
 * Reads and writes the client's record files and simple list files whole, keeping no state between
 * calls. Reading deciphers the text when a key is given, and ParseEntries then cuts it into rows
 * of one width. A file with unreadable entries is moved aside and its readable rows are written
 * back. Every change first checks that each row round-trips through EntryText and ParseEntries, so
 * a refused change leaves the file untouched. Write then rewrites the whole file through SafeFile.
 */
#include "storage/DatFile.h"

#include "common/Log.h"
#include "storage/SafeFile.h"
#include "storage/TextCipher.h"

#include <QFile>

namespace {

constexpr QByteArrayView kCrLf = "\r\n";
constexpr QByteArrayView kStart = "%START%";

// Splits at every occurrence of a non-empty separator.
QList<QByteArray> SplitAll(QByteArrayView text, QByteArrayView sep)
{
    QList<QByteArray> parts;
    qsizetype from = 0;
    // Adjacent separators give empty parts: "a||b" split at "|" gives "a", "" and "b". An empty
    // text gives one empty part.
    for (qsizetype at; (at = text.indexOf(sep, from)) >= 0; from = at + sep.size())
        parts.append(text.sliced(from, at - from).toByteArray());
    parts.append(text.sliced(from).toByteArray());
    return parts;
}

QByteArray JoinAll(const QList<QByteArray>& items, QByteArrayView sep)
{
    QByteArray out;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            out.append(sep);
        out += items[i];
    }
    return out;
}

bool ValidProfile(const DatProfile& p)
{
    // An empty delimiter, separator or sub-delimiter would be found at every position, so the
    // splitting loops in SplitAll and ParseEntries could not advance.
    return !p.delimiter.isEmpty() && !p.separator.isEmpty() && !p.subDelimiter.isEmpty();
}

QByteArray EntryText(const DatRow& row, const DatProfile& p)
{
    // With the standard profile, key "hi" and fields "x" and "y" give hi|-|-|x, then the bytes C0
    // 80, then y|VCHTDV|.
    return QByteArray(row.key).append(p.delimiter).append(JoinAll(row.fields, p.subDelimiter)).append(p.separator);
}

QByteArray FileText(const DatTable& table, const DatProfile& p, QByteArrayView cipherKey)
{
    QByteArray text = p.header.toByteArray().append(kCrLf).append(kStart).append(kCrLf);
    for (const DatRow& row : table)
        text += EntryText(row, p);
    if (!cipherKey.isEmpty())
        text = TextCipher::CipherText(text, cipherKey);
    return text.append(kCrLf);
}

// Whether the row, written into a file, reads back as itself: its key and fields hold no
// separator, and no separator forms across the joins. The cipher cannot carry zero bytes.
bool Storable(const DatRow& row, const DatProfile& p, QByteArrayView cipherKey)
{
    if (!cipherKey.isEmpty() &&
        (row.key.contains('\0') ||
            std::any_of(row.fields.cbegin(), row.fields.cend(), [](const QByteArray& f) { return f.contains('\0'); })))
        return false;
    // The row is written after a bare marker and parsed back. A key holding the delimiter, or a
    // field holding the separator, splits differently and fails the comparison.
    const DatRead back = DatFile::ParseEntries(kStart.toByteArray().append(EntryText(row, p)).append(kCrLf), p);
    return back.skipped == 0 && back.rows.size() == 1 && back.rows.front() == row;
}

bool AllStorable(const DatTable& table, const DatProfile& p, QByteArrayView cipherKey)
{
    // One unstorable row refuses the whole table.
    return std::all_of(table.cbegin(), table.cend(), [&](const DatRow& r) { return Storable(r, p, cipherKey); });
}

DatStatus Write(const DatTable& table, const QString& path, const DatProfile& p, QByteArrayView cipherKey)
{
    return SafeFile::Write(path, FileText(table, p, cipherKey)) ? DatStatus::Ok : DatStatus::FileError;
}

// The items of a simple file's content.
QList<QByteArray> SimpleItems(QByteArrayView body, QByteArrayView delimiter)
{
    // Only spaces are trimmed, and only at the ends, so an item that begins or ends with a space
    // cannot read back as itself.
    while (body.startsWith(' '))
        body = body.sliced(1);
    while (body.endsWith(' '))
        body.chop(1);
    if (body.isEmpty())
        return {};
    return SplitAll(body, delimiter);
}

} // namespace

namespace DatFile {

DatRead ParseEntries(QByteArrayView text, const DatProfile& p)
{
    DatRead read;
    if (!ValidProfile(p))
        return read;
    const qsizetype marker = text.indexOf(kStart);
    QByteArrayView rest =
        marker >= 0 ? text.sliced(marker + kStart.size()) : text.sliced(qMin<qsizetype>(6, text.size()));
    while (rest.startsWith(kCrLf))
        rest = rest.sliced(kCrLf.size());
    qsizetype width = 0;
    for (;;) {
        // Separators at the front, including the one left after the previous entry, are skipped,
        // so empty entries vanish.
        while (rest.startsWith(p.separator))
            rest = rest.sliced(p.separator.size());
        const qsizetype end = rest.indexOf(p.separator);
        // Only text closed by a separator makes an entry. A final entry without one, or a
        // remainder shorter than five bytes, ends the read.
        if (end < 0 || rest == kCrLf || rest.size() < 5)
            break;
        const QByteArrayView entry = rest.first(end);
        rest = rest.sliced(end);
        const qsizetype delim = entry.indexOf(p.delimiter);
        if (delim < 0) {
            // One bad entry costs that entry only, never the whole list.
            ++read.skipped;
            continue;
        }
        QList<QByteArray> fields = SplitAll(entry.sliced(delim + p.delimiter.size()), p.subDelimiter);
        // The first row's field count sets the width of the whole table.
        if (width == 0)
            width = fields.size();
        fields.resize(width); // extra fields go, missing ones read empty
        read.rows.append(DatRow{entry.first(delim).toByteArray(), std::move(fields)});
    }
    return read;
}

DatRead DATGetEntries(const QString& path, const DatProfile& profile, QByteArrayView cipherKey)
{
    bool missing = false;
    auto text = SafeFile::Read(path, &missing);
    // A read failure other than a missing file creates nothing and also gives an empty table.
    if (!text) {
        // A missing file is created empty; when that fails Write logs it, and the table is empty
        // either way.
        if (missing) {
            [[maybe_unused]] const bool created = SafeFile::Write(path, {});
        }
        return {};
    }
    if (!cipherKey.isEmpty())
        *text = TextCipher::CipherText(*text, cipherKey);
    DatRead read = ParseEntries(*text, profile);
    if (read.skipped > 0) {
        // A file that could not be kept aside is not rewritten, so its damaged entries stay in
        // place.
        read.keptAside = SafeFile::KeepAside(path);
        // The rows that were readable are written back; when that fails the original stays aside
        // and the next save writes the file anew.
        if (!read.keptAside.isEmpty() && Write(read.rows, path, profile, cipherKey) != DatStatus::Ok)
            qCWarning(lcStorage) << "the readable entries of" << path << "were not written back";
    }
    return read;
}

DatStatus DATSaveEntries(
    const DatTable& table, const QString& path, const DatProfile& profile, QByteArrayView cipherKey)
{
    // Every row is checked before anything is written, so a refusal leaves the file as it was.
    if (!ValidProfile(profile) || !AllStorable(table, profile, cipherKey))
        return DatStatus::NotStorable;
    return Write(table, path, profile, cipherKey);
}

DatStatus DATAddItem(DatTable& table, const QString& path, const QByteArray& key, const QList<QByteArray>& data,
    const DatProfile& profile, QByteArrayView cipherKey)
{
    // An empty table takes the number of values, but at least one, so an empty value list gives
    // one empty field. Otherwise the first row sets the width: with two fields and one value, the
    // second field is left empty.
    const qsizetype width = table.isEmpty() ? qMax<qsizetype>(1, data.size()) : table.front().fields.size();
    if (data.size() > width)
        return DatStatus::TooManyFields;
    DatRow row{key, data};
    row.fields.resize(width);
    // The key matches here without regard to letter case, while DATDeleteItem matches only
    // exactly.
    auto match = std::find_if(
        table.begin(), table.end(), [&](const DatRow& r) { return r.key.compare(key, Qt::CaseInsensitive) == 0; });
    if (match != table.end())
        row.key = match->key;
    // The check runs before the table changes, so a refusal leaves it untouched. A FileError from
    // Write comes after the change, when the table already holds the new row.
    if (!ValidProfile(profile) || !Storable(row, profile, cipherKey))
        return DatStatus::NotStorable;
    if (match != table.end())
        *match = std::move(row);
    else
        table.append(std::move(row));
    return Write(table, path, profile, cipherKey);
}

DatStatus DATDeleteItem(
    DatTable& table, const QString& path, const QByteArray& key, const DatProfile& profile, QByteArrayView cipherKey)
{
    // Every row with exactly this key is removed; keys that differ only in letter case stay.
    if (table.removeIf([&](const DatRow& r) { return r.key == key; }) == 0)
        return DatStatus::NotFound;
    if (table.isEmpty())
        return QFile::remove(path) || !QFile::exists(path) ? DatStatus::Ok : DatStatus::FileError;
    return Write(table, path, profile, cipherKey);
}

QList<QByteArray> SimpleDATLoad(const QString& path, QByteArrayView delimiter)
{
    const auto text = SafeFile::Read(path);
    // An unreadable file and an empty delimiter both give no items.
    if (!text || delimiter.isEmpty())
        return {};
    QByteArrayView body = *text;
    // The writer's CR LF ends the file; a hand-made file without it loses nothing.
    if (body.endsWith(kCrLf))
        body.chop(kCrLf.size());
    return SimpleItems(body, delimiter);
}

std::optional<QByteArray> SimpleDATText(const QList<QByteArray>& items, QByteArrayView delimiter)
{
    if (delimiter.isEmpty())
        return std::nullopt;
    // An empty list joins to empty text and is written as CR LF alone, which reads back as no
    // items.
    QByteArray text = JoinAll(items, delimiter);
    // Items must read back as themselves: no delimiter inside, no blanks lost at the ends.
    if (!text.isEmpty() && SimpleItems(text, delimiter) != items)
        return std::nullopt;
    return text.append(kCrLf);
}

DatStatus SimpleDATSave(const QList<QByteArray>& items, const QString& path, QByteArrayView delimiter)
{
    const auto text = SimpleDATText(items, delimiter);
    if (!text)
        return DatStatus::NotStorable;
    return SafeFile::Write(path, *text) ? DatStatus::Ok : DatStatus::FileError;
}

} // namespace DatFile
