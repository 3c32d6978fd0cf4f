// The input box's text (Unicode) to the bytes on the wire, for every server kind: Windows-1252
// text gives exactly the bytes it always gave, written out here in hex; other characters go as
// UTF-8 where the kind takes it, and elsewhere the line does not go and the view names them.
#include "client/VovuClient.h"
#include "composer/Composer.h"
#include "composer/Connected.h"
#include "display/ChatView.h"
#include "display/DisplayPipeline.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using fake::FakeIchatServer;
using fake::FakeServer;
using fake::FakeVovuServer;
using fake::FakeYmsgServer;

// One connection of a kind ("YCHT", "VCHT", "YMSG", "iVovu"; "+UTF" when vset.ini's "UTF" is on)
// and what arrived on it: a packet's body, or a line of iVovu.
struct Wire {
    explicit Wire(const QByteArray& kindAndUtf) : kind(kindAndUtf.split('+').first())
    {
        if (kind == "YMSG")
            ymsg = std::make_unique<FakeYmsgServer>();
        else if (kind == "iVovu")
            ichat = std::make_unique<FakeIchatServer>();
        else
            room = std::make_unique<FakeVovuServer>(kind);
        k = std::make_unique<Connected>(kind, Server());
        k->t.client.Context().Session().SendUtf8 = kindAndUtf.endsWith("+UTF");
    }
    FakeServer& Server()
    {
        return ymsg ? static_cast<FakeServer&>(*ymsg) : ichat ? static_cast<FakeServer&>(*ichat) : *room;
    }
    qsizetype Count() const
    {
        return ymsg ? ymsg->Packets().size() : ichat ? ichat->Lines().size() : room->Packets().size();
    }
    QByteArray Last() const
    {
        return ymsg ? ymsg->Packets().last().body : ichat ? ichat->Lines().last() : room->Packets().last().body;
    }
    bool WaitFor(qsizetype n)
    {
        return fake::WaitUntil([&] { return Count() >= n; });
    }
    Composer& Compose() { return k->t.client.Compose(); }

    QByteArray kind;
    std::unique_ptr<FakeVovuServer> room;
    std::unique_ptr<FakeYmsgServer> ymsg;
    std::unique_ptr<FakeIchatServer> ichat;
    std::unique_ptr<Connected> k;
};

struct Golden {
    const char* kind;
    QString typed;
    int color; // a colour box checked, or -1
    const char* hex;
};

QString Mixed()
{
    return QStringLiteral(u"Gr\u00fc\u00dfe \u65e5\u672c\u8a9e \U0001F600 caf\u00e9");
}

class TypedWire : public testing::TestWithParam<Golden> { };

TEST_P(TypedWire, BytesAsWrittenOut)
{
    const Golden& g = GetParam();
    Wire w(g.kind);
    ASSERT_TRUE(w.k->ok);
    if (g.color >= 0)
        w.Compose().Format().colors[std::size_t(g.color)] = true;
    const qsizetype before = w.Count();
    ASSERT_TRUE(w.Compose().SendTypedLine(g.typed));
    ASSERT_TRUE(w.WaitFor(before + 1));
    EXPECT_EQ(Hex(w.Last()), Hex(QByteArray::fromHex(g.hex)));
}

// Room packets: "Lobby:3" 01, then <font size="10"> and the text. Messenger: service 168 with the
// alias (1), room (104), text (117) and talk kind (124). iVovu: "say " and the line.
#define ROOM "4c6f6262793a33 01 "
#define FONT "3c666f6e742073697a653d22313022 3e "
#define YMSG_HEAD "31 c080 626f62 c080 313034 c080 4c6f6262793a33 c080 313137 c080 "
#define YMSG_TALK " c080 313234 c080 31 c080"
#define YMSG_EMOTE " c080 313234 c080 32 c080"
#define SAY "736179 20 "

