#pragma once
// The messenger challenge-response: from the login id, two keys derived from the password and
// the server's challenge, the two 24-character answers R6 and R96 of the authentication packet.
//
// The keys are split out so that a server can check an answer from what it stores instead of
// the password itself: H1 = AuthKeyOf(password), H2 = AuthKeyOf(MD5Crypt(password, salt)).
// Everything here is pure and works on bytes, one byte per character; the challenge comes from
// the network and may be anything: a short one gives no answer, nothing is read out of range.

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

// The client's 64-character text encoding ("A".."Z", "a".."z", "0".."9", ".", "_"; "-" for
// padding), a CR LF after every 76 characters when more follows and after a last, shorter line.
QByteArray Mac64Encode(QByteArrayView bytes);

// The first 24 characters of Mac64Encode(MD5(secret)): 22 characters and "--".
QByteArray AuthKeyOf(QByteArrayView secret);

struct YmsgAuthAnswer {
    QByteArray r6;
    QByteArray r96;
    bool operator==(const YmsgAuthAnswer&) const = default;
};

// A challenge an answer can be computed from: at least 16 bytes.
bool IsUsableChallenge(QByteArrayView challenge);

// The order of the parts and the check character come from the challenge's bytes 15 and n; a
// challenge that is not usable gives nothing.
std::optional<YmsgAuthAnswer> YmsgAuthResponse(
    QByteArrayView loginId, QByteArrayView h1, QByteArrayView h2, QByteArrayView challenge);
