#pragma once
// A client for tests: its own temporary profile, a recording prompter, secrets in memory, and a
// record of the status lines it shows.
//
//   TestClient t;                  // t.client is the VovuClient
//   t.InstallDataFile("vset.ini"); // copies the shipped data file into the profile
//   EXPECT_THAT(t.lines, Contains(HasSubstr("Connected!")));

#include "client/VovuClient.h"
#include "session/Prompter.h"
#include "session/SecretStore.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>

class FakePrompter : public Prompter {
public:
    struct Box {
        QString title;
        QString text;
        bool warning = false;
    };
    QList<Box> boxes;
    QList<Box> questions;
    bool answer = true;
    int beeps = 0;

    void Inform(const QString& title, const QString& text, bool warning = false) override
    {
        boxes.append({title, text, warning});
    }
    void Ask(const QString& title, const QString& text, std::function<void(bool)> done) override
    {
        questions.append({title, text, false});
        done(answer);
    }
    // A text question is recorded as "title|prompt|initial" and answered with textAnswer, unless
    // that is cancelled (nothing).
    void AskText(const QString& title, const QString& prompt, const QString& initial,
        std::function<void(const QString&)> done) override
    {
        textQuestions.append(title + u'|' + prompt + u'|' + initial);
        if (textAnswer)
            done(*textAnswer);
    }
    QStringList textQuestions;
    std::optional<QString> textAnswer;
    void Beep() override { ++beeps; }
    void OpenUrl(const QUrl& url) override { opened.append(url); }
    void OpenFolder(const QString& path) override { folders.append(path); }
    QList<QUrl> opened;
    QStringList folders;
};

// The session as a logon leaves it: the kind, the login id and the alias; with a room ("Lobby:3"),
// in that room (name, base "Lobby" and number 3).
void LogOnSession(
    VovuSession& s, ProtocolKind kind, const QByteArray& loginId, const QByteArray& alias, const QByteArray& room = {});

struct TestClient {
    TestClient();

    QString ProgramFile(const QString& name) const { return client.Context().Paths().ProgramFile(name); }
    QString ConfigFile(const QString& name) const { return client.Context().Paths().ConfigFile(name); }
    // "title|text" of every box shown, in order.
    QStringList Boxes() const
    {
        QStringList out;
        for (const FakePrompter::Box& b : prompter.boxes)
            out.append(b.title + u'|' + b.text);
        return out;
    }

    // Copies a file of data/ (as shipped) into the program folder of the profile.
    void InstallDataFile(const QString& name);
    // Writes a file into the program folder.
    void WriteProgramFile(const QString& name, const QByteArray& content);

    QTemporaryDir dir;
    FakePrompter prompter;
    MemorySecretStore secrets;
    VovuClient client;
    QList<QByteArray> lines; // every StatusLine, in order
};
