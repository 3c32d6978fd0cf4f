/*
 * Shows download and upload entries from the transfer manager in two tree lists, with one row per
 * lower-case token in each list. Refresh walks the manager's entries, gets or creates each row
 * through RowOf, and rewrites only the cells that changed, plus the progress bar embedded in the
 * row. Refresh runs on a timer while the window is visible and on every Changed signal from the
 * manager. The list last selected or clicked is the one in use, and the buttons, the context menu
 * and the lower bar act on its current row. Rows the user removes are remembered by token, so
 * later refreshes do not bring them back.
 */
#include "ui/transfer/FileTransfersWindow.h"

#include "common/Text1252.h"
#include "storage/MemIniFile.h"
#include "storage/SettingsCatalogue.h"
#include "transfer/TransferManager.h"
#include "ui/common/ScreenFit.h"
#include "ui/common/SelectionButtons.h"
#include "ui/transfer/FileRequestDialog.h"
#include "ui/transfer/SendFileDialog.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

using namespace Transfer;

namespace {

// Period of the timer that calls Refresh. The timer runs only between showEvent and hideEvent.
constexpr int kRefreshMs = 500;
// Column 0 keeps the token exactly as the entry gave it under this role, because Find and Cancel
// are passed that token. The row maps use its lower-case form instead.
constexpr int kTokenRole = Qt::UserRole;

// True only when the Progress text is exactly one of these five words. A running row shows
// "moved/size" there (see TextsOf) and is never matched. ClearFinished depends on this test.
bool IsFinishedText(const QString& progress)
{
    for (const char* finished : {"Completed", "Error", "Declined", "Cancelled", "Aborted"}) {
        if (progress == QLatin1StringView(finished))
            return true;
    }
    return false;
}

// Gives m:ss below one hour and h:mm:ss from 3600 seconds up. For example, 75 gives "1:15" and
// 3725 gives "1:02:05".
QString Clock(qint64 seconds)
{
    return seconds >= 3600 ? QStringLiteral("%1:%2:%3")
                                 .arg(seconds / 3600)
                                 .arg(seconds / 60 % 60, 2, 10, QChar(u'0'))
                                 .arg(seconds % 60, 2, 10, QChar(u'0'))
                           : QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QChar(u'0'));
}

// A cell written only when its text changes, so that the refresh does not flicker.
void SetCell(QTreeWidgetItem* row, int column, const QString& text)
{
    if (row->text(column) != text)
        row->setText(column, text);
}

} // namespace

// Works only from the entry and the given time, so the row cells and the selected-item bar compute
// the same values. Progress is the status word; when StatusText is empty, it is "moved/size" in
// SizeText form, converted from 1252 to Unicode.
FileTransfersWindow::RowTexts FileTransfersWindow::TextsOf(const Entry& e, qint64 nowMs)
{
    RowTexts t;
    const QByteArray status = StatusText(e.status);
    t.progress = status.isEmpty() ? Text1252::ToUnicode(SizeText(e.moved) + '/' + SizeText(e.size))
                                  : QString::fromLatin1(status);
    // Uses integer percent, so 511 of 1024 bytes gives 49. A size of 0 gives 0 unless the transfer
    // is Completed.
    t.percent = e.size > 0 ? static_cast<int>(e.moved * 100 / e.size) : (e.status == Status::Completed ? 100 : 0);
    // A Completed entry shows 100 even if its moved count stopped short of its size.
    if (e.status == Status::Completed)
        t.percent = 100;
    // A transfer that is over keeps the speed it had over its whole run.
    const qint64 elapsedMs = e.startedMs > 0 ? (e.endedMs > 0 ? e.endedMs : nowMs) - e.startedMs : 0;
    // Worked example: 512000 bytes in 10000 ms is 51200 B/s, shown as "50.0 KB/s".
    if (elapsedMs > 0 && e.moved > 0) {
        const double perSecond = e.moved * 1000.0 / elapsedMs;
        t.speed = QString::number(perSecond / 1024, 'f', 1) + QStringLiteral(" KB/s");
        // Time left is shown only while Moving, and ceil rounds a partial second up. For a
        // 1024000-byte file with 512000 bytes moved at 51200 B/s, that is 10 s, shown as "0:10".
        if (e.status == Status::Moving)
            t.left = Clock(static_cast<qint64>(std::ceil((e.size - e.moved) / perSecond)));
    }
    return t;
}

