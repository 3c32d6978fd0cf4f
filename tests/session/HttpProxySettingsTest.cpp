// The proxy a web request gets from the settings.

#include "session/ProxySettings.h"
#include "storage/MemIniFile.h"
#include "storage/TextCipher.h"

#include <gtest/gtest.h>

namespace {

// Only 3 and 4 map to a proxy; 0, the two SOCKS 4 kinds and an unknown 7 all give NoProxy.
TEST(HttpProxySettings, AccessTypes)
{
    const struct {
        int accessType;
        QNetworkProxy::ProxyType want;
    } cases[] = {
        {0, QNetworkProxy::NoProxy},
        {1, QNetworkProxy::NoProxy}, // SOCKS 4: Qt has none
        {2, QNetworkProxy::NoProxy}, // SOCKS 4A
        {3, QNetworkProxy::Socks5Proxy},
        {4, QNetworkProxy::HttpProxy},
        {7, QNetworkProxy::NoProxy},
    };
    for (const auto& c : cases) {
        MemIniFile settings;
        // Written by section and key rather than through Setting::AccessType, so the test also
        // ties that setting to this place in the file.
        settings.WriteInt("VVovu", "AccessType", c.accessType);
        settings.Write(Setting::ProxyServer, "proxy.example");
        settings.Write(Setting::ProxyPort, "40000");
        const QNetworkProxy proxy = ConfiguredProxy(settings);
        EXPECT_EQ(proxy.type(), c.want) << c.accessType;
        // Host and port are checked only when a proxy is in use; with ProxyAuthenticate unset no
        // user is given.
        if (c.want != QNetworkProxy::NoProxy) {
            EXPECT_EQ(proxy.hostName(), QStringLiteral("proxy.example"));
            EXPECT_EQ(proxy.port(), 40000);
            EXPECT_TRUE(proxy.user().isEmpty());
        }
    }
}

TEST(HttpProxySettings, CredentialsDecipheredWithThePasswordKey)
{
    // Both the SOCKS 5 and the HTTP proxy carry the credentials.
    for (const char* accessType : {"3", "4"}) {
        MemIniFile settings;
        settings.Write(Setting::AccessType, accessType);
        settings.Write(Setting::ProxyServer, "p");
        settings.Write(Setting::ProxyPort, "8080");
        settings.Write(Setting::ProxyAuthenticate, "1");
        settings.Write(Setting::ProxyUser, "me");
        settings.Write(Setting::ProxyPassword, TextCipher::CipherText("pw", "QWZK"));
        QNetworkProxy proxy = ConfiguredProxy(settings);
        EXPECT_EQ(proxy.user(), QStringLiteral("me")) << accessType;
        EXPECT_EQ(proxy.password(), QStringLiteral("pw")) << accessType;

        // Once PasswordKey is written, the stored password is deciphered with that key instead.
        settings.Write(Setting::PasswordKey, "other");
        settings.Write(Setting::ProxyPassword, TextCipher::CipherText("pw2", "other"));
        EXPECT_EQ(ConfiguredProxy(settings).password(), QStringLiteral("pw2"));
        // The keyring's password, when there is one, is the one in force.
        EXPECT_EQ(ConfiguredProxy(settings, "from keyring").password(), QStringLiteral("from keyring"));

        // With ProxyAuthenticate off, the stored user is not used at all.
        settings.Write(Setting::ProxyAuthenticate, "0");
        EXPECT_TRUE(ConfiguredProxy(settings).user().isEmpty());
    }
}

TEST(HttpProxySettings, PortOutOfRangeIsNoPort)
{
    // A port above 65535, a negative one or one that is not a number all give port 0.
    for (const char* port : {"70000", "-1", "x"}) {
        MemIniFile settings;
        settings.Write(Setting::AccessType, "3");
        settings.Write(Setting::ProxyPort, port);
        EXPECT_EQ(ConfiguredProxy(settings).port(), 0) << port;
    }
}

} // namespace
