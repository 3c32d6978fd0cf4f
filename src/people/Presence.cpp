/*
 * Applies an away notice to a room user: first the row's icon, then the notice line shown as the
 * user's own.
 */
#include "people/Presence.h"

#include "display/DisplayPipeline.h"
#include "people/PresenceTexts.h"
#include "users/RoomUserList.h"

void ProcessAwayMsg(
    RoomUserList& users, DisplayPipeline& display, int type, const QByteArray& user, const QByteArray& message)
{
    if (!users.IsRoomUser(user.toLower()))
        return;
    const AwayNotice notice = AwayNoticeFor(type, message, display.Colors().windowText);
    // Icon 0 restores the resting icon. The custom icon is set only when the row does not already
    // carry it, other positive icons are always set, and -1 leaves the icon as it is.
    if (notice.icon == 0)
        users.SetUserIcon(user, users.RestingIcon(user));
    else if (notice.icon == kAwayIconCustom ? users.UserIcon(user) != kAwayIconCustom : notice.icon > 0)
        users.SetUserIcon(user, notice.icon);
    display.DisplayText(user, notice.text, MsgKind::Movement);
}
