/*
 * Checks user names and turns join text into a room request before either reaches the room model;
 * each function refuses bad input rather than repairing it.
 */
#include "server/Room.h"

#include "server/FieldText.h"

namespace {

bool IsAsciiAlnum(quint8 c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool AllDigits(QByteArrayView text)
{
    for (char ch : text) {
        if (ch < '0' || ch > '9')
            return false;
    }
    return !text.isEmpty();
}

} // namespace

bool ValidUserName(QByteArrayView name, int maxLength)
{
    // The first byte must be a letter or digit, so "_x" or ".x" fail even though those bytes are
    // allowed later in a name.
    if (name.isEmpty() || name.size() > maxLength || !IsAsciiAlnum(static_cast<quint8>(name[0])))
        return false;
    for (char ch : name) {
        const auto c = static_cast<quint8>(ch);
        if (!IsAsciiAlnum(c) && c != '_' && c != '-' && c != '.')
            return false;
    }
    return true;
}

std::optional<RoomRequest> ParseRoomRequest(QByteArrayView text)
{
    text = text.trimmed();
    RoomRequest request;
    // Splits at the last colon: "Lounge:12" gives base "Lounge" and number 12, "Lounge:" and
    // "Lounge:0" are refused, and a bare "Lounge" keeps number 0.
    const qsizetype colon = text.lastIndexOf(':');
    if (colon >= 0) {
        const QByteArrayView digits = text.sliced(colon + 1);
        if (!AllDigits(digits) || digits.size() > 4)
            return std::nullopt;
        request.number = digits.toInt();
        if (request.number < 1)
            return std::nullopt;
        text = text.first(colon);
    }
    if (text.isEmpty() || text.size() > MaxRoomBase || text != text.trimmed())
        return std::nullopt;
    if (!FieldSafe(text) || text.contains(':') || text.contains(','))
        return std::nullopt;
    request.base = text.toByteArray();
    return request;
}
