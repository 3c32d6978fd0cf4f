// A logon address fills the logon dialog as the user would and presses "Log On"; a remembered
// password is used only for the remembered user on the remembered server.

#include "support/FakeDesktop.h"
#include "ui/logon/LogonDialog.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

LogonUrl Parsed(const char* text)
{
    return std::get<LogonUrl>(ParseLogonUrl(QString::fromUtf8(text)));
}

TEST(LogonUrlDialog, FillsTheVesperServTabAndLogsOn)
{
    TestClient t;
    LogonDialog dialog(t.client);
    dialog.ShowLogonDialog();
    QSignalSpy pressed(&dialog, &LogonDialog::LogOnPressed);
    dialog.LogOnWith(Parsed("vcht://J%20Doe:pw@127.0.0.1:8123/Lobby:1"));
    EXPECT_EQ(pressed.count(), 1);
    const LogonForm form = dialog.Form();
    EXPECT_EQ(form.tab, LogonForm::VesperServ);
    EXPECT_EQ(form.user, "J Doe");
    EXPECT_EQ(form.password, "pw");
    EXPECT_EQ(form.server, "127.0.0.1");
    EXPECT_EQ(form.port, 8123);
    EXPECT_EQ(form.startRoom, "Lobby:1");
}

TEST(LogonUrlDialog, FillsTheYahooTab)
{
    TestClient t;
    LogonDialog dialog(t.client);
    dialog.ShowLogonDialog();
    QSignalSpy pressed(&dialog, &LogonDialog::LogOnPressed);
    dialog.LogOnWith(Parsed("ycht://MyAlias@cs.chat.example/Generation%20X:1"));
    EXPECT_EQ(pressed.count(), 1);
    const LogonForm form = dialog.Form();
    EXPECT_EQ(form.tab, LogonForm::Yahoo);
    EXPECT_EQ(form.protocol, LogonForm::Java);
    EXPECT_EQ(form.yahooServer, "cs.chat.example");
    EXPECT_EQ(form.startRoom, "Generation X:1");
}

struct RememberedCase {
    const char* url;
    QByteArray password;
};

TEST(LogonUrlDialog, RemembersThePasswordOnlyForTheRememberedUserAndServer)
{
    const RememberedCase cases[] = {
        {"vcht://A@s.example/Lobby", "stored"}, {"vcht://A@S.EXAMPLE:8001", "stored"},
        {"vcht://s.example", "stored"}, // the remembered user, as the dialog holds it
        {"vcht://A:typed@s.example", "typed"}, {"vcht://B@s.example", ""}, // another user
        {"vcht://A@elsewhere.example", ""},                                // another server
    };
    for (const RememberedCase& c : cases) {
        TestClient t;
        t.client.Context().SetUserValue(UserSetting::VSUserName, QStringLiteral("A"));
        t.client.Context().SetUserValue(UserSetting::VSRememberPass, 1);
        t.client.Context().SetUserValue(UserSetting::LastVSServer, QStringLiteral("s.example"));
        t.client.Context().SetUserValue(UserSetting::LastServer, int(LogonDialog::VesperServTab));
        t.secrets.Write(QString::fromLatin1(UserSetting::VSPassword.key), "stored", {});
        LogonDialog dialog(t.client);
        dialog.ShowLogonDialog();
        QSignalSpy pressed(&dialog, &LogonDialog::LogOnPressed);
        dialog.LogOnWith(Parsed(c.url));
        EXPECT_EQ(pressed.count(), 1) << c.url;
        EXPECT_EQ(dialog.Form().password, c.password) << c.url;
    }
}

} // namespace
