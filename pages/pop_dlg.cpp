#include "pages/pop_dlg.h"

#include "device/program_device.h"
#include "pages/key_name.h"
#include "pages/messages.h"
#include "platform/dialogs.h"
#include "skin/skin_catalogue.h"
#include "skin/skinned_controls.h"
#include "skin/skin_words.h"
#include "ui/nex_accessible.h"
#include "ui/nex_button.h"
#include "ui/nex_static.h"

#include <QKeyEvent>
#include <QPainter>

using namespace vela;
using namespace vela::ui;

const int CPopDlg::kKinds[8] = {POP_LEFT_CLICK_WARN, POP_DELETE_MACRO, POP_SQAT_PROMPT,
                                POP_SQAT_COUNTDOWN,  POP_SQAT_DONE,    POP_RESET_WARN,
                                POP_UPDATE_WARN,     POP_ASSIGN_KEY};

namespace {
constexpr int kCountdownStart = 10;
constexpr int kCountdownPeriodMs = 1000;
constexpr int kCountdownEndMs = 500;

QImage Dimmed(const QImage &image)
{
    QImage out = image.convertToFormat(QImage::Format_RGB32);
    QPainter p(&out);
    p.fillRect(out.rect(), QColor(0, 0, 0, 150));
    return out;
}
} // namespace

CPopDlg::CPopDlg(int kind, QWidget *parent)
    : CNexImageDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), kind_(kind)
{
    setModal(true);
    setFocusPolicy(Qt::StrongFocus);
    build();
}

CPopDlg::~CPopDlg()
{
    DestroyWindow();
}

void CPopDlg::build()
{
    ok_ = new CNexButton(this, IDC_POP_OK);
    cancel_ = new CNexButton(this, IDC_POP_CANCEL);
    close_ = new CNexButton(this, IDC_POP_CLOSE);
    time_ = new CNexStatic(this, IDC_POP_TIME);
    image_ = new CNexStatic(this, IDC_POP_IMAGE);
    time_->hide();
    image_->hide();
    connect(ok_, &CNexButton::clicked, this, &CPopDlg::OnOK);
    connect(cancel_, &CNexButton::clicked, this, &CPopDlg::OnCancelButton);
    connect(close_, &CNexButton::clicked, this, &CPopDlg::OnCancelButton);

    const skin::Window *layout = skin::popUpWindow(kind_);
    if (!layout) {
        setFixedSize(404, 190);
        return;
    }
    SetBackground(SkinBackground(layout->backgroundSkinId));
    for (const skin::Control &c : layout->controls) {
        if (c.id == IDC_POP_OK)
            SkinButton(*ok_, c);
        else if (c.id == IDC_POP_CANCEL)
            SkinButton(*cancel_, c);
        else if (c.id == IDC_POP_CLOSE)
            SkinButton(*close_, c);
        else if (c.id == IDC_POP_TIME) {
            DescribeControl(*time_, c);
            time_->setGeometry(c.rect);
        } else if (c.id == IDC_POP_IMAGE) {
            DescribeControl(*image_, c);
            image_->setGeometry(c.rect);
        }
    }
    // A screen reader announces the pop-up by the words its art shows, and
    // Enter's button as the default one.
    const skin::PopUpWords words = skin::popUpWords(layout->id);
    setWindowTitle(words.title.toString());
    setAccessibleName(words.title.toString());
    setAccessibleDescription(words.message.toString());
    SetAccessibleDefault(ok_, true);
    SetTabChain({time_, ok_, cancel_, close_});

    switch (kind_) {
    case POP_SQAT_COUNTDOWN: {
        // The skin has no disabled sheet for this kind: a dimmed normal look
        // shows that the button waits for the countdown.
        const skin::Control &okControl = LayoutControl(skin::WindowId::SensorSQAT2, IDC_POP_OK);
        const QImage normal = skin::controlImage(okControl, 0);
        ok_->SetImages(normal, skin::controlImage(okControl, 1), skin::controlImage(okControl, 2),
                       Dimmed(normal));
        ok_->setEnabled(false);
        time_->SetCentre(true);
        time_->SetText(QString::number(kCountdownStart));
        time_->show();
        for (int frame = 0; frame < 3; ++frame)
            image_->AddImage(LoadSkinPicture(analysisFrameName(frame)));
        image_->SetImageIndex(0);
        image_->show();
        countdown_.setInterval(kCountdownPeriodMs);
        connect(&countdown_, &QTimer::timeout, this, &CPopDlg::CountdownTick);
        countdown_.start();
        break;
    }
    case POP_SQAT_DONE:
        cancel_->hide();
        break;
    case POP_ASSIGN_KEY: {
        time_->SetFontHeight(19); // 14 points
        time_->SetCentre(true);
        time_->SetText(QString());
        time_->show();
        // Nothing to confirm until a key has been captured.
        ok_->setEnabled(false);
        const skin::Control &okControl = LayoutControl(skin::WindowId::AssignKey, IDC_POP_OK);
        ok_->SetImages(skin::controlImage(okControl, 0), skin::controlImage(okControl, 1),
                       skin::controlImage(okControl, 2), skin::controlImage(okControl, 3));
        // The key field takes the focus; Space on it captures again.
        time_->setFocusPolicy(Qt::TabFocus);
        SetAccessibleRole(time_, QAccessible::Button);
        new CNexAnnouncer(this);
        dropKeysOf(this);
        hookInstalled_ = InstallKeyHook(this);
        if (!hookInstalled_)
            Dialogs().messageBox(parentWidget(), QStringLiteral("set hook failed."), kMessageCaption);
        time_->setFocus(Qt::OtherFocusReason);
        // Without a hook nothing could be captured: the keys stay the pop-up's.
        if (hookInstalled_)
            StartCapture();
        break;
    }
    default:
        break;
    }
}