INSTANTIATE_TEST_SUITE_P(Golden, TypedWire,
    testing::Values(
        // A plain line: the same for every kind, UTF on or off.
        Golden{"YCHT", QStringLiteral("hello"), -1, ROOM FONT "68656c6c6f"},
        Golden{"YCHT+UTF", QStringLiteral("hello"), -1, ROOM FONT "68656c6c6f"},
        Golden{"VCHT", QStringLiteral("hello"), -1, ROOM FONT "68656c6c6f"},
        Golden{"VCHT+UTF", QStringLiteral("hello"), -1, ROOM FONT "68656c6c6f"},
        Golden{"YMSG", QStringLiteral("hello"), -1, YMSG_HEAD FONT "68656c6c6f" YMSG_TALK},
        Golden{"iVovu", QStringLiteral("hello"), -1, SAY "68656c6c6f"},
        // Letters of Windows-1252: the room kinds' UTF-8 pairs for e-acute and u-umlaut, the euro
        // sign's own byte 80; iVovu's 8-bit bytes.
        Golden{"YCHT", QStringLiteral(u"caf\u00e9 \u00fc \u20ac"), -1, ROOM FONT "636166c3a9 20 c3bc 20 80"},
        Golden{"YCHT+UTF", QStringLiteral(u"caf\u00e9 \u00fc \u20ac"), -1, ROOM FONT "636166c3a9 20 c3bc 20 80"},
        Golden{"VCHT", QStringLiteral(u"caf\u00e9 \u00fc \u20ac"), -1, ROOM FONT "636166c3a9 20 c3bc 20 80"},
        Golden{"VCHT+UTF", QStringLiteral(u"caf\u00e9 \u00fc \u20ac"), -1, ROOM FONT "636166c3a9 20 c3bc 20 80"},
        Golden{"YMSG", QStringLiteral(u"caf\u00e9 \u00fc \u20ac"), -1,
            YMSG_HEAD FONT "636166c3a9 20 c3bc 20 80" YMSG_TALK},
        Golden{"iVovu", QStringLiteral(u"caf\u00e9 \u00fc \u20ac"), -1, SAY "636166e9 20 fc 20 80"},
        // A coloured line (colour box 4).
        Golden{"YCHT", QStringLiteral("hi"), 4, "" ROOM "1b5b234443334331346d" FONT "6869"},
        Golden{"VCHT+UTF", QStringLiteral("hi"), 4, "" ROOM "1b5b234443334331346d" FONT "6869"},
        Golden{"YMSG", QStringLiteral("hi"), 4, YMSG_HEAD "1b5b234443334331346d" FONT "6869" YMSG_TALK},
        // An emote.
        Golden{"YCHT", QStringLiteral(u":waves \u00e9"), -1, ROOM FONT "7761766573 20 c3a9"},
        Golden{"VCHT+UTF", QStringLiteral(u":waves \u00e9"), -1, ROOM FONT "7761766573 20 c3a9"},
        Golden{"YMSG", QStringLiteral(u":waves \u00e9"), -1, YMSG_HEAD FONT "7761766573 20 c3a9" YMSG_EMOTE},
        // Beyond Windows-1252: the whole line in UTF-8 where the kind takes it.
        Golden{"YCHT+UTF", Mixed(), -1, ROOM FONT "4772c3bcc39f6520e697a5e69cace8aa9e20f09f988020636166c3a9"},
        Golden{"VCHT+UTF", Mixed(), -1, ROOM FONT "4772c3bcc39f6520e697a5e69cace8aa9e20f09f988020636166c3a9"},
        Golden{
            "YMSG", Mixed(), -1, YMSG_HEAD FONT "4772c3bcc39f6520e697a5e69cace8aa9e20f09f988020636166c3a9" YMSG_TALK},
        Golden{"iVovu", Mixed(), -1, SAY "4772c3bcc39f6520e697a5e69cace8aa9e20f09f988020636166c3a9"},
        Golden{"VCHT+UTF", QStringLiteral(u":waves \u65e5"), -1, ROOM FONT "7761766573 20 e697a5"}));

// Without "UTF" a room-chat server takes only Windows-1252: the line does not go, the view says
// which characters cannot, and the next line goes as usual.
TEST(TypedWire, RoomChatWithoutUtfRefusesWhatItCannotCarry)
{
    for (const char* kind : {"YCHT", "VCHT"}) {
        SCOPED_TRACE(kind);
        Wire w(kind);
        ASSERT_TRUE(w.k->ok);
        ChatView& view = w.k->t.client.Display().MainView();
        view.Clear();
        const qsizetype before = w.Count();
        EXPECT_FALSE(w.Compose().SendTypedLine(Mixed()));
        EXPECT_EQ(view.DocumentText(0, view.Length()),
            QStringLiteral(u"These characters cannot be sent to this server: \u65e5 \u672c \u8a9e \U0001F600\n"));
        ASSERT_TRUE(w.Compose().SendTypedLine(QStringLiteral("next")));
        ASSERT_TRUE(w.WaitFor(before + 1));
        EXPECT_EQ(w.Count(), before + 1);
        EXPECT_EQ(Hex(w.Last()), Hex(QByteArray::fromHex(ROOM FONT "6e657874")));
    }
}

} // namespace
