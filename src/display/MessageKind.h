#pragma once
// The kinds of message a chat view shows; they pick the sender's prefix, the colours, the log and
// the notifications.

namespace MsgKind {
inline constexpr int Talk = 65;
inline constexpr int Emote = 67;
inline constexpr int PrivateMessage = 69;
inline constexpr int PmInMainView = 160;
inline constexpr int OwnPmEcho = 161;
inline constexpr int Plain = 163;
inline constexpr int Movement = 164;
} // namespace MsgKind
