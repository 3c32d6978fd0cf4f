#pragma once
// The quotes page of the preferences dialog: the list of quotes with Add, Edit and Delete. Each
// change is written to "quote.ini" at once.

#include <QWidget>

class QListWidget;
class QPushButton;
class CannedText;

class QuotesPage : public QWidget {
    Q_OBJECT
public:
    explicit QuotesPage(CannedText& canned, QWidget* parent = nullptr);
    QListWidget* List() const { return list_; }

private:
    void Fill();
    // The editor: name and text; editing keeps the name.
    void Edit(const QByteArray& name);

    CannedText& canned_;
    QListWidget* list_ = nullptr;
};
