#pragma once
// One chat log, read-only, opened at a line: what a click on a search result shows. The line is
// brought to the middle of the view and marked; Ctrl+F finds in the log as in a chat view.

#include <QWidget>

class FindBar;
class QLabel;
class QTextBrowser;

class LogViewer : public QWidget {
    Q_OBJECT
public:
    // file is the log's path; offset the byte its line starts at; title says whose log it is.
    LogViewer(const QString& file, qint64 offset, const QString& title, QWidget* parent = nullptr);

    QTextBrowser* View() const { return view_; }
    FindBar* Find() const { return find_; }
    // The line opened at, as shown; empty when the log could not be read.
    QString MarkedLine() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QTextBrowser* view_ = nullptr;
    FindBar* find_ = nullptr;
    QLabel* problem_ = nullptr;
};
