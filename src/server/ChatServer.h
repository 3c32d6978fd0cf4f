#pragma once
// vesperserv: one room model (Hub) behind its front doors — room chat under the "VCHT" and "YCHT"
// tags, the messenger, the web pages and iVovu text lines — sharing one gate for connection limits and one state
// store for buddy lists, waiting messages and web cookies. The data folder is locked while the
// server runs: a second server on the same folder refuses to start and names the one holding it.

#include "server/Gate.h"
#include "server/Hub.h"
#include "server/ServerConfig.h"
#include "server/StateStore.h"
#include "server/TcpDoor.h"

#include <QLockFile>
#include <QObject>
#include <QTimer>
#include <memory>

class RoomChatDoor;
class IchatDoor;
class WebDoor;
class YmsgDoor;

class ChatServer : public QObject {
    Q_OBJECT
public:
    explicit ChatServer(ServerConfig config, QObject* parent = nullptr);
    ~ChatServer() override;

    // Locks the data folder, opens the state store and binds every open door (port 0 picks a
    // free port); false with a message.
    bool Listen(QString* error);
    quint16 Port() const; // the VCHT door
    quint16 YchtPort() const;
    quint16 YmsgPort() const;
    quint16 WebPort() const;
    quint16 IchatPort() const;

    int ConnectionCount() const { return gate_.Open(); }
    const Room* FindRoom(QByteArrayView name) const { return hub_.FindRoom(name); }
    const Hub& Model() const { return hub_; }

private:
    ServerConfig config_;
    std::unique_ptr<QLockFile> lock_;
    StateStore store_;
    Gate gate_;
    Hub hub_;
    ServerContext context_;
    std::unique_ptr<RoomChatDoor> vcht_;
    std::unique_ptr<RoomChatDoor> ycht_;
    std::unique_ptr<YmsgDoor> ymsg_;
    std::unique_ptr<WebDoor> web_;
    std::unique_ptr<IchatDoor> ichat_;
    QTimer purge_;
};
