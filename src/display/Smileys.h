#pragma once
// Smileys: the table of codes from "smileys.txt", the pictures of the "Smileys" folder as the view
// shows them, the picture cache ("Cache"/NAME.imd, one zlib stream of the picture document) and
// what the smiley picker lists.
//
// Picture files come from our own folder, but the names asked for come from other people's chat
// text through the table; a name is used as a file name only when it holds no folder characters.

#include "display/MarkupRenderer.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

class WriteBehind;

// The rows of "smileys.txt": for each line "picture,code,code...", one row per code, in order.
// A line without a comma adds nothing; blanks around names and codes go.
QList<SmileyEntry> ParseSmileyTable(const QList<QByteArray>& lines);
// The table of a file (CR LF lines); empty when the file is missing.
QList<SmileyEntry> LoadSmileyTable(const QString& path);

struct SmileyPickerItem {
    QByteArray code;     // caption, and what the item puts into the composer
    QByteArray name;     // picture name
    QString picturePath; // the picture file shown
    bool operator==(const SmileyPickerItem&) const = default;
};
// The picker's items: the pictures of the folder (.gif first, then .png, then .bmp; a base name
// met before is skipped), each with the code of the table's last row for it; pictures without a
// code are left out.
QList<SmileyPickerItem> BuildSmileyPicker(const QString& smileysDir, const QList<SmileyEntry>& table);
// Items run in columns of this many.
inline constexpr int kSmileyPickerColumn = 11;

class SmileyPictures {
public:
    // Cache files are written behind through files: a smiley's first use comes with a received line.
    SmileyPictures(QString smileysDir, QString cacheDir, WriteBehind& files);

    // The picture group for a picture name, or empty when the folder has no such picture. The
    // first use in a run converts the picture and writes its cache file behind; later uses read
    // nothing from disk.
    QByteArray Picture(const QByteArray& name);
    // Keeps "Cache"/base name + ".imd" for a picture file and writes it behind; false when it is
    // no picture.
    bool CacheImage(const QString& picturePath);
    // The picture group of a cache file; empty when it cannot be read or expanded.
    QByteArray LoadSmileyRTF(const QString& cacheFile);
    // Closing the chat window empties the cache folder (and drops cache files not written yet);
    // the next run converts again.
    void ClearCacheFolder();

    // How many picture files were converted, for the tests of the cache.
    int Conversions() const { return conversions_; }

private:
    QString smileysDir_;
    QString cacheDir_;
    WriteBehind& files_;
    QHash<QString, QByteArray> fileCache_; // cache file path -> its content, still compressed
    QHash<QByteArray, QByteArray> groups_; // picture name -> picture group, once expanded
    int conversions_ = 0;
};
