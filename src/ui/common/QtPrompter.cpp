#include "ui/common/QtPrompter.h"

#include <QApplication>
#include <QDesktopServices>
#include <QInputDialog>
#include <QMessageBox>

void QtPrompter::Inform(const QString& title, const QString& text, bool warning)
{
    auto* box = new QMessageBox(
        warning ? QMessageBox::Warning : QMessageBox::Information, title, text, QMessageBox::Ok, parent_);
    // Texts carry names and words from the network: shown as written, never as HTML.
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void QtPrompter::Ask(const QString& title, const QString& text, std::function<void(bool yes)> answer)
{
    auto* box = new QMessageBox(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent_);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, box,
        [box, answer = std::move(answer)](int) { answer(box->clickedButton() == box->button(QMessageBox::Yes)); });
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
    QObject::connect(dialog, &QInputDialog::textValueSelected, dialog, std::move(answer));
    dialog->open();
}

void QtPrompter::Beep()
{
    QApplication::beep();
}

void QtPrompter::OpenUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == u"http" || scheme == u"https" || scheme == u"mailto")
        QDesktopServices::openUrl(url);
}

void QtPrompter::OpenFolder(const QString& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
