/*
 * Runs the curve functions behind the bindings: creating and destroying a heap curve, setting,
 * borrowing and removing keys, and reading one key by index. Each curve sits in a CurvePtr, so it
 * is released through AnimationCurveDestroy even when an ASSERT leaves the test early. Two tests
 * evaluate first to fill a segment cache, then change the keys and expect a cache start time of
 * infinity, which marks an empty cache.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Runtime/Math/AnimationCurveBindings.h"
#include "Tests/LogCapture.h"

namespace
{
struct CurveDeleter
{
    void operator()(AnimationCurve* curve) const { AnimationCurveDestroy(curve); }
};
using CurvePtr = std::unique_ptr<AnimationCurve, CurveDeleter>;
} // namespace

TEST(AnimationCurveBindings, CreatedWithoutKeysClampsAtBothEnds)
{
    CurvePtr curve(AnimationCurveCreate(nullptr, 0));
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->m_PreInfinity, kCurveInfinityClamp);
    EXPECT_EQ(curve->m_PostInfinity, kCurveInfinityClamp);
    EXPECT_EQ(curve->m_RotationOrder, 4);
    EXPECT_EQ(curve->m_Curve.get_memory_label().identifier, kMemDynamicArray.identifier);
    EXPECT_EQ(curve->segmentCache.time, std::numeric_limits<float>::infinity());
    EXPECT_EQ(curve->clampSegmentCache.time, std::numeric_limits<float>::infinity());
    EXPECT_EQ(AnimationCurveEvaluate(*curve, 3.0f), 0.0f);
    // Destroying null must be a no-op; the call passes simply by returning.
    AnimationCurveDestroy(nullptr);
}

TEST(AnimationCurveBindings, SetKeysSortsAndGetKeysBorrows)
{
    const Keyframe keys[] = {CurveKeyInit(2, 20), CurveKeyInit(0, 0), CurveKeyInit(1, 10)};
    CurvePtr curve(AnimationCurveCreate(keys, 3));
    ASSERT_EQ(curve->m_Curve.size(), 3u);
    EXPECT_EQ(curve->m_Curve[0].time, 0.0f);
    EXPECT_EQ(curve->m_Curve[2].value, 20.0f);
    AnimationCurveEvaluate(*curve, 0.5f);
    // Takes only the first two keys, times 2 and 0. The evaluation above cached a segment of the
    // three-key curve, which would go on answering if it were kept.
    AnimationCurveBindings::SetKeys(*curve, keys, 2);
    EXPECT_EQ(curve->segmentCache.time, std::numeric_limits<float>::infinity());
    EXPECT_EQ(curve->m_Curve.size(), 2u);

    dynamic_array<Keyframe> view = AnimationCurveBindings::GetKeys(*curve);
    EXPECT_FALSE(view.owns_data());
    ASSERT_EQ(view.size(), 2u);
    // The view shares the curve's storage, so it is good only until the keys are changed or freed.
    EXPECT_EQ(view.data(), curve->m_Curve.data());

    CurvePtr empty(AnimationCurveCreate(nullptr, 0));
    EXPECT_TRUE(AnimationCurveBindings::GetKeys(*empty).empty());
}

TEST(AnimationCurveBindings, GetKeyOutOfRangeHandsBackTheException)
{
    const Keyframe keys[] = {CurveKeyInit(0, 5)};
    CurvePtr curve(AnimationCurveCreate(keys, 1));
    BindingsExceptionRecord exception;
    EXPECT_EQ(AnimationCurveBindings::GetKey(*curve, 0, &exception).value, 5.0f);
    EXPECT_FALSE(exception.IsSet());
    // With one key, 1 is the first index past the end and -1 tests the lower bound. Both fill the
    // record and still return a default key.
    for (int index : {1, -1})
    {
        BindingsExceptionRecord e;
        const Keyframe k = AnimationCurveBindings::GetKey(*curve, index, &e);
        ASSERT_TRUE(e.IsSet());
        EXPECT_STREQ(e.nameSpace, "System");
        EXPECT_STREQ(e.className, "IndexOutOfRangeException");
        EXPECT_STREQ(e.message, "GetKey");
        EXPECT_EQ(k.time, 0.0f);
        EXPECT_EQ(k.inWeight, kCurveDefaultWeight);
        EXPECT_EQ(k.outWeight, kCurveDefaultWeight);
    }
}

TEST(AnimationCurveBindings, RemoveKeysAndBadInput)
{
    const Keyframe keys[] = {CurveKeyInit(0, 0), CurveKeyInit(1, 1), CurveKeyInit(2, 2), CurveKeyInit(3, 3)};
    CurvePtr curve(AnimationCurveCreate(keys, 4));
    AnimationCurveEvaluate(*curve, 1.5f);
    // The range is half open: [1, 3) drops times 1 and 2, so the key at time 3 moves to index 1.
    AnimationCurveRemoveKeys(*curve, 1, 3);
    ASSERT_EQ(curve->m_Curve.size(), 2u);
    EXPECT_EQ(curve->m_Curve[1].time, 3.0f);
    EXPECT_EQ(curve->segmentCache.time, std::numeric_limits<float>::infinity());

    LogCapture capture;
    // End 9 lies past the two keys and start -1 before them. Each call logs once and removes
    // nothing, not even the part of the range that exists.
    AnimationCurveRemoveKeys(*curve, 1, 9);
    AnimationCurveRemoveKeys(*curve, -1, 1);
    EXPECT_EQ(curve->m_Curve.size(), 2u);
    EXPECT_EQ(capture.Count("outside"), 2u);

    AnimationCurveRemoveKeys(*curve, 0, 2);
    EXPECT_TRUE(curve->m_Curve.empty());
    EXPECT_EQ(AnimationCurveEvaluate(*curve, 1.0f), 0.0f);

    CurvePtr bad(AnimationCurveCreate(nullptr, 5));
    EXPECT_TRUE(bad->m_Curve.empty());
    CurvePtr negative(AnimationCurveCreate(keys, -2));
    EXPECT_TRUE(negative->m_Curve.empty());
    EXPECT_EQ(capture.Count("keys are invalid"), 2u);
}
