// Compiling a clip object's curves into its constant: the generated motion curves, the weighted-curve
// replacement, clips without curves, legacy clips, the settings copied over the constant, the refused
// sampling of a root rotation into too many keys, and the reference pose.

#include "Runtime/Animation/Vovoraz/MuscleClipGeneration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <tuple>
#include <vector>

#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Vovoraz/ClipMuscleConstant.h"
#include "Runtime/Animation/Vovoraz/ClipSampling.h"
#include "Runtime/Animation/Vovoraz/ControllerRecords.h"
#include "Runtime/Animation/Vovoraz/GenericBinding.h"
#include "Runtime/Animation/Vovoraz/GenericBindingSets.h"
#include "Runtime/Animation/Vovoraz/MuscleCurveNames.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Utilities/Crc32.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

using namespace vovoraz;

namespace
{
// The object tables, type registry and curve names are created anew for each test and taken down
// after it, so clips made by one test do not exist in the next. Tests may therefore leave their
// clips for TearDown to destroy.
class MuscleClipGenerationTest : public ::testing::Test
{
protected:
    // The order matters: the tables come first, the four classes are registered into them, and
    // only then are the types initialized and the message handler filled from them. A failing
    // ASSERT returns from SetUp at once, and GoogleTest then skips the test body but still runs
    // TearDown.
    void SetUp() override
    {
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        InitializeRuntimeStatics();
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(NamedObject::RegisterClass("Core"));
        ASSERT_TRUE(Motion::RegisterMotionClass("Animation"));
        ASSERT_TRUE(AnimationClip::RegisterAnimationClipClass("Animation"));
        InitializeAllRuntimeTypes();
        InitializeMessageHandler(GetMessageHandler(), Object::GetClassRuntimeType());
        CallRuntimeTypeInitializers();
        ResolveMessageHandlers(GetMessageHandler());
        InitMuscleCurveNames();
    }
    // Undoes SetUp roughly in reverse. The objects go first, while their types, the message
    // handler and the object tables still exist for their destruction to use.
    void TearDown() override
    {
        dynamic_array<Object*> live(kMemTempAlloc);
        // The search by the root type Object finds clips of every test, whatever name or state
        // they have. Clips that a test has already destroyed itself are no longer in the tables.
        FindAllObjectsOfType(Object::GetClassRuntimeType(), live, ObjectSortMode::kUnsorted);
        for (Object* object : live)
            DestroyObjectImmediately(object);
        live.clear();
        ReleaseMuscleCurveNames();
        CallRuntimeTypeCleanups();
        CleanupMessageHandler(GetMessageHandler());
        DestroyObjectTablesAndTypeRegistry();
        ReleaseRuntimeStatics();
    }
    // The clip belongs to the object tables, not to the caller. A failed creation returns null,
    // which callers here do not expect: they use the pointer directly.
    AnimationClip* NewClip(const char* name)
    {
        auto* clip = static_cast<AnimationClip*>(ProduceObjectFromType(
            nullptr, AnimationClip::GetClassRuntimeType(), 0, kMemAnimation, kCreateObjectDefault));
        if (clip != nullptr)
            clip->SetName(name);
        return clip;
    }
};

// Keys are appended in the order given and are not sorted here, so callers list them by ascending
// time. Slopes and weights stay as the two-argument key constructor leaves them.
AnimationCurveVector3 Vector3Keys(std::initializer_list<std::pair<float, Vector3f>> keys)
{
    AnimationCurveVector3 curve;
    for (const auto& [time, value] : keys)
        curve.m_Curve.push_back(KeyframeVector3(time, value));
    return curve;
}

// The scalar counterpart of Vector3Keys, with the same demand for ascending times. One key is
// allowed and gives a curve that holds a single value.
AnimationCurve FloatKeys(std::initializer_list<std::pair<float, float>> keys)
{
    AnimationCurve curve;
    for (const auto& [time, value] : keys)
        curve.m_Curve.push_back(Keyframe(time, value));
    return curve;
}

// Binds the curve to the animator on the root object (empty path), where muscle and motion curves
// are looked up by attribute name. The ASSERT returns only from this helper: on failure the
// calling test is marked failed but runs on.
void AddAnimatorCurve(AnimationClip& clip, const char* attribute, const AnimationCurve& curve)
{
    ASSERT_TRUE(clip.AddFloatCurve(curve, "", TypeReferenceFromClassID(kBindingAnimatorClassID), attribute,
                                   MonoScriptReference()));
}

// Values of the clip's constant at time.
std::vector<float> Sample(const AnimationClip& clip, float time)
{
    // The clip must already be compiled, because the constant is dereferenced without a check.
    // Cache and output are made afresh for each call, so a sample does not depend on the times
    // sampled before it.
    const Clip& stores = *clip.GetMuscleClipPointer()->m_Clip.Get();
    memory::HeapAllocator allocator(kMemAnimation);
    ClipMemory* memory = ClipSampleCacheCreate(stores, allocator);
    ClipOutput* output = ClipOutputCreate(stores, allocator);
    ClipSample(stores, *memory, time, output->m_Values);
    // The values are copied out here because the output block that holds them is destroyed on the
    // next line.
    std::vector<float> values(output->m_Values, output->m_Values + output->m_Count);
    ClipOutputDestroy(output, allocator);
    ClipSampleCacheDestroy(memory, allocator);
    return values;
}

// Gives the index of the value that feeds a muscle slot, counted in the same order as the values
// from Sample, or -1 if no curve feeds it. Slots 0 to 2 stand for MotionT.x to z.
int32_t Slot(const AnimationClip& clip, int slot)
{
    return clip.GetMuscleClipPointer()->m_IndexArray[slot];
}

// Frames in the clip's key stream (the final frame included).
int StreamFrames(const AnimationClip& clip)
{
    // The stream is a run of variable-length frames, so they can only be counted by walking it. A
    // frame has two header words, the second being its key count, and five words for each key.
    const StreamedClip& stream = clip.GetMuscleClipPointer()->m_Clip->m_StreamedClip;
    int frames = 0;
    // With 3 keys a frame takes 2 + 5 * 3 = 17 words, so the next one starts 17 words on. The
    // product is taken in 64 bits so that a large key count cannot wrap, and the bound makes sure
    // both header words exist before they are read.
    for (uint64_t at = 0; at + 2 <= stream.dataSize; at += 2 + 5 * uint64_t(stream.data[at + 1]))
        ++frames;
    return frames;
}

// A set as plain numbers, every field and array a build writes: counts, values, each clip's places,
// the per-kind bindings, transforms, constants, curve counts and the clip set's words, entries, arrays
// and value constant. Two builds of one clip list give equal lists.
std::vector<int64_t> SetFingerprint(const ::AnimationSetBindings& set)
{
    // Signed 64-bit elements hold both the signed and the unsigned 32-bit fields without changing
    // their value, so an index of -1 stays distinct from 0xFFFFFFFF.
    std::vector<int64_t> out = {set.m_ClipCount,
                                set.m_ValueCount,
                                set.m_GravityWeightIndex,
                                set.m_PositionCount,
                                set.m_RotationCount,
                                set.m_ScaleCount,
                                set.m_FloatCount,
                                set.m_IntCount,
                                set.m_EnumerationCount,
                                set.m_TransformCount,
                                set.m_AnimatedTransformCount,
                                set.m_Flags,
                                set.m_ClipSetWord,
                                set.m_FloatBindingCount,
                                set.m_IntBindingCount,
                                set.m_ObjectReferenceBindingCount,
                                set.m_ConstantValueCount,
                                set.m_ClipIndexOverflow};
    // Floats are compared by their bit pattern rather than by value. Equal NaNs then match, and 0
    // and -0 count as different, which is what a test for identical builds wants.
    auto bits = [](float f)
    {
        uint32_t u;
        std::memcpy(&u, &f, sizeof(u));
        return int64_t(u);
    };
    for (uint32_t v = 0; v < set.m_ValueCount; ++v)
    {
        const AnimationSetValue& value = set.m_Values[v];
        out.insert(out.end(), {value.path, value.attribute, value.typeID, value.script, value.customType,
                               value.kind, value.valueIndex, value.constant});
        for (float f : value.constantValues)
            out.push_back(bits(f));
        // One entry is added per clip for each value, including clips that lack it, so the
        // position of a number in the list always means the same field for sets with equal counts.
        for (uint32_t c = 0; c < set.m_ClipCount; ++c)
        {
            const AnimationSetClipValue& where = set.At(v, c);
            out.insert(out.end(), {where.index, where.euler, where.rotationOrder});
        }
    }
    auto bindings = [&](const GenericBinding* list, uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i)
            out.insert(out.end(), {list[i].path, list[i].attribute, list[i].typeID, list[i].customType,
                                   list[i].isPPtrCurve, list[i].isDiscreteCurve});
    };
    bindings(set.m_FloatBindings, set.m_FloatBindingCount);
    bindings(set.m_IntBindings, set.m_IntBindingCount);
    bindings(set.m_ObjectReferenceBindings, set.m_ObjectReferenceBindingCount);
    for (uint32_t t = 0; t < set.m_TransformCount; ++t)
        out.insert(out.end(), {set.m_TransformBindings[t].path, set.m_TransformBindings[t].attribute});
    for (uint32_t i = 0; i < set.m_ConstantValueCount; ++i)
        out.push_back(bits(set.m_ConstantValues[i]));
    for (uint32_t c = 0; c < set.m_ClipCount; ++c)
        out.push_back(set.m_ClipCurveCounts[c]);
    // A set built from no clips has no clip set, so the fingerprint ends here instead of following
    // a null pointer.
    if (set.m_ClipSet == nullptr)
        return out;
    const ControllerClipSet& clipSet = *set.m_ClipSet;
    out.insert(out.end(), {clipSet.m_ClipCount, clipSet.m_Words[0], clipSet.m_Words[1], clipSet.m_Words[2]});
    // Entry a is the element count of m_Arrays[a], so this list must keep the order of the
    // kClipArray indices. The rotation count appears three times, for the quaternion, Euler and
    // rotation order arrays, and the int count twice, for the values and their reference flags.
    const uint32_t sizes[kControllerClipArrays] = {
        set.m_PositionCount, set.m_RotationCount, set.m_RotationCount, set.m_RotationCount,
        set.m_ScaleCount,    set.m_FloatCount,    set.m_IntCount,      set.m_IntCount};
    for (uint32_t c = 0; c < clipSet.m_ClipCount; ++c)
    {
        const ControllerClipEntry& entry = clipSet.m_Clips[c];
        // Pointers are reduced to null or not null, here and for the arrays below. The addresses
        // themselves differ from one build to the next and would make equal sets look different.
        out.insert(out.end(), {entry.m_Clip != nullptr, entry.m_Word0, entry.m_Word1});
        for (uint32_t a = 0; a < kControllerClipArrays; ++a)
        {
            const auto* array = static_cast<const int16_t*>(entry.m_Arrays[a]);
            // Writing the null flag before the contents keeps a missing array apart from one that
            // is present with no elements.
            out.push_back(array != nullptr);
            for (uint32_t i = 0; array != nullptr && i < sizes[a]; ++i)
                out.push_back(array[i]);
        }
    }
    const ValueArrayConstant& values = *clipSet.m_Values;
    out.push_back(values.m_Count);
    for (uint32_t i = 0; i < values.m_Count; ++i)
        out.insert(out.end(), {values.m_ValueArray[i].m_ID, values.m_ValueArray[i].m_Type,
                               values.m_ValueArray[i].m_Index});
    return out;
}

