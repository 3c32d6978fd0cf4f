#pragma once
// "Yahoo! Groups": the user's groups twenty at a time, "Refresh", "Previous 20" and "Next 20", the
// count of the page, and "Join" (or a click on a group), which enters the group's room and hides
// the window. Closing only hides it.

#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;
class Groups;

class GroupsWindow : public QWidget {
    Q_OBJECT
public:
    explicit GroupsWindow(Groups& groups, QWidget* parent = nullptr);

    QListWidget* List() const { return list_; }
    QLabel* CountLabel() const { return count_; }
    QLabel* StatusLabel() const { return status_; }
    QPushButton* RefreshButton() const { return refresh_; }
    QPushButton* PreviousButton() const { return previous_; }
    QPushButton* NextButton() const { return next_; }
    QPushButton* JoinButton() const { return join_; }

private:
    void Fill();

    Groups& groups_;
    QListWidget* list_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* join_ = nullptr;
};
