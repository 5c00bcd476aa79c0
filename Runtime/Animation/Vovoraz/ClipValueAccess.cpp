/*
 * Turns a clip's flat values into transforms and human poses, and does the arithmetic of clip
 * time, loop cycles and root offsets. A read goes from a muscle curve index through m_IndexArray
 * to a value slot, and the reader passed as a template argument decides whether the float is a
 * sample or the start or stop of a ValueDelta. ClipTimeFromNormalized reports cycles as a float,
 * ClipLoopCycleCount bounds them to an integer, and ApplyLoopCycles moves a transform by such a
 * count. No state is kept between calls; CreateClipMuscleConstant is the one function that
 * allocates.
 */
#include "Runtime/Animation/Vovoraz/ClipValueAccess.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Runtime/Animation/Vovoraz/MuscleCurveNames.h"
#include "Runtime/Animation/Vovoraz/Xform.h"
#include "Runtime/Logging/LogAssert.h"

namespace vovoraz
{

namespace
{

// Reads muscle curve k through get(slot), fallback for an absent curve.
template <class Get>
float ReadCurve(const ClipMuscleConstant& constant, int32_t k, float fallback, Get get)
{
    // Just -1 means absent. Another entry goes to get unchecked by this function, so for the
    // sampled readers it must lie inside the values array.
    const int32_t slot = constant.m_IndexArray[k];
    return slot == -1 ? fallback : get(static_cast<uint32_t>(slot));
}

template <class Get>
void ReadGroup(xform& out, const ClipMuscleConstant& constant, int32_t base, Get get)
{
    // Order is T.xyz then Q.xyzw, so index 6 is the w whose fallback of 1 makes a group without
    // curves the identity rotation.
    float v[7];
    for (int32_t i = 0; i < 7; ++i)
        v[i] = ReadCurve(constant, base + i, i == 6 ? 1.0f : 0.0f, get);
    out.t = float3{v[0], v[1], v[2], 0.0f};
    // Sampled components are interpolated one by one and need not have unit length, so the
    // rotation is normalised here.
    out.q = QuatNormalize(float4{v[3], v[4], v[5], v[6]});
    out.s = float3{1.0f, 1.0f, 1.0f, 0.0f};
}

template <class Get>
void ReadHumanPose(const ClipMuscleConstant& constant, HumanPose& pose, Get get)
{
    ReadGroup(pose.m_RootX, constant, kRootGroup, get);
    for (int32_t g = 0; g < static_cast<int32_t>(HumanPose::kGoalCount); ++g)
    {
        xform& goal = pose.m_GoalArray[g].m_X;
        // Read into a temporary because ReadGroup also writes a unit scale; copying just t and q
        // leaves the goal's own scale as it was.
        xform read;
        ReadGroup(read, constant, kGoalGroup + 7 * g, get);
        goal.t = read.t;
        goal.q = read.q;
    }
    for (int32_t i = 0; i < static_cast<int32_t>(HumanPose::kMuscleCount); ++i)
        pose.m_DoFArray[i] = ReadCurve(constant, kMuscleCurveMuscleStart + i, 0.0f, get);
    for (int32_t i = 0; i < static_cast<int32_t>(HandPose::kFingerValueCount); ++i)
    {
        pose.m_LeftHandPose.m_DoFArray[i] = ReadCurve(constant, kMuscleCurveLeftFingerStart + i, 0.0f, get);
        pose.m_RightHandPose.m_DoFArray[i] = ReadCurve(constant, kMuscleCurveRightFingerStart + i, 0.0f, get);
    }
    for (int32_t i = 0; i < static_cast<int32_t>(HumanPose::kTranslationCount); ++i)
    {
        // Three consecutive curves make one translation: i = 2 reads
        // kMuscleCurveTranslationDoFStart + 6, + 7 and + 8.
        const int32_t k = kMuscleCurveTranslationDoFStart + 3 * i;
        pose.m_TDoFArray[i] = float3{ReadCurve(constant, k, 0.0f, get), ReadCurve(constant, k + 1, 0.0f, get),
                                     ReadCurve(constant, k + 2, 0.0f, get), 0.0f};
    }
}

// The start or stop of a value; a constant without deltas (or with fewer than the slot) reads as absent.
template <bool Stop>
struct DeltaReader
{
    const ValueDelta* deltas;
    uint32_t count;
    // Serves a curve that has a slot but no delta for it; a curve without a slot gets the fallback
    // given to ReadCurve instead.
    float fallback;
    float operator()(uint32_t slot) const
    {
        if (deltas == nullptr || slot >= count)
            return fallback;
        return Stop ? deltas[slot].m_Stop : deltas[slot].m_Start;
    }
};

template <bool Stop>
void ReadDeltaGroup(xform& out, const ClipMuscleConstant& constant, int32_t base)
{
    const ValueDelta* deltas = constant.m_ValueArrayDelta.Get();
    float v[7];
    for (int32_t i = 0; i < 7; ++i)
    {
        const float fallback = i == 6 ? 1.0f : 0.0f;
        // The reader is built anew per component because its fallback differs: w must read 1 even
        // when the constant has no deltas at all.
        const DeltaReader<Stop> read{deltas, constant.m_ValueArrayCount, fallback};
        v[i] = ReadCurve(constant, base + i, fallback, read);
    }
    out.t = float3{v[0], v[1], v[2], 0.0f};
    out.q = QuatNormalize(float4{v[3], v[4], v[5], v[6]});
    out.s = float3{1.0f, 1.0f, 1.0f, 0.0f};
}

// t then q of b applied after a: the translation and rotation part of XformMul, without scale.
void Compose(xform& a, const xform& b)
{
    // The translation must come first, since it needs a's rotation from before the multiplication
    // below.
    a.t = a.t + QuatRotate(a.q, b.t);
    a.q = QuatMul(a.q, b.q);
}

} // namespace

ClipMuscleConstant* CreateClipMuscleConstant(const Clip* clip, memory::RuntimeBaseAllocator& allocator)
{
    const uint64_t count = clip != nullptr ? ClipValueCount(*clip) : 0;
    // m_ValueArrayCount is 32 bits wide, so a larger count is refused before the narrowing cast
    // can cut it.
    if (count > UINT32_MAX)
    {
        ErrorStringMsg("Animation clip: %llu values are more than a clip constant can hold",
                       static_cast<unsigned long long>(count));
        return nullptr;
    }
    ClipMuscleConstant* constant = CreateClipMuscleConstant(allocator);
    if (constant == nullptr)
    {
        ErrorStringMsg("Animation clip: no memory for its constant");
        return nullptr;
    }
    constant->m_Clip.Set(clip);
    constant->m_ValueArrayCount = static_cast<uint32_t>(count);
    constant->m_ValueArrayReferencePoseCount = 0;
    if (count != 0)
    {
        void* block = allocator.Allocate(sizeof(ValueDelta) * count, alignof(ValueDelta));
        if (block == nullptr)
        {
            ErrorStringMsg("Animation clip: no memory for the start and stop of its %u values",
                           static_cast<unsigned>(count));
            // The constant was already made by this call, so it is given back before returning
            // null; otherwise it would leak.
            allocator.Deallocate(constant);
            return nullptr;
        }
        ValueDelta* deltas = static_cast<ValueDelta*>(block);
        // The block is raw memory, so each ValueDelta is constructed in place before the constant
        // points at it.
        for (uint64_t i = 0; i < count; ++i)
            new (deltas + i) ValueDelta();
        constant->m_ValueArrayDelta.Set(deltas);
    }
    return constant;
}

float ClipTimeFromNormalized(float t, float start, float stop, float offset, bool loop, float speed,
                             float* normalized, float* cycles, bool negative)
{
    const float clamped = std::min(std::max(t, 0.0f), 1.0f);
    float whole = 0.0f;
    // modff cuts toward zero, so a negative sum gives a negative fraction: -0.25 gives frac -0.25,
    // and with negative set u becomes 0.75.
    const float frac = modff(t + offset, &whole);
    float u = clamped;
    if (loop)
        u = negative ? frac + 1.0f : frac;
    // signbit rather than a comparison with 0, so a speed of -0.0 also plays backwards. The cycle
    // count is not mirrored here; ApplyLoopCycles flips it by the same test.
    if (std::signbit(speed))
        u = 1.0f - u;
    *cycles = loop ? whole : 0.0f;
    *normalized = u;
    return start + (stop - start) * u;
}

int32_t ClipLoopCycleCount(float cycles)
{
    // Clamping does not remove a NaN, and converting one to an integer is undefined, so it is
    // caught first.
    if (std::isnan(cycles))
        return 0;
    // The limit of 2^24 is exactly representable as a float, so the held value converts without
    // rounding.
    const float held =
        std::clamp(cycles, -static_cast<float>(kMaxLoopCycles), static_cast<float>(kMaxLoopCycles));
    return static_cast<int32_t>(held);
}

void XformFromDeltaStart(xform& out, const ClipMuscleConstant& constant, int32_t base)
{
    ReadDeltaGroup<false>(out, constant, base);
}

void XformFromDeltaStop(xform& out, const ClipMuscleConstant& constant, int32_t base)
{
    ReadDeltaGroup<true>(out, constant, base);
}

void XformFromClipValues(xform& out, const ClipMuscleConstant& constant, const float* values, int32_t base)
{
    ReadGroup(out, constant, base, [values](uint32_t slot) { return values[slot]; });
}

void HumanPoseFromClipValues(const ClipMuscleConstant& constant, const float* values, HumanPose& pose)
{
    ReadHumanPose(constant, pose, [values](uint32_t slot) { return values[slot]; });
}

void HumanPoseFromDeltaStart(const ClipMuscleConstant& constant, const ValueDelta* deltas, HumanPose& pose)
{
    // An absent curve's fallback is applied before the reader is asked, so 0 serves every value here.
    const DeltaReader<false> read{deltas, constant.m_ValueArrayCount, 0.0f};
    ReadHumanPose(constant, pose, read);
}

// Walks the bits of n from the lowest, squaring once per bit. For n = 5 (binary 101) result takes
// x, skips x squared, then takes x to the fourth. The result is built apart and stored last, so
// out may be x.
void XformPower(xform& out, const xform& x, int32_t n)
{
    xform result;
    result.s = float3{1.0f, 1.0f, 1.0f, 0.0f};
    if (n >= 1)
    {
        // Powers of one transform commute, so the squares can be taken in any order.
        uint32_t remaining = static_cast<uint32_t>(std::min(n, kMaxLoopCycles));
        xform square;
        square.t = x.t;
        square.q = x.q;
        while (true)
        {
            if ((remaining & 1u) != 0)
                Compose(result, square);
            remaining >>= 1;
            if (remaining == 0)
                break;
            // Compose writes its first argument while reading the second by reference, so the
            // right operand is a copy.
            const xform copy = square;
            Compose(square, copy);
        }
    }
    out = result;
}

void ApplyLoopCycles(xform& out, const xform& x, const xform& start, const xform& stop, int32_t n,
                     float speed)
{
    // Without cycles x is passed through untouched, rather than being multiplied by an identity.
    if (n == 0)
    {
        out = x;
        return;
    }
    // Clamped before the sign flip, because negating INT32_MIN would overflow.
    int32_t m = std::clamp(n, -kMaxLoopCycles, kMaxLoopCycles);
    if (std::signbit(speed))
        m = -m;
    xform cycle;
    // The transform that carries start onto stop, stop times the inverse of start: rotating
    // start.t by cycle.q and adding cycle.t gives stop.t.
    cycle.q = QuatMul(stop.q, QuatConj(start.q));
    cycle.t = stop.t - QuatRotate(cycle.q, start.t);
    xform power;
    if (m > 0)
        XformPower(power, cycle, m);
    else
    {
        // XformPower yields the identity for counts below 1, so going backwards raises the inverse
        // cycle to the positive count.
        xform inverse;
        inverse.q = QuatConj(cycle.q);
        inverse.t = float3{} - QuatRotate(inverse.q, cycle.t);
        XformPower(power, inverse, -m);
    }
    const xform in = x; // out may be x
    out.t = power.t + QuatRotate(power.q, in.t);
    out.q = QuatMul(power.q, in.q);
    out.s = in.s;
}

void ApplyRootOffset(xform& x, const float3& dt, const float4& dq, const xform& reference, bool keepRotation,
                     bool keepHeight, bool keepHorizontal)
{
    x.t = x.t + dt;
    // keepRotation replaces the turn altogether, so dq has no effect then.
    x.q = keepRotation ? reference.q : QuatNormalize(QuatMul(dq, x.q));
    if (keepHeight)
        x.t.y = reference.t.y;
    if (keepHorizontal)
    {
        x.t.x = reference.t.x;
        x.t.z = reference.t.z;
    }
}

float4 HeadingRotation(const float4& q)
{
    return QuatNormalize(float4{0.0f, q.y, 0.0f, q.w});
}

float4 OrientationOffsetRotation(float degrees)
{
    constexpr float kDegreesToRadians = 0.0174532924f;
    constexpr float kPi = 3.14159265358979f;
    constexpr float kTwoPi = 6.28318530717959f;
    // The half angle stays just inside a quarter turn, so the rotation keeps a positive w.
    constexpr float kMaxHalfAngle = 1.5707954f;
    const float a = degrees * kDegreesToRadians;
    // Half a turn is added before whole turns are removed and taken off after, which puts the
    // result between minus and plus half a turn. For 270 degrees: 4.712 + 3.142 = 7.854, less
    // 6.283 is 1.571, less 3.142 is -1.571, or -90 degrees.
    const float shifted = std::fabs(a) + kPi;
    const float wrapped = shifted - std::trunc(shifted / kTwoPi) * kTwoPi - kPi;
    // The wrap worked on the magnitude, so the sign is put back here: -270 degrees becomes +90.
    const float angle = a < 0.0f ? -wrapped : (a > 0.0f ? wrapped : 0.0f);
    const float half = std::clamp(0.5f * angle, -kMaxHalfAngle, kMaxHalfAngle);
    return float4{0.0f, std::sin(half), 0.0f, std::cos(half)};
}

float TangentGuardedW(float w)
{
    // The replacement is positive even for a tiny negative w: -1e-7 becomes 1e-6, while -0.5 stays
    // as it is.
    return std::fabs(w) < 1e-6f ? 1e-6f : w;
}

} // namespace vovoraz
