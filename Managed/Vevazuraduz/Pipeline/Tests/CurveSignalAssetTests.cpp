// The hand-drawn curve signal: its duration as the longest key span, its offsets on the three axes,
// the identity rotation, a one-key curve's constant, curves that start after 0, wrapping beyond the
// last key, the duration following every change of the curves between reads (keys added, moved and
// removed through the curve's members, a curve replaced or dropped, keys written in place by the
// serialization), and the inline-asset marker's stored flag.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/Vevazuraduz/Signals/CurveSignalAsset.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Mono/Serialization/ManagedValueHelpers.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace enginetests
{
namespace
{
using RazezAraruz::AnimationCurve;
using RazezAraruz::Keyframe;
using RazezAraruz::Quaternion;
using Vevazuraduz::CurveSignalAsset;
using Vevazuraduz::InlineAssetAttribute;
using Vevazuraduz::SignalAsset;
using Vevazuraduz::Vector3;

class CurveSignalAssetTest : public DomainTest
{
protected:
    void TearDown() override
    {
        for (AnimationCurve* curve : m_Curves)
            curve->Finalize();
        m_Curves.clear();
        DomainTest::TearDown();
    }
    AnimationCurve* Keep(AnimationCurve* curve)
    {
        m_Curves.push_back(curve);
        return curve;
    }
    // A straight line from (t0, v0) to (t1, v1).
    AnimationCurve* Line(float t0, float v0, float t1, float v1)
    {
        return Keep(AnimationCurve::Linear(t0, v0, t1, v1));
    }
    AnimationCurve* OneKey(float time, float value)
    {
        auto* curve = static_cast<AnimationCurve*>(scripting::ObjectNew(AnimationCurve::ManagedClass()));
        curve->Construct();
        Keyframe key{};
        key.Construct(time, value, 0.0f, 0.0f);
        curve->AddKey(key);
        return Keep(curve);
    }
    static CurveSignalAsset* Asset()
    {
        auto* asset = static_cast<CurveSignalAsset*>(scripting::ObjectNew(CurveSignalAsset::ManagedClass()));
        asset->Construct();
        return asset;
    }
    std::vector<AnimationCurve*> m_Curves;
};

TEST_F(CurveSignalAssetTest, WithoutCurvesItIsEndlessAndStill)
{
    CurveSignalAsset* asset = Asset();
    SignalAsset* signal = asset;
    EXPECT_EQ(signal->SignalDuration(), 0.0f);
    for (float t : {-1.0f, 0.0f, 0.5f, 100.0f})
    {
        Vector3 position{9.0f, 9.0f, 9.0f};
        Quaternion rotation{0.5f, 0.5f, 0.5f, 0.5f};
        signal->Signal(t, position, rotation);
        EXPECT_EQ(position.x, 0.0f);
        EXPECT_EQ(position.y, 0.0f);
        EXPECT_EQ(position.z, 0.0f);
        EXPECT_EQ(rotation.w, 1.0f);
        EXPECT_EQ(rotation.x, 0.0f);
    }
}

TEST_F(CurveSignalAssetTest, TheDurationIsTheLongestSpanBetweenFirstAndLastKeys)
{
    struct Case
    {
        AnimationCurve* x;
        AnimationCurve* y;
        AnimationCurve* z;
        float duration;
    };
    const std::vector<Case> cases = {
        {Line(1.0f, 0.0f, 3.0f, 4.0f), nullptr, nullptr, 2.0f},                         // starts at 1: span 2
        {Line(0.0f, 0.0f, 0.5f, 1.0f), Line(0.0f, 0.0f, 0.75f, 1.0f), nullptr, 0.75f},  // the longer one
        {nullptr, OneKey(5.0f, 3.0f), nullptr, 0.0f},                                   // one key: no span
        {OneKey(7.0f, 1.0f), nullptr, Line(2.0f, 1.0f, 2.25f, 0.0f), 0.25f},
    };
    for (const Case& c : cases)
    {
        CurveSignalAsset* asset = Asset();
        asset->m_CurveX = c.x;
        asset->m_CurveY = c.y;
        asset->m_CurveZ = c.z;
        EXPECT_FLOAT_EQ(static_cast<SignalAsset*>(asset)->SignalDuration(), c.duration);
    }
    EXPECT_EQ(CurveSignalAsset::CurveLength(nullptr), 0.0f);
    EXPECT_EQ(CurveSignalAsset::CurveValue(nullptr, 1.0f), 0.0f);
}

// The duration is read from the curves as they are at each read: a key added, a key moved, a key
// removed, a curve replaced, a curve dropped and keys written in place by the serialization (the
// holder and its native block stay the same) each show at the next read, never an earlier span.
TEST_F(CurveSignalAssetTest, TheDurationFollowsEveryChangeOfItsCurves)
{
    CurveSignalAsset* asset = Asset();
    SignalAsset* signal = asset;
    AnimationCurve* x = Line(0.0f, 0.0f, 1.0f, 1.0f);
    asset->m_CurveX = x;
    ASSERT_FLOAT_EQ(signal->SignalDuration(), 1.0f);
    // The keys of a curve as (time, value) pairs, set through the curve's own member.
    const auto setKeys = [](AnimationCurve* curve, std::initializer_list<std::pair<float, float>> keys)
    {
        scripting::Array* array =
            scripting::ArrayNew(scripting::ManagedClassOf<Keyframe>::Get(), keys.size(), nullptr);
        ASSERT_NE(array, nullptr);
        Keyframe* data = scripting::ArrayData<Keyframe>(array);
        for (const auto& [time, value] : keys)
            (data++)->Construct(time, value, 0.0f, 0.0f);
        curve->set_keys(array);
    };
    // The span each curve should have, from the keys the test gave it.
    const auto span = [](std::initializer_list<float> times)
    { return times.size() < 2 ? 0.0f : std::max(times) - std::min(times); };
    struct Step
    {
        const char* what;
        std::function<void()> change;
        float duration;
    };
    const Step steps[] = {
        {"a key added after the last",
         [&]
         {
             Keyframe key{};
             key.Construct(2.5f, 0.0f, 0.0f, 0.0f);
             EXPECT_EQ(x->AddKey(key), 2);
         },
         span({0.0f, 1.0f, 2.5f})},
        {"the last key moved in",
         [&] {
             setKeys(x, {{0.0f, 0.0f}, {1.0f, 1.0f}, {1.5f, 0.0f}});
         },
         span({0.0f, 1.0f, 1.5f})},
        {"the first key moved later",
         [&] {
             setKeys(x, {{0.75f, 0.0f}, {1.0f, 1.0f}, {1.5f, 0.0f}});
         },
         span({0.75f, 1.0f, 1.5f})},
        {"keys removed down to one",
         [&] {
             setKeys(x, {{1.0f, 1.0f}});
         },
         span({1.0f})},
        {"another curve set on Y", [&] { asset->m_CurveY = Line(0.5f, 0.0f, 1.25f, 2.0f); },
         span({0.5f, 1.25f})},
        {"Y replaced by a longer curve", [&] { asset->m_CurveY = Line(1.0f, 0.0f, 4.0f, 2.0f); },
         span({1.0f, 4.0f})},
        {"Y dropped", [&] { asset->m_CurveY = nullptr; }, span({1.0f})},
        {"X's keys written in place by the serialization",
         [&]
         {
             void* block = x->m_Ptr;
             ::AnimationCurve stored;
             EXPECT_EQ(AnimationCurveAddKey(stored, ::Keyframe(0.25f, 1.0f)), 0);
             EXPECT_EQ(AnimationCurveAddKey(stored, ::Keyframe(2.0f, 0.0f)), 1);
             AnimationCurveNativeToWrapper(AnimationCurve::ManagedClass(), stored,
                                           reinterpret_cast<scripting::Object**>(&asset->m_CurveX));
             EXPECT_EQ(asset->m_CurveX, x) << "the same holder";
             EXPECT_EQ(x->m_Ptr, block) << "the same native block";
         },
         span({0.25f, 2.0f})},
        {"X emptied", [&] { setKeys(x, {}); }, 0.0f},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        // Read before the change as well, so whatever the read may keep is from the old keys.
        (void)signal->SignalDuration();
        step.change();
        EXPECT_FLOAT_EQ(signal->SignalDuration(), step.duration);
        EXPECT_FLOAT_EQ(signal->SignalDuration(), step.duration) << "read again";
    }
}

// Curves without keys, new ones and ones emptied after they were sampled, give no span and 0.
TEST_F(CurveSignalAssetTest, CurvesWithoutKeysGiveNoSpanAndZero)
{
    auto* empty = Keep(static_cast<AnimationCurve*>(scripting::ObjectNew(AnimationCurve::ManagedClass())));
    empty->Construct();
    AnimationCurve* emptied = Line(0.0f, 2.0f, 1.0f, 4.0f);
    CurveSignalAsset* asset = Asset();
    asset->m_CurveX = emptied;
    asset->m_CurveY = empty;
    Vector3 position{};
    Quaternion rotation{};
    static_cast<SignalAsset*>(asset)->Signal(0.5f, position, rotation);
    ASSERT_NEAR(position.x, 3.0f, 1e-5f) << "sampled once inside its keys";
    scripting::Exception* exception = nullptr;
    scripting::Array* noKeys = scripting::ArrayNew(scripting::ManagedClassOf<Keyframe>::Get(), 0, &exception);
    ASSERT_NE(noKeys, nullptr);
    emptied->set_keys(noKeys);
    ASSERT_EQ(exception, nullptr);
    ASSERT_EQ(emptied->get_length(), 0);
    EXPECT_EQ(static_cast<SignalAsset*>(asset)->SignalDuration(), 0.0f);
    for (float t : {0.5f, 0.0f, 2.0f, -1.0f})
    {
        position = Vector3{9.0f, 9.0f, 9.0f};
        static_cast<SignalAsset*>(asset)->Signal(t, position, rotation);
        EXPECT_EQ(position.x, 0.0f) << t;
        EXPECT_EQ(position.y, 0.0f) << t;
        EXPECT_EQ(position.z, 0.0f) << t;
        EXPECT_EQ(CurveSignalAsset::CurveValue(empty, t), 0.0f) << t;
    }
}

TEST_F(CurveSignalAssetTest, EachAxisFollowsItsCurveAtAbsoluteTimes)
{
    CurveSignalAsset* asset = Asset();
    asset->m_CurveX = Line(1.0f, 0.0f, 3.0f, 4.0f); // 2 (t - 1) within the keys
    asset->m_CurveY = OneKey(5.0f, 3.0f);           // 3 everywhere
    asset->m_CurveZ = Line(0.0f, 1.0f, 1.0f, -1.0f); // 1 - 2 t within the keys
    struct Case
    {
        float t;
        Vector3 expected;
    };
    const Case cases[] = {
        {1.0f, {0.0f, 3.0f, -1.0f}},  // X's first key; Z held at its last key
        {2.0f, {2.0f, 3.0f, -1.0f}},
        {1.5f, {1.0f, 3.0f, -1.0f}},
        {0.25f, {0.0f, 3.0f, 0.5f}},  // before X's first key: held at its first value
        {0.5f, {0.0f, 3.0f, 0.0f}},
        {10.0f, {4.0f, 3.0f, -1.0f}}, // beyond the last keys: held (the default wrap)
    };
    for (const Case& c : cases)
    {
        Vector3 position{};
        Quaternion rotation{};
        static_cast<SignalAsset*>(asset)->Signal(c.t, position, rotation);
        EXPECT_NEAR(position.x, c.expected.x, 1e-5f) << c.t;
        EXPECT_NEAR(position.y, c.expected.y, 1e-5f) << c.t;
        EXPECT_NEAR(position.z, c.expected.z, 1e-5f) << c.t;
        EXPECT_EQ(rotation.w, 1.0f) << c.t;
        EXPECT_EQ(rotation.x, 0.0f);
        EXPECT_EQ(rotation.y, 0.0f);
        EXPECT_EQ(rotation.z, 0.0f);
    }
}

TEST_F(CurveSignalAssetTest, BeyondTheLastKeyTheCurvesOwnWrapApplies)
{
    AnimationCurve* looping = Line(1.0f, 0.0f, 3.0f, 4.0f);
    looping->set_postWrapMode(2); // loop
    // 4 s is 1 s into the second 2 s period: the value at 2 s.
    EXPECT_NEAR(CurveSignalAsset::CurveValue(looping, 4.0f), looping->Evaluate(2.0f), 1e-5f);
    EXPECT_NEAR(CurveSignalAsset::CurveValue(looping, 4.0f), 2.0f, 1e-4f);
    EXPECT_FLOAT_EQ(CurveSignalAsset::CurveLength(looping), 2.0f);
}

TEST_F(CurveSignalAssetTest, TheInlineMarkerStoresItsFlag)
{
    for (bool flag : {true, false})
    {
        auto* marker =
            static_cast<InlineAssetAttribute*>(scripting::ObjectNew(InlineAssetAttribute::ManagedClass()));
        marker->Construct(flag);
        EXPECT_EQ(marker->m_Enabled, flag);
    }
}
} // namespace
} // namespace enginetests
