// The aliases page of the preferences: "Add/Change" on the logon dialog opens it; Rename and
// Delete change the list, "yaliases.dat", the keyring and the logon dialog's alias list at once;
// "Add..." opens the window that retrieves an account's aliases.

#include "support/FakeDesktop.h"
#include "support/FakeServers.h"

#include "session/AliasBook.h"
#include "storage/IniFile.h"
#include "ui/common/Windows.h"
#include "ui/logon/AliasRetrievalDialog.h"
#include "ui/preferences/AliasesPage.h"
#include "ui/preferences/PreferenceRows.h"
#include "ui/preferences/PreferencesDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Row texts in display order, for comparing whole lists at once.
QStringList Texts(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out.append(list->item(i)->text());
    return out;
}

QStringList Texts(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out.append(box->itemText(i));
    return out;
}

// The shown name of each record in the file, in order.
QByteArrayList InFile(TestClient& t)
{
    KeyedCollection file(Qt::CaseInsensitive);
    // An unreadable file turns into a marker entry, so the comparison fails with a readable value.
    if (file.LoadFromFile(t.ProgramFile(QStringLiteral("yaliases.dat")), 1) != KeyedCollection::LoadResult::Loaded)
        return {"(unreadable)"};
    QByteArrayList out;
    for (const QByteArray& key : file.Keys())
        out.append(file.Item(key).value<QByteArrayList>().value(2));
    return out;
}

// This relies on Read having run its callback by the time it returns; otherwise the result is
// nullopt.
std::optional<QByteArray> Remembered(TestClient& t, const QByteArray& alias)
{
    std::optional<QByteArray> out;
    t.secrets.Read(AliasBook::SecretKey(alias), [&out](std::optional<QByteArray> s) { out = std::move(s); });
    return out;
}

// Exactly one row must match. An ASSERT failure here returns only from this helper, not from the
// test.
void ClickRow(QListWidget* list, const QString& text)
{
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found[0]).center());
}

