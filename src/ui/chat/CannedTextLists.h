#pragma once
// The emotion and macro lists beside the chat view. A double click sends the entry (an emotion
// as a plain emote); the right-click menus send, aim an emotion at the user selected in the user
// list, add, edit and delete. The lists follow the composer's canned text.

#include <QWidget>
#include <functional>

class QListWidget;
class QMenu;
class CannedText;

class CannedTextLists : public QWidget {
    Q_OBJECT
public:
    // selectedUser: the user an emotion is aimed at with "Emote at".
    CannedTextLists(CannedText& canned, std::function<QByteArray()> selectedUser, QWidget* parent = nullptr);

    QListWidget* Emotions() const { return emotions_; }
    QListWidget* Macros() const { return macros_; }
    // Each list with its caption, shown and hidden together.
    QWidget* EmotionsPanel() const;
    QWidget* MacrosPanel() const;
    QByteArray SelectedEmotion() const;
    QByteArray SelectedMacro() const;
    // The menus the lists open; built on each right click, exposed for the tests.
    QMenu* EmotionMenu();
    QMenu* MacroMenu();

    void EditMacro(const QByteArray& name);   // empty: add a new one
    void EditEmotion(const QByteArray& name); // empty: add a new one

private:
    void FillEmotions();
    void FillMacros();

    CannedText& canned_;
    std::function<QByteArray()> selectedUser_;
    QListWidget* emotions_ = nullptr;
    QListWidget* macros_ = nullptr;
};
