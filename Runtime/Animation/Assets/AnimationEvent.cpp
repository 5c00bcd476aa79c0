/*
 * Holds the single process-wide event sender, null until one is installed; setting null uninstalls
 * it.
 */
#include "Runtime/Animation/Assets/AnimationEvent.h"

namespace
{
AnimationEventSender s_AnimationEventSender = nullptr;
}

void SetAnimationEventSender(AnimationEventSender sender)
{
    s_AnimationEventSender = sender;
}

AnimationEventSender GetAnimationEventSender()
{
    return s_AnimationEventSender;
}
