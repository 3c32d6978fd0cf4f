// The room user table and the list model: arrivals, departures, whole rooms, attributes,
// nicknames, activity and tooltips.
#include "UsersTestSupport.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using Model = UserListModel;

// Tests RoomUserList, the set of users in the current room, together with the UserListModel that
// shows them. Shown and Rows reduce the model to key, text and icon triples so whole tables can be
// compared in row order. Arrivals through AddUserName and whole rooms through PopulateUserList
// must keep the model sorted and keyed by the trimmed, lower-cased name. The icon comes from the
// webcam mark, the ignore table and the own alias. Later tests cover nickname counts, attribute
// storage and forwarding, column sorting under persistent indexes, idle styling driven by the
// fixture clock, tooltip and display text, highlights, following, and access through
// RoomUserDirectory.
struct Shown {
    QByteArray key;
    QByteArray text;
    int icon;
    bool operator==(const Shown&) const = default;
};

// Prints a row as {key, "text", icon} so a mismatch between row vectors is readable.
void PrintTo(const Shown& s, std::ostream* os)
{
    *os << '{' << s.key.toStdString() << ", \"" << s.text.toStdString() << "\", " << s.icon << '}';
}

// Copies the rows in model order, so a comparison also checks the sort order.
std::vector<Shown> Rows(const Model& model)
{
    std::vector<Shown> rows;
    for (int i = 0; i < model.rowCount(); ++i)
        rows.push_back({model.At(i).key, model.At(i).text, model.At(i).icon});
    return rows;
}

// When added is false, AddUserName must reject the name and row is not checked.
struct ArrivalCase {
    const char* what;
    QByteArray name;
    bool added;
    Shown row;
};

void PrintTo(const ArrivalCase& c, std::ostream* os)
{
    *os << c.what;
}

class Arrival : public ::testing::TestWithParam<ArrivalCase> { };

TEST_P(Arrival, AddsOneRowWithItsIcon)
{
    const ArrivalCase& c = GetParam();
    UsersFixture f;
    // One ignored entry and one never-ignored entry let the rows check both icons that come from
    // the table.
    f.client.Context().IgnoreTable().Add("ignored", qint64(1));
    f.client.Context().IgnoreTable().Add("trusted", qint64(-1));
    EXPECT_EQ(f.users.AddUserName(c.name), c.added);
    if (!c.added) {
        EXPECT_EQ(f.users.Model().rowCount(), 0);
        return;
    }
    ASSERT_EQ(f.users.Model().rowCount(), 1);
    EXPECT_EQ(Rows(f.users.Model()).front(), c.row);
    EXPECT_TRUE(f.users.IsRoomUser(c.row.key));
    EXPECT_EQ(f.users.GetUserAttribute(c.row.key, "listkey"), c.row.key);
    // Arrival stamps LastMessage with the fixture clock, written as a number.
    EXPECT_EQ(f.users.GetUserAttribute(c.row.key, "LastMessage"), QByteArray::number(f.now));
    // WasShown is checked with the name as displayed. A rejected repeat arrival (next test) leaves
    // it unset for its own spelling.
    EXPECT_TRUE(f.users.WasShown(c.row.text));
}

// The key is the trimmed name in lower case, and the text keeps the original case. Anything from
// the \x02 mark on is dropped and sets the webcam icon. Only one trailing LF is removed, so
// "Bob\n\n" keeps one LF in both key and text. Empty and all-blank names add nobody.
INSTANTIATE_TEST_SUITE_P(Names, Arrival,
    ::testing::Values(ArrivalCase{"plain", "Bob", true, {"bob", "Bob", Model::IconNormal}},
        ArrivalCase{"blanks trimmed", "  Bob  ", true, {"bob", "Bob", Model::IconNormal}},
        ArrivalCase{"webcam suffix",
            "Bob\x02"
            "1",
            true, {"bob", "Bob", Model::IconWebcam}},
        ArrivalCase{"bare webcam mark", "Bob\x02", true, {"bob", "Bob", Model::IconWebcam}},
        ArrivalCase{"one LF dropped", "Bob\n", true, {"bob", "Bob", Model::IconNormal}},
        ArrivalCase{"only one LF dropped", "Bob\n\n", true, {"bob\n", "Bob\n", Model::IconNormal}},
        ArrivalCase{"ignored user", "IGNORED", true, {"ignored", "IGNORED", Model::IconIgnored}},
        ArrivalCase{"never ignored user", "Trusted", true, {"trusted", "Trusted", Model::IconNormal}},
        ArrivalCase{"own alias has no icon", "ME", true, {"me", "ME", Model::NoIcon}},
        ArrivalCase{"empty entry is nobody", "", false, {}}, ArrivalCase{"blanks are nobody", "   ", false, {}}),
    [](const auto& info) {
        QByteArray name = info.param.what;
        name.replace(' ', '_');
        return name.toStdString();
    });

