// vchat: the VesperVovu chat client.

#include "client/LoopLag.h"
#include "client/VovuClient.h"
#include "common/Text1252.h"
#include "composer/Composer.h"
#include "display/DisplayPipeline.h"
#include "media/Media.h"
#include "session/KeychainSecretStore.h"
#include "session/LogonUrl.h"
#include "session/SendData.h"
#include "ui/common/QtPrompter.h"
#include "ui/common/Windows.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VesperVovu"));
    QApplication::setApplicationVersion(
        QStringLiteral("%1.%2.%3").arg(VOVU_VERSION_MAJOR).arg(VOVU_VERSION_MINOR).arg(VOVU_VERSION_PATCH));
    // Closing the last window does not end the program: the background timer does.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/vesper-vovu.svg")));
    QGuiApplication::setDesktopFileName(QStringLiteral("vesper-vovu"));

    QCommandLineParser args;
    args.setApplicationDescription(QStringLiteral("VesperVovu chat client"));
    args.addHelpOption();
    args.addVersionOption();
    const QCommandLineOption profile(QStringLiteral("profile"),
        QStringLiteral("Keep the program folder in DIR and the settings in DIR/config."), QStringLiteral("DIR"));
    args.addOption(profile);
    const QCommandLineOption say(QStringLiteral("say"),
        QStringLiteral(
            "Say TEXT in the room once it is entered, or run it there when it is a /command (for scripted runs; may be given more than once)."),
        QStringLiteral("TEXT"));
    args.addOption(say);
    const QCommandLineOption lagFile(QStringLiteral("lag-file"),
        QStringLiteral("Append the event loop's worst delay of each second to FILE (for measured runs)."),
        QStringLiteral("FILE"));
    args.addOption(lagFile);
    args.addPositionalArgument(QStringLiteral("URL"),
        QStringLiteral("Log on at once: vcht://user[:password]@host[:port][/Room] "
                       "(also ivovu://, ycht://alias@server/Room, ymsg://alias@server/Room)."),
        QStringLiteral("[URL]"));
    args.process(app);
    if (args.positionalArguments().size() > 1) {
        std::fputs("vchat: at most one logon address.\n", stderr);
        return 2;
    }
    std::optional<LogonUrl> url;
    if (!args.positionalArguments().isEmpty()) {
        auto parsed = ParseLogonUrl(args.positionalArguments().constFirst());
        if (const QString* problem = std::get_if<QString>(&parsed)) {
            std::fprintf(stderr, "vchat: %s\n", qUtf8Printable(*problem));
            return 2;
        }
        url = std::get<LogonUrl>(parsed);
    }

    QtPrompter prompter;
    KeychainSecretStore secrets([&prompter] {
        prompter.Inform(QStringLiteral("VesperVovu"),
            QStringLiteral("No desktop keyring could be reached, so passwords will not be remembered."), true);
    });
    VovuClient client(args.isSet(profile) ? ProfilePaths::ForProfile(args.value(profile)) : ProfilePaths::Default(),
        prompter, secrets);
    client.Media().UseDesktop();
    if (args.isSet(lagFile))
        new LoopLag(args.value(lagFile), &client);
    Windows windows(client);
    prompter.SetParentWindow(&windows.Logon());
    windows.Start();
    if (args.isSet(say)) {
        // Said once, in the first room entered; several are said in their order.
        QList<QByteArray> lines;
        for (const QString& value : args.values(say))
            lines.append(Text1252::FromUnicode(value));
        auto entered = std::make_shared<QMetaObject::Connection>();
        *entered = QObject::connect(&client.Display(), &DisplayPipeline::RoomCaptionChanged, &client,
            [&client, lines, entered](const QByteArray& room) {
                if (room.isEmpty())
                    return;
                QObject::disconnect(*entered);
                for (const QByteArray& line : lines) {
                    // A slash command runs as if typed ("/tell B hi", "/buddy add B").
                    if (line.startsWith('/'))
                        client.Compose().SendVovuMessage(line);
                    else
                        SendData(client.Context(), line, Command::Talk);
                }
            });
    }
    if (url)
        windows.Logon().LogOnWith(*url);
    return QApplication::exec();
}
