/*
 * Holds every entry of an INI file in a hash keyed by a lower-cased section-and-key string. Each
 * entry remembers its first spelling and whether it was written through the store since the last
 * load or save. Reads look up the composite key and fall back to a default. Every Put empties the
 * per-setting cache used by the catalogue reads. UpdateFile reloads the file, lets its values win
 * for keys the store did not write, rebuilds each held section from memory sorted by key, and
 * saves; until Rename has set a file, UpdateFile writes nothing.
 */
#include "storage/MemIniFile.h"

#include "storage/IniFile.h"
#include "storage/SafeFile.h"

#include <QMap>
#include <algorithm>

namespace {

bool ParseBool(QByteArrayView text, bool* value)
{
    // Accepts "true" or "false" in any letter case, or any integer, where nonzero is true: " 2 "
    // gives true and "0" false. "yes" fails and leaves *value as it was.
    const QByteArrayView t = text.trimmed();
    if (t.compare("true", Qt::CaseInsensitive) == 0) {
        *value = true;
        return true;
    }
    if (t.compare("false", Qt::CaseInsensitive) == 0) {
        *value = false;
        return true;
    }
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    if (ok)
        *value = n != 0;
    return ok;
}

} // namespace

QByteArray MemIniFile::Composite(QByteArrayView section, QByteArrayView key)
{
    // ("VVovu", "AutoAway") gives "vvovu[autoaway", so any spelling of either name finds the same
    // entry.
    return (section.toByteArray() + '[' + key.toByteArray()).toLower();
}

bool MemIniFile::Rename(const QString& path, bool reload)
{
    // The first call always loads. A later call with reload drops the held entries first; without
    // reload the held entries stay, and UpdateFile later writes them to the new path.
    if (filename_.isEmpty())
        reload = true;
    else if (reload)
        entries_.clear();
    // Cached values belong to the previous file, so they are dropped even when nothing is
    // reloaded.
    cache_.clear();
    filename_ = path;
    if (reload)
        Load();
    return reload;
}

void MemIniFile::Load()
{
    problem_.clear();
    const IniDocument doc = Ini::Load(filename_);
    // When the file cannot be moved aside, problem_ holds its own name and entries_ stays as it
    // was. UpdateFile, finding the file still unreadable, saves only if it can then move it aside.
    if (doc.unreadable) {
        problem_ = SafeFile::KeepAside(filename_);
        if (problem_.isEmpty())
            problem_ = filename_;
        return;
    }
    // Every line of every section loads, however long the section; of a repeated key the last wins.
    for (const IniSection& s : doc.sections) {
        for (const QByteArray& line : s.lines) {
            // Entries loaded here are marked unwritten, so UpdateFile lets the file's later values
            // replace them.
            if (const auto e = Ini::SplitEntry(line))
                Put(s.name, e->first, e->second, false);
        }
    }
}

void MemIniFile::Put(QByteArrayView section, QByteArrayView key, const QByteArray& value, bool written)
{
    // Every cached value is derived from entries_, so any change makes the whole cache stale.
    cache_.clear();
    Entry& e = entries_[Composite(section, key)];
    // A new hash slot default-constructs an Entry with a null key, which marks the first insert,
    // so later writes in another letter case keep the first spelling. A null key is stored as an
    // empty one so the entry is not taken for new again.
    if (e.key.isNull()) {
        e.section = section.toByteArray();
        e.key = key.isNull() ? QByteArray("") : key.toByteArray();
    }
    e.value = value;
    e.written = written;
}

QByteArray MemIniFile::ReadString(QByteArrayView section, QByteArrayView key, const QByteArray& def) const
{
    const auto it = entries_.constFind(Composite(section, key));
    // A value that is present but empty is returned as is; only a missing key gives def.
    return it == entries_.cend() ? def : it->value;
}

bool MemIniFile::Contains(QByteArrayView section, QByteArrayView key) const
{
    return entries_.contains(Composite(section, key));
}

