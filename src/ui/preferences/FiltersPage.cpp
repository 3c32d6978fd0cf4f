/*
 * Edits the custom filters as one whole list: Add and Delete build a new list from the current one
 * and hand it to Save, which stores it, reports a failure in the refusal label and refills the
 * editor. Each entry shows its text with its action's caption and is keyed on the text alone, so
 * one text holds at most one filter. Keep and PutBack use Save in the same way to restore a
 * snapshot.
 */
#include "ui/preferences/FiltersPage.h"

#include "common/Text1252.h"
#include "ui/preferences/ListEditor.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <iterator>

namespace {

// What each action does, in the order of its number.
const char* const kActionCaptions[] = {"Filter from line", "Drop line", "Ignore Poster"};

// A number outside the table gives an empty caption, so a filter with an unknown action shows
// nothing after the dash.
QString ActionCaption(int action)
{
    return action >= 0 && action < int(std::size(kActionCaptions)) ? QObject::tr(kActionCaptions[action]) : QString();
}

} // namespace

FiltersPage::FiltersPage(UserFilters& filters, QWidget* parent) : QWidget(parent), filters_(filters)
{
    editor_ = new ListEditor(tr("Lines holding these words are filtered:"), this);
    text_ = new QLineEdit(this);
    text_->setPlaceholderText(tr("word or words"));
    action_ = new QComboBox(this);
    // Each choice holds its action number as item data, which Add reads back.
    for (int action = 0; action < int(std::size(kActionCaptions)); ++action)
        action_->addItem(ActionCaption(action), action);
    auto* label = new QLabel(tr("&Filter:"), this);
    label->setBuddy(text_);
    text_->setToolTip(tr("The word or words a line must hold to be filtered"));
    action_->setAccessibleName(tr("Filter action"));
    action_->setToolTip(tr("What becomes of a line holding the words"));
    editor_->AddField(label);
    editor_->AddField(text_, 1);
    editor_->AddField(action_);
    refusal_ = new QLabel(this);
    refusal_->setTextFormat(Qt::PlainText);
    refusal_->setWordWrap(true);
    refusal_->setStyleSheet(QStringLiteral("color: #B00000"));
    connect(editor_->AddButton(), &QPushButton::clicked, this, &FiltersPage::Add);
    connect(text_, &QLineEdit::returnPressed, editor_->AddButton(), &QPushButton::click);
    connect(editor_->DeleteButton(), &QPushButton::clicked, this, &FiltersPage::Delete);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(editor_, 1);
    layout->addWidget(refusal_);
    Fill();
}

void FiltersPage::Add()
{
    // The typed text is normalised by FilterTextOf before it is checked and compared, so two
    // spellings that normalise alike count as the same filter.
    const UserFilters::CustomFilter added{
        UserFilters::FilterTextOf(Text1252::FromUnicode(text_->text())), action_->currentData().toInt()};
    const QString refusal = UserFilters::RefusalFor(added.text, added.action);
    // A refusal stops the add and leaves the typed text in place for correcting.
    if (!refusal.isEmpty()) {
        refusal_->setText(refusal);
        return;
    }
    // A filter for a text already listed takes its place, with the action now chosen.
    QList<UserFilters::CustomFilter> list = filters_.CustomFilters();
    list.removeIf([&](const UserFilters::CustomFilter& f) { return f.text == added.text; });
    list.append(added);
    Save(list);
    // The box is cleared only when Save left the label empty, that is when the list was stored.
    if (refusal_->text().isEmpty())
        text_->clear();
}

void FiltersPage::Delete()
{
    const QByteArray text = editor_->Selected();
    if (text.isEmpty())
        return;
    QList<UserFilters::CustomFilter> list = filters_.CustomFilters();
    // Every filter with the selected text is removed, since the list is keyed on text.
    list.removeIf([&](const UserFilters::CustomFilter& f) { return f.text == text; });
    Save(list);
}

void FiltersPage::Save(const QList<UserFilters::CustomFilter>& filters)
{
    // Fill runs either way, so the list shows what the filters hold after the attempt.
    refusal_->setText(filters_.SaveCustomFilters(filters)
            ? QString()
            : tr("The filters could not be saved to %1").arg(filters_.FilePath()));
    Fill();
}

void FiltersPage::Fill()
{
    QList<std::pair<QString, QByteArray>> entries;
    for (const UserFilters::CustomFilter& f : filters_.CustomFilters())
        entries.append({Text1252::ToUnicode(f.text) + QStringLiteral("  \u2014  ") + ActionCaption(f.action), f.text});
    editor_->Fill(entries);
    Changed();
}
