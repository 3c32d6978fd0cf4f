/*
 * Fetches and reads profile pages for one name at a time. ShowProfile records the wanted name and
 * starts a page request unless one is running. Answer sorts each download by its tag: pictures are
 * decoded, and the adult wall asks the user and refetches through the wall address. A page is
 * parsed and signalled only if it was fetched for the name still wanted. running_ holds the one
 * page request under way and is cleared when it finishes or fails to start, which lets the next
 * ShowProfile go out.
 */
#include "people/ProfileViewer.h"

#include "common/Text1252.h"
#include "session/HttpDownload.h"
#include "session/Prompter.h"
#include "session/SessionContext.h"
#include "storage/SettingsCatalogue.h"

#include <QPointer>

namespace {

// The tags tell the three kinds of download apart when their answers come back.
constexpr QByteArrayView kProfileTag = "RequestProfile";
constexpr QByteArrayView kAdultTag = "RequestAdultProfile";
constexpr QByteArrayView kPictureTag = "ProfilePicture";

QByteArray PathSegment(const QByteArray& name)
{
    // Each byte becomes one character and is then percent-encoded, so a "/" or "?" in a name
    // becomes an escape and cannot end the path segment.
    return QUrl::toPercentEncoding(QString::fromLatin1(name));
}

} // namespace

ProfileViewer::ProfileViewer(SessionContext& client, QObject* parent)
    : QObject(parent), client_(client), web_(std::make_unique<HttpDownload>(client.Network(), client.Settings()))
{
    connect(web_.get(), &HttpDownload::Complete, this, &ProfileViewer::Answer);
    connect(web_.get(), &HttpDownload::Error, this, [this](int, const QString& description, int id) {
        // Picture failures stay silent; only page failures reach the status line.
        if (web_->Tag(id) != kPictureTag)
            emit client_.StatusLine(
                "The profile page could not be loaded: " + Text1252::FromUnicode(description), StatusStyle::System);
    });
    connect(web_.get(), &HttpDownload::Finished, this, [this](int id) {
        // Only the request held in running_ clears it, so the end of a picture download, or of a
        // page request already replaced, leaves the current one in place.
        if (id == running_)
            running_ = 0;
    });
}

ProfileViewer::~ProfileViewer() = default;

QUrl ProfileViewer::ProfileAddress(const QByteArray& name) const
{
    return QUrl::fromEncoded(client_.VerInfo(Setting::ProfileHost) + '/' + PathSegment(name));
}

void ProfileViewer::ShowProfile(const QByteArray& name)
{
    if (name.isEmpty())
        return;
    if (client_.Session().Is(ProtocolKind::Vcht)) {
        client_.Ui().OpenUrl(ProfileAddress(name));
        return;
    }
    // The name is kept even while a request runs. For example, after ShowProfile("a") and then
    // ShowProfile("b") before a's page arrives, b is remembered, a's answer fails the name check
    // in Answer, and b is loaded.
    name_ = name;
    if (running_)
        return;
    page_ = {};
    emit Loading(name_);
    Request(kProfileTag.toByteArray(), ProfileAddress(name_));
}

void ProfileViewer::Refresh()
{
    ShowProfile(name_);
}

void ProfileViewer::FetchPicture()
{
    // Only http and https pictures are fetched; this request is not kept in running_, so it never
    // blocks a page.
    const QUrl url = QUrl::fromEncoded(page_.picture);
    if (url.scheme() == u"http" || url.scheme() == u"https")
        web_->StartRequest(web_->CreateRequest(kPictureTag.toByteArray()), url, HttpCaps::ProfilePicture);
}

void ProfileViewer::Request(const QByteArray& tag, const QUrl& url)
{
    // The name goes with the request as its extra, so Answer can tell which name a page belongs
    // to; a request that fails to start leaves running_ at 0.
    running_ = web_->CreateRequest(tag, name_);
    if (!web_->StartRequest(running_, url, HttpCaps::Page))
        running_ = 0;
}

void ProfileViewer::Answer(const QByteArray& body, int id)
{
    const QByteArray tag = web_->Tag(id);
    if (tag == kPictureTag) {
        QImage picture;
        if (picture.loadFromData(body))
            emit PictureLoaded(picture);
        return;
    }
    if (tag == kProfileTag && IsAdultProfileWall(body)) {
        // The answer comes later, possibly after the viewer is gone or the wanted name has
        // changed; the guard and the copied name bind it to the page that asked.
        QPointer<ProfileViewer> self(this);
        const QByteArray name = name_;
        client_.Ui().Ask(QStringLiteral("View Adult Profile"),
            QStringLiteral("You have reached an area of Yahoo! Member Directory\n"
                           "that contains material of a mature and adult nature\n"
                           "that may not be suitable for all parties. You must\n"
                           "be over the age of 18 to access and view adult\n"
                           "profiles. By clicking the Yes button below, you\n"
                           "certify that you are 18 years or older.\n"
                           "Otherwise, click No"),
            [self, name](bool yes) {
                // A no, a destroyed viewer or another page request under way drops the answer.
                if (!self || !yes || self->running_)
                    return;
                self->name_ = name;
                self->Request(kAdultTag.toByteArray(),
                    QUrl::fromEncoded(self->client_.VerInfo(Setting::ProfileHost) +
                        "/config/prof_wall?.idname=" + PathSegment(name) + "&.warned=1"));
            });
        return;
    }
    // The adult page is not checked for the wall again, so answering yes cannot loop.
    if (tag != kProfileTag && tag != kAdultTag)
        return;
    // Another name was asked for while this page was on its way: that one is shown instead.
    if (web_->Extra(id) != name_) {
        // running_ is cleared first, or ShowProfile would see a request under way and return.
        running_ = 0;
        ShowProfile(name_);
        return;
    }
    page_ = ParseProfilePage(body);
    emit Loaded(page_);
}
