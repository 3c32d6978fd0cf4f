#pragma once
// What is said for a chat line: the sender's name first when "ReadAlias" is set; font codes and
// every other markup taken out (a markup text is rendered, so only what a reader sees is left);
// links dropped; smiley codes read as their picture's name (":)" -> "smile"); "_" read as a blank,
// so user_name reads as two words; the chat words of the table below read out; all in lower
// case. A text of several lines (with CR LF) is not spoken at all.
//
//   "lol" -> "laughs aloud", "icq" -> "I seeq you", "hi" -> "hello", "wb" -> "Welcome Back",
//   "lmao" -> "laughing my aches away": each only at its first place where it stands at the start
//   or after a blank, and is followed by a blank.

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

class MarkupRenderer;

struct SpokenLine {
    QByteArrayView sender;
    QByteArrayView text;
    bool direct = false;    // plain text (buddy notices) rather than chat markup
    bool readAlias = false; // "ReadAlias": the sender's name is said first
};

std::optional<QByteArray> SpokenText(
    const SpokenLine& line, const MarkupRenderer& renderer, QByteArrayView soundDelimiter);