void CPopDlg::dropKeysOf(QWidget *w)
{
    w->installEventFilter(this);
    for (QWidget *child : w->findChildren<QWidget *>())
        child->installEventFilter(this);
}

bool CPopDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (kind_ != POP_ASSIGN_KEY)
        return CNexImageDialog::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return CNexImageDialog::eventFilter(watched, event);
    // While capturing, typed keys never press the pop-up's buttons; the hook
    // has seen them already.
    if (capturing_)
        return true;
    // After a capture the keys work the pop-up; Space or Enter on the key
    // field captures again.
    if (type == QEvent::KeyPress && watched == time_) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (!key->isAutoRepeat() && (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return ||
                                     key->key() == Qt::Key_Enter)) {
            StartCapture();
            return true;
        }
    }
    return CNexImageDialog::eventFilter(watched, event);
}

void CPopDlg::StartCapture()
{
    if (!hookInstalled_)
        return;
    capturing_ = true;
    held_.clear();
    pressed_ = false;
    time_->setFocus(Qt::OtherFocusReason);
    Announce(this, QStringLiteral("Press the key to assign"));
}

void CPopDlg::endCapture()
{
    capturing_ = false;
    ok_->setFocus(Qt::TabFocusReason);
    Announce(this, KeyName(capturedKey_).trimmed() +
                       QStringLiteral(" captured. Enter assigns it, Escape cancels, Space on the key field "
                                      "captures another key."));
}

int CPopDlg::exec()
{
    const int result = CNexImageDialog::exec();
    DestroyWindow();
    return result == POP_RESULT_OK ? POP_RESULT_OK : POP_RESULT_CANCEL;
}

void CPopDlg::DestroyWindow()
{
    if (!hookInstalled_)
        return;
    hookInstalled_ = false;
    // A later hook (macro recording) has its own target; leave it alone.
    if (KeyHookTarget() == this || KeyHookTarget() == nullptr)
        RemoveKeyHook();
}

void CPopDlg::runNext(int kind)
{
    CPopDlg next(kind, this);
    next.SetDevice(device_);
    const int result = next.exec();
    done(result == POP_RESULT_OK ? POP_RESULT_OK : POP_RESULT_CANCEL);
}