// Builds the two lists in one loop. Index 0 is downloads and index 1 is uploads, the same order
// that DirectionOf, RowOf and inUse_ rely on. The constructor then adds the shared bar and buttons
// and hooks up the manager's signals.
FileTransfersWindow::FileTransfersWindow(TransferManager& transfers, MemIniFile& settings, QWidget* parent)
    : QWidget(parent, Qt::Window), transfers_(transfers), settings_(settings)
{
    setWindowTitle(tr("File Transfers"));
    CloseOnEscape(this);
    auto* layout = new QVBoxLayout(this);
    const char* titles[] = {"Downloading", "Uploading"};
    for (int i = 0; i < 2; ++i) {
        auto* title = new QLabel(tr(titles[i]), this);
        layout->addWidget(title);
        auto* list = new QTreeWidget(this);
        list->setAccessibleName(title->text());
        list->setAccessibleDescription(tr("Each file with its sender or receiver, progress, speed and time left"));
        list->setColumnCount(6);
        list->setHeaderLabels(
            {tr("User"), tr("Filename"), tr("Progress"), tr("Speed"), tr("Time Left"), tr("Description")});
        list->setRootIsDecorated(false);
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        // Automatic sorting stays off, so new rows keep being appended where Refresh creates them.
        list->setSortingEnabled(false);
        list->header()->setSectionsClickable(true);
        list->setColumnWidth(UserColumn, 90);
        list->setColumnWidth(FileColumn, 220);
        list->setColumnWidth(ProgressColumn, 170);
        list->setColumnWidth(SpeedColumn, 100);
        list->setColumnWidth(LeftColumn, 70);
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        // A click on a column header sorts that list once by that column.
        connect(list->header(), &QHeaderView::sectionClicked, list,
            [list](int column) { list->sortItems(column, Qt::AscendingOrder); });
        // Selecting a row makes its list the one in use and updates the buttons and bar.
        connect(list, &QTreeWidget::itemSelectionChanged, this, [this, list] {
            UseList(list);
            SelectionChanged();
        });
        // Clicking is handled as well, because clicking a row that is already selected in the
        // other list changes no selection. It must still switch the list in use.
        connect(list, &QTreeWidget::itemClicked, this, [this, list] {
            UseList(list);
            SelectionChanged();
        });
        connect(list, &QWidget::customContextMenuRequested, this,
            [this, list](const QPoint& at) { ShowRowMenu(list, at); });
        layout->addWidget(list, 1);
        lists_[i] = list;
    }
    auto* barRow = new QHBoxLayout;
    barRow->addWidget(new QLabel(tr("Progress:"), this));
    selectedBar_ = new QProgressBar(this);
    barRow->addWidget(selectedBar_, 1);
    layout->addLayout(barRow);
    auto* buttons = new QHBoxLayout;
    cancel_ = new QPushButton(tr("Cancel Download"), this);
    cancel_->setObjectName(QStringLiteral("cancel"));
    // Wide enough for either caption, which changes with the list in use.
    cancel_->setMinimumWidth(cancel_->sizeHint().width() + cancel_->fontMetrics().horizontalAdvance(u'x') * 2);
    remove_ = new QPushButton(tr("Remove Item"), this);
    browse_ = new QPushButton(tr("Browse To..."), this);
    open_ = new QPushButton(tr("Open"), this);
    for (QPushButton* b : {cancel_, remove_, browse_, open_})
        buttons->addWidget(b);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, &FileTransfersWindow::CancelSelected);
    connect(remove_, &QPushButton::clicked, this, &FileTransfersWindow::RemoveSelected);
    connect(browse_, &QPushButton::clicked, this, [this] { OpenSelected(true); });
    connect(open_, &QPushButton::clicked, this, [this] { OpenSelected(false); });
    resize(760, 420);

    refresh_.setInterval(kRefreshMs);
    connect(&refresh_, &QTimer::timeout, this, &FileTransfersWindow::Refresh);
    // Changed refreshes the rows even while the window is hidden, when the timer is stopped.
    connect(&transfers_, &TransferManager::Changed, this, &FileTransfersWindow::Refresh);
    connect(&transfers_, &TransferManager::WindowWanted, this, [this] {
        show();
        raise();
    });
    connect(&transfers_, &TransferManager::SendDialogWanted, this, &FileTransfersWindow::OpenSendDialog);
    connect(&transfers_, &TransferManager::OfferArrived, this, &FileTransfersWindow::OpenRequestDialog);
    // No row is current yet, so every button starts disabled with the reason "Select a transfer
    // first".
    SelectionChanged();
}

// Refreshes at once, so the window does not show stale texts until the first timer tick.
void FileTransfersWindow::showEvent(QShowEvent* event)
{
    Refresh();
    refresh_.start();
    QWidget::showEvent(event);
}

// While hidden, only the manager's Changed signal keeps the rows up to date.
void FileTransfersWindow::hideEvent(QHideEvent* event)
{
    refresh_.stop();
    QWidget::hideEvent(event);
}

