#pragma once
// Where the program and its per-user files live.
#include <QString>

namespace vela {

// Folder of the running executable, without a trailing "/".
QString programFolder();

// Where an installed folder of the program lives, with a trailing "/": the
// folder `name` beside the program when it exists, else the installed one at
// <program folder>/<installedParent>/<name> (installedParent relative, e.g.
// "../share/vela-pro-software") when that exists, else the one beside.
QString BesideOrInstalled(const QString &name, const QString &installedParent);

// The per-user roaming settings folder: $XDG_CONFIG_HOME, default ~/.config.
QString appDataFolder();

// Creates a folder and every missing parent. A path whose last component holds
// a dot is taken for a file name and only its folder is created. Reports
// nothing: a folder it could not create makes the following file write fail.
void EnsureFolder(const QString &path);

} // namespace vela
