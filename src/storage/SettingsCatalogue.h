#pragma once
// Every setting key with its section and default, in one place, so no key or default is typed
// twice. Read them through the store: `client.Settings().Read(Setting::AutoReconnect)`, or, for
// keys kept straight in the file, through the direct INI functions with the same entry:
// `ReadIniValue(Setting::LastUser, file)`.
//
// Types: a "flag" is 0 or 1; a "choice" an index into the options named; colours are the decimal
// text of red + 256 x green + 65536 x blue, or one of the two desktop colours below.

#include <QByteArrayView>
#include <QString>

struct SettingKey {
    QByteArrayView section;
    QByteArrayView key;
    QByteArrayView def; // as the file would hold it: "1", "True", "I'm not available" ...
};

// A value of the per-user store (QSettings, application "VesperVovu").
struct UserSettingKey {
    QByteArrayView section;
    QByteArrayView key;
    QByteArrayView def;
    // The QSettings key: "General/LastRoom".
    QString Path() const { return QString::fromLatin1(section) + u'/' + QString::fromLatin1(key); }
};

namespace Setting {

// The desktop colours "window background" and "window text": they follow the colour scheme.
inline constexpr QByteArrayView kWindowBackground = "-2147483643";
inline constexpr QByteArrayView kWindowText = "-2147483640";

// ---- "vchat.ini", section "VVovu", through the store (MemIniFile)
// Connection method: 0 none, 1 SOCKS 4, 2 SOCKS 4A, 3 SOCKS 5, 4 HTTP proxy; 4 at start-up when
// "UseHTTPTC" is 2.
inline constexpr SettingKey AccessType{"VVovu", "AccessType", "0"};
inline constexpr SettingKey UseProxy{"VVovu", "UseProxy", "0"}; // 0 when the proxy mode is "None"
inline constexpr SettingKey ProxyServer{"VVovu", "ProxyServer", ""};
inline constexpr SettingKey ProxyPort{"VVovu", "ProxyPort", "0"};
inline constexpr SettingKey ProxyAuthenticate{"VVovu", "ProxyAuthenticate", "0"};
inline constexpr SettingKey ProxyUser{"VVovu", "ProxyUser", ""};
// Enciphered with TextCipher and the key "PasswordKey".
inline constexpr SettingKey ProxyPassword{"VVovu", "ProxyPassword", ""};
inline constexpr SettingKey UseHTTPTC{"VVovu", "UseHTTPTC", "0"};
// The chat web host picked from the service's regional hosts; empty: the service's default host.
inline constexpr SettingKey ServerName{"VVovu", "ServerName", ""};
inline constexpr SettingKey YProtocol{"VVovu", "YProtocol", "2"}; // last protocol tab of the logon dialog
inline constexpr SettingKey AutoReconnect{"VVovu", "AutoReconnect", "1"};
inline constexpr SettingKey AutoRetryJoin{"VVovu", "AutoRetryJoin", "0"};
// Lines kept in the chat view; 0 means no limit ("Unlimited", a non-number or above 1000 store 0).
inline constexpr SettingKey MaxDisplayLines{"VVovu", "MaxDisplayLines", "250"};
// Flag: room lines and private messages shown are also appended to logs/ in the program folder.
inline constexpr SettingKey LogChats{"VVovu", "LogChats", "0"};
inline constexpr SettingKey AutoPreview{"VVovu", "AutoPreview", "1"};
// Empty: start-up writes "I'm not available", and the preferences dialog shows the same.
inline constexpr SettingKey AwayMessage{"VVovu", "AwayMessage", ""};
// Away replies: 0 off, 1 away for everyone, 2 away except for friends.
inline constexpr SettingKey AwayState{"VVovu", "AwayState", "0"};
inline constexpr SettingKey AutoAway{"VVovu", "AutoAway", "1"};
inline constexpr SettingKey AutoAwayTime{"VVovu", "AutoAwayTime", "10"};  // idle minutes
inline constexpr SettingKey InviteState{"VVovu", "InviteState", "1"};     // 0 none, 1 always, 2 friends only
inline constexpr SettingKey PMWindowState{"VVovu", "PMWindowState", "1"}; // 0: PMs show in the chat view
inline constexpr SettingKey PMFocus{"VVovu", "PMFocus", "1"};
inline constexpr SettingKey PMBeep{"VVovu", "PMBeep", "0"};
inline constexpr SettingKey SendColors{"VVovu", "SendColors", "1"};
// Flags: a desktop notification while the chat window is not active, for a private message, a
// room line that names the user, a buddy coming online.
inline constexpr SettingKey NotifyPM{"VVovu", "NotifyPM", "1"};
inline constexpr SettingKey NotifyHighlight{"VVovu", "NotifyHighlight", "1"};
inline constexpr SettingKey NotifyBuddyOnline{"VVovu", "NotifyBuddyOnline", "1"};
inline constexpr SettingKey ReadPM{"VVovu", "ReadPM", "0"};
inline constexpr SettingKey ReadAlias{"VVovu", "ReadAlias", "0"}; // the preferences dialog shows 1 when missing
inline constexpr SettingKey BuddyRead{"VVovu", "BuddyRead", "0"};
inline constexpr SettingKey BuddyMovement{"VVovu", "BuddyMovement", "0"}; // ignore buddy movement
inline constexpr SettingKey HighlightBuddies{"VVovu", "HighlightBuddies", "0"};
inline constexpr SettingKey Movement{"VVovu", "Movement", "0"};   // ignore room enter and leave lines
inline constexpr SettingKey Nicknames{"VVovu", "Nicknames", "0"}; // the preferences dialog shows 1 when missing
inline constexpr SettingKey Smiley{"VVovu", "Smiley", "1"};
inline constexpr SettingKey ShowAvatar{"VVovu", "ShowAvatar", "1"};
inline constexpr SettingKey ShowGAvatar{"VVovu", "ShowGAvatar", "1"};
inline constexpr SettingKey AutoAvatar{"VVovu", "AutoAvatar", "1"};
// The user's own avatar kind: 0 none, 1 text (one character), 2 graphical (a number), 9 custom.
inline constexpr SettingKey AvatarClass{"VVovu", "AvatarClass", "0"};
// The text avatar's character code, or the graphical avatar's number (1 to 106).
inline constexpr SettingKey Avatar{"VVovu", "Avatar", "0"};
// The custom avatar's picture name, up to its ".jpg", ".wmf", ".emf" or ".bmp".
inline constexpr SettingKey CustomAvatar{"VVovu", "CustomAvatar", ""};
inline constexpr SettingKey EmoteSame{"VVovu", "EmoteSame", "0"}; // treat all text as an emote
inline constexpr SettingKey VYPIgnoreFonts{"VVovu", "VYPIgnoreFonts", "0"};
inline constexpr SettingKey VYPOverrideColors{"VVovu", "VYPOverrideColors", "0"};
inline constexpr SettingKey VYPOverrideColor{"VVovu", "VYPOverrideColor", "0"}; // written beside the above; unread
inline constexpr SettingKey IgnoreMacros{"VVovu", "IgnoreMacros", "0"};
inline constexpr SettingKey IgnoreGuests{"VVovu", "IgnoreGuests", "1"};
inline constexpr SettingKey YahooDice{"VVovu", "YahooDice", "0"}; // ignore dice; the dialog shows 1 when missing
inline constexpr SettingKey LanguageFilter{"VVovu", "LanguageFilter", "0"}; // 0 none, 1 weak, 2 strong
inline constexpr SettingKey AutoIgnore{"VVovu", "AutoIgnore", "0"};
inline constexpr SettingKey LineRepeat{"VVovu", "LineRepeat", "5"}; // repeated lines that trigger auto-ignore
// Auto-ignore window in seconds (the dialog's box is preset to 15).
inline constexpr SettingKey AutoIgnoreTimeout{"VVovu", "AutoIgnoreTimeout", "10"};
inline constexpr SettingKey RestrictedBypass{"VVovu", "RestrictedBypass", "0"};
inline constexpr SettingKey FTBypass{"VVovu", "FTBypass", "0"};
inline constexpr SettingKey FileTransfer{"VVovu", "FileTransfer", "1"};
// File transfer: the server's port (0: the system picks a free one; below 1024 counts as 0), the
// address offers name (empty: the local address of the chat connection), the download folder
// (empty: "Downloads" in the program folder).
inline constexpr SettingKey FTPort{"VVovu", "FTPort", "0"};
inline constexpr SettingKey FTAddress{"VVovu", "FTAddress", ""};
inline constexpr SettingKey FTDownloadFolder{"VVovu", "FTDownloadFolder", ""};
inline constexpr SettingKey Browser{"VVovu", "Browser", "0"}; // open links in the internal browser
inline constexpr SettingKey Audio{"VVovu", "Audio", "1"};
inline constexpr SettingKey SoundOverride{"VVovu", "SoundOverride", "0"}; // a sound cancels the one playing
// Empty, or a missing folder: start-up makes it the program folder's "Sounds" and creates that.
inline constexpr SettingKey Soundpath{"VVovu", "Soundpath", ""};
inline constexpr SettingKey SoundDelimiter{"VVovu", "SoundDelimiter", "snd="}; // starts a sound name in text
inline constexpr SettingKey DisableAgent{"VVovu", "DisableAgent", "0"};
inline constexpr SettingKey Character{"VVovu", "Character", "0"}; // speaking voice: 0 Merlin, 1 Peedy, 2 Robby, 3 Genie
// The speaking voice's rate, -10 (slow) to 10 (fast), and volume, 0 to 100.
inline constexpr SettingKey SpeechRate{"VVovu", "SpeechRate", "0"};
inline constexpr SettingKey SpeechVolume{"VVovu", "SpeechVolume", "100"};
// The service's webcam host; the preparation and the data connection both use the port.
inline constexpr SettingKey WebcamHost{"VVovu", "WebcamHost", "webcam.yahoo.com"};
inline constexpr SettingKey WebcamPort{"VVovu", "WebcamPort", "5100"};
inline constexpr SettingKey Gender{"VVovu", "Gender", "0"}; // 0 male, 1 female ("his"/"her")
inline constexpr SettingKey HideSmileys{"VVovu", "HideSmileys", "0"};
inline constexpr SettingKey HideFonts{"VVovu", "HideFonts", "0"};
inline constexpr SettingKey HighContrast{"VVovu", "HighContrast", "0"}; // light text on black everywhere
inline constexpr SettingKey LargerText{"VVovu", "LargerText", "0"};     // every text a quarter larger
inline constexpr SettingKey LogData{"VVovu", "LogData", "0"};
inline constexpr SettingKey ICHTColorTag{"VVovu", "ICHTColorTag", "0"}; // iVovu: send colours as <color> tags
inline constexpr SettingKey ICHTCustomEmote{"VVovu", "ICHTCustomEmote", "0"};
inline constexpr SettingKey ICHTOverrideColor{"VVovu", "ICHTOverrideColor", "0"};
inline constexpr SettingKey ICHTSendColor{"VVovu", "ICHTSendColor", "1"};
// The composer's font, written by the font chooser; the styles are booleans ("True"/"False").
inline constexpr SettingKey FontName{"VVovu", "FontName", "Arial"};
inline constexpr SettingKey FontSize{"VVovu", "FontSize", "11"};
inline constexpr SettingKey FontBold{"VVovu", "FontBold", "False"};
inline constexpr SettingKey FontItalic{"VVovu", "FontItalic", "False"};
inline constexpr SettingKey FontUnderline{"VVovu", "FontUnderline", "False"};
inline constexpr SettingKey FontStrikethru{"VVovu", "FontStrikethru", "False"};
inline constexpr SettingKey TypingFontName{"VVovu", "TypingFontName", "MS Sans Serif"}; // the chat window's font list
inline constexpr SettingKey CurrentBlend{"VVovu", "CurrentBlend", ""};
inline constexpr SettingKey BlendCount{"VVovu", "BlendCount", "0"}; // colours ever added in the blend editor
// A setting group (ReadSettingGroup): "BlendsCount", "Blends1" ... name the colour blends.
inline constexpr QByteArrayView BlendsGroup = "Blends";
inline constexpr SettingKey RunOnceMessage{"VVovu", "RunOnceMessage", "True"}; // show the first-run notice
// The cipher keys (read with TextCipher::CipherKey: an empty value means the default). No dialog
// writes them; they are settings so that no key is built into the program.
inline constexpr SettingKey Encryptkey{"VVovu", "Encryptkey", "806172935"};             // "Crypt" private messages
inline constexpr SettingKey SecureChannelKey{"VVovu", "SecureChannelKey", "718293046"}; // secure-channel control
inline constexpr SettingKey PasswordKey{"VVovu", "PasswordKey", "QWZK"};                // remembered passwords

// ---- "vchat.ini", section "VVovu", read and written straight in the file (ReadIniValue /
// WriteIniValue), not through the store. The store's UpdateFile keeps what these writes left.
inline constexpr SettingKey LastUser{"VVovu", "LastUser", ""};                       // written at logon
inline constexpr SettingKey BlendState{"VVovu", "BlendState", "0"};                  // written by the toolbar
inline constexpr SettingKey ColorUserName{"VVovu", "ColorUserName", "2828216"};      // other users' names
inline constexpr SettingKey ColorMyUserName{"VVovu", "ColorMyUserName", "13434880"}; // the user's own name
inline constexpr SettingKey ColorHlt{"VVovu", "ColorHlt", "2828216"};                // highlighted names
inline constexpr SettingKey ColorWBg{"VVovu", "ColorWBg", kWindowBackground};        // chat view background
inline constexpr SettingKey ColorPmWBg{"VVovu", "ColorPmWBg", kWindowBackground};    // PM view background
inline constexpr SettingKey ColorBdy{"VVovu", "ColorBdy", kWindowText};              // message body text
// Text of chat lines and private messages, and of the client's own status lines.
inline constexpr SettingKey ColorSpch{"VVovu", "ColorSpch", kWindowText};
inline constexpr SettingKey ColorPM{"VVovu", "ColorPM", "12583104"};
inline constexpr SettingKey ColorEmtn{"VVovu", "ColorEmtn", "12583104"}; // emotions
inline constexpr SettingKey ColorEmote{"VVovu", "ColorEmote", "12583104"};
inline constexpr SettingKey ColorEnters{"VVovu", "ColorEnters", kWindowText};
inline constexpr SettingKey ColorLeaves{"VVovu", "ColorLeaves", kWindowText};
// Start-up also reads "Character", "ProxyAuthenticate", "ProxyUser", "ProxyPassword", "ProxyPort",
// "AutoIgnore", "LineRepeat", "AutoIgnoreTimeout" and "HideFonts" straight from the file; at that
// moment the store holds the same values, so reading them through the store is the same.

// ---- "vchat.ini", other sections, through the store
inline constexpr SettingKey PagerTheme{"VesperVovu", "PagerTheme", "Default"};
inline constexpr SettingKey YchtSoundDelimiter{"YCHT", "SoundDelimiter", "aud="};
inline constexpr SettingKey VservSoundDelimiter{"VSERV", "SoundDelimiter", "snd="};

// ---- "vset.ini" (program folder, read directly)
inline constexpr SettingKey YchtVersion{"YCHT", "Version", "358"}; // a value of 0 means 352
inline constexpr SettingKey DefFilter{"YCHT", "DefFilter", ""};
inline constexpr SettingKey VchtUtf{"VCHT", "UTF", "1"}; // VesperServ emotes and macros go as UTF-8
// The MD5-crypt salt of the messenger authentication; another salt answers servers that use one.
inline constexpr SettingKey MessengerCryptSalt{"YMSG", "CryptSalt", "$1$Qm7rTx0w$"};
// Chat error texts: the key is the error number followed by "error".
inline constexpr SettingKey YErr{"YERR", "", "*** General Vovu Error"};

// ---- "vverinfo.ini" (program folder, read directly). Server lists are the sections "Server-"
// followed by the server type, one key per host; the default hosts are the deployment's.
inline constexpr SettingKey RoomServer{"YCHT", "RoomServer", ""}; // empty: the service's chat web host
inline constexpr SettingKey YmsgdVersion{"YMSGD", "Version", "7"};
// The service's web pages, section "WebHosts": configuration values, so tests point them at loopback.
inline constexpr SettingKey MailPage{"WebHosts", "MailPage", "https://mail.yahoo.com/"};
inline constexpr SettingKey LoginHost{"WebHosts", "LoginHost", "https://login.yahoo.com"};
// The chat page of a fixed room, where the web login sends the browser afterwards.
inline constexpr SettingKey ChatPage{"WebHosts", "ChatPage", "http://chat.yahoo.com/?room=Generation+X"};
// The service's chat web host: room creation, and the room-list pages when "RoomServer" is empty.
inline constexpr SettingKey ChatHost{"WebHosts", "ChatHost", "http://chat.yahoo.com"};
// The service's groups web host: the list of the user's groups and each group's chat room.
inline constexpr SettingKey GroupsHost{"WebHosts", "GroupsHost", "http://groups.yahoo.com"};
inline constexpr SettingKey BuddyListHost{"WebHosts", "BuddyListHost", "http://login.yahoo.com"};
inline constexpr SettingKey ProfileHost{"WebHosts", "ProfileHost", "http://profiles.yahoo.com"};
inline constexpr SettingKey MyYahooHost{"WebHosts", "MyYahooHost", "http://my.yahoo.com"};
inline constexpr SettingKey GamesHost{"WebHosts", "GamesHost", "http://games.yahoo.com"};
inline constexpr SettingKey FinanceHost{"WebHosts", "FinanceHost", "http://finance.yahoo.com"};
// The domain whose Y and T cookies make the chat login.
inline constexpr SettingKey CookieDomain{"WebHosts", "CookieDomain", "yahoo.com"};
// The dictionary service of the define command.
inline constexpr SettingKey DictionaryHost{"WebHosts", "DictionaryHost", "http://www.m-w.com"};
// The avatar repository: missing custom avatars come from its "/avatar/" path.
inline constexpr SettingKey AvatarHost{"WebHosts", "AvatarHost", "http://127.0.0.1:8081"};
// A page whose first line names the newest version ("1.4.0"); empty: no update check is offered.
inline constexpr SettingKey UpdateCheck{"WebHosts", "UpdateCheck", ""};
inline constexpr SettingKey LanguageFilterWords{"VesperVovu6", "LanguageFilter", "fuck,shit,asshole"};

} // namespace Setting

