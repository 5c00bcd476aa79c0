// The content size fitter and the aspect ratio fitter: sizes taken from the object's layout
// sources in the rebuild (a fitted group arranging its children in its new size), the rules that
// derive a side or fit the parent, and when each fitter acts.

#include <gtest/gtest.h>

#include <cstdint>

#include "Managed/RazezAraruz.UI/Layout/LayoutFitters.h"
#include "Managed/RazezAraruz.UI/Layout/LinearLayoutGroup.h"
#include "Managed/RazezAraruz.UI/Tests/LayoutTestSupport.h"

namespace uitests
{
namespace
{
using RazezAraruz::RectTransform;
using RazezAraruz::Vector2;
using RazezAraruz::UI::AspectRatioFitter;
using RazezAraruz::UI::AspectRule;
using RazezAraruz::UI::ContentSizeFitter;
using RazezAraruz::UI::FitTarget;
using RazezAraruz::UI::HorizontalLayoutGroup;

class LayoutFittersTest : public LayoutTest
{
};

// The fitter reads the sizes reported by the sources on its own object and writes them to the rect
// during the rebuild. One Flush is enough for the result to be visible.
TEST_F(LayoutFittersTest, AContentFitterTakesTheMinOrPreferredSizeInTheSameRebuild)
{
    struct Case
    {
        FitTarget width, height;
        float fittedWidth, fittedHeight;
    };
    // The width source offers min 0 and preferred 120, the height source min 30 and preferred 40.
    // A side set to None keeps its starting 100, so the first row gives 120 by 100 and the fourth
    // 0 by 30.
    const Case cases[] = {
        {FitTarget::Preferred, FitTarget::None, 120, 100},      {FitTarget::Min, FitTarget::None, 0, 100},
        {FitTarget::None, FitTarget::Preferred, 100, 40},       {FitTarget::Min, FitTarget::Min, 0, 30},
        {static_cast<FitTarget>(7), FitTarget::None, 120, 100}, // any other value is Preferred
    };
    for (const Case& c : cases)
    {
        RectTransform* parent = NewRect("Parent", nullptr, 300, 300);
        RectTransform* label = NewRect("Label", parent, 100, 100);
        FixedLayoutSizes* sizes = AddSizes(label, 0, 120, -1);
        ASSERT_NE(sizes, nullptr);
        sizes->Set(1, 30, 40, -1);
        ContentSizeFitter* fitter = Add<ContentSizeFitter>(label);
        ASSERT_NE(fitter, nullptr);
        // These are direct field writes that bypass the setters, so nothing is queued by them.
        // MarkDirty below does that, and it also lets the table store a value outside the enum.
        fitter->m_WidthFit = c.width;
        fitter->m_HeightFit = c.height;
        fitter->MarkDirty();
        Flush();
        EXPECT_FLOAT_EQ(label->get_rect().m_Width, c.fittedWidth) << static_cast<int>(c.width);
        EXPECT_FLOAT_EQ(label->get_rect().m_Height, c.fittedHeight) << static_cast<int>(c.height);
    }
}

// Two cases where the order or the anchors matter: a rect stretched with its parent, and a fitter
// on the same object as a group, which must set the width before the group places its children.
TEST_F(LayoutFittersTest, AFitterKeepsStretchedAnchorsAndSizesAGroupBeforeItArranges)
{
    RectTransform* parent = NewRect("Parent", nullptr, 300, 300);
    RectTransform* stretched = NewRect("Stretched", parent);
    stretched->set_anchorMin(Vector2{0, 0});
    stretched->set_anchorMax(Vector2{1, 1});
    AddSizes(stretched, 0, 120, -1);
    ContentSizeFitter* fitter = Add<ContentSizeFitter>(stretched);
    ASSERT_NE(fitter, nullptr);
    fitter->set_widthFit(FitTarget::Preferred);
    Flush();
    // With anchors at 0 and 1 the width is the parent's 300 plus the size delta, so reaching 120
    // takes a delta of -180. The fitter works through the delta and leaves the anchors as they
    // were.
    EXPECT_FLOAT_EQ(stretched->get_sizeDelta().x, 120 - 300);
    EXPECT_FLOAT_EQ(stretched->get_rect().m_Width, 120);
    EXPECT_EQ(stretched->get_anchorMax().x, 1.0f);

    RectTransform* row = NewRect("Row", nullptr, 50, 50);
    auto* group = Add<HorizontalLayoutGroup>(row);
    ASSERT_NE(group, nullptr);
    group->set_spacing(10);
    // Without this the group could hand spare width to the cells, and their 100 would no longer
    // follow from their own sizes.
    group->set_expandChildWidth(false);
    RectTransform* cells[2];
    for (RectTransform*& cell : cells)
    {
        cell = NewRect("Cell", row);
        AddSizes(cell, 0, 100, 0);
    }
    ContentSizeFitter* rowFitter = Add<ContentSizeFitter>(row);
    ASSERT_NE(rowFitter, nullptr);
    rowFitter->set_widthFit(FitTarget::Preferred);
    Flush();
    // The preferred width of the row is 100 + 10 + 100 = 210, and the second cell starts at 100 +
    // 10. Two cells of 100 do not fit in the old width of 50, so these values need the row to be
    // resized first.
    EXPECT_FLOAT_EQ(row->get_rect().m_Width, 210);
    EXPECT_FLOAT_EQ(Placed(cells[1]).left, 110);
    EXPECT_FLOAT_EQ(Placed(cells[1]).width, 100);
}

// A change queues the topmost layout object that is affected, which is the row for a fitter inside
// a group and the fitter's own rect when there is no group above.
TEST_F(LayoutFittersTest, AContentFitterQueuesOnAChangeAndWhenDisabled)
{
    RectTransform* row = NewRect("Row", nullptr, 300, 100);
    Add<HorizontalLayoutGroup>(row);
    RectTransform* label = NewRect("Label", row);
    AddSizes(label, 0, 120, -1);
    ContentSizeFitter* fitter = Add<ContentSizeFitter>(label);
    ASSERT_NE(fitter, nullptr);
    Flush();
    // None is already the value, so the setter must return without queuing anything.
    fitter->set_widthFit(FitTarget::None);
    EXPECT_EQ(QueuedRoots(), 0);
    fitter->set_heightFit(FitTarget::Min);
    EXPECT_TRUE(IsQueued(row));
    Flush();
    fitter->set_enabled(false);
    EXPECT_TRUE(IsQueued(row)) << "the group re-arranges the rect the fitter no longer drives";
    Flush();
    // A fitter alone is its own root while enabled; disabled, nothing is queued.
    RectTransform* loose = NewRect("Loose");
    ContentSizeFitter* own = Add<ContentSizeFitter>(loose);
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(IsQueued(loose));
    Flush();
    own->set_widthFit(FitTarget::Preferred);
    EXPECT_TRUE(IsQueued(loose));
    Flush();
    own->set_enabled(false);
    // Contrast with the label above: no group is left to arrange this rect, so there is nothing to
    // rebuild.
    EXPECT_EQ(QueuedRoots(), 0);
}

// The ratio is width divided by height. The rule first derives the height from the parent's full
// width, then uses the parent's height instead if that height is too large to fit inside, or too
// small to cover.
TEST_F(LayoutFittersTest, FittingToTheParentTakesTheLargestRectInsideOrTheSmallestCovering)
{
    struct Case
    {
        AspectRule rule;
        float ratio;
        float parentWidth, parentHeight;
        float width, height;
    };
    // For ratio 2 in 400x400 the full width gives a height of 200. That fits, so the first rule
    // stays at 400x200. It does not cover, so the second takes the height of 400 and a width of
    // 800.
    const Case cases[] = {
        {AspectRule::FitInsideParent, 2, 400, 400, 400, 200},
        {AspectRule::CoverParent, 2, 400, 400, 800, 400},
        {AspectRule::FitInsideParent, 2, 400, 100, 200, 100},
        {AspectRule::CoverParent, 2, 400, 100, 400, 200},
        {AspectRule::FitInsideParent, 0.5f, 300, 300, 150, 300},
    };
    for (const Case& c : cases)
    {
        RectTransform* parent = NewRect("Parent", nullptr, c.parentWidth, c.parentHeight);
        RectTransform* picture = NewRect("Picture", parent, 10, 10);
        // An offset and a size that the rule has to override. If the position were kept, the
        // centring checks would be off by 30 and 40.
        picture->set_anchoredPosition(Vector2{30, 40});
        AspectRatioFitter* fitter = Add<AspectRatioFitter>(picture);
        ASSERT_NE(fitter, nullptr);
        fitter->set_aspectRatio(c.ratio);
        fitter->set_aspectRule(c.rule); // applied at once
        // When covering, the offset goes negative: (400 - 800) / 2 = -200, the same overhang on
        // both sides.
        const PlacedRect placed = Placed(picture);
        const char* name = c.rule == AspectRule::CoverParent ? "cover" : "fit inside";
        EXPECT_FLOAT_EQ(placed.width, c.width) << name << " " << c.parentWidth << "x" << c.parentHeight;
        EXPECT_FLOAT_EQ(placed.height, c.height) << name << " " << c.parentWidth << "x" << c.parentHeight;
        // Centred by the stretched anchors around the pivot.
        EXPECT_FLOAT_EQ(placed.left, (c.parentWidth - c.width) / 2) << name;
        EXPECT_FLOAT_EQ(placed.top, (c.parentHeight - c.height) / 2) << name;
        EXPECT_EQ(picture->get_anchorMin().x, 0.0f);
        EXPECT_EQ(picture->get_anchorMax().y, 1.0f);
    }
}

// The one-sided rules keep the driving side and compute the other. The parent rules also have to
// respond when the parent is resized, without a setter being called.
TEST_F(LayoutFittersTest, OneSideDrivesTheOtherAndAStretchedRectFollowsItsParent)
{
    RectTransform* wide = NewRect("Wide", nullptr, 300, 10);
    AspectRatioFitter* byWidth = Add<AspectRatioFitter>(wide);
    ASSERT_NE(byWidth, nullptr);
    byWidth->set_aspectRatio(1.5f);
    // 300 / 1.5 = 200.
    byWidth->set_aspectRule(AspectRule::WidthDrivesHeight);
    EXPECT_FLOAT_EQ(wide->get_rect().m_Height, 200);
    EXPECT_FLOAT_EQ(wide->get_rect().m_Width, 300);

    RectTransform* tall = NewRect("Tall", nullptr, 10, 50);
    AspectRatioFitter* byHeight = Add<AspectRatioFitter>(tall);
    ASSERT_NE(byHeight, nullptr);
    byHeight->set_aspectRule(AspectRule::HeightDrivesWidth);
    // The ratio is set after the rule here, so the ratio's setter has to apply it as well: 50 * 2
    // = 100.
    byHeight->set_aspectRatio(2);
    EXPECT_FLOAT_EQ(tall->get_rect().m_Width, 100);

    RectTransform* parent = NewRect("Parent", nullptr, 400, 400);
    RectTransform* picture = NewRect("Picture", parent);
    AspectRatioFitter* inside = Add<AspectRatioFitter>(picture);
    ASSERT_NE(inside, nullptr);
    inside->set_aspectRatio(2);
    inside->set_aspectRule(AspectRule::FitInsideParent);
    // The full width of 600 needs a height of 300, which fits in 400.
    parent->set_sizeDelta(Vector2{600, 400});
    EXPECT_FLOAT_EQ(picture->get_rect().m_Width, 600);
    EXPECT_FLOAT_EQ(picture->get_rect().m_Height, 300);

    // Off leaves the rect alone.
    inside->set_aspectRule(AspectRule::Off);
    // The rect stays stretched with the size delta the rule left, (600 - 600, 300 - 400) = (0,
    // -100). The new parent of 200x400 therefore gives 200x300.
    parent->set_sizeDelta(Vector2{200, 400});
    EXPECT_FLOAT_EQ(picture->get_rect().m_Width, 200);
    EXPECT_FLOAT_EQ(picture->get_rect().m_Height, 300) << "the size delta is kept";
}

// Enabling just sets a pending flag, and the next update applies the rule and clears it. After
// that the rule runs on changes.
TEST_F(LayoutFittersTest, AnAspectFitterFirstAppliesItsRuleAtTheUpdateAfterItIsEnabled)
{
    RectTransform* wide = NewRect("Wide", nullptr, 300, 10);
    AspectRatioFitter* fitter = Add<AspectRatioFitter>(wide);
    ASSERT_NE(fitter, nullptr);
    // Adding the component enables it, so it is turned off first to let the ratio and the rule be
    // stored without acting.
    fitter->set_enabled(false);
    fitter->set_aspectRatio(3);
    fitter->set_aspectRule(AspectRule::WidthDrivesHeight);
    EXPECT_FLOAT_EQ(wide->get_rect().m_Height, 10) << "a disabled fitter does nothing";
    fitter->set_enabled(true);
    EXPECT_FLOAT_EQ(wide->get_rect().m_Height, 10) << "not within OnEnable";
    // The flag carries the request to the next frame, where 300 / 3 = 100 is written.
    EXPECT_TRUE(fitter->m_PendingUpdate);
    RunFrame();
    EXPECT_FLOAT_EQ(wide->get_rect().m_Height, 100);
    EXPECT_FALSE(fitter->m_PendingUpdate);
    // Later frames apply nothing by themselves.
    wide->set_sizeDelta(Vector2{600, 10});
    // The height written as 10 is replaced within the call, 600 / 3 = 200.
    EXPECT_FLOAT_EQ(wide->get_rect().m_Height, 200) << "a change of its own rect applies the rule";
    RunFrame();
    EXPECT_FLOAT_EQ(wide->get_rect().m_Height, 200);
}
} // namespace
} // namespace uitests
