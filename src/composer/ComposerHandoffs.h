#pragma once
// What the composer, the slash commands and the idle timer ask of the parts that sit above them:
// private messages, macros, emotions, quotes, message variables, the iVovu tag conversion and the
// file-transfer command. The client implements it once; windows hear the composer's signals.

#include <QByteArray>
#include <optional>

class SessionContext;

class ComposerHandoffs {
public:
    virtual ~ComposerHandoffs() = default;

    // A private message in a style ("Format" encodes it, "Raw" sends it as it stands); the default
    // sends it straight out with command 69.
    virtual void SendPrivateMessage(
        SessionContext& client, const QByteArray& user, const QByteArray& text, const QByteArray& style);
    // Runs a macro ("name arguments"); false when there is none of that name.
    virtual bool RunMacro(const QByteArray& nameAndArguments) { return false; }
    // Runs the emotion of that name at a target; false when there is none.
    virtual bool RunEmotion(const QByteArray& name, const QByteArray& target) { return false; }
    // The quote of that name, or a random one for an empty name; nothing when none matches or
    // none are loaded.
    virtual std::optional<QByteArray> PickQuote(const QByteArray& name) { return std::nullopt; }
    // Message variables of a line, with a target user.
    virtual QByteArray ExpandVariables(const QByteArray& text, const QByteArray& target) { return text; }
    // Simple iVovu tags ("<red>", "<b>") as chat markup, forced. The default turns only the colour
    // names into colour escapes; other tags are chat markup already.
    virtual QByteArray ReadIchatTags(const QByteArray& text);

    // "/file send|accept|decline ..." of the file-transfer part; false when the words do not fit.
    virtual bool FileCommand(const QByteArray& argument) { return false; }

    // The private-message part: its friends list (names in any case) and the senders already
    // answered while away.
    virtual bool IsFriend(const QByteArray& sender) { return false; }
    virtual void ClearRepliedSet() { }
};