// The heap, counting what is taken and given back, refusing every request from the nth on.
class CountingAllocator final : public memory::RuntimeBaseAllocator
{
public:
    // The limit counts requests from 0: a limit of 0 refuses the very first one, a limit of 1
    // grants one and refuses the rest. The default is too high to be reached in these tests.
    explicit CountingAllocator(int refuseFrom = INT32_MAX) : m_RefuseFrom(refuseFrom) {}
    void* Allocate(size_t size, size_t align) override
    {
        // A refused request is still counted in m_Requests but never in m_Live, so m_Live remains
        // the number of blocks really handed out and not yet returned.
        if (m_Requests++ >= m_RefuseFrom)
            return nullptr;
        void* block = m_Heap.Allocate(size, align);
        m_Live += block != nullptr ? 1 : 0;
        return block;
    }
    void Deallocate(void* pointer) override
    {
        // Giving back null must not lower m_Live, or a harmless extra call could hide a block that
        // was never freed.
        if (pointer == nullptr)
            return;
        --m_Live;
        m_Heap.Deallocate(pointer);
    }
    int m_Requests = 0;
    int m_Live = 0;

private:
    memory::HeapAllocator m_Heap{kMemAnimation};
    int m_RefuseFrom;
};
} // namespace

// The generated motion curves must follow the root position exactly, both in the compiled constant
// and in the list the generator returns when called directly.
TEST_F(MuscleClipGenerationTest, RootPositionKeysBecomeMotionCurves)
{
    AnimationClip* clip = NewClip("Walk");
    const AnimationCurveVector3 root =
        Vector3Keys({{0, Vector3f(0, 0, 0)}, {0.5f, Vector3f(1, 0.5f, 2)}, {1, Vector3f(2, 0, 4)}});
    ASSERT_TRUE(clip->AddPositionCurve(root, ""));
    // The flag has to be set before EnsureMuscleClip. An existing constant is kept as it is, so a
    // flag set later would have no effect until the clip is compiled again.
    clip->SetGenerateMotionCurves(true);
    EnsureMuscleClip(*clip);
    ASSERT_TRUE(clip->HasMuscleClip());
    EXPECT_TRUE(clip->HasRootTransformCurves());
    // The generated curves go only into the compiled constant. The clip's own curves, which this
    // flag describes, still have no motion curve among them.
    EXPECT_FALSE(clip->HasMotionFloatCurves());
    // the position (3 values), then MotionT.x .. z
    EXPECT_EQ(clip->GetClipBindingConstant().genericBindings.size(), 4u);
    // Position x, y and z take values 0 to 2, so MotionT.x to z land at 3 to 5. Bindings and
    // values are counted differently: four bindings here make six values.
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(Slot(*clip, c), 3 + c) << c;
    // Times between the keys, such as 0.25 and 0.8, are sampled too. They would differ if only the
    // key values had been carried over and not the shape of the curve between them.
    for (float t : {0.0f, 0.25f, 0.5f, 0.8f, 1.0f})
    {
        const std::vector<float> values = Sample(*clip, t);
        ASSERT_EQ(values.size(), 6u);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(values[3 + c], values[c], 1e-6f) << t;
    }

    GeneratedMotionCurves list;
    GenerateMotionTCurves(list, root);
    ASSERT_EQ(list.size(), 3u);
    const char* names[] = {"MotionT.x", "MotionT.y", "MotionT.z"};
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_EQ(list[c].name, names[c]);
        ASSERT_EQ(list[c].curve.m_Curve.size(), 3u);
        EXPECT_EQ(list[c].curve.m_PreInfinity, 2);
        // Reads component c by treating the vector as three consecutive floats. The comparison is
        // exact because the keys of a position curve are split by component, not resampled.
        EXPECT_EQ(list[c].curve.m_Curve[1].value, reinterpret_cast<const float*>(&root.m_Curve[1].value)[c]);
    }
}

// A single motion curve supplied by the clip itself turns generation off as a whole. The missing x
// and z components are not filled in from the root position, which would mix two sources of
// motion.
TEST_F(MuscleClipGenerationTest, AnAnimatorMotionCurveStopsTheGeneration)
{
    AnimationClip* clip = NewClip("Walk");
    ASSERT_TRUE(clip->AddPositionCurve(Vector3Keys({{0, Vector3f(0, 0, 0)}, {1, Vector3f(1, 0, 0)}}), ""));
    AddAnimatorCurve(*clip, "MotionT.y", FloatKeys({{0, 0}, {1, 1}}));
    clip->SetGenerateMotionCurves(true);
    EnsureMuscleClip(*clip);
    EXPECT_TRUE(clip->HasMotionFloatCurves());
    EXPECT_TRUE(clip->HasRootTransformCurves());
    EXPECT_EQ(Slot(*clip, 0), -1);
    // MotionT.y follows the three position values, hence index 3, while slots 0 and 2 stay at -1.
    // The two bindings are the position and this one curve.
    EXPECT_EQ(Slot(*clip, 1), 3);
    EXPECT_EQ(Slot(*clip, 2), -1);
    EXPECT_EQ(clip->GetClipBindingConstant().genericBindings.size(), 2u);
}

// Euler keys cannot be copied component by component into quaternion curves, so the generator
// samples the rotation at the clip's rate. The test checks the number of keys, that each is the
// right rotation, and that their signs agree.
TEST_F(MuscleClipGenerationTest, RootEulerKeysAreSampledIntoSignAlignedQuaternions)
{
    // starting past half a turn, the first rotation has w < 0 and is turned to face the identity
    const AnimationCurveVector3 root = Vector3Keys({{0, Vector3f(0, 400, 0)}, {1, Vector3f(30, 1100, -90)}});
    GeneratedMotionCurves list;
    // One second at 30 keys per second makes 30 steps and, with both ends included, 31 keys in
    // each of the four curves.
    ASSERT_TRUE(GenerateMotionQFromEuler(list, root, 30.0f, "Turn"));
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[3].name, "MotionQ.w");
    for (const GeneratedMotionCurve& curve : list)
        ASSERT_EQ(curve.curve.m_Curve.size(), 31u) << curve.name;
    bool turnedPastHalf = false;
    for (size_t k = 0; k < 31; ++k)
    {
        const float t = list[0].curve.m_Curve[k].time;
        EXPECT_NEAR(t, float(k) / 30.0f, 1e-6f);
        // the key is the curve's rotation at t, up to sign
        Vector3f euler;
        // The expected rotation is worked out independently from the source curve at the key's own
        // time, with degrees turned into radians and the curve's rotation order applied.
        AnimationCurveEvaluateWithoutCache(root, t, euler);
        Quaternionf q;
        QuaternionFromEuler(q, euler * 0.017453292f, root.m_RotationOrder);
        // A quaternion and its negation describe the same rotation, so a component-wise comparison
        // would reject correct keys. For unit quaternions the dot product is 1 or -1 exactly when
        // the rotations agree.
        float dot = 0.0f;
        const float expected[4] = {q.x, q.y, q.z, q.w};
        for (int c = 0; c < 4; ++c)
            dot += expected[c] * list[c].curve.m_Curve[k].value;
        EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f) << k;
        // A negative dot means the generator stored the negated quaternion. At time 0 the turn is
        // 400 degrees, so w is cos(200 degrees), about -0.94, and the sign has to be flipped. If
        // no key were flipped, the test would not exercise the alignment at all.
        turnedPastHalf = turnedPastHalf || dot < 0.0f;
        if (k == 0)
            continue;
        // Neighbouring keys must lie in the same half of quaternion space. The four components are
        // interpolated as separate curves, and a sign change between two keys would drag the blend
        // through values near zero.
        float step = 0.0f;
        for (int c = 0; c < 4; ++c)
            step += list[c].curve.m_Curve[k - 1].value * list[c].curve.m_Curve[k].value;
        EXPECT_GE(step, 0.0f) << k;
    }
    EXPECT_TRUE(turnedPastHalf);
    // The first key has no predecessor to align with, so it is aligned with the identity, whose w
    // is 1. Its stored w must therefore be positive.
    EXPECT_GT(list[3].curve.m_Curve[0].value, 0.0f);
}

