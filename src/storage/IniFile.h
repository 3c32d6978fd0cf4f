#pragma once
// INI text as the client reads and writes it: "[Section]" lines, "key=value" entries, CR LF line
// ends, section and key names compared without regard to letter case. The direct functions open
// and close the file on every call and keep no cache.

#include "storage/SafeFile.h"
#include "storage/SettingsCatalogue.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

using IniEntry = std::pair<QByteArray, QByteArray>; // key, value

struct IniSection {
    QByteArray name;
    QList<QByteArray> lines; // every line of the section body, entries or not
};

// A whole INI file, parsed. A section named twice (in any letter case) is one section.
struct IniDocument {
    QList<QByteArray> preamble; // lines before the first section, kept as they are
    QList<IniSection> sections;
    bool unreadable = false; // binary junk or a file we may not read: never parsed, never overwritten

    static IniDocument Parse(QByteArrayView text);
    QByteArray Serialize() const;
    IniSection* Find(QByteArrayView section);
    const IniSection* Find(QByteArrayView section) const;
    // The section, appended at the end when missing.
    IniSection& FindOrAdd(QByteArrayView section);
};

namespace Ini {

// Key and value of an entry line (blanks around both trimmed), or nothing for a line without "="
// or a comment line (";" first).
std::optional<IniEntry> SplitEntry(QByteArrayView line);

// Reads a file; a missing file gives an empty document, one that cannot be read an unreadable one.
IniDocument Load(const QString& path);
// Writes the document whole through a temporary file. Refuses an unreadable document.
[[nodiscard]] bool Save(
    const QString& path, const IniDocument& doc, SafeFile::Access access = SafeFile::Access::Normal);

} // namespace Ini

// Direct INI functions.
// The default when the key is missing or its value is empty.
QByteArray ReadIniValue(QByteArrayView section, QByteArrayView key, const QByteArray& def, const QString& file);
inline QByteArray ReadIniValue(const SettingKey& s, const QString& file)
{
    return ReadIniValue(s.section, s.key, s.def.toByteArray(), file);
}
// Returns false when the file could not be written (or is one we cannot read, which is left
// alone); the caller beeps.
[[nodiscard]] bool WriteIniValue(
    QByteArrayView section, QByteArrayView key, const QByteArray& value, const QString& file);
// Items 1..count, each "0" when missing; nothing when the count is 0 or less.
std::optional<QList<QByteArray>> ReadIniGroup(QByteArrayView section, QByteArrayView group, const QString& file);
// No items: the count becomes "0". Several items: items 1..N, then the count.
[[nodiscard]] bool WriteIniGroup(
    QByteArrayView section, QByteArrayView group, const QList<QByteArray>& items, const QString& file);
// One value: item 1 only; the count stays as it was.
[[nodiscard]] bool WriteIniGroupValue(
    QByteArrayView section, QByteArrayView group, const QByteArray& value, const QString& file);
std::optional<QList<QByteArray>> ListIniSections(const QString& file);
std::optional<QList<QByteArray>> ListIniKeys(QByteArrayView section, const QString& file);
// Replaces the whole body of the section (created at the end when missing) by the lines given.
[[nodiscard]] bool WriteIniSection(QByteArrayView section, const QList<QByteArray>& lines, const QString& file);
