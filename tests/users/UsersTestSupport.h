/*
 * Builds a client that is logged on in a temporary profile, with a RoomUserList whose requests to
 * the rest of the client are recorded as text and whose clock is a field the test moves by hand.
 * RecordingActions turns each UserListActions call into one "what name" entry in calls, so a test
 * can compare the exact order and arguments of requests. UsersFixture wires these together in its
 * constructor, after all members exist, and offers helpers to write vchat.ini, read the prompter's
 * boxes and read the main chat view's lines.
 */
#pragma once
// A client in a room, with a hand-driven clock and a record of what the user list asked of the
// rest of the client.

#include "client/VovuClient.h"
#include "display/ChatView.h"
#include "display/DisplayPipeline.h"
#include "session/SecretStore.h"
#include "storage/IniFile.h"
#include "support/FakeDesktop.h"
#include "users/RoomUserList.h"

#include <QByteArrayList>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

struct RecordingActions : UserListActions {
    void SendData(const QByteArray& data, Command code) override
    {
        // The command is recorded by its number from CodeNumber, so a SendData call reads as
        // "SendData <number> <data>".
        Note("SendData " + QByteArray::number(CodeNumber(code)), data);
    }
    void PerformEmotion(const QByteArray& emotion, const QByteArray& target) override
    {
        Note("Emotion " + emotion, target);
    }
    void StartPm(const QByteArray& name) override { Note("Pm", name); }
    void GotoUser(const QByteArray& name) override { Note("Goto", name); }
    void ShowProfile(const QByteArray& name) override { Note("Profile", name); }
    void SendFile(const QByteArray& name) override { Note("SendFile", name); }
    void ViewWebcam(const QByteArray& name) override { Note("Webcam", name); }
    void AddFriend(const QByteArray& name) override { Note("Friend", name); }
    void RequestSecureChannel(const QByteArray& name) override { Note("Secure", name); }
    void CapabilitiesChanging(const QByteArray& name, qint32 value) override
    {
        Note("Capabilities " + QByteArray::number(value), name);
    }

    // Joins with one space: Note("Pm", "bob") gives "Pm bob", and an empty name leaves a trailing
    // space, "Pm ".
    void Note(const QByteArray& what, const QByteArray& name) { calls.append(what + ' ' + name); }
    QByteArrayList calls;
};

struct UsersFixture {
    explicit UsersFixture(const QByteArray& kind = "YCHT")
    {
        // The config directory is created first, because WriteVchat writes vchat.ini into it and
        // the write would fail without it.
        QDir().mkpath(client.Context().Paths().configDir);
        LogOnSession(client.Context().Session(), KindFromTag(kind), "me", "Me");
        users.SetActions(&actions);
        // The lambda reads now through this on every call, so Advance takes effect without setting
        // the clock again.
        users.SetClock([this] { return now; });
    }

    // A "vchat.ini" value, read straight from the file as start-up does.
    void WriteVchat(const SettingKey& s, const QByteArray& value)
    {
        // EXPECT rather than ASSERT: a failed write marks the test failed but lets it go on.
        EXPECT_TRUE(
            WriteIniValue(s.section, s.key, value, client.Context().Paths().ConfigFile(QStringLiteral("vchat.ini"))));
    }
    // "title|text" of every box shown, in order.
    QStringList Boxes() const
    {
        QStringList out;
        for (const FakePrompter::Box& b : prompter.boxes)
            out.append(b.title + u'|' + b.text);
        return out;
    }
    QString ProgramFile(const QString& name) const { return client.Context().Paths().ProgramFile(name); }
    // Seconds become milliseconds, truncated: Advance(1.5) adds 1500 and Advance(0.0004) adds
    // nothing.
    void Advance(double seconds) { now += qint64(seconds * 1000); }

    // The lines of the main chat view.
    QByteArrayList ViewLines()
    {
        ChatView& view = client.Display().MainView();
        QByteArrayList lines;
        for (int i = 0; i < view.LineCount(); ++i)
            lines.append(view.LineText(i));
        return lines;
    }

    QTemporaryDir dir;
    FakePrompter prompter;
    MemorySecretStore secrets;
    // Members are built in declaration order, so dir, prompter and secrets exist before the client
    // takes them; declaring client above them would hand it unbuilt objects.
    VovuClient client{ProfilePaths::ForProfile(dir.path()), prompter, secrets};
    // A reference into client, valid for the fixture's lifetime.
    RoomUserList& users = client.UserList();
    RecordingActions actions;
    qint64 now = 1'700'000'000'000;
};
