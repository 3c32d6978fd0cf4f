/*
 * Builds the "Sound List" dialog from the files of the sound folder. Open lists the folder first:
 * on failure it shows the problem in a box and returns nullptr; otherwise it creates a window that
 * deletes itself when closed. Enter in the list, double-click and the first button all lead to
 * Choose, which acts by the window's purpose and then accepts. Preview plays the sound locally
 * only. Both Choose and Preview read the current row through Selected.
 */
#include "ui/media/SoundListWindow.h"

#include "client/VovuClient.h"
#include "common/Text1252.h"
#include "media/Media.h"
#include "media/SoundList.h"
#include "session/Prompter.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

SoundListWindow* SoundListWindow::Open(VovuClient& client, Purpose purpose, QWidget* parent)
{
    // The result holds either a QString, which is the message to show, or a QStringList of file
    // names.
    auto listed = SoundListFiles(client.Media().Sounds().SoundFolder());
    if (const QString* problem = std::get_if<QString>(&listed)) {
        client.Context().Ui().Inform(QStringLiteral("VesperVovu"), *problem);
        return nullptr;
    }
    auto* window = new SoundListWindow(client, purpose, std::get<QStringList>(listed), parent);
    // The window deletes itself once closed, so the returned pointer is good only while the window
    // is open.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    window->raise();
    return window;
}

SoundListWindow::SoundListWindow(VovuClient& client, Purpose purpose, const QStringList& files, QWidget* parent)
    : QDialog(parent), client_(client), purpose_(purpose)
{
    setWindowTitle(tr("Sound List"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    list_ = new QListWidget(this);
    list_->addItems(files);
    // Selecting the first row lets Enter or the first button act at once; with an empty folder
    // there is no current row, and Selected returns an empty string.
    if (list_->count() > 0)
        list_->setCurrentRow(0);
    connect(list_, &QListWidget::itemActivated, this, &SoundListWindow::Choose);
    choose_ = new QPushButton(purpose == Purpose::Send ? tr("Play") : tr("Insert"), this);
    choose_->setToolTip(
        purpose == Purpose::Send ? tr("Send this sound to the room") : tr("Put this sound's tag into the input box"));
    // As the default button, it is pressed by Enter anywhere in the dialog.
    choose_->setDefault(true);
    preview_ = new QPushButton(tr("Preview"), this);
    preview_->setToolTip(tr("Play this sound here only"));
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setToolTip(tr("Close without choosing a sound"));
    list_->setAccessibleName(tr("Sounds"));
    list_->setAccessibleDescription(tr("The sounds of the sound folder; Enter chooses the selected one"));
    // An empty list disables both buttons. Choose and Preview are public, so they still check for
    // an empty selection themselves.
    const bool any = list_->count() > 0;
    choose_->setEnabled(any);
    preview_->setEnabled(any);
    connect(choose_, &QPushButton::clicked, this, &SoundListWindow::Choose);
    connect(preview_, &QPushButton::clicked, this, &SoundListWindow::Preview);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(choose_);
    buttons->addWidget(preview_);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    resize(320, 360);
}

QString SoundListWindow::Selected() const
{
    const QListWidgetItem* item = list_->currentItem();
    // Gives an empty string when no row is current.
    return item ? item->text() : QString();
}

void SoundListWindow::Choose()
{
    const QString file = Selected();
    if (file.isEmpty())
        return;
    // Send goes straight to the room. Insert only emits the tag built by SoundTagFor, so a
    // listener must be connected to TagChosen before Choose runs.
    if (purpose_ == Purpose::Send)
        SendSoundToRoom(client_.Context(), file);
    else
        emit TagChosen(SoundTagFor(client_.Context(), file));
    // Both purposes end the same way: the dialog closes with Accepted.
    accept();
}

void SoundListWindow::Preview()
{
    const QString file = Selected();
    if (!file.isEmpty())
        client_.Media().Sounds().APIPlaySound(Text1252::FromUnicode(file), true);
}
