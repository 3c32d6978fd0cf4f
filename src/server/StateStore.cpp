#include "server/StateStore.h"

#include "storage/SafeFile.h"

#include <algorithm>

namespace {

constexpr QByteArrayView Header = "vesperserv-state 1";

QByteArray Encode(const QByteArray& text)
{
    return text.toBase64();
}

QByteArray Decode(const QByteArray& text)
{
    return QByteArray::fromBase64(text);
}

} // namespace

StateStore::StateStore(QString path, StoreLimits limits) : path_(std::move(path)), limits_(limits)
{ }

bool StateStore::Load(QString* error)
{
    if (path_.isEmpty())
        return true;
    bool missing = false;
    const auto data = SafeFile::Read(path_, &missing);
    if (!data) {
        if (missing)
            return true;
        *error = path_ + QStringLiteral(": cannot be read");
        return false;
    }
    const QList<QByteArray> lines = data->split('\n');
    if (lines.value(0).trimmed() != Header) {
        *error = path_ + QStringLiteral(": not a vesperserv state file");
        return false;
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> f = lines[i].trimmed().split('\t');
        const QByteArray& kind = f[0];
        if (kind == "B" && (f.size() == 4 || f.size() == 5)) {
            buddies_[f[1]].append(
                BuddyEntry{Decode(f[2]), f[3], f.size() == 5, f.size() == 5 ? Decode(f[4]) : QByteArray()});
            watchers_[f[3].toLower()].insert(f[1]);
        } else if (kind == "M" && f.size() == 5) {
            messages_[f[1]].append(StoredMessage{f[2], Decode(f[4]), f[3].toLongLong()});
            ++messageCount_;
        } else if (kind == "C" && f.size() == 4) {
            cookies_.insert(f[1], Cookie{f[2], f[3].toLongLong()});
        } else if (!lines[i].trimmed().isEmpty()) {
            *error = path_ + QStringLiteral(":%1: not a state record").arg(i + 1);
            return false;
        }
    }
    return true;
}

void StateStore::Save()
{
    if (path_.isEmpty())
        return;
    QByteArray out = Header.toByteArray() + '\n';
    for (auto it = buddies_.cbegin(); it != buddies_.cend(); ++it) {
        for (const BuddyEntry& b : it.value())
            out += "B\t" + it.key() + '\t' + Encode(b.group) + '\t' + b.name +
                (b.asking ? '\t' + Encode(b.request) : QByteArray()) + '\n';
    }
    for (auto it = messages_.cbegin(); it != messages_.cend(); ++it) {
        for (const StoredMessage& m : it.value())
            out +=
                "M\t" + it.key() + '\t' + m.from + '\t' + QByteArray::number(m.sentAt) + '\t' + Encode(m.text) + '\n';
    }
    for (auto it = cookies_.cbegin(); it != cookies_.cend(); ++it)
        out += "C\t" + it.key() + '\t' + it->owner + '\t' + QByteArray::number(it->issuedAt) + '\n';
    writeFailed_ = !SafeFile::Write(path_, out, SafeFile::Access::OwnerOnly);
}

const QList<BuddyEntry>& StateStore::Buddies(const QByteArray& owner) const
{
    static const QList<BuddyEntry> none;
    const auto it = buddies_.constFind(owner);
    return it == buddies_.cend() ? none : *it;
}

QList<QByteArray> StateStore::Watchers(const QByteArray& nameKey) const
{
    return watchers_.value(nameKey).values();
}

bool StateStore::HasBuddy(const QByteArray& owner, QByteArrayView name) const
{
    const QList<BuddyEntry>& list = Buddies(owner);
    return std::any_of(
        list.begin(), list.end(), [&](const BuddyEntry& b) { return b.name.compare(name, Qt::CaseInsensitive) == 0; });
}

bool StateStore::AddBuddy(
    const QByteArray& owner, const QByteArray& group, const QByteArray& name, std::optional<QByteArray> request)
{
    QList<BuddyEntry>& list = buddies_[owner];
    list.removeIf([&](const BuddyEntry& b) { return b.name.compare(name, Qt::CaseInsensitive) == 0; });
    if (list.size() >= limits_.buddiesPerUser) {
        Save();
        return false;
    }
    list.append(BuddyEntry{group, name, request.has_value(), request.value_or(QByteArray())});
    watchers_[name.toLower()].insert(owner);
    Save();
    return true;
}

QList<std::pair<QByteArray, QByteArray>> StateStore::WaitingRequests(const QByteArray& nameKey) const
{
    QList<std::pair<QByteArray, QByteArray>> waiting;
    for (const QByteArray& owner : watchers_.value(nameKey)) {
        for (const BuddyEntry& b : Buddies(owner)) {
            if (b.asking && b.name.toLower() == nameKey)
                waiting.append({owner, b.request});
        }
    }
    return waiting;
}

void StateStore::RequestTold(const QByteArray& owner, QByteArrayView name)
{
    auto it = buddies_.find(owner);
    if (it == buddies_.end())
        return;
    for (BuddyEntry& b : *it) {
        if (b.asking && b.name.compare(name, Qt::CaseInsensitive) == 0) {
            b.asking = false;
            b.request.clear();
            Save();
        }
    }
}

bool StateStore::RemoveBuddy(const QByteArray& owner, QByteArrayView name)
{
    auto it = buddies_.find(owner);
    if (it == buddies_.end())
        return false;
    const auto removed =
        it->removeIf([&](const BuddyEntry& b) { return b.name.compare(name, Qt::CaseInsensitive) == 0; });
    if (it->isEmpty())
        buddies_.erase(it);
    if (removed == 0)
        return false;
    const QByteArray key = name.toByteArray().toLower();
    auto w = watchers_.find(key);
    if (w != watchers_.end()) {
        w->remove(owner);
        if (w->isEmpty())
            watchers_.erase(w);
    }
    Save();
    return true;
}

bool StateStore::StoreMessage(const QByteArray& to, const StoredMessage& message)
{
    QList<StoredMessage>& box = messages_[to];
    if (box.size() >= limits_.messagesPerUser || messageCount_ >= limits_.messagesInAll) {
        if (box.isEmpty())
            messages_.remove(to);
        return false;
    }
    box.append(message);
    ++messageCount_;
    Save();
    return true;
}

QList<StoredMessage> StateStore::TakeMessages(const QByteArray& to)
{
    QList<StoredMessage> box = messages_.take(to);
    if (!box.isEmpty()) {
        messageCount_ -= box.size();
        Save();
    }
    return box;
}

void StateStore::AddCookie(const QByteArray& token, const QByteArray& owner, qint64 issuedAt)
{
    // A user's oldest cookies go when the user has too many.
    QList<std::pair<qint64, QByteArray>> own;
    for (auto it = cookies_.cbegin(); it != cookies_.cend(); ++it) {
        if (it->owner == owner)
            own.append({it->issuedAt, it.key()});
    }
    std::sort(own.begin(), own.end());
    for (qsizetype i = 0; i + limits_.cookiesPerUser <= own.size(); ++i)
        cookies_.remove(own[i].second);
    cookies_.insert(token, Cookie{owner, issuedAt});
    Save();
}

std::optional<QByteArray> StateStore::CookieOwner(const QByteArray& token) const
{
    const auto it = cookies_.constFind(token);
    if (it == cookies_.cend())
        return std::nullopt;
    return it->owner;
}
