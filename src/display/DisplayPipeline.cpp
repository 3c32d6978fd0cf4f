/*
 * Turns chat text into rendered lines in a chat view. Each message gets a coloured sender prefix
 * (GetAliasHTML plus cached FontTag output), the target view is trimmed to the line limit, and
 * each line is rendered through MarkupRenderer. What the renderer reports is queued and handed to
 * the plugged-in hooks only after that render returns. The finished line is then spoken, logged
 * and announced through LineShown. The previewing_ flag is shared state: while it is set, events,
 * speech, logging and the signal are all skipped, so only the drawing remains. The font-tag cache
 * holds tags for the current face only, and changing the font empties it.
 */
#include "display/DisplayPipeline.h"

#include "common/SameName.h"
#include "common/TextForm.h"
#include "common/WebEncoding.h"
#include "display/EventIcons.h"
#include "display/MarkupCodes.h"
#include "display/MarkupLinks.h"
#include "display/MarkupText.h"
#include "display/PictureText.h"
#include "session/ProfilePaths.h"
#include "session/Prompter.h"
#include "session/SessionContext.h"
#include "session/SoundDelimiter.h"
#include "session/VovuSession.h"
#include "storage/IniFile.h"
#include "storage/MemIniFile.h"
#include "wire/Base32.h"
#include "wire/Utf8Latin.h"

#include <bit>
#include <cmath>
#include <utility>

namespace {

// Plain and Movement lines render prefix and text as one markup string; every other kind renders
// its prefix once and reuses that fragment before each line.
bool IsSinglePiece(int msgType)
{
    return msgType == MsgKind::Plain || msgType == MsgKind::Movement;
}

} // namespace

DisplayPipeline::DisplayPipeline(
    const VovuSession& session, const MemIniFile& settings, const ProfilePaths& paths, Prompter& ui, QObject* parent)
    : QObject(parent), session_(session), settings_(settings), paths_(paths), ui_(ui),
      chatLog_(paths.ProgramFile(QStringLiteral("logs")))
{
    // A busy room shows once a frame, however fast its lines come.
    mainView_.GatherFor(ChatView::kFrameMs);
    // Colours and font are read here, so the first line shown already has them.
    LoadSettings();
}

void DisplayPipeline::LoadSettings()
{
    const QString file = paths_.ConfigFile(QStringLiteral("vchat.ini"));
    // Unlike the user-name colour below, each of these gets its setting's own default, resolved
    // with 0 under it, as the fallback argument.
    auto color = [&](const SettingKey& s) {
        const QByteArray def = s.def.toByteArray();
        return ResolveColorSetting(ReadIniValue(s.section, s.key, def, file), ResolveColorSetting(def, 0));
    };
    colors_.userName = ResolveColorSetting(ReadIniValue(Setting::ColorUserName.section, Setting::ColorUserName.key,
                                               Setting::ColorUserName.def.toByteArray(), file),
        Rgb(255, 0, 0)); // a name colour that does not read is red
    colors_.myUserName = color(Setting::ColorMyUserName);
    colors_.highlight = color(Setting::ColorHlt);
    colors_.speech = color(Setting::ColorSpch);
    colors_.emote = color(Setting::ColorEmote);
    colors_.privateMessage = color(Setting::ColorPM);
    colors_.enters = color(Setting::ColorEnters);
    colors_.leaves = color(Setting::ColorLeaves);
    colors_.windowBackground = color(Setting::ColorWBg);
    colors_.pmWindowBackground = color(Setting::ColorPmWBg);
    // The window text colour comes from the system constant, never from the ini file.
    colors_.windowText = ResolveColorSetting(kSystemWindowText);

    const MemIniFile& settings = settings_;
    bool ok = false;
    const double size = settings.Read(Setting::FontSize).trimmed().toDouble(&ok);
    // An unparsable or non-positive size falls back to the setting's default: "abc" or "0" both
    // give the default size.
    const double chosen = ok && size > 0 ? size : Setting::FontSize.def.toDouble();
    // Larger text reaches the lines too: their sizes are written into each line.
    SetDisplayFont(
        settings.Read(Setting::FontName), settings.ReadBool(Setting::LargerText) ? chosen * kLargerText : chosen);
}

