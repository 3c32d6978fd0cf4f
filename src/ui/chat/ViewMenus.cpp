/*
 * Watches the mouse over a chat view's browser through an event filter on its viewport. HitAt
 * turns a viewport point into the view's line text and an offset in it; LinkAt, NoticeNameInLine
 * and WordAt then decide what a click opens. Presses, releases, double clicks and moves are routed
 * to LeftClick, DoubleClick, RightClick and TooltipAt. The edit menu is built once and reused;
 * link and user menus are made per click and delete themselves.
 */
#include "ui/chat/ViewMenus.h"

#include "client/VovuClient.h"
#include "common/Text1252.h"
#include "display/ChatView.h"
#include "display/Links.h"
#include "session/Connection.h"
#include "ui/chat/UserListView.h"
#include "ui/common/SelectionButtons.h"
#include "users/RoomUserList.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QToolTip>

ViewMenus::ViewMenus(VovuClient& client, ChatView& view, QTextBrowser* browser, QObject* parent)
    : QObject(parent), client_(client), view_(view), browser_(browser)
{
    // The viewport receives the browser's mouse events, so the filter goes there.
    browser_->viewport()->installEventFilter(this);
    // Without tracking, moves with no button held would not arrive and no tooltip would show.
    browser_->viewport()->setMouseTracking(true);
    edit_ = new QMenu(browser_);
    pause_ = edit_->addAction(tr("Pause Screen"));
    pause_->setCheckable(true);
    connect(pause_, &QAction::toggled, this, [this](bool on) {
        client_.Context().Connection().SetPaused(on);
        emit PausedChanged(on);
    });
    QAction* copy = edit_->addAction(tr("Copy"), this, [this] {
        browser_->copy();
        // The pause ends through setChecked, so the toggled handler above also lifts the
        // connection's pause.
        pause_->setChecked(false); // copying ends a pause, so held lines flow again
    });
    // Offered while text is selected.
    const auto copyable = [copy](
                              bool selected) { EnableOrSayWhy(copy, selected, tr("Select text in the view first")); };
    connect(browser_, &QTextBrowser::copyAvailable, copy, copyable);
    // copyAvailable fires only on later changes, so the current selection is applied now.
    copyable(browser_->textCursor().hasSelection());
    edit_->addAction(tr("Select All"), browser_, &QTextBrowser::selectAll);
    edit_->addAction(tr("&Save transcript"), this, &ViewMenus::SaveTranscriptWanted);
    edit_->addAction(tr("C&lear screen"), this, [this] { view_.Clear(); });
    edit_->addAction(tr("&Play Sound"), this, &ViewMenus::SoundListWanted);
    edit_->addAction(tr("Screen &Font"), this, &ViewMenus::ScreenFontWanted);
}

std::optional<ViewMenus::Hit> ViewMenus::HitAt(const QPoint& viewportPoint) const
{
    // Viewport to document coordinates: the scroll offsets are added, so y 10 with the bar at 300
    // is document y 310.
    const QPointF documentPoint(viewportPoint.x() + browser_->horizontalScrollBar()->value(),
        viewportPoint.y() + browser_->verticalScrollBar()->value());
    // ExactHit gives -1 away from the text, so blank space yields no hit.
    const int position = view_.Document().documentLayout()->hitTest(documentPoint, Qt::ExactHit);
    if (position < 0)
        return std::nullopt;
    const QTextBlock block = view_.Document().findBlock(position);
    if (!block.isValid())
        return std::nullopt;
    // The offset counts from the start of the block; the line is fetched by block number.
    return Hit{view_.LineText(block.blockNumber()), position - block.position()};
}

QByteArray ViewMenus::LinkAt(const Hit& hit) const
{
    const LineSpan span = LinkSpanInLine(hit.line);
    if (!span.Contains(hit.offset))
        return {};
    // Only a link whose span contains the offset counts.
    return FindLinkInLine(hit.line, span.start, client_.Links().Links());
}

QString ViewMenus::TooltipAt(const QPoint& viewportPoint) const
{
    const auto hit = HitAt(viewportPoint);
    if (!hit)
        return {};
    // A link wins over a notice name at the same point.
    if (!LinkAt(*hit).isEmpty())
        return tr("Visit this URL");
    const LineSpan name = NoticeNameInLine(hit->line);
    if (name.Contains(hit->offset))
        return tr("Send private message to ") + Text1252::ToUnicode(hit->line.mid(name.start, name.end - name.start));
    return {};
}

