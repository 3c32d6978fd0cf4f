// The secure channel: what a peer may make this client do, and when.

#include "PmTestKit.h"

#include "people/SecureChannel.h"
#include "storage/TextCipher.h"
#include "wire/Base32.h"
#include "wire/YCHT.h"

#include <QMap>
#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

constexpr QByteArrayView kControlKey = "718293046";

// The extra field a peer following the protocol sends for a command.
QByteArray FieldFor(const QByteArray& command)
{
    return Base32Encode(TextCipher::CipherText(command, kControlKey));
}

struct Channel {
    Channel()
        : channel(kControlKey.toByteArray(),
              {[this](const QByteArray& to, const QByteArray& text) { sent.append(to + '>' + text); },
                  [this](const QByteArray& question, std::function<void(bool)> answer) {
                      questions.append(question);
                      answers.append(std::move(answer));
                  },
                  [this](const QByteArray& line) { notices.append(line); },
                  [this](const QByteArray& peer, const QByteArray& line) { notices.append(peer + '|' + line); },
                  [this](const QByteArray& peer, const QByteArray& k) { keys.insert(peer, k); }, [this] { return now; },
                  [this] { return random(); }})
    { }
    // The command a control message that was sent carries.
    QByteArray CommandOf(const QByteArray& sentLine) const
    {
        const QByteArray text = sentLine.mid(sentLine.indexOf('>') + 1);
        EXPECT_TRUE(text.startsWith("SCH SC" + FieldSeparator.toByteArray())) << text.toStdString();
        return channel.ReadCommand(text.mid(8));
    }

    QByteArrayList sent, questions, notices;
    QList<std::function<void(bool)>> answers;
    QMap<QByteArray, QByteArray> keys; // peer -> the key set for it
    qint64 now = 1000000;
    quint32 seed = 1;
    std::function<quint32()> random = [this] { return seed = seed * 1103515245u + 12345u; };
    SecureChannel channel;
};

TEST(SecureChannel, RefusesUnaskedListenAndSync)
{
    Channel c;
    c.channel.Received("mallory", FieldFor("private.messagechannel.listen"));
    c.channel.Received("mallory", FieldFor("private.messagechannel.sync evilkey"));
    EXPECT_THAT(c.sent, IsEmpty()); // above all, no key is handed out
    EXPECT_THAT(c.keys, IsEmpty()); // and none replaced
    ASSERT_EQ(c.notices.size(), 2);
    EXPECT_THAT(c.notices[0].toStdString(), HasSubstr("from mallory was ignored"));
}

TEST(SecureChannel, SyncOnlyFromTheAskedPeerOnceAndWithinAMinute)
{
    Channel c;
    c.channel.Request("Bob");
    ASSERT_EQ(c.sent.size(), 1);
    EXPECT_EQ(c.CommandOf(c.sent[0]), "private.messagechannel.request");
    EXPECT_TRUE(c.sent[0].startsWith("Bob>"));

    // Someone else answering for bob is refused.
    c.channel.Received("carl", FieldFor("private.messagechannel.sync carlkey"));
    EXPECT_THAT(c.keys, IsEmpty());
    // bob answers within the minute: his key is taken, and he hears so.
    c.now += 59 * 1000;
    c.channel.Received("bob", FieldFor("private.messagechannel.sync bobkey"));
    EXPECT_EQ(c.keys, (QMap<QByteArray, QByteArray>{{"bob", "bobkey"}}));
    EXPECT_EQ(c.sent.last(), "bob>A secure channel request was established");
    // The ask is used up.
    c.channel.Received("bob", FieldFor("private.messagechannel.sync again"));
    EXPECT_EQ(c.keys, (QMap<QByteArray, QByteArray>{{"bob", "bobkey"}}));

    // An answer after the minute is too late.
    c.channel.Request("dora");
    c.now += 61 * 1000;
    c.channel.Received("dora", FieldFor("private.messagechannel.sync late"));
    EXPECT_EQ(c.keys, (QMap<QByteArray, QByteArray>{{"bob", "bobkey"}}));
}

