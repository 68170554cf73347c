/*
 * Binds widgets to their skin layout entries and fetches the skin images they draw. LayoutControl
 * turns a missing layout id into an abort. DescribeControl sets screen-reader names, taken from
 * skin_words, and roles. ButtonRect widens close boxes at scaled skins. The image helpers cut
 * sheets through SkinLookup, ask the skin catalogue for backgrounds and file availability, and
 * build the fixed sets for slider thumbs and list scroll bars.
 */
#include "skin/skinned_controls.h"

#include "skin/skin_catalogue.h"
#include "skin/skin_words.h"
#include "ui/nex_accessible.h"
#include "ui/nex_geometry.h"

#include <cstdlib>
#include <cstdio>

namespace vela {

// Never returns for a missing id: it prints the id to stderr and aborts, so callers need no null
// check.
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
    // A control not found in any layout table keeps whatever accessible name the widget already
    // has; only its role is set below.
    const skin::Window *window = skin::windowOf(control);
    if (window) {
        const QString name = skin::accessibleName(window->id, control);
        if (!name.isEmpty())
            widget.setAccessibleName(name);
    }
    switch (control.kind) {
    case Kind::Tab: ui::SetAccessibleRole(&widget, QAccessible::PageTab); break;
    // Profile buttons read as radio buttons, since one profile is selected at a time among them.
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
        // Display-only kinds are dropped from the tab order.
        widget.setFocusPolicy(Qt::NoFocus);
        break;
    case Kind::Picture:
    case Kind::Preview: ui::SetAccessibleRole(&widget, QAccessible::Graphic); break;
    default: break;
    }
}

QImage WholeSkinImage(int id)
{
    // State 0 with no cut rectangle asks for the whole image.
    return SkinLookup(id, 0);
}

ui::Picture SkinBackground(int id)
{
    return skinCatalogue().picture(id);
}

std::array<QImage, 5> SingleSliderThumbs()
{
    // Skin ids of the plain slider thumb and of its locked look.
    constexpr int kThumb = 150, kThumbLocked = 151;
    const QImage thumb = SkinLookup(kThumb, 0);
    // The first four images are the same plain thumb; only the fifth, the locked look, differs.
    return {thumb, thumb, thumb, thumb, SkinLookup(kThumbLocked, 0)};
}

QRect ButtonRect(const skin::Control &control)
{
    constexpr int kCloseMargin = 2;
    // Only a close button whose cut equals its rectangle, on a skin whose scale is not 1, is
    // widened; every other control keeps its layout rectangle.
    if (control.kind != skin::Kind::CloseButton || control.cutRect() != control.rect ||
        skinCatalogue().scale() == 1)
        return control.rect;
    // The same address search as windowOf. The widened rectangle is 2 pixels larger on each side
    // and clipped to the window: a box at (0,0,16,16) becomes (0,0,18,18). A control outside every
    // table falls through unchanged.
    for (const skin::Window &w : skin::windows())
        if (!w.controls.empty() && &control >= w.controls.data() && &control < w.controls.data() + w.controls.size())
            return control.rect.adjusted(-kCloseMargin, -kCloseMargin, kCloseMargin, kCloseMargin)
                .intersected(QRect(QPoint(0, 0), w.size));
    return control.rect;
}

bool SkinImagePresent(int id)
{
    const SkinSource source = skinSource(id, 0);
    // Checks only that the id maps to a valid source and that the catalogue has its file; nothing
    // is decoded or reported.
    return source.kind != SkinKind::Invalid && skinCatalogue().available(source.file);
}

void RequireSkinImage(int id)
{
    if (!SkinImagePresent(id))
        SkinLookup(id, 0); // fails, and so reports
}

ui::ScrollImages ListScrollImages()
{
    // Skin ids of the lists' scroll bar: background, upper arrow, lower arrow, thumb.
    constexpr int kScrollBackground = 157;
    constexpr int kScrollUp = 158;
    constexpr int kScrollDown = 159;
    constexpr int kScrollThumbId = 160;
    // Cuts one look of a scroll part: the state picks the sheet, and the rectangle's corners bound
    // the cut.
    const auto part = [](int id, int state, QRect r) {
        return SkinLookup(id, state, r.left(), r.top(), ui::RightOf(r), ui::BottomOf(r));
    };
    using ui::CNexScrollCtrl;
    ui::ScrollImages images;
    // The background is the whole image; thumb and arrows are cut at the skin's fixed rectangles,
    // with state 0 for normal and 1 for pressed.
    images[CNexScrollCtrl::Background] = WholeSkinImage(kScrollBackground);
    images[CNexScrollCtrl::ThumbNormal] = part(kScrollThumbId, 0, skin::kScrollThumb);
    images[CNexScrollCtrl::ThumbPressed] = part(kScrollThumbId, 1, skin::kScrollThumb);
    images[CNexScrollCtrl::FirstNormal] = part(kScrollUp, 0, skin::kScrollUpArrow);
    images[CNexScrollCtrl::FirstPressed] = part(kScrollUp, 1, skin::kScrollUpArrow);
    images[CNexScrollCtrl::SecondNormal] = part(kScrollDown, 0, skin::kScrollDownArrow);
    images[CNexScrollCtrl::SecondPressed] = part(kScrollDown, 1, skin::kScrollDownArrow);
    return images;
}

} // namespace vela
