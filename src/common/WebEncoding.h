#pragma once
// Text in web addresses and form bodies.

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

// Space as "+", letters and digits as they are, every other byte as "%" and two hex digits.
QByteArray FormEncode(QByteArrayView text);
// "%" and two hex digits as one byte, then the three entities &quot; &nbsp; &copy;.
QByteArray PercentDecode(QByteArrayView text);
// "%" and two hex digits as one byte, nothing else changed; nothing at all when a "%" is not
// followed by two hex digits.
std::optional<QByteArray> PercentDecodeStrict(QByteArrayView text);
