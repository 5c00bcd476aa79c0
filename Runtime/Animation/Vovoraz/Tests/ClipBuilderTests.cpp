// The clip builder: the store each curve goes to, the value layout and the humanoid index table, and the
// key stream it writes, sampled through the clip sampling and compared with a plain cubic Hermite of the
// keys worked out here.

#include "Runtime/Animation/Vovoraz/ClipBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "Runtime/Animation/Vovoraz/ClipSampling.h"
#include "Runtime/Animation/Vovoraz/GenericBinding.h"
#include "Runtime/Animation/Vovoraz/Tests/VovorazPoseTestSupport.h"
#include "Runtime/Utilities/Crc32.h"
#include "Tests/LogCapture.h"

using namespace vovoraz;
using vovoraz_test::RecordingAllocator;

namespace
{
// Serves two roles: as a slope it marks a stepped segment, and as a time it is what the closing
// frame of a built stream carries.
constexpr float kInf = std::numeric_limits<float>::infinity();

// The value of one component at t: held before the first key and after the last, a cubic Hermite of
// the two keys around t (the outgoing slope of the left key, the incoming slope of the right one), and
// the left value over a segment with an infinite slope.
struct PlainKey
{
    // Slopes are in value units per second, so PlainHermite multiplies them by the segment length.
    // Either slope may be infinite.
    float time, value, in, out;
};
// Works in double so that its own rounding stays far below the 1e-5 the tests allow the float
// code. The list must hold at least one key, since front() and back() are read at once, and the
// times must not descend.
double PlainHermite(const std::vector<PlainKey>& keys, double t)
{
    // One key is enough to answer every time here: a time at or before it takes this return, and a
    // later one takes the next.
    if (t <= keys.front().time)
        return keys.front().value;
    // Takes the last of several keys that share the final time, so the stepped curve below gives 4
    // at t = 1, not 3. It also means the search that follows has a segment to find and stays
    // inside the list.
    if (t >= keys.back().time)
        return keys.back().value;
    size_t k = 0;
    // The interval is closed on the left and open on the right. A segment between two keys at the
    // same time therefore matches nothing, which keeps the division by h below away from zero.
    while (!(t >= keys[k].time && t < keys[k + 1].time))
        ++k;
    const PlainKey& a = keys[k];
    const PlainKey& b = keys[k + 1];
    // One infinite slope on either side of the segment is enough to step it. This must come before
    // the polynomial, where an infinite slope would spread infinities or NaN into the result.
    if (std::isinf(a.out) || std::isinf(b.in))
        return a.value;
    const double h = double(b.time) - a.time;
    // s runs from 0 at the left key to 1 at the right one. At s = 0 the weights leave a.value
    // alone, and as s nears 1 they approach b.value, so neighbouring segments meet.
    const double s = (t - a.time) / h;
    const double s2 = s * s, s3 = s2 * s;
    return (2 * s3 - 3 * s2 + 1) * a.value + (s3 - 2 * s2 + s) * h * a.out + (-2 * s3 + 3 * s2) * b.value +
           (s3 - s2) * h * b.in;
}

// Keys are appended in the order given, with no sorting or checking, so that a test can hand the
// builder reversed, infinite or NaN times. An empty list gives an empty curve.
AnimationCurve FloatCurveOf(const std::vector<PlainKey>& keys)
{
    AnimationCurve curve;
    for (const PlainKey& k : keys)
    {
        Keyframe key(k.time, k.value);
        key.inSlope = k.in;
        key.outSlope = k.out;
        curve.m_Curve.push_back(key);
    }
    return curve;
}

// Component c of a vector curve given as per-component key lists sharing times.
template <class T>
AnimationCurveTpl<T> VectorCurveOf(const std::vector<std::vector<PlainKey>>& components)
{
    // The number of lists must match the floats in T: three for Vector3f, four for Quaternionf.
    // Each list needs at least as many keys as the first.
    AnimationCurveTpl<T> curve;
    for (size_t k = 0; k < components[0].size(); ++k)
    {
        KeyframeTpl<T> key;
        // Only the first component's times are used; times in the other lists are ignored, so
        // lists that disagree would make the expected values wrong.
        key.time = components[0][k].time;
        for (size_t c = 0; c < components.size(); ++c)
        {
            // Writes the components by index through a float pointer, which relies on T being
            // nothing but consecutive floats in the order x, y, z and, for the quaternion, w.
            reinterpret_cast<float*>(&key.value)[c] = components[c][k].value;
            reinterpret_cast<float*>(&key.inSlope)[c] = components[c][k].in;
            reinterpret_cast<float*>(&key.outSlope)[c] = components[c][k].out;
        }
        curve.m_Curve.push_back(key);
    }
    return curve;
}

// The path is the same for each binding made here, so two of them differ by attribute and class
// alone. The reference flag passed is false, also where the binding is later given to an object
// reference curve.
GenericBinding PropertyBinding(const char* attribute, int32_t classID = 114)
{
    GenericBinding binding;
    GenericBindingContext context; // no humanoid names
    CreateGenericBinding(context, "Body", classID, PPtr<Object>(), attribute, false, binding);
    return binding;
}

// Fills in the muscle form directly, with no name lookup. The slot is the index at which the tests
// later read m_IndexArray to find the value the curve was given.
GenericBinding MuscleBinding(uint32_t slot)
{
    GenericBinding binding;
    binding.typeID = kBindingAnimatorClassID;
    binding.customType = kMuscleBindingType;
    binding.attribute = slot;
    return binding;
}

// A built constant with its allocator and the bindings and objects that came out of it.
struct Built
{
    RecordingAllocator allocator;
    dynamic_array<GenericBinding> bindings{kMemAnimation};
    dynamic_array<PPtr<Object>> objects{kMemAnimation};
    // Stays null when preparation is refused or BuildClip returns null, so tests check it before
    // they call clip(), which dereferences it unconditionally.
    ClipMuscleConstant* constant = nullptr;

