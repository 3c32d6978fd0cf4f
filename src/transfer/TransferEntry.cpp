/*
 * Maps each status to the text the windows show, and tells whether a status is final.
 */
#include "transfer/TransferEntry.h"

namespace Transfer {

QByteArray StatusText(Status status)
{
    switch (status) {
    case Status::Waiting:
        return "Waiting...";
    case Status::Connected:
        return "Connected";
    case Status::Moving:
        // While bytes move the windows show no status text.
        return {};
    case Status::Completed:
        return "Completed";
    case Status::Cancelled:
        return "Cancelled";
    case Status::Error:
        return "Error";
    case Status::Aborted:
        return "Aborted";
    case Status::Declined:
        return "Declined";
    case Status::Connecting:
        return "Connecting...";
    }
    // Reached only for a value outside the enumerators.
    return {};
}

bool IsOver(Status status)
{
    switch (status) {
    case Status::Completed:
    case Status::Cancelled:
    case Status::Error:
    case Status::Aborted:
    case Status::Declined:
        return true;
    default:
        return false;
    }
}

} // namespace Transfer
