#pragma once
// Names (users, settings keys, colours, attributes) compare without regard to letter case.

#include <QByteArrayView>

inline bool SameName(QByteArrayView a, QByteArrayView b)
{
    return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// Whether text holds name anywhere, letters compared without regard to case as SameName compares
// them; a line costs no lower-case copy of itself.
inline bool ContainsName(QByteArrayView text, QByteArrayView name)
{
    if (name.isEmpty())
        return true;
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; };
    const char first = fold(name[0]);
    for (qsizetype i = 0; i + name.size() <= text.size(); ++i) {
        if (fold(text[i]) == first && SameName(text.sliced(i, name.size()), name))
            return true;
    }
    return false;
}
