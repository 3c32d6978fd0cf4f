/*
 * Maps each protocol kind to its tag and back through one shared table, so both directions agree;
 * None has no entry and gives an empty tag.
 */
#include "wire/ProtocolKind.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<ProtocolKind, const char*>, 4> kTags{{
    {ProtocolKind::Ycht, "YCHT"},
    {ProtocolKind::Vcht, "VCHT"},
    {ProtocolKind::Ymsg, "YMSG"},
    {ProtocolKind::Ivovu, "iVovu"},
}};

} // namespace

QByteArray KindTag(ProtocolKind kind)
{
    for (const auto& [k, tag] : kTags) {
        if (k == kind)
            return tag;
    }
    return {};
}

ProtocolKind KindFromTag(QByteArrayView tag)
{
    for (const auto& [k, t] : kTags) {
        // The match is exact and case-sensitive, so "IVOVU" gives None.
        if (tag == t)
            return k;
    }
    return ProtocolKind::None;
}
