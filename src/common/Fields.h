#pragma once
// Fields of a received packet or a split record. Reading past the end gives an empty field, so
// handlers never need to check a count before they look at a field.

#include <QByteArray>
#include <QList>

class Fields {
public:
    Fields() = default;
    explicit Fields(QList<QByteArray> items) : items_(std::move(items)) { }

    const QByteArray& operator[](qsizetype i) const
    {
        static const QByteArray empty;
        return i >= 0 && i < items_.size() ? items_[i] : empty;
    }
    qsizetype size() const { return items_.size(); }
    bool isEmpty() const { return items_.isEmpty(); }
    void append(QByteArray field) { items_.append(std::move(field)); }
    const QList<QByteArray>& list() const { return items_; }
    // For a receive loop that fills one Fields anew for each packet: the list and the buffers of
    // its fields are reused where nobody else holds a share of them.
    QList<QByteArray>& Storage() { return items_; }
    bool operator==(const Fields& other) const = default;

private:
    QList<QByteArray> items_;
};
