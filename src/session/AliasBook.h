#pragma once
// The stored Yahoo! aliases as one book: the aliases table in memory, its file "yaliases.dat" and
// the passwords in the keyring under SecretKey(alias). Every change here keeps the three in step
// and ends with SessionContext::AliasesChanged, so the lists that show aliases refill.
//
// A record is five texts: account id, alias, the name shown in the alias list, cookie, password.
// The table is keyed by the shown name without regard to case, since the logon looks a record up
// by the alias list's text.

#include <QByteArray>
#include <QString>

class SessionContext;

namespace AliasBook {

// Where a remembered password is kept in the keyring.
QString SecretKey(const QByteArray& alias);

// Saves the table without the passwords (those go to the keyring), unless the user asked not to
// be remembered; either way the lists refill.
void Save(SessionContext& client);

// Why newName cannot replace alias, as the user is told it; empty when it can. A change of
// letter case only is a rename too.
QString RenameProblem(const SessionContext& client, const QByteArray& alias, const QByteArray& newName);

// The record moves to newName, keeping its place in the list, and shows as newName; the password
// in the keyring moves with it. False, with the reason in *problem, when refused.
bool Rename(SessionContext& client, const QByteArray& alias, const QByteArray& newName, QString* problem);

// Forgets the alias: its record, its line in the file and its password in the keyring.
bool Remove(SessionContext& client, const QByteArray& alias);

} // namespace AliasBook
