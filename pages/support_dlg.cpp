/*
 * Builds the Support page from the skin layout and wires its four buttons: three open web or
 * bundled help addresses, and the firmware button asks the mouse for its version and starts the
 * separate updater program. The constructor fills in any service field the caller left empty,
 * creates the controls, then asks the mouse for its firmware version. When the answer arrives on
 * the UI thread it updates the label and runs the start-up check. That check compares the firmware
 * with the version read from the updater's Config.ini and may prompt, launch the updater or quit.
 */
#include "pages/support_dlg.h"

#include "pages/messages.h"
#include "pages/pop_dlg.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/window_ops.h"
#include "skin/skin_catalogue.h"
#include "skin/skinned_controls.h"
#include "ui/nex_accessible.h"
#include "ui/nex_button.h"
#include "ui/nex_edit.h"
#include "ui/nex_static.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringDecoder>
#include <QUrl>

using namespace vela;
using namespace vela::ui;
using skin::WindowId;

#ifndef VELA_SUPPORT_URL
// An empty address here makes LinkOrHelpPage fall back to the bundled help page of that name.
#define VELA_SUPPORT_URL ""
#endif
#ifndef VELA_DOWNLOADS_URL
#define VELA_DOWNLOADS_URL ""
#endif
#ifndef VELA_FAQ_URL
#define VELA_FAQ_URL ""
#endif

namespace {

const QString kUpdaterFolderName = QStringLiteral("Vela PRO firmware update software");
// Returned when the INI cannot be opened or lacks the key; with UpdateRequired it means any
// firmware below 101 is replaceable, e.g. 100 < 101 and 100 < 1000.
constexpr int kDefaultUpdaterVersion = 1000;
// What the system's INI reader hands back at most (a 260-character buffer).
constexpr int kMaxIniValue = 259;
// An INI file is a few lines; anything past this is not read.
constexpr qint64 kMaxIniBytes = 64 * 1024;

// Returns the configured address unchanged when it is not empty; otherwise a file URL for
// <page>.html in the installed documentation folder, e.g. "faq" gives the URL of .../faq.html.
QString LinkOrHelpPage(const char *configured, const char *page)
{
    const QString link = QString::fromUtf8(configured);
    if (!link.isEmpty())
        return link;
    const QString file =
        installedFolder(InstalledFolder::Doc) + u'/' + QLatin1String(page) + QStringLiteral(".html");
    return QUrl::fromLocalFile(file).toString();
}

// The value of `key` in `section` of an INI text, as the system's INI reader
// gives it: names in any case, blanks around the value and one pair of
// enclosing quotes removed. False when the section or key is missing.
bool IniValue(const QString &text, QStringView section, QStringView key, QString &value)
{
    bool inSection = false;
    // Lines are split on '\n' only; the trim that follows also strips the '\r' of CRLF endings.
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype end = line.indexOf(u']');
            // A header without a closing bracket ends the current section, so keys after it are
            // not matched.
            inSection = end > 0 && line.mid(1, end - 1).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // The first matching key in any matching section wins; later duplicates are never reached.
        if (!inSection || equals < 0 || line.left(equals).trimmed().compare(key, Qt::CaseInsensitive) != 0)
            continue;
        QStringView v = line.mid(equals + 1).trimmed();
        // Quotes are removed only when both ends carry the same mark: "1.05" in double quotes
        // becomes 1.05, but a double quote closed by a single one is kept as written.
        if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
            v = v.mid(1, v.size() - 2);
        // The length limit applies after unquoting and trimming.
        value = v.left(kMaxIniValue).toString();
        return true;
    }
    return false;
}

} // namespace

SupportLinks DefaultSupportLinks()
{
    return {LinkOrHelpPage(VELA_SUPPORT_URL, "support"), LinkOrHelpPage(VELA_DOWNLOADS_URL, "downloads"),
            LinkOrHelpPage(VELA_FAQ_URL, "faq")};
}

QString UpdaterFolder()
{
    return BesideOrInstalled(kUpdaterFolderName, InstalledFolder::PrivateLib);
}

int ReadUpdaterVersion(const QString &iniPath)
{
    QFile file(iniPath);
    if (!file.open(QIODevice::ReadOnly))
        return kDefaultUpdaterVersion;
    // Only the first kMaxIniBytes are read; a key past that point counts as missing and yields the
    // default.
    const QByteArray bytes = file.read(kMaxIniBytes);
    // An INI file written on Windows may be UTF-16 with a byte-order mark.
    QStringDecoder decode(QStringDecoder::encodingForData(bytes).value_or(QStringConverter::Utf8));
    // Without a byte-order mark the bytes are decoded as UTF-8.
    const QString text = decode(bytes);
    QString value;
    if (!IniValue(text, u"Firmware", u"Version", value))
        return kDefaultUpdaterVersion;
    return LeadingDecimal(value);
}

