#pragma once
// The user menu (ShowUserMenu) of the user list and the chat view: its items and captions for one
// name, worked out before the menu opens, and what each item does. The window only shows it.

#include <QByteArray>
#include <QList>

class RoomUserList;

struct UserMenuItem {
    enum Kind {
        SendPm,
        EmoteAt,
        Follow,
        Ignore,      // carries its action: 1 ignore, 0 take out
        NeverIgnore, // carries its action: -1 never ignore, 0 take out
        Highlight,
        ReadAloud,
        Profile,
        SendFile,
        ViewWebcam,
        AddFriend,
        SecureChannel,
    };
    Kind kind;
    QByteArray caption;
    bool enabled = true;
    int action = 0;
    bool operator==(const UserMenuItem&) const = default;
};

struct UserMenu {
    QByteArray name;
    QByteArray emotion;        // the emotion selected in the chat window's list, or empty
    QList<UserMenuItem> items; // empty: no menu (no name, or one's own)

    const UserMenuItem* Item(UserMenuItem::Kind kind) const;
};

// ShowUserMenu's content for a name.
UserMenu BuildUserMenu(RoomUserList& users, const QByteArray& name, const QByteArray& selectedEmotion);
// Carries out the item of that kind.
void RunUserMenuItem(RoomUserList& users, const UserMenu& menu, UserMenuItem::Kind kind);
