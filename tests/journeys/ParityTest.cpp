// Every tab offers what the others do: talking and emoting, emotions, the user list with one
// entry a person, private messages both ways (logged under the correspondent), buddies that show
// online, and going away and back, seen on one's own screen and by the others.

#include "Journey.h"

#include "ui/people/BuddyWindow.h"
#include "ui/people/PmWindow.h"
#include "ui/people/PmWindows.h"

#include <QFile>
#include <QInputDialog>
#include <QTableWidget>
#include <QTextBrowser>
#include <utility>

#ifndef VOVU_NO_PROGRAMS

namespace {

using namespace journey;
using namespace Qt::StringLiterals;

// Names each instance after its tab with TabName, so a failure report says which tab broke rather
// than giving a parameter index.
std::string Name(const ::testing::TestParamInfo<Tab>& info)
{
    return TabName(info.param);
}

// The five tabs every OnEveryTab test runs on. A value added here adds one instance of each test
// below.
const auto kEveryTab = ::testing::Values(Tab::VesperServ, Tab::Ivovu, Tab::Java, Tab::Dhtml, Tab::Messenger);

// Two people on one tab in the start room.
struct Pair {
    // Members are destroyed in reverse order of declaration, so ann and bob go before their
    // profile folders and before the service they talk to.
    Service service;
    QTemporaryDir annProfile, bobProfile;
    std::unique_ptr<User> ann, bob;

    // Bob logs on and is seen in the start room before Ann logs on, so the last check proves each
    // one lists the other. It returns false at the first step that fails, and the caller then
    // prints the service output.
    bool Open(Tab tab)
    {
        if (!service.Started())
            return false;
        bob = std::make_unique<User>(service, bobProfile.path());
        bob->LogOn(tab, u"bob"_s);
        if (!bob->SeesTitle(u"Generation X:1"_s))
            return false;
        ann = std::make_unique<User>(service, annProfile.path());
        ann->LogOn(tab, u"ann"_s);
        return ann->SeesTitle(u"Generation X:1"_s) && bob->SeesUser(u"ann"_s) && ann->SeesUser(u"bob"_s);
    }
};

class OnEveryTab : public ::testing::TestWithParam<Tab> { };

// Each test builds its own Pair, so every case gets a fresh service and fresh profiles.
TEST_P(OnEveryTab, OneEntryAPersonInTheUserList)
{
    Pair p;
    ASSERT_TRUE(p.Open(GetParam())) << p.service.output.toStdString();
    // One entry a person: a duplicate row for either user would make the count 3.
    EXPECT_EQ(p.ann->UserList().size(), 2) << p.ann->Screen();
    EXPECT_TRUE(p.ann->UserList().contains(u"ann"_s)) << p.ann->Screen();
    EXPECT_TRUE(p.ann->UserList().contains(u"bob"_s)) << p.ann->Screen();
}

TEST_P(OnEveryTab, TalkEmoteAndEmotions)
{
    Pair p;
    ASSERT_TRUE(p.Open(GetParam())) << p.service.output.toStdString();
    User& ann = *p.ann;
    User& bob = *p.bob;
    ann.Type(u"hello there"_s);
    ann.Type(u"/me stretches"_s);
    ann.Type(u"/wave"_s);
    ann.Type(u"/hug bob"_s);
    // Each line is checked on both screens, because the sender must also see her own talk, emote
    // and emotions. For example "/me stretches" must show as "ann stretches" and "/wave" as "ann
    // waves to the room".
    for (const QString& seen : {u"hello there"_s, u"ann stretches"_s, u"ann waves to the room"_s, u"ann hugs bob"_s}) {
        EXPECT_TRUE(bob.SeesLine(seen)) << seen.toStdString() << "\n" << bob.Screen();
        EXPECT_TRUE(ann.SeesLine(seen)) << seen.toStdString() << "\n" << ann.Screen();
    }
    // These phrases must not appear after any of the four commands, on any tab.
    EXPECT_FALSE(ann.View().contains(u"not known"_s)) << ann.Screen();
    EXPECT_FALSE(ann.View().contains(u"not available"_s)) << ann.Screen();
}

// One person's PM window with another, once it is open.
PmWindow* PmWith(User& user, const QString& name)
{
    // Only visible windows count, and the title only has to contain the name. If none shows up
    // during the wait, nullptr is returned and the caller's ASSERT_NE stops the test.
    PmWindow* found = nullptr;
    Wait([&] {
        for (PmWindow* w : user.Chat().findChildren<PmWindow*>()) {
            if (w->isVisible() && w->windowTitle().contains(name))
                found = w;
        }
        return found != nullptr;
    });
    return found;
}

QString Transcript(PmWindow* w)
{
    // A null window gives an empty text, so the waits and failure messages below can call this
    // safely.
    return w ? w->Transcript()->toPlainText() : QString();
}

// Every log file under the user's logs folder for one correspondent or room, read as one text.
QString LogsUnder(User& user, const QString& name)
{
    QString text;
    // The layout read here is logs/<kind>/<name>/<files>: every subfolder of logs is tried as a
    // kind. Files that fail to open are skipped, and the rest are decoded with Text1252 and
    // joined.
    const QDir logs(user.client.Context().Paths().ProgramFile(u"logs"_s));
    for (const QString& kind : logs.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDir folder(logs.filePath(kind + u'/' + name));
        for (const QString& file : folder.entryList(QDir::Files)) {
            QFile f(folder.filePath(file));
            if (f.open(QIODevice::ReadOnly))
                text += Text1252::ToUnicode(f.readAll());
        }
    }
    return text;
}

TEST_P(OnEveryTab, PrivateMessagesBothWays)
{
    Pair p;
    ASSERT_TRUE(p.Open(GetParam())) << p.service.output.toStdString();
    User& ann = *p.ann;
    User& bob = *p.bob;
    // Ann opens the conversation from her side; Bob's window is looked for only after her line has
    // been sent.
    ann.Chat().StartPrivateMessage("bob");
    PmWindow* toBob = PmWith(ann, u"bob"_s);
    ASSERT_NE(toBob, nullptr) << ann.Screen();
    QTest::keyClicks(toBob->Input(), u"psst, bob"_s);
    QTest::keyClick(toBob->Input(), Qt::Key_Return);

    PmWindow* fromAnn = PmWith(bob, u"ann"_s);
    ASSERT_NE(fromAnn, nullptr) << bob.Screen();
    EXPECT_TRUE(Wait([&] { return Transcript(fromAnn).contains(u"psst, bob"_s); }))
        << Transcript(fromAnn).toStdString();
    QTest::keyClicks(fromAnn->Input(), u"hi ann"_s);
    QTest::keyClick(fromAnn->Input(), Qt::Key_Return);
    EXPECT_TRUE(Wait([&] { return Transcript(toBob).contains(u"hi ann"_s); })) << Transcript(toBob).toStdString();

    // Both sides of the conversation are kept together, under the correspondent's name.
    for (auto [user, other] : {std::pair{&ann, u"bob"_s}, std::pair{&bob, u"ann"_s}}) {
        EXPECT_TRUE(Wait([&] {
            const QString log = LogsUnder(*user, other);
            return log.contains(u"psst, bob"_s) && log.contains(u"hi ann"_s);
        })) << LogsUnder(*user, other).toStdString();
    }
    // Logs are kept under the other person's name, never one's own. For Ann, "ann" must give no
    // log text under any kind folder.
    EXPECT_EQ(LogsUnder(ann, u"ann"_s), QString());
    EXPECT_EQ(LogsUnder(bob, u"bob"_s), QString());
}

// The buddy window's row of a name: its tooltip says whether the buddy is online.
QString BuddyState(User& user, const QString& name)
{
    // Finds the first row with any cell whose text equals the name, then returns the first
    // non-empty tooltip in that row. It returns an empty string if no row matches or the matching
    // row has no tooltip.
    QTableWidget* table = user.Chat().Buddies()->Table();
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < table->columnCount(); ++column) {
            if (table->item(row, column) && table->item(row, column)->text() == name) {
                for (int c = 0; c < table->columnCount(); ++c) {
                    if (table->item(row, c) && !table->item(row, c)->toolTip().isEmpty())
                        return table->item(row, c)->toolTip();
                }
            }
        }
    }
    return {};
}

