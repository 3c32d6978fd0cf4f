#pragma once
// Every setting key with its section and default, in one place, so no key or default is typed
// twice. Read them through the store: `client.Settings().Read(Setting::AutoReconnect)`, or, for
// keys kept straight in the file, through the direct INI functions with the same entry.

#include <QByteArrayView>

struct SettingKey {
    QByteArrayView section;
    QByteArrayView key;
    QByteArrayView def;  // as the file would hold it: "1", "True", "I'm not available" ...
};

namespace Setting {

// ---- section "VVovu" of "vchat.ini", through the store
inline constexpr SettingKey AccessType{"VVovu", "AccessType", "0"};
inline constexpr SettingKey ProxyServer{"VVovu", "ProxyServer", ""};
inline constexpr SettingKey ProxyPort{"VVovu", "ProxyPort", "0"};
inline constexpr SettingKey ProxyAuthenticate{"VVovu", "ProxyAuthenticate", "0"};
inline constexpr SettingKey ProxyUser{"VVovu", "ProxyUser", ""};
inline constexpr SettingKey ProxyPassword{"VVovu", "ProxyPassword", ""};
inline constexpr SettingKey AutoReconnect{"VVovu", "AutoReconnect", "1"};
inline constexpr SettingKey MaxDisplayLines{"VVovu", "MaxDisplayLines", "250"};
inline constexpr SettingKey AwayMessage{"VVovu", "AwayMessage", ""};
inline constexpr SettingKey DisableAgent{"VVovu", "DisableAgent", "0"};
inline constexpr SettingKey RunOnceMessage{"VVovu", "RunOnceMessage", "True"};
inline constexpr SettingKey FontName{"VVovu", "FontName", "Arial"};
inline constexpr SettingKey FontSize{"VVovu", "FontSize", "11"};
inline constexpr SettingKey Encryptkey{"VVovu", "Encryptkey", ""};

// ---- section "YCHT" of "vchat.ini", through the store
inline constexpr SettingKey SoundDelimiter{"YCHT", "SoundDelimiter", "aud="};

// ---- "vset.ini" (program folder, read directly)
inline constexpr SettingKey YchtVersion{"YCHT", "Version", "358"};
inline constexpr SettingKey DefFilter{"YCHT", "DefFilter", ""};
inline constexpr SettingKey VchtUtf{"VCHT", "UTF", "1"};

// ---- "vverinfo.ini" (program folder, read directly)
inline constexpr SettingKey YmsgDhtmlVersion{"YMSGD", "Version", "7"};

}  // namespace Setting
