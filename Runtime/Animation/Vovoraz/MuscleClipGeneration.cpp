/*
 * Turns a clip's editable curves into the constant that is sampled at run time and stores it on
 * the clip. GenerateMuscleClip feeds the curves, one kind after another, into a builder, adds
 * MotionT and MotionQ curves derived from the root transform on request, builds the constant and
 * hands it to the clip. ApplyClipSettings then copies the clip's settings into it and may sample a
 * second clip for a reference pose, which WriteReferencePose lays out in the first clip's value
 * order. That second clip is compiled on demand, so generation can recurse; the constant must
 * therefore be on the clip before the settings are applied.
 */
#include "Runtime/Animation/Vovoraz/MuscleClipGeneration.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Vovoraz/ClipBuilder.h"
#include "Runtime/Animation/Vovoraz/ClipConstantQueries.h"
#include "Runtime/Animation/Vovoraz/ClipMuscleConstant.h"
#include "Runtime/Animation/Vovoraz/ClipSampling.h"
#include "Runtime/Animation/Vovoraz/GenericBinding.h"
#include "Runtime/Animation/Vovoraz/GenericBindingSets.h"
#include "Runtime/Animation/Vovoraz/MuscleCurveNames.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Serialize/BlobWriter.h"
#include "Runtime/Utilities/Crc32.h"