TEST(AliasesPage, RenameAndDeleteReachTheFileTheKeyringAndTheLogonList)
{
    TestClient t;
    for (const QByteArray& alias : {QByteArray("vesper_fan"), QByteArray("night_owl")})
        t.client.Context().Aliases().Add(
            alias, QVariant::fromValue(QByteArrayList{"acct", alias, alias, "Y=c", "pw-" + alias}));
    AliasBook::Save(t.client.Context());
    ASSERT_TRUE(WriteIniValue("VVovu", "LastUser", "night_owl", t.ConfigFile(QStringLiteral("vchat.ini"))));
    Windows w(t.client);
    LogonDialog& logon = w.Logon();
    logon.ShowLogonDialog();
    EXPECT_EQ(logon.AliasList()->currentText(), QStringLiteral("night_owl"));

    // "Add/Change" opens the page of aliases.
    ASSERT_EQ(logon.AliasButton()->text(), QStringLiteral("Add/Change"));
    QTest::mouseClick(logon.AliasButton(), Qt::LeftButton);
    PreferencesDialog& prefs = w.Preferences();
    ASSERT_TRUE(prefs.isVisible());
    auto* page = qobject_cast<AliasesPage*>(prefs.Page(QString::fromLatin1(PreferenceRows::kAliasesPage)));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->isVisible());
    QListWidget* list = page->List();
    EXPECT_EQ(Texts(list),
        (QStringList{QStringLiteral("vesper_fan - account acct"), QStringLiteral("night_owl - account acct")}));
    // Both buttons stay disabled, with a hint, until a row is selected.
    for (QPushButton* b : {page->RenameButton(), page->DeleteButton()}) {
        EXPECT_FALSE(b->isEnabled());
        EXPECT_EQ(b->toolTip(), QStringLiteral("Select an alias in the list first"));
    }

    // Rename: the list, the file, the keyring and the logon dialog's list follow, and the logon
    // dialog keeps the alias it had selected.
    ClickRow(list, QStringLiteral("night_owl - account acct"));
    ASSERT_TRUE(page->RenameButton()->isEnabled());
    // The answer is set before the click because Rename asks for the new name through the
    // prompter.
    t.prompter.textAnswer = QStringLiteral("Night_Owl_2");
    QTest::mouseClick(page->RenameButton(), Qt::LeftButton);
    // The prompter records title, prompt and default value joined by '|'.
    EXPECT_EQ(t.prompter.textQuestions.value(0), QStringLiteral("Rename Alias|New name for night_owl:|night_owl"));
    EXPECT_EQ(page->Problem(), QString());
    EXPECT_EQ(Texts(list),
        (QStringList{QStringLiteral("vesper_fan - account acct"),
            QStringLiteral("Night_Owl_2 (alias night_owl) - account acct")}));
    EXPECT_EQ(InFile(t), (QByteArrayList{"vesper_fan", "Night_Owl_2"}));
    // The password moves to the new name's key, found here in lower case, and the old key is
    // emptied.
    EXPECT_EQ(Remembered(t, "night_owl_2"), QByteArray("pw-night_owl"));
    EXPECT_EQ(Remembered(t, "night_owl"), std::nullopt);
    EXPECT_EQ(Texts(logon.AliasList()), (QStringList{QStringLiteral("vesper_fan"), QStringLiteral("Night_Owl_2")}));
    EXPECT_EQ(logon.AliasList()->currentText(), QStringLiteral("Night_Owl_2"));

    // A name another alias has is refused, with the reason on the page.
    ClickRow(list, QStringLiteral("vesper_fan - account acct"));
    // This name differs from Night_Owl_2 only in letter case and is still refused; the file is
    // left untouched.
    t.prompter.textAnswer = QStringLiteral("NIGHT_OWL_2");
    QTest::mouseClick(page->RenameButton(), Qt::LeftButton);
    EXPECT_EQ(page->Problem(), QStringLiteral("An alias named NIGHT_OWL_2 is stored already"));
    EXPECT_EQ(InFile(t), (QByteArrayList{"vesper_fan", "Night_Owl_2"}));

    // Delete asks first, then forgets the alias everywhere.
    QTest::mouseClick(page->DeleteButton(), Qt::LeftButton);
    // Delete acts on vesper_fan, still selected from the failed rename. Its yes/no question is
    // recorded in questions, apart from textQuestions.
    EXPECT_EQ(
        t.prompter.questions.value(0).text, QStringLiteral("Forget the alias vesper_fan and its remembered password?"));
    EXPECT_EQ(page->Problem(), QString());
    EXPECT_EQ(Texts(list), (QStringList{QStringLiteral("Night_Owl_2 (alias night_owl) - account acct")}));
    EXPECT_EQ(InFile(t), (QByteArrayList{"Night_Owl_2"}));
    EXPECT_EQ(Remembered(t, "vesper_fan"), std::nullopt);
    EXPECT_EQ(Texts(logon.AliasList()), (QStringList{QStringLiteral("Night_Owl_2")}));

    // The last one gone, the logon dialog offers to add an account and the page says none is stored.
    ClickRow(list, QStringLiteral("Night_Owl_2 (alias night_owl) - account acct"));
    QTest::mouseClick(page->DeleteButton(), Qt::LeftButton);
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(InFile(t), QByteArrayList());
    // With no alias left, the logon list shows a single disabled placeholder entry. The alias
    // button turns into "Add Account".
    EXPECT_EQ(Texts(logon.AliasList()), (QStringList{QStringLiteral("* No Yahoo! Vovu Aliases *")}));
    EXPECT_FALSE(logon.AliasList()->isEnabled());
    EXPECT_EQ(logon.AliasButton()->text(), QStringLiteral("Add Account"));
    const QList<QLabel*> labels = page->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.cbegin(), labels.cend(),
        [](const QLabel* l) { return l->text().startsWith(QStringLiteral("No Yahoo! Vovu aliases are stored yet")); }));
    EXPECT_FALSE(page->DeleteButton()->isEnabled());
}

// No retrieval window exists until Add is clicked; the click both creates it and shows it.
TEST(AliasesPage, AddOpensTheRetrievalOfAnAccountsAliases)
{
    TestClient t;
    Windows w(t.client);
    w.OpenPreferences();
    PreferencesDialog& prefs = w.Preferences();
    prefs.ShowPage(QString::fromLatin1(PreferenceRows::kAliasesPage));
    auto* page = qobject_cast<AliasesPage*>(prefs.Page(QString::fromLatin1(PreferenceRows::kAliasesPage)));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(w.AliasDialog(), nullptr);
    QTest::mouseClick(page->AddButton(), Qt::LeftButton);
    ASSERT_NE(w.AliasDialog(), nullptr);
    EXPECT_TRUE(w.AliasDialog()->isVisible());
}

} // namespace
