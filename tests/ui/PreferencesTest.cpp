// The preferences dialog: every page's settings survive a save and a restart, refusals on entry,
// "Restore defaults", the keyring for the proxy password, hotkey capture; pictures of every page.
#include "support/FakeDesktop.h"
#include "support/FakeServers.h"

#include "common/Log.h"
#include "composer/CannedText.h"
#include "composer/Composer.h"
#include "composer/Hotkeys.h"
#include "rooms/Rooms.h"
#include "session/Connection.h"
#include "storage/MemIniFile.h"
#include "ui/chat/ChatWindow.h"
#include "ui/chat/Toolbar.h"
#include "ui/common/Windows.h"
#include "ui/preferences/HotkeyCapture.h"
#include "ui/preferences/HotkeysPage.h"
#include "ui/preferences/PreferenceRows.h"
#include "ui/preferences/PreferencesDialog.h"
#include "users/RoomUserList.h"
#include "users/UserFilters.h"
#include "users/UserIgnore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// Looks up a row by the address of its key, not by the key's name, so settings that share a name
// in different sections still find their own row.
const PrefRow& RowOf(const SettingKey& key)
{
    for (const PrefRow& row : PreferenceRows::Rows()) {
        if (&row.key == &key)
            return row;
    }
    // A key with no row is a mistake in the test's own table, and the exception fails the test
    // that asked for it.
    throw std::logic_error("no row");
}

// What the field shows, as the dialog stores it.
QString Shown(QWidget* field)
{
    // Each field is read back in the same text form the dialog saves: "1"/"0" for a check box, the
    // item's data for a combo box, the text for anything else.
    if (auto* box = qobject_cast<QCheckBox*>(field))
        return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (auto* box = qobject_cast<QComboBox*>(field))
        return box->currentData().toString();
    // Any field that is neither a check box nor a combo box is read as a line edit.
    return qobject_cast<QLineEdit*>(field)->text();
}

// A valid value other than the one shown, typed or clicked as a user would.
QString Change(const PrefRow& row, QWidget* field, const QString& profile)
{
    if (auto* box = qobject_cast<QCheckBox*>(field)) {
        // A real click a few pixels in from the left edge, so the box toggles through its own
        // mouse handling rather than through setChecked.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        return Shown(box);
    }
    if (auto* box = qobject_cast<QComboBox*>(field)) {
        // Picks the last item, or the first when the last is already shown: with three items
        // showing index 1 it moves to 2, and showing 2 it moves to 0.
        box->setCurrentIndex(box->currentIndex() == box->count() - 1 ? 0 : box->count() - 1);
        return Shown(box);
    }
    auto* box = qobject_cast<QLineEdit*>(field);
    QString value;
    // Each kind gets a value that the validation in RefusalsOnEntry accepts, so Save succeeds for
    // every row.
    switch (row.kind) {
    case PrefKind::Number:
        // The row's own upper bound is within range and unlikely to be the value already shown.
        value = QString::number(row.max);
        break;
    case PrefKind::Port:
        value = QStringLiteral("8080");
        break;
    case PrefKind::Host:
        value = QStringLiteral("proxy.example");
        break;
    case PrefKind::FileName:
        value = QStringLiteral("me.jpg");
        break;
    case PrefKind::Colour:
        value = QStringLiteral("#102030");
        break;
    case PrefKind::Folder:
        // A folder inside the profile, because Validate refuses sound folders that are outside it
        // or empty.
        value = profile + QStringLiteral("/tunes");
        break;
    case PrefKind::Secret:
        value = QStringLiteral("pw!");
        break;
    default:
        value = QStringLiteral("some text");
        break;
    }
    // Clears the box first, so the typed value replaces the old text instead of being added to it.
    box->clear();
    QTest::keyClicks(box, value);
    return value;
}