TEST(RoomUserList, ASecondArrivalOfTheSameUserChangesNothing)
{
    UsersFixture f;
    EXPECT_TRUE(f.users.AddUserName("Bob"));
    // The repeat arrival returns false and its nickname is discarded, so nick is never counted and
    // the row keeps its first spelling.
    EXPECT_FALSE(f.users.AddUserName("BOB", "nick"));
    EXPECT_EQ(f.users.Count(), 1);
    EXPECT_FALSE(f.users.NicknameCount("nick"));
    EXPECT_FALSE(f.users.WasShown("BOB"));
}

TEST(RoomUserList, NicknameCountsFollowArrivalsDeparturesAndLateNicknames)
{
    UsersFixture f;
    f.users.AddUserName("a", "Star");
    f.users.AddUserName("b", "Star");
    f.users.AddUserName("c");
    EXPECT_EQ(f.users.NicknameCount("Star"), 2);
    // Both user keys and attribute names match without case, so A and NickName find the nickname
    // given on arrival.
    EXPECT_EQ(f.users.GetUserAttribute("A", "NickName"), "Star");

    // A nickname the messenger service gives after arrival counts too.
    f.users.SetUserAttribute("c", "Nickname", "Star");
    EXPECT_EQ(f.users.NicknameCount("Star"), 3);
    // Changing a nickname moves the user's count from the old nickname to the new one.
    f.users.SetUserAttribute("c", "Nickname", "Moon");
    EXPECT_EQ(f.users.NicknameCount("Star"), 2);
    EXPECT_EQ(f.users.NicknameCount("Moon"), 1);

    f.users.RemoveUserFromRoom("A");
    EXPECT_EQ(f.users.NicknameCount("Star"), 1);
    f.users.RemoveUserFromRoom("b");
    // A count that has dropped to zero reads as false.
    EXPECT_FALSE(f.users.NicknameCount("Star"));
    f.users.RemoveUserFromRoom("c");
    EXPECT_FALSE(f.users.NicknameCount("Moon"));
    // Removing someone who is not in the room changes nothing.
    f.users.RemoveUserFromRoom("nobody");
    EXPECT_EQ(f.users.Model().rowCount(), 0);
    EXPECT_EQ(f.users.Count(), 0);
}

TEST(RoomUserList, TheNameCellShowsTheNicknameOnlyWithNicknamesOn)
{
    UsersFixture f;
    f.users.AddUserName("a", "Star");
    // The setting is applied only when a row's text is built. So a, added earlier, keeps its plain
    // text while b shows "b (Star)".
    f.client.Context().Settings().Write(Setting::Nicknames, "1");
    f.users.AddUserName("b", "Star");
    f.users.AddUserName("c");
    EXPECT_EQ(Rows(f.users.Model()),
        (std::vector<Shown>{
            {"a", "a", Model::IconNormal}, {"b", "b (Star)", Model::IconNormal}, {"c", "c", Model::IconNormal}}));
    // A nickname set later rebuilds the text of the existing row.
    f.users.SetUserAttribute("c", "nickname", "Moon");
    EXPECT_EQ(f.users.Model().Find("c")->text, "c (Moon)");
}

TEST(RoomUserList, AttributesCompareWithoutCaseAndOnlyForRoomUsers)
{
    UsersFixture f;
    f.users.AddUserName("Bob\x02");
    // The \x02 mark given on arrival is stored as the WebCam attribute with the value 1.
    EXPECT_EQ(f.users.GetUserAttribute("bob", "WebCam"), "1");
    f.users.SetUserAttribute("BOB", "location", "Paris");
    f.users.SetUserAttribute("bob", "Location", "Rome");
    EXPECT_EQ(f.users.GetUserAttribute("Bob", "LOCATION"), "Rome");
    // An attribute that was never set reads as empty.
    EXPECT_EQ(f.users.GetUserAttribute("bob", "ProperName"), "");
    // Setting an attribute on someone outside the room stores nothing and does not add them.
    f.users.SetUserAttribute("ghost", "location", "Oslo");
    EXPECT_FALSE(f.users.IsRoomUser("ghost"));
    EXPECT_EQ(f.users.GetUserAttribute("ghost", "location"), "");
}

