#pragma once
// The buddy window ("VesperPager", "My Friends"): the client's buddy table drawn as groups and
// buddies with online marks, the buttons and the buddy menu, and the buddy-request and
// remove-buddy dialogs the list asks for (one request window per requester).

#include <QHash>
#include <QPointer>
#include <QWidget>

class QTableWidget;
class QPushButton;
class QLabel;
class VovuClient;
class BuddyRequestDialog;
class RemoveBuddyDialog;

class BuddyWindow : public QWidget {
    Q_OBJECT
public:
    explicit BuddyWindow(VovuClient& client, QWidget* parent = nullptr);
    ~BuddyWindow() override;

    // "My Buddies": brings the marks up to date and shows the window at the top right.
    void ShowBuddies();
    // "Add" and "Add A Friend": asks for the name, then adds it by server type.
    void AskBuddyToAdd();

    QTableWidget* Table() const { return table_; }
    // The name of the buddy row, or empty for a heading or no row.
    QByteArray BuddyAt(int row) const;
    // A heading's cell opens or closes its group; a buddy's name starts a PM.
    void CellDoubleClicked(int row, int column);
    BuddyRequestDialog* RequestDialog(const QByteArray& alias) const;
    int RequestDialogs() const;

signals:
    void PmWanted(const QByteArray& name);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Rebuild();
    QByteArray Selected() const;
    void ShowMenu(const QPoint& at);
    void OpenRequest(const QByteArray& alias, const QByteArray& caption, const QByteArray& message);
    void OpenRemove(const QByteArray& name, const QByteArray& group);
    void Goto(const QByteArray& name);
    void UpdateButtons();
    void ApplyTheme();

    VovuClient& client_;
    QLabel* heading_ = nullptr;
    QTableWidget* table_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* pm_ = nullptr;
    QPushButton* invite_ = nullptr;
    QPushButton* goto_ = nullptr;
    QPushButton* edit_ = nullptr;
    QPushButton* done_ = nullptr;
    QHash<QByteArray, QPointer<BuddyRequestDialog>> requests_; // lower-case requester
    QPointer<RemoveBuddyDialog> remove_;
};
