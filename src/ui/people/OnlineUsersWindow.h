#pragma once
// "Chatters Online": the room's users as the server lists them (VesperServ and iVovu). Opening it
// asks the server; the answer fills the list.

#include <QDialog>

class OnlineUsers;
class QListView;
class QPushButton;

class OnlineUsersWindow : public QDialog {
    Q_OBJECT
public:
    explicit OnlineUsersWindow(OnlineUsers& online, QWidget* parent = nullptr);

    QListView* List() const { return list_; }
    QPushButton* InviteButton() const { return invite_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    int CurrentRow() const;

    OnlineUsers& online_;
    QListView* list_ = nullptr;
    QPushButton* invite_ = nullptr;
};
