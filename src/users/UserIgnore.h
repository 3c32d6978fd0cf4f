#pragma once
// Whom the user ignores: the ignore table (lower-case name -> 1 ignored, -1 never ignored), kept
// in "vignore.dat", and on iVovu servers the session's own ignore set, which the server enforces
// and which is never stored.

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

class KeyedCollection;
class Prompter;
class RoomUserList;
struct VovuSession;

class UserIgnore {
public:
    static constexpr int kIgnored = 1;
    static constexpr int kNeverIgnored = -1;
    static constexpr int kRemove = 0; // the action that takes a name out

    // table: the client's ignore table, kept in file ("vignore.dat" of the program folder).
    UserIgnore(
        KeyedCollection& table, QString file, const VovuSession& session, Prompter& prompter, RoomUserList& users);

    // 1 ignored, -1 never ignored, 0 neither. On iVovu: 1 for a name in the session's set.
    int Value(QByteArrayView name);
    bool IsIgnored(QByteArrayView name) { return Value(name) == kIgnored; }
    bool IsNeverIgnored(QByteArrayView name) { return Value(name) == kNeverIgnored; }

    // action 1 ignores, -1 never ignores, 0 takes the name out. True when the user is now ignored
    // or never ignored, false when taken out or already there, nothing when nothing changed.
    std::optional<bool> SetIgnoreState(const QByteArray& name, int action, bool noServerCommand, bool noEmotion);

    // The table's names with one value, for the settings dialog's two lists.
    QList<QByteArray> Names(int value);

    QString FilePath() const;

private:
    void EnsureLoaded();
    std::optional<bool> SetTableState(const QByteArray& name, int action, bool noEmotion);
    std::optional<bool> SetIchatState(const QByteArray& key, int action, bool noServerCommand);

    KeyedCollection& table_;
    QString file_;
    const VovuSession& session_;
    Prompter& prompter_;
    RoomUserList& users_;
    bool loaded_ = false;
    QSet<QByteArray> ichatSet_;
};
