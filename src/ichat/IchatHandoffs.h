#pragma once
// What the iVovu session hands to the parts that sit above it: private messages, the rooms window
// and the buddy window. The client implements it once; the defaults show the answer in the main
// view, which is what a client without those windows (a test, a benchmark) sees.

#include "ichat/IchatLine.h"

#include <QByteArray>
#include <QList>

class DisplayPipeline;

class IchatHandoffs {
public:
    explicit IchatHandoffs(DisplayPipeline& display) : display_(display) { }
    virtual ~IchatHandoffs() = default;

    // A tell: shown in the main view as a private message, without its quotes.
    virtual void ProcessIncomingIM(const QByteArray& sender, const QByteArray& text);
    // The room list answer: listed in the main view.
    virtual void ShowRoomList(const QList<IchatRoomRow>& rows);
    // The buddy list answer (names; empty for none): listed in the main view.
    virtual void ShowBuddyList(const QList<QByteArray>& names);
    // A buddy came online or logged off (the online-buddy table has changed already).
    virtual void BuddyPresenceChanged() { }

protected:
    DisplayPipeline& display_;
};