    // Preparation has to succeed before the build. When it fails, BuildClip is not called and both
    // arrays stay empty. The builder is taken by reference because preparing may change it.
    explicit Built(ClipBuilder& builder)
    {
        if (PrepareClipBuilder(builder))
            constant = BuildClip(builder, allocator, bindings, objects);
    }
    const Clip& clip() const { return *constant->m_Clip.Get(); }
};

// Samples the clip at times and gives each time's values.
std::vector<std::vector<float>> SampleAt(const Clip& clip, const std::vector<float>& times)
{
    // One cache serves the whole list, so the order of the times is part of what is tested: each
    // sample starts from the state the previous one left behind.
    RecordingAllocator allocator;
    ClipMemory* memory = ClipSampleCacheCreate(clip, allocator);
    ClipOutput* output = ClipOutputCreate(clip, allocator);
    std::vector<std::vector<float>> out;
    for (float t : times)
    {
        ClipSample(clip, *memory, t, output->m_Values);
        // The values are copied out because the next ClipSample writes into the same output
        // buffer.
        out.emplace_back(output->m_Values, output->m_Values + output->m_Count);
    }
    ClipOutputDestroy(output, allocator);
    ClipSampleCacheDestroy(memory, allocator);
    return out;
}

// Both ends are included and count must be at least 2, because count - 1 is the divisor. A first
// above last gives descending times, which is how the backward pass is made.
std::vector<float> EvenTimes(float first, float last, int count)
{
    std::vector<float> times;
    for (int i = 0; i < count; ++i)
        times.push_back(first + (last - first) * float(i) / float(count - 1));
    return times;
}

// The stream is an array of 32-bit words in which floats and integers are mixed. Copying the bytes
// reads a word as a float without converting its integer value and without breaking aliasing
// rules.
float WordFloat(uint32_t word)
{
    float f;
    std::memcpy(&f, &word, sizeof(f));
    return f;
}
} // namespace

TEST(VovorazClipBuilder, SampledStreamEqualsAPlainHermiteOfTheKeys)
{
    // The slopes at 0.4 differ on the two sides (-1 in, 0.5 out), so swapping incoming and
    // outgoing slopes anywhere in the builder would show up in the samples.
    const std::vector<PlainKey> f = {{0, 0, 2, 2}, {0.4f, 1, -1, 0.5f}, {1, -0.5f, 3, 3}, {1.5f, 2, 0, 0}};
    const std::vector<std::vector<PlainKey>> p = {
        {{0, 1, 0, 0}, {1, 2, 1, 1}}, {{0, -1, 4, 4}, {1, 0, -2, -2}}, {{0, 0, 0, 0}, {1, 0, 0, 0}}};
    // The blended components are not of unit length: the key at 0.5 has 0.7 and 0.7, a length of
    // about 0.99. The comparison is per component, so the sampler has to return the plain blend
    // without normalising it.
    const std::vector<std::vector<PlainKey>> q = {{{0, 0, 0, 0}, {0.5f, 0.7f, 0, 0}, {1, 0, 1, 1}},
                                                  {{0, 0, 1, 1}, {0.5f, 0, 0, 0}, {1, 0.2f, 0, 0}},
                                                  {{0, 0, 0, 0}, {0.5f, 0, 0, 0}, {1, 0, 0, 0}},
                                                  {{0, 1, 0, 0}, {0.5f, 0.7f, -1, -1}, {1, 1, 0, 0}}};
    // a stepped segment from 0.5 and two keys at the same time
    const std::vector<PlainKey> stepped = {{0, 1, 0, 0}, {0.5f, 2, 0, kInf}, {1, 3, kInf, 0}, {1, 4, 0, 0}};
    const AnimationCurve floatCurve = FloatCurveOf(f);
    const AnimationCurveVector3 position = VectorCurveOf<Vector3f>(p);
    const AnimationCurveQuaternion rotation = VectorCurveOf<Quaternionf>(q);
    const AnimationCurve steppedCurve = FloatCurveOf(stepped);

    ClipBuilder builder;
    // The order of these calls fixes the value layout checked below: position takes values 0 to 2,
    // the quaternion 3 to 6, and the two floats 7 and 8.
    EXPECT_EQ(AddPositionCurve(position, "Hips", builder, false), kClipGroupStreamed);
    EXPECT_EQ(AddQuaternionCurve(rotation, "Hips", builder, false), kClipGroupStreamed);
    EXPECT_EQ(AddFloatCurve(floatCurve, PropertyBinding("m_A"), builder, false), kClipGroupStreamed);
    EXPECT_EQ(AddFloatCurve(steppedCurve, PropertyBinding("m_B"), builder, false), kClipGroupStreamed);
    Built built(builder);
    ASSERT_NE(built.constant, nullptr);
    EXPECT_EQ(FindClipMuscleConstantFault(*built.constant), nullptr);
    const Clip& clip = built.clip();
    // curveCount counts single float values, not curves: 3 + 4 + 1 + 1 = 9 for the four curves
    // added.
    ASSERT_EQ(clip.m_StreamedClip.curveCount, 9u);
    EXPECT_EQ(clip.m_DenseClip.m_CurveCount, 0u);
    EXPECT_EQ(clip.m_ConstantClip.curveCount, 0u);
    EXPECT_EQ(built.constant->m_ValueArrayCount, 9u);
    EXPECT_TRUE(built.constant->m_Clip->m_Binding.IsNull());

    // expected value k at time t: position x, y, z; quaternion x, y, z, w; the float; the stepped float
    std::vector<const std::vector<PlainKey>*> components = {&p[0], &p[1], &p[2], &q[0],   &q[1],
                                                            &q[2], &q[3], &f,    &stepped};
    // forward from before the first key to past the last, then back again (a backward seek)
    std::vector<float> times = EvenTimes(-0.5f, 2.0f, 101);
    // Starts below the last forward time and descends past the first key, so each sample after the
    // first asks the cache for an earlier time than it last saw.
    const std::vector<float> back = EvenTimes(1.9f, -0.2f, 17);
    times.insert(times.end(), back.begin(), back.end());
    // then 1,000 seeded times in any order: short steps forward, repeats and jumps back through the cache
    std::mt19937 random(127);
    // The engine's numbers are fixed by the standard but the distributions' are not, so the times
    // can differ between standard libraries. The checks hold for whatever times come out.
    std::uniform_real_distribution<float> anywhere(-0.5f, 2.0f);
    std::uniform_real_distribution<float> step(0.0f, 0.05f);
    for (int i = 0; i < 1000; ++i)
    {
        // On average one draw in eight jumps anywhere, one repeats the previous time exactly and
        // six step forward by less than 0.05 s. A run of steps can pass 2.0, where the last values
        // are held.
        const int kind = static_cast<int>(random() % 8);
        const float previous = times.back();
        times.push_back(kind == 0 ? anywhere(random) : kind == 1 ? previous : previous + step(random));
    }
    const auto samples = SampleAt(clip, times);
    for (size_t i = 0; i < times.size(); ++i)
    {
        for (size_t k = 0; k < components.size(); ++k)
        {
            const double expected = PlainHermite(*components[k], times[i]);
            // The tolerance is absolute for magnitudes up to 1 and relative above that. For
            // example, an expected value of 2 allows an error of 2e-5.
            EXPECT_NEAR(samples[i][k], expected, 1e-5 * std::max(1.0, std::fabs(expected)))
                << "value " << k << " at " << times[i];
        }
    }
}

