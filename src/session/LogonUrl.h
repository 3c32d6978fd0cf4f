#pragma once
// A logon address given on the command line, "vcht://user[:password]@host[:port][/Room]" (and
// ycht://, ymsg://, ivovu://), taken apart into the logon dialog's fields. A part that is missing
// leaves the dialog's field as it was. On ycht:// and ymsg:// a password logs on an alias without
// a stored record, and a port replaces the service's own.

#include "session/Logon.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <variant>

struct LogonUrl {
    int tab = LogonForm::VesperServ;
    int protocol = LogonForm::Messenger; // the Yahoo! tab's option: Java for ycht, Messenger for ymsg
    QByteArray user;                     // the alias on the Yahoo! tab
    std::optional<QByteArray> password;
    QByteArray host;
    std::optional<quint16> port;
    QByteArray room; // "Lobby:1" or "Lobby"; empty keeps the start room

    bool operator==(const LogonUrl&) const = default;
};

// The address taken apart, or a message for the user saying what is wrong with it.
std::variant<LogonUrl, QString> ParseLogonUrl(const QString& text);
