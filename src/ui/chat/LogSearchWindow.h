#pragma once
// "Search Logs": words or "a phrase", a room or person, a range of days; the lines found, newest
// first, with their day and time, room and text. A click opens the log at that line. "Rebuild
// Index" reads every log again, with progress; whatever fails is said in the window.

#include <QPointer>
#include <QWidget>

class LogIndex;
class LogViewer;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class LogSearchWindow : public QWidget {
    Q_OBJECT
public:
    // logsDir is where the index's files are, to open a line.
    LogSearchWindow(LogIndex& index, QString logsDir, QWidget* parent = nullptr);

    QLineEdit* Words() const { return words_; }
    QComboBox* Target() const { return target_; }
    QCheckBox* FromOn() const { return fromOn_; }
    QDateEdit* From() const { return from_; }
    QCheckBox* ToOn() const { return toOn_; }
    QDateEdit* To() const { return to_; }
    QPushButton* SearchButton() const { return search_; }
    QTreeWidget* Results() const { return results_; }
    QLabel* Status() const { return status_; }
    QPushButton* RebuildButton() const { return rebuild_; }
    QProgressBar* Progress() const { return progress_; }
    // The log opened last from the results.
    LogViewer* Viewer() const;

    // Shows the window (raised when open) with the keyboard in the words field.
    void Present();
    void Search();
    void OpenResult(QTreeWidgetItem* item);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FillTargets();

    LogIndex& index_;
    QString logsDir_;
    QLineEdit* words_ = nullptr;
    QComboBox* target_ = nullptr;
    QCheckBox* fromOn_ = nullptr;
    QDateEdit* from_ = nullptr;
    QCheckBox* toOn_ = nullptr;
    QDateEdit* to_ = nullptr;
    QPushButton* search_ = nullptr;
    QTreeWidget* results_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* rebuild_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPointer<LogViewer> viewer_;
};
