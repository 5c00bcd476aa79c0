// Builds a clip constant from curves of every kind made from the bytes and samples it back: positions,
// Eulers, quaternions, scales, generic and muscle-bound floats and object-reference curves, each
// optionally forced into the stream, flattened, stepped at its first key or with its keys in reverse
// order, with any key values (NaN and infinities included), over a clip range and sample rate from the
// bytes (so the dense store's size guard sees spans and rates of every size). The built constant must
// pass its own checks, hold one value per curve component and bind every value; sampling it at eight
// times (backward jumps included) must stay in bounds. Refusals are normal; any crash, hang or
// sanitizer report is a finding.
//
// Input: a flags byte (bit 0: build without curves), the start and stop times and the sample rate
// (three floats), then curves while bytes remain: a kind byte, a shape byte (bit 0 forced into the
// stream, bit 1 flat, bit 2 stepped first key, bit 3 reversed keys), a key count byte (0 to 16), then
// per key its time and, per component, value, in slope and out slope (object-reference keys: a time
// and an instance ID).
//
// CLIP_BUILDER_SEED_DIR=DIR writes the seed corpus into DIR and exits.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Runtime/Animation/Vovoraz/ClipBuilder.h"
#include "Runtime/Animation/Vovoraz/ClipMuscleConstant.h"
#include "Runtime/Animation/Vovoraz/ClipSampling.h"
#include "Runtime/Animation/Vovoraz/GenericBinding.h"
#include "Runtime/Logging/LogSystem.h"

namespace
{
using namespace vovoraz;
using memory::ChainedAllocator;

constexpr size_t kMaxCurves = 32;
constexpr uint8_t kMaxKeys = 16;
constexpr uint8_t kBuildWithoutCurves = 1 << 0;
constexpr uint8_t kForced = 1 << 0;
constexpr uint8_t kFlat = 1 << 1;
constexpr uint8_t kSteppedFirst = 1 << 2;
constexpr uint8_t kReversed = 1 << 3;

enum CurveKind : uint8_t
{
    kPosition,
    kEuler,
    kQuaternion,
    kScale,
    kGenericFloat,
    kMuscleFloat,
    kTransformFloat, // refused by the builder
    kObjectReference,
    kKindCount
};

// A bounded reader of the input: every read past the end gives zeros and marks the reader spent.
struct Bytes
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    bool Spent() const { return at >= size; }
    uint8_t Byte() { return at < size ? data[at++] : (at = size + 1, 0); }
    float Float()
    {
        float value = 0.0f;
        if (size - std::min(at, size) >= sizeof(value))
            std::memcpy(&value, data + at, sizeof(value));
        at += sizeof(value);
        return value;
    }
    // The next float as an instance id: NaN reads as 0, and a value past the int range as the
    // nearest end (a plain conversion of such a float is undefined).
    int32_t InstanceId()
    {
        const float value = Float();
        if (!(value == value))
            return 0;
        if (value <= static_cast<float>(std::numeric_limits<int32_t>::min()))
            return std::numeric_limits<int32_t>::min();
        if (value >= static_cast<float>(std::numeric_limits<int32_t>::max()))
            return std::numeric_limits<int32_t>::max();
        return static_cast<int32_t>(value);
    }
};

template <class T>
void ReadKeys(Bytes& in, uint8_t shape, uint8_t count, AnimationCurveTpl<T>& curve)
{
    constexpr int n = kCurveComponentCount<T>;
    for (uint8_t k = 0; k < count && !in.Spent(); ++k)
    {
        KeyframeTpl<T> key;
        key.time = in.Float();
        float* value = reinterpret_cast<float*>(&key.value);
        float* inSlope = reinterpret_cast<float*>(&key.inSlope);
        float* outSlope = reinterpret_cast<float*>(&key.outSlope);
        for (int c = 0; c < n; ++c)
        {
            value[c] = in.Float();
            inSlope[c] = in.Float();
            outSlope[c] = in.Float();
        }
        if ((shape & kFlat) != 0 && !curve.m_Curve.empty())
        {
            std::memcpy(value, &curve.m_Curve[0].value, sizeof(T));
            std::memset(inSlope, 0, sizeof(T));
            std::memset(outSlope, 0, sizeof(T));
        }
        curve.m_Curve.push_back(key);
    }
    if ((shape & kSteppedFirst) != 0 && !curve.m_Curve.empty())
        reinterpret_cast<float*>(&curve.m_Curve[0].outSlope)[0] = std::numeric_limits<float>::infinity();
    if ((shape & kReversed) != 0)
        std::reverse(curve.m_Curve.begin(), curve.m_Curve.end());
}

