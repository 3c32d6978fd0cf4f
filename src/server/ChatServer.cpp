/*
 * Builds the server from its configuration in two steps. The constructor makes the shared store,
 * gate and hub, always makes the VCHT door, and makes each other door whose port is not negative.
 * Listen then locks the data folder, opens the store, purges it once and starts the hourly purge,
 * and binds the doors. The VCHT door must bind; an optional door that cannot bind may be dropped,
 * and its port getter then answers 0. All doors share one ServerContext holding the config, gate
 * and hub.
 */
#include "server/ChatServer.h"

#include "server/IchatDoor.h"
#include "server/RoomChatDoor.h"
#include "server/WebDoor.h"
#include "server/YmsgDoor.h"

#include <QDir>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// 3600 × 1000 ms, so the store's expired records are dropped once an hour, besides the purge when
// Listen starts.
constexpr int PurgeEveryMs = 3600 * 1000;

} // namespace

// The initializers read config_, not the moved-from parameter; this works because config_ is
// declared before store_, gate_ and hub_.
ChatServer::ChatServer(ServerConfig config, QObject* parent)
    : QObject(parent), config_(std::move(config)), store_(config_.dataDir, config_.store),
      gate_(GateLimitsOf(config_.limits)), hub_(config_, store_), context_{config_, gate_, hub_, {}, 1}
{
    // Without a log function, each line goes to stderr with a newline and is flushed at once.
    if (!config_.log) {
        config_.log = [](const QByteArray& line) {
            std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
            std::fputc('\n', stderr);
            std::fflush(stderr);
        };
    }
    context_.clock.start();
    // The true flag makes the VCHT flavour of the room-chat door; the YCHT door below gets false.
    vcht_ = std::make_unique<RoomChatDoor>(context_, true);
    if (config_.ychtPort.port >= 0)
        ycht_ = std::make_unique<RoomChatDoor>(context_, false);
    if (config_.ymsgPort.port >= 0)
        ymsg_ = std::make_unique<YmsgDoor>(context_);
    if (config_.webPort.port >= 0)
        web_ = std::make_unique<WebDoor>(context_);
    if (config_.ichatPort.port >= 0)
        ichat_ = std::make_unique<IchatDoor>(context_);
    connect(&purge_, &QTimer::timeout, this, [this] { hub_.Purge(); });
}

ChatServer::~ChatServer() = default;

bool ChatServer::Listen(QString* error)
{
    if (!config_.dataDir.isEmpty()) {
        if (!QDir().mkpath(config_.dataDir)) {
            *error = config_.dataDir + u": cannot be made"_s;
            return false;
        }
        // Held until the server ends; a lock left by a server that died is taken over.
        lock_ = std::make_unique<QLockFile>(QDir(config_.dataDir).filePath(u"vesperserv.lock"_s));
        // With 0, age alone never makes the lock stale, so a running server that holds it is not
        // taken over however long it runs.
        lock_->setStaleLockTime(0);
        // tryLock(0) answers at once instead of waiting; getLockInfo then fills in the holder for
        // the message, and pid, host and program keep 0 and empty when it cannot.
        if (!lock_->tryLock(0)) {
            qint64 pid = 0;
            QString host, program;
            lock_->getLockInfo(&pid, &host, &program);
            *error = lock_->error() == QLockFile::LockFailedError
                ? config_.dataDir + u" is in use by "_s + (program.isEmpty() ? u"another program"_s : program) +
                    u" (process "_s + QString::number(pid) + (host.isEmpty() ? QString() : u" on "_s + host) +
                    u"); give this one another --data-dir"_s
                : config_.dataDir + u": its lock file cannot be made"_s;
            // The failed lock object is dropped so nothing is held after the refusal.
            lock_.reset();
            return false;
        }
    }
    // With a data folder, the store is opened only once the lock is held, so a second server on
    // that folder stops before touching it.
    if (!store_.Open(error))
        return false;
    hub_.Purge();
    purge_.start(PurgeEveryMs);
    // The VCHT door has no fallback: if it cannot bind, the whole Listen fails with the door's
    // message.
    if (!vcht_->Listen(config_.address, config_.port, error))
        return false;
    const QByteArray where = config_.address.toString().toLatin1() + ':';
    config_.log("vesperserv listening on " + where + QByteArray::number(vcht_->Port()));
    // The other doors: a port asked for must be had; a default port that is taken is skipped.
    const auto open = [&](auto& door, const DoorPort& port, const QHostAddress& address, const char* what) {
        if (!door)
            return true;
        QString why;
        if (door->Listen(address, static_cast<quint16>(port.port), &why)) {
            config_.log(QByteArray(what) + " door on " + address.toString().toLatin1() + ':' +
                QByteArray::number(door->Port()));
            return true;
        }
        if (port.required) {
            *error = why;
            return false;
        }
        config_.log("warning: " + why.toLatin1() + "; that door stays closed");
        door.reset();
        return true;
    };
    // The && chain stops at the first required door that fails and leaves the later doors unbound;
    // the web door binds on its own address.
    return open(ycht_, config_.ychtPort, config_.address, "YCHT") &&
        open(ymsg_, config_.ymsgPort, config_.address, "messenger") &&
        open(web_, config_.webPort, config_.webAddress, "web") &&
        open(ichat_, config_.ichatPort, config_.address, "iVovu");
}

quint16 ChatServer::Port() const
{
    return vcht_->Port();
}

// 0 for a door that was never made or was dropped in Listen.
quint16 ChatServer::YchtPort() const
{
    return ycht_ ? ycht_->Port() : 0;
}

quint16 ChatServer::YmsgPort() const
{
    return ymsg_ ? ymsg_->Port() : 0;
}

quint16 ChatServer::WebPort() const
{
    return web_ ? web_->Port() : 0;
}

quint16 ChatServer::IchatPort() const
{
    return ichat_ ? ichat_->Port() : 0;
}
