/*
 * Writes and reads rich-text picture groups and documents holding one picture. Writers emit
 * "{\pict" groups whose goal sizes are the pixel sizes times 15 twips, with the picture's bytes as
 * hex after the control words. DecodePictureText reverses this: it collects the first group's goal
 * and scale words and its hex digits, loads the bytes, and turns the goal size back into pixels.
 * PictureGroupOf cuts a group out of a document by finding where its control words end. The zlib
 * helpers cap the expanded size.
 */
#include "display/PictureText.h"

#include "common/Hex.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include <zlib.h>

namespace {

constexpr double kTwipsPerPixel = 15.0; // 1440 twips an inch, 96 pixels an inch

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

// One blank ends the control words and the hex follows on the same line; a 20×10 image gets
// \picwgoal300\pichgoal150.
QByteArray PictureTextFromImage(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return "{\\pict\\pngblip\\picw" + QByteArray::number(image.width()) + "\\pich" +
        QByteArray::number(image.height()) + "\\picwgoal" + QByteArray::number(image.width() * 15) + "\\pichgoal" +
        QByteArray::number(image.height() * 15) + ' ' + png.toHex() + '}';
}

std::optional<DecodedPicture> DecodePictureText(QByteArrayView text)
{
    const qsizetype start = text.indexOf("{\\pict");
    if (start < 0)
        return std::nullopt;
    QByteArray data;
    data.reserve((text.size() - start) / 2);
    qint64 goalW = 0, goalH = 0, scaleX = 100, scaleY = 100;
    int depth = 0; // groups nested inside the picture group, such as {\*\blipuid ...}
    int pendingNibble = -1;
    // Scanning starts after the group's own "{", so depth 0 means inside the picture group and
    // nothing after its closing "}" is read.
    for (qsizetype i = start + 1; i < text.size(); ++i) {
        const char c = text[i];
        // Nested groups such as {\*\blipuid ...} are skipped whole, so hex-looking text inside
        // them never joins the picture data.
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (depth-- == 0)
                break;
        } else if (depth > 0) {
            continue;
        } else if (c == '\\') {
            // The control word's letters are consumed here, so the b and c of \pngblip never count
            // as hex digits; its value is an optional "-" and digits, 0 when there are none.
            qsizetype j = i + 1;
            while (j < text.size() && IsLetter(text[j]))
                ++j;
            const QByteArrayView word = text.sliced(i + 1, j - i - 1);
            const qsizetype digits = j;
            if (j < text.size() && text[j] == '-')
                ++j;
            while (j < text.size() && text[j] >= '0' && text[j] <= '9')
                ++j;
            const qint64 value = text.sliced(digits, j - digits).toLongLong();
            if (word == "picwgoal")
                goalW = value;
            else if (word == "pichgoal")
                goalH = value;
            else if (word == "picscalex")
                scaleX = value;
            else if (word == "picscaley")
                scaleY = value;
            if (j < text.size() && text[j] == ' ')
                ++j; // the blank that ends a control word belongs to it
            // For a control symbol such as \* the word is empty and i stops on the symbol, which
            // the loop's ++i then skips; after a word, i stops one short so the next character is
            // read.
            i = word.isEmpty() ? j : j - 1;
        } else if (const int v = HexDigit(c); v >= 0) {
            if (pendingNibble < 0) {
                pendingNibble = v;
            } else {
                // Two hex digits make one byte, high nibble first; characters HexDigit rejects,
                // such as line ends, are ignored, and an odd last digit is dropped.
                data.append(char(pendingNibble << 4 | v));
                pendingNibble = -1;
            }
        }
    }
    DecodedPicture picture;
    if (!picture.image.loadFromData(data))
        return std::nullopt;
    // A goal of 300 twips at scale 100 gives 300 × 100 / 100 / 15 = 20 pixels, or 10 at scale 50;
    // a missing or non-positive goal or scale falls back to the image's pixel size.
    picture.displaySize = goalW > 0 && goalH > 0 && scaleX > 0 && scaleY > 0
        ? QSizeF(goalW * scaleX / 100.0 / kTwipsPerPixel, goalH * scaleY / 100.0 / kTwipsPerPixel)
        : QSizeF(picture.image.size());
    return picture;
}

