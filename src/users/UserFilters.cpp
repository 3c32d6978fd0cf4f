#include "users/UserFilters.h"

#include "common/Text1252.h"
#include "common/TextForm.h"
#include "display/MarkupText.h"
#include "session/ProfilePaths.h"
#include "session/VovuSession.h"
#include "storage/DatFile.h"
#include "storage/IniFile.h"
#include "storage/MemIniFile.h"
#include "users/RoomUserList.h"

#include <algorithm>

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
// In a UTF-8 line a character is its whole sequence: one star stands for it, and the markup
// positions of its other bytes go to `drop`.
void Censor(QByteArrayView word, QByteArray& search, const QList<qsizetype>& at, QByteArray& markup,
    QList<qsizetype>* drop = nullptr)
{
    if (word.isEmpty())
        return; // it would be found at every position without moving on
    for (qsizetype from = search.indexOf(word); from >= 0; from = search.indexOf(word, from + word.size())) {
        for (qsizetype i = from; i < from + word.size(); ++i) {
            const bool continuation = drop && (static_cast<quint8>(search[i]) & 0xC0) == 0x80;
            search[i] = '*';
            if (continuation)
                drop->append(at[i]);
            else
                markup[at[i]] = '*';
        }
    }
}

// The filters are kept as the client's 8-bit text; a UTF-8 line is searched for their UTF-8 form.
QByteArray InForm(const QByteArray& word, TextForm form)
{
    if (form != TextForm::Utf8 || TextForms::FormOf(word) != TextForm::Windows1252)
        return word;
    return Text1252::ToUnicode(word).toUtf8();
}

} // namespace

UserFilters::UserFilters(const VovuSession& session, const MemIniFile& settings, const ProfilePaths& paths,
    const QByteArray& roomFilter, RoomUserList& users)
    : session_(session), settings_(settings), paths_(paths), roomFilter_(roomFilter), users_(users)
{ }

QString UserFilters::FilePath() const
{
    return paths_.ProgramFile(QStringLiteral("vfilter.dat"));
}

