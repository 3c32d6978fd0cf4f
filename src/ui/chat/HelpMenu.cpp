/*
 * Builds the chat window's Help menu: a user guide shown from the installed README's markdown, an
 * opener for the logs folder, an update check and an About box. UserGuideText reads the README
 * again on each call and cuts it at an end marker. At construction, an empty guide text disables
 * the guide entry and an empty update address disables the check entry. The check is begun by
 * UpdateCheck::Start, and its Done signal is answered with one message. Dialogs are made on demand
 * and delete themselves when closed.
 */
#include "ui/chat/HelpMenu.h"

#include "client/Startup.h"
#include "session/Prompter.h"
#include "session/SessionContext.h"
#include "session/UpdateCheck.h"
#include "session/Version.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

// Where the README is: installed beside the data files' folder, or at the top of the source tree.
QString ReadmePath()
{
    // With no shipped data folder there is nowhere to look, so the guide comes out empty.
    const QString data = Startup::ShippedDataDir();
    if (data.isEmpty())
        return {};
    // The installed layout is tried before the source-tree one; the first existing file wins, with
    // its ".." folded away by cleanPath.
    for (const QString& candidate :
        {data + QStringLiteral("/../doc/vesper-vovu/README.md"), data + QStringLiteral("/../README.md")}) {
        if (QFile::exists(candidate))
            return QDir::cleanPath(candidate);
    }
    return {};
}

// Anything after this marker in the README is left out of the guide.
constexpr QLatin1String kGuideEnd("<!-- end of the user guide -->");

} // namespace

HelpMenu::HelpMenu(SessionContext& context, QMenu* menu, QWidget* window)
    : QObject(window), context_(context), window_(window)
{
    QAction* guide = menu->addAction(tr("User Guide"), this, &HelpMenu::ShowUserGuide);
    guide->setShortcut(QKeySequence(Qt::Key_F1));
    guide->setShortcutContext(Qt::WindowShortcut);
    // This reads the whole README just to test it, so an empty file disables the entry as well as
    // a missing one.
    if (UserGuideText().isEmpty()) {
        guide->setEnabled(false);
        guide->setToolTip(tr("The README was not installed with the program"));
    }
    menu->addAction(tr("Open Chat Logs Folder"), this, &HelpMenu::OpenLogsFolder);
    update_ = new UpdateCheck(context, this);
    QAction* check = menu->addAction(tr("Check for Updates..."), this, &HelpMenu::CheckForUpdates);
    // With no address the entry is disabled, so the menu never reaches CheckForUpdates.
    if (update_->Address().isEmpty()) {
        check->setEnabled(false);
        check->setToolTip(tr("No update address is set (key UpdateCheck, section WebHosts of vverinfo.ini)"));
    }
    connect(update_, &UpdateCheck::Done, this, [this](std::optional<QString> newer, const QString& problem) {
        // A newer version wins; otherwise an empty problem means this version is the newest. The
        // third argument to Inform is true whenever problem text came, whichever message was
        // picked.
        const QString text = newer ? tr("VesperVovu %1 is available (this is %2).").arg(*newer, VersionText())
            : problem.isEmpty()    ? tr("This is the newest version: %1.").arg(VersionText())
                                   : tr("The update address gave no answer: %1").arg(problem);
        context_.Ui().Inform(tr("VesperVovu updates"), text, !problem.isEmpty());
    });
    menu->addSeparator();
    menu->addAction(tr("About VesperVovu"), this, &HelpMenu::ShowAbout);
}

QString HelpMenu::UserGuideText()
{
    QFile file(ReadmePath());
    // ReadmePath returns empty when nothing was found, which leaves the file name empty; that is
    // tested before opening.
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    const qsizetype end = text.indexOf(kGuideEnd);
    // With the marker at index 1200, the first 1200 characters are kept; with no marker, the whole
    // text is kept.
    return end < 0 ? text : text.left(end);
}

void HelpMenu::ShowAbout()
{
    auto* box = new QMessageBox(QMessageBox::NoIcon, tr("About VesperVovu"),
        VersionText() + QStringLiteral("\n\n") +
            tr("A chat client for room-chat servers (VCHT, YCHT), the YMSG messenger and "
               "iVovu text servers.\nWeb pages open in your desktop's browser."),
        QMessageBox::Ok, window_);
    box->setObjectName(QStringLiteral("AboutBox"));
    box->setIconPixmap(window_->windowIcon().pixmap(64, 64));
    // The box is opened without blocking and deletes itself on close, so nothing else has to free
    // it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void HelpMenu::ShowUserGuide()
{
    OpenUserGuide(window_);
}

void HelpMenu::OpenUserGuide(QWidget* parent, const QString& section)
{
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("UserGuide"));
    dialog->setWindowTitle(tr("VesperVovu - User Guide"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* view = new QTextBrowser(dialog);
    // Our own file: its links go to the desktop's browser, never inside.
    view->setOpenExternalLinks(true);
    view->setMarkdown(UserGuideText());
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(view);
    dialog->resize(720, 560);
    dialog->show();
    if (section.isEmpty())
        return;
    // Headings match on their exact text only and the first match wins; with no match, the view
    // stays at the top.
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() > 0 && block.text() == section) {
            // The heading at the top of the view, the cursor on it.
            view->setTextCursor(QTextCursor(block));
            // The scroll bar is set to the block's top edge in document coordinates, which brings
            // the heading to the top unless the document ends too soon.
            view->verticalScrollBar()->setValue(
                qRound(view->document()->documentLayout()->blockBoundingRect(block).top()));
            break;
        }
    }
}

void HelpMenu::OpenLogsFolder()
{
    const QString dir = context_.Paths().ProgramFile(QStringLiteral("logs"));
    // The folder is created first, so the opener always gets an existing folder, even before any
    // log has been written.
    QDir().mkpath(dir);
    context_.Ui().OpenFolder(dir);
}

void HelpMenu::CheckForUpdates()
{
    update_->Start();
}
