#pragma once
// A chat view: the rich-text document of a chat window, with the operations the display pipeline
// needs. A QTextBrowser shows the document; everything here works without one.
//
// Lines are paragraphs (text blocks), so line numbers do not depend on the window's width. The
// empty paragraph the caret sits on after a closed line is not a line.
//
// Work in proportion to what can be seen: in a view that gathers by frame, what is appended waits,
// as runs, for the next frame and then enters the document (and its layout) at once, one change
// for every line of the frame. Lines that leave by the front (DropFirstLines) before their frame
// never enter the document at all. A
// line longer than a screenful is cut for display, with a mark that carries the rest: the text
// operations (TextRange, LineText, the transcripts, a copy) give the whole line. Every operation
// sees the view as if each append had entered at once; one that reads the document brings the
// waiting runs in first.

#include "display/StyledFragment.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSizeF>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTimer>

class ChatView : public QObject {
    Q_OBJECT
public:
    explicit ChatView(QObject* parent = nullptr);

    // The document as shown, with everything appended so far in it.
    QTextDocument& Document();
    const QTextDocument& Document() const;
    // Appends wait up to ms for their frame (the main view of a busy room waits a frame, a
    // conversation in a window behind others longer); zero: they enter at once.
    void GatherFor(int ms);
    static constexpr int kFrameMs = 16;
    // Often enough for a window one is not typing in, rare enough that a conversation lays out
    // its lines in batches while a busy server sends to many.
    static constexpr int kBehindMs = 250;
    // After a frame that brought in more than a screenful, lines scroll by faster than anyone
    // reads them: the next frame waits this long, and lines that leave by the front before it
    // are never laid out.
    static constexpr int kBusyFrameMs = 100;
    // Puts what waits for the next frame into the document now (the frame does it by itself).
    void Commit();
    // How many characters one line may show: about what the window holds in a screenful.
    void SetScreenful(qsizetype characters) { screenful_ = qMax<qsizetype>(characters, kMinScreenful); }
    qsizetype Screenful() const { return screenful_; }

    // Characters in the view; every paragraph end counts as one.
    qsizetype Length() const;
    void CaretToEnd();
    // The fragment's text reads in the fragment's form.
    void InsertFragment(const StyledFragment& fragment);
    // Text at the caret in one style; LF (or CR LF) ends a paragraph.
    void InsertText(QByteArrayView text, const RunStyle& style = {}, TextForm form = TextForm::Windows1252);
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
    // Characters from..to (exclusive); paragraph ends read as LF, pictures as a blank, and a cut
    // line's mark as the rest of the line.
    QByteArray TextRange(qsizetype from, qsizetype to) const;
    // The same, as the text a copy puts on the clipboard (symbols outside the 8-bit set kept).
    QString DocumentText(qsizetype from, qsizetype to) const;
    void DeleteRange(qsizetype from, qsizetype to);
    // Deletes the first lines; those still waiting for their frame are never laid out.
    void DropFirstLines(int count);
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

    // The format property of a cut line's mark that holds the rest of the line.
    static constexpr int kCutRest = QTextFormat::UserProperty + 1;

private:
    static constexpr qsizetype kMinScreenful = 200;

    // A run waiting for its frame: text (LF ends a paragraph), a picture, or a cut line's mark.
    struct Waiting {
        QString text;
        RunStyle style;
        QString picture; // the resource name of a picture
        QSizeF pictureSize;
        bool mark = false; // text holds the cut-off rest of the line
        bool IsPicture() const { return !picture.isEmpty(); }
        bool IsBreak() const { return !mark && text.size() == 1 && text[0] == u'\n'; }
    };
    void Append(Waiting run);
    // Characters a waiting run shows.
    static qsizetype Shown(const Waiting& run);
    void AppendText(QString text, const RunStyle& style);
    // One paragraph's text as runs: pictographs in runs of their own, drawn by the emoji font.
    void AppendRuns(const QString& text, const RunStyle& style, bool mark = false);
    // The document, settled: reads of the view see every append.
    QTextDocument& Settled() const;
    qsizetype DocumentLength() const { return document_.characterCount() - 1; }
    // Lines of the document not yet dropped, the empty last paragraph counting one.
    int DocumentLines() const;
    // Characters the last line shows so far.
    qsizetype LastLineLength() const;
    void ForgetWaiting();
    void ScheduleFrame();

    mutable QTextDocument document_;
    QTextCursor caret_;
    QHash<QString, QSizeF> pictures_; // picture resources already in the document, with their sizes
    int suspended_ = 0;

    QList<Waiting> waiting_;
    qsizetype waitingLength_ = 0; // characters waiting, a paragraph end counting one
    int waitingBreaks_ = 0;       // paragraph ends waiting
    qsizetype waitingTail_ = 0;   // characters waiting after the last of them
    qsizetype openMark_ = -1;     // the waiting mark of the last line, when it is cut
    qsizetype dropTo_ = 0;        // the document's first characters, gone with the next frame
    QTimer frame_;
    int gatherMs_ = 0; // the wait GatherFor chose; a busy view waits longer
    qsizetype screenful_ = 4000;
};