TEST(RoomUserList, CapabilitiesGoToTheWebcamMarkFirstOnYahooServersOnly)
{
    // Each server kind gets a fresh fixture.
    for (const QByteArray kind : {"YMSG", "YCHT", "VCHT", "iVovu"}) {
        UsersFixture f(kind);
        f.users.AddUserName("Bob");
        f.users.SetUserAttribute("Bob", "Capabilities", "1104");
        f.users.SetUserAttribute("ghost", "capabilities", "1104");
        const bool yahoo = kind == "YMSG" || kind == "YCHT";
        // Only YMSG and YCHT pass Capabilities on as a call carrying the value and the lower-cased
        // key, and only for a room user. Every kind stores the attribute.
        EXPECT_EQ(f.actions.calls, yahoo ? QByteArrayList{"Capabilities 1104 bob"} : QByteArrayList{}) << kind.data();
        EXPECT_EQ(f.users.GetUserAttribute("bob", "capabilities"), "1104");
    }
}

TEST(RoomUserList, ProperNameGoesIntoTheNameCell)
{
    UsersFixture f;
    f.users.AddUserName("bobby");
    // The proper name becomes the row text, and it can be set through a name in any case.
    f.users.SetProperName("BOBBY", "BoBbY");
    EXPECT_EQ(f.users.GetUserAttribute("bobby", "ProperName"), "BoBbY");
    EXPECT_EQ(f.users.Model().Find("bobby")->text, "BoBbY");
}

struct PopulateCase {
    QByteArray kind;
    QByteArray data;
    std::vector<Shown> rows;
};

TEST(RoomUserList, PopulateSplitsByServerTypeAndReplacesTheRoom)
{
    // YCHT entries are split on \x01 and honour the webcam mark. VCHT and YMSG split on commas,
    // and YMSG skips the empty field. On iVovu this data yields no rows, yet the earlier room is
    // still cleared.
    const PopulateCase cases[] = {
        {"YCHT",
            "zed\x01"
            "Amy\x02"
            "cam\x01"
            "me\x01",
            {{"amy", "Amy", 14}, {"me", "me", 0}, {"zed", "zed", 13}}},
        {"VCHT", "zed,Amy", {{"amy", "Amy", 13}, {"zed", "zed", 13}}},
        {"YMSG", "zed,,Amy", {{"amy", "Amy", 13}, {"zed", "zed", 13}}},
        {"iVovu", "zed,Amy", {}},
    };
    for (const PopulateCase& c : cases) {
        UsersFixture f(c.kind);
        // The earlier user and its nickname must both be gone once the room is replaced.
        f.users.AddUserName("old", "Nick");
        f.users.PopulateUserList(c.data);
        EXPECT_EQ(Rows(f.users.Model()), c.rows) << c.kind.data();
        EXPECT_EQ(f.users.Count(), qsizetype(c.rows.size())) << c.kind.data();
        EXPECT_FALSE(f.users.IsRoomUser("old"));
        EXPECT_FALSE(f.users.WasShown("old"));
        // The counts start again with the room, so a departed nickname cannot linger.
        EXPECT_FALSE(f.users.NicknameCount("Nick")) << c.kind.data();
    }
}

TEST(RoomUserList, TenThousandUsersArriveInOneResetSorted)
{
    UsersFixture f;
    QByteArrayList names;
    // The names are built in descending order, so the model has to sort them itself.
    for (int i = 9999; i >= 0; --i)
        names.append("User" + QByteArray::number(i));
    QSignalSpy resets(&f.users.Model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&f.users.Model(), &QAbstractItemModel::rowsInserted);
    f.users.PopulateUserList(names.join('\x01'));
    // A whole room arrives as one model reset with no row inserts.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(inserts.count(), 0);
    const Model& model = f.users.Model();
    ASSERT_EQ(model.rowCount(), 10000);
    for (int i = 1; i < model.rowCount(); ++i)
        ASSERT_LT(model.At(i - 1).key, model.At(i).key) << i;
    // Keys sort bytewise: no key extends "user4999", so "user5" comes right after it, because '4'
    // sorts before '5' at the fifth byte.
    EXPECT_EQ(model.RowOf("user5"), model.RowOf("user4999") + 1);

    // A later arrival goes straight to its place.
    f.users.AddUserName("User49995");
    ASSERT_EQ(inserts.count(), 1);
    EXPECT_EQ(inserts.front().at(1).toInt(), model.RowOf("user49995"));
    EXPECT_EQ(model.RowOf("user49995"), model.RowOf("user4999") + 1);
    // Removing user0 moves user1 to the top. With one user added and one removed, the count stays
    // at 10000.
    f.users.RemoveUserFromRoom("user0");
    EXPECT_EQ(model.RowOf("user1"), 0);
    EXPECT_EQ(model.rowCount(), 10000);
}

