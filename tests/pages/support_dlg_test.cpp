// The Support page: versions, web buttons, and when the firmware updater is
// started, with a recording updater in a temporary program folder.
#include "pages/pop_dlg.h"
#include "pages/support_dlg.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/files.h"
#include "tests/support/modal_answer.h"
#include "tests/support/qt_app.h"
#include "tests/support/qt_try.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "ui/nex_button.h"
#include "ui/nex_static.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <climits>

using namespace vela;
using vela::test::ModalAnswer;

namespace {

// Answers like the device session, a moment later on the UI thread.
class FakeFirmware final : public FirmwareQuery {
public:
    explicit FakeFirmware(int version) : version(version) {}
    // Counts each query and replies through a zero-delay timer bound to context. The reply
    // therefore arrives on a later turn of the event loop, and is not delivered if context is
    // destroyed first.
    void QueryFirmware(QObject *context, std::function<void(int)> reply) override
    {
        ++asked;
        QTimer::singleShot(0, context, [reply, v = version] { reply(v); });
    }
    int version;
    int asked = 0;
};

using vela::test::QuitRequestedWithin;

class Support : public ::testing::Test {
protected:
    // Each test gets a temporary directory with the updater folder already created. installUpdater
    // places a script there that appends each argument it is started with to calls, and calls()
    // reads that file back one line at a time.
    void SetUp() override
    {
        vela::test::EnsureApp();
        ASSERT_TRUE(QDir().mkpath(folder()));
    }
    QString folder() const { return dir.file("Vela PRO firmware update software"); }
    void writeIni(const QByteArray &text) { ASSERT_TRUE(vela::test::writeFile(folder() + "/Config.ini", text)); }
    // An updater that notes each argument it was started with.
    void installUpdater()
    {
        ASSERT_TRUE(vela::test::writeRecordingScript(folder() + "/Vela PRO firmware updater", folder() + "/calls"));
    }
    QStringList calls() const
    {
        return QString::fromLatin1(vela::test::readFile(folder() + "/calls")).split(u'\n', Qt::SkipEmptyParts);
    }
    std::unique_ptr<CSupportDlg> page(FirmwareQuery *firmware)
    {
        // The page is built over the given firmware query and the temporary folder, with the links
        // left empty, and is shown straight away.
        auto p = std::make_unique<CSupportDlg>(SupportServices{firmware, folder(), {}}, nullptr);
        p->show();
        return p;
    }