TEST(SecureChannel, ListenFromTheAskedPeerGetsAFreshKeyNeverTheCurrentOne)
{
    Channel c;
    c.channel.Request("bob");
    c.channel.Received("bob", FieldFor("private.messagechannel.listen"));
    ASSERT_EQ(c.sent.size(), 3);
    const QByteArray command = c.CommandOf(c.sent[1]);
    ASSERT_TRUE(command.startsWith("private.messagechannel.sync "));
    const QByteArray key = command.mid(28);
    EXPECT_EQ(key.size(), 5);
    EXPECT_EQ(c.keys, (QMap<QByteArray, QByteArray>{{"bob", key}}));
}

TEST(SecureChannel, RequestsWaitForTheUsersYes)
{
    Channel c;
    c.channel.Received("bob", FieldFor("private.messagechannel.request"));
    c.channel.Received("bob", FieldFor("private.messagechannel.request")); // one question at a time
    ASSERT_THAT(c.questions, ElementsAre("bob asks you for a secure channel conversation. Do you accept?"));
    EXPECT_THAT(c.sent, IsEmpty());
    c.answers[0](false);
    EXPECT_THAT(c.sent, IsEmpty());
    EXPECT_THAT(c.keys, IsEmpty());

    // Asked again, and yes: a fresh key goes to bob.
    c.channel.Received("bob", FieldFor("private.messagechannel.request"));
    ASSERT_EQ(c.answers.size(), 2);
    c.answers[1](true);
    ASSERT_EQ(c.sent.size(), 1);
    ASSERT_EQ(c.keys.keys(), QByteArrayList{"bob"});
    EXPECT_EQ(c.CommandOf(c.sent[0]), "private.messagechannel.sync " + c.keys["bob"]);
    // The conversation says plainly what the key is worth.
    EXPECT_THAT(c.notices.last().toStdString(), HasSubstr("crossed the chat service scrambled, not enciphered"));

    // A file-transfer request refused is cancelled.
    c.channel.Received("carl", FieldFor("private.filetransfer.request"));
    c.answers.last()(false);
    EXPECT_EQ(c.CommandOf(c.sent.last()), "private.filetransfer.cancel");
}

TEST(SecureChannel, BrokenCommandsDoNothing)
{
    Channel c;
    for (const QByteArray& field : {QByteArray(), QByteArray("not base32 !!"), QByteArray(5000, 'A'),
             FieldFor("FT something"), FieldFor("private.filetransfer.cancel"), FieldFor(QByteArray(4000, '\xC0'))})
        c.channel.Received("bob", field);
    EXPECT_THAT(c.sent, IsEmpty());
    EXPECT_THAT(c.questions, IsEmpty());
    EXPECT_THAT(c.keys, IsEmpty());
}

TEST(SecureChannel, KeysAvoidBytesThatServersChange)
{
    // A source that offers every byte value in turn, the bad ones included.
    quint32 next = 0;
    const std::function<quint32()> counting = [&next] { return next++; };
    for (int round = 0; round < 300; ++round) {
        const QByteArray key = SecureChannel::MakeKey(counting);
        ASSERT_EQ(key.size(), 5);
        for (char ch : QByteArrayView("\x00\x01\r\n\xC0\x80", 6))
            EXPECT_FALSE(key.contains(ch)) << key.toHex().toStdString();
        EXPECT_NE(key.front(), ' ');
        EXPECT_NE(key.back(), ' ');
    }
}