// Any list other than the uploads list counts as downloads.
Direction FileTransfersWindow::DirectionOf(const QTreeWidget* list) const
{
    return list == lists_[1] ? Direction::Upload : Direction::Download;
}

QTreeWidget* FileTransfersWindow::ListInUse() const
{
    return lists_[inUse_];
}

// Also renames the cancel button to match the direction of the list now in use.
void FileTransfersWindow::UseList(QTreeWidget* list)
{
    inUse_ = list == lists_[1] ? 1 : 0;
    cancel_->setText(inUse_ == 1 ? tr("Cancel Upload") : tr("Cancel Download"));
}

// Tokens that differ only in case share one row. A removed token returns null, and Refresh then
// skips that entry. User and description are written only when the row is created; Refresh never
// updates them. Each new row gets its own progress bar and becomes the current item of its list.
QTreeWidgetItem* FileTransfersWindow::RowOf(const Entry& e)
{
    const int i = e.direction == Direction::Upload ? 1 : 0;
    const QByteArray key = e.token.toLower();
    if (removed_[i].contains(key))
        return nullptr;
    if (QTreeWidgetItem* row = rows_[i].value(key))
        return row;
    auto* row = new QTreeWidgetItem(lists_[i]);
    row->setData(0, kTokenRole, e.token);
    row->setText(UserColumn, Text1252::ToUnicode(e.user));
    row->setText(DescriptionColumn, Text1252::ToUnicode(e.description));
    auto* bar = new QProgressBar(lists_[i]);
    bar->setRange(0, 100);
    bar->setTextVisible(true);
    lists_[i]->setItemWidget(row, ProgressColumn, bar);
    rows_[i].insert(key, row);
    lists_[i]->setCurrentItem(row);
    return row;
}

// Repainting is paused on both lists, so each refresh draws once. Rows whose entries have left the
// manager are not removed here. The final SelectionChanged re-checks the buttons, because a status
// may have changed.
void FileTransfersWindow::Refresh()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (QTreeWidget* list : lists_)
        list->setUpdatesEnabled(false);
    for (const Entry& e : transfers_.Entries()) {
        QTreeWidgetItem* row = RowOf(e);
        if (!row)
            continue;
        const RowTexts t = TextsOf(e, now);
        SetCell(row, FileColumn, e.path);
        SetCell(row, ProgressColumn, t.progress);
        SetCell(row, SpeedColumn, t.speed);
        SetCell(row, LeftColumn, t.left);
        // The bar shows the Progress text through its format, so it reads the same as the cell.
        // The format is reset only when that text changed.
        if (auto* bar = qobject_cast<QProgressBar*>(row->treeWidget()->itemWidget(row, ProgressColumn))) {
            bar->setValue(t.percent);
            if (bar->format() != t.progress)
                bar->setFormat(t.progress);
        }
    }
    for (QTreeWidget* list : lists_)
        list->setUpdatesEnabled(true);
    SelectionChanged();
}

// The selected entry is looked up again in the manager each time. If it is gone, every button is
// disabled. Uploads can always be opened; downloads can be opened only once Completed.
void FileTransfersWindow::SelectionChanged()
{
    QTreeWidgetItem* row = ListInUse()->currentItem();
    const Entry* e = row ? transfers_.Find(DirectionOf(ListInUse()), row->data(0, kTokenRole).toByteArray()) : nullptr;
    selectedBar_->setRange(0, 100);
    selectedBar_->setValue(e ? TextsOf(*e, QDateTime::currentMSecsSinceEpoch()).percent : 0);
    const bool finished = !e || IsOver(e->status);
    const bool opens = e && (inUse_ == 1 || e->status == Status::Completed);
    // Each button says why it is not offered.
    const QString select = tr("Select a transfer first");
    EnableOrSayWhy(cancel_, !finished, e ? tr("The transfer is over") : select);
    EnableOrSayWhy(remove_, e != nullptr, select);
    EnableOrSayWhy(browse_, e != nullptr, select);
    EnableOrSayWhy(open_, opens, e ? tr("The file is not complete yet") : select);
}

// Cancelling acts on the manager only. The row stays and shows whatever status follows.
void FileTransfersWindow::CancelSelected()
{
    if (QTreeWidgetItem* row = ListInUse()->currentItem())
        transfers_.Cancel(DirectionOf(ListInUse()), row->data(0, kTokenRole).toByteArray());
}

