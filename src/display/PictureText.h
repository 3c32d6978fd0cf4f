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
    QSizeF displaySize; // pixels; the group's goal size when it gives one
};
// The first picture group of a text, decoded; nothing when there is none or it does not decode.
std::optional<DecodedPicture> DecodePictureText(QByteArrayView text);

// ---- picture documents: the rich text of a document holding just one picture, as the picture
// cache and the avatar files keep them ("{\rtf1 ... {\pict ...}\par }").

// Pictures larger than this on a side are refused: nobody's avatar needs more, and a small file
// must not make the view allocate a giant image.
inline constexpr int kMaxPictureSide = 512;

// The document for a picture file's bytes: PNG and JPEG keep their bytes, other formats the decoder
// reads become PNG. Empty when the bytes are no picture or too large.
QByteArray PictureDocumentFromBytes(const QByteArray& bytes, int maxSide = kMaxPictureSide);
// The picture group of a document, from "{\pict" to its closing "}", with the paragraph marks
// ("\par ", "\pard", "\par") taken out; empty when there is none.
QByteArray PictureGroupOf(QByteArrayView document);
// A neutral picture for pictures that exist but cannot be shown (metafiles, broken files).
QByteArray PlaceholderPicture(int side);

// zlib's compress format. Expanding refuses output beyond expected + 1 % + 12 bytes, so a small
// stream cannot inflate into a large buffer.
QByteArray ZlibCompress(QByteArrayView data);
std::optional<QByteArray> ZlibExpand(QByteArrayView data, qsizetype expected);
