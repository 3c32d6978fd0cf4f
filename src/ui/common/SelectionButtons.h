#pragma once
// Buttons that act on the selected row of a list are offered only while a row is selected; until
// then they are disabled and their tooltip says what to do, so a click never does nothing.

#include <QList>
#include <QString>
#include <functional>

class QAbstractButton;
class QAbstractItemView;

// The view's model and selection model are set already. Returns the check, for a caller that
// changed the buttons itself to put them back.
std::function<void()> ActOnSelection(
    QAbstractItemView* view, const QList<QAbstractButton*>& buttons, const QString& whatToSelect);
