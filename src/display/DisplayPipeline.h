#pragma once
// The display pipeline: every line a chat view shows comes through here. It builds the coloured
// sender prefix, renders the markup, appends the result to a view, keeps the main view within its
// line limit, and answers what the renderer reports (links, smileys, sounds, extension tags).

#include "display/ChatLog.h"
#include "display/ChatView.h"
#include "display/DisplayHooks.h"
#include "display/MarkupColors.h"
#include "display/MarkupRenderer.h"
#include "display/MessageKind.h"

#include <QHash>
#include <QObject>
#include <array>
#include <optional>

class MemIniFile;
class Prompter;
struct VovuSession;
struct ProfilePaths;
enum class StatusStyle;

// Colour settings, read from "vchat.ini" at start-up and whenever the settings dialog saves.
struct DisplayColors {
    ColorNumber userName = 0;
    ColorNumber myUserName = 0;
    ColorNumber highlight = 0;
    ColorNumber speech = 0;
    ColorNumber emote = 0;
    ColorNumber privateMessage = 0; // the mark after the sender's name in a conversation
    ColorNumber enters = 0;
    ColorNumber leaves = 0;
    ColorNumber windowBackground = 0;
    ColorNumber pmWindowBackground = 0;
    ColorNumber windowText = 0;
};

// How a run of plain text looks, and whether it ends its line.
struct TextStyle {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool lfCr = true;       // the run closes its paragraph
    bool noSmileys = false; // smiley codes stay text
};

class DisplayPipeline : public QObject {
    Q_OBJECT
public:
    // How much larger every text is with the larger-text reading aid.
    static constexpr double kLargerText = 1.25;
    DisplayPipeline(const VovuSession& session, const MemIniFile& settings, const ProfilePaths& paths, Prompter& ui,
        QObject* parent = nullptr);

    ChatView& MainView() { return mainView_; }
    MarkupRenderer& Renderer() { return renderer_; }
    // The chat logs, written while "LogChats" is set.
    ChatLog& Logs() { return chatLog_; }

    // The parts that plug in here; nullptr puts back the do-nothing default.
    void SetRoomUsers(RoomUserDirectory* users) { users_ = users ? users : &noUsers_; }
    void SetAvatars(AvatarDisplay* avatars) { avatars_ = avatars ? avatars : &noAvatars_; }
    void SetLinks(LinkRecorder* links) { links_ = links ? links : &noLinks_; }
    void SetSounds(SoundPlayer* sounds) { sounds_ = sounds ? sounds : &noSounds_; }
    void SetSpeech(SpeechOutput* speech) { speech_ = speech ? speech : &noSpeech_; }
    void SetFileOffers(FileOfferHandler* offers) { offers_ = offers ? offers : &noOffers_; }
    AvatarDisplay& AvatarHook() { return *avatars_; }
    SoundPlayer& SoundHook() { return *sounds_; }
    SpeechOutput& SpeechHook() { return *speech_; }

    // Display font and colours: read from the settings by LoadSettings (start-up, and again after
    // the settings dialog saves); the screen-font command sets the font.
    void LoadSettings();
    const DisplayColors& Colors() const { return colors_; }
    const QByteArray& DisplayFace() const { return face_; }
    double DisplaySize() const { return size_; }
    void SetDisplayFont(const QByteArray& face, double size);

    // What the room entry left for the room summary and the enter notices.
    void SetRoomDescription(const QByteArray& text) { roomDescription_ = text; }
    const QByteArray& RoomDescription() const { return roomDescription_; }
    void SetRoomNamesText(const QByteArray& text) { roomNames_ = text; }
    // The room a room change is waiting for; an "enter" under this name means it failed.
    void SetPendingRoomChange(const QByteArray& room) { pendingRoomChange_ = room; }
    const QByteArray& PendingRoomChange() const { return pendingRoomChange_; }

