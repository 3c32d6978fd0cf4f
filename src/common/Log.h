#pragma once
// The client's logging categories, one per area: what would otherwise fail without a trace (a file
// that cannot be read or written, a packet dropped for its status) and what the end-to-end runs
// follow (buddies, private messages, transfers, windows). Turn one area up with
// QT_LOGGING_RULES="vovu.people.debug=true", or all of them with "vovu.*.debug=true".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcStorage)  // "vovu.storage": settings and list files
Q_DECLARE_LOGGING_CATEGORY(lcWire)     // "vovu.wire": received packets the client does not act on
Q_DECLARE_LOGGING_CATEGORY(lcSession)  // "vovu.session": the session's own files and connections
Q_DECLARE_LOGGING_CATEGORY(lcPeople)   // "vovu.people": buddies, their presence, private messages
Q_DECLARE_LOGGING_CATEGORY(lcTransfer) // "vovu.transfer": file offers and transfers
Q_DECLARE_LOGGING_CATEGORY(lcUi)       // "vovu.ui": what the windows show
Q_DECLARE_LOGGING_CATEGORY(lcServer)   // "vovu.server": the local chat service

// The user's "Write debug details to the terminal": every area's debug lines, or only what the
// environment's QT_LOGGING_RULES turns on (those rules win either way).
void ShowDebugDetails(bool on);