TEST(VovorazClipBuilder, FlatCurvesGoToTheConstantStoreAfterTheStreamedOnes)
{
    struct Case
    {
        const char* what;
        std::vector<PlainKey> keys;
        int32_t group;
    };
    // A curve is constant when its values agree and its slopes are zero; a slope of 0.01 or an
    // infinite one streams it even with equal values. The last two dropped cases have finite first
    // and last times, so looking at the ends alone would let them through: every key's time has to
    // be checked.
    const Case cases[] = {
        {"two equal keys", {{0, 3, 0, 0}, {1, 3, 0, 0}}, kClipGroupConstant},
        {"one key", {{0.5f, -2, 0, 0}}, kClipGroupConstant},
        {"equal within 1e-6", {{0, 3, 0, 0}, {1, 3.0000005f, 0, 0}}, kClipGroupConstant},
        {"a slope", {{0, 3, 0, 0.01f}, {1, 3, 0, 0}}, kClipGroupStreamed},
        {"a stepped key", {{0, 3, kInf, kInf}, {1, 3, 0, 0}}, kClipGroupStreamed},
        {"a second value", {{0, 3, 0, 0}, {1, 3.1f, 0, 0}}, kClipGroupStreamed},
        {"no keys", {}, kClipGroupDropped},
        {"a time that is not finite", {{0, 3, 0, 0}, {kInf, 3, 0, 0}}, kClipGroupDropped},
        {"a middle time that is not a number",
         {{0, 3, 0, 0}, {std::numeric_limits<float>::quiet_NaN(), 1, 0, 0}, {1, 2, 0, 0}},
         kClipGroupDropped},
        {"a reversed middle infinity", {{1, 3, 0, 0}, {-kInf, 1, 0, 0}, {0, 2, 0, 0}}, kClipGroupDropped},
    };
    for (const Case& c : cases)
    {
        const AnimationCurve curve = FloatCurveOf(c.keys);
        // A fresh builder for each case keeps the answer dependent on that one curve, and the same
        // binding can be used again.
        ClipBuilder builder;
        EXPECT_EQ(AddFloatCurve(curve, PropertyBinding("m_A"), builder, false), c.group) << c.what;
    }

    // vectors compare squared distances against 1e-12
    const AnimationCurveVector3 still = VectorCurveOf<Vector3f>(
        {{{0, 1, 0, 0}, {1, 1, 0, 0}}, {{0, 2, 0, 0}, {1, 2.0000005f, 0, 0}}, {{0, 3, 0, 0}, {1, 3, 0, 0}}});
    // The y values differ by about 1e-5, which squares to 1e-10 and exceeds the limit. In the
    // curve above they differ by about 5e-7, which squares to about 2.5e-13 and counts as equal.
    const AnimationCurveVector3 moving = VectorCurveOf<Vector3f>(
        {{{0, 1, 0, 0}, {1, 1, 0, 0}}, {{0, 2, 0, 0}, {1, 2.00001f, 0, 0}}, {{0, 3, 0, 0}, {1, 3, 0, 0}}});
    const AnimationCurve flat = FloatCurveOf({{0, 7, 0, 0}, {2, 7, 0, 0}});
    const AnimationCurve ramp = FloatCurveOf({{0, 0, 1, 1}, {2, 2, 1, 1}});
    ClipBuilder builder;
    // Constant and streamed curves are added alternately on purpose. If values were numbered in
    // the order of adding, the scale would come first and the index and binding checks below would
    // fail.
    EXPECT_EQ(AddScaleCurve(still, "Arm", builder, false), kClipGroupConstant);
    EXPECT_EQ(AddPositionCurve(moving, "Arm", builder, false), kClipGroupStreamed);
    EXPECT_EQ(AddFloatCurve(flat, MuscleBinding(50), builder, false), kClipGroupConstant);
    EXPECT_EQ(AddFloatCurve(ramp, MuscleBinding(45), builder, false), kClipGroupStreamed);
    Built built(builder);
    ASSERT_NE(built.constant, nullptr);
    const Clip& clip = built.clip();
    EXPECT_EQ(clip.m_StreamedClip.curveCount, 4u);
    ASSERT_EQ(clip.m_ConstantClip.curveCount, 4u);
    // The constant store keeps its own curves in the order they were added: the scale's three
    // components, then the flat muscle.
    const float* constants = clip.m_ConstantClip.data.Get();
    EXPECT_EQ(constants[0], 1.0f);
    EXPECT_EQ(constants[1], 2.0f);
    EXPECT_EQ(constants[2], 3.0f);
    EXPECT_EQ(constants[3], 7.0f);
    // values: position (0..2), the ramp (3), then the scale (4..6) and the flat muscle (7)
    EXPECT_EQ(built.constant->m_IndexArray[45], 3);
    EXPECT_EQ(built.constant->m_IndexArray[50], 7);
    // Slots without a curve must hold -1, because 0 is a valid value index. Counting the others
    // shows that nothing besides slots 45 and 50 was mapped.
    int mapped = 0;
    for (int32_t index : built.constant->m_IndexArray)
        mapped += index != -1;
    EXPECT_EQ(mapped, 2);
    // the bindings follow the values: streamed group (position, ramp), then constant group (scale, flat)
    ASSERT_EQ(built.bindings.size(), 4u);
    EXPECT_EQ(built.bindings[0].attribute, kBindTransformPosition);
    EXPECT_EQ(built.bindings[1].attribute, 45u);
    EXPECT_EQ(built.bindings[2].attribute, kBindTransformScale);
    EXPECT_EQ(built.bindings[3].attribute, 50u);
    // The last time lies beyond the ramp's final key at 2 s, so the ramp is held at 2 there, while
    // the constants read the same at each time.
    const auto samples = SampleAt(clip, {0.0f, 1.0f, 5.0f});
    for (const auto& values : samples)
    {
        EXPECT_EQ(values[4], 1.0f);
        EXPECT_EQ(values[7], 7.0f);
    }
    EXPECT_NEAR(samples[1][3], 1.0f, 1e-6f);
    EXPECT_NEAR(samples[2][3], 2.0f, 1e-6f);
}

