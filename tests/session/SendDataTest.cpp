// The bytes of every command code for every protocol kind, written out in hex, and the side
// effects of the encoder on the session.
#include "session/SendData.h"
#include "support/FakeDesktop.h"

#include <gtest/gtest.h>

namespace {

QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(hex); // blanks between groups are skipped
}

// Kind "YMSG/msgr" and "YMSG/web" are the two messenger logon modes.
void Prepare(TestClient& t, const QByteArray& kind)
{
    VovuSession& s = t.client.Context().Session();
    s.Kind = KindFromTag(kind.startsWith("YMSG") ? QByteArray("YMSG") : kind);
    s.MessengerMode = kind != "YMSG/web";
    s.LoginId = "Bob";
    s.Alias = "BobA";
    s.Password = "pw";
    s.VovuCookie = "Y=c";
    s.RoomName = "Lobby:3";
    s.RoomBase = "Lobby";
    s.RoomNumber = 3;
    s.RoomCaption = "Lobby:3";
    s.MessengerRoomTopic = "Chat";
    s.MessengerRoomSpaceId = "1600";
    s.MessengerSessionId = QByteArray("\x01\x02\x03\x04");
    t.client.Context().SetMessengerAuthenticator([](const QByteArray& challenge) {
        return std::optional<MessengerAuthAnswer>({"R6" + challenge, "R96" + challenge});
    });
}

struct Golden {
    const char* kind;
    int code;
    QByteArray data;
    SendParam p;
    const char* hex; // empty: nothing is sent
    int codeAfter;
};

void Check(const Golden& g)
{
    TestClient t;
    Prepare(t, g.kind);
    const auto sent = EncodeCommand(t.client.Context(), g.data, Command(g.code), g.p);
    const QByteArray want = Hex(g.hex);
    SCOPED_TRACE(std::string(g.kind) + " code " + std::to_string(g.code) + " data " + g.data.toStdString());
    if (want.isEmpty()) {
        EXPECT_FALSE(sent.has_value());
        return;
    }
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->bytes.toHex(' ').toStdString(), want.toHex(' ').toStdString());
    EXPECT_EQ(sent->code, g.codeAfter);
}

