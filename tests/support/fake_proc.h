#pragma once
// A folder laid out like /proc for the process scanner: one folder per
// process with "status" (its real user), "stat" (its start time), "cmdline"
// and the "exe" link, which may point anywhere (it is only read as a link).
#include <QDir>
#include <QFile>
#include <QString>

#include <string>
#include <vector>

#include <unistd.h>

namespace vela::test {

class FakeProc {
public:
    explicit FakeProc(QString root) : root_(std::move(root)) { QDir().mkpath(root_); }

    const QString &root() const { return root_; }
    std::string rootPath() const { return root_.toStdString(); }

    // A process: executable link target (empty: none, as for a kernel
    // thread), arguments (argv[0] first), start time in ticks, real user.
    void add(int pid, const std::string &exe, const std::vector<std::string> &argv, unsigned long long start = 100,
             uid_t uid = ::getuid()) const
    {
        const QString dir = folder(pid);
        QDir().mkpath(dir);
        write(dir + "/status", "Name:\tx\nUmask:\t0022\nState:\tS (sleeping)\nUid:\t" + std::to_string(uid) + "\t" +
                                   std::to_string(uid) + "\t" + std::to_string(uid) + "\t" + std::to_string(uid) + "\n");
        // The command name may hold spaces and parentheses: the scanner counts from the last ')'.
        std::string stat = std::to_string(pid) + " (a (b) c) S 1 " + std::to_string(pid);
        for (int field = 6; field < 22; ++field)
            stat += " 0";
        stat += " " + std::to_string(start) + " 1000 200\n";
        write(dir + "/stat", stat);
        setCommand(pid, argv);
        setExe(pid, exe);
    }
    void setCommand(int pid, const std::vector<std::string> &argv) const
    {
        std::string cmdline;
        for (const std::string &a : argv)
            cmdline += a + '\0';
        write(folder(pid) + "/cmdline", cmdline);
    }
    void setExe(int pid, const std::string &exe) const
    {
        const QString link = folder(pid) + "/exe";
        QFile::remove(link);
        if (!exe.empty())
            QFile::link(QString::fromStdString(exe), link);
    }
    void remove(int pid) const { QDir(folder(pid)).removeRecursively(); }
    QString folder(int pid) const { return root_ + '/' + QString::number(pid); }

private:
    static void write(const QString &path, const std::string &bytes)
    {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(bytes.data(), qint64(bytes.size()));
    }
    QString root_;
};

} // namespace vela::test
