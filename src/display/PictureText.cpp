#include "display/PictureText.h"

#include "common/Hex.h"

#include <QBuffer>

namespace {

constexpr double kTwipsPerPixel = 15.0;  // 1440 twips an inch, 96 pixels an inch

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

QByteArray PictureTextFromImage(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return "{\\pict\\pngblip\\picw" + QByteArray::number(image.width()) + "\\pich" +
           QByteArray::number(image.height()) + "\\picwgoal" + QByteArray::number(image.width() * 15) +
           "\\pichgoal" + QByteArray::number(image.height() * 15) + ' ' + png.toHex() + '}';
}

std::optional<DecodedPicture> DecodePictureText(QByteArrayView text)
{
    const qsizetype start = text.indexOf("{\\pict");
    if (start < 0)
        return std::nullopt;
    QByteArray data;
    data.reserve((text.size() - start) / 2);
    qint64 goalW = 0, goalH = 0, scaleX = 100, scaleY = 100;
    int depth = 0;  // groups nested inside the picture group, such as {\*\blipuid ...}
    int pendingNibble = -1;
    for (qsizetype i = start + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (depth-- == 0)
                break;
        } else if (depth > 0) {
            continue;
        } else if (c == '\\') {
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
                ++j;  // the blank that ends a control word belongs to it
            i = word.isEmpty() ? j : j - 1;
        } else if (const int v = HexDigit(c); v >= 0) {
            if (pendingNibble < 0) {
                pendingNibble = v;
            } else {
                data.append(char(pendingNibble << 4 | v));
                pendingNibble = -1;
            }
        }
    }
    DecodedPicture picture;
    if (!picture.image.loadFromData(data))
        return std::nullopt;
    picture.displaySize = goalW > 0 && goalH > 0 && scaleX > 0 && scaleY > 0
                              ? QSizeF(goalW * scaleX / 100.0 / kTwipsPerPixel, goalH * scaleY / 100.0 / kTwipsPerPixel)
                              : QSizeF(picture.image.size());
    return picture;
}
