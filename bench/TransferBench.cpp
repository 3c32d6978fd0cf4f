// File transfer on loopback: one offered file fetched through the sender's server by the
// receiver's download (both managers in this process, as two clients would run them), beside a
// plain socket copy of the same file (read in pieces, written to a socket, received into a file)
// in the same run. Counters: bytes per second, and how far the process's peak memory rose during
// the run (flat in the file size when nothing holds a whole file).

#include "ProcStatus.h"
#include "storage/MemIniFile.h"
#include "transfer/TransferManager.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

using namespace Transfer;

namespace {

qint64 PeakRssKb()
{
    return ProcStatusKb(QStringLiteral("self"), "VmHWM");
}

QString MakeFile(const QTemporaryDir& dir, qint64 size)
{
    const QString path = dir.filePath(QStringLiteral("payload.bin"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    QByteArray block(1 << 20, '\x5a');
    for (qint64 left = size; left > 0; left -= block.size())
        f.write(block.constData(), std::min<qint64>(left, block.size()));
    return path;
}

bool Serve(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(120000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return done();
}

void Report(benchmark::State& state, qint64 size, qint64 peakBefore)
{
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["peak_rss_rise_kb"] = static_cast<double>(PeakRssKb() - peakBefore);
}

void BM_TransferLoopback(benchmark::State& state)
{
    const qint64 size = state.range(0) << 20;
    QTemporaryDir dir;
    const QString file = MakeFile(dir, size);
    const qint64 peakBefore = PeakRssKb();
    for (auto _ : state) {
        state.PauseTiming();
        MemIniFile senderSettings, receiverSettings;
        QTemporaryDir downloads;
        TransferManager* receiverPtr = nullptr;
        TransferManager sender(
            senderSettings, {},
            [&](const QByteArray&, const QByteArray& text) { receiverPtr->HandlePrivateMessage("anna", text); },
            [] { return QHostAddress(QHostAddress::LocalHost); });
        TransferManager receiver(
            receiverSettings, downloads.path(), [](const QByteArray&, const QByteArray&) {},
            [] { return QHostAddress(QHostAddress::LocalHost); });
        receiverPtr = &receiver;
        state.ResumeTiming();
        if (sender.SendFile("bert", file, {}) || receiver.Accept("anna", downloads.path())) {
            state.SkipWithError("offer failed");
            return;
        }
        const bool ok = Serve([&] { return !receiver.Entries().empty() && IsOver(receiver.Entries().back().status); });
        if (!ok || receiver.Entries().back().status != Status::Completed) {
            state.SkipWithError("transfer failed");
            return;
        }
    }
    Report(state, size, peakBefore);
}

// The same file through a plain loopback connection: read in 64 KB pieces, written while the
// socket holds under 256 KB, received into a file.
void BM_PlainSocketCopy(benchmark::State& state)
{
    const qint64 size = state.range(0) << 20;
    QTemporaryDir dir;
    const QString file = MakeFile(dir, size);
    const qint64 peakBefore = PeakRssKb();
    for (auto _ : state) {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost);
        QFile in(file), out(dir.filePath(QStringLiteral("copy.bin")));
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) {
            state.SkipWithError("files");
            return;
        }
        QTcpSocket* sending = nullptr;
        const auto pump = [&] {
            while (!in.atEnd() && sending->bytesToWrite() < 256 * 1024)
                sending->write(in.read(64 * 1024));
            if (in.atEnd() && sending->bytesToWrite() == 0)
                sending->disconnectFromHost();
        };
        QObject::connect(&server, &QTcpServer::newConnection, [&] {
            sending = server.nextPendingConnection();
            QObject::connect(sending, &QTcpSocket::bytesWritten, pump);
            pump();
        });
        QTcpSocket receiving;
        receiving.setReadBufferSize(256 * 1024);
        qint64 received = 0;
        QObject::connect(&receiving, &QTcpSocket::readyRead, [&] {
            const QByteArray piece = receiving.readAll();
            out.write(piece);
            received += piece.size();
        });
        receiving.connectToHost(QHostAddress::LocalHost, server.serverPort());
        if (!Serve([&] { return received >= size; })) {
            state.SkipWithError("copy failed");
            return;
        }
    }
    Report(state, size, peakBefore);
}

BENCHMARK(BM_PlainSocketCopy)->Arg(16)->Arg(128)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_TransferLoopback)->Arg(16)->Arg(128)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
