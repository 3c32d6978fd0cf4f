// The avatar chooser of the preferences: the kind picked in "My avatar" shows its panel; a text
// avatar, a graphical avatar from the grid of previews or a custom picture chosen with the file
// dialog is saved in the same settings as before, and shows chosen again on the next opening.

#include "support/FakeDesktop.h"
#include "support/FakeServers.h"

#include "display/Avatars.h"
#include "storage/MemIniFile.h"
#include "ui/preferences/AvatarChooser.h"
#include "ui/preferences/PreferencesDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using fake::WaitUntil;

// Fixture for one TestClient whose settings use vchat.ini in the test's config folder, with
// stdavs.dat installed under support/ so the graphical grid has records to preview.
struct Chooser {
    Chooser()
    {
        // The support folder is made before stdavs.dat is installed into it.
        QDir().mkpath(t.ProgramFile(QStringLiteral("support")));
        t.InstallDataFile(QStringLiteral("support/stdavs.dat"));
        // Settings that OK writes are read back later through Stored, and a second Open starts
        // from them.
        t.client.Context().Settings().Rename(t.ConfigFile(QStringLiteral("vchat.ini")));
    }
    // A dialog opened as the user opens it, at the page of avatars.
    void Open()
    {
        // Assigning a new dialog destroys the one from an earlier Open, so chooser and kind are
        // looked up again below and the old pointers must not be used.
        dialog = std::make_unique<PreferencesDialog>(t.client);
        dialog->show();
        dialog->ShowPage(QStringLiteral("Smileys and avatars"));
        // findChild gives null when no chooser exists on the page, which the tests check with
        // ASSERT_NE before going on.
        chooser = dialog->findChild<AvatarChooser*>();
        kind = qobject_cast<QComboBox*>(dialog->Field(Setting::AvatarClass));
    }
    // Selects the entry whose item data is the class value; the tests use "1" for text, "2" for
    // graphical and "9" for a custom picture. findData returns -1 for an unknown value, which
    // clears the selection.
    void PickKind(const char* value) { kind->setCurrentIndex(kind->findData(QString::fromLatin1(value))); }
    // Finds the item by its tooltip "Avatar: N". It scrolls the item into view first because
    // visualItemRect only gives a clickable point inside the viewport, then clicks the centre as a
    // user would. With no match it records a failure but lets the test go on.
    static void ClickCode(QListWidget* list, int code)
    {
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->toolTip() == QStringLiteral("Avatar: %1").arg(code)) {
                list->scrollToItem(list->item(i));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(i)).center());
                return;
            }
        }
        ADD_FAILURE() << "no avatar " << code;
    }
    // The real OK button is pressed, so saving goes the same way as for a user.
    void Ok() { dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click(); }
    // Raw stored bytes, for example "7" for graphical avatar 7.
    QByteArray Stored(const SettingKey& key) { return t.client.Context().Settings().Read(key); }

    TestClient t;
    std::unique_ptr<PreferencesDialog> dialog;
    AvatarChooser* chooser = nullptr;
    QComboBox* kind = nullptr;
};

