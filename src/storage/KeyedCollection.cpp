#include "storage/KeyedCollection.h"

#include "storage/SafeFile.h"

#include <optional>

namespace {

constexpr QByteArrayView kMagic = "VesperVovu collection";
constexpr int kVersion = 1;

// Bytes outside printable ASCII, and "%", are written as %XX so every value survives a line format.
QByteArray Escape(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto b = static_cast<quint8>(ch);
        if (b < 0x20 || b >= 0x7F || b == '%' || b == ' ') {
            out.append('%');
            out.append(QByteArray::number(b, 16).rightJustified(2, '0').toUpper());
        } else {
            out.append(ch);
        }
    }
    return out;
}

std::optional<QByteArray> Unescape(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.append(text[i]);
            continue;
        }
        if (i + 2 >= text.size())
            return std::nullopt;
        bool ok = false;
        const int b = text.sliced(i + 1, 2).toByteArray().toInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        out.append(static_cast<char>(b));
        i += 2;
    }
    return out;
}

// One element per line: key, type letter, then the value; words separated by one blank.
// Types: "t" text, "n" number, "l" list (count, then the items).
QByteArray EncodeElement(const QByteArray& key, const QVariant& value)
{
    QByteArray line = Escape(key);
    if (value.typeId() == QMetaType::QByteArray) {
        line += " t " + Escape(value.toByteArray());
    } else if (value.canConvert<QList<QByteArray>>() && value.typeId() != QMetaType::LongLong
               && value.typeId() != QMetaType::Int) {
        const auto items = value.value<QList<QByteArray>>();
        line += " l " + QByteArray::number(items.size());
        for (const QByteArray& item : items)
            line += ' ' + Escape(item);
    } else {
        line += " n " + QByteArray::number(value.toLongLong());
    }
    return line;
}

std::optional<std::pair<QByteArray, QVariant>> DecodeElement(QByteArrayView line)
{
    const QList<QByteArray> words = line.toByteArray().split(' ');
    if (words.size() < 3)
        return std::nullopt;
    const auto key = Unescape(words[0]);
    if (!key)
        return std::nullopt;
    if (words[1] == "t" && words.size() == 3) {
        const auto text = Unescape(words[2]);
        if (!text)
            return std::nullopt;
        return std::pair{*key, QVariant(*text)};
    }
    if (words[1] == "n" && words.size() == 3) {
        bool ok = false;
        const qint64 n = words[2].toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        return std::pair{*key, QVariant(n)};
    }
    if (words[1] == "l") {
        bool ok = false;
        const qsizetype count = words[2].toLongLong(&ok);
        if (!ok || count != words.size() - 3)
            return std::nullopt;
        QList<QByteArray> items;
        for (qsizetype i = 3; i < words.size(); ++i) {
            const auto item = Unescape(words[i]);
            if (!item)
                return std::nullopt;
            items.append(*item);
        }
        return std::pair{*key, QVariant::fromValue(items)};
    }
    return std::nullopt;
}

}  // namespace

QByteArray KeyedCollection::Fold(QByteArrayView key) const
{
    return cs_ == Qt::CaseInsensitive ? key.toByteArray().toLower() : key.toByteArray();
}

bool KeyedCollection::Exists(QByteArrayView key) const
{
    return index_.contains(Fold(key));
}

bool KeyedCollection::Add(const QByteArray& key, const Value& value)
{
    const QByteArray folded = Fold(key);
    if (index_.contains(folded))
        return false;
    index_.insert(folded, order_.size());
    order_.append(Slot{key, value});
    return true;
}

KeyedCollection::Value KeyedCollection::Item(QByteArrayView key) const
{
    const auto it = index_.constFind(Fold(key));
    return it == index_.cend() ? Value() : order_[*it].value;
}

void KeyedCollection::SetItem(const QByteArray& key, const Value& value)
{
    const auto it = index_.constFind(Fold(key));
    if (it == index_.cend())
        Add(key, value);
    else
        order_[*it].value = value;
}

bool KeyedCollection::Remove(QByteArrayView key)
{
    const auto it = index_.constFind(Fold(key));
    if (it == index_.cend())
        return false;
    order_[*it].live = false;
    order_[*it].value = Value();
    index_.erase(it);
    // Removing stays cheap in a large room: dead slots are swept once they are half the table.
    if (++removed_ * 2 > order_.size())
        Compact();
    return true;
}

void KeyedCollection::Compact()
{
    QList<Slot> live;
    live.reserve(order_.size() - removed_);
    for (Slot& s : order_) {
        if (s.live) {
            index_[Fold(s.key)] = live.size();
            live.append(std::move(s));
        }
    }
    order_ = std::move(live);
    removed_ = 0;
}

void KeyedCollection::RemoveAll()
{
    order_.clear();
    index_.clear();
    removed_ = 0;
}

QList<QByteArray> KeyedCollection::Keys() const
{
    QList<QByteArray> keys;
    keys.reserve(Count());
    for (const Slot& s : order_) {
        if (s.live)
            keys.append(s.key);
    }
    return keys;
}

QList<KeyedCollection::Value> KeyedCollection::Items() const
{
    QList<Value> items;
    items.reserve(Count());
    for (const Slot& s : order_) {
        if (s.live)
            items.append(s.value);
    }
    return items;
}

KeyedCollection::LoadResult KeyedCollection::LoadFromFile(const QString& path, int mode, QString* keptAside)
{
    RemoveAll();
    const auto text = SafeFile::Read(path);
    if (!text)
        return LoadResult::Missing;
    const QList<QByteArray> lines = text->split('\n');
    const QByteArray header = kMagic.toByteArray() + ' ' + QByteArray::number(kVersion) + " mode "
                              + QByteArray::number(mode);
    bool good = !lines.isEmpty() && lines[0].trimmed() == header;
    for (qsizetype i = 1; good && i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        const auto element = DecodeElement(line);
        good = element && Add(element->first, element->second);
    }
    if (good)
        return LoadResult::Loaded;
    RemoveAll();
    const QString aside = SafeFile::KeepAside(path);
    if (keptAside)
        *keptAside = aside;
    return LoadResult::Unreadable;
}

bool KeyedCollection::SaveToFile(const QString& path, int mode) const
{
    QByteArray text = kMagic.toByteArray() + ' ' + QByteArray::number(kVersion) + " mode " + QByteArray::number(mode)
                      + "\r\n";
    for (const Slot& s : order_) {
        if (s.live)
            text += EncodeElement(s.key, s.value) + "\r\n";
    }
    return SafeFile::Write(path, text, mode == 1 ? SafeFile::Access::OwnerOnly : SafeFile::Access::Normal);
}
