/*
 * Keeps a stack of avatar panels in step with three fields the page owns: the kind combo picks the
 * panel, the number field selects the matching cell in both grids, and the custom field drives the
 * custom preview. Picking a grid cell writes its code back into the number field, and choosing a
 * file copies it into the avatars folder when needed and writes its base name into the custom
 * field. SelectCode blocks the grids' signals while selecting, so following the number never
 * writes back into it. The constructor runs ShowKind and FollowCustom once so the panels match the
 * fields' starting values.
 */
#include "ui/preferences/AvatarChooser.h"

#include "display/Avatars.h"
#include "display/PictureText.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Each grid item holds its avatar code under this role; pick and SelectCode both read it.
constexpr int kCodeRole = Qt::UserRole;
constexpr int kPreviewSide = 48;
// With kLastTextAvatar this bounds the text avatar codes inclusively: 254 - 33 + 1 = 222 cells.
constexpr int kFirstTextAvatar = 33;
constexpr int kLastTextAvatar = 254;

// A picture as the chat view would show it, or nothing when the bytes hold none.
QPixmap Preview(const QByteArray& pictureText)
{
    // Nothing is returned when decoding fails or gives a null image; scaling keeps the aspect
    // ratio, so a 96x48 picture becomes 48x24.
    const auto decoded = DecodePictureText(pictureText);
    if (!decoded || decoded->image.isNull())
        return {};
    return QPixmap::fromImage(
        decoded->image.scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

QPixmap FilePreview(const QString& path)
{
    QFile f(path);
    // The size is checked before opening, so a file over kMaxAvatarBytes is never read.
    if (f.size() > kMaxAvatarBytes || !f.open(QIODevice::ReadOnly))
        return {};
    // The bytes go through the same picture-text decoding as other pictures, limited to
    // kMaxAvatarSide on a side.
    return Preview(PictureGroupOf(PictureDocumentFromBytes(f.readAll(), kMaxAvatarSide)));
}

QListWidget* IconGrid(QWidget* parent)
{
    auto* grid = new QListWidget(parent);
    grid->setViewMode(QListView::IconMode);
    grid->setResizeMode(QListView::Adjust);
    grid->setMovement(QListView::Static);
    grid->setUniformItemSizes(true);
    grid->setMinimumHeight(160);
    return grid;
}

void SelectCode(QListWidget* list, int code)
{
    // Blocking the list's signals keeps currentItemChanged from reaching pick and rewriting the
    // number field; a code found in no cell leaves the list with nothing selected.
    const QSignalBlocker quiet(list);
    list->clearSelection();
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->data(kCodeRole).toInt() == code) {
            list->setCurrentRow(i);
            list->scrollToItem(list->item(i));
            return;
        }
    }
}

} // namespace