// One data sample per code, for every kind.
const Golden kEveryCode[] = {
    {"YCHT", 1, "", {}, "59434854 00000166 00000001 00000000", 1},
    {"YCHT", 10, "", {}, "59434854 00000166 0000000a 00000000", 10},
    {"YCHT", 17, "Room:1", {}, "59434854 00000166 00000071 0000000b 6a6f696e 20526f6f 6d3a31", 113},
    {"YCHT", 23, "carol", {}, "59434854 00000166 00000017 00000005 6361726f 6c", 23},
    {"YCHT", 33, "2", {}, "59434854 00000166 00000021 0000000d 4c6f6262 793a33c0 8032c080 20", 33},
    {"YCHT", 65, "hello", {}, "59434854 00000166 00000041 0000000d 4c6f6262 793a3301 68656c6c 6f", 65},
    {"YCHT", 67, "waves", {}, "59434854 00000166 00000043 0000000d 4c6f6262 793a3301 77617665 73", 67},
    {"YCHT", 69, "hi there", SendParam("carol"),
        "59434854 00000166 00000071 00000013 74656c6c 20636172 6f6c2068 69207468 657265", 113},
    {"YCHT", 85, "", {}, "59434854 00000166 00000055 00000000", 85},
    {"YCHT", 98, "", {}, "59434854 00000166 00000062 00000000", 98},
    {"YCHT", 113, "/who", SendParam("x"), "59434854 00000166 00000071 00000004 2f77686f", 113},
    {"YCHT", 131, "carol", QList<QByteArray>{"Friends", "add me"}, "59434854 00000166 00000083 00000005 6361726f 6c",
        131},
    {"YCHT", 132, "carol", SendParam("Friends"), "59434854 00000166 00000084 00000005 6361726f 6c", 132},
    {"YCHT", 134, "carol", SendParam("no"), "59434854 00000166 00000086 00000005 6361726f 6c", 134},
    {"YCHT", 150, "1", {}, "59434854 00000166 00000096 00000001 31", 150},
    {"YCHT", 162, "hugs", SendParam("carol"), "59434854 00000166 00000043 0000000c 4c6f6262 793a3301 68756773", 67},
    {"YCHT", 165, "dave", {}, "59434854 00000166 000000a5 00000004 64617665", 165},
    {"YCHT", 166, "dave", {}, "59434854 00000166 000000a6 00000004 64617665", 166},
    {"YCHT", 198, "carol", {}, "59434854 00000166 00000071 0000000a 676f746f 20636172 6f6c", 113},
    {"YCHT", 199, "hmm", {}, "59434854 00000166 000000c7 00000003 686d6d", 199},
    {"YCHT", 200, "", {}, "59434854 00000166 000000c8 00000007 4c6f6262 793a33", 200},
    {"YCHT", 201, "Lobby:3", {}, "59434854 00000166 000000c9 00000007 4c6f6262 793a33", 201},
    {"YCHT", 202, "off", {}, "59434854 00000166 000000ca 00000003 6f6666", 202},
    {"YCHT", 203, "cmd", {}, "59434854 00000166 000000cb 00000003 636d64", 203},
    {"YCHT", 204, "", {}, "59434854 00000166 000000cc 00000000", 204},
    {"YCHT", 205, "MyRoom", QList<QByteArray>{"x", "cat", "space", "topic", "voice", "yes"},
        "59434854 00000166 00000071 0000000b 6a6f696e 204d7952 6f6f6d", 113},
    {"YCHT", 207, "carol", {}, "59434854 00000166 000000cf 00000005 6361726f 6c", 207},
    {"YCHT", 208, "", {}, "59434854 00000166 000000d0 00000000", 208},
    {"YCHT", 209, "", {}, "59434854 00000166 000000d1 00000000", 209},
    {"YCHT", 210, "sys", {}, "59434854 00000166 000000d2 00000003 737973", 210},
    {"YCHT", 211, "", {}, "59434854 00000166 000000d3 00000000", 211},
    {"YCHT", 212, "chal", {}, "59434854 00000166 000000d4 00000004 6368616c", 212},
    {"VCHT", 1, "", {}, "56434854 00000064 00000001 00000000", 1},
    {"VCHT", 10, "", {}, "56434854 00000064 0000000a 00000000", 10},
    {"VCHT", 17, "Room:1", {}, "56434854 00000064 00000011 00000006 526f6f6d 3a31", 17},
    {"VCHT", 23, "carol", {}, "56434854 00000064 00000017 00000005 6361726f 6c", 23},
    {"VCHT", 33, "2", {}, "56434854 00000064 00000021 0000000d 4c6f6262 793a33c0 8032c080 20", 33},
    {"VCHT", 65, "hello", {}, "56434854 00000064 00000041 0000000d 4c6f6262 793a3301 68656c6c 6f", 65},
    {"VCHT", 67, "waves", {}, "56434854 00000064 00000043 0000000d 4c6f6262 793a3301 77617665 73", 67},
    {"VCHT", 69, "hi there", SendParam("carol"),
        "56434854 00000064 00000045 00000012 426f6201 6361726f 6c016869 20746865 7265", 69},
    {"VCHT", 85, "", {}, "56434854 00000064 00000055 00000000", 85},
    {"VCHT", 98, "", {}, "56434854 00000064 00000062 00000000", 98},
    {"VCHT", 113, "/who", SendParam("x"), "56434854 00000064 00000071 00000004 2f77686f", 113},
    {"VCHT", 131, "carol", QList<QByteArray>{"Friends", "add me"}, "56434854 00000064 00000083 00000005 6361726f 6c",
        131},
    {"VCHT", 132, "carol", SendParam("Friends"), "56434854 00000064 00000084 00000005 6361726f 6c", 132},
    {"VCHT", 134, "carol", SendParam("no"), "56434854 00000064 00000086 00000005 6361726f 6c", 134},
    {"VCHT", 150, "1", {}, "56434854 00000064 00000096 00000001 31", 150},
    {"VCHT", 162, "hugs", SendParam("carol"), "56434854 00000064 00000043 0000000c 4c6f6262 793a3301 68756773", 67},
    {"VCHT", 165, "dave", {}, "56434854 00000064 000000a5 00000004 64617665", 165},
    {"VCHT", 166, "dave", {}, "56434854 00000064 000000a6 00000004 64617665", 166},
    {"VCHT", 198, "carol", {}, "56434854 00000064 00000071 0000000a 676f746f 20636172 6f6c", 113},
    {"VCHT", 199, "hmm", {}, "56434854 00000064 000000c7 00000003 686d6d", 199},
    {"VCHT", 200, "", {}, "56434854 00000064 000000c8 00000007 4c6f6262 793a33", 200},
    {"VCHT", 201, "Lobby:3", {}, "56434854 00000064 000000c9 00000007 4c6f6262 793a33", 201},
    {"VCHT", 202, "off", {}, "56434854 00000064 000000ca 00000003 6f6666", 202},
    {"VCHT", 203, "cmd", {}, "56434854 00000064 000000cb 00000003 636d64", 203},
    {"VCHT", 204, "", {}, "56434854 00000064 000000cc 00000000", 204},
    {"VCHT", 205, "MyRoom", QList<QByteArray>{"x", "cat", "space", "topic", "voice", "yes"},
        "56434854 00000064 00000011 00000006 4d79526f 6f6d", 17},
    {"VCHT", 207, "carol", {}, "56434854 00000064 000000cf 00000005 6361726f 6c", 207},
    {"VCHT", 208, "", {}, "56434854 00000064 000000d0 00000000", 208},
    {"VCHT", 209, "", {}, "56434854 00000064 000000d1 00000000", 209},
    {"VCHT", 210, "sys", {}, "56434854 00000064 000000d2 00000003 737973", 210},
    {"VCHT", 211, "", {}, "56434854 00000064 000000d3 00000000", 211},
    {"VCHT", 212, "chal", {}, "56434854 00000064 000000d4 00000004 6368616c", 212},
    {"YMSG/msgr", 1, "", {}, "594d5347 0a000000 00090057 5a55aa55 00000000 31c08062 6f6261c0 80", 1},
    {"YMSG/msgr", 10, "", {}, "594d5347 0a000000 0008000a 5a55aa55 01020304 30c08042 6f62c080", 10},
    {"YMSG/msgr", 17, "Room:1", {},
        "594d5347 0a000000 00250098 5a55aa55 01020304 31c08042 6f6241c0 803632c0 8032c080 313034c0 80526f6f 6d3a31c0 80313239 c08030c0 80",
        17},
    {"YMSG/msgr", 23, "carol", {},
        "594d5347 0a000000 0037009d 5a55aa55 01020304 31c08042 6f6241c0 80313138 c0806361 726f6cc0 80313034 c0804c6f 6262793a 33c08031 3137c080 43686174 c0803132 39c08031 363030",
        23},
    {"YMSG/msgr", 33, "2", {}, "594d5347 0a000000 000e0003 5a55aa55 01020304 3130c080 32c08034 37c08030 c080", 33},
    {"YMSG/msgr", 65, "hello", {},
        "594d5347 0a000000 002b00a8 5a55aa55 01020304 31c08042 6f6241c0 80313034 c0804c6f 6262793a 33c08031 3137c080 68656c6c 6fc08031 3234c080 31c080",
        65},
    {"YMSG/msgr", 67, "waves", {},
        "594d5347 0a000000 002b00a8 5a55aa55 01020304 31c08042 6f6241c0 80313034 c0804c6f 6262793a 33c08031 3137c080 77617665 73c08031 3234c080 32c080",
        67},
    {"YMSG/msgr", 69, "hi there", SendParam("carol"),
        "594d5347 0a000000 00410006 5a55aa55 01020304 31c08042 6f6241c0 8035c080 6361726f 6cc08031 34c08068 69207468 657265c0 803937c0 803b30c0 803633c0 803b30c0 803634c0 8030c080 31303032 c08031c0 80",
        69},
    {"YMSG/msgr", 85, "", {}, "594d5347 0a000000 00090055 5a55aa55 01020304 31c08042 6f6241c0 80", 85},
    {"YMSG/msgr", 98, "", {}, "594d5347 0a000000 000b00a1 5a55aa55 01020304 313039c0 80426f62 41c080", 98},
    {"YMSG/msgr", 113, "/who", SendParam("x"), "", 113},
    {"YMSG/msgr", 131, "carol", QList<QByteArray>{"Friends", "add me"},
        "594d5347 0a000000 002c0083 5a55aa55 01020304 31c08042 6f6241c0 8037c080 6361726f 6cc08031 34c08061 6464206d 65c08036 35c08046 7269656e 6473c080",
        131},
    {"YMSG/msgr", 132, "carol", SendParam("Friends"),
        "594d5347 0a000000 00200084 5a55aa55 01020304 31c08042 6f6241c0 8037c080 6361726f 6cc08036 35c08046 7269656e 6473c080",
        132},
    {"YMSG/msgr", 134, "carol", SendParam("no"),
        "594d5347 0a000000 001b0086 5a55aa55 01020304 31c08042 6f6241c0 8037c080 6361726f 6cc08031 34c0806e 6fc080",
        134},
    {"YMSG/msgr", 150, "1", {},
        "594d5347 0a000000 00170096 5a55aa55 01020304 313039c0 80426f62 c08031c0 80426f62 41c08036 c08031", 150},
    {"YMSG/msgr", 162, "hugs", SendParam("carol"),
        "594d5347 0a000000 002a00a8 5a55aa55 01020304 31c08042 6f6241c0 80313034 c0804c6f 6262793a 33c08031 3137c080 68756773 c0803132 34c08031 c080",
        162},
    {"YMSG/msgr", 165, "dave", {}, "", 165},
    {"YMSG/msgr", 166, "dave", {}, "", 166},
    {"YMSG/msgr", 198, "carol", {},
        "594d5347 0a000000 001c0097 5a55aa55 01020304 31c08042 6f6241c0 80313039 c0806361 726f6cc0 803632c0 8032c080",
        198},
    {"YMSG/msgr", 199, "hmm", {}, "", 199},
    {"YMSG/msgr", 200, "", {}, "", 200},
    {"YMSG/msgr", 201, "Lobby:3", {}, "", 201},
    {"YMSG/msgr", 202, "off", {}, "", 202},
    {"YMSG/msgr", 203, "cmd", {}, "", 203},
    {"YMSG/msgr", 204, "", {}, "", 204},
    {"YMSG/msgr", 205, "MyRoom", QList<QByteArray>{"x", "cat", "space", "topic", "voice", "yes"},
        "594d5347 0a000000 004b00a9 5a55aa55 01020304 31c08042 6f6241c0 80313238 c0806361 74c08031 3034c080 4d79526f 6f6dc080 313239c0 80737061 6365c080 313035c0 80746f70 6963c080 313236c0 80766f69 6365c080 3632c080 796573",
        205},
    {"YMSG/msgr", 207, "carol", {}, "", 207},
    {"YMSG/msgr", 208, "", {}, "", 208},
    {"YMSG/msgr", 209, "", {}, "594d5347 0a000000 000900a0 5a55aa55 01020304 31c08042 6f6241c0 80", 209},
    {"YMSG/msgr", 210, "sys", {}, "", 210},
    {"YMSG/msgr", 211, "", {}, "594d5347 0a000000 000f001f 5a55aa55 01020304 30c08042 6f62c080 31c08042 6f6241", 211},
    {"YMSG/msgr", 212, "chal", {},
        "594d5347 0a000000 004d0054 5a55aa55 01020304 30c08042 6f62c080 36c08052 36636861 6cc08039 36c08052 39366368 616cc080 32c08031 c08031c0 80426f62 41c08031 3335c080 352c2035 2c20302c 20313231 34c08031 3438c080 333630c0 80",
        212},
    {"YMSG/web", 1, "", {},
        "594d5347 00000007 001e001e 5a55aa55 00000000 30c08062 6f62c080 31c08062 6f62c080 36c08059 3d63c080 32c08062 6f62",
        1},
    {"YMSG/web", 10, "", {}, "594d5347 00000007 0008000a 5a55aa55 01020304 30c08042 6f62c080", 10},
    {"YMSG/web", 17, "Room:1", {},
        "594d5347 00000007 00250098 5a55aa55 01020304 31c08042 6f6241c0 803632c0 8032c080 313034c0 80526f6f 6d3a31c0 80313239 c08030c0 80",
        17},
    {"YMSG/web", 23, "carol", {},
        "594d5347 00000007 0037009d 5a55aa55 01020304 31c08042 6f6241c0 80313138 c0806361 726f6cc0 80313034 c0804c6f 6262793a 33c08031 3137c080 43686174 c0803132 39c08031 363030",
        23},
    {"YMSG/web", 33, "2", {}, "594d5347 00000007 000e0003 5a55aa55 01020304 3130c080 32c08034 37c08030 c080", 33},
    {"YMSG/web", 65, "hello", {},
        "594d5347 00000007 002b00a8 5a55aa55 01020304 31c08042 6f6241c0 80313034 c0804c6f 6262793a 33c08031 3137c080 68656c6c 6fc08031 3234c080 31c080",
        65},
    {"YMSG/web", 67, "waves", {},
        "594d5347 00000007 002b00a8 5a55aa55 01020304 31c08042 6f6241c0 80313034 c0804c6f 6262793a 33c08031 3137c080 77617665 73c08031 3234c080 32c080",
        67},
    {"YMSG/web", 69, "hi there", SendParam("carol"),
        "594d5347 00000007 00270020 5a55aa55 01020304 30c08042 6f62c080 31c08042 6f6241c0 8035c080 6361726f 6cc08031 34c08068 69207468 657265",
        69},
    {"YMSG/web", 85, "", {}, "594d5347 00000007 00090055 5a55aa55 01020304 31c08042 6f6241c0 80", 85},
    {"YMSG/web", 98, "", {}, "594d5347 00000007 000b00a1 5a55aa55 01020304 313039c0 80426f62 41c080", 98},
    {"YMSG/web", 113, "/who", SendParam("x"), "", 113},
    {"YMSG/web", 131, "carol", QList<QByteArray>{"Friends", "add me"},
        "594d5347 00000007 002c0083 5a55aa55 01020304 31c08042 6f6241c0 8037c080 6361726f 6cc08031 34c08061 6464206d 65c08036 35c08046 7269656e 6473c080",
        131},
    {"YMSG/web", 132, "carol", SendParam("Friends"),
        "594d5347 00000007 00200084 5a55aa55 01020304 31c08042 6f6241c0 8037c080 6361726f 6cc08036 35c08046 7269656e 6473c080",
        132},
    {"YMSG/web", 134, "carol", SendParam("no"),
        "594d5347 00000007 001b0086 5a55aa55 01020304 31c08042 6f6241c0 8037c080 6361726f 6cc08031 34c0806e 6fc080",
        134},
    {"YMSG/web", 150, "1", {},
        "594d5347 00000007 00170096 5a55aa55 01020304 313039c0 80426f62 c08031c0 80426f62 41c08036 c08031", 150},
    {"YMSG/web", 162, "hugs", SendParam("carol"),
        "594d5347 00000007 002a00a8 5a55aa55 01020304 31c08042 6f6241c0 80313034 c0804c6f 6262793a 33c08031 3137c080 68756773 c0803132 34c08031 c080",
        162},
    {"YMSG/web", 165, "dave", {}, "", 165},
    {"YMSG/web", 166, "dave", {}, "", 166},
    {"YMSG/web", 198, "carol", {},
        "594d5347 00000007 001c0097 5a55aa55 01020304 31c08042 6f6241c0 80313039 c0806361 726f6cc0 803632c0 8032c080",
        198},
    {"YMSG/web", 199, "hmm", {}, "", 199},
    {"YMSG/web", 200, "", {}, "", 200},
    {"YMSG/web", 201, "Lobby:3", {}, "", 201},
    {"YMSG/web", 202, "off", {}, "", 202},
    {"YMSG/web", 203, "cmd", {}, "", 203},
    {"YMSG/web", 204, "", {}, "", 204},
    {"YMSG/web", 205, "MyRoom", QList<QByteArray>{"x", "cat", "space", "topic", "voice", "yes"},
        "594d5347 00000007 004b00a9 5a55aa55 01020304 31c08042 6f6241c0 80313238 c0806361 74c08031 3034c080 4d79526f 6f6dc080 313239c0 80737061 6365c080 313035c0 80746f70 6963c080 313236c0 80766f69 6365c080 3632c080 796573",
        205},
    {"YMSG/web", 207, "carol", {}, "", 207},
    {"YMSG/web", 208, "", {}, "", 208},
    {"YMSG/web", 209, "", {}, "594d5347 00000007 000900a0 5a55aa55 01020304 31c08042 6f6241c0 80", 209},
    {"YMSG/web", 210, "sys", {}, "", 210},
    {"YMSG/web", 211, "", {}, "594d5347 00000007 000f001f 5a55aa55 01020304 30c08042 6f62c080 31c08042 6f6241", 211},
    {"YMSG/web", 212, "chal", {},
        "594d5347 00000007 004d0054 5a55aa55 01020304 30c08042 6f62c080 36c08052 36636861 6cc08039 36c08052 39366368 616cc080 32c08031 c08031c0 80426f62 41c08031 3335c080 352c2035 2c20302c 20313231 34c08031 3438c080 333630c0 80",
        212},
    {"iVovu", 1, "", {},
        "013c6265 67696e3e 0d0a3c75 7365726e 616d653e 20426f62 0d0a3c70 61737377 6f72643e 2070770d 0a3c636c 69656e74 76657273 696f6e3e 20322e32 2e32206d 730d0a3c 656e643e 0d0a",
        1},
    {"iVovu", 10, "", {}, "0d0a", 10},
    {"iVovu", 17, "Room:1", {}, "676f746f 202f776f 726c642f 726f6f6d 732f526f 6f6d3a31 0d0a", 17},
    {"iVovu", 23, "carol", {}, "6361726f 6c0d0a", 23},
    {"iVovu", 33, "2", {}, "320d0a", 33},
    {"iVovu", 65, "hello", {}, "73617920 68656c6c 6f0d0a", 65},
    {"iVovu", 67, "waves", {}, "656d6f74 65207761 7665730d 0a", 67},
    {"iVovu", 69, "hi there", SendParam("carol"), "74656c6c 20636172 6f6c2068 69207468 6572650d 0a", 69},
    {"iVovu", 85, "", {}, "0d0a", 85},
    {"iVovu", 98, "", {}, "0d0a", 98},
    {"iVovu", 113, "/who", SendParam("x"), "78202f77 686f0d0a", 113},
    {"iVovu", 131, "carol", QList<QByteArray>{"Friends", "add me"}, "6361726f 6c0d0a", 131},
    {"iVovu", 132, "carol", SendParam("Friends"), "6361726f 6c0d0a", 132},
    {"iVovu", 134, "carol", SendParam("no"), "6361726f 6c0d0a", 134},
    {"iVovu", 150, "1", {}, "310d0a", 150},
    {"iVovu", 162, "hugs", SendParam("carol"), "6361726f 6c206875 67730d0a", 162},
    {"iVovu", 165, "dave", {}, "69676e6f 72652061 64642064 6176650d 0a", 165},
    {"iVovu", 166, "dave", {}, "69676e6f 72652072 656d6f76 65206461 76650d0a", 166},
    {"iVovu", 198, "carol", {}, "676f746f 20636172 6f6c0d0a", 198},
    {"iVovu", 199, "hmm", {}, "7468696e 6b20686d 6d0d0a", 199},
    {"iVovu", 200, "", {}, "75736572 73200d0a", 200},
    {"iVovu", 201, "Lobby:3", {}, "726f6f6d 6c697374 200d0a", 201},
    {"iVovu", 202, "off", {}, "013c6265 67696e3e 0d0a3c64 6973706c 61796176 61746172 733e206f 66660d0a 3c656e64 3e0d0a",
        202},
    {"iVovu", 203, "cmd", {}, "636d640d 0a", 203},
    {"iVovu", 204, "", {}, "73657276 65726e61 6d65200d 0a", 204},
    {"iVovu", 205, "MyRoom", QList<QByteArray>{"x", "cat", "space", "topic", "voice", "yes"},
        "63726561 74657072 69766174 65204d79 526f6f6d 0d0a", 205},
    {"iVovu", 207, "carol", {}, "73746f70 666f6c6c 6f772063 61726f6c 0d0a", 207},
    {"iVovu", 208, "", {}, "013c6265 67696e3e 0d0a3c75 73657270 72656673 3e200d0a 3c656e64 3e0d0a", 208},
    {"iVovu", 209, "", {}, "0d0a", 209},
    {"iVovu", 210, "sys", {}, "7379730d 0a", 210},
    {"iVovu", 211, "", {}, "0d0a", 211},
    {"iVovu", 212, "chal", {}, "6368616c 0d0a", 212},
};

