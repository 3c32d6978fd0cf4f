#pragma once
// What the text-road tests read back: a line of several scripts as its UTF-8 bytes and as shown,
// the view's lines as the user reads them, and today's log of a room or correspondent.
//
//   receive(kMixedScripts);
//   EXPECT_EQ(ShownLines(view).last(), QStringLiteral("bob says, ") + kMixedScriptsShown);
//   EXPECT_EQ(LoggedLines(t, "VCHT/Lobby_1").last(), "bob says, " + kMixedScripts);

#include "support/FakeDesktop.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class ChatView;

// "Grüße 日本語 😀 café" in UTF-8, and as the view shows it.
inline const QByteArray kMixedScripts = QByteArray::fromHex("4772c3bcc39f6520e697a5e69cace8aa9e20f09f988020636166c3a9");
inline const QString kMixedScriptsShown = QStringLiteral(u"Gr\u00fc\u00dfe \u65e5\u672c\u8a9e \U0001F600 caf\u00e9");

// The view's non-empty lines (pictures read as a blank).
QStringList ShownLines(const ChatView& view);
// Today's log lines of the folder under logs/, without their stamps and line ends; the chat log's
// buffer is written first.
QByteArrayList LoggedLines(TestClient& t, const QString& folder);
