#pragma once
// The kinds of chat server the client speaks. Every protocol decision branches on the kind of the
// session in force; the tag is the text that names a kind in files and folder names.

#include <QByteArray>
#include <QByteArrayView>

enum class ProtocolKind { None, Ycht, Vcht, Ymsg, Ivovu };

// "YCHT", "VCHT", "YMSG", "iVovu"; empty for None.
QByteArray KindTag(ProtocolKind kind);
// The kind a tag names (exactly as KindTag writes it); None for anything else.
ProtocolKind KindFromTag(QByteArrayView tag);
