// Arbitrary bytes as chat markup: rendered in every mode and option set, put into a chat view,
// and run through the converters. Nothing may crash or hang.
#include "common/WebEncoding.h"
#include "display/ChatView.h"
#include "display/MarkupRenderer.h"
#include "display/MarkupText.h"
#include "display/PictureText.h"
#include "display/TextEffects.h"

#include <QGuiApplication>

namespace {

struct World {
    QByteArray picture;
    MarkupRenderer renderer;
    ChatView view;
    int inserted = 0;
};

World* world = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(*argc, *argv);
    world = new World;
    QImage smiley(4, 4, QImage::Format_ARGB32);
    smiley.fill(Qt::yellow);
    world->picture = PictureTextFromImage(smiley);
    world->renderer.SetSmileyTable({{":)", "smile"}, {":-)", "smile"}, {"(y)", "yes"}, {"<3", "heart"}});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const quint8 flags = data[0];
    const QByteArrayView markup(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    RenderOptions options;
    options.face = "Arial";
    options.size = 11;
    options.soundDelimiter = flags & 1 ? "aud=" : "snd=";
    options.mode = flags & 2 ? 2 : 0;
    options.overrideColors = flags & 4;
    options.ignoreFonts = flags & 8;
    options.smileys = flags & 16;
    if (flags & 32)
        options.color = 0x123456;
    const RenderResult result = world->renderer.Render(markup, options, [](RenderEvent kind, const QByteArray&) {
        return kind == RenderEvent::Smiley ? world->picture : QByteArray();
    });
    world->view.InsertFragment(result.fragment);
    world->view.InsertText("\n");
    if (++world->inserted % 50 == 0)
        world->view.Clear();

    (void)StripMarkup(markup);
    (void)StripFontCodes(markup);
    (void)MarkupToIchatTags(markup);
    (void)PercentDecode(markup);
    (void)ApplyBlend(markup, "#000000,#FF8000,#FFFFFF", {":)"});
    return 0;
}
