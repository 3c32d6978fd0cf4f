/*
 * Builds a test client on a temporary profile and records each status line it shows. Helpers place
 * files in the profile's program folder, and LogOnSession fills a session as a logon leaves it.
 */
#include "FakeDesktop.h"

#include "display/DisplayPipeline.h"

#include <QDir>
#include <QFile>

// dir, prompter and secrets are declared before client, so they exist when client is built from
// them.
TestClient::TestClient() : client(ProfilePaths::ForProfile(dir.path()), prompter, secrets)
{
    QDir().mkpath(client.Context().Paths().configDir);
    // As the chat view shows them: the display picks the colour of the client's own lines.
    QObject::connect(
        &client.Context(), &SessionContext::StatusLine, &client, [this](const QByteArray& line, StatusStyle style) {
            lines.append(client.Display().StatusMarkup(line, style));
        });
}

void TestClient::InstallDataFile(const QString& name)
{
    // QFile::copy does not overwrite, so an existing file of that name is kept.
    QFile::copy(QStringLiteral(VOVU_SOURCE_DATA_DIR) + u'/' + name, client.Context().Paths().ProgramFile(name));
}

void TestClient::WriteProgramFile(const QString& name, const QByteArray& content)
{
    QFile f(client.Context().Paths().ProgramFile(name));
    if (f.open(QIODevice::WriteOnly))
        f.write(content);
}

void LogOnSession(
    VovuSession& s, ProtocolKind kind, const QByteArray& loginId, const QByteArray& alias, const QByteArray& room)
{
    s.Kind = kind;
    s.LoginId = loginId;
    s.Alias = alias;
    if (room.isEmpty())
        return;
    const qsizetype colon = room.lastIndexOf(':');
    s.RoomName = room;
    s.RoomBase = room.left(colon);
    s.RoomNumber = static_cast<qint16>(room.mid(colon + 1).toInt());
}
