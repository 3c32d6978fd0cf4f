/*
 * Turns typed lines into chat lines. SendTypedLine checks that the server can carry the
 * characters, records the line in history and passes it to SendVovuMessage. SendVovuMessage hands
 * "/" lines to the slash commands and sends the rest as talk or an emote through
 * EncodeOutgoingMessage. That encoder writes the toolbar state in format_ as the markup of the
 * session's protocol, with random_ feeding the caps and screwed effects. The ten-slot history,
 * name completion and the preview timer are independent helpers on the same object.
 */
#include "composer/Composer.h"

#include "composer/Away.h"

#include "composer/CannedText.h"
#include "composer/Hotkeys.h"

#include "common/Blanks.h"
#include "common/Text1252.h"
#include "common/TextForm.h"
#include "composer/ComposerHandoffs.h"
#include "composer/IdleTimer.h"
#include "composer/Switches.h"
#include "composer/TextExpansion.h"
#include "display/DisplayPipeline.h"
#include "display/MarkupColors.h"
#include "display/MarkupText.h"
#include "display/TextEffects.h"
#include "session/Connection.h"
#include "session/RetryBackoff.h"
#include "session/SendData.h"
#include "session/SessionContext.h"
#include "users/RoomUserList.h"
#include "wire/Utf8Latin.h"

namespace {

// Reverses a line for the reversed effect: 8-bit text byte by byte ("abc" gives "cba"), UTF-8 text
// by UTF-16 units, where a high surrogate followed by a low one moves as one character.
QByteArray Reversed(QByteArrayView text, TextForm form = TextForm::Windows1252)
{
    if (form == TextForm::Utf8) {
        // Characters, not bytes, change places: a reversed sequence would be no character at all.
        const QString typed = QString::fromUtf8(text);
        QString out;
        out.reserve(typed.size());
        for (qsizetype i = typed.size(); i > 0;) {
            const qsizetype length = i >= 2 && typed[i - 1].isLowSurrogate() && typed[i - 2].isHighSurrogate() ? 2 : 1;
            i -= length;
            out.append(QStringView(typed).sliced(i, length));
        }
        return out.toUtf8();
    }
    QByteArray out = text.toByteArray();
    std::reverse(out.begin(), out.end());
    return out;
}

// A colour escape of ten bytes (ESC "[#RRGGBBm") in front of the line gives way to the colours.
QByteArray WithoutLeadingColor(const QByteArray& text)
{
    return text.startsWith("\x1b[#") ? text.mid(10) : text;
}

QByteArray Hex(int value)
{
    return QByteArray::number(value, 16).toUpper();
}

// Screwed text puts 8-bit look-alikes in place of letters; in a UTF-8 line they go as UTF-8 too.
QByteArray Screwed(QByteArrayView text, TextForm form, QRandomGenerator& random)
{
    if (form != TextForm::Utf8)
        return ScrewedText(text, random);
    QByteArray out;
    for (qsizetype i = 0; i < text.size();) {
        qsizetype end = i;
        // Runs of ASCII bytes are screwed and their 8-bit look-alikes converted from Windows-1252
        // to UTF-8; any other sequence is copied as it is.
        while (end < text.size() && static_cast<quint8>(text[end]) < 0x80)
            ++end;
        if (end > i) {
            out += Text1252::ToUnicode(ScrewedText(text.sliced(i, end - i), random)).toUtf8();
            i = end;
            continue;
        }
        // Taking at least one byte keeps the loop moving where no valid UTF-8 sequence starts.
        const qsizetype length = qMax<qsizetype>(1, TextForms::Utf8SequenceAt(text, i));
        out += text.sliced(i, length);
        i += length;
    }
    return out;
}

} // namespace

Composer::Composer(SessionContext& client, DisplayPipeline& display, RoomUserList& users, QObject* parent)
    : QObject(parent), client_(client), display_(display), users_(users), random_(QRandomGenerator::securelySeeded()),
      switches_(std::make_unique<Switches>(client, *this)), idle_(std::make_unique<IdleTimer>(client, *this)),
      canned_(std::make_unique<CannedText>(*this)), hotkeys_(std::make_unique<::Hotkeys>(*this))
{
    // The preview fires once, 3 seconds after KeyReleased starts it, and emits PreviewDue.
    preview_.setSingleShot(true);
    preview_.setInterval(3000);
    connect(&preview_, &QTimer::timeout, this, &Composer::PreviewDue);
}

Composer::~Composer() = default;

