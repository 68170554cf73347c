// The main window at the desktop scale QT_SCALE_FACTOR sets (ctest runs this
// program at 1, 1.25, 1.5, 1.75 and 2): clicks land on the controls under them, and
// at ratio 2 the skin art on screen is the 2x skin set pixel for pixel.
#include "tests/app/shell_fixture.h"

#include "pages/color_picker.h"
#include "pages/color_settings_dlg.h"
#include "pages/mouse_settings_dlg.h"
#include "pages/sensor_dlg.h"
#include "skin/skin_catalogue.h"
#include "skin/skin_layout.h"
#include "skin/tiled_image.h"
#include "tests/support/qt_try.h"
#include "tests/support/skin_art.h"
#include "ui/nex_button.h"
#include "ui/nex_menu.h"
#include "ui/nex_slider.h"

#include "ui/nex_edit.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <QTest>

using namespace vela;
using skin::WindowId;

namespace {

class HiDpi : public ShellWindowTest {
protected:
    // Window coordinates of a control's centre, from the layout tables.
    static QPoint centreOf(WindowId window, int id, QPoint offset = {})
    {
        return skin::findControl(window, id)->rect.center() + offset;
    }
    static constexpr QPoint kPage{0, skin::kPageRect.top()};
};

// ---- clicks at every scale ----------------------------------------------------

TEST_F(HiDpi, ClicksLandOnTheControlUnderThem)
{
    CVELADlg &win = start();
    const qreal scale = qEnvironmentVariable("QT_SCALE_FACTOR", "1").toDouble();
    ASSERT_DOUBLE_EQ(win.devicePixelRatioF(), scale) << "QT_SCALE_FACTOR did not reach the window";

    // Each tab's caption shows its page.
    for (int i : {PageSensor, PageColor, PageMacro, PageSupport, PageMouse}) {
        QTest::mouseClick(win.windowHandle(), Qt::LeftButton, {}, centreOf(WindowId::Main, IDC_TAB_FIRST + i));
        EXPECT_EQ(win.visiblePage(), i) << "tab " << i;
    }

    // A function field opens its menu.
    auto *mousePage = static_cast<CMouseSettingsDlg *>(win.page(PageMouse));
    QTest::mouseClick(win.windowHandle(), Qt::LeftButton, {}, centreOf(WindowId::MouseSettings, 1012, kPage));
    VELA_TRY_VERIFY(mousePage->functionButton(0)->menu()->isVisible());
    mousePage->functionButton(0)->menu()->HideMenu();

    // A DPI thumb follows a drag that starts on it.
    QTest::mouseClick(win.windowHandle(), Qt::LeftButton, {}, centreOf(WindowId::Main, IDC_TAB_FIRST + PageSensor));
    ui::CNexSliderCtrl3D *slider = static_cast<CSensorDlg *>(win.page(PageSensor))->dpiSlider();
    const int before = slider->value(1);
    const QPoint thumb = skin::findControl(WindowId::Sensor, CSensorDlg::IDC_DPI_SLIDER)->rect.topLeft() + kPage +
                         slider->thumbRect(1).center();
    QTest::mousePress(win.windowHandle(), Qt::LeftButton, {}, thumb);
    QTest::mouseMove(win.windowHandle(), thumb + QPoint(60, 0));
    QTest::mouseRelease(win.windowHandle(), Qt::LeftButton, {}, thumb + QPoint(60, 0));
    EXPECT_GT(slider->value(1), before);

    // "Apply" applies (no mouse here: its message says so).
    QTest::mouseClick(win.windowHandle(), Qt::LeftButton, {}, centreOf(WindowId::Main, IDC_APPLY));
    VELA_TRY_COMPARE(dialogs.messages(), QStringList{"KESTRA|Vela Pro mouse not found !"});
}

// At every scale the close box's edges show the header behind it, not the
// frame of its hover look that the window's background holds there; and the
// DPI fields show their numbers centred upright.
TEST_F(HiDpi, TheCloseBoxShowsNoFrameAndDpiNumbersSitCentred)
{
    CVELADlg &win = start();
    const qreal ratio = win.devicePixelRatioF();
    const QImage shot = win.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect box = skin::findControl(WindowId::Main, IDC_HIDE)->rect;
    int brightest = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const bool edge = x <= box.left() + 1 || x >= box.right() - 1 || y <= box.top() + 1 || y >= box.bottom() - 1;
            if (!edge)
                continue;
            // Every device pixel of this window pixel.
            for (int dy = 0; dy < int(std::ceil(ratio)); ++dy)
                for (int dx = 0; dx < int(std::ceil(ratio)); ++dx) {
                    const QPoint d(int(x * ratio) + dx, int(y * ratio) + dy);
                    if (shot.rect().contains(d))
                        brightest = std::max(brightest, qGreen(shot.pixel(d)));
                }
        }
    EXPECT_LE(brightest, 30) << "a frame around the close box (the header behind it is at most 28 there)";

