#pragma once
// The smiley picker: a "Smileys" button whose popup shows the pictures of the "Smileys" folder
// with their codes, in columns of eleven; choosing one reports its code.

#include "display/Smileys.h"

#include <QToolButton>

class QMenu;

class SmileyPicker : public QToolButton {
    Q_OBJECT
public:
    explicit SmileyPicker(const QList<SmileyPickerItem>& items, QWidget* parent = nullptr);

    QMenu* Popup() const { return popup_; }
    int ItemCount() const { return int(buttons_.size()); }
    QToolButton* Item(int i) const { return buttons_.value(i); }

signals:
    void Chosen(const QByteArray& code);

private:
    QMenu* popup_ = nullptr;
    QList<QToolButton*> buttons_;
};
