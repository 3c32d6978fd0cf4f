#pragma once
// The smiley picker: a "Smileys" button whose popup shows the pictures of the "Smileys" folder
// with their codes, in columns of eleven; choosing one reports its code. Every conversation window
// has a picker and few are ever opened: the popup's buttons and pictures are made when it first
// opens.

#include "display/Smileys.h"

#include <QToolButton>

class QMenu;

class SmileyPicker : public QToolButton {
    Q_OBJECT
public:
    explicit SmileyPicker(QList<SmileyPickerItem> items, QWidget* parent = nullptr);

    // The popup, its buttons made.
    QMenu* Popup();
    int ItemCount() const { return int(items_.size()); }
    QToolButton* Item(int i);

signals:
    void Chosen(const QByteArray& code);

private:
    void MakeButtons();

    QList<SmileyPickerItem> items_;
    QMenu* popup_ = nullptr;
    QList<QToolButton*> buttons_;
};