GenericBinding FloatBinding(CurveKind kind, uint8_t attribute)
{
    GenericBinding binding;
    binding.path = attribute * 2654435761u;
    binding.attribute = attribute;
    binding.typeID = kind == kMuscleFloat      ? kBindingAnimatorClassID
                     : kind == kTransformFloat ? kBindingTransformClassID
                                               : 114;
    if (kind == kMuscleFloat)
    {
        binding.customType = kMuscleBindingType;
        binding.attribute = attribute % ClipMuscleConstant::kIndexCount;
    }
    return binding;
}

// The curves live here while the builder points at them.
struct Curves
{
    std::vector<AnimationCurveVector3> vectors;
    std::vector<AnimationCurveQuaternion> quaternions;
    std::vector<AnimationCurve> floats;
    std::vector<PPtrKeyframes> references;
    Curves()
    {
        vectors.reserve(kMaxCurves);
        quaternions.reserve(kMaxCurves);
        floats.reserve(kMaxCurves);
        references.reserve(kMaxCurves);
    }
};

void AddCurve(Bytes& in, Curves& curves, ClipBuilder& builder, const char* path)
{
    const CurveKind kind = static_cast<CurveKind>(in.Byte() % kKindCount);
    const uint8_t shape = in.Byte();
    const uint8_t count = in.Byte() % (kMaxKeys + 1);
    const bool forced = (shape & kForced) != 0;
    switch (kind)
    {
        case kPosition:
        case kEuler:
        case kScale:
        {
            AnimationCurveVector3& curve = curves.vectors.emplace_back();
            curve.m_RotationOrder = shape >> 4;
            ReadKeys(in, shape, count, curve);
            if (kind == kPosition)
                AddPositionCurve(curve, path, builder, forced);
            else if (kind == kEuler)
                AddEulerCurve(curve, path, builder, forced);
            else
                AddScaleCurve(curve, path, builder, forced);
            break;
        }
        case kQuaternion:
            ReadKeys(in, shape, count, curves.quaternions.emplace_back());
            AddQuaternionCurve(curves.quaternions.back(), path, builder, forced);
            break;
        case kGenericFloat:
        case kMuscleFloat:
        case kTransformFloat:
            ReadKeys(in, shape, count, curves.floats.emplace_back());
            AddFloatCurve(curves.floats.back(), FloatBinding(kind, shape), builder, forced);
            break;
        default:
        {
            PPtrKeyframes& keys = curves.references.emplace_back(kMemAnimation);
            for (uint8_t k = 0; k < count && !in.Spent(); ++k)
            {
                PPtrKeyframe key;
                key.time = in.Float();
                key.value.SetInstanceID(in.InstanceId());
                keys.push_back(key);
            }
            AddObjectReferenceCurve(keys, FloatBinding(kGenericFloat, shape), builder);
            break;
        }
    }
}

void Sample(const Clip& clip, const ClipBuilder& builder, ChainedAllocator& allocator)
{
    ClipMemory* memory = ClipSampleCacheCreate(clip, allocator);
    ClipOutput* output = ClipOutputCreate(clip, allocator);
    if (memory != nullptr && output != nullptr)
    {
        const float start = builder.m_StartTime;
        const float stop = builder.m_StopTime;
        const float times[8] = {start,
                                stop,
                                0.5f * (start + stop),
                                start - 1.0f,
                                stop + 1.0f,
                                0.0f,
                                std::numeric_limits<float>::quiet_NaN(),
                                start};
        for (float time : times)
            ClipSample(clip, *memory, time, output->m_Values);
    }
    ClipOutputDestroy(output, allocator);
    ClipSampleCacheDestroy(memory, allocator);
}

