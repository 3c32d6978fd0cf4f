/*
 * Request marks the session as waiting and asks the server for the room's users. Fill parses the
 * answer into names_, mirrors them into the string model for the view, and emits Filled. The row
 * actions map a view row back to names_ through NameAt and pass the name on to the user actions.
 */
#include "users/OnlineUsers.h"

#include "session/VovuSession.h"
#include "users/RoomUserList.h"

#include <algorithm>

OnlineUsers::OnlineUsers(VovuSession& session, RoomUserList& users) : session_(session), users_(users)
{ }

void OnlineUsers::Request()
{
    session_.WhoRequestPending = true;
    users_.Actions().SendData({}, Command::RoomUsers);
}

// Example with ichat: "Bo, al and Cy" splits into "Bo" and " al and Cy". The last part is then
// split at " and " into " al" and "Cy". After trimming and a case-blind sort the result is al, Bo,
// Cy. Empty parts are dropped, and the stable sort keeps names that differ only in case in their
// answer order.
QList<QByteArray> OnlineUsers::ParseNames(const QByteArray& answer, bool ichat)
{
    QList<QByteArray> parts = answer.split(',');
    if (ichat && !parts.isEmpty()) {
        // The last name follows " and ".
        const QByteArray last = parts.takeLast();
        const qsizetype at = last.lastIndexOf(" and ");
        if (at >= 0) {
            parts.append(last.first(at));
            parts.append(last.sliced(at + 5));
        } else {
            parts.append(last);
        }
    }
    QList<QByteArray> names;
    for (const QByteArray& part : parts) {
        const QByteArray name = part.trimmed();
        if (!name.isEmpty())
            names.append(name);
    }
    std::stable_sort(
        names.begin(), names.end(), [](const QByteArray& a, const QByteArray& b) { return a.toLower() < b.toLower(); });
    return names;
}

void OnlineUsers::Fill(const QByteArray& answer)
{
    names_ = ParseNames(answer, session_.Is(ProtocolKind::Ivovu));
    QStringList shown;
    shown.reserve(names_.size());
    for (const QByteArray& name : names_)
        shown.append(UserListModel::ShownText(name));
    model_.setStringList(shown);
    emit Filled();
}

bool OnlineUsers::CanInvite() const
{
    return !session_.Is(ProtocolKind::Ivovu);
}

// The pointer refers into names_ and is valid only until the next Fill.
const QByteArray* OnlineUsers::NameAt(int row) const
{
    return row >= 0 && row < names_.size() ? &names_[row] : nullptr;
}

void OnlineUsers::GotoUser(int row)
{
    if (const QByteArray* name = NameAt(row))
        users_.Actions().GotoUser(*name);
}

// No invitation is sent where CanInvite is false.
void OnlineUsers::InviteUser(int row)
{
    if (const QByteArray* name = NameAt(row); name && CanInvite())
        users_.Actions().SendData(*name, Command::Invite);
}

void OnlineUsers::ShowProfile(int row)
{
    if (const QByteArray* name = NameAt(row))
        users_.Actions().ShowProfile(*name);
}

void OnlineUsers::StartPm(int row)
{
    if (const QByteArray* name = NameAt(row))
        users_.Actions().StartPm(*name);
}
