// Logon addresses from the command line, taken apart into the logon dialog's fields.

#include "session/LogonUrl.h"

#include <gtest/gtest.h>
#include <ostream>

// Found by argument lookup, so it sits beside LogonUrl in the global namespace.
static std::ostream& operator<<(std::ostream& os, const LogonUrl& u)
{
    return os << "{tab " << u.tab << " protocol " << u.protocol << " user \"" << u.user.toStdString() << "\" password "
              << (u.password ? '"' + u.password->toStdString() + '"' : std::string("none")) << " host \""
              << u.host.toStdString() << "\" port " << (u.port ? std::to_string(*u.port) : std::string("none"))
              << " room \"" << u.room.toStdString() << "\"}";
}

namespace {

LogonUrl Url(int tab, int protocol, QByteArray user, std::optional<QByteArray> password, QByteArray host,
    std::optional<quint16> port, QByteArray room)
{
    return {tab, protocol, std::move(user), std::move(password), std::move(host), port, std::move(room)};
}

constexpr int VS = LogonForm::VesperServ, IV = LogonForm::Ivovu, YH = LogonForm::Yahoo;
constexpr int Java = LogonForm::Java, Msgr = LogonForm::Messenger;

struct GoodCase {
    const char* text;
    LogonUrl expected;
};

TEST(LogonUrl, TakesTheAddressApart)
{
    const GoodCase cases[] = {
        {"vcht://A@127.0.0.1:8001/Lobby:1", Url(VS, Msgr, "A", {}, "127.0.0.1", 8001, "Lobby:1")},
        {"VCHT://A:secret@chat.example/Lobby", Url(VS, Msgr, "A", "secret", "chat.example", {}, "Lobby")},
        {"vcht://A:@host", Url(VS, Msgr, "A", "", "host", {}, "")},
        {"vcht://host:8001/", Url(VS, Msgr, "", {}, "host", 8001, "")},
        {"vcht://", Url(VS, Msgr, "", {}, "", {}, "")},
        // Percent escapes in every part; an "@" or ":" in the password must be escaped, the last
        // "@" ends the user part.
        {"vcht://J%20Doe:p%40ss%3Aw%25rd@host/Generation%20X:1",
            Url(VS, Msgr, "J Doe", "p@ss:w%rd", "host", {}, "Generation X:1")},
        {"vcht://a:b@c@host", Url(VS, Msgr, "a", "b@c", "host", {}, "")},
        // UTF-8 escapes become the client's 8-bit text; bytes that are not UTF-8 are taken as they are.
        {"vcht://Jos%C3%A9@host", Url(VS, Msgr, "Jos\xE9", {}, "host", {}, "")},
        {"vcht://Jos%E9@host", Url(VS, Msgr, "Jos\xE9", {}, "host", {}, "")},
        {"  ivovu://bob:pw@ichat.example:4020/Chat  ", Url(IV, Msgr, "bob", "pw", "ichat.example", 4020, "Chat")},
        {"vcht://A@[::1]:8001/Lobby", Url(VS, Msgr, "A", {}, "::1", 8001, "Lobby")},
        {"ycht://MyAlias@cs.chat.example/Generation%20X:1",
            Url(YH, Java, "MyAlias", {}, "cs.chat.example", {}, "Generation X:1")},
        {"ymsg://MyAlias@scs.msg.example", Url(YH, Msgr, "MyAlias", {}, "scs.msg.example", {}, "")},
        // The local service's messenger and room-chat doors: a password and a port.
        {"ymsg://alice:s%40cret@127.0.0.1:5050/Lobby:1",
            Url(YH, Msgr, "alice", "s@cret", "127.0.0.1", 5050, "Lobby:1")},
        {"ycht://alice:pw@localhost:8002", Url(YH, Java, "alice", "pw", "localhost", 8002, "")},
    };
    for (const GoodCase& c : cases) {
        const auto parsed = ParseLogonUrl(QString::fromUtf8(c.text));
        ASSERT_TRUE(std::holds_alternative<LogonUrl>(parsed))
            << c.text << ": " << std::get<QString>(parsed).toStdString();
        EXPECT_EQ(std::get<LogonUrl>(parsed), c.expected) << c.text;
    }
}

struct BadCase {
    const char* text;
    const char* saying; // part of the message
};

TEST(LogonUrl, RefusesBadAddressesWithAMessage)
{
    const BadCase cases[] = {
        {"", "is not a logon address"},
        {"A@host", "is not a logon address"},
        {"http://A@host/Lobby", "Unknown address type \"http\""},
        {"irc://A@host", "Unknown address type"},
        {"vcht://A@host:0", "Bad port \"0\""},
        {"vcht://A@host:65536", "Bad port \"65536\""},
        {"vcht://A@host:99999999999999999999", "Bad port"},
        {"vcht://A@host:80a", "Bad port \"80a\""},
        {"vcht://A@host:+80", "Bad port"},
        {"vcht://A@host:", "Bad port \"\""},
        {"vcht://A@host:-1", "Bad port"},
        {"vcht://A@[::1", "closing"},
        {"vcht://A@[::1]x", "Unexpected text"},
        {"vcht://A%2@host", "user name"},
        {"vcht://A%zz@host", "user name"},
        {"vcht://A:pw%@host", "password"},
        {"vcht://A@host/Lobby%0Ajoin%20Other", "room"},
        {"vcht://A%00B@host", "user name"},
        {"vcht://A@bad%20host", "not a host name"},
        {"vcht://A@host/Lobby?x=1", "no \"?\" or \"#\""},
        {"ymsg://A:pw@host:99999", "Bad port"},
    };
    for (const BadCase& c : cases) {
        const auto parsed = ParseLogonUrl(QString::fromUtf8(c.text));
        ASSERT_TRUE(std::holds_alternative<QString>(parsed)) << c.text << " was taken: " << std::get<LogonUrl>(parsed);
        EXPECT_TRUE(std::get<QString>(parsed).contains(QString::fromUtf8(c.saying)))
            << c.text << ": " << std::get<QString>(parsed).toStdString();
    }
}

} // namespace
