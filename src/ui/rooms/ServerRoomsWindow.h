#pragma once
// "Rooms": the rooms of the chat server ("VCHT" and iVovu) with what the server says of their
// users. "Join" or a double click joins the room and closes the window.

#include <QDialog>

class QTreeWidget;
class Rooms;

class ServerRoomsWindow : public QDialog {
    Q_OBJECT
public:
    explicit ServerRoomsWindow(Rooms& rooms, QWidget* parent = nullptr);
    QTreeWidget* List() const { return list_; }
    void JoinSelected();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Fill();

    Rooms& rooms_;
    QTreeWidget* list_ = nullptr;
};
