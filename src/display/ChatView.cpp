#include "display/ChatView.h"

#include "common/Text1252.h"
#include "common/TextForm.h"
#include "display/PictureText.h"
#include "display/RtfWriter.h"
#include "storage/SafeFile.h"
#include "wire/OutgoingText.h"

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QStringList>
#include <QTextBlock>
#include <QTextImageFormat>
#include <QUrl>
#include <algorithm>
#include <memory>
#include <utility>

namespace {

constexpr QLatin1StringView kPictureScheme("vovu-picture:");
// The colour emoji font setup-deps installs; without it the text faces draw what they can.
constexpr const char* kEmojiFamily = "Noto Color Emoji";
// What a cut line shows where it is cut.
constexpr QStringView kCutMark = u" \u2026 [cut]";
// Every link in the view shares this one address: a link's address is its own text. The document
// keeps every format it was ever given, so a room full of unique addresses, each in a format of
// its own, would grow it without end.
constexpr QStringView kLinkHref = u"link";

QString ToDocumentText(QByteArrayView text, TextForm form)
{
    QString s = TextForms::Decode(text, form);
    s.remove(u'\r');
    return s;
}

// Each run of link text in the document gets its own text as its address.
void GiveLinksTheirAddresses(QTextDocument& document)
{
    struct Link {
        int start = -1;
        int end = -1;
        QString address;
    };
    QList<Link> links;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        Link link;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const bool inLink = fragment.charFormat().isAnchor() && !fragment.charFormat().isImageFormat();
            if (inLink && link.start < 0)
                link.start = fragment.position();
            if (inLink) {
                link.end = fragment.position() + fragment.length();
                link.address += fragment.text();
            } else if (link.start >= 0) {
                links.append(std::exchange(link, {}));
            }
        }
        if (link.start >= 0)
            links.append(link);
    }
    for (const Link& link : std::as_const(links)) {
        QTextCursor range(&document);
        range.setPosition(link.start);
        range.setPosition(link.end, QTextCursor::KeepAnchor);
        QTextCharFormat address;
        address.setAnchorHref(link.address);
        range.mergeCharFormat(address);
    }
}

} // namespace

ChatView::ChatView(QObject* parent) : QObject(parent), caret_(&document_)
{
    // An endless chat must not keep an endless undo history.
    document_.setUndoRedoEnabled(false);
    frame_.setSingleShot(true);
    connect(&frame_, &QTimer::timeout, this, &ChatView::Commit);
}

QTextDocument& ChatView::Document()
{
    return Settled();
}

const QTextDocument& ChatView::Document() const
{
    return Settled();
}

QTextDocument& ChatView::Settled() const
{
    // Reading never changes what the view holds, only when it reaches the document.
    const_cast<ChatView*>(this)->Commit();
    return document_;
}

qsizetype ChatView::Length() const
{
    return DocumentLength() - dropTo_ + waitingLength_;
}

int ChatView::DocumentLines() const
{
    return document_.blockCount() - document_.findBlock(int(dropTo_)).blockNumber();
}

qsizetype ChatView::LastLineLength() const
{
    if (waitingBreaks_ > 0)
        return waitingTail_;
    const QTextBlock last = document_.lastBlock();
    return last.length() - 1 - qMax<qsizetype>(0, dropTo_ - last.position()) + waitingLength_;
}

void ChatView::CaretToEnd()
{
    // The caret is always at the end: appends wait there for their frame, and the frame moves it
    // to the end before they enter.
}

QTextCharFormat ChatView::FormatFor(const RunStyle& style)
{
    QTextCharFormat f;
    if (style.bold)
        f.setFontWeight(QFont::Bold);
    if (style.italic)
        f.setFontItalic(true);
    if (style.underline || style.link)
        f.setFontUnderline(true);
    if (style.superscript)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    if (style.color)
        f.setForeground(ToQColor(*style.color));
    if (style.emoji) {
        // The text face may hold a grey outline of a pictograph; the colour font draws it as meant.
        QStringList families{QString::fromLatin1(kEmojiFamily)};
        if (!style.face.isEmpty())
            families.append(Text1252::ToUnicode(style.face));
        f.setFontFamilies(families);
    } else if (!style.face.isEmpty()) {
        f.setFontFamilies({Text1252::ToUnicode(style.face)});
    }
    if (style.size > 0)
        f.setFontPointSize(style.size);
    if (style.link) {
        f.setAnchor(true);
        f.setAnchorHref(kLinkHref.toString());
    }
    return f;
}