QByteArray PictureDocumentFromBytes(const QByteArray& bytes, int maxSide)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    const QSize size = reader.size();
    // Only the header has been read, so an unknown or oversized picture is refused before its
    // pixels are decoded.
    if (format.isEmpty() || !size.isValid() || size.width() > maxSide || size.height() > maxSide)
        return {};
    QByteArray group;
    if (format == "png" || format == "jpeg" || format == "jpg") {
        // Read once to be sure the data holds a picture and not only a header.
        if (QImage image; !image.loadFromData(bytes, format.constData()))
            return {};
        // The "\r\n" between the control words and the hex is one of the two marks PictureGroupOf
        // looks for to find where the data starts.
        group = "{\\pict" + QByteArray(format == "png" ? "\\pngblip" : "\\jpegblip") + "\\picw" +
            QByteArray::number(size.width()) + "\\pich" + QByteArray::number(size.height()) + "\\picwgoal" +
            QByteArray::number(size.width() * 15) + "\\pichgoal" + QByteArray::number(size.height() * 15) + "\r\n" +
            bytes.toHex() + '}';
    } else {
        const QImage image = reader.read();
        if (image.isNull())
            return {};
        group = PictureTextFromImage(image);
    }
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\r\n\\pard " + group + "\\par\r\n}\r\n";
}

QByteArray PictureGroupOf(QByteArrayView document)
{
    const qsizetype start = document.indexOf("{\\pict");
    if (start < 0)
        return {};
    // The group ends at the first "}" once its control words are over (at the first blank or
    // line end); picture data holds no braces.
    const qsizetype crlf = document.indexOf("\r\n", start);
    const qsizetype blank = document.indexOf(' ', start);
    // The earlier of the first line end and the first blank after "{\pict", or -1 when neither
    // exists.
    const qsizetype dataStart = crlf < 0 ? blank : blank < 0 ? crlf : qMin(crlf, blank);
    if (dataStart < 0)
        return {};
    const qsizetype end = document.indexOf('}', dataStart);
    if (end < 0)
        return {};
    QByteArray group = document.sliced(start, end + 1 - start).toByteArray();
    // "\par " goes before "\pard", and both before "\par"; removing "\par" first would leave a
    // stray "d" or blank.
    group.replace("\\par ", "").replace("\\pard", "").replace("\\par", "");
    return group;
}

QByteArray PlaceholderPicture(int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(150, 150, 150), 1));
        p.setBrush(QColor(225, 225, 225));
        p.drawRoundedRect(QRectF(0.5, 0.5, side - 1, side - 1), side / 6.0, side / 6.0);
        p.setPen(QPen(QColor(150, 150, 150), qMax(1.0, side / 12.0)));
        p.drawEllipse(QRectF(side * 0.32, side * 0.2, side * 0.36, side * 0.36));
        p.drawArc(QRectF(side * 0.18, side * 0.6, side * 0.64, side * 0.6), 0, 180 * 16);
    }
    return PictureTextFromImage(image);
}

QByteArray ZlibCompress(QByteArrayView data)
{
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
            uLong(data.size()), Z_BEST_COMPRESSION) != Z_OK)
        return {};
    out.truncate(qsizetype(size));
    return out;
}

std::optional<QByteArray> ZlibExpand(QByteArrayView data, qsizetype expected)
{
    // For expected 1000 the output may reach 1010 + 12 = 1022 bytes; a stream that inflates
    // further makes uncompress fail, and nothing is returned.
    const qsizetype bound = qRound64(expected * 1.01) + 12;
    QByteArray out(bound, Qt::Uninitialized);
    uLongf size = uLongf(bound);
    if (data.isEmpty() ||
        uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
            uLong(data.size())) != Z_OK)
        return std::nullopt;
    out.truncate(qsizetype(size));
    return out;
}
