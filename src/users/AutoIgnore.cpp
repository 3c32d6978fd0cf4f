/*
 * Keeps a fixed-length window of the latest checked lines (sender and time) shared by every
 * sender. ApplySettings reads the three settings straight from vchat.ini and rebuilds the window
 * empty. Each CheckAutoIgnore call shifts the window by one line. A sender is ignored once every
 * slot holds that sender within the time limit.
 */
#include "users/AutoIgnore.h"

#include "display/DisplayPipeline.h"
#include "session/ProfilePaths.h"
#include "storage/IniFile.h"
#include "users/RoomUserList.h"

#include <algorithm>

AutoIgnore::AutoIgnore(const ProfilePaths& paths, RoomUserList& users) : paths_(paths), users_(users)
{ }

void AutoIgnore::ApplySettings()
{
    const QString file = paths_.ConfigFile(QStringLiteral("vchat.ini"));
    const auto read = [&file](const SettingKey& s, bool* ok) {
        return ReadIniValue(s.section, s.key, s.def.toByteArray(), file).trimmed().toInt(ok);
    };
    bool ok = false;
    on_ = read(Setting::AutoIgnore, &ok) == 1;
    // A missing or non-numeric count falls back to the setting's default before clamping.
    int lines = read(Setting::LineRepeat, &ok);
    if (!ok)
        lines = Setting::LineRepeat.def.toInt();
    // Fewer than two lines would ignore everyone at their first line; a huge count would only
    // cost memory.
    lines = std::clamp(lines, kMinLines, kMaxLines);
    // "Any" (or anything else that is no number) means no time limit, as does 0.
    timeoutSeconds_ = std::max(read(Setting::AutoIgnoreTimeout, &ok), 0);
    if (!ok)
        timeoutSeconds_ = 0;
    // The window length is the line count. With 3, a sender must fill three consecutive lines.
    window_ = QList<Line>(lines);
}

void AutoIgnore::Empty()
{
    std::fill(window_.begin(), window_.end(), Line{});
}

// Already ignored senders return true without entering the window, and never-ignored senders
// return false. Empty slots never equal a non-empty alias, so nobody triggers before the window
// has filled.
bool AutoIgnore::CheckAutoIgnore(const QByteArray& alias)
{
    if (alias.isEmpty() || users_.IsOwnAlias(alias) || !on_ || window_.isEmpty())
        return false;
    switch (users_.Ignore().Value(alias)) {
    case UserIgnore::kIgnored:
        return true;
    case UserIgnore::kNeverIgnored:
        return false;
    default:
        break;
    }
    window_.removeFirst();
    window_.append(Line{alias, users_.Now()});
    const bool oneSender =
        std::all_of(window_.cbegin(), window_.cend(), [&alias](const Line& l) { return l.name == alias; });
    if (!oneSender)
        return false;
    // Example: with a 10-second limit, lines at 1000 ms and 12000 ms span 11000 ms, which is more
    // than 10000, so the sender is not ignored.
    if (timeoutSeconds_ > 0 && window_.back().at - window_.front().at > qint64(timeoutSeconds_) * 1000)
        return false;
    // Only a present room user is ignored and has the window emptied. Others still get the notice,
    // and their line is dropped.
    if (users_.IsRoomUser(alias)) {
        users_.SetIgnore(alias, true);
        Empty();
    }
    users_.Display().PrintTextString(alias + " autoignored", Rgb(255, 0, 0));
    return true;
}
