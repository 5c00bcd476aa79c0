#include "Runtime/Animation/Assets/RuntimeAnimatorController.h"

namespace
{
AnimationSetBindings* BuildNoAnimationSet(const dynamic_array<PPtr<AnimationClip>>&,
                                          vovoraz::memory::RuntimeBaseAllocator&)
{
    return nullptr;
}

AnimationSetBuilder s_AnimationSetBuilder = BuildNoAnimationSet;
} // namespace

void SetAnimationSetBuilder(AnimationSetBuilder builder)
{
    s_AnimationSetBuilder = builder != nullptr ? builder : BuildNoAnimationSet;
}

AnimationSetBindings* BuildAnimationSet(const dynamic_array<PPtr<AnimationClip>>& clips,
                                        vovoraz::memory::RuntimeBaseAllocator& allocator)
{
    return s_AnimationSetBuilder(clips, allocator);
}
