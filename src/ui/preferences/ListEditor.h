#pragma once
// The shape of the preferences pages that edit a list: a caption, the list, "Delete" for the
// selected entry and a row ending in "Add" (the page puts its fields in front of it). The page
// owns what the list means: it listens to the buttons and fills the list.

#include <QByteArray>
#include <QList>
#include <QWidget>
#include <functional>
#include <utility>

class QHBoxLayout;
class QLabel;
class QListWidget;
class QPushButton;

class ListEditor : public QWidget {
    Q_OBJECT
public:
    explicit ListEditor(const QString& caption, QWidget* parent = nullptr);

    QLabel* Caption() const { return caption_; }
    // The caption above the list, which is also the list's name for a screen reader.
    void SetCaption(const QString& caption);
    QListWidget* List() const { return list_; }
    QPushButton* AddButton() const { return add_; }
    QPushButton* DeleteButton() const { return delete_; }
    // Widgets put here stand before "Add", in the order added.
    void AddField(QWidget* field, int stretch = 0);
    // The bytes kept with the selected entry; empty when nothing is selected.
    QByteArray Selected() const;
    // Offered, or disabled with why as the tooltip of the list and each button.
    void SetOffered(bool offered, const QString& why);
    // Replaces the entries: each shown text with the bytes it stands for.
    void Fill(const QList<std::pair<QString, QByteArray>>& entries);

private:
    QLabel* caption_ = nullptr;
    QListWidget* list_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* delete_ = nullptr;
    QHBoxLayout* addRow_ = nullptr;
    std::function<void()> followSelection_; // puts Delete back in step with the selection
};