void Run(const uint8_t* data, size_t size)
{
    Bytes in{data, size};
    const uint8_t flags = in.Byte();
    ClipBuilder builder;
    builder.m_Name = "fuzz";
    builder.m_BuildWithoutCurves = (flags & kBuildWithoutCurves) != 0;
    builder.m_StartTime = in.Float();
    builder.m_StopTime = in.Float();
    builder.m_SampleRate = in.Float();
    Curves curves;
    const char* const paths[4] = {"", "Body", "Body/Arm", "Body/Arm/Hand"};
    for (size_t c = 0; c < kMaxCurves && !in.Spent(); ++c)
        AddCurve(in, curves, builder, paths[c % 4]);
    if (!PrepareClipBuilder(builder))
        return;
    ChainedAllocator allocator(kMemDefault);
    dynamic_array<GenericBinding> bindings(kMemTempAlloc);
    dynamic_array<PPtr<Object>> objects(kMemTempAlloc);
    ClipMuscleConstant* constant = BuildClip(builder, allocator, bindings, objects);
    if (constant == nullptr)
        return;
    FuzzRequire(FindClipMuscleConstantFault(*constant) == nullptr);
    const Clip& clip = *constant->m_Clip;
    FuzzRequire(ClipValueCount(clip) == builder.m_TotalCurveCount);
    FuzzRequire(clip.m_DenseClip.m_SampleArraySize <= kClipBuilderMaxDenseSamples);
    uint64_t bound = 0;
    for (const ClipBuilderCurves& group : builder.m_Groups)
        bound += group.bindings.size();
    FuzzRequire(bindings.size() == bound);
    Sample(clip, builder, allocator);
}

// Seed writing: the flags byte goes first (FuzzWriteSeed's mode), the rest follows.
struct SeedWriter
{
    std::vector<uint8_t> bytes;
    void Float(float value)
    {
        uint8_t raw[4];
        std::memcpy(raw, &value, sizeof(raw));
        bytes.insert(bytes.end(), raw, raw + 4);
    }
    void Curve(CurveKind kind, uint8_t shape, int components, const std::vector<float>& times)
    {
        bytes.push_back(kind);
        bytes.push_back(shape);
        bytes.push_back(static_cast<uint8_t>(times.size()));
        for (size_t k = 0; k < times.size(); ++k)
        {
            Float(times[k]);
            for (int c = 0; c < components; ++c)
            {
                Float(float(k % 3) + float(c));
                Float(0.5f);
                Float(0.5f);
            }
        }
    }
};

std::vector<float> FrameTimes(int count, float rate)
{
    std::vector<float> times;
    for (int i = 0; i < count; ++i)
        times.push_back(float(i) / rate);
    return times;
}

void WriteSeeds(const char* folder)
{
    const std::vector<float> sparse = {0.0f, 0.3f, 0.6f, 1.0f};
    const std::vector<float> dense = FrameTimes(16, 30.0f);
    std::vector<SeedWriter> seeds(4);
    // every kind, streamed and dense, in a one-second clip
    seeds[0].Float(0.0f), seeds[0].Float(1.0f), seeds[0].Float(30.0f);
    seeds[0].Curve(kPosition, 0, 3, sparse);
    seeds[0].Curve(kQuaternion, 0, 4, dense);
    seeds[0].Curve(kEuler, 0x20, 3, dense);
    seeds[0].Curve(kScale, kFlat, 3, sparse);
    seeds[0].Curve(kGenericFloat, 0, 1, dense);
    seeds[0].Curve(kMuscleFloat, 45, 1, sparse);
    seeds[0].Curve(kObjectReference, 0, 0, {});
    seeds[0].bytes.push_back(kObjectReference), seeds[0].bytes.push_back(0), seeds[0].bytes.push_back(2);
    seeds[0].Float(0.0f), seeds[0].Float(7.0f), seeds[0].Float(0.5f), seeds[0].Float(9.0f);
    // stepped, forced and reversed curves
    seeds[1].Float(0.0f), seeds[1].Float(0.5f), seeds[1].Float(30.0f);
    seeds[1].Curve(kGenericFloat, kSteppedFirst, 1, dense);
    seeds[1].Curve(kGenericFloat, kForced, 1, dense);
    seeds[1].Curve(kPosition, kReversed, 3, dense);
    seeds[1].Curve(kTransformFloat, 0, 1, sparse);
    // dense curves in a day-long clip: the size guard streams them
    seeds[2].Float(0.0f), seeds[2].Float(86400.0f), seeds[2].Float(30.0f);
    for (int i = 0; i < 8; ++i)
        seeds[2].Curve(kGenericFloat, static_cast<uint8_t>(i << 4), 1, dense);
    // a clip of span 0 with events only
    seeds[3].Float(0.0f), seeds[3].Float(0.0f), seeds[3].Float(60.0f);
    const uint8_t flags[4] = {0, 0, 0, kBuildWithoutCurves};
    for (int i = 0; i < 4; ++i)
        FuzzWriteSeed(folder, i, flags[i], seeds[size_t(i)].bytes.data(), seeds[size_t(i)].bytes.size());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetConsoleHook(&FuzzQuietConsole);
    FuzzWriteSeedsIfAsked("CLIP_BUILDER_SEED_DIR", WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Run(data, size);
    return 0;
}
