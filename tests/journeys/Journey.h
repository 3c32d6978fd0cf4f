#pragma once
// What the journeys share: a vesperserv process with every door on a free port of 127.0.0.1, and
// users, each a client with its real windows in this test process, driven as a person would
// (typing into boxes, clicking buttons and menu entries) and read back as a person would (window
// titles, the user list, the lines of the chat view, the windows that are open).
//
//   journey::Service service;                 // vesperserv, every door open
//   ASSERT_TRUE(service.Started());
//   journey::User ann(service);               // the logon dialog is on screen
//   ann.LogOn(journey::Tab::VesperServ, "ann");
//   ASSERT_TRUE(ann.SeesTitle("Generation X:1"));
//   ann.Type("hello");

#include "client/VovuClient.h"
#include "common/Text1252.h"
#include "display/ChatView.h"
#include "display/DisplayPipeline.h"
#include "session/Connection.h"
#include "storage/IniFile.h"
#include "support/FakeDesktop.h"
#include "support/FakeServers.h"
#include "ui/chat/ChatWindow.h"
#include "ui/chat/UserListView.h"
#include "ui/common/Windows.h"
#include "ui/logon/AliasRetrievalDialog.h"
#include "ui/logon/LogonDialog.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#ifndef VOVU_NO_PROGRAMS

namespace journey {

using namespace Qt::StringLiterals;

inline constexpr int kTimeoutMs = 30000;

// The way a user logs on: a tab of the logon dialog, and on the Yahoo! tab a protocol.
enum class Tab { VesperServ, Ivovu, Java, Dhtml, Messenger };

inline const char* TabName(Tab tab)
{
    switch (tab) {
    case Tab::VesperServ:
        return "VesperServ";
    case Tab::Ivovu:
        return "iVovu";
    case Tab::Java:
        return "Java";
    case Tab::Dhtml:
        return "DHTML";
    case Tab::Messenger:
        return "Messenger";
    }
    return "";
}

inline bool Wait(const std::function<bool()>& condition)
{
    return fake::WaitUntil(condition, kTimeoutMs);
}

// vesperserv as a process with its data in a folder of its own, every door on a free port.
struct Service {
    QTemporaryDir data;
    QProcess process;
    QByteArray output;
    quint16 vcht = 0, ycht = 0, messenger = 0, web = 0, ivovu = 0;

    Service()
    {
        process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&process, &QProcess::readyRead, [this] { output += process.readAll(); });
        process.start(QStringLiteral(VESPERSERV_PROGRAM),
            {u"--address"_s, u"127.0.0.1"_s, u"--port"_s, u"0"_s, u"--ycht-port"_s, u"0"_s, u"--messenger-port"_s,
                u"0"_s, u"--web-port"_s, u"0"_s, u"--ivovu-port"_s, u"0"_s, u"--data-dir"_s, data.path()});
    }
    ~Service()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    // Waits for every door's port in the service's log.
    bool Started()
    {
        const auto port = [this](const QString& pattern) {
            const QRegularExpression re(pattern + u" on 127\\.0\\.0\\.1:(\\d+)"_s);
            return static_cast<quint16>(re.match(QString::fromLatin1(output)).captured(1).toUInt());
        };
        return Wait([&] {
            vcht = port(u"listening"_s);
            ycht = port(u"YCHT door"_s);
            messenger = port(u"messenger door"_s);
            web = port(u"web door"_s);
            ivovu = port(u"iVovu door"_s);
            return vcht && ycht && messenger && web && ivovu;
        });
    }
    // How often the log says a text: the service's own record of sign-ins and rooms.
    qsizetype Count(QByteArrayView text) const { return output.count(text); }
};

// A person at a client: its profile (kept by the caller when a restart is to find it again), its
// windows, and what the desktop was asked to show.
struct User {
    const Service& service_;
    QString profile;
    FakePrompter prompter;
    MemorySecretStore secrets;
    VovuClient client;
    Windows windows{client};

    User(const Service& service, const QString& profileDir)
        : service_(service), profile(profileDir), client(ProfilePaths::ForProfile(profileDir), prompter, secrets)
    {
        QDir().mkpath(client.Context().Paths().configDir);
        const QString ini = client.Context().Paths().ConfigFile(u"vchat.ini"_s);
        EXPECT_TRUE(WriteIniValue("VVovu", "RunOnceMessage", "False", ini));
        EXPECT_TRUE(WriteIniValue("VVovu", "LogChats", "1", ini));
        windows.Start();
        PointAt(service);
        // Start-up fills the dialog before the server lists point here: fill it again.
        windows.Logon().ShowLogonDialog();
    }

    // Every server list and web host of the profile at the service.
    void PointAt(const Service& service)
    {
        const QString info = client.Context().Paths().ProgramFile(u"vverinfo.ini"_s);
        const QByteArray web = "http://127.0.0.1:" + QByteArray::number(service.web);
        for (const char* host : {"LoginHost", "ChatPage", "ChatHost", "GroupsHost", "BuddyListHost", "ProfileHost"})
            EXPECT_TRUE(WriteIniValue("WebHosts", host, web, info));
        EXPECT_TRUE(WriteIniValue("WebHosts", "CookieDomain", "127.0.0.1", info));
        EXPECT_TRUE(WriteIniValue("YCHT", "RoomServer", "127.0.0.1:" + QByteArray::number(service.web), info));
        EXPECT_TRUE(WriteIniValue("Server-VesperServ", "127.0.0.1", QByteArray::number(service.vcht), info));
        EXPECT_TRUE(WriteIniValue("Server-iVovu", "127.0.0.1", QByteArray::number(service.ivovu), info));
        EXPECT_TRUE(WriteIniValue("Server-YCHT", "127.0.0.1", QByteArray::number(service.ycht), info));
        for (const char* list : {"Server-YMSGD", "Server-YMSG9"})
            EXPECT_TRUE(WriteIniValue(list, "127.0.0.1", QByteArray::number(service.messenger), info));
    }