    // A private message is logged under its correspondent: logUnder names them where the line's own
    // name (one's own line in a conversation) does not.
    void DisplayVovuMessage(QByteArrayView alias, QByteArrayView valString, ChatView& target, int userType, int msgType,
        bool closeParagraph, std::optional<bool> decodeSmileys = std::nullopt, QByteArrayView logUnder = {});
    // No target means the main view.
    void DisplayText(
        QByteArrayView alias, QByteArrayView valString, int msgType, ChatView* target = nullptr, int userType = 0);
    // One's own line in the conversation with someone: shown under one's own name, logged with the
    // correspondent's lines.
    void DisplayOwnPm(QByteArrayView correspondent, QByteArrayView valString, ChatView& conversation);
    // One run of text in one colour, face and size; no target means the main view.
    void DisplaySimpleText(ChatView* target, QByteArrayView text, ColorNumber color, QByteArrayView face, double size,
        TextStyle style = {});
    // A run in the chat view's face and size.
    void PrintText(QByteArrayView text, ColorNumber color, TextStyle style = {}, ChatView* target = nullptr);
    // PrintText without smileys.
    void PrintTextString(QByteArrayView text, ColorNumber color, TextStyle style = {}, ChatView* target = nullptr);
    // Renders a line without showing it, so that what it carries (an offer's extension tag) still
    // reaches its handler.
    void RenderUnshown(QByteArrayView markup, QByteArrayView sender, int msgType);
    QByteArray GetAliasHTML(QByteArrayView alias, int userType) const;
    void entersMsg(QByteArrayView alias, bool hideMovement, QByteArrayView nickName);
    void getRoomstats(QByteArrayView users);
    void PrintEventIcon(int icon, ChatView* target = nullptr);

    // The composer's preview: shows an encoded line (CR LF removed) in the composer's own view,
    // after the composer's font code. False when the preview is off or not for this server.
    bool ComposerPreview(ChatView& composer, QByteArrayView encodedLine, QByteArrayView fontCode);

    // A line as a view would show it, alone in a view of its own (an editor's preview): nothing is
    // logged, spoken or announced, and what the markup carries (links, sounds, avatars, offers)
    // reaches no handler.
    void PreviewLine(ChatView& view, QByteArrayView alias, QByteArrayView markup, int msgType);

    // A line of the client's own (connect, disconnect, errors): the system colour unless the
    // markup carries its own.
    void ShowStatusLine(const QByteArray& markup, StatusStyle style);
    QByteArray StatusMarkup(const QByteArray& markup, StatusStyle style) const;

signals:
    // The room button shows the current room.
    void RoomCaptionChanged(const QByteArray& caption);
    // A message was shown in a view (its lines' plain text, without the sender's prefix), for the
    // desktop notifications.
    void LineShown(const QByteArray& alias, int msgType, const QByteArray& plainText);

private:
    struct LineEvent {
        RenderEvent kind;
        QByteArray text;
    };
    RenderResult RenderLine(QByteArrayView markup, const RenderOptions& options, QByteArrayView sender, int msgType);
    void HandleEvents(const QList<LineEvent>& events, QByteArrayView sender, int msgType);
    void HandleExtensionTag(QByteArrayView tag, QByteArrayView sender, int msgType);
    void TrimToLimit();
    void SetRendererForServer();
    void MaybeSpeak(QByteArrayView alias, int msgType, const QByteArray& plainText);
    QByteArray FontTag(ColorNumber color) const;
    QByteArray FontTag(double size, ColorNumber color) const;
    bool IsOwnAlias(QByteArrayView name) const;
    void LogLine(QByteArrayView alias, int msgType, const RenderResult& prefix, const RenderResult& line);
    // A line alone in its view, as a preview: nothing logged, spoken, announced or handed on.
    void ShowAlone(ChatView& view, QByteArrayView alias, QByteArrayView markup, int msgType, bool closeParagraph,
        std::optional<bool> decodeSmileys);

    const VovuSession& session_;
    const MemIniFile& settings_;
    const ProfilePaths& paths_;
    Prompter& ui_;
    MarkupRenderer renderer_;
    ChatView mainView_;
    ChatLog chatLog_;
    DisplayColors colors_;
    QByteArray face_;
    double size_ = 11;
    static constexpr qsizetype kMaxFontTags = 64;
    mutable QHash<std::pair<quint64, ColorNumber>, QByteArray> fontTags_; // of face_, by size and colour
    int mode_ = 0;
    bool previewing_ = false; // a preview is being drawn (ShowAlone)
    QByteArray soundDelimiter_;
    QByteArray roomDescription_;
    QByteArray roomNames_;
    QByteArray pendingRoomChange_;
    std::array<QByteArray, 3> eventIcons_; // picture text, made on first use

    RoomUserDirectory noUsers_;
    AvatarDisplay noAvatars_;
    LinkRecorder noLinks_;
    SoundPlayer noSounds_;
    SpeechOutput noSpeech_;
    FileOfferHandler noOffers_;
    RoomUserDirectory* users_ = &noUsers_;
    AvatarDisplay* avatars_ = &noAvatars_;
    LinkRecorder* links_ = &noLinks_;
    SoundPlayer* sounds_ = &noSounds_;
    SpeechOutput* speech_ = &noSpeech_;
    FileOfferHandler* offers_ = &noOffers_;
};
