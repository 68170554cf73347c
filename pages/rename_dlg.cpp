/*
 * Shows a skinned modal dialog for renaming a profile slot: the background, the OK, Cancel and
 * Close buttons and one edit all come from the Rename layout. A single-shot timer, armed whenever
 * the edit's text changes, trims the edit on its tick. OK, Enter or accept() stores the edit's
 * text, cut to the name limit, then closes with Accepted; Cancel and Close reject.
 */
#include "pages/rename_dlg.h"

#include "skin/skin_catalogue.h"
#include "skin/skinned_controls.h"
#include "ui/nex_button.h"
#include "ui/nex_edit.h"

#include <QKeyEvent>
#include <QMouseEvent>

using namespace vela;
using namespace vela::ui;

CRenameDlg::CRenameDlg(int slot, QWidget *parent)
    : CNexImageDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), slot_(slot)
{
    setModal(true);
    setFocusPolicy(Qt::ClickFocus);
    const skin::Window &layout = skin::window(skin::WindowId::Rename);
    SetBackground(SkinBackground(layout.backgroundSkinId));
    ok_ = MakeSkinnedButton<CNexButton>(this, skin::WindowId::Rename, IDC_RENAME_OK);
    cancel_ = MakeSkinnedButton<CNexButton>(this, skin::WindowId::Rename, IDC_RENAME_CANCEL);
    close_ = MakeSkinnedButton<CNexButton>(this, skin::WindowId::Rename, IDC_RENAME_CLOSE);
    const skin::Control &editControl = LayoutControl(skin::WindowId::Rename, IDC_RENAME_EDIT);
    edit_ = new CNexEdit(this, IDC_RENAME_EDIT);
    DescribeControl(*edit_, editControl);
    edit_->setGeometry(editControl.rect);
    edit_->SetBackground(skin::controlImage(editControl, 0));

    connect(ok_, &CNexButton::clicked, this, &CRenameDlg::OnOK);
    connect(cancel_, &CNexButton::clicked, this, &CRenameDlg::reject);
    connect(close_, &CNexButton::clicked, this, &CRenameDlg::reject);
    // The tick has work only after the text changed: one tick 50 ms after
    // the first change, none while the dialog waits for typing.
    timer_.setInterval(kRenameTickMs);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &CRenameDlg::OnTimer);
    ArmOnTextChange(timer_, edit_);
}

void CRenameDlg::showEvent(QShowEvent *e)
{
    CNexImageDialog::showEvent(e);
    // Focus is set after the base show so typing lands in the edit at once.
    edit_->setFocus();
}

void CRenameDlg::OnTimer()
{
    // Nothing to do when the edit is disabled or already short enough; a 10-character paste keeps
    // its first 7 characters, caret at the end.
    if (!edit_->isEnabled() || edit_->text().size() <= kRenameEditLimit)
        return;
    edit_->setText(edit_->text().left(kRenameEditLimit));
    edit_->setCursorPosition(kRenameEditLimit);
}

void CRenameDlg::OnOK()
{
    // The tick may not have run yet, so the edit can still hold more than 7 characters; a
    // 20-character paste confirmed at once gives its first 15.
    name_ = edit_->text().left(kProfileNameLimit);
    done(Accepted);
}

void CRenameDlg::keyPressEvent(QKeyEvent *e)
{
    // The edit passes Enter on; Qt's dialog only knows push buttons for it.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        OnOK();
        return;
    }
    // Every other key goes to the base dialog's handler.
    CNexImageDialog::keyPressEvent(e);
}

void CRenameDlg::mousePressEvent(QMouseEvent *e)
{
    // Only presses outside the edit reach the dialog itself.
    if (e->button() == Qt::LeftButton && edit_->hasFocus())
        setFocus();
    // Taking the focus here lets a click beside the edit pull focus out of it.
    CNexImageDialog::mousePressEvent(e);
}
