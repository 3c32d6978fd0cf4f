#pragma once
// The slash commands ("switches") typed in the input box, their usage texts, the dice roller, the
// dictionary lookup and the command scripts of hot keys.

#include <QByteArray>
#include <QObject>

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

private:
    bool RoomChatCommand(const QByteArray& word, const QByteArray& arg);
    void IchatCommand(const QByteArray& word, const QByteArray& arg);
    void SendEmote(const QByteArray& text, int code);
    QByteArray AvatarCode() const;
    bool RunStatement(const QByteArray& statement, const QByteArray& target);

    SessionContext& client_;
    Composer& composer_;
    std::unique_ptr<HttpDownload> web_;
};
