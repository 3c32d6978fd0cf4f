#include "storage/IniFile.h"

#include "storage/SafeFile.h"

#include <functional>

namespace {

QByteArray Trimmed(QByteArrayView v)
{
    return v.trimmed().toByteArray();
}

// The section name of a "[name]" line, or nothing.
std::optional<QByteArray> SectionHeader(QByteArrayView line)
{
    const QByteArrayView t = line.trimmed();
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']')
        return t.sliced(1, t.size() - 2).trimmed().toByteArray();
    return std::nullopt;
}

IniSection& SectionFor(IniDocument& doc, QByteArrayView section)
{
    if (IniSection* s = doc.Find(section))
        return *s;
    doc.sections.append(IniSection{section.toByteArray(), {}});
    return doc.sections.back();
}

void SetEntry(IniSection& s, QByteArrayView key, const QByteArray& value)
{
    const QByteArray line = key.toByteArray() + '=' + value;
    for (QByteArray& existing : s.lines) {
        const auto e = Ini::SplitEntry(existing);
        if (e && Ini::SameName(e->first, key)) {
            existing = line;
            return;
        }
    }
    // New entries go after the last entry, before trailing blank lines.
    qsizetype at = s.lines.size();
    while (at > 0 && s.lines[at - 1].trimmed().isEmpty())
        --at;
    s.lines.insert(at, line);
}

bool Update(const QString& file, const std::function<void(IniDocument&)>& change)
{
    IniDocument doc = Ini::Load(file);
    if (doc.unreadable)
        return false;
    change(doc);
    return Ini::Save(file, doc);
}

}  // namespace

IniDocument IniDocument::Parse(const QByteArray& text)
{
    IniDocument doc;
    if (text.contains('\0')) {
        doc.unreadable = true;
        return doc;
    }
    IniSection* current = nullptr;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        QByteArrayView line(text.constData() + start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        start = end + 1;
        if (auto name = SectionHeader(line)) {
            // A section named twice is one section: later lines join the first.
            current = &SectionFor(doc, *name);
            continue;
        }
        if (!current) {
            if (doc.sections.isEmpty() || !doc.sections.front().name.isNull())
                doc.sections.prepend(IniSection{});
            current = &doc.sections.front();
        }
        current->lines.append(line.toByteArray());
    }
    return doc;
}

QByteArray IniDocument::Serialize() const
{
    QByteArray out;
    for (const IniSection& s : sections) {
        if (!s.name.isNull())
            out += '[' + s.name + "]\r\n";
        for (const QByteArray& line : s.lines)
            out += line + "\r\n";
    }
    return out;
}

IniSection* IniDocument::Find(QByteArrayView section)
{
    for (IniSection& s : sections) {
        if (!s.name.isNull() && Ini::SameName(s.name, section))
            return &s;
    }
    return nullptr;
}

const IniSection* IniDocument::Find(QByteArrayView section) const
{
    return const_cast<IniDocument*>(this)->Find(section);
}

namespace Ini {

std::optional<IniEntry> SplitEntry(QByteArrayView line)
{
    const qsizetype eq = line.indexOf('=');
    if (eq < 0)
        return std::nullopt;
    return IniEntry{Trimmed(line.first(eq)), Trimmed(line.sliced(eq + 1))};
}

bool SameName(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

IniDocument Load(const QString& path)
{
    const auto text = SafeFile::Read(path);
    return text ? IniDocument::Parse(*text) : IniDocument{};
}

bool Save(const QString& path, const IniDocument& doc)
{
    return !doc.unreadable && SafeFile::Write(path, doc.Serialize());
}

}  // namespace Ini

QByteArray ReadIniValue(QByteArrayView section, QByteArrayView key, const QByteArray& def, const QString& file)
{
    const IniDocument doc = Ini::Load(file);
    const IniSection* s = doc.Find(section);
    if (!s)
        return def;
    QByteArray value;
    for (const QByteArray& line : s->lines) {
        const auto e = Ini::SplitEntry(line);
        if (e && Ini::SameName(e->first, key))
            value = e->second;  // the last of repeated keys wins, as in the store
    }
    return value.isEmpty() ? def : value;
}

bool WriteIniValue(QByteArrayView section, QByteArrayView key, const QByteArray& value, const QString& file)
{
    return Update(file, [&](IniDocument& doc) { SetEntry(SectionFor(doc, section), key, value); });
}

std::optional<QList<QByteArray>> ReadIniGroup(QByteArrayView section, QByteArrayView group, const QString& file)
{
    const int count = ReadIniValue(section, group.toByteArray() + "Count", "0", file).toInt();
    if (count <= 0)
        return std::nullopt;
    QList<QByteArray> items;
    for (int i = 1; i <= count; ++i)
        items.append(ReadIniValue(section, group.toByteArray() + QByteArray::number(i), "0", file));
    return items;
}

bool WriteIniGroup(QByteArrayView section, QByteArrayView group, const QList<QByteArray>& items, const QString& file)
{
    return Update(file, [&](IniDocument& doc) {
        IniSection& s = SectionFor(doc, section);
        for (qsizetype i = 0; i < items.size(); ++i)
            SetEntry(s, group.toByteArray() + QByteArray::number(i + 1), items[i]);
        SetEntry(s, group.toByteArray() + "Count", QByteArray::number(items.size()));
    });
}

bool WriteIniGroupValue(QByteArrayView section, QByteArrayView group, const QByteArray& value, const QString& file)
{
    return WriteIniValue(section, group.toByteArray() + '1', value, file);
}

std::optional<QList<QByteArray>> ListIniSections(const QString& file)
{
    const IniDocument doc = Ini::Load(file);
    QList<QByteArray> names;
    for (const IniSection& s : doc.sections) {
        if (!s.name.isNull())
            names.append(s.name);
    }
    if (names.isEmpty())
        return std::nullopt;
    return names;
}

std::optional<QList<QByteArray>> ListIniKeys(QByteArrayView section, const QString& file)
{
    const IniDocument doc = Ini::Load(file);
    const IniSection* s = doc.Find(section);
    QList<QByteArray> keys;
    for (const QByteArray& line : s ? s->lines : QList<QByteArray>{}) {
        if (const auto e = Ini::SplitEntry(line))
            keys.append(e->first);
    }
    if (keys.isEmpty())
        return std::nullopt;
    return keys;
}

bool WriteIniSection(QByteArrayView section, const QList<QByteArray>& lines, const QString& file)
{
    return Update(file, [&](IniDocument& doc) { SectionFor(doc, section).lines = lines; });
}