TEST(VovorazClipBuilder, AnEmptyStreamIsTheFinalFrameAlone)
{
    const AnimationCurve flat = FloatCurveOf({{0, 7, 0, 0}});
    ClipBuilder builder;
    ASSERT_EQ(AddFloatCurve(flat, PropertyBinding("m_A"), builder, false), kClipGroupConstant);
    Built built(builder);
    ASSERT_NE(built.constant, nullptr);
    const StreamedClip& stream = built.clip().m_StreamedClip;
    // A frame header is two words, a time and a key count. With no streamed curves there is no
    // opening frame at -FLT_MAX either, just the closing header with infinite time and no keys.
    ASSERT_EQ(stream.dataSize, 2u);
    EXPECT_EQ(WordFloat(stream.data[0]), kInf);
    EXPECT_EQ(stream.data[1], 0u);
    EXPECT_EQ(stream.curveCount, 0u);
    EXPECT_EQ(FindClipMuscleConstantFault(*built.constant), nullptr);
}

// Walks the raw words. Each frame is a two-word header followed by five words per key, the first
// of which is the curve index; the remaining four are not looked at here.
TEST(VovorazClipBuilder, TheStreamHasOneSegmentPerKeyPairInAscendingFrames)
{
    const AnimationCurve a = FloatCurveOf({{0, 0, 1, 1}, {0.5f, 1, 0, 0}, {1, 0, 0, 0}});
    const AnimationCurve b = FloatCurveOf({{0.5f, 2, 0, 0}, {2, 3, 0, 0}});
    ClipBuilder builder;
    // b is added first and so becomes curve 0, with a as curve 1. The curve numbers in the
    // expected frames depend on this order.
    AddFloatCurve(b, PropertyBinding("m_B"), builder, false);
    AddFloatCurve(a, PropertyBinding("m_A"), builder, false);
    Built built(builder);
    ASSERT_NE(built.constant, nullptr);
    const StreamedClip& stream = built.clip().m_StreamedClip;
    // frames at -FLT_MAX (both held first values), 0 (a), 0.5 (a, b), 1 (a's last), 2 (b's last), +inf
    struct Frame
    {
        float time;
        std::vector<uint32_t> curves;
    };
    // A curve with n keys appears in n + 1 frames: once for the value held before its first key
    // and once at each key. That is 4 for a and 3 for b, so the whole stream is 6 * 2 + 7 * 5 = 47
    // words.
    const std::vector<Frame> expected = {{-std::numeric_limits<float>::max(), {0, 1}},
                                         {0.0f, {1}},
                                         {0.5f, {0, 1}},
                                         {1.0f, {1}},
                                         {2.0f, {0}},
                                         {kInf, {}}};
    uint64_t at = 0;
    for (const Frame& frame : expected)
    {
        // Makes sure both header words exist before they are read. The count is then asserted
        // rather than expected, because the step to the next frame is derived from it and a
        // mismatch would turn all later reads into noise.
        ASSERT_LE(at + 2, stream.dataSize);
        EXPECT_EQ(WordFloat(stream.data[at]), frame.time);
        ASSERT_EQ(stream.data[at + 1], frame.curves.size()) << frame.time;
        for (size_t k = 0; k < frame.curves.size(); ++k)
            EXPECT_EQ(stream.data[at + 2 + k * 5], frame.curves[k]) << frame.time;
        at += 2 + 5 * frame.curves.size();
    }
    // Ending exactly at dataSize shows that no words follow the closing frame.
    EXPECT_EQ(at, stream.dataSize);
}

