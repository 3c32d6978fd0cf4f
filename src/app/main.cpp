// vchat: the VesperVovu chat client.

#include "session/KeychainSecretStore.h"
#include "session/VovuClient.h"
#include "ui/QtPrompter.h"
#include "ui/Windows.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VesperVovu"));
    QApplication::setApplicationVersion(QStringLiteral("%1.%2.%3").arg(VOVU_VERSION_MAJOR).arg(VOVU_VERSION_MINOR).arg(VOVU_VERSION_PATCH));
    // Closing the last window does not end the program: the background timer does.
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser args;
    args.setApplicationDescription(QStringLiteral("VesperVovu chat client"));
    args.addHelpOption();
    args.addVersionOption();
    const QCommandLineOption profile(QStringLiteral("profile"),
                                     QStringLiteral("Keep the program folder in DIR and the settings in DIR/config."),
                                     QStringLiteral("DIR"));
    args.addOption(profile);
    args.process(app);

    QtPrompter prompter;
    KeychainSecretStore secrets([&prompter] {
        prompter.Inform(QStringLiteral("VesperVovu"),
                        QStringLiteral("No desktop keyring could be reached, so passwords will not be remembered."),
                        true);
    });
    VovuClient client(args.isSet(profile) ? ProfilePaths::ForProfile(args.value(profile)) : ProfilePaths::Default(),
                      prompter, secrets);
    Windows windows(client);
    prompter.SetParentWindow(&windows.Logon());
    windows.Start();
    return QApplication::exec();
}