// When the key count is too large or cannot be computed, the clip still compiles, only without the
// MotionQ curves, and one message names the clip.
TEST_F(MuscleClipGenerationTest, TooManyOrUncountableMotionKeysAreRefusedNamingTheClip)
{
    struct Case
    {
        const char* what;
        float last, rate;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // One million seconds at 60 asks for about 60 million keys, and a rate of 3e38 is finite but
    // far outside any integer range. NaN needs its own case because every ordered comparison with
    // it is false, so a plain "greater than the limit" test lets it through.
    const Case cases[] = {{"a long clip", 1e6f, 60.0f},
                          {"a huge rate", 1.0f, 3e38f},
                          {"an infinite rate", 1.0f, inf},
                          {"no rate", 1.0f, std::numeric_limits<float>::quiet_NaN()}};
    for (const Case& c : cases)
    {
        AnimationClip* clip = NewClip("Spinner");
        ASSERT_TRUE(
            clip->AddEulerCurve(Vector3Keys({{0, Vector3f(0, 0, 0)}, {c.last, Vector3f(0, 90, 0)}}), ""));
        clip->SetSampleRate(c.rate);
        clip->SetGenerateMotionCurves(true);
        // Capturing starts after the clip is set up and ends with the loop body, so each count
        // covers the messages of one compilation only.
        LogCapture capture;
        EnsureMuscleClip(*clip);
        EXPECT_EQ(capture.Count("'Spinner'"), 1u) << c.what;
        EXPECT_EQ(capture.Count("no MotionQ curves"), 1u) << c.what;
        // The refusal concerns the generated curves alone. A constant must exist, and the Slot
        // calls below depend on it.
        ASSERT_NE(clip->GetMuscleClipPointer(), nullptr) << c.what;
        // The seven motion slots are the three of the translation and the four of the rotation.
        // With no root position curve, the translation slots are empty as well.
        for (int slot = 0; slot < 7; ++slot)
            EXPECT_EQ(Slot(*clip, slot), -1) << c.what << " " << slot;
        EXPECT_TRUE(clip->HasRootTransformCurves());
        // The remaining binding is the clip's own Euler curve, which is compiled as usual.
        EXPECT_EQ(clip->GetClipBindingConstant().genericBindings.size(), 1u) << c.what;
        DestroyObjectImmediately(clip);
    }
    // just inside the bound: 2^20 keys
    GeneratedMotionCurves list;
    const AnimationCurveVector3 root = Vector3Keys({{0, Vector3f(0, 0, 0)}, {1, Vector3f(0, 0, 0)}});
    // A one-second curve at a rate of 1048575 gives 1048575 steps and so 1048576 keys. The rate is
    // below 2^24, so the float holds it exactly and the count cannot slip by one through rounding.
    ASSERT_TRUE(GenerateMotionQFromEuler(list, root, float((1 << 20) - 1), "Edge"));
    EXPECT_EQ(list[0].curve.m_Curve.size(), size_t(1) << 20);
}

// Weighted tangents are replaced by densely sampled keys in what is compiled. The number of frames
// in the key stream shows from outside whether that happened.
TEST_F(MuscleClipGenerationTest, OnlyCurvesWithAWeightedSegmentAreReplacedByBakedOnes)
{
    struct Case
    {
        const char* what;
        std::vector<Keyframe> keys;
        bool baked;
    };
    Keyframe weighted(0.0f, 0.0f);
    weighted.weightedMode = 3;
    weighted.outSlope = 1.0f;
    weighted.outWeight = 0.8f;
    Keyframe plain(1.0f, 1.0f);
    // Weights act on the segment between two keys. The single weighted key has no segment, so it
    // must stay as it is, while one weighted key out of two is enough to have the curve baked.
    const Case cases[] = {{"a single weighted key", {weighted}, false},
                          {"two plain keys", {Keyframe(0, 0), plain}, false},
                          {"two keys, one weighted", {weighted, plain}, true}};
    for (const Case& c : cases)
    {
        AnimationClip* clip = NewClip("Weights");
        AnimationCurve curve;
        for (const Keyframe& key : c.keys)
            curve.m_Curve.push_back(key);
        ASSERT_TRUE(
            clip->AddFloatCurve(curve, "Body", TypeReferenceFromClassID(114), "m_A", MonoScriptReference()));
        // The rate is fixed because the frame counts below are judged against fixed limits.
        clip->SetSampleRate(30.0f);
        EnsureMuscleClip(*clip);
        ASSERT_TRUE(clip->HasMuscleClip()) << c.what;
        // a plain curve: at most the held start, its keys and the final frame; a baked one many more
        const int frames = StreamFrames(*clip);
        // The limits of 4 and 10 leave a wide gap, so the test does not depend on the exact number
        // of keys that baking produces.
        if (c.baked)
            EXPECT_GT(frames, 10) << c.what;
        else
            EXPECT_LE(frames, 4) << c.what;
        // the clip keeps its own curve
        EXPECT_EQ(clip->GetFloatCurves()[0].curve.m_Curve.size(), c.keys.size()) << c.what;
        DestroyObjectImmediately(clip);
    }
}

// Separates four outcomes that callers must tell apart: a packed constant, a default constant of
// size 0, no constant at all for a legacy clip, and a constant that is kept until it is explicitly
// compiled again.
TEST_F(MuscleClipGenerationTest, ClipsWithoutCurvesLegacyClipsAndTheSettingsTimes)
{
    // an object-reference curve alone is a clip with a packed constant
    AnimationClip* swap = NewClip("Swap");
    AnimationClip* target = NewClip("Target");
    PPtrCurve references;
    references.path = "Sign";
    references.attribute = "m_Sprite";
    references.classID = TypeReferenceFromClassID(212);
    references.curve.push_back(PPtrKeyframe{0.0f, PPtr<Object>(target)});
    ASSERT_TRUE(swap->AddPPtrCurve(references));
    EnsureMuscleClip(*swap);
    EXPECT_TRUE(swap->HasMuscleClip());
    // The size is what marks a packed constant. The default one given to an empty clip is also
    // reached through a non-null pointer but has size 0.
    EXPECT_NE(swap->GetMuscleClipSize(), 0u);
    ASSERT_EQ(swap->GetClipBindingConstant().pptrCurveMapping.size(), 1u);
    // The mapping keeps the referenced object's identity, since a reference cannot be stored as a
    // float value in the constant.
    EXPECT_EQ(swap->GetClipBindingConstant().pptrCurveMapping[0].GetInstanceID(), target->GetInstanceID());

    // events alone go through the builder; nothing at all gets the default constant of size 0
    AnimationClip* events = NewClip("Events");
    AnimationEvent* event = AddCurveRecord(events->GetEvents());
    ASSERT_NE(event, nullptr);
    event->time = 0.5f;
    EnsureMuscleClip(*events);
    EXPECT_TRUE(events->HasMuscleClip());
    AnimationClip* empty = NewClip("Empty");
    EnsureMuscleClip(*empty);
    ASSERT_NE(empty->GetMuscleClipPointer(), nullptr);
    EXPECT_EQ(empty->GetMuscleClipSize(), 0u);
    // HasMuscleClip is false although the pointer is not null, so testing the pointer alone does
    // not tell whether the clip has anything to play.
    EXPECT_FALSE(empty->HasMuscleClip());

    // The curve is added so that the null pointer below can only come from the legacy flag. A clip
    // without curves would get the default constant instead. The flag must be set before the
    // compile request.
    AnimationClip* legacy = NewClip("Old");
    ASSERT_TRUE(
        legacy->AddEulerCurve(Vector3Keys({{0, Vector3f(0, 0, 0)}, {2, Vector3f(0, 90, 0)}}), "Door"));
    legacy->SetLegacy(true);
    EnsureMuscleClip(*legacy);
    EXPECT_EQ(legacy->GetMuscleClipPointer(), nullptr);

    // the settings' times replace the keys' span
    AnimationClip* longer = NewClip("Long");
    ASSERT_TRUE(
        longer->AddPositionCurve(Vector3Keys({{0, Vector3f(0, 0, 0)}, {3, Vector3f(3, 0, 0)}}), "Arm"));
    EnsureMuscleClip(*longer);
    EXPECT_EQ(longer->GetMuscleClipPointer()->m_StartTime, 0.0f);
    EXPECT_EQ(longer->GetMuscleClipPointer()->m_StopTime, 1.0f);
    // the start and stop values are the curve's at those times
    const ClipMuscleConstant& constant = *longer->GetMuscleClipPointer();
    // An ASSERT, because the next line indexes the array and must not run if it is empty or has an
    // unexpected length.
    ASSERT_EQ(constant.m_ValueArrayCount, 3u);
    EXPECT_NEAR(constant.m_ValueArrayDelta[0].m_Stop, Sample(*longer, 1.0f)[0], 1e-6f);

    // a constant is kept until the clip is compiled again
    ClipMuscleConstant* before = longer->GetMuscleClipPointer();
    // The hand-written 5 is a marker: it survives only if EnsureMuscleClip leaves the existing
    // constant untouched. GenerateMuscleClip always compiles, and the level returns to the
    // settings' 0.
    before->m_Level = 5.0f;
    EnsureMuscleClip(*longer);
    EXPECT_EQ(longer->GetMuscleClipPointer()->m_Level, 5.0f);
    GenerateMuscleClip(*longer);
    // The pointer is fetched from the clip again because a new compilation may have replaced the
    // constant that "before" points to.
    EXPECT_EQ(longer->GetMuscleClipPointer()->m_Level, 0.0f);
}

// The times, 0.5 and 2, differ from both the default settings and the start of the keys, so a
// constant that took either of those instead would be noticed.
TEST_F(MuscleClipGenerationTest, SettingsAreCopiedIntoTheConstant)
{
    AnimationClip* clip = NewClip("Loop");
    ASSERT_TRUE(clip->AddPositionCurve(Vector3Keys({{0, Vector3f(0, 0, 0)}, {2, Vector3f(2, 0, 0)}}), ""));
    AnimationClipSettings settings;
    settings.m_StartTime = 0.5f;
    settings.m_StopTime = 2.0f;
    settings.m_LoopTime = true;
    settings.m_LoopBlend = true;
    settings.m_Mirror = true;
    settings.m_CycleOffset = 0.25f;
    settings.m_KeepOriginalPositionY = false;
    // Settings are applied before compiling because they are written into the constant during
    // compilation.
    clip->SetSettings(settings);
    EnsureMuscleClip(*clip);
    const ClipMuscleConstant& constant = *clip->GetMuscleClipPointer();
    EXPECT_EQ(constant.m_StartTime, 0.5f);
    EXPECT_EQ(constant.m_StopTime, 2.0f);
    EXPECT_TRUE(constant.m_LoopTime);
    EXPECT_TRUE(constant.m_LoopBlend);
    EXPECT_TRUE(constant.m_Mirror);
    EXPECT_EQ(constant.m_CycleOffset, 0.25f);
    EXPECT_FALSE(constant.m_KeepOriginalPositionY);
    // Nothing above sets a value for the start at the origin, so this checks what a constant gets
    // when the settings are left alone on that point.
    EXPECT_TRUE(constant.m_StartAtOrigin);
    EXPECT_TRUE(clip->IsLooping());
}

// The pose is laid out like the values of the clip being compiled, not like those of the reference
// clip. Values are matched by what they animate, whatever their order or form in the two clips.
TEST_F(MuscleClipGenerationTest, TheReferencePoseTakesTheValuesBothClipsAnimate)
{
    AnimationClip* reference = NewClip("Reference");
    ASSERT_TRUE(
        reference->AddPositionCurve(Vector3Keys({{0, Vector3f(0, 0, 0)}, {1, Vector3f(2, 4, 6)}}), "Arm"));
    // The reference holds Arm's rotation as Euler angles and the clip holds it as a quaternion, so
    // the match must bridge the two forms and convert the value.
    ASSERT_TRUE(
        reference->AddEulerCurve(Vector3Keys({{0, Vector3f(0, 90, 0)}, {1, Vector3f(0, 90, 0)}}), "Arm"));
    // Only the reference animates this float. It must be left out, as the clip has no value it
    // could belong to.
    ASSERT_TRUE(reference->AddFloatCurve(FloatKeys({{0, 3}, {1, 5}}), "Body", TypeReferenceFromClassID(114),
                                         "m_Only", MonoScriptReference()));
    AddAnimatorCurve(*reference, "Spine Front-Back", FloatKeys({{0, 0.25f}}));

    AnimationClip* clip = NewClip("Additive");
    ASSERT_TRUE(clip->AddPositionCurve(Vector3Keys({{0, Vector3f(1, 1, 1)}, {1, Vector3f(0, 0, 0)}}), "Arm"));
    Quaternionf q0 = Quaternionf::identity();
    AnimationCurveQuaternion rotation;
    rotation.m_Curve.push_back(KeyframeQuaternion(0.0f, q0));
    rotation.m_Curve.push_back(KeyframeQuaternion(1.0f, Quaternionf(0, 0.7071068f, 0, 0.7071068f)));
    ASSERT_TRUE(clip->AddRotationCurve(rotation, "Arm"));
    // Leg is the opposite case: the clip animates it and the reference does not, so its three
    // places in the pose stay 0.
    ASSERT_TRUE(clip->AddPositionCurve(Vector3Keys({{0, Vector3f(1, 1, 1)}, {1, Vector3f(0, 0, 0)}}), "Leg"));
    AddAnimatorCurve(*clip, "Spine Front-Back", FloatKeys({{0, 0.0f}, {1, 1.0f}}));
    AnimationClipSettings settings;
    settings.m_HasReferencePose = true;
    settings.m_ReferencePoseClip = PPtr<Object>(reference);
    settings.m_ReferencePoseTime = 0.5f;
    clip->SetSettings(settings);

    EnsureMuscleClip(*clip);
    // The reference was never compiled by the test. Its constant exists because compiling the clip
    // needed its values and compiled it first.
    ASSERT_NE(reference->GetMuscleClipPointer(), nullptr); // compiled on the way
    const ClipMuscleConstant& constant = *clip->GetMuscleClipPointer();
    // values: Arm position (0..2), Leg position (3..5), Arm rotation (6..9), the muscle (10)
    ASSERT_EQ(constant.m_ValueArrayReferencePoseCount, 11u);
    const float* pose = constant.m_ValueArrayReferencePose.Get();
    // At time 0.5 Arm is halfway from (0, 0, 0) to (2, 4, 6), which is (1, 2, 3). The 90 degree
    // turn about y becomes sin(45) and cos(45) degrees in y and w, and the muscle keeps its single
    // key's 0.25.
    const float expected[] = {1, 2, 3, 0, 0, 0, 0, 0.7071068f, 0, 0.7071068f, 0.25f};
    for (int i = 0; i < 11; ++i)
        EXPECT_NEAR(pose[i], expected[i], 1e-5f) << i;
}

// Two clips naming each other as reference would compile each other without end if neither counted
// as compiled until its pose was done.
TEST_F(MuscleClipGenerationTest, AReferencePoseCycleEnds)
{
    AnimationClip* a = NewClip("A");
    AnimationClip* b = NewClip("B");
    for (AnimationClip* clip : {a, b})
        ASSERT_TRUE(
            clip->AddPositionCurve(Vector3Keys({{0, Vector3f(0, 0, 0)}, {1, Vector3f(1, 0, 0)}}), "Arm"));
    AnimationClipSettings settings;
    settings.m_HasReferencePose = true;
    settings.m_ReferencePoseClip = PPtr<Object>(b);
    a->SetSettings(settings);
    settings.m_ReferencePoseClip = PPtr<Object>(a);
    b->SetSettings(settings);
    // a holds its constant before its settings are applied, so b's compilation on the way finds it
    EnsureMuscleClip(*a);
    ASSERT_TRUE(a->HasMuscleClip());
    ASSERT_TRUE(b->HasMuscleClip());
    // Both clips animate the same Arm position, so each gets a pose of 3 values, even though one
    // was compiled inside the other.
    EXPECT_EQ(a->GetMuscleClipPointer()->m_ValueArrayReferencePoseCount, 3u);
    EXPECT_EQ(b->GetMuscleClipPointer()->m_ValueArrayReferencePoseCount, 3u);
}

// Clip A turns Arm by Euler angles and clip B by a quaternion. The set must treat them as one
// rotation value and still record for each clip which form it uses.
TEST_F(MuscleClipGenerationTest, SetBindingsMatchValuesAcrossClipsAndForms)
{
    AnimationClip* a = NewClip("A");
    AnimationClip* b = NewClip("B");
    ASSERT_TRUE(a->AddPositionCurve(Vector3Keys({{0, Vector3f(0, 0, 0)}, {1, Vector3f(1, 0, 0)}}), "Arm"));
    ASSERT_TRUE(a->AddEulerCurve(Vector3Keys({{0, Vector3f(0, 0, 0)}, {1, Vector3f(0, 9, 0)}}), "Arm"));
    AnimationCurveQuaternion rotation;
    rotation.m_Curve.push_back(KeyframeQuaternion(0.0f, Quaternionf::identity()));
    ASSERT_TRUE(b->AddRotationCurve(rotation, "Arm"));
    ASSERT_TRUE(b->AddPositionCurve(Vector3Keys({{0, Vector3f(0, 0, 0)}, {1, Vector3f(1, 0, 0)}}), "Leg"));
    EnsureMuscleClip(*a);
    EnsureMuscleClip(*b);
    memory::HeapAllocator allocator(kMemAnimation);
    dynamic_array<PPtr<AnimationClip>> references(kMemAnimation);
    references.push_back(PPtr<AnimationClip>(a));
    references.push_back(PPtr<AnimationClip>(b));
    // An identifier that belongs to no object. Its clip column must remain in the set, or the
    // columns would no longer match the list of references.
    references.push_back(PPtr<AnimationClip>::FromInstanceID(987654));
    ::AnimationSetBindings* set = CreateAnimationSetBindingsFromClipRefs(references, allocator);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->m_ValueCount, 3u); // Arm position, Arm rotation, Leg position
    int rotations = 0;
    for (uint32_t v = 0; v < set->m_ValueCount; ++v)
    {
        // Index -1 means that the clip does not animate the value, and for the unresolved
        // reference that holds for every value.
        EXPECT_EQ(set->At(v, 2).index, -1);
        if (set->m_Values[v].kind != kSetValueRotation)
            continue;
        ++rotations;
        // In A the Arm position takes values 0 to 2, so the Euler angles start at 3.
        EXPECT_EQ(set->At(v, 0).index, 3);
        EXPECT_EQ(set->At(v, 0).euler, 1u);
        EXPECT_EQ(set->At(v, 1).index, 3); // after b's streamed Leg position: the rotation is flat
        EXPECT_EQ(set->At(v, 1).euler, 0u);
    }
    // Two rotation values here would mean that the Euler and quaternion forms of the same joint
    // had been kept apart.
    EXPECT_EQ(rotations, 1);
    // The clip set: A holds the rotation as Euler angles (with its order), B as a quaternion; the
    // reference that does not resolve keeps an empty entry.
    ASSERT_NE(set->m_ClipSet, nullptr);
    ASSERT_EQ(set->m_RotationCount, 1u);
    // A clip fills exactly one of the two index arrays for a rotation, and -1 in the other tells
    // the reader which form to sample.
    const struct
    {
        int16_t quaternion, euler;
    } rotationCurves[] = {{-1, 3}, {3, -1}};
    for (uint32_t c = 0; c < 2; ++c)
    {
        const ControllerClipEntry& entry = set->m_ClipSet->m_Clips[c];
        EXPECT_EQ(static_cast<const int16_t*>(entry.m_Arrays[kClipArrayQuaternions])[0],
                  rotationCurves[c].quaternion)
            << c;
        EXPECT_EQ(static_cast<const int16_t*>(entry.m_Arrays[kClipArrayEulers])[0], rotationCurves[c].euler)
            << c;
        // Binding 1 of A is its Euler curve, added after the position, and its customType carries
        // the rotation order. B has no order to give, so its entry is 0.
        EXPECT_EQ(static_cast<const int16_t*>(entry.m_Arrays[kClipArrayRotationOrders])[0],
                  c == 0 ? int16_t(a->GetClipBindingConstant().genericBindings[1].customType) : int16_t(0))
            << c;
    }
    EXPECT_EQ(set->m_ClipSet->m_Clips[2].m_Clip, nullptr);
    EXPECT_EQ(set->m_ClipSet->m_Clips[2].m_Arrays[kClipArrayPositions], nullptr);
    DestroyAnimationSetBindings(set, allocator);
}

