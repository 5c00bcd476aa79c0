#pragma once
// The controller base shared by the animator controller and the override controllers of the animator
// subsystem, and the seam through which the animator subsystem builds a controller's animation set
// bindings (the merged value layout of all of its clips).

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/DynamicArray.h"

class AnimationClip;
struct AnimationSetBindings;

namespace vovoraz
{
namespace memory
{
class RuntimeBaseAllocator;
}
} // namespace vovoraz

// Builds the animation set bindings of the clips inside the allocator; null when nothing is built.
using AnimationSetBuilder = AnimationSetBindings* (*)(const dynamic_array<PPtr<AnimationClip>>& clips,
                                                      vovoraz::memory::RuntimeBaseAllocator& allocator);

// The builder the animator subsystem installs when it starts (null puts back the one that builds
// nothing, which is what runs until then).
void SetAnimationSetBuilder(AnimationSetBuilder builder);
AnimationSetBindings* BuildAnimationSet(const dynamic_array<PPtr<AnimationClip>>& clips,
                                        vovoraz::memory::RuntimeBaseAllocator& allocator);
