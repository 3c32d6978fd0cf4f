/*
 * Implements the find bar: a field, previous and next buttons, match-case and highlight-all boxes
 * and a count label over a QTextBrowser, searching through a TextFinder built on the view's
 * document. Typing or toggling match case runs Search, which re-queries the finder and picks the
 * first match from the top of the visible area. FindNext and FindPrevious step from the current
 * match, and Choose selects it in the view. Finder changes and scrolling only arm a 100 ms
 * single-shot timer, so Refresh (count, field colour, highlights) runs at most once per interval.
 * Each search first runs settle_ when one is set.
 */
#include "ui/common/FindBar.h"

#include "display/TextFinder.h"
#include "ui/common/SelectionButtons.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <limits>

namespace {

constexpr int kRefreshMs = 100; // lines arriving while the bar is open are counted this often

// Enter and Shift+Enter in the field.
class FieldKeys : public QObject {
public:
    FieldKeys(FindBar* bar) : QObject(bar), bar_(bar) { }

protected:
    // Only Return and Enter presses are consumed; every other event goes on to the field
    // unchanged.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        if (key->modifiers() & Qt::ShiftModifier)
            bar_->FindPrevious();
        else
            bar_->FindNext();
        // Returning true keeps the key from reaching the line edit at all, so Enter only moves
        // between matches.
        return true;
    }

private:
    FindBar* bar_;
};

} // namespace

// parent must not be null, because its window receives the shortcuts; input may be null, and then
// the view takes focus on close.
FindBar::FindBar(QTextBrowser* view, QWidget* input, QWidget* parent) : QWidget(parent), view_(view), input_(input)
{
    setObjectName(QStringLiteral("FindBar"));
    finder_ = new TextFinder(*view_->document(), this);
    field_ = new QLineEdit(this);
    field_->setPlaceholderText(tr("Find in the chat"));
    field_->setClearButtonEnabled(true);
    field_->installEventFilter(new FieldKeys(this));
    previousButton_ = new QToolButton(this);
    previousButton_->setArrowType(Qt::UpArrow);
    previousButton_->setToolTip(tr("Previous match (Shift+Enter, Shift+F3)"));
    nextButton_ = new QToolButton(this);
    nextButton_->setArrowType(Qt::DownArrow);
    nextButton_->setToolTip(tr("Next match (Enter, F3)"));
    matchCase_ = new QCheckBox(tr("Match &case"), this);
    highlightAll_ = new QCheckBox(tr("&Highlight all"), this);
    highlightAll_->setChecked(true);
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("FindCount"));
    // Reserving the width of a large count keeps the layout from shifting as the number grows.
    count_->setMinimumWidth(count_->fontMetrics().horizontalAdvance(QStringLiteral("10000 of 10000")));
    auto* close = new QToolButton(this);
    close->setText(QStringLiteral("\u00d7"));
    close->setToolTip(tr("Close the find bar (Escape)"));
    close->setAutoRaise(true);
    field_->setAccessibleName(tr("Find"));
    field_->setAccessibleDescription(tr("What to find in the view; Enter finds the next, Escape closes"));
    previousButton_->setAccessibleName(tr("Previous match"));
    nextButton_->setAccessibleName(tr("Next match"));
    close->setAccessibleName(tr("Close the find bar"));
    matchCase_->setToolTip(tr("Find only where the letters' case is the same"));
    highlightAll_->setToolTip(tr("Mark every match in the view"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    auto* label = new QLabel(tr("Find:"), this);
    label->setBuddy(field_);
    layout->addWidget(label);
    layout->addWidget(field_, 1);
    layout->addWidget(previousButton_);
    layout->addWidget(nextButton_);
    layout->addWidget(matchCase_);
    layout->addWidget(highlightAll_);
    layout->addWidget(count_);
    layout->addWidget(close);
    // The bar starts hidden; Open shows it.
    hide();

    refresh_ = new QTimer(this);
    refresh_->setSingleShot(true);
    refresh_->setInterval(kRefreshMs);
    connect(refresh_, &QTimer::timeout, this, &FindBar::Refresh);

    connect(field_, &QLineEdit::textChanged, this, &FindBar::Search);
    connect(field_, &QLineEdit::textChanged, this, &FindBar::UpdateActions);
    // Match case changes the query, so it searches again; highlight all changes only the painting,
    // so it only refreshes.
    connect(matchCase_, &QCheckBox::toggled, this, &FindBar::Search);
    connect(highlightAll_, &QCheckBox::toggled, this, &FindBar::Refresh);
    connect(nextButton_, &QToolButton::clicked, this, &FindBar::FindNext);
    connect(previousButton_, &QToolButton::clicked, this, &FindBar::FindPrevious);
    connect(close, &QToolButton::clicked, this, &FindBar::Close);
    // Document changes and scrolling only arm the timer, so a burst of new lines or a drag of the
    // scroll bar costs one Refresh per interval.
    connect(finder_, &TextFinder::Changed, this, &FindBar::ScheduleRefresh);
    connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, this, &FindBar::ScheduleRefresh);
    connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, this, &FindBar::ScheduleRefresh);

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &FindBar::Close);
    // WidgetWithChildrenShortcut limits Escape to times when focus is inside the bar, leaving
    // Escape elsewhere in the window alone.
    escape->setContext(Qt::WidgetWithChildrenShortcut);

    // The window's keys. F3 and Shift+F3 are the bar's only while it is open: closed, they stay
    // free for the hotkeys of the input box.
    QWidget* window = parent->window();
    find_ = new QAction(tr("&Find..."), this);
    find_->setShortcut(QKeySequence::Find);
    find_->setShortcutContext(Qt::WindowShortcut);
    connect(find_, &QAction::triggered, this, &FindBar::Open);
    next_ = new QAction(tr("Find &Next"), this);
    next_->setShortcut(QKeySequence(Qt::Key_F3));
    next_->setShortcutContext(Qt::WindowShortcut);
    connect(next_, &QAction::triggered, this, &FindBar::FindNext);
    previous_ = new QAction(tr("Find &Previous"), this);
    previous_->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    previous_->setShortcutContext(Qt::WindowShortcut);
    connect(previous_, &QAction::triggered, this, &FindBar::FindPrevious);
    window->addAction(find_);
    window->addAction(next_);
    window->addAction(previous_);
    // Run here so Next and Previous start disabled, with the hint to open the bar.
    UpdateActions();
}

