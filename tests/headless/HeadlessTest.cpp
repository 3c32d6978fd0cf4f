// The core in a process without a desktop, as the server and the fuzz targets run it: a
// QCoreApplication, no QGuiApplication. This program has its own main for that reason.
#include "display/DisplayPipeline.h"
#include "display/MarkupColors.h"
#include "session/Receive.h"
#include "storage/IniFile.h"
#include "support/FakeDesktop.h"
#include "support/FakeServers.h"
#include "wire/YCHT.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>

namespace {

TEST(WithoutADesktop, SystemColoursAreBlackOnWhite)
{
    ASSERT_EQ(qobject_cast<QGuiApplication*>(QCoreApplication::instance()), nullptr);
    EXPECT_EQ(ResolveColorSetting(kSystemWindowBackground), Rgb(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(ResolveColorSetting(kSystemWindowText), Rgb(0, 0, 0));
    EXPECT_EQ(ResolveColorSetting(0x123456), 0x123456u);
}

// What the fuzz targets do before their first input, and with it: a client on a temporary
// profile loads its colour settings and takes room-chat bytes.
TEST(WithoutADesktop, AClientLoadsItsColoursAndReceives)
{
    TestClient t;
    ASSERT_TRUE(WriteIniValue("VVovu", "ColorWBg", QByteArray::number(kSystemWindowBackground),
        t.client.Context().Paths().ConfigFile(QStringLiteral("vchat.ini"))));
    t.client.Display().LoadSettings();
    EXPECT_EQ(t.client.Display().Colors().windowBackground, Rgb(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(t.client.Display().Colors().windowText, Rgb(0, 0, 0));
    int packets = 0;
    QObject::connect(&t.client.Context(), &SessionContext::VovuPacketReceived, [&] { ++packets; });
    t.client.Context().Session().Kind = ProtocolKind::Ycht;
    ReceiveVovuData(t.client.Context(), fake::VovuPacketBytes("YCHT", 0x41, {"Lobby:3", "bob", "hi"}));
    EXPECT_EQ(packets, 1);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