// A line starting with ":" is an emote unless a smiley code from the renderer's table opens it and
// stands alone or before a blank: if ":)" is a code, ":) hi" is talk while ":waves" is an emote.
// Empty codes are skipped, as every line starts with one.
bool Composer::IsEmote(const QByteArray& trimmed) const
{
    if (!trimmed.startsWith(':'))
        return false;
    for (const SmileyEntry& row : display_.Renderer().SmileyTable()) {
        if (row.code.isEmpty() || !trimmed.startsWith(row.code))
            continue;
        if (trimmed.size() == row.code.size() || trimmed[row.code.size()] == ' ')
            return false;
    }
    return true;
}

OutgoingText Composer::EncodeTyped(const QString& typed) const
{
    return ::EncodeTyped(typed, client_.Session().TakesUtf8());
}

bool Composer::SendTypedLine(const QString& typed)
{
    const OutgoingText out = EncodeTyped(typed);
    // A line with characters the server cannot carry is neither sent nor added to history.
    if (!out.unsendable.isEmpty()) {
        emit client_.StatusLine(UnsendableMessage(out.unsendable).toUtf8(), StatusStyle::System);
        return false;
    }
    // The slash commands build their lines from the client's 8-bit text only.
    if (out.form == TextForm::Utf8 && TrimBlanks(out.bytes).startsWith('/')) {
        // Encoding the typed text as 8-bit names the characters a command could not carry.
        emit client_.StatusLine(QStringLiteral("These characters cannot be sent with a command: %1")
                                    .arg(::EncodeTyped(typed, false).unsendable)
                                    .toUtf8(),
            StatusStyle::System);
        return false;
    }
    AddToHistory(out.bytes);
    SendVovuMessage(out.bytes, out.form);
    return true;
}

void Composer::SendVovuMessage(const QByteArray& source, TextForm form)
{
    QByteArray text = source;
    // Line breaks go before the checks; an empty line or a lone ":" (any part of "\r\n:") sends
    // nothing and returns before the join retry is cancelled.
    text.replace("\r\n", "");
    text = TrimBlanks(text);
    if (QByteArrayView("\r\n:").contains(text) || text.isEmpty())
        return;
    client_.JoinRetry().Cancel();
    VovuSession& s = client_.Session();
    if (text.startsWith('/')) {
        if (s.IsAway && client_.Connection().IsConnected())
            SendAway(client_, 0, {});
        switches_->ParseSwitch(text);
        return;
    }
    // A line said to nobody is not lost without a word.
    if (!client_.Connection().IsConnected()) {
        emit client_.StatusLine(
            "You are not connected: that line was not sent. Log on again with Vovu > Log On.", StatusStyle::System);
        return;
    }
    if (s.IsAway)
        SendAway(client_, 0, {});
    const Command code = IsEmote(text) ? Command::Emote : Command::Talk;
    // The emote loses its ":" only; blanks typed before it stay as they were.
    QByteArray line = source;
    if (code == Command::Emote)
        line.remove(line.indexOf(':'), 1);
    line = EncodeOutgoingMessage(line, code, form);
    // Ymsg and room-chat lines carry the avatar tag after the markup; an iVovu line goes bare, and
    // other protocols send nothing.
    if (s.Is(ProtocolKind::Ymsg) || s.IsRoomChat()) {
        SendData(client_, line + AvatarExtensionTag(), code);
    } else if (s.Is(ProtocolKind::Ivovu)) {
        SendData(client_, line, code);
    }
}

// The AvatarClass setting picks the body: 1 and 2 give the Avatar number in hex after "^;" or
// "#;", 9 the custom text less a trailing line break, and 0 only the alias caps, only on Ymsg and
// only when set. Class 1 with Avatar 255 gives "<font ext ^;FF>" in a room and "<font ext
// ^;FF;caps>" on Ymsg.
QByteArray Composer::AvatarExtensionTag() const
{
    const VovuSession& s = client_.Session();
    const MemIniFile& ini = client_.Settings();
    const int avatarClass = ini.ReadInt(Setting::AvatarClass);
    const QByteArray& caps = s.AliasCaps;
    QByteArray value;
    switch (avatarClass) {
    case 0:
        return s.Is(ProtocolKind::Ymsg) && !caps.isEmpty() ? "<font ext ;;" + caps + '>' : QByteArray();
    case 1:
        value = "^;" + Hex(ini.ReadInt(Setting::Avatar));
        break;
    case 2:
        value = "#;" + Hex(ini.ReadInt(Setting::Avatar));
        break;
    case 9:
        value = "!;" + ini.Read(Setting::CustomAvatar);
        if (value.endsWith("\r\n"))
            value.chop(2);
        break;
    default:
        return {};
    }
    if (s.IsRoomChat())
        return "<font ext " + value + '>';
    if (s.Is(ProtocolKind::Ymsg))
        return "<font ext " + value + ';' + caps + '>';
    return {};
}

