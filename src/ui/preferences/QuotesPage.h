#pragma once
// The quotes page of the preferences dialog: the list of quotes with Add, Edit and Delete. Each
// change is written to "quote.ini" at once.

#include "storage/DatFile.h"
#include "ui/preferences/ListPage.h"

#include <QWidget>

class QListWidget;
class QPushButton;
class CannedText;

class QuotesPage : public QWidget, public ListPage {
    Q_OBJECT
public:
    explicit QuotesPage(CannedText& canned, QWidget* parent = nullptr);
    QListWidget* List() const { return list_; }

    void Keep() override;
    void PutBack() override;
    // The quotes the program ships, as a first start has them.
    void RestoreDefaults() override;
    bool AtDefaults() const override;

private:
    void Fill();
    // The editor: name and text; editing keeps the name.
    void Edit(const QByteArray& name);
    void Replace(const DatTable& quotes);
    DatTable Shipped() const;

    CannedText& canned_;
    QListWidget* list_ = nullptr;
    DatTable kept_;
};
