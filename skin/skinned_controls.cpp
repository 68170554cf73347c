#include "skin/skinned_controls.h"

#include "skin/skin_catalogue.h"
#include "skin/skin_words.h"
#include "ui/nex_accessible.h"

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

void DescribeControl(QWidget &widget, const skin::Control &control)
{
    using skin::Kind;
    const skin::Window *window = skin::windowOf(control);
    if (window) {
        const QString name = skin::accessibleName(window->id, control);
        if (!name.isEmpty())
            widget.setAccessibleName(name);
    }
    switch (control.kind) {
    case Kind::Tab: ui::SetAccessibleRole(&widget, QAccessible::PageTab); break;
    case Kind::ProfileButton:
    case Kind::Radio: ui::SetAccessibleRole(&widget, QAccessible::RadioButton); break;
    case Kind::CheckBox: ui::SetAccessibleRole(&widget, QAccessible::CheckBox); break;
    // A switch reads as a check box: on is checked.
    case Kind::Toggle: ui::SetAccessibleRole(&widget, QAccessible::CheckBox); break;
    case Kind::Indicator:
    case Kind::Label:
    case Kind::Caption:
    case Kind::Decoration:
        ui::SetAccessibleRole(&widget, QAccessible::StaticText);
        widget.setFocusPolicy(Qt::NoFocus);
        break;
    case Kind::Picture:
    case Kind::Preview: ui::SetAccessibleRole(&widget, QAccessible::Graphic); break;
    default: break;
    }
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
