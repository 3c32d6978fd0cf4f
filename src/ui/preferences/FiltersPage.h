#pragma once
// The custom filters page of the preferences dialog: the filters with what each does, "Delete"
// for the selected one and "Add" for the text and action chosen beside it. Each change is saved to
// "vfilter.dat" at once and the filters apply from the next line on; a filter the filters refuse
// is not added, and the page says why.

#include "ui/preferences/ListPage.h"
#include "users/UserFilters.h"

#include <QWidget>

class ListEditor;
class QComboBox;
class QLabel;
class QLineEdit;

class FiltersPage : public QWidget, public ListPage {
    Q_OBJECT
public:
    explicit FiltersPage(UserFilters& filters, QWidget* parent = nullptr);

    ListEditor* Editor() const { return editor_; }
    QLineEdit* TextBox() const { return text_; }
    QComboBox* ActionBox() const { return action_; }
    QLabel* Refusal() const { return refusal_; }

    void Keep() override { kept_ = filters_.CustomFilters(); }
    void PutBack() override { Save(kept_); }
    // A first start has no custom filters.
    void RestoreDefaults() override { Save({}); }
    bool AtDefaults() const override { return filters_.CustomFilters().isEmpty(); }

private:
    void Add();
    void Delete();
    // Saves the whole list; when it cannot be saved the page says so and the filters stay.
    void Save(const QList<UserFilters::CustomFilter>& filters);
    void Fill();

    UserFilters& filters_;
    ListEditor* editor_ = nullptr;
    QLineEdit* text_ = nullptr;
    QComboBox* action_ = nullptr;
    QLabel* refusal_ = nullptr;
    QList<UserFilters::CustomFilter> kept_;
};
