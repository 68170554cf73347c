/*
 * Copies the seven desktop pointer fields of a profile record, unchanged, into the platform's
 * pointer-settings value.
 */
#include "profile/pointer_values.h"

vela::PointerValues PointerValuesOf(const ProfileRecord &r)
{
    vela::PointerValues v;
    v.doubleClickSpeed = r.doubleClickSpeed;
    v.pointerSpeed = r.pointerSpeed;
    v.scrollByLines = r.scrollByLines;
    v.scrollByPage = r.scrollByPage;
    v.scrollLines = r.scrollLines;
    v.enhancePrecision = r.enhancePrecision;
    v.accelerationIndex = r.accelerationIndex;
    return v;
}
