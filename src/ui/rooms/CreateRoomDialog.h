#pragma once
// "Create a Private Room....": title, welcome message, the category to create it in, public or
// private, secured. "Create my Room" hands the room to the rooms part and hides the dialog.

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QTreeWidget;
class VovuClient;

class CreateRoomDialog : public QDialog {
    Q_OBJECT
public:
    explicit CreateRoomDialog(VovuClient& client, QWidget* parent = nullptr);
    // Fills the presets for the user logged on.
    void Prepare();
    QLineEdit* Title() const { return title_; }
    QTreeWidget* Categories() const { return tree_; }
    void Create();

private:
    VovuClient& client_;
    QLineEdit* title_ = nullptr;
    QPlainTextEdit* welcome_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QRadioButton* public_ = nullptr;
    QRadioButton* private_ = nullptr;
    QCheckBox* secured_ = nullptr;
};