int MemIniFile::ReadInt(QByteArrayView section, QByteArrayView key, int def, bool* ok) const
{
    bool good = true;
    int value = def;
    if (const auto it = entries_.constFind(Composite(section, key)); it != entries_.cend()) {
        // A missing key gives def with *ok true. A present value that does not parse gives def
        // with *ok false: "12 " gives 12, but "12a" gives def.
        value = it->value.trimmed().toInt(&good);
        if (!good)
            value = def;
    }
    if (ok)
        *ok = good;
    return value;
}

bool MemIniFile::ReadBool(QByteArrayView section, QByteArrayView key, bool def, bool* ok) const
{
    bool good = true;
    bool value = def;
    if (const auto it = entries_.constFind(Composite(section, key)); it != entries_.cend()) {
        good = ParseBool(it->value, &value);
        if (!good)
            value = def;
    }
    if (ok)
        *ok = good;
    return value;
}

const MemIniFile::CachedSetting& MemIniFile::Cached(const SettingKey& s) const
{
    // The catalogue's own entry holds the very same texts; another key at its address (a
    // temporary) is told apart by them.
    const auto same = [&s](const SettingKey& k) {
        const auto is = [](QByteArrayView a, QByteArrayView b) {
            // Pointer-and-size equality is the quick case for the catalogue's own entry; content
            // equality also accepts a copy of it.
            return (a.data() == b.data() && a.size() == b.size()) || a == b;
        };
        return is(k.section, s.section) && is(k.key, s.key) && is(k.def, s.def);
    };
    // A cached entry whose texts differ belongs to another key that once lived at this address. It
    // is recomputed, and insert replaces it.
    if (const auto it = cache_.constFind(&s); it != cache_.cend() && same(it->key))
        return *it;
    CachedSetting c{s, ReadString(s.section, s.key, s.def.toByteArray())};
    // The integer default is the catalogue default parsed as a number, or 0 when it is not one
    // (such as "True"). The boolean default likewise stays false when ParseBool fails.
    c.asInt = ReadInt(s.section, s.key, s.def.toByteArray().toInt(), &c.intOk);
    bool def = false;
    ParseBool(s.def, &def);
    c.asBool = ReadBool(s.section, s.key, def, &c.boolOk);
    // The reference stays valid only until the next insert into or clear of cache_; the catalogue
    // reads copy from it at once.
    return *cache_.insert(&s, std::move(c));
}

int MemIniFile::ReadInt(const SettingKey& s, bool* ok) const
{
    const CachedSetting& c = Cached(s);
    if (ok)
        *ok = c.intOk;
    return c.asInt;
}

bool MemIniFile::ReadBool(const SettingKey& s, bool* ok) const
{
    const CachedSetting& c = Cached(s);
    if (ok)
        *ok = c.boolOk;
    return c.asBool;
}

void MemIniFile::WriteString(QByteArrayView section, QByteArrayView key, const QByteArray& value)
{
    Put(section, key, value, true);
}

void MemIniFile::WriteInt(QByteArrayView section, QByteArrayView key, int value)
{
    WriteString(section, key, QByteArray::number(value));
}

void MemIniFile::WriteBool(QByteArrayView section, QByteArrayView key, bool value)
{
    WriteString(section, key, value ? "True" : "False");
}

std::optional<QList<QByteArray>> MemIniFile::ReadSettingGroup(
    QByteArrayView section, QByteArrayView group, const QByteArray& def) const
{
    const QByteArray g = group.toByteArray();
    // For the group "Blends" with "BlendsCount=2", the items are "Blends1" and "Blends2", each def
    // when missing. A count that is not a number reads as 0 and gives nothing.
    const int count = ReadInt(section, g + "Count", 0);
    if (count <= 0)
        return std::nullopt;
    QList<QByteArray> items;
    items.reserve(count);
    for (int i = 1; i <= count; ++i)
        items.append(ReadString(section, g + QByteArray::number(i), def));
    return items;
}

