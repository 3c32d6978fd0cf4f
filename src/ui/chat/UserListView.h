#pragma once
// The user list beside the chat view: the room's users with their icons. A click on an icon
// toggles ignoring, a right click opens the user menu, a double click asks for a private message.
// Every decision is the core's (RoomUserList); this only shows and forwards.

#include <QByteArray>
#include <QIcon>
#include <QTableView>
#include <QTimer>
#include <functional>

class RoomUserList;

class UserListView : public QTableView {
    Q_OBJECT
public:
    explicit UserListView(RoomUserList& users, QWidget* parent = nullptr);

    // The emotion selected in the chat window's emotion list, for the menu's "emote at" item.
    void SetEmotionSource(std::function<QByteArray()> source) { emotion_ = std::move(source); }
    // Rows are twice the list font's point size high.
    void ApplyListFont(const QFont& font);

    // The list's pictures by number: 1 to 11 away states, 12 ignored, 13 normal, 14 webcam.
    static QIcon Icon(int number);

signals:
    void PmRequested(const QByteArray& name);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // Repaints of a list that changes often come at most once a pace.
    static constexpr int kPaceMs = 50;
    void Changed();

    RoomUserList& users_;
    QTimer pace_;
    bool held_ = false; // changes since the pace began wait for its end
    std::function<QByteArray()> emotion_;
};

// Opens the user menu for a name at a screen point; the chat view's name menu uses it too. It does
// not wait: the menu deletes itself when it closes.
void ShowUserMenu(
    RoomUserList& users, const QByteArray& name, const QByteArray& emotion, const QPoint& at, QWidget* parent);
