/*
 * Keeps the aliases table in memory, the file "yaliases.dat" and the keyring passwords in step.
 * Save copies each record, moves its password to the keyring and writes the file without it,
 * unless ForgetLogon is set. Either way it emits AliasesChanged. Rename first checks
 * RenameProblem. It then rebuilds the table in its old order with the record under its new key,
 * moves the keyring entry, updates the last-user setting and saves. Remove drops the record and
 * its keyring entry, then saves.
 */
#include "session/AliasBook.h"

#include "common/Text1252.h"
#include "session/AliasRetrieval.h"
#include "session/SecretStore.h"
#include "session/SessionContext.h"
#include "storage/IniFile.h"

#include <QList>
#include <QPointer>
#include <algorithm>
#include <utility>

namespace {

// Indexes into a record's five texts: the shown name and the password.
constexpr int kShownField = 2;
constexpr int kPasswordField = 4;

QString FileOf(const SessionContext& client)
{
    return client.Paths().ProgramFile(QStringLiteral("yaliases.dat"));
}

} // namespace

namespace AliasBook {

// Lowercased to match the table's case-blind keys, so "Bob" and "bob" both give "alias:bob".
QString SecretKey(const QByteArray& alias)
{
    return QStringLiteral("alias:") + Text1252::ToUnicode(alias.toLower());
}

void Save(SessionContext& client)
{
    if (!client.Session().ForgetLogon) {
        KeyedCollection stored;
        KeyedCollection& aliases = client.Aliases();
        for (const QByteArray& key : aliases.Keys()) {
            QList<QByteArray> fields = aliases.Item(key).value<QList<QByteArray>>();
            // A record with fewer than five texts has no password and is written as it is. fields
            // is a copy, so clearing the password keeps it out of the file but not out of the
            // table in memory.
            if (fields.size() > kPasswordField && !fields[kPasswordField].isEmpty()) {
                client.Secrets().Write(SecretKey(key), fields[kPasswordField], {});
                fields[kPasswordField].clear();
            }
            stored.Add(key, QVariant::fromValue(fields));
        }
        const QString file = FileOf(client);
        client.Saves().Note(stored.SaveToFile(file, 1), file);
    }
    // Emitted even when ForgetLogon skips the write, so the lists still refill.
    emit client.AliasesChanged();
}

QString RenameProblem(const SessionContext& client, const QByteArray& alias, const QByteArray& newName)
{
    const KeyedCollection& aliases = client.Aliases();
    if (!aliases.Exists(alias))
        return QStringLiteral("The alias %1 is no longer stored").arg(Text1252::ToUnicode(alias));
    if (newName.trimmed().isEmpty())
        return QStringLiteral("Type the new name of the alias");
    if (newName != newName.trimmed())
        return QStringLiteral("The name cannot begin or end with a space");
    if (newName.size() > IdentitiesPage::kMaxAlias)
        return QStringLiteral("The name can be at most %1 characters long").arg(IdentitiesPage::kMaxAlias);
    // Bytes below 0x20 and DEL (0x7F) are refused, since the name becomes a table key and list
    // text.
    if (std::any_of(newName.cbegin(), newName.cend(), [](char c) { return quint8(c) < 0x20 || c == 0x7F; }))
        return QStringLiteral("The name cannot hold control characters");
    // The case-blind comparison lets "bob" become "Bob" even though Exists would find the same
    // record.
    if (newName.compare(alias, Qt::CaseInsensitive) != 0 && aliases.Exists(newName))
        return QStringLiteral("An alias named %1 is stored already").arg(Text1252::ToUnicode(newName));
    return {};
}

bool Rename(SessionContext& client, const QByteArray& alias, const QByteArray& newName, QString* problem)
{
    *problem = RenameProblem(client, alias, newName);
    if (!problem->isEmpty())
        return false;
    KeyedCollection& aliases = client.Aliases();
    // The table has no rename: it is built again in its order, the record under its new key.
    const QList<QByteArray> keys = aliases.Keys();
    const QList<KeyedCollection::Value> items = aliases.Items();
    QList<QByteArray> moved;
    // Keys and items were copied first. Emptying the table and adding everything back keeps the
    // list order.
    aliases.RemoveAll();
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (keys[i].compare(alias, Qt::CaseInsensitive) != 0) {
            aliases.Add(keys[i], items[i]);
            continue;
        }
        moved = items[i].value<QList<QByteArray>>();
        // Pads a short record so that both the shown-name and password slots exist.
        while (moved.size() <= kPasswordField)
            moved.append(QByteArray());
        moved[kShownField] = newName;
        aliases.Add(newName, QVariant::fromValue(moved));
    }
    const QString from = SecretKey(alias);
    const QString to = SecretKey(newName);
    // When only the letter case changes, both keys lowercase to the same text and the keyring is
    // left alone.
    if (from != to) {
        if (!moved[kPasswordField].isEmpty()) {
            // Save writes the password known in memory under the new key.
            client.Secrets().Remove(from);
        } else {
            // The keyring answers later; the old entry goes once the new one is written.
            SecretStore* secrets = &client.Secrets();
            // The QPointer drops the keyring callbacks if the context is gone. The old entry is
            // removed only after the new write reports success, so a failed write leaves the
            // password under the old key.
            QPointer<SessionContext> alive(&client);
            secrets->Read(from, [alive, secrets, from, to](std::optional<QByteArray> secret) {
                if (!alive || !secret)
                    return;
                secrets->Write(to, *secret, [alive, secrets, from](bool ok) {
                    if (alive && ok)
                        secrets->Remove(from);
                });
            });
        }
    }
    // The logon dialog keeps the renamed alias selected.
    const QString settings = client.Paths().ConfigFile(QStringLiteral("vchat.ini"));
    // Compared without regard to case, the same way the table looks up keys.
    if (ReadIniValue(Setting::LastUser, settings).compare(alias, Qt::CaseInsensitive) == 0)
        client.Saves().Note(
            WriteIniValue(Setting::LastUser.section, Setting::LastUser.key, newName, settings), settings);
    // Runs last, so the file and the keyring write see the rebuilt table.
    Save(client);
    return true;
}

bool Remove(SessionContext& client, const QByteArray& alias)
{
    // False when the alias is not stored; then the keyring and the file are not touched.
    if (!client.Aliases().Remove(alias))
        return false;
    client.Secrets().Remove(SecretKey(alias));
    Save(client);
    return true;
}

} // namespace AliasBook