void ChatView::InsertFragment(const StyledFragment& fragment)
{
    for (const FragmentPiece& piece : fragment.pieces) {
        if (piece.picture.isEmpty())
            InsertText(piece.text, piece.style, fragment.form);
        else
            InsertPicture(piece.picture, piece.style);
    }
}

void ChatView::InsertText(QByteArrayView text, const RunStyle& style, TextForm form)
{
    AppendText(ToDocumentText(text, form), style);
}

void ChatView::InsertUnicodeText(const QString& text, const RunStyle& style)
{
    AppendText(text, style);
}

qsizetype ChatView::Shown(const Waiting& run)
{
    return run.IsPicture() ? 1 : run.mark ? kCutMark.size() : run.text.size();
}

void ChatView::Append(Waiting run)
{
    const bool isBreak = run.IsBreak();
    const qsizetype shown = Shown(run);
    waitingLength_ += shown;
    waitingTail_ += shown;
    if (run.mark)
        openMark_ = waiting_.size();
    waiting_.append(std::move(run));
    if (isBreak) {
        ++waitingBreaks_;
        waitingTail_ = 0;
        openMark_ = -1;
    }
    ScheduleFrame();
}

void ChatView::GatherFor(int ms)
{
    gatherMs_ = ms;
    frame_.setInterval(ms);
    if (ms == 0)
        Commit();
    else if (frame_.isActive())
        frame_.start(); // a shorter wait takes effect now
}

void ChatView::ScheduleFrame()
{
    if (frame_.interval() == 0)
        Commit();
    else if (!frame_.isActive())
        frame_.start();
}

namespace {

// Pictographs beyond the first plane (faces, hands, objects, flags), with what joins them into one
// picture: the zero-width joiner, the emoji variation selector and the tag characters.
bool IsEmojiPart(char32_t c)
{
    return (c >= 0x1F000 && c <= 0x1FAFF) || c == 0x200D || c == 0xFE0F || (c >= 0xE0020 && c <= 0xE007F);
}

} // namespace

void ChatView::AppendRuns(const QString& text, const RunStyle& style, bool mark)
{
    // Only text with characters beyond the first plane can hold a pictograph: the rest is one run.
    if (mark || !std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isHighSurrogate(); })) {
        Append({text, style, {}, {}, mark});
        return;
    }
    RunStyle emoji = style;
    emoji.emoji = true;
    qsizetype start = 0;
    bool inEmoji = false;
    for (qsizetype i = 0; i < text.size();) {
        char32_t c = text[i].unicode();
        qsizetype length = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            length = 2;
        }
        const bool part = IsEmojiPart(c);
        if (part != inEmoji && i > start) {
            Append({text.mid(start, i - start), inEmoji ? emoji : style, {}, {}, false});
            start = i;
        }
        inEmoji = part;
        i += length;
    }
    Append({text.mid(start), inEmoji ? emoji : style, {}, {}, false});
}

void ChatView::AppendText(QString text, const RunStyle& style)
{
    // One paragraph at a time, so that each line is measured against the screenful.
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype lf = text.indexOf(u'\n', at);
        const qsizetype end = lf < 0 ? text.size() : lf;
        QString part = text.mid(at, end - at);
        if (openMark_ >= 0) {
            waiting_[openMark_].text += part; // the line is cut: the rest goes with the mark
        } else if (!part.isEmpty()) {
            const qsizetype room = screenful_ - LastLineLength();
            if (part.size() > room) {
                const QString rest = part.mid(qMax<qsizetype>(room, 0));
                part.truncate(qMax<qsizetype>(room, 0));
                if (!part.isEmpty())
                    AppendRuns(part, style);
                Append({rest, style, {}, {}, true}); // shows as the mark, whatever the rest holds
            } else {
                AppendRuns(part, style);
            }
        }
        if (lf < 0)
            break;
        Append({QStringLiteral("\n"), {}, {}, {}, false});
        at = lf + 1;
    }
}

