#pragma once
// A user's public profile: the page fetched from the profile host, read into a ProfilePage, and
// the picture it names fetched on request. One viewer per client, one user at a time: a window
// shows what it signals. With a "VCHT" server the page opens in the browser instead.
//
// The name goes into the address percent-encoded, so it is one path segment whatever its
// bytes. Pages and pictures beyond a size are dropped; a picture must decode as an image.

#include "people/ProfilePage.h"

#include <QImage>
#include <QObject>
#include <QUrl>
#include <memory>

class SessionContext;
class HttpDownload;

class ProfileViewer : public QObject {
    Q_OBJECT
public:
    explicit ProfileViewer(SessionContext& client, QObject* parent = nullptr);
    ~ProfileViewer() override;

    // LoadProfile: the one entry of menus, the buddy window and the PM window.
    void ShowProfile(const QByteArray& name);
    // Loads the name shown again.
    void Refresh();
    // Fetches the picture the page named.
    void FetchPicture();

    const QByteArray& Name() const { return name_; }
    const ProfilePage& Page() const { return page_; }
    // The profile host's page of a name ("View on Yahoo").
    QUrl ProfileAddress(const QByteArray& name) const;

signals:
    void Loading(const QByteArray& name);
    // The page is read (complete or not): the window shows.
    void Loaded(const ProfilePage& page);
    void PictureLoaded(const QImage& picture);

private:
    void Request(const QByteArray& tag, const QUrl& url);
    void Answer(const QByteArray& body, int id);

    SessionContext& client_;
    std::unique_ptr<HttpDownload> web_;
    QByteArray name_;
    ProfilePage page_;
    int running_ = 0; // the page request under way, or 0
};