// Many clips sharing seeded identities (some named twice by one clip): every identity becomes one value,
// in the set's order, and each clip's place of it is its first binding of that identity, checked
// against a plain map of the same identities.
TEST_F(MuscleClipGenerationTest, SetBindingsMergeSharedIdentitiesAsAPlainMapDoes)
{
    // One constant on the stack serves all twelve clips, and none of them owns it. It must be
    // taken off them again before the test returns.
    ClipMuscleConstant compiled; // marks the clips compiled; their float bindings read nothing from it
    std::mt19937 random(3);
    // Twelve clips draw 80 bindings each, 960 in all from only 300 identities, so repeats within a
    // clip and across clips are certain. The expected result is built from the same draws and does
    // not depend on how a library's distribution maps the seed.
    std::uniform_int_distribution<uint32_t> pick(0, 299);
    using Key = std::tuple<int32_t, uint8_t, uint8_t, uint32_t, int32_t, uint32_t>; // the set's order
    struct Reference
    {
        std::vector<int32_t> index;
    };
    const size_t clipCount = 12;
    std::map<Key, Reference> reference;
    std::vector<AnimationClip*> clips;
    for (size_t c = 0; c < clipCount; ++c)
    {
        AnimationClip* clip = NewClip("Shared");
        clip->SetMuscleClip(&compiled, 1);
        auto& bindings = clip->GetClipBindingConstant().genericBindings;
        for (int32_t b = 0; b < 80; ++b)
        {
            const uint32_t id = pick(random);
            GenericBinding binding;
            // The pair id % 7 and id / 7 is different for each id, and multiplying by an odd
            // constant modulo 2^32 keeps different inputs different. Two ids therefore never share
            // an identity, while the hashes are spread so that sorting them is a real test.
            binding.path = 0x9E3779B9u * (id % 7 + 1);
            binding.attribute = 0x85EBCA6Bu * (id / 7 + 1);
            // Type, custom type and reference flag are derived from the id too. The same id then
            // always yields the same identity, however often it is drawn.
            binding.typeID = id % 3 == 0 ? 114 : 23;
            binding.customType = uint8_t(id % 2);
            binding.isPPtrCurve = uint8_t(id % 5 == 0);
            bindings.push_back(binding);
            const Key key{binding.typeID,   binding.isPPtrCurve, binding.customType, binding.path, 0,
                          binding.attribute};
            Reference& entry = reference[key];
            // Clips that have not drawn the identity keep -1. Later calls find the vector at full
            // length already and change nothing.
            entry.index.resize(clipCount, -1);
            // Only the first binding counts when a clip names an identity twice: if it is drawn as
            // bindings 5 and 40, the expected index is 5. The binding number equals the value
            // index because each of these bindings takes one value.
            if (entry.index[c] == -1)
                entry.index[c] = b;
        }
        clips.push_back(clip);
    }
    memory::HeapAllocator allocator(kMemAnimation);
    ::AnimationSetBindings* set = CreateAnimationSetBindings(clips.data(), clips.size(), allocator);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->m_ValueCount, reference.size());
    uint32_t v = 0;
    // The map iterates in the order of its tuple keys, so walking it beside v checks the order of
    // the set's values as well as their contents.
    for (const auto& [key, entry] : reference)
    {
        const AnimationSetValue& value = set->m_Values[v];
        EXPECT_EQ(value.typeID, std::get<0>(key)) << v;
        EXPECT_EQ(value.kind == kSetValueObjectReference, std::get<1>(key) != 0) << v;
        EXPECT_EQ(value.customType, std::get<2>(key)) << v;
        EXPECT_EQ(value.path, std::get<3>(key)) << v;
        EXPECT_EQ(value.attribute, std::get<5>(key)) << v;
        for (size_t c = 0; c < clipCount; ++c)
            EXPECT_EQ(set->At(v, uint32_t(c)).index, entry.index[c]) << "value " << v << " clip " << c;
        ++v;
    }
    DestroyAnimationSetBindings(set, allocator);
    // The clips live until TearDown, longer than the local constant, so the pointer is cleared
    // here to keep their destruction from reaching a dead stack object.
    for (AnimationClip* clip : clips)
        clip->SetMuscleClip(nullptr, 0);
}

