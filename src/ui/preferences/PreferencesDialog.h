#pragma once
// The preferences dialog: one page per group of settings, built from the rows of PreferenceRows
// (one field per row), plus the pages that edit lists (aliases, quotes, hotkeys, favourite rooms, filters, ignore lists). Every value is checked as it is typed
// and again before saving; the settings are saved whole (the store writes a temporary file and
// renames it) and applied at once where the setting allows. The proxy password goes to the
// keyring. Each page has "Restore defaults", which puts the defaults in the fields (saved with OK
// or Apply, like any other change).

#include <QDialog>
#include <QHash>

class QDialogButtonBox;
class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QWidget;
class VovuClient;
struct PrefRow;
struct SettingKey;

class ListPage;

class PreferencesDialog : public QDialog {
    Q_OBJECT
public:
    explicit PreferencesDialog(VovuClient& client, QWidget* parent = nullptr);

    // Fills every field from the store (and the keyring); the lists' pages keep what they hold, for
    // Cancel to put back.
    void Load();
    // Checks every field; on a refusal shows its page and the reason and returns false. Otherwise
    // stores everything, writes the file and returns whether it was written.
    bool Save();
    void ShowPage(const QString& title);
    QStringList PageTitles() const;
    QWidget* Page(const QString& title) const;
    // The field of a setting (its object name is the key's name).
    QWidget* Field(const SettingKey& key) const;
    QString Problem() const;
    // Puts the defaults of one page into its fields.
    void RestoreDefaults(const QString& page);

signals:
    // Saved: what reads settings at the point of use sees the new values now; the windows reload
    // what they keep.
    void Applied();
    // "Add..." of the aliases page: the window that retrieves an account's aliases opens.
    void AliasRetrievalWanted();

protected:
    void accept() override;
    // The lists' pages take back what they held when the dialog opened or was last saved.
    void reject() override;

private:
    QWidget* BuildRowsPage(const QString& title);
    QString FieldDescription(const PrefRow& row) const;
    QWidget* BuildAliasesPage();
    QWidget* BuildQuotesPage();
    QWidget* BuildHotkeysPage();
    QString FieldText(const PrefRow& row) const;
    void SetFieldText(const PrefRow& row, const QString& text);
    void CheckField(const PrefRow& row);
    void UpdateRestore(const QString& page);
    QPushButton* AddRestoreButton(const QString& title, QWidget* page);
    QList<ListPage*> ListPages() const;

    VovuClient& client_;
    QListWidget* pages_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QLabel* problem_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
    // One field per setting: keys of the same name in different sections are different settings.
    QHash<const SettingKey*, QWidget*> fields_;
    QHash<QString, QPushButton*> restores_; // page title -> its Restore defaults
};