void CPopDlg::OnOK()
{
    switch (kind_) {
    case POP_SQAT_PROMPT:
        ++startsAsked_;
        startAnalysis();
        return;
    case POP_SQAT_COUNTDOWN:
        if (!isVisible() || result() != 0)
            return; // already ended (Close during the 500 ms end)
        finishing_ = false;
        runNext(POP_SQAT_DONE);
        return;
    case POP_ASSIGN_KEY:
        if (capturedKey_ < 0)
            return;
        if (target_) {
            target_->ClearAccept();
            target_->AssignKey(KeyName(capturedKey_), kSingleKeyFunction, capturedKey_);
        }
        done(POP_RESULT_OK);
        return;
    default:
        done(POP_RESULT_OK);
        return;
    }
}

void CPopDlg::startAnalysis()
{
    if (starter_.running() || startsAsked_ == 0)
        return; // the one on its way takes the next press when it ends
    --startsAsked_;
    if (!device_) {
        analysisStarted(false);
        return;
    }
    // A fresh scan each time, so a mouse plugged in meanwhile is found. The
    // open waits for a command in progress (an Apply's, up to seconds) and
    // the start command for its answer: both on a worker, never here.
    starter_.run(
        this,
        [device = device_] {
            const bool found = device->open();
            if (found)
                device->startSurfaceAnalysis();
            else
                device->close();
            return found;
        },
        [this](bool found) { analysisStarted(found); });
}

void CPopDlg::analysisStarted(bool found)
{
    if (!found) {
        // Each press says so, also the ones made while this start was on its way.
        Dialogs().messageBox(this, kMouseNotFound, kMessageCaption);
        startAnalysis();
        if (starter_.running())
            return;
    }
    if (cancelAsked_) {
        done(POP_RESULT_CANCEL);
        return;
    }
    if (found) {
        startsAsked_ = 0;
        runNext(POP_SQAT_COUNTDOWN);
    }
}

void CPopDlg::OnCancelButton()
{
    if (kind_ == POP_ASSIGN_KEY && target_)
        target_->ClearAccept();
    countdown_.stop();
    endWithCancel();
}

void CPopDlg::endWithCancel()
{
    // A start on its way ends first: its answer may still have to be shown.
    if (starter_.running()) {
        cancelAsked_ = true;
        return;
    }
    done(POP_RESULT_CANCEL);
}

void CPopDlg::accept()
{
    // Enter acts as the OK button, so not while it is disabled: during the
    // countdown it would open the result before the mouse has measured. In
    // the key capture Enter is a key to capture until a capture ended.
    if (kind_ == POP_ASSIGN_KEY && capturing_)
        return;
    if (ok_->isEnabled())
        OnOK();
}

void CPopDlg::reject()
{
    if (kind_ == POP_ASSIGN_KEY) {
        if (!capturing_)
            OnCancelButton();
        return;
    }
    countdown_.stop();
    endWithCancel();
}

void CPopDlg::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        accept();
        return;
    case Qt::Key_Escape:
        reject();
        return;
    default:
        CNexImageDialog::keyPressEvent(e);
    }
}

void CPopDlg::CountdownTick()
{
    const int n = time_->GetText().toInt();
    if (n < 1) {
        ok_->setEnabled(true);
        countdown_.stop();
        return;
    }
    time_->SetText(QString::number(n - 1));
    frame_ = (11 - n) % 3;
    image_->SetImageIndex(frame_);
    if (n == 1 && !finishing_) {
        // Half a second on 0 before the result window; the event loop keeps running.
        finishing_ = true;
        QTimer::singleShot(kCountdownEndMs, this, &CPopDlg::OnOK);
    }
}

void CPopDlg::onKeyHookEvent(int vkCode, int flag)
{
    if (kind_ != POP_ASSIGN_KEY || !capturing_)
        return;
    const bool release = (flag & kKeyReleased) != 0;
    // A key held from before the capture (the Enter or Space that chose
    // "Single key assign...", or started this capture) is let go: not a key
    // of this capture.
    if (release && !pressed_)
        return;
    // Presses and releases both count: the last event's key wins, so Shift
    // released after A captures Shift.
    capturedKey_ = vkCode;
    time_->SetText(KeyName(vkCode));
    ok_->setEnabled(true);
    if (release) {
        held_.remove(vkCode);
    } else {
        held_.insert(vkCode);
        pressed_ = true;
    }
    // Every key pressed is up again: the capture ends, and the keys work the
    // pop-up once more (no trap).
    if (pressed_ && held_.isEmpty())
        endCapture();
}
