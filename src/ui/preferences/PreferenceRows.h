#pragma once
// What the preferences dialog shows: one row per setting of the catalogue (its page, caption,
// kind, limits and options), and the check every value passes before it is stored. A new setting
// is one new row here; the dialog builds its pages from this table.

#include "storage/SettingsCatalogue.h"

#include <QString>
#include <initializer_list>
#include <optional>
#include <span>

enum class PrefKind {
    Flag,     // a check box; stored "1"/"0" (or "True"/"False" where the default is written so)
    Number,   // whole number from min to max
    Port,     // 1 to 65535, or empty for none (stored 0)
    Choice,   // one of the options; the option's value is stored
    Text,     // one line; control characters refused
    Host,     // a host name: no blanks or control characters
    FileName, // a bare file name inside the profile: no folders
    Colour,   // "#RRGGBB", or empty for the default; stored as red + 256 x green + 65536 x blue
    Folder,   // a folder that must lie inside the profile folder
    Secret,   // goes to the desktop keyring, never to a file
};

struct PrefOption {
    const char* caption;
    const char* value;
};

struct PrefRow {
    const char* page;
    const SettingKey& key;
    const char* caption;
    PrefKind kind;
    int min = 0;
    int max = 0;
    std::initializer_list<PrefOption> options = {};
    // The value shown for a missing key where it differs from the store's default; saving then
    // writes it.
    const char* dialogDefault = nullptr;
    const char* tooltip = nullptr;
};

namespace PreferenceRows {

std::span<const PrefRow> Rows();
// The page titles in order, the pages of lists (quotes, hotkeys, favourite rooms) included.
QStringList Pages();
inline constexpr const char* kAliasesPage = "Aliases";
inline constexpr const char* kQuotesPage = "Quotes";
inline constexpr const char* kHotkeysPage = "Hotkeys";
inline constexpr const char* kFavouriteRoomsPage = "Favorite Rooms";
inline constexpr const char* kFiltersPage = "Filters";
inline constexpr const char* kIgnoreListsPage = "Ignore Lists";

// The value a missing key shows. Folders are shown and stored as full paths; the profile folder
// stands for the program folder.
QByteArray DialogDefault(const PrefRow& row, const QString& profileDir);
// Why the text cannot be stored for the row, or nothing when it can.
std::optional<QString> Validate(const PrefRow& row, const QString& text, const QString& profileDir);
// The stored form of an accepted text ("#102030" -> "3153936", "" -> "0" for a port).
QByteArray Stored(const PrefRow& row, const QString& text);
// And the text a stored value shows.
QString Shown(const PrefRow& row, const QByteArray& stored);

} // namespace PreferenceRows
