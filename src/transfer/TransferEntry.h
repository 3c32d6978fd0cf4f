#pragma once
// One transfer as both windows and the manager see it: an upload this client serves or a download
// it fetches, with its status and how far it has got.

#include <QByteArray>
#include <QString>

namespace Transfer {

enum class Direction { Upload, Download };

enum class Status {
    Waiting,   // upload: offered, no request yet
    Connected, // upload: the peer's request arrived
    Moving,    // bytes are moving
    Completed,
    Cancelled,  // the connection closed early, or the user cancelled
    Error,      // a socket, file or size failure
    Aborted,    // upload: the peer aborted
    Declined,   // upload: the peer declined
    Connecting, // download: accepted, not yet receiving
};

// The texts the windows show: "Waiting...", "Connected", "" while moving, "Completed" ...
QByteArray StatusText(Status status);
// Whether the transfer is over (no token, connection or file stays open for it).
bool IsOver(Status status);

struct Entry {
    Direction direction = Direction::Upload;
    QByteArray token;
    QByteArray user; // the peer
    QString path;    // upload: the file sent; download: where it is saved
    QByteArray description;
    qint64 size = 0;
    qint64 moved = 0;     // bytes sent or received so far
    qint64 startedMs = 0; // when bytes first moved (ms since the epoch); 0 not yet
    qint64 endedMs = 0;   // when it was over (ms since the epoch); 0 while it goes on
    Status status = Status::Waiting;
};

} // namespace Transfer