CSupportDlg::CSupportDlg(SupportServices services, QWidget *parent)
    : CProfilePageDlg(WindowId::Support, parent), services_(std::move(services))
{
    // A caller's folder gets a trailing slash so kUpdaterIni and kUpdaterProgram can be appended
    // directly, as they are to UpdaterFolder().
    if (services_.updaterFolder.isEmpty())
        services_.updaterFolder = UpdaterFolder();
    else if (!services_.updaterFolder.endsWith(u'/'))
        services_.updaterFolder += u'/';
    const SupportLinks defaults = DefaultSupportLinks();
    // Each link the caller left empty takes the matching default; non-empty ones are kept.
    for (auto [link, fallback] : {std::pair{&services_.links.support, &defaults.support},
                                  std::pair{&services_.links.downloads, &defaults.downloads},
                                  std::pair{&services_.links.faq, &defaults.faq}})
        if (link->isEmpty())
            *link = *fallback;

    online_ = MakeSkinnedButton<CNexButton>(this, WindowId::Support, IDC_SUPPORT_ONLINE);
    updates_ = MakeSkinnedButton<CNexButton>(this, WindowId::Support, IDC_SUPPORT_UPDATES);
    firmware_ = MakeSkinnedButton<CNexButton>(this, WindowId::Support, IDC_SUPPORT_FIRMWARE);
    faq_ = MakeSkinnedButton<CNexButton>(this, WindowId::Support, IDC_SUPPORT_FAQ);
    // Reading order, top to bottom.
    SetTabChain({faq_, online_, firmware_, updates_});
    // The link opener asks the desktop on its own, so the page never waits for the browser.
    connect(online_, &CNexButton::clicked, this, [this] { OpenLink(services_.links.support); });
    connect(updates_, &CNexButton::clicked, this, [this] { OpenLink(services_.links.downloads); });
    connect(faq_, &CNexButton::clicked, this, [this] { OpenLink(services_.links.faq); });
    // Unlike the other three buttons, this one needs the mouse rather than an address.
    connect(firmware_, &CNexButton::clicked, this, &CSupportDlg::OnCheckFirmware);

    // The software label shows fixed text; the firmware label shows "-.--" until the mouse
    // answers.
    soft_ = makeLabel(IDC_SOFT_VERSION, QStringLiteral("1.00"));
    firm_ = makeLabel(IDC_FIRM_VERSION, QStringLiteral("-.--"));

    // Without a FirmwareQuery the firmware label keeps "-.--" and no start-up check runs.
    if (services_.firmware)
        services_.firmware->QueryFirmware(this, [this](int version) {
            SetFirmwareVersion(version);
            // -1 means the mouse could not be opened, so only a real version is checked.
            if (version >= 0)
                StartupCheck(version);
        });
}

CNexStatic *CSupportDlg::makeLabel(int id, const QString &text)
{
    const skin::Control &control = LayoutControl(WindowId::Support, id);
    auto *label = new CNexStatic(this, id);
    DescribeControl(*label, control);
    label->setGeometry(control.rect);
    label->SetBackground(skin::controlImage(control, 0));
    label->SetFontHeight(13);
    label->SetText(text);
    return label;
}

CNexButton *CSupportDlg::button(int id) const
{
    switch (id) {
    case IDC_SUPPORT_ONLINE: return online_;
    case IDC_SUPPORT_UPDATES: return updates_;
    case IDC_SUPPORT_FIRMWARE: return firmware_;
    case IDC_SUPPORT_FAQ: return faq_;
    // Ids that are not one of the four buttons give null.
    default: return nullptr;
    }
}

void CSupportDlg::SetFirmwareVersion(int version)
{
    // e.g. 105 shows as "1.05" and 100 as "1.00".
    firm_->SetText(version < 0 ? QStringLiteral("-.--") : QString::asprintf("%.2f", version / 100.0));
}

int CSupportDlg::updaterVersion() const
{
    // Read again on every call, so a replaced Config.ini is seen at the next check.
    return ReadUpdaterVersion(services_.updaterFolder + kUpdaterIni);
}

void CSupportDlg::StartupCheck(int firmware)
{
    // e.g. firmware 100 with updater 105: 100 < 101 and 100 < 105, so the prompt appears; firmware
    // 101 or above never prompts.
    if (!UpdateRequired(firmware, updaterVersion()))
        return;
    CPopDlg prompt(POP_UPDATE_WARN, this);
    // "1" is the same argument OnCheckFirmware passes when an update is required.
    if (prompt.exec() == POP_RESULT_OK)
        startUpdater(QStringLiteral("1"));
    else
        RequestQuit();
}

void CSupportDlg::OnCheckFirmware()
{
    if (!services_.firmware)
        return;
    services_.firmware->QueryFirmware(this, [this](int version) {
        // When the mouse cannot be opened, the button does nothing rather than start the updater.
        if (version < 0)
            return;
        startUpdater(UpdateRequired(version, updaterVersion()) ? QStringLiteral("1") : QStringLiteral("2"));
    });
}

void CSupportDlg::startUpdater(const QString &argument)
{
    // Both parts end up in kUpdaterMissing when the start fails.
    const QString program = services_.updaterFolder + kUpdaterProgram;
    // Detached: the updater runs on its own and nobody waits for it.
    if (!QProcess::startDetached(program, {argument}))
        Dialogs().messageBox(this, kUpdaterMissing.arg(QDir::toNativeSeparators(program)), kMessageCaption);
}
