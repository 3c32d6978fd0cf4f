#pragma once
// Where one client keeps its files: the program folder (data files, .dat files, Smileys/, cache/)
// and the configuration directory (bare-named INI files such as "vchat.ini" and "blend.ini").

#include <QString>

struct ProfilePaths {
    QString programDir;
    QString configDir;

    // "--profile DIR" gives DIR and DIR/config; otherwise the XDG data and config homes.
    static ProfilePaths ForProfile(const QString& dir);
    static ProfilePaths Default();

    QString ProgramFile(const QString& name) const { return programDir + u'/' + name; }
    QString ConfigFile(const QString& name) const { return configDir + u'/' + name; }
};
