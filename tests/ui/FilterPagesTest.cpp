// The preferences pages of custom filters and of the two ignore lists, driven by their buttons.
#include "support/FakeDesktop.h"

#include "client/VovuClient.h"
#include "ui/preferences/FiltersPage.h"
#include "ui/preferences/IgnoreListsPage.h"
#include "ui/preferences/ListEditor.h"
#include "ui/preferences/PreferenceRows.h"
#include "ui/preferences/PreferencesDialog.h"
#include "users/RoomUserList.h"
#include "users/UserIgnore.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using Filter = UserFilters::CustomFilter;

// Returns the texts of the editor's list rows, top to bottom.
QStringList Shown(const ListEditor* editor)
{
    QStringList out;
    for (int i = 0; i < editor->List()->count(); ++i)
        out.append(editor->List()->item(i)->text());
    return out;
}

// The page as the dialog shows it, into /tmp/shots-filters/.
void Picture(PreferencesDialog& dialog, const char* page)
{
    // Switching to the page and processing events lays it out before the grab. The file name is
    // the page name with spaces turned into dashes.
    dialog.ShowPage(QString::fromLatin1(page));
    QCoreApplication::processEvents();
    const QDir shots(QDir::temp().filePath(QStringLiteral("shots-filters")));
    QDir().mkpath(shots.path());
    EXPECT_TRUE(
        dialog.grab().save(shots.filePath(QString::fromLatin1(page).replace(u' ', u'-') + QStringLiteral(".png"))));
}

