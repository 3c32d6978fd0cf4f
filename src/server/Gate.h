#pragma once
// The front gate every door shares: how many connections one address may hold, how many of them
// may be waiting to sign in, and how fast one address or one name may guess passwords.
//
// One host cannot fill the server: it gets at most perAddress connections, of which at most
// unsignedPerAddress have not signed in yet, so a flood of silent sockets shuts out nobody but
// itself. Failed sign-ins are counted per address and per name at that address; each failure makes
// the answer wait longer (baseDelayMs doubled per failure, up to maxDelayMs), and after
// failuresBeforeLock failures the address, or the name at that address, is refused outright for
// lockMs. A name is never locked as such: guesses at it from one address leave its owner free to
// sign in from another. A success clears the name's count at that address; counts are forgotten
// after forgetMs without a failure. The tables are bounded: a flood of addresses costs a bounded
// amount of memory.

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>

struct GateLimits {
    int maxConnections = 500;
    int perAddress = 32;
    int unsignedPerAddress = 8;
    int failuresBeforeLock = 6;
    int lockMs = 60000;
    int baseDelayMs = 250;
    int maxDelayMs = 4000;
    int forgetMs = 600000;
};

class Gate {
public:
    explicit Gate(GateLimits limits);

    enum class Admission { Ok, ServerFull, AddressFull, AddressUnsigned };
    Admission Admit(const QHostAddress& peer) const;
    void Opened(const QByteArray& address);
    void SignedIn(const QByteArray& address);
    void Closed(const QByteArray& address, bool signedIn);
    int Open() const { return open_; }

    // Milliseconds for which sign-ins from the address, or for the name from it, are refused; 0
    // when they may be tried.
    qint64 LockedFor(const QByteArray& address, const QByteArray& nameKey);
    // Counts a failure; returns how long to wait before answering it.
    qint64 Failed(const QByteArray& address, const QByteArray& nameKey);
    void Succeeded(const QByteArray& address, const QByteArray& nameKey);

    static QByteArray AddressOf(const QHostAddress& peer);

private:
    struct Count {
        int open = 0;
        int waiting = 0; // not signed in yet
    };
    struct Failures {
        int count = 0;
        qint64 lastMs = 0;
    };
    Failures* Current(const QByteArray& key);

    GateLimits limits_;
    QElapsedTimer clock_;
    int open_ = 0;
    QHash<QByteArray, Count> byAddress_;
    QHash<QByteArray, Failures> failures_; // "a" + address, or "n" + address + " " + name key
};

// One admitted connection's place at the gate; given back when the object goes (it lives as a
// child of the socket, so it goes with the socket).
class GateTicket : public QObject {
    Q_OBJECT
public:
    GateTicket(Gate& gate, QByteArray address, QObject* socket);
    ~GateTicket() override;
    void MarkSignedIn();
    const QByteArray& Address() const { return address_; }

private:
    Gate& gate_;
    QByteArray address_;
    bool signedIn_ = false;
};
