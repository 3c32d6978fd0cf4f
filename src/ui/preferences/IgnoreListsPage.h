#pragma once
// The ignore lists page of the preferences dialog: the ignored users and the never-ignored users
// of the ignore table, each with its count, "Delete" for the selected name and "Add", which asks
// for a name in the "Ignore User:" box. Changes go to "vignore.dat" at once. On iVovu the server
// keeps the ignore set, so the lists are not offered there.

#include "ui/preferences/ListPage.h"

#include <QByteArray>
#include <QInputDialog>
#include <QList>
#include <QPointer>
#include <QWidget>

class ListEditor;
class RoomUserList;
struct VovuSession;

class IgnoreListsPage : public QWidget, public ListPage {
    Q_OBJECT
public:
    IgnoreListsPage(RoomUserList& users, const VovuSession& session, QWidget* parent = nullptr);

    ListEditor* Ignored() const { return ignored_; }
    ListEditor* NeverIgnored() const { return never_; }
    // The "Ignore User:" box while it is open.
    QInputDialog* AddDialog() const { return dialog_; }
    // Reads the table again (it changes from the user list too).
    void Fill();

    void Keep() override;
    void PutBack() override;
    // A first start ignores nobody.
    void RestoreDefaults() override;
    bool AtDefaults() const override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // value: the ignore table's value the list holds (1 or -1).
    ListEditor* MakeList(int value);
    void AskName(int value);

    RoomUserList& users_;
    const VovuSession& session_;
    ListEditor* ignored_ = nullptr;
    ListEditor* never_ = nullptr;
    QPointer<QInputDialog> dialog_;
    QList<QByteArray> keptIgnored_, keptNever_;
};
