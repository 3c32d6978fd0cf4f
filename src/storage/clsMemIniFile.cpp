/*
 * Keeps INI settings in memory under a lower-cased "section[key" composite, so lookups ignore
 * letter case while each Entry keeps the spelling it was first given. Load fills the map from the
 * file; an unreadable file is set aside, and the store starts empty. Reads parse the stored text
 * and fall back to the caller's default, and writes change only memory. UpdateFile then merges the
 * map into the file as it is at that moment, so edits made on disk since the load are kept.
 */
#include "storage/clsMemIniFile.h"

#include "storage/IniFile.h"
#include "storage/SafeFile.h"

#include <QMap>
#include <algorithm>

QByteArray clsMemIniFile::Composite(QByteArrayView section, QByteArrayView key)
{
    return (section.toByteArray() + '[' + key.toByteArray()).toLower();
}

bool clsMemIniFile::Rename(const QString& path, bool reload)
{
    // With no previous file, Rename always loads. With reload false, the current entries are kept
    // and will be written to the new path.
    if (filename_.isEmpty())
        reload = true;
    else if (reload)
        entries_.clear();
    filename_ = path;
    if (reload)
        Load();
    return reload;
}

void clsMemIniFile::Load()
{
    // Cleared so that it reports only what this load set aside.
    keptAside_.clear();
    const IniDocument doc = Ini::Load(filename_);
    if (doc.unreadable) {
        keptAside_ = SafeFile::KeepAside(filename_);
        return;
    }
    for (const IniSection& s : doc.sections) {
        if (s.name.isNull())
            continue;
        for (const QByteArray& line : s.lines) {
            if (const auto e = Ini::SplitEntry(line))
                entries_.insert(Composite(s.name, e->first), Entry{s.name, e->first, e->second});
        }
    }
}

QByteArray clsMemIniFile::ReadString(QByteArrayView section, QByteArrayView key, const QByteArray& def) const
{
    const auto it = entries_.constFind(Composite(section, key));
    return it == entries_.cend() ? def : it->value;
}

bool clsMemIniFile::Contains(QByteArrayView section, QByteArrayView key) const
{
    return entries_.contains(Composite(section, key));
}

int clsMemIniFile::ReadInt(QByteArrayView section, QByteArrayView key, int def, bool* ok) const
{
    // ok is false only when the key exists but its text is not an integer. For example, " 42 "
    // gives 42, while "abc" gives def and ok false. An absent key gives def and ok true.
    bool good = true;
    int value = def;
    if (Contains(section, key)) {
        value = ReadString(section, key).trimmed().toInt(&good);
        if (!good)
            value = def;
    }
    if (ok)
        *ok = good;
    return value;
}

bool clsMemIniFile::ReadBool(QByteArrayView section, QByteArrayView key, bool def, bool* ok) const
{
    bool good = true;
    bool value = def;
    if (Contains(section, key)) {
        const QByteArray text = ReadString(section, key).trimmed().toLower();
        if (text == "true") {
            value = true;
        } else if (text == "false") {
            value = false;
        } else {
            // Text other than true or false is read as a number, so "0" gives false and "7" gives
            // true. Anything else gives def and ok false.
            const long long n = text.toLongLong(&good);
            value = good ? n != 0 : def;
        }
    }
    if (ok)
        *ok = good;
    return value;
}

int clsMemIniFile::ReadInt(const SettingKey& s, bool* ok) const
{
    // A non-numeric default converts to 0.
    return ReadInt(s.section, s.key, s.def.toByteArray().toInt(), ok);
}

bool clsMemIniFile::ReadBool(const SettingKey& s, bool* ok) const
{
    const QByteArray def = s.def.toByteArray().toLower();
    return ReadBool(s.section, s.key, def == "true" || (def != "false" && def.toInt() != 0), ok);
}

void clsMemIniFile::WriteString(QByteArrayView section, QByteArrayView key, const QByteArray& value)
{
    // operator[] creates an empty Entry for a new composite. Only a new entry takes this call's
    // spelling, so a later write in different letter case keeps the first spelling.
    Entry& e = entries_[Composite(section, key)];
    if (e.key.isNull()) {
        e.section = section.toByteArray();
        e.key = key.toByteArray();
    }
    e.value = value;
    e.written = true;
}

void clsMemIniFile::WriteInt(QByteArrayView section, QByteArrayView key, int value)
{
    WriteString(section, key, QByteArray::number(value));
}

void clsMemIniFile::WriteBool(QByteArrayView section, QByteArrayView key, bool value)
{
    WriteString(section, key, value ? "True" : "False");
}

