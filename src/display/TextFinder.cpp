#include "display/TextFinder.h"

#include <QAbstractTextDocumentLayout>
#include <QStringMatcher>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>

TextFinder::TextFinder(QTextDocument& document, QObject* parent) : QObject(parent), document_(document)
{
    // A document reports the range of a change only once it has a layout (a view showing it has
    // one already).
    document_.documentLayout();
    connect(&document_, &QTextDocument::contentsChange, this, &TextFinder::OnContentsChange);
}

void TextFinder::SetQuery(const QString& text, bool matchCase)
{
    if (text == text_ && matchCase == matchCase_)
        return;
    text_ = text;
    matchCase_ = matchCase;
    current_ = -1;
    currentAt_ = -1;
    FullScan();
    emit Changed();
}

void TextFinder::FullScan()
{
    matches_.clear();
    if (!text_.isEmpty())
        ScanLines(0, document_.characterCount(), matches_);
    FindCurrentAgain();
}

// The chosen match among the new matches, by its position; none when its text changed or went.
void TextFinder::FindCurrentAgain()
{
    current_ = -1;
    if (currentAt_ >= 0) {
        const auto it = std::lower_bound(matches_.cbegin(), matches_.cend(), currentAt_);
        current_ = (it != matches_.cend() && *it == currentAt_) ? it - matches_.cbegin() : -1;
    }
    if (current_ < 0)
        currentAt_ = -1;
}

void TextFinder::ScanLines(int from, int to, QList<int>& out) const
{
    const QStringMatcher matcher(text_, matchCase_ ? Qt::CaseSensitive : Qt::CaseInsensitive);
    for (QTextBlock block = document_.findBlock(from); block.isValid() && block.position() < to; block = block.next()) {
        const QString line = block.text();
        for (qsizetype at = matcher.indexIn(line); at >= 0; at = matcher.indexIn(line, at + text_.size()))
            out.append(block.position() + int(at));
    }
}

void TextFinder::OnContentsChange(int position, int removed, int added)
{
    if (text_.isEmpty())
        return;
    const int length = document_.characterCount();
    if (position < 0 || removed < 0 || added < 0 || position + added > length) {
        // Not a range this document can have: take no chances.
        FullScan();
        emit Changed();
        return;
    }
    // The lines the change touches, whole: a match may start before the change and end in it.
    const QTextBlock first = document_.findBlock(position);
    QTextBlock last = document_.findBlock(std::min(position + added, length - 1));
    if (!last.isValid())
        last = document_.lastBlock();
    const int from = first.isValid() ? first.position() : 0;
    const int to = last.position() + last.length();
    const int delta = added - removed;
    const int oldTo = to - delta; // the end of the same lines before the change

    auto begin = std::lower_bound(matches_.begin(), matches_.end(), from);
    auto end = std::lower_bound(begin, matches_.end(), oldTo);
    for (auto it = end; it != matches_.end(); ++it)
        *it += delta;
    QList<int> found;
    ScanLines(from, to, found);
    const qsizetype at = begin - matches_.begin();
    matches_.remove(at, end - begin);
    matches_.insert(at, found.size(), 0);
    std::copy(found.cbegin(), found.cend(), matches_.begin() + at);

    if (currentAt_ >= oldTo)
        currentAt_ += delta;
    else if (currentAt_ >= position)
        currentAt_ = -1; // its text changed or went
    FindCurrentAgain();
    emit Changed();
}

qsizetype TextFinder::FirstFrom(int position) const
{
    const auto it = std::lower_bound(matches_.cbegin(), matches_.cend(), position);
    return it == matches_.cend() ? -1 : it - matches_.cbegin();
}

qsizetype TextFinder::Next(int position)
{
    if (matches_.isEmpty())
        return -1;
    const auto it = std::upper_bound(matches_.cbegin(), matches_.cend(), position);
    current_ = it == matches_.cend() ? 0 : it - matches_.cbegin();
    currentAt_ = matches_[current_];
    return current_;
}

qsizetype TextFinder::Previous(int position)
{
    if (matches_.isEmpty())
        return -1;
    const auto it = std::lower_bound(matches_.cbegin(), matches_.cend(), position);
    current_ = it == matches_.cbegin() ? matches_.size() - 1 : (it - matches_.cbegin()) - 1;
    currentAt_ = matches_[current_];
    return current_;
}
