// End to end: two vchat programs on a vesperserv, a file offered in a private message and fetched
// straight from the sender's own server. Bert offers Anna a small file while she is away (the
// server keeps the offer for her sign-in) and she declines it; Anna offers Bert 50 MB, he has
// said yes beforehand, and the file he saves is the one she sent. Bert's transfer list holds both.

#include "Programs.h"
#include "support/VchtTestClient.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#ifndef VOVU_NO_PROGRAMS

using namespace Qt::StringLiterals;
using namespace e2e;

namespace {

QByteArray Sha256Of(const QString& path)
{
    QFile f(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return f.open(QIODevice::ReadOnly) && hash.addData(&f) ? hash.result().toHex() : QByteArray();
}

QString MakeFile(const QTemporaryDir& dir, const QString& name, qint64 size)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    QRandomGenerator random(4711);
    QByteArray block(1 << 20, '\0');
    for (qint64 left = size; left > 0; left -= block.size()) {
        random.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
        f.write(block.constData(), std::min<qint64>(left, block.size()));
    }
    return path;
}

TEST(EndToEnd, FileOfferedDeclinedAcceptedAndFetched)
{
    Server server(false);
    ASSERT_TRUE(server.Started(false)) << server.program.output.toStdString();
    VchtTestClient watcher;
    ASSERT_TRUE(watcher.Connect(server.vcht));
    ASSERT_TRUE(watcher.LogOn("Watcher"));
    ASSERT_TRUE(watcher.Join("Lobby:1").has_value());
    const auto arrived = [&](const char* name) {
        return watcher
            .WaitFor(
                0x11, [name](const Fields& f) { return f[4] == name; }, kTimeoutMs)
            .has_value();
    };

    QTemporaryDir files, dirA, dirB;
    const QString big = MakeFile(files, u"big.bin"_s, 50 * 1024 * 1024);
    const QString small = MakeFile(files, u"small.txt"_s, 1000);
    const QString profileA = MakeProfile(dirA), profileB = MakeProfile(dirB);
    const QString address = u"vcht://%1@127.0.0.1:"_s + QString::number(server.vcht) + u"/Lobby:1"_s;
    const QStringList debug{u"QT_LOGGING_RULES=vovu.*.debug=true"_s};

    Program b(QStringLiteral(VCHAT_PROGRAM),
        {u"--profile"_s, profileB, u"--say"_s, u"/file accept anna"_s, u"--say"_s, u"/file send anna "_s + small,
            address.arg(u"bert"_s)},
        debug);
    ASSERT_TRUE(arrived("bert")) << b.output.toStdString();
    ASSERT_TRUE(fake::WaitUntil([&] { return b.Said("transfer: upload small.txt to anna Waiting..."); }, kTimeoutMs))
        << b.output.toStdString();

    Program a(QStringLiteral(VCHAT_PROGRAM),
        {u"--profile"_s, profileA, u"--say"_s, u"/file decline bert"_s, u"--say"_s, u"/file send bert "_s + big,
            address.arg(u"anna"_s)},
        debug);
    ASSERT_TRUE(arrived("anna")) << a.output.toStdString();

    EXPECT_TRUE(fake::WaitUntil([&] { return b.Said("transfer: upload small.txt to anna Declined"); }, kTimeoutMs))
        << b.output.toStdString() << a.output.toStdString();
    ASSERT_TRUE(
        fake::WaitUntil([&] { return b.Said("transfer: download big.bin from anna Completed"); }, 2 * kTimeoutMs))
        << b.output.toStdString() << a.output.toStdString();
    EXPECT_TRUE(fake::WaitUntil([&] { return a.Said("transfer: upload big.bin to bert Completed"); }, kTimeoutMs))
        << a.output.toStdString();
    EXPECT_EQ(Sha256Of(profileB + u"/Downloads/big.bin"_s), Sha256Of(big));
    // Anna never saved the file she declined.
    EXPECT_FALSE(QFile::exists(profileA + u"/Downloads/small.txt"_s));
    EXPECT_EQ(a.process.state(), QProcess::Running);
    EXPECT_EQ(b.process.state(), QProcess::Running);
}

} // namespace

#endif