bool ChatView::InsertPicture(QByteArrayView pictureText, const RunStyle& style)
{
    // One resource per distinct picture, however often it is shown, decoded once.
    const QString name =
        kPictureScheme + QString::fromLatin1(QCryptographicHash::hash(pictureText, QCryptographicHash::Sha1).toHex());
    auto known = pictures_.constFind(name);
    if (known == pictures_.cend()) {
        const auto picture = DecodePictureText(pictureText);
        if (!picture)
            return false;
        document_.addResource(QTextDocument::ImageResource, QUrl(name), picture->image);
        known = pictures_.insert(name, picture->displaySize);
    }
    if (openMark_ >= 0 || LastLineLength() >= screenful_)
        return true; // past the cut of a long line: not shown
    Append({{}, style, name, *known, false});
    return true;
}

void ChatView::Commit()
{
    frame_.stop();
    if (waiting_.isEmpty() && dropTo_ == 0)
        return;
    // Two changes for the whole frame at most, the end added and the front dropped, one repaint.
    // Kept apart, each reports a range of its own: together they would span the whole document,
    // and what follows changes (the layout, a find) would take every line for changed. The end
    // comes first: a busy frame drops every line shown, and a document emptied first would lose
    // its scroll bar and have every new line laid out twice, before and after the bar comes back.
    caret_.beginEditBlock();
    caret_.movePosition(QTextCursor::End);
    for (const Waiting& run : std::as_const(waiting_)) {
        if (run.IsPicture()) {
            QTextImageFormat f;
            f.merge(FormatFor(run.style));
            f.setName(run.picture);
            f.setWidth(run.pictureSize.width());
            f.setHeight(run.pictureSize.height());
            caret_.insertImage(f);
        } else if (run.mark) {
            QTextCharFormat f = FormatFor(run.style);
            f.setFontItalic(true);
            f.setForeground(QColor(0x80, 0x80, 0x80));
            f.setProperty(kCutRest, run.text);
            caret_.insertText(kCutMark.toString(), f);
        } else {
            caret_.insertText(run.text, FormatFor(run.style));
        }
    }
    caret_.endEditBlock();
    if (dropTo_ > 0) {
        QTextCursor front(&document_);
        front.setPosition(int(dropTo_), QTextCursor::KeepAnchor);
        front.removeSelectedText();
        dropTo_ = 0;
    }
    if (gatherMs_ > 0)
        frame_.setInterval(waitingLength_ > screenful_ ? qMax(gatherMs_, kBusyFrameMs) : gatherMs_);
    ForgetWaiting();
}

void ChatView::ForgetWaiting()
{
    waiting_.clear();
    waitingLength_ = waitingTail_ = 0;
    waitingBreaks_ = 0;
    openMark_ = -1;
}

int ChatView::LineCount() const
{
    if (Length() == 0)
        return 0;
    // The empty paragraph after a closed line is where the next line goes, not a line yet.
    const int blocks = DocumentLines() + waitingBreaks_;
    return LastLineLength() == 0 ? blocks - 1 : blocks;
}

void ChatView::DropFirstLines(int count)
{
    if (count <= 0)
        return;
    // The document loses its first lines with the next frame's change, not one change per cut.
    const int documentLines = DocumentLines();
    if (count < documentLines) {
        const int first = document_.findBlock(int(dropTo_)).blockNumber();
        dropTo_ = document_.findBlockByNumber(first + count).position();
        ScheduleFrame();
        return;
    }
    // Everything in the document goes, and the first waiting lines with it, never laid out.
    dropTo_ = DocumentLength();
    int breaks = count - (documentLines - 1);
    qsizetype first = 0;
    while (first < waiting_.size() && breaks > 0) {
        if (waiting_[first].IsBreak())
            --breaks;
        ++first;
    }
    if (breaks > 0 || first == waiting_.size()) {
        ForgetWaiting();
        ScheduleFrame();
        return;
    }
    // What stays keeps its counts: the last line, with its mark, is among it.
    for (qsizetype i = 0; i < first; ++i) {
        waitingLength_ -= Shown(waiting_[i]);
        waitingBreaks_ -= waiting_[i].IsBreak() ? 1 : 0;
    }
    waiting_.remove(0, first);
    if (openMark_ >= 0)
        openMark_ -= first;
    ScheduleFrame();
}

