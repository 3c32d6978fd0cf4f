/*
 * Checks ChatView as a paragraph-based document. Every line ending becomes a paragraph break, so
 * character offsets count one position per break, and bytes outside ASCII survive unchanged.
 * Pictures arrive as RTF picture text and each takes one character. A finished view saves as plain
 * text with CRLF line ends or as HTML with embedded images. A last check makes sure repeated link
 * runs share their formats instead of piling up new ones.
 */
#include "DisplayTestKit.h"

#include "display/PictureText.h"
#include "storage/SafeFile.h"

#include <QBuffer>

namespace {

TEST(ChatView, LinesAreParagraphs)
{
    ChatView view;
    EXPECT_EQ(view.LineCount(), 0);
    view.InsertText("first line that is long enough to wrap in any narrow window\r\nsecond\n");
    EXPECT_EQ(view.LineCount(), 2); // the empty paragraph after the last end is not a line
    view.InsertText("third");
    EXPECT_EQ(view.LineCount(), 3);
    EXPECT_EQ(view.LineText(1), "second");
    EXPECT_EQ(view.LineStart(1), 60);
    EXPECT_EQ(view.LineStart(99), view.Length());
    EXPECT_EQ(view.LineFromChar(62), 1);
    EXPECT_EQ(view.LineFromChar(-5), 0);
    // Offsets 53 to 58 are "window", 59 is the break (read back as "\n"), and 60 to 64 are
    // "secon".
    EXPECT_EQ(view.TextRange(53, 65), "window\nsecon");
    EXPECT_EQ(view.LineText(7), "");

    view.DeleteRange(0, view.LineStart(2));
    EXPECT_EQ(TextOf(view), "third");
    view.CaretToEnd();
    view.InsertText(" \x80\xe9");
    EXPECT_EQ(view.LineText(0), "third \x80\xe9"); // bytes survive the document unchanged
    view.Clear();
    EXPECT_EQ(view.Length(), 0);
    view.InsertText("again");
    EXPECT_EQ(TextOf(view), "again");
}

// PictureAs encodes a 7x3 red image in the given format and wraps its hex in an RTF picture group
// that declares the blip type and the 7x3 size.
QByteArray PictureAs(const char* format, const char* blip)
{
    QImage image(7, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return "{\\rtf1{\\pict\\" + QByteArray(blip) + "\\picw7\\pich3{\\*\\blipuid 0011}\r\n" + bytes.toHex() +
        "\r\n}\\par}";
}

TEST(ChatView, PicturesFromPictureText)
{
    ChatView view;
    EXPECT_TRUE(view.InsertPicture(PictureAs("PNG", "pngblip")));
    EXPECT_TRUE(view.InsertPicture(PictureAs("JPEG", "jpegblip")));
    EXPECT_TRUE(view.InsertPicture(PictureAs("PNG", "pngblip")));
    // A picture group whose two data bytes are not an image is refused, and so is text with no
    // picture group. Only the three accepted pictures add to the length.
    EXPECT_FALSE(view.InsertPicture("{\\pict\\pngblip 0102}"));
    EXPECT_FALSE(view.InsertPicture("no picture here"));
    EXPECT_EQ(view.Length(), 3);

    // mid(20) skips the 20 characters "{\rtf1{\pict\pngblip", so the goal and scale words lead the
    // group. They change the display size to 10x10, while the decoded image stays 7x3.
    const auto decoded = DecodePictureText(
        "{\\pict\\pngblip\\picwgoal300\\pichgoal150\\picscalex50 " + PictureAs("PNG", "pngblip").mid(20));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->image.size(), QSize(7, 3));
    EXPECT_EQ(decoded->displaySize, QSizeF(10, 10));

    // Picture text made from an image decodes back to the image's own pixel size as its display
    // size.
    const auto own = DecodePictureText(PictureTextFromImage(QImage(4, 2, QImage::Format_ARGB32)));
    ASSERT_TRUE(own);
    EXPECT_EQ(own->displaySize, QSizeF(4, 2));
}

TEST(ChatView, Transcripts)
{
    QTemporaryDir dir;
    ChatView view;
    RunStyle red;
    red.color = Rgb(255, 0, 0);
    view.InsertText("one <b>\n", red);
    view.InsertPicture(PictureAs("PNG", "pngblip"));
    view.InsertText("two ");
    RunStyle link;
    link.link = true;
    view.InsertText("http://x.example/", link);
    link.bold = true;
    view.InsertText("a?b=1&c=2", link);
    view.InsertText("\n");

    const QString plain = dir.filePath(QStringLiteral("t.txt"));
    ASSERT_TRUE(view.SavePlainText(plain));
    EXPECT_EQ(*SafeFile::Read(plain), "one <b>\r\n two http://x.example/a?b=1&c=2\r\n");

    const QString rich = dir.filePath(QStringLiteral("t.html"));
    ASSERT_TRUE(view.SaveRichText(rich));
    const QByteArray html = *SafeFile::Read(rich);
    EXPECT_TRUE(html.contains("one &lt;b&gt;"));
    EXPECT_TRUE(html.contains("#ff0000"));
    EXPECT_TRUE(html.contains("src=\"data:image/png;base64,"));
    // The saved HTML embeds the picture as a data URL and leaves no internal picture reference
    // behind.
    EXPECT_FALSE(html.contains("vovu-picture:"));
    // The link leads to its address, in both of its styles.
    EXPECT_EQ(html.count("href=\"http://x.example/a?b=1&amp;c=2\""), 2) << html.toStdString();
}

TEST(ChatView, ARoomFullOfUniqueLinksKeepsTheDocumentSmall)
{
    // The document never forgets a format it was given: links must not each bring their own.
    ChatView view;
    RunStyle link;
    link.link = true;
    for (int i = 0; i < 2000; ++i) {
        view.InsertText("see ");
        view.InsertText("http://x.example/" + QByteArray::number(i), link);
        view.InsertText("\n");
        // Trimming the oldest lines keeps the document near 250 lines, so any growth that remains
        // must come from formats and not from text.
        if (view.LineCount() > 250)
            view.DeleteRange(0, view.LineStart(50));
    }
    EXPECT_LT(view.Document().allFormats().size(), 20);
}

} // namespace
