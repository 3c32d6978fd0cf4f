/*
 * Shows one user's profile as ProfileViewer delivers it. Loading clears every field and disables
 * the buttons, Loaded fills the fields and shows the window, and PictureLoaded fills the picture
 * label. The rows are built in the order of kFields and kLinks, and Show fills them by index from
 * arrays in that same order, so both must change together. The buttons only ask ProfileViewer to
 * refresh or fetch the picture; the window changes only when the matching signal arrives.
 */
#include "ui/people/ProfileWindow.h"

#include "client/VovuClient.h"
#include "common/Text1252.h"
#include "people/ProfileViewer.h"
#include "session/Prompter.h"
#include "ui/common/ScreenFit.h"
#include "ui/common/SelectionButtons.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// These are the captions in row order. Show's values array must list the page's eight fields in
// this same order.
constexpr const char* kFields[] = {
    "Last Updated", "Yahoo! ID", "Real Name", "Location", "Age", "Marital Status", "Gender", "Occupation"};
// There are five link rows. Show supplies the email, the home page and the first three cool links,
// in this order.
constexpr const char* kLinks[] = {"Email Address", "Home Page", "Cool Link 1", "Cool Link 2", "Cool Link 3"};

QPlainTextEdit* TextBox(QWidget* parent)
{
    auto* box = new QPlainTextEdit(parent);
    box->setTabChangesFocus(true); // Tab moves on, as in every other field
    box->setReadOnly(true);
    box->setMaximumHeight(56);
    return box;
}

} // namespace

