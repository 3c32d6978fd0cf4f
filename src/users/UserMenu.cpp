/*
 * Builds the menu for one name from the state held by RoomUserList: captions that name what each
 * toggle will do, enabled flags, and the ignore state each ignore item will set. RunUserMenuItem
 * looks the chosen kind up in that built menu and hands the work to RoomUserList or its
 * UserListActions.
 */
#include "users/UserMenu.h"

#include "session/SessionContext.h"
#include "users/RoomUserList.h"

const UserMenuItem* UserMenu::Item(UserMenuItem::Kind kind) const
{
    // Returns the first item of that kind, or nullptr when the menu lacks it, as with the webcam
    // item.
    for (const UserMenuItem& item : items) {
        if (item.kind == kind)
            return &item;
    }
    return nullptr;
}

UserMenu BuildUserMenu(RoomUserList& users, const QByteArray& name, const QByteArray& selectedEmotion)
{
    UserMenu menu{name, selectedEmotion, {}};
    // An empty or own name leaves items empty, so RunUserMenuItem finds no item and does nothing.
    if (name.isEmpty() || users.IsOwnAlias(name))
        return menu;
    using K = UserMenuItem::Kind;
    const int state = users.Ignore().Value(name);
    auto& items = menu.items;

    items.append({K::SendPm, "send PM to " + name});
    // With no emotion selected the item still shows, but disabled.
    if (selectedEmotion.isEmpty())
        items.append({K::EmoteAt, "emote @ nobody", false});
    else
        items.append({K::EmoteAt, selectedEmotion + " at " + name});
    items.append({K::Follow, (users.IsFollowed(name) ? "Stop following " : "Follow ") + name});
    switch (state) {
    case UserIgnore::kIgnored:
        items.append({K::Ignore, "Stop ignoring " + name, true, UserIgnore::kRemove});
        break;
    case UserIgnore::kNeverIgnored:
        items.append({K::Ignore, "Stop never ignoring " + name, true, UserIgnore::kRemove});
        break;
    default:
        items.append({K::Ignore, "Ignore " + name, true, UserIgnore::kIgnored});
        break;
    }
    switch (state) {
    case UserIgnore::kIgnored:
        // While the name is ignored, "Never ignore" shows disabled: ignoring has to be stopped
        // first.
        items.append({K::NeverIgnore, "Never ignore " + name, false, UserIgnore::kNeverIgnored});
        break;
    case UserIgnore::kNeverIgnored:
        items.append({K::NeverIgnore, "Allow ignoring of " + name, true, UserIgnore::kRemove});
        break;
    default:
        items.append({K::NeverIgnore, "Never ignore " + name, true, UserIgnore::kNeverIgnored});
        break;
    }
    items.append({K::Highlight, (users.IsHighlighted(name) ? "Stop highlighting " : "Highlight ") + name});
    items.append(
        {K::ReadAloud, users.IsSpeechListed(name) ? "Stop reading " + name + "' s lines" : "Read " + name + " aloud"});
    items.append({K::Profile, "Profile " + name});
    items.append({K::SendFile, "Send File to " + name});
    // The webcam item appears only for a user in the room whose Webcam attribute is above zero.
    if (users.IsRoomUser(name) && users.GetUserAttribute(name, "Webcam").toInt() > 0)
        items.append({K::ViewWebcam, "View Webcam"});
    items.append({K::AddFriend, "Add as a Friend"});
    items.append({K::SecureChannel, "Request Secure Channel"});
    return menu;
}

void RunUserMenuItem(RoomUserList& users, const UserMenu& menu, UserMenuItem::Kind kind)
{
    const UserMenuItem* item = menu.Item(kind);
    // A kind missing from the menu, or a disabled item, is a no-op.
    if (!item || !item->enabled)
        return;
    const QByteArray& name = menu.name;
    UserListActions& actions = users.Actions();
    switch (kind) {
    case UserMenuItem::SendPm:
        actions.StartPm(name);
        break;
    case UserMenuItem::EmoteAt:
        actions.PerformEmotion(menu.emotion, name);
        break;
    case UserMenuItem::Follow: {
        // Follow toggles on the state at run time, not on the caption's state when the menu was
        // built.
        if (!users.IsFollowed(name)) {
            users.FollowUser(name);
            break;
        }
        users.StopFollow();
        // iVovu servers follow on their side too; tell them it stopped.
        if (users.Context().Session().Is(ProtocolKind::Ivovu))
            actions.SendData(name, Command::StopFollow);
        break;
    }
    case UserMenuItem::Ignore:
        // The item's stored action decides the direction: kIgnored ignores, and kRemove stops
        // ignoring.
        users.SetIgnore(name, item->action == UserIgnore::kIgnored);
        break;
    case UserMenuItem::NeverIgnore:
        users.Ignore().SetIgnoreState(name, item->action, false, true);
        break;
    case UserMenuItem::Highlight:
        // Highlight and read-aloud also flip the current state.
        users.SetHighlight(name, !users.IsHighlighted(name));
        break;
    case UserMenuItem::ReadAloud:
        users.SetSpeechListed(name, !users.IsSpeechListed(name));
        break;
    case UserMenuItem::Profile:
        actions.ShowProfile(name);
        break;
    case UserMenuItem::SendFile:
        actions.SendFile(name);
        break;
    case UserMenuItem::ViewWebcam:
        actions.ViewWebcam(name);
        break;
    case UserMenuItem::AddFriend:
        actions.AddFriend(name);
        break;
    case UserMenuItem::SecureChannel:
        actions.RequestSecureChannel(name);
        break;
    }
}
