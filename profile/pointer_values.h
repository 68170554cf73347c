#pragma once
// The desktop pointer settings a profile carries, as Apply writes them.
#include "platform/pointer_settings.h"
#include "profile/profile_record.h"

// The record's double-click, speed, wheel and acceleration fields. Plain
// function.
vela::PointerValues PointerValuesOf(const ProfileRecord &record);
