// Smileys and avatars: the table and how codes match, the picture cache, the picker's items, the
// records of "stdavs.dat", the avatar forms, and what a custom avatar download may store.
#include "display/DisplayTestKit.h"

#include "display/Avatars.h"
#include "display/PictureText.h"
#include "display/Smileys.h"
#include "session/HttpDownload.h"
#include "storage/WriteBehind.h"
#include "support/FakeHttpServer.h"
#include "support/FakeServers.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QTextBlock>
#include <QTextImageFormat>

namespace {

// Resolves a name under the data folder the build points at, where the shipped tables and pictures
// live.
QString ShippedData(const QString& name)
{
    return QStringLiteral(VOVU_SOURCE_DATA_DIR) + u'/' + name;
}

QByteArray Png(QSize size, QColor color = Qt::yellow)
{
    // Encodes a filled image of the given size as PNG bytes in memory, used both to write test
    // pictures and to serve fake downloads.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "PNG");
    return png;
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    // Creates missing parent folders first. The ASSERT returns only from this function, so callers
    // carry on after a failed open.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The rendered line with every picture shown as the text its handler gave.
std::string Rendered(const MarkupRenderer& r, QByteArrayView markup)
{
    RenderOptions o;
    o.smileys = true;
    // The handler returns "[name]" for smiley events and nothing for anything else, so each
    // matched smiley shows up as its bracketed picture name.
    const RenderResult result = r.Render(markup, o, [](RenderEvent kind, const QByteArray& name) {
        return kind == RenderEvent::Smiley ? '[' + name + ']' : QByteArray();
    });
    std::string out;
    for (const FragmentPiece& p : result.fragment.pieces)
        out += (p.picture.isEmpty() ? p.text : p.picture).toStdString();
    return out;
}

TEST(Smileys, TableFromLinesKeepsOrderAndTrims)
{
    // Each line is a picture name followed by its codes, all trimmed. Every code becomes its own
    // row in line order, and a line with no code adds nothing.
    const QList<SmileyEntry> rows = ParseSmileyTable({"smile, :) ,:-)", "nocodes", " sad ,:("});
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].code, ":)");
    EXPECT_EQ(rows[0].picture, "smile");
    EXPECT_EQ(rows[1].code, ":-)");
    EXPECT_EQ(rows[2].code, ":(");
    EXPECT_EQ(rows[2].picture, "sad");
    // A missing file gives an empty table rather than an error.
    EXPECT_TRUE(LoadSmileyTable(QStringLiteral("/nonexistent/smileys.txt")).isEmpty());
    // The shipped table: every picture it names is shipped too.
    const QList<SmileyEntry> shipped = LoadSmileyTable(ShippedData(QStringLiteral("smileys.txt")));
    ASSERT_GE(shipped.size(), 30);
    for (const SmileyEntry& e : shipped)
        EXPECT_TRUE(
            QFileInfo::exists(ShippedData(QStringLiteral("Smileys/") + QString::fromLatin1(e.picture) + ".png")))
            << e.picture.toStdString();
}

TEST(Smileys, CodesMatchLongestFirstBesidePunctuationAndNotInsideWords)
{
    MarkupRenderer r;
    // ":)" and ":))" share a start, as do ":o" and ":o)", so the rows show that the longer code
    // wins.
    r.SetSmileyTable({{":)", "smile"}, {":))", "laugh"}, {":D", "grin"}, {"8-)", "cool"}, {":o", "surprise"},
        {":o)", "clown"}, {"(y)", "yes"}, {"O:-)", "angel"}});
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {":))", "[laugh]"},
        {":)))", "[laugh])"},
        {"hi:),", "hi[smile],"},
        {"(:)", "([smile]"},
        {"well.:D!", "well.[grin]!"},
        {":Done", ":Done"}, // ":D" ends in a letter that runs on
        {"x:D", "x[grin]"}, // starts with ":", so a letter before it is fine
        {"a 8-) b", "a [cool] b"},
        {"18-)", "18-)"}, // starts with a digit right after one
        {":o)", "[clown]"},
        {":ok", ":ok"},
        {"so(y)", "so[yes]"},
        {"HELLO:-)", "HELLO:-)"}, // no such code; "O:-)" inside the word does not match
        {"hey O:-)", "hey [angel]"},
        {"<b>:)</b>", "[smile]"},
    };
    // Worked: ":)))" takes ":))" as laugh and leaves the last ")" as text; tags are stripped
    // before matching, so "<b>:)</b>" shows only the picture.
    for (const auto& c : cases)
        EXPECT_EQ(Rendered(r, c.text), c.shown) << c.text;
}