// On the road: a room-chat private message "SCH SC" with the command in its extra field reaches the
// channel, and an unasked sync leaves the key of encrypted messages as it was.
TEST(SecureChannel, ControlMessagesArriveAsRoomChatPrivateMessages)
{
    PmFixture f;
    ASSERT_TRUE(f.connected);
    const QByteArray before = f.Pms().Key("mallory");
    f.Receive("mallory", "SCH SC", {FieldFor("private.messagechannel.sync stolen")});
    EXPECT_EQ(f.Pms().Key("mallory"), before);
    EXPECT_TRUE(f.Pms().Conversations().isEmpty());

    // Asked for: the key arrives and an answer goes back.
    f.Pms().RequestSecureChannel("bob");
    f.Receive("bob", "SCH SC", {FieldFor("private.messagechannel.sync fresh")});
    EXPECT_EQ(f.Pms().Key("bob"), "fresh");
    const QByteArrayList sent = f.Sent();
    ASSERT_EQ(sent.size(), 2);
    // The request: the marker, a field separator and the scrambled command.
    EXPECT_EQ(sent[0],
        "anna\x01"
        "bob\x01"
        "SCH SC" +
            FieldSeparator.toByteArray() + FieldFor("private.messagechannel.request"));
    EXPECT_EQ(sent[1],
        "anna\x01"
        "bob\x01"
        "A secure channel request was established");
    EXPECT_THAT(f.MainLines().join('\n').toStdString(), HasSubstr("Your secure channel request was accepted"));
}

// Each correspondent has a key of their own: a channel with bob changes nothing for carol, and
// accepting a channel from mallory neither replaces bob's key nor sends it to her.
TEST(SecureChannel, EachCorrespondentKeepsAKeyOfTheirOwn)
{
    PmFixture f;
    ASSERT_TRUE(f.connected);
    const QByteArray common = "806172935"; // "Encryptkey" as shipped
    f.Pms().RequestSecureChannel("bob");
    f.Receive("bob", "SCH SC", {FieldFor("private.messagechannel.sync bobkey")});
    f.t.prompter.answer = true; // the user accepts mallory's request
    f.Receive("mallory", "SCH SC", {FieldFor("private.messagechannel.request")});
    f.Pms().PrivateMessage("bob", "for bob", PmType::Crypt);
    f.Pms().PrivateMessage("carol", "for carol", PmType::Crypt);
    f.Pms().PrivateMessage("mallory", "for mallory", PmType::Crypt);

    // What went out, by correspondent: "anna" 0x01 name 0x01 text.
    QMap<QByteArray, QByteArrayList> to;
    for (const QByteArray& body : f.Sent()) {
        const QByteArrayList parts = body.split('\x01');
        to[parts.value(1)].append(body.mid(parts.value(0).size() + parts.value(1).size() + 2));
    }
    // mallory got a fresh key, not bob's, and her messages use it.
    ASSERT_EQ(to["mallory"].size(), 2);
    const QByteArray control = to["mallory"][0];
    ASSERT_TRUE(control.startsWith("SCH SC" + FieldSeparator.toByteArray()));
    const QByteArray command =
        TextCipher::CipherText(Base32Decode(control.mid(6 + FieldSeparator.size())), kControlKey);
    ASSERT_TRUE(command.startsWith("private.messagechannel.sync "));
    const QByteArray malloryKey = command.mid(28);
    EXPECT_NE(malloryKey, "bobkey");
    const struct {
        QByteArray name;
        QByteArray key;
        QByteArray text;
    } cases[] = {{"bob", "bobkey", "for bob"}, {"carol", common, "for carol"}, {"mallory", malloryKey, "for mallory"}};
    for (const auto& c : cases) {
        ASSERT_FALSE(to[c.name].isEmpty()) << c.name.toStdString();
        const QByteArray crypt = to[c.name].last();
        ASSERT_TRUE(crypt.startsWith("CHC")) << c.name.toStdString();
        EXPECT_THAT(TextCipher::CipherText(crypt.mid(3), c.key).toStdString(), HasSubstr(c.text.toStdString()))
            << c.name.toStdString();
        EXPECT_EQ(f.Pms().Key(c.name.toUpper()), c.key) << "names compare without regard to case";
    }
    // carol writes with the common key: she reads in clear although bob and mallory have channels.
    f.Receive("carol", "CHC" + TextCipher::CipherText("hello from carol", common));
    EXPECT_THAT((f.MainLines() + f.ConversationLines("carol")).join('\n').toStdString(), HasSubstr("hello from carol"));
}

} // namespace
