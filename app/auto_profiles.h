#pragma once
// Automatic profiles in the running program: scans the user's processes
// every 2 s while a rule exists, decides with AutoSwitch and has the device
// session carry out each step on its worker. The window shows the slot that
// became active (slotShown) and tells what the user chose. UI thread.
#include "platform/pointer_settings.h"
#include "platform/process_scan.h"
#include "profile/auto_switch.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <utility>

class DeviceSession;
class QFileSystemWatcher;

// The scan's period; a game that starts is seen within it.
constexpr int kAutoScanMs = 2000;

class AutoProfiles : public QObject {
    Q_OBJECT
public:
    struct Services {
        QString rulesPath;
        DeviceSession *session = nullptr;  // null: no mouse
        vela::PointerSystem *pointers = nullptr; // the desktop's pointer settings; not owned
        // Which slots may take rules (bit k: slot k enabled), and the pointer
        // settings of a slot, both read from the live records.
        std::function<unsigned()> enabledSlots;
        std::function<vela::PointerValues(int slot)> pointerValues;
        std::string procRoot = "/proc";
    };
    explicit AutoProfiles(Services services, QObject *parent = nullptr);
    ~AutoProfiles() override;

    // Reads the rules file and starts or stops the scan; the file's problem,
    // if any, is returned (one sentence) and also said on standard error.
    QString Load();
    const AutoRules &rules() const { return rules_; }
    // Saves the rules (atomically) and starts or stops the scan; false when
    // the file could not be written (the rules in use stay as they were).
    bool SetRules(const AutoRules &rules);

    // No more scans or steps (the window is going away).
    void Stop();

    // One scan and its step now (the timer's tick).
    void ScanNow();
    // The mouse told its active slot (start, arrival).
    void MouseReported(int slot);
    // The user made a slot current or active in the window.
    void UserChose(int slot);

    // The names the user's processes answer to now, newest process first,
    // each once (the dialog's "Add" list).
    QStringList RunningProgramNames();

    const AutoSwitch &state() const { return state_; }
    const QTimer &timer() const { return timer_; }
    int stepsRunning() const { return stepsRunning_; }

signals:
    // A step made this slot the mouse's active one: the window shows it.
    void slotShown(int slot);
    // A step finished (tests wait for it).
    void stepDone();

private:
    void follow(const AutoStep &step);
    void updateTimer();
    void watchFile();

    Services services_;
    AutoRules rules_;
    AutoSwitch state_;
    vela::ProcessScanner scanner_;
    QTimer timer_;
    QFileSystemWatcher *watcher_ = nullptr;
    std::pair<qint64, qint64> fileStamp_{-1, -1};
    int stepsRunning_ = 0;
    bool stopped_ = false;
};
