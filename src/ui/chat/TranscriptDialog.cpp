/*
 * Opens a save dialog without waiting and writes a chat view's transcript in the form of the
 * chosen filter. The filter's index in the list sets the default suffix and picks the view's save
 * call; a failed save is reported through the prompter.
 */
#include "ui/chat/TranscriptDialog.h"

#include "display/ChatView.h"
#include "session/Prompter.h"

#include <QFileDialog>

void SaveTranscriptDialog(QWidget* parent, const ChatView& view, Prompter& prompter)
{
    auto* dialog = new QFileDialog(parent, QObject::tr("Save transcript"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    const QStringList filters = {
        QObject::tr("Rich Text Files (*.rtf)"), QObject::tr("Text Files (*.txt)"), QObject::tr("Web Pages (*.html)")};
    dialog->setNameFilters(filters);
    dialog->selectNameFilter(filters.first());
    dialog->setDefaultSuffix(QStringLiteral("rtf"));
    // Index 1 gives "txt", 2 gives "html", and 0 or a filter not in the list (-1) gives "rtf".
    QObject::connect(dialog, &QFileDialog::filterSelected, dialog, [dialog, filters](const QString& filter) {
        const int i = int(filters.indexOf(filter));
        dialog->setDefaultSuffix(i == 1 ? QStringLiteral("txt")
                : i == 2                ? QStringLiteral("html")
                                        : QStringLiteral("rtf"));
    });
    // The view belongs to the dialog's parent window, which outlives the open dialog.
    QObject::connect(
        dialog, &QFileDialog::fileSelected, dialog, [&view, &prompter, dialog, filters](const QString& path) {
            // The filter is read when the file is accepted, so it matches the suffix last set
            // above; unknown filters save as RTF.
            const int kind = int(filters.indexOf(dialog->selectedNameFilter()));
            const bool saved = kind == 1 ? view.SavePlainText(path)
                : kind == 2              ? view.SaveRichText(path)
                                         : view.SaveRtf(path);
            if (!saved)
                prompter.Inform(
                    QStringLiteral("VesperVovu"), QObject::tr("The transcript could not be saved to ") + path, true);
        });
    // open() returns at once; the dialog deletes itself when it closes.
    dialog->open();
}
