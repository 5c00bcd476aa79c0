#include "Runtime/Animation/Vovoraz/ClipConstantQueries.h"

#include <gtest/gtest.h>

using namespace vovoraz;

TEST(VovorazClipQueries, CurveKindsFollowTheIndexTable)
{
    struct Case
    {
        int32_t slot; // -1: no curve mapped
        bool motion, root, human;
    };
    const Case cases[] = {{-1, false, false, false}, {0, true, false, false},  {6, true, false, false},
                          {7, false, true, false},   {10, false, true, false}, {13, false, true, false},
                          {14, false, false, true},  {199, false, false, true}};
    for (const Case& c : cases)
    {
        ClipMuscleConstant constant;
        ClipMuscleConstantInit(&constant);
        if (c.slot >= 0)
            constant.m_IndexArray[c.slot] = 0;
        EXPECT_EQ(ClipHasMotionCurves(constant), c.motion) << c.slot;
        EXPECT_EQ(ClipHasRootCurves(constant), c.root) << c.slot;
        EXPECT_EQ(ClipHasHumanCurves(constant), c.human) << c.slot;
    }
}

TEST(VovorazClipQueries, CurveCountSumsTheStores)
{
    ClipMuscleConstant constant;
    ClipMuscleConstantInit(&constant);
    EXPECT_EQ(ClipCurveCount(constant), 0u);
    Clip clip;
    clip.m_StreamedClip.curveCount = 5;
    clip.m_DenseClip.m_CurveCount = 1;
    clip.m_ConstantClip.curveCount = 3;
    constant.m_Clip.Set(&clip);
    EXPECT_EQ(ClipCurveCount(constant), 9u);
    clip.m_StreamedClip.curveCount = UINT32_MAX;
    EXPECT_EQ(ClipCurveCount(constant), UINT32_MAX);
    constant.m_Clip.Set(nullptr);
}
