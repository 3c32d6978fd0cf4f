/*
 * Lets the user query a LogIndex and open the lines found in a LogViewer. Search builds a Query
 * from the fields and fills the tree with one row per hit, keeping the hit's file and byte offset
 * in data roles of the When cell. OpenResult reads those roles back and opens logsDir_/file at
 * that offset, keeping at most one viewer alive through the QPointer. "Rebuild Index" only starts
 * LogIndex::Rebuild; the index's RebuildProgress, RebuildDone and ProblemChanged signals then
 * drive the progress bar, the button and the status line. The room list is refilled on every show
 * and after every rebuild.
 */
#include "ui/chat/LogSearchWindow.h"

#include "display/LogIndex.h"
#include "ui/chat/LogViewer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Column indices of the results tree; the When cell also carries the two data roles below.
enum Column { When, Where, Line };
// Roles on the When cell: the log file, relative to logsDir_, and the byte offset where the hit's
// line starts.
constexpr int kFileRole = Qt::UserRole;
constexpr int kOffsetRole = Qt::UserRole + 1;

} // namespace

LogSearchWindow::LogSearchWindow(LogIndex& index, QString logsDir, QWidget* parent)
    : QWidget(parent, Qt::Window), index_(index), logsDir_(std::move(logsDir))
{
    setObjectName(QStringLiteral("LogSearchWindow"));
    setWindowTitle(tr("Search Logs"));
    words_ = new QLineEdit(this);
    words_->setPlaceholderText(tr("words, or \"a phrase\""));
    words_->setClearButtonEnabled(true);
    target_ = new QComboBox(this);
    target_->setEditable(true);
    target_->lineEdit()->setPlaceholderText(tr("all rooms and people"));
    // Typing a name does not add it to the list, so the entries come only from index_.Targets() in
    // FillTargets.
    target_->setInsertPolicy(QComboBox::NoInsert);
    fromOn_ = new QCheckBox(tr("From"), this);
    // A month back to today by default, but both dates stay disabled and unused until their box is
    // checked, so a plain search has no day limit.
    from_ = new QDateEdit(QDate::currentDate().addMonths(-1), this);
    toOn_ = new QCheckBox(tr("to"), this);
    to_ = new QDateEdit(QDate::currentDate(), this);
    fromOn_->setToolTip(tr("Only lines from this day on"));
    toOn_->setToolTip(tr("Only lines up to this day"));
    from_->setAccessibleName(tr("First day"));
    from_->setToolTip(tr("The first day whose lines are searched"));
    to_->setAccessibleName(tr("Last day"));
    to_->setToolTip(tr("The last day whose lines are searched"));
    target_->setToolTip(tr("One room or one conversation; empty searches them all"));
    for (QDateEdit* d : {from_, to_}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setEnabled(false);
    }
    connect(fromOn_, &QCheckBox::toggled, from_, &QWidget::setEnabled);
    connect(toOn_, &QCheckBox::toggled, to_, &QWidget::setEnabled);
    search_ = new QPushButton(tr("&Search"), this);
    search_->setToolTip(tr("Find the logged lines that hold the words"));
    // Enter in any field presses Search; the returnPressed connections below cover the two line
    // edits explicitly.
    search_->setDefault(true);

    results_ = new QTreeWidget(this);
    results_->setHeaderLabels({tr("Day and time"), tr("Room or person"), tr("Line")});
    results_->setRootIsDecorated(false);
    results_->setUniformRowHeights(true);
    results_->setSortingEnabled(true);
    results_->setAlternatingRowColors(true);
    // Only the text column stretches; the day and room columns are fitted to their contents after
    // each search.
    results_->header()->setSectionResizeMode(Line, QHeaderView::Stretch);
    results_->setToolTip(tr("Click a line to open its log there"));
    results_->setAccessibleName(tr("Lines found"));
    results_->setAccessibleDescription(results_->toolTip());
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("LogSearchStatus"));
    status_->setWordWrap(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    rebuild_ = new QPushButton(tr("&Rebuild Index"), this);
    rebuild_->setToolTip(tr("Read every chat log again into the search index"));
    progress_ = new QProgressBar(this);
    progress_->setFormat(tr("Reading the logs: %p%"));
    // Stays hidden until a rebuild reports progress, or until showEvent finds one already running.
    progress_->hide();

    auto* form = new QFormLayout;
    form->addRow(tr("&Words:"), words_);
    form->addRow(tr("&Room or person:"), target_);
    auto* days = new QHBoxLayout;
    days->addWidget(fromOn_);
    days->addWidget(from_);
    days->addWidget(toOn_);
    days->addWidget(to_);
    days->addStretch(1);
    days->addWidget(search_);
    form->addRow(tr("Days:"), days);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(status_, 1);
    bottom->addWidget(progress_);
    bottom->addWidget(rebuild_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(results_, 1);
    layout->addLayout(bottom);
    resize(820, 520);

    connect(search_, &QPushButton::clicked, this, &LogSearchWindow::Search);
    connect(words_, &QLineEdit::returnPressed, this, &LogSearchWindow::Search);
    connect(target_->lineEdit(), &QLineEdit::returnPressed, this, &LogSearchWindow::Search);
    connect(results_, &QTreeWidget::itemClicked, this, &LogSearchWindow::OpenResult);
    // A double-click or Enter can emit both signals for one row; OpenResult's "opened" check makes
    // the second call only raise the viewer.
    connect(results_, &QTreeWidget::itemActivated, this, &LogSearchWindow::OpenResult);
    connect(rebuild_, &QPushButton::clicked, this, [this] {
        status_->setText(tr("Reading the logs into the index..."));
        index_.Rebuild();
    });
    connect(&index_, &LogIndex::RebuildProgress, this, [this](qint64 done, qint64 total) {
        // The counts are scaled to 0..1000 so that qint64 totals fit the bar's int range: 3 of 8
        // done gives 3000 / 8 = 375. A zero total counts as finished and shows 1000.
        progress_->setRange(0, 1000);
        progress_->setValue(total > 0 ? int(done * 1000 / total) : 1000);
        // While done < total the bar shows and the button is disabled, so a second rebuild cannot
        // be started mid-run.
        progress_->setVisible(done < total);
        rebuild_->setEnabled(done >= total);
    });
    connect(&index_, &LogIndex::RebuildDone, this, [this](bool ok) {
        progress_->hide();
        rebuild_->setEnabled(true);
        status_->setText(ok ? tr("The index holds every log.") : index_.Problem());
        // A rebuild can change the set of rooms and people, so the combo is refilled.
        FillTargets();
    });
    connect(&index_, &LogIndex::ProblemChanged, this, [this](const QString& problem) {
        // An empty problem is ignored, so the last message stays in the status line.
        if (!problem.isEmpty())
            status_->setText(problem);
    });
}

LogViewer* LogSearchWindow::Viewer() const
{
    return viewer_;
}

void LogSearchWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Refilled on every show so that rooms indexed while the window was hidden appear; a rebuild
    // already running when the window opens gets its bar and disabled button at once, without
    // waiting for the next progress signal.
    FillTargets();
    if (index_.Rebuilding()) {
        progress_->show();
        rebuild_->setEnabled(false);
    }
}