// The gravity weight is found by the hash of its name, and its index counts float values only. The
// cases vary which clip has it, the order of the clips and the class it is bound to.
TEST_F(MuscleClipGenerationTest, SetBindingsFindTheGravityWeightAmongTheFloats)
{
    AnimationClip* plain = NewClip("Plain");
    AnimationClip* weighted = NewClip("Weighted");
    ASSERT_TRUE(plain->AddFloatCurve(FloatKeys({{0, 3}, {1, 5}}), "Body", TypeReferenceFromClassID(114),
                                     "m_A", MonoScriptReference()));
    ASSERT_TRUE(plain->AddFloatCurve(FloatKeys({{0, 1}, {1, 2}}), "Body", TypeReferenceFromClassID(114),
                                     "m_B", MonoScriptReference()));
    AddAnimatorCurve(*weighted, "GravityWeight", FloatKeys({{0, 0}, {1, 1}}));
    ASSERT_TRUE(weighted->AddFloatCurve(FloatKeys({{0, 3}, {1, 4}}), "Body", TypeReferenceFromClassID(114),
                                        "m_A", MonoScriptReference()));
    // the name on a component of class 114 sorts among that class's floats by its hash
    AnimationClip* late = NewClip("Late");
    ASSERT_TRUE(late->AddFloatCurve(FloatKeys({{0, 0}, {1, 1}}), "Body", TypeReferenceFromClassID(114),
                                    "GravityWeight", MonoScriptReference()));
    EnsureMuscleClip(*plain);
    EnsureMuscleClip(*weighted);
    EnsureMuscleClip(*late);
    const uint32_t gravityHash = ComputeCrc32("GravityWeight", 13);
    // Within class 114 the floats sort by hash, so the expected index is the number of other names
    // whose hash is smaller: 0, 1 or 2. Computing it avoids writing a hash order into the test.
    const int32_t lateIndex =
        int32_t(ComputeCrc32("m_A", 3) < gravityHash) + int32_t(ComputeCrc32("m_B", 3) < gravityHash);
    memory::HeapAllocator allocator(kMemAnimation);
    const struct
    {
        std::vector<AnimationClip*> clips;
        int32_t gravity;
    } cases[] = {
        {{plain}, -1},
        {{}, -1},
        {{weighted}, 0},
        {{plain, weighted}, 0}, // the animator's floats sort before those of class 114
        {{nullptr, weighted}, 0},
        {{plain, late}, lateIndex},
        {{late, plain}, lateIndex},
    };
    for (const auto& c : cases)
    {
        ::AnimationSetBindings* set = CreateAnimationSetBindings(c.clips.data(), c.clips.size(), allocator);
        // Even an empty list gives a set. Null is kept for failure, so callers can tell "nothing
        // animated" from "not built".
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->m_GravityWeightIndex, c.gravity) << c.clips.size();
        if (c.clips.empty())
            EXPECT_EQ(set->m_ClipSet, nullptr) << "no clips, no clip set";
        else
        {
            ASSERT_NE(set->m_ClipSet, nullptr);
            EXPECT_EQ(set->m_ClipSet->m_Words[kClipSetGravityWeightWord], c.gravity) << c.clips.size();
        }
        if (c.gravity >= 0)
        {
            int32_t floats = 0;
            for (uint32_t v = 0; v < set->m_ValueCount; ++v)
            {
                if (set->m_Values[v].kind != kSetValueFloat)
                    continue;
                // Counts only the float values passed so far, since the index is not a position
                // among all values. Float number c.gravity must carry the name's hash.
                if (floats++ == c.gravity)
                {
                    EXPECT_EQ(set->m_Values[v].attribute, ComputeCrc32("GravityWeight", 13));
                }
            }
        }
        DestroyAnimationSetBindings(set, allocator);
    }
}

