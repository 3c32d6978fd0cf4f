#pragma once

#include <QByteArray>

// The version text of the version command, in chat markup: version and build, then the system.
QByteArray BuildVersionString();

#include <QString>
#include <array>
#include <optional>

// "VesperVovu 1.2 (Build 1.2.3)", plain, for the About box.
QString VersionText();
// The version an update address names (its page starts with "major.minor.patch"), when it is
// newer than the given one (this program's by default); nothing for an older or equal version or
// a page that names none. Only this is read from the page: nothing is downloaded or run.
std::optional<QString> NewerVersion(
    QByteArrayView page, std::array<int, 3> current = {VOVU_VERSION_MAJOR, VOVU_VERSION_MINOR, VOVU_VERSION_PATCH});
