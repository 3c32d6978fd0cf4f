/*
 * Shows one log file read-only, opened at a byte offset. The whole file is read, and each
 * newline-ended record is decoded on its own through LogIndex::LineText, giving a plain-text
 * document with one block per record. The first record that starts at or after the offset is
 * selected, painted with a full-width background, and scrolled to the middle once the layout has
 * its size. If the file cannot be opened or the offset lies past every record, a message shows in
 * the label above the view. MarkedLine returns the selection made here.
 */
#include "ui/chat/LogViewer.h"

#include "display/LogIndex.h"
#include "ui/common/FindBar.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

LogViewer::LogViewer(const QString& file, qint64 offset, const QString& title, QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("LogViewer"));
    // Deleted on close, so a QPointer holding this window, as LogSearchWindow's does, becomes
    // null.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Chat log - %1").arg(title));
    view_ = new QTextBrowser(this);
    // A clicked link in the log does not make the browser navigate away from the text.
    view_->setOpenLinks(false);
    view_->setLineWrapMode(QTextEdit::WidgetWidth);
    problem_ = new QLabel(this);
    problem_->setWordWrap(true);
    problem_->hide();
    find_ = new FindBar(view_, nullptr, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(problem_);
    layout->addWidget(view_, 1);
    layout->addWidget(find_);
    resize(760, 520);

    QFile log(file);
    if (!log.open(QIODevice::ReadOnly)) {
        problem_->setText(tr("The log %1 cannot be read: %2").arg(file, log.errorString()));
        problem_->show();
        return;
    }
    // One paragraph a line, each decoded on its own as the index reads it.
    const QByteArray bytes = log.readAll();
    QString text;
    text.reserve(bytes.size());
    int markedLine = -1;
    int line = 0;
    // line counts records. A trailing "\n" ends the loop without an empty last block: for
    // "a\nb\n", the records start at bytes 0 and 2, after which at becomes 4 and equals the size.
    for (qsizetype at = 0; at < bytes.size(); ++line) {
        qsizetype end = bytes.indexOf('\n', at);
        if (end < 0)
            end = bytes.size();
        QByteArrayView record(bytes.constData() + at, end - at);
        // Lines ending in CRLF lose the "\r" too.
        if (record.endsWith('\r'))
            record.chop(1);
        if (line > 0)
            text += u'\n';
        text += LogIndex::LineText(record);
        if (markedLine < 0 && at >= offset)
            markedLine = line;
        at = end + 1;
    }
    view_->setPlainText(text);
    // No record starts at or past the offset: the text is still shown, with no mark.
    if (markedLine < 0) {
        problem_->setText(tr("The log is shorter than it was when it was searched: the line is no longer in it."));
        problem_->show();
        return;
    }
    const QTextBlock block = view_->document()->findBlockByNumber(markedLine);
    QTextCursor c(block);
    // The whole block is selected, which is what MarkedLine() returns.
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    view_->setTextCursor(c);
    QTextEdit::ExtraSelection mark;
    mark.cursor = QTextCursor(block);
    mark.format.setBackground(QColor(255, 235, 120));
    // Colours the line across the full view width, not only behind its text.
    mark.format.setProperty(QTextFormat::FullWidthSelection, true);
    view_->setExtraSelections({mark});
    // In the middle of the view, once it has its size.
    QTimer::singleShot(0, view_, [this, markedLine] {
        const QTextBlock b = view_->document()->findBlockByNumber(markedLine);
        view_->ensureCursorVisible();
        const int y = int(view_->document()->documentLayout()->blockBoundingRect(b).top());
        // A block whose top is at y 3000 in a 400-pixel viewport scrolls to 2800; the scroll bar
        // clamps the value for lines near the start of the log.
        view_->verticalScrollBar()->setValue(y - view_->viewport()->height() / 2);
    });
}

QString LogViewer::MarkedLine() const
{
    return view_->textCursor().selectedText();
}

void LogViewer::keyPressEvent(QKeyEvent* event)
{
    // Escape closes the window, as it does the other tool windows (the find bar takes it first
    // while it has the keyboard).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        close();
    else
        QWidget::keyPressEvent(event);
}
