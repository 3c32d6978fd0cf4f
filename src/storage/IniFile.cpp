/*
 * Keeps settings files as text. IniDocument holds the lines before the first section and each
 * section's raw lines, so comments, blank lines and order survive a rewrite. Nothing is cached:
 * every read loads and parses the file again. Every write goes through Update, which loads the
 * file, applies one change and saves the whole document. A file holding a zero byte, or one that
 * exists but cannot be read, is marked unreadable and never saved over; a missing file loads as an
 * empty document and is created on the first write.
 */
#include "storage/IniFile.h"

#include "common/Log.h"
#include "common/SameName.h"

#include <QHash>
#include <functional>

namespace {

// The section name of a "[name]" line, or nothing.
std::optional<QByteArray> SectionHeader(QByteArrayView line)
{
    const QByteArrayView t = line.trimmed();
    // Spaces are trimmed both outside and inside the brackets, so " [ Main ] " names Main.
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']')
        return t.sliced(1, t.size() - 2).trimmed().toByteArray();
    return std::nullopt;
}

// Sets one entry: the first line of the key takes the value and later lines of the same key go,
// so that the file holds the key once and every reader sees the value just written.
void SetEntry(IniSection& s, QByteArrayView key, const QByteArray& value)
{
    const QByteArray line = key.toByteArray() + '=' + value;
    bool set = false;
    for (qsizetype i = 0; i < s.lines.size();) {
        const auto e = Ini::SplitEntry(s.lines[i]);
        // Comment lines and lines without "=" never match, because SplitEntry gives nothing for
        // them.
        if (e && SameName(e->first, key)) {
            if (set) {
                s.lines.removeAt(i);
                continue;
            }
            s.lines[i] = line;
            set = true;
        }
        ++i;
    }
    if (set)
        return;
    // New entries go after the last entry, before trailing blank lines.
    qsizetype at = s.lines.size();
    // For lines "a=1", "", "" a new entry goes in at position 1, keeping both blank lines after
    // it.
    while (at > 0 && s.lines[at - 1].trimmed().isEmpty())
        --at;
    s.lines.insert(at, line);
}

bool Update(const QString& file, const std::function<void(IniDocument&)>& change)
{
    IniDocument doc = Ini::Load(file);
    // An unreadable document is neither changed nor saved, so the file keeps its bytes; false
    // reports the refusal.
    if (doc.unreadable)
        return false;
    change(doc);
    return Ini::Save(file, doc);
}

// The value of a key in a section of a parsed file; the last of repeated keys wins, as in the store.
std::optional<QByteArray> Lookup(const IniDocument& doc, QByteArrayView section, QByteArrayView key)
{
    const IniSection* s = doc.Find(section);
    if (!s)
        return std::nullopt;
    std::optional<QByteArray> value;
    for (const QByteArray& line : s->lines) {
        if (auto e = Ini::SplitEntry(line); e && SameName(e->first, key))
            value = std::move(e->second);
    }
    return value;
}

QByteArray LookupOr(const IniDocument& doc, QByteArrayView section, QByteArrayView key, const QByteArray& def)
{
    const auto value = Lookup(doc, section, key);
    // An empty value counts as missing, so "Nick=" gives the default.
    return value && !value->isEmpty() ? *value : def;
}

} // namespace

IniDocument IniDocument::Parse(QByteArrayView text)
{
    IniDocument doc;
    // A single zero byte marks the whole text unreadable, and no lines are kept.
    if (text.contains('\0')) {
        doc.unreadable = true;
        return doc;
    }
    QHash<QByteArray, qsizetype> index; // lower-case name -> position in sections
    QList<QByteArray>* current = &doc.preamble;
    qsizetype start = 0;
    while (start < text.size()) {
        // A last line without a newline is still taken; text that ends in a newline adds no empty
        // line after it.
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        QByteArrayView line = text.sliced(start, end - start);
        // CR LF and bare LF line endings read the same; Serialize always writes CR LF.
        if (line.endsWith('\r'))
            line.chop(1);
        start = end + 1;
        if (auto name = SectionHeader(line)) {
            // A section named twice is one section: later lines join the first.
            const QByteArray lower = name->toLower();
            auto it = index.constFind(lower);
            if (it == index.cend()) {
                it = index.insert(lower, doc.sections.size());
                doc.sections.append(IniSection{std::move(*name), {}});
            }
            current = &doc.sections[*it].lines;
            continue;
        }
        // Lines before any section header land in the preamble.
        current->append(line.toByteArray());
    }
    return doc;
}

QByteArray IniDocument::Serialize() const
{
    QByteArray out;
    for (const QByteArray& line : preamble)
        out += line + "\r\n";
    for (const IniSection& s : sections) {
        // Each section is written once, under its first spelling, with all of its lines.
        out += '[' + s.name + "]\r\n";
        for (const QByteArray& line : s.lines)
            out += line + "\r\n";
    }
    return out;
}

