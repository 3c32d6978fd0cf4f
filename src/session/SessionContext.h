#pragma once
// What one running client shares below its windows and its chat parts: the session record, the
// settings, the profile, the desktop's prompter and keyring, the web, the tables and the chat
// connection. Every part takes it; the client (client/VovuClient.h) holds one.
//
// Its signals are the session's events; the parts above listen to the ones they need (each
// protocol's dispatcher to its packets), so nothing here includes what sits above it.

#include "session/ProfilePaths.h"
#include "session/SaveNotice.h"
#include "session/SendData.h"
#include "session/VovuSession.h"
#include "storage/KeyedCollection.h"
#include "storage/MemIniFile.h"
#include "storage/SettingsCatalogue.h"
#include "wire/YCHT.h"
#include "wire/YMSG.h"

#include <QObject>
#include <QSettings>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class Prompter;
class SecretStore;
class QAuthenticator;
class QNetworkAccessManager;
class VovuCookieJar;
class VovuConnection;
class RetryBackoff;

// The two response strings of the messenger authentication for a challenge.
struct MessengerAuthAnswer {
    QByteArray r6;
    QByteArray r96;
};

// How a line of the client's own looks in the chat view. The display picks the colours.
enum class StatusStyle {
    System,     // the system colour
    SystemBold, // the system colour, bold
    Markup,     // the markup carries its own colours
};

class SessionContext : public QObject {
    Q_OBJECT
public:
    SessionContext(ProfilePaths paths, Prompter& prompter, SecretStore& secrets, QObject* parent = nullptr);
    ~SessionContext() override;

    VovuSession& Session() { return session_; }
    const VovuSession& Session() const { return session_; }
    // "vchat.ini" in the configuration directory.
    MemIniFile& Settings() { return settings_; }
    const MemIniFile& Settings() const { return settings_; }
    // The per-user store (application "VesperVovu"): window and logon choices.
    QSettings& UserStore() { return *userStore_; }
    const ProfilePaths& Paths() const { return paths_; }
    Prompter& Ui() { return prompter_; }
    // Where a failed save is reported: the user is warned once per file.
    SaveNotice& Saves() { return saves_; }
    SecretStore& Secrets() { return secrets_; }
    // The proxy password, which lives in the keyring: start-up and the preferences dialog hand it
    // here, and a proxy that asks for credentials gets "ProxyUser" with it.
    void SetProxyPassword(const QByteArray& password) { proxyPassword_ = password; }
    const QByteArray& ProxyPassword() const { return proxyPassword_; }
    void AnswerProxy(QAuthenticator* credentials) const;

    // Every web request of the client goes through this one manager and its shared cookie jar.
    QNetworkAccessManager& Network() { return *network_; }
    VovuCookieJar& Cookies() { return *cookies_; }

    // Protocol constants and server lists beside the program, read directly.
    QByteArray VSet(QByteArrayView section, QByteArrayView key, const QByteArray& def = {}) const;
    QByteArray VerInfo(QByteArrayView section, QByteArrayView key, const QByteArray& def = {}) const;
    QByteArray VerInfo(const SettingKey& s) const { return VerInfo(s.section, s.key, s.def.toByteArray()); }
    // A value of the per-user store, with the catalogue's default.
    QString UserValue(const UserSettingKey& k) const;
    void SetUserValue(const UserSettingKey& k, const QVariant& value);

    // "Version" and "DefFilter" of "vset.ini", read once at start-up.
    struct ProtocolConstants {
        QByteArray ychtVersion;
        QByteArray defFilter;
    };
    void LoadProtocolConstants();
    const ProtocolConstants& Constants() const { return constants_; }

    KeyedCollection& Aliases() { return aliases_; }
    const KeyedCollection& Aliases() const { return aliases_; }
    KeyedCollection& FavouriteRooms() { return favouriteRooms_; }
    KeyedCollection& IgnoreTable() { return ignoreTable_; }
    KeyedCollection& RoomUsers() { return roomUsers_; }
    KeyedCollection& OnlineBuddies() { return onlineBuddies_; }

