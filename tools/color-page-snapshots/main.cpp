// Draws the Color Settings page as a user sees it into PNG files:
//   vela-color-page-snapshots OUTPUT_FOLDER
// The page in each mode, a breathing effect half-way (the zones dimmed), and
// the colour picker at pure red and at a mid hue, with its hue slider, each
// also enlarged three times so single pixels can be judged.
#include "pages/color_settings_dlg.h"
#include "tools/snapshot-support/snapshot.h"
#include "ui/nex_button.h"
#include "ui/nex_static.h"

#include <QApplication>

namespace {

void SavePage(vela::snapshots::Session &shots, CColorSettingsDlg &page, const QString &name)
{
    QApplication::processEvents();
    page.EnterFromPicker();
    shots.save(page, name);
}

// The picker's field and slider as on the page, and enlarged.
void SavePicker(vela::snapshots::Session &shots, CColorSettingsDlg &page, const QString &name)
{
    page.EnterFromPicker();
    const QRect both = page.field()->geometry().united(page.slider()->geometry()).adjusted(-4, -4, 4, 4);
    const QImage image = page.grab(both).toImage();
    shots.save(image, name);
    shots.save(image.scaled(image.size() * 3, Qt::IgnoreAspectRatio, Qt::FastTransformation),
               name + QStringLiteral("_x3"));
}

void Show(CColorSettingsDlg &page, int mode, int effect, uint32_t wheel, uint32_t logo, uint32_t picker)
{
    ProfileRecord r;
    r.lightingMode = mode;
    r.lightingEffect = effect;
    r.zoneColour[0] = wheel;
    r.zoneColour[3] = logo;
    r.pickerColour = picker;
    page.LoadFromProfile(r);
}

} // namespace

int main(int argc, char **argv)
{
    vela::snapshots::Session shots(argc, argv);
    if (!shots.ready())
        return shots.exitCode();

    CColorSettingsDlg page(nullptr);
    page.show();

    // Colour references: red in the low byte.
    const uint32_t orange = 0x0080FF, violet = 0xE0308A, red = 0x0000FF;
    Show(page, kLightingSolidColor, 1, orange, orange, orange);
    SavePage(shots, page, QStringLiteral("page_solid_color"));

    Show(page, kLightingColorShift, 1, orange, violet, red);
    for (int i = 0; i < 12; ++i)
        page.preview()->CycleTick();
    SavePage(shots, page, QStringLiteral("page_color_shift"));

    Show(page, kLightingSelect | kLightingWheelBit, 1, 0x40FF30, violet, 0x40FF30);
    page.OnTarget(CColorSettingsDlg::TargetZone0);
    SavePage(shots, page, QStringLiteral("page_select_wheel"));

    Show(page, 0, 0, orange, violet, red);
    SavePage(shots, page, QStringLiteral("page_no_mode"));

    // Breathing half-way down: alpha 255 falling by 5 a tick.
    Show(page, kLightingSolidColor, 4, 0xFFC000, 0xFFC000, 0xFFC000);
    for (int i = 0; i < 26; ++i)
        page.preview()->EffectTick();
    SavePage(shots, page, QStringLiteral("page_breathing_half_way"));

    page.field()->SetColour(red);
    SavePicker(shots, page, QStringLiteral("picker_pure_red"));
    // Hue 200°, saturation 0.6, value 0.8.
    page.field()->SetColour(vela::picker::ColourOfHsv({2000, 600, 800}));
    SavePicker(shots, page, QStringLiteral("picker_mid_hue"));

    page.slider()->Render();
    const QImage slider = page.slider()->image();
    shots.save(slider.scaled(slider.size() * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation),
               QStringLiteral("slider_gradient_x4"));
    return shots.finish();
}