TEST(VovorazClipBuilder, ObjectReferenceCurvesStepThroughTheirObjects)
{
    PPtrKeyframes keys(kMemAnimation);
    // The first and last keys name the same object, to show that the builder keeps one entry per
    // key and does not merge repeats.
    keys.push_back(PPtrKeyframe{0.25f, PPtr<Object>::FromInstanceID(11)});
    keys.push_back(PPtrKeyframe{0.5f, PPtr<Object>::FromInstanceID(12)});
    keys.push_back(PPtrKeyframe{1.0f, PPtr<Object>::FromInstanceID(11)});
    PPtrKeyframes none(kMemAnimation);
    PPtrKeyframes timeless(kMemAnimation);
    timeless.push_back(PPtrKeyframe{0.0f, PPtr<Object>::FromInstanceID(13)});
    timeless.push_back(
        PPtrKeyframe{std::numeric_limits<float>::quiet_NaN(), PPtr<Object>::FromInstanceID(14)});
    ClipBuilder builder;
    // The refused curve is added first under the same binding. Its objects must leave no trace:
    // had 13 or 14 been kept, the count of three and the indices below would be off.
    EXPECT_EQ(AddObjectReferenceCurve(timeless, PropertyBinding("m_Sprite", 212), builder),
              kClipGroupDropped);
    EXPECT_EQ(AddObjectReferenceCurve(keys, PropertyBinding("m_Sprite", 212), builder), kClipGroupStreamed);
    EXPECT_EQ(AddObjectReferenceCurve(none, PropertyBinding("m_Other", 212), builder), kClipGroupDropped);
    // The keys are the ones accepted above, so it is the transform binding alone that gets this
    // curve dropped.
    EXPECT_EQ(AddObjectReferenceCurve(keys, CreateTransformBinding("Sign", kBindTransformPosition), builder),
              kClipGroupDropped);
    Built built(builder);
    ASSERT_NE(built.constant, nullptr);
    ASSERT_EQ(built.objects.size(), 3u);
    EXPECT_EQ(built.objects[0].GetInstanceID(), 11);
    EXPECT_EQ(built.objects[1].GetInstanceID(), 12);
    EXPECT_EQ(built.objects[2].GetInstanceID(), 11);
    // the first object holds before its key; then each key's object from its time on
    const auto samples = SampleAt(built.clip(), {-1.0f, 0.3f, 0.5f, 0.99f, 1.0f, 3.0f});
    // A sampled value is the position of an entry in built.objects, stored as a float. At 1.0 the
    // value is 2 and not 0, although both entries name object 11.
    const float expected[] = {0, 0, 1, 1, 2, 2};
    for (size_t i = 0; i < samples.size(); ++i)
        EXPECT_EQ(samples[i][0], expected[i]) << i;
}

TEST(VovorazClipBuilder, TransformBoundFloatCurvesAreRefused)
{
    const AnimationCurve curve = FloatCurveOf({{0, 0, 1, 1}, {1, 1, 1, 1}});
    // Has to exist before the curve is added, since the message is logged during that call.
    LogCapture capture;
    ClipBuilder builder;
    EXPECT_EQ(
        AddFloatCurve(curve, PropertyBinding("m_LocalPosition.x", kBindingTransformClassID), builder, false),
        kClipGroupDropped);
    EXPECT_EQ(capture.Count("Cannot bind generic curve on Transform component, only position, rotation and "
                            "scale curve are supported."),
              1u);
    // The only curve was dropped, so the builder is empty, and preparing an empty builder fails
    // unless m_BuildWithoutCurves is set.
    EXPECT_FALSE(PrepareClipBuilder(builder));
    builder.m_BuildWithoutCurves = true;
    EXPECT_TRUE(PrepareClipBuilder(builder));
    // This prepares the same builder a further time, after one refusal and one success, so
    // preparing must be repeatable. The result is a valid constant with no values and a null delta
    // array.
    Built built(builder);
    ASSERT_NE(built.constant, nullptr);
    EXPECT_EQ(ClipValueCount(built.clip()), 0u);
    EXPECT_TRUE(built.constant->m_ValueArrayDelta.IsNull());
    EXPECT_EQ(FindClipMuscleConstantFault(*built.constant), nullptr);
}

TEST(VovorazClipBuilder, EulerBindingsCarryTheRotationOrder)
{
    AnimationCurveVector3 euler = VectorCurveOf<Vector3f>(
        {{{0, 0, 0, 0}, {1, 90, 0, 0}}, {{0, 0, 0, 0}, {1, 0, 0, 0}}, {{0, 0, 0, 0}, {1, 0, 0, 0}}});
    // The order travels in the binding's customType, and 2 is used so that a field left at zero
    // would be noticed.
    euler.m_RotationOrder = 2;
    ClipBuilder builder;
    ASSERT_EQ(AddEulerCurve(euler, "Door", builder, false), kClipGroupStreamed);
    Built built(builder);
    ASSERT_EQ(built.bindings.size(), 1u);
    EXPECT_EQ(built.bindings[0].attribute, kBindTransformEuler);
    EXPECT_EQ(built.bindings[0].customType, 2u);
    EXPECT_EQ(built.bindings[0].typeID, kBindingTransformClassID);
    // Only the paths are compared. Both helper bindings are made with attribute 1, so the
    // difference between Door and Window comes from the path name.
    EXPECT_EQ(built.bindings[0].path, CreateTransformBinding("Door", 1).path);
    EXPECT_NE(built.bindings[0].path, CreateTransformBinding("Window", 1).path);
}

TEST(VovorazClipBuilder, RefusedMemoryBuildsNothing)
{
    const AnimationCurve curve = FloatCurveOf({{0, 0, 1, 1}, {1, 1, 1, 1}});
    const AnimationCurve flat = FloatCurveOf({{0, 2, 0, 0}});
    // Each pass moves the point of refusal one further, from 0 to 4, so the build is stopped at
    // different stages. Each of them must end in null, a logged message and no bindings handed to
    // the caller.
    for (int refuseFrom = 0; refuseFrom < 5; ++refuseFrom)
    {
        // The builder is made anew in each pass, so that no state from the failed build before it
        // can affect the result. One streamed and one constant curve give both stores something to
        // allocate.
        ClipBuilder builder;
        AddFloatCurve(curve, PropertyBinding("m_A"), builder, false);
        AddFloatCurve(flat, PropertyBinding("m_B"), builder, false);
        ASSERT_TRUE(PrepareClipBuilder(builder));
        RecordingAllocator allocator;
        allocator.refuseFrom = refuseFrom;
        dynamic_array<GenericBinding> bindings(kMemAnimation);
        dynamic_array<PPtr<Object>> objects(kMemAnimation);
        LogCapture capture;
        EXPECT_EQ(BuildClip(builder, allocator, bindings, objects), nullptr) << refuseFrom;
        EXPECT_TRUE(capture.Contains("no memory")) << refuseFrom;
        EXPECT_TRUE(bindings.empty());
    }
}

