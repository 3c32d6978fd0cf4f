#pragma once
// Pictures as the client carries them: rich-text picture groups, "{\pict\pngblip ... hex}", so
// cached smileys and avatars keep their own formats. Any format the picture decoder reads may be
// inside (PNG, JPEG, GIF, BMP).

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QSizeF>
#include <optional>

// A PNG picture group for an image.
QByteArray PictureTextFromImage(const QImage& image);

struct DecodedPicture {
    QImage image;
    QSizeF displaySize;  // pixels; the group's goal size when it gives one
};
// The first picture group of a text, decoded; nothing when there is none or it does not decode.
std::optional<DecodedPicture> DecodePictureText(QByteArrayView text);
