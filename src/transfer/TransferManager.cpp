/*
 * Keeps the list of transfers and ties chat messages, the file server and downloads to it.
 * Incoming transfer messages become offers, which wait in pending_, one per sender, until the user
 * or a standing answer accepts or declines them. Accepting adds a download entry and starts a
 * FileDownload, kept in downloads_ by lower-case token. SendFile adds an upload entry, starts the
 * server and sends an offer. The server claims the token through Claim and reports progress and
 * outcome by token. Entry changes go through Added, SetStatus and Moved, which emit Changed.
 */
#include "transfer/TransferManager.h"

#include "common/Log.h"
#include "common/SameName.h"
#include "common/Text1252.h"
#include "storage/MemIniFile.h"
#include "storage/SettingsCatalogue.h"
#include "transfer/FileDownload.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

namespace Transfer {

namespace {

// Lower-cased names and tokens key standing_ and downloads_, so those lookups ignore case.
QByteArray Lower(const QByteArray& name)
{
    return name.toLower();
}

// Caps the standing answers kept for senders that have no offer waiting.
constexpr int kMaxStandingAnswers = 16;

} // namespace

TransferManager::TransferManager(
    MemIniFile& settings, QString defaultFolder, SendPm send, LocalAddress local, QObject* parent)
    : QObject(parent), settings_(settings), defaultFolder_(std::move(defaultFolder)), send_(std::move(send)),
      local_(std::move(local)),
      server_(std::make_unique<FileServer>([this](const QByteArray& token) { return Claim(token); }))
{
    // Server signals come by token and are mapped back to upload entries. A Finished for an entry
    // that is already over, e.g. one the peer aborted or the user cancelled, leaves its status as
    // it is.
    connect(server_.get(), &FileServer::Progress, this, [this](const QByteArray& token, qint64 sent) {
        if (Entry* e = FindEntry(Direction::Upload, token))
            Moved(*e, sent);
    });
    connect(server_.get(), &FileServer::Finished, this, [this](const QByteArray& token, Status status) {
        Entry* e = FindEntry(Direction::Upload, token);
        if (e && !IsOver(e->status))
            SetStatus(*e, status);
    });
}

TransferManager::~TransferManager() = default;

bool TransferManager::HandlePrivateMessage(const QByteArray& sender, const QByteArray& text)
{
    // The setting must be exactly 1. True means the text was taken as a transfer message.
    if (settings_.ReadInt(Setting::FileTransfer) != 1)
        return false;
    const std::optional<QByteArray> payload = PayloadOf(text);
    if (!payload)
        return false;
    HandleTransferMessage(sender, *payload);
    return true;
}

void TransferManager::HandleTransferMessage(const QByteArray& sender, const QByteArray& payload)
{
    // Checked again because this can also be called with a payload directly.
    if (sender.isEmpty() || settings_.ReadInt(Setting::FileTransfer) != 1)
        return;
    const std::optional<Message> message = ParsePayload(payload);
    if (!message) {
        qCInfo(lcTransfer) << "transfer message from" << sender << "not understood";
        return;
    }
    // Every code other than an offer goes to PeerEnded.
    if (message->code == Code::Offer)
        Offered(sender, message->offer);
    else
        PeerEnded(sender, *message);
}

void TransferManager::Offered(const QByteArray& sender, const Offer& offer)
{
    const std::optional<QString> name = SafeFileName(offer.name);
    if (!name || !ParseEndpoint(offer.address)) {
        qCInfo(lcTransfer) << "file offer from" << sender << "refused: unsafe name or address";
        return;
    }
    // One request per sender at a time, and only a few in all.
    if (PendingFrom(sender) || pending_.size() >= static_cast<size_t>(kMaxPendingOffers)) {
        qCInfo(lcTransfer) << "file offer from" << sender << "dropped: another one waits";
        return;
    }
    // Added before a standing answer is applied, because Answer and Accept find the offer through
    // PendingFrom.
    pending_.push_back({sender, offer, *name});
    const auto standing = standing_.find(Lower(sender));
    if (standing != standing_.end()) {
        // A standing answer is used for one offer and then erased.
        const bool accept = standing->second;
        standing_.erase(standing);
        Answer(sender, accept);
        return;
    }
    emit OfferArrived(sender);
}

void TransferManager::PeerEnded(const QByteArray& sender, const Message& message)
{
    Entry* e = FindEntry(Direction::Upload, message.token);
    // Only the user the file was offered to may end its offer.
    if (!e || !SameName(e->user, sender) || IsOver(e->status))
        return;
    // A decline counts only while the offer waits; once claimed, the transfer goes on. Any other
    // code aborts and stops a serving connection.
    if (message.code == Code::Decline) {
        if (e->status == Status::Waiting)
            SetStatus(*e, Status::Declined);
        return;
    }
    SetStatus(*e, Status::Aborted);
    server_->Stop(e->token);
}

void TransferManager::OfferFile(const QByteArray& to)
{
    emit SendDialogWanted(to);
}

std::optional<QString> TransferManager::SendFile(
    const QByteArray& to, const QString& path, const QByteArray& description)
{
    // Returns a text for the user on failure, nothing on success.
    if (to.isEmpty() || path.isEmpty())
        return QStringLiteral("No user or file given.");
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        return QStringLiteral("Cannot read the file ") + path;
    if (!StartServer())
        return QStringLiteral("The file server could not start.");
    Entry e;
    e.direction = Direction::Upload;
    e.token = NewToken();
    e.user = to;
    e.path = info.absoluteFilePath();
    e.description = description;
    e.size = info.size();
    e.status = Status::Waiting;
    Added(e);
    // The offer names the address and port the server actually listens on.
    send_(to, OfferText({Text1252::FromUnicode(info.fileName()), e.token, ServerAddress(), e.size, description}));
    return std::nullopt;
}

const PendingOffer* TransferManager::PendingFrom(const QByteArray& sender) const
{
    for (const PendingOffer& p : pending_) {
        if (SameName(p.sender, sender))
            return &p;
    }
    return nullptr;
}

std::optional<PendingOffer> TransferManager::TakePending(const QByteArray& sender)
{
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        if (SameName(it->sender, sender)) {
            PendingOffer p = *it;
            pending_.erase(it);
            // Lets the windows drop the offer, whichever way it was answered.
            emit OfferAnswered(p.sender);
            return p;
        }
    }
    return std::nullopt;
}

