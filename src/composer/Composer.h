#pragma once
// The composer: what the user types becomes talk or an emote in chat markup (font, style, colours,
// blend, letter effects, avatar tag, UTF-8) and goes to SendData; lines starting with "/" go to
// the slash commands. It also keeps the sent-line history, completes user names and runs the
// preview timer.

#include "common/HandoffSlot.h"
#include "composer/ComposerHandoffs.h"
#include "wire/ChatCodes.h"
#include "wire/OutgoingText.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QRandomGenerator>
#include <QTimer>
#include <array>
#include <memory>
#include <optional>

class SessionContext;
class DisplayPipeline;
class RoomUserList;
class Switches;
class IdleTimer;
class CannedText;
class Hotkeys;

// What the chat window's toolbar holds.
struct ComposerFormat {
    QByteArray fontName = "<Default>"; // or a face name
    QByteArray fontSize = "10";        // empty when the size box is empty
    bool bold = false;                 // button 8
    bool italic = false;               // button 9
    bool underline = false;            // button 10
    bool blend = false;                // button 12
    bool reversed = false;             // button 13
    bool altCaps = false;              // button 14
    bool screwed = false;              // button 15
    std::array<bool, 16> colors{};     // the colour boxes, palette order
};

class Composer : public QObject {
    Q_OBJECT
public:
    Composer(SessionContext& client, DisplayPipeline& display, RoomUserList& users, QObject* parent = nullptr);
    ~Composer() override;

    // What the composer's commands act on.
    SessionContext& Context() { return client_; }
    DisplayPipeline& Display() { return display_; }
    RoomUserList& Users() { return users_; }

    ComposerFormat& Format() { return format_; }
    Switches& Commands() { return *switches_; }
    IdleTimer& Idle() { return *idle_; }
    // Macros, emotions and quotes; the hotkeys.
    CannedText& Canned() { return *canned_; }
    ::Hotkeys& Hotkeys() { return *hotkeys_; }
    // What the parts above do for the commands: private messages, canned text, variables.
    HandoffSlot<ComposerHandoffs>& Handoffs() { return handoffs_; }
    // Alternating caps and screwed text draw from this one generator, seeded once.
    QRandomGenerator& Random() { return random_; }

    // The input box's line, encoded for the server in force (see OutgoingText): sent, and true; or,
    // when characters of it cannot go to this server, a line in the view names them, nothing is
    // sent, and false (the line stays where it was typed).
    bool SendTypedLine(const QString& typed);
    // A typed line in the form this server takes; unsendable names what cannot go.
    OutgoingText EncodeTyped(const QString& typed) const;
    // A line the user typed or a script sent: talk, or an emote when it starts with ":". A UTF-8
    // line goes as it is; the client's 8-bit text takes the road's own conversions.
    void SendVovuMessage(const QByteArray& source, TextForm form = TextForm::Windows1252);
    // Chat markup of a line for talk, emote or a private message; empty for an empty text or
    // another code.
    QByteArray EncodeOutgoingMessage(QByteArray text, Command code, TextForm form = TextForm::Windows1252);
    // The avatar extension tag appended to room talk ("<font ext ...>"), or empty.
    QByteArray AvatarExtensionTag() const;
    void gotoUser(const QByteArray& user);
    void sendThink(const QByteArray& text);

    // ---- the font picked in the font boxes: ESC "[#^" face ";" size ";m"; empty for "<Default>"
    QByteArray InputFontCode() const;
    // Sets the font boxes and the input font code.
    void SetFont(const QByteArray& name, const QByteArray& size);

    // ---- colour blend
    // "#RRGGBB,#RRGGBB,..." or empty.
    QByteArray CurrentBlendText() const { return currentBlend_; }
    void SetCurrentBlend(const QByteArray& list);
    void SetBlendOn(bool on);

    // ---- sent-line history: ten slots, newest in slot 9
    void AddToHistory(QByteArray text);
    std::optional<QByteArray> HistoryUp();
    std::optional<QByteArray> HistoryDown();
    // The filled slots, 0 to 9 in order.
    QList<QByteArray> HistoryEntries() const;

    // ---- name completion: the input with its last word completed, when a room user matches
    std::optional<QByteArray> CompleteName(const QByteArray& input);

    // ---- preview: the timer runs 3 seconds after a key that types something
    QTimer& PreviewTimer() { return preview_; }
    void KeyReleased(int keyCode, bool inputEmpty);

signals:
    // The blend button changed by a command or the blend editor.
    void BlendChanged(bool on);
    // The preview wants the input's current text encoded.
    void PreviewDue();
    // What the commands ask of the chat window: the room list, the transcript, closing, the
    // account dialog, a script's echo into the input box.
    void RoomListWanted();
    void TranscriptWanted();
    void CloseWanted();
    void AliasRetrievalWanted(const QByteArray& message, const QByteArray& loginId);
    void InputTextWanted(const QByteArray& text);

private:
    bool IsEmote(const QByteArray& trimmed) const;

    SessionContext& client_;
    DisplayPipeline& display_;
    RoomUserList& users_;
    ComposerFormat format_;
    QRandomGenerator random_;
    QByteArray currentBlend_;
    std::array<QByteArray, 10> history_;
    int cursor_ = 9;
    QTimer preview_;
    HandoffSlot<ComposerHandoffs> handoffs_;
    std::unique_ptr<Switches> switches_;
    std::unique_ptr<IdleTimer> idle_;
    std::unique_ptr<CannedText> canned_;
    std::unique_ptr<::Hotkeys> hotkeys_;
};