bool ViewMenus::LeftClick(const QPoint& viewportPoint)
{
    const auto hit = HitAt(viewportPoint);
    if (!hit)
        return false;
    if (const QByteArray link = LinkAt(*hit); !link.isEmpty()) {
        emit StatusText(tr("Please wait, opening ") + Text1252::ToUnicode(link));
        client_.Links().OpenWebAddress(link);
        // The true result makes the filter consume the release.
        return true;
    }
    const LineSpan name = NoticeNameInLine(hit->line);
    if (name.Contains(hit->offset)) {
        emit PrivateMessageWanted(hit->line.mid(name.start, name.end - name.start));
        return true;
    }
    return false;
}

bool ViewMenus::DoubleClick(const QPoint& viewportPoint)
{
    const auto hit = HitAt(viewportPoint);
    if (!hit)
        return false;
    const QByteArray word = WordAt(hit->line, hit->offset);
    RoomUserList& users = client_.UserList();
    // Only names of room users other than one's own alias start a private message; anything else
    // is left to the browser's word selection.
    if (word.isEmpty() || !users.IsRoomUser(word) || users.IsOwnAlias(word))
        return false;
    emit PrivateMessageWanted(word);
    return true;
}

QMenu* ViewMenus::RightClick(const QPoint& viewportPoint)
{
    // Computed first because every branch pops up at this screen point.
    const QPoint global = browser_->viewport()->mapToGlobal(viewportPoint);
    const auto hit = HitAt(viewportPoint);
    if (hit) {
        if (const QByteArray link = LinkAt(*hit); !link.isEmpty()) {
            auto* menu = new QMenu(browser_);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->addAction(
                tr("Goto ") + Text1252::ToUnicode(link), this, [this, link] { client_.Links().OpenWebAddress(link); });
            menu->addAction(tr("Copy Link to Clipboard"), this,
                [link] { QApplication::clipboard()->setText(Text1252::ToUnicode(link)); });
            menu->popup(global);
            return menu;
        }
        const QByteArray word = WordAt(hit->line, hit->offset);
        if (!word.isEmpty() && client_.UserList().IsRoomUser(word)) {
            ShowUserMenu(client_.UserList(), word, {}, global, browser_);
            // The newest menu of the view is the one just opened.
            const auto menus = browser_->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly);
            // When ShowUserMenu shows nothing, the last child may be the edit menu, which gives
            // nullptr.
            return menus.isEmpty() || menus.last() == edit_ ? nullptr : menus.last();
        }
    }
    // The edit menu is kept and reused, not deleted on close.
    edit_->popup(global);
    return edit_;
}

bool ViewMenus::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != browser_->viewport())
        return false;
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        // A move with a button held is a drag and is left to the browser.
        if (e->buttons() != Qt::NoButton)
            return false;
        const QString tip = TooltipAt(e->position().toPoint());
        browser_->viewport()->setCursor(tip.isEmpty() ? Qt::IBeamCursor : Qt::PointingHandCursor);
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(e->globalPosition().toPoint(), tip, browser_);
        emit StatusText(tr("This screen displays the chat thread in the room"));
        return false;
    }
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        // Kept so the release can tell a click from a drag.
        pressedAt_ = e->position().toPoint();
        if (e->button() == Qt::RightButton) {
            RightClick(pressedAt_);
            // Consumed, so the menu opens on the press and the browser's own handling is skipped.
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        // A drag selects text; only a click in place acts.
        if (e->button() == Qt::LeftButton && (e->position().toPoint() - pressedAt_).manhattanLength() < 4)
            return LeftClick(e->position().toPoint());
        return false;
    }
    case QEvent::MouseButtonDblClick: {
        auto* e = static_cast<QMouseEvent*>(event);
        // False lets the browser select the word as usual.
        return e->button() == Qt::LeftButton && DoubleClick(e->position().toPoint());
    }
    case QEvent::ContextMenu:
        // Consumed so the browser's own context menu never opens over these menus.
        return true;
    default:
        return false;
    }
}
