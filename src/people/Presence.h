#pragma once
// Away notices of the people in the room: the icon of the user's row and a short line of the
// user's own. Names and messages come from the network; a user not in the room changes nothing.

#include <QByteArray>

class RoomUserList;
class DisplayPipeline;

void ProcessAwayMsg(
    RoomUserList& users, DisplayPipeline& display, int type, const QByteArray& user, const QByteArray& message);
