#pragma once
// An ordered table of values under text keys: the aliases, favourite rooms, ignore list, room
// users, online buddies and the other look-ups. Keys compare exactly, or without regard to letter
// case where the owner asks. Three tables are also kept on disk in our own file format.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

class KeyedCollection {
public:
    // A value is text (QByteArray), a number (qint64) or a list of texts (QList<QByteArray>).
    using Value = QVariant;

    explicit KeyedCollection(Qt::CaseSensitivity keys = Qt::CaseSensitive) : cs_(keys) { }

    bool Exists(QByteArrayView key) const;
    // Refuses a key that is already held.
    bool Add(const QByteArray& key, const Value& value);
    // An invalid value when the key is not held.
    Value Item(QByteArrayView key) const;
    // Replaces the value, or adds the element when the key is not held.
    void SetItem(const QByteArray& key, const Value& value);
    bool Remove(QByteArrayView key);
    void RemoveAll();
    qsizetype Count() const { return order_.size() - removed_; }
    QList<QByteArray> Keys() const;
    QList<Value> Items() const;

    enum class LoadResult { Loaded, Missing, Unreadable };
    // Replaces the content by a file an earlier SaveToFile with the same mode wrote. A file that is
    // not one (or of another mode or version) leaves the table empty and is moved aside untouched;
    // its new name goes to *keptAside.
    LoadResult LoadFromFile(const QString& path, int mode, QString* keptAside = nullptr);
    // Mode 0 and mode 1 write the same readable format; mode 1 files hold account data and are
    // readable by their owner only.
    [[nodiscard]] bool SaveToFile(const QString& path, int mode) const;

private:
    QByteArray Fold(QByteArrayView key) const;
    void Compact();

    Qt::CaseSensitivity cs_;
    struct Slot {
        QByteArray key;
        Value value;
        bool live = true;
    };
    QList<Slot> order_;                  // insertion order; removed slots are dead until compacted
    QHash<QByteArray, qsizetype> index_; // folded key -> position in order_
    qsizetype removed_ = 0;
};
