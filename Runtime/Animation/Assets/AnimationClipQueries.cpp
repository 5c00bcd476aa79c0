/*
 * Answers simple clip questions without changing the clip; the first two accept null and give 0 or
 * false, while the event check needs a real clip.
 */
#include "Runtime/Animation/Assets/AnimationClipQueries.h"

#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Vovoraz/ClipMuscleConstant.h"

float AnimationClipGetLength(const vovoraz::ClipMuscleConstant* constant)
{
    return constant != nullptr ? constant->m_StopTime - constant->m_StartTime : 0.0f;
}

bool AnimationClipHasMuscleClip(const AnimationClip* clip)
{
    return clip != nullptr && clip->HasMuscleClip();
}

bool AnimationClipHasEvents(AnimationClip& clip)
{
    return !clip.GetEvents().empty();
}
