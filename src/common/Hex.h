#pragma once
// Hex digits in both directions, for colours, escapes and picture data.

#include <QByteArray>

inline constexpr char kHexDigits[] = "0123456789ABCDEF";

// The value of one hex digit (either case); -1 for any other byte.
constexpr int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// "%" and the byte as two upper-case hex digits.
inline void AppendPercentByte(QByteArray& out, quint8 b)
{
    out.append('%').append(kHexDigits[b >> 4]).append(kHexDigits[b & 0xF]);
}
