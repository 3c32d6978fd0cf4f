#pragma once
// The slash commands ("switches") typed in the input box, kept as one table (each command's
// words, the protocol kinds it applies to, what it does and its usage text), the dice roller, the
// dictionary lookup and the command scripts of hot keys.

#include "wire/ChatCodes.h"
#include "wire/ProtocolKind.h"

#include <QByteArray>
#include <QObject>
#include <initializer_list>
#include <memory>
#include <span>

class SessionContext;
class Composer;
class HttpDownload;

class Switches : public QObject {
    Q_OBJECT
public:
    Switches(SessionContext& client, Composer& composer);
    ~Switches() override;

    // A line starting with "/".
    void ParseSwitch(const QByteArray& line);
    // The usage text of a command word (any case) as one system line.
    void PrintSwitchUsage(const QByteArray& word);
    static QByteArray UsageText(const QByteArray& word, const QByteArray& colorHex);
    // Rolls locally and announces each result as an emote.
    void RollDice(const QByteArray& argument);
    // Looks a word up in the dictionary service; the entry shows as a system line.
    void Define(const QByteArray& word);
    // The entry of a dictionary page, in chat markup; empty when the page holds none.
    QByteArray DictionaryEntry(const QByteArray& page);
    void RunCommandScript(const QByteArray& script, const QByteArray& target);
    // Every command word of the table that applies to the kind, in table order.
    static QList<QByteArray> Words(ProtocolKind kind);

private:
    // One row of the command table.
    struct SlashCommand {
        std::initializer_list<const char*> words; // lower case
        unsigned kinds;                           // bits of the ProtocolKind values
        void (*run)(Switches& self, const QByteArray& word, const QByteArray& arg);
        std::initializer_list<const char*> usage; // lines of its usage text; none: the help text
    };
    static std::span<const SlashCommand> Commands();
    static const SlashCommand* Find(const QByteArray& word, ProtocolKind kind);

    void SetAvatars(const QByteArray& arg);
    void ShowVersion(const QByteArray& arg);
    void SendEmote(const QByteArray& text, Command code);
    QByteArray AvatarCode() const;
    bool RunStatement(const QByteArray& statement, const QByteArray& target);

    SessionContext& client_;
    Composer& composer_;
    std::unique_ptr<HttpDownload> web_;
};