TEST(RoomUserList, SortingByEitherColumnKeepsSelectionsOnTheirUser)
{
    UsersFixture f;
    f.client.Context().IgnoreTable().Add("carl", qint64(1));
    f.users.PopulateUserList(QByteArray("bob\x01"
                                        "amy\x02\x01"
                                        "carl\x01"
                                        "dan"));
    Model& model = f.users.Model();
    // The persistent index on carl must follow carl's row through both sorts.
    const QPersistentModelIndex held = model.index(model.RowOf("carl"), Model::NameColumn);

    model.sort(Model::NameColumn, Qt::DescendingOrder);
    EXPECT_EQ(Rows(model).front().key, "dan");
    EXPECT_EQ(held.data(Model::KeyRole).toByteArray(), "carl");

    // Ascending icon order puts the ignored carl first, then the normal icons (bob, dan), then
    // amy's webcam icon. Within each icon, rows are in name order.
    model.sort(Model::IconColumn, Qt::AscendingOrder);
    std::vector<QByteArray> keys;
    for (const Shown& s : Rows(model))
        keys.push_back(s.key);
    EXPECT_EQ(keys, (std::vector<QByteArray>{"carl", "bob", "dan", "amy"}));
    EXPECT_EQ(held.row(), 0);
    // A new arrival is placed by the current icon sort: cy falls among the normal icons between
    // bob and dan, at row 2.
    f.users.AddUserName("cy");
    EXPECT_EQ(model.RowOf("cy"), 2);
}

TEST(RoomUserList, ActiveNamesAreBoldInTheirColourAndIdleOnesPlain)
{
    UsersFixture f;
    const DisplayColors& colours = f.client.Display().Colors();
    f.users.PopulateUserList(QByteArray("bob\x01"
                                        "me"));
    Model& model = f.users.Model();
    // Returns the name-column index of a user's current row.
    const auto cell = [&model](const char* key) { return model.index(model.RowOf(key), Model::NameColumn); };
    EXPECT_TRUE(cell("bob").data(Model::BoldRole).toBool());
    EXPECT_EQ(cell("bob").data(Qt::ForegroundRole).value<QColor>(), ToQColor(colours.userName));
    EXPECT_EQ(cell("me").data(Qt::ForegroundRole).value<QColor>(), ToQColor(colours.myUserName));

    // Advance moves the fixture clock by seconds.
    f.Advance(30);
    // Refreshing the own user's activity here keeps it active while bob's time runs out.
    f.users.MarkUserActive("ME");
    // bob's last message is now 59.999 seconds old and still counts as active. The further 0.001
    // reaches 60 seconds and clears both bold and colour.
    f.Advance(29.999);
    f.users.ResetIdleNames();
    EXPECT_TRUE(cell("bob").data(Model::BoldRole).toBool());

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    f.Advance(0.001);
    f.users.ResetIdleNames();
    EXPECT_FALSE(cell("bob").data(Model::BoldRole).toBool());
    EXPECT_FALSE(cell("bob").data(Qt::ForegroundRole).isValid());
    EXPECT_TRUE(cell("me").data(Model::BoldRole).toBool());
    // Exactly one dataChanged is emitted when the idle name is reset.
    EXPECT_EQ(changed.count(), 1);

    f.users.MarkUserActive("Bob");
    EXPECT_TRUE(cell("bob").data(Model::BoldRole).toBool());
    EXPECT_EQ(f.users.GetUserAttribute("bob", "LastMessage"), QByteArray::number(f.now));
    // Activity from someone outside the room does not add them.
    f.users.MarkUserActive("stranger");
    EXPECT_FALSE(f.users.IsRoomUser("stranger"));
}

