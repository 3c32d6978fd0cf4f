#pragma once
// The find bar under a chat view: Ctrl+F opens it, Enter / F3 go to the next match and
// Shift+Enter / Shift+F3 to the previous one, with match case, highlight all and a count ("3 of
// 17", "No matches"). Escape closes it and gives the keyboard back to the input box.
//
// Lines keep arriving while it is open: the finder follows each change of the document, and the
// count and the highlights are brought up to date together a moment later, never once a line.
// Only the matches on screen are painted, so a view of 10,000 lines with thousands of matches
// costs what a screenful costs.

#include <QWidget>
#include <functional>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QTextBrowser;
class QTimer;
class QToolButton;
class TextFinder;

class FindBar : public QWidget {
    Q_OBJECT
public:
    // input takes the keyboard when the bar closes (the view does when there is none). The window
    // of parent gets the keys (Ctrl+F, F3, Shift+F3).
    FindBar(QTextBrowser* view, QWidget* input, QWidget* parent);
    ~FindBar() override;

    // Called before each search: a view that gathers its lines by frame puts them in the document.
    void SetBeforeSearch(std::function<void()> settle) { settle_ = std::move(settle); }

    // "Find...", "Find Next" and "Find Previous", for the windows' menus.
    QAction* FindAction() const { return find_; }
    QAction* NextAction() const { return next_; }
    QAction* PreviousAction() const { return previous_; }

    QLineEdit* Field() const { return field_; }
    QLabel* Count() const { return count_; }
    QCheckBox* MatchCase() const { return matchCase_; }
    QCheckBox* HighlightAll() const { return highlightAll_; }
    const TextFinder& Finder() const { return *finder_; }

    // Shows the bar with the keyboard in its field, the text selected.
    void Open();
    void Close();
    void FindNext();
    void FindPrevious();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void Search();
    void Choose(qsizetype match);
    // Count and highlights, after the matches changed or the view scrolled.
    void Refresh();
    void ScheduleRefresh();
    // Next and previous are the window's keys (F3) only while the bar is open with a text.
    void UpdateActions();

    QTextBrowser* view_;
    QWidget* input_;
    TextFinder* finder_ = nullptr;
    QLineEdit* field_ = nullptr;
    QLabel* count_ = nullptr;
    QCheckBox* matchCase_ = nullptr;
    QCheckBox* highlightAll_ = nullptr;
    QToolButton* nextButton_ = nullptr;
    QToolButton* previousButton_ = nullptr;
    QAction* find_ = nullptr;
    QAction* next_ = nullptr;
    QAction* previous_ = nullptr;
    QTimer* refresh_ = nullptr;
    std::function<void()> settle_;
};