void UserFilters::Load()
{
    custom_.clear();
    for (const DatRow& row : DatFile::DATGetEntries(FilePath(), DatProfiles::Standard).rows) {
        bool ok = false;
        const CustomFilter filter{FilterTextOf(row.key), row.fields.value(0).trimmed().toInt(&ok)};
        // What the settings dialog would refuse is not applied from a hand-edited file either.
        if (ok && RefusalFor(filter.text, filter.action).isEmpty())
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
    for (const CustomFilter& f : filters) {
        if (!RefusalFor(f.text, f.action).isEmpty() || f.text != FilterTextOf(f.text))
            return false;
        table.append(DatRow{f.text, {QByteArray::number(f.action)}});
    }
    if (DatFile::DATSaveEntries(table, FilePath(), DatProfiles::Standard) != DatStatus::Ok)
        return false;
    custom_ = filters;
    return true;
}

QByteArray UserFilters::FilterTextOf(QByteArrayView typed)
{
    return typed.trimmed().toByteArray().toLower();
}

QString UserFilters::RefusalFor(const QByteArray& text, int action)
{
    // An empty filter would match every line (and censor nothing, forever).
    if (text.trimmed().isEmpty())
        return QStringLiteral("Enter the text to filter");
    if (action < FilterFromLine || action > IgnorePoster)
        return QStringLiteral("Choose what the filter does");
    if (action == IgnorePoster && text.trimmed().size() < 4)
        return QStringLiteral("Ignore filters must be at least 4 letters long");
    return {};
}

namespace {

// The visible text is built in passes, each keeping the characters it does not remove, and with
// them (when asked) where each stands in the markup. Runs between removals are copied whole.
class VisiblePass {
public:
    VisiblePass(UserFilters::Visible& v, bool positions) : v_(v), positions_(positions)
    {
        out_.text.reserve(v.text.size());
        if (positions)
            out_.at.reserve(v.at.size());
    }
    void Keep(qsizetype from, qsizetype to)
    {
        out_.text.append(QByteArrayView(v_.text).sliced(from, to - from));
        if (positions_) {
            const qsizetype old = out_.at.size();
            out_.at.resize(old + to - from);
            std::copy(v_.at.cbegin() + from, v_.at.cbegin() + to, out_.at.begin() + old);
        }
    }
    UserFilters::Visible& Out() { return out_; }
    void Done() { v_ = std::move(out_); }

private:
    UserFilters::Visible& v_;
    UserFilters::Visible out_;
    bool positions_;
};

bool StartsNoCase(QByteArrayView text, qsizetype at, QByteArrayView lowerTag)
{
    if (text.size() - at < lowerTag.size())
        return false;
    for (qsizetype i = 0; i < lowerTag.size(); ++i) {
        const char c = text[at + i];
        if ((c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c) != lowerTag[i])
            return false;
    }
    return true;
}

// One tag out of the whole text, ignoring case: every tag starts with "<".
void RemoveTag(UserFilters::Visible& v, QByteArrayView tag, bool positions)
{
    const QByteArrayView text = v.text;
    qsizetype from = text.indexOf('<');
    if (from < 0)
        return;
    VisiblePass pass(v, positions);
    qsizetype kept = 0;
    for (; from >= 0; from = text.indexOf('<', from)) {
        if (StartsNoCase(text, from, tag)) {
            pass.Keep(kept, from);
            kept = from += tag.size();
        } else {
            ++from;
        }
    }
    pass.Keep(kept, text.size());
    pass.Done();
}

// Every escape code, as RemoveEscapeCodes takes them out: ESC "[" through the first "m" after it.
// An escape whose "[" follows an ESC left by an earlier removal goes too.
void RemoveEscapes(UserFilters::Visible& v, bool positions)
{
    const QByteArrayView text = v.text;
    if (!text.contains(kEsc))
        return;
    VisiblePass pass(v, positions);
    UserFilters::Visible& out = pass.Out();
    qsizetype kept = 0;
    qsizetype m = -2; // the first "m" past the last position asked about; -1: there is none
    for (qsizetype i = text.indexOf('['); i >= 0; i = text.indexOf('[', i + 1)) {
        if (i == 0 || (i > kept ? text[i - 1] : out.text.isEmpty() ? '\0' : out.text.back()) != kEsc)
            continue;
        if (m != -1 && m <= i)
            m = text.indexOf('m', i + 1);
        if (m < 0)
            break; // no escape from here on ends
        pass.Keep(kept, i);
        out.text.chop(1);
        if (positions)
            out.at.removeLast();
        kept = m + 1;
        i = m;
    }
    pass.Keep(kept, text.size());
    pass.Done();
}

} // namespace

UserFilters::Visible UserFilters::VisibleText(QByteArrayView markup)
{
    return VisibleText(markup, true);
}

UserFilters::Visible UserFilters::VisibleText(QByteArrayView markup, bool positions)
{
    Visible v;
    v.text = markup.toByteArray();
    if (positions) {
        v.at.resize(markup.size());
        for (qsizetype i = 0; i < markup.size(); ++i)
            v.at[i] = i;
    }
    // The bold and italic tags go first, each over the whole text, then the escape codes.
    for (QByteArrayView tag :
        {QByteArrayView("<b>"), QByteArrayView("<i>"), QByteArrayView("</b>"), QByteArrayView("</i>")})
        RemoveTag(v, tag, positions);
    RemoveEscapes(v, positions);
    return v;
}

const QList<QByteArray>& UserFilters::RoomWords()
{
    // The words of the room filter as it stands; split again only when it was replaced.
    if (!roomWordsOf_.isSharedWith(roomFilter_)) {
        roomWordsOf_ = roomFilter_;
        roomWords_ = SplitWords(roomFilter_);
    }
    return roomWords_;
}

QByteArray UserFilters::FilterText(const QByteArray& alias, const QByteArray& text)
{
    if (alias == session_.Alias)
        return text;
    const TextForm form = TextForms::FormOf(text);
    QList<QByteArray> roomWords = RoomWords();
    QList<CustomFilter> custom = custom_;
    QList<QByteArray> languageWords = languageWords_;
    if (form == TextForm::Utf8) {
        for (QByteArray& word : roomWords)
            word = InForm(word, form);
        for (CustomFilter& filter : custom)
            filter.text = InForm(filter.text, form);
        for (QByteArray& word : languageWords)
            word = InForm(word, form);
    }
    const bool language = settings_.ReadInt(Setting::LanguageFilter) == 2;

    // Most lines hold none of the words: found out on the visible text alone, they pass as they are.
    QByteArray search = VisibleText(text, false).text.toLower();
    const auto inSearch = [&search](const QByteArray& word) { return search.contains(word); };
    if (std::none_of(roomWords.begin(), roomWords.end(), inSearch) &&
        std::none_of(custom.begin(), custom.end(), [&](const CustomFilter& f) { return inSearch(f.text); }) &&
        (!language || std::none_of(languageWords.begin(), languageWords.end(), inSearch)))
        return text;

    const Visible visible = VisibleText(text);
    QByteArray result = text;
    QList<qsizetype> drop;
    QList<qsizetype>* dropped = form == TextForm::Utf8 ? &drop : nullptr;
    for (const QByteArray& word : roomWords) {
        if (search.contains(word))
            return {};
    }
    for (const CustomFilter& filter : custom) {
        if (!search.contains(filter.text))
            continue;
        switch (filter.action) {
        case FilterFromLine:
            Censor(filter.text, search, visible.at, result, dropped);
            break;
        case DropLine:
            return users_.Ignore().IsNeverIgnored(alias) ? result : QByteArray();
        case IgnorePoster:
            users_.SetIgnore(alias, true);
            return {};
        default:
            break;
        }
    }
    if (language) {
        for (const QByteArray& word : languageWords)
            Censor(word, search, visible.at, result, dropped);
    }
    // Two words may cover one character: each of its bytes goes once.
    std::sort(drop.begin(), drop.end(), std::greater<>());
    drop.erase(std::unique(drop.begin(), drop.end()), drop.end());
    for (const qsizetype at : drop)
        result.remove(at, 1);
    return result;
}
