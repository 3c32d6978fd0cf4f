#pragma once
// Helpers of the display tests: a client on a temporary profile, recording fakes of the hooks,
// and the runs of a chat view in a form that compares and prints well.

#include "client/VovuClient.h"
#include "common/Text1252.h"
#include "display/ChatView.h"
#include "display/DisplayPipeline.h"
#include "session/Prompter.h"
#include "session/SecretStore.h"
#include "storage/IniFile.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTextBlock>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// One run of a view as a test reads it.
struct ViewRun {
    std::string text;
    std::string style; // letters b i u ^ for bold, italic, underline, superscript
    std::string color; // "RRGGBB", or "" for the view's own colour
    std::string face;
    double size = 0;
    std::string link;

    bool operator==(const ViewRun&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const ViewRun& r)
{
    return os << "{\"" << r.text << "\" " << (r.style.empty() ? "-" : r.style) << " #"
              << (r.color.empty() ? "-" : r.color) << " " << r.face << " " << r.size
              << (r.link.empty() ? "" : " link=" + r.link) << "}";
}

inline std::string Std(const QString& s)
{
    return Text1252::FromUnicode(s).toStdString();
}

// Every text run of the view, in order; paragraph ends read as "\n" runs.
inline std::vector<ViewRun> RunsOf(const ChatView& view)
{
    std::vector<ViewRun> runs;
    for (QTextBlock b = view.Document().begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat cf = f.charFormat();
            ViewRun r;
            r.text = Std(f.text());
            if (cf.fontWeight() == QFont::Bold)
                r.style += 'b';
            if (cf.fontItalic())
                r.style += 'i';
            if (cf.fontUnderline())
                r.style += 'u';
            if (cf.verticalAlignment() == QTextCharFormat::AlignSuperScript)
                r.style += '^';
            if (cf.hasProperty(QTextFormat::ForegroundBrush))
                r.color = ColorToHex(FromQColor(cf.foreground().color())).toStdString();
            if (!cf.fontFamilies().toStringList().isEmpty())
                r.face = Std(cf.fontFamilies().toStringList().first());
            r.size = cf.fontPointSize();
            // A link in the view leads to its own text (a saved page writes the address out).
            if (cf.isAnchor())
                r.link = r.text;
            runs.push_back(r);
        }
        if (b.next().isValid())
            runs.push_back({"\n", "", "", "", 0, ""});
    }
    return runs;
}

// The plain text of a view, paragraph ends as "\n".
inline std::string TextOf(const ChatView& view)
{
    return view.TextRange(0, view.Length()).toStdString();
}

class RecordingPrompter : public Prompter {
public:
    void Inform(const QString& title, const QString& text, bool warning) override { informed.append(text); }
    void Ask(const QString&, const QString&, std::function<void(bool)>) override { }
    void AskText(const QString&, const QString&, const QString&, std::function<void(const QString&)>) override { }
    void Beep() override { }
    void OpenUrl(const QUrl&) override { }
    QStringList informed;
};

// Room users as a plain table; records what the pipeline asks it to change.
class FakeRoomUsers : public RoomUserDirectory {
public:
    QMap<QByteArray, QMap<QByteArray, QByteArray>> users; // lower-case name -> attribute -> value
    QMap<QByteArray, int> nicknameCounts;
    QSet<QByteArray> highlighted;
    QSet<QByteArray> speechList;
    QList<std::pair<QByteArray, bool>> added; // name, isEnter
    QList<std::pair<QByteArray, QByteArray>> properNames;

