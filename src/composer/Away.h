#pragma once
// The user's own away state: the away command, the Away menu, and whether the user counts as away
// for a sender of a private message.

#include <QByteArray>

class SessionContext;
class Composer;
class MemIniFile;

// Menu captions of the away states 0 to 12 (11 is the menu's separator; auto-away sends it).
QByteArray AwayCaption(int code);
// Sends an away state (0 back, 10 with the message) and tells the user on their own screen.
void SendAway(SessionContext& client, int code, const QByteArray& message);
// "on", "off" (any case), or a custom message; empty does nothing.
void SetAway(SessionContext& client, const QByteArray& argument);
// An Away menu entry; 10 asks for the message first.
void ChooseAwayState(SessionContext& client, Composer& composer, int code);
// Whether the away auto-reply answers this sender.
bool CheckifIsAway(const MemIniFile& settings, Composer& composer, const QByteArray& sender);