TEST(Preferences, EveryPageSurvivesSaveAndRestart)
{
    TestClient t;
    // Points the settings at a real file, so the restarted client further down reads what Save
    // wrote.
    t.client.Context().Settings().Rename(t.ConfigFile(QStringLiteral("vchat.ini")));
    const QString profile = t.client.Context().Paths().programDir;
    // Keyed by the setting's name, so the second dialog can look up what the first one typed, row
    // by row.
    QHash<QString, QString> typed; // key -> value typed
    {
        PreferencesDialog dialog(t.client);
        for (const PrefRow& row : PreferenceRows::Rows()) {
            // The row's page is shown before its field is found and changed, as a user would do
            // it.
            dialog.ShowPage(QString::fromLatin1(row.page));
            QWidget* field = dialog.Field(row.key);
            ASSERT_NE(field, nullptr) << row.key.key.data();
            typed.insert(QString::fromLatin1(row.key.key), Change(row, field, profile));
        }
        // Save returns false when a value is refused, and Problem then says why; printing it shows
        // which row failed.
        ASSERT_TRUE(dialog.Save()) << dialog.Problem().toStdString();
    }
    // What the file holds, for a few kinds written out.
    const MemIniFile& ini = t.client.Context().Settings();
    // The colour is stored as one number with blue in the high byte: 48×65536 + 32×256 + 16 =
    // 3153936.
    EXPECT_EQ(ini.Read(Setting::ColorUserName), "3153936"); // #102030: red 16, green 32, blue 48
    EXPECT_EQ(ini.Read(Setting::ProxyPort), "8080");
    // Whatever spelling the stored default uses, "False" here, is the one the saved value is
    // written in.
    EXPECT_EQ(ini.Read(Setting::RunOnceMessage), "False"); // written in the default's own style
    EXPECT_EQ(ini.Read(Setting::MaxDisplayLines), "0");    // "Unlimited"
    EXPECT_EQ(ini.Read(Setting::UseProxy), "1");
    // The proxy password is written only to the secret store, so the file holds an empty value.
    EXPECT_EQ(ini.Read(Setting::ProxyPassword), ""); // never in the file ...
    std::optional<QByteArray> secret;
    // The store answers through a callback; the check below expects it to have run by the time
    // Read returns.
    t.secrets.Read(QStringLiteral("ProxyPassword"), [&](std::optional<QByteArray> s) { secret = s; });
    EXPECT_EQ(secret, QByteArray("pw!")); // ... but in the keyring

    // A restart: a new client on the same profile reads the file; its dialog shows every value.
    VovuClient again(t.client.Context().Paths(), t.prompter, t.secrets);
    // Same profile paths and same file, so this client stands in for the program after a restart.
    again.Context().Settings().Rename(t.ConfigFile(QStringLiteral("vchat.ini")));
    PreferencesDialog dialog(again);
    // Every row must show exactly the value the first dialog set, compared in the same form Shown
    // gives.
    for (const PrefRow& row : PreferenceRows::Rows())
        EXPECT_EQ(Shown(dialog.Field(row.key)), typed.value(QString::fromLatin1(row.key.key)))
            << row.page << " / " << row.key.key.data();
}

