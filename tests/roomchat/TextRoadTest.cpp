// A line in UTF-8 along the whole room-chat road: packet bytes in, the chat view holds exactly the
// text, and the log holds it in UTF-8; an 8-bit line still reads through Windows-1252; smileys,
// links and word filters still work inside a UTF-8 line.
#include "support/TextRoad.h"
#include "DispatchTestKit.h"

#include "display/Links.h"
#include "users/UserFilters.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

struct TextRoad : DispatchFixture {
    explicit TextRoad(const QByteArray& kind) : DispatchFixture(kind)
    {
        QDir().mkpath(t.ProgramFile(QStringLiteral("Smileys")));
        t.InstallDataFile(QStringLiteral("smileys.txt"));
        for (const QString& name : QDir(QStringLiteral(VOVU_SOURCE_DATA_DIR "/Smileys")).entryList(QDir::Files))
            t.InstallDataFile(QStringLiteral("Smileys/") + name);
        t.client.Pictures().LoadSmileyTable();
        Set(Setting::LogChats, "1");
        Set(Setting::Smiley, "1");
    }
};

TEST(TextRoad, UnicodeLinesShowAndLogAsSent)
{
    for (const char* kind : {"YCHT", "VCHT"}) {
        SCOPED_TRACE(kind);
        TextRoad f(kind);
        f.Feed(0x41, {"Lobby:3", "bob", kMixedScripts});
        // An 8-bit line (e-acute, euro, a curly quote) and the UTF-8 pairs of the client's own kind.
        f.Feed(0x41, {"Lobby:3", "amy", QByteArray::fromHex("636166e9 2080 2093")});
        f.Feed(0x41, {"Lobby:3", "cy", QByteArray::fromHex("c3a9 80")});
        ChatView& view = f.t.client.Display().MainView();
        EXPECT_EQ(ShownLines(view),
            (QStringList{QStringLiteral("bob says, ") + kMixedScriptsShown,
                QStringLiteral(u"amy says, caf\u00e9 \u20ac \u201c"), QStringLiteral(u"cy says, \u00e9\u20ac")}));
        EXPECT_EQ(LoggedLines(f.t, QStringLiteral("%1/Lobby:3").arg(QLatin1String(kind))),
            (QByteArrayList{"bob says, " + kMixedScriptsShown.toUtf8(),
                QStringLiteral(u"amy says, caf\u00e9 \u20ac \u201c").toUtf8(),
                QStringLiteral(u"cy says, \u00e9\u20ac").toUtf8()}));
    }
}

// A log an older version wrote in Windows-1252 keeps its lines byte for byte; new lines follow in
// UTF-8.
TEST(TextRoad, OlderLogLinesStayAsTheyAre)
{
    TextRoad f("VCHT");
    const QString folder = f.t.ProgramFile(QStringLiteral("logs/VCHT/Lobby:3"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray old = "[09:00:00] amy says, caf\xe9 \x80\r\n";
    QFile file(folder + u'/' + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(old);
    file.close();
    f.Feed(0x41, {"Lobby:3", "bob", kMixedScripts});
    f.t.client.Display().Logs().Flush();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray all = file.readAll();
    EXPECT_TRUE(all.startsWith(old));
    EXPECT_TRUE(all.endsWith("] bob says, " + kMixedScriptsShown.toUtf8() + "\r\n")) << all.toStdString();
}

TEST(TextRoad, SmileysLinksAndFiltersWorkInAUtf8Line)
{
    TextRoad f("YCHT");
    // The filter is typed as the client's 8-bit text, with its accented letter.
    ASSERT_TRUE(f.users.Filters().SaveCustomFilters({{"caf\xe9", UserFilters::FilterFromLine}}));
    f.Feed(0x41, {"Lobby:3", "bob", kMixedScripts + " :) http://example.com/\xe6\x97\xa5 x"});
    ChatView& view = f.t.client.Display().MainView();
    // One star a character; the smiley a picture (a blank in the text).
    EXPECT_EQ(ShownLines(view),
        QStringList{QStringLiteral(u"bob says, Gr\u00fc\u00dfe \u65e5\u672c\u8a9e \U0001F600 **** \uFFFC "
                                   u"http://example.com/\u65e5 x")
                        .replace(QChar(0xFFFC), u' ')});
    EXPECT_TRUE(f.t.client.Links().Links().contains("http://example.com/\xe6\x97\xa5"))
        << f.t.client.Links().Links().join(' ').toStdString();

    // A fade colours whole characters: none is cut in two, and the filter still finds its word.
    view.Clear();
    f.Feed(0x41, {"Lobby:3", "amy", "<fade #ff0000,#0000ff>" + kMixedScripts + "</fade>"});
    EXPECT_EQ(
        ShownLines(view), QStringList{QStringLiteral(u"amy says, Gr\u00fc\u00dfe \u65e5\u672c\u8a9e \U0001F600 ****")});
}

} // namespace
