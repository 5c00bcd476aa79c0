#pragma once
// Compiling a clip's keyframed curves into the clip constant the animator evaluates: the curves are
// handed to the clip builder in a fixed order (positions, rotations, Eulers, scales, generated motion
// curves, floats, object references), weighted curves first replaced by baked ones, motion curves
// ("MotionT.x" ... "MotionQ.w") optionally derived from the root transform curves, then the clip's
// settings applied and its additive reference pose written.
//
// Threads: main thread, like the clip; the compilation's temporaries are its own.

#include <string>
#include <vector>

#include "Runtime/Animation/Vovoraz/Allocator.h"
#include "Runtime/Math/AnimationCurve.h"

class AnimationClip;
struct AnimationClipSettings;
struct AnimationSetBindings;

namespace vovoraz
{
struct ClipMuscleConstant;

// Euler curves of the root sample at most this many keys into motion curves.
inline constexpr double kMaxGeneratedMotionKeys = double(1 << 20);

// A generated root-motion float curve: no keys to start with, clamped at both ends through the
// cycle wrap mode (2), rotation order 4.
struct GeneratedMotionCurve
{
    std::string name;
    AnimationCurve curve;
};
using GeneratedMotionCurves = std::vector<GeneratedMotionCurve>;

// Compiles the clip when it has no constant.
void EnsureMuscleClip(AnimationClip& clip);
// Drops the clip's constant and bindings and compiles them anew; a legacy clip is left without one.
void GenerateMuscleClip(AnimationClip& clip);

// "MotionT.x" ... "MotionT.z" with the root position's keys, component by component.
void GenerateMotionTCurves(GeneratedMotionCurves& list, const AnimationCurveVector3& root);
// "MotionQ.x" ... "MotionQ.w" with the root rotation's keys.
void GenerateMotionQCurves(GeneratedMotionCurves& list, const AnimationCurveQuaternion& root);
// "MotionQ.x" ... "MotionQ.w" sampled from the root Euler curve (degrees) at rate, sign-aligned with
// the previous sample, with smooth slopes. A key count above kMaxGeneratedMotionKeys or not finite is
// refused with one error naming clipName, and nothing is appended; false then.
bool GenerateMotionQFromEuler(GeneratedMotionCurves& list, const AnimationCurveVector3& root, float rate,
                              const char* clipName);

// Copies the settings into the constant, computes its derived values and, when the settings name a
// reference-pose clip that resolves, writes the reference pose from it.
void ApplyClipSettings(AnimationClip& clip, const AnimationClipSettings& settings, bool humanoid,
                       ClipMuscleConstant& constant, memory::RuntimeBaseAllocator& allocator);

// constant's reference pose (one float per value, from allocator): the reference clip's values at
// time for every value both clips animate (rotations converted between quaternion and Euler where the
// forms differ) and for every humanoid slot both map; 0 elsewhere. bindings are those of the two clips,
// constant's clip first.
void WriteReferencePose(ClipMuscleConstant& constant, const ClipMuscleConstant& reference,
                        const AnimationSetBindings& bindings, float time,
                        memory::RuntimeBaseAllocator& allocator);

} // namespace vovoraz