TEST_P(OnEveryTab, AddABuddyAndSeeItOnline)
{
    Pair p;
    ASSERT_TRUE(p.Open(GetParam())) << p.service.output.toStdString();
    User& ann = *p.ann;
    QAction* buddies = ann.MenuEntry(u"My Buddies"_s, u"My Buddies"_s);
    ASSERT_NE(buddies, nullptr);
    buddies->trigger();
    BuddyWindow* window = ann.Chat().Buddies();
    ASSERT_TRUE(window->isVisible());
    QPushButton* add = nullptr;
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        // The mnemonic ampersand is removed so that a label such as "&Add" still matches.
        if (button->text().remove(u'&') == u"Add"_s)
            add = button;
    }
    ASSERT_NE(add, nullptr);
    QTest::mouseClick(add, Qt::LeftButton);
    QInputDialog* ask = nullptr;
    // The question box is looked for among the buddy window's children, and the last one found is
    // used.
    ASSERT_TRUE(Wait([&] {
        const auto open = window->findChildren<QInputDialog*>();
        ask = open.isEmpty() ? nullptr : open.last();
        return ask && ask->isVisible();
    }));
    ask->setTextValue(u"bob"_s);
    ask->accept();
    // The buddy only counts as online once the tooltip of Bob's row reads exactly "Online".
    EXPECT_TRUE(Wait([&] { return BuddyState(ann, u"bob"_s) == u"Online"_s; })) << ann.Screen();
    EXPECT_FALSE(ann.View().contains(u"not available"_s)) << ann.Screen();
}

TEST_P(OnEveryTab, AwayAndBack)
{
    Pair p;
    ASSERT_TRUE(p.Open(GetParam())) << p.service.output.toStdString();
    User& ann = *p.ann;
    ann.Type(u"/away out for lunch"_s);
    // On the iVovu tab the away command gets an explanation instead of a state change. Talk still
    // reaches Bob, and nothing reports the command as unknown.
    if (GetParam() == Tab::Ivovu) {
        // The server keeps no away state: the user is told so, not sent a command it does not know.
        EXPECT_TRUE(ann.SeesLine(u"iVovu servers keep no away state"_s)) << ann.Screen();
        ann.Type(u"I am back"_s);
        EXPECT_TRUE(p.bob->SeesLine(u"I am back"_s)) << p.bob->Screen();
        EXPECT_FALSE(ann.View().contains(u"not known"_s)) << ann.Screen();
        return;
    }
    // Typing a normal line after going away ends the away state, and Ann is told so.
    EXPECT_TRUE(ann.SeesLine(u"You are away: out for lunch"_s)) << ann.Screen();
    ann.Type(u"I am back"_s);
    EXPECT_TRUE(ann.SeesLine(u"You are back."_s)) << ann.Screen();
    EXPECT_TRUE(p.bob->SeesLine(u"I am back"_s)) << p.bob->Screen();
}

// One instance per tab in kEveryTab, named by Name.
INSTANTIATE_TEST_SUITE_P(Tabs, OnEveryTab, kEveryTab, Name);

} // namespace

#endif
