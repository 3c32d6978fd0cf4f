/*
 * Turns private messages, room lines that name the user and buddies coming online into desktop
 * notifications, each through Raise. Raise checks the kind's setting and whether the chat window
 * is active, then hands both texts to the desktop, each cut down to one short line.
 */
#include "people/Notifications.h"

#include "common/SameName.h"
#include "common/TextForm.h"
#include "display/MessageKind.h"
#include "session/VovuSession.h"
#include "storage/MemIniFile.h"
#include "storage/SettingsCatalogue.h"

namespace {

// A short text on one line: control bytes become blanks.
QString OneLine(const QByteArray& bytes)
{
    // Cut as characters, so a UTF-8 text is never cut inside one.
    QString text = TextForms::ToShown(bytes);
    // Example: a 250-character text keeps 200 characters plus "...".
    if (text.size() > Notifications::kMaxText)
        text = text.left(Notifications::kMaxText) + QStringLiteral("...");
    // Newlines and tabs are below 0x20 too, so a multi-line message shows on one line.
    for (QChar& c : text)
        if (c.unicode() < 0x20)
            c = u' ';
    return text;
}

} // namespace

void Notifications::PrivateMessage(const QByteArray& sender, const QByteArray& text)
{
    Raise(Setting::NotifyPM, "Private message from " + sender, text);
}

void Notifications::LineShown(const QByteArray& alias, int msgType, const QByteArray& plainText)
{
    // Lines without a sender and the user's own lines never notify.
    if (alias.isEmpty() || SameName(alias, session_.Alias))
        return;
    if (msgType == MsgKind::PrivateMessage || msgType == MsgKind::PmInMainView) {
        PrivateMessage(alias, plainText);
        return;
    }
    const bool roomLine = msgType == MsgKind::Talk || msgType == MsgKind::Emote;
    if (roomLine && !session_.Alias.isEmpty() && ContainsName(plainText, session_.Alias))
        Raise(Setting::NotifyHighlight, alias + " mentioned you", plainText);
}

void Notifications::BuddyOnline(const QByteArray& name)
{
    Raise(Setting::NotifyBuddyOnline, "Buddy online", name + " is online");
}

void Notifications::Raise(const SettingKey& key, const QByteArray& title, const QByteArray& text)
{
    if (settings_.ReadInt(key) == 0 || desktop_->ChatWindowActive())
        return;
    desktop_->Notify(OneLine(title), OneLine(text));
}