    int fields = 0;
    for (const ui::CNexEdit *edit : win.page(PageSensor)->findChildren<ui::CNexEdit *>())
        if (std::ranges::count(CSensorDlg::IDC_DPI_EDIT, edit->controlId())) {
            ++fields;
            EXPECT_TRUE(edit->alignment() & Qt::AlignVCenter) << edit->controlId();
            EXPECT_EQ(edit->geometry(), skin::findControl(WindowId::Sensor, edit->controlId())->rect);
        }
    EXPECT_EQ(fields, 5);
}

// ---- ratio 2: the art is the 2x set ---------------------------------------------

QImage DenseFile(QStringView name)
{
    return test::DenseSkinFile(skinFolder(), name);
}

using test::ArtDifferences;
using test::ControlRects;

TEST_F(HiDpi, AtRatio2TheWindowAndEveryPageShowThe2xSkinsPixelForPixel)
{
    CVELADlg &win = start();
    ASSERT_EQ(win.devicePixelRatioF(), 2.0);

    // The main window around the page: its 2x background, controls aside.
    const QImage main = DenseFile(u"Main_Normal.bmp");
    ASSERT_EQ(main.size(), QSize(2048, 1152));
    std::vector<QRect> masked = ControlRects(WindowId::Main);
    masked.push_back(skin::kPageRect);
    const QImage shot = win.grab().toImage();
    ASSERT_EQ(shot.size(), QSize(2048, 1152));
    EXPECT_EQ(ArtDifferences(shot, main, masked), 0);

    // A button in its normal look is its 2x cut, at the doubled rectangle.
    std::vector<QRect> allButApply = masked;
    std::erase(allButApply, skin::findControl(WindowId::Main, IDC_APPLY)->rect.adjusted(-3, -3, 3, 3));
    EXPECT_EQ(ArtDifferences(shot, main, allButApply), 0);

    // Each page: its 2x background outside its controls.
    const struct {
        int page;
        WindowId window;
        QStringView background;
    } pages[] = {
        {PageMouse, WindowId::MouseSettings, u"Mouse_Settings_Normal.bmp"},
        {PageSensor, WindowId::Sensor, u"Sensor_Performance_Normal.bmp"},
        {PageColor, WindowId::ColorSettings, u"Color_Settings_BK.png"},
        {PageMacro, WindowId::MacroSettings, u"Macro_Settings_BK.bmp"},
        {PageSupport, WindowId::Support, u"Support_Normal.bmp"},
    };
    for (const auto &p : pages) {
        win.OnTab(p.page);
        QApplication::processEvents();
        const QImage art = DenseFile(p.background);
        ASSERT_FALSE(art.isNull()) << p.background.toString().toStdString();
        EXPECT_EQ(ArtDifferences(win.page(p.page)->grab().toImage(), art, ControlRects(p.window)), 0)
            << p.background.toString().toStdString();
    }
}

TEST_F(HiDpi, AtRatio2ThePickerKeepsTheColourAndMarkerOfTheLogicalPoint)
{
    CVELADlg &win = start();
    ASSERT_EQ(win.devicePixelRatioF(), 2.0);
    win.OnTab(PageColor);
    PxColorSelectorWnd *field = static_cast<CColorSettingsDlg *>(win.page(PageColor))->field();
    const QRect area = field->area();
    for (const QPoint at : {area.center(), area.topLeft() + QPoint(12, 30), area.bottomRight() - QPoint(20, 9)}) {
        QTest::mouseClick(field, Qt::LeftButton, {}, at);
        // The same values as at 1x for the same point of the window.
        const picker::Hsv expected = picker::FieldPointValues(area, at, field->hsv().hue);
        EXPECT_EQ(field->hsv(), expected);
        EXPECT_EQ(field->Colour(), picker::ColourOfHsv(expected));
        EXPECT_EQ(field->markerCentre(), picker::FieldMarker(area, expected.saturation, expected.value));
        EXPECT_LE((field->markerCentre() - at).manhattanLength(), 2);

        // On screen: the colour at the point, the marker's ring around it, in
        // device pixels.
        const QImage shot = field->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shot.size(), field->size() * 2);
        const QColor under = shot.pixelColor(field->markerCentre() * 2 + QPoint(1, 1));
        const QColor colour = ui::FromColorref(field->Colour());
        EXPECT_LE(std::abs(under.red() - colour.red()) + std::abs(under.green() - colour.green()) +
                      std::abs(under.blue() - colour.blue()),
                  12)
            << "at " << at.x() << "," << at.y();
        const QColor ring = shot.pixelColor((field->markerCentre() + QPoint(5, 0)) * 2 + QPoint(1, 1));
        const int want = field->markerWhite() ? 255 : 0;
        EXPECT_LE(std::abs(ring.green() - want), 110) << "no marker ring at " << at.x() << "," << at.y();
    }
}

} // namespace
