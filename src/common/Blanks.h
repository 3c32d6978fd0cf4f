#pragma once
// Blanks (the space character only): the protocol texts trim these and nothing else, so a line of
// just CR LF or a tab stays what it is.

#include <QByteArray>
#include <QByteArrayView>
#include <algorithm>

inline QByteArray TrimBlanks(QByteArrayView text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text[from] == ' ')
        ++from;
    while (to > from && text[to - 1] == ' ')
        --to;
    return text.sliced(from, to - from).toByteArray();
}

inline bool IsBlank(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}
