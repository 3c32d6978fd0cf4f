// Reading a profile page: a page of our own in the layout the reader relies on, the cleaning of
// field text, the link fields, and pages that are broken or hostile.
#include "people/ProfilePage.h"

#include <gtest/gtest.h>

namespace {

// Each field label is followed by its value wrapped in font, bold, italic or entity markup. An img
// gives the picture and anchors give the email, home page and cool links. "Cool Link 2" has a
// "<br>" before its text and no anchor start, and there is no "Cool Link 3".
const QByteArray kPage = "<html><body><table>"
                         "<tr><td>Last Updated: Mar 3, 2026<br></td></tr>"
                         "<tr><td><font face=arial>Yahoo! ID:</font><b>anna_b</b></font></td></tr>"
                         "<tr><td><font face=arial>Real Name:</font>Anna &amp; Bea</font></td></tr>"
                         "<tr><td><font>Location:</font>  Lisbon&nbsp;PT\r\n</font></td></tr>"
                         "<tr><td><font>Age:</font>33</font></td></tr>"
                         "<tr><td><font>Marital Status:</font>Single</font></td></tr>"
                         "<tr><td><font>Gender:</font>Female</font></td></tr>"
                         "<tr><td><font>Occupation:</font><i>Sailor</i></font>"
                         "<img src=http://pics.example/anna.jpg width=96></td></tr>"
                         "<tr><td>Hobbies: knots, &quot;maps&quot; <script>x</script><br></td></tr>"
                         "<tr><td>Latest News: back in port</td></tr>"
                         "<tr><td>Favorite Quote: Fair winds. Links</td></tr>"
                         "<tr><td>My Email: <a href=mailto:anna@example.org>anna@example.org</a></td></tr>"
                         "<tr><td>Home Page: <a href=http://anna.example/>anna.example</a></td></tr>"
                         "<tr><td>Cool Link 1: <a href=\"https://sea.example/\">the sea</a></td></tr>"
                         "<tr><td>Cool Link 2: <br>none</a></td></tr>"
                         "</table></body></html>";

TEST(ProfilePage, FieldsOfAPage)
{
    const ProfilePage p = ParseProfilePage(kPage);
    EXPECT_TRUE(p.complete);
    EXPECT_EQ(p.picture, "http://pics.example/anna.jpg");
    EXPECT_EQ(p.lastUpdated, "Mar 3, 2026");
    EXPECT_EQ(p.yahooId, "anna_b");
    // &amp;, &nbsp; and &quot; are decoded, and the spaces and "\r\n" around a value are trimmed.
    EXPECT_EQ(p.realName, "Anna & Bea");
    EXPECT_EQ(p.location, "Lisbon PT");
    EXPECT_EQ(p.age, "33");
    EXPECT_EQ(p.maritalStatus, "Single");
    EXPECT_EQ(p.gender, "Female");
    EXPECT_EQ(p.occupation, "Sailor");
    EXPECT_EQ(p.hobbies, "knots, \"maps\" <script>x</script>"); // kept as text, never run or rendered
    EXPECT_EQ(p.latestNews, "back in port");
    // The quote keeps the ": " after its label and stops before the trailing word "Links".
    EXPECT_EQ(p.quote, ": Fair winds.");
    EXPECT_EQ(p.emailLink, (ProfileLink{"anna@example.org", "mailto:anna@example.org"}));
    EXPECT_EQ(p.homePage, (ProfileLink{"anna.example", "http://anna.example/"}));
    // coolLinks always holds three entries, with empty links filling any slot that is refused or
    // absent.
    ASSERT_EQ(p.coolLinks.size(), 3);
    EXPECT_EQ(p.coolLinks[0], (ProfileLink{"the sea", "https://sea.example/"}));
    EXPECT_EQ(p.coolLinks[1], ProfileLink{}); // refused by its "<br>"
    EXPECT_EQ(p.coolLinks[2], ProfileLink{}); // missing
}

// "Private" in place of an address leaves both the email and the link caption empty, yet the page
// still counts as complete.
TEST(ProfilePage, PrivateEmailIsEmpty)
{
    const ProfilePage p = ParseProfilePage("Occupation: x My Email <i>Private</i></a>");
    EXPECT_TRUE(p.complete);
    EXPECT_EQ(p.email, "");
    EXPECT_TRUE(p.emailLink.caption.isEmpty());
}

// The rows show that td, b and font tags are removed even with attributes, and "</font>" becomes a
// space. Anchors are kept and outer whitespace is trimmed. Entities are decoded once, so
// "&amp;amp;" becomes "&amp;". A tag with no closing ">" stays as text.
TEST(ProfilePage, CleaningTable)
{
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"<td><b>bold</b></td>", "bold"},
        {"a</font>b", "a b"},
        {"<font color=red>x</font>", "x"},
        {"<td width=3>cell", "cell"},
        {"<a href=x>kept</a>", "<a href=x>kept</a>"},
        {"  \r\n text \r\n  ", "text"},
        {"&amp;amp;", "&amp;"},
        {"<font unclosed", "<font unclosed"},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(CleanProfileHtml(in), out) << in.constData();
}

TEST(ProfilePage, BrokenAndHostilePages)
{
    EXPECT_FALSE(ParseProfilePage("<html>no such user</html>").complete);
    EXPECT_FALSE(ParseProfilePage({}).complete);
    EXPECT_EQ(ParseProfilePage({}).coolLinks, QList<ProfileLink>(3));     // a window shows three empty links
    // After the start marker nothing is left, so the end marker is not found and the field is
    // empty.
    EXPECT_EQ(ProfileField("Age:</font>", "Age:</font>", "</font>"), ""); // no end marker
    // An anchor with no closing ">" still yields its address with an empty caption; plain text
    // yields no address.
    EXPECT_EQ(ProfileLinkOf("<a href=only-address"), (ProfileLink{"", "only-address"}));
    EXPECT_EQ(ProfileLinkOf("caption only").address, "");
    // A page of every byte value and a huge one read without trouble.
    QByteArray bytes;
    // Every byte value from 0 to 255, NUL included, comes before the labels, so the search scans
    // past them.
    for (int i = 0; i < 256; ++i)
        bytes += char(i);
    // A field of a million "<" and one ">" is cleaned in one pass.
    const ProfilePage p =
        ParseProfilePage(bytes + "Occupation:" + bytes + "Hobbies:" + QByteArray(1 << 20, '<') + "<br>");
    EXPECT_TRUE(p.complete);
    // All 1,048,576 "<" survive as text: the only ">" belongs to the "<br>" that ends the field.
    EXPECT_EQ(p.hobbies.size(), 1 << 20);
    EXPECT_TRUE(IsAdultProfileWall("<a>Enter Adult Profiles</a>"));
    // The gate is detected by its text, and an ordinary profile page is not taken for it.
    EXPECT_FALSE(IsAdultProfileWall(kPage));
}

} // namespace