// The token is added to removed_ before the row is deleted, so the next Refresh does not recreate
// it. The transfer itself is not cancelled here.
void FileTransfersWindow::RemoveSelected()
{
    QTreeWidgetItem* row = ListInUse()->currentItem();
    if (!row)
        return;
    const QByteArray key = row->data(0, kTokenRole).toByteArray().toLower();
    removed_[inUse_].insert(key);
    rows_[inUse_].remove(key);
    delete row;
    SelectionChanged();
}

// Walks from the end because RemoveSelected deletes items, which shifts the later indices. Each
// match is made current first, since RemoveSelected acts on the current item.
void FileTransfersWindow::ClearFinished()
{
    QTreeWidget* list = ListInUse();
    for (int i = list->topLevelItemCount() - 1; i >= 0; --i) {
        if (IsFinishedText(list->topLevelItem(i)->text(ProgressColumn))) {
            list->setCurrentItem(list->topLevelItem(i));
            RemoveSelected();
        }
    }
}

// The path comes from the File cell, which Refresh fills from the entry. In folder mode the file's
// directory is opened instead.
void FileTransfersWindow::OpenSelected(bool folder)
{
    QTreeWidgetItem* row = ListInUse()->currentItem();
    if (!row)
        return;
    const QString path = folder ? QFileInfo(row->text(FileColumn)).absolutePath() : row->text(FileColumn);
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        QMessageBox::warning(this, tr("Error"), tr("Could not open ") + path);
}

// The row under the cursor becomes current and its list becomes the one in use before the menu is
// built. That way, Open and Cancel copy the enabled state that the buttons have for this row.
// Browse, Remove and Clear stay enabled.
void FileTransfersWindow::ShowRowMenu(QTreeWidget* list, const QPoint& at)
{
    QTreeWidgetItem* row = list->itemAt(at);
    if (!row)
        return;
    list->setCurrentItem(row);
    UseList(list);
    SelectionChanged();
    const bool upload = list == lists_[1];
    QMenu menu(this);
    menu.addAction(tr("Open"), this, [this] { OpenSelected(false); })->setEnabled(open_->isEnabled());
    menu.addAction(tr("Browse To..."), this, [this] { OpenSelected(true); });
    menu.addAction(upload ? tr("Cancel Upload") : tr("Cancel Download"), this, &FileTransfersWindow::CancelSelected)
        ->setEnabled(cancel_->isEnabled());
    menu.addAction(tr("Remove Transfer"), this, &FileTransfersWindow::RemoveSelected);
    menu.addAction(upload ? tr("Clear Uploaded and Erronous") : tr("Clear Downloaded and Erronous"), this,
        &FileTransfersWindow::ClearFinished);
    menu.exec(list->viewport()->mapToGlobal(at));
}

// One send dialog is reused while it exists, and Prepare resets its fields each time. The warning
// is skipped when no recipient is given or when FTBypass is 1.
void FileTransfersWindow::OpenSendDialog(const QByteArray& to)
{
    const auto open = [this, to] {
        if (!sendDialog_)
            sendDialog_ = new SendFileDialog(transfers_, this);
        sendDialog_->Prepare(to);
        sendDialog_->show();
        sendDialog_->raise();
    };
    if (to.isEmpty() || settings_.ReadInt(Setting::FTBypass) == 1) {
        open();
        return;
    }
    // Offering a file tells the other user this machine's address. The box answers later, so no
    // nested event loop runs while it is open.
    auto* warning = new QMessageBox(QMessageBox::Warning, tr("File Transfer Warning"),
        tr("VesperVovu uses your IP address to send and receive files from other users. "
           "Are you sure you want to continue?"),
        QMessageBox::Yes | QMessageBox::No, this);
    warning->setAttribute(Qt::WA_DeleteOnClose);
    warning->button(QMessageBox::Yes)->setText(tr("&Yes"));
    warning->button(QMessageBox::No)->setText(tr("&No"));
    auto* never = new QCheckBox(tr("Do not show this warning again"), warning);
    warning->setCheckBox(never);
    // Only Yes goes on to the dialog. With the box ticked, the bypass setting is written first, so
    // later offers skip the warning.
    connect(warning, &QMessageBox::finished, this, [this, never, open](int result) {
        if (result != QMessageBox::Yes)
            return;
        if (never->isChecked()) {
            settings_.Write(Setting::FTBypass, "1");
            static_cast<void>(settings_.UpdateFile()); // a failed save only brings the warning back
        }
        open();
    });
    warning->open();
}

// Does nothing when the manager has no pending offer from that sender. Otherwise each call opens a
// new request dialog owned by this window.
void FileTransfersWindow::OpenRequestDialog(const QByteArray& sender)
{
    if (const PendingOffer* offer = transfers_.PendingFrom(sender))
        (new FileRequestDialog(transfers_, *offer, this))->show();
}
