/*
 * Keeps two tables under one clock: connection counts per address, raised by Opened and lowered by
 * SignedIn and Closed, and failure records keyed by the address alone or by the address and a
 * name. A door asks Admit before accepting and then holds a GateTicket, whose constructor and
 * destructor pair the Opened and Closed calls. LockedFor and Failed read the failure table through
 * Current, which drops a record once it is stale.
 */
#include "server/Gate.h"

#include <algorithm>

namespace {

constexpr qsizetype MaxFailureRecords = 100000;

QByteArray NameAt(const QByteArray& address, const QByteArray& nameKey)
{
    return 'n' + address + ' ' + nameKey;
}

} // namespace

Gate::Gate(GateLimits limits) : limits_(limits)
{
    clock_.start();
}

QByteArray Gate::AddressOf(const QHostAddress& peer)
{
    // An IPv4-mapped IPv6 peer is turned into its plain IPv4 form, so both ways of reaching the
    // server count against one address.
    bool v4 = false;
    const quint32 ip = peer.toIPv4Address(&v4);
    return (v4 ? QHostAddress(ip) : peer).toString().toLatin1();
}

Gate::Admission Gate::Admit(const QHostAddress& peer) const
{
    if (open_ >= limits_.maxConnections)
        return Admission::ServerFull;
    // value() gives a zeroed Count for an unseen address without adding it to the table.
    const Count c = byAddress_.value(AddressOf(peer));
    if (c.open >= limits_.perAddress)
        return Admission::AddressFull;
    if (c.waiting >= limits_.unsignedPerAddress)
        return Admission::AddressUnsigned;
    return Admission::Ok;
}

void Gate::Opened(const QByteArray& address)
{
    ++open_;
    Count& c = byAddress_[address];
    ++c.open;
    ++c.waiting;
}

void Gate::SignedIn(const QByteArray& address)
{
    auto it = byAddress_.find(address);
    if (it != byAddress_.end() && it->waiting > 0)
        --it->waiting;
}

void Gate::Closed(const QByteArray& address, bool signedIn)
{
    --open_;
    auto it = byAddress_.find(address);
    if (it == byAddress_.end())
        return;
    --it->open;
    if (!signedIn && it->waiting > 0)
        --it->waiting;
    // The entry goes with its last connection, so the table holds only addresses that have
    // connections open.
    if (it->open <= 0)
        byAddress_.erase(it);
}

Gate::Failures* Gate::Current(const QByteArray& key)
{
    auto it = failures_.find(key);
    if (it == failures_.end())
        return nullptr;
    const qint64 quiet = clock_.elapsed() - it->lastMs;
    // A locked record also ends once lockMs has passed since its last failure, so the next failure
    // after a lock counts from 1 again.
    const bool lockOver = it->count >= limits_.failuresBeforeLock && quiet >= limits_.lockMs;
    if (quiet >= limits_.forgetMs || lockOver) {
        failures_.erase(it);
        return nullptr;
    }
    return &*it;
}

qint64 Gate::LockedFor(const QByteArray& address, const QByteArray& nameKey)
{
    qint64 wait = 0;
    for (const QByteArray& key : {'a' + address, NameAt(address, nameKey)}) {
        const Failures* f = Current(key);
        if (f && f->count >= limits_.failuresBeforeLock)
            wait = std::max(wait, f->lastMs + limits_.lockMs - clock_.elapsed());
    }
    return wait;
}

qint64 Gate::Failed(const QByteArray& address, const QByteArray& nameKey)
{
    if (failures_.size() >= MaxFailureRecords) {
        // Old records first; if the table is still full it starts again rather than grow.
        const qint64 now = clock_.elapsed();
        failures_.removeIf([&](const auto& it) { return now - it.value().lastMs >= limits_.forgetMs; });
        if (failures_.size() >= MaxFailureRecords)
            failures_.clear();
    }
    int worst = 0;
    for (const QByteArray& key : {'a' + address, NameAt(address, nameKey)}) {
        Current(key); // forgets a stale record
        Failures& f = failures_[key];
        ++f.count;
        f.lastMs = clock_.elapsed();
        worst = std::max(worst, f.count);
    }
    // With the defaults, failures 1 to 5 wait 250, 500, 1000, 2000 and 4000 ms, and the 6th would
    // be 8000 but is capped at maxDelayMs; the shift is capped at 20 so it cannot overflow.
    const int doublings = std::min(worst - 1, 20);
    return std::min<qint64>(static_cast<qint64>(limits_.baseDelayMs) << doublings, limits_.maxDelayMs);
}

void Gate::Succeeded(const QByteArray& address, const QByteArray& nameKey)
{
    // Only the name record is cleared; the address record keeps counting that address's failures
    // for other names.
    failures_.remove(NameAt(address, nameKey));
}

GateTicket::GateTicket(Gate& gate, QByteArray address, QObject* socket)
    : QObject(socket), gate_(gate), address_(std::move(address))
{
    gate_.Opened(address_);
}

GateTicket::~GateTicket()
{
    gate_.Closed(address_, signedIn_);
}

void GateTicket::MarkSignedIn()
{
    // The guard makes SignedIn run at most once per connection, however often this is called.
    if (signedIn_)
        return;
    signedIn_ = true;
    gate_.SignedIn(address_);
}