    void Add(const QByteArray& name, QMap<QByteArray, QByteArray> attributes = {})
    {
        users[name.toLower()] = attributes;
    }
    bool IsRoomUser(QByteArrayView name) const override { return users.contains(name.toByteArray().toLower()); }
    QByteArray GetUserAttribute(QByteArrayView name, QByteArrayView attribute) const override
    {
        return users.value(name.toByteArray().toLower()).value(attribute.toByteArray());
    }
    std::optional<int> NicknameCount(QByteArrayView nick) const override
    {
        const auto it = nicknameCounts.find(nick.toByteArray());
        return it == nicknameCounts.end() ? std::nullopt : std::optional<int>(*it);
    }
    bool IsHighlighted(QByteArrayView name) const override
    {
        return highlighted.contains(name.toByteArray().toLower());
    }
    bool IsSpeechListed(QByteArrayView name) const override
    {
        return speechList.contains(name.toByteArray().toLower());
    }
    void AddUserName(const QByteArray& name, bool isEnter, const QByteArray& nick) override
    {
        added.append({name, isEnter});
        if (!IsRoomUser(name))
            Add(name,
                nick.isEmpty() ? QMap<QByteArray, QByteArray>{} : QMap<QByteArray, QByteArray>{{"NickName", nick}});
    }
    void SetProperName(const QByteArray& name, const QByteArray& proper) override
    {
        properNames.append({name, proper});
        users[name.toLower()]["ProperName"] = proper;
    }
};

class RecordingHooks : public AvatarDisplay,
                       public LinkRecorder,
                       public SoundPlayer,
                       public SpeechOutput,
                       public FileOfferHandler {
public:
    QList<QByteArray> avatars, smileysAsked, links, sounds;
    QList<std::pair<QByteArray, QByteArray>> spoken, offers;
    QMap<QByteArray, QByteArray> smileyPictures;

    void DisplayAvatar(const QByteArray& code) override { avatars.append(code); }
    QByteArray SmileyPicture(const QByteArray& name) override
    {
        smileysAsked.append(name);
        return smileyPictures.value(name);
    }
    void AddWebLink(const QByteArray& link) override { links.append(link); }
    void APIPlaySound(const QByteArray& name, bool isParsed) override { sounds.append(name); }
    void MSAgentSpeak(const QByteArray& text, const QByteArray& sender, bool) override
    {
        spoken.append({sender, text});
    }
    void FileOfferReceived(const QByteArray& sender, const QByteArray& data) override { offers.append({sender, data}); }
};

// A client on a fresh profile, with the recording fakes plugged into its display pipeline.
class DisplayFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const ProfilePaths paths = ProfilePaths::ForProfile(dir.path());
        QDir().mkpath(paths.configDir);
        client = std::make_unique<VovuClient>(paths, prompter, secrets);
        client->Context().Settings().Rename(paths.ConfigFile(QStringLiteral("vchat.ini")));
        Session().Kind = ProtocolKind::Ycht;
        Session().Alias = "Me";
        Pipeline().SetRoomUsers(&users);
        Pipeline().SetAvatars(&hooks);
        Pipeline().SetLinks(&hooks);
        Pipeline().SetSounds(&hooks);
        Pipeline().SetSpeech(&hooks);
        Pipeline().SetFileOffers(&hooks);
    }

    DisplayPipeline& Pipeline() { return client->Display(); }
    ChatView& Main() { return client->Display().MainView(); }
    VovuSession& Session() { return client->Context().Session(); }
    void Set(const SettingKey& key, const QByteArray& value) { client->Context().Settings().Write(key, value); }
    // A colour key is read straight from the file, then loaded into the pipeline.
    void SetColor(const SettingKey& key, ColorNumber c)
    {
        EXPECT_TRUE(WriteIniValue(key.section, key.key, QByteArray::number(c),
            client->Context().Paths().ConfigFile(QStringLiteral("vchat.ini"))));
        Pipeline().LoadSettings();
    }
    std::string Hex(ColorNumber c) const { return ColorToHex(c).toStdString(); }
    std::string WindowText() const { return Hex(client->Display().Colors().windowText); }

    QTemporaryDir dir;
    RecordingPrompter prompter;
    MemorySecretStore secrets;
    FakeRoomUsers users;
    RecordingHooks hooks;
    std::unique_ptr<VovuClient> client;
};