void LogSearchWindow::Present()
{
    show();
    raise();
    activateWindow();
    words_->setFocus();
    // Selecting the old words lets the next keystrokes replace them.
    words_->selectAll();
}

void LogSearchWindow::FillTargets()
{
    // clear() drops the typed text, so it is saved first and put back after the new entries; a
    // name no longer in the index still stays typed.
    const QString typed = target_->currentText();
    target_->clear();
    target_->addItems(index_.Targets());
    target_->setCurrentText(typed);
    if (!index_.Problem().isEmpty())
        status_->setText(index_.Problem());
}

void LogSearchWindow::Search()
{
    LogIndex::Query query;
    query.text = words_->text();
    // Trimmed, so a target of only spaces means all rooms and people.
    query.target = target_->currentText().trimmed();
    // An unchecked day is left at the Query's default; only checked days are set.
    if (fromOn_->isChecked())
        query.from = from_->date();
    if (toOn_->isChecked())
        query.to = to_->date();
    // Both days must be set for the order to matter: from the 10th to the 3rd is refused here,
    // before the index is asked.
    if (query.from.isValid() && query.to.isValid() && query.from > query.to) {
        status_->setText(tr("The first day comes after the last one."));
        return;
    }
    const LogIndex::Result result = index_.Search(query);
    // Sorting is off while rows are added, so each insert does not re-sort. The When text starts
    // with the ISO day, so a descending text sort puts later days first.
    results_->setSortingEnabled(false);
    results_->clear();
    for (const LogIndex::Hit& hit : result.hits) {
        auto* item = new QTreeWidgetItem(results_);
        item->setText(When, hit.day.toString(Qt::ISODate) + u' ' + hit.time);
        item->setText(Where, hit.target);
        item->setText(Line, hit.line);
        item->setToolTip(Line, hit.line);
        item->setData(When, kFileRole, hit.file);
        item->setData(When, kOffsetRole, hit.offset);
    }
    results_->setSortingEnabled(true);
    results_->sortByColumn(When, Qt::DescendingOrder);
    results_->resizeColumnToContents(When);
    results_->resizeColumnToContents(Where);
    QString status;
    if (result.hits.isEmpty())
        status = result.problem.isEmpty() ? tr("No lines found.") : result.problem;
    else {
        // result.more means the index returned fewer lines than matched; the hint tells how to
        // narrow the search.
        status = result.hits.size() == 1 ? tr("1 line found.") : tr("%1 lines found.").arg(result.hits.size());
        if (result.more)
            status += u' ' +
                tr("Only the newest %1 are shown: add words, a room or days to see others.").arg(result.hits.size());
        // A problem is shown even when some lines were found, after the count.
        if (!result.problem.isEmpty())
            status += u' ' + result.problem;
    }
    status_->setText(status);
}

void LogSearchWindow::OpenResult(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const QString file = item->data(When, kFileRole).toString();
    const qint64 offset = item->data(When, kOffsetRole).toLongLong();
    // The "opened" property keys a viewer by file@offset, so the same row clicked again only
    // raises the open viewer.
    if (viewer_ && viewer_->property("opened").toString() == file + u'@' + QString::number(offset)) {
        viewer_->raise(); // a click that also activates the line opens it once
        return;
    }
    // The older viewer is closed before a new one is made; LogViewer deletes itself on close,
    // which nulls the QPointer.
    if (viewer_)
        viewer_->close();
    // The title is the room or person plus the first ten characters of the When text, which is the
    // yyyy-MM-dd day.
    viewer_ = new LogViewer(logsDir_ + u'/' + file, offset, item->text(Where) + u' ' + item->text(When).left(10), this);
    viewer_->setProperty("opened", file + u'@' + QString::number(offset));
    viewer_->show();
    viewer_->raise();
}

void LogSearchWindow::keyPressEvent(QKeyEvent* event)
{
    // Escape closes the window, as it does the other tool windows (the find bar takes it first
    // while it has the keyboard).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        close();
    else
        QWidget::keyPressEvent(event);
}
