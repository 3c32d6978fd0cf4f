#pragma once
// What the end-to-end tests share: the vesperserv and vchat programs run as processes, profiles
// with chat logs on, and the chat logs read back.

#include "storage/IniFile.h"
#include "support/FakeServers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

// Without the programs (a build without widgets) there is nothing to start.
#ifndef VOVU_NO_PROGRAMS

namespace e2e {

using namespace Qt::StringLiterals;

inline constexpr int kTimeoutMs = 60000;

// A program started by the test; killed when the test ends, however it ends.
struct Program {
    QProcess process;
    QByteArray output; // standard output and error, as far as read

    explicit Program(const QString& path, const QStringList& arguments, const QStringList& environment = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        for (const QString& pair : environment)
            env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&process, &QProcess::readyRead, [this] { output += process.readAll(); });
        process.start(path, arguments);
    }
    ~Program() { Stop(); }
    void Stop()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    bool Said(QByteArrayView text) const { return output.contains(text); }
};

// A vesperserv on free ports with its state in a folder of its own: the VCHT door, and the
// messenger door unless messenger is false. The other doors stay closed.
struct Server {
    QTemporaryDir data;
    Program program;
    quint16 vcht = 0;
    quint16 messenger = 0;

    explicit Server(bool withMessenger = true)
        : program(QStringLiteral(VESPERSERV_PROGRAM),
              {u"--address"_s, u"127.0.0.1"_s, u"--port"_s, u"0"_s, u"--messenger-port"_s,
                  withMessenger ? u"0"_s : u"off"_s, u"--ycht-port"_s, u"off"_s, u"--web-port"_s, u"off"_s,
                  u"--data-dir"_s, data.path()})
    { }
    // Waits for the doors' ports in the server's log.
    bool Started(bool withMessenger = true)
    {
        const QRegularExpression room(u"listening on 127\\.0\\.0\\.1:(\\d+)"_s);
        const QRegularExpression ymsg(u"messenger door on 127\\.0\\.0\\.1:(\\d+)"_s);
        return fake::WaitUntil(
            [&] {
                const QString log = QString::fromLatin1(program.output);
                vcht = static_cast<quint16>(room.match(log).captured(1).toUInt());
                messenger = static_cast<quint16>(ymsg.match(log).captured(1).toUInt());
                return vcht != 0 && (messenger != 0 || !withMessenger);
            },
            kTimeoutMs);
    }
    // The texts of the private messages the server keeps for users who are offline, read from its
    // store, one after the other.
    QByteArray KeptMessages() const
    {
        QByteArray texts;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(data.filePath(u"state.db"_s).toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK) {
            sqlite3_stmt* rows = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT text FROM messages ORDER BY id", -1, &rows, nullptr) == SQLITE_OK) {
                while (sqlite3_step(rows) == SQLITE_ROW)
                    texts += QByteArray(static_cast<const char*>(sqlite3_column_blob(rows, 0)),
                                 sqlite3_column_bytes(rows, 0)) +
                        '\n';
            }
            sqlite3_finalize(rows);
        }
        sqlite3_close(db);
        return texts;
    }
};

// A profile with chat logs on, and the first-run notice already seen.
inline QString MakeProfile(const QTemporaryDir& dir)
{
    const QString config = dir.filePath(u"config"_s);
    QDir().mkpath(config);
    const QString ini = config + u"/vchat.ini"_s;
    EXPECT_TRUE(WriteIniValue("VVovu", "LogChats", "1", ini));
    EXPECT_TRUE(WriteIniValue("VVovu", "RunOnceMessage", "False", ini));
    return dir.path();
}

// Everything the profile's logs hold for a room or correspondent of a server type.
inline QByteArray ChatLogOf(const QString& profile, const QString& serverType, const QString& name)
{
    QByteArray all;
    QDirIterator it(profile + u"/logs/"_s + serverType + u'/' + name, {u"*.log"_s}, QDir::Files);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            all += f.readAll();
    }
    return all;
}

} // namespace e2e

#endif
