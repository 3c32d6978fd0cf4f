#pragma once
// "Hyperlinks": the recently posted links, with Goto, Copy, Remove, Post, Edit, Clear and OK, and
// the same in the list's right-click menu.

#include <QWidget>

class QListWidget;
class QPushButton;
class RecentLinks;
class Composer;

class LinksWindow : public QWidget {
    Q_OBJECT
public:
    LinksWindow(RecentLinks& links, Composer& composer, QWidget* parent = nullptr);

    QListWidget* List() const { return list_; }
    QPushButton* Button(const QString& caption) const;

    void Goto();
    void Copy();
    void Remove();
    void Post();
    void Edit();

private:
    void Fill();
    QByteArray Selected() const;

    RecentLinks& links_;
    Composer& composer_;
    QListWidget* list_ = nullptr;
    QList<QPushButton*> buttons_;
};
