#pragma once
// "Rooms List": the category tree of "catlist.dat", the service's rooms and the users' rooms of the
// selected category, a "Room #" box and two status panels. A click on a room hands it on
// (RoomChosen); closing only hides the window.

#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;
class VovuClient;

// Network text as one line for a list or a label: never markup, control characters as blanks.
QString ShownName(QByteArrayView bytes);

class RoomListWindow : public QWidget {
    Q_OBJECT
public:
    explicit RoomListWindow(VovuClient& client, QWidget* parent = nullptr);

    QTreeWidget* Tree() const { return tree_; }
    QListWidget* PublicList() const { return public_; }
    QListWidget* UserList() const { return user_; }
    QLineEdit* RoomNumber() const { return number_; }
    QLabel* ServerPanel() const { return server_; }
    QLabel* StatusPanel() const { return status_; }

    // A category as a click on its node (the parental warning first where it applies).
    void OpenCategory(QTreeWidgetItem* item);

signals:
    // argument: what the join sends; name: the room's name in the list.
    void RoomChosen(const QByteArray& argument, const QByteArray& name);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildTree();
    void Request(QTreeWidgetItem* item);
    void Refill(int list);
    void Clicked(int list, const QByteArray& line);

    VovuClient& client_;
    QTreeWidget* tree_ = nullptr;
    QListWidget* public_ = nullptr;
    QListWidget* user_ = nullptr;
    QLineEdit* number_ = nullptr;
    QLabel* server_ = nullptr;
    QLabel* status_ = nullptr;
};