// Variants: away states, room ids after "::", the current room, sound tags, separators in text.
const Golden kVariants[] = {
    {"YCHT", 33, "0", {}, "59434854 00000166 00000021 0000000d 4c6f6262 793a33c0 8030c080 20", 33},
    {"YCHT", 33, "10", SendParam("brb"), "59434854 00000166 00000021 00000010 4c6f6262 793a33c0 803130c0 80627262", 33},
    {"YCHT", 33, "12", {}, "59434854 00000166 00000021 0000000e 4c6f6262 793a33c0 803132c0 8020", 33},
    {"YCHT", 33, "Busy", {}, "59434854 00000166 00000021 00000010 4c6f6262 793a33c0 80427573 79c08020", 33},
    {"YCHT", 17, "Room::1234", {}, "59434854 00000166 00000071 0000000f 6a6f696e 20526f6f 6d3a3a31 323334", 113},
    {"YCHT", 17, "Room::abc", {}, "59434854 00000166 00000071 0000000e 6a6f696e 20526f6f 6d3a3a61 6263", 113},
    {"YCHT", 17, "Lobby:3", {}, "59434854 00000166 00000071 0000000c 6a6f696e 204c6f62 62793a33", 113},
    {"YCHT", 17, "Room", SendParam("55"), "59434854 00000166 00000071 00000009 6a6f696e 20526f6f 6d", 113},
    {"YCHT", 65, "a<SND=ding> b<snd=x>", {},
        "59434854 00000166 00000041 0000001c 4c6f6262 793a3301 613c6175 643d6469 6e673e20 623c6175 643d783e", 65},
    {"YCHT", 65,
        "hi\xC0"
        "\x80"
        "1\xC0"
        "\x80"
        "evil",
        {}, "59434854 00000166 00000041 00000013 4c6f6262 793a3301 6869c080 31c08065 76696c", 65},
    {"YCHT", 69, "  spaced  ", SendParam("carol"),
        "59434854 00000166 00000071 00000015 74656c6c 20636172 6f6c2020 20737061 63656420 20", 113},
    {"YCHT", 69,
        "x\xC0"
        "\x80"
        "14\xC0"
        "\x80"
        "forged",
        SendParam("carol"), "59434854 00000166 00000071 00000018 74656c6c 20636172 6f6c2078 c0803134 c080666f 72676564",
        113},
    {"YCHT", 205, "MyRoom", SendParam("notarray"), "59434854 00000166 00000071 0000000b 6a6f696e 204d7952 6f6f6d", 113},
    {"VCHT", 33, "0", {}, "56434854 00000064 00000021 0000000d 4c6f6262 793a33c0 8030c080 20", 33},
    {"VCHT", 33, "10", SendParam("brb"), "56434854 00000064 00000021 00000010 4c6f6262 793a33c0 803130c0 80627262", 33},
    {"VCHT", 33, "12", {}, "56434854 00000064 00000021 0000000e 4c6f6262 793a33c0 803132c0 8020", 33},
    {"VCHT", 33, "Busy", {}, "56434854 00000064 00000021 00000010 4c6f6262 793a33c0 80427573 79c08020", 33},
    {"VCHT", 17, "Room::1234", {}, "56434854 00000064 00000011 0000000a 526f6f6d 3a3a3132 3334", 17},
    {"VCHT", 17, "Room::abc", {}, "56434854 00000064 00000011 00000009 526f6f6d 3a3a6162 63", 17},
    {"VCHT", 17, "Lobby:3", {}, "56434854 00000064 00000011 00000007 4c6f6262 793a33", 17},
    {"VCHT", 17, "Room", SendParam("55"), "56434854 00000064 00000011 00000004 526f6f6d", 17},
    {"VCHT", 65, "a<SND=ding> b<snd=x>", {},
        "56434854 00000064 00000041 0000001c 4c6f6262 793a3301 613c534e 443d6469 6e673e20 623c736e 643d783e", 65},
    {"VCHT", 65,
        "hi\xC0"
        "\x80"
        "1\xC0"
        "\x80"
        "evil",
        {}, "56434854 00000064 00000041 00000013 4c6f6262 793a3301 6869c080 31c08065 76696c", 65},
    {"VCHT", 69, "  spaced  ", SendParam("carol"),
        "56434854 00000064 00000045 00000014 426f6201 6361726f 6c012020 73706163 65642020", 69},
    {"VCHT", 69,
        "x\xC0"
        "\x80"
        "14\xC0"
        "\x80"
        "forged",
        SendParam("carol"), "56434854 00000064 00000045 00000017 426f6201 6361726f 6c0178c0 803134c0 80666f72 676564",
        69},
    {"VCHT", 205, "MyRoom", SendParam("notarray"), "56434854 00000064 00000011 00000006 4d79526f 6f6d", 17},
    {"YMSG/msgr", 33, "0", {}, "594d5347 0a000000 00010004 5a55aa55 01020304 30", 33},
    {"YMSG/msgr", 33, "10", SendParam("brb"),
        "594d5347 0a000000 00180003 5a55aa55 01020304 3130c080 3939c080 3139c080 627262c0 803437c0 8030c080", 33},
    {"YMSG/msgr", 33, "12", {}, "594d5347 0a000000 00080003 5a55aa55 01020304 3130c080 3132c080", 33},
    {"YMSG/msgr", 33, "Busy", {}, "594d5347 0a000000 00040003 5a55aa55 01020304 42757379", 33},
    {"YMSG/msgr", 17, "Room::1234", {},
        "594d5347 0a000000 00260098 5a55aa55 01020304 31c08042 6f6241c0 803632c0 8032c080 313034c0 80526f6f 6dc08031 3239c080 31323334 c080",
        17},
    {"YMSG/msgr", 17, "Room::abc", {},
        "594d5347 0a000000 00280098 5a55aa55 01020304 31c08042 6f6241c0 803632c0 8032c080 313034c0 80526f6f 6d3a3a61 6263c080 313239c0 8030c080",
        17},
    {"YMSG/msgr", 17, "Lobby:3", {}, "", 17},
    {"YMSG/msgr", 17, "Room", SendParam("55"),
        "594d5347 0a000000 00240098 5a55aa55 01020304 31c08042 6f6241c0 803632c0 8032c080 313034c0 80526f6f 6dc08031 3239c080 3535c080",
        17},
    {"YMSG/msgr", 65, "a<SND=ding> b<snd=x>", {},
        "594d5347 0a000000 003a00a8 5a55aa55 01020304 31c08042 6f6241c0 80313034 c0804c6f 6262793a 33c08031 3137c080 613c534e 443d6469 6e673e20 623c736e 643d783e c0803132 34c08031 c080",
        65},
    {"YMSG/msgr", 65,
        "hi\xC0"
        "\x80"
        "1\xC0"
        "\x80"
        "evil",
        {},
        "594d5347 0a000000 002800a8 5a55aa55 01020304 31c08042 6f6241c0 80313034 c0804c6f 6262793a 33c08031 3137c080 6869c080 313234c0 8031c080",
        65},
    {"YMSG/msgr", 69, "  spaced  ", SendParam("carol"),
        "594d5347 0a000000 00430006 5a55aa55 01020304 31c08042 6f6241c0 8035c080 6361726f 6cc08031 34c08020 20737061 63656420 20c08039 37c0803b 30c08036 33c0803b 30c08036 34c08030 c0803130 3032c080 31c080",
        69},
    {"YMSG/msgr", 69,
        "x\xC0"
        "\x80"
        "14\xC0"
        "\x80"
        "forged",
        SendParam("carol"),
        "594d5347 0a000000 003a0006 5a55aa55 01020304 31c08042 6f6241c0 8035c080 6361726f 6cc08031 34c08078 c0803937 c0803b30 c0803633 c0803b30 c0803634 c08030c0 80313030 32c08031 c080",
        69},
    {"YMSG/msgr", 205, "MyRoom", SendParam("notarray"), "", 205},
    {"YMSG/web", 33, "0", {}, "594d5347 00000007 00010004 5a55aa55 01020304 30", 33},
    {"YMSG/web", 33, "10", SendParam("brb"),
        "594d5347 00000007 00180003 5a55aa55 01020304 3130c080 3939c080 3139c080 627262c0 803437c0 8030c080", 33},
    {"YMSG/web", 33, "12", {}, "594d5347 00000007 00080003 5a55aa55 01020304 3130c080 3132c080", 33},
    {"YMSG/web", 33, "Busy", {}, "594d5347 00000007 00040003 5a55aa55 01020304 42757379", 33},
    {"YMSG/web", 17, "Room::1234", {},
        "594d5347 00000007 00260098 5a55aa55 01020304 31c08042 6f6241c0 803632c0 8032c080 313034c0 80526f6f 6dc08031 3239c080 31323334 c080",
        17},
    {"YMSG/web", 17, "Room::abc", {},
        "594d5347 00000007 00280098 5a55aa55 01020304 31c08042 6f6241c0 803632c0 8032c080 313034c0 80526f6f 6d3a3a61 6263c080 313239c0 8030c080",
        17},
    {"YMSG/web", 17, "Lobby:3", {}, "", 17},
    {"YMSG/web", 17, "Room", SendParam("55"),
        "594d5347 00000007 00240098 5a55aa55 01020304 31c08042 6f6241c0 803632c0 8032c080 313034c0 80526f6f 6dc08031 3239c080 3535c080",
        17},
    {"YMSG/web", 65, "a<SND=ding> b<snd=x>", {},
        "594d5347 00000007 003a00a8 5a55aa55 01020304 31c08042 6f6241c0 80313034 c0804c6f 6262793a 33c08031 3137c080 613c534e 443d6469 6e673e20 623c736e 643d783e c0803132 34c08031 c080",
        65},
    {"YMSG/web", 65,
        "hi\xC0"
        "\x80"
        "1\xC0"
        "\x80"
        "evil",
        {},
        "594d5347 00000007 002800a8 5a55aa55 01020304 31c08042 6f6241c0 80313034 c0804c6f 6262793a 33c08031 3137c080 6869c080 313234c0 8031c080",
        65},
    {"YMSG/web", 69, "  spaced  ", SendParam("carol"),
        "594d5347 00000007 00290020 5a55aa55 01020304 30c08042 6f62c080 31c08042 6f6241c0 8035c080 6361726f 6cc08031 34c08020 20737061 63656420 20",
        69},
    {"YMSG/web", 69,
        "x\xC0"
        "\x80"
        "14\xC0"
        "\x80"
        "forged",
        SendParam("carol"),
        "594d5347 00000007 00200020 5a55aa55 01020304 30c08042 6f62c080 31c08042 6f6241c0 8035c080 6361726f 6cc08031 34c08078",
        69},
    {"YMSG/web", 205, "MyRoom", SendParam("notarray"), "", 205},
    {"iVovu", 33, "0", {}, "300d0a", 33},
    {"iVovu", 33, "10", SendParam("brb"), "31300d0a", 33},
    {"iVovu", 33, "12", {}, "31320d0a", 33},
    {"iVovu", 33, "Busy", {}, "42757379 0d0a", 33},
    {"iVovu", 17, "Room::1234", {}, "676f746f 202f776f 726c642f 726f6f6d 732f526f 6f6d3a3a 31323334 0d0a", 17},
    {"iVovu", 17, "Room::abc", {}, "676f746f 202f776f 726c642f 726f6f6d 732f526f 6f6d3a3a 6162630d 0a", 17},
    {"iVovu", 17, "Lobby:3", {}, "676f746f 202f776f 726c642f 726f6f6d 732f4c6f 6262793a 330d0a", 17},
    {"iVovu", 17, "Room", SendParam("55"), "676f746f 202f776f 726c642f 726f6f6d 732f526f 6f6d0d0a", 17},
    {"iVovu", 65, "a<SND=ding> b<snd=x>", {}, "73617920 613c534e 443d6469 6e673e20 623c736e 643d783e 0d0a", 65},
    {"iVovu", 65,
        "hi\xC0"
        "\x80"
        "1\xC0"
        "\x80"
        "evil",
        {}, "73617920 6869c080 31c08065 76696c0d 0a", 65},
    {"iVovu", 69, "  spaced  ", SendParam("carol"), "74656c6c 20636172 6f6c2073 70616365 640d0a", 69},
    {"iVovu", 69,
        "x\xC0"
        "\x80"
        "14\xC0"
        "\x80"
        "forged",
        SendParam("carol"), "74656c6c 20636172 6f6c2078 c0803134 c080666f 72676564 0d0a", 69},
    {"iVovu", 205, "MyRoom", SendParam("notarray"), "63726561 74657072 69766174 65204d79 526f6f6d 0d0a", 205},
};