void DisplayPipeline::SetDisplayFont(const QByteArray& face, double size)
{
    face_ = face;
    size_ = size;
    // The cached tags were made for the old face, so keeping them would give lines the previous
    // font.
    fontTags_.clear();
}

QByteArray DisplayPipeline::FontTag(ColorNumber color) const
{
    return FontTag(size_, color);
}

QByteArray DisplayPipeline::FontTag(double size, ColorNumber color) const
{
    // Every line's prefix holds two: made once for each colour and size of the display face.
    const std::pair key(std::bit_cast<quint64>(size), color); // as written: 0 and -0 differ
    if (const auto it = fontTags_.constFind(key); it != fontTags_.cend())
        return *it;
    // The cache is emptied outright rather than evicted entry by entry; tags are rebuilt on demand
    // from the next call.
    if (fontTags_.size() >= kMaxFontTags)
        fontTags_.clear();
    return *fontTags_.insert(key, GetFontHTML(face_, size, color));
}

bool DisplayPipeline::IsOwnAlias(QByteArrayView name) const
{
    return SameName(name, session_.Alias);
}

void DisplayPipeline::SetRendererForServer()
{
    // Re-read before every message, so a change of server or of the sound delimiter setting takes
    // effect on the next line.
    mode_ = session_.Is(ProtocolKind::Ivovu) ? 2 : 0;
    soundDelimiter_ = SoundDelimiterOf(session_, settings_);
}

QByteArray DisplayPipeline::GetAliasHTML(QByteArrayView alias, int userType) const
{
    QByteArray shown = alias.toByteArray();
    const VovuSession& s = session_;
    // Nicknames are shown only on Ycht or Ymsg, with the Nicknames setting at 1, for users in the
    // room. With no nickname or no count, the ProperName is used if set. With a count other than
    // 1, "jo" becomes "jo (Jo Smith)". With a count of exactly 1 and the nickname not itself a
    // room user's name, the nickname replaces the alias.
    if ((s.Is(ProtocolKind::Ycht) || s.Is(ProtocolKind::Ymsg)) && settings_.ReadInt(Setting::Nicknames) == 1 &&
        users_->IsRoomUser(alias)) {
        const QByteArray nick = users_->GetUserAttribute(alias, "NickName");
        const std::optional<int> count = nick.isEmpty() ? std::nullopt : users_->NicknameCount(nick);
        if (!count) {
            const QByteArray proper = users_->GetUserAttribute(alias, "ProperName");
            if (!proper.isEmpty())
                shown = proper;
        } else if (*count != 1) {
            shown += " (" + nick + ')';
        } else if (!users_->IsRoomUser(nick)) {
            shown = nick;
        }
    }

    // Own alias wins over highlight, and highlight over userType 2's green. A highlighted name is
    // also 2 larger, so size 11 gives a separate cached tag of size 13.
    ColorNumber color = colors_.userName;
    double size = size_;
    if (IsOwnAlias(alias)) {
        color = colors_.myUserName;
    } else if (users_->IsHighlighted(alias)) {
        color = colors_.highlight;
        size += 2;
    } else if (userType == 2) {
        color = Rgb(0x00, 0x80, 0x00);
    }
    return FontTag(size, color) + "<b>" + shown + "</b>";
}

namespace {

// A quarter of the limit at once, halves to even (250 cuts 62 lines); at least one line, so a
// tiny limit still holds. Lines of a flood that go before their frame are never laid out.
void HoldToLimit(ChatView& view, int limit)
{
    // A limit of zero or below means no limit. At 250 lines with a limit of 250 nothing is cut;
    // 251 lines cut 62.
    if (limit <= 0 || view.LineCount() <= limit)
        return;
    view.DropFirstLines(qMax(1, int(std::nearbyint(limit / 4.0))));
}

} // namespace

void DisplayPipeline::TrimToLimit()
{
    // Trimming runs before the new lines are appended, so a view can pass its limit by one
    // message's lines.
    HoldToLimit(mainView_, settings_.ReadInt(Setting::MaxDisplayLines));
}

