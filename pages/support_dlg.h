#pragma once
// CSupportDlg: the Support page. It shows the program's version and the
// mouse's firmware version, opens the three support pages in the browser and
// starts the separate firmware updater when the firmware is too old. UI
// thread only.
#include "pages/profile_page.h"

#include <QString>

#include <functional>

namespace vela::ui {
class CNexButton;
class CNexStatic;
}

// Control ids of the Support page.
constexpr int IDC_SUPPORT_ONLINE = 1071;
constexpr int IDC_SUPPORT_UPDATES = 1072;
constexpr int IDC_SUPPORT_FIRMWARE = 1073;
constexpr int IDC_SUPPORT_FAQ = 1086;
constexpr int IDC_SOFT_VERSION = 1081;
constexpr int IDC_FIRM_VERSION = 1082;

// What the page asks of the mouse. The answer comes later, on the UI thread,
// so the page never waits for the mouse.
class FirmwareQuery {
public:
    virtual ~FirmwareQuery() = default;
    // Ensure open, then reply(version) with the firmware version (105 for
    // 1.05), or reply(-1) when the mouse cannot be opened. reply runs on the
    // UI thread, and not at all once `context` is gone.
    virtual void QueryFirmware(QObject *context, std::function<void(int)> reply) = 0;
};

// The addresses of the three web buttons.
struct SupportLinks {
    QString support;   // "Online Support"
    QString downloads; // "Check Updates": software and manuals
    QString faq;       // "FAQ"
};

// The addresses the program was configured with (VELA_SUPPORT_URL,
// VELA_DOWNLOADS_URL, VELA_FAQ_URL at build time); each one left empty is
// the bundled help page of that name as a local file URL, so it works
// offline: installedFolder(InstalledFolder::Doc)/<page>.html.
SupportLinks DefaultSupportLinks();

// The updater's folder, with a trailing "/": the program's folder + "/Vela
// PRO firmware update software/", or, when that folder is missing, the
// installed one in installedFolder(InstalledFolder::PrivateLib).
QString UpdaterFolder();
inline const QString kUpdaterIni = QStringLiteral("Config.ini");
inline const QString kUpdaterProgram = QStringLiteral("Vela PRO firmware updater");

// The firmware version the updater carries, in hundredths: [Firmware]
// Version of the INI file (section and key in any case, at most 259
// characters), read as a signed decimal number up to the first character that
// is not a digit, so "1.12" reads 1. 1000 when the file, the section or the
// key is missing.
int ReadUpdaterVersion(const QString &iniPath);
// Firmware older than 1.01 that the updater can replace must be updated.
constexpr bool UpdateRequired(int firmware, int updater)
{
    return firmware < 101 && firmware < updater;
}

struct SupportServices {
    FirmwareQuery *firmware = nullptr; // not owned; null: no mouse ("-.--", no checks)
    QString updaterFolder;             // empty: UpdaterFolder()
    SupportLinks links;                // empty addresses: DefaultSupportLinks()'s
};

// Shown when the updater cannot be started.
inline const QString kUpdaterMissing =
    QStringLiteral("The firmware updater could not be started. Reinstall Vela PRO Software, "
                   "then choose \"Check Firmware\" on the Support page.\n%1");

class CSupportDlg : public CProfilePageDlg {
    Q_OBJECT
public:
    // Builds the page and asks for the firmware version; when the mouse
    // answers, the label shows it and the start-up check runs.
    CSupportDlg(SupportServices services, QWidget *parent);

    // Firmware label: version / 100 with two decimals, or "-.--" when negative.
    void SetFirmwareVersion(int version);
    // Asks to update firmware that must be updated; ending the prompt other
    // than with OK quits the program.
    void StartupCheck(int firmware);
    // "Check Firmware": starts the updater with "1" when an update is
    // required, else with "2"; nothing without a mouse.
    void OnCheckFirmware();

    vela::ui::CNexButton *button(int id) const;
    vela::ui::CNexStatic *softVersion() const { return soft_; }
    vela::ui::CNexStatic *firmVersion() const { return firm_; }

private:
    vela::ui::CNexStatic *makeLabel(int id, const QString &text);
    int updaterVersion() const;
    // Starts the updater with `argument` without waiting; says so when it cannot.
    void startUpdater(const QString &argument);

    SupportServices services_;
    vela::ui::CNexButton *online_ = nullptr, *updates_ = nullptr, *firmware_ = nullptr, *faq_ = nullptr;
    vela::ui::CNexStatic *soft_ = nullptr, *firm_ = nullptr;
};