TEST(SendData, EveryCodeForEveryKind)
{
    for (const Golden& g : kEveryCode)
        Check(g);
}

TEST(SendData, Variants)
{
    for (const Golden& g : kVariants)
        Check(g);
}

TEST(SendData, RoomChatSideEffects)
{
    TestClient t;
    Prepare(t, "YCHT");
    VovuSession& s = t.client.Context().Session();
    EXPECT_EQ(SendData(t.client.Context(), "Room:1", Command::Join), 113); // the caller sees the packet type
    EXPECT_EQ(s.JoinTarget, "Room:1");
    EXPECT_EQ(s.LastRoomRequest, "Room:1");

    EncodeCommand(t.client.Context(), "2", Command::Away);
    EXPECT_TRUE(s.IsAway);
    EncodeCommand(t.client.Context(), "0", Command::Away);
    EXPECT_FALSE(s.IsAway);

    Prepare(t, "VCHT");
    s.LastRoomRequest.clear();
    EncodeCommand(t.client.Context(), "Other:2", Command::CreateRoom);
    EXPECT_EQ(s.JoinTarget, "Other:2");
    EXPECT_EQ(s.LastRoomRequest, "");
}

TEST(SendData, LastActivityIsSetExceptForPingsAndIchat)
{
    const struct {
        const char* kind;
        Command code;
        bool set;
    } cases[] = {{"YCHT", Command::Talk, true}, {"YCHT", Command::Ping, false}, {"YMSG/msgr", Command::Ping, false},
        {"YMSG/msgr", Command::CommandLine, true}, // nothing is sent, but the user was active
        {"iVovu", Command::Talk, false}};
    for (const auto& c : cases) {
        TestClient t;
        Prepare(t, c.kind);
        EncodeCommand(t.client.Context(), "x", c.code);
        EXPECT_EQ(t.client.Context().Session().LastActivity.isValid(), c.set) << c.kind << ' ' << CodeNumber(c.code);
    }
}

