#pragma once
// Message variables ("%n", "@time", "@roomname" ...) in canned text, replaced just before the text
// is sent, and the emote sender of macros and emotions.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <functional>

class Composer;

// What the variables read, gathered once per expansion.
struct ExpansionContext {
    bool female = false; // "Gender" not 0
    QDateTime now;
    QByteArray roomBase;
    QByteArray roomNumber;
    int userCount = 0; // the room user table
    QByteArray roomTopic;
    QByteArray loginId;
    int ignoreCount = 0;             // the ignore table, never-ignore entries included
    QList<QByteArray> roomUserKeys;  // lower-case names
    QByteArray version;              // "VesperVovu 1.2.3"
    QList<QByteArray> userListTexts; // the user list's name texts, in row order
    std::function<double()> random;  // a fresh number in [0, 1)
    QByteArray boldSnippet;          // MarkupSnippet 2
    QByteArray plainSnippet;         // MarkupSnippet 5
};

// Every variable of the text replaced once, scanning left to right without regard to case; what a
// replacement puts in is not scanned again. plain: "%n" is highlighted with escape codes rather
// than the snippets.
QByteArray ExpandMessageVariables(
    QByteArrayView text, QByteArrayView target, bool plain, const ExpansionContext& context);

// The context of a running client.
ExpansionContext CurrentExpansionContext(Composer& composer);
QByteArray ExpandMessageVariables(Composer& composer, QByteArrayView text, QByteArrayView target, bool plain);

// Sends canned text as an emote (command 67): a leading ":" goes, the variables are expanded (with
// the emote colour placeholder in front unless plain), and the current target is cleared after.
class EmoteSender {
public:
    explicit EmoteSender(Composer& composer) : composer_(composer) { }
    void SendEmoteText(QByteArray text, const QByteArray& target, bool plain);
    // The markup SendEmoteText sends before any conversion for the server: a leading ":" goes, the
    // colours go when stripColors, the variables are expanded at the current target.
    QByteArray EmoteMarkup(QByteArray text, bool plain, bool stripColors = false) const;
    const QByteArray& CurrentTarget() const { return target_; }
    void SetCurrentTarget(const QByteArray& target) { target_ = target; }

private:
    Composer& composer_;
    QByteArray target_;
};