qsizetype ChatView::LineStart(int line) const
{
    if (line < 0)
        return 0;
    const QTextBlock block = Settled().findBlockByNumber(line);
    return block.isValid() ? block.position() : Length();
}

int ChatView::LineFromChar(qsizetype position) const
{
    const QTextBlock block = Settled().findBlock(int(qBound<qsizetype>(0, position, Length())));
    return block.isValid() ? block.blockNumber() : 0;
}

QByteArray ChatView::LineText(int line) const
{
    const QTextBlock block = Settled().findBlockByNumber(line);
    return block.isValid() ? TextRange(block.position(), block.position() + block.length() - 1) : QByteArray();
}

QString ChatView::DocumentText(qsizetype from, qsizetype to) const
{
    const QTextDocument& doc = Settled();
    from = qBound<qsizetype>(0, from, Length());
    to = qBound<qsizetype>(from, to, Length());
    QString text;
    for (QTextBlock b = doc.findBlock(int(from)); b.isValid() && b.position() < to; b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const qsizetype a = qMax<qsizetype>(from, f.position());
            const qsizetype z = qMin<qsizetype>(to, f.position() + f.length());
            if (a >= z)
                continue;
            const QTextCharFormat format = f.charFormat();
            if (format.hasProperty(kCutRest))
                text += format.property(kCutRest).toString();
            else
                text += f.text().mid(a - f.position(), z - a);
        }
        const qsizetype end = b.position() + b.length() - 1; // the paragraph's end
        if (end >= from && end < to)
            text += u'\n';
    }
    for (QChar& ch : text) {
        if (ch == QChar::ParagraphSeparator || ch == QChar::LineSeparator)
            ch = u'\n';
        else if (ch == QChar::ObjectReplacementCharacter)
            ch = u' ';
    }
    return text;
}

QByteArray ChatView::TextRange(qsizetype from, qsizetype to) const
{
    return Text1252::FromUnicode(DocumentText(from, to));
}

void ChatView::DeleteRange(qsizetype from, qsizetype to)
{
    QTextDocument& doc = Settled();
    from = qBound<qsizetype>(0, from, Length());
    to = qBound<qsizetype>(from, to, Length());
    QTextCursor c(&doc);
    c.setPosition(int(from));
    c.setPosition(int(to), QTextCursor::KeepAnchor);
    c.removeSelectedText();
}

void ChatView::Clear()
{
    ForgetWaiting();
    dropTo_ = 0;
    frame_.stop();
    document_.clear();
    pictures_.clear();
    caret_ = QTextCursor(&document_);
}

void ChatView::SuspendRedraw()
{
    if (suspended_++ == 0)
        caret_.beginEditBlock();
}

void ChatView::ResumeRedraw()
{
    if (suspended_ > 0 && --suspended_ == 0)
        caret_.endEditBlock();
}

bool ChatView::SaveRichText(const QString& path) const
{
    // A saved page's links lead to their addresses.
    const std::unique_ptr<QTextDocument> page(Settled().clone());
    GiveLinksTheirAddresses(*page);
    QString html = page->toHtml();
    // The pictures live in the document only; the file carries them with it.
    for (const QString& name : pictures_.keys()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        document_.resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>().save(&buffer, "PNG");
        html.replace(name, QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()));
    }
    return SafeFile::Write(path, html.toUtf8());
}

bool ChatView::SaveRtf(const QString& path) const
{
    return SafeFile::Write(path, DocumentToRtf(Settled()));
}

bool ChatView::SavePlainText(const QString& path) const
{
    // Windows-1252 as it always was, unless the view holds characters beyond it: then UTF-8, so
    // nothing turns into "?".
    const QString shown = DocumentText(0, Length());
    QByteArray text = FitsWindows1252(shown) ? Text1252::FromUnicode(shown) : shown.toUtf8();
    text.replace('\n', "\r\n");
    return SafeFile::Write(path, text);
}