class SmileyCache : public ::testing::Test {
protected:
    // Paths under a fresh temporary folder, which is removed when the fixture is destroyed.
    QString Dir(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

TEST_F(SmileyCache, PicturesConvertOnceAndPngWinsOverBmp)
{
    // A real BMP and the only file for "onlybmp", so this lookup has to fall back to BMP.
    WriteFile(Dir("Smileys/onlybmp.bmp"), [] {
        QByteArray bmp;
        QBuffer b(&bmp);
        b.open(QIODevice::WriteOnly);
        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(Qt::red);
        image.save(&b, "BMP");
        return bmp;
    }());
    WriteFile(Dir("Smileys/both.png"), Png({7, 5}));
    // This BMP is junk, so a 7×5 result shows the PNG was the one used.
    WriteFile(Dir("Smileys/both.bmp"), "not even a picture");
    WriteBehind files;
    // Pictures are read from the Smileys folder, and converted ones are written to Cache through
    // the write-behind queue.
    SmileyPictures pictures(Dir("Smileys"), Dir("Cache"), files);

    // Decodes picture text back to an image; a failed decode gives an empty size.
    const auto sizeOf = [](const QByteArray& group) {
        const auto p = DecodePictureText(group);
        return p ? p->image.size() : QSize();
    };
    EXPECT_EQ(sizeOf(pictures.Picture("onlybmp")), QSize(4, 3));
    EXPECT_EQ(sizeOf(pictures.Picture("both")), QSize(7, 5));
    EXPECT_TRUE(pictures.Picture("missing").isEmpty());
    // A name that climbs out of the folder is refused just like a missing one.
    EXPECT_TRUE(pictures.Picture("../Smileys/both").isEmpty());
    // Conversions counts pictures built from files, so repeated lookups of "both" must not add to
    // it.
    const int conversions = pictures.Conversions();
    for (int i = 0; i < 5; ++i)
        pictures.Picture("both");
    EXPECT_EQ(pictures.Conversions(), conversions);

    // The cache file is one zlib stream of the picture document, written behind the first use.
    EXPECT_FALSE(QFileInfo::exists(Dir("Cache/both.imd")));
    ASSERT_TRUE(files.Flush());
    QFile cache(Dir("Cache/both.imd"));
    ASSERT_TRUE(cache.open(QIODevice::ReadOnly));
    // 20480 caps how far the stream may expand.
    const auto text = ZlibExpand(cache.readAll(), 20480);
    ASSERT_TRUE(text.has_value());
    EXPECT_TRUE(text->contains("{\\pict\\pngblip"));
    // Loading the cache file gives the same picture text that a lookup returns.
    EXPECT_EQ(pictures.LoadSmileyRTF(Dir("Cache/both.imd")), pictures.Picture("both"));
    pictures.ClearCacheFolder();
    EXPECT_TRUE(QDir(Dir("Cache")).isEmpty());
}

TEST_F(SmileyCache, PickerTakesTheLastCodeAndRunsInColumnsOfEleven)
{
    QList<SmileyEntry> table;
    for (int i = 0; i < 25; ++i) {
        // Names run from p00 to p24, each with the single code ":pNN:".
        const QByteArray name = "p" + QByteArray::number(i).rightJustified(2, '0');
        WriteFile(Dir("Smileys/") + QString::fromLatin1(name) + ".png", Png({3, 3}));
        table.append({":" + name + ":", name});
    }
    // smile has both a PNG and a BMP and two codes; nocode has a file but no table row.
    WriteFile(Dir("Smileys/smile.png"), Png({3, 3}));
    WriteFile(Dir("Smileys/smile.bmp"), Png({3, 3}));
    WriteFile(Dir("Smileys/nocode.png"), Png({3, 3}));
    table.append(ParseSmileyTable({"smile,:),:-)"}));
    const QList<SmileyPickerItem> items = BuildSmileyPicker(Dir("Smileys"), table);
    ASSERT_EQ(items.size(), 26); // smile listed once, nocode left out
    const auto smile = std::find_if(items.begin(), items.end(), [](const auto& i) { return i.name == "smile"; });
    ASSERT_NE(smile, items.end());
    // Of its two codes, the last one in the table, ":-)", is the one shown.
    EXPECT_EQ(smile->code, ":-)");
    // 26 items: columns of 11, 11 and 4.
    QList<int> perColumn(3, 0);
    for (int i = 0; i < items.size(); ++i)
        ++perColumn[i / kSmileyPickerColumn];
    EXPECT_EQ(perColumn, (QList<int>{11, 11, 4}));
}

// ---- stdavs.dat

QByteArray Record(quint16 dims, quint32 length, const QByteArray& data)
{
    // Header layout: dims as two little-endian bytes, the length as four little-endian bytes, then
    // four zero bytes, then the data; a length of 300 writes 2C 01 00 00.
    QByteArray r;
    r.append(char(dims & 0xFF)).append(char(dims >> 8));
    for (int i = 0; i < 4; ++i)
        r.append(char((length >> (8 * i)) & 0xFF));
    r.append(4, '\0');
    r.append(data);
    return r;
}

TEST(StdAvatars, RecordsAreReadOnlyWhenTheirHeadersHold)
{
    // A valid record body: zlib-compressed RTF holding a hex-written PNG.
    const QByteArray good = ZlibCompress("{\\rtf1 {\\pict\\pngblip " + Png({2, 2}).toHex() + "}}");
    // Padded with zeros to one full record, so a file of two copies holds records 1 and 2.
    const QByteArray padded = Record(1, quint32(good.size()), good).leftJustified(kStdAvatarRecord, '\0');
    const struct {
        const char* name;
        QByteArray file;
        int n;
        bool found;
    } cases[] = {
        {"good", padded, 1, true},
        {"second", padded + padded, 2, true},
        {"past the end", padded, 2, false},
        {"short file", padded.left(40), 1, false},
        {"length past the record", Record(1, kStdAvatarRecord, good).leftJustified(2 * kStdAvatarRecord, '\0'), 1,
            false},
        {"length past the file", Record(1, quint32(good.size()) + 1, good), 1, false},
        {"zero header", QByteArray(kStdAvatarRecord, '\0'), 1, false},
        {"two dimensions", Record(2, quint32(good.size()), good).leftJustified(kStdAvatarRecord, '\0'), 1, false},
        {"number 0", padded, 0, false},
        {"number 107", QByteArray(107 * kStdAvatarRecord, '\0'), 107, false},
    };
    // Numbers start at 1: 0 fails, and 2 in a one-record file runs past the end. The header must
    // give one dimension and a length that fits inside both the record and the file.
    for (const auto& c : cases) {
        const auto data = StdAvatarRecord(c.file, c.n);
        EXPECT_EQ(data.has_value(), c.found) << c.name;
        // What comes back is the compressed body, without the header.
        if (data && c.found) {
            EXPECT_EQ(*data, good) << c.name;
        }
    }
}

TEST(StdAvatars, EveryShippedAvatarDecodes)
{
    const QString path = ShippedData(QStringLiteral("support/stdavs.dat"));
    // The file is exactly kGraphicalAvatars full records and has no header of its own.
    EXPECT_EQ(QFileInfo(path).size(), kGraphicalAvatars * kStdAvatarRecord);
    for (int n = 1; n <= kGraphicalAvatars; ++n) {
        const auto picture = DecodePictureText(StdAvatarPicture(path, n));
        ASSERT_TRUE(picture.has_value()) << n;
        EXPECT_EQ(picture->image.size(), QSize(32, 32)) << n;
    }
    // 107 gives empty text, the same number as the "#6B" code in the view tests.
    EXPECT_TRUE(StdAvatarPicture(path, 107).isEmpty());
}

// ---- avatars in the view

class AvatarView : public DisplayFixture {
protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        // Connects the avatars to the display pipeline and copies the shipped avatar file into the
        // program's support folder, so graphical codes have records to draw.
        Pipeline().SetAvatars(&Client().Pictures());
        QDir().mkpath(client->Context().Paths().ProgramFile(QStringLiteral("support")));
        QFile::copy(ShippedData(QStringLiteral("support/stdavs.dat")),
            client->Context().Paths().ProgramFile(QStringLiteral("support/stdavs.dat")));
    }
    VovuClient& Client() { return *client; }
    void UseHost(const FakeHttpServer& host)
    {
        // Points avatar downloads at the fake server by writing its address into vverinfo.ini.
        EXPECT_TRUE(WriteIniValue("WebHosts", "AvatarHost", host.Url(""),
            client->Context().Paths().ProgramFile(QStringLiteral("vverinfo.ini"))));
    }
    Avatars& Pics() { return client->Pictures(); }
    int PictureCount()
    {
        // Counts image fragments across every block of the main view.
        int n = 0;
        for (QTextBlock b = Main().Document().begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                n += it.fragment().charFormat().isImageFormat() ? 1 : 0;
        return n;
    }
};

TEST_F(AvatarView, CodesDrawTheirKinds)
{
    // The glyph expected for the text avatar code "41".
    const QChar a = TextAvatarSymbol(0x41);
    // A picture reads as a blank, and a blank follows it.
    const struct {
        const char* name;
        QByteArray code;
        bool showGraphical;
        std::string text;
        int pictures;
    } cases[] = {
        {"no avatar", "$", true, "\x80  ", 0},
        {"text short", "^41", true, Std(QString(a)) + " ", 0},
        {"text short, pictures off", "^41", false, Std(QString(a)) + " ", 0},
        {"graphical short", "#5", true, "  ", 1},
        {"graphical, pictures off", "#5", false, "", 0},
        {"graphical long", "\x1b[#m\x1b[5m\x1b[0m", true, "  ", 1},
        {"graphical long two digits", "\x1b[#m\x1b[1Am\x1b[0m", true, "  ", 1},
        {"text long needs two digits", "\x1b[^m\x1b[5m\x1b[0m", true, "", 0},
        {"text long", "\x1b[^m\x1b[41m\x1b[0m", true, Std(QString(a)) + " ", 0},
        {"graphical beyond the file", "#6B", true, "", 0},
        {"text not hex", "^zz", true, "", 0},
        {"custom with a folder", "!../x", true, "", 0},
        {"long no avatar", "\x1b[$m", true, "\x80  ", 0},
    };
    // Worked rows: "1A" in the long form reads as hex, and "#6B" is 107, past the records. "^zz"
    // is not hex and draws nothing, and a custom name with a folder part is refused. Graphical
    // pictures disappear with ShowGAvatar off, while text avatars still show.
    for (const auto& c : cases) {
        Main().Clear();
        Set(Setting::ShowGAvatar, c.showGraphical ? "1" : "0");
        Pics().DisplayAvatar(c.code);
        EXPECT_EQ(TextOf(Main()), c.text) << c.name;
        EXPECT_EQ(PictureCount(), c.pictures) << c.name;
    }
    // The no-avatar mark is small and italic; with "ShowAvatar" 0 nothing is drawn at all.
    Main().Clear();
    Pics().DisplayAvatar("$");
    ASSERT_FALSE(RunsOf(Main()).empty());
    EXPECT_EQ(RunsOf(Main())[0].size, 6);
    EXPECT_EQ(RunsOf(Main())[0].style, "i");
    Main().Clear();
    Set(Setting::ShowAvatar, "0");
    Pics().DisplayAvatar("^41");
    EXPECT_EQ(TextOf(Main()), "");
    // Turning avatars off also means no download is requested.
    EXPECT_TRUE(Pics().Requested().isEmpty());
}

TEST_F(AvatarView, AMetafileShowsAPlaceholderAndAsksForNothing)
{
    const QString avatars = Pics().AvatarsFolder();
    QDir().mkpath(avatars);
    // A file in the avatars folder that starts with metafile header bytes; "!meta" must use it
    // instead of asking the host.
    WriteFile(avatars + QStringLiteral("/Meta.WMF"), QByteArray("\xd7\xcd\xc6\x9a", 4) + QByteArray(60, '\x01'));
    Pics().DisplayAvatar("!meta");
    EXPECT_EQ(PictureCount(), 1);
    EXPECT_TRUE(Pics().Requested().isEmpty());
}

TEST_F(AvatarView, DownloadsStoreOnlySoundPictures)
{
    FakeHttpServer host;
    // A valid PNG followed by enough extra bytes to go past kMaxAvatarBytes.
    const QByteArray huge = Png({8, 8}) + QByteArray(kMaxAvatarBytes + 10, 'x');
    // Routes by path prefix: "junk" is not a picture, "giant" is one pixel wider than
    // kMaxAvatarSide, and anything else gets a 404.
    host.Handle([&](const FakeHttpRequest& r) -> FakeHttpResponse {
        if (r.target.startsWith("/avatar/good"))
            return {200, "OK", {}, Png({24, 24})};
        if (r.target.startsWith("/avatar/junk"))
            return {200, "OK", {}, "<html>no picture here</html>"};
        if (r.target.startsWith("/avatar/huge"))
            return {200, "OK", {}, huge};
        if (r.target.startsWith("/avatar/giant"))
            return {200, "OK", {}, Png({kMaxAvatarSide + 1, 4})};
        return {404, "Not Found", {}, "missing"};
    });
    UseHost(host);

    QList<QByteArray> stored, refused;
    QObject::connect(&Pics(), &Avatars::AvatarStored, [&](const QByteArray& f) { stored.append(f); });
    QObject::connect(&Pics(), &Avatars::AvatarRefused, [&](const QByteArray& f) { refused.append(f); });
    // The last three names are refused before any request is made: a parent path, a leading dot
    // and a backslash.
    const struct {
        const char* name;
        bool asked;
        bool stored;
    } cases[] = {
        {"Good", true, true},
        {"junk", true, false},
        {"gone", true, false},
        {"huge", true, false},
        {"giant", true, false},
        {"../evil", false, false},
        {".hidden", false, false},
        {"a\\b", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype asked = host.Requests().size();
        const qsizetype done = stored.size() + refused.size();
        Pics().DisplayAvatar("!" + QByteArray(c.name));
        if (c.asked) {
            // Waits for either signal, because the download finishes later through the event loop.
            ASSERT_TRUE(fake::WaitUntil([&] { return stored.size() + refused.size() > done; }));
        }
        EXPECT_EQ(host.Requests().size(), asked + (c.asked ? 1 : 0));
        // The PNG served for Good is stored under the ".jpg" name it was asked for.
        const QString file = Pics().AvatarsFolder() + u'/' + QString::fromLatin1(c.name) + QStringLiteral(".jpg");
        // Stored behind: on disk a round later, drawn from memory at once.
        EXPECT_EQ(client->FilesBehind().IsPending(file) || QFileInfo::exists(file), c.stored);
        // Asked once per run: the same name again starts nothing.
        Pics().DisplayAvatar("!" + QByteArray(c.name));
        EXPECT_EQ(host.Requests().size(), asked + (c.asked ? 1 : 0));
    }
    ASSERT_FALSE(host.Requests().isEmpty());
    // The name goes form-encoded ("good%2Ejpg"); Qt sends the unreserved "." as it is, the same
    // address by the URL rules.
    EXPECT_EQ(host.Requests()[0].target, "/avatar/good.jpg");
    // The request path was lower case, yet both the stored file and the signal keep "Good".
    EXPECT_EQ(stored, (QList<QByteArray>{"Good.jpg"}));
    ASSERT_TRUE(client->FilesBehind().Flush());
    EXPECT_TRUE(QFileInfo::exists(Pics().AvatarsFolder() + QStringLiteral("/Good.jpg")));
    // The "../evil" name wrote nothing beside the avatars folder.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(Pics().AvatarsFolder()).absolutePath() + QStringLiteral("/evil.jpg")));
    // What arrived is drawn for the next line that carries it.
    Main().Clear();
    // The lower-case code draws the picture stored as "Good.jpg".
    Pics().DisplayAvatar("!good");
    EXPECT_EQ(PictureCount(), 1);
}

TEST_F(AvatarView, RequestsAreBounded)
{
    FakeHttpServer host;
    // A host that answers 404 to everything; only the number of requests kept matters here.
    host.Handle([](const FakeHttpRequest&) { return FakeHttpResponse{404, "Not Found", {}, {}}; });
    UseHost(host);
    for (int i = 0; i < kMaxAvatarRequests + 20; ++i)
        Pics().RequestAvatarDownload("user" + QByteArray::number(i) + ".jpg");
    // The twenty names past kMaxAvatarRequests are not added.
    EXPECT_EQ(Pics().Requested().size(), kMaxAvatarRequests);
    Set(Setting::AutoAvatar, "0");
    Pics().RequestAvatarDownload("another.jpg");
    // With AutoAvatar off, one more name still leaves the count at the cap.
    EXPECT_EQ(Pics().Requested().size(), kMaxAvatarRequests);
}

} // namespace
