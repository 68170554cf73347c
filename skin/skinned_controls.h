#pragma once
// Placing and skinning a window's controls from its layout table. UI thread.
#include "skin/skin_layout.h"
#include "ui/nex_list_box.h"
#include "ui/nex_picture.h"

#include <QWidget>

#include <array>

namespace vela {

// Gives the control the name and role a screen reader announces, from its
// layout entry: the words of its art or of its label (skin/skin_words.h) and
// the role its kind shows (a tab, a radio button, a toggle...). Controls that
// only show a state take no keyboard focus.
void DescribeControl(QWidget &widget, const skin::Control &control);

// Where a button sits and its images are cut. A close box at the 2x skins
// takes a margin of the window's art around it: the window's background
// may hold another look of the box at the same place (the main window's does),
// and at a fractional scale the edges of the box and of the window round
// apart, so an exact cut would leave that look's frame showing around it.
QRect ButtonRect(const skin::Control &control);

// Moves the control to its layout rectangle, gives it the normal, hover
// and pressed looks cut from the window's sheets and describes it.
template <typename Button>
void SkinButton(Button &button, const skin::Control &control)
{
    DescribeControl(button, control);
    const QRect r = ButtonRect(control);
    button.setGeometry(r);
    if (r == control.rect) {
        button.SetImages(skin::controlImage(control, 0), skin::controlImage(control, 1),
                         skin::controlImage(control, 2));
        return;
    }
    const auto look = [&](int l) {
        return SkinLookup(control.skinId, skin::sheetForLook(control, l), r.left(), r.top(), r.right() + 1,
                          r.bottom() + 1);
    };
    button.SetImages(look(0), look(1), look(2));
}

// The layout entry of control `id` of `window`; the program's own tables hold
// every id it asks for, so a missing one is a programming error (asserted).
const skin::Control &LayoutControl(skin::WindowId window, int id);

// The whole image of a background skin id (implicitly shared; SetBackground
// copies it once). Ids that are not whole images give none; a missing image is
// reported as by every lookup.
QImage WholeSkinImage(int id);
// The same image as a window's background (SkinCatalogue::picture): at the 2x
// skins decoded only where it is painted.
ui::Picture SkinBackground(int id);
// False when the skin id's image is missing (nothing is reported).
bool SkinImagePresent(int id);
// Reports a missing image of the skin id now, as a lookup would, without
// decoding one that is there: for images whose use waits for a first show.
void RequireSkinImage(int id);

// The five thumb images of a one-thumb slider (CNexSliderCtrl3D): the skin's
// plain thumb as images 1-4 (image 3's height centres the thumb on the track)
// and its locked look as image 5.
std::array<QImage, 5> SingleSliderThumbs();

// The lists' scroll bar images (skin ids 157-160), in CNexScrollCtrl::Image order.
ui::ScrollImages ListScrollImages();

// Creates a control of type T with its id, placed and skinned from the layout.
template <typename T>
T *MakeSkinnedButton(QWidget *parent, skin::WindowId window, int id)
{
    auto *button = new T(parent, id);
    SkinButton(*button, LayoutControl(window, id));
    return button;
}

} // namespace vela
