/*
 * Finds the program's own folder through /proc/self/exe, derives installed folders from it with
 * build-time relative paths, picks the per-user configuration folder, and creates folders and
 * files. EnsureFolder walks a path prefix by prefix, creating what is missing, and
 * WriteFileAtomically calls it before writing through QSaveFile, so the target is replaced only on
 * commit.
 */
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace vela {
namespace {

// lstat counts a dangling symlink as existing, so no folder is made in its place.
bool entryExists(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

void makeFolder(const QString &path)
{
    // Errors are ignored on purpose: an empty prefix or an existing file simply fails.
    ::mkdir(QFile::encodeName(path).constData(), 0777);
}

} // namespace

QString programFolder()
{
    char buf[PATH_MAX];
    // readlink does not terminate the buffer, so the returned length n is used instead.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return QDir::currentPath();
    QString exe = QFile::decodeName(QByteArray(buf, static_cast<int>(n)));
    int slash = exe.lastIndexOf(u'/');
    // A program at "/vela" has its slash at 0, giving "/" rather than an empty folder.
    return slash > 0 ? exe.left(slash) : QStringLiteral("/");
}

QString installedFolder(InstalledFolder which)
{
    const char *fromBin = "";
    switch (which) {
    case InstalledFolder::Data:
        fromBin = VELA_FROM_BIN_DATA;
        break;
    case InstalledFolder::PrivateLib:
        fromBin = VELA_FROM_BIN_PRIVATE_LIB;
        break;
    case InstalledFolder::Doc:
        fromBin = VELA_FROM_BIN_DOC;
        break;
    case InstalledFolder::Lib:
        fromBin = VELA_FROM_BIN_LIB;
        break;
    }
    // cleanPath folds the macro's relative steps, such as "..", into the program folder.
    return QDir::cleanPath(programFolder() + u'/' + QLatin1String(fromBin));
}

QString BesideOrInstalled(const QString &name, InstalledFolder parent)
{
    const QString beside = programFolder() + u'/' + name + u'/';
    if (QFileInfo(beside).isDir())
        return beside;
    const QString installed = installedFolder(parent) + u'/' + name + u'/';
    // When neither exists the folder beside the program is returned, though it is missing.
    return QFileInfo(installed).isDir() ? installed : beside;
}

QString appDataFolder()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative value is invalid by the XDG rules and is ignored.
    if (!config.isEmpty() && config.startsWith(u'/'))
        return config;
    return QDir::homePath() + QStringLiteral("/.config");
}

void EnsureFolder(const QString &input)
{
    if (input.isEmpty() || entryExists(input))
        return;
    QString path = input;
    int lastSlash = path.lastIndexOf(u'/');
    // For "/a/b/file.txt" the last dot follows the last slash, so path becomes "/a/b"; for "a.b/c"
    // it does not and the whole path is kept; "file.txt" becomes empty and nothing is created.
    if (path.lastIndexOf(u'.') > lastSlash)
        path = path.left(lastSlash < 0 ? 0 : lastSlash);
    // Parents are created first: for "/a/b" the empty prefix before the leading slash is skipped,
    // "/a" is made here and "/a/b" below.
    for (int i = path.indexOf(u'/'); i >= 0; i = path.indexOf(u'/', i + 1)) {
        QString prefix = path.left(i);
        if (!prefix.isEmpty() && !entryExists(prefix))
            makeFolder(prefix);
    }
    if (!path.isEmpty())
        makeFolder(path);
}

bool WriteFileAtomically(const QString &path, const QByteArray &bytes)
{
    EnsureFolder(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A short write cancels, leaving any previous file in place.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace vela
