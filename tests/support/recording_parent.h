#pragma once
// A top-level window standing in for the main window or a page: records the
// notifications its controls pass up and the keys that reach it. With the
// helpers the widget and page tests share to show it and find its controls.
#include "ui/nex_kit.h"

#include <QKeyEvent>
#include <QList>
#include <QTest>
#include <QWidget>

#include <utility>
#include <vector>

namespace vela::test {

using Notification = std::pair<int, intptr_t>;

class RecordingParent : public QWidget, public ui::SysCommandTarget {
public:
    explicit RecordingParent(QSize size = {400, 300}) { resize(size); }
    void onSysCommand(int idOrCode, intptr_t value) override { got.emplace_back(idOrCode, value); }
    std::vector<Notification> got;
    std::vector<int> keys;

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        keys.push_back(e->key());
        QWidget::keyPressEvent(e);
    }
};

// Shows a top-level window and waits until it can take input; false when it never got exposed.
[[nodiscard]] inline bool ShowAndActivate(QWidget *window)
{
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return false;
    window->activateWindow();
    (void)QTest::qWaitForWindowActive(window);
    return true;
}

// The controls under `page` that carry control id `id`, in creation order.
inline QList<QWidget *> ControlsWithId(QWidget *page, int id, Qt::FindChildOptions options = Qt::FindChildrenRecursively)
{
    QList<QWidget *> found;
    for (QWidget *w : page->findChildren<QWidget *>(QString(), options))
        if (auto *c = dynamic_cast<ui::NexControl *>(w); c && c->controlId() == id)
            found.push_back(w);
    return found;
}

} // namespace vela::test