TEST(SendData, MessengerLoginLowersNamesAndResetsTheSessionId)
{
    TestClient t;
    Prepare(t, "YMSG/msgr");
    EncodeCommand(t.client.Context(), {}, Command::Login);
    const VovuSession& s = t.client.Context().Session();
    EXPECT_EQ(s.Alias, "boba");
    EXPECT_EQ(s.LoginId, "boba"); // the messenger logon logs in with the alias
    EXPECT_EQ(s.MessengerSessionId, QByteArray(4, '\0'));

    Prepare(t, "YMSG/web");
    EncodeCommand(t.client.Context(), {}, Command::Login);
    EXPECT_EQ(s.Alias, "boba");
    EXPECT_EQ(s.LoginId, "bob");
}

TEST(SendData, WebLoginNamesEveryIdentityOfTheAccount)
{
    TestClient t;
    Prepare(t, "YMSG/web");
    t.client.Context().Session().MessengerIdentities = "bob,Bobby";
    const auto sent = EncodeCommand(t.client.Context(), {}, Command::Login);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->bytes.toHex(' ').toStdString(),
        Hex("594d5347 00000007 0028001e 5a55aa55 00000000"
            "30c080 626f62 c080 31c080 626f62 c080 36c080 593d63 c080 32c080 626f62 c080 32c080 426f626279")
            .toHex(' ')
            .toStdString());
}