RenderResult DisplayPipeline::RenderLine(
    QByteArrayView markup, const RenderOptions& options, QByteArrayView sender, int msgType)
{
    // Smiley pictures are answered at once; everything else waits until the render is over, so
    // that what it starts (an avatar, a notice) never runs inside a render.
    QList<LineEvent> events;
    // Smileys get their picture text back at once; every other event returns empty text and is
    // queued.
    RenderResult result = renderer_.Render(markup, options, [&](RenderEvent kind, const QByteArray& text) {
        if (kind == RenderEvent::Smiley)
            return avatars_->SmileyPicture(text);
        events.append({kind, text});
        return QByteArray();
    });
    // Runs after Render has returned, so a handler that draws (an avatar) never reenters a render.
    HandleEvents(events, sender, msgType);
    return result;
}

void DisplayPipeline::RenderUnshown(QByteArrayView markup, QByteArrayView sender, int msgType)
{
    // The rendered text is discarded; only the events the markup carries are handled.
    RenderLine(markup, RenderOptions{}, sender, msgType);
}

void DisplayPipeline::HandleEvents(const QList<LineEvent>& events, QByteArrayView sender, int msgType)
{
    // A preview reaches no handler, including avatars and file offers.
    if (previewing_)
        return;
    for (const LineEvent& e : events) {
        switch (e.kind) {
        case RenderEvent::Link:
            links_->AddWebLink(e.text);
            break;
        case RenderEvent::Sound:
            sounds_->APIPlaySound(e.text, true);
            break;
        case RenderEvent::Extension:
            HandleExtensionTag(e.text, sender, msgType);
            break;
        // Smileys were already answered inside the render callback.
        case RenderEvent::Smiley:
            break;
        }
    }
}

void DisplayPipeline::HandleExtensionTag(QByteArrayView tag, QByteArrayView sender, int msgType)
{
    // The first field picks the avatar kind: "^" and "#" pass the code as it stands, "!"
    // percent-decodes it first.
    const QList<QByteArray> fields = ExtensionFields(tag);
    if (fields.size() >= 2) {
        const QByteArray& kind = fields[0];
        if (kind == "^" || kind == "#")
            avatars_->DisplayAvatar(AvatarCode(kind[0], fields[1]));
        else if (kind == "!")
            avatars_->DisplayAvatar(AvatarCode('!', PercentDecode(fields[1])));
    }
    // Offers and names both need a non-empty third field of at most 255 bytes.
    if (fields.size() < 3 || fields[2].isEmpty() || fields[2].size() > 255)
        return;
    // File offers count only in private messages. The return stands whether or not the offer is
    // taken, so the offer mark is never decoded as a name.
    if (fields[2] == kFileOfferMark && fields.size() >= 4 && msgType == MsgKind::PrivateMessage) {
        const QByteArray offer = Base32Decode(fields[3]);
        if (!offer.isEmpty() && settings_.ReadInt(Setting::FileTransfer) == 1)
            offers_->FileOfferReceived(sender.toByteArray(), offer);
        return;
    }
    // The sender's name with its capitals. Only the sender may name themself: a line must not
    // rename another user.
    const QByteArray name = Base32Decode(fields[2]);
    // The decoded name must match the sender and be a room user, so a line cannot set another
    // user's name.
    if (name.isEmpty() || !SameName(name, sender) || !users_->IsRoomUser(name))
        return;
    // An existing nickname or proper name is left alone; the tag only fills in a name that is
    // still missing.
    if (users_->GetUserAttribute(name, "NickName").isEmpty() && users_->GetUserAttribute(name, "ProperName").isEmpty())
        users_->SetProperName(name, name);
}

