#include "users/UserFilters.h"

#include "display/MarkupText.h"
#include "users/RoomUserList.h"
#include "session/ProfilePaths.h"
#include "session/VovuSession.h"
#include "storage/DatFile.h"
#include "storage/IniFile.h"
#include "storage/MemIniFile.h"

namespace {

// Comma-separated words, lower case. An empty word would match every line, so there is none.
QList<QByteArray> SplitWords(QByteArrayView list)
{
    QList<QByteArray> words;
    for (const QByteArray& word : list.toByteArray().split(',')) {
        if (!word.isEmpty())
            words.append(word.toLower());
    }
    return words;
}

// Stars every occurrence of word in the search text and over the same characters of the markup.
// The search goes on after each occurrence, which finds what searching again from the start
// would, and ends even for a word that holds a "*".
void Censor(QByteArrayView word, QByteArray& search, const QList<qsizetype>& at, QByteArray& markup)
{
    for (qsizetype from = search.indexOf(word); from >= 0; from = search.indexOf(word, from + word.size())) {
        for (qsizetype i = from; i < from + word.size(); ++i) {
            search[i] = '*';
            markup[at[i]] = '*';
        }
    }
}

}  // namespace

UserFilters::UserFilters(const VovuSession& session, const MemIniFile& settings, const ProfilePaths& paths,
                         const QByteArray& roomFilter, RoomUserList& users)
    : session_(session), settings_(settings), paths_(paths), roomFilter_(roomFilter), users_(users)
{
}

QString UserFilters::FilePath() const
{
    return paths_.ProgramFile(QStringLiteral("vfilter.dat"));
}

void UserFilters::Load()
{
    custom_.clear();
    for (const DatRow& row : DatFile::DATGetEntries(FilePath(), DatProfiles::Standard).rows) {
        bool ok = false;
        const CustomFilter filter{row.key.trimmed().toLower(), row.fields.value(0).trimmed().toInt(&ok)};
        // What the settings dialog would refuse is not applied from a hand-edited file either.
        if (ok && !filter.text.isEmpty() && RefusalFor(filter.text, filter.action).isEmpty())
            custom_.append(filter);
    }
    SetLanguageFilter(ReadIniValue(Setting::LanguageFilterWords, paths_.ProgramFile(QStringLiteral("vverinfo.ini"))));
}

void UserFilters::SetLanguageFilter(const QByteArray& filteredWords)
{
    languageWords_ = SplitWords(filteredWords);
}

bool UserFilters::SaveCustomFilters(const QList<CustomFilter>& filters)
{
    DatTable table;
    for (const CustomFilter& f : filters)
        table.append(DatRow{f.text, {QByteArray::number(f.action)}});
    if (DatFile::DATSaveEntries(table, FilePath(), DatProfiles::Standard) != DatStatus::Ok)
        return false;
    custom_ = filters;
    return true;
}

QString UserFilters::RefusalFor(const QByteArray& text, int action)
{
    if (action == IgnorePoster && text.size() < 4)
        return QStringLiteral("Ignore filters must be at least 4 letters long");
    return {};
}

UserFilters::Visible UserFilters::VisibleText(QByteArrayView markup)
{
    Visible v;
    v.text = markup.toByteArray();
    v.at.resize(markup.size());
    for (qsizetype i = 0; i < markup.size(); ++i)
        v.at[i] = i;

    // Keeps the characters for which drop is false, with their positions.
    const auto keep = [&v](auto drop) {
        Visible out;
        out.text.reserve(v.text.size());
        out.at.reserve(v.at.size());
        drop(v.text, out);
        v = std::move(out);
    };
    // The bold and italic tags go first, each over the whole text, ignoring case.
    for (QByteArrayView tag : {QByteArrayView("<b>"), QByteArrayView("<i>"), QByteArrayView("</b>"), QByteArrayView("</i>")}) {
        keep([&v, tag](const QByteArray& text, Visible& out) {
            const QByteArray lower = text.toLower();
            for (qsizetype i = 0; i < text.size(); ++i) {
                if (QByteArrayView(lower).sliced(i).startsWith(tag)) {
                    i += tag.size() - 1;
                    continue;
                }
                out.text.append(text[i]);
                out.at.append(v.at[i]);
            }
        });
    }
    // Then every escape code, as RemoveEscapeCodes takes them out: ESC "[" through the first "m".
    keep([&v](const QByteArray& text, Visible& out) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == '[' && out.text.endsWith(kEsc)) {
                const qsizetype m = text.indexOf('m', i + 1);
                if (m >= 0) {
                    out.text.chop(1);
                    out.at.removeLast();
                    i = m;
                    continue;
                }
            }
            out.text.append(text[i]);
            out.at.append(v.at[i]);
        }
    });
    return v;
}

QByteArray UserFilters::FilterText(const QByteArray& alias, const QByteArray& text)
{
    if (alias == session_.Alias)
        return text;
    Visible visible = VisibleText(text);
    QByteArray search = visible.text.toLower();
    QByteArray result = text;

    for (const QByteArray& word : SplitWords(roomFilter_)) {
        if (search.contains(word))
            return {};
    }
    for (const CustomFilter& filter : custom_) {
        if (!search.contains(filter.text))
            continue;
        switch (filter.action) {
        case FilterFromLine: Censor(filter.text, search, visible.at, result); break;
        case DropLine: return users_.Ignore().IsNeverIgnored(alias) ? result : QByteArray();
        case IgnorePoster: users_.SetIgnore(alias, true); return {};
        default: break;
        }
    }
    if (settings_.ReadInt(Setting::LanguageFilter) == 2) {
        for (const QByteArray& word : languageWords_)
            Censor(word, search, visible.at, result);
    }
    return result;
}
