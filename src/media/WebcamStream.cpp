/*
 * Builds the webcam requests and cuts received frames out of a byte stream. Each request value is
 * checked, written as key=value lines, and prefixed with a length header that must fit in one
 * byte. WebcamStream keeps unused bytes in buffer_ across Append calls and skips bytes that cannot
 * start a header, counting them in junk_. It hands each complete payload to Frame, which turns its
 * kind byte into an Event. ended_ stops all reading after an oversized frame until Reset.
 */
#include "media/WebcamStream.h"

#include <QtEndian>

namespace Webcam {

namespace {

bool IsLineValue(QByteArrayView v)
{
    for (const char c : v) {
        // Control bytes and DEL are refused; bytes from 0x80 up pass, and so does an empty value.
        if (quint8(c) < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

std::optional<QByteArray> WithHeader(const QByteArray& body)
{
    // The length goes in a single byte, so a 256-byte body gives no request.
    if (body.size() > 255)
        return std::nullopt;
    QByteArray out("\x08\x00\x01\x00\x00\x00\x00", 7);
    out += char(quint8(body.size()));
    return out + body;
}

} // namespace

std::optional<QByteArray> PreparationRequest(QByteArrayView target)
{
    if (target.isEmpty() || !IsLineValue(target))
        return std::nullopt;
    return WithHeader("g=" + target.toByteArray());
}

std::optional<QByteArray> ImageRequest(const WebcamRequest& r, QByteArrayView localAddress)
{
    for (QByteArrayView v : {QByteArrayView(r.ownName), QByteArrayView(r.room), QByteArrayView(r.key61),
             QByteArrayView(r.target), localAddress}) {
        if (!IsLineValue(v))
            return std::nullopt;
    }
    // Only the target must be non-empty; the other values may give empty lines.
    if (r.target.isEmpty())
        return std::nullopt;
    QByteArray body;
    const auto line = [&body](QByteArrayView key, QByteArrayView value) {
        body += key.toByteArray() + value.toByteArray() + "\r\n";
    };
    line("a=", "2");
    line("c=", "us");
    line("e=", QByteArray::number(r.requestNumber));
    line("u=", r.ownName);
    line("t=", r.key61);
    line("r=", r.room);
    line("i=", localAddress);
    line("g=", r.target);
    line("o=", "w-2-5-1");
    line("p=", "2");
    return WithHeader(body);
}

QByteArray ServerAddress(QByteArrayView reply)
{
    QByteArray out;
    for (const char c : reply) {
        if ((c >= '0' && c <= '9') || c == '.')
            out += c;
    }
    return out;
}

} // namespace Webcam

namespace {

bool HeaderCanStartAt(QByteArrayView b, qsizetype i)
{
    // A byte 13 counts as a possible header start when the byte two places after it is 5 or has
    // not arrived yet, so a header split across reads is kept until it can be judged.
    return quint8(b[i]) == WebcamStream::kHeader && (i + 2 >= b.size() || b[i + 2] == 5);
}

} // namespace

void WebcamStream::Reset()
{
    buffer_.clear();
    junk_ = 0;
    ended_ = false;
}

QList<WebcamStream::Event> WebcamStream::Append(QByteArrayView bytes)
{
    QList<Event> events;
    if (ended_)
        return events;
    buffer_.append(bytes);
    const auto flushJunk = [&] {
        if (junk_ > 0)
            events.append({Event::Junk, {}, junk_});
        junk_ = 0;
    };
    while (!buffer_.isEmpty()) {
        if (!HeaderCanStartAt(buffer_, 0)) {
            qsizetype next = 1;
            while (next < buffer_.size() && !HeaderCanStartAt(buffer_, next))
                ++next;
            junk_ += next;
            buffer_.remove(0, next);
            // Said when the next header shows, or now and then in a stream of nothing else.
            if (junk_ >= kJunkReport)
                flushJunk();
            continue;
        }
        // A possible header shorter than 13 bytes waits for more, and junk skipped before it is
        // reported only once the whole header is in.
        if (buffer_.size() < kHeader)
            break;
        flushJunk();
        const qsizetype length = qFromBigEndian<quint32>(buffer_.constData() + 4);
        if (length > kMaxFrame) {
            events.append({Event::TooLarge, {}, length});
            buffer_.clear();
            ended_ = true;
            return events;
        }
        if (buffer_.size() < kHeader + length)
            break;
        const quint8 kind = quint8(buffer_[12]);
        if (auto e = Frame(QByteArrayView(buffer_).sliced(kHeader, length), kind))
            events.append(std::move(*e));
        buffer_.remove(0, kHeader + length);
    }
    return events;
}

std::optional<WebcamStream::Event> WebcamStream::Frame(QByteArrayView payload, quint8 kind) const
{
    switch (kind) {
    case 0: {
        if (payload.isEmpty())
            return std::nullopt;
        if (payload.contains("Kakadu"))
            return Event{Event::Jpeg2000, {}, 0};
        const qsizetype jfif = payload.indexOf("JFIF");
        // A JPEG's JFIF tag follows the 2-byte start mark, the 2-byte APP0 mark and that segment's
        // 2-byte length, so 6 bytes back is the image's start. A tag nearer the payload's start
        // falls through to the check below.
        if (jfif >= 6)
            return Event{Event::Picture, payload.sliced(jfif - 6).toByteArray(), 0};
        if (payload.startsWith("\xFF\xD8"))
            return Event{Event::Picture, payload.toByteArray(), 0};
        return Event{Event::NoPicture, {}, 0};
    }
    case 1:
        return Event{Event::ReceivingImages, {}, 0};
    case 3:
        return Event{Event::RequestingAccess, {}, 0};
    default:
        return std::nullopt;
    }
}
