#pragma once
// Where the program and its per-user files live.
#include <QByteArray>
#include <QString>

namespace vela {

// Folder of the running executable, without a trailing "/".
QString programFolder();

// The folders of an installation, seen from the program's own folder
// (<prefix>/bin): Data <prefix>/share/vela-pro-software, PrivateLib
// <prefix>/lib/vela-pro-software, Doc <prefix>/share/doc/vela-pro-software,
// Lib the library folder (<prefix>/lib/<multiarch>), as the build's install
// rules lay them out. A clean path without a trailing "/".
enum class InstalledFolder { Data, PrivateLib, Doc, Lib };
QString installedFolder(InstalledFolder which);

// Where an installed folder of the program lives, with a trailing "/": the
// folder `name` beside the program when it exists, else the installed one at
// installedFolder(parent)/<name> when that exists, else the one beside.
QString BesideOrInstalled(const QString &name, InstalledFolder parent);

// The per-user roaming settings folder: $XDG_CONFIG_HOME, default ~/.config.
QString appDataFolder();

// Creates a folder and every missing parent. A path whose last component holds
// a dot is taken for a file name and only its folder is created. Reports
// nothing: a folder it could not create makes the following file write fail.
void EnsureFolder(const QString &path);

// Writes a whole file atomically (a temporary file in the same folder,
// renamed over the old one), creating missing folders. False when it could
// not be written; the previous file, if any, is then intact.
bool WriteFileAtomically(const QString &path, const QByteArray &bytes);

} // namespace vela
