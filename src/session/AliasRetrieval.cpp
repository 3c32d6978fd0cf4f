/*
 * Fetches a Yahoo! account's aliases through the web login and stores them. Start checks the form,
 * keeps the user and password, emits Busy and requests the login URL, whose .done points at the
 * buddy-list page. The Complete handler passes each "AliasAdd" page to TakePage. When TakePage
 * stores nothing and the page looks like a refusal, the handler emits Failed. TakePage parses the
 * page with ReadIdentitiesPage, needs the service cookie, writes one record per alias and saves
 * through AliasBook, which emits Retrieved.
 */
#include "session/AliasRetrieval.h"

#include "common/Text1252.h"
#include "common/WebEncoding.h"
#include "session/AliasBook.h"
#include "session/HttpDownload.h"
#include "session/Logon.h"
#include "session/SessionContext.h"

#include <QUrl>

namespace {

// Requests are tagged with this, so the handlers ignore answers to the downloader's other
// requests.
constexpr QByteArrayView kTag = "AliasAdd";

} // namespace

AliasRetrieval::AliasRetrieval(SessionContext& client, QObject* parent)
    : QObject(parent), client_(client), web_(std::make_unique<HttpDownload>(client.Network(), client.Settings()))
{
    connect(web_.get(), &HttpDownload::Complete, this, [this](const QByteArray& page, int id) {
        if (web_->Tag(id) != kTag)
            return;
        if (TakePage(page) > 0)
            return;
        // Reached only when nothing was stored. The handler emits Failed when the page mentions an
        // invalid cookie or the service name, or lacks the closing marker.
        if (page.contains("Invalid Cookie") || page.contains("Yahoo! Vovu") ||
            !page.toLower().contains("end identities"))
            emit Failed(QStringLiteral(
                "Invalid Yahoo! Vovu Logon. Please verify that your credentials are accurate and retry."));
    });
    connect(web_.get(), &HttpDownload::Error, this, [this](int, const QString& description, int id) {
        if (web_->Tag(id) == kTag)
            emit Failed(description);
    });
}

AliasRetrieval::~AliasRetrieval() = default;

bool AliasRetrieval::Start(const QByteArray& user, const QByteArray& password, bool forgetLogon, QString* problem)
{
    // Set before the checks, so even a refused form changes it.
    client_.Session().ForgetLogon = forgetLogon;
    // A single character counts as no entry; empty input is refused too.
    if (user.size() <= 1) {
        *problem = QStringLiteral("Please enter a alias");
        return false;
    }
    if (password.size() <= 1) {
        *problem = QStringLiteral("Please enter a password");
        return false;
    }
    user_ = user;
    password_ = password;
    emit Busy(QStringLiteral("Please wait while we retrieve your logon credentials...."));
    // The whole done URL is percent-encoded into .done; the user and password are form-encoded
    // separately.
    const QByteArray done = client_.VerInfo(Setting::BuddyListHost) + "/config/get_buddylist?.src=bl";
    const QByteArray url = client_.VerInfo(Setting::LoginHost) + "/config/login?.tries=1" +
        "&.src=chat&.last=&promo=" + "&lg=&.intl=&.bypass=&.chkP=Y" +
        "&.done=" + QUrl::toPercentEncoding(QString::fromLatin1(done)) + "&login=" + FormEncode(user) +
        "&passwd=" + FormEncode(password);
    web_->StartRequest(web_->CreateRequest(kTag.toByteArray()), QUrl::fromEncoded(url), HttpCaps::Page);
    return true;
}

std::optional<IdentitiesPage> ReadIdentitiesPage(const QByteArray& page)
{
    if (!page.toLower().contains("end identities"))
        return std::nullopt;
    QByteArray aliasLine;
    IdentitiesPage read;
    const QList<QByteArray> lines = page.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        // Later "begin identities" or "login=" lines overwrite earlier ones. mid(6) keeps the
        // value's own case, although the prefix is matched in any case.
        if (line.toLower() == "begin identities" && i + 1 < lines.size())
            aliasLine = lines[i + 1].trimmed();
        else if (line.toLower().startsWith("login="))
            read.accountId = line.mid(6);
    }
    // For example, "bob, Bob2 ,,x" gives "bob", "Bob2" and "x"; empty pieces are dropped.
    for (const QByteArray& raw : aliasLine.split(',')) {
        const QByteArray alias = raw.trimmed();
        if (!alias.isEmpty() && alias.size() <= IdentitiesPage::kMaxAlias &&
            std::none_of(alias.cbegin(), alias.cend(), [](char c) { return quint8(c) < 0x20; }))
            read.aliases.append(alias);
    }
    return read;
}

int AliasRetrieval::TakePage(const QByteArray& page)
{
    const auto read = ReadIdentitiesPage(page);
    if (!read)
        return 0;
    // Without the service cookie nothing is stored and 0 is returned.
    const auto cookie = ServiceCookie(client_);
    if (!cookie)
        return 0;
    const QByteArray& accountId = read->accountId;
    KeyedCollection& aliases = client_.Aliases();
    int stored = 0;
    for (const QByteArray& alias : read->aliases) {
        QByteArray display = alias;
        const KeyedCollection::Value old = aliases.Item(alias);
        // An existing record keeps its shown name (slot 2), so an earlier rename survives. Because
        // the record is removed and added again, it moves to the end of the list.
        if (old.isValid()) {
            const QByteArray kept = old.value<QList<QByteArray>>().value(2);
            if (!kept.isEmpty())
                display = kept;
            aliases.Remove(alias);
        }
        // The typed spelling wins: typing "BOB" for alias "bob" shows "BOB".
        if (user_.compare(alias, Qt::CaseInsensitive) == 0)
            display = user_;
        // The one password typed is stored in every alias of the account.
        aliases.Add(alias, QVariant::fromValue(QList<QByteArray>{accountId, alias, display, *cookie, password_}));
        ++stored;
    }
    // A return of 0 lets the Complete handler go on to decide whether to report a failure.
    if (stored == 0)
        return 0;
    AliasBook::Save(client_);
    emit Retrieved(accountId);
    return stored;
}
