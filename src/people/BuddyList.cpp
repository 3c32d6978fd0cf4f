/*
 * Keeps the buddy window's table of grouped buddies and marks each one online or offline from the
 * session's online-buddies collection. Adding, deleting and inviting are routed by protocol kind
 * to messenger commands, command lines, ichat buddy commands or web requests to the buddy list
 * host. Each web request carries a tag and a group/name pair kept in pending_ under its request
 * id, and WebAnswer acts on the tag when the page is complete. Changes to the buddies go through
 * Changed, which emits TableChanged and then BuddyCameOnline for each name that arrived. A new
 * logon clears the table.
 */
#include "people/BuddyList.h"

#include "common/Log.h"
#include "common/Text1252.h"
#include "common/WebEncoding.h"
#include "composer/Composer.h"
#include "display/DisplayPipeline.h"
#include "ichat/IchatSession.h"
#include "messenger/YmsgDispatch.h"
#include "people/PresenceTexts.h"
#include "session/HttpDownload.h"
#include "session/Logon.h"
#include "session/Prompter.h"
#include "session/SendData.h"
#include "session/SessionContext.h"
#include "storage/IniFile.h"
#include "users/RoomUserList.h"

#include <QMetaMethod>
#include <QPointer>
#include <algorithm>

namespace {

// These tags tell WebAnswer which request a page answers; the Error handler reports failures only
// for these four.
constexpr QByteArrayView kBuddyListTag = "BuddyList";
constexpr QByteArrayView kAddTag = "AddBuddy";
constexpr QByteArrayView kDeleteTag = "DeleteBuddy";
constexpr QByteArrayView kConfirmTag = "DeleteBuddyConfirm";
// A buddy page larger than this is no buddy page.
constexpr qint64 kMaxPage = 1 << 20;
// The greeting sent with a messenger add-buddy command.
constexpr QByteArrayView kHiya = "Hiya";

// Names are matched without regard to case, so "Bob" and "bob" count as the same buddy.
bool Same(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

BuddyList::BuddyList(SessionContext& client, DisplayPipeline& display, RoomUserList& users, Composer& composer,
    IchatSession& ichat, QObject* parent)
    : QObject(parent), client_(client), display_(display), users_(users), composer_(composer), ichat_(ichat),
      web_(std::make_unique<HttpDownload>(client.Network(), client.Settings()))
{
    connect(web_.get(), &HttpDownload::Complete, this, &BuddyList::WebAnswer);
    // Once a download passes 1 << 20 = 1048576 bytes it is aborted, so an oversized page is cut
    // off.
    connect(web_.get(), &HttpDownload::Progress, this, [this](int id) {
        if (web_->BytesReceived(id) > kMaxPage)
            web_->Abort(id);
    });
    connect(web_.get(), &HttpDownload::Error, this, [this](int, const QString& description, int id) {
        if (web_->Tag(id) == kBuddyListTag || web_->Tag(id) == kAddTag || web_->Tag(id) == kDeleteTag ||
            web_->Tag(id) == kConfirmTag)
            Notice("The buddy list's web page did not answer: " + Text1252::FromUnicode(description));
    });
    // Dropping the request's group/name pair here keeps pending_ from growing with every request.
    connect(web_.get(), &HttpDownload::Finished, this, [this](int id) { pending_.remove(id); });
    // A new logon starts with an empty window; the online table is emptied by the logon itself.
    connect(&client, &SessionContext::LogonStarted, this, &BuddyList::Clear);
}

BuddyList::~BuddyList() = default;

// An exact key lookup is tried first; only on a miss are all keys scanned case-insensitively. For
// example, "Bob" is found when the table holds "bob".
bool BuddyList::IsOnline(const QByteArray& name) const
{
    const KeyedCollection& table = client_.OnlineBuddies();
    if (table.Exists(name))
        return true;
    const QList<QByteArray> keys = table.Keys();
    return std::any_of(keys.cbegin(), keys.cend(), [&](const QByteArray& key) { return Same(key, name); });
}

// The lower-cased keys are snapshotted into a set the lambda owns, so later changes to the online
// table do not affect a test already handed out.
BuddyTable::IsOnline BuddyList::OnlineTest() const
{
    QSet<QByteArray> online;
    for (const QByteArray& key : client_.OnlineBuddies().Keys())
        online.insert(key.toLower());
    return [online](const QByteArray& name) { return online.contains(name.toLower()); };
}

// TableChanged goes out before any BuddyCameOnline, so listeners already see the updated table.
void BuddyList::Changed(const QList<QByteArray>& came)
{
    // Scripted runs read the window's marks here.
    for (const BuddyRow& row : table_.Rows()) {
        if (!row.heading)
            qCDebug(lcPeople, "buddy window: %s %s", row.name.constData(), row.online ? "online" : "offline");
    }
    emit TableChanged();
    for (const QByteArray& name : came)
        emit BuddyCameOnline(name);
}

void BuddyList::Notice(const QByteArray& markup)
{
    display_.DisplayText({}, markup, MsgKind::Plain);
}

void BuddyList::LoadYahooBuddies(const QList<BuddyGroup>& groups, bool refresh)
{
    // The online marks come from a snapshot of the online table taken now.
    table_.Load(groups, refresh, OnlineTest());
    Changed();
}

void BuddyList::AddToGroup(const QByteArray& group, const QByteArray& buddy)
{
    // An empty name or one already in the table changes nothing; an empty group means the default
    // group.
    if (buddy.isEmpty() || table_.IsBuddy(buddy))
        return;
    const bool online = IsOnline(buddy);
    table_.AddToGroup(buddy, group.isEmpty() ? kDefaultBuddyGroup.toByteArray() : group, online);
    // BuddyCameOnline fires only when the new buddy is already online.
    Changed(online ? QList<QByteArray>{buddy} : QList<QByteArray>{});
}

void BuddyList::Clear()
{
    table_.Clear();
    Changed();
}

void BuddyList::RefreshOnlineList()
{
    const VovuSession& s = client_.Session();
    // For these two kinds the online table is the buddy list, so any online name not yet in the
    // table is filed into the default group. It is filed as offline here, and Refresh then marks
    // it and returns the names that came online.
    if (s.Is(ProtocolKind::Vcht) || s.Is(ProtocolKind::Ivovu)) {
        for (const QByteArray& name : client_.OnlineBuddies().Keys()) {
            if (!table_.IsBuddy(name))
                table_.AddToGroup(name, kDefaultBuddyGroup.toByteArray(), false);
        }
    }
    Changed(table_.Refresh(OnlineTest()));
}

void BuddyList::ParseBuddyList(const QByteArray& flag, const QList<std::pair<QByteArray, QByteArray>>& rows)
{
    // Only "1", after trimming, means the rows arrived; any other flag means they left.
    const bool arrival = flag.trimmed() == "1";
    const bool highlight = client_.Settings().ReadInt(Setting::HighlightBuddies) > 0;
    KeyedCollection& online = client_.OnlineBuddies();
    for (const auto& [name, code] : rows) {
        if (name.isEmpty())
            continue;
        const BuddyNoticeText text = BuddyNoticeFor(code.trimmed().toInt());
        // The row is highlighted only when the setting is above zero and the notice for this code
        // allows highlighting.
        if (text.highlight && highlight)
            users_.SetHighlight(name, arrival);
        ShowBuddyNotice(client_, display_, name, arrival ? text.arrival : text.departure);
        // An arrival is added once, with the value {name, trimmed code, empty}; a departure
        // removes the name.
        if (arrival && !online.Exists(name))
            online.Add(name, QVariant::fromValue(QList<QByteArray>{name, code.trimmed(), {}}));
        else if (!arrival)
            online.Remove(name);
    }
    if (client_.Session().IsRoomChat())
        RefreshOnlineList();
}

void BuddyList::BuddyRequest(const QByteArray& alias, const QByteArray& caption, const QByteArray& message)
{
    const QByteArray key = alias.toLower();
    // Without a window to open (a client without a desktop) or past the cap, a line says it.
    const bool windows = isSignalConnected(QMetaMethod::fromSignal(&BuddyList::RequestWanted));
    // With no listener on RequestWanted, or with kMaxRequestWindows windows open and none for this
    // alias, the request becomes a notice line instead. Another request for an alias whose window
    // is open is emitted again.
    if (!windows || (!openRequests_.contains(key) && openRequests_.size() >= kMaxRequestWindows)) {
        Notice("<b>" + caption + ":</b> " + message);
        return;
    }
    // The key is lower-cased, so one open window counts per alias whatever its case.
    openRequests_.insert(key);
    qCDebug(lcPeople, "buddy request window: %s", alias.constData());
    emit RequestWanted(alias, caption, message);
}

void BuddyList::RequestClosed(const QByteArray& alias)
{
    // Frees the alias's slot under the window cap.
    openRequests_.remove(alias.toLower());
}

void BuddyList::AddBuddy(const QByteArray& name)
{
    if (name.isEmpty())
        return;
    const VovuSession& s = client_.Session();
    const QByteArray group = kDefaultBuddyGroup.toByteArray();
    // Ymsg in messenger mode is tested first, so the final web branch covers Ymsg only outside
    // messenger mode.
    if (s.Is(ProtocolKind::Ymsg) && s.MessengerMode)
        SendData(client_, name, Command::AddBuddy, QList<QByteArray>{group, kHiya.toByteArray()});
    else if (s.Is(ProtocolKind::Vcht))
        SendData(client_,
            "buddy\x02"
            "add " +
                name,
            Command::CommandLine);
    else if (s.Is(ProtocolKind::Ivovu))
        IchatBuddyCommand("add " + name);
    else if (s.Is(ProtocolKind::Ycht) || s.Is(ProtocolKind::Ymsg))
        WebRequest(kAddTag.toByteArray(), group, name, "&.id=" + FormEncode(s.Alias) + "&.add=%20Add%20Friend");
}

void BuddyList::DeleteBuddy(const QByteArray& name, const QByteArray& group)
{
    if (name.isEmpty())
        return;
    const VovuSession& s = client_.Session();
    // In messenger mode nothing is removed here; the dialog decides.
    if (s.Is(ProtocolKind::Ymsg) && s.MessengerMode) {
        emit RemoveDialogWanted(name, group);
    } else if (s.Is(ProtocolKind::Vcht) || s.Is(ProtocolKind::Ivovu)) {
        if (s.Is(ProtocolKind::Vcht))
            SendData(client_,
                "buddy\x02"
                "remove " +
                    name,
                Command::CommandLine);
        else
            IchatBuddyCommand("remove " + name);
        // Out of the online table too, or the next refresh would file the buddy again.
        client_.OnlineBuddies().Remove(name);
        // These kinds drop the row at once, while the web path waits for the confirmation page.
        table_.RemoveBuddyRow(name);
        Changed();
    } else if (s.Is(ProtocolKind::Ycht) || s.Is(ProtocolKind::Ymsg)) {
        WebRequest(kDeleteTag.toByteArray(), group, name, "&.cmd=d");
    }
}

bool BuddyList::RemoveBuddy(const QByteArray& name, const QByteArray& group)
{
    // Returns false, and sends nothing, for an empty name or one not in the table.
    if (name.isEmpty() || !table_.IsBuddy(name))
        return false;
    SendData(client_, name, Command::RemoveBuddy, group);
    // Only the row in the given group is removed.
    table_.RemoveBuddyRow(name, group);
    Changed();
    return true;
}

void BuddyList::Deny(const QByteArray& name, const QByteArray& message)
{
    if (!name.isEmpty())
        SendData(client_, name, Command::RejectBuddy, message);
}

void BuddyList::Invite(const QByteArray& name)
{
    // Nothing is sent unless the session kind allows invitations.
    if (name.isEmpty() || !CanInvite())
        return;
    SendData(client_, name, Command::Invite);
    Notice(name + " invited to your current room");
}

void BuddyList::Goto(const QByteArray& name)
{
    if (!name.isEmpty())
        composer_.gotoUser(name);
}

// "buddy add NAME" or "buddy remove NAME", then the list again: its answer lists the buddies.
void BuddyList::IchatBuddyCommand(const QByteArray& command)
{
    SendData(client_, command, Command::CommandLine, "buddy");
    ichat_.RequestBuddyList();
}

bool BuddyList::CanInvite() const
{
    const VovuSession& s = client_.Session();
    return s.Is(ProtocolKind::Ycht) || s.Is(ProtocolKind::Vcht) || s.Is(ProtocolKind::Ymsg);
}

QUrl BuddyList::EditAddress() const
{
    const VovuSession& s = client_.Session();
    // Only Ycht has an edit page; every other kind gets an empty URL.
    if (!s.Is(ProtocolKind::Ycht))
        return {};
    QByteArray host = client_.VerInfo(Setting::BuddyListHost);
    // The host sits inside the login URL's .done parameter, so its "://" is escaped and the tail
    // after it is form-encoded.
    host.replace("://", "%3a//");
    return QUrl::fromEncoded(client_.VerInfo(Setting::LoginHost) + "/config/login?login=" + FormEncode(s.Alias) +
        "&.done=" + host + "/config/set_buddylist%3f.src=chat" +
        FormEncode("&.bg=" + kDefaultBuddyGroup.toByteArray() + "&.done=" + client_.VerInfo(Setting::ChatPage)));
}

void BuddyList::Follow(Logon& logon)
{
    // Only a Ycht session loads its buddy list from the web after a web login.
    connect(&logon, &Logon::WebLoginDone, this, [this] {
        if (client_.Session().Is(ProtocolKind::Ycht))
            FetchBuddyList();
    });
}

void BuddyList::FetchBuddyList()
{
    // No pair is stored in pending_ for this request; WebAnswer gets an empty group and name for
    // it.
    const int id = web_->CreateRequest(kBuddyListTag.toByteArray());
    web_->StartRequest(
        id, QUrl::fromEncoded(client_.VerInfo(Setting::BuddyListHost) + "/config/get_buddylist?.src=bl"));
}

void BuddyList::ToggleGroup(qsizetype row)
{
    // Folding a group emits only TableChanged, because no buddy came online.
    table_.ToggleGroup(row);
    emit TableChanged();
}

// Names and groups are form-encoded, so no name can add a field of its own to the request.
void BuddyList::WebRequest(const QByteArray& tag, const QByteArray& group, const QByteArray& name, QByteArrayView query)
{
    const QByteArray done = client_.VerInfo(Setting::ChatPage);
    const int id = web_->CreateRequest(tag);
    // The pair is stored before the request starts, so WebAnswer can find the group and name that
    // went with it.
    pending_.insert(id, {group, name});
    web_->StartRequest(id,
        QUrl::fromEncoded(client_.VerInfo(Setting::BuddyListHost) + "/config/set_buddygrp?.done=" + FormEncode(done) +
            "&.src=chat" + query.toByteArray() + "&.bg=" + FormEncode(group) + "&.bdl=" + FormEncode(name)));
}

void BuddyList::WebAnswer(const QByteArray& page, int id)
{
    const QByteArray tag = web_->Tag(id);
    // An id with no stored pair yields an empty group and name.
    const auto [group, name] = pending_.value(id);
    if (tag == kBuddyListTag) {
        const BuddyListText list = ParseBuddyListText(page);
        // The identities are replaced only when the page lists some.
        if (!list.identities.isEmpty())
            client_.Session().MessengerIdentities = list.identities;
        LoadYahooBuddies(list.groups, true);
    } else if (tag == kAddTag) {
        // The add page is judged by its text: either of the two refusals shows a box, and anything
        // else counts as success and files the buddy.
        if (page.contains("You have exceeded the maximum number of permitted friends")) {
            client_.Ui().Inform(QStringLiteral("VesperVovu"),
                QStringLiteral("You have exceeded the maximum number of permitted friends. \n"
                               "Please click on 'Edit' to manage your buddy list in detail"),
                true);
        } else if (page.contains("is not a valid Yahoo! username")) {
            client_.Ui().Inform(
                QStringLiteral("VesperVovu"), Text1252::ToUnicode(name + " is not a valid Yahoo! username"), true);
        } else {
            AddToGroup(group, name);
        }
    } else if (tag == kDeleteTag) {
        // Any page without the confirmation question is ignored.
        if (!page.contains("You have requested to delete buddy"))
            return;
        // The answer may come after this object is gone; the QPointer then turns the callback into
        // nothing.
        QPointer<BuddyList> self(this);
        // The callback holds its own copies of the group and name.
        const QByteArray g = group, n = name;
        client_.Ui().Ask(QStringLiteral("Delete a Buddy Group"),
            Text1252::ToUnicode("You have requested to delete buddy: " + n + "\nFrom Group: " + g +
                "\n\nAre you sure ?  This operation cannot be undone !!"),
            [self, g, n](bool yes) {
                if (self && yes)
                    self->WebRequest(kConfirmTag.toByteArray(), g, n, "&.cmd=d&confirm=1");
            });
    } else if (tag == kConfirmTag) {
        // The row leaves the window only once the confirmation request is answered, whatever that
        // page says.
        table_.RemoveBuddyRow(name, group);
        Changed();
    }
}