    LogonDialog& Dialog() { return windows.Logon(); }
    ChatWindow& Chat() { return windows.Chat(); }

    // Fills the logon dialog as a person does and presses Log On. On the Yahoo! tab without an
    // account the alias retrieval dialog comes up: the account is added there first.
    void LogOn(Tab tab, const QString& name, const std::optional<QString>& startRoom = std::nullopt)
    {
        LogonDialog& d = Dialog();
        QTabBar* bar = d.Tabs()->tabBar();
        const int index = tab == Tab::VesperServ ? LogonDialog::VesperServTab
            : tab == Tab::Ivovu                  ? LogonDialog::IvovuTab
                                                 : LogonDialog::YahooTab;
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        if (startRoom) {
            d.StartRoomBox()->clear();
            QTest::keyClicks(d.StartRoomBox(), *startRoom);
        }
        QWidget* page = d.Tabs()->widget(index);
        if (index != LogonDialog::YahooTab) {
            auto* user = page->findChild<QLineEdit*>(u"User"_s);
            user->clear();
            QTest::keyClicks(user, name);
            // The service's door, typed into the port box as a person would.
            auto* port = page->findChild<QLineEdit*>(u"Port"_s);
            port->clear();
            QTest::keyClicks(port, QString::number(index == LogonDialog::IvovuTab ? service_.ivovu : service_.vcht));
            QTest::mouseClick(d.LogOnButton(), Qt::LeftButton);
            return;
        }
        for (QRadioButton* option : page->findChildren<QRadioButton*>()) {
            // On the round mark, as a person clicks: a short caption leaves the middle of a wide
            // button outside what takes the click.
            if (option->text() == QLatin1StringView(TabName(tab)))
                QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(option->height() / 2, option->height() / 2));
            EXPECT_EQ(option->isChecked(), option->text() == QLatin1StringView(TabName(tab)))
                << option->text().toStdString();
        }

        if (client.Context().Aliases().Count() == 0) {
            QTest::mouseClick(d.LogOnButton(), Qt::LeftButton);
            AliasRetrievalDialog* add = windows.AliasDialog();
            EXPECT_TRUE(add && add->isVisible());
            if (!add)
                return;
            QTest::keyClicks(add->User(), name);
            QTest::keyClicks(add->Password(), u"secret"_s);
            QTest::mouseClick(add->Button(), Qt::LeftButton);
            EXPECT_TRUE(Wait([&] { return client.Context().Aliases().Count() > 0; })) << add->Message().toStdString();
        }

        QTest::mouseClick(d.LogOnButton(), Qt::LeftButton);
    }

    // Types a line into the chat window's input box and presses Enter.
    void Type(const QString& line)
    {
        QLineEdit* input = Chat().Input();
        input->clear();
        QTest::keyClicks(input, line);
        QTest::keyClick(input, Qt::Key_Return);
    }

    // The text of the chat view, as shown.
    QString View() const
    {
        ChatView& view = const_cast<VovuClient&>(client).Display().MainView();
        return Text1252::ToUnicode(view.TextRange(0, view.Length()));
    }
    // The names the user list shows, in its order.
    QStringList UserList() const
    {
        QStringList names;
        QAbstractItemModel* model = const_cast<User*>(this)->Chat().Users()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < model->columnCount(); ++column) {
                const QString text = model->index(row, column).data().toString();
                if (!text.isEmpty())
                    cells.append(text);
            }
            names.append(cells.join(u' '));
        }
        return names;
    }
    QString Title() { return Chat().windowTitle(); }
    QString Status() { return Chat().SessionState()->text(); }
    // What the desktop showed in boxes, one "title|text" each.
    QStringList Boxes() const
    {
        QStringList out;
        for (const FakePrompter::Box& b : prompter.boxes)
            out.append(b.title + u'|' + b.text);
        return out;
    }
    // All a person could read: the title, the status bar, the view, the boxes.
    std::string Screen()
    {
        return (Title() + u"\n["_s + Status() + u"]\n"_s + UserList().join(u", "_s) + u'\n' + View() + u'\n' +
            Boxes().join(u'\n'))
            .toStdString();
    }

    bool SeesTitle(const QString& part)
    {
        return Wait([&] { return Title().contains(part); });
    }
    bool SeesLine(const QString& part)
    {
        return Wait([&] { return View().contains(part); });
    }
    bool SeesUser(const QString& name)
    {
        return Wait([&] { return UserList().contains(name); });
    }

    // A menu entry of the chat window's menu bar, by the captions as shown (without the "&").
    QAction* MenuEntry(const QString& menu, const QString& entry)
    {
        for (QAction* top : Chat().menuBar()->actions()) {
            if (top->text().remove(u'&') != menu || !top->menu())
                continue;
            QMenu* m = top->menu();
            emit m->aboutToShow(); // menus fill themselves as they open
            for (QAction* a : m->actions()) {
                if (a->text().remove(u'&') == entry)
                    return a;
            }
        }
        return nullptr;
    }
};

} // namespace journey

#endif
