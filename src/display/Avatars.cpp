/*
 * Shows avatars that arrive as codes in chat lines. DisplayAvatar reads the code's prefix and
 * routes it to a text symbol (PrintAvatar), a graphical record (PrintIcon kind 0), a custom
 * picture (PrintCustomIcon) or a client marker. Graphical records come from "support/stdavs.dat"
 * and are cached compressed by number in graphical_. Custom pictures become picture documents,
 * compressed into custom_ rows. A missing custom picture starts one download per name;
 * DownloadDone checks the body, writes it behind, adds its row at once, and emits AvatarStored or
 * AvatarRefused.
 */
#include "display/Avatars.h"

#include "common/WebEncoding.h"
#include "display/ChatView.h"
#include "display/DisplayPipeline.h"
#include "display/PictureText.h"
#include "session/HttpDownload.h"
#include "session/SessionContext.h"
#include "storage/WriteBehind.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QUrl>
#include <array>

namespace {

constexpr QByteArrayView kDownloadTag = "CustomAvatar;";
constexpr QByteArrayView kClientMarker = "doroz_clnt_id";
constexpr int kMaxNameLength = 64;

// Little-endian read of width bytes starting at at, taken from the last byte down: bytes 01 00
// with width 2 give 1. The caller must keep at + width inside bytes.
quint32 Le(QByteArrayView bytes, qsizetype at, int width)
{
    quint32 v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = v << 8 | static_cast<quint8>(bytes[at + i]);
    return v;
}

// Spaces around the digits are trimmed before parsing base 16, so " 1A " gives 26; text that fails
// to parse gives nothing.
std::optional<int> HexNumber(QByteArrayView text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 16);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// The file of the folder with this name (any letter case) and one of the extensions, in order.
QString FindPicture(const QString& folder, const QString& base, std::initializer_list<const char*> extensions)
{
    // The folder is listed once. Extension order wins over listing order, so with "a.png" and
    // "a.jpg" both present, ".jpg" is found first.
    const QStringList files = QDir(folder).entryList(QDir::Files);
    for (const char* ext : extensions) {
        const QString wanted = base + QLatin1String(ext);
        for (const QString& f : files)
            if (f.compare(wanted, Qt::CaseInsensitive) == 0)
                return folder + u'/' + f;
    }
    return {};
}

// Wraps one picture group in a minimal RTF document with a single paragraph; used for the
// placeholder.
QByteArray PictureDocument(const QByteArray& group)
{
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\r\n\\pard " + group + "\\par\r\n}\r\n";
}

} // namespace

std::optional<QByteArray> StdAvatarRecord(QByteArrayView file, int n)
{
    if (n < 1 || n > kGraphicalAvatars)
        return std::nullopt;
    // Records are fixed at 3072 bytes: n = 2 starts at byte 3072.
    const qsizetype start = (n - 1) * kStdAvatarRecord;
    // The 10-byte header must fit: a 2-byte dimension count, a 4-byte data length, and the data
    // from byte 10 on.
    if (file.size() < start + 10)
        return std::nullopt;
    // The last record may be cut short by the end of the file, so the slice takes at most what
    // remains.
    const QByteArrayView record = file.sliced(start, qMin(kStdAvatarRecord, file.size() - start));
    const quint32 dimensions = Le(record, 0, 2);
    const quint32 length = Le(record, 2, 4);
    // With a full record the data length can be at most 3062 bytes (3072 minus the header).
    if (dimensions != 1 || length == 0 || length > quint32(record.size() - 10))
        return std::nullopt;
    return record.sliced(10, length).toByteArray();
}

QByteArray StdAvatarPicture(const QString& stdavsPath, int n)
{
    if (n < 1 || n > kGraphicalAvatars)
        return {};
    QFile f(stdavsPath);
    if (!f.open(QIODevice::ReadOnly) || !f.seek((n - 1) * kStdAvatarRecord))
        return {};
    // Only one record was read, so it is parsed as record 1 of that slice.
    const auto data = StdAvatarRecord(f.read(kStdAvatarRecord), 1);
    if (!data)
        return {};
    // Expansion is capped at kStdAvatarTextSize.
    const auto text = ZlibExpand(*data, kStdAvatarTextSize);
    return text ? PictureGroupOf(*text) : QByteArray();
}

