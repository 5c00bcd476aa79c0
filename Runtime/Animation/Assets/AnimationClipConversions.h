#pragma once
// Conversions the clip applies to data stored by older versions of its format.
//
// Threads: the thread that reads the clip.

#include <cstdint>

#include "Runtime/Animation/Vovoraz/CurveRecords.h"

// Clips of version 4 and older that do not drive a humanoid stored their root motion as motion
// curves: every float curve bound to the animator whose attribute is "MotionT.x" ... "MotionQ.w"
// gets the matching "RootT.x" ... "RootQ.w". Returns how many curves were renamed.
int RenameMotionCurvesToRootCurves(FloatCurves& floatCurves);

// Version 5 and older stored "m_AnimationType" in place of the legacy flag: 1 was the legacy
// animation; a clip without the field was legacy.
inline bool LegacyFromStoredAnimationType(bool fieldFound, int32_t animationType)
{
    return !fieldFound || animationType == 1;
}
