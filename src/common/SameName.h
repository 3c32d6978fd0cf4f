#pragma once
// Names (users, settings keys, colours, attributes) compare without regard to letter case.

#include <QByteArrayView>

inline bool SameName(QByteArrayView a, QByteArrayView b)
{
    return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}
