#pragma once
// "Sound List": the sound files of the sound folder, first one selected. "Play" (or Enter in the
// list) sends the chosen sound to the room as a sound tag and closes; "Preview" plays it here;
// "Cancel" (or Escape) closes. Opened for the input menu's "Insert Sound", the first button reads
// "Insert" and puts the sound tag into the input box instead.

#include <QDialog>

class QListWidget;
class QPushButton;
class VovuClient;

class SoundListWindow : public QDialog {
    Q_OBJECT
public:
    enum class Purpose { Send, Insert };

    // A window over the sound folder, or nullptr after a box has said why there is no list.
    static SoundListWindow* Open(VovuClient& client, Purpose purpose, QWidget* parent);

    QListWidget* List() const { return list_; }
    QPushButton* ChooseButton() const { return choose_; }
    QPushButton* PreviewButton() const { return preview_; }

    void Choose();
    void Preview();

signals:
    // Insert: the sound tag chosen.
    void TagChosen(const QByteArray& tag);

private:
    SoundListWindow(VovuClient& client, Purpose purpose, const QStringList& files, QWidget* parent);
    QString Selected() const;

    VovuClient& client_;
    Purpose purpose_;
    QListWidget* list_ = nullptr;
    QPushButton* choose_ = nullptr;
    QPushButton* preview_ = nullptr;
};