std::optional<QString> TransferManager::Accept(const QByteArray& sender, const QString& folder)
{
    const PendingOffer* waiting = PendingFrom(sender);
    if (!waiting)
        return std::nullopt;
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        return QStringLiteral("Could not create the folder ") + folder;
    const std::optional<QString> target = FreeTarget(folder, waiting->name);
    const std::optional<Endpoint> from = ParseEndpoint(waiting->offer.address);
    // The offer stays pending on these failures; Answer then declines it.
    if (!target || !from)
        return QStringLiteral("No free name for ") + waiting->name + QStringLiteral(" in ") + folder;
    const PendingOffer p = *TakePending(sender);
    Entry e;
    e.direction = Direction::Download;
    e.token = p.offer.token;
    e.user = p.sender;
    e.path = *target;
    e.description = p.offer.description;
    e.size = p.offer.size;
    e.status = Status::Connecting;
    // A second acceptance of the same token replaces nothing: the first download goes on.
    if (downloads_.count(Lower(e.token)))
        return std::nullopt;
    Added(e);
    const QHostAddress here = local_ ? local_() : QHostAddress();
    // The acceptance carries a random number below 10,000,000 and the local address.
    send_(p.sender, AcceptanceText(QRandomGenerator::system()->bounded(10000000u), here.toString().toLatin1()));

    // FileDownload renames to a free name when it completes, which can differ from target. The
    // saved path reported through Finished replaces it.
    auto download = std::make_unique<FileDownload>(
        *from, e.token, e.size, QFileInfo(*target).absolutePath(), QFileInfo(*target).fileName());
    const QByteArray token = e.token;
    connect(download.get(), &FileDownload::Progress, this, [this, token](qint64 received) {
        if (Entry* d = FindEntry(Direction::Download, token))
            Moved(*d, received);
    });
    connect(download.get(), &FileDownload::Finished, this, [this, token](bool ok, const QString& saved) {
        if (Entry* d = FindEntry(Direction::Download, token)) {
            if (ok)
                d->path = saved;
            SetStatus(*d, ok ? Status::Completed : Status::Error);
        }
        // Not inside its own signal: the download goes once its handler has returned.
        if (auto it = downloads_.find(Lower(token)); it != downloads_.end()) {
            it->second.release()->deleteLater();
            downloads_.erase(it);
        }
    });
    // Stored before Start, because a Start failure emits Finished at once and its handler must
    // find the download to remove it.
    FileDownload* started = download.get();
    downloads_.emplace(Lower(token), std::move(download));
    started->Start();
    return std::nullopt;
}

void TransferManager::Decline(const QByteArray& sender)
{
    if (const std::optional<PendingOffer> p = TakePending(sender))
        send_(p->sender, DeclineText(p->offer.token));
}

void TransferManager::Answer(const QByteArray& sender, bool accept)
{
    if (!PendingFrom(sender)) {
        // With no offer waiting, the answer is kept for the sender's next offer. New senders are
        // limited to kMaxStandingAnswers, while a known one can always change its answer.
        if (standing_.size() < static_cast<size_t>(kMaxStandingAnswers) || standing_.count(Lower(sender)))
            standing_[Lower(sender)] = accept;
        return;
    }
    if (!accept) {
        Decline(sender);
        return;
    }
    // A failed acceptance is turned into a decline, so the sender still gets an answer.
    if (const std::optional<QString> problem = Accept(sender, DownloadFolder())) {
        qCInfo(lcTransfer) << "file offer from" << sender << "not accepted:" << *problem;
        Decline(sender);
    }
}

