// Automatic ignoring of a user whose lines flood the room.
#include "UsersTestSupport.h"

#include <gtest/gtest.h>

namespace {

// One room line: its sender and when it arrives, in seconds from the start of the case.
struct Line {
    QByteArray sender;
    double at; // seconds
};

// One flood scenario, named by what. The settings are kept as raw text so that values like "Any"
// or "lots" can be tried. ignoredAfter leaves out "pest", which starts out ignored; shownLines are
// the lines the view is expected to hold.
struct FloodCase {
    const char* what;
    QByteArray lineRepeat;
    QByteArray timeout;
    QList<Line> lines;
    QByteArray dropped; // one letter per line: x dropped, . shown
    QByteArrayList ignoredAfter;
    QByteArrayList shownLines;
};

// Lets gtest print a case by its description when it fails.
void PrintTo(const FloodCase& c, std::ostream* os)
{
    *os << c.what;
}

// count lines from sender spaced every seconds apart, starting at from; Burst("bob", 5, 2) gives
// times 0, 2, 4, 6 and 8.
QList<Line> Burst(const QByteArray& sender, int count, double every, double from = 0)
{
    QList<Line> lines;
    for (int i = 0; i < count; ++i)
        lines.append({sender, from + i * every});
    return lines;
}

class Flood : public ::testing::TestWithParam<FloodCase> { };

TEST_P(Flood, DropsTheLinesThatFlood)
{
    const FloodCase& c = GetParam();
    UsersFixture f;
    f.WriteVchat(Setting::AutoIgnore, "1");
    f.WriteVchat(Setting::LineRepeat, c.lineRepeat);
    f.WriteVchat(Setting::AutoIgnoreTimeout, c.timeout);
    f.users.LoadSettings();
    f.users.PopulateUserList(QByteArray("bob\x01"
                                        "amy\x01"
                                        "trusted\x01"
                                        "me\x01"
                                        "pest"));
    // "trusted" is made never-ignored and "pest" ignored before any line arrives.
    f.users.Ignore().SetIgnoreState("trusted", UserIgnore::kNeverIgnored, false, true);
    f.users.Ignore().SetIgnoreState("pest", UserIgnore::kIgnored, false, true);

    const qint64 start = f.now;
    QByteArray dropped;
    for (const Line& line : c.lines) {
        // Each line's time is set on the fixture's clock in milliseconds from the case's start.
        f.now = start + qint64(line.at * 1000);
        // A true result means the line is dropped.
        dropped += f.users.Flood().CheckAutoIgnore(line.sender) ? 'x' : '.';
    }
    EXPECT_EQ(dropped, c.dropped);
    QByteArrayList ignored = f.users.Ignore().Names(UserIgnore::kIgnored);
    ignored.removeOne("pest");
    EXPECT_EQ(ignored, c.ignoredAfter);
    EXPECT_EQ(f.ViewLines(), c.shownLines);
}

INSTANTIATE_TEST_SUITE_P(Cases, Flood,
    ::testing::Values(
        FloodCase{"five lines in ten seconds", "5", "10", Burst("bob", 5, 2), "....x", {"bob"}, {"bob autoignored"}},
        FloodCase{"four lines", "5", "10", Burst("bob", 4, 1), "....", {}, {}},
        FloodCase{"exactly the time limit", "5", "10", Burst("bob", 5, 2.5), "....x", {"bob"}, {"bob autoignored"}},
        FloodCase{"a little over the limit", "5", "10", Burst("bob", 5, 2.501), ".....", {}, {}},
        FloodCase{"someone else in between", "5", "10",
            Burst("bob", 3, 1) + Burst("amy", 1, 1, 3) + Burst("bob", 4, 1, 4), "........", {}, {}},
        FloodCase{"the count starts again after the other line", "5", "10",
            Burst("bob", 3, 1) + Burst("amy", 1, 1, 3) + Burst("bob", 5, 1, 4), "........x", {"bob"},
            {"bob autoignored"}},
        FloodCase{"no time limit with Any", "5", "Any", Burst("bob", 5, 3600), "....x", {"bob"}, {"bob autoignored"}},
        FloodCase{"no time limit with 0", "5", "0", Burst("bob", 5, 3600), "....x", {"bob"}, {"bob autoignored"}},
        FloodCase{"a slow repeat over the limit", "5", "10", Burst("bob", 8, 3), "........", {}, {}},
        FloodCase{"never ignored", "5", "10", Burst("trusted", 8, 0.1), "........", {}, {}},
        FloodCase{"own lines", "5", "10", Burst("ME", 8, 0.1), "........", {}, {}},
        FloodCase{"already ignored", "5", "10", Burst("pest", 2, 0.1), "xx", {}, {}},
        FloodCase{"the window starts empty after an ignore", "2", "10", Burst("bob", 2, 1) + Burst("amy", 2, 1, 2),
            ".x.x", {"bob", "amy"}, {"bob autoignored", "amy autoignored"}},
        FloodCase{"a sender outside the room floods on", "3", "10", Burst("ghost", 4, 1), "..xx", {},
            {"ghost autoignored", "ghost autoignored"}},
        FloodCase{"one line is held to two", "1", "10", Burst("bob", 2, 1), ".x", {"bob"}, {"bob autoignored"}},
        FloodCase{"a count that is no number is five", "lots", "10", Burst("bob", 5, 1), "....x", {"bob"},
            {"bob autoignored"}}),
    [](const auto& info) {
        // gtest test names may not hold spaces, so each becomes an underscore.
        QByteArray name = info.param.what;
        name.replace(' ', '_');
        return name.toStdString();
    });

// With nothing configured the check is off, with 5 lines and 10 seconds as defaults, so ten lines
// pass.
TEST(AutoIgnore, OffByDefaultAndForEmptyNames)
{
    UsersFixture f;
    f.users.AddUserName("bob");
    EXPECT_FALSE(f.users.Flood().IsOn());
    EXPECT_EQ(f.users.Flood().LineRepeat(), 5);
    EXPECT_EQ(f.users.Flood().TimeoutSeconds(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(f.users.Flood().CheckAutoIgnore("bob"));

    f.WriteVchat(Setting::AutoIgnore, "1");
    f.users.LoadSettings();
    // Once it is turned on, an empty sender name is still never flagged and nothing is written to
    // the view.
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(f.users.Flood().CheckAutoIgnore(""));
    EXPECT_TRUE(f.ViewLines().isEmpty());
}

} // namespace
