/*
 * Holds the static table of setting rows the preferences dialog builds its pages from, plus the
 * conversions between a row's stored bytes and the text the dialog edits. Validate says why typed
 * text is refused for a row's kind; Stored turns accepted text into the bytes written; Shown turns
 * stored bytes back into text; DialogDefault gives the value for a missing key. Stored relies on
 * Validate having passed, as it converts numbers without checking them. Pages lists the row pages
 * in the order they first appear, then the list pages.
 */
#include "ui/preferences/PreferenceRows.h"

#include "common/Text1252.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

using K = PrefKind;
namespace S = Setting;

// Page titles shared by the rows; the first row naming a page fixes where that page comes in
// Pages.
constexpr const char* kConnection = "Connection and proxy";
constexpr const char* kLogon = "Logon";
constexpr const char* kDisplay = "Chat display";
constexpr const char* kColours = "Fonts and colours";
constexpr const char* kPrivate = "Private messages and away";
constexpr const char* kIgnore = "Ignore and filters";
constexpr const char* kPictures = "Smileys and avatars";
constexpr const char* kSounds = "Sounds and speech";
constexpr const char* kTransfer = "File transfer";
constexpr const char* kLogs = "Logs";
constexpr const char* kIvovu = "iVovu servers";

// Each row refers to a key of the settings catalogue; fields after the kind keep their defaults
// unless given, and each option pairs a caption with the value stored for it.
const PrefRow kRows[] = {
    // Connection and proxy. SOCKS 4 and 4A are not offered: the desktop's sockets do not speak them.
    {kConnection, S::AccessType, "Connection method", K::Choice, 0, 0,
        {{"Direct (no proxy)", "0"}, {"SOCKS 5", "3"}, {"HTTP proxy", "4"}}},
    {kConnection, S::ProxyServer, "Proxy host", K::Host},
    {kConnection, S::ProxyPort, "Proxy port", K::Port},
    {kConnection, S::ProxyAuthenticate, "Use authentication", K::Flag},
    {kConnection, S::ProxyUser, "Proxy user", K::Text},
    {kConnection, S::ProxyPassword, "Proxy password", K::Secret, 0, 0, {}, nullptr,
        "Kept in the desktop keyring, never in a file"},
    {kConnection, S::ServerName, "Room server (chat web host)", K::Host, 0, 0, {}, nullptr,
        "Empty: the service's default chat web host"},
    {kConnection, S::AutoReconnect, "Reconnect after a lost connection", K::Flag},

    // Logon
    {kLogon, S::RunOnceMessage, "Show the welcome notice at start-up", K::Flag},
    {kLogon, S::AutoRetryJoin, "Retry joining a full room", K::Flag},
    {kLogon, S::InviteState, "Accept invitations", K::Choice, 0, 0,
        {{"None", "0"}, {"Always", "1"}, {"Friends only", "2"}}},
    {kLogon, S::RestrictedBypass, "Do not ask before entering adult rooms", K::Flag},

    // Chat display
    {kDisplay, S::MaxDisplayLines, "Lines kept on screen", K::Choice, 0, 0,
        {{"50", "50"}, {"100", "100"}, {"250", "250"}, {"500", "500"}, {"1000", "1000"}, {"Unlimited", "0"}}},
    {kDisplay, S::Movement, "Hide room enter and leave lines", K::Flag},
    {kDisplay, S::BuddyMovement, "Hide buddies' enter and leave lines", K::Flag},
    {kDisplay, S::HighlightBuddies, "Highlight buddies", K::Flag},
    {kDisplay, S::Nicknames, "Show nicknames", K::Flag, 0, 0, {}, "1"},
    {kDisplay, S::EmoteSame, "Treat all text as an emote", K::Flag},
    {kDisplay, S::VYPIgnoreFonts, "Ignore custom fonts in received text", K::Flag},
    {kDisplay, S::VYPOverrideColors, "Override text colours in received text", K::Flag},
    {kDisplay, S::IgnoreMacros, "Ignore macros", K::Flag},
    {kDisplay, S::AutoPreview, "Preview what I type", K::Flag},
    {kDisplay, S::HideFonts, "Hide the font list", K::Flag},
    {kDisplay, S::Gender, "I am (for his/her in macros)", K::Choice, 0, 0, {{"Male", "0"}, {"Female", "1"}}},

    // Fonts and colours
    {kColours, S::HighContrast, "High contrast", K::Flag, 0, 0, {}, nullptr,
        "Light text on black in every window; other people's colours give way to yours"},
    {kColours, S::LargerText, "Larger text", K::Flag, 0, 0, {}, nullptr, "Every text a quarter larger"},
    {kColours, S::FontName, "Chat view font", K::Text},
    {kColours, S::FontSize, "Chat view font size", K::Number, 6, 72},
    {kColours, S::TypingFontName, "Input box font", K::Text},
    {kColours, S::ColorWBg, "Chat view background", K::Colour, 0, 0, {}, nullptr, "Empty: the desktop's colour"},
    {kColours, S::ColorPmWBg, "Private message background", K::Colour, 0, 0, {}, nullptr,
        "Empty: the desktop's colour"},
    {kColours, S::ColorSpch, "Chat text and status lines", K::Colour, 0, 0, {}, nullptr, "Empty: the desktop's colour"},
    {kColours, S::ColorBdy, "Message body text", K::Colour, 0, 0, {}, nullptr, "Empty: the desktop's colour"},
    {kColours, S::ColorUserName, "Other users' names", K::Colour},
    {kColours, S::ColorMyUserName, "My name", K::Colour},
    {kColours, S::ColorHlt, "Highlighted names", K::Colour},
    // The emotions colour and iVovu's <color> tags stay in the file but are not offered: nothing
    // shows or sends by them.
    {kColours, S::ColorPM, "Private messages", K::Colour},
    {kColours, S::ColorEmote, "Emotes", K::Colour},
    {kColours, S::ColorEnters, "Enter lines", K::Colour, 0, 0, {}, nullptr, "Empty: the desktop's colour"},
    {kColours, S::ColorLeaves, "Leave lines", K::Colour, 0, 0, {}, nullptr, "Empty: the desktop's colour"},

    // Private messages and away
    {kPrivate, S::PMWindowState, "Pop up new private messages", K::Flag},
    {kPrivate, S::PMFocus, "Private message window on top", K::Flag},
    {kPrivate, S::PMBeep, "Beep on a private message", K::Flag},
    {kPrivate, S::SendColors, "Send colours in private messages", K::Flag},
    {kPrivate, S::AwayState, "Away replies", K::Choice, 0, 0,
        {{"Off", "0"}, {"Everyone", "1"}, {"All but friends", "2"}}},
    {kPrivate, S::AwayMessage, "Away message", K::Text, 0, 0, {}, "I'm not available"},
    {kPrivate, S::AutoAway, "Go away when idle", K::Flag},
    {kPrivate, S::AutoAwayTime, "Idle minutes before away", K::Number, 5, 60},

    // Ignore and filters
    {kIgnore, S::IgnoreGuests, "Ignore guest chatters", K::Flag},
    {kIgnore, S::YahooDice, "Ignore dice", K::Flag, 0, 0, {}, "1"},
    {kIgnore, S::LanguageFilter, "Language filter", K::Choice, 0, 0, {{"None", "0"}, {"Weak", "1"}, {"Strong", "2"}}},
    {kIgnore, S::AutoIgnore, "Ignore users who repeat lines", K::Flag},
    {kIgnore, S::LineRepeat, "Repeated lines before ignoring", K::Number, 2, 10},
    {kIgnore, S::AutoIgnoreTimeout, "Within seconds", K::Number, 5, 60, {}, "15"},

    // Smileys and avatars
    {kPictures, S::Smiley, "Show graphical smileys", K::Flag},
    {kPictures, S::HideSmileys, "Hide the smiley button", K::Flag},
    {kPictures, S::ShowAvatar, "Show avatars", K::Flag},
    {kPictures, S::ShowGAvatar, "Show graphical avatars", K::Flag},
    {kPictures, S::AutoAvatar, "Fetch missing avatars from the repository", K::Flag},
    {kPictures, S::AvatarClass, "My avatar", K::Choice, 0, 0,
        {{"None", "0"}, {"Text (one character)", "1"}, {"Graphical (a number)", "2"}, {"Custom picture", "9"}}},
    {kPictures, S::Avatar, "Avatar character code or number", K::Number, 0, 255},
    {kPictures, S::CustomAvatar, "Custom avatar picture name", K::FileName},

    // Sounds and speech
    {kSounds, S::Audio, "Play sounds", K::Flag},
    {kSounds, S::SoundOverride, "A new sound stops the one playing", K::Flag},
    {kSounds, S::Soundpath, "Sound folder", K::Folder},
    {kSounds, S::SoundDelimiter, "Sound marker in received text", K::Text},
    {kSounds, S::YchtSoundDelimiter, "Sound marker on Yahoo! rooms", K::Text},
    {kSounds, S::VservSoundDelimiter, "Sound marker on VesperServ", K::Text},
    {kSounds, S::ReadPM, "Read private messages aloud", K::Flag},
    {kSounds, S::ReadAlias, "Say who wrote before reading aloud", K::Flag, 0, 0, {}, "1"},
    {kSounds, S::BuddyRead, "Say when a buddy comes online", K::Flag},
    {kSounds, S::DisableAgent, "No speaking", K::Flag},
    {kSounds, S::Character, "Voice", K::Choice, 0, 0,
        {{"Merlin", "0"}, {"Peedy", "1"}, {"Robby", "2"}, {"Genie", "3"}}},

    // File transfer
    {kTransfer, S::FileTransfer, "Accept file transfers", K::Flag},
    {kTransfer, S::FTBypass, "Do not warn on file transfers", K::Flag},

    // Logs
    {kLogs, S::LogChats, "Keep chat logs (in the logs folder of the profile)", K::Flag},
    {kLogs, S::LogData, "Write debug details to the terminal", K::Flag},

    // iVovu servers
    {kIvovu, S::ICHTSendColor, "Send colours on outgoing text", K::Flag},
    {kIvovu, S::ICHTCustomEmote, "Use my own emotions", K::Flag},
    {kIvovu, S::ICHTOverrideColor, "Use my text colours on screen", K::Flag},
};