AvatarChooser::AvatarChooser(
    QComboBox* kind, QLineEdit* number, QLineEdit* custom, const QString& programDir, QWidget* parent)
    : QWidget(parent), kind_(kind), number_(number), custom_(custom), programDir_(programDir)
{
    panels_ = new QStackedWidget(this);
    none_ = new QLabel(
        tr("No Avatar Selected. To Select an Avatar, choose one of the kinds of \"My avatar\" above."), this);
    none_->setWordWrap(true);
    none_->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    text_ = IconGrid(this);
    text_->setObjectName(QStringLiteral("TextAvatars"));
    QFont symbols(kTextAvatarFont);
    symbols.setPixelSize(24);
    text_->setFont(symbols);
    text_->setGridSize(QSize(36, 36));
    // One cell per code from 33 to 254, each showing the symbol TextAvatarSymbol gives for it in
    // kTextAvatarFont.
    for (int code = kFirstTextAvatar; code <= kLastTextAvatar; ++code) {
        auto* item = new QListWidgetItem(QString(TextAvatarSymbol(code)), text_);
        item->setData(kCodeRole, code);
        item->setTextAlignment(Qt::AlignCenter);
        item->setToolTip(tr("Avatar: %1").arg(code));
    }

    pictures_ = IconGrid(this);
    pictures_->setObjectName(QStringLiteral("PictureAvatars"));
    pictures_->setIconSize(QSize(kPreviewSide, kPreviewSide));
    pictures_->setGridSize(QSize(kPreviewSide + 8, kPreviewSide + 8));
    const QString stdavs = QDir(programDir_).filePath(QStringLiteral("support/stdavs.dat"));
    // An undecodable record is skipped, so the codes offered can have gaps and a number may match
    // no cell.
    for (int n = 1; n <= kGraphicalAvatars; ++n) {
        const QPixmap preview = Preview(StdAvatarPicture(stdavs, n));
        if (preview.isNull())
            continue; // a record that does not decode is not offered
        auto* item = new QListWidgetItem(QIcon(preview), QString(), pictures_);
        item->setData(kCodeRole, n);
        item->setToolTip(tr("Avatar: %1").arg(n));
    }
    // The placeholder has no flags, so it cannot be selected and pick ignores it.
    if (pictures_->count() == 0) {
        auto* item = new QListWidgetItem(tr("The graphical avatars (support/stdavs.dat) could not be read"), pictures_);
        item->setFlags(Qt::NoItemFlags);
    }

    customPanel_ = new QWidget(this);
    customPreview_ = new QLabel(customPanel_);
    customPreview_->setFixedSize(kPreviewSide + 8, kPreviewSide + 8);
    customPreview_->setFrameShape(QFrame::StyledPanel);
    customPreview_->setAlignment(Qt::AlignCenter);
    customName_ = new QLabel(customPanel_);
    customName_->setWordWrap(true);
    customName_->setTextFormat(Qt::PlainText);
    chooseFile_ = new QPushButton(tr("Choose picture..."), customPanel_);
    problem_ = new QLabel(customPanel_);
    problem_->setWordWrap(true);
    problem_->setTextFormat(Qt::PlainText);
    problem_->setStyleSheet(QStringLiteral("color: #B00000"));
    auto* customText = new QVBoxLayout;
    customText->addWidget(customName_);
    customText->addWidget(chooseFile_, 0, Qt::AlignLeft);
    customText->addWidget(problem_);
    customText->addStretch();
    auto* customRow = new QHBoxLayout(customPanel_);
    customRow->setContentsMargins(0, 0, 0, 0);
    customRow->addWidget(customPreview_, 0, Qt::AlignTop);
    customRow->addLayout(customText, 1);

    // ShowKind picks a panel by widget rather than by index, so the order of the stack does not
    // matter.
    panels_->addWidget(none_);
    panels_->addWidget(text_);
    panels_->addWidget(pictures_);
    panels_->addWidget(customPanel_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panels_);

    // A null item, as when a list is emptied, and an unselectable one both leave the number field
    // alone.
    const auto pick = [this](QListWidgetItem* item) {
        if (item && item->flags().testFlag(Qt::ItemIsSelectable))
            number_->setText(QString::number(item->data(kCodeRole).toInt()));
    };
    connect(text_, &QListWidget::currentItemChanged, this, pick);
    connect(pictures_, &QListWidget::currentItemChanged, this, pick);
    connect(chooseFile_, &QPushButton::clicked, this, &AvatarChooser::ChooseFile);
    connect(kind_, &QComboBox::currentIndexChanged, this, &AvatarChooser::ShowKind);
    connect(number_, &QLineEdit::textChanged, this, &AvatarChooser::FollowNumber);
    connect(custom_, &QLineEdit::textChanged, this, &AvatarChooser::FollowCustom);
    // ShowKind ends in FollowNumber, so the starting number is also selected in the grids.
    ShowKind();
    FollowCustom();
}

QWidget* AvatarChooser::Shown() const
{
    return panels_->currentWidget();
}

QString AvatarChooser::Problem() const
{
    return problem_->text();
}

QString AvatarChooser::AvatarsFolder() const
{
    return QDir(programDir_).filePath(QStringLiteral("avatars"));
}

void AvatarChooser::ShowKind()
{
    const QString kind = kind_->currentData().toString();
    // Item data "1" shows the text avatars, "2" the graphical ones and "9" the custom panel; any
    // other value, "0" included, shows the none label.
    panels_->setCurrentWidget(kind == QLatin1String("1") ? static_cast<QWidget*>(text_)
            : kind == QLatin1String("2")                 ? static_cast<QWidget*>(pictures_)
            : kind == QLatin1String("9")                 ? customPanel_
                                                         : static_cast<QWidget*>(none_));
    // The number is selected again in both grids on every change of kind.
    FollowNumber();
}

