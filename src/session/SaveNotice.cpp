/*
 * Logs every failed save but tells the user of a path only once, until a successful save of that
 * path removes it from the told set.
 */
#include "session/SaveNotice.h"

#include "common/Log.h"

#include <QDir>

bool SaveNotice::Note(bool ok, const QString& path)
{
    if (ok) {
        // A success lets the next failure of this path be told again.
        told_.remove(path);
        return true;
    }
    qCWarning(lcSession) << "not saved:" << path;
    if (told_.contains(path))
        return false;
    told_.insert(path);
    if (tell_) {
        tell_(QStringLiteral("VesperVovu could not save %1. Changes to it last only until the program ends; "
                             "check that the folder can be written to.")
                  .arg(QDir::toNativeSeparators(path)));
    }
    return false;
}