TEST(RoomUserList, TooltipTexts)
{
    struct Case {
        qint64 idleMs;
        QByteArray location;
        QByteArray text;
    };
    // Up to 60999 ms the idle time is whole seconds, with the fraction dropped. From 61000 ms it
    // is minutes to two decimals, e.g. 61000 / 60000 = 1.0167 is shown as 1.02. A location adds a
    // Location line.
    const Case cases[] = {
        {0, "", "Bob\r\n Idle: 0 secs."},
        {59'999, "", "Bob\r\n Idle: 59 secs."},
        {60'999, "", "Bob\r\n Idle: 60 secs."},
        {61'000, "", "Bob\r\n Idle: 1.02 mins."},
        {90'000, "Paris", "Bob\r\n Idle: 1.50 mins.\r\nLocation:Paris"},
        {3'600'000, "", "Bob\r\n Idle: 60.00 mins."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoomUserList::TooltipText("Bob", c.idleMs, c.location), c.text) << c.idleMs;

    UsersFixture f;
    f.users.AddUserName("Bob");
    f.users.SetUserAttribute("bob", "location", "Paris");
    f.Advance(90);
    const QModelIndex cell = f.users.Model().index(0, Model::NameColumn);
    // The model's tooltip uses LF where TooltipText uses CRLF.
    EXPECT_EQ(cell.data(Qt::ToolTipRole).toString(), QStringLiteral("Bob\n Idle: 1.50 mins.\nLocation:Paris"));
    // The box before the name says what a click does.
    const QModelIndex box = f.users.Model().index(0, Model::IconColumn);
    EXPECT_EQ(box.data(Qt::ToolTipRole).toString(), QStringLiteral("Click to ignore"));
    // The click ignores the user, and the box tooltip then offers to stop.
    f.users.IconClicked(box.data(Model::KeyRole).toByteArray());
    EXPECT_EQ(f.users.Model().index(0, Model::IconColumn).data(Qt::ToolTipRole).toString(),
        QStringLiteral("Ignored: click to stop ignoring"));
}

TEST(RoomUserList, NamesWithControlBytesOrGreatLengthShowSafely)
{
    // Control bytes are shown as Unicode control pictures: 0x01 as U+2401, ESC as U+241B and DEL
    // as U+2421.
    EXPECT_EQ(Model::ShownText("a\x01"
                               "b\x1b\x7f"),
        QStringLiteral(u"a\u2401b\u241b\u2421"));
    // A lone 0xE9 byte is displayed as é.
    EXPECT_EQ(Model::ShownText("caf\xe9"), QStringLiteral(u"caf\u00e9"));
    const QString cut = Model::ShownText(QByteArray(100'000, 'x'));
    // Text longer than kMaxShownLength is cut to that length plus one ellipsis character.
    EXPECT_EQ(cut.size(), Model::kMaxShownLength + 1);
    EXPECT_EQ(cut.back(), QChar(0x2026));

    // The key keeps every byte, so the sender of later packets still finds the row.
    UsersFixture f;
    const QByteArray longName = QByteArray(5000, 'y') + "\x01";
    // The long name is followed by an empty entry, which adds nobody, and then an escape-sequence
    // name, which keys in lower case with its bytes kept.
    f.users.PopulateUserList(longName +
        "\x01"
        "\x1b[1mX");
    EXPECT_TRUE(f.users.IsRoomUser(QByteArray(5000, 'y')));
    EXPECT_TRUE(f.users.IsRoomUser("\x1b[1mx"));
}

TEST(RoomUserList, HighlightsSpeechListAndFollowing)
{
    UsersFixture f;
    f.users.SetHighlight("Bob", true);
    EXPECT_TRUE(f.users.IsHighlighted("Bob"));
    // Highlights match case exactly, unlike the speech list and following below.
    EXPECT_FALSE(f.users.IsHighlighted("bob"));
    f.users.SetHighlight("Bob", false);
    EXPECT_FALSE(f.users.IsHighlighted("Bob"));

    f.users.SetSpeechListed("Bob", true);
    EXPECT_TRUE(f.users.IsSpeechListed("BOB"));
    f.users.SetSpeechListed("bob", false);
    EXPECT_FALSE(f.users.IsSpeechListed("Bob"));

    // Following stores the name as given and prints a line to the view. StopFollow empties it and
    // prints a second line.
    f.users.FollowUser("Bob");
    EXPECT_EQ(f.client.Context().Session().FollowedUser, "Bob");
    EXPECT_TRUE(f.users.IsFollowed("BOB"));
    f.users.StopFollow();
    EXPECT_TRUE(f.client.Context().Session().FollowedUser.isEmpty());
    EXPECT_EQ(f.ViewLines(), (QByteArrayList{"You start following Bob", "*** You stop following anyone ***"}));
}

TEST(RoomUserList, TheDisplayPipelineFindsUsersThroughTheDirectory)
{
    UsersFixture f;
    f.users.AddUserName("Bob", "Bobcat");
    // The same object is read through its RoomUserDirectory base, as the display code sees it.
    const RoomUserDirectory& directory = f.users;
    EXPECT_TRUE(directory.IsRoomUser("BOB"));
    EXPECT_EQ(directory.NicknameCount("Bobcat"), 1);
    // An enter message passed to the display adds the user to the room, with the webcam icon from
    // the mark.
    f.client.Display().entersMsg("Amy\x02", false, "");
    EXPECT_TRUE(f.users.IsRoomUser("amy"));
    EXPECT_EQ(f.users.UserIcon("Amy"), Model::IconWebcam);
}

} // namespace