TEST(SendData, MessengerRoomTalkIsEchoedCutAtTheSeparator)
{
    TestClient t;
    Prepare(t, "YMSG/msgr");
    QList<std::pair<int, QByteArray>> echoes;
    QObject::connect(&t.client.Context(), &SessionContext::MessengerEcho, [&](int kind, const QByteArray& text) {
        echoes.append({kind, text});
    });
    EncodeCommand(t.client.Context(),
        "hi <SND=ding>\xC0\x80"
        "104\xC0\x80"
        "x",
        Command::Emote);
    ASSERT_EQ(echoes.size(), 1);
    EXPECT_EQ(echoes[0].first, 67);
    EXPECT_EQ(echoes[0].second, "hi <aud=ding>");
}

TEST(SendData, SoundTagsFollowTheDelimiterSetting)
{
    TestClient t;
    Prepare(t, "YCHT");
    t.client.Context().Settings().Write(Setting::YchtSoundDelimiter, "snd2=");
    const auto sent = EncodeCommand(t.client.Context(), "<Snd=ding>", Command::Talk);
    ASSERT_TRUE(sent);
    EXPECT_TRUE(sent->bytes.endsWith("\x01<snd2=ding>"));
}

TEST(SendData, IchatJoinSetsTheRoomCaption)
{
    TestClient t;
    Prepare(t, "iVovu");
    EncodeCommand(t.client.Context(), "Garden", Command::Join);
    EXPECT_EQ(t.client.Context().Session().RoomCaption, "Garden");
}

