// Moving about as a person does: another room through the room list, a room of one's own with a
// friend invited into it, and a file offered and accepted.

#include "Journey.h"

#include "ui/rooms/InviteDialog.h"
#include "ui/rooms/RoomWindows.h"
#include "ui/rooms/ServerRoomsWindow.h"
#include "ui/transfer/FileRequestDialog.h"
#include "ui/transfer/FileTransfersWindow.h"

#include <QApplication>
#include <QTreeWidget>

#ifndef VOVU_NO_PROGRAMS

namespace {

using namespace journey;
using namespace Qt::StringLiterals;

TEST(RoomsJourney, ChangeRoomThroughTheRoomList)
{
    Service service;
    ASSERT_TRUE(service.Started()) << service.output.toStdString();
    QTemporaryDir annProfile, bobProfile;
    User bob(service, bobProfile.path());
    // Bob starts in Music, so that room exists and has someone in it when Ann looks for it in the
    // list.
    bob.LogOn(Tab::VesperServ, u"bob"_s, u"Music"_s);
    ASSERT_TRUE(bob.SeesTitle(u"Music:1"_s)) << bob.Screen();
    User ann(service, annProfile.path());
    ann.LogOn(Tab::VesperServ, u"ann"_s);
    ASSERT_TRUE(ann.SeesTitle(u"Generation X:1"_s)) << ann.Screen();

    ann.MenuEntry(u"Rooms"_s, u"Change Room"_s)->trigger();
    ServerRoomsWindow* rooms = ann.windows.RoomDialogs().ServerRooms();
    ASSERT_NE(rooms, nullptr);
    EXPECT_TRUE(rooms->isVisible());
    QTreeWidgetItem* music = nullptr;
    // The list may fill in after the window shows, so the check waits for an exact match on column
    // 0.
    ASSERT_TRUE(Wait([&] {
        const auto found = rooms->List()->findItems(u"Music:1"_s, Qt::MatchExactly, 0);
        music = found.isEmpty() ? nullptr : found.first();
        return music != nullptr;
    }));
    const QRect rect = rooms->List()->visualItemRect(music);
    // The item is clicked and then double-clicked at its centre, as a person would, rather than
    // being selected in code.
    QTest::mouseClick(rooms->List()->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(rooms->List()->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_TRUE(ann.SeesTitle(u"Music:1"_s)) << ann.Screen();
    EXPECT_TRUE(ann.SeesUser(u"bob"_s)) << ann.Screen();
    EXPECT_TRUE(bob.SeesLine(u"ann enters"_s)) << bob.Screen();
    // Entering the room also closes the room list.
    EXPECT_FALSE(rooms->isVisible());
}

TEST(RoomsJourney, CreateARoomAndInvite)
{
    Service service;
    ASSERT_TRUE(service.Started()) << service.output.toStdString();
    QTemporaryDir annProfile, bobProfile;
    User ann(service, annProfile.path());
    ann.LogOn(Tab::VesperServ, u"ann"_s);
    User bob(service, bobProfile.path());
    bob.LogOn(Tab::VesperServ, u"bob"_s);
    ASSERT_TRUE(ann.SeesUser(u"bob"_s)) << ann.Screen();

    // The desktop's question box is answered as typed.
    ann.prompter.textAnswer = u"Tea Party"_s;
    ann.MenuEntry(u"Rooms"_s, u"Create Room..."_s)->trigger();
    ASSERT_FALSE(ann.prompter.textQuestions.isEmpty());
    EXPECT_TRUE(ann.prompter.textQuestions.last().startsWith(u"Create Private Room|"_s));
    ASSERT_TRUE(ann.SeesTitle(u"Tea Party:1"_s)) << ann.Screen();

    // The same prompter answers the invite question with Bob's name.
    ann.prompter.textAnswer = u"bob"_s;
    ann.MenuEntry(u"Rooms"_s, u"Invite User..."_s)->trigger();
    InviteDialog* invite = nullptr;
    // The invite is looked up on Bob's side by the inviter's name. The test waits for it, because
    // it arrives over the service.
    ASSERT_TRUE(Wait([&] { return (invite = bob.windows.RoomDialogs().InviteWindow("ann")) != nullptr; }))
        << bob.Screen();
    EXPECT_TRUE(invite->isVisible());
    EXPECT_TRUE(invite->Text()->text().contains(u"Tea Party:1"_s)) << invite->Text()->text().toStdString();
    QTest::mouseClick(invite->AcceptButton(), Qt::LeftButton);
    EXPECT_TRUE(bob.SeesTitle(u"Tea Party:1"_s)) << bob.Screen();
    EXPECT_TRUE(ann.SeesUser(u"bob"_s)) << ann.Screen();
}

TEST(FilesJourney, AFileOfferedAndAccepted)
{
    Service service;
    ASSERT_TRUE(service.Started()) << service.output.toStdString();
    QTemporaryDir annProfile, bobProfile, files;
    const QString path = files.filePath(u"notes.txt"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 2000 copies of a 23-byte line give 46,000 bytes, enough content to compare byte for byte
    // after the transfer.
    const QByteArray content = QByteArray("minutes of the meeting\n").repeated(2000);
    file.write(content);
    file.close();

    User ann(service, annProfile.path());
    ann.LogOn(Tab::VesperServ, u"ann"_s);
    User bob(service, bobProfile.path());
    bob.LogOn(Tab::VesperServ, u"bob"_s);
    ASSERT_TRUE(ann.SeesUser(u"bob"_s)) << ann.Screen();

    ann.Type(u"/file send bob "_s + path);
    FileRequestDialog* offer = nullptr;
    ASSERT_TRUE(Wait([&] {
        const auto open = bob.windows.Transfers().findChildren<FileRequestDialog*>();
        offer = open.isEmpty() ? nullptr : open.first();
        return offer && offer->isVisible();
    })) << bob.Screen();
    // The folder the offer proposes is read before accepting, so the received file is looked for
    // where the dialog said it would be saved.
    const QString folder = offer->findChild<QLineEdit*>()->text();
    QTest::mouseClick(offer->AcceptButton(), Qt::LeftButton);

    // The transfers window lists the download as completed, and the file is the one sent.
    QTreeWidget* downloads = bob.windows.Transfers().Downloads();
    // A row counts as done only when its joined cells contain both the file name and "Completed".
    EXPECT_TRUE(Wait([&] {
        for (int i = 0; i < downloads->topLevelItemCount(); ++i) {
            QStringList cells;
            for (int c = 0; c < downloads->columnCount(); ++c)
                cells.append(downloads->topLevelItem(i)->text(c));
            if (cells.join(u' ').contains(u"notes.txt"_s) && cells.join(u' ').contains(u"Completed"_s))
                return true;
        }
        return false;
    })) << bob.Screen();
    QFile received(QDir(folder).filePath(u"notes.txt"_s));
    ASSERT_TRUE(received.open(QIODevice::ReadOnly)) << received.fileName().toStdString();
    // The received bytes must equal the written content exactly.
    EXPECT_EQ(received.readAll(), content);
}

} // namespace

#endif