TEST(VovorazGenericBinding, AnimatorCurvesNamingAHumanoidCurveBindItsSlot)
{
    GenericBindingContext context;
    // The lookup gets the CRC of the attribute name, 16 characters here, and returns a slot or -1
    // when the name is not a humanoid curve.
    context.findMuscleSlot = [](uint32_t hash)
    { return hash == ComputeCrc32("Spine Front-Back", 16) ? 42 : -1; };
    // Each of the other three bindings changes one condition of the first: another name, an object
    // reference instead of a float, or another class. Any one of these is enough to prevent a
    // muscle binding.
    GenericBinding muscle, other, reference, elsewhere;
    CreateGenericBinding(context, "", kBindingAnimatorClassID, PPtr<Object>(), "Spine Front-Back", false,
                         muscle);
    CreateGenericBinding(context, "", kBindingAnimatorClassID, PPtr<Object>(), "Speed", false, other);
    CreateGenericBinding(context, "", kBindingAnimatorClassID, PPtr<Object>(), "Spine Front-Back", true,
                         reference);
    CreateGenericBinding(context, "", 114, PPtr<Object>(), "Spine Front-Back", false, elsewhere);
    EXPECT_TRUE(IsMuscleBinding(muscle));
    EXPECT_EQ(muscle.attribute, 42u);
    EXPECT_FALSE(IsMuscleBinding(other));
    // Without a slot the attribute stays the CRC of the name, whereas the muscle binding has it
    // replaced by the slot number.
    EXPECT_EQ(other.attribute, ComputeCrc32("Speed", 5));
    EXPECT_FALSE(IsMuscleBinding(reference));
    EXPECT_EQ(reference.isPPtrCurve, 1u);
    EXPECT_FALSE(IsMuscleBinding(elsewhere));
    EXPECT_EQ(elsewhere.typeID, 114);
    EXPECT_EQ(muscle.path, ComputeCrc32("", 0));
}

namespace
{
// Keys at the given times with a smooth (finite) slope and a varying value.
std::vector<PlainKey> KeysAt(const std::vector<float>& times)
{
    std::vector<PlainKey> keys;
    // The values run 0, 0.5, 1, -1.5, -1, -0.5 and so on. Together with the slope of 0.5 this
    // keeps the curves out of the constant store, leaving just the choice between streamed and
    // dense.
    for (size_t i = 0; i < times.size(); ++i)
        keys.push_back({times[i], float(i % 3) - 0.5f * float(i), 0.5f, 0.5f});
    return keys;
}

// Includes both ends, so one second at 30 frames a second gives 31 times.
std::vector<float> EveryFrame(float span, float rate)
{
    std::vector<float> times;
    // Rounds to the nearest whole number because span * rate can land just below one in float, and
    // truncating would then lose the last frame.
    const int frames = static_cast<int>(std::lround(span * rate));
    for (int i = 0; i <= frames; ++i)
        times.push_back(float(i) / rate);
    return times;
}
} // namespace

TEST(VovorazClipBuilder, GroupChoiceWeighsStreamedKeysAgainstDenseFrames)
{
    struct Case
    {
        const char* what;
        std::vector<PlainKey> keys;
        float rate;
        bool forced;
        int32_t group;
    };
    // The times are those of the plain five-key case, which goes dense, so the infinite slope is
    // the only thing that turns this one to the stream.
    std::vector<PlainKey> steppedLater = KeysAt({0, 0.25f, 0.5f, 0.75f, 1});
    steppedLater[2].out = kInf;
    std::vector<PlainKey> steppedFirst = KeysAt(EveryFrame(1, 30));
    steppedFirst[0].out = kInf;
    // A float key costs 28 bytes and a dense frame 4. Over one second at 30 frames a second, four
    // keys cost 112 against 120 and stay streamed, while five cost 140 and go dense; a tie goes
    // dense. Stepped slopes, keys too close together, a zero rate or the forced flag rule dense
    // out whatever the cost, but forcing does not keep a flat curve out of the constant store.
    const Case cases[] = {
        {"a key every frame over a second", KeysAt(EveryFrame(1, 30)), 30, false, kClipGroupDense},
        {"four keys over a second", KeysAt({0, 0.3f, 0.6f, 1}), 30, false, kClipGroupStreamed},
        {"the same keys forced", KeysAt(EveryFrame(1, 30)), 30, true, kClipGroupStreamed},
        {"a stepped first key", steppedFirst, 30, false, kClipGroupStreamed},
        {"a stepped later key", steppedLater, 30, false, kClipGroupStreamed},
        {"five keys over a second", KeysAt({0, 0.25f, 0.5f, 0.75f, 1}), 30, false, kClipGroupDense},
        // 2 keys cost 56 bytes, 0.5 s of frames 4 * 14 at 28 frames a second (not cheaper) and 4 * 15 at 30
        {"costs equal", KeysAt({0, 0.5f}), 28, false, kClipGroupDense},
        {"keys cheaper by 4 bytes", KeysAt({0, 0.5f}), 30, false, kClipGroupStreamed},
        // the closest keys allowed are (1 / rate) - 0.0005 = 0.03283 s apart
        {"keys 0.033 s apart", KeysAt({0, 0.033f, 0.5f, 0.75f, 1}), 30, false, kClipGroupDense},
        {"keys 0.0325 s apart", KeysAt({0, 0.0325f, 0.5f, 0.75f, 1}), 30, false, kClipGroupStreamed},
        {"no sample rate", KeysAt({0, 0.25f, 0.5f, 0.75f, 1}), 0, false, kClipGroupStreamed},
        {"a flat curve forced", {{0, 3, 0, 0}, {1, 3, 0, 0}}, 30, true, kClipGroupConstant},
    };
    for (const Case& c : cases)
    {
        const AnimationCurve curve = FloatCurveOf(c.keys);
        ClipBuilder builder;
        // Must be set before the curve is added, because the group is chosen and returned by that
        // call.
        builder.m_SampleRate = c.rate;
        EXPECT_EQ(AddFloatCurve(curve, PropertyBinding("m_A"), builder, c.forced), c.group) << c.what;
    }

    // vector kinds: (60, 12) for three components and (76, 16) for quaternions; two keys 0.3 s apart
    // are dense for both, 0.34 s apart streamed for both.
    for (const float span : {0.3f, 0.34f})
    {
        // At 30 frames a second, 0.3 s is 9 frames: two position keys cost 120 against 108 and two
        // rotation keys 152 against 144, so both go dense. At 0.34 s it is 10.2 frames, giving
        // 122.4 and 163.2, and the keys are cheaper.
        const int32_t expected = span < 0.32f ? kClipGroupDense : kClipGroupStreamed;
        // One moving component is enough to keep the whole vector out of the constant store; the
        // others stay flat.
        const std::vector<PlainKey> ramp = {{0, 0, 1, 1}, {span, span, 1, 1}};
        const std::vector<PlainKey> still = {{0, 0, 0, 0}, {span, 0, 0, 0}};
        const AnimationCurveVector3 position = VectorCurveOf<Vector3f>({ramp, still, still});
        const AnimationCurveQuaternion rotation = VectorCurveOf<Quaternionf>({ramp, still, still, still});
        ClipBuilder builder;
        EXPECT_EQ(AddPositionCurve(position, "Arm", builder, false), expected) << span;
        EXPECT_EQ(AddQuaternionCurve(rotation, "Arm", builder, false), expected) << span;
    }
}

