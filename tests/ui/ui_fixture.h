#pragma once
// Shared pieces of the widget tests: a parent window that records the
// notifications of its controls, solid test images, and pixel reads.
#define QTEST_QPA_MOUSE_HANDLING // mouse input goes through the window, as real input does
#include "tests/support/qt_app.h"
#include "tests/support/qt_try.h"
#include "tests/support/recording_parent.h"
#include "ui/nex_kit.h"
#include "ui/nex_menu.h"

#include <QImage>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace vela::test {

inline QImage Solid(int w, int h, QColor c)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(c);
    return img;
}

// How many times `n` was recorded.
inline int Count(const std::vector<Notification> &got, Notification n)
{
    return static_cast<int>(std::count(got.begin(), got.end(), n));
}

// A combo button (id 1040) with plain images in the parent's top-left
// corner; the caller adds its items and shows it.
inline ui::CNexComboButton *NewCombo(QWidget *parent)
{
    auto *combo = new ui::CNexComboButton(parent, 1040);
    combo->setGeometry(10, 10, 120, 22);
    combo->SetImages(Solid(8, 8, Qt::black), Solid(8, 8, Qt::darkGray), Solid(8, 8, Qt::green));
    return combo;
}

// The colour a widget shows at a point, as rendered now.
inline QColor PixelOf(QWidget *w, QPoint at)
{
    return w->grab().toImage().pixelColor(at);
}

class UiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApp();
        parent = new RecordingParent;
    }
    void TearDown() override
    {
        delete parent;
        // Leave no button held for the next test.
        QApplication::processEvents();
    }
    // Shows the parent and waits until it can take input.
    void showParent()
    {
        ASSERT_TRUE(ShowAndActivate(parent));
        // Park the pointer in the empty bottom-right corner.
        QTest::mouseMove(parent, parkingSpot());
    }
    QPoint parkingSpot() const { return {parent->width() - 2, parent->height() - 2}; }

    RecordingParent *parent = nullptr;
};

} // namespace vela::test