TEST(Preferences, RefusalsOnEntry)
{
    TestClient t;
    const QString profile = t.client.Context().Paths().programDir;
    // Each case pairs a setting with the text typed into it and whether Validate should refuse it.
    struct Case {
        const SettingKey& key;
        QString text;
        bool refused;
    };
    const Case cases[] = {
        {Setting::ProxyPort, QStringLiteral("0"), true},
        {Setting::ProxyPort, QStringLiteral("65536"), true},
        {Setting::ProxyPort, QStringLiteral("80x"), true},
        {Setting::ProxyPort, QStringLiteral("65535"), false},
        {Setting::ProxyPort, QString(), false}, // none
        {Setting::ColorWBg, QStringLiteral("#12345"), true},
        {Setting::ColorWBg, QStringLiteral("red"), true},
        {Setting::ColorWBg, QStringLiteral("#GG0000"), true},
        {Setting::ColorWBg, QStringLiteral("#a0B0c0"), false},
        {Setting::ColorWBg, QString(), false}, // the desktop's colour
        {Setting::FontSize, QStringLiteral("5"), true},
        {Setting::FontSize, QStringLiteral("73"), true},
        {Setting::FontSize, QStringLiteral("12"), false},
        {Setting::AutoAwayTime, QStringLiteral("4"), true},
        {Setting::AutoAwayTime, QStringLiteral("61"), true},
        {Setting::LineRepeat, QStringLiteral("1"), true},
        {Setting::Soundpath, QStringLiteral("/etc"), true},
        {Setting::Soundpath, profile + QStringLiteral("/../elsewhere"), true},
        {Setting::Soundpath, QStringLiteral("../up"), true},
        {Setting::Soundpath, QString(), true},
        {Setting::Soundpath, profile + QStringLiteral("/Sounds"), false},
        {Setting::Soundpath, QStringLiteral("Sounds/mine"), false}, // inside, relative
        {Setting::ProxyServer, QStringLiteral("a host"), true},
        {Setting::ProxyServer, QStringLiteral("user@host"), true},
        {Setting::ProxyServer, QStringLiteral("proxy.example"), false},
        {Setting::CustomAvatar, QStringLiteral("../../etc/passwd"), true},
        {Setting::CustomAvatar, QStringLiteral("me.jpg"), false},
        {Setting::AwayMessage, QStringLiteral("gone\r\n[VVovu]"), true},
        {Setting::AwayMessage, QStringLiteral("out for lunch"), false},
    };
    // Validate returns a reason when it refuses and nothing when it accepts, so has_value() is
    // compared against the expected refusal.
    for (const Case& c : cases) {
        EXPECT_EQ(PreferenceRows::Validate(RowOf(c.key), c.text, profile).has_value(), c.refused)
            << c.key.key.data() << " = " << c.text.toStdString();
    }

    // The dialog will not save a refused value: it shows the page and says why.
    t.client.Context().Settings().Rename(t.ConfigFile(QStringLiteral("vchat.ini")));
    PreferencesDialog dialog(t.client);
    auto* port = qobject_cast<QLineEdit*>(dialog.Field(Setting::ProxyPort));
    // 70000 is above the highest port, so Save must refuse it.
    port->setText(QStringLiteral("70000"));
    EXPECT_FALSE(dialog.Save());
    EXPECT_THAT(dialog.Problem().toStdString(), testing::HasSubstr("1 to 65535"));
    // The file keeps its earlier "0", showing that a refused Save writes nothing.
    EXPECT_EQ(t.client.Context().Settings().Read(Setting::ProxyPort), "0");
}

TEST(Preferences, RestoreDefaultsPerPage)
{
    TestClient t;
    t.client.Context().Settings().Rename(t.ConfigFile(QStringLiteral("vchat.ini")));
    // Values that differ from the defaults, so Restore defaults has something to change.
    t.client.Context().Settings().Write(Setting::Nicknames, "0");
    t.client.Context().Settings().Write(Setting::ColorUserName, "255");
    t.client.Context().Settings().Write(Setting::PMBeep, "1");
    PreferencesDialog dialog(t.client);
    EXPECT_EQ(Shown(dialog.Field(Setting::Nicknames)), QStringLiteral("0"));
    // Restores only the two named pages; PMBeep sits on a third page and must keep the "1" written
    // above.
    dialog.RestoreDefaults(QStringLiteral("Chat display"));
    dialog.RestoreDefaults(QStringLiteral("Fonts and colours"));
    // The dialog's default wins over the "0" written to the file, as the expectation shows.
    EXPECT_EQ(Shown(dialog.Field(Setting::Nicknames)), QStringLiteral("1")); // the dialog's own default
    EXPECT_EQ(Shown(dialog.Field(Setting::ColorUserName)), QStringLiteral("#B8272B"));
    EXPECT_EQ(Shown(dialog.Field(Setting::ColorWBg)), QString());         // the desktop's colour
    EXPECT_EQ(Shown(dialog.Field(Setting::PMBeep)), QStringLiteral("1")); // another page: untouched
    // The away message comes back as a first start writes it.
    dialog.RestoreDefaults(QStringLiteral("Private messages and away"));
    EXPECT_EQ(Shown(dialog.Field(Setting::AwayMessage)), QStringLiteral("I'm not available"));
}

