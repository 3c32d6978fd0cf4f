// Choices kept across a restart: the format bar's style buttons, colour, blend, face and size as
// the user left them when closing the program come back at the next start, and so does a
// preference saved in the preferences dialog.

#include "Journey.h"

#include "composer/BlendStore.h"
#include "display/MarkupColors.h"
#include "storage/SettingsCatalogue.h"
#include "ui/chat/Toolbar.h"
#include "ui/preferences/PreferencesDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>

#ifndef VOVU_NO_PROGRAMS

namespace {

using namespace journey;
using namespace Qt::StringLiterals;

TEST(RestartJourney, FormatChoicesSurviveARestart)
{
    Service service;
    ASSERT_TRUE(service.Started()) << service.output.toStdString();
    QTemporaryDir profile;
    const QStringList faces = QFontDatabase::families();
    ASSERT_FALSE(faces.isEmpty());
    const QString face = faces.last();
    {
        User ann(service, profile.path());
        ann.LogOn(Tab::VesperServ, u"ann"_s);
        ASSERT_TRUE(ann.SeesTitle(u"Generation X:1"_s)) << ann.Screen();
        // A blend made in the fader first (what closing it keeps): Blend has something to blend.
        VovuClient& c = ann.client;
        BlendStore(
            c.Context().Settings(), c.Context().Paths().ConfigFile(u"blend.ini"_s), c.Compose(), c.Context().Saves())
            .Commit(BlendStore::kDefaultName.toByteArray(), {Rgb(255, 0, 0), Rgb(0, 0, 255)});
        Toolbar* bar = ann.Chat().FormatBar();
        // Clicked as a person does: the buttons of the bar, the face and size boxes.
        for (QAction* button : {bar->Bold(), bar->Underline(), bar->Blend(), bar->ColorBox(4)})
            QTest::mouseClick(bar->widgetForAction(button), Qt::LeftButton);
        bar->FontBox()->setCurrentText(face);
        bar->SizeBox()->setCurrentText(u"14"_s);
        ann.Chat().close();
    }
    User again(service, profile.path());
    Toolbar* bar = again.Chat().FormatBar();
    EXPECT_TRUE(bar->Bold()->isChecked());
    EXPECT_FALSE(bar->Italic()->isChecked());
    EXPECT_TRUE(bar->Underline()->isChecked());
    EXPECT_TRUE(bar->Blend()->isChecked());
    EXPECT_TRUE(bar->ColorBox(4)->isChecked());
    EXPECT_FALSE(bar->ColorBox(3)->isChecked());
    EXPECT_TRUE(Wait([&] { return bar->FontBox()->currentText() == face; }))
        << bar->FontBox()->currentText().toStdString();
    EXPECT_EQ(bar->SizeBox()->currentText(), u"14"_s);
    // What is typed next goes out in that format: the input box is bold and underlined.
    EXPECT_TRUE(again.Chat().Input()->font().bold());
    EXPECT_TRUE(again.Chat().Input()->font().underline());
}

TEST(RestartJourney, APreferenceSurvivesARestart)
{
    Service service;
    ASSERT_TRUE(service.Started()) << service.output.toStdString();
    QTemporaryDir profile;
    {
        User ann(service, profile.path());
        ann.LogOn(Tab::VesperServ, u"ann"_s);
        ASSERT_TRUE(ann.SeesTitle(u"Generation X:1"_s)) << ann.Screen();
        QAction* open = ann.MenuEntry(u"Settings"_s, u"Preferences..."_s);
        ASSERT_NE(open, nullptr);
        open->trigger();
        PreferencesDialog& dialog = ann.windows.Preferences();
        ASSERT_TRUE(dialog.isVisible());
        auto* hide = qobject_cast<QCheckBox*>(dialog.Field(Setting::HideFonts));
        ASSERT_NE(hide, nullptr);
        QTest::mouseClick(hide, Qt::LeftButton, {}, QPoint(hide->height() / 2, hide->height() / 2));
        ASSERT_TRUE(hide->isChecked());
        QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        EXPECT_TRUE(Wait([&] { return !ann.Chat().FormatBar()->FontBox()->isVisible(); }));
        ann.Chat().close();
    }
    User again(service, profile.path());
    again.LogOn(Tab::VesperServ, u"ann"_s);
    ASSERT_TRUE(again.SeesTitle(u"Generation X:1"_s)) << again.Screen();
    EXPECT_TRUE(Wait([&] { return !again.Chat().FormatBar()->FontBox()->isVisible(); }));
    again.MenuEntry(u"Settings"_s, u"Preferences..."_s)->trigger();
    auto* hide = qobject_cast<QCheckBox*>(again.windows.Preferences().Field(Setting::HideFonts));
    ASSERT_NE(hide, nullptr);
    EXPECT_TRUE(hide->isChecked());
}

} // namespace

#endif