TEST(FilterPages, AddRefusesWhatTheFiltersRefuseAndDeleteTakesOut)
{
    TestClient t;
    UserFilters& filters = t.client.UserList().Filters();
    PreferencesDialog dialog(t.client);
    dialog.resize(720, 520);
    dialog.show();
    // The cast gives null if the page under that name is not a FiltersPage, and the assert stops
    // the test there.
    auto* page = qobject_cast<FiltersPage*>(dialog.Page(QString::fromLatin1(PreferenceRows::kFiltersPage)));
    ASSERT_TRUE(page);

    // Describes one attempt to add a filter: what is typed, the action row, the refusal expected
    // (empty when accepted) and the filter list expected afterwards.
    struct Add {
        QString typed;
        int action;
        QString refusal; // empty: added
        QList<Filter> after;
    };
    const QString dash = QStringLiteral("  \u2014  ");
    // Trace: "   " is refused as empty, and "abc" is too short for an ignore filter. " Darn " is
    // stored trimmed and lowercased as "darn", and "buy now" is appended. "DARN" with Drop line
    // replaces the earlier "darn" and moves it to the end.
    const Add adds[] = {
        {QStringLiteral("   "), UserFilters::FilterFromLine, QStringLiteral("Enter the text to filter"), {}},
        {QStringLiteral("abc"), UserFilters::IgnorePoster,
            QStringLiteral("Ignore filters must be at least 4 letters long"), {}},
        {QStringLiteral(" Darn "), UserFilters::FilterFromLine, {}, {{"darn", UserFilters::FilterFromLine}}},
        {QStringLiteral("buy now"), UserFilters::IgnorePoster, {},
            {{"darn", UserFilters::FilterFromLine}, {"buy now", UserFilters::IgnorePoster}}},
        {QStringLiteral("DARN"), UserFilters::DropLine, {},
            {{"buy now", UserFilters::IgnorePoster}, {"darn", UserFilters::DropLine}}},
    };
    // Reads the saved filter file, or gives an empty array when it cannot be opened, so the bytes
    // before and after each add can be compared.
    const auto saved = [&filters] {
        QFile file(filters.FilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    for (const Add& a : adds) {
        SCOPED_TRACE(a.typed.toStdString());
        const QByteArray before = saved();
        page->TextBox()->setText(a.typed);
        // The action constant is used as the combo row, so the UserFilters values must match the
        // order of the combo's items.
        page->ActionBox()->setCurrentIndex(a.action);
        page->Editor()->AddButton()->click();
        EXPECT_EQ(page->Refusal()->text(), a.refusal);
        EXPECT_EQ(filters.CustomFilters(), a.after);
        EXPECT_EQ(page->Editor()->List()->count(), a.after.size());
        // The text box is cleared only when the filter is accepted.
        EXPECT_EQ(page->TextBox()->text().isEmpty(), a.refusal.isEmpty());
        EXPECT_EQ(saved() == before, !a.refusal.isEmpty()); // a refusal saves nothing
    }
    EXPECT_EQ(Shown(page->Editor()),
        (QStringList{QStringLiteral("buy now") + dash + QStringLiteral("Ignore Poster"),
            QStringLiteral("darn") + dash + QStringLiteral("Drop line")}));
    // The running filters follow at once.
    EXPECT_EQ(filters.FilterText("bob", "oh darn"), "");
    Picture(dialog, PreferenceRows::kFiltersPage);

    // Row 0 is "buy now", the first row in the list checked above.
    page->Editor()->List()->setCurrentRow(0);
    page->Editor()->DeleteButton()->click();
    const QList<Filter> left{{"darn", UserFilters::DropLine}};
    EXPECT_EQ(filters.CustomFilters(), left);
    // Reloading from the file proves the delete was saved, not only applied in memory.
    filters.Load(); // what was saved
    EXPECT_EQ(filters.CustomFilters(), left);
    EXPECT_EQ(filters.FilterText("bob", "buy now"), "buy now");
}

TEST(FilterPages, IgnoreListsAddAndDeleteThroughTheTable)
{
    TestClient t;
    // The Ycht session keeps the ignore lists usable, unlike Ivovu in the last test.
    LogOnSession(t.client.Context().Session(), ProtocolKind::Ycht, "me", "Me");
    UserIgnore& ignore = t.client.UserList().Ignore();
    PreferencesDialog dialog(t.client);
    dialog.resize(720, 520);
    dialog.show();
    auto* page = qobject_cast<IgnoreListsPage*>(dialog.Page(QString::fromLatin1(PreferenceRows::kIgnoreListsPage)));
    ASSERT_TRUE(page);
    dialog.ShowPage(QString::fromLatin1(PreferenceRows::kIgnoreListsPage));

    struct Add {
        ListEditor* list;
        QString typed;
        int value; // what the table holds afterwards
    };
    // Trace: "Bob" and "dave" go to the ignored table, and " Carol " is trimmed to "carol" as
    // never ignored. Blank text adds nothing, so its value stays 0. The table is queried with the
    // typed case, while the lists show lowercase names.
    const Add adds[] = {
        {page->Ignored(), QStringLiteral("Bob"), UserIgnore::kIgnored},
        {page->Ignored(), QStringLiteral("dave"), UserIgnore::kIgnored},
        {page->NeverIgnored(), QStringLiteral(" Carol "), UserIgnore::kNeverIgnored},
        {page->Ignored(), QStringLiteral("   "), 0},
    };
    for (const Add& a : adds) {
        SCOPED_TRACE(a.typed.toStdString());
        a.list->AddButton()->click();
        // The Add button opens an input dialog that the page exposes, and the test fills it in
        // directly.
        QInputDialog* ask = page->AddDialog();
        ASSERT_TRUE(ask);
        EXPECT_EQ(ask->windowTitle(), QStringLiteral("Ignore User:"));
        EXPECT_EQ(ask->labelText(), QStringLiteral("User:"));
        ask->setTextValue(a.typed);
        ask->accept();
        EXPECT_EQ(ignore.Value(a.typed.trimmed().toLatin1()), a.value);
    }
    EXPECT_EQ(Shown(page->Ignored()), (QStringList{QStringLiteral("bob"), QStringLiteral("dave")}));
    EXPECT_EQ(Shown(page->NeverIgnored()), QStringList{QStringLiteral("carol")});
    // Each caption counts the rows of its list.
    EXPECT_EQ(page->Ignored()->Caption()->text(), QStringLiteral("2 users ignored"));
    EXPECT_EQ(page->NeverIgnored()->Caption()->text(), QStringLiteral("1 never ignored"));
    Picture(dialog, PreferenceRows::kIgnoreListsPage);

    // Row 0 of the sorted ignored list is "bob", so "dave" remains.
    page->Ignored()->List()->setCurrentRow(0);
    page->Ignored()->DeleteButton()->click();
    page->NeverIgnored()->List()->setCurrentRow(0);
    page->NeverIgnored()->DeleteButton()->click();
    EXPECT_EQ(ignore.Value("bob"), 0);
    EXPECT_EQ(ignore.Value("carol"), 0);
    EXPECT_TRUE(ignore.IsIgnored("dave"));
    EXPECT_EQ(page->Ignored()->Caption()->text(), QStringLiteral("1 users ignored"));
    EXPECT_EQ(page->NeverIgnored()->Caption()->text(), QStringLiteral("0 never ignored"));
}

TEST(FilterPages, IgnoreListsAreNotOfferedOnIvovu)
{
    TestClient t;
    LogOnSession(t.client.Context().Session(), ProtocolKind::Ivovu, "me", "Me");
    PreferencesDialog dialog(t.client);
    dialog.show();
    auto* page = qobject_cast<IgnoreListsPage*>(dialog.Page(QString::fromLatin1(PreferenceRows::kIgnoreListsPage)));
    ASSERT_TRUE(page);
    dialog.ShowPage(QString::fromLatin1(PreferenceRows::kIgnoreListsPage));
    // On Ivovu both Add buttons are disabled, and both button pairs carry a non-empty tooltip.
    for (ListEditor* list : {page->Ignored(), page->NeverIgnored()}) {
        EXPECT_FALSE(list->AddButton()->isEnabled());
        EXPECT_FALSE(list->AddButton()->toolTip().isEmpty());
        EXPECT_FALSE(list->DeleteButton()->toolTip().isEmpty());
    }
}

} // namespace
