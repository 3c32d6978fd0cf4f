/*
 * Keeps named colour blends in two places: the name list in the settings' Blends group, and each
 * blend's colours in its own section of the blend file, one "r:g:b" entry per colour. SaveAs and
 * Delete change the list, while Write changes the file. Commit and LoadCurrent hand a blend to the
 * composer as the "#RRGGBB" list built by ListText.
 */
#include "composer/BlendStore.h"

#include "composer/Composer.h"
#include "session/SaveNotice.h"
#include "storage/IniFile.h"
#include "storage/MemIniFile.h"

BlendStore::BlendStore(MemIniFile& settings, QString file, Composer& composer, SaveNotice& saves)
    : settings_(settings), file_(std::move(file)), composer_(composer), saves_(saves)
{ }

QList<QByteArray> BlendStore::Names() const
{
    // A missing group reads as an empty list.
    return settings_.ReadSettingGroup("VVovu", Setting::BlendsGroup).value_or(QList<QByteArray>());
}

QList<ColorNumber> BlendStore::Load(const QByteArray& name) const
{
    QList<ColorNumber> colors;
    for (const QByteArray& entry : ReadIniGroup(name, "Color", file_).value_or(QList<QByteArray>()))
        colors.append(FromEntryText(entry));
    return colors;
}

bool BlendStore::Write(const QByteArray& name, const QList<ColorNumber>& colors)
{
    QList<QByteArray> entries;
    for (ColorNumber c : colors)
        entries.append(EntryText(c));
    return WriteIniGroup(name, "Color", entries, file_);
}

BlendStore::SaveResult BlendStore::SaveAs(const QByteArray& name, const QList<ColorNumber>& colors)
{
    if (name.isEmpty())
        return SaveResult::NoName;
    QList<QByteArray> names = Names();
    // The check is exact, so "Warm" and "warm" can both be saved.
    if (names.contains(name))
        return SaveResult::NameTaken;
    // The colours are written before the name is listed, so a failed write leaves the list
    // unchanged.
    if (!Write(name, colors))
        return SaveResult::NotWritten;
    names.append(name);
    settings_.WriteSettingGroup("VVovu", Setting::BlendsGroup, names);
    return SaveResult::Saved;
}

void BlendStore::Delete(const QByteArray& name)
{
    QList<QByteArray> names = Names();
    // Every copy of the name is removed, and the colours stay in the file.
    names.removeAll(name);
    settings_.WriteSettingGroup("VVovu", Setting::BlendsGroup, names);
}

void BlendStore::Commit(const QByteArray& name, const QList<ColorNumber>& colors)
{
    // Only "<default>" is rewritten here, and only when it has colours; any other name is just
    // recorded as current.
    if (name == kDefaultName && !colors.isEmpty())
        saves_.Note(Write(name, colors), file_);
    settings_.Write(Setting::CurrentBlend, name);
    composer_.SetCurrentBlend(ListText(colors));
    saves_.Note(settings_.UpdateFile(), settings_.Filename());
}

void BlendStore::LoadCurrent()
{
    const QByteArray name = settings_.Read(Setting::CurrentBlend);
    // An empty name clears the composer's blend instead of reading a section.
    composer_.SetCurrentBlend(name.isEmpty() ? QByteArray() : ListText(Load(name)));
}

QByteArray BlendStore::ListText(const QList<ColorNumber>& colors)
{
    QList<QByteArray> items;
    for (ColorNumber c : colors)
        items.append('#' + ColorToHex(c));
    return items.join(',');
}

QByteArray BlendStore::EntryText(ColorNumber c)
{
    // Red is the low byte: colour 0x0080FF gives "255:128:0".
    return QByteArray::number(c & 0xFF) + ':' + QByteArray::number((c >> 8) & 0xFF) + ':' +
        QByteArray::number((c >> 16) & 0xFF);
}

ColorNumber BlendStore::FromEntryText(QByteArrayView text)
{
    const QList<QByteArray> parts = text.toByteArray().split(':');
    // A channel that is missing or not a number reads as 0, and the rest are clamped to 0..255, so
    // "300:x" gives red 255, green 0 and blue 0.
    const auto channel = [&](int i) { return std::clamp(parts.value(i).trimmed().toInt(), 0, 255); };
    return Rgb(channel(0), channel(1), channel(2));
}