void DisplayPipeline::MaybeSpeak(QByteArrayView alias, int msgType, const QByteArray& plainText)
{
    if (previewing_)
        return;
    // Only these kinds can be spoken; all others return here.
    static constexpr int kSpoken[] = {
        MsgKind::Talk, MsgKind::Emote, MsgKind::PrivateMessage, MsgKind::PmInMainView, 162};
    if (std::find(std::begin(kSpoken), std::end(kSpoken), msgType) == std::end(kSpoken))
        return;
    const MemIniFile& settings = settings_;
    // Own lines are never spoken, and the disable setting stops all speech.
    if (settings.ReadBool(Setting::DisableAgent) || IsOwnAlias(alias))
        return;
    const bool pm = msgType == MsgKind::PrivateMessage || msgType == MsgKind::PmInMainView;
    // A private message is spoken when ReadPM is above 0; any other line only when its sender is
    // on the speech list.
    if ((pm && settings.ReadInt(Setting::ReadPM) > 0) || users_->IsSpeechListed(alias))
        speech_->MSAgentSpeak(plainText, alias.toByteArray(), false);
}

// Room lines go to the room's log, private messages to the correspondent's.
void DisplayPipeline::LogLine(QByteArrayView alias, int msgType, const RenderResult& prefix, const RenderResult& line)
{
    if (previewing_)
        return;
    // Plain and movement lines are never logged.
    const bool room = msgType == MsgKind::Talk || msgType == MsgKind::Emote;
    const bool pm =
        msgType == MsgKind::PrivateMessage || msgType == MsgKind::PmInMainView || msgType == MsgKind::OwnPmEcho;
    if (!room && !pm)
        return;
    // Turning logging off closes every open log on the next loggable line.
    if (settings_.ReadInt(Setting::LogChats) == 0) {
        chatLog_.CloseAll();
        return;
    }
    const VovuSession& s = session_;
    // Logs hold what the view shows, in UTF-8, whichever form the line came in.
    const QByteArray shown = TextForms::ToUtf8(prefix.plainText, prefix.fragment.form) +
        TextForms::ToUtf8(line.plainText, line.fragment.form);
    // Room lines are filed under the room name, private messages under the alias passed in (the
    // correspondent when the caller gave logUnder).
    chatLog_.Append(KindTag(s.Kind), room ? QByteArrayView(s.RoomName) : alias, shown);
}

