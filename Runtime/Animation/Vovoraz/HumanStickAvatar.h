#pragma once
// The stick avatar: a small humanoid used by the tools, the fuzz target and the benchmarks that run the
// humanoid routines without an imported avatar. Its human skeleton has a root node and the 25 bones
// (node 1 + bone); every bone has a joint frame with identity pre and post rotations, positive signs,
// limits of a quarter turn on every axis and decomposition type 1, and hangs from its parent along the
// parent's x axis at the parent's length, left and right bones set apart along z (left at -z). The
// avatar skeleton is the human skeleton with one node more, "Hips/Spine/Prop", that no bone maps to.
// Node IDs are the CRC-32 of the transform paths ("" for the root, "Hips", "Hips/Spine", ...).

#include <cstdint>

#include "Runtime/Animation/Vovoraz/Allocator.h"
#include "Runtime/Animation/Vovoraz/AvatarConstant.h"

namespace vovoraz
{

inline constexpr uint32_t kStickAvatarHumanNodeCount = 26;
inline constexpr uint32_t kStickAvatarNodeCount = 27;

// Bone lengths of the stick avatar (the Axes m_Length of each bone's node).
extern const float kStickAvatarBoneLength[25];

// Twist shares 0.5, stretch limits 0.05, human scale 1, the standard bone masses; no finger bones and
// no translation degrees of freedom. Null when the allocator refuses a block.
AvatarConstant* CreateStickAvatar(memory::RuntimeBaseAllocator& allocator);

} // namespace vovoraz
