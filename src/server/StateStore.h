#pragma once
// What vesperserv keeps across restarts: every user's buddy list, private messages waiting for
// users who were offline, and the web sign-in cookies it has handed out. The file is read once at
// start and written whole after every change (a temporary file renamed over the old one, readable
// by the owner only), so a server killed at any moment leaves either the old or the new state.
//
// File layout: a first line "vesperserv-state 1", then one record a line, fields separated by a
// tab; free text (groups, message texts) is base64 so that no byte of it can break a line:
//   B <owner key> <group, base64> <buddy name> [<request message, base64>: not told yet]
//   M <recipient key> <sender name> <sent at, seconds since 1970> <text, base64>
//   C <cookie token> <owner key> <issued at, seconds since 1970>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>
#include <utility>

struct BuddyEntry {
    QByteArray group;
    QByteArray name;     // as it was added
    bool asking = false; // the buddy was offline and has not been told of the request yet
    QByteArray request;  // the request's message, while asking
    bool operator==(const BuddyEntry&) const = default;
};

struct StoredMessage {
    QByteArray from;
    QByteArray text;
    qint64 sentAt = 0; // seconds since 1970
    bool operator==(const StoredMessage&) const = default;
};

struct StoreLimits {
    int buddiesPerUser = 300;
    int messagesPerUser = 100;
    int messagesInAll = 20000;
    int cookiesPerUser = 8;
};

class StateStore {
public:
    // An empty path keeps everything in memory only.
    explicit StateStore(QString path = {}, StoreLimits limits = {});

    // Reads the file; a missing file is an empty state. False, with a message, when the file
    // exists but cannot be read or is not a state file: the server must not write over it.
    bool Load(QString* error);

    const QList<BuddyEntry>& Buddies(const QByteArray& owner) const;
    // Keys of the users whose list holds the name.
    QList<QByteArray> Watchers(const QByteArray& nameKey) const;
    bool HasBuddy(const QByteArray& owner, QByteArrayView name) const;
    // False when the list is full; adding a name that is there already moves it to the group.
    // With a request, the buddy is to be told of it at its next sign-in.
    bool AddBuddy(const QByteArray& owner, const QByteArray& group, const QByteArray& name,
        std::optional<QByteArray> request = std::nullopt);
    // Requests waiting for the name: (owner key, message) pairs.
    QList<std::pair<QByteArray, QByteArray>> WaitingRequests(const QByteArray& nameKey) const;
    void RequestTold(const QByteArray& owner, QByteArrayView name);
    bool RemoveBuddy(const QByteArray& owner, QByteArrayView name);

    // False when the recipient's box or the whole store is full.
    bool StoreMessage(const QByteArray& to, const StoredMessage& message);
    QList<StoredMessage> TakeMessages(const QByteArray& to);
    qsizetype MessageCount() const { return messageCount_; }

    void AddCookie(const QByteArray& token, const QByteArray& owner, qint64 issuedAt);
    std::optional<QByteArray> CookieOwner(const QByteArray& token) const;

    // Set when the last write failed; the next change tries again.
    bool WriteFailed() const { return writeFailed_; }

private:
    struct Cookie {
        QByteArray owner;
        qint64 issuedAt = 0;
    };
    void Save();

    QString path_;
    StoreLimits limits_;
    QHash<QByteArray, QList<BuddyEntry>> buddies_;
    QHash<QByteArray, QSet<QByteArray>> watchers_; // buddy key -> owners
    QHash<QByteArray, QList<StoredMessage>> messages_;
    qsizetype messageCount_ = 0;
    QHash<QByteArray, Cookie> cookies_;
    bool writeFailed_ = false;
};
