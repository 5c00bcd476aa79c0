#include "Runtime/Animation/Assets/AnimationClipTiming.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Animation/Vovoraz/MuscleCurveNames.h"
#include "Runtime/BaseClasses/GameObject.h"

namespace
{
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

AnimationEvents Events(std::initializer_list<std::pair<float, const char*>> list)
{
    AnimationEvents events(kMemAnimation);
    for (const auto& [time, name] : list)
    {
        AnimationEvent* event = AddCurveRecord(events);
        event->time = time;
        event->functionName = name;
    }
    return events;
}

struct RangeCase
{
    const char* what;
    std::vector<float> floatKeys;
    std::vector<float> positionKeys;
    std::vector<float> pptrKeys;
    std::vector<float> eventTimes;
    bool hasConstant;
    AnimationClipRange constant;
    AnimationClipRange expected;
};

TEST(AnimationClipTiming, RangeTakesCurvesEventsAndTheConstant)
{
    const RangeCase cases[] = {
        {"nothing at all", {}, {}, {}, {}, false, {}, {0.0f, 1.0f}},
        {"object keys at 0 and 1", {}, {}, {0.0f, 1.0f}, {}, false, {}, {0.0f, 1.0f + 1.0f / 60.0f}},
        {"only an event at infinity", {}, {}, {}, {kInf}, false, {}, {0.0f, 1.0f}},
        {"keys from 0.5 to 2", {0.5f, 1.0f, 2.0f}, {}, {}, {}, false, {}, {0.5f, 2.0f}},
        {"constant wider than the keys", {}, {0.0f, 1.0f}, {}, {}, true, {0.25f, 3.0f}, {0.0f, 3.0f}},
        {"events widen both ends", {0.5f, 1.0f}, {}, {}, {-1.0f, 0.7f, 5.0f}, false, {}, {-1.0f, 5.0f}},
        {"a NaN last event is ignored", {0.5f, 1.0f}, {}, {}, {0.2f, kNaN}, false, {}, {0.2f, 1.0f}},
    };
    for (const RangeCase& c : cases)
    {
        FloatCurves floats(kMemAnimation);
        if (!c.floatKeys.empty())
            for (float t : c.floatKeys)
            {
                if (floats.empty())
                    AddCurveRecord(floats);
                floats[0].curve.m_Curve.push_back(CurveKeyInit(t, 0.0f));
            }
        Vector3Curves positions(kMemAnimation);
        Vector3Curves emptyList(kMemAnimation);
        AddCurveRecord(emptyList); // a curve without keys changes nothing
        for (float t : c.positionKeys)
        {
            if (positions.empty())
                AddCurveRecord(positions);
            positions[0].curve.m_Curve.push_back(CurveKeyVector3Init(t, Vector3f(0, 0, 0)));
        }
        PPtrCurves pptrs(kMemAnimation);
        for (float t : c.pptrKeys)
        {
            if (pptrs.empty())
                AddCurveRecord(pptrs);
            PPtrKeyframe key;
            key.time = t;
            pptrs[0].curve.push_back(key);
        }
        AnimationEvents events(kMemAnimation);
        for (float t : c.eventTimes)
            AddCurveRecord(events)->time = t;
        AnimationClipCurveLists lists;
        lists.floats = &floats;
        lists.position = &positions;
        lists.scale = &emptyList;
        lists.pptrs = &pptrs;
        const AnimationClipRange got =
            ComputeAnimationClipRange(lists, events, 60.0f, c.hasConstant ? &c.constant : nullptr);
        EXPECT_EQ(got.start, c.expected.start) << c.what;
        EXPECT_EQ(got.stop, c.expected.stop) << c.what;
    }
}

void Record(const AnimationEvent& event, void* userData)
{
    static_cast<std::vector<std::string>*>(userData)->push_back(event.functionName.c_str());
}

struct FiringCase
{
    const char* what;
    float duration;
    bool looping;
    float previous;
    float current;
    float speed;
    bool keep;
    std::vector<std::string> expected;
};

TEST(AnimationClipTiming, FiringTable)
{
    // "a" at 0, "b" at 0.5.
    const AnimationEvents events = Events({{0.0f, "a"}, {0.5f, "b"}});
    const FiringCase cases[] = {
        {"three loops fire each event once", 1.0f, true, 0.9f, 2.1f, 1.0f, false, {"a", "b"}},
        {"the keep-flag fires time 0 on the last loop", 1.0f, true, 0.9f, 2.1f, 1.0f, true, {"a", "b", "a"}},
        {"a step inside one loop", 1.0f, true, 0.2f, 0.7f, 1.0f, false, {"b"}},
        {"not looping: one pass only", 1.0f, false, 0.9f, 2.1f, 1.0f, false, {}},
        {"equal times fire nothing", 1.0f, true, 0.5f, 0.5f, 1.0f, false, {}},
        {"a negative speed forward fires nothing", 1.0f, true, 0.2f, 0.7f, -1.0f, false, {}},
        {"minus zero speed is negative", 1.0f, true, 0.2f, 0.7f, -0.0f, false, {}},
        {"backward, last to first", 1.0f, false, 0.9f, 0.0f, -1.0f, false, {"b", "a"}},
        {"backward excludes previous", 1.0f, false, 0.5f, 0.0f, -1.0f, false, {"a"}},
        {"backward on a zero duration runs one loop", 0.0f, true, 0.8f, 0.2f, -1.0f, false, {"b"}},
        {"forward on a zero duration runs one loop", 0.0f, true, 0.1f, 0.6f, 1.0f, false, {"b"}},
        {"a step at a large time fires its events", 1.0f, true, 3.0e6f, 3.0e6f + 0.75f, 1.0f, false, {"b"}},
        {"times past the loop bound fire nothing", 1.0f, true, 1.0e20f, 1.0e21f, 1.0f, false, {}},
        {"backward at a large time", 1.0f, true, 2.0e20f, 1.0e20f, -1.0f, false, {}},
        {"NaN current time", 1.0f, true, 0.9f, kNaN, 1.0f, false, {}},
    };
    for (const FiringCase& c : cases)
    {
        AnimationEventRange range;
        range.previousTime = c.previous;
        range.currentTime = c.current;
        range.speed = c.speed;
        range.keepZeroTimeEventsOnLastLoop = c.keep;
        std::vector<std::string> fired;
        FireAnimationEventsInRange(events, c.duration, c.looping, range, &Record, &fired);
        EXPECT_EQ(fired, c.expected) << c.what;
    }
}

TEST(AnimationClipTiming, ALargeTimeFiresWhatTheFullLoopScanWouldFire)
{
    // Reference: every loop scanned from zero (affordable at this size).
    const AnimationEvents events = Events({{0.0f, "a"}, {0.25f, "b"}, {0.5f, "c"}});
    const float d = 0.75f;
    for (float previous : {100.1f, 1000.3f, 4000.0f})
    {
        AnimationEventRange range;
        range.previousTime = previous;
        range.currentTime = previous + 2.0f;
        std::vector<std::string> fired;
        FireAnimationEventsInRange(events, d, true, range, &Record, &fired);
        std::vector<std::string> expected;
        const int64_t loops = static_cast<int64_t>(std::floor(range.currentTime / d)) + 1;
        for (int64_t i = 0; i < loops; ++i)
            for (const AnimationEvent& e : events)
            {
                if (i == loops - 1 && e.time == 0.0f)
                    continue;
                const float t = d * static_cast<float>(i) + e.time;
                if (range.previousTime < t && t <= range.currentTime)
                    expected.push_back(e.functionName.c_str());
            }
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(fired, expected) << previous;
    }
}

class HumanMotionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(GameObject::RegisterGameObjectClass("Core"));
        InitializeAllRuntimeTypes();
        InitMuscleCurveNames();
    }
    void TearDown() override
    {
        ReleaseMuscleCurveNames();
        DestroyObjectTablesAndTypeRegistry();
    }
    void Add(FloatCurves& list, const char* attribute, const RuntimeTypeRecord* type)
    {
        FloatCurve* curve = AddCurveRecord(list);
        curve->attribute = attribute;
        curve->classID = type;
    }
};

TEST_F(HumanMotionTest, OnlyAnimatorCurvesPastTheRootValuesCount)
{
    const RuntimeTypeRecord* animator = GetAnimatorClassType();
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(animator->persistentTypeID, kAnimatorClassID);
    const RuntimeTypeRecord* other = GameObject::GetClassRuntimeType();

    FloatCurves rootOnly(kMemAnimation);
    Add(rootOnly, "MotionT.x", animator);
    Add(rootOnly, "RootQ.w", animator);
    Add(rootOnly, "NotAMuscle", animator);
    EXPECT_FALSE(FloatCurvesBindHumanValues(rootOnly));

    FloatCurves otherClass(kMemAnimation);
    Add(otherClass, "Spine Front-Back", other);
    Add(otherClass, "LeftFootT.x", nullptr);
    EXPECT_FALSE(FloatCurvesBindHumanValues(otherClass));

    FloatCurves human(kMemAnimation);
    Add(human, "RootT.y", animator);
    Add(human, "LeftFootT.x", animator); // index 14
    EXPECT_TRUE(FloatCurvesBindHumanValues(human));
}
} // namespace
