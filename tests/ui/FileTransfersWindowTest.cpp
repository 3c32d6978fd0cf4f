// The File Transfers window over a real transfer manager: an upload that waits and a download
// stopped half-way (its sender stalls), with a screenshot; the request dialog of an offer, one per
// sender, and what its buttons send.

#include "ui/transfer/FileTransfersWindow.h"
#include "storage/MemIniFile.h"
#include "support/FakeServers.h"
#include "transfer/TransferManager.h"
#include "ui/transfer/FileRequestDialog.h"
#include "ui/transfer/SendFileDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace Transfer;
using namespace Qt::StringLiterals;

namespace {

// Members are built in declaration order, so settings, the temporary folder and the sent list
// exist before the manager takes them, and the window is built last over that manager.
struct Desk {
    MemIniFile settings;
    QTemporaryDir dir;
    QList<std::pair<QByteArray, QByteArray>> sent;
    TransferManager manager{settings, dir.filePath(u"Downloads"_s),
        [this](const QByteArray& to, const QByteArray& text) {
            // Messages are kept in sending order as recipient and text pairs, which the tests then
            // parse.
            sent.append({to, text});
        },
        [] { return QHostAddress(QHostAddress::LocalHost); }};
    FileTransfersWindow window{manager, settings};
};

// Only visible top-level request dialogs count, so a dialog that closed after an answer drops out
// of the result.
QList<FileRequestDialog*> RequestDialogs()
{
    QList<FileRequestDialog*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<FileRequestDialog*>(w); d && d->isVisible())
            found.append(d);
    return found;
}

