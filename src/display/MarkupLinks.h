#pragma once
// Web links in a line of markup.

#include <QByteArray>
#include <QByteArrayView>

// Encloses every link in ESC "[lm" and ESC "[xlm". A link starts at "http://" or "www." written
// with a small first letter and runs to the next blank, "<", ">" or the end of the line.
QByteArray MarkLinks(QByteArrayView line);
