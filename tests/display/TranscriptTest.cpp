// Transcripts: the RTF writer read back by a small reader of the test's own (groups, control
// words, text, the colour table and PNG pictures), and the plain-text form.
#include "display/DisplayTestKit.h"

#include "display/PictureText.h"

#include <QFile>

namespace {

// What a word processor would find in an RTF file, as far as the test cares.
struct RtfContent {
    QList<QColor> colors;  // the colour table, entry 0 (the reader's own) left out
    // Each \cfN is collected in whatever group it appears, so uses in the font or colour table are
    // counted too.
    QList<int> usedColors; // every \cfN
    QString text;          // body text, \par as "\n"
    // One entry per closed \pict group, from its hex digits; data QImage cannot load still adds a
    // null image.
    QList<QImage> pictures;
    // Set after every '}' that pops a group, so it ends true when the last such '}' closed the
    // outermost group.
    bool balanced = false;
};

// One pass over the bytes: '{' saves the current destination, '}' restores it, and \fonttbl,
// \colortbl and \pict switch it, so only body groups add text.
RtfContent ReadRtf(const QByteArray& rtf)
{
    RtfContent out;
    enum class Dest { Body, FontTable, ColorTable, Picture };
    struct Group {
        Dest dest;
    };
    QList<Group> stack;
    Dest dest = Dest::Body;
    int r = 0, g = 0, b = 0;
    bool component = false; // an entry without colour words is the reader's own colour
    // Hex digits of the open picture, gathered across line breaks until its group closes.
    QByteArray hex;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        if (c == '{') {
            stack.append({dest});
        } else if (c == '}') {
            // Closing a picture group decodes the gathered hex to bytes and lets QImage detect the
            // format from the data.
            if (dest == Dest::Picture) {
                QImage image;
                image.loadFromData(QByteArray::fromHex(hex));
                out.pictures.append(image);
                hex.clear();
            }
            // A '}' with no open group stops reading and returns what was gathered so far.
            if (stack.isEmpty())
                return out;
            dest = stack.takeLast().dest;
            out.balanced = stack.isEmpty();
        } else if (c == '\\') {
            qsizetype j = i + 1;
            // A backslash and a non-letter is a control symbol: \'hh is one Windows-1252 byte, any
            // other symbol stands for itself, so \{ yields the '{' in "hello {there}".
            if (j < rtf.size() && !std::isalpha(static_cast<unsigned char>(rtf[j]))) {
                if (rtf[j] == '\'') {
                    // For \'e9, the byte 0xE9 becomes U+00E9 'é'.
                    const QByteArray byte = QByteArray::fromHex(rtf.mid(j + 1, 2));
                    if (dest == Dest::Body)
                        out.text += Text1252::ToUnicode(byte);
                    // The loop's ++i then steps past the second hex digit.
                    i = j + 2;
                } else {
                    if (dest == Dest::Body)
                        out.text += QChar::fromLatin1(rtf[j]);
                    i = j;
                }
                continue;
            }
            // A control word is its letters plus an optional signed number, and one space after it
            // is a delimiter, not text: for "\cf2 hi" the word is "cf", the value 2, and i stops
            // on the space so the next byte read is 'h'.
            while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j])))
                ++j;
            const QByteArray word = rtf.mid(i + 1, j - i - 1);
            const qsizetype digits = j;
            if (j < rtf.size() && rtf[j] == '-')
                ++j;
            while (j < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[j])))
                ++j;
            // With no digits the slice is empty and toInt gives 0, so "\par" has the value 0.
            const int value = rtf.mid(digits, j - digits).toInt();
            if (j < rtf.size() && rtf[j] == ' ')
                ++j;
            i = j - 1;
            // Unknown words are skipped; \red, \green and \blue are taken in any destination.
            if (word == "fonttbl")
                dest = Dest::FontTable;
            else if (word == "colortbl")
                dest = Dest::ColorTable;
            else if (word == "pict")
                dest = Dest::Picture;
            else if (word == "red")
                r = value, component = true;
            else if (word == "green")
                g = value, component = true;
            else if (word == "blue")
                b = value, component = true;
            else if (word == "cf")
                out.usedColors.append(value);
            else if (word == "par" && dest == Dest::Body)
                out.text += u'\n';
            else if (word == "u" && dest == Dest::Body) {
                out.text += QChar(char16_t(value));
                if (i + 1 < rtf.size() && rtf[i + 1] == '?')
                    ++i;
            }
        } else if (dest == Dest::ColorTable && c == ';') {
            // The leading ';' of the table has no colour words and is dropped, so colors[0] is
            // \cf1.
            if (component)
                out.colors.append(QColor(r, g, b));
            r = g = b = 0;
            component = false;
        } else if (dest == Dest::Picture) {
            if (std::isxdigit(static_cast<unsigned char>(c)))
                hex.append(c);
        } else if (dest == Dest::Body && c != '\r' && c != '\n') {
            out.text += QChar::fromLatin1(c);
        }
    }
    return out;
}

