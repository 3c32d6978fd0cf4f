#pragma once
// Named colour blends: the names in the "Blends" group of the settings, the colours in
// "blend.ini" (one section per name, group "Color", each "red:green:blue" in decimal). The unnamed
// working blend is kept under "<default>".

#include "display/MarkupColors.h"

#include <QByteArray>
#include <QList>
#include <QString>

class Composer;
class MemIniFile;
class SaveNotice;

class BlendStore {
public:
    static constexpr QByteArrayView kDefaultName = "<default>";

    // file: "blend.ini" in the configuration directory. A failed write is reported to saves.
    BlendStore(MemIniFile& settings, QString file, Composer& composer, SaveNotice& saves);

    QList<QByteArray> Names() const;
    QList<ColorNumber> Load(const QByteArray& name) const;
    enum class SaveResult { Saved, NoName, NameTaken, NotWritten };
    // Appends the name to the list and writes its colours.
    [[nodiscard]] SaveResult SaveAs(const QByteArray& name, const QList<ColorNumber>& colors);
    // Takes the name off the list; its colours stay in the file.
    void Delete(const QByteArray& name);
    // Closing the editor: the working blend is stored under "<default>" (unless it is empty),
    // the name becomes "CurrentBlend", the colours the composer's blend; the settings are written.
    void Commit(const QByteArray& name, const QList<ColorNumber>& colors);
    // Start-up: the blend named by "CurrentBlend" becomes the composer's.
    void LoadCurrent();

    // "#RRGGBB,#RRGGBB,..." as the fade tag and the composer take it.
    static QByteArray ListText(const QList<ColorNumber>& colors);
    // "red:green:blue", as the file and the editor's list show a colour.
    static QByteArray EntryText(ColorNumber color);
    static ColorNumber FromEntryText(QByteArrayView text);

private:
    [[nodiscard]] bool Write(const QByteArray& name, const QList<ColorNumber>& colors);

    MemIniFile& settings_;
    QString file_;
    Composer& composer_;
    SaveNotice& saves_;
};
