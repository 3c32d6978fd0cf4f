/*
 * Shows another user's webcam in a top-level window that owns its WebcamViewer through a
 * unique_ptr, so the viewer lives exactly as long as the window. The constructor builds the
 * picture, status and buttons, then connects the viewer's signals. StatusChanged sets the status
 * line, PictureChanged sets a scaled picture, Message opens a box and Finished closes the window.
 * The viewer is opened only after these connections exist. SaveAs checks that a picture has
 * arrived, then asks for a path with a file dialog that does not block.
 */
#include "ui/media/WebcamWindow.h"

#include "common/Text1252.h"
#include "media/WebcamViewer.h"
#include "session/Prompter.h"
#include "ui/common/ScreenFit.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The picture frame: 2400 by 1800 twips.
constexpr QSize kFrame(160, 120);

} // namespace

WebcamWindow::WebcamWindow(std::unique_ptr<WebcamViewer> viewer, Prompter& ui, QWidget* parent)
    : QWidget(parent, Qt::Window), viewer_(std::move(viewer)), ui_(ui)
{
    // The title is also used as the title of every box this window shows.
    setWindowTitle(tr("Viewing: ") + Text1252::ToUnicode(viewer_->Request().target));
    CloseOnEscape(this);
    picture_ = new QLabel(this);
    picture_->setMinimumSize(kFrame);
    picture_->setAlignment(Qt::AlignCenter);
    picture_->setFrameShape(QFrame::Panel);
    picture_->setFrameShadow(QFrame::Sunken);
    status_ = new QLabel(viewer_->Status(), this);
    status_->setWordWrap(true);
    options_ = new QPushButton(tr("Options"), this);
    auto* menu = new QMenu(options_);
    menu->addAction(tr("Save As..."), this, &WebcamWindow::SaveAs);
    options_->setMenu(menu);
    auto* close = new QPushButton(tr("Close"), this);
    options_->setToolTip(tr("Save the picture shown"));
    close->setToolTip(tr("Stop watching and close"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(options_);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picture_, 1);
    layout->addWidget(status_);
    layout->addLayout(buttons);
    // Room for the usual 320 by 240 pictures; larger ones are scaled down to the frame.
    resize(QSize(340, 320).expandedTo(sizeHint()));

    // These connections come before viewer_->Open(), so any status, picture or message the viewer
    // emits while opening is not lost.
    connect(viewer_.get(), &WebcamViewer::StatusChanged, status_, &QLabel::setText);
    connect(viewer_.get(), &WebcamViewer::PictureChanged, this, [this](const QImage& image) {
        // Each picture is scaled to the label's size at the moment it arrives, with its aspect
        // ratio kept, so a resize only shows on the next picture.
        picture_->setPixmap(QPixmap::fromImage(image).scaled(
            picture_->contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    });
    connect(
        viewer_.get(), &WebcamViewer::Message, this, [this](const QString& text) { ui_.Inform(windowTitle(), text); });
    // The server closing the cam arrives as Finished and closes this window.
    connect(viewer_.get(), &WebcamViewer::Finished, this, &QWidget::close);
    viewer_->Open();
}

// Defined here, where WebcamViewer is a complete type, as unique_ptr's deleter needs.
WebcamWindow::~WebcamWindow() = default;

void WebcamWindow::SaveAs()
{
    // A null picture means nothing has been received yet, so there is nothing to save.
    if (viewer_->Picture().isNull()) {
        ui_.Inform(windowTitle(), tr("No picture has arrived yet."));
        return;
    }
    // open() returns at once and the dialog deletes itself when closed; the chosen path arrives
    // only through fileSelected, and cancelling calls nothing.
    auto* dialog = new QFileDialog(this, tr("Save As"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilter(tr("Bitmaps (*.bmp)"));
    // A name typed without an extension is given ".bmp".
    dialog->setDefaultSuffix(QStringLiteral("bmp"));
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) {
        // SavePicture reports failure through its return value, and the user is then told which
        // path failed.
        if (!viewer_->SavePicture(path))
            ui_.Inform(windowTitle(), tr("The picture could not be saved to ") + path, true);
    });
    dialog->open();
}
