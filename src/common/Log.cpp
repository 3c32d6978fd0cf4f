/*
 * Defines the logging categories the header declares, each showing info and above by default, and
 * the switch that turns every area's debug lines on or off.
 */
#include "common/Log.h"

Q_LOGGING_CATEGORY(lcStorage, "vovu.storage", QtInfoMsg)
Q_LOGGING_CATEGORY(lcWire, "vovu.wire", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSession, "vovu.session", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPeople, "vovu.people", QtInfoMsg)
Q_LOGGING_CATEGORY(lcTransfer, "vovu.transfer", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUi, "vovu.ui", QtInfoMsg)
Q_LOGGING_CATEGORY(lcServer, "vovu.server", QtInfoMsg)

void ShowDebugDetails(bool on)
{
    QLoggingCategory::setFilterRules(on ? QStringLiteral("vovu.*.debug=true") : QString());
}
