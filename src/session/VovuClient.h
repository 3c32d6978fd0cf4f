#pragma once
// One running client: owns the session record, the settings, the tables and every subsystem.
// There are no globals; a test builds as many clients as it likes, each on its own profile.

#include "session/ProfilePaths.h"
#include "session/VovuSession.h"
#include "storage/KeyedCollection.h"
#include "storage/clsMemIniFile.h"

#include <QObject>
#include <QSettings>
#include <QStringList>
#include <memory>

class Prompter;
class SecretStore;
class QNetworkAccessManager;
class VovuCookieJar;
class DisplayPipeline;
class RoomUserList;

class VovuClient : public QObject {
    Q_OBJECT
public:
    VovuClient(ProfilePaths paths, Prompter& prompter, SecretStore& secrets, QObject* parent = nullptr);
    ~VovuClient() override;

    VovuSession& Session() { return session_; }
    const VovuSession& Session() const { return session_; }
    // "vchat.ini" in the configuration directory.
    clsMemIniFile& Settings() { return settings_; }
    const clsMemIniFile& Settings() const { return settings_; }
    // The per-user store (application "VesperVovu"): window and logon choices.
    QSettings& UserStore() { return *userStore_; }
    const ProfilePaths& Paths() const { return paths_; }
    Prompter& Ui() { return prompter_; }
    SecretStore& Secrets() { return secrets_; }

    // Every web request of the client goes through this one manager and its shared cookie jar.
    QNetworkAccessManager& Network() { return *network_; }
    VovuCookieJar& Cookies() { return *cookies_; }

    // Protocol constants and server lists beside the program, read directly.
    QByteArray VSet(QByteArrayView section, QByteArrayView key, const QByteArray& def = {}) const;
    QByteArray VerInfo(QByteArrayView section, QByteArrayView key, const QByteArray& def = {}) const;

    // "Version" and "DefFilter" of "vset.ini", read once at start-up.
    struct ProtocolConstants {
        QByteArray ychtVersion;
        QByteArray defFilter;
    };
    void LoadProtocolConstants();
    const ProtocolConstants& Constants() const { return constants_; }

    KeyedCollection& Aliases() { return aliases_; }
    KeyedCollection& FavouriteRooms() { return favouriteRooms_; }
    KeyedCollection& IgnoreTable() { return ignoreTable_; }
    KeyedCollection& RoomUsers() { return roomUsers_; }
    KeyedCollection& OnlineBuddies() { return onlineBuddies_; }

    // Every line a chat view shows goes through it; it owns the main chat view.
    DisplayPipeline& Display() { return *display_; }
    // The room's users, the ignore rules and the word filters.
    RoomUserList& UserList() { return *userList_; }

private:
    ProfilePaths paths_;
    Prompter& prompter_;
    SecretStore& secrets_;
    VovuSession session_;
    clsMemIniFile settings_;
    std::unique_ptr<QSettings> userStore_;
    std::unique_ptr<QNetworkAccessManager> network_;
    VovuCookieJar* cookies_ = nullptr;  // owned by network_
    ProtocolConstants constants_;

    KeyedCollection aliases_{Qt::CaseInsensitive};
    KeyedCollection favouriteRooms_;
    KeyedCollection ignoreTable_;
    KeyedCollection roomUsers_;
    KeyedCollection onlineBuddies_;
    std::unique_ptr<DisplayPipeline> display_;
    std::unique_ptr<RoomUserList> userList_;
};