TEST(AvatarChooser, EachKindShowsItsPanelAndSavesWhatIsPicked)
{
    Chooser c;
    c.Open();
    ASSERT_NE(c.chooser, nullptr);
    // The number and file-name boxes are not shown: the chooser fills them.
    EXPECT_FALSE(c.dialog->Field(Setting::Avatar)->isVisible());
    EXPECT_FALSE(c.dialog->Field(Setting::CustomAvatar)->isVisible());
    EXPECT_TRUE(c.chooser->isVisible());
    // With no class stored, the panel shown is a label; qobject_cast gives null for any other
    // widget.
    auto* none = qobject_cast<QLabel*>(c.chooser->Shown());
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->text().startsWith(QStringLiteral("No Avatar Selected.")));

    // Graphical: every record of stdavs.dat as a preview.
    c.PickKind("2");
    QListWidget* pictures = c.chooser->PictureAvatars();
    ASSERT_EQ(c.chooser->Shown(), pictures);
    ASSERT_EQ(pictures->count(), kGraphicalAvatars);
    // Each preview must render at 48 pixels, so a record that fails to decode shows up here with
    // its row index.
    for (int i = 0; i < pictures->count(); ++i)
        EXPECT_FALSE(pictures->item(i)->icon().pixmap(48).isNull()) << i;
    Chooser::ClickCode(pictures, 7);
    c.Ok();
    EXPECT_EQ(c.Stored(Setting::AvatarClass), "2");
    EXPECT_EQ(c.Stored(Setting::Avatar), "7");

    // Opened again, avatar 7 is the one chosen.
    c.Open();
    ASSERT_EQ(c.chooser->Shown(), c.chooser->PictureAvatars());
    ASSERT_NE(c.chooser->PictureAvatars()->currentItem(), nullptr);
    EXPECT_EQ(c.chooser->PictureAvatars()->currentItem()->toolTip(), QStringLiteral("Avatar: 7"));

    // Text: the characters 33 to 254 as their symbols.
    c.PickKind("1");
    QListWidget* text = c.chooser->TextAvatars();
    ASSERT_EQ(c.chooser->Shown(), text);
    // Codes 33 to 254 inclusive give 222 rows, and code 65 sits at row 65 - 33 = 32.
    ASSERT_EQ(text->count(), 254 - 33 + 1);
    EXPECT_EQ(text->item(65 - 33)->text(), QString(TextAvatarSymbol(65)));
    Chooser::ClickCode(text, 65);
    c.Ok();
    EXPECT_EQ(c.Stored(Setting::AvatarClass), "1");
    EXPECT_EQ(c.Stored(Setting::Avatar), "65");
}

TEST(AvatarChooser, ACustomPictureIsCopiedIntoTheAvatarsFolderAndPreviewed)
{
    Chooser c;
    // The picture is made outside the program folder, so finding it under avatars/ proves that it
    // was copied there.
    QTemporaryDir elsewhere;
    const QString picture = elsewhere.filePath(QStringLiteral("my_face.png"));
    // A 40 by 40 picture is within the 256-pixel limit named in the error message.
    QImage face(40, 40, QImage::Format_RGB32);
    face.fill(Qt::darkCyan);
    ASSERT_TRUE(face.save(picture));
    // notes.png has a picture's extension but text inside, so the chooser must judge by the
    // contents and not by the name.
    const QString notPicture = elsewhere.filePath(QStringLiteral("notes.png"));
    {
        QFile f(notPicture);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    c.Open();
    c.PickKind("9");
    ASSERT_NE(c.chooser->Shown(), nullptr);
    // Before any file is chosen the custom preview holds no pixmap.
    EXPECT_TRUE(c.chooser->CustomPreview()->pixmap().isNull());

    // The chooser's file dialog does not block, so choose waits for a visible QFileDialog child
    // and then selects and accepts the path. A failed ASSERT inside the lambda ends only the
    // lambda.
    const auto choose = [&](const QString& path) {
        QTest::mouseClick(c.chooser->ChooseFileButton(), Qt::LeftButton);
        QFileDialog* files = nullptr;
        ASSERT_TRUE(WaitUntil([&] {
            for (QFileDialog* d : c.chooser->findChildren<QFileDialog*>()) {
                if (d->isVisible())
                    files = d;
            }
            return files != nullptr;
        }));
        files->selectFile(path);
        static_cast<QDialog*>(files)->accept(); // as "Open" does
    };
    choose(notPicture);
    // The message names the file by its name alone, without the folder.
    EXPECT_EQ(c.chooser->Problem(),
        QStringLiteral("notes.png is not a picture that can be shown (or is larger than 256 pixels on a side)"));
    // A refused file leaves the custom file-name field empty.
    EXPECT_EQ(qobject_cast<QLineEdit*>(c.dialog->Field(Setting::CustomAvatar))->text(), QString());

    choose(picture);
    // Comparing as std::string makes a failure print the unexpected message.
    EXPECT_EQ(c.chooser->Problem().toStdString(), "");
    EXPECT_TRUE(QFile::exists(c.t.ProgramFile(QStringLiteral("avatars/my_face.png"))));
    EXPECT_FALSE(c.chooser->CustomPreview()->pixmap().isNull());
    c.Ok();
    EXPECT_EQ(c.Stored(Setting::AvatarClass), "9");
    // The stored name drops the .png extension.
    EXPECT_EQ(c.Stored(Setting::CustomAvatar), "my_face");

    c.Open();
    // The reopened dialog rebuilds the preview from the stored name alone.
    EXPECT_FALSE(c.chooser->CustomPreview()->pixmap().isNull());
}

} // namespace
