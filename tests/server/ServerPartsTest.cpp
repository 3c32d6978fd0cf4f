// Names, room names, the accounts and rooms files and the command line.
#include "server/Accounts.h"
#include "server/FieldText.h"
#include "server/Room.h"
#include "server/ServerConfig.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <QTemporaryFile>
#include <gtest/gtest.h>

namespace {

// Writes the bytes to a fresh temporary file and closes it so the loader can read it. The caller's
// QTemporaryFile owns the file, which is removed when that object is destroyed, so it must outlive
// the load. A failed open is only a non-fatal expectation, so the caller still receives whatever
// name the file has.
QString WriteTemp(QTemporaryFile& file, const QByteArray& content)
{
    EXPECT_TRUE(file.open());
    file.write(content);
    file.close();
    return file.fileName();
}

} // namespace

// Each name is judged against a 24-character limit. A leading digit is allowed; a leading
// underscore or dot, a blank, a comma, control bytes and high bytes are not. The two letter runs
// mark the limit: 24 letters pass and 25 fail.
TEST(ServerParts, UserNames)
{
    struct {
        const char* name;
        bool valid;
    } cases[] = {
        {"alice", true},
        {"A1_b-c.d", true},
        {"9lives", true},
        {"", false},
        {"_x", false},
        {".x", false},
        {"a b", false},
        {"a,b", false},
        {"a\x01"
         "b",
            false},
        {"a\x02", false},
        {"\xe9t\xe9", false},
        {"abcdefghijklmnopqrstuvwx", true},
        {"abcdefghijklmnopqrstuvwxy", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValidUserName(c.name, 24), c.valid) << c.name;
}

// The text is trimmed and an optional ":number" is split off. No colon gives number 0, and 1 to
// 9999 are accepted. Zero, 10000, a minus sign, letters, an empty number, a second colon and an
// empty base are refused. A high byte in the base passes, but tab, comma, control bytes and DEL
// are refused wherever they appear.
TEST(ServerParts, RoomRequests)
{
    struct {
        const char* text;
        std::optional<RoomRequest> parsed;
    } cases[] = {
        {"Lobby:12", RoomRequest{"Lobby", 12}},
        {"  Generation X:1 ", RoomRequest{"Generation X", 1}},
        {"Generation X", RoomRequest{"Generation X", 0}},
        {"Caf\xe9:9999", RoomRequest{"Caf\xe9", 9999}},
        {"Lobby:10000", std::nullopt},
        {"Lobby:0", std::nullopt},
        {"Lobby:", std::nullopt},
        {"Lobby:x", std::nullopt},
        {"a:b:1", std::nullopt},
        {":1", std::nullopt},
        {"tab\there", std::nullopt},
        {"a,b", std::nullopt},
        {"x:-1", std::nullopt},
        {"Evil\xC0\x80"
         "109\xC0\x80"
         "alice:1",
            std::nullopt},
        {"bell\x07:1", std::nullopt},
        {"del\x7F", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseRoomRequest(c.text), c.parsed) << c.text;
    // A base one byte over MaxRoomBase is refused on its length alone, with no number attached.
    EXPECT_FALSE(ParseRoomRequest(QByteArray(MaxRoomBase + 1, 'r')));
}

// Two hashes of the same password differ, yet both verify once loaded. This shows that each hash
// carries what Verify needs to check it.
TEST(ServerParts, PasswordHashesAreSaltedAndVerify)
{
    const QByteArray one = Accounts::Hash("pw");
    const QByteArray two = Accounts::Hash("pw");
    EXPECT_TRUE(one.startsWith("$6$"));
    EXPECT_NE(one, two);
    // A blank is outside the hash's alphabet, so the check cannot pass or fail by chance.
    EXPECT_FALSE(Accounts::Hash("my pw").contains("my pw"));
    // The length is given as 3 so that the NUL byte is part of the password; such a password gets
    // an empty hash.
    EXPECT_TRUE(Accounts::Hash(QByteArrayView("a\0b", 3)).isEmpty());

    QTemporaryFile file;
    QString error;
    // The file mixes a blank line, a comment, a CRLF ending and a capitalised name. The checks
    // below show that names match without regard to case, both in the file and in Verify.
    auto accounts = Accounts::Load(WriteTemp(file, "\n# comment\nAlice:" + one + "\r\nbob:" + two + "\n"), 24, &error);
    ASSERT_TRUE(accounts) << error.toStdString();
    EXPECT_EQ(accounts->size(), 2);
    EXPECT_TRUE(accounts->Verify("alice", "pw"));
    EXPECT_TRUE(accounts->Verify("BOB", "pw"));
    EXPECT_FALSE(accounts->Verify("alice", "pW"));
    // An empty password fails even for a known user, as does any password for a name that is not
    // in the file.
    EXPECT_FALSE(accounts->Verify("alice", ""));
    EXPECT_FALSE(accounts->Verify("carol", "pw"));
}

// Refused here are a plain password where a hash belongs, a line with no colon at all, and a name
// containing a blank. Each fault is on the first line, and the error must point at it as ":1:".
TEST(ServerParts, AccountsFileRefusesPlainPasswordsAndBadLines)
{
    for (const QByteArray& content :
        {QByteArray("alice:secret\n"), QByteArray("alice\n"), QByteArray("bad name:$6$x$y\n")}) {
        QTemporaryFile file;
        QString error;
        EXPECT_FALSE(Accounts::Load(WriteTemp(file, content), 24, &error)) << content.toStdString();
        EXPECT_TRUE(error.contains(u":1:"_qs)) << error.toStdString();
    }
}

// Each line is "name:number", optionally followed by topic, owner and category, separated by tabs.
// Blank lines and lines starting with # are skipped, and CRLF is accepted. The owner is stored in
// lower case ("Boss" becomes "boss"). Empty fields between tabs are allowed, and a missing
// category reads as 0.
TEST(ServerParts, RoomsFile)
{
    QTemporaryFile file;
    QString error;
    auto rooms = LoadRoomsFile(
        WriteTemp(file, "# rooms\nLobby:1\nJazz Club:2\tLive tonight\tBoss\r\n\nBytes:1\t\t\t2716004\n"), 24, &error);
    ASSERT_TRUE(rooms) << error.toStdString();
    ASSERT_EQ(rooms->size(), 3);
    // The third room has an empty topic and owner before its category, so the fields are placed by
    // position.
    EXPECT_EQ((*rooms)[2].category, 2716004);
    EXPECT_EQ((*rooms)[1].category, 0);
    EXPECT_EQ((*rooms)[0].name, "Lobby:1");
    EXPECT_EQ((*rooms)[0].topic, "");
    EXPECT_EQ((*rooms)[1].name, "Jazz Club:2");
    EXPECT_EQ((*rooms)[1].topic, "Live tonight");
    EXPECT_EQ((*rooms)[1].owner, "boss");

    // Refused are a name without a number, an owner containing a blank, and a fifth tab-separated
    // field.
    for (const QByteArray& bad :
        {QByteArray("Lobby\n"), QByteArray("Lobby:1\ttopic\tbad owner\n"), QByteArray("A:1\tb\tc\td\n")}) {
        QTemporaryFile other;
        EXPECT_FALSE(LoadRoomsFile(WriteTemp(other, bad), 24, &error)) << bad.toStdString();
    }
}

// With only the program name, the server listens on loopback port 8001, has no accounts and does
// not enter the password-hashing mode.
TEST(ServerParts, CommandLine)
{
    QString error;
    auto defaults = ParseServerArguments({u"vesperserv"_qs}, &error);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->config.address, QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(defaults->config.port, 8001);
    EXPECT_FALSE(defaults->config.accounts);
    EXPECT_FALSE(defaults->hashPassword);

    // Both "--opt value" and "--opt=value" are accepted. The login timeout is given in seconds and
    // kept in milliseconds, so 5 becomes 5000.
    auto chosen = ParseServerArguments({u"vesperserv"_qs, u"--address"_qs, u"0.0.0.0"_qs, u"--port=9000"_qs,
                                           u"--lines-per-second"_qs, u"12"_qs, u"--login-timeout"_qs, u"5"_qs},
        &error);
    ASSERT_TRUE(chosen) << error.toStdString();
    EXPECT_EQ(chosen->config.address, QHostAddress(QHostAddress::AnyIPv4));
    EXPECT_EQ(chosen->config.port, 9000);
    EXPECT_EQ(chosen->config.limits.linesPerSecond, 12);
    EXPECT_EQ(chosen->config.limits.loginTimeoutMs, 5000);

    // Each list must fail with a message. The causes are a port above 65535, a port that is not a
    // number, a host name where an address is needed, an accounts file that cannot be loaded, an
    // unknown option and a stray positional argument.
    const QStringList bad[] = {
        {u"vesperserv"_qs, u"--port"_qs, u"65536"_qs},
        {u"vesperserv"_qs, u"--port"_qs, u"http"_qs},
        {u"vesperserv"_qs, u"--address"_qs, u"localhost.example"_qs},
        {u"vesperserv"_qs, u"--accounts"_qs, u"/nonexistent/accounts"_qs},
        {u"vesperserv"_qs, u"--bogus"_qs},
        {u"vesperserv"_qs, u"extra"_qs},
    };
    for (const QStringList& args : bad) {
        // The error is cleared so that each case shows its own failure wrote a message, not a
        // leftover from the case before.
        error.clear();
        EXPECT_FALSE(ParseServerArguments(args, &error)) << args.join(u' ').toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

// A door given explicitly on the command line is marked required, while the default web door is
// not.
TEST(ServerParts, DoorOptions)
{
    QString error;
    auto defaults = ParseServerArguments({u"vesperserv"_qs}, &error);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->config.ychtPort.port, 8002);
    EXPECT_EQ(defaults->config.ymsgPort.port, 5050);
    EXPECT_EQ(defaults->config.webPort.port, 8081);
    EXPECT_FALSE(defaults->config.webPort.required);
    EXPECT_EQ(defaults->config.webAddress, QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(defaults->config.messengerSalt, "$1$Qm7rTx0w$");

    auto chosen = ParseServerArguments(
        {u"vesperserv"_qs, u"--ycht-port"_qs, u"off"_qs, u"--messenger-port"_qs, u"6060"_qs, u"--messenger-salt"_qs,
            u"$1$abc$"_qs, u"--idle-probe"_qs, u"60"_qs, u"--idle-drop"_qs, u"90"_qs, u"--data-dir"_qs, u"/tmp/x"_qs},
        &error);
    ASSERT_TRUE(chosen) << error.toStdString();
    // "off" is kept as port -1.
    EXPECT_EQ(chosen->config.ychtPort.port, -1);
    EXPECT_EQ(chosen->config.ymsgPort.port, 6060);
    EXPECT_TRUE(chosen->config.ymsgPort.required);
    EXPECT_EQ(chosen->config.messengerSalt, "$1$abc$");
    EXPECT_EQ(chosen->config.limits.idleDropMs, 90000);
    EXPECT_EQ(chosen->config.dataDir, u"/tmp/x"_qs);

    // Refused are "on" as a port, a salt starting "$6$", a "$1$" salt with eleven characters
    // between its dollars, an idle probe time longer than the drop time, and a web address that is
    // a name rather than a number.
    const QStringList bad[] = {
        {u"vesperserv"_qs, u"--web-port"_qs, u"on"_qs},
        {u"vesperserv"_qs, u"--messenger-salt"_qs, u"$6$abc$"_qs},
        {u"vesperserv"_qs, u"--messenger-salt"_qs, u"$1$toolongsalt$"_qs},
        {u"vesperserv"_qs, u"--idle-probe"_qs, u"90"_qs, u"--idle-drop"_qs, u"60"_qs},
        {u"vesperserv"_qs, u"--web-address"_qs, u"example"_qs},
    };
    for (const QStringList& args : bad)
        EXPECT_FALSE(ParseServerArguments(args, &error)) << args.join(u' ').toStdString();
}

// FieldSafe says whether the text may be passed on unchanged; CleanText replaces each offending
// byte or pair with one space. A lone high byte passes untouched, but the pair \xC0\x80 becomes a
// single space ("a", pair, "109", pair, "b" gives "a 109 b"). CR, LF, NUL, DEL and the other
// control bytes each become a space, so the 10-byte case stays 10 bytes. ESC and tab make the text
// unsafe, yet CleanText leaves them in place.
TEST(ServerParts, FieldTexts)
{
    struct {
        QByteArray text;
        bool safe;
        QByteArray cleaned;
    } cases[] = {
        {"plain words", true, "plain words"},
        {"Caf\xe9 \xC3\xA9", true, "Caf\xe9 \xC3\xA9"},
        {"a\xC0\x80"
         "109\xC0\x80"
         "b",
            false, "a 109 b"},
        {"lone \xC0 and \x80", true, "lone \xC0 and \x80"},
        {"x\x01y\x02z", false, "x y z"},
        {QByteArray("line\r\nend\0", 10), false, QByteArray("line  end ", 10)},
        {"\x1b[31mred\x1b[0m\tcol", false, "\x1b[31mred\x1b[0m\tcol"},
        {"del\x7F", false, "del "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FieldSafe(c.text), c.safe) << c.text.toStdString();
        EXPECT_EQ(CleanText(c.text), c.cleaned) << c.text.toStdString();
    }
}