TEST(FileTransfersWindow, ShowsTransfersUnderWay)
{
    Desk d;
    // A sender that sends half of what it promised and then waits.
    const qint64 size = 8 * 1024 * 1024;
    // For each connection, the staller answers the first data it reads with a header promising the
    // full size and a body of only half of it. It then sends nothing more, so the download stops
    // half-way and stays open.
    QTcpServer staller;
    ASSERT_TRUE(staller.listen(QHostAddress::LocalHost));
    QObject::connect(&staller, &QTcpServer::newConnection, [&] {
        QTcpSocket* s = staller.nextPendingConnection();
        QObject::connect(s, &QTcpSocket::readyRead, s, [s, size] {
            s->readAll();
            // With size 8388608, the header says Content-Length 8388608 and the body is 4194304
            // 'x' bytes.
            s->write("HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(size) + "\r\n\r\n" +
                QByteArray(size / 2, 'x'));
        });
    });
    const Offer offer{"holiday-video.mp4", NewToken(), "127.0.0.1:" + QByteArray::number(staller.serverPort()), size,
        "the whole trip"};
    // The offer text arrives as a private message from Carla, and exactly one request dialog must
    // come of it.
    ASSERT_TRUE(d.manager.HandlePrivateMessage("Carla", OfferText(offer)));
    ASSERT_EQ(RequestDialogs().size(), 1);
    RequestDialogs().first()->AcceptButton()->click();
    EXPECT_TRUE(d.window.isVisible()); // accepting shows the window
    // The wait polls until the newest entry has moved 4194304 bytes; it cannot go further because
    // the staller sends no more.
    ASSERT_TRUE(fake::WaitUntil([&] { return d.manager.Entries().back().moved == size / 2; }));

    QFile notes(d.dir.filePath(u"notes.txt"_s));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write(QByteArray(150000, 'n'));
    notes.close();
    // SendFile is expected to return false here, yet the upload is still listed below as
    // "Waiting...".
    EXPECT_FALSE(d.manager.SendFile("Dmitri", notes.fileName(), "meeting notes"));

    // Refresh rebuilds the rows from the manager's entries; without it the rows would not show the
    // progress read below.
    d.window.Refresh();
    QTreeWidgetItem* down = d.window.Downloads()->topLevelItem(0);
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(down->text(FileTransfersWindow::UserColumn), u"Carla"_s);
    // 4194304 of 8388608 bytes reads as "4mb/8mb", and the progress bar in that cell shows 50
    // percent.
    EXPECT_EQ(down->text(FileTransfersWindow::ProgressColumn), u"4mb/8mb"_s);
    EXPECT_TRUE(down->text(FileTransfersWindow::SpeedColumn).endsWith(u" kbps"_s));
    EXPECT_EQ(qobject_cast<QProgressBar*>(d.window.Downloads()->itemWidget(down, FileTransfersWindow::ProgressColumn))
                  ->value(),
        50);
    QTreeWidgetItem* up = d.window.Uploads()->topLevelItem(0);
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(up->text(FileTransfersWindow::ProgressColumn), u"Waiting..."_s);
    EXPECT_EQ(up->text(FileTransfersWindow::DescriptionColumn), u"meeting notes"_s);

    // The window is sized and shown before the click, so the item rectangle maps to real pixels
    // and the screenshot has content.
    d.window.resize(900, 380);
    d.window.show();
    // A click on the download makes its list the one in use: the bar and the cancel button follow it.
    QTest::mouseClick(
        d.window.Downloads()->viewport(), Qt::LeftButton, {}, d.window.Downloads()->visualItemRect(down).center());
    EXPECT_EQ(d.window.findChild<QPushButton*>(u"cancel"_s)->text(), u"Cancel Download"_s);
    QDir().mkpath(u"/tmp/shots-transfer"_s);
    EXPECT_TRUE(d.window.grab().save(u"/tmp/shots-transfer/file-transfers.png"_s));

    // Cancelling ends the download; its part file goes with it.
    d.window.Downloads()->setCurrentItem(down);
    // The download is cancelled through the manager by the offer's token, not through the cancel
    // button.
    d.manager.Cancel(Direction::Download, offer.token);
    d.window.Refresh();
    EXPECT_EQ(down->text(FileTransfersWindow::ProgressColumn), u"Cancelled"_s);
    // Hidden files are listed too, so a leftover part file of the stopped download would fail this
    // check.
    EXPECT_TRUE(QDir(d.manager.DownloadFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(FileTransfersWindow, OneRequestDialogPerSenderAndItsAnswers)
{
    Desk d;
    // Every offer names the same file, port 9, 5 bytes and no description. Only the token differs.
    const auto offer = [](const QByteArray& token) { return OfferText({"a.txt", token, "127.0.0.1:9", 5, {}}); };
    d.manager.HandlePrivateMessage("Eve", offer("t1"));
    // "eve" differs from "Eve" only in case. The test expects two dialogs for three offers, and no
    // decline for t2.
    d.manager.HandlePrivateMessage("eve", offer("t2"));
    d.manager.HandlePrivateMessage("Finn", offer("t3"));
    ASSERT_EQ(RequestDialogs().size(), 2);
    for (FileRequestDialog* dialog : RequestDialogs())
        dialog->DeclineButton()->click();
    // Processing events lets the declined dialogs finish closing before the list is read again.
    QApplication::processEvents();
    EXPECT_TRUE(RequestDialogs().isEmpty());
    ASSERT_EQ(d.sent.size(), 2);
    QList<QByteArray> declined;
    for (const auto& [to, text] : d.sent) {
        // PayloadOf is dereferenced without a check, so each recorded text must carry a payload.
        const auto message = ParsePayload(*PayloadOf(text));
        ASSERT_TRUE(message && message->code == Code::Decline);
        declined.append(to + ' ' + message->token);
    }
    // The order of top-level widgets is not fixed, so the declines are sorted before comparing.
    std::sort(declined.begin(), declined.end());
    EXPECT_EQ(declined, (QList<QByteArray>{"Eve t1", "Finn t3"}));
}

// "Send File to bert": the warning first ("Yes" with "do not show again" sets "FTBypass"), then
// the dialog with the name locked; it sends only with a file, and the offer goes to bert.
TEST(FileTransfersWindow, SendDialogOffersTheFile)
{
    Desk d;
    // Offering a file first shows the warning box. The send dialog must not exist until the
    // warning is answered.
    d.manager.OfferFile("bert");
    auto* warning = d.window.findChild<QMessageBox*>();
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->windowTitle(), u"File Transfer Warning"_s);
    EXPECT_EQ(d.window.findChild<SendFileDialog*>(), nullptr);
    // Checking "do not show again" before pressing Yes is what stores FTBypass as 1.
    warning->checkBox()->setChecked(true);
    warning->button(QMessageBox::Yes)->click();
    EXPECT_EQ(d.settings.ReadInt(Setting::FTBypass), 1);
    auto* dialog = d.window.findChild<SendFileDialog*>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->To()->text(), u"bert"_s);
    EXPECT_TRUE(dialog->To()->isReadOnly());
    // Send stays disabled while the path is empty or names a file that does not exist.
    EXPECT_FALSE(dialog->SendButton()->isEnabled());
    dialog->Path()->setText(d.dir.filePath(u"missing.txt"_s));
    EXPECT_FALSE(dialog->SendButton()->isEnabled());
    QFile f(d.dir.filePath(u"song.ogg"_s));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("la la");
    f.close();
    dialog->Path()->setText(f.fileName());
    ASSERT_TRUE(dialog->SendButton()->isEnabled());
    dialog->SendButton()->click();
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_EQ(d.sent.size(), 1);
    EXPECT_EQ(d.sent[0].first, "bert");
    const auto message = ParsePayload(*PayloadOf(d.sent[0].second));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->offer.name, "song.ogg");
    EXPECT_EQ(message->offer.size, 5);
    // The offer carries the manager's own listening port on the loopback address given by the Desk
    // callback.
    EXPECT_EQ(message->offer.address, "127.0.0.1:" + QByteArray::number(d.manager.ServerPort()));
    EXPECT_TRUE(d.window.isVisible()); // sending shows the window
}

} // namespace