// The pages whose lists are written as they are edited: Cancel puts back what the dialog opened
// with, OK keeps the change, Restore defaults gives the list of a first start.
TEST(Preferences, ListPagesCancelKeepAndRestoreDefaults)
{
    TestClient t;
    VovuClient& c = t.client;
    c.Context().Settings().Rename(t.ConfigFile(QStringLiteral("vchat.ini")));
    // Runs the full window set, because these pages write their lists as they are edited and
    // Cancel must undo those writes.
    Windows w(c);
    w.Start();
    Hotkeys& hotkeys = c.Compose().Hotkeys();
    // Each case names a page, how to add one entry to its list, and how to count that list's
    // entries.
    const struct {
        const char* page;
        std::function<void()> add;
        std::function<qsizetype()> count; // entries in the list
    } cases[] = {
        {PreferenceRows::kFavouriteRoomsPage, [&] { c.Rooms().AddFavourite("Jazz:1"); },
            [&] { return c.Rooms().Favourites().size(); }},
        {PreferenceRows::kQuotesPage, [&] { c.Compose().Canned().AddQuote("mine", "a quote of my own"); },
            [&] { return c.Compose().Canned().Quotes().size(); }},
        {PreferenceRows::kHotkeysPage, [&] { hotkeys.Set(Qt::Key_F5, "F5", "/wave"); },
            [&] { return hotkeys.Entries().size(); }},
        {PreferenceRows::kFiltersPage,
            [&] {
                QList<UserFilters::CustomFilter> list = c.UserList().Filters().CustomFilters();
                list.append({"spam", UserFilters::FilterFromLine});
                c.UserList().Filters().SaveCustomFilters(list);
            },
            [&] { return c.UserList().Filters().CustomFilters().size(); }},
        {PreferenceRows::kIgnoreListsPage, [&] { c.UserList().SetIgnoreQuietly("pest", UserIgnore::kIgnored); },
            [&] { return c.UserList().Ignore().Names(UserIgnore::kIgnored).size(); }},
    };
    for (const auto& k : cases) {
        const QString title = QString::fromLatin1(k.page);
        // The count before any change, so each step can compare against it whatever the
        // first-start list holds.
        const qsizetype before = k.count();
        // Added, then Cancel: gone again.
        w.OpenPreferences();
        // The reference is kept across the later OpenPreferences calls, so this relies on Windows
        // reopening this same dialog rather than making a new one.
        PreferencesDialog& dialog = w.Preferences();
        dialog.ShowPage(title);
        k.add();
        EXPECT_EQ(k.count(), before + 1) << k.page;
        // Cancel must put back the list the dialog opened with, removing the entry added while it
        // was open.
        QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        EXPECT_EQ(k.count(), before) << k.page;
        // Added, then OK: kept, and a later Cancel keeps it too.
        w.OpenPreferences();
        k.add();
        // OK keeps the entry, and the Cancel after a fresh open must not remove it, since that
        // open started from the saved list.
        QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        w.OpenPreferences();
        QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        EXPECT_EQ(k.count(), before + 1) << k.page;
        // Restore defaults: the list of a first start, and the button says it has nothing to do.
        w.OpenPreferences();
        dialog.ShowPage(title);
        auto* restore = dialog.Page(title)->findChild<QPushButton*>(QStringLiteral("RestoreDefaults"));
        ASSERT_NE(restore, nullptr) << k.page;
        ASSERT_TRUE(restore->isEnabled()) << k.page;
        QTest::mouseClick(restore, Qt::LeftButton);
        // The quotes page restores the quotes of a first start, which is the starting count; every
        // other page restores an empty list.
        EXPECT_EQ(k.count(), title == QLatin1String(PreferenceRows::kQuotesPage) ? before : 0) << k.page;
        // With the defaults in place the button has nothing to do, so it is disabled and its
        // tooltip must give a reason.
        EXPECT_FALSE(restore->isEnabled()) << k.page;
        EXPECT_FALSE(restore->toolTip().isEmpty()) << k.page;
        // OK closes the dialog so the next case starts from a fresh open.
        QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    }
}

