#pragma once
// AnimationClip: one animation as an engine object (persistent class 74). It keeps keyframed curves
// addressed by transform path and property (rotation, Euler, position, scale, float and
// object-reference curves), events in ascending time, a sample rate, a wrap mode and bounds, and the
// compiled constant the animator evaluates (m_MuscleClip, a vovoraz::ClipMuscleConstant that lives in
// the clip's own chained allocator and goes with it). Legacy clips are played by the legacy animation
// component through its animation states, which link themselves into m_AnimationStates; other clips by the
// animator.
//
// Changes reach the users of the clip ("OnDidModifyMotion", "OnDidDeleteMotion" through the motion's
// user list) and the legacy states (the process-wide clip-changed hook the legacy animation class
// installs). The time range is cached and recomputed after a load or a modification.
//
// Stored form (version 6): "m_Name", "m_Legacy", "m_Compressed", "m_UseHighQualityCurve", align, the
// rotation curves, the compressed rotation curves, the Euler, position, scale, float and
// object-reference curves, "m_SampleRate", "m_WrapMode", "m_Bounds", "m_MuscleClipSize",
// "m_MuscleClip", "m_ClipBindingConstant", "m_Events". Older stored versions are converted by the
// checked read (version 4's motion curves become root curves, version 5's animation type gives the
// legacy flag). Rotation curves are always uncompressed in memory.
//
// Threads: main thread; a clip being loaded is read by the loading thread.

#include <cstdint>

#include "Runtime/Animation/Assets/AnimationClipBindingConstant.h"
#include "Runtime/Animation/Assets/AnimationClipTiming.h"
#include "Runtime/Animation/Assets/AnimationEvent.h"
#include "Runtime/Animation/Assets/Motion.h"
#include "Runtime/Animation/Vovoraz/Allocator.h"
#include "Runtime/Animation/Vovoraz/CurveRecords.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Mesh/CompressedAnimationCurve.h"

namespace vovoraz
{
struct ClipMuscleConstant;
}

inline constexpr int32_t kAnimationClipClassID = 74;
inline constexpr int16_t kAnimationClipVersion = 6;
// A compressed clip leaves its compressed rotation curves out of the stored form (which transfers set
// it is the writer's choice).
inline constexpr uint32_t kTransferLeaveOutCompressedRotations = 0x02000000u;

// The compressed form of a clip's rotation curves, as the stored form holds it.
using CompressedRotationCurves = dynamic_array<CompressedAnimationCurve>;

// The settings the clip's constant is built with (not stored with the clip).
struct AnimationClipSettings
{
    PPtr<Object> m_ReferencePoseClip;
    float m_ReferencePoseTime = 0.0f;
    float m_StartTime = 0.0f;
    float m_StopTime = 1.0f;
    float m_OrientationOffsetY = 0.0f;
    float m_Level = 0.0f;
    float m_CycleOffset = 0.0f;
    bool m_HasReferencePose = false;
    bool m_LoopTime = false;
    bool m_LoopBlend = false;
    bool m_LoopBlendOrientation = false;
    bool m_LoopBlendPositionY = false;
    bool m_LoopBlendPositionXZ = false;
    bool m_KeepOriginalOrientation = false;
    bool m_KeepOriginalPositionY = true;
    bool m_KeepOriginalPositionXZ = false;
    bool m_HeightFromFeet = false;
    bool m_Mirror = false;
};

// The link of one legacy animation state into the list of states playing a clip. The state owns
// its link; the clip only links and unlinks it.
struct AnimationStateLink
{
    AnimationStateLink* previous = nullptr;
    AnimationStateLink* next = nullptr;
    void* state = nullptr;

    bool IsLinked() const { return next != nullptr; }
};

// A circular list with a sentinel; empty when the sentinel links to itself.
class AnimationStateList
{
public:
    AnimationStateList() { m_Root.previous = m_Root.next = &m_Root; }
    AnimationStateList(const AnimationStateList&) = delete;
    AnimationStateList& operator=(const AnimationStateList&) = delete;
    ~AnimationStateList() { UnlinkAll(); }