IniSection* IniDocument::Find(QByteArrayView section)
{
    for (IniSection& s : sections) {
        if (SameName(s.name, section))
            return &s;
    }
    return nullptr;
}

const IniSection* IniDocument::Find(QByteArrayView section) const
{
    return const_cast<IniDocument*>(this)->Find(section);
}

IniSection& IniDocument::FindOrAdd(QByteArrayView section)
{
    if (IniSection* s = Find(section))
        return *s;
    // New sections go at the end. The returned reference points into sections and lasts only until
    // that list grows again.
    sections.append(IniSection{section.toByteArray(), {}});
    return sections.back();
}

namespace Ini {

std::optional<IniEntry> SplitEntry(QByteArrayView line)
{
    const qsizetype eq = line.indexOf('=');
    // A line is split at its first "=", so the value may contain more: " a = b=c " gives key a and
    // value b=c. A line whose trimmed text starts with ";" is a comment.
    if (eq < 0 || line.trimmed().startsWith(';'))
        return std::nullopt;
    return IniEntry{line.first(eq).trimmed().toByteArray(), line.sliced(eq + 1).trimmed().toByteArray()};
}

IniDocument Load(const QString& path)
{
    bool missing = false;
    const auto text = SafeFile::Read(path, &missing);
    if (text) {
        IniDocument doc = IniDocument::Parse(*text);
        if (doc.unreadable)
            qCWarning(lcStorage) << "not a settings file:" << path;
        return doc;
    }
    IniDocument doc;
    // A missing file gives an empty, readable document; any other read failure gives an unreadable
    // one.
    doc.unreadable = !missing;
    return doc;
}

bool Save(const QString& path, const IniDocument& doc, SafeFile::Access access)
{
    return !doc.unreadable && SafeFile::Write(path, doc.Serialize(), access);
}

} // namespace Ini

QByteArray ReadIniValue(QByteArrayView section, QByteArrayView key, const QByteArray& def, const QString& file)
{
    return LookupOr(Ini::Load(file), section, key, def);
}

bool WriteIniValue(QByteArrayView section, QByteArrayView key, const QByteArray& value, const QString& file)
{
    return Update(file, [&](IniDocument& doc) { SetEntry(doc.FindOrAdd(section), key, value); });
}

std::optional<QList<QByteArray>> ReadIniGroup(QByteArrayView section, QByteArrayView group, const QString& file)
{
    const IniDocument doc = Ini::Load(file);
    const QByteArray g = group.toByteArray();
    // The count comes from "<group>Count"; a missing, empty, non-numeric or non-positive count
    // gives nothing.
    const int count = LookupOr(doc, section, g + "Count", "0").toInt();
    if (count <= 0)
        return std::nullopt;
    QList<QByteArray> items;
    items.reserve(count);
    for (int i = 1; i <= count; ++i)
        items.append(LookupOr(doc, section, g + QByteArray::number(i), "0"));
    return items;
}

bool WriteIniGroup(QByteArrayView section, QByteArrayView group, const QList<QByteArray>& items, const QString& file)
{
    return Update(file, [&](IniDocument& doc) {
        IniSection& s = doc.FindOrAdd(section);
        for (qsizetype i = 0; i < items.size(); ++i)
            SetEntry(s, group.toByteArray() + QByteArray::number(i + 1), items[i]);
        // The count is written after the items. Entries numbered above the new count stay in the
        // file, but ReadIniGroup stops at the count.
        SetEntry(s, group.toByteArray() + "Count", QByteArray::number(items.size()));
    });
}

bool WriteIniGroupValue(QByteArrayView section, QByteArrayView group, const QByteArray& value, const QString& file)
{
    // Only the first item is written; the count entry is left as it is.
    return WriteIniValue(section, group.toByteArray() + '1', value, file);
}

std::optional<QList<QByteArray>> ListIniSections(const QString& file)
{
    const IniDocument doc = Ini::Load(file);
    // An unreadable or missing file has no sections, so it also gives nothing.
    if (doc.sections.isEmpty())
        return std::nullopt;
    QList<QByteArray> names;
    for (const IniSection& s : doc.sections)
        names.append(s.name);
    return names;
}

std::optional<QList<QByteArray>> ListIniKeys(QByteArrayView section, const QString& file)
{
    const IniDocument doc = Ini::Load(file);
    const IniSection* s = doc.Find(section);
    if (!s)
        return std::nullopt;
    QList<QByteArray> keys;
    for (const QByteArray& line : s->lines) {
        if (auto e = Ini::SplitEntry(line))
            keys.append(std::move(e->first));
    }
    // A section holding only comments or blank lines gives nothing, the same as a missing section.
    if (keys.isEmpty())
        return std::nullopt;
    return keys;
}

bool WriteIniSection(QByteArrayView section, const QList<QByteArray>& lines, const QString& file)
{
    // The section's lines are replaced as given, comments and blanks included; other sections are
    // untouched.
    return Update(file, [&](IniDocument& doc) { doc.FindOrAdd(section).lines = lines; });
}
