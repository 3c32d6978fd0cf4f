#pragma once
// The webcam service's bytes: the requests the viewer sends and the frames it receives.
//
// Requests: an 8-byte header 0x08 0x00 0x01 0x00 0x00 0x00 0x00 LENGTH, then a body of LENGTH
// bytes (one byte of length: bodies are under 256 bytes, and a value that would not fit, or
// that holds CR, LF or another control byte, gives no request at all).
//
// Frames on the data connection: a 13-byte header (byte 0 is 13, the header length; byte 2 is 5;
// bytes 4-7 are the payload length, big-endian; byte 12 is the frame kind: 0 a picture, 1 images
// are being sent, 3 access is being requested), then the payload. WebcamStream cuts frames out
// of the byte stream whatever the reads were: a header or a picture split over any number of
// reads comes out whole. It holds at most one frame: a payload over kMaxFrame ends the stream
// (TooLarge) before anything of it is kept. Bytes where a header should start are skipped up to
// the next place a header can start (Junk, reported once the next header is in). A picture is the payload from 6 bytes before its first
// "JFIF" (never before the payload's start), or the whole payload when it starts with a JPEG
// start-of-image mark; a payload naming "Kakadu" is JPEG 2000, which is not shown.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <optional>

struct WebcamRequest {
    QByteArray ownName;
    int requestNumber = 20;
    QByteArray room;
    QByteArray key61;
    QByteArray target;
};

namespace Webcam {

inline constexpr QByteArrayView kPrepareTag = "<RVWCFG>";
inline constexpr QByteArrayView kImagesTag = "<REQIMG>";

// Header and body asking which server carries the target's pictures.
std::optional<QByteArray> PreparationRequest(QByteArrayView target);
// Header and body asking that server for the pictures; localAddress is the data connection's.
std::optional<QByteArray> ImageRequest(const WebcamRequest& request, QByteArrayView localAddress);
// The digits and dots of the preparation reply, in order: the data server's address.
QByteArray ServerAddress(QByteArrayView reply);

} // namespace Webcam

class WebcamStream {
public:
    static constexpr qsizetype kHeader = 13;
    static constexpr qsizetype kMaxFrame = 4 * 1024 * 1024;

    struct Event {
        enum Kind { Picture, ReceivingImages, RequestingAccess, Jpeg2000, NoPicture, Junk, TooLarge };
        Kind kind;
        QByteArray data;     // Picture: the JPEG bytes
        qsizetype count = 0; // Junk: bytes skipped; TooLarge: the payload length announced
        bool operator==(const Event&) const = default;
    };

    // The frames and skips the new bytes complete. After TooLarge nothing more is read.
    QList<Event> Append(QByteArrayView bytes);
    qsizetype Buffered() const { return buffer_.size(); }
    void Reset();

private:
    std::optional<Event> Frame(QByteArrayView payload, quint8 kind) const;

    static constexpr qsizetype kJunkReport = 64 * 1024;

    QByteArray buffer_;
    qsizetype junk_ = 0; // skipped bytes not reported yet
    bool ended_ = false;
};
