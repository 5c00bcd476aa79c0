// RazezAraruz.AnimationCurve and RazezAraruz.Gradient over recording natives of the test's own: the
// ready-made curves hand the engine the keys built here, the holders release their native block once
// through their finalizers, and the gradient keys' constructors store both fields.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Runtime.h"

namespace
{
using RazezAraruz::AnimationCurve;
using RazezAraruz::Color;
using RazezAraruz::Gradient;
using RazezAraruz::GradientAlphaKey;
using RazezAraruz::GradientColorKey;
using RazezAraruz::Keyframe;

// A native curve of the test: the keys it was made from.
struct RecordedCurve
{
    // Copies of the managed array's elements, so the block does not depend on that array staying
    // alive.
    std::vector<Keyframe> keys;
};
// Holds addresses of blocks that are already freed: they may be counted and compared but never
// dereferenced.
std::vector<RecordedCurve*> g_Destroyed;

void* Create(scripting::Array* keys)
{
    auto* curve = new RecordedCurve;
    // Every element is copied by value in array order; an empty array gives a curve without keys.
    for (std::size_t i = 0; i < scripting::ArrayLength(keys); ++i)
        curve->keys.push_back(*static_cast<Keyframe*>(scripting::ArrayElementAddress(keys, i)));
    return curve;
}
void Destroy(void* curve)
{
    // Noted before the delete, so each entry stands for exactly one release.
    g_Destroyed.push_back(static_cast<RecordedCurve*>(curve));
    delete static_cast<RecordedCurve*>(curve);
}
// Linear between the first two keys, enough to see the keys arrive.
float Evaluate(AnimationCurve* self, float time)
{
    const auto* curve = static_cast<RecordedCurve*>(self->m_Ptr);
    // With fewer than two keys there is no segment to interpolate, and the result is 0.
    if (curve->keys.size() < 2)
        return 0.0f;
    const Keyframe& a = curve->keys[0];
    const Keyframe& b = curve->keys[1];
    // For keys (0, 0) and (2, 1) at time 1 this gives 0 + 1 * 1 / 2 = 0.5, the value the first
    // test expects.
    return a.m_Value + (b.m_Value - a.m_Value) * (time - a.m_Time) / (b.m_Time - a.m_Time);
}

// Registered once, before any test (a registration keeps its table entry for the process, which the
// per-test memory-label check would count against the first test); the record of released curves
// has its room reserved then too.
bool RegisterTestNatives()
{
    // Up to 16 releases can then be recorded without an allocation inside a test; the largest test
    // here records four.
    g_Destroyed.reserve(16);
    bool ok = scripting::InternalCallRegisterFunction("RazezAraruz.AnimationCurve::Internal_Create", &Create);
    // Using &= and not && means a failed registration does not keep the later ones from being
    // tried.
    ok &= scripting::InternalCallRegisterFunction("RazezAraruz.AnimationCurve::Internal_Destroy", &Destroy);
    ok &= scripting::InternalCallRegisterFunction("RazezAraruz.AnimationCurve::Evaluate", &Evaluate);
    return ok;
}
// A namespace-scope initialiser, so the registration runs during start-up. SetUp only checks its
// result.
const bool g_TestNativesRegistered = RegisterTestNatives();

class CurvesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_TestNativesRegistered);
        // clear() keeps the reserved capacity, so the next test still appends without allocating.
        g_Destroyed.clear();
    }
    static const std::vector<Keyframe>& KeysOf(AnimationCurve* curve)
    {
        // The reference points into the native block and is valid only until the curve's Finalize
        // deletes it.
        return static_cast<RecordedCurve*>(curve->m_Ptr)->keys;
    }
};

// Compares floats exactly, so callers use values with exact binary forms such as 0.5. The weighted
// mode and both weights must be zero for every key checked.
void ExpectKey(const Keyframe& key, float time, float value, float inTangent, float outTangent)
{
    EXPECT_EQ(key.m_Time, time);
    EXPECT_EQ(key.m_Value, value);
    EXPECT_EQ(key.m_InTangent, inTangent);
    EXPECT_EQ(key.m_OutTangent, outTangent);
    EXPECT_EQ(key.m_WeightedMode, 0);
    EXPECT_EQ(key.m_InWeight, 0.0f);
    EXPECT_EQ(key.m_OutWeight, 0.0f);
}

