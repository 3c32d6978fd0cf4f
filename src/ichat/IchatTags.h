#pragma once
// The iVovu tag dialect ("<b>", "<red>", "<fade #ff0000,#0000ff>...</fade>", "<font face=...>")
// read into chat markup. The dice roll, the dictionary look-up and the macro preview use it.
//
// Contract: any bytes in, markup out; never fails. Tags are read left to right and each is read
// once; an unknown tag stays as written; the first "<" without a ">" after it ends the reading and
// the rest stays as it is. Fade and alternating-colour tags read the text up to their end tag
// again, nested at most kMaxDepth deep: a fade or alt tag deeper than that stays as written, so
// no line can drive the reader into unbounded recursion. The work is linear in the text for each
// level of nesting.

#include <QByteArray>
#include <QByteArrayView>

struct IchatTagOptions {
    bool ignoreFonts = false; // "VYPIgnoreFonts": font tags vanish instead of becoming font codes
};

inline constexpr int kMaxIchatTagDepth = 4;

QByteArray ReadIchatTags(QByteArrayView text, const IchatTagOptions& options = {});
