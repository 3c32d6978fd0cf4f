/*
 * Holds the macro, emotion and quote tables and loads each one from its record file through
 * DatFile. Every edit checks its input, saves through DatFile and then emits the list's changed
 * signal, whatever the save's outcome. Sends go through the owned EmoteSender or SendData, and
 * previews go to the display pipeline. Macros and quotes match names without regard to letter
 * case, while emotions prefer an exact match. Load problems collect in problems_ across all three
 * loads.
 */
#include "composer/CannedText.h"

#include "composer/Composer.h"
#include "composer/TextExpansion.h"
#include "display/DisplayPipeline.h"
#include "display/MessageKind.h"
#include "session/SendData.h"
#include "session/SessionContext.h"

#include <QRandomGenerator>

namespace {

bool SameNoCase(const QByteArray& a, const QByteArray& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Returns the first row, in file order, whose key matches in any letter case, or null.
const DatRow* FindNoCase(const DatTable& table, const QByteArray& name)
{
    for (const DatRow& row : table) {
        if (SameNoCase(row.key, name))
            return &row;
    }
    return nullptr;
}

// A byte-for-byte key match, used where emotion names keep their case.
const DatRow* FindExact(const DatTable& table, const QByteArray& name)
{
    for (const DatRow& row : table) {
        if (row.key == name)
            return &row;
    }
    return nullptr;
}

// Line breaks would end an entry of the emotions file: each becomes one blank.
QByteArray OneLine(QByteArray text)
{
    // The pair "\r\n" is replaced first, so it becomes one blank rather than two.
    return text.replace("\r\n", " ").replace('\n', ' ').replace('\r', ' ');
}

// Field i of a row. A null row or a missing field gives empty text, which callers treat as nothing
// to send.
QByteArray Field(const DatRow* row, qsizetype i)
{
    return row ? row->fields.value(i) : QByteArray();
}

} // namespace

// The EmoteSender works through the same composer and lives exactly as long as this object.
CannedText::CannedText(Composer& composer, QObject* parent)
    : QObject(parent), composer_(composer), emotes_(std::make_unique<EmoteSender>(composer))
{ }

CannedText::~CannedText() = default;

QString CannedText::MacrosFile() const
{
    return composer_.Context().Paths().ProgramFile(QStringLiteral("macros.dat"));
}

QString CannedText::EmotionsFile() const
{
    return composer_.Context().Paths().ProgramFile(QStringLiteral("emotions.dat"));
}

QString CannedText::QuotesFile() const
{
    return composer_.Context().Paths().ProgramFile(QStringLiteral("quote.ini"));
}

// The table takes whatever rows were read, even when a damaged file was kept aside. Kept-aside
// names add to problems_, and nothing here clears them.
void CannedText::Load(DatTable& table, const QString& path, const DatProfile& profile)
{
    DatRead read = DatFile::DATGetEntries(path, profile);
    if (!read.keptAside.isEmpty())
        problems_.append(read.keptAside);
    table = std::move(read.rows);
}

void CannedText::LoadMacros()
{
    Load(macros_, MacrosFile(), DatProfiles::Standard);
    emit MacrosChanged();
}

void CannedText::LoadEmotions()
{
    Load(emotions_, EmotionsFile(), DatProfiles::Emotions);
    // Every row has the self and the other text, even when the file's first entry had one.
    for (DatRow& row : emotions_)
        row.fields.resize(2);
    emit EmotionsChanged();
}

void CannedText::LoadQuotes()
{
    Load(quotes_, QuotesFile(), DatProfiles::Standard);
    emit QuotesChanged();
}

// Maps a save status to the text returned to the user. Ok and NotFound both give empty text, which
// callers report as saved.
QString CannedText::Saved(DatStatus status, const char* what)
{
    switch (status) {
    case DatStatus::Ok:
    case DatStatus::NotFound:
        return {};
    case DatStatus::NotStorable:
    case DatStatus::TooManyFields:
        return QStringLiteral("The %1 holds characters its file keeps as separators; please remove them.")
            .arg(QLatin1String(what));
    case DatStatus::FileError:
        return QStringLiteral("The %1 could not be saved.").arg(QLatin1String(what));
    }
    return {};
}

// ---- macros

QString CannedText::AddMacro(const QByteArray& name, const QByteArray& text)
{
    // A macro's name and text each need at least two bytes, while quotes below need only one.
    if (name.size() < 2)
        return QStringLiteral("Please enter a Macro");
    if (text.size() < 2)
        return QStringLiteral("Please enter a response");
    // Duplicates are refused without regard to case, so "Hi" blocks "hi".
    if (FindNoCase(macros_, name))
        return QStringLiteral("This Macro is already defined");
    const QString refused =
        Saved(DatFile::DATAddItem(macros_, MacrosFile(), name, {text}, DatProfiles::Standard), "macro");
    // The signal goes out whether or not the save was refused.
    emit MacrosChanged();
    return refused;
}

QString CannedText::UpdateMacro(const QByteArray& name, const QByteArray& text)
{
    if (text.size() < 2)
        return QStringLiteral("Please enter a response");
    const QString refused =
        Saved(DatFile::DATUpdateItem(macros_, MacrosFile(), name, {text}, DatProfiles::Standard), "macro");
    emit MacrosChanged();
    return refused;
}

bool CannedText::DeleteMacro(const QByteArray& name)
{
    // The list shows the stored spelling; a name typed in another case still finds its entry.
    const DatRow* row = FindNoCase(macros_, name);
    if (!row)
        return false;
    // The key is copied before the delete, because row points into macros_, which the delete works
    // on.
    const QByteArray key = row->key;
    const bool done = DatFile::DATDeleteItem(macros_, MacrosFile(), key, DatProfiles::Standard) == DatStatus::Ok;
    emit MacrosChanged();
    return done;
}

bool CannedText::SendMacro(const QByteArray& name)
{
    const QByteArray text = Field(FindNoCase(macros_, name), 0);
    if (text.isEmpty())
        return false;
    emotes_->SendEmoteText(text, {}, true);
    return true;
}

void CannedText::PreviewMacro(const QByteArray& text, ChatView& view)
{
    const QByteArray alias = composer_.Context().Session().Alias;
    // Before a logon there is no alias yet: the line shows under a stand-in.
    composer_.Display().PreviewLine(view, alias.isEmpty() ? QByteArrayView("You") : QByteArrayView(alias),
        emotes_->EmoteMarkup(text.simplified(), true), MsgKind::Emote);
}

// ---- emotions

const DatRow* CannedText::FindEmotion(const QByteArray& name) const
{
    // The exact match comes first, so "Wave" finds "Wave" even when "wave" appears earlier in the
    // file.
    const DatRow* exact = FindExact(emotions_, name);
    return exact ? exact : FindNoCase(emotions_, name);
}

QString CannedText::AddEmotion(const QByteArray& name, const QByteArray& self, const QByteArray& other)
{
    return EditEmotion({}, name, self, other);
}

QString CannedText::EditEmotion(
    const QByteArray& oldName, const QByteArray& name, const QByteArray& self, const QByteArray& other)
{
    // Each of the three texts needs at least two bytes.
    if (name.size() <= 1)
        return QStringLiteral("Please enter a emotion");
    if (self.size() <= 1)
        return QStringLiteral("Please enter a self response");
    if (other.size() <= 1)
        return QStringLiteral("Please enter a other response");
    const bool adding = oldName.isEmpty();
    const bool renaming = !adding && !SameNoCase(oldName, name);
    // This check is exact, so "Wave" can be added beside "wave". A change of letter case alone is
    // not a rename and skips the check.
    if ((adding || renaming) && FindExact(emotions_, name)) {
        return adding ? QStringLiteral("This emotion is already defined")
                      : QStringLiteral("This emotion is already defined, please use a different name when renaming");
    }
    // Rows are put in place by hand: the record file's own add matches keys without regard to
    // case and would overwrite "wave" when "Wave" is added.
    DatTable table = emotions_;
    const DatRow row{name, {OneLine(self), OneLine(other)}};
    const DatRow* current = adding ? nullptr : FindEmotion(oldName);
    // The row's index in emotions_, which the copy shares. It is -1 when the old name was not
    // found, and the edit then appends instead.
    const qsizetype at = current ? current - emotions_.constData() : -1;
    if (at < 0) {
        table.append(row);
    } else if (renaming) {
        // A renamed row moves to the end of the list.
        table.removeAt(at);
        table.append(row);
    } else {
        table[at].fields = row.fields;
    }
    // The whole copied table is written. emotions_ takes it only when the save succeeds, so a
    // refused save leaves the list as it was.
    const DatStatus status = DatFile::DATSaveEntries(table, EmotionsFile(), DatProfiles::Emotions);
    if (status == DatStatus::Ok)
        emotions_ = std::move(table);
    emit EmotionsChanged();
    return Saved(status, "emotion");
}

bool CannedText::DeleteEmotion(const QByteArray& name)
{
    // Only Ok counts as done, so an unknown name reports false.
    const bool done = DatFile::DATDeleteItem(emotions_, EmotionsFile(), name, DatProfiles::Emotions) == DatStatus::Ok;
    emit EmotionsChanged();
    return done;
}

void CannedText::SendEmotion(const QByteArray& name, QByteArray target)
{
    SessionContext& client = composer_.Context();
    // An emotion aimed at a target with its own name is sent untargeted.
    if (target == name)
        target.clear();
    // On Ivovu sessions, unless ICHTCustomEmote is 1, the server receives only the emotion's name
    // and target, and the local list is not consulted.
    if (client.Session().Is(ProtocolKind::Ivovu) && client.Settings().ReadInt(Setting::ICHTCustomEmote) != 1) {
        SendData(client, target, Command::EmoteAt, name);
        return;
    }
    // Field 0 is the plain emote and field 1 the targeted one; for example, "wave" at "bob" sends
    // field 1.
    const QByteArray text = Field(FindEmotion(name), target.isEmpty() ? 0 : 1);
    if (text.isEmpty()) {
        // Room servers know text commands of their own; the messenger's rooms take none.
        if (client.Session().Is(ProtocolKind::Ymsg))
            composer_.Display().PrintText(
                "*** There is no emotion or command called \"/" + name + "\".", composer_.Display().Colors().speech);
        else
            SendData(client, name, Command::CommandLine);
        return;
    }
    emotes_->SendEmoteText(text, target, false);
}

// ---- quotes

QString CannedText::AddQuote(const QByteArray& name, const QByteArray& text)
{
    // Quote names and texts need only one byte each.
    if (name.isEmpty() || text.isEmpty())
        return QStringLiteral("Please enter a name and a quote");
    // A duplicate is refused regardless of letter case.
    if (FindNoCase(quotes_, name))
        return QStringLiteral("Cannot add duplicate quote by same name");
    const QString refused =
        Saved(DatFile::DATAddItem(quotes_, QuotesFile(), name, {text}, DatProfiles::Standard), "quote");
    emit QuotesChanged();
    return refused;
}

QString CannedText::UpdateQuote(const QByteArray& name, const QByteArray& text)
{
    if (name.isEmpty() || text.isEmpty())
        return QStringLiteral("Please enter a name and a quote");
    const QString refused =
        Saved(DatFile::DATUpdateItem(quotes_, QuotesFile(), name, {text}, DatProfiles::Standard), "quote");
    emit QuotesChanged();
    return refused;
}

bool CannedText::DeleteQuote(const QByteArray& name)
{
    const bool done = DatFile::DATDeleteItem(quotes_, QuotesFile(), name, DatProfiles::Standard) == DatStatus::Ok;
    emit QuotesChanged();
    return done;
}

std::optional<QByteArray> CannedText::PickQuote(const QByteArray& name) const
{
    if (quotes_.isEmpty())
        return std::nullopt;
    if (name.isEmpty())
        return quotes_.at(composer_.Random().bounded(int(quotes_.size()))).fields.value(0);
    if (const DatRow* row = FindNoCase(quotes_, name))
        return row->fields.value(0);
    return std::nullopt;
}
