#pragma once
// Web addresses a server asks the client to open (the room-chat "open a web address" packet). A
// server is not the user: an address opens only when the user says so, shown whole in a question,
// and only web pages (http, https) are offered; anything else (mailto:, file:, a custom scheme) is
// shown in the view and never opened. One question at a time: addresses that arrive while one is
// open are listed in the view, not asked, so a burst costs the user one question. "Never from this
// server" holds for the rest of the run.

#include <QByteArray>
#include <QByteArrayView>
#include <QSet>

class DisplayPipeline;
class Prompter;

class AddressConsent {
public:
    AddressConsent(DisplayPipeline& display, Prompter& ui) : display_(display), ui_(ui) { }

    // server: "host:port" of the connection that sent the address.
    void Offer(const QByteArray& server, QByteArrayView address);

    // Longer addresses are refused with a line: no web page needs one, and a question must show it.
    static constexpr qsizetype kMaxAddress = 2048;
    // Servers the user refused for good; the set stays small (servers the user connected to), but
    // is bounded all the same.
    static constexpr qsizetype kMaxRefused = 64;

private:
    void Line(const QByteArray& text);

    DisplayPipeline& display_;
    Prompter& ui_;
    bool asking_ = false;
    QSet<QByteArray> refused_;
};
