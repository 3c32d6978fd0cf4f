#pragma once
// A chat view: the rich-text document of a chat window, with the operations the display pipeline
// needs. A QTextBrowser shows the document; everything here works without one.
//
// Lines are paragraphs (text blocks), so line numbers do not depend on the window's width. The
// empty paragraph the caret sits on after a closed line is not a line.

#include "display/StyledFragment.h"

#include <QObject>
#include <QHash>
#include <QSizeF>
#include <QTextCursor>
#include <QTextDocument>

class ChatView : public QObject {
    Q_OBJECT
public:
    explicit ChatView(QObject* parent = nullptr);

    QTextDocument& Document() { return document_; }
    const QTextDocument& Document() const { return document_; }

    // Characters in the view; every paragraph end counts as one.
    qsizetype Length() const;
    void CaretToEnd();
    void InsertFragment(const StyledFragment& fragment);
    // Text at the caret in one style; LF (or CR LF) ends a paragraph.
    void InsertText(QByteArrayView text, const RunStyle& style = {});
    // Text that is not in the client's 8-bit form (the symbols of text avatars).
    void InsertUnicodeText(const QString& text, const RunStyle& style = {});
    // A picture group at the caret; false when it does not decode. A picture shown before is not
    // decoded again.
    bool InsertPicture(QByteArrayView pictureText, const RunStyle& style = {});

    int LineCount() const;
    // First character of a line; past the last line gives Length().
    qsizetype LineStart(int line) const;
    int LineFromChar(qsizetype position) const;
    QByteArray LineText(int line) const;
    // Characters from..to (exclusive); paragraph ends read as LF, pictures as a blank.
    QByteArray TextRange(qsizetype from, qsizetype to) const;
    void DeleteRange(qsizetype from, qsizetype to);
    void Clear();

    // Changes between these two reach the layout and the screen at once, at the end.
    void SuspendRedraw();
    void ResumeRedraw();

    // Transcripts: HTML with the pictures inside, RTF with its pictures, or plain text with CR LF
    // line ends.
    [[nodiscard]] bool SaveRichText(const QString& path) const;
    [[nodiscard]] bool SaveRtf(const QString& path) const;
    [[nodiscard]] bool SavePlainText(const QString& path) const;

    static QTextCharFormat FormatFor(const RunStyle& style);

private:
    QTextDocument document_;
    QTextCursor caret_;
    QHash<QString, QSizeF> pictures_;  // picture resources already in the document, with their sizes
    int suspended_ = 0;
};
