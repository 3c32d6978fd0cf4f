#pragma once
// The "Chatters Online" window's content (VesperServ and iVovu): on opening it asks the server for
// the room's users; the answer fills a sorted list, from which the window goes to, invites,
// profiles or messages a user.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringListModel>

struct VovuSession;
class RoomUserList;

class OnlineUsers : public QObject {
    Q_OBJECT
public:
    OnlineUsers(VovuSession& session, RoomUserList& users);

    // The window opened: the next user list from the server fills it.
    void Request();
    // The server's answer (the dispatcher has cleared the pending flag).
    void Fill(const QByteArray& answer);
    // iVovu: "a, b, c and d"; otherwise "a,b,c,d". Sorted without regard to case.
    static QList<QByteArray> ParseNames(const QByteArray& answer, bool ichat);

    QStringListModel& Model() { return model_; }
    const QList<QByteArray>& Names() const { return names_; }
    const QByteArray* NameAt(int row) const;
    // iVovu servers have no invitation.
    bool CanInvite() const;

    void GotoUser(int row);
    void InviteUser(int row);
    void ShowProfile(int row);
    void StartPm(int row);

signals:
    void Filled();

private:
    VovuSession& session_;
    RoomUserList& users_;
    QList<QByteArray> names_;
    QStringListModel model_;
};
