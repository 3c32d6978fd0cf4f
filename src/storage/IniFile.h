#pragma once
// INI text as the client reads and writes it: "[Section]" lines, "key=value" entries, CR LF line
// ends, section and key names compared without regard to letter case. The direct functions open
// and close the file on every call and keep no cache.

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

using IniEntry = std::pair<QByteArray, QByteArray>;  // key, value

struct IniSection {
    QByteArray name;
    QList<QByteArray> lines;  // every line of the section body, entries or not
};

// A whole INI file, parsed. Text before the first section is kept as a nameless section.
struct IniDocument {
    QList<IniSection> sections;
    bool unreadable = false;  // binary junk (NUL bytes): never parsed, never overwritten

    static IniDocument Parse(const QByteArray& text);
    QByteArray Serialize() const;
    IniSection* Find(QByteArrayView section);
    const IniSection* Find(QByteArrayView section) const;
};

namespace Ini {

// Key and value of an entry line (blanks around both trimmed), or nothing for a line without "=".
std::optional<IniEntry> SplitEntry(QByteArrayView line);
bool SameName(QByteArrayView a, QByteArrayView b);

// Reads a file; a missing file gives an empty document.
IniDocument Load(const QString& path);
// Writes the document whole through a temporary file. Refuses an unreadable document.
bool Save(const QString& path, const IniDocument& doc);

}  // namespace Ini

// Direct INI functions.
QByteArray ReadIniValue(QByteArrayView section, QByteArrayView key, const QByteArray& def, const QString& file);
// Returns false when the file could not be written; the caller beeps (a desktop matter).
bool WriteIniValue(QByteArrayView section, QByteArrayView key, const QByteArray& value, const QString& file);
std::optional<QList<QByteArray>> ReadIniGroup(QByteArrayView section, QByteArrayView group, const QString& file);
// No items: the count becomes "0". Several items: items 1..N, then the count. One value: item 1 only.
bool WriteIniGroup(QByteArrayView section, QByteArrayView group, const QList<QByteArray>& items, const QString& file);
bool WriteIniGroupValue(QByteArrayView section, QByteArrayView group, const QByteArray& value, const QString& file);
std::optional<QList<QByteArray>> ListIniSections(const QString& file);
std::optional<QList<QByteArray>> ListIniKeys(QByteArrayView section, const QString& file);
bool WriteIniSection(QByteArrayView section, const QList<QByteArray>& lines, const QString& file);