QString CustomAvatarFile(const QString& folder, const QString& name)
{
    return FindPicture(folder, name, {".jpg", ".png", ".gif", ".wmf", ".emf", ".bmp"});
}

QChar TextAvatarSymbol(int code)
{
    // Our own choice of symbols for the 222 characters: miscellaneous symbols and dingbats, all
    // drawn by the font named above.
    static const std::array<char16_t, 222> table = [] {
        // The table is built once from four ranges that fill the 222 slots in order: 157 from
        // U+2600–U+269C, 2 from U+2701–U+2702, 28 from U+270C–U+2727 and 35 from U+2729–U+274B.
        // Code 33 maps to U+2600, and code 190 (slot 157) maps to U+2701.
        std::array<char16_t, 222> t{};
        std::size_t i = 0;
        const std::pair<char16_t, char16_t> ranges[] = {
            {0x2600, 0x269C}, {0x2701, 0x2702}, {0x270C, 0x2727}, {0x2729, 0x274B}};
        for (const auto& [from, to] : ranges)
            for (char16_t c = from; c <= to && i < t.size(); ++c)
                t[i++] = c;
        return t;
    }();
    if (code < 33 || code > 254)
        return {};
    return QChar(table[std::size_t(code - 33)]);
}

std::optional<QString> CheckedAvatarFileName(QByteArrayView name)
{
    if (name.isEmpty() || name.size() > kMaxNameLength || name.startsWith('.'))
        return std::nullopt;
    for (char c : name) {
        const auto b = static_cast<quint8>(c);
        if (b < 0x20 || b == 0x7F || c == '/' || c == '\\' || c == ':')
            return std::nullopt;
    }
    // Latin-1 turns each byte into exactly one character, so the 64-byte limit is also a
    // 64-character limit.
    return QString::fromLatin1(name.data(), name.size());
}

Avatars::Avatars(SessionContext& client, DisplayPipeline& display, WriteBehind& files, QObject* parent)
    : QObject(parent), client_(client), display_(display), files_(files),
      smileys_(client.Paths().ProgramFile(QStringLiteral("Smileys")),
          client.Paths().ProgramFile(QStringLiteral("Cache")), files),
      downloads_(new HttpDownload(client.Network(), client.Settings(), this))
{
    // Completion and failure both go to DownloadDone by request id; the payload arguments are
    // dropped because the body is read from its temporary file.
    connect(downloads_, &HttpDownload::Complete, this, [this](const QByteArray&, int id) { DownloadDone(id, true); });
    connect(downloads_, &HttpDownload::Error, this, [this](int, const QString&, int id) { DownloadDone(id, false); });
}

Avatars::~Avatars() = default;

void Avatars::LoadSmileyTable()
{
    display_.Renderer().SetSmileyTable(::LoadSmileyTable(client_.Paths().ProgramFile(QStringLiteral("smileys.txt"))));
}

QString Avatars::AvatarHost() const
{
    QByteArray host = client_.VerInfo(Setting::AvatarHost);
    // Trailing slashes are removed so that "/avatar/" appended later gives a single slash.
    while (host.endsWith('/'))
        host.chop(1);
    return QString::fromLatin1(host);
}

QString Avatars::AvatarsFolder() const
{
    return client_.Paths().ProgramFile(QStringLiteral("avatars"));
}

bool Avatars::HasClientMarker() const
{
    return !FindPicture(AvatarsFolder(), QString::fromLatin1(kClientMarker), {".wmf"}).isEmpty();
}

