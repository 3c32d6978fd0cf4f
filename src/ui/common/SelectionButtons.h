#pragma once
// Controls that are offered only when they can act: disabled, a control's tooltip says what to do
// first, so a click never does nothing. Buttons that act on the selected row of a list follow the
// selection.

#include <QList>
#include <QString>
#include <functional>

class QAbstractButton;
class QAbstractItemView;

// Enabled, or disabled with why as its tooltip (a button or an action).
template <class Control> void EnableOrSayWhy(Control* control, bool on, const QString& why)
{
    control->setEnabled(on);
    // Enabled again, a widget's tooltip is what it does: its description for screen readers.
    if constexpr (requires { control->accessibleDescription(); })
        control->setToolTip(on ? control->accessibleDescription() : why);
    else
        control->setToolTip(on ? QString() : why);
}

// The view's model and selection model are set already. Returns the check, for a caller that
// changed the buttons itself to put them back.
std::function<void()> ActOnSelection(
    QAbstractItemView* view, const QList<QAbstractButton*>& buttons, const QString& whatToSelect);