    bool empty() const { return m_Root.next == &m_Root; }
    size_t size() const;
    // Appends the link (unlinking it from any list first).
    void PushBack(AnimationStateLink& link);
    static void Unlink(AnimationStateLink& link);
    // Unlinks every link (each one's links set to null).
    void UnlinkAll();

    AnimationStateLink* First() { return empty() ? nullptr : m_Root.next; }
    AnimationStateLink* Next(AnimationStateLink* link)
    {
        return link->next == &m_Root ? nullptr : link->next;
    }

private:
    AnimationStateLink m_Root;
};

// The legacy animation's hook: given (clip, states) each state re-reads the clip's range; given
// (null, states) each state is detached from its clip and the list emptied.
using ClipChangedHook = void (*)(AnimationClip* clip, AnimationStateList& states);
void SetClipChangedHook(ClipChangedHook hook);
ClipChangedHook GetClipChangedHook();

class AnimationClip : public Motion
{
    DECLARE_OBJECT_CLASS(AnimationClip, Motion)
    DECLARE_OBJECT_TRANSFER(AnimationClip)
public:
    AnimationClip(MemLabelId label, ObjectCreationMode mode);
    ~AnimationClip() override;

    // Detaches the legacy states, sends "OnDidDeleteMotion", then the motion's clean-up.
    void MainThreadCleanup() override;
    // Sends "OnDidModifyMotion", forgets the cached range and runs the clip-changed hook.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // A changed name sends "OnDidModifyMotion".
    void SetName(const char* name) override;

    // Motion.
    float GetClipDuration() const override;
    float GetAverageAngularSpeed() const override;
    Vector3f GetAverageSpeed() const override;
    float GetApparentSpeed() const override;
    bool IsHumanMotion() const override;
    bool IsLooping() const override;
    void GetAnimationClips(AnimationClipReferences& clips) override;
    bool IsLegacy() const override { return m_Legacy; }

    // (start, stop) over the constant, curves and events, cached; (0, 1) when nothing gives a range.
    AnimationClipRange GetRange();
    // The end time of the range.
    float GetLength() { return GetRange().stop; }
    // No constant, or one that produces no value.
    bool IsEmpty() const;

    bool HasMuscleClip() const { return m_MuscleClip != nullptr && m_MuscleClipSize != 0; }
    // The constant when it has a packed size, else null.
    vovoraz::ClipMuscleConstant* GetMuscleClip() const { return HasMuscleClip() ? m_MuscleClip : nullptr; }
    vovoraz::ClipMuscleConstant* GetMuscleClipPointer() const { return m_MuscleClip; }
    // Stores a constant made in this clip's allocator, with its packed size.
    uint32_t GetMuscleClipSize() const { return m_MuscleClipSize; }
    void SetMuscleClip(vovoraz::ClipMuscleConstant* constant, uint32_t size);
    // Drops the constant (its allocator released) and the bindings.
    void ClearMuscleClip();
    // ClearMuscleClip when asked, then tells users and legacy states and forgets the cached range.
    void NotifyClipModified(bool clearCompiled);

    // Empties the six curve lists, then NotifyClipModified(true). Events and settings stay.
    void ClearCurves();
    // Append a copy of the curve under the path; they do not notify (finish with NotifyClipModified).
    bool AddRotationCurve(const AnimationCurveQuaternion& curve, const char* path);
    bool AddPositionCurve(const AnimationCurveVector3& curve, const char* path);
    bool AddScaleCurve(const AnimationCurveVector3& curve, const char* path);
    bool AddEulerCurve(const AnimationCurveVector3& curve, const char* path);
    bool AddFloatCurve(const AnimationCurve& curve, const char* path, const RuntimeTypeRecord* type,
                       const char* attribute, const MonoScriptReference& script);
    bool AddPPtrCurve(const PPtrCurve& curve);

    // One compressed record per rotation curve (the first curve with a key before 0 logs a note,
    // once); false when a curve could not be compressed (logged).
    bool CompressRotationCurves(CompressedRotationCurves& out) const;
    // The rotation curves become the decompressed records; false when one could not be restored
    // (logged, that curve left empty).
    bool DecompressRotationCurves(const CompressedRotationCurves& compressed);

    // Fires the events a playback step passes, through the animator's event sender, at the target.
    void FireAnimationEvents(const AnimationEventRange& range, Object* target);