void FindBar::UpdateActions()
{
    // Example: with the bar open on "foo" and no matches, both actions are disabled with "Nothing
    // in the view matches"; with the bar hidden they carry the hint to press Ctrl+F.
    const bool open = isVisible() && !field_->text().isEmpty();
    const QString why =
        open ? tr("Nothing in the view matches") : tr("Open the find bar (Ctrl+F) and type what to find");
    const bool on = open && finder_->Count() > 0;
    EnableOrSayWhy(next_, on, why);
    EnableOrSayWhy(previous_, on, why);
}

FindBar::~FindBar() = default;

void FindBar::hideEvent(QHideEvent* event)
{
    // However the bar goes (Escape, its window), F3 is the hotkeys' again.
    UpdateActions();
    QWidget::hideEvent(event);
}

void FindBar::Open()
{
    // show comes first, because Search returns early and UpdateActions reports closed while the
    // bar is invisible.
    show();
    UpdateActions();
    field_->setFocus(Qt::ShortcutFocusReason);
    field_->selectAll();
    Search();
}

void FindBar::Close()
{
    hide();
    UpdateActions();
    // Stopping the timer keeps a pending Refresh from running for the hidden bar.
    refresh_->stop();
    // Closed, the finder follows nothing: the view's lines cost it nothing.
    finder_->SetQuery({}, false);
    view_->setExtraSelections({});
    // Choose made the last match the view's text cursor selection, so that selection is dropped
    // here too.
    QTextCursor c = view_->textCursor();
    c.clearSelection();
    view_->setTextCursor(c);
    if (input_)
        input_->setFocus(Qt::OtherFocusReason);
    else
        view_->setFocus(Qt::OtherFocusReason);
}

void FindBar::Search()
{
    // The field and the match-case box can change while the bar is hidden; then no query is run.
    if (!isVisible())
        return;
    if (settle_)
        settle_();
    finder_->SetQuery(field_->text(), matchCase_->isChecked());
    // The first match from the top of what the view shows, else the last one above it.
    const int top = view_->cursorForPosition(QPoint(0, 0)).position();
    // FirstFrom gives an index into Matches, negative when no match lies at or after top.
    const qsizetype first = finder_->FirstFrom(top);
    if (first >= 0)
        Choose(finder_->Next(finder_->Matches()[first] - 1));
    else
        Choose(finder_->Previous(std::numeric_limits<int>::max()));
}