void MemIniFile::WriteSettingGroup(
    QByteArrayView section, QByteArrayView group, const std::optional<QList<QByteArray>>& items)
{
    const QByteArray g = group.toByteArray();
    // An empty list also writes a count of 0. Numbered keys beyond the new count stay, in memory
    // and in the file.
    WriteInt(section, g + "Count", items ? int(items->size()) : 0);
    if (!items)
        return;
    for (qsizetype i = 0; i < items->size(); ++i)
        WriteString(section, g + QByteArray::number(i + 1), items->at(i));
}

bool MemIniFile::UpdateFile()
{
    // With nothing held or no file set, this reports success without touching the disk.
    if (entries_.isEmpty() || filename_.isEmpty())
        return true;
    IniDocument doc = Ini::Load(filename_);
    if (doc.unreadable) {
        // Junk (or a file we may not read) arrived there since the load: keep it, write ours anew.
        const QString aside = SafeFile::KeepAside(filename_);
        // If the junk cannot be moved, the save is abandoned, so a file that cannot be moved is
        // never written over.
        if (aside.isEmpty())
            return false;
        problem_ = aside;
        // Starting from an empty document, the file is rewritten with the held sections only.
        doc = {};
    }

    // Sections held in memory, by lower-case name; each is spelled as its first composite key in
    // plain byte order spells it, and written once however its keys spell it.
    QMap<QByteArray, QByteArray> firstSpelling; // composite key as spelled -> its section
    for (const Entry& e : std::as_const(entries_))
        firstSpelling.insert(e.section + '[' + e.key, e.section);
    QList<QByteArray> sections;                  // spelled, in the order of their first key
    QHash<QByteArray, QList<const Entry*>> held; // lower-case section -> its entries
    for (const QByteArray& name : std::as_const(firstSpelling)) {
        // Only the first spelling of each lower-cased name is kept; later spellings map onto it.
        if (!held.contains(name.toLower())) {
            held.insert(name.toLower(), {});
            sections.append(name);
        }
    }

    // The file's current entries win over copies the store only loaded, and join the store.
    for (const QByteArray& name : std::as_const(sections)) {
        if (const IniSection* section = doc.Find(name)) {
            for (const QByteArray& line : section->lines) {
                const auto e = Ini::SplitEntry(line);
                if (!e)
                    continue;
                const auto it = entries_.constFind(Composite(name, e->first));
                // A key written through the store keeps its memory value. Any other key, held or
                // not, takes the file's value and joins the store as unwritten, so values written
                // straight to the file survive.
                if (it == entries_.cend() || !it->written)
                    Put(name, e->first, e->second, false);
            }
        }
    }

    // The pointers are gathered only after the merge, because Put may insert into entries_ and so
    // move its entries.
    for (const Entry& e : std::as_const(entries_))
        held[e.section.toLower()].append(&e);
    for (const QByteArray& name : std::as_const(sections)) {
        QList<const Entry*>& entries = held[name.toLower()];
        // Keys sort in plain byte order, so upper-case keys come before lower-case ones.
        std::sort(entries.begin(), entries.end(), [](const Entry* a, const Entry* b) { return a->key < b->key; });
        QList<QByteArray>& lines = doc.FindOrAdd(name).lines;
        // The whole body of each held section is replaced, so comments and other non-entry lines
        // in it are dropped. Sections the store does not hold keep the lines loaded from the file.
        lines.clear();
        for (const Entry* e : std::as_const(entries))
            lines.append(e->key + '=' + e->value);
    }
    // On failure the written flags stay set, so a later UpdateFile still prefers memory over the
    // file for those keys.
    if (!Ini::Save(filename_, doc, SafeFile::Access::OwnerOnly))
        return false;
    for (Entry& e : entries_)
        e.written = false;
    return true;
}