void AvatarChooser::FollowNumber()
{
    // Text that is not a number gives 0, which no cell holds since codes start at 33 and 1, so
    // both grids end with nothing selected.
    const int code = number_->text().trimmed().toInt();
    SelectCode(text_, code);
    SelectCode(pictures_, code);
}

void AvatarChooser::FollowCustom()
{
    const QString name = custom_->text().trimmed();
    // An empty result from CustomAvatarFile is reported below as the name not being in the avatars
    // folder.
    const QString file = name.isEmpty() ? QString() : CustomAvatarFile(AvatarsFolder(), name);
    const QPixmap preview = file.isEmpty() ? QPixmap() : FilePreview(file);
    customPreview_->setPixmap(preview);
    customPreview_->setText(preview.isNull() ? tr("none") : QString());
    // Four states: no name, no file, a file that cannot be previewed, or a previewed file shown by
    // name.
    customName_->setText(name.isEmpty() ? tr("No picture chosen yet.")
            : file.isEmpty()            ? tr("%1 is not in the avatars folder (%2).").arg(name, AvatarsFolder())
            : preview.isNull()          ? tr("%1 cannot be previewed; others see it as it is.").arg(name)
                                        : name);
}

void AvatarChooser::ChooseFile()
{
    // Created first so the dialog can open in the folder even before anything has been stored
    // there.
    QDir().mkpath(AvatarsFolder());
    auto* dialog = new QFileDialog(
        this, tr("Choose Avatar Picture"), AvatarsFolder(), tr("Pictures (*.jpg *.jpeg *.png *.gif *.bmp)"));
    // The dialog deletes itself when closed, and fileSelected reaches TakeFile only when a file is
    // accepted.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    connect(dialog, &QFileDialog::fileSelected, this, &AvatarChooser::TakeFile);
    dialog->open();
}

void AvatarChooser::TakeFile(const QString& path)
{
    const QFileInfo chosen(path);
    const QString name = chosen.completeBaseName();
    // The name must pass CheckedAvatarFileName and give the same bytes in UTF-8 and Latin-1, so
    // any non-ASCII letter refuses it: "é" is two bytes in UTF-8 but one in Latin-1.
    if (!CheckedAvatarFileName(name.toUtf8()) || name.toUtf8() != name.toLatin1()) {
        problem_->setText(tr("%1: an avatar name is at most 64 plain letters, digits and signs, without a "
                             "dot at the start")
                              .arg(chosen.fileName()));
        return;
    }
    // A chosen file that cannot be previewed is refused, while a name typed into the field is only
    // marked by FollowCustom.
    if (FilePreview(path).isNull()) {
        problem_->setText(tr("%1 is not a picture that can be shown (or is larger than %2 pixels on a side)")
                              .arg(chosen.fileName())
                              .arg(kMaxAvatarSide));
        return;
    }
    // Others fetch the picture by its name from the avatars folder: a picture from elsewhere is
    // copied there, replacing one of the same file name.
    const QString target = QDir(AvatarsFolder()).filePath(chosen.fileName());
    // Equal canonical paths mean the file already is the folder's copy; a target that does not
    // exist has an empty canonical path, so it always differs and is copied.
    if (QFileInfo(target).canonicalFilePath() != chosen.canonicalFilePath()) {
        QDir().mkpath(AvatarsFolder());
        // QFile::copy does not overwrite an existing file, so one of the same name is removed
        // first.
        QFile::remove(target);
        if (!QFile::copy(path, target)) {
            problem_->setText(tr("%1 could not be copied into the avatars folder %2").arg(path, AvatarsFolder()));
            return;
        }
    }
    // The name is written only after the file is in place; completeBaseName keeps everything
    // before the last dot, so "my.cat.png" gives "my.cat".
    problem_->clear();
    custom_->setText(name);
    // Setting the same text emits no textChanged, so the preview is refreshed here for a picture
    // replaced under the name it already had.
    FollowCustom();
}
