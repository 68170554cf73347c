#pragma once
// CAutoProfileDlg: the programs that make a slot active while they run
// ("Automatic..." of the slot menu). A small skinned modal dialog: the list
// of program names, "Add" (a menu of the programs running now, newest first,
// and "Executable file..."), "Remove", OK and Cancel. It edits a copy; the
// caller takes programs() after OK. UI thread.
#include "ui/nex_image_dialog.h"

#include <QStringList>

#include <functional>

namespace vela::ui {
class CNexButton;
class CNexListBox;
class CNexMenu;
}

constexpr int IDC_AUTO_OK = 1090;
constexpr int IDC_AUTO_CANCEL = 1091;
constexpr int IDC_AUTO_CLOSE = 1092;
constexpr int IDC_AUTO_LIST = 1093;
constexpr int IDC_AUTO_ADD = 1094;
constexpr int IDC_AUTO_REMOVE = 1095;
constexpr int IDC_AUTO_ADD_MENU = 1096;
// Items of the Add menu: running programs from 1, the file chooser last.
constexpr int kAutoAddFileItem = 999;
constexpr int kAutoAddMenuLength = 20;

class CAutoProfileDlg : public vela::ui::CNexImageDialog {
    Q_OBJECT
public:
    // slot 0-4; runningPrograms gives the names of the programs running now
    // (asked each time Add opens).
    CAutoProfileDlg(int slot, const QString &profileName, const QStringList &programs,
                    std::function<QStringList()> runningPrograms, QWidget *parent);

    const QStringList &programs() const { return programs_; }
    // The sentence under the list: why the last name was not added, else empty.
    const QString &problem() const { return problem_; }

    // Opens the Add menu under its button.
    void OnAdd();
    // Adds a name (the file name of a path); a name that is not valid is
    // refused with a sentence under the list, one already there is selected.
    void AddProgram(const QString &nameOrPath);
    // Asks for an executable file and adds its name.
    void AddExecutableFile();
    void OnRemove();
    void OnOK();

    vela::ui::CNexListBox *list() const { return list_; }
    vela::ui::CNexButton *addButton() const { return add_; }
    vela::ui::CNexButton *removeButton() const { return remove_; }
    vela::ui::CNexButton *okButton() const { return ok_; }
    vela::ui::CNexButton *cancelButton() const { return cancel_; }
    vela::ui::CNexMenu *addMenu() const { return menu_; }

    void onSysCommand(int idOrCode, intptr_t value) override;

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void refill(int select);
    void drawBackground();

    int slot_;
    QString profileName_;
    QStringList programs_;
    QStringList menuNames_;
    QString problem_;
    std::function<QStringList()> running_;
    vela::ui::CNexListBox *list_;
    vela::ui::CNexButton *add_, *remove_, *ok_, *cancel_, *close_;
    vela::ui::CNexMenu *menu_;
};
