#include "skin/skinned_controls.h"

#include "skin/skin_catalogue.h"

#include <cstdlib>
#include <cstdio>

namespace vela {

const skin::Control &LayoutControl(skin::WindowId window, int id)
{
    const skin::Control *control = skin::findControl(window, id);
    if (!control) {
        std::fprintf(stderr, "layout has no control %d\n", id);
        std::abort();
    }
    return *control;
}

QImage WholeSkinImage(int id)
{
    return SkinLookup(id, 0);
}

std::array<QImage, 5> SingleSliderThumbs()
{
    // Skin ids of the plain slider thumb and of its locked look.
    constexpr int kThumb = 150, kThumbLocked = 151;
    const QImage thumb = SkinLookup(kThumb, 0);
    return {thumb, thumb, thumb, thumb, SkinLookup(kThumbLocked, 0)};
}

QRect ButtonRect(const skin::Control &control)
{
    constexpr int kCloseMargin = 2;
    if (control.kind != skin::Kind::CloseButton || control.cutRect() != control.rect ||
        skinCatalogue().scale() == 1)
        return control.rect;
    for (const skin::Window &w : skin::windows())
        if (!w.controls.empty() && &control >= w.controls.data() && &control < w.controls.data() + w.controls.size())
            return control.rect.adjusted(-kCloseMargin, -kCloseMargin, kCloseMargin, kCloseMargin)
                .intersected(QRect(QPoint(0, 0), w.size));
    return control.rect;
}

bool SkinImagePresent(int id)
{
    const SkinSource source = skinSource(id, 0);
    return source.kind != SkinKind::Invalid && skinCatalogue().available(source.file);
}

void RequireSkinImage(int id)
{
    if (!SkinImagePresent(id))
        SkinLookup(id, 0); // fails, and so reports
}

} // namespace vela
