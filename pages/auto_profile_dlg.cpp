/*
 * Builds a modal dialog for editing one slot's list of program names. The background is painted
 * once into an image cut from the Rename pop-up's skin. The Add and Remove buttons reuse a
 * main-window button look, and OK, Cancel and the close cross reuse the Rename pop-up's layout.
 * All edits change programs_, and each edit ends in refill, which rebuilds the list from it. Picks
 * from the Add menu arrive through onSysCommand and go to AddProgram. AddProgram checks each name
 * with AddAutoRule on a scratch rule set and shows a problem line when the name is refused. OK
 * only accepts the dialog; the caller reads programs() afterwards.
 */
#include "pages/auto_profile_dlg.h"

#include "pages/macro_settings_dlg.h"
#include "pages/rename_dlg.h"
#include "platform/dialogs.h"
#include "profile/auto_rules.h"
#include "skin/skin_catalogue.h"
#include "skin/skinned_controls.h"
#include "ui/nex_button.h"
#include "ui/nex_list_box.h"
#include "ui/nex_menu.h"
#include "ui/nex_static.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

using namespace vela;
using namespace vela::ui;
using skin::WindowId;

namespace {

// The dialog is the pop-ups' width and taller, for its list.
constexpr QSize kSize{404, 300};
constexpr QRect kTitle{14, 3, 340, 23};
constexpr QRect kCaption{20, 36, 364, 22};
constexpr QRect kListRect{20, 62, 364, 150};
constexpr QRect kAddRect{20, 220, 64, 20};
constexpr QRect kRemoveRect{92, 220, 64, 20};
constexpr QRect kProblemRect{20, 244, 364, 18};
// 300 - 190 = 110, so OK and Cancel move 110 pixels below their pop-up positions.
constexpr int kButtonsDrop = kSize.height() - 190; // OK and Cancel sit as in the pop-ups, lower
// Where the pop-ups' title bar is plain and the body shows only its gradient.
constexpr int kTitleBarHeight = 27;
constexpr QPoint kPlainTitle{372, 14};
constexpr int kPlainColumn = 396;
constexpr uint32_t kCaptionText = 0xFFD2D2D2;
constexpr uint32_t kProblemText = 0xFFEBBE3C;
// The main window's first profile button: its looks carry a caption the kit draws.
constexpr int kProfileButtonLook = 1007;

QFont DialogFont(int pixels, bool bold)
{
    // The pixel size is set again after KitFont, so the returned font has exactly the requested
    // pixel height and weight.
    QFont f = KitFont(pixels);
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// A kit button with a caption of ours on the profile buttons' looks.
CNexButton *CaptionButton(QWidget *parent, int id, const QString &caption, QRect rect)
{
    auto *button = new CNexButton(parent, id);
    const skin::Control &look = LayoutControl(WindowId::Main, kProfileButtonLook);
    button->setGeometry(rect);
    // The look's images 0 to 3 become the button's four state images, in that order.
    button->SetImages(skin::controlImage(look, 0), skin::controlImage(look, 1), skin::controlImage(look, 2),
                      skin::controlImage(look, 3));
    button->SetCaption(caption);
    button->setAccessibleName(caption);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

// A pop-up button (OK, Cancel, the close cross) lowered to this dialog's bottom.
CNexButton *PopUpButton(QWidget *parent, int popUpId, int id, const QString &name, int drop)
{
    auto *button = new CNexButton(parent, id);
    SkinButton(*button, LayoutControl(WindowId::Rename, popUpId));
    // Keeps the pop-up's x position and adds only the drop; the close cross is given 0, so it
    // stays at the top.
    button->move(button->pos() + QPoint(0, drop));
    button->setAccessibleName(name);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

} // namespace

CAutoProfileDlg::CAutoProfileDlg(int slot, const QString &profileName, const QStringList &programs,
                                 std::function<QStringList()> runningPrograms, QWidget *parent)
    : CNexImageDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), slot_(slot), profileName_(profileName),
      programs_(programs), running_(std::move(runningPrograms))
{
    setModal(true);
    setWindowTitle(QStringLiteral("Automatic %1").arg(profileName));
    drawBackground();

    list_ = new CNexListBox(this, IDC_AUTO_LIST);
    list_->setGeometry(kListRect);
    list_->SetBackground(skin::controlImage(LayoutControl(WindowId::MacroSettings, IDC_MACRO_LIST), 0));
    list_->SetScrollImages(ListScrollImages());
    list_->setAccessibleName(QStringLiteral("Programs"));
    list_->setFocusPolicy(Qt::StrongFocus);

    add_ = CaptionButton(this, IDC_AUTO_ADD, QStringLiteral("Add"), kAddRect);
    remove_ = CaptionButton(this, IDC_AUTO_REMOVE, QStringLiteral("Remove"), kRemoveRect);
    ok_ = PopUpButton(this, IDC_RENAME_OK, IDC_AUTO_OK, QStringLiteral("OK"), kButtonsDrop);
    cancel_ = PopUpButton(this, IDC_RENAME_CANCEL, IDC_AUTO_CANCEL, QStringLiteral("Cancel"), kButtonsDrop);
    close_ = PopUpButton(this, IDC_RENAME_CLOSE, IDC_AUTO_CLOSE, QStringLiteral("Close"), 0);

    menu_ = new CNexMenu(this, IDC_AUTO_ADD_MENU, QRect(0, 0, 200, 20), 200);

    connect(add_, &CNexButton::clicked, this, &CAutoProfileDlg::OnAdd);
    connect(remove_, &CNexButton::clicked, this, &CAutoProfileDlg::OnRemove);
    connect(ok_, &CNexButton::clicked, this, &CAutoProfileDlg::OnOK);
    connect(cancel_, &CNexButton::clicked, this, &CAutoProfileDlg::reject);
    connect(close_, &CNexButton::clicked, this, &CAutoProfileDlg::reject);
    setTabOrder(list_, add_);
    setTabOrder(add_, remove_);
    setTabOrder(remove_, ok_);
    setTabOrder(ok_, cancel_);
    // An empty list gets -1 and starts with nothing selected; otherwise the first row is selected.
    refill(programs_.isEmpty() ? -1 : 0);
}

void CAutoProfileDlg::drawBackground()
{
    // Cut from the pop-ups' own art: their title bar, and one plain column of
    // their body stretched across, so the dialog wears the same skin.
    const QImage popUp = WholeSkinImage(skin::window(WindowId::Rename).backgroundSkinId);
    QImage image(kSize, QImage::Format_RGB32);
    // With no pop-up art, the image stays black and only the title and caption text are drawn on
    // it.
    image.fill(Qt::black);
    QPainter p(&image);
    if (!popUp.isNull()) {
        // The body strip excludes the title bar and the bottom row of the pop-up image.
        const int bodyHeight = popUp.height() - kTitleBarHeight - 1;
        // A one-pixel-wide column of the pop-up body is stretched across the dialog's width and
        // below the title bar, filling 404 by 273 pixels.
        p.drawImage(QRect(0, kTitleBarHeight, kSize.width(), kSize.height() - kTitleBarHeight),
                    popUp.copy(kPlainColumn, kTitleBarHeight, 1, bodyHeight));
        p.drawImage(QRect(0, 0, kSize.width(), kTitleBarHeight), popUp.copy(kPlainColumn, 0, 1, kTitleBarHeight));
        // The frame colour is sampled from the pop-up's left edge at half its height, and the
        // frame rectangle starts 2 pixels down.
        const QColor frame = popUp.pixelColor(0, popUp.height() / 2);
        p.setPen(frame);
        p.drawRect(QRect(QPoint(0, 0), kSize).adjusted(0, 2, -1, -1));
        // Paints the title strip a single sampled colour before the title text is drawn over it.
        p.fillRect(QRect(kTitle.left(), 2, kPlainTitle.x() - kTitle.left(), kTitleBarHeight - 3),
                   popUp.pixelColor(kPlainTitle));
    }
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(DialogFont(13, true));
    p.setPen(Qt::white);
    p.drawText(kTitle, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Automatic Profile"));
    p.setFont(DialogFont(13, false));
    p.setPen(QColor::fromRgba(kCaptionText));
    const QString caption = QStringLiteral("Switch to %1 while one of these programs runs:").arg(profileName_);
    // Middle elision keeps both ends of a long profile name within the caption's 364 pixels.
    p.drawText(kCaption, Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(caption, Qt::ElideMiddle, kCaption.width()));
    p.end();
    SetBackground(image);
    setAccessibleDescription(caption);
}

void CAutoProfileDlg::refill(int select)
{
    // The list reports to us; its rows are our names in order, ids from 1.
    while (list_->DeleteSelectedRow()) {
    }
    for (int i = 0; i < programs_.size(); ++i)
        list_->AddRow(programs_[i], i + 1);
    list_->LayoutRows();
    // AddRow selects the row it adds; the chosen one is selected last.
    if (select >= 0 && select < programs_.size() && select != programs_.size() - 1) {
        const QRect row = list_->rows()[size_t(select)].rect;
        QMouseEvent press(QEvent::MouseButtonPress, row.center(), list_->mapToGlobal(row.center()), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, row.center(), list_->mapToGlobal(row.center()),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        // sendEvent delivers the press and release synchronously, so the list changes its
        // selection as it would for a user click.
        QCoreApplication::sendEvent(list_, &press);
        QCoreApplication::sendEvent(list_, &release);
    }
    remove_->setEnabled(!programs_.isEmpty());
    list_->update();
}

void CAutoProfileDlg::OnAdd()
{
    menu_->ClearItems();
    // With no provider the menu holds only the file item.
    menuNames_ = running_ ? running_() : QStringList();
    // At most 20 running programs are listed, with ids 1 to 20, which cannot clash with the file
    // item's 999.
    if (menuNames_.size() > kAutoAddMenuLength)
        menuNames_ = menuNames_.mid(0, kAutoAddMenuLength);
    for (int i = 0; i < menuNames_.size(); ++i)
        menu_->AddItem(i + 1, menuNames_[i]);
    menu_->AddItem(kAutoAddFileItem, QStringLiteral("Executable file..."));
    // Upwards, over the list: the dialog's bottom is near.
    const QPoint above = add_->mapToGlobal(QPoint(0, 0));
    // Anchoring the menu's bottom-left at the Add button's top-left makes it open upwards.
    menu_->ShowMenu(AnchorBottomLeft, above.x(), above.y());
}

void CAutoProfileDlg::AddProgram(const QString &nameOrPath)
{
    // Any text containing a slash is reduced to its file name, so "/usr/bin/foo" becomes "foo".
    const QString name = nameOrPath.contains(u'/') ? QFileInfo(nameOrPath).fileName() : nameOrPath;
    AutoRules check;
    // The check runs on a scratch rule set whose slot 0 is a copy of the list; programs_ takes
    // that copy back only when AddAutoRule accepts the name.
    check.programs[0] = programs_;
    QString why;
    if (!AddAutoRule(check, 0, name, &why)) {
        problem_ = QStringLiteral("\"%1\" cannot be added: %2.").arg(name, why);
    } else {
        problem_.clear();
        programs_ = check.programs[0];
    }
    // The problem line is created on the first call and found by its object name afterwards; its
    // background is cut from the dialog image at the same rectangle, so it matches what lies
    // behind it.
    auto *line = findChild<CNexStatic *>(QStringLiteral("problem"));
    if (!line) {
        line = new CNexStatic(this, 0);
        line->setObjectName(QStringLiteral("problem"));
        line->setGeometry(kProblemRect);
        line->SetBackground(background().copy(kProblemRect));
        line->SetFontHeight(13);
        line->SetTextColor(kProblemText);
    }
    QString shown = problem_;
    // Control characters are shown as spaces, while the accessible name keeps the text unchanged.
    for (QChar &c : shown)
        if (c.category() == QChar::Other_Control)
            c = u' ';
    line->SetText(QFontMetrics(KitFont(13)).elidedText(shown, Qt::ElideMiddle, kProblemRect.width() - 4));
    line->setAccessibleName(problem_);
    line->setVisible(!problem_.isEmpty());
    // indexOf selects the added name, or the one already listed; a refused name that is not in the
    // list gives -1.
    refill(int(programs_.indexOf(name)));
}

void CAutoProfileDlg::AddExecutableFile()
{
    const QString chosen = Dialogs().openFileName(this, QStringLiteral("/usr/bin/*"), QStringLiteral("Programs(*)|*||"));
    // An empty result, such as from a cancelled chooser, adds nothing.
    if (!chosen.isEmpty())
        AddProgram(chosen);
}

void CAutoProfileDlg::OnRemove()
{
    const int index = list_->selectedIndex();
    // Nothing selected (-1) or an index beyond the list changes nothing.
    if (index < 0 || index >= programs_.size())
        return;
    programs_.removeAt(index);
    // The selection stays on the same index or moves to the new last row. Removing index 2 of
    // three programs selects 1; removing the only program gives -1.
    refill(std::min(index, int(programs_.size()) - 1));
}

void CAutoProfileDlg::OnOK()
{
    done(Accepted);
}

void CAutoProfileDlg::onSysCommand(int idOrCode, intptr_t value)
{
    // Menu value 999 opens the file chooser, and 1 to n pick menuNames_[value - 1] as built by the
    // last OnAdd. Any other value is ignored.
    if (idOrCode == IDC_AUTO_ADD_MENU) {
        if (value == kAutoAddFileItem)
            AddExecutableFile();
        else if (value >= 1 && value <= menuNames_.size())
            AddProgram(menuNames_[value - 1]);
        return;
    }
    // The list's and buttons' own reports (selection, hover) need nothing here.
    CNexImageDialog::onSysCommand(idOrCode, value);
}

void CAutoProfileDlg::keyPressEvent(QKeyEvent *e)
{
    // A visible menu gets each key first and keeps any key it handles.
    if (menu_->isVisible() && menu_->KeyPress(*e))
        return;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter on a focused button is that button's click.
        if (auto *button = qobject_cast<CNexButton *>(focusWidget()); button && button != ok_) {
            button->click();
            return;
        }
        OnOK();
        return;
    case Qt::Key_Delete:
        // Delete removes the selected row, as Remove does.
        OnRemove();
        return;
    default:
        break;
    }
    CNexImageDialog::keyPressEvent(e);
}
