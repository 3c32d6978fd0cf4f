// vesperserv: the small local room server, the default peer of vchat and the peer of its tests.
#include "common/Text1252.h"
#include "server/Accounts.h"
#include "server/ChatServer.h"
#include "server/ServerConfig.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vesperserv"));
    QCoreApplication::setApplicationVersion(
        QStringLiteral("%1.%2.%3").arg(VOVU_VERSION_MAJOR).arg(VOVU_VERSION_MINOR).arg(VOVU_VERSION_PATCH));
    QString error;
    auto command = ParseServerArguments(QCoreApplication::arguments(), &error);
    QTextStream err(stderr);
    if (!command) {
        err << "vesperserv: " << error << Qt::endl;
        return 2;
    }
    if (command->hashPassword) {
        // The client sends the password in its 8-bit code page, so that is what gets hashed.
        QTextStream in(stdin);
        const QByteArray hash =
            Accounts::AccountFields(Text1252::FromUnicode(in.readLine()), command->config.messengerSalt);
        if (hash.isEmpty()) {
            err << "vesperserv: cannot hash that password" << Qt::endl;
            return 1;
        }
        std::fwrite(hash.constData(), 1, static_cast<size_t>(hash.size()), stdout);
        std::fputc('\n', stdout);
        return 0;
    }
    ChatServer server(std::move(command->config));
    if (!server.Listen(&error)) {
        err << "vesperserv: " << error << Qt::endl;
        return 1;
    }
    return app.exec();
}
