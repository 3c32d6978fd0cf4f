/*
 * Implements Prompter with Qt dialogs that are opened window-modal with open() and deleted when
 * closed, so no call blocks. Answers reach the caller through the given callbacks once the dialog
 * finishes. Each dialog's parent is the window set through SetParentWindow, held in a QPointer so
 * a destroyed window leaves a null parent. OpenUrl and OpenFolder pass work to QDesktopServices,
 * and fall back to a warning box through Inform when the scheme is refused or nothing could be
 * started.
 */
#include "ui/common/QtPrompter.h"

#include "common/Log.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

void QtPrompter::Inform(const QString& title, const QString& text, bool warning)
{
    auto* box = new QMessageBox(
        warning ? QMessageBox::Warning : QMessageBox::Information, title, text, QMessageBox::Ok, parent_);
    // Texts carry names and words from the network: shown as written, never as HTML.
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once; WA_DeleteOnClose frees the box when it is dismissed, so nothing
    // keeps the pointer.
    box->open();
    // For scripted runs, which have no one to read the box.
    qCDebug(lcUi).noquote() << "box:" << text;
}

void QtPrompter::Ask(const QString& title, const QString& text, std::function<void(bool yes)> answer)
{
    auto* box = new QMessageBox(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent_);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The connection's context is the box, so it ends with it. Only the Yes button gives true: No,
    // Escape or the title bar's close all give false.
    QObject::connect(box, &QMessageBox::finished, box,
        [box, answer = std::move(answer)](int) { answer(box->clickedButton() == box->button(QMessageBox::Yes)); });
    box->open();
}

void QtPrompter::AskToOpenAddress(const QString& server, const QString& address, std::function<void(OpenAnswer)> answer)
{
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Open a web address?"),
        QStringLiteral("The chat server %1 asks to open this address in your web browser:\n\n%2").arg(server, address),
        QMessageBox::NoButton, parent_);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The whole address can be selected and read; nothing of it is hidden by eliding.
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QAbstractButton* open = box->addButton(QStringLiteral("Open"), QMessageBox::AcceptRole);
    QAbstractButton* never = box->addButton(QStringLiteral("Never from this server"), QMessageBox::DestructiveRole);
    // Don't open is the default, so Enter alone never opens the address.
    box->setDefaultButton(box->addButton(QStringLiteral("Don't open"), QMessageBox::RejectRole));
    QObject::connect(box, &QMessageBox::finished, box, [box, open, never, answer = std::move(answer)](int) {
        const QAbstractButton* clicked = box->clickedButton();
        // Any close that is neither named button, Escape and the title bar included, counts as
        // DontOpen.
        answer(clicked == open     ? OpenAnswer::Open
                : clicked == never ? OpenAnswer::NeverFromServer
                                   : OpenAnswer::DontOpen);
    });
    box->open();
}

void QtPrompter::AskText(const QString& title, const QString& prompt, const QString& initial,
    std::function<void(const QString& text)> answer)
{
    auto* dialog = new QInputDialog(parent_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    dialog->setLabelText(prompt);
    dialog->setTextValue(initial);
    // Wide enough that the title bar shows the whole title ("Create Private Room").
    dialog->setMinimumWidth(qMax(320, dialog->fontMetrics().horizontalAdvance(title) + 160));
    // textValueSelected is emitted only when the dialog is accepted, so cancelling never calls
    // answer.
    QObject::connect(dialog, &QInputDialog::textValueSelected, dialog, std::move(answer));
    dialog->open();
}

void QtPrompter::Beep()
{
    QApplication::beep();
}

// A page or folder that does not open is said out loud, never a click that seems to do nothing.
void QtPrompter::OpenUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    const QString address = url.toDisplayString();
    // Every other scheme, file included, is refused before QDesktopServices could launch it.
    if (scheme != u"http" && scheme != u"https" && scheme != u"mailto") {
        Inform(QObject::tr("Address not opened"),
            QObject::tr("%1 is not a web page or a mail address, so it was not opened.").arg(address), true);
        return;
    }
    // openUrl's false result is the only sign of failure, and it becomes a warning box.
    if (!QDesktopServices::openUrl(url))
        Inform(QObject::tr("Address not opened"),
            QObject::tr("No web browser or mail program could be started for %1. Copy the address into one "
                        "yourself.")
                .arg(address),
            true);
}

void QtPrompter::OpenFolder(const QString& path)
{
    // The path is made a file URL for the desktop's handler; the message shows it with the
    // platform's separators.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        Inform(QObject::tr("Folder not shown"),
            QObject::tr("No file manager could be started to show %1.").arg(QDir::toNativeSeparators(path)), true);
}