namespace vovoraz
{

namespace
{
// Multiplied by to go from degrees to radians and divided by to go back. Curves and the float
// values of Euler rotations are in degrees, the quaternion functions take and give radians.
constexpr float kDegreesToRadians = 0.017453292f;

// The component curves of one vector or quaternion all start from these same settings, so they
// extrapolate alike outside their keys.
AnimationCurve NewGeneratedCurve()
{
    AnimationCurve curve;
    curve.m_PreInfinity = 2;
    curve.m_PostInfinity = 2;
    curve.m_RotationOrder = 4;
    return curve;
}

// Appends the named curves and gives the index of the first.
size_t AppendCurves(GeneratedMotionCurves& list, std::initializer_list<const char*> names)
{
    // An index, not a reference, because push_back may move the list's elements. With the three
    // MotionT curves already in the list, appending MotionQ gives 3, the place of MotionQ.x.
    const size_t first = list.size();
    for (const char* name : names)
        list.push_back(GeneratedMotionCurve{name, NewGeneratedCurve()});
    return first;
}

// Carries only time, value and slopes. Weights on a source key would be lost here, which is why
// GenerateMuscleClip passes the root curves through WithoutWeights first.
void AddGeneratedKey(AnimationCurve& curve, float time, float value, float inSlope, float outSlope)
{
    Keyframe key(time, value);
    key.inSlope = inSlope;
    key.outSlope = outSlope;
    AnimationCurveAddKey(curve, key);
}

// Splits each key into one scalar key per component at the same time. A position key (1, 2, 3) at
// 0.5 s adds 1 to list[first], 2 to list[first + 1] and 3 to list[first + 2], each with its own
// slopes. The list must already hold the component curves from first on.
template <class T>
void AddComponentKeys(GeneratedMotionCurves& list, size_t first, const AnimationCurveTpl<T>& root)
{
    constexpr int n = kCurveComponentCount<T>;
    for (const KeyframeTpl<T>& key : root.m_Curve)
    {
        // The casts need T to be plain consecutive floats in the order of the curve names (x, y, z
        // and, for a quaternion, w).
        for (int c = 0; c < n; ++c)
            AddGeneratedKey(list[first + c].curve, key.time, reinterpret_cast<const float*>(&key.value)[c],
                            reinterpret_cast<const float*>(&key.inSlope)[c],
                            reinterpret_cast<const float*>(&key.outSlope)[c]);
    }
}

// A curve with more than one key of which one is weighted, baked into a replacement; else the curve.
template <class T>
const AnimationCurveTpl<T>& WithoutWeights(const AnimationCurveTpl<T>& curve, float rate,
                                           std::vector<std::unique_ptr<AnimationCurveTpl<T>>>& replacements)
{
    // The common case returns the argument itself without a copy, so the result lives only as long
    // as the caller's curve. The same happens when baking fails: the weighted curve is then used
    // as it is.
    if (curve.m_Curve.size() <= 1 || !AnimationCurveHasWeightedKeys(curve))
        return curve;
    // Held through a pointer so that growth of the replacement list moves the pointers and not the
    // curves; references returned by earlier calls stay valid.
    auto replacement = std::make_unique<AnimationCurveTpl<T>>(kMemTempAlloc);
    replacement->m_PreInfinity = curve.m_PreInfinity;
    replacement->m_PostInfinity = curve.m_PostInfinity;
    replacement->m_RotationOrder = curve.m_RotationOrder;
    // Baking reads the curve through its caches, which are the curve's own scratch state.
    if (!AnimationCurveBakeWeightedSegments(const_cast<AnimationCurveTpl<T>&>(curve), *replacement, rate))
        return curve;
    replacements.push_back(std::move(replacement));
    return *replacements.back();
}

bool IsAnimatorType(const RuntimeTypeRecord* type)
{
    return TypeReferenceClassID(type) == kBindingAnimatorClassID;
}

} // namespace

// Keys are copied one to one, without resampling, so the new curves keep the root curve's key
// times and slopes. A root curve without keys still appends three empty curves.
void GenerateMotionTCurves(GeneratedMotionCurves& list, const AnimationCurveVector3& root)
{
    const size_t first = AppendCurves(list, {"MotionT.x", "MotionT.y", "MotionT.z"});
    AddComponentKeys(list, first, root);
}

// Copies the quaternion components as they are, with no change of sign between neighbouring keys,
// unlike the path from Euler angles.
void GenerateMotionQCurves(GeneratedMotionCurves& list, const AnimationCurveQuaternion& root)
{
    const size_t first = AppendCurves(list, {"MotionQ.x", "MotionQ.y", "MotionQ.z", "MotionQ.w"});
    AddComponentKeys(list, first, root);
}

// Samples the Euler curve at the given rate, since angles cannot be turned into quaternion
// components key by key: the two interpolate differently between keys. Returns false, with the
// list untouched, when the number of samples is unusable; an empty curve appends four empty curves
// and returns true.
bool GenerateMotionQFromEuler(GeneratedMotionCurves& list, const AnimationCurveVector3& root, float rate,
                              const char* clipName)
{
    double count = 0.0;
    float first = 0.0f;
    if (!root.m_Curve.empty())
    {
        first = root.m_Curve[0].time;
        const float last = root.m_Curve.back().time;
        // Counts both ends. Keys from 0 to 0.5 s at 25 samples per second give ceil(12.5) + 1 = 14
        // samples, the last at 13 / 25 = 0.52 s, so the sampling may end slightly past the last
        // key but not before it.
        count = std::ceil((double(last) - double(first)) * double(rate)) + 1.0;
        // Tested while still a double, because converting a NaN, infinite or oversized value to
        // int is undefined. The isfinite test is needed as well: a NaN compares false with the
        // limit.
        if (!std::isfinite(count) || count > kMaxGeneratedMotionKeys)
        {
            ErrorStringMsg("Animation clip '%s': its root rotation would be sampled into %s motion keys "
                           "(at most %.0f); no MotionQ curves are generated",
                           clipName != nullptr ? clipName : "",
                           std::isfinite(count) ? "too many" : "uncountable", kMaxGeneratedMotionKeys);
            return false;
        }
    }
    const size_t at = AppendCurves(list, {"MotionQ.x", "MotionQ.y", "MotionQ.z", "MotionQ.w"});
    const int n = static_cast<int>(count);
    // Starting from the identity makes the first sample's w non-negative, as the dot product below
    // is then just q.w.
    Quaternionf previous(0.0f, 0.0f, 0.0f, 1.0f);
    AnimationCurveVector3 sampled = root; // evaluation moves the curve's caches
    for (int i = 0; i < n; ++i)
    {
        // Computed from the index and not summed up, so rounding errors do not accumulate along
        // the clip.
        const float t = first + float(i) / rate;
        Vector3f euler;
        AnimationCurveEvaluateWithoutCache(sampled, t, euler);
        Quaternionf q = Quaternionf::identity();
        QuaternionFromEuler(q, euler * kDegreesToRadians, root.m_RotationOrder);
        // q and -q are the same rotation, but the four curves are interpolated separately and
        // would swing through zero between opposite signs. After (0, 0, 0, 1), a sample (0, 0,
        // 0.1, -0.995) has the dot product -0.995 and is stored as (0, 0, -0.1, 0.995).
        if (previous.x * q.x + previous.y * q.y + previous.z * q.z + previous.w * q.w < 0.0f)
            q = Quaternionf(-q.x, -q.y, -q.z, -q.w);
        previous = q;
        const float values[4] = {q.x, q.y, q.z, q.w};
        for (int c = 0; c < 4; ++c)
            AddGeneratedKey(list[at + c].curve, t, values[c], 0.0f, 0.0f);
    }
    // The keys went in with zero slopes; tangents depend on neighbouring keys, so they are set
    // once all keys exist.
    for (int c = 0; c < 4; ++c)
        AnimationCurveSmoothAllTangents(list[at + c].curve);
    return true;
}

// Only a null pointer leads to a build. A clip whose build failed, or a legacy clip, has none and
// goes through GenerateMuscleClip again on each call.
void EnsureMuscleClip(AnimationClip& clip)
{
    if (clip.GetMuscleClipPointer() == nullptr)
        GenerateMuscleClip(clip);
}

// Clears the old result first, so every early return leaves the clip without a stale constant. A
// legacy clip stops there.
void GenerateMuscleClip(AnimationClip& clip)
{
    clip.ClearMuscleClip();
    if (clip.IsLegacy())
        return;

    ClipBuilder builder;
    // The range must come from the curves as they are now, so the cached one is dropped before it
    // is read.
    clip.ForgetCachedRange();
    const AnimationClipRange range = clip.GetRange();
    builder.m_StartTime = range.start;
    builder.m_StopTime = range.stop;
    builder.m_SampleRate = clip.GetSampleRate();
    builder.m_Name = clip.GetName();
    const bool hasEvents = !clip.GetEvents().empty();
    builder.m_BuildWithoutCurves = hasEvents;
    // The code below only ever sets these flags to true, so a rebuild has to reset them first.
    clip.SetHasRootTransformCurves(false);
    clip.SetHasMotionFloatCurves(false);

    // Runs before the curve loops because the position and rotation loops consult this flag when
    // they decide whether to derive motion curves. One matching curve is enough.
    for (const FloatCurve& record : clip.GetFloatCurves())
    {
        if (!IsAnimatorType(record.classID))
            continue;
        const int index =
            FindMuscleCurveIndex(ComputeCrc32(record.attribute.data(), record.attribute.size()));
        if (index != -1 && index < kMuscleCurveRootStart)
        {
            clip.SetHasMotionFloatCurves(true);
            break;
        }
    }

    const float rate = clip.GetSampleRate();
    const bool highQuality = clip.GetUseHighQualityCurve();
    const bool generate = clip.GetGenerateMotionCurves();
    // These lists own the baked curves and last until the function returns, so the curves handed
    // to the builder outlive BuildClip.
    std::vector<std::unique_ptr<AnimationCurveVector3>> vectorReplacements;
    std::vector<std::unique_ptr<AnimationCurveQuaternion>> quaternionReplacements;
    std::vector<std::unique_ptr<AnimationCurve>> floatReplacements;
    GeneratedMotionCurves generated;

    for (const Vector3Curve& record : clip.GetPositionCurves())
    {
        const AnimationCurveVector3& curve = WithoutWeights(record.curve, rate, vectorReplacements);
        if (record.path.empty())
        {
            clip.SetHasRootTransformCurves(true);
            if (!clip.HasMotionFloatCurves() && generate)
                GenerateMotionTCurves(generated, curve);
        }
        AddPositionCurve(curve, record.path.c_str(), builder, highQuality);
    }
    for (const QuaternionCurve& record : clip.GetRotationCurves())
    {
        const AnimationCurveQuaternion& curve = WithoutWeights(record.curve, rate, quaternionReplacements);
        if (record.path.empty())
        {
            clip.SetHasRootTransformCurves(true);
            if (!clip.HasMotionFloatCurves() && generate)
                GenerateMotionQCurves(generated, curve);
        }
        AddQuaternionCurve(curve, record.path.c_str(), builder, highQuality);
    }
    for (const Vector3Curve& record : clip.GetEulerCurves())
    {
        const AnimationCurveVector3& curve = WithoutWeights(record.curve, rate, vectorReplacements);
        if (record.path.empty())
        {
            clip.SetHasRootTransformCurves(true);
            if (generate)
                GenerateMotionQFromEuler(generated, curve, rate, clip.GetName());
        }
        AddEulerCurve(curve, record.path.c_str(), builder, highQuality);
    }
    for (const Vector3Curve& record : clip.GetScaleCurves())
        AddScaleCurve(WithoutWeights(record.curve, rate, vectorReplacements), record.path.c_str(), builder,
                      highQuality);

    const GenericBindingContext& context = GetGenericBindingContext();
    // Comes after the transform loops, which fill the list; it no longer grows here, so its curves
    // stay in place. The empty path and the animator class bind each curve to the root's animator.
    for (const GeneratedMotionCurve& motion : generated)
    {
        GenericBinding binding;
        CreateGenericBinding(context, "", kBindingAnimatorClassID, PPtr<Object>(), motion.name.c_str(), false,
                             binding);
        AddFloatCurve(motion.curve, binding, builder, highQuality);
    }
    for (const FloatCurve& record : clip.GetFloatCurves())
    {
        const AnimationCurve& curve = WithoutWeights(record.curve, rate, floatReplacements);
        GenericBinding binding;
        CreateGenericBinding(context, record.path.c_str(), TypeReferenceClassID(record.classID),
                             PPtr<Object>::FromInstanceID(record.script.GetInstanceID()),
                             record.attribute.c_str(), false, binding);
        AddFloatCurve(curve, binding, builder, highQuality);
    }
    // Object reference curves are passed on directly, without weight baking, and their bindings
    // are made with the flag set to true where the float curves pass false.
    for (const PPtrCurve& record : clip.GetPPtrCurves())
    {
        GenericBinding binding;
        CreateGenericBinding(context, record.path.c_str(), TypeReferenceClassID(record.classID),
                             PPtr<Object>::FromInstanceID(record.script.GetInstanceID()),
                             record.attribute.c_str(), true, binding);
        AddObjectReferenceCurve(record.curve, binding, builder);
    }

    memory::ChainedAllocator& allocator = clip.GetClipAllocator();
    AnimationClipBindingConstant& bindings = clip.GetClipBindingConstant();
    // The clip still gets a constant here, but with size 0 and without its settings.
    // ApplyClipSettings checks for that size and takes no reference pose from such a clip.
    if (!PrepareClipBuilder(builder))
    {
        ClipMuscleConstant* constant = CreateClipMuscleConstant(allocator);
        if (constant == nullptr)
            ErrorStringMsg("Animation clip '%s': no memory for its constant", clip.GetName());
        clip.SetMuscleClip(constant, 0);
        return;
    }
    ClipMuscleConstant* constant =
        BuildClip(builder, allocator, bindings.genericBindings, bindings.pptrCurveMapping);
    if (constant == nullptr)
    {
        clip.ClearMuscleClip();
        return;
    }
    // Packed only to learn the size; the bytes are dropped on return and the clip keeps the
    // unpacked constant. The limit guards the narrowing to 32 bits below.
    dynamic_array<uint8_t> packed(kMemTempAlloc);
    if (!PackBlob(*constant, packed, kBlobWideOffsetPlatforms[0], false) || packed.size() > UINT32_MAX)
    {
        ErrorStringMsg("Animation clip '%s': its constant could not be packed", clip.GetName());
        clip.ClearMuscleClip();
        return;
    }
    // Keep this order. If clip A uses B as reference and B uses A, compiling A compiles B from
    // within ApplyClipSettings, and B must find A's constant already set or the two would recurse
    // without end.
    clip.SetMuscleClip(constant, static_cast<uint32_t>(packed.size()));
    ApplyClipSettings(clip, clip.GetSettings(), clip.IsHumanMotion(), *constant, allocator);
}

void ApplyClipSettings(AnimationClip& clip, const AnimationClipSettings& settings, bool humanoid,
                       ClipMuscleConstant& constant, memory::RuntimeBaseAllocator& allocator)
{
    constant.m_StartTime = settings.m_StartTime;
    constant.m_StopTime = settings.m_StopTime;
    constant.m_OrientationOffsetY = settings.m_OrientationOffsetY;
    constant.m_Level = settings.m_Level;
    constant.m_CycleOffset = settings.m_CycleOffset;
    constant.m_LoopTime = settings.m_LoopTime;
    constant.m_LoopBlend = settings.m_LoopBlend;
    constant.m_LoopBlendOrientation = settings.m_LoopBlendOrientation;
    constant.m_LoopBlendPositionY = settings.m_LoopBlendPositionY;
    constant.m_LoopBlendPositionXZ = settings.m_LoopBlendPositionXZ;
    constant.m_KeepOriginalOrientation = settings.m_KeepOriginalOrientation;
    constant.m_KeepOriginalPositionY = settings.m_KeepOriginalPositionY;
    constant.m_KeepOriginalPositionXZ = settings.m_KeepOriginalPositionXZ;
    constant.m_HeightFromFeet = settings.m_HeightFromFeet;
    constant.m_Mirror = settings.m_Mirror;
    // Both calls receive the constant and not the settings, so they must follow the copies above.
    ClipComputeStartStopValues(constant, humanoid);
    ClipComputeAverageSpeed(constant, 20);

    if (!settings.m_HasReferencePose)
        return;
    // The reference may be missing or resolve to an object of another type; the type is checked
    // before the static_cast.
    Object* object = settings.m_ReferencePoseClip.Get();
    if (object == nullptr || !object->IsDerivedFrom(AnimationClip::GetClassRuntimeType()))
        return;
    auto* reference = static_cast<AnimationClip*>(object);
    // A clip holds its constant before its settings are applied, so a chain of reference poses that
    // comes back to a clip finds it compiled and ends.
    if (reference->GetMuscleClipPointer() == nullptr)
        GenerateMuscleClip(*reference);
    memory::HeapAllocator temporary(kMemTempAlloc);
    // The order matters: WriteReferencePose reads entry 0 of each binding as this clip and entry 1
    // as the reference.
    AnimationClip* clips[2] = {&clip, reference};
    AnimationSetBindings* bindings = CreateAnimationSetBindings(clips, 2, temporary);
    if (bindings == nullptr)
        return;
    if (reference->GetMuscleClipPointer() != nullptr && reference->GetMuscleClipSize() != 0)
        WriteReferencePose(constant, *reference->GetMuscleClipPointer(), *bindings,
                           settings.m_ReferencePoseTime, allocator);
    DestroyAnimationSetBindings(bindings, temporary);
}

// Samples the reference clip at the given time and stores the result in the constant, arranged by
// the constant's own value indices. Values that the reference does not supply stay 0. The pose
// comes from the passed allocator and remains with the constant, while the sampling buffers are
// temporary.
void WriteReferencePose(ClipMuscleConstant& constant, const ClipMuscleConstant& reference,
                        const AnimationSetBindings& bindings, float time,
                        memory::RuntimeBaseAllocator& allocator)
{
    const Clip* referenceClip = reference.m_Clip.Get();
    if (referenceClip == nullptr || bindings.m_ClipCount < 2)
        return;
    memory::HeapAllocator temporary(kMemTempAlloc);
    ClipMemory* memory = ClipSampleCacheCreate(*referenceClip, temporary);
    ClipOutput* output = ClipOutputCreate(*referenceClip, temporary);
    const uint32_t count = constant.m_ValueArrayCount;
    float* pose = nullptr;
    if (count != 0)
    {
        pose = static_cast<float*>(allocator.Allocate(sizeof(float) * count, alignof(float)));
        if (pose != nullptr)
            std::fill_n(pose, count, 0.0f);
    }
    // A null pose is a failure only when there are values to hold; with a count of 0 the constant
    // simply gets an empty pose. On failure its pose fields are left as they were.
    if (memory == nullptr || output == nullptr || (count != 0 && pose == nullptr))
    {
        ErrorString("Animation clip: no memory for its reference pose");
        ClipOutputDestroy(output, temporary);
        ClipSampleCacheDestroy(memory, temporary);
        return;
    }
    constant.m_ValueArrayReferencePoseCount = count;
    constant.m_ValueArrayReferencePose.Set(pose);
    ClipSample(*referenceClip, *memory, time, output->m_Values);
    const float* values = output->m_Values;
    const uint32_t available = output->m_Count;

    // Copies n floats from the reference's index to ours when both fit.
    auto copy = [&](int32_t to, int32_t from, uint32_t n)
    {
        // All or nothing: writing 4 floats at index 5 of 8 is skipped, as 9 > 8. Negative indices
        // must be rejected first, because -1 converted to uint64_t plus 4 wraps round to 3 and
        // would pass.
        if (to < 0 || from < 0 || uint64_t(to) + n > count || uint64_t(from) + n > available)
            return;
        std::copy(values + from, values + from + n, pose + to);
    };
    for (uint32_t v = 0; v < bindings.m_ValueCount; ++v)
    {
        const AnimationSetValue& value = bindings.m_Values[v];
        const AnimationSetClipValue& ours = bindings.At(v, 0);
        const AnimationSetClipValue& theirs = bindings.At(v, 1);
        // A negative index means that the clip has no value for this binding; both clips need one.
        if (ours.index < 0 || theirs.index < 0)
            continue;
        switch (value.kind)
        {
            case kSetValuePosition:
            case kSetValueScale:
                copy(ours.index, theirs.index, 3);
                break;
            case kSetValueFloat:
            case kSetValueInt:
            case kSetValueNone:
                copy(ours.index, theirs.index, 1);
                break;
            case kSetValueObjectReference:
                break;
            case kSetValueRotation:
                // With the same representation on both sides the floats can be copied as they are:
                // 3 angles or 4 quaternion components.
                if (ours.euler == theirs.euler)
                    copy(ours.index, theirs.index, ours.euler != 0 ? 3 : 4);
                else if (ours.euler == 0)
                {
                    // The copy helper uses one length for both sides, while here 4 floats are
                    // written and 3 read, so each side is checked with its own size.
                    if (uint64_t(ours.index) + 4 > count || uint64_t(theirs.index) + 3 > available)
                        break;
                    const float* e = values + theirs.index;
                    Quaternionf q = Quaternionf::identity();
                    // Uses the reference's rotation order, as the angles are its own. Angles of
                    // (0, 90, 0) degrees become about (0, 0.707, 0, 0.707).
                    QuaternionFromEuler(q, Vector3f(e[0], e[1], e[2]) * kDegreesToRadians,
                                        theirs.rotationOrder);
                    const float out[4] = {q.x, q.y, q.z, q.w};
                    std::copy(out, out + 4, pose + ours.index);
                }
                else
                {
                    if (uint64_t(ours.index) + 3 > count || uint64_t(theirs.index) + 4 > available)
                        break;
                    const float* r = values + theirs.index;
                    Vector3f euler;
                    // The angles are written for this clip, so its rotation order applies here;
                    // the result is in radians and is divided back into degrees below.
                    QuaternionToEuler(euler, Quaternionf(r[0], r[1], r[2], r[3]), ours.rotationOrder);
                    const float out[3] = {euler.x / kDegreesToRadians, euler.y / kDegreesToRadians,
                                          euler.z / kDegreesToRadians};
                    std::copy(out, out + 3, pose + ours.index);
                }
                break;
        }
    }
    // These values are matched by slot and not through the bindings, and the same slot can have a
    // different index in each clip. With 12 here and 40 in the reference, values[40] goes to
    // pose[12]; -1 marks a slot that is not in use.
    for (size_t slot = 0; slot < ClipMuscleConstant::kIndexCount; ++slot)
    {
        if (constant.m_IndexArray[slot] != -1 && reference.m_IndexArray[slot] != -1)
            copy(constant.m_IndexArray[slot], reference.m_IndexArray[slot], 1);
    }
    ClipOutputDestroy(output, temporary);
    ClipSampleCacheDestroy(memory, temporary);
}

} // namespace vovoraz