void Avatars::DisplayAvatar(const QByteArray& a)
{
    const MemIniFile& ini = client_.Settings();
    // A ShowAvatar value of zero or less shows nothing. The graphical, custom and marker forms
    // also need ShowGAvatar; text avatars and the no-avatar mark do not.
    if (ini.ReadInt(Setting::ShowAvatar) <= 0)
        return;
    const bool g = ini.ReadInt(Setting::ShowGAvatar) != 0;
    const auto head = [&](QByteArrayView h) { return a.startsWith(h); };
    // Short forms are "$", "^hex", "#hex" and "!name". The escape forms wrap the same signs in
    // "\x1b[?m" codes and are tested before the looser "\x1b[<" and "\x1b[#" prefixes, which would
    // also match some of them.
    if (head("$")) {
        NoAvatarMark();
    } else if (head("^")) {
        if (a.size() > 1)
            PrintAvatar(a.sliced(1));
    } else if (head("#") && g) {
        if (a.size() >= 2)
            PrintIcon(a.sliced(1), 0);
    } else if (head("!") && g) {
        PrintCustomIcon(a.sliced(1));
    } else if (head("\x1b[$m")) {
        NoAvatarMark();
    } else if (head("\x1b[^m")) {
        // The second escape code sits at bytes 4–5, two hex digits at 6–7 and its "m" at 8.
        if (a.size() > 9 && a.sliced(4, 2) == "\x1b[" && a[8] == 'm')
            PrintAvatar(a.sliced(6, 2));
    } else if (head("\x1b[#m") && g) {
        if (a.size() > 9 && a.sliced(4, 2) == "\x1b[") {
            // An "m" at byte 8 means two hex digits; an "m" at byte 7 means one.
            if (a[8] == 'm')
                PrintIcon(a.sliced(6, 2), 0);
            else if (a[7] == 'm')
                PrintIcon(a.sliced(6, 1), 0);
        }
    } else if (head("\x1b[!m") && g) {
        const qsizetype end = a.indexOf("\x1b[0m", 6);
        // The name runs from byte 7 up to the ">m" just before the reset code.
        if (end >= 9 && a.sliced(end - 2, 2) == ">m")
            PrintCustomIcon(a.sliced(7, end - 2 - 7));
    } else if (head("\x1b[<") && g) {
        // The number lies between byte 3 and ">m". It must parse as a decimal within the 16-bit
        // signed range ("-5" passes), and it is then shown as a custom icon after the marker and
        // "-".
        const qsizetype end = a.indexOf(">m\x1b", 4);
        if (end < 0)
            return;
        bool ok = false;
        const QByteArray n = a.sliced(3, end - 3);
        const int value = n.toInt(&ok);
        if (!ok || value < -32768 || value > 32767)
            return;
        ClientMarker("-", n);
    } else if (head("\x1b[#") && g) {
        // Everything between byte 3 and the last byte is shown in brackets after the marker.
        ClientMarker('[' + a.sliced(3, a.size() - 4) + "] ", {});
    }
}

void Avatars::NoAvatarMark()
{
    // The tooltip text colour of the desktop is used, with black as the fallback. The mark is
    // italic at size 6, has no line end, and smiley replacement is off.
    const ColorNumber tip = DesktopColor(QPalette::ToolTipText, Rgb(0, 0, 0));
    display_.DisplaySimpleText(
        nullptr, "\x80  ", tip, display_.DisplayFace(), 6, {.italic = true, .lfCr = false, .noSmileys = true});
}

void Avatars::ClientMarker(const QByteArray& text, const QByteArray& customName)
{
    // Nothing is shown unless the avatars folder holds the marker picture.
    if (!HasClientMarker())
        return;
    PrintCustomIcon(kClientMarker);
    display_.PrintTextString(text, Rgb(0, 0, 0), {.lfCr = false});
    if (!customName.isEmpty())
        PrintCustomIcon(customName);
}

