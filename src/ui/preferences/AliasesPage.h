#pragma once
// The aliases page of the preferences dialog: the stored Yahoo! aliases, the logon dialog's alias
// list. "Add..." asks for the aliases of an account (the alias retrieval dialog), "Rename..." and
// "Delete" change the selected one; each change is written to "yaliases.dat" and the keyring at
// once (AliasBook), and the logon dialog's list refills.

#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;
class SessionContext;

class AliasesPage : public QWidget {
    Q_OBJECT
public:
    explicit AliasesPage(SessionContext& client, QWidget* parent = nullptr);

    QListWidget* List() const { return list_; }
    QPushButton* AddButton() const { return add_; }
    QPushButton* RenameButton() const { return rename_; }
    QPushButton* DeleteButton() const { return delete_; }
    // Why the last change was refused; empty after one that went through.
    QString Problem() const;

signals:
    // "Add...": the window that retrieves an account's aliases opens.
    void AddWanted();

private:
    void Fill();
    QByteArray Selected() const;
    void Rename(const QByteArray& alias);
    void Delete(const QByteArray& alias);

    SessionContext& client_;
    QLabel* caption_ = nullptr;
    QListWidget* list_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* rename_ = nullptr;
    QPushButton* delete_ = nullptr;
    QLabel* problem_ = nullptr;
};