    vela::test::TempDir dir;
    vela::test::FakeDialogs dialogs;
};

TEST_F(Support, ShowsTheProgramVersionAndTheFirmwareOnceTheMouseAnswers)
{
    FakeFirmware mouse(105);
    auto p = page(&mouse);
    // The firmware number is shown divided by 100 with two decimals: 105 reads 1.05 and 112 reads
    // 1.12. -1 shows -.--, the same as before any answer.
    EXPECT_EQ(p->softVersion()->GetText(), "1.00");
    EXPECT_EQ(p->firmVersion()->GetText(), "-.--") << "until the answer comes";
    VELA_TRY_COMPARE(p->firmVersion()->GetText(), QString("1.05"));
    EXPECT_EQ(p->firmVersion()->geometry(), QRect(500, 310, 28, 10));
    EXPECT_EQ(p->button(IDC_SUPPORT_FIRMWARE)->geometry(), QRect(559, 304, 116, 23));
    p->SetFirmwareVersion(112);
    EXPECT_EQ(p->firmVersion()->GetText(), "1.12");
    p->SetFirmwareVersion(-1);
    EXPECT_EQ(p->firmVersion()->GetText(), "-.--");

    FakeFirmware none(-1);
    auto without = page(&none);
    QTest::qWait(20);
    EXPECT_EQ(without->firmVersion()->GetText(), "-.--");
}

TEST_F(Support, StartupPromptAndCheckFirmwareFollowTheVersions)
{
    const struct {
        int firmware;
        const char *ini; // nullptr: no Config.ini
        bool prompt;
        const char *check;
    } cases[] = {
        {100, "[Firmware]\nVersion=112\n", true, "1"},
        {100, "[Firmware]\nVersion=100\n", false, "2"}, // not below the updater's
        {105, "[Firmware]\nVersion=112\n", false, "2"}, // 1.05 is not below 1.01
        {100, nullptr, true, "1"},                       // 1000 when the file is missing
        {100, "[Firmware]\nVersion=1.12\n", false, "2"}, // reads 1
    };
    // When the updater version is above the mouse's firmware, the startup warning appears and OK
    // starts the updater with 1. Otherwise nothing is started at startup. The Check Firmware
    // button then starts it with 1 or 2 under the same rule.
    installUpdater();
    for (const auto &c : cases) {
        const std::string what = std::to_string(c.firmware) + " / " + (c.ini ? c.ini : "no file");
        // The call record and the ini from the previous row are removed, so each row starts from
        // an empty call list.
        QFile::remove(folder() + "/calls");
        QFile::remove(folder() + "/Config.ini");
        if (c.ini)
            writeIni(c.ini);
        FakeFirmware mouse(c.firmware);
        int kind = 0;
        // ok answers any pop-up and records its kind, so a prompt that should not have opened
        // shows up through acted().
        ModalAnswer<CPopDlg> ok([&](CPopDlg *d) {
            kind = d->kind();
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
        });
        auto p = page(&mouse);
        if (c.prompt) {
            VELA_TRY_VERIFY(ok.acted());
            EXPECT_EQ(kind, POP_UPDATE_WARN) << what;
            VELA_TRY_COMPARE(calls(), QStringList{"1"});
            EXPECT_FALSE(QuitRequestedWithin(100)) << what << ": OK keeps the program running";
        } else {
            QTest::qWait(50);
            EXPECT_FALSE(ok.acted()) << what;
            EXPECT_TRUE(calls().isEmpty()) << what;
        }
        const QStringList before = calls();
        QTest::mouseClick(p->button(IDC_SUPPORT_FIRMWARE), Qt::LeftButton);
        VELA_TRY_COMPARE(calls(), before + QStringList{c.check});
        EXPECT_TRUE(dialogs.messages().isEmpty()) << what;
    }
}

TEST_F(Support, RefusingTheRequiredUpdateEndsTheProgram)
{
    installUpdater();
    FakeFirmware mouse(100);
    // Cancel on the required-update warning must make the program ask to quit, and the updater is
    // never started.
    ModalAnswer<CPopDlg> cancel([](CPopDlg *d) { QTest::mouseClick(d->cancelButton(), Qt::LeftButton); });
    auto p = page(&mouse);
    EXPECT_TRUE(QuitRequestedWithin(3000));
    EXPECT_TRUE(cancel.acted());
    EXPECT_TRUE(calls().isEmpty());
}

TEST_F(Support, CheckFirmwareWithoutAMouseDoesNothing)
{
    installUpdater();
    // With firmware -1, the button queries the mouse again but starts nothing and shows no
    // message.
    FakeFirmware none(-1);
    auto p = page(&none);
    QTest::mouseClick(p->button(IDC_SUPPORT_FIRMWARE), Qt::LeftButton);
    QTest::qWait(100);
    EXPECT_EQ(none.asked, 2) << "asked at start and on the click";
    EXPECT_TRUE(calls().isEmpty());
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

// Once silent: the user confirmed an update and nothing happened.
TEST_F(Support, AnUpdaterThatCannotBeStartedIsReported)
{
    // No updater is installed here. Confirming the startup prompt therefore reports
    // kUpdaterMissing with the program path, and the Check Firmware button reports the same text
    // again.
    FakeFirmware mouse(100);
    ModalAnswer<CPopDlg> ok([](CPopDlg *d) { QTest::mouseClick(d->okButton(), Qt::LeftButton); });
    auto p = page(&mouse);
    VELA_TRY_COMPARE(dialogs.messages().size(), 1);
    const QString program = folder() + "/Vela PRO firmware updater";
    EXPECT_EQ(dialogs.messages()[0], "KESTRA|" + kUpdaterMissing.arg(program));
    QTest::mouseClick(p->button(IDC_SUPPORT_FIRMWARE), Qt::LeftButton);
    VELA_TRY_COMPARE(dialogs.messages().size(), 2);
    EXPECT_EQ(dialogs.messages()[1], dialogs.messages()[0]);
}

TEST_F(Support, UpdaterVersionIsReadAsTheSystemsIniReaderAndAtoiWould)
{
    const struct {
        QByteArray text;
        int version;
    } cases[] = {
        {"[Firmware]\nVersion=112\n", 112},
        {"[firmware]\r\nVERSION = 0110 \r\n", 110},
        {"[Firmware]\nVersion=\"1.12\"\n", 1},
        {"[Firmware]\nVersion=  -7abc\n", -7},
        {"[Firmware]\nVersion=+15\n", 15},
        {"[Firmware]\nVersion=v105\n", 0},
        {"[Firmware]\nVersion=\n", 0},
        {"[Firmware]\nVersion=99999999999999999999\n", INT_MAX},
        {"[Other]\nVersion=112\n", 1000},
        {"[Firmware]\n; Version=112\nBuild=3\n", 1000},
        {"[Other]\nVersion=5\n[Firmware]\nVersion=112\n", 112},
        {QByteArray("garbage\0\xff\xfe", 10), 1000},
    };
    // Section and key names match whatever their case, and spaces around the value are ignored.
    // The value is read up to its first non-digit after an optional sign, so 0110 is 110 and v105
    // is 0, and an overlong number gives INT_MAX. A missing section or key gives 1000, and the
    // Firmware section counts even when it comes after another.
    for (const auto &c : cases) {
        writeIni(c.text);
        EXPECT_EQ(ReadUpdaterVersion(folder() + "/Config.ini"), c.version) << c.text.toStdString();
    }
    // Saved on Windows as UTF-16 with its byte-order mark.
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    // A UTF-16LE file with a byte-order mark must read the same as an 8-bit one. A file that does
    // not exist reads as 1000.
    writeIni(utf16(QStringLiteral("[Firmware]\r\nVersion=104\r\n")));
    EXPECT_EQ(ReadUpdaterVersion(folder() + "/Config.ini"), 104);
    EXPECT_EQ(ReadUpdaterVersion(dir.file("nowhere/Config.ini")), 1000);
}

TEST_F(Support, WebButtonsOpenTheirAddressesWithoutWaiting)
{
    const QString record = dir.file("opened");
    const QString opener = dir.file("opener");
    ASSERT_TRUE(vela::test::writeRecordingScript(opener, record));
    // VELA_OPEN_COMMAND points link opening at a recording script, so each click appends its
    // address to record.
    vela::test::ScopedEnv env("VELA_OPEN_COMMAND", opener.toUtf8());

    // No firmware query is given, and only two links. The empty third link makes FAQ fall back to
    // the default.
    CSupportDlg p({nullptr, folder(), {"https://a.example/help", "https://a.example/get", {}}}, nullptr);
    p.show();
    for (int id : {IDC_SUPPORT_ONLINE, IDC_SUPPORT_UPDATES, IDC_SUPPORT_FAQ})
        QTest::mouseClick(p.button(id), Qt::LeftButton);
    auto opened = [&] { return QString::fromUtf8(vela::test::readFile(record)).split(u'\n', Qt::SkipEmptyParts); };
    VELA_TRY_COMPARE(opened().size(), 3);
    // Started one after the other, so they may finish in any order.
    QStringList got = opened();
    got.sort();
    // After sorting, the default FAQ link comes first, because its file: scheme sorts before
    // https.
    EXPECT_EQ(got[0], DefaultSupportLinks().faq);
    EXPECT_EQ(got[1], "https://a.example/get");
    EXPECT_EQ(got[2], "https://a.example/help");
}

TEST(SupportLinks, DefaultToTheBundledHelpPages)
{
    const SupportLinks links = DefaultSupportLinks();
    // Each default link must be a file URL ending in its page under the documentation folder.
    for (const auto &[link, page] : {std::pair{links.support, "/support.html"}, std::pair{links.downloads, "/downloads.html"},
                                     std::pair{links.faq, "/faq.html"}}) {
        EXPECT_TRUE(link.startsWith("file:///")) << link.toStdString();
        EXPECT_TRUE(link.endsWith(QLatin1String("/share/doc/vela-pro-software") + page)) << link.toStdString();
    }
}

} // namespace