TEST(VovorazClipBuilder, DenseCurvesAreSampledEveryFrameBetweenTheOtherStores)
{
    const std::vector<PlainKey> f = KeysAt({0, 0.25f, 0.5f, 0.75f, 1});
    const std::vector<PlainKey> x = KeysAt({0, 0.1f, 0.2f, 0.3f});
    const std::vector<PlainKey> still = {{0, 2, 0, 0}, {0.1f, 2, 0, 0}, {0.2f, 2, 0, 0}, {0.3f, 2, 0, 0}};
    const std::vector<PlainKey> sparse = {{0, 0, 1, 1}, {1, 1, 1, 1}};
    const AnimationCurve dense = FloatCurveOf(f);
    const AnimationCurveVector3 position = VectorCurveOf<Vector3f>({x, still, x});
    const AnimationCurve streamedCurve = FloatCurveOf(sparse);
    const AnimationCurve flat = FloatCurveOf({{0, 7, 0, 0}});

    ClipBuilder builder;
    builder.m_StartTime = 0.0f;
    builder.m_StopTime = 1.0f;
    // The dense curves are added first, yet their values must come after the streamed one and
    // before the constant one. Within the dense group the order of adding is kept.
    ASSERT_EQ(AddPositionCurve(position, "Arm", builder, false), kClipGroupDense);
    ASSERT_EQ(AddFloatCurve(dense, MuscleBinding(60), builder, false), kClipGroupDense);
    ASSERT_EQ(AddFloatCurve(streamedCurve, PropertyBinding("m_A"), builder, false), kClipGroupStreamed);
    ASSERT_EQ(AddFloatCurve(flat, PropertyBinding("m_B"), builder, false), kClipGroupConstant);
    Built built(builder);
    ASSERT_NE(built.constant, nullptr);
    EXPECT_EQ(FindClipMuscleConstantFault(*built.constant), nullptr);
    const DenseClip& store = built.clip().m_DenseClip;
    // One second at 30 frames a second needs 31 frames to include both ends, and 31 frames of 4
    // values make the 124 samples checked below.
    EXPECT_EQ(store.m_FrameCount, 31);
    EXPECT_EQ(store.m_CurveCount, 4u);
    EXPECT_EQ(store.m_SampleArraySize, 124u);
    EXPECT_EQ(store.m_SampleRate, 30.0f);
    EXPECT_EQ(store.m_BeginTime, 0.0f);
    EXPECT_EQ(built.constant->m_ValueArrayCount, 6u);
    // values: the streamed float (0), the dense position (1..3) and muscle (4), the flat float (5)
    EXPECT_EQ(built.constant->m_IndexArray[60], 4);
    ASSERT_EQ(built.bindings.size(), 4u);
    EXPECT_EQ(built.bindings[0].attribute, PropertyBinding("m_A").attribute);
    EXPECT_EQ(built.bindings[1].attribute, kBindTransformPosition);
    EXPECT_EQ(built.bindings[2].attribute, 60u);
    EXPECT_EQ(built.bindings[3].attribute, PropertyBinding("m_B").attribute);
    EXPECT_NE(built.bindings[3].attribute, built.bindings[0].attribute);

    // each frame holds the curve at its time, held past the curve's last key
    const std::vector<const std::vector<PlainKey>*> columns = {&x, &still, &x, &f};
    for (int i = 0; i < store.m_FrameCount; ++i)
        for (size_t c = 0; c < columns.size(); ++c)
        {
            const double expected = PlainHermite(*columns[c], i / 30.0);
            // The samples are stored frame by frame, with all four values of a frame side by side.
            // The position's keys end at 0.3 s, so from frame 9 on its columns must repeat the
            // last key.
            EXPECT_NEAR(store.m_SampleArray[i * 4 + c], expected, 1e-5 * std::max(1.0, std::fabs(expected)))
                << "frame " << i << " value " << c;
        }
    // Up to 1.0 these times fall on whole frames (0, 3, 15 and 30), so blending between frames
    // adds next to nothing to the error. At 2.0 the last frame has to be held.
    const std::vector<float> frameTimes = {0.0f, 0.1f, 0.5f, 1.0f, 2.0f};
    const auto samples = SampleAt(built.clip(), frameTimes);
    for (size_t t = 0; t < frameTimes.size(); ++t)
    {
        EXPECT_NEAR(samples[t][0], PlainHermite(sparse, frameTimes[t]), 1e-5) << frameTimes[t];
        EXPECT_NEAR(samples[t][4], PlainHermite(f, std::min(frameTimes[t], 1.0f)), 1e-4) << frameTimes[t];
        EXPECT_EQ(samples[t][5], 7.0f);
    }
}