// ---- the per-user store (QSettings, application "VesperVovu")
namespace UserSetting {

inline constexpr UserSettingKey LastServer{"General", "LastServer", "0"}; // last server tab
// The last room as name, ":" and number; a ":" within the last four characters gives the number.
inline constexpr UserSettingKey LastRoom{"General", "LastRoom", "Generation X:1"};
// Remembered logons. The passwords go to the desktop keyring (SecretStore) under these key names,
// never to a file.
inline constexpr UserSettingKey IVovuUserName{"General", "iVovuUserName", ""};
inline constexpr UserSettingKey IVovuPassword{"General", "iVovuPassword", ""};
inline constexpr UserSettingKey IVovuRememberPass{"General", "iVovuRememberPass", "0"};
inline constexpr UserSettingKey VSUserName{"General", "VSUserName", ""};
inline constexpr UserSettingKey VSPassword{"General", "VSPassword", ""};
inline constexpr UserSettingKey VSRememberPass{"General", "VSRememberPass", "0"};
inline constexpr UserSettingKey LastIVovuServer{"General", "LastiVovuServer", ""}; // deployment's iVovu host
inline constexpr UserSettingKey LastIVovuPort{"General", "LastiVovuPort", "8003"}; // the local iVovu door
inline constexpr UserSettingKey LastVSServer{"General", "LastVSServer", ""};       // deployment's chat host
inline constexpr UserSettingKey LastVSPort{"General", "LastVSPort", "8001"};
// The composer's size and style buttons; no default (missing leaves the buttons as they are).
inline constexpr UserSettingKey ComposerFontSize{"General", "FontSize", ""};
inline constexpr UserSettingKey Bold{"General", "Bold", ""};
inline constexpr UserSettingKey Italic{"General", "Italic", ""};
inline constexpr UserSettingKey UnderLine{"General", "UnderLine", ""};
inline constexpr UserSettingKey BlendEnabled{"General", "BlendEnabled", ""};
inline constexpr UserSettingKey MacrosList{"General", "MacrosList", ""}; // whether the macro list shows
inline constexpr UserSettingKey EmotionsList{"General", "EmotionsList", ""};
inline constexpr UserSettingKey UserList{"General", "UserList", ""};
inline constexpr UserSettingKey WindowState{"General", "WindowState", "2"}; // 2: maximised
// The font of lists and dialogs ("Other Items").
inline constexpr UserSettingKey GeneralFontName{"Display", "GeneralFontName", "Arial"};
inline constexpr UserSettingKey GeneralFontSize{"Display", "GeneralFontSize", "8.5"};
inline constexpr UserSettingKey GeneralFontBold{"Display", "GeneralFontBold", "False"};
inline constexpr UserSettingKey GeneralFontItalic{"Display", "GeneralFontItalic", "False"};
inline constexpr UserSettingKey GeneralFontColor{"Display", "GeneralFontColor", Setting::kWindowText};
// The chat window's layout: every key of "Metrics" defaults to the window's current size, and
// resetting the layout deletes the whole section.
inline constexpr QByteArrayView MetricsSection = "Metrics";
// Sixteen colour switches of the composer, one digit each at the odd positions.
inline constexpr UserSettingKey ColorsStandard{"Colors", "Standard", "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"};
// One key per room; read whole at start-up, deleted whole when cleared.
inline constexpr QByteArrayView RoomHistorySection = "RoomHistory";

} // namespace UserSetting