void Avatars::PrintAvatar(QByteArrayView hex)
{
    const auto code = HexNumber(hex);
    // Codes above 255 stop here; 255 and codes below 33 stop at the null symbol.
    if (!code || *code > 255)
        return;
    const QChar symbol = TextAvatarSymbol(*code);
    if (symbol.isNull())
        return;
    ChatView& view = display_.MainView();
    view.CaretToEnd();
    RunStyle symbolStyle;
    symbolStyle.face = kTextAvatarFont.latin1();
    symbolStyle.size = 18;
    symbolStyle.color = Rgb(0, 0, 0);
    view.InsertUnicodeText(QString(symbol), symbolStyle);
    // The space after the symbol uses the display's own face and size, so text that follows does
    // not go on in the symbol font.
    RunStyle blank;
    blank.face = display_.DisplayFace();
    blank.size = display_.DisplaySize();
    view.InsertText(" ", blank);
}

void Avatars::PrintIcon(const QByteArray& value, int kind, qsizetype expectedSize)
{
    QByteArray packed = value;
    // Kind 0 fetches the graphical record from the cache, loading it first if needed, and expands
    // to kStdAvatarTextSize. Any other kind expands value with the given size.
    if (kind == 0) {
        const auto n = HexNumber(value);
        if (!n)
            return;
        auto it = graphical_.constFind(*n);
        if (it == graphical_.cend()) {
            if (LoadAvatar(value, 0) < 0)
                return;
            // LoadAvatar inserted the record under this same number.
            it = graphical_.constFind(*n);
        }
        packed = *it;
        expectedSize = kStdAvatarTextSize;
    }
    const auto text = ZlibExpand(packed, expectedSize);
    if (!text)
        return;
    const QByteArray group = PictureGroupOf(*text);
    ChatView& view = display_.MainView();
    view.CaretToEnd();
    // The trailing space is added only when the picture went in.
    if (view.InsertPicture(group))
        view.InsertText(" ");
}

void Avatars::PrintCustomIcon(QByteArrayView name)
{
    QByteArray n = name.toByteArray();
    // The first ".jpg" (or, failing that, ".bmp") and everything after it are cut in any letter
    // case, so "Cat.JPG" is looked up as "Cat".
    qsizetype cut = n.toLower().indexOf(".jpg");
    if (cut < 0)
        cut = n.toLower().indexOf(".bmp");
    if (cut >= 0)
        n.truncate(cut);
    display_.MainView().CaretToEnd();
    const QByteArray lower = n.toLower();
    // Rows are searched one by one by their lower-case name.
    for (const CustomRow& row : std::as_const(custom_)) {
        if (row.name == lower) {
            PrintIcon(row.packed, 9, row.size);
            return;
        }
    }
    // LoadAvatar may start a download and return -1; the picture then shows the next time the name
    // arrives.
    const int row = LoadAvatar(n, 1);
    if (row >= 0)
        PrintIcon(custom_[row].packed, 9, custom_[row].size);
}