    // The retried join of a full room, and the reconnect after the server logged the client off.
    RetryBackoff& JoinRetry() { return *joinRetry_; }
    RetryBackoff& LogoffReconnect() { return *logoffReconnect_; }

    // The chat connection and the moderated-event connection.
    VovuConnection& Connection() { return *connection_; }

    // Each protocol's encoder, installed by the client; none for a kind without one.
    void SetEncoder(ProtocolKind kind, CommandEncoder encode) { encoders_[static_cast<size_t>(kind)] = encode; }
    CommandEncoder Encoder(ProtocolKind kind) const { return encoders_[static_cast<size_t>(kind)]; }

    // Answers a messenger authentication challenge (command 212); nothing when authentication
    // fails. The messenger authentication installs itself here; until then nothing is answered.
    using MessengerAuthenticator = std::function<std::optional<MessengerAuthAnswer>(const QByteArray& challenge)>;
    void SetMessengerAuthenticator(MessengerAuthenticator authenticate) { authenticate_ = std::move(authenticate); }
    std::optional<MessengerAuthAnswer> AnswerChallenge(const QByteArray& challenge) const
    {
        return authenticate_ ? authenticate_(challenge) : std::nullopt;
    }

signals:
    // A line of the client's own for the chat view (connect, disconnect, reconnect, errors), as
    // chat markup shown as a system line.
    void StatusLine(const QByteArray& markup, StatusStyle style = StatusStyle::Markup);
    // A logon begins: the room of the last session is gone.
    void LogonStarted();
    // The user chose to go back to the logon dialog (after a server that does not answer).
    void LogonDialogWanted();
    // The stored aliases changed (added, renamed, removed): the lists that show them refill.
    void AliasesChanged();
    // Every complete packet received, in stream order, for the dispatcher of the kind in force.
    void VovuPacketReceived(const VovuPacket& packet);
    void YmsgPacketReceived(const YmsgPacket& packet);
    void IchatTextReceived(const QByteArray& text);
    // The chat connection came up; the login is sent next. The idle timer starts, the iVovu
    // session empties its text colours and rooms, the "VCHT" friends list is emptied.
    void ChatConnected();
    // The chat connection went down: by the peer, or by DisconnectSocket. The idle timer stops;
    // after a close by the peer with ForgetLogon set, the windows show the logon dialog.
    void ChatDisconnected(bool byPeer);
    // Own messenger room talk (kind 65, 67 or 162) as sent, for the chat view.
    void MessengerEcho(int kind, const QByteArray& text);

public:
    // The client closes the connection before it takes down what the connection's events reach.
    void CloseConnectionFirst();

private:
    ProfilePaths paths_;
    Prompter& prompter_;
    SecretStore& secrets_;
    QByteArray proxyPassword_;
    SaveNotice saves_;
    VovuSession session_;
    MemIniFile settings_;
    std::unique_ptr<QSettings> userStore_;
    std::unique_ptr<QNetworkAccessManager> network_;
    VovuCookieJar* cookies_ = nullptr; // owned by network_
    ProtocolConstants constants_;

    KeyedCollection aliases_{Qt::CaseInsensitive};
    KeyedCollection favouriteRooms_;
    KeyedCollection ignoreTable_;
    KeyedCollection roomUsers_;
    KeyedCollection onlineBuddies_;
    std::unique_ptr<RetryBackoff> joinRetry_;
    std::unique_ptr<RetryBackoff> logoffReconnect_;

    MessengerAuthenticator authenticate_;
    std::array<CommandEncoder, static_cast<size_t>(ProtocolKind::Ivovu) + 1> encoders_{};
    std::unique_ptr<VovuConnection> connection_; // last: its sockets go first
};