void DisplayPipeline::DisplayVovuMessage(QByteArrayView alias, QByteArrayView valString, ChatView& target, int userType,
    int msgType, bool closeParagraph, std::optional<bool> decodeSmileys, QByteArrayView logUnder)
{
    QByteArray text = valString.toByteArray();
    // Only CR LF pairs become LF; a lone CR stays in the text and is not a line break.
    if (text.contains('\r'))
        text.replace("\r\n", "\n");
    // How the line reads is decided once for all of it. A UTF-8 line keeps its bytes; any other
    // is the client's 8-bit text, whose peers send its letters as UTF-8 pairs among 8-bit bytes.
    const TextForm form = TextForms::FormOf(text);
    if (form == TextForm::Windows1252)
        text = Utf8ToLatin(text);
    if (text.isEmpty())
        return;
    const MemIniFile& settings = settings_;
    const QList<QByteArray> lines = text.split('\n');
    // With IgnoreMacros at 1 or more, a message of several lines is dropped whole, not cut to its
    // first line.
    if (lines.size() > 1 && settings.ReadInt(Setting::IgnoreMacros) >= 1)
        return;
    // A line without a sender is plain, so it gets no name and no prefix.
    if (alias.isEmpty())
        msgType = MsgKind::Plain;
    const QByteArray name = msgType == MsgKind::Plain ? QByteArray() : GetAliasHTML(alias, userType);
    // Every view is held to the limit: private message windows fill as fast as a busy room.
    if (&target == &mainView_)
        TrimToLimit();
    else
        HoldToLimit(target, settings.ReadInt(Setting::MaxDisplayLines));

    QByteArray prefix;
    // Speech colour unless the kind sets its own; Plain lines get no text colour.
    std::optional<ColorNumber> textColor = colors_.speech;
    switch (msgType) {
    case MsgKind::Talk:
        // EmoteSame at 1 gives "jo: "; anything else gives "jo says, ".
        prefix = name + FontTag(colors_.windowText) + (settings.ReadInt(Setting::EmoteSame) == 1 ? ": " : " says, ");
        break;
    case MsgKind::Emote:
        prefix = name + FontTag(colors_.emote) + ' ';
        textColor = colors_.emote;
        break;
    case MsgKind::PrivateMessage:
        // An accepted file offer reads as a sentence about its sender, not as something said.
        prefix = name + FontTag(colors_.privateMessage) + (text.startsWith(kFileAcceptLine) ? " " : ": ");
        break;
    case MsgKind::PmInMainView:
        prefix = name + FontTag(colors_.windowText) + " tells you, ";
        break;
    case MsgKind::OwnPmEcho:
        // The name follows "You tell", so the echo reads as a sentence about the correspondent.
        prefix = FontTag(colors_.windowText) + "You tell " + name + ' ';
        break;
    case MsgKind::Plain:
        textColor.reset();
        break;
    // Movement and any unlisted kind get the name, the emote colour and a space, as an enter
    // notice does.
    default:
        prefix = name + FontTag(colors_.emote) + ' ';
        break;
    }

    SetRendererForServer();
    RenderOptions options;
    options.face = face_;
    options.size = size_;
    options.soundDelimiter = soundDelimiter_;
    options.mode = mode_;

    const bool singlePiece = IsSinglePiece(msgType);
    RenderResult prefixRendered;
    // The prefix is rendered with its own form and default options. Fonts, colour overrides and
    // the text colour are then set for the body only.
    if (!singlePiece) {
        // The prefix is ours: drawn as written, whatever the reader chose for other people's text.
        options.form = TextForms::FormOf(prefix); // the sender's name reads on its own
        prefixRendered = RenderLine(prefix, options, alias, msgType);
        options.form = form;
        options.ignoreFonts = settings.ReadInt(Setting::VYPIgnoreFonts) != 0;
        // On iVovu the reader's own choice for that server counts too.
        options.overrideColors = settings.ReadInt(Setting::VYPOverrideColors) != 0 ||
            settings.ReadInt(Setting::HighContrast) != 0 ||
            (session_.Is(ProtocolKind::Ivovu) && settings.ReadInt(Setting::ICHTOverrideColor) != 0);
        options.color = textColor;
    }
    // An explicit choice from the caller wins over the Smiley setting, in either direction.
    options.smileys = decodeSmileys.value_or(settings.ReadInt(Setting::Smiley) != 0);
    // A single piece gets the text colour as a tag after its prefix; a Plain line has no colour
    // and keeps its prefix alone.
    const QByteArray singlePrefix = singlePiece && textColor ? prefix + TextColorTag(*textColor) : prefix;
    // The form is judged on prefix and text together, since they render as one string.
    if (singlePiece)
        options.form = TextForms::FormOf(prefix + text);

    // The view gathers the lines of a frame and lays them out at once: no flicker for long
    // macros, and one layout pass a frame however many lines arrive.
    target.CaretToEnd();
    QByteArray shownText;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        // Lines of only whitespace are skipped: no fragment, no speech, no log entry.
        if (line.trimmed().isEmpty())
            continue;
        // The two placeholder codes become colour codes: "*" takes the emote colour and "%" the
        // user-name colour, both as hex.
        if (line.contains('\x1b')) {
            line.replace("\x1b[*m", "\x1b[#" + ColorToHex(colors_.emote) + 'm')
                .replace("\x1b[%m", "\x1b[#" + ColorToHex(colors_.userName) + 'm');
        }
        RenderResult rendered;
        if (singlePiece) {
            rendered = RenderLine(singlePrefix + line, options, alias, msgType);
        } else {
            // Only the body is scanned for links. The prefix fragment goes in before each body, so
            // every line of a multi-line message repeats the prefix.
            rendered = RenderLine(MarkLinks(line), options, alias, msgType);
            target.InsertFragment(prefixRendered.fragment);
        }
        target.InsertFragment(rendered.fragment);
        // closeParagraph adds a newline after every line, not only after the last one.
        if (closeParagraph) {
            target.CaretToEnd();
            target.InsertText("\n");
        }
        // Only one-line messages are spoken.
        if (lines.size() == 1)
            MaybeSpeak(alias, msgType, rendered.plainText);
        LogLine(logUnder.isEmpty() ? alias : logUnder, msgType, prefixRendered, rendered);
        // Lines are joined with '\n' and carry no prefix text.
        if (shownText.isEmpty())
            shownText = rendered.plainText;
        else
            shownText += '\n' + rendered.plainText;
    }
    target.CaretToEnd();
    // Nothing is announced for a preview or for a message that was all blank lines.
    if (!shownText.isEmpty() && !previewing_)
        emit LineShown(alias.toByteArray(), msgType, shownText);
}