void FindBar::FindNext()
{
    // F3 or the next button with the bar closed or empty opens it instead of searching.
    if (!isVisible() || field_->text().isEmpty())
        return Open();
    if (settle_)
        settle_();
    const qsizetype current = finder_->Current();
    // With no current match, the step starts from the view's selection start, one position earlier
    // than FindPrevious uses.
    const int from = current >= 0 ? finder_->Matches()[current] : view_->textCursor().selectionStart() - 1;
    Choose(finder_->Next(from));
}

void FindBar::FindPrevious()
{
    if (!isVisible() || field_->text().isEmpty())
        return Open();
    if (settle_)
        settle_();
    const qsizetype current = finder_->Current();
    const int from = current >= 0 ? finder_->Matches()[current] : view_->textCursor().selectionStart();
    Choose(finder_->Previous(from));
}

void FindBar::Choose(qsizetype match)
{
    if (match >= 0) {
        QTextCursor c(view_->document());
        c.setPosition(finder_->Matches()[match]);
        // The selection spans the query's length from the match position, e.g. "cat" found at 120
        // selects 120 to 123.
        c.setPosition(finder_->Matches()[match] + int(finder_->Text().size()), QTextCursor::KeepAnchor);
        view_->setTextCursor(c);
        view_->ensureCursorVisible();
    }
    // Refresh runs at once here rather than through the timer, so the count follows the choice
    // immediately, even when no match was found.
    Refresh();
}

void FindBar::ScheduleRefresh()
{
    // An active timer is not restarted, so a steady stream of changes still gets a refresh every
    // interval rather than one postponed forever.
    if (isVisible() && !refresh_->isActive())
        refresh_->start();
}

void FindBar::Refresh()
{
    // A direct call supersedes any refresh still pending.
    refresh_->stop();
    const qsizetype count = finder_->Count();
    const qsizetype current = finder_->Current();
    if (field_->text().isEmpty())
        count_->setText(tr("Type to find"));
    else if (count == 0)
        count_->setText(tr("No matches"));
    else if (current >= 0)
        count_->setText(tr("%1 of %2").arg(current + 1).arg(count));
    else
        count_->setText(count == 1 ? tr("1 match") : tr("%1 matches").arg(count));
    // A find field that finds nothing says so in its colour too.
    field_->setStyleSheet(!field_->text().isEmpty() && count == 0 ? QStringLiteral("background: #ffdddd;") : QString());
    nextButton_->setEnabled(count > 0);
    previousButton_->setEnabled(count > 0);
    // Called after the count is known, so F3 follows whether anything matches.
    UpdateActions();

    QList<QTextEdit::ExtraSelection> marks;
    const QList<int>& matches = finder_->Matches();
    // Every match has the length of the finder's text, so one length serves all marks.
    const int length = int(finder_->Text().size());
    const auto mark = [&](int at, const QColor& color) {
        QTextEdit::ExtraSelection s;
        s.cursor = QTextCursor(view_->document());
        s.cursor.setPosition(at);
        s.cursor.setPosition(at + length, QTextCursor::KeepAnchor);
        s.format.setBackground(color);
        // Black text stays readable on the light marks, including under a palette with white text.
        s.format.setForeground(Qt::black);
        marks.append(s);
    };
    if (highlightAll_->isChecked() && count > 0) {
        // Only what is on screen.
        const QRect area = view_->viewport()->rect();
        // Whole blocks from the first visible one to the last are covered, so a match only partly
        // on screen is still painted.
        const int from = view_->cursorForPosition(area.topLeft()).block().position();
        const QTextBlock last = view_->cursorForPosition(area.bottomRight()).block();
        const int to = last.position() + last.length();
        // The loop relies on Matches being in ascending order. Example: if the visible blocks span
        // 1,000 to 4,000, painting starts at FirstFrom(1000) and stops at the first match at or
        // past 4,000.
        for (qsizetype i = finder_->FirstFrom(from); i >= 0 && i < count && matches[i] < to; ++i)
            if (i != current)
                mark(matches[i], QColor(255, 235, 120));
    }
    if (current >= 0)
        mark(matches[current], QColor(255, 150, 50));
    // Replacing the whole list drops marks that have scrolled off screen.
    view_->setExtraSelections(marks);
}
