#include "server/ChatServer.h"

#include "server/IchatDoor.h"
#include "server/RoomChatDoor.h"
#include "server/WebDoor.h"
#include "server/YmsgDoor.h"

#include <QDir>
#include <cstdio>

namespace {

QString StatePath(const ServerConfig& config)
{
    return config.dataDir.isEmpty() ? QString() : QDir(config.dataDir).filePath(QStringLiteral("state"));
}

} // namespace

ChatServer::ChatServer(ServerConfig config, QObject* parent)
    : QObject(parent), config_(std::move(config)), store_(StatePath(config_), config_.store),
      gate_(GateLimitsOf(config_.limits)), hub_(config_, store_), context_{config_, gate_, hub_, {}, 1}
{
    if (!config_.log) {
        config_.log = [](const QByteArray& line) {
            std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
            std::fputc('\n', stderr);
            std::fflush(stderr);
        };
    }
    context_.clock.start();
    vcht_ = std::make_unique<RoomChatDoor>(context_, true);
    if (config_.ychtPort.port >= 0)
        ycht_ = std::make_unique<RoomChatDoor>(context_, false);
    if (config_.ymsgPort.port >= 0)
        ymsg_ = std::make_unique<YmsgDoor>(context_);
    if (config_.webPort.port >= 0)
        web_ = std::make_unique<WebDoor>(context_);
    if (config_.ichatPort.port >= 0)
        ichat_ = std::make_unique<IchatDoor>(context_);
}

ChatServer::~ChatServer() = default;

bool ChatServer::Listen(QString* error)
{
    if (!config_.dataDir.isEmpty() && !QDir().mkpath(config_.dataDir)) {
        *error = config_.dataDir + QStringLiteral(": cannot be made");
        return false;
    }
    if (!store_.Load(error))
        return false;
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
    return open(ycht_, config_.ychtPort, config_.address, "YCHT") &&
        open(ymsg_, config_.ymsgPort, config_.address, "messenger") &&
        open(web_, config_.webPort, config_.webAddress, "web") &&
        open(ichat_, config_.ichatPort, config_.address, "iVovu");
}

quint16 ChatServer::Port() const
{
    return vcht_->Port();
}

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
