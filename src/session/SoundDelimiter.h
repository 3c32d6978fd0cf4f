#pragma once
// The marker that starts a sound name in chat text ("<aud=ding>"), by server type: Yahoo chat and
// messenger share one, VesperServ has its own, every other server type uses the general one.

#include "session/VovuSession.h"
#include "storage/MemIniFile.h"
#include "storage/SettingsCatalogue.h"

inline QByteArray SoundDelimiterOf(const VovuSession& s, const MemIniFile& settings)
{
    if (s.Is(ProtocolKind::Ycht) || s.Is(ProtocolKind::Ymsg))
        return settings.Read(Setting::YchtSoundDelimiter);
    if (s.Is(ProtocolKind::Vcht))
        return settings.Read(Setting::VservSoundDelimiter);
    return settings.Read(Setting::SoundDelimiter);
}