TEST_F(CurvesTest, ReadyMadeCurvesHandTheirKeysToTheEngine)
{
    AnimationCurve* linear = AnimationCurve::Linear(0, 0, 2, 1);
    ASSERT_NE(linear, nullptr);
    ASSERT_EQ(KeysOf(linear).size(), 2u);
    // The slope is (1 - 0) / (2 - 0) = 0.5. It goes into the tangents that face each other, the
    // first key's out and the second key's in; the outer two stay 0.
    ExpectKey(KeysOf(linear)[0], 0, 0, 0, 0.5f);
    ExpectKey(KeysOf(linear)[1], 2, 1, 0.5f, 0);
    EXPECT_EQ(linear->Evaluate(1.0f), 0.5f);

    AnimationCurve* ease = AnimationCurve::EaseInOut(0, 5, 1, 10);
    ASSERT_EQ(KeysOf(ease).size(), 2u);
    ExpectKey(KeysOf(ease)[0], 0, 5, 0, 0);
    ExpectKey(KeysOf(ease)[1], 1, 10, 0, 0);

    // Equal times: the slope is stored as computed, infinite here and NaN for equal values.
    AnimationCurve* steep = AnimationCurve::Linear(1, 0, 1, 1);
    // The value rises by 1 over no time, and 1 / 0 in floating point is infinity.
    EXPECT_EQ(KeysOf(steep)[0].m_OutTangent, std::numeric_limits<float>::infinity());
    EXPECT_EQ(KeysOf(steep)[1].m_InTangent, std::numeric_limits<float>::infinity());
    AnimationCurve* flat = AnimationCurve::Linear(1, 3, 1, 3);
    // Here the slope is 0 / 0. NaN compares unequal even to itself, so isnan is needed in place of
    // an equality check.
    EXPECT_TRUE(std::isnan(KeysOf(flat)[0].m_OutTangent));

    // Finalized by hand so that all four blocks are released, and counted, within this test.
    for (AnimationCurve* curve : {linear, ease, steep, flat})
        curve->Finalize();
    EXPECT_EQ(g_Destroyed.size(), 4u);
}

TEST_F(CurvesTest, TheFinalizerReleasesTheBlockOnce)
{
    scripting::Exception* exception = nullptr;
    auto* curve = static_cast<AnimationCurve*>(
        scripting::ObjectNewConstructed(AnimationCurve::ManagedClass(), &exception));
    ASSERT_EQ(exception, nullptr);
    ASSERT_NE(curve, nullptr);
    EXPECT_TRUE(KeysOf(curve).empty()) << "the parameterless constructor makes an empty curve";
    // Saved first, because Finalize sets m_Ptr to null and the address is needed for the
    // comparison below.
    void* block = curve->m_Ptr;
    curve->Finalize();
    // The second call finds a null pointer and does not reach Destroy, which would otherwise
    // delete the block twice.
    curve->Finalize();
    ASSERT_EQ(g_Destroyed.size(), 1u);
    EXPECT_EQ(g_Destroyed[0], block);
    EXPECT_EQ(curve->m_Ptr, nullptr);
}

TEST_F(CurvesTest, MembersAreReachableThroughTheirMethodRecords)
{
    scripting::ClassRecord* klass = AnimationCurve::ManagedClass();
    // Looked up by name with any parameter count, so this checks that the methods are registered
    // and not what they take.
    for (const char* name : {"Linear", "EaseInOut", "Evaluate", "GetKey", "get_Item", "AddKey", "get_keys",
                             "set_keys", "get_length", "Internal_Create", "Internal_Destroy"})
        EXPECT_NE(scripting::ClassGetMethodFromName(klass, name, scripting::kAnyParameterCount), nullptr)
            << name;

    scripting::MethodRecord* linear = scripting::ClassGetMethodFromName(klass, "Linear", 4);
    ASSERT_NE(linear, nullptr);
    float timeStart = 0, valueStart = 1, timeEnd = 4, valueEnd = 3;
    // Each float is passed by address, in parameter order. The slope is (3 - 1) / (4 - 0) = 0.5,
    // which the first key's out tangent must show.
    void* arguments[] = {&timeStart, &valueStart, &timeEnd, &valueEnd};
    scripting::Exception* exception = nullptr;
    auto* curve =
        static_cast<AnimationCurve*>(scripting::RuntimeInvoke(linear, nullptr, arguments, 4, &exception));
    ASSERT_EQ(exception, nullptr);
    ASSERT_NE(curve, nullptr);
    ExpectKey(KeysOf(curve)[0], 0, 1, 0, 0.5f);
    curve->Finalize();
}

TEST(GradientKeys, ConstructorsStoreBothFields)
{
    GradientColorKey color{};
    color.Construct(Color{0.1f, 0.2f, 0.3f, 0.4f}, 0.75f);
    // The second and last components are checked, so a shifted or shortened copy of the colour
    // would be noticed.
    EXPECT_EQ(color.color.g, 0.2f);
    EXPECT_EQ(color.color.a, 0.4f);
    EXPECT_EQ(color.time, 0.75f);
    GradientAlphaKey alpha{};
    alpha.Construct(0.25f, 0.5f);
    EXPECT_EQ(alpha.alpha, 0.25f);
    EXPECT_EQ(alpha.time, 0.5f);
    // Constructors are registered under the metadata name ".ctor"; the count of 2 selects the one
    // taking both fields.
    EXPECT_NE(
        scripting::ClassGetMethodFromName(scripting::ManagedClassOf<GradientColorKey>::Get(), ".ctor", 2),
        nullptr);
    EXPECT_NE(scripting::ClassGetMethodFromName(Gradient::ManagedClass(), "SetKeys", 2), nullptr);
}
} // namespace
