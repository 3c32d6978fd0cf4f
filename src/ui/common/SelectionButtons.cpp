/*
 * ActOnSelection keeps buttons enabled only while the view has a selection. It rechecks on
 * selection changes, model resets and row removals, and runs the check once at once.
 */
#include "ui/common/SelectionButtons.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QItemSelectionModel>

std::function<void()> ActOnSelection(
    QAbstractItemView* view, const QList<QAbstractButton*>& buttons, const QString& whatToSelect)
{
    const auto follow = [view, buttons, whatToSelect] {
        const bool selected = view->selectionModel() && view->selectionModel()->hasSelection();
        for (QAbstractButton* b : buttons)
            EnableOrSayWhy(b, selected, QObject::tr("Select %1 first").arg(whatToSelect));
    };
    // The connections' context is the view, so they end when the view is destroyed.
    QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, view, follow);
    QObject::connect(view->model(), &QAbstractItemModel::modelReset, view, follow);
    QObject::connect(view->model(), &QAbstractItemModel::rowsRemoved, view, follow);
    follow();
    return follow;
}
