#pragma once
// Find in a chat view: every place a text occurs in a QTextDocument, in document order, kept up to
// date as lines arrive and leave. A match never spans two lines (a find field holds one line).
//
// What a change costs: the document reports each change (a frame of new lines, the first lines
// dropped) as one range; only the lines that range touches are searched again, and the matches
// after it move by the change's length. A view of 10,000 lines is searched whole only when the
// text or the case rule changes.

#include <QList>
#include <QObject>
#include <QString>

class QTextDocument;

class TextFinder : public QObject {
    Q_OBJECT
public:
    explicit TextFinder(QTextDocument& document, QObject* parent = nullptr);

    // Searches the whole document for text; empty text finds nothing.
    void SetQuery(const QString& text, bool matchCase);
    const QString& Text() const { return text_; }
    bool MatchCase() const { return matchCase_; }

    // Where each match starts, in document positions, in order; every match is Text().size() long.
    const QList<int>& Matches() const { return matches_; }
    qsizetype Count() const { return matches_.size(); }
    // The match chosen by Next or Previous, as an index into Matches(); -1 when none is chosen (or
    // the chosen one has left the view).
    qsizetype Current() const { return current_; }
    // The first match after position (or the first of all past the end), chosen; -1 when there
    // are none.
    qsizetype Next(int position);
    // The last match before position (or the last of all before the start), chosen.
    qsizetype Previous(int position);
    // The first match at or after position, without choosing it.
    qsizetype FirstFrom(int position) const;

signals:
    // The matches changed: new text, or lines came or went.
    void Changed();

private:
    void FindCurrentAgain();
    void OnContentsChange(int position, int removed, int added);
    // Appends the matches in the lines from..to (document positions) to out.
    void ScanLines(int from, int to, QList<int>& out) const;
    void FullScan();

    QTextDocument& document_;
    QString text_;
    bool matchCase_ = false;
    QList<int> matches_;
    qsizetype current_ = -1;
    int currentAt_ = -1; // the chosen match's position, which a change may move
};