// A transform value may be written once instead of sampled if every clip that animates it holds
// the same constant in the same form. Clips that do not animate it do not prevent this.
TEST_F(MuscleClipGenerationTest, SetBindingsMarkTransformValuesEveryClipHoldsAsOneConstant)
{
    const auto still = [](float x) { return Vector3Keys({{0, Vector3f(x, 1, 2)}, {1, Vector3f(x, 1, 2)}}); };
    AnimationClip* half = NewClip("Half");
    AnimationClip* same = NewClip("Same");
    AnimationClip* near = NewClip("Near");
    AnimationClip* moving = NewClip("Moving");
    AnimationClip* euler = NewClip("Euler");
    ASSERT_TRUE(half->AddPositionCurve(still(0.5f), "Arm"));
    ASSERT_TRUE(same->AddPositionCurve(still(0.5f), "Arm"));
    // The neighbour differs by about 1.1e-6, many float steps away from 0.5, so it must count as a
    // different constant and not be merged as nearly equal.
    ASSERT_TRUE(near->AddPositionCurve(still(0.5000011f), "Arm"));
    // The moving clip starts at the same value as the still ones. Comparing first values alone
    // would wrongly take it for constant.
    ASSERT_TRUE(
        moving->AddPositionCurve(Vector3Keys({{0, Vector3f(0.5f, 1, 2)}, {1, Vector3f(1, 1, 2)}}), "Arm"));
    AnimationCurveQuaternion identity;
    identity.m_Curve.push_back(KeyframeQuaternion(0.0f, Quaternionf::identity()));
    ASSERT_TRUE(half->AddRotationCurve(identity, "Arm"));
    ASSERT_TRUE(same->AddRotationCurve(identity, "Arm"));
    // Zero Euler angles describe the same rotation as the identity quaternion, yet the pair must
    // not be merged: the values are stored in different forms and lengths.
    ASSERT_TRUE(euler->AddEulerCurve(Vector3Keys({{0, Vector3f(0, 0, 0)}}), "Arm"));
    // The float has one key and is equal in all clips, which makes it as constant as a value can
    // be. It shows that the marking is limited to transform values.
    for (AnimationClip* clip : {half, same, near, moving, euler})
        ASSERT_TRUE(clip->AddFloatCurve(FloatKeys({{0, 3}}), "Body", TypeReferenceFromClassID(114), "m_A",
                                        MonoScriptReference()));
    for (AnimationClip* clip : {half, same, near, moving, euler})
        EnsureMuscleClip(*clip);
    memory::HeapAllocator allocator(kMemAnimation);
    const struct
    {
        const char* what;
        std::vector<AnimationClip*> clips;
        bool positionConstant, rotationConstant;
    } cases[] = {
        {"one clip", {half}, true, true},
        {"two equal clips", {half, same}, true, true},
        {"0.5 and 0.5000011", {half, near}, false, true},
        {"a moving clip", {same, moving}, false, true},
        {"a quaternion and Euler angles", {half, euler}, true, false},
        {"a clip without it", {half, nullptr}, true, true},
    };
    for (const auto& c : cases)
    {
        ::AnimationSetBindings* set = CreateAnimationSetBindings(c.clips.data(), c.clips.size(), allocator);
        ASSERT_NE(set, nullptr);
        // Each case must contain one position and one rotation. Without the count, a set that
        // lacked them would pass all the checks inside the loop.
        int seen = 0;
        for (uint32_t v = 0; v < set->m_ValueCount; ++v)
        {
            const AnimationSetValue& value = set->m_Values[v];
            if (value.kind == kSetValueFloat)
            {
                EXPECT_FALSE(value.constant) << c.what; // only transform values are written once
            }
            if (value.kind == kSetValuePosition)
            {
                ++seen;
                EXPECT_EQ(value.constant, c.positionConstant) << c.what;
                if (value.constant)
                {
                    EXPECT_EQ(value.constantValues[0], 0.5f);
                    EXPECT_EQ(value.constantValues[1], 1.0f);
                    EXPECT_EQ(value.constantValues[2], 2.0f);
                }
            }
            if (value.kind == kSetValueRotation)
            {
                ++seen;
                EXPECT_EQ(value.constant, c.rotationConstant) << c.what;
                if (value.constant)
                {
                    EXPECT_EQ(value.constantValues[3], 1.0f) << c.what;
                }
            }
        }
        EXPECT_EQ(seen, 2) << c.what;
        // The constant values in value order: the position's 3, then the rotation's 4 (the first clip's
        // quaternion).
        std::vector<float> constantValues;
        // The expected list is built in the order position, then rotation, and a value that is not
        // constant takes no room. With only the rotation constant, its four numbers start at index
        // 0.
        if (c.positionConstant)
            constantValues.insert(constantValues.end(), {0.5f, 1.0f, 2.0f});
        if (c.rotationConstant)
            constantValues.insert(constantValues.end(), {0.0f, 0.0f, 0.0f, 1.0f});
        ASSERT_EQ(set->m_ConstantValueCount, constantValues.size()) << c.what;
        for (size_t i = 0; i < constantValues.size(); ++i)
            EXPECT_EQ(set->m_ConstantValues[i], constantValues[i]) << c.what << " " << i;
        ASSERT_EQ(set->m_TransformCount, 2u);
        // Animated transforms come before constant ones, so the rotation leads only when it is
        // animated and the position is not. In the other cases both are in the same group and the
        // position sorts first.
        EXPECT_EQ(set->m_TransformBindings[0].attribute, c.positionConstant && !c.rotationConstant
                                                             ? uint32_t(kBindTransformRotation)
                                                             : uint32_t(kBindTransformPosition))
            << c.what << ": animated before constant";
        DestroyAnimationSetBindings(set, allocator);
    }
}

// Clip lists of every form (transforms with constants, Euler and quaternion rotations, floats,
// enumerations and object references of seeded identities, a clip without a constant, a null, none):
// a set built after larger or smaller sets (whose scratch the build reuses) equals the list's first
// build, and is one block of its allocator that its destroy gives back.
class SetBindingsReuseTest : public MuscleClipGenerationTest
{
protected:
    // Tests address the result by position: entry 1 is the large list, 3 a single clip and 5 the
    // empty one, so new lists belong at the end. EXPECT is used throughout because ASSERT cannot
    // be used in a function that returns a value.
    std::vector<std::pair<const char*, std::vector<AnimationClip*>>> Lists()
    {
        const auto still = [](float x) {
            return Vector3Keys({{0, Vector3f(x, 1, 2)}, {1, Vector3f(x, 1, 2)}});
        };
        AnimationClip* half = NewClip("Half");
        AnimationClip* moving = NewClip("Moving");
        AnimationClip* euler = NewClip("Euler");
        AnimationClip* bare = NewClip("Bare"); // never compiled: animates nothing
        EXPECT_TRUE(half->AddPositionCurve(still(0.5f), "Arm"));
        EXPECT_TRUE(moving->AddPositionCurve(Vector3Keys({{0, Vector3f(0.5f, 1, 2)}, {1, Vector3f(1, 1, 2)}}),
                                             "Arm"));
        AnimationCurveQuaternion identity;
        identity.m_Curve.push_back(KeyframeQuaternion(0.0f, Quaternionf::identity()));
        EXPECT_TRUE(half->AddRotationCurve(identity, "Arm"));
        EXPECT_TRUE(euler->AddEulerCurve(Vector3Keys({{0, Vector3f(0, 0, 0)}}), "Leg"));
        EXPECT_TRUE(moving->AddScaleCurve(still(2.0f), "Leg"));
        for (AnimationClip* clip : {half, moving, euler})
        {
            EXPECT_TRUE(clip->AddFloatCurve(FloatKeys({{0, 3}}), "Body", TypeReferenceFromClassID(114), "m_A",
                                            MonoScriptReference()));
            EnsureMuscleClip(*clip);
        }
        std::vector<AnimationClip*> seeded;
        // Twenty clips with 150 bindings each draw from 2000 identities, which makes a much larger
        // set than the other lists and some identities shared between clips.
        std::mt19937 random(11);
        std::uniform_int_distribution<uint32_t> pick(0, 1999);
        for (int c = 0; c < 20; ++c)
        {
            AnimationClip* clip = NewClip("Seeded");
            clip->SetMuscleClip(&m_Compiled, 1);
            auto& bindings = clip->GetClipBindingConstant().genericBindings;
            for (int b = 0; b < 150; ++b)
            {
                const uint32_t id = pick(random);
                GenericBinding binding;
                binding.path = 0x9E3779B9u * (id % 97 + 1);
                binding.attribute = 0x85EBCA6Bu * (id / 97 + 1);
                binding.typeID = id % 3 == 0 ? 114 : 23;
                binding.customType = uint8_t(id % 2);
                binding.isPPtrCurve = uint8_t(id % 7 == 0);
                // Ids divisible by 11 are marked discrete, which adds enumerations to the floats
                // and object references in the set.
                binding.isDiscreteCurve = uint8_t(id % 11 == 0);
                bindings.push_back(binding);
            }
            seeded.push_back(clip);
        }
        // Remembered for TearDown, which must take the shared constant off these clips before they
        // are destroyed.
        m_Seeded = seeded;
        std::vector<AnimationClip*> mixed = {half, nullptr, seeded[0], bare, euler, seeded[1], moving};
        return {{"transforms and a float", {half, moving, euler}},
                {"seeded identities", seeded},
                {"mixed forms, a null and a bare clip", mixed},
                {"one clip", {euler}},
                {"a bare clip", {bare}},
                {"no clips", {}}};
    }
    // The order is essential: the clips let go of m_Compiled, a member of this fixture, before the
    // base class destroys every clip.
    void TearDown() override
    {
        for (AnimationClip* clip : m_Seeded)
            clip->SetMuscleClip(nullptr, 0);
        MuscleClipGenerationTest::TearDown();
    }
    ClipMuscleConstant m_Compiled; // marks the seeded clips compiled; their bindings read nothing from it
    std::vector<AnimationClip*> m_Seeded;
};