// Stored colours may hold these system markers instead of a number; Shown turns them into an empty
// field.
bool IsSystemColour(QByteArrayView v)
{
    return v == Setting::kWindowBackground || v == Setting::kWindowText;
}

bool HasControl(const QString& text)
{
    // Tab, newline and DEL all count, so multi-line text is refused; callers pass the untrimmed
    // text, so a trailing newline is refused too.
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

QString ProfileFolder(const QString& path, const QString& profileDir)
{
    // A relative path is resolved against the profile, an absolute one is kept, and cleanPath
    // folds "..": "Sounds/../.." under /home/u/p gives /home/u.
    return QDir::cleanPath(QDir(profileDir).absoluteFilePath(path));
}

} // namespace

namespace PreferenceRows {

std::span<const PrefRow> Rows()
{
    // A span over the static table; it stays valid for the whole run.
    return kRows;
}

QStringList Pages()
{
    QStringList pages;
    for (const PrefRow& row : kRows) {
        // Adds each page once, on its first row, so the table's order is the page order.
        const QString page = QString::fromLatin1(row.page);
        if (!pages.contains(page))
            pages.append(page);
    }
    // The list pages always come after the setting pages, in this fixed order.
    pages << QString::fromLatin1(kAliasesPage) << QString::fromLatin1(kQuotesPage) << QString::fromLatin1(kHotkeysPage)
          << QString::fromLatin1(kFavouriteRoomsPage) << QString::fromLatin1(kFiltersPage)
          << QString::fromLatin1(kIgnoreListsPage);
    return pages;
}

QByteArray DialogDefault(const PrefRow& row, const QString& profileDir)
{
    // A row's own default wins: Nicknames shows "1" for a missing key.
    if (row.dialogDefault)
        return row.dialogDefault;
    // A folder row with no store default shows the profile's Sounds folder, as a full path in
    // local 8-bit form.
    if (row.kind == PrefKind::Folder && row.key.def.isEmpty())
        return QDir(profileDir).filePath(QStringLiteral("Sounds")).toLocal8Bit();
    return row.key.def.toByteArray();
}

std::optional<QString> Validate(const PrefRow& row, const QString& text, const QString& profileDir)
{
    // Limits and emptiness are judged on the trimmed text; control characters on the text as
    // typed.
    const QString t = text.trimmed();
    switch (row.kind) {
    case PrefKind::Flag:
    case PrefKind::Choice:
    case PrefKind::Secret:
        return std::nullopt; // the widget offers nothing else
    case PrefKind::Number: {
        bool ok = false;
        // Empty or non-numeric text fails toInt; for the font size "80" gets "a whole number from
        // 6 to 72".
        const int n = t.toInt(&ok);
        if (!ok || n < row.min || n > row.max)
            return QStringLiteral("a whole number from %1 to %2").arg(row.min).arg(row.max);
        return std::nullopt;
    }
    case PrefKind::Port: {
        // An empty port is allowed and stored as "0".
        if (t.isEmpty())
            return std::nullopt;
        bool ok = false;
        const int n = t.toInt(&ok);
        if (!ok || n < 1 || n > 65535)
            return QStringLiteral("a port from 1 to 65535, or empty for none");
        return std::nullopt;
    }
    case PrefKind::Text:
        if (HasControl(text))
            return QStringLiteral("one line of text without control characters");
        return std::nullopt;
    case PrefKind::Host:
        // An empty host passes, so the server name can fall back to its default.
        if (HasControl(text) || t.contains(u' ') || t.contains(u'/') || t.contains(u'@'))
            return QStringLiteral("a host name without blanks, \"/\" or \"@\"");
        return std::nullopt;
    case PrefKind::FileName:
        // Only the bare "." and ".." are refused; a name such as "a..b" passes.
        if (HasControl(text) || t.contains(u'/') || t.contains(u'\\') || t == QLatin1String("..") ||
            t == QLatin1String("."))
            return QStringLiteral("a picture name without folders");
        return std::nullopt;
    case PrefKind::Colour: {
        // Compiled once and shared by later calls; an empty colour passes and means the default.
        static const QRegularExpression hex(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
        if (!t.isEmpty() && !hex.match(t).hasMatch())
            return QStringLiteral("a colour written #RRGGBB, or empty for the default");
        return std::nullopt;
    }
    case PrefKind::Folder: {
        // Unlike the other kinds, an empty folder is refused.
        if (HasControl(text) || t.isEmpty())
            return QStringLiteral("a folder inside the profile folder %1").arg(profileDir);
        const QString full = ProfileFolder(t, profileDir);
        const QString root = QDir::cleanPath(QDir(profileDir).absolutePath());
        // The "/" keeps a sibling out: with root /home/u/p, /home/u/p2 fails while
        // /home/u/p/Sounds passes.
        if (full != root && !full.startsWith(root + u'/'))
            return QStringLiteral("a folder inside the profile folder %1").arg(profileDir);
        // A link inside the profile may still point out of it.
        const QString real = QFileInfo(full).canonicalFilePath();
        const QString realRoot = QFileInfo(root).canonicalFilePath();
        if (!real.isEmpty() && !realRoot.isEmpty() && real != realRoot && !real.startsWith(realRoot + u'/'))
            return QStringLiteral("a folder inside the profile folder %1").arg(profileDir);
        return std::nullopt;
    }
    }
    // Every listed kind returns inside the switch, so this is reached only by a value outside the
    // enum.
    return std::nullopt;
}

QByteArray Stored(const PrefRow& row, const QString& text)
{
    const QString t = text.trimmed();
    switch (row.kind) {
    case PrefKind::Port:
        // An empty port becomes "0"; "0080" becomes "80".
        return t.isEmpty() ? QByteArray("0") : QByteArray::number(t.toInt());
    case PrefKind::Number:
        // Re-formatted through int, so " 12 " is stored as "12".
        return QByteArray::number(t.toInt());
    case PrefKind::Colour: {
        if (t.isEmpty())
            return row.key.def.toByteArray();
        // The digits after "#" are reordered into red + 256 x green + 65536 x blue: "#102030"
        // gives 16 + 8192 + 3145728 = 3153936.
        const uint rgb = t.mid(1).toUInt(nullptr, 16);
        const uint r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
        return QByteArray::number(r + 256 * g + 65536 * b);
    }
    case PrefKind::Flag: {
        // Words are used only when the key's default is exactly "True" or "False"; otherwise "1"
        // or "0".
        const bool words = row.key.def == "True" || row.key.def == "False";
        // Only "1" or "true" in any case mean on; any other text is off.
        const bool on = t == QLatin1String("1") || t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        return words ? QByteArray(on ? "True" : "False") : QByteArray(on ? "1" : "0");
    }
    case PrefKind::Folder:
        // Folders stay in local 8-bit form, as Shown and DialogDefault read them, not in 1252.
        return t.toLocal8Bit();
    default:
        // Choice, Text, Host, FileName and Secret are stored as 1252 bytes of the trimmed text.
        return Text1252::FromUnicode(t);
    }
}

QString Shown(const PrefRow& row, const QByteArray& stored)
{
    switch (row.kind) {
    case PrefKind::Colour: {
        if (IsSystemColour(stored))
            return {};
        bool ok = false;
        // Anything that is not a number after trimming shows as an empty field.
        const qint64 v = stored.trimmed().toLongLong(&ok);
        if (!ok)
            return {};
        // Undoes Stored: 3153936 gives red 16, green 32, blue 48, shown "#102030"; toUpper puts
        // any hex letters in capitals.
        const int r = int(v & 0xFF), g = int((v >> 8) & 0xFF), b = int((v >> 16) & 0xFF);
        return QStringLiteral("#%1%2%3")
            .arg(r, 2, 16, QLatin1Char('0'))
            .arg(g, 2, 16, QLatin1Char('0'))
            .arg(b, 2, 16, QLatin1Char('0'))
            .toUpper();
    }
    case PrefKind::Port:
        // "0" shows as an empty field, so an empty port comes back empty after storing.
        return stored == "0" ? QString() : QString::fromLatin1(stored);
    case PrefKind::Flag:
        // "True", "true" and "1" all show "1" for the check box; anything else shows "0".
        return QString::fromLatin1(stored == "1" || stored.compare("true", Qt::CaseInsensitive) == 0 ? "1" : "0");
    case PrefKind::Folder:
        return QString::fromLocal8Bit(stored);
    default:
        // Every other kind is decoded from 1252.
        return Text1252::ToUnicode(stored);
    }
}

} // namespace PreferenceRows
