// The webcam service's bytes: request packets, the preparation reply, and frames cut out of the
// data stream whatever the reads were.
#include "media/WebcamStream.h"

#include "support/FakeWebcam.h"

#include <gtest/gtest.h>

// Found by the failure messages beside the event's own type.
void PrintTo(const WebcamStream::Event& e, std::ostream* os)
{
    *os << "{kind " << int(e.kind) << ", " << e.data.size() << " bytes, count " << e.count << '}';
}

namespace {

using fake::FakeWebcamServer;
using Event = WebcamStream::Event;

TEST(WebcamRequests, PreparationPacketOfAFiveCharacterTarget)
{
    EXPECT_EQ(
        Webcam::PreparationRequest("alice")->toHex(' '), QByteArray("08 00 01 00 00 00 00 07 67 3d 61 6c 69 63 65"));
}

TEST(WebcamRequests, ImageRequestLines)
{
    const WebcamRequest r{"me", 20, "Lobby", "k61", "alice"};
    const QByteArray body =
        "a=2\r\nc=us\r\ne=20\r\nu=me\r\nt=k61\r\nr=Lobby\r\ni=127.0.0.1\r\ng=alice\r\no=w-2-5-1\r\np=2\r\n";
    EXPECT_EQ(
        Webcam::ImageRequest(r, "127.0.0.1"), QByteArray("\x08\x00\x01\x00\x00\x00\x00", 7) + char(body.size()) + body);
}

// Values that would break the request's lines or its one-byte length give no request.
TEST(WebcamRequests, NoRequestForValuesThatWouldBreakIt)
{
    EXPECT_EQ(Webcam::PreparationRequest(QByteArray(254, 'a')), std::nullopt);
    EXPECT_NE(Webcam::PreparationRequest(QByteArray(253, 'a')), std::nullopt);
    EXPECT_EQ(Webcam::PreparationRequest("al\r\nice"), std::nullopt);
    EXPECT_EQ(Webcam::PreparationRequest(""), std::nullopt);
    EXPECT_EQ(Webcam::ImageRequest({"me\r\nx=1", 20, "Lobby", "", "alice"}, "127.0.0.1"), std::nullopt);
    EXPECT_EQ(Webcam::ImageRequest({"me", 20, QByteArray(250, 'r'), "", "alice"}, "127.0.0.1"), std::nullopt);
}

TEST(WebcamRequests, TheServerAddressIsTheDigitsAndDotsOfTheReply)
{
    EXPECT_EQ(Webcam::ServerAddress(QByteArray("\x01\x02host: 10.2.33.4 \r\nx", 20)), "10.2.33.4");
    EXPECT_EQ(Webcam::ServerAddress("none"), "");
}

QByteArray Jpeg()
{
    static const QByteArray picture = FakeWebcamServer::Picture(7, Qt::darkCyan);
    return picture;
}

// Two pictures and the status frames around them, fed in chunks of every size from 1 to 40
// bytes: the same frames come out whatever the reads were.
TEST(WebcamStreamFrames, FramesComeOutWholeWhateverTheReads)
{
    const QByteArray stream = FakeWebcamServer::Frame(3, {}) + FakeWebcamServer::Frame(1, {}) +
        FakeWebcamServer::Frame(0, Jpeg()) + FakeWebcamServer::Frame(0, "xx" + Jpeg()) +
        FakeWebcamServer::Frame(9, "unknown kind");
    const QList<Event> expected = {{Event::RequestingAccess, {}, 0}, {Event::ReceivingImages, {}, 0},
        {Event::Picture, Jpeg(), 0}, {Event::Picture, Jpeg(), 0}};
    for (int size = 1; size <= 40; ++size) {
        WebcamStream s;
        QList<Event> events;
        for (const QByteArray& chunk : FakeWebcamServer::Cut(stream, {size}))
            events += s.Append(chunk);
        EXPECT_EQ(events, expected) << "chunks of " << size;
        EXPECT_EQ(s.Buffered(), 0);
    }
}

TEST(WebcamStreamFrames, PayloadKinds)
{
    const QByteArray jpeg = Jpeg();
    const qsizetype jfif = jpeg.indexOf("JFIF");
    ASSERT_EQ(jfif, 6);
    struct Case {
        QByteArray payload;
        Event event;
    } cases[] = {
        {"junk" + jpeg, {Event::Picture, jpeg, 0}}, // from 6 before "JFIF"
        {jpeg.mid(2), {Event::NoPicture, {}, 0}},   // "JFIF" too near the start: never before it
        {"\xFF\xD8\xFF\xE1 Exif", {Event::Picture, "\xFF\xD8\xFF\xE1 Exif", 0}},
        {"jp2 Kakadu JFIF", {Event::Jpeg2000, {}, 0}},
        {"nothing", {Event::NoPicture, {}, 0}},
    };
    for (const Case& c : cases) {
        WebcamStream s;
        EXPECT_EQ(s.Append(FakeWebcamServer::Frame(0, c.payload)), QList<Event>{c.event})
            << c.payload.left(12).toStdString();
    }
}

TEST(WebcamStreamFrames, JunkIsSkippedToTheNextHeader)
{
    WebcamStream s;
    const QByteArray junk = "GARBAGE\x0d\x01\x04 more"; // one 13 that no 5 follows
    const QList<Event> events = s.Append(junk + FakeWebcamServer::Frame(1, {}) + "zz" + FakeWebcamServer::Frame(3, {}));
    EXPECT_EQ(events,
        (QList<Event>{{Event::Junk, {}, junk.size()}, {Event::ReceivingImages, {}, 0}, {Event::Junk, {}, 2},
            {Event::RequestingAccess, {}, 0}}));
}

// A frame over the bound ends the stream as soon as its header is read: nothing of it is kept.
TEST(WebcamStreamFrames, AHugeFrameEndsTheStream)
{
    WebcamStream s;
    QByteArray header = FakeWebcamServer::Frame(0, {});
    const quint32 huge = WebcamStream::kMaxFrame + 1;
    header[4] = char(huge >> 24);
    header[5] = char(huge >> 16);
    header[6] = char(huge >> 8);
    header[7] = char(huge);
    EXPECT_EQ(s.Append(header + QByteArray(1000, 'x')), (QList<Event>{{Event::TooLarge, {}, huge}}));
    EXPECT_EQ(s.Buffered(), 0);
    EXPECT_TRUE(s.Append(FakeWebcamServer::Frame(1, {})).isEmpty());
}

} // namespace
