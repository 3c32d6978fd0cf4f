#pragma once
// The user's canned text: macros (a name and a text sent as a room emote), emotions (a name, a
// text for a plain emote and one aimed at another user) and quotes (a name and a text sent as a
// thought). Each list lives in a record file of the program folder ("macros.dat",
// "emotions.dat", "quote.ini"), is loaded once at start-up and is written whole after every
// change. Names and texts come from the user, never from the network; a text the file could not
// store (one holding the file's separators) is refused with a message rather than written broken.

#include "storage/DatFile.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>

class ChatView;
class Composer;
class EmoteSender;

class CannedText : public QObject {
    Q_OBJECT
public:
    explicit CannedText(Composer& composer, QObject* parent = nullptr);
    ~CannedText() override;

    // Reads the three files; a damaged file is kept aside and named in LoadProblems.
    void LoadMacros();
    void LoadEmotions();
    void LoadQuotes();
    const QStringList& LoadProblems() const { return problems_; }

    const DatTable& Macros() const { return macros_; }
    const DatTable& Emotions() const { return emotions_; }
    const DatTable& Quotes() const { return quotes_; }

    // Each edit returns the message that refuses it, or empty text when it was saved.
    QString AddMacro(const QByteArray& name, const QByteArray& text);
    QString UpdateMacro(const QByteArray& name, const QByteArray& text);
    bool DeleteMacro(const QByteArray& name);
    // The macro's text as a plain room emote without a target; false when there is none.
    bool SendMacro(const QByteArray& name);
    // A macro's text as the chat view shows it once sent: the user's own emote, its variables
    // expanded, in a view of its own. Nothing is sent.
    void PreviewMacro(const QByteArray& text, ChatView& view);

    // Emotion names keep their letter case: "Wave" and "wave" are two emotions, and adding one
    // never touches the other.
    QString AddEmotion(const QByteArray& name, const QByteArray& self, const QByteArray& other);
    // Renames when the name changed.
    QString EditEmotion(
        const QByteArray& oldName, const QByteArray& name, const QByteArray& self, const QByteArray& other);
    bool DeleteEmotion(const QByteArray& name);
    // The emotion at a target (none: a plain emote). An unknown emotion, or one without that text,
    // goes to the server as a text command with its name: the service's own emotion.
    void SendEmotion(const QByteArray& name, QByteArray target);
    // The row of an emotion: the one of exactly that name, else the first equal without regard to
    // letter case.
    const DatRow* FindEmotion(const QByteArray& name) const;

    QString AddQuote(const QByteArray& name, const QByteArray& text);
    QString UpdateQuote(const QByteArray& name, const QByteArray& text);
    bool DeleteQuote(const QByteArray& name);
    // The quote of that name (letter case ignored), or with an empty name one at random.
    std::optional<QByteArray> PickQuote(const QByteArray& name) const;

    QString MacrosFile() const;
    QString EmotionsFile() const;
    QString QuotesFile() const;

signals:
    void MacrosChanged();
    void EmotionsChanged();
    void QuotesChanged();

private:
    QString Saved(DatStatus status, const char* what);
    void Load(DatTable& table, const QString& path, const DatProfile& profile);

    Composer& composer_;
    std::unique_ptr<EmoteSender> emotes_;
    DatTable macros_;
    DatTable emotions_;
    DatTable quotes_;
    QStringList problems_;
};
