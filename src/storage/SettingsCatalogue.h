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

// ---- display
inline constexpr SettingKey EmoteSame{"VVovu", "EmoteSame", "0"};
inline constexpr SettingKey IgnoreMacros{"VVovu", "IgnoreMacros", "0"};
inline constexpr SettingKey Smiley{"VVovu", "Smiley", "1"};
inline constexpr SettingKey VYPOverrideColors{"VVovu", "VYPOverrideColors", "0"};
inline constexpr SettingKey VYPIgnoreFonts{"VVovu", "VYPIgnoreFonts", "0"};
inline constexpr SettingKey Nicknames{"VVovu", "Nicknames", "0"};
inline constexpr SettingKey Movement{"VVovu", "Movement", "0"};
inline constexpr SettingKey AutoPreview{"VVovu", "AutoPreview", "1"};
inline constexpr SettingKey ReadPM{"VVovu", "ReadPM", "0"};
inline constexpr SettingKey FileTransfer{"VVovu", "FileTransfer", "1"};
inline constexpr SettingKey AvatarClass{"VVovu", "AvatarClass", "0"};
inline constexpr SettingKey Avatar{"VVovu", "Avatar", "0"};
inline constexpr SettingKey CustomAvatar{"VVovu", "CustomAvatar", ""};
inline constexpr SettingKey SoundDelimiterYcht{"YCHT", "SoundDelimiter", "aud="};
inline constexpr SettingKey SoundDelimiterVserv{"VSERV", "SoundDelimiter", "snd="};
inline constexpr SettingKey SoundDelimiter{"VVovu", "SoundDelimiter", "snd="};
// Colours, read straight from "vchat.ini"; -2147483643 and -2147483640 are the desktop's window
// background and window text.
inline constexpr SettingKey ColorUserName{"VVovu", "ColorUserName", "2828216"};
inline constexpr SettingKey ColorMyUserName{"VVovu", "ColorMyUserName", "13434880"};
inline constexpr SettingKey ColorHlt{"VVovu", "ColorHlt", "2828216"};
inline constexpr SettingKey ColorWBg{"VVovu", "ColorWBg", "-2147483643"};
inline constexpr SettingKey ColorPmWBg{"VVovu", "ColorPmWBg", "-2147483643"};
inline constexpr SettingKey ColorSpch{"VVovu", "ColorSpch", "-2147483640"};
inline constexpr SettingKey ColorEmote{"VVovu", "ColorEmote", "12583104"};
inline constexpr SettingKey ColorEnters{"VVovu", "ColorEnters", "-2147483640"};
inline constexpr SettingKey ColorLeaves{"VVovu", "ColorLeaves", "-2147483640"};

// ---- "vset.ini" (program folder, read directly)
inline constexpr SettingKey YchtVersion{"YCHT", "Version", "358"};
inline constexpr SettingKey DefFilter{"YCHT", "DefFilter", ""};

}  // namespace Setting
