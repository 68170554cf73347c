/*
 * Provides the program's message and file dialogs through a replaceable DialogService. Dialogs()
 * returns the service installed with SetDialogService, or a built-in Qt implementation when none
 * is installed. ShowMessageBox routes a box onto the application object's thread. The file dialogs
 * turn Windows-style filter strings into Qt's format and split a proposed name into a starting
 * folder and file.
 */
#include "platform/dialogs.h"
#include "platform/handover.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>

#include <atomic>

namespace vela {
namespace {

QString startPath(const QString &proposedName)
{
    ProposedName split = SplitProposedName(proposedName);
    if (split.folder.isEmpty())
        return split.file;
    if (split.file.isEmpty())
        return split.folder;
    // e.g. folder "/tmp" and file "a.txt" give "/tmp/a.txt"; a folder of "/" gets no second slash.
    return split.folder.endsWith(u'/') ? split.folder + split.file : split.folder + u'/' + split.file;
}

class QtDialogs final : public DialogService {
public:
    void messageBox(QWidget *parent, const QString &text, const QString &caption) override
    {
        QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok, parent);
        box.exec();
    }
    QString saveFileName(QWidget *parent, const QString &proposedName, const QString &windowsFilter) override
    {
        // DontConfirmOverwrite: the dialog itself asks no overwrite question.
        return QFileDialog::getSaveFileName(parent, QString(), startPath(proposedName),
                                            QtFileFilter(windowsFilter), nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    }
    QString openFileName(QWidget *parent, const QString &proposedName, const QString &windowsFilter) override
    {
        return QFileDialog::getOpenFileName(parent, QString(), startPath(proposedName),
                                            QtFileFilter(windowsFilter));
    }
};

QtDialogs &qtDialogs()
{
    static QtDialogs dialogs;
    return dialogs;
}

// Null selects the Qt dialogs; being atomic, it can be read on one thread while another installs a
// service.
std::atomic<DialogService *> g_service{nullptr};

} // namespace

DialogService &Dialogs()
{
    DialogService *service = g_service.load();
    return service ? *service : qtDialogs();
}

void SetDialogService(DialogService *service)
{
    g_service.store(service);
}

void ShowMessageBox(QWidget *parent, const QString &text, const QString &caption)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    // QPointer turns a parent destroyed before the call runs into null, so the box then opens
    // without a parent.
    QPointer<QWidget> guard(parent);
    // At once on the UI thread; from another, it waits for the box.
    CallOnThreadOf(app, [guard, text, caption] { Dialogs().messageBox(guard.data(), text, caption); });
}

QString QtFileFilter(const QString &windowsFilter)
{
    QStringList parts = windowsFilter.split(u'|');
    QStringList filters;
    // Parts come in name/pattern pairs and an odd trailing name is dropped, e.g.
    // "Text|*.txt;*.log|All|*.*" gives "Text (*.txt *.log);;All (*.*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString &name = parts[i];
        if (name.isEmpty())
            break;  // "||" ends the list
        QString patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts).join(u' ');
        QString tail = u'(' + patterns + u')';
        // A name that already ends with its pattern list is not given a second one.
        filters << (name.endsWith(tail) ? name : name + u' ' + tail);
    }
    return filters.join(QStringLiteral(";;"));
}

ProposedName SplitProposedName(const QString &proposedName)
{
    qsizetype slash = proposedName.lastIndexOf(u'/');
    ProposedName out;
    // A slash at index 0 keeps "/" as the folder, e.g. "/a.txt" gives "/" and "a.txt"; with no
    // slash the folder is empty and the whole name is the file.
    out.folder = slash < 0 ? QString() : proposedName.left(slash == 0 ? 1 : slash);
    out.file = proposedName.mid(slash + 1);
    // A wildcard name such as "*.txt" is dropped, so the dialog starts in the folder alone.
    if (out.file.contains(u'*') || out.file.contains(u'?'))
        out.file.clear();
    return out;
}

} // namespace vela