void DisplayPipeline::DisplayText(
    QByteArrayView alias, QByteArrayView valString, int msgType, ChatView* target, int userType)
{
    // Always closes its paragraph.
    DisplayVovuMessage(alias, valString, target ? *target : mainView_, userType, msgType, true);
}

void DisplayPipeline::DisplayOwnPm(QByteArrayView correspondent, QByteArrayView valString, ChatView& conversation)
{
    // The line is drawn as a private message under one's own name, but logUnder files it with the
    // correspondent's lines.
    DisplayVovuMessage(
        session_.Alias, valString, conversation, 0, MsgKind::PrivateMessage, true, std::nullopt, correspondent);
}

void DisplayPipeline::DisplaySimpleText(
    ChatView* target, QByteArrayView text, ColorNumber color, QByteArrayView face, double size, TextStyle style)
{
    // The escape codes 1, 2 and 4 set bold, italic and underline after the font tag, ahead of the
    // text.
    QByteArray markup = GetFontHTML(face, size, color);
    if (style.bold)
        markup += "\x1b[1m";
    if (style.italic)
        markup += "\x1b[2m";
    if (style.underline)
        markup += "\x1b[4m";
    markup += text;
    // noSmileys is passed as an explicit choice, so the Smiley setting is overridden either way.
    DisplayVovuMessage({}, markup, target ? *target : mainView_, 0, MsgKind::Plain, style.lfCr, !style.noSmileys);
}

QByteArray DisplayPipeline::StatusMarkup(const QByteArray& markup, StatusStyle style) const
{
    // System puts the text in the speech colour, SystemBold adds bold in front of that, and Markup
    // is passed through unchanged.
    const QByteArray color = "<font color=#" + ColorToHex(colors_.speech) + '>';
    switch (style) {
    case StatusStyle::System:
        return color + markup;
    case StatusStyle::SystemBold:
        return "<b>" + color + markup;
    case StatusStyle::Markup:
        break;
    }
    return markup;
}

void DisplayPipeline::ShowStatusLine(const QByteArray& markup, StatusStyle style)
{
    DisplayText({}, StatusMarkup(markup, style), MsgKind::Plain);
}

void DisplayPipeline::PrintText(QByteArrayView text, ColorNumber color, TextStyle style, ChatView* target)
{
    // The size is rounded: larger text at 9 gives 11.25, shown at 11.
    DisplaySimpleText(target, text, color, face_, std::round(size_), style);
}

void DisplayPipeline::PrintTextString(QByteArrayView text, ColorNumber color, TextStyle style, ChatView* target)
{
    style.noSmileys = true;
    PrintText(text, color, style, target);
}

void DisplayPipeline::entersMsg(QByteArrayView alias, bool hideMovement, QByteArrayView nickName)
{
    const qsizetype mark = alias.indexOf('\x02');
    // Anything after a '\x02' is not part of the name, but the whole alias is what gets stored and
    // compared with the pending room.
    const QByteArrayView name = mark < 0 ? alias : alias.first(mark);
    // Names holding a comma, and one's own entry, change nothing.
    if (name.contains(',') || IsOwnAlias(name))
        return;
    // The pending room change stays set after a failure.
    if (!pendingRoomChange_.isEmpty() && alias == pendingRoomChange_) {
        PrintText("Your room change failed", colors_.windowText);
        return;
    }
    // An entry without a name (or the server's "0") is nobody's arrival.
    if (name.isEmpty() || name == "0")
        return;
    const bool present = users_->IsRoomUser(name);
    // Called for users already present too: they are marked as no longer new, and no notice is
    // shown.
    users_->AddUserName(alias.toByteArray(), !present, nickName.toByteArray());
    if (present)
        return;
    const MemIniFile& settings = settings_;
    // Hidden movement still adds the user; only the notice is skipped.
    if (hideMovement || settings.ReadInt(Setting::Movement) == 1)
        return;
    QByteArray sender = name.toByteArray();
    // A nickname is appended as "jo ( Jo )" when the Nicknames setting is not 0.
    if (!nickName.isEmpty() && settings.ReadInt(Setting::Nicknames) != 0)
        sender += " ( " + nickName.toByteArray() + " )";
    DisplayVovuMessage(
        sender, "<b><font color=#" + ColorToHex(colors_.enters) + ">enters", mainView_, 0, MsgKind::Movement, true);
    // The pending room change is cleared only after an arrival notice is actually shown.
    pendingRoomChange_.clear();
}