// Scratch memory left from an earlier build must not leak into a later result. Comparing
// fingerprints of whole sets catches a stale entry in any recorded field.
TEST_F(SetBindingsReuseTest, ASetBuiltAfterOthersEqualsTheListsFirstBuild)
{
    const auto lists = Lists();
    memory::HeapAllocator allocator(kMemAnimation);
    // The set is destroyed before the next build starts, and only its fingerprint is kept. A
    // failed build is recorded as an empty list, which matches no real one.
    auto build = [&](const std::vector<AnimationClip*>& clips)
    {
        ::AnimationSetBindings* set = CreateAnimationSetBindings(clips.data(), clips.size(), allocator);
        EXPECT_NE(set, nullptr);
        std::vector<int64_t> fingerprint = set != nullptr ? SetFingerprint(*set) : std::vector<int64_t>{};
        DestroyAnimationSetBindings(set, allocator);
        return fingerprint;
    };
    std::vector<std::vector<int64_t>> first;
    for (const auto& [what, clips] : lists)
        first.push_back(build(clips));
    // The loop below relies on entry 1 to leave the scratch large, so the assumption is checked
    // before it is used.
    ASSERT_GT(first[1].size(), first[0].size()) << "the seeded list is the large one";
    // Each list again after the large list, after the small ones, and in reverse order.
    for (size_t i = 0; i < lists.size(); ++i)
    {
        // The large list first makes the next build run in scratch that is bigger than it needs,
        // where leftovers could show. The empty list and the single clip then give the opposite
        // start, where the scratch may have to grow.
        build(lists[1].second);
        EXPECT_EQ(build(lists[i].second), first[i]) << lists[i].first << " after the seeded list";
        build(lists[5].second);
        build(lists[3].second);
        EXPECT_EQ(build(lists[i].second), first[i]) << lists[i].first << " after small lists";
    }
    // Testing i before lowering it lets an unsigned index run down to 0 and stop. A condition of i
    // >= 0 would never be false.
    for (size_t i = lists.size(); i-- > 0;)
        EXPECT_EQ(build(lists[i].second), first[i]) << lists[i].first << " in reverse order";
}

// The whole set must come from one allocation, so one release frees it and one refusal is the only
// way its allocator can fail it.
TEST_F(SetBindingsReuseTest, ASetIsOneBlockAndARefusedBlockFailsCleanly)
{
    const auto lists = Lists();
    memory::HeapAllocator heap(kMemAnimation);
    for (const auto& [what, clips] : lists)
    {
        ::AnimationSetBindings* reference = CreateAnimationSetBindings(clips.data(), clips.size(), heap);
        ASSERT_NE(reference, nullptr) << what;
        // The second build differs from the first only in its allocator. Equal fingerprints show
        // that the allocator has no influence on the contents.
        CountingAllocator counting;
        ::AnimationSetBindings* set = CreateAnimationSetBindings(clips.data(), clips.size(), counting);
        ASSERT_NE(set, nullptr) << what;
        EXPECT_EQ(counting.m_Requests, 1) << what;
        EXPECT_EQ(SetFingerprint(*set), SetFingerprint(*reference)) << what;
        DestroyAnimationSetBindings(set, counting);
        EXPECT_EQ(counting.m_Live, 0) << what;
        DestroyAnimationSetBindings(reference, heap);

        // With a limit of 0 the only request is refused. The build must then return null, log once
        // and leave nothing allocated, and that holds for the empty list too.
        CountingAllocator refusing(0);
        LogCapture log;
        EXPECT_EQ(CreateAnimationSetBindings(clips.data(), clips.size(), refusing), nullptr) << what;
        EXPECT_EQ(log.Count("Animation set: no memory for its bindings"), 1u) << what;
        EXPECT_EQ(refusing.m_Live, 0) << what;
    }
}

// Animated transforms come first, then the floats by class and hash, and constant transforms last.
// The order must not depend on the order in which the clips are given.
TEST_F(MuscleClipGenerationTest, SetBindingsOrderAnimatedTransformsFirstAndConstantsLast)
{
    const auto moving = [](float x) { return Vector3Keys({{0, Vector3f(0, 0, 0)}, {1, Vector3f(x, 1, 2)}}); };
    AnimationClip* first = NewClip("First");
    AnimationClip* second = NewClip("Second");
    ASSERT_TRUE(first->AddFloatCurve(FloatKeys({{0, 3}, {1, 5}}), "Body", TypeReferenceFromClassID(114),
                                     "m_B", MonoScriptReference()));
    ASSERT_TRUE(first->AddScaleCurve(moving(2), "Leg"));
    // Both keys are equal, so the Head position is constant and has to move behind the floats,
    // although by its kind it would sort with the other positions.
    ASSERT_TRUE(
        first->AddPositionCurve(Vector3Keys({{0, Vector3f(1, 1, 1)}, {1, Vector3f(1, 1, 1)}}), "Head"));
    ASSERT_TRUE(first->AddPositionCurve(moving(1), "Arm"));
    ASSERT_TRUE(second->AddFloatCurve(FloatKeys({{0, 3}, {1, 4}}), "Body", TypeReferenceFromClassID(114),
                                      "m_A", MonoScriptReference()));
    AddAnimatorCurve(*second, "Speed", FloatKeys({{0, 0}, {1, 1}}));
    ASSERT_TRUE(second->AddPositionCurve(moving(3), "Zed"));
    EnsureMuscleClip(*first);
    EnsureMuscleClip(*second);
    const auto hash = [](const char* text) { return ComputeCrc32(text, std::strlen(text)); };
    const uint32_t arm = hash("Arm"), zed = hash("Zed"), a = hash("m_A"), b = hash("m_B");
    // The one hash field holds the path for transform values and the attribute for floats, because
    // these are what tell the values of one group apart here.
    struct Expected
    {
        AnimationSetValueKind kind;
        int32_t typeID;
        uint32_t pathOrAttribute;
        bool constant;
    };
    // Where two values differ only by hash, min and max give their order without the test having
    // to know which name hashes lower.
    const std::vector<Expected> expected = {
        {kSetValuePosition, kBindingTransformClassID, std::min(arm, zed), false},
        {kSetValuePosition, kBindingTransformClassID, std::max(arm, zed), false},
        {kSetValueScale, kBindingTransformClassID, hash("Leg"), false},
        {kSetValueFloat, kBindingAnimatorClassID, hash("Speed"), false},
        {kSetValueFloat, 114, std::min(a, b), false},
        {kSetValueFloat, 114, std::max(a, b), false},
        {kSetValuePosition, kBindingTransformClassID, hash("Head"), true},
    };
    memory::HeapAllocator allocator(kMemAnimation);
    // the same order whichever clip comes first
    for (const std::vector<AnimationClip*>& clips :
         {std::vector<AnimationClip*>{first, second}, std::vector<AnimationClip*>{second, first}})
    {
        ::AnimationSetBindings* set = CreateAnimationSetBindings(clips.data(), clips.size(), allocator);
        ASSERT_NE(set, nullptr);
        ASSERT_EQ(set->m_ValueCount, expected.size());
        for (size_t v = 0; v < expected.size(); ++v)
        {
            const AnimationSetValue& value = set->m_Values[v];
            EXPECT_EQ(value.kind, expected[v].kind) << v;
            EXPECT_EQ(value.typeID, expected[v].typeID) << v;
            EXPECT_EQ(value.kind == kSetValueFloat ? value.attribute : value.path,
                      expected[v].pathOrAttribute)
                << v;
            EXPECT_EQ(value.constant, expected[v].constant) << v;
        }
        // each clip's entries moved with their values
        const uint32_t firstClip = clips[0] == first ? 0 : 1;
        // Value 2 is the Leg scale, which only the first clip animates. When values are reordered,
        // the per-clip entries must move along, or this index would show up under the wrong value
        // or clip.
        EXPECT_EQ(set->At(2, firstClip).index == -1, false);
        EXPECT_EQ(set->At(2, 1 - firstClip).index, -1);
        DestroyAnimationSetBindings(set, allocator);
    }
}

TEST_F(MuscleClipGenerationTest, AnEulerReferencePoseValueIsConvertedFromTheReferencesQuaternion)
{
    // The reference turns a quarter about y; this clip stores the same joint as Euler angles (degrees)
    // in its own order.
    AnimationClip* reference = NewClip("Reference");
    AnimationCurveQuaternion rotation;
    rotation.m_Curve.push_back(KeyframeQuaternion(0.0f, Quaternionf(0, 0.7071068f, 0, 0.7071068f)));
    // Both keys are equal, so the pose is the same at whatever time the reference is sampled, and
    // the test need not set one.
    rotation.m_Curve.push_back(KeyframeQuaternion(1.0f, Quaternionf(0, 0.7071068f, 0, 0.7071068f)));
    ASSERT_TRUE(reference->AddRotationCurve(rotation, "Arm"));
    AnimationClip* clip = NewClip("Additive");
    AnimationCurveVector3 euler = Vector3Keys({{0, Vector3f(0, 0, 0)}, {1, Vector3f(10, 20, 30)}});
    // The conversion must use the order of the clip being compiled, since that is how its pose
    // values will be read.
    euler.m_RotationOrder = kOrderXYZ;
    ASSERT_TRUE(clip->AddEulerCurve(euler, "Arm"));
    AnimationClipSettings settings;
    settings.m_HasReferencePose = true;
    settings.m_ReferencePoseClip = PPtr<Object>(reference);
    clip->SetSettings(settings);
    EnsureMuscleClip(*clip);
    const ClipMuscleConstant& constant = *clip->GetMuscleClipPointer();
    // The pose takes 3 values, the length of the clip's Euler angles, although the reference
    // supplies a quaternion of 4.
    ASSERT_EQ(constant.m_ValueArrayReferencePoseCount, 3u);
    const float* pose = constant.m_ValueArrayReferencePose.Get();
    EXPECT_NEAR(pose[0], 0.0f, 1e-3f);
    // Half the turn has a sine and cosine of 0.7071068, so half is 45 degrees and the whole 90.
    // The tolerance allows for the rounded constants, which are magnified when expressed in
    // degrees.
    EXPECT_NEAR(pose[1], 90.0f, 1e-3f);
    EXPECT_NEAR(pose[2], 0.0f, 1e-3f);
}

