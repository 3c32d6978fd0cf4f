/*
 * Keeps an insertion-ordered list of slots beside a hash from folded key to slot position, so
 * look-ups go through the hash while listing follows insertion order. Removal marks a slot dead
 * instead of shifting the list, and Compact rebuilds both structures once dead slots outnumber
 * live ones. Files are a header line followed by one escaped element per line. LoadFromFile fills
 * the table through Add, so a file with a key repeated (after folding) is refused like any other
 * malformed one.
 */
#include "storage/KeyedCollection.h"

#include "common/Hex.h"
#include "common/WebEncoding.h"
#include "storage/SafeFile.h"

#include <optional>

namespace {

constexpr QByteArrayView kMagic = "VesperVovu collection";
constexpr int kVersion = 1;

// Bytes outside printable ASCII, blanks and "%" are written as %XX, so every value survives a
// line format of blank-separated words.
QByteArray Escape(QByteArrayView text)
{
    // Example: the text "a b%" becomes "a%20b%25"; letters, digits and other printable bytes pass
    // unchanged, so plain keys stay readable in the file.
    QByteArray out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto b = static_cast<quint8>(ch);
        if (b <= 0x20 || b >= 0x7F || b == '%')
            AppendPercentByte(out, b);
        else
            out.append(ch);
    }
    return out;
}

// The first line of a file: format name, version and save mode.
QByteArray Header(int mode)
{
    // The mode is part of the header, so loading with mode 1 rejects a mode 0 file and the other
    // way round, just as it rejects another version number.
    return kMagic.toByteArray() + ' ' + QByteArray::number(kVersion) + " mode " + QByteArray::number(mode);
}

QByteArrayView WithoutCr(QByteArrayView line)
{
    // SaveToFile ends lines with CR LF while LoadFromFile splits on LF only, so each line keeps a
    // CR that must be dropped.
    return line.endsWith('\r') ? line.chopped(1) : line;
}

bool IsNumber(const QVariant& value)
{
    // Only integer types count as numbers; a double or a bool falls to the text branch of
    // EncodeElement and is saved as text.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// One element per line: key, type letter, then the value; words separated by one blank.
// Types: "t" text, "n" number, "l" list (count, then the items).
QByteArray EncodeElement(const QByteArray& key, const QVariant& value)
{
    QByteArray line = Escape(key);
    if (IsNumber(value)) {
        // Decoding always gives back a qint64, so an int value saved here returns as a qint64.
        line += " n " + QByteArray::number(value.toLongLong());
    } else if (value.typeId() == QMetaType::QByteArrayList) {
        const auto items = value.value<QByteArrayList>();
        line += " l " + QByteArray::number(items.size());
        for (const QByteArray& item : items)
            line += ' ' + Escape(item);
    } else {
        // Every other type, an invalid value included, is saved by its toByteArray conversion and
        // loads back as a QByteArray.
        line += " t " + Escape(value.toByteArray());
    }
    return line;
}

std::optional<std::pair<QByteArray, QVariant>> DecodeElement(QByteArrayView line)
{
    // Splitting on single blanks works because Escape turned every blank inside a word into %20.
    const QList<QByteArray> words = line.toByteArray().split(' ');
    if (words.size() < 3)
        return std::nullopt;
    const auto key = PercentDecodeStrict(words[0]);
    if (!key)
        return std::nullopt;
    // A text or number element has exactly three words; extra words make the line malformed.
    if (words[1] == "t" && words.size() == 3) {
        const auto text = PercentDecodeStrict(words[2]);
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
        // The count must match the words that follow: "k l 2 a b" loads as the list [a, b], "k l 3
        // a b" is refused. An empty list is saved as "k l 0" and passes with exactly three words.
        if (!ok || count != words.size() - 3)
            return std::nullopt;
        QByteArrayList items;
        for (qsizetype i = 3; i < words.size(); ++i) {
            const auto item = PercentDecodeStrict(words[i]);
            if (!item)
                return std::nullopt;
            items.append(*item);
        }
        return std::pair{*key, QVariant::fromValue(items)};
    }
    return std::nullopt;
}

} // namespace

QByteArray KeyedCollection::Fold(QByteArrayView key) const
{
    // With CaseInsensitive keys, "Bob" and "bob" fold to the same index key, while the slot keeps
    // the spelling that was added first.
    return cs_ == Qt::CaseInsensitive ? key.toByteArray().toLower() : key.toByteArray();
}

bool KeyedCollection::Exists(QByteArrayView key) const
{
    return index_.contains(Fold(key));
}

bool KeyedCollection::Add(const QByteArray& key, const Value& value)
{
    const QByteArray folded = Fold(key);
    // A duplicate is refused here; SetItem is the way to replace a value.
    if (index_.contains(folded))
        return false;
    // The new slot's position is the current list length, taken before the append.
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
    // The slot stays in place so the positions held in index_ stay valid; its value is dropped at
    // once so a large text or list is freed before compaction.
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
            // Positions shift as dead slots are skipped, so every live key's index entry is
            // rewritten to its new place. The keys of dead slots were already erased from index_
            // by Remove.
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
    // Count() leaves out dead slots, so the reserve matches the live result.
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
    // The table is emptied first, so every outcome other than Loaded leaves it empty, Missing
    // included.
    RemoveAll();
    bool missing = false;
    const auto text = SafeFile::Read(path, &missing);
    if (!text && missing)
        return LoadResult::Missing;
    // A file that exists but cannot be read gives no text and so no lines; it then fails the
    // header test and is moved aside like a malformed file.
    const QList<QByteArray> lines = text ? text->split('\n') : QList<QByteArray>{};
    bool good = !lines.isEmpty() && WithoutCr(lines[0]) == Header(mode);
    for (qsizetype i = 1; good && i < lines.size(); ++i) {
        // Blanks are escaped, so an empty key or text leaves a line ending in a blank: keep it.
        const QByteArrayView line = WithoutCr(lines[i]);
        if (line.isEmpty())
            continue;
        const auto element = DecodeElement(line);
        // A failed decode or a repeated key ends the loop; the partly filled table is cleared
        // below.
        good = element && Add(element->first, element->second);
    }
    if (good)
        return LoadResult::Loaded;
    RemoveAll();
    // When the move fails, the name passed back to the caller is empty.
    const QString aside = SafeFile::KeepAside(path);
    if (keptAside)
        *keptAside = aside;
    return LoadResult::Unreadable;
}

bool KeyedCollection::SaveToFile(const QString& path, int mode) const
{
    QByteArray text = Header(mode) + "\r\n";
    for (const Slot& s : order_) {
        if (s.live)
            text += EncodeElement(s.key, s.value) + "\r\n";
    }
    // Mode 1 is written readable by the owner only; every other mode is written with normal
    // access.
    return SafeFile::Write(path, text, mode == 1 ? SafeFile::Access::OwnerOnly : SafeFile::Access::Normal);
}
