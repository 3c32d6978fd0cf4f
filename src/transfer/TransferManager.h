#pragma once
// File transfer between two users of the client: offers travel as private messages, the file
// over a direct HTTP connection to the sender's own small server.
//
// The manager keeps every transfer of the run (uploads and downloads, see TransferEntry), the
// offers waiting for the user's answer (at most one per sender, and at most kMaxPendingOffers in
// all, so a flood of offers never piles up dialogs), the server and the downloads. It knows
// nothing of windows: they follow its signals and read its entries.
//
// Soundness: a token is 128 random bits and serves its file once, only while its offer waits; a
// decline or abort counts only from the user the offer went to; an offer is acted on only when its
// name, address and size pass the checks of TransferMessages.h. Incoming private messages reach
// HandlePrivateMessage only after the private-message road has applied the ignore list and the
// away state.

#include "transfer/FileServer.h"
#include "transfer/TransferEntry.h"
#include "transfer/TransferMessages.h"

#include <QHostAddress>
#include <QObject>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class MemIniFile;

namespace Transfer {

class FileDownload;

struct PendingOffer {
    QByteArray sender;
    Offer offer;
    QString name; // the offered name as checked
};

class TransferManager : public QObject {
    Q_OBJECT
public:
    using SendPm = std::function<void(const QByteArray& to, const QByteArray& text)>;
    // The address of this machine as the chat server sees it (the chat connection's local end).
    using LocalAddress = std::function<QHostAddress()>;

    static constexpr int kMaxPendingOffers = 8;

    TransferManager(
        MemIniFile& settings, QString defaultFolder, SendPm send, LocalAddress local, QObject* parent = nullptr);
    ~TransferManager() override;

    // A received private message: true when it was a transfer message, which is then consumed
    // (acted on, or dropped as unsound). False for any other text, and for every text while
    // "FileTransfer" is not 1, so that an offer then shows as its plain text.
    bool HandlePrivateMessage(const QByteArray& sender, const QByteArray& text);
    // The decoded payload of a transfer message from sender.
    void HandleTransferMessage(const QByteArray& sender, const QByteArray& payload);

    // Asks the windows for the send dialog for a user (empty: the user is chosen in the dialog).
    void OfferFile(const QByteArray& to);
    // Asks the windows to show the transfer list.
    void ShowWindow() { emit WindowWanted(); }
    // Offers a file: starts the server if needed, records the upload and sends the offer. The
    // failure's text when it cannot (no such file, no server).
    std::optional<QString> SendFile(const QByteArray& to, const QString& path, const QByteArray& description);

    // The offers waiting for an answer.
    const std::deque<PendingOffer>& Pending() const { return pending_; }
    const PendingOffer* PendingFrom(const QByteArray& sender) const;
    // Answers the waiting offer of sender. Accept saves into folder (made when missing) and gives
    // the failure's text when it cannot.
    std::optional<QString> Accept(const QByteArray& sender, const QString& folder);
    void Decline(const QByteArray& sender);
    // The user's answer to the offer now waiting from sender, or, when none waits, to the next
    // one that arrives from sender.
    void Answer(const QByteArray& sender, bool accept);

    // Ends a transfer at the user's wish.
    void Cancel(Direction direction, const QByteArray& token);

    // Every transfer of the run, oldest first.
    const std::deque<Entry>& Entries() const { return entries_; }
    const Entry* Find(Direction direction, const QByteArray& token) const;

    // The download folder: the setting when set, else the one given at construction.
    QString DownloadFolder() const;
    // The server's port once it listens; 0 before.
    quint16 ServerPort() const;

signals:
    // A request dialog for the offer now waiting from sender.
    void OfferArrived(const QByteArray& sender);
    // The waiting offer of sender was answered (by a command or the dialog); its dialog goes.
    void OfferAnswered(const QByteArray& sender);
    void WindowWanted();
    void SendDialogWanted(const QByteArray& to);
    // An entry was added or changed its status.
    void Changed();

private:
    Entry* FindEntry(Direction direction, const QByteArray& token);
    void Added(const Entry& entry);
    void SetStatus(Entry& entry, Status status);
    void LogStatus(const Entry& entry) const;
    void Moved(Entry& entry, qint64 bytes);
    std::optional<FileServer::Claim> Claim(const QByteArray& token);
    bool StartServer();
    QByteArray ServerAddress() const;
    std::optional<PendingOffer> TakePending(const QByteArray& sender);
    void Offered(const QByteArray& sender, const Offer& offer);
    void PeerEnded(const QByteArray& sender, const Message& message);

    MemIniFile& settings_;
    QString defaultFolder_;
    SendPm send_;
    LocalAddress local_;
    std::unique_ptr<FileServer> server_;
    std::deque<Entry> entries_;
    std::deque<PendingOffer> pending_;
    std::map<QByteArray, bool> standing_; // lower-case sender -> the answer for their next offer
    std::map<QByteArray, std::unique_ptr<FileDownload>> downloads_; // by lower-case token
};

} // namespace Transfer