ProfileWindow::ProfileWindow(VovuClient& client, QWidget* parent) : QWidget(parent, Qt::Window), client_(client)
{
    setWindowTitle(QStringLiteral("Yahoo! Profile"));
    CloseOnEscape(this);
    heading_ = new QLabel(QStringLiteral("Loading..."), this);
    heading_->setTextFormat(Qt::PlainText);
    QFont big = heading_->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 3);
    heading_->setFont(big);
    auto* form = new QFormLayout;
    for (const char* caption : kFields) {
        auto* label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        fields_.append({caption, label});
        form->addRow(QString::fromLatin1(caption) + u':', label);
    }
    for (const char* caption : kLinks) {
        auto* button = new QPushButton(this);
        // An empty link gives the button no text, disables it and sets a tooltip saying no address
        // is given.
        SetLink(button, {}); // until a profile names an address
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QStringLiteral("text-align: left; color: #0000CC; text-decoration: underline;"));
        links_.append({caption, button});
        form->addRow(QString::fromLatin1(caption) + u':', button);
    }
    hobbies_ = TextBox(this);
    news_ = TextBox(this);
    quote_ = TextBox(this);
    form->addRow(QStringLiteral("Hobbies:"), hobbies_);
    form->addRow(QStringLiteral("Latest News:"), news_);
    form->addRow(QStringLiteral("Favorite Quote:"), quote_);

    picture_ = new QLabel(this);
    picture_->setFixedSize(160, 160);
    picture_->setAlignment(Qt::AlignCenter);
    picture_->setFrameShape(QFrame::Panel);
    picture_->setFrameShadow(QFrame::Sunken);
    picture_->setStyleSheet(QStringLiteral("background-color: #D4D0C8;"));
    auto* view = new QPushButton(QStringLiteral("View on Yahoo"), this);
    view->setToolTip(tr("Open this profile's page in the browser"));
    refresh_ = new QPushButton(QStringLiteral("Refresh"), this);
    // Nothing to fetch again until a profile was asked for.
    refresh_->setEnabled(false);
    refresh_->setToolTip(tr("No profile is shown yet"));
    download_ = new QPushButton(QStringLiteral("Download Picture"), this);
    download_->setEnabled(false);
    download_->setToolTip(tr("No profile is shown yet"));
    auto* side = new QVBoxLayout;
    side->addWidget(picture_);
    side->addWidget(download_);
    side->addStretch();
    auto* body = new QHBoxLayout;
    body->addLayout(form, 1);
    body->addLayout(side);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(view);
    buttons->addWidget(refresh_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading_);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);

    ProfileViewer& profiles = client_.Profiles();
    connect(view, &QPushButton::clicked, this,
        [this] { client_.Context().Ui().OpenUrl(client_.Profiles().ProfileAddress(client_.Profiles().Name())); });
    // Refresh goes straight to the viewer; this window updates only through Loading and Loaded.
    connect(refresh_, &QPushButton::clicked, &profiles, &ProfileViewer::Refresh);
    connect(download_, &QPushButton::clicked, this, [this] {
        // The button is hidden on click, so the picture is fetched once per profile; Clear shows
        // it again for the next profile.
        download_->hide();
        client_.Profiles().FetchPicture();
    });
    connect(&profiles, &ProfileViewer::Loading, this, &ProfileWindow::Clear);
    connect(&profiles, &ProfileViewer::Loaded, this, &ProfileWindow::Show);
    // The image is scaled to fit within 156×156 inside the 160×160 label, keeping its proportions;
    // for example, a 400×200 image becomes 156×78.
    connect(&profiles, &ProfileViewer::PictureLoaded, this, [this](const QImage& image) {
        picture_->setPixmap(QPixmap::fromImage(
            image.scaled(picture_->size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    });
    resize(560, 520);
}

// A linear search compares caption text with qstrcmp, so an equal string matches, not only the
// same pointer; an unknown caption gives null.
QLabel* ProfileWindow::Field(const char* caption) const
{
    for (const auto& [name, label] : fields_) {
        if (qstrcmp(name, caption) == 0)
            return label;
    }
    return nullptr;
}

QPushButton* ProfileWindow::Link(const char* caption) const
{
    for (const auto& [name, button] : links_) {
        if (qstrcmp(name, caption) == 0)
            return button;
    }
    return nullptr;
}

// The name is not used. Every field, link and text box is emptied, the picture is removed, and
// both buttons stay disabled until Show.
void ProfileWindow::Clear(const QByteArray&)
{
    heading_->setText(QStringLiteral("Loading..."));
    for (const auto& field : fields_)
        field.second->clear();
    for (const auto& link : links_)
        SetLink(link.second, {});
    for (QPlainTextEdit* box : {hobbies_, news_, quote_})
        box->clear();
    picture_->clear();
    // Download is shown again after a click hid it, but it stays disabled until a page with a
    // picture arrives.
    download_->show();
    for (QPushButton* button : {download_, refresh_}) {
        button->setEnabled(false);
        button->setToolTip(tr("The profile is loading"));
    }
}

void ProfileWindow::SetLink(QPushButton* button, const ProfileLink& link)
{
    // This drops the button's earlier connections to this window. Without it, each profile would
    // add another handler, and one click would open every past address.
    button->disconnect(this);
    button->setText(Text1252::ToUnicode(link.caption));
    button->setToolTip(
        link.caption.isEmpty() ? tr("The profile gives no address here") : Text1252::ToUnicode(link.address));
    // An empty caption disables the button even when an address is present.
    button->setEnabled(!link.caption.isEmpty());
    const QUrl url = QUrl::fromEncoded(link.address);
    connect(button, &QPushButton::clicked, this, [this, url] { client_.Context().Ui().OpenUrl(url); });
}

void ProfileWindow::Show(const ProfilePage& page)
{
    // The window is shown and Refresh enabled even for an incomplete page. In that case the
    // heading stays "Loading..." and the fields stay as Clear left them.
    show();
    raise();
    refresh_->setEnabled(true);
    refresh_->setToolTip(QString());
    if (!page.complete)
        return;
    heading_->setText(Text1252::ToUnicode(client_.Profiles().Name() + "'s Profile"));
    const QByteArray values[] = {page.lastUpdated, page.yahooId, page.realName, page.location, page.age,
        page.maritalStatus, page.gender, page.occupation};
    // Filling by index gives fields_[i] the value values[i], relying on the order of kFields.
    for (int i = 0; i < fields_.size(); ++i)
        fields_[i].second->setText(Text1252::ToUnicode(values[i]));
    const ProfileLink links[] = {
        page.emailLink, page.homePage, page.coolLinks.value(0), page.coolLinks.value(1), page.coolLinks.value(2)};
    for (int i = 0; i < links_.size(); ++i)
        SetLink(links_[i].second, links[i]);
    hobbies_->setPlainText(Text1252::ToUnicode(page.hobbies));
    news_->setPlainText(Text1252::ToUnicode(page.latestNews));
    quote_->setPlainText(Text1252::ToUnicode(page.quote));
    // Download is enabled only when the page names a picture.
    EnableOrSayWhy(download_, !page.picture.isEmpty(), tr("This profile has no picture"));
}
