/*
 * Feeds the fixture two counters: each delivered message raises the receiving player's own count,
 * and each set-binding build raises a global that SetUp returns to zero.
 */
#include "Runtime/Animation/Assets/Tests/ControllerTestFixture.h"

namespace controllertests
{
IMPLEMENT_OBJECT_CLASS(ProbePlayer, 1000092, "", kObjectClassNone)

void OnControllerModified(Object* receiver, int32_t, MessageData&)
{
    ++static_cast<ProbePlayer*>(receiver)->modified;
}

int g_BuilderCalls = 0;
AnimationSetBindings* CountingBuilder(const dynamic_array<PPtr<AnimationClip>>&,
                                      vovoraz::memory::RuntimeBaseAllocator& allocator)
{
    ++g_BuilderCalls;
    return static_cast<AnimationSetBindings*>(allocator.Allocate(16, 16));
}
} // namespace controllertests