TEST(VovorazClipBuilder, TheDenseStoreHasTwoFramesAtLeast)
{
    const struct
    {
        // With 30 frames a second, 0.01 s is 0.3 of a frame and gets the minimum of two, while
        // 0.05 s is 1.5 frames and needs frames 0, 1 and 2. An empty or reversed range also gives
        // two.
        float start, stop;
        int32_t frames;
    } cases[] = {{0, 0, 2}, {1, 0.5f, 2}, {0, 0.01f, 2}, {0, 0.05f, 3}, {0.5f, 1.5f, 31}};
    const AnimationCurve curve = FloatCurveOf(KeysAt(EveryFrame(1, 30)));
    for (const auto& c : cases)
    {
        ClipBuilder builder;
        builder.m_StartTime = c.start;
        builder.m_StopTime = c.stop;
        // The clip's range plays no part in the choice of group: the same one-second curve goes
        // dense for each range, including the empty and the reversed one.
        ASSERT_EQ(AddFloatCurve(curve, PropertyBinding("m_A"), builder, false), kClipGroupDense);
        Built built(builder);
        ASSERT_NE(built.constant, nullptr);
        EXPECT_EQ(built.clip().m_DenseClip.m_FrameCount, c.frames) << c.start << " " << c.stop;
        // The store begins at the start time even where the stop time lies before it.
        EXPECT_EQ(built.clip().m_DenseClip.m_BeginTime, c.start);
        EXPECT_EQ(FindClipMuscleConstantFault(*built.constant), nullptr);
    }
}

TEST(VovorazClipBuilder, ShortDenseCurvesInALongClipAreStreamedInstead)
{
    // Seven one-second dense curves in a day-long clip at 30 frames a second would ask for
    // 2,592,001 frames of 7 values (over 18 million samples).
    const std::vector<PlainKey> keys = KeysAt(EveryFrame(1, 30));
    const AnimationCurve curve = FloatCurveOf(keys);
    const AnimationCurve flat = FloatCurveOf({{0, 7, 0, 0}});
    ClipBuilder builder;
    builder.m_Name = "LongDay";
    builder.m_StartTime = 0.0f;
    builder.m_StopTime = 86400.0f;
    // Adding still answers dense, since the cost is judged from each curve's own keys. The change
    // to streaming comes later, when Built prepares and builds the clip.
    for (int i = 0; i < 7; ++i)
        ASSERT_EQ(AddFloatCurve(curve, MuscleBinding(static_cast<uint32_t>(50 + i)), builder, false),
                  kClipGroupDense);
    ASSERT_EQ(AddFloatCurve(flat, PropertyBinding("m_B"), builder, false), kClipGroupConstant);
    LogCapture capture;
    Built built(builder);
    ASSERT_NE(built.constant, nullptr);
    // There is one message for the clip, not one per curve, and it names the clip and the refused
    // size: 2,592,001 * 7 = 18,144,007 samples.
    EXPECT_EQ(capture.Count("LongDay"), 1u);
    EXPECT_EQ(capture.Count("18144007 samples"), 1u);
    EXPECT_EQ(FindClipMuscleConstantFault(*built.constant), nullptr);
    const Clip& clip = built.clip();
    EXPECT_EQ(clip.m_StreamedClip.curveCount, 7u);
    EXPECT_EQ(clip.m_DenseClip.m_CurveCount, 0u);
    EXPECT_EQ(clip.m_DenseClip.m_SampleArraySize, 0u);
    // No single allocation may reach 1 MiB. As floats the refused samples would take over 72
    // million bytes, so this shows that the dense array was never requested.
    for (size_t size : built.allocator.sizes)
        EXPECT_LT(size, size_t(1) << 20);
    // The moved curves keep their order, so slots 50 to 56 map to values 0 to 6 and the flat curve
    // follows as value 7.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(built.constant->m_IndexArray[50 + i], i);
    ASSERT_EQ(built.bindings.size(), 8u);
    EXPECT_EQ(built.bindings[6].attribute, 56u);
    // the stream gives the values the dense frames would have held
    const std::vector<float> times = {0.0f, 1.0f / 30.0f, 0.5f, 1.0f, 40000.0f};
    const auto samples = SampleAt(clip, times);
    for (size_t t = 0; t < times.size(); ++t)
    {
        const double expected = PlainHermite(keys, std::min(times[t], 1.0f));
        for (int v = 0; v < 7; ++v)
            EXPECT_NEAR(samples[t][v], expected, 1e-5) << times[t];
        EXPECT_EQ(samples[t][7], 7.0f);
    }

    // a clip without a finite end streams its dense curves too (nothing to warn about)
    ClipBuilder endless;
    endless.m_StartTime = 0.0f;
    // An infinite stop time gives no finite frame count, so the dense store stays empty with zero
    // frames, and the curve is streamed without a log entry.
    endless.m_StopTime = kInf;
    ASSERT_EQ(AddFloatCurve(curve, PropertyBinding("m_A"), endless, false), kClipGroupDense);
    // Created after the curve is added, so it records what preparing and building log.
    LogCapture quiet;
    Built streamed(endless);
    ASSERT_NE(streamed.constant, nullptr);
    EXPECT_EQ(streamed.clip().m_StreamedClip.curveCount, 1u);
    EXPECT_EQ(streamed.clip().m_DenseClip.m_FrameCount, 0);
    EXPECT_EQ(FindClipMuscleConstantFault(*streamed.constant), nullptr);
    EXPECT_TRUE(quiet.entries().empty());
}