QByteArray Composer::EncodeOutgoingMessage(QByteArray text, Command code, TextForm form)
{
    if (text.isEmpty())
        return {};
    if (text.size() > 1)
        while (text.endsWith("\r\n"))
            text.chop(2);
    const ComposerFormat& f = format_;
    const VovuSession& s = client_.Session();

    if (s.Is(ProtocolKind::Ivovu)) {
        text = StripMarkup(text);
        // Effects run caps, screwed, reversed, so reversing turns the already altered letters.
        if (f.altCaps)
            text = AlternatingCaps(text, true, random_);
        if (f.screwed)
            text = Screwed(text, form, random_);
        if (f.reversed)
            text = Reversed(text, form);
        const auto palette = ColorPalette();
        // Only the first checked colour box counts, and the styles wrap outside it, underline
        // outermost: "<U><I><B><name>text</B></I></U>".
        for (std::size_t i = 0; i < f.colors.size(); ++i) {
            if (f.colors[i]) {
                text = '<' + QByteArray(palette[i].ichatName) + '>' + text;
                break;
            }
        }
        if (f.bold)
            text = "<B>" + text + "</B>";
        if (f.italic)
            text = "<I>" + text + "</I>";
        if (f.underline)
            text = "<U>" + text + "</U>";
        return text;
    }
    if (!s.Is(ProtocolKind::Ymsg) && !s.IsRoomChat())
        return {};

    QByteArray font;
    // The default font sends only a size; a named face with an empty size box goes without a size,
    // and "11" is stored for later lines and InputFontCode.
    if (f.fontName == "<Default>") {
        font = "<font size=\"" + f.fontSize + "\">";
    } else if (f.fontSize.isEmpty()) {
        format_.fontSize = "11";
        font = "<font face=\"" + f.fontName + "\">";
    } else {
        font = "<font face=\"" + f.fontName + "\" size=\"" + f.fontSize + "\">";
    }
    QByteArray styles;
    if (f.bold)
        styles += "<b>";
    if (f.italic)
        styles += "<i>";
    if (f.underline)
        styles += "<u>";

    if (f.altCaps)
        text = AlternatingCaps(text, true, random_);
    if (f.screwed)
        text = Screwed(text, form, random_);
    // Other codes give empty, after the caps and screwed effects have already drawn from random_.
    switch (code) {
    case Command::Talk:
    case Command::PrivateMessage:
    case Command::Emote:
        // An emote arrives without its ":", so it is reversed whole like talk.
        if (f.reversed)
            text = Reversed(text, form);
        break;
    default:
        return {};
    }
    // A UTF-8 line is UTF-8 already; the 8-bit text's letters go as UTF-8 pairs, as they always have.
    QByteArray result = font + styles + (form == TextForm::Utf8 ? text : LatinToUtf8(text));

    // A blend needs its colours; without them the colour boxes still count.
    if (!f.blend || currentBlend_.isEmpty()) {
        // The checked boxes decide: none leaves the line uncoloured, one puts ESC "[" tag "m" in
        // front, and several wrap it in "<alt tag1,tag2>...</alt>".
        QList<QByteArray> tags;
        const auto palette = ColorPalette();
        for (std::size_t i = 0; i < f.colors.size(); ++i)
            if (f.colors[i])
                tags.append(palette[i].tag);
        if (tags.isEmpty())
            return result;
        result = WithoutLeadingColor(result);
        if (tags.size() == 1)
            return "\x1b[" + tags.first() + 'm' + result;
        return "<alt " + tags.join(',') + '>' + result + "</alt>";
    }
    // With the blend on and a list set, the line goes in "<fade list>...</fade>" and the colour
    // boxes are ignored.
    return "<fade " + currentBlend_ + '>' + WithoutLeadingColor(result) + "</fade>";
}

void Composer::gotoUser(const QByteArray& user)
{
    SendData(client_, user, Command::GotoUser);
}

