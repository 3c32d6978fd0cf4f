#pragma once
// The settings store: one INI file ("vchat.ini") held in memory. Reads come from memory with a
// default; writes change memory only until UpdateFile writes every held section back.

#include "storage/SettingsCatalogue.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

class clsMemIniFile {
public:
    // Sets the file and, on the first call or when reload is true, loads it. Returns whether it
    // loaded. A file the store cannot read is moved aside untouched (see LoadProblem).
    bool Rename(const QString& path, bool reload = false);
    const QString& Filename() const { return filename_; }
    // Name the unreadable file was kept under by the last load, or empty.
    const QString& LoadProblem() const { return keptAside_; }

    QByteArray ReadString(QByteArrayView section, QByteArrayView key, const QByteArray& def = {}) const;
    // Values that are not numbers (or booleans) give the default and clear *ok.
    int ReadInt(QByteArrayView section, QByteArrayView key, int def = 0, bool* ok = nullptr) const;
    bool ReadBool(QByteArrayView section, QByteArrayView key, bool def = false, bool* ok = nullptr) const;
    bool Contains(QByteArrayView section, QByteArrayView key) const;

    // The same through the catalogue, with the catalogue's default.
    QByteArray Read(const SettingKey& s) const { return ReadString(s.section, s.key, s.def.toByteArray()); }
    int ReadInt(const SettingKey& s, bool* ok = nullptr) const;
    bool ReadBool(const SettingKey& s, bool* ok = nullptr) const;
    void Write(const SettingKey& s, const QByteArray& value) { WriteString(s.section, s.key, value); }

    void WriteString(QByteArrayView section, QByteArrayView key, const QByteArray& value);
    void WriteInt(QByteArrayView section, QByteArrayView key, int value);
    void WriteBool(QByteArrayView section, QByteArrayView key, bool value);

    std::optional<QList<QByteArray>> ReadSettingGroup(QByteArrayView section, QByteArrayView group,
                                                      const QByteArray& def = {}) const;
    // Nothing: the count becomes 0 and numbered keys stay.
    void WriteSettingGroup(QByteArrayView section, QByteArrayView group, const std::optional<QList<QByteArray>>& items);

    // Writes every held section back. Keys this store did not write since loading take the file's
    // current value, so values written straight to the file (such as "LastUser") are not lost.
    bool UpdateFile();

    qsizetype size() const { return entries_.size(); }

private:
    struct Entry {
        QByteArray section;
        QByteArray key;
        QByteArray value;
        bool written = false;  // changed through this store since the load
    };
    static QByteArray Composite(QByteArrayView section, QByteArrayView key);
    void Load();

    QString filename_;
    QString keptAside_;
    QHash<QByteArray, Entry> entries_;  // lower-case composite key -> entry as spelled
};