void TransferManager::Cancel(Direction direction, const QByteArray& token)
{
    Entry* e = FindEntry(direction, token);
    if (!e || IsOver(e->status))
        return;
    // The status is set first, so the server's later Finished for this token finds it over and is
    // ignored. A cancelled download emits nothing, and erasing it destroys it.
    SetStatus(*e, Status::Cancelled);
    if (direction == Direction::Upload) {
        server_->Stop(token);
    } else if (auto it = downloads_.find(Lower(token)); it != downloads_.end()) {
        it->second->Cancel();
        downloads_.erase(it);
    }
}

const Entry* TransferManager::Find(Direction direction, const QByteArray& token) const
{
    // Linear search; the first entry with the direction and a case-insensitively equal token wins.
    for (const Entry& e : entries_) {
        if (e.direction == direction && e.token.compare(token, Qt::CaseInsensitive) == 0)
            return &e;
    }
    return nullptr;
}

Entry* TransferManager::FindEntry(Direction direction, const QByteArray& token)
{
    return const_cast<Entry*>(Find(direction, token));
}

void TransferManager::Added(const Entry& e)
{
    entries_.push_back(e);
    LogStatus(e);
    emit WindowWanted();
    emit Changed();
}

void TransferManager::SetStatus(Entry& e, Status status)
{
    // An unchanged status logs and signals nothing.
    if (e.status == status)
        return;
    e.status = status;
    LogStatus(e);
    emit Changed();
}

// "transfer: upload a.txt to bert Declined": each change, for scripted runs.
void TransferManager::LogStatus(const Entry& e) const
{
    const bool up = e.direction == Direction::Upload;
    qCDebug(lcTransfer).noquote() << "transfer:" << (up ? "upload" : "download") << QFileInfo(e.path).fileName()
                                  << (up ? "to" : "from") << QString::fromLatin1(e.user)
                                  << QString::fromLatin1(StatusText(e.status));
}

void TransferManager::Moved(Entry& e, qint64 bytes)
{
    // startedMs is taken from the first progress above zero.
    if (e.startedMs == 0 && bytes > 0)
        e.startedMs = QDateTime::currentMSecsSinceEpoch();
    e.moved = bytes;
    // The first progress moves Connected or Connecting to Moving; other statuses are kept.
    if (e.status == Status::Connected || e.status == Status::Connecting)
        SetStatus(e, Status::Moving);
}

std::optional<FileServer::Claim> TransferManager::Claim(const QByteArray& token)
{
    // A token serves once, and only while its offer waits.
    Entry* e = FindEntry(Direction::Upload, token);
    if (!e || e->status != Status::Waiting)
        return std::nullopt;
    // A second request for the same token now finds Connected and is refused.
    SetStatus(*e, Status::Connected);
    return FileServer::Claim{e->path, e->size};
}

bool TransferManager::StartServer()
{
    if (server_->IsListening())
        return true;
    bool ok = false;
    const int configured = settings_.ReadInt(Setting::FTPort, &ok);
    // An unreadable value or one outside 1024 to 65535, e.g. 80, gives 0, and the system picks the
    // port.
    const quint16 port = ok && configured >= 1024 && configured <= 65535 ? static_cast<quint16>(configured) : 0;
    // A configured port that is taken gives way to one the system picks; the offer names the real one.
    return server_->Listen(port) || server_->Listen(0);
}

quint16 TransferManager::ServerPort() const
{
    return server_->IsListening() ? server_->Port() : 0;
}

QByteArray TransferManager::ServerAddress() const
{
    const QByteArray configured = settings_.Read(Setting::FTAddress).trimmed();
    QHostAddress host;
    // Falls back from the configured address to the local one, then to localhost.
    if (configured.isEmpty() || !host.setAddress(QString::fromLatin1(configured)))
        host = local_ ? local_() : QHostAddress();
    if (host.isNull())
        host = QHostAddress(QHostAddress::LocalHost);
    // An IPv4 peer of a dual-stack socket shows as ::ffff:a.b.c.d; offers name the plain address.
    bool v4 = false;
    const quint32 ip4 = host.toIPv4Address(&v4);
    if (v4)
        host = QHostAddress(ip4);
    // The port is the one the server is listening on, since SendFile starts the server before it
    // builds the offer.
    return EndpointText(host, server_->Port());
}

QString TransferManager::DownloadFolder() const
{
    const QByteArray configured = settings_.Read(Setting::FTDownloadFolder);
    // The folder is stored as Windows-1252 bytes and converted back here.
    return configured.isEmpty() ? defaultFolder_ : Text1252::ToUnicode(configured);
}

} // namespace Transfer