    // Data access.
    QuaternionCurves& GetRotationCurves() { return m_RotationCurves; }
    Vector3Curves& GetEulerCurves() { return m_EulerCurves; }
    Vector3Curves& GetPositionCurves() { return m_PositionCurves; }
    Vector3Curves& GetScaleCurves() { return m_ScaleCurves; }
    FloatCurves& GetFloatCurves() { return m_FloatCurves; }
    PPtrCurves& GetPPtrCurves() { return m_PPtrCurves; }
    AnimationEvents& GetEvents() { return m_Events; }
    AnimationClipBindingConstant& GetClipBindingConstant() { return m_ClipBindingConstant; }
    AnimationStateList& GetAnimationStates() { return m_AnimationStates; }
    const AnimationClipSettings& GetSettings() const { return m_AnimationClipSettings; }
    // The settings the next compilation of the constant applies.
    void SetSettings(const AnimationClipSettings& settings) { m_AnimationClipSettings = settings; }

    float GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(float rate) { m_SampleRate = rate; }
    int32_t GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int32_t mode) { m_WrapMode = mode; }
    bool IsCompressed() const { return m_Compressed; }
    void SetCompressed(bool compressed) { m_Compressed = compressed; }
    void SetLegacy(bool legacy) { m_Legacy = legacy; }
    bool GetUseHighQualityCurve() const { return m_UseHighQualityCurve; }
    void SetUseHighQualityCurve(bool value) { m_UseHighQualityCurve = value; }
    const AABB& GetBounds() const { return m_Bounds; }
    void SetBounds(const AABB& bounds) { m_Bounds = bounds; }
    // The allocator the constant and everything inside it come from.
    vovoraz::memory::ChainedAllocator& GetClipAllocator() { return m_ClipAllocator; }

    // Set by the constant building (root transform curves, animator motion curves, motion curves to
    // generate from the root curves).
    bool HasRootTransformCurves() const { return m_HasRootTransformCurves; }
    void SetHasRootTransformCurves(bool value) { m_HasRootTransformCurves = value; }
    bool HasMotionFloatCurves() const { return m_HasMotionFloatCurves; }
    void SetHasMotionFloatCurves(bool value) { m_HasMotionFloatCurves = value; }
    bool GetGenerateMotionCurves() const { return m_GenerateMotionCurves; }
    void SetGenerateMotionCurves(bool value) { m_GenerateMotionCurves = value; }
    // The range is computed again on the next GetRange.
    void ForgetCachedRange();

    static bool RegisterAnimationClipClass(const char* moduleName);
    static void InitializeClass();

private:
    template <class TransferFunction>
    void TransferRotationCurves(TransferFunction& transfer);
    template <class TransferFunction>
    void TransferMuscleClip(TransferFunction& transfer);
    template <class TransferFunction>
    void ConvertOlderVersions(TransferFunction& transfer);
    void RunClipChangedHook();
    AnimationClipCurveLists CurveLists() const;

    vovoraz::memory::ChainedAllocator m_ClipAllocator;
    AnimationStateList m_AnimationStates;
    float m_SampleRate = 60.0f;
    bool m_Compressed = false;
    bool m_UseHighQualityCurve = true;
    int32_t m_WrapMode = 0;
    QuaternionCurves m_RotationCurves{kMemAnimation};
    Vector3Curves m_EulerCurves{kMemAnimation};
    Vector3Curves m_PositionCurves{kMemAnimation};
    Vector3Curves m_ScaleCurves{kMemAnimation};
    FloatCurves m_FloatCurves{kMemAnimation};
    PPtrCurves m_PPtrCurves{kMemAnimation};
    AnimationEvents m_Events{kMemAnimation};
    bool m_Legacy = false;
    AnimationClipSettings m_AnimationClipSettings;
    bool m_HasRootTransformCurves = false;
    bool m_HasMotionFloatCurves = false;
    bool m_GenerateMotionCurves = false;
    vovoraz::ClipMuscleConstant* m_MuscleClip = nullptr;
    uint32_t m_MuscleClipSize = 0;
    AnimationClipBindingConstant m_ClipBindingConstant;
    AnimationClipRange m_CachedRange;
    AABB m_Bounds;
};
