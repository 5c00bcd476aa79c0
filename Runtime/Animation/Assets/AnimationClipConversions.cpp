/*
 * Rewrites curve attributes in place by exact, case-sensitive match against a fixed table; a
 * second run renames nothing, because no target name is also a source name.
 */
#include "Runtime/Animation/Assets/AnimationClipConversions.h"

#include <cstring>

#include "Runtime/Animation/Assets/AnimationClipTiming.h"

namespace
{
struct Rename
{
    const char* from;
    const char* to;
};
const Rename kMotionToRoot[] = {
    {"MotionT.x", "RootT.x"}, {"MotionT.y", "RootT.y"}, {"MotionT.z", "RootT.z"}, {"MotionQ.x", "RootQ.x"},
    {"MotionQ.y", "RootQ.y"}, {"MotionQ.z", "RootQ.z"}, {"MotionQ.w", "RootQ.w"},
};
} // namespace

int RenameMotionCurvesToRootCurves(FloatCurves& floatCurves)
{
    const RuntimeTypeRecord* animator = GetAnimatorClassType();
    int renamed = 0;
    for (FloatCurve& curve : floatCurves)
    {
        // The null test matters when the animator type is itself null: curves without a class
        // would then compare equal and be renamed.
        if (curve.classID == nullptr || curve.classID != animator)
            continue;
        for (const Rename& rename : kMotionToRoot)
            if (std::strcmp(curve.attribute.c_str(), rename.from) == 0)
            {
                curve.attribute = rename.to;
                ++renamed;
                break;
            }
    }
    return renamed;
}
