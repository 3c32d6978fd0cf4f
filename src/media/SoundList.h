#pragma once
// The "Sound List" window's work: the sound files of the sound folder, and the talk line that
// sends one to the room as a sound tag, so that every client in the room that has it plays it.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <variant>

class SessionContext;

// The folder's sound files ("*.wav", "*.mp3", "*.au") a sound tag can name, sorted, or the text of the box that says
// why there is no list.
std::variant<QStringList, QString> SoundListFiles(const QString& folder);

// The sound tag for a listed file: "ding.wav" names "ding"; other extensions stay ("tada.mp3").
QByteArray SoundTagFor(const SessionContext& client, const QString& fileName);
// Sends "<" + delimiter + name + "> (" + name + ")" as room talk.
void SendSoundToRoom(SessionContext& client, const QString& fileName);
