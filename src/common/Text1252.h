#pragma once
// The one conversion between the client's 8-bit text and the Unicode of widgets and documents.
// Every byte maps to one character and back (Windows-1252, with its five unused codes kept as the
// C1 controls of the same number), so bytes survive a round trip through a widget unchanged.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace Text1252 {

QString ToUnicode(QByteArrayView bytes);
// Characters outside the table become "?".
QByteArray FromUnicode(QStringView text);

} // namespace Text1252
