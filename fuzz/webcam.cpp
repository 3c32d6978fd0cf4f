// The webcam stream: any bytes, cut anywhere, never hold more than one frame, never give a
// picture longer than its frame, and the same frames come out whether fed whole or byte by byte.
#include "media/WebcamStream.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView in(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    WebcamStream whole;
    const QList<WebcamStream::Event> once = whole.Append(in);
    WebcamStream bytewise;
    QList<WebcamStream::Event> pieces;
    for (qsizetype i = 0; i < in.size(); ++i) {
        pieces += bytewise.Append(in.sliced(i, 1));
        if (bytewise.Buffered() > WebcamStream::kHeader + WebcamStream::kMaxFrame)
            std::abort();
    }
    // Junk is reported in different pieces when the reads differ; the frames are the same.
    const auto frames = [](const QList<WebcamStream::Event>& events) {
        QList<WebcamStream::Event> out;
        for (const WebcamStream::Event& e : events) {
            if (e.kind != WebcamStream::Event::Junk)
                out.append(e);
            if (e.data.size() > WebcamStream::kMaxFrame)
                std::abort();
        }
        return out;
    };
    if (frames(once) != frames(pieces))
        std::abort();
    return 0;
}
