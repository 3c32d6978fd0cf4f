#pragma once
// The word filters every shown line passes: the room filter ("DefFilter" of "vset.ini", drops the
// line), the user's custom filters ("vfilter.dat": censor, drop, or ignore the poster) and the
// language filter (censors, when "LanguageFilter" is 2 "Strong").

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

class MemIniFile;
class RoomUserList;
struct ProfilePaths;
struct VovuSession;

class UserFilters {
public:
    enum Action {
        FilterFromLine = 0, // the word becomes asterisks
        DropLine = 1,       // the line is dropped, unless its sender is never ignored
        IgnorePoster = 2,   // the sender is ignored and the line dropped
    };
    struct CustomFilter {
        QByteArray text; // trimmed, lower case
        int action = FilterFromLine;
        bool operator==(const CustomFilter&) const = default;
    };

    // roomFilter: the room filter's words ("DefFilter" of "vset.ini", read at start-up).
    UserFilters(const VovuSession& session, const MemIniFile& settings, const ProfilePaths& paths,
        const QByteArray& roomFilter, RoomUserList& users);

    // Start-up: the custom filters from "vfilter.dat" and the language filter's words from
    // "vverinfo.ini".
    void Load();

    // The filtered markup; empty when the line must be dropped.
    QByteArray FilterText(const QByteArray& alias, const QByteArray& text);

    // The server's word list (comma separated) replaces the language filter's.
    void SetLanguageFilter(const QByteArray& filteredWords);
    const QList<QByteArray>& LanguageWords() const { return languageWords_; }

    const QList<CustomFilter>& CustomFilters() const { return custom_; }
    // The settings dialog's whole table, saved to "vfilter.dat". False, and nothing changed, when it
    // holds a filter RefusalFor refuses or one whose text is not in FilterTextOf's form, or when it
    // could not be saved.
    bool SaveCustomFilters(const QList<CustomFilter>& filters);
    // Why the settings dialog must refuse a filter; empty when it may be added.
    static QString RefusalFor(const QByteArray& text, int action);
    // A filter's text as it is kept and searched for: trimmed, lower case.
    static QByteArray FilterTextOf(QByteArrayView typed);

    // The text a filter searches (the markup without bold and italic tags and escape codes, as
    // StripMarkup gives it) and, for each of its characters, where it stands in the markup.
    struct Visible {
        QByteArray text;
        QList<qsizetype> at;
    };
    static Visible VisibleText(QByteArrayView markup);

    QString FilePath() const;

private:
    static Visible VisibleText(QByteArrayView markup, bool positions);
    const QList<QByteArray>& RoomWords();

    const VovuSession& session_;
    const MemIniFile& settings_;
    const ProfilePaths& paths_;
    const QByteArray& roomFilter_;
    QByteArray roomWordsOf_; // the room filter roomWords_ were split from
    QList<QByteArray> roomWords_;
    RoomUserList& users_;
    QList<CustomFilter> custom_;
    QList<QByteArray> languageWords_;
};
