// Choices kept across a restart: the format bar's style buttons, colour, blend, face and size as
// the user left them when closing the program come back at the next start.

#include "Journey.h"

#include "composer/BlendStore.h"
#include "display/MarkupColors.h"
#include "ui/chat/Toolbar.h"

#include <QAction>
#include <QComboBox>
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

} // namespace

#endif
