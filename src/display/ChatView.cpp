#include "display/ChatView.h"

#include "common/Text1252.h"
#include "display/PictureText.h"
#include "display/RtfWriter.h"
#include "storage/SafeFile.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QTextBlock>
#include <QTextImageFormat>
#include <QUrl>

namespace {

constexpr QLatin1StringView kPictureScheme("vovu-picture:");

QString ToDocumentText(QByteArrayView text)
{
    QString s = Text1252::ToUnicode(text);
    s.remove(u'\r');
    return s;
}

}  // namespace

ChatView::ChatView(QObject* parent) : QObject(parent), caret_(&document_)
{
    // An endless chat must not keep an endless undo history.
    document_.setUndoRedoEnabled(false);
}

qsizetype ChatView::Length() const
{
    return document_.characterCount() - 1;
}

void ChatView::CaretToEnd()
{
    caret_.movePosition(QTextCursor::End);
}

QTextCharFormat ChatView::FormatFor(const RunStyle& style)
{
    QTextCharFormat f;
    if (style.bold)
        f.setFontWeight(QFont::Bold);
    if (style.italic)
        f.setFontItalic(true);
    if (style.underline || !style.link.isEmpty())
        f.setFontUnderline(true);
    if (style.superscript)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    if (style.color)
        f.setForeground(ToQColor(*style.color));
    if (!style.face.isEmpty())
        f.setFontFamilies({Text1252::ToUnicode(style.face)});
    if (style.size > 0)
        f.setFontPointSize(style.size);
    if (!style.link.isEmpty()) {
        f.setAnchor(true);
        f.setAnchorHref(Text1252::ToUnicode(style.link));
    }
    return f;
}

void ChatView::InsertFragment(const StyledFragment& fragment)
{
    for (const FragmentPiece& piece : fragment.pieces) {
        if (piece.picture.isEmpty())
            InsertText(piece.text, piece.style);
        else
            InsertPicture(piece.picture, piece.style);
    }
}

void ChatView::InsertText(QByteArrayView text, const RunStyle& style)
{
    caret_.insertText(ToDocumentText(text), FormatFor(style));
}

void ChatView::InsertUnicodeText(const QString& text, const RunStyle& style)
{
    caret_.insertText(text, FormatFor(style));
}

bool ChatView::InsertPicture(QByteArrayView pictureText, const RunStyle& style)
{
    // One resource per distinct picture, however often it is shown, decoded once.
    const QString name = kPictureScheme +
                         QString::fromLatin1(QCryptographicHash::hash(pictureText, QCryptographicHash::Sha1).toHex());
    auto known = pictures_.constFind(name);
    if (known == pictures_.cend()) {
        const auto picture = DecodePictureText(pictureText);
        if (!picture)
            return false;
        document_.addResource(QTextDocument::ImageResource, QUrl(name), picture->image);
        known = pictures_.insert(name, picture->displaySize);
    }
    QTextImageFormat f;
    f.merge(FormatFor(style));
    f.setName(name);
    f.setWidth(known->width());
    f.setHeight(known->height());
    caret_.insertImage(f);
    return true;
}

int ChatView::LineCount() const
{
    if (Length() == 0)
        return 0;
    // The empty paragraph after a closed line is where the next line goes, not a line yet.
    const int blocks = document_.blockCount();
    return document_.lastBlock().length() == 1 ? blocks - 1 : blocks;
}

qsizetype ChatView::LineStart(int line) const
{
    if (line < 0)
        return 0;
    const QTextBlock block = document_.findBlockByNumber(line);
    return block.isValid() ? block.position() : Length();
}

int ChatView::LineFromChar(qsizetype position) const
{
    const QTextBlock block = document_.findBlock(int(qBound<qsizetype>(0, position, Length())));
    return block.isValid() ? block.blockNumber() : 0;
}

QByteArray ChatView::LineText(int line) const
{
    const QTextBlock block = document_.findBlockByNumber(line);
    return block.isValid() ? TextRange(block.position(), block.position() + block.length() - 1) : QByteArray();
}

QByteArray ChatView::TextRange(qsizetype from, qsizetype to) const
{
    from = qBound<qsizetype>(0, from, Length());
    to = qBound<qsizetype>(from, to, Length());
    QTextCursor c(const_cast<QTextDocument*>(&document_));
    c.setPosition(int(from));
    c.setPosition(int(to), QTextCursor::KeepAnchor);
    QString text = c.selectedText();
    for (QChar& ch : text) {
        if (ch == QChar::ParagraphSeparator || ch == QChar::LineSeparator)
            ch = u'\n';
        else if (ch == QChar::ObjectReplacementCharacter)
            ch = u' ';
    }
    return Text1252::FromUnicode(text);
}

void ChatView::DeleteRange(qsizetype from, qsizetype to)
{
    from = qBound<qsizetype>(0, from, Length());
    to = qBound<qsizetype>(from, to, Length());
    QTextCursor c(&document_);
    c.setPosition(int(from));
    c.setPosition(int(to), QTextCursor::KeepAnchor);
    c.removeSelectedText();
}

void ChatView::Clear()
{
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
    QString html = document_.toHtml();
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
    return SafeFile::Write(path, DocumentToRtf(document_));
}

bool ChatView::SavePlainText(const QString& path) const
{
    QByteArray text = TextRange(0, Length());
    text.replace('\n', "\r\n");
    return SafeFile::Write(path, text);
}
