#pragma once
// DatFile (once named clsDat): the client's two list-file formats, read and written whole.
//
// Record files: a header line, "%START%", then entries, each the key, the delimiter, the fields
// joined by the sub-delimiter, and the entry separator; the writer ends the file with CR LF. A
// record file may be enciphered whole with TextCipher (the caller's key; empty means plain).
// Simple list files: the items joined by the delimiter, then CR LF.
//
// Nothing is kept between calls: every operation takes the file and its profile and works on a
// table the caller owns. Every write goes through a temporary file renamed over the old one.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>

struct DatProfile {
    QByteArrayView header;
    QByteArrayView delimiter;    // between the key and the fields
    QByteArrayView separator;    // after every entry
    QByteArrayView subDelimiter; // between two fields
};

namespace DatProfiles {
// The default delimiter of simple files and sub-delimiter of record files: the bytes C0 80.
inline constexpr QByteArrayView kDefaultDelimiter{"\xC0\x80"};
// "macros.dat", "quote.ini", "vfilter.dat".
inline constexpr DatProfile Standard{"VesperVovu DAT", "|-|-|", "|VCHTDV|", kDefaultDelimiter};
// "emotions.dat": two fields, the text aimed at oneself and the text aimed at another user.
inline constexpr DatProfile Emotions{"VesperVovu DAT", "]", "\r\n", "|"};
// "catlist.dat", shipped with the client and only read: one entry per line, fields split at ";".
inline constexpr DatProfile Category{"", ";", "\r\n", ";"};
} // namespace DatProfiles

struct DatRow {
    QByteArray key;
    QList<QByteArray> fields; // every row of a table has the same number of fields
    bool operator==(const DatRow&) const = default;
};
using DatTable = QList<DatRow>; // empty: no entries

struct DatRead {
    DatTable rows;
    // Entries left out because they lacked the delimiter. When there were any, the damaged file
    // was moved aside untouched (keptAside names it) and the readable entries written back, so
    // nothing is lost and the owner can tell the user once.
    int skipped = 0;
    QString keptAside;
};

enum class DatStatus {
    Ok,
    NotFound,      // delete: no entry bears the key; nothing changed
    NotStorable,   // the key or a field holds text the file uses as a separator (or would not read
                   // back as itself): refused, nothing changed
    TooManyFields, // more values than the table has fields: refused, nothing changed
    FileError,     // the file could not be written or deleted
};

namespace DatFile {

// Reads a record file. A missing file is created empty and gives no entries.
DatRead DATGetEntries(const QString& path, const DatProfile& profile, QByteArrayView cipherKey = {});
// Rewrites the file from the table. Refuses a table holding an entry the file could not store.
[[nodiscard]] DatStatus DATSaveEntries(
    const DatTable& table, const QString& path, const DatProfile& profile, QByteArrayView cipherKey = {});
// Adds the entry, or replaces the fields of the entry whose key matches without regard to letter
// case (keeping its spelling), then rewrites the file. Fewer values than the table's fields leave
// the rest empty; an empty table takes the width of the values.
DatStatus DATAddItem(DatTable& table, const QString& path, const QByteArray& key, const QList<QByteArray>& data,
    const DatProfile& profile, QByteArrayView cipherKey = {});
inline DatStatus DATUpdateItem(DatTable& table, const QString& path, const QByteArray& key,
    const QList<QByteArray>& data, const DatProfile& profile, QByteArrayView cipherKey = {})
{
    return DATAddItem(table, path, key, data, profile, cipherKey);
}
// Removes the entries whose key matches exactly, then rewrites the file, or deletes it when no
// entry is left.
DatStatus DATDeleteItem(DatTable& table, const QString& path, const QByteArray& key, const DatProfile& profile,
    QByteArrayView cipherKey = {});

// Reads a simple list file; a missing or empty file gives no items.
QList<QByteArray> SimpleDATLoad(const QString& path, QByteArrayView delimiter = DatProfiles::kDefaultDelimiter);
// The file's text for a simple list; nothing for items that would not read back as themselves
// (holding the delimiter, say).
std::optional<QByteArray> SimpleDATText(
    const QList<QByteArray>& items, QByteArrayView delimiter = DatProfiles::kDefaultDelimiter);
// Refuses items that would not read back as themselves (holding the delimiter, say).
[[nodiscard]] DatStatus SimpleDATSave(
    const QList<QByteArray>& items, const QString& path, QByteArrayView delimiter = DatProfiles::kDefaultDelimiter);

// The entries of record-file text (already deciphered); exposed for the tests and the fuzzer.
DatRead ParseEntries(QByteArrayView text, const DatProfile& profile);

} // namespace DatFile
