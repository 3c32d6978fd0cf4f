#pragma once
// Avatars in the main view, and the smiley pictures the renderer asks for.
//
// Three kinds of avatar reach here as codes from other people's lines: a text avatar (a symbol
// character 33 to 254, drawn as a Unicode symbol), a graphical avatar (record 1 to 106 of
// "support/stdavs.dat") and a custom avatar (a picture of the "avatars" folder, fetched from the
// avatar host when missing).
//
// What a code can make this client do is bounded: a custom avatar name is a file name only after
// CheckedAvatarFileName accepts it, and its path must stay inside "avatars"; each name is asked
// of the host once per run and at most kMaxAvatarRequests names are asked at all; a download
// counts only with an HTTP success and a body of at most kMaxAvatarBytes that decodes as a
// picture no larger than kMaxAvatarSide on a side. A record of "stdavs.dat" counts only when its
// header is sound and its data lies inside the record. Pictures that exist but do not decode
// (metafiles) are shown as a neutral placeholder.

#include "display/DisplayHooks.h"
#include "display/Smileys.h"
#include "session/HttpDownload.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <optional>

class SessionContext;
class DisplayPipeline;
class HttpDownload;
class WriteBehind;

inline constexpr int kGraphicalAvatars = 106;
inline constexpr qsizetype kStdAvatarRecord = 3072;
inline constexpr qsizetype kStdAvatarTextSize = 20480;
inline constexpr int kMaxAvatarRequests = 256;
inline constexpr qint64 kMaxAvatarBytes = HttpCaps::Avatar.bytes;
inline constexpr int kMaxAvatarSide = 256;

// The data bytes (a zlib stream of a picture document) of record n of "stdavs.dat"'s content;
// nothing for n outside 1..106, a record past the end, a zero header, a dimension count other
// than 1, or a length that is zero or runs past the record or the file.
std::optional<QByteArray> StdAvatarRecord(QByteArrayView file, int n);
// The picture group of graphical avatar n of a file, expanded; empty when there is none.
QByteArray StdAvatarPicture(const QString& stdavsPath, int n);

// The Unicode symbol shown for text avatar character code (33 to 254); null for other codes.
QChar TextAvatarSymbol(int code);
// A font every desktop here has that draws all of those symbols.
inline constexpr QLatin1StringView kTextAvatarFont("DejaVu Sans");

// A custom avatar file name made safe: no folder characters, no dot at the start, printable
// characters only, at most 64 characters. Nothing when the name fails.
std::optional<QString> CheckedAvatarFileName(QByteArrayView name);

// The picture file of custom avatar name in the avatars folder (any letter case; the first of
// .jpg .png .gif .wmf .emf .bmp); empty when there is none.
QString CustomAvatarFile(const QString& folder, const QString& name);

class Avatars : public QObject, public AvatarDisplay {
    Q_OBJECT
public:
    // Downloaded avatars and the smiley cache are written behind through files.
    Avatars(SessionContext& client, DisplayPipeline& display, WriteBehind& files, QObject* parent = nullptr);
    ~Avatars() override;

    // AvatarDisplay
    void DisplayAvatar(const QByteArray& code) override;
    QByteArray SmileyPicture(const QByteArray& pictureName) override { return smileys_.Picture(pictureName); }

    SmileyPictures& Smileys() { return smileys_; }
    // Loads "smileys.txt" into the renderer (the composer reads the codes from there too).
    void LoadSmileyTable();

    void PrintAvatar(QByteArrayView hex);
    // kind 0: value is a graphical avatar number in hexadecimal; kind 9: compressed picture text
    // with its expanded size.
    void PrintIcon(const QByteArray& value, int kind, qsizetype expectedSize = kStdAvatarTextSize);
    void PrintCustomIcon(QByteArrayView name);
    // Adds an avatar to its cache: kind 0 graphical (hex number), kind 1 custom (name). Returns the
    // row, or -1.
    int LoadAvatar(const QByteArray& value, int kind);
    void RequestAvatarDownload(const QByteArray& fileName);

    // The avatar host's address ("http://host:port"), from "vverinfo.ini".
    QString AvatarHost() const;
    QString AvatarsFolder() const;
    HttpDownload& Downloads() { return *downloads_; }
    // Names asked of the host in this run, lower case, in order.
    const QList<QByteArray>& Requested() const { return requested_; }

signals:
    // A requested avatar was stored (file name as requested) or refused.
    void AvatarStored(const QByteArray& fileName);
    void AvatarRefused(const QByteArray& fileName);

private:
    struct CustomRow {
        QByteArray name; // lower case
        QByteArray packed;
        qsizetype size = 0;
    };
    void NoAvatarMark();
    void ClientMarker(const QByteArray& text, const QByteArray& customName);
    bool HasClientMarker() const;
    void DownloadDone(int id, bool ok);
    // A custom avatar's row made from its picture file's bytes (a placeholder for a broken one).
    int AddCustomRow(const QByteArray& name, const QByteArray& pictureBytes);

    SessionContext& client_;
    DisplayPipeline& display_;
    WriteBehind& files_;
    SmileyPictures smileys_;
    QHash<int, QByteArray> graphical_; // number -> compressed picture text
    QList<CustomRow> custom_;
    QList<QByteArray> requested_;
    QSet<QByteArray> requestedSet_;
    HttpDownload* downloads_ = nullptr;
};