int Avatars::LoadAvatar(const QByteArray& value, int kind)
{
    if (kind == 0) {
        const auto n = HexNumber(value);
        if (!n)
            return -1;
        const auto data = [&]() -> std::optional<QByteArray> {
            QFile f(client_.Paths().ProgramFile(QStringLiteral("support/stdavs.dat")));
            // Numbers outside 1..106 never touch the file.
            if (*n < 1 || *n > kGraphicalAvatars || !f.open(QIODevice::ReadOnly) ||
                !f.seek((*n - 1) * kStdAvatarRecord))
                return std::nullopt;
            return StdAvatarRecord(f.read(kStdAvatarRecord), 1);
        }();
        if (!data)
            return -1;
        // The compressed bytes are cached, and the number itself is returned as the row.
        graphical_.insert(*n, *data);
        return *n;
    }
    const auto checked = CheckedAvatarFileName(value);
    if (!checked)
        return -1;
    const QString file = CustomAvatarFile(AvatarsFolder(), *checked);
    if (file.isEmpty()) {
        // A missing picture is asked for as "<name>.jpg", and nothing is shown now.
        RequestAvatarDownload(value + ".jpg");
        return -1;
    }
    QFile f(file);
    // A file over kMaxAvatarBytes, or one that cannot be read, gives empty bytes and so a
    // placeholder row.
    return AddCustomRow(value, f.size() <= kMaxAvatarBytes && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
}

int Avatars::AddCustomRow(const QByteArray& name, const QByteArray& pictureBytes)
{
    // Decoding is limited to kMaxAvatarSide on a side; a picture that does not decode gives a
    // 32-size placeholder document.
    QByteArray text = PictureDocumentFromBytes(pictureBytes, kMaxAvatarSide);
    if (text.isEmpty())
        text = PictureDocument(PlaceholderPicture(32)); // a metafile or a broken picture
    text.replace(" \\par ", "");
    const QByteArray packed = ZlibCompress(text);
    if (packed.isEmpty())
        return -1;
    // The row keeps the expanded size, which PrintIcon passes back when expanding.
    custom_.append({name.toLower(), packed, text.size()});
    return int(custom_.size() - 1);
}

void Avatars::RequestAvatarDownload(const QByteArray& fileName)
{
    // An AutoAvatar value of 0 turns fetching off.
    if (client_.Settings().ReadInt(Setting::AutoAvatar) == 0)
        return;
    const QByteArray lower = fileName.toLower();
    // Each lower-case name is asked once per run, at most kMaxAvatarRequests names in all, and
    // only names that pass the check.
    if (requestedSet_.contains(lower) || requested_.size() >= kMaxAvatarRequests || !CheckedAvatarFileName(fileName))
        return;
    requested_.append(lower);
    requestedSet_.insert(lower);
    // The tag carries the name as given so that DownloadDone can recover it; the address uses the
    // lower-case, form-encoded name.
    const int id = downloads_->CreateRequest(kDownloadTag.toByteArray() + fileName);
    const QByteArray url = AvatarHost().toLatin1() + "/avatar/" + FormEncode(lower);
    downloads_->StartRequest(id, QUrl::fromEncoded(url, QUrl::StrictMode), HttpCaps::Avatar, HttpDownload::BodyToFile);
}

void Avatars::DownloadDone(int id, bool ok)
{
    const QByteArray tag = downloads_->Tag(id);
    // Requests with other tags on the same downloader are left alone.
    if (!tag.startsWith(kDownloadTag))
        return;
    const QByteArray fileName = tag.sliced(kDownloadTag.size());
    const auto refuse = [&] { emit AvatarRefused(fileName); };
    const qint64 received = downloads_->BytesReceived(id);
    const auto checked = CheckedAvatarFileName(fileName);
    // At least five bytes are needed, enough for a name and an extension such as "a.jpg".
    if (!ok || received <= 0 || received > kMaxAvatarBytes || !checked || fileName.size() < 5)
        return refuse();
    QFile body(downloads_->TemporaryFile(id));
    if (!body.open(QIODevice::ReadOnly))
        return refuse();
    // One byte past the limit is read, so a body that is too large is caught.
    const QByteArray data = body.read(kMaxAvatarBytes + 1);
    if (data.size() > kMaxAvatarBytes || PictureDocumentFromBytes(data, kMaxAvatarSide).isEmpty())
        return refuse();
    const QString folder = AvatarsFolder();
    const QFileInfo info(folder);
    // A plain file with the folder's name is removed so that mkpath can make the folder.
    if (info.exists() && !info.isDir())
        QFile::remove(folder);
    if (!QDir().mkpath(folder))
        return refuse();
    const QString target = QDir(folder).filePath(*checked);
    // The checked name holds no separator; the resolved folder must still be ours.
    if (QFileInfo(target).absolutePath() != QFileInfo(folder).absoluteFilePath())
        return refuse();
    if (QFileInfo::exists(target) || files_.IsPending(target))
        return refuse(); // an existing file is not replaced
    // Shown from memory at once; the file is written behind, as the reply may come mid-flood.
    files_.Put(target, data);
    // The row is named without its last extension, so "Cat.jpg" becomes "Cat", the same key
    // PrintCustomIcon looks up.
    AddCustomRow(fileName.first(fileName.lastIndexOf('.')), data);
    emit AvatarStored(fileName);
}