void Composer::sendThink(const QByteArray& text)
{
    // "hmm" goes out as the emote ". o O ( hmm )".
    SendData(client_, ". o O ( " + text + " )", Command::Emote);
}

QByteArray Composer::InputFontCode() const
{
    if (format_.fontName == "<Default>")
        return {};
    return "\x1b[#^" + format_.fontName + ';' + format_.fontSize + ";m";
}

void Composer::SetFont(const QByteArray& name, const QByteArray& size)
{
    format_.fontName = name.isEmpty() ? QByteArray("<Default>") : name;
    format_.fontSize = size;
}

void Composer::SetCurrentBlend(const QByteArray& list)
{
    // An empty list also turns the blend off; SetBlendOn signals only a real change.
    currentBlend_ = list;
    if (list.isEmpty())
        SetBlendOn(false);
}

void Composer::SetBlendOn(bool on)
{
    if (format_.blend == on)
        return;
    format_.blend = on;
    emit BlendChanged(on);
}

void Composer::AddToHistory(QByteArray text)
{
    text.replace('\r', "").replace('\n', "");
    // Slot 0's line drops out and slot 9 takes the new one, even when it repeats the last.
    std::rotate(history_.begin(), history_.begin() + 1, history_.end());
    history_[9] = text;
    // The next up arrow starts again from the newest line.
    cursor_ = 0;
}

std::optional<QByteArray> Composer::HistoryUp()
{
    // Steps back from the cursor over empty slots, wrapping from 0 to 9 and ending the search at
    // slot 0: after AddToHistory sets the cursor to 0, Up gives slot 9, then 8. When nothing is
    // found the cursor stays.
    int c = cursor_;
    do {
        c = c == 0 ? 9 : c - 1;
    } while (history_[c].isEmpty() && c != 0);
    if (history_[c].isEmpty())
        return std::nullopt;
    cursor_ = c;
    return history_[c];
}

std::optional<QByteArray> Composer::HistoryDown()
{
    // Steps forward, wrapping from 9 to 0 and ending the search at slot 9; from slot 9, Down
    // starts again at slot 0.
    int c = cursor_;
    do {
        c = c == 9 ? 0 : c + 1;
    } while (history_[c].isEmpty() && c != 9);
    if (history_[c].isEmpty())
        return std::nullopt;
    cursor_ = c;
    return history_[c];
}

QList<QByteArray> Composer::HistoryEntries() const
{
    QList<QByteArray> out;
    for (const QByteArray& line : history_)
        if (!line.isEmpty())
            out.append(line);
    return out;
}

std::optional<QByteArray> Composer::CompleteName(const QByteArray& input)
{
    // Completing cancels a pending preview.
    preview_.stop();
    QByteArray text = input;
    text.replace("\r\n", "");
    text = TrimBlanks(text);
    const QList<QByteArray> keys = client_.RoomUsers().Keys();
    if (keys.isEmpty() || text.isEmpty())
        return std::nullopt;
    // The last word is matched, ignoring case, as a prefix of each room user key in Keys() order,
    // and the first match wins. A lone word becomes the key in lower case; otherwise the word
    // gives way to the user's ProperName or key: "hi jo" with a user "John" gives "hi John".
    const qsizetype blank = text.lastIndexOf(' ');
    const QByteArray word = text.mid(blank + 1).toLower();
    if (word.isEmpty())
        return std::nullopt;
    for (const QByteArray& key : keys) {
        if (key.left(word.size()).toLower() != word)
            continue;
        if (blank < 0)
            return key.toLower();
        QByteArray proper = users_.GetUserAttribute(key, "ProperName");
        return text.left(blank + 1) + (proper.isEmpty() ? key : proper);
    }
    return std::nullopt;
}

void Composer::KeyReleased(int keyCode, bool inputEmpty)
{
    // Key codes as the desktop reports them: End, the arrows down to Insert, and printable keys;
    // the function keys (112 to 123) never.
    const bool functionKey = keyCode >= 112 && keyCode <= 123;
    // Codes 112 to 123 lie inside the printable range, so the function keys are excluded apart.
    const bool types = keyCode == 35 || (keyCode >= 40 && keyCode <= 45) || (keyCode >= 47 && keyCode <= 251);
    // A running timer is not restarted, so the preview comes 3 seconds after the first typing key,
    // and only with AutoPreview at 1.
    if (inputEmpty || !types || functionKey || preview_.isActive() ||
        client_.Settings().ReadInt(Setting::AutoPreview) != 1)
        return;
    preview_.start();
}