void DisplayPipeline::getRoomstats(QByteArrayView users)
{
    // An empty list falls back to the stored room names text.
    const QByteArray shown = users.isEmpty() ? roomNames_ : users.toByteArray();
    // The caption is updated even when the summary goes to a dialog instead.
    emit RoomCaptionChanged(session_.RoomName);
    // A description over 50 bytes, or one holding "***" or the full-room text, is shown in a
    // dialog, and "You see here" is not printed.
    if (roomDescription_.size() > 50 || roomDescription_.contains("***") ||
        roomDescription_.contains("That room is full.")) {
        ui_.Inform(QStringLiteral("VesperVovu"), TextForms::ToShown(roomDescription_), true);
        return;
    }
    // The CR LF splits this into two rendered lines: the label in black, then the list in blue.
    DisplayVovuMessage({}, FontTag(Rgb(0, 0, 0)) + "You see here:\r\n" + FontTag(Rgb(0, 0, 0xFF)) + shown, mainView_, 0,
        MsgKind::Plain, true);
}

void DisplayPipeline::PrintEventIcon(int icon, ChatView* target)
{
    // Indexes outside the three icons are ignored.
    if (icon < 0 || icon >= int(eventIcons_.size()))
        return;
    QByteArray& picture = eventIcons_[std::size_t(icon)];
    // Each icon's picture text is made once and then kept.
    if (picture.isEmpty())
        picture = PictureTextFromImage(EventIconImage(icon));
    ChatView& view = target ? *target : mainView_;
    view.CaretToEnd();
    view.InsertPicture(picture);
}

// What is previewed is not yet said: its links, sounds and tags start nothing.
void DisplayPipeline::ShowAlone(ChatView& view, QByteArrayView alias, QByteArrayView markup, int msgType,
    bool closeParagraph, std::optional<bool> decodeSmileys)
{
    // The outer flag is saved so a nested preview does not clear it early.
    const bool outer = std::exchange(previewing_, true);
    view.SuspendRedraw();
    view.Clear();
    view.ResumeRedraw();
    DisplayVovuMessage(alias, markup, view, 0, msgType, closeParagraph, decodeSmileys);
    // Restored only after the whole message is drawn, so no part of it reaches a handler.
    previewing_ = outer;
}

void DisplayPipeline::PreviewLine(ChatView& view, QByteArrayView alias, QByteArrayView markup, int msgType)
{
    // No newline is added, and smileys follow the setting.
    ShowAlone(view, alias, markup, msgType, false, std::nullopt);
}

bool DisplayPipeline::ComposerPreview(ChatView& composer, QByteArrayView encodedLine, QByteArrayView fontCode)
{
    // Off unless AutoPreview is exactly 1, and never on iVovu.
    if (settings_.ReadInt(Setting::AutoPreview) != 1 || session_.Is(ProtocolKind::Ivovu))
        return false;
    QByteArray line = encodedLine.toByteArray();
    // Removing CR LF joins the lines, so the preview is one line and IgnoreMacros cannot drop it.
    line.replace("\r\n", "");
    // Smiley codes stay as text in the preview.
    ShowAlone(composer, {}, fontCode.toByteArray() + line, MsgKind::Plain, true, false);
    return true;
}
