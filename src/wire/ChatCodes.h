#pragma once
// The closed sets of numbers the chat protocols speak in: the type byte of room-chat packets
// ("YCHT"/"VCHT"), the client's own command codes (what SendData is asked to send), and the
// service numbers of messenger packets ("YMSG"). Values are the bytes on the wire; a name is
// never re-numbered.

#include <QtGlobal>

// The type byte of a room-chat packet (offset 11 of the header). "out" is what the client sends,
// "in" what the server sends; any type not named here arrives as plain server text.
enum class RoomPacket : quint8 {
    Login = 0x01,          // out: login id and cookie or password; in: login accepted
    LoggedOut = 0x02,      // in: logged out by the server, field 0 a message for the user
    Join = 0x11,           // out ("VCHT"): join a room; in: the client or another user entered
    Leave = 0x12,          // in: a user left the room
    Invite = 0x17,         // out: invite to the current room; in: an invitation or a notice
    Away = 0x21,           // out: own away status; in: another user's status
    Talk = 0x41,           // room talk
    Thought = 0x42,        // in: room talk shown in emote style
    Emote = 0x43,          // emote
    IconNotice = 0x44,     // in: a notice shown with an event icon
    PrivateMessage = 0x45, // out ("VCHT"), in
    Notice = 0x46,         // in
    Dice = 0x47,           // in: a dice roll result
    Ping = 0x62,           // out: keep-alive, empty body
    BuddyList = 0x68,      // in
    NewMail = 0x69,        // in: the new-mail count
    CommandLine = 0x71,    // out: "join ...", "tell ...", "goto ..." and other text commands
    ServerText = 0x7A,     // in: a line of server text
    IconEvent = 0x7C,      // in: an event with icon and sound
    UserList = 0xC8,       // out: ask for the room's users; in: the list
    RoomList = 0xC9,       // out ("VCHT"): ask for the rooms; in: the list
    RoomCommand = 0xCB,    // out ("VCHT"): room management
    SystemCommand = 0xD2,  // out ("VCHT"): system text command
    OpenAddress = 0xDB,    // in: open a web address
    ServerNotice = 0xDC,   // in: server text
};

// The client's command codes: one number per request to a chat server, whatever the protocol
// kind. On room chat most of them are also the packet type; SendData maps the others.
enum class Command : int {
    Login = 1,
    BuddyStates = 10, // ask the messenger server for the buddies' states again
    Join = 17,        // join a room
    Invite = 23,      // invite a user to the current room
    Away = 33,        // set own away status
    Talk = 65,
    Emote = 67,
    PrivateMessage = 69,
    BuddyListRequest = 85, // ask the messenger server for the buddy list
    Ping = 98,             // keep-alive
    CommandLine = 113,     // a text command line
    AddBuddy = 131,
    RemoveBuddy = 132,
    RejectBuddy = 134, // turn down someone's request to add the user
    MessengerChatLogon = 150,
    EmoteAt = 162,   // an emote aimed at a user
    IgnoreAdd = 165, // the server-side ignore list (iVovu)
    IgnoreRemove = 166,
    GotoUser = 198,  // go to a user's room
    Think = 199,     // a quote sent as a thought (iVovu)
    RoomUsers = 200, // the current room's user list
    RoomList = 201,
    DisplayAvatars = 202, // avatar display preference (iVovu)
    RoomCommand = 203,    // room management ("VCHT")
    ServerName = 204,     // ask the server's name (iVovu)
    CreateRoom = 205,
    StopFollow = 207, // stop following a user (iVovu)
    UserPrefs = 208,  // user preferences (iVovu)
    MessengerChatLogoff = 209,
    SystemCommand = 210, // system text ("VCHT")
    MessengerLogoff = 211,
    MessengerAuthAnswer = 212, // the answer to the messenger's authentication challenge
    MessengerHandshake = 213,  // the greeting some messenger servers want before they give a challenge
};

// Service numbers of messenger packets (the byte at offset 11 of the header).
enum class YmsgService : quint8 {
    BuddiesOn = 1,
    BuddiesOff = 2,
    Away = 3, // out: set away; in: a buddy's state changed
    Back = 4,
    Message = 6, // private message ("Messenger" logon)
    BuddyStates = 10,
    NewMail = 11,
    ContactNew = 15, // someone added the user, or denied the user's request
    WebLogon = 30,   // logon ("DHTML" logon)
    Logoff = 31,
    WebMessage = 32, // private message ("DHTML" logon)
    Error = 75,
    Handshake = 76, // out: the greeting before the challenge request; in: the server's reply
    AuthAnswer = 84,
    BuddyList = 85,
    AuthRequest = 87, // logon ("Messenger" logon): asks for the challenge
    AddBuddy = 131,
    RemoveBuddy = 132,
    RejectBuddy = 134,
    ChatLogon = 150,
    ChatGoto = 151,
    ChatJoin = 152,
    ChatLeave = 155,
    ChatInvite = 157,
    ChatLogoff = 160,
    ChatPing = 161,
    ChatMessage = 168, // room text or emote
    ChatCreate = 169,
};

// The number on the wire, for the places that write or print it.
constexpr int CodeNumber(Command code)
{
    return static_cast<int>(code);
}
constexpr quint8 TypeByte(RoomPacket type)
{
    return static_cast<quint8>(type);
}
