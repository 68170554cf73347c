#pragma once
// Whole-file helpers for tests.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace vela::test {

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// An executable shell script at `path` that appends its first argument and a
// newline to the file `record`: a stand-in for a program the code under test starts.
inline bool writeRecordingScript(const QString &path, const QString &record)
{
    return writeFile(path, QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\n").arg(record).toUtf8())
           && QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
}

} // namespace vela::test