TEST(Preferences, HotkeyCaptureAndAdd)
{
    TestClient t;
    t.client.Context().Settings().Rename(t.ConfigFile(QStringLiteral("vchat.ini")));
    PreferencesDialog dialog(t.client);
    dialog.ShowPage(QString::fromLatin1(PreferenceRows::kHotkeysPage));
    auto* page = qobject_cast<HotkeysPage*>(dialog.Page(QString::fromLatin1(PreferenceRows::kHotkeysPage)));
    ASSERT_NE(page, nullptr);
    // Shift with a letter is not taken as a hotkey, so the capture holds no code.
    QTest::keyClick(page->Capture(), Qt::Key_A, Qt::ShiftModifier);
    EXPECT_EQ(page->Capture()->Code(), std::nullopt);
    QTest::keyClick(page->Capture(), Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(page->Capture()->Code(), 217620);
    QTest::keyClick(page->Capture(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(page->Capture()->Code(), 108810);
    // The capture shows its key as text in the same form Hotkeys::Set takes as the key's label.
    EXPECT_EQ(page->Capture()->text(), QStringLiteral("Ctrl+A"));
    page->Command()->setPlainText(QStringLiteral("/me waves at %N"));
    // Add takes the captured code and the command; an empty Problem means it was accepted.
    page->Add();
    EXPECT_EQ(page->Problem(), QString());
    // The hotkey is stored under the code the capture reported.
    ASSERT_TRUE(t.client.Compose().Hotkeys().Find(108810));
    EXPECT_EQ(t.client.Compose().Hotkeys().Find(108810)->command, "/me waves at %N");
}

// Pictures of every page, for a person to look at.
TEST(Preferences, PagePictures)
{
    TestClient t;
    // Installs a quotes file, so the quotes page has entries in its picture.
    t.InstallDataFile(QStringLiteral("quote.ini"));
    t.client.Context().Settings().Rename(t.ConfigFile(QStringLiteral("vchat.ini")));
    t.client.Compose().Canned().LoadQuotes();
    // Set returns an empty string when it accepts a hotkey, so the hotkeys page has two rows to
    // show.
    ASSERT_EQ(t.client.Compose().Hotkeys().Set(108810, "Ctrl+A", "/me waves at %N"), QString());
    ASSERT_EQ(t.client.Compose().Hotkeys().Set(1941840, "F5", ":grins"), QString());
    PreferencesDialog dialog(t.client);
    dialog.resize(720, 520);
    dialog.show();
    // The pictures go to a folder under the system's temporary directory, made if it is missing.
    const QDir shots(QDir::temp().filePath(QStringLiteral("shots-prefs")));
    QDir().mkpath(shots.path());
    int n = 0;
    for (const QString& page : dialog.PageTitles()) {
        dialog.ShowPage(page);
        QCoreApplication::processEvents(); // lay the page out before the picture
        QString name = page;
        // Page titles contain spaces; they become hyphens in the file name.
        name.replace(u' ', u'-');
        const QImage shot = dialog.grab().toImage();
        ASSERT_FALSE(shot.isNull());
        EXPECT_TRUE(
            shot.save(shots.filePath(QStringLiteral("prefs-%1-%2.png").arg(++n, 2, 10, QLatin1Char('0')).arg(name))));
    }
}

} // namespace

namespace {

// Ticks the box of a setting in the preferences of the running program and saves them.
void TickAndSave(Windows& w, const SettingKey& key, bool on)
{
    PreferencesDialog& dialog = w.Preferences();
    // The dialog is shown first, so clicking OK goes through the same path as a user's click.
    dialog.show();
    auto* box = qobject_cast<QCheckBox*>(dialog.Field(key));
    ASSERT_NE(box, nullptr) << key.key.data();
    // setChecked is enough here, because this helper tests what happens after a save, not how the
    // box reacts to the mouse.
    box->setChecked(on);
    // OK saves the settings and closes the dialog, and the running windows then act on the new
    // values.
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}

} // namespace

TEST(Preferences, ChoicesShowOnceSaved)
{
    TestClient t;
    t.client.Context().Settings().Rename(t.ConfigFile(QStringLiteral("vchat.ini")));
    Windows w(t.client);
    w.Start();
    w.Chat().show();
    // The font box of the format bar, which the HideFonts setting controls.
    QWidget* fonts = w.Chat().FormatBar()->FontBox();
    ASSERT_TRUE(fonts->isVisible());

    // The bar lays itself out again on the next turn of the event loop.
    TickAndSave(w, Setting::HideFonts, true);
    // The bar is laid out again on a later turn of the event loop, so the test waits instead of
    // checking straight away.
    EXPECT_TRUE(fake::WaitUntil([&] { return !fonts->isVisible(); }));
    TickAndSave(w, Setting::HideFonts, false);
    EXPECT_TRUE(fake::WaitUntil([&] { return fonts->isVisible(); }));

    // Debug details on the terminal, unless the environment's rules say otherwise.
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES")) {
        TickAndSave(w, Setting::LogData, true);
        // Debug output of the lcWire category follows the LogData setting as soon as it is saved.
        EXPECT_TRUE(lcWire().isDebugEnabled());
        TickAndSave(w, Setting::LogData, false);
        EXPECT_FALSE(lcWire().isDebugEnabled());
    }

    // An iVovu server shows no fonts: the boxes go once connected there.
    fake::FakeServer server;
    // Logs on with the iVovu protocol; connecting then hides the font boxes without any change to
    // the settings.
    LogOnSession(t.client.Context().Session(), ProtocolKind::Ivovu, "me", "me");
    t.client.Context().Connection().ConnectVovu("127.0.0.1", server.Port());
    EXPECT_TRUE(fake::WaitUntil([&] { return !fonts->isVisible(); }));
}

TEST(Preferences, SettingsOfOneNameInSeveralSectionsKeepTheirOwnValues)
{
    // The sound marker has one name in three sections: saving must not copy one over the others.
    TestClient t;
    // The three sound delimiters share one name in different sections; distinct values show
    // whether one is written over another.
    MemIniFile& ini = t.client.Context().Settings();
    ini.Rename(t.ConfigFile(QStringLiteral("vchat.ini")));
    ini.Write(Setting::SoundDelimiter, "tune=");
    ini.Write(Setting::YchtSoundDelimiter, "aud=");
    ini.Write(Setting::VservSoundDelimiter, "snd=");
    PreferencesDialog dialog(t.client);
    // The dialog shows the value from the Ycht section, not one from the other sections.
    EXPECT_EQ(Shown(dialog.Field(Setting::YchtSoundDelimiter)), QStringLiteral("aud="));
    // Apply saves without closing the dialog; the file is then read back through a separate
    // MemIniFile.
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply)->click();
    MemIniFile again;
    // A fresh reader sees only what is in the file, so each section must have kept its own value.
    again.Rename(t.ConfigFile(QStringLiteral("vchat.ini")), true);
    EXPECT_EQ(again.Read(Setting::SoundDelimiter), "tune=");
    EXPECT_EQ(again.Read(Setting::YchtSoundDelimiter), "aud=");
    EXPECT_EQ(again.Read(Setting::VservSoundDelimiter), "snd=");
}
