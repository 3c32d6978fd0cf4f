#pragma once

#include <QByteArray>

// The version text of the version command, in chat markup: version and build, then the system.
QByteArray BuildVersionString();
