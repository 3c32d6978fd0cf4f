#pragma once
// Whole-file reads and writes. A write goes to a temporary file that is renamed over the old one,
// so a crash never leaves half a file behind.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

namespace SafeFile {

enum class Access { Normal, OwnerOnly }; // OwnerOnly for settings with passwords, account data and the like

// Nothing when the file is missing or cannot be read; *missing tells the two apart, because a file
// that exists but cannot be read must not be written over as if it were new.
std::optional<QByteArray> Read(const QString& path, bool* missing = nullptr);
[[nodiscard]] bool Write(const QString& path, QByteArrayView data, Access access = Access::Normal);
// How many times Write has been called in this process: lets a test show that a road of the
// program (a received line) writes no file.
qint64 WriteCount();
// Moves a file the client cannot read out of the way, untouched, so that saving anew loses nothing.
// Returns the name it now has ("name.unreadable", numbered when taken), or empty on failure.
QString KeepAside(const QString& path);

// A save that was killed half-way leaves its temporary copy beside the file: the file's name, a
// dot and six random letters ("vchat.ini.qKzTbA"). Removes such copies from the folder (not its
// subfolders) for the saved files that match one of the name patterns ("*.ini"), when they have
// not been written to for minAge: a save running right now keeps its copy. A suffix a person
// would type ("backup", "BACKUP", "Backup") is left alone. Returns the names removed.
QStringList RemoveStaleTemporaries(const QString& dir, const QStringList& savedPatterns, std::chrono::seconds minAge);

} // namespace SafeFile