TEST(SendData, RefusesWhatCannotBeEncoded)
{
    const QByteArray big(65536, 'x');
    const struct {
        const char* kind;
        int code;
        QByteArray data;
    } cases[] = {
        {"YCHT", 65, big.left(65536 - 8)}, // 8 bytes of room name and 0x01 make 65537
        {"VCHT", 113, big},
        {"YMSG/msgr", 113, "x"}, // no such messenger command
        {"YCHT", 300, "x"},      // no packet type
        {"YMSG/msgr", 65, big},
    };
    for (const auto& c : cases) {
        TestClient t;
        Prepare(t, c.kind);
        EXPECT_FALSE(EncodeCommand(t.client.Context(), c.data, Command(c.code)).has_value()) << c.kind << ' ' << c.code;
    }
    TestClient t;
    Prepare(t, "YCHT");
    EXPECT_TRUE(EncodeCommand(t.client.Context(), QByteArray(65535, 'x'), Command::CommandLine)
                    .has_value()); // the largest body
}

TEST(SendData, MessengerAuthenticationThatFailsSendsNothing)
{
    TestClient t;
    Prepare(t, "YMSG/msgr");
    t.client.Context().SetMessengerAuthenticator({});
    EXPECT_FALSE(EncodeCommand(t.client.Context(), "challenge", Command::MessengerAuthAnswer).has_value());
}

} // namespace
