#pragma once
// MemIniFile (the settings store once named clsMemIniFile): one INI file ("vchat.ini") held in
// memory. Reads come from memory with a default; writes change memory only until UpdateFile writes
// every held section back. Section and key names compare without regard to letter case.

#include "storage/SettingsCatalogue.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

class MemIniFile {
public:
    // Sets the file and, on the first call or when reload is true, loads it. Returns whether it
    // loaded. A file the store cannot read is moved aside untouched (see LoadProblem).
    bool Rename(const QString& path, bool reload = false);
    const QString& Filename() const { return filename_; }
    // Empty when the file loaded (or was missing). Otherwise the name the unreadable file was kept
    // under, or its own name when it could not even be moved (it is then never written over).
    // Start-up tells the user once.
    const QString& LoadProblem() const { return problem_; }

    QByteArray ReadString(QByteArrayView section, QByteArrayView key, const QByteArray& def = {}) const;
    // A value that is not a number (or boolean) gives the default and clears *ok.
    int ReadInt(QByteArrayView section, QByteArrayView key, int def = 0, bool* ok = nullptr) const;
    bool ReadBool(QByteArrayView section, QByteArrayView key, bool def = false, bool* ok = nullptr) const;
    bool Contains(QByteArrayView section, QByteArrayView key) const;

    // The same through the catalogue, with the catalogue's default. These are read for every line
    // a busy room shows, so each key's value is kept ready until the store next changes.
    QByteArray Read(const SettingKey& s) const { return Cached(s).value; }
    int ReadInt(const SettingKey& s, bool* ok = nullptr) const;
    bool ReadBool(const SettingKey& s, bool* ok = nullptr) const;
    void Write(const SettingKey& s, const QByteArray& value) { WriteString(s.section, s.key, value); }

    void WriteString(QByteArrayView section, QByteArrayView key, const QByteArray& value);
    void WriteInt(QByteArrayView section, QByteArrayView key, int value);
    void WriteBool(QByteArrayView section, QByteArrayView key, bool value);

    // Items 1..count of a group ("BlendsCount", "Blends1" ...); nothing when the count is 0 or less.
    std::optional<QList<QByteArray>> ReadSettingGroup(
        QByteArrayView section, QByteArrayView group, const QByteArray& def = {}) const;
    // Nothing: the count becomes 0 and numbered keys stay.
    void WriteSettingGroup(QByteArrayView section, QByteArrayView group, const std::optional<QList<QByteArray>>& items);

    // Writes every held section back, whole, through a temporary file readable by its owner only
    // (the file holds the proxy password). A key not written through the store since the last
    // load or UpdateFile takes the file's current value, and keys the file gained meanwhile stay:
    // values written straight to the file (such as "LastUser") are never undone by an older copy.
    // Memory then holds what the file holds.
    [[nodiscard]] bool UpdateFile();

    qsizetype size() const { return entries_.size(); }

private:
    struct Entry {
        QByteArray section;
        QByteArray key;
        QByteArray value;
        bool written = false; // changed through this store since the last load or UpdateFile
    };
    // A catalogue key's value as each of the typed reads gives it.
    struct CachedSetting {
        SettingKey key;
        QByteArray value;
        int asInt = 0;
        bool intOk = true;
        bool asBool = false;
        bool boolOk = true;
    };
    const CachedSetting& Cached(const SettingKey& s) const;
    static QByteArray Composite(QByteArrayView section, QByteArrayView key);
    void Load();
    void Put(QByteArrayView section, QByteArrayView key, const QByteArray& value, bool written);

    QString filename_;
    QString problem_;
    QHash<QByteArray, Entry> entries_; // lower-case composite key -> entry as first spelled
    // By the catalogue entry's address; emptied by every change to entries_.
    mutable QHash<const SettingKey*, CachedSetting> cache_;
};
