#pragma once
// The client's one logging category, "vovu": what would otherwise fail without a trace (a file
// that cannot be read or written, a packet dropped for its status). Turn it up with
// QT_LOGGING_RULES="vovu.debug=true".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcVovu)
