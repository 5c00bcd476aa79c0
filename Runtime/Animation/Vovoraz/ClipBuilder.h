#pragma once
// The clip builder: collects a clip's curves with their bindings, chooses the store of each, numbers
// the values and writes the clip constant the evaluation samples.
//
// The store: a curve that never changes goes to the constant store; a curve that is forced, starts
// with a step, has a step or keys closer than a frame, or whose keys cost fewer bytes than a sample per
// frame goes to the key stream; the rest are sampled every frame into the dense store. The dense store
// spans the whole clip, so a clip whose dense store would pass kClipBuilderMaxDenseSamples streams its
// dense curves instead (one warning names the clip).
//
// Values are numbered store by store (key stream, then dense, then constant) and, inside a store, kind
// by kind: positions, quaternions, Eulers, scales, floats, object references, each kind in the order
// its curves were added. Callers add the kinds in that order so that the bindings, which stay in
// insertion order, line up with the values.
//
// The key stream holds, for each component of a streamed curve, a segment from -FLT_MAX holding the
// first value, one cubic segment per pair of neighbouring keys and a segment from the last key holding
// the last value; frames ascend in time, keys inside a frame in value index, and a frame at +infinity
// ends it.
//
// The builder points at the curves it is given: they must outlive BuildClip. Threads: one builder is
// used by one thread.

#include <cstdint>

#include "Runtime/Animation/Vovoraz/Allocator.h"
#include "Runtime/Animation/Vovoraz/ClipMuscleConstant.h"
#include "Runtime/Animation/Vovoraz/CurveRecords.h"
#include "Runtime/Interfaces/AnimationBinding.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Utilities/DynamicArray.h"

namespace vovoraz
{

enum ClipBuilderGroup : int32_t
{
    kClipGroupDropped = -1,
    kClipGroupStreamed = 0,
    kClipGroupDense = 1,
    kClipGroupConstant = 2,
};
inline constexpr int kClipGroupCount = 3;
// A clip whose dense store would hold more samples than this stores its dense curves as keys instead.
inline constexpr uint64_t kClipBuilderMaxDenseSamples = 16777216;

// A curve of a group and the index of its binding in the group's bindings.
template <class Curve>
struct ClipBuilderEntry
{
    const Curve* curve = nullptr;
    uint32_t binding = 0;
};

struct ClipBuilderCurves
{
    dynamic_array<ClipBuilderEntry<AnimationCurveVector3>> positions{kMemAnimation};
    dynamic_array<ClipBuilderEntry<AnimationCurveVector3>> eulers{kMemAnimation};
    dynamic_array<ClipBuilderEntry<AnimationCurveQuaternion>> quaternions{kMemAnimation};
    dynamic_array<ClipBuilderEntry<AnimationCurveVector3>> scales{kMemAnimation};
    dynamic_array<ClipBuilderEntry<AnimationCurve>> floats{kMemAnimation};
    dynamic_array<ClipBuilderEntry<PPtrKeyframes>> objectReferences{kMemAnimation};
    uint32_t curveCount = 0; // values of the group
    uint32_t keyCount = 0;
    dynamic_array<GenericBinding> bindings{kMemAnimation};
};

struct ClipBuilder
{
    int32_t m_HumanCurveIndex[ClipMuscleConstant::kIndexCount];
    ClipBuilderCurves m_Groups[kClipGroupCount];
    bool m_BuildWithoutCurves = false; // a clip with events but no curves still gets a constant
    uint32_t m_TotalCurveCount = 0;
    float m_StartTime;
    float m_StopTime;
    float m_SampleRate = 30.0f;
    const char* m_Name = nullptr; // the clip's name for warnings; the caller keeps it alive
    // False once a list could not grow: BuildClip then refuses.
    bool m_Complete = true;

    ClipBuilder();
};

// Each returns the group the curve went to, or kClipGroupDropped for a curve without keys or with a
// key time that is not finite. forceStreamed never moves a flat curve out of the constant store.
int32_t AddPositionCurve(const AnimationCurveVector3& curve, const char* path, ClipBuilder& builder,
                         bool forceStreamed);
int32_t AddEulerCurve(const AnimationCurveVector3& curve, const char* path, ClipBuilder& builder,
                      bool forceStreamed);
int32_t AddQuaternionCurve(const AnimationCurveQuaternion& curve, const char* path, ClipBuilder& builder,
                           bool forceStreamed);
int32_t AddScaleCurve(const AnimationCurveVector3& curve, const char* path, ClipBuilder& builder,
                      bool forceStreamed);
// A binding on the transform class is refused (logged as an assertion) and the curve dropped.
int32_t AddFloatCurve(const AnimationCurve& curve, const GenericBinding& binding, ClipBuilder& builder,
                      bool forceStreamed);
// Streamed when it has keys, all at finite times, and its binding is not on the transform class, else
// dropped.
int32_t AddObjectReferenceCurve(const PPtrKeyframes& keys, const GenericBinding& binding,
                                ClipBuilder& builder);

// Counts the values and keys and fills the humanoid index table from the muscle-bound float curves.
// False when there is nothing to build (no value and no request to build without curves).
bool PrepareClipBuilder(ClipBuilder& builder);

// The constant of the prepared builder in allocator: its clip with the three stores, the per-value
// start/stop array (zeroed, for the derived values to fill), the humanoid index table and the defaults
// of everything else. The bindings of the values, group after group, go to bindings and the objects of
// the object-reference curves to objects. Null (logged) when memory cannot be had.
ClipMuscleConstant* BuildClip(const ClipBuilder& builder, memory::RuntimeBaseAllocator& allocator,
                              dynamic_array<GenericBinding>& bindings, dynamic_array<PPtr<Object>>& objects);

} // namespace vovoraz