// Enumerations and object references of two classes share the int values, enumerations first even where
// an object reference of one class sorts before an enumeration of the next; muscle curves and other
// transform attributes are matched but get no value; each clip's evaluated curve count reaches its
// last animated value and past its humanoid curves; a root curve sets the root-motion flag.
TEST_F(MuscleClipGenerationTest, SetBindingsClassifyIntValuesInOneOrderAndCountEachClipsCurves)
{
    // Both constants are locals lent to the clips, which is why the end of the test sets the
    // clips' pointers back to null.
    ClipMuscleConstant first, second; // mark the clips compiled; their bindings read nothing from them
    second.m_IndexArray[20] = 9;      // a humanoid curve at index 9
    second.m_IndexArray[8] = 1;       // a root curve
    const auto binding = [](int32_t type, uint32_t path, uint32_t attribute, uint8_t reference,
                            uint8_t discrete, uint8_t custom)
    {
        GenericBinding b;
        b.typeID = type;
        b.path = path;
        b.attribute = attribute;
        b.isPPtrCurve = reference;
        b.isDiscreteCurve = discrete;
        b.customType = custom;
        return b;
    };
    AnimationClip* a = NewClip("A");
    AnimationClip* b = NewClip("B");
    a->SetMuscleClip(&first, 1);
    b->SetMuscleClip(&second, 1);
    a->GetClipBindingConstant().genericBindings = {
        binding(23, 11, 101, 1, 0, 0),                                    // object reference of class 23
        binding(114, 12, 102, 0, 1, 0),                                   // enumeration of class 114
        binding(23, 13, 103, 0, 0, 0),                                    // float of class 23
        binding(kBindingAnimatorClassID, 0, 5, 0, 0, kMuscleBindingType), // a muscle
        binding(kBindingTransformClassID, 15, 7, 0, 0, 0),                // another transform attribute
    };
    b->GetClipBindingConstant().genericBindings = {
        binding(23, 16, 104, 0, 1, 0),  // enumeration of class 23
        binding(114, 17, 105, 1, 0, 0), // object reference of class 114
        binding(23, 13, 103, 0, 1, 0),  // the float of A, here as a discrete curve: one value
    };
    struct Expected
    {
        uint32_t path;
        AnimationSetValueKind kind;
        int32_t valueIndex;
    };
    // transforms first; then by class (23, the animator's 95, 114), object-reference flag, path
    const Expected expected[] = {
        {15, kSetValueNone, -1},           {13, kSetValueFloat, 0}, {16, kSetValueInt, 0},
        {11, kSetValueObjectReference, 2}, {0, kSetValueNone, -1},  {12, kSetValueInt, 1},
        {17, kSetValueObjectReference, 3},
    };
    // The null stands in the middle on purpose. B has to stay clip 2, which would fail if missing
    // clips were skipped instead of keeping a column.
    AnimationClip* clips[] = {a, nullptr, b};
    memory::HeapAllocator allocator(kMemAnimation);
    ::AnimationSetBindings* set = CreateAnimationSetBindings(clips, 3, allocator);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->m_ValueCount, std::size(expected));
    // The value index counts within a group: the float starts at 0, the ints start at 0 again.
    // Enumerations take 0 and 1 and object references 2 and 3, although reference 11 comes before
    // enumeration 12 in the list.
    for (uint32_t v = 0; v < set->m_ValueCount; ++v)
    {
        EXPECT_EQ(set->m_Values[v].path, expected[v].path) << v;
        EXPECT_EQ(set->m_Values[v].kind, expected[v].kind) << v;
        EXPECT_EQ(set->m_Values[v].valueIndex, expected[v].valueIndex) << v;
    }
    EXPECT_EQ(set->At(1, 0).index, 2) << "the float's place in A";
    EXPECT_EQ(set->At(1, 2).index, 2) << "and in B";
    EXPECT_EQ(set->m_FloatCount, 1u);
    // The int count covers both groups, two enumerations and two object references. The
    // enumeration count marks where the references begin.
    EXPECT_EQ(set->m_IntCount, 4u);
    EXPECT_EQ(set->m_EnumerationCount, 2u);
    EXPECT_EQ(set->m_PositionCount + set->m_RotationCount + set->m_ScaleCount, 0u);
    EXPECT_EQ(set->m_TransformCount, 1u);
    EXPECT_EQ(set->m_AnimatedTransformCount, 1u);
    EXPECT_EQ(set->m_Flags & kAnimationSetRootMotion, kAnimationSetRootMotion);
    EXPECT_EQ(set->m_ClipSetWord, 4);
    ASSERT_NE(set->m_ClipCurveCounts, nullptr);
    EXPECT_EQ(set->m_ClipCurveCounts[0], 5u);
    EXPECT_EQ(set->m_ClipCurveCounts[1], 0u) << "a missing clip";
    // B has only three bindings, but its humanoid curve sits at index 9, so 10 values must be
    // evaluated. A has no such curve, and its last value at index 4 gives 5.
    EXPECT_EQ(set->m_ClipCurveCounts[2], 10u) << "past the humanoid curve 9";

    // The controller's form: the bindings of each kind in value order, the transform list, and per clip
    // its 16-bit curve indices of each kind.
    ASSERT_EQ(set->m_FloatBindingCount, 1u);
    EXPECT_EQ(set->m_FloatBindings[0].path, 13u);
    ASSERT_EQ(set->m_IntBindingCount, 2u);
    EXPECT_EQ(set->m_IntBindings[0].path, 16u);
    EXPECT_EQ(set->m_IntBindings[1].path, 12u);
    ASSERT_EQ(set->m_ObjectReferenceBindingCount, 2u);
    EXPECT_EQ(set->m_ObjectReferenceBindings[0].path, 11u);
    EXPECT_EQ(set->m_ObjectReferenceBindings[1].path, 17u);
    EXPECT_EQ(set->m_ObjectReferenceBindings[1].typeID, 114);
    ASSERT_NE(set->m_TransformBindings, nullptr);
    EXPECT_EQ(set->m_TransformBindings[0].path, 15u);
    EXPECT_EQ(set->m_TransformBindings[0].attribute, 7u);
    EXPECT_EQ(set->m_ConstantValueCount, 0u);
    const ControllerClipSet* clipSet = set->m_ClipSet;
    ASSERT_NE(clipSet, nullptr);
    ASSERT_EQ(clipSet->m_ClipCount, 3u);
    EXPECT_EQ(clipSet->m_Words[kClipSetGravityWeightWord], -1);
    EXPECT_EQ(clipSet->m_Words[kClipSetFourWord], 4);
    EXPECT_EQ(clipSet->m_Words[kClipSetFlagsWord], int32_t(kAnimationSetRootMotion));
    struct ClipExpected
    {
        const ClipMuscleConstant* clip;
        uint32_t curveCount;
        int16_t floats[1], values[4], referenceFlags[4];
    };
    // values: the enumerations 16 and 12, then the object references 11 and 17
    const ClipExpected perClip[] = {{&first, 5, {2}, {-1, 1, 0, -1}, {0, 0, 1, 0}},
                                    {nullptr, 0, {}, {}, {}},
                                    {&second, 10, {2}, {0, -1, -1, 1}, {0, 0, 0, 1}}};
    for (uint32_t c = 0; c < 3; ++c)
    {
        SCOPED_TRACE(c);
        const ControllerClipEntry& entry = clipSet->m_Clips[c];
        EXPECT_EQ(entry.m_Clip, perClip[c].clip);
        EXPECT_EQ(entry.m_Word0, perClip[c].curveCount);
        if (perClip[c].clip == nullptr)
        {
            for (void* array : entry.m_Arrays)
                EXPECT_EQ(array, nullptr) << "a missing clip keeps an empty entry";
            // The remaining checks read through the arrays, which a missing clip does not have.
            continue;
        }
        const auto* floats = static_cast<const int16_t*>(entry.m_Arrays[kClipArrayFloats]);
        const auto* values = static_cast<const int16_t*>(entry.m_Arrays[kClipArrayValues]);
        const auto* flags = static_cast<const int16_t*>(entry.m_Arrays[kClipArrayReferenceFlags]);
        ASSERT_TRUE(floats != nullptr && values != nullptr && flags != nullptr);
        EXPECT_EQ(floats[0], perClip[c].floats[0]);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(values[i], perClip[c].values[i]) << i;
            EXPECT_EQ(flags[i], perClip[c].referenceFlags[i]) << i;
        }
        // An array for a kind that no clip in the set animates stays null, so readers must go by
        // the set's counts before they index it.
        EXPECT_EQ(entry.m_Arrays[kClipArrayPositions], nullptr) << "no positions in the set";
    }
    // The value array constant: the float, the enumerations, then the object references, by attribute.
    ASSERT_NE(clipSet->m_Values, nullptr);
    const struct
    {
        uint32_t id, type, index;
    } constants[] = {{103, kFloatParameterType, 0},
                     {104, kIntParameterType, 0},
                     {102, kIntParameterType, 1},
                     {101, kIntParameterType, 2},
                     {105, kIntParameterType, 3}};
    ASSERT_EQ(clipSet->m_Values->m_Count, std::size(constants));
    for (uint32_t i = 0; i < std::size(constants); ++i)
    {
        const ValueConstant& value = clipSet->m_Values->m_ValueArray[i];
        EXPECT_EQ(value.m_ID, constants[i].id) << i;
        EXPECT_EQ(value.m_Type, constants[i].type) << i;
        EXPECT_EQ(value.m_Index, constants[i].index) << i;
    }
    DestroyAnimationSetBindings(set, allocator);

    // The same list cut to its first clip, whose index array was left unchanged. The root-motion
    // flag came from B alone and must not linger from the previous build.
    set = CreateAnimationSetBindings(clips, 1, allocator);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->m_Flags, 0u) << "no clip with root curves";
    DestroyAnimationSetBindings(set, allocator);
    a->SetMuscleClip(nullptr, 0);
    b->SetMuscleClip(nullptr, 0);

    // These counts decide how far each binding moves a clip's value index on, as with the rotation
    // that follows a 3-value position at index 3. Attributes 0 and 5, which lie outside the four
    // transform kinds, count as one value.
    const uint32_t curves[6][2] = {{0, 1}, {1, 3}, {2, 4}, {3, 3}, {4, 3}, {5, 1}};
    for (const auto& [attribute, count] : curves)
        EXPECT_EQ(TransformAttributeCurveCount(attribute), count) << attribute;
}