std::optional<QList<QByteArray>> clsMemIniFile::ReadSettingGroup(QByteArrayView section, QByteArrayView group,
                                                                  const QByteArray& def) const
{
    // A group is stored as <group>Count plus <group>1..N. For example, group "Item" with two
    // values gives ItemCount=2, Item1 and Item2. A missing numbered key reads as def.
    const int count = ReadInt(section, group.toByteArray() + "Count", 0);
    if (count <= 0)
        return std::nullopt;
    QList<QByteArray> items;
    items.reserve(count);
    for (int i = 1; i <= count; ++i)
        items.append(ReadString(section, group.toByteArray() + QByteArray::number(i), def));
    return items;
}

void clsMemIniFile::WriteSettingGroup(QByteArrayView section, QByteArrayView group,
                                      const std::optional<QList<QByteArray>>& items)
{
    const QByteArray g = group.toByteArray();
    if (!items) {
        // Numbered keys left over from a longer earlier list are not removed; the count alone
        // hides them from ReadSettingGroup.
        WriteInt(section, g + "Count", 0);
        return;
    }
    WriteInt(section, g + "Count", int(items->size()));
    for (qsizetype i = 0; i < items->size(); ++i)
        WriteString(section, g + QByteArray::number(i + 1), items->at(i));
}

bool clsMemIniFile::UpdateFile()
{
    // Nothing is loaded or written, and the file is left untouched.
    if (entries_.isEmpty() || filename_.isEmpty())
        return true;
    IniDocument doc = Ini::Load(filename_);
    if (doc.unreadable) {
        // Someone put junk there since the load: keep it, and write ours anew.
        if (SafeFile::KeepAside(filename_).isEmpty())
            return false;
        doc = {};
    }

    // Entries sorted by their spelled composite key (plain byte order), grouped by section
    // without regard to letter case; the group is spelled as its first key spells it.
    QList<const Entry*> sorted;
    sorted.reserve(entries_.size());
    for (const Entry& e : entries_)
        sorted.append(&e);
    // The comparison is case-sensitive, so "B[x" sorts before "a[x".
    std::sort(sorted.begin(), sorted.end(), [](const Entry* a, const Entry* b) {
        return a->section + '[' + a->key < b->section + '[' + b->key;
    });
    // Groups keep the order in which their first member appears in the sorted list.
    QMap<QByteArray, qsizetype> groupIndex;  // lower-case section -> position in groups
    QList<QList<const Entry*>> groups;
    for (const Entry* e : sorted) {
        const QByteArray lower = e->section.toLower();
        auto it = groupIndex.find(lower);
        if (it == groupIndex.end()) {
            it = groupIndex.insert(lower, groups.size());
            groups.append(QList<const Entry*>{});
        }
        groups[*it].append(e);
    }

    for (const QList<const Entry*>& group : groups) {
        const QByteArray& name = group.front()->section;
        IniSection* existing = doc.Find(name);
        // Current values in the file for keys this store only loaded.
        QHash<QByteArray, QByteArray> onDisk;
        QList<IniEntry> diskOnly;
        if (existing) {
            for (const QByteArray& line : existing->lines) {
                if (const auto e = Ini::SplitEntry(line)) {
                    onDisk.insert(e->first.toLower(), e->second);
                    // Collects disk lines whose key this store never loaded or wrote.
                    if (!entries_.contains(Composite(name, e->first)))
                        diskOnly.append(*e);
                }
            }
        }
        QList<IniEntry> lines;
        for (const Entry* e : group) {
            const auto disk = onDisk.constFind(e->key.toLower());
            // A value that was only loaded takes the file's current value, if it has one, so an
            // outside edit to it survives; a written value always replaces the file's.
            lines.append(IniEntry{e->key, !e->written && disk != onDisk.cend() ? *disk : e->value});
        }
        // Keys written straight to the file after the load stay in the section.
        for (const IniEntry& e : diskOnly) {
            if (!std::any_of(lines.cbegin(), lines.cend(), [&](const IniEntry& l) { return Ini::SameName(l.first, e.first); }))
                lines.append(e);
        }
        // Keys are put in case-sensitive byte order, so the section's earlier line order is not
        // kept.
        std::sort(lines.begin(), lines.end(), [](const IniEntry& a, const IniEntry& b) { return a.first < b.first; });
        QList<QByteArray> text;
        for (const IniEntry& e : lines)
            text.append(e.first + '=' + e.second);
        if (existing)
            existing->lines = text;
        else
            doc.sections.append(IniSection{name, text});
    }
    // Sections that hold none of this store's entries are saved as they were read.
    return Ini::Save(filename_, doc);
}
