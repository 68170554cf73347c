// Draws the Sensor Performance page as a user sees it into PNG files:
//   vela-sensor-page-snapshots OUTPUT_FOLDER
// The main window on the page with three stages, with five stages while the
// mouse is on stage 4, and after a surface analysis that gave band 7; the
// "DPI Steps" menu open. Per-user files go to a temporary folder.
#include "app/main_window.h"
#include "pages/sensor_dlg.h"
#include "ui/nex_menu.h"

#include "tools/snapshot-support/snapshot.h"

int main(int argc, char **argv)
{
    vela::snapshots::Session shots(argc, argv);
    if (!shots.ready())
        return shots.exitCode();

    CVELADlg main;
    main.OnInitDialog();
    main.OnTab(PageSensor);
    main.show();
    auto *page = static_cast<CSensorDlg *>(main.page(PageSensor));
    ProfileRecord &record = main.profileSlots().currentRecord();

    record.dpiStageCount = 3;
    record.dpiStageCurrent = 2;
    record.dpiStage[0].x = 800;
    record.dpiStage[1].x = 1600;
    record.dpiStage[2].x = 6400;
    record.pointerSpeed = 8;
    record.liftOffDistance = 2;
    page->LoadFromProfile(record);
    shots.save(main, QStringLiteral("sensor_3_stages"));

    record = ProfileRecord();
    page->LoadFromProfile(record);
    page->MarkActiveStage(3, record);
    shots.save(main, QStringLiteral("sensor_5_stages_stage4"));

    page->ShowSurfaceScore(65);
    shots.save(main, QStringLiteral("sensor_band_7"));

    vela::ui::CNexComboButton *steps = page->stepsButton();
    const QPoint below = steps->mapToGlobal(QPoint(0, steps->height()));
    steps->menu()->ShowMenu(vela::ui::AnchorTopLeft, below.x(), below.y());
    shots.save(*steps->menu(), QStringLiteral("sensor_steps_menu"));
    steps->menu()->HideMenu();

    return shots.finish();
}
