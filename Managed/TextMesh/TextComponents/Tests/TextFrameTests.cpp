// The text frame: anchors and pivots both ways, the corners for pivots, the transform and the
// text's margins following every change, a width set to its own value, the unset size read back on
// a dimension change, and the wake warning.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/TextMesh/TextComponents/Tests/TextGenerationTestSupport.h"
#include "Managed/TextMesh/TextComponents/TextFrame.h"
#include "Tests/LogCapture.h"

namespace uitests
{
namespace
{
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;
using RazezAraruz::Vector4;
using TextMesh::TMP_FrameAnchor;
using TextMesh::TMP_TextFrame;

// Builds on the generation fixture because a frame needs a text beside it on the same object. The
// script asset made for the frame's class is destroyed before the base fixture tears down, so it
// does not outlive the test.
class TextFrameTest : public TextGenerationTest
{
protected:
    void TearDown() override
    {
        // Adding the frame from code made a script asset for its class.
        if (MonoScript* script = FindMonoScriptByClass(TMP_TextFrame::ManagedClass()))
            DestroyObjectImmediately(script, true);
        TextGenerationTest::TearDown();
    }
    // A frame beside a UI text on its object.
    TMP_TextFrame* NewFrame(TMP_UIText** textOut = nullptr)
    {
        TMP_UIText* text = NewLaidText<TMP_UIText>();
        if (text == nullptr)
            return nullptr;
        if (textOut != nullptr)
            *textOut = text;
        // Adding the frame wakes it, and waking logs a warning (checked by the last test). The
        // capture takes it in so that it does not clutter the tests that are about something else.
        LogCapture quiet;
        TMP_TextFrame* frame = AddScriptTo<TMP_TextFrame>(text->get_gameObject());
        if (frame != nullptr)
            frame->get_rectTransform();
        return frame;
    }
    // Corners count from the bottom left clockwise: bottom left, top left, top right, bottom
    // right.
    static Vector3 Corner(TMP_TextFrame* frame, std::int32_t i)
    {
        return scripting::ArrayData<Vector3>(frame->get_cornerPoints())[i];
    }
};

TEST_F(TextFrameTest, PivotsAndAnchorsFollowEachOther)
{
    TMP_TextFrame* frame = NewFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->get_anchor(), static_cast<std::int32_t>(TMP_FrameAnchor::Middle));
    struct PivotCase
    {
        Vector2 pivot;
        TMP_FrameAnchor anchor;
    };
    // No pivot equals the one before it, and the first differs from the initial middle. This
    // matters because setting an equal pivot is ignored and would leave the changed flag false. A
    // pivot that matches no named anchor, such as (0.3, 0.3), reads back as Custom.
    const PivotCase pivots[] = {
        {{1, 0}, TMP_FrameAnchor::BottomRight}, {{0.3f, 0.3f}, TMP_FrameAnchor::Custom},
        {{0, 1}, TMP_FrameAnchor::TopLeft},     {{0.5f, 0.5f}, TMP_FrameAnchor::Middle},
        {{0.5f, 0}, TMP_FrameAnchor::Bottom},   {{1, 0.5f}, TMP_FrameAnchor::Right}};
    for (const PivotCase& c : pivots)
    {
        frame->set_changed(false);
        frame->set_framePivot(c.pivot);
        EXPECT_EQ(frame->get_anchor(), static_cast<std::int32_t>(c.anchor)) << c.pivot.x << ", " << c.pivot.y;
        EXPECT_TRUE(frame->get_changed());
    }
    struct AnchorCase
    {
        std::int32_t anchor;
        Vector2 pivot;
    };
    // Custom and the unknown value 42 both give the pivot (0, 0). Each follows a different pivot,
    // (1, 0.5) and (0, 0.5), so the zeros are really written and not left over.
    const AnchorCase anchors[] = {{static_cast<std::int32_t>(TMP_FrameAnchor::Custom), {0, 0}},
                                  {static_cast<std::int32_t>(TMP_FrameAnchor::Top), {0.5f, 1}},
                                  {static_cast<std::int32_t>(TMP_FrameAnchor::Left), {0, 0.5f}},
                                  {42, {0, 0}}};
    for (const AnchorCase& c : anchors)
    {
        frame->set_anchor(c.anchor);
        EXPECT_EQ(frame->get_framePivot().x, c.pivot.x) << c.anchor;
        EXPECT_EQ(frame->get_framePivot().y, c.pivot.y) << c.anchor;
    }
    // An unchanged pivot changes nothing.
    frame->set_changed(false);
    frame->set_framePivot(frame->get_framePivot());
    EXPECT_FALSE(frame->get_changed());
}

TEST_F(TextFrameTest, CornersSizeAndMarginsReachTheTransformAndTheText)
{
    struct Case
    {
        Vector2 pivot;
        Vector3 corners[4];
    };
    // The corners are relative to the pivot: x runs from -pivot.x * 200 to (1 - pivot.x) * 200,
    // and y likewise with 100. Pivot (1, 0) gives x from -200 to 0 and y from 0 to 100.
    const Case cases[] = {
        {{0.5f, 0.5f}, {{-100, -50, 0}, {-100, 50, 0}, {100, 50, 0}, {100, -50, 0}}},
        {{0, 1}, {{0, -100, 0}, {0, 0, 0}, {200, 0, 0}, {200, -100, 0}}},
        {{1, 0}, {{-200, 0, 0}, {-200, 100, 0}, {0, 100, 0}, {0, 0, 0}}},
    };
    for (const Case& c : cases)
    {
        TMP_UIText* text = nullptr;
        TMP_TextFrame* frame = NewFrame(&text);
        ASSERT_NE(frame, nullptr);
        frame->set_frameSize(Vector2{200, 100});
        // In the first case the frame already has this pivot, so the call changes nothing and the
        // corners checked are those computed by the size setter. In the others the pivot setter
        // has to compute them again.
        frame->set_framePivot(c.pivot);
        for (std::int32_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ(Corner(frame, i).x, c.corners[i].x)
                << c.pivot.x << ", " << c.pivot.y << " corner " << i;
            EXPECT_EQ(Corner(frame, i).y, c.corners[i].y)
                << c.pivot.x << ", " << c.pivot.y << " corner " << i;
        }
        RazezAraruz::RectTransform* rect = frame->get_rectTransform();
        ASSERT_NE(rect, nullptr);
        EXPECT_EQ(rect->get_sizeDelta().x, 200.0f);
        EXPECT_EQ(rect->get_sizeDelta().y, 100.0f);
        EXPECT_EQ(rect->get_pivot().x, c.pivot.x);
        EXPECT_EQ(rect->get_pivot().y, c.pivot.y);
        const Vector4 margins{1, 2, 3, 4};
        frame->set_frameMargins(margins);
        EXPECT_EQ(text->m_Margin.x, 1.0f);
        EXPECT_EQ(text->m_Margin.w, 4.0f);
        EXPECT_EQ(frame->get_ownerText(), text);
    }
}

TEST_F(TextFrameTest, AWidthOrHeightSetToItsValueStillCounts)
{
    TMP_TextFrame* frame = NewFrame();
    ASSERT_NE(frame, nullptr);
    frame->set_frameSize(Vector2{50, 60});
    // Both flags are raised by hand so the test can tell the setters apart: the width setter must
    // clear its own flag and leave the height's alone.
    frame->m_WidthUnset = true;
    frame->m_HeightUnset = true;
    frame->set_changed(false);
    // The width is 50 already. Unlike the size setter, this one does not skip an equal value,
    // since giving a width explicitly also ends its unset state.
    frame->set_frameWidth(50);
    EXPECT_TRUE(frame->get_changed());
    EXPECT_FALSE(frame->get_widthUnset());
    EXPECT_TRUE(frame->get_heightUnset());
    frame->set_changed(false);
    frame->set_frameHeight(60);
    EXPECT_TRUE(frame->get_changed());
    EXPECT_FALSE(frame->get_heightUnset());
    // The size, the rectangle and the margins change nothing when equal.
    frame->set_changed(false);
    frame->set_frameSize(Vector2{50, 60});
    frame->set_frameRect(frame->get_frameRect());
    frame->set_frameMargins(frame->get_frameMargins());
    EXPECT_FALSE(frame->get_changed());
}

TEST_F(TextFrameTest, ADimensionChangeReadsTheTransformBackUnlessItsSizeIsUnset)
{
    struct Case
    {
        Vector2 sizeDelta;
        Vector2 frameSize;
    };
    // A size delta of 100 x 100 counts as unset, so the frame keeps its 30 x 40, while 300 x 40 is
    // taken over.
    const Case cases[] = {{{100, 100}, {30, 40}}, {{300, 40}, {300, 40}}};
    for (const Case& c : cases)
    {
        TMP_TextFrame* frame = NewFrame();
        ASSERT_NE(frame, nullptr);
        frame->set_frameSize(Vector2{30, 40});
        RazezAraruz::RectTransform* rect = frame->get_rectTransform();
        ASSERT_NE(rect, nullptr);
        // Set the transform behind the frame's back, then tell the frame.
        rect->set_sizeDelta(c.sizeDelta);
        rect->set_pivot(Vector2{0, 1});
        // Cleared after the transform was altered, so that the flag checked below can come from
        // nothing but the explicit call.
        frame->set_changed(false);
        frame->OnRectTransformDimensionsChange();
        EXPECT_EQ(frame->get_frameSize().x, c.frameSize.x) << c.sizeDelta.x;
        EXPECT_EQ(frame->get_frameSize().y, c.frameSize.y) << c.sizeDelta.x;
        // The pivot (0, 1) is read back in both cases: an unset size holds back the size alone.
        EXPECT_EQ(frame->get_anchor(), static_cast<std::int32_t>(TMP_FrameAnchor::TopLeft));
        EXPECT_TRUE(frame->get_changed());
    }
}

TEST_F(TextFrameTest, WakingWarnsWithTheObjectsName)
{
    TMP_UIText* text = NewLaidText<TMP_UIText>();
    ASSERT_NE(text, nullptr);
    // The name has to be set before the frame is added, because the warning is logged while the
    // component is being added and contains the name at that moment.
    text->get_gameObject()->set_name(scripting::StringNew("Caption"));
    LogCapture log;
    ASSERT_NE(AddScriptTo<TMP_TextFrame>(text->get_gameObject()), nullptr);
    const std::string expected = std::string(TextMesh::kTextFrameWakeMessagePrefix) + "Caption" +
                                 TextMesh::kTextFrameWakeMessageSuffix;
    // Exactly one: a missing warning and a repeated one both fail.
    EXPECT_EQ(log.Count(expected.c_str()), 1u);
}
} // namespace
} // namespace uitests