class Transcript : public DisplayFixture { };

TEST_F(Transcript, RtfKeepsTextColoursAndPictures)
{
    // A 9x7 green picture stands for the smiley name "smile", and ":)" maps to it, so ann's ":)"
    // is written as a picture.
    QImage image(9, 7, QImage::Format_ARGB32);
    image.fill(Qt::green);
    hooks.smileyPictures["smile"] = PictureTextFromImage(image);
    Pipeline().Renderer().SetSmileyTable({{":)", "smile"}});
    // The escape at the start of ann's text must show up as FF8000 in the colour table, and \xe9
    // as é.
    Pipeline().DisplayText("ann", "\x1b[#FF8000mhello {there} caf\xe9 :)", MsgKind::Talk);
    Pipeline().DisplayText("bob", "waves", MsgKind::Emote);

    const QString path = dir.filePath(QStringLiteral("t.rtf"));
    ASSERT_TRUE(Main().SaveRtf(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray rtf = f.readAll();
    ASSERT_TRUE(rtf.startsWith("{\\rtf1"));
    const RtfContent c = ReadRtf(rtf);
    EXPECT_TRUE(c.balanced);
    // Text stops after "café " because the smiley becomes a picture, not text.
    EXPECT_TRUE(c.text.contains(QStringLiteral("ann says, hello {there} caf\u00e9 ")));
    EXPECT_TRUE(c.text.contains(QStringLiteral("\nbob waves")));
    EXPECT_TRUE(c.colors.contains(QColor(0xFF, 0x80, 0x00)));
    EXPECT_TRUE(c.colors.contains(ToQColor(Pipeline().Colors().emote)));
    // With entry 0 left out of colors, a valid \cfN lies between 0 and colors.size().
    for (int used : c.usedColors)
        EXPECT_TRUE(used >= 0 && used <= c.colors.size()) << used;
    // The smiley is the only picture; it must read back at 9x7 with a green centre pixel.
    ASSERT_EQ(c.pictures.size(), 1);
    EXPECT_EQ(c.pictures[0].size(), QSize(9, 7));
    EXPECT_EQ(c.pictures[0].pixelColor(4, 3), QColor(Qt::green));

    const QString plain = dir.filePath(QStringLiteral("t.txt"));
    ASSERT_TRUE(Main().SavePlainText(plain));
    QFile p(plain);
    ASSERT_TRUE(p.open(QIODevice::ReadOnly));
    // Plain text is Windows-1252 bytes with CRLF line ends; where the smiley stood there is a
    // second space, not ":)".
    EXPECT_EQ(p.readAll(), "ann says, hello {there} caf\xe9  \r\nbob waves\r\n");
}

} // namespace

namespace {

// A plain transcript with characters beyond Windows-1252 is written in UTF-8: nothing becomes "?".
TEST_F(Transcript, PlainTextKeepsEveryScript)
{
    // UTF-8 input with Japanese text and an emoji, which Windows-1252 cannot hold.
    Pipeline().DisplayText("ann", "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80", 65);
    const QString plain = dir.filePath(QStringLiteral("t.txt"));
    ASSERT_TRUE(Main().SavePlainText(plain));
    QFile p(plain);
    ASSERT_TRUE(p.open(QIODevice::ReadOnly));
    // The file holds the same UTF-8 bytes with a CRLF line end.
    EXPECT_EQ(p.readAll(), "ann says, caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80\r\n");
}

} // namespace
