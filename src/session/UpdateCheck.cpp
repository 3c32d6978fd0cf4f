/*
 * Wires a download to the Done signal: a fetched page becomes the newer version or nothing, and a
 * failed fetch becomes nothing plus the error description.
 */
#include "session/UpdateCheck.h"

#include "session/HttpDownload.h"
#include "session/SessionContext.h"
#include "session/Version.h"

UpdateCheck::UpdateCheck(SessionContext& client, QObject* parent)
    : QObject(parent), client_(client), web_(std::make_unique<HttpDownload>(client.Network(), client.Settings()))
{
    connect(web_.get(), &HttpDownload::Complete, this,
        [this](const QByteArray& page, int) { emit Done(NewerVersion(page), {}); });
    connect(web_.get(), &HttpDownload::Error, this,
        [this](int, const QString& description, int) { emit Done(std::nullopt, description); });
}

UpdateCheck::~UpdateCheck() = default;

QUrl UpdateCheck::Address() const
{
    const QUrl url(
        QString::fromLatin1(client_.VerInfo(Setting::UpdateCheck.section, Setting::UpdateCheck.key)), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) ? url : QUrl();
}

bool UpdateCheck::Start()
{
    const QUrl url = Address();
    // An empty address starts no request; otherwise the result is what StartRequest reports.
    return !url.isEmpty() && web_->StartRequest(web_->CreateRequest("Update"), url, HttpCaps::VersionLine);
}
