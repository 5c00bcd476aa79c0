// The GUI's automatic layout: options applied to entries, the four group passes (rows and columns,
// spacing, stretching, margins lent to the parent and taken back, spaces, groups with size options),
// the cursor, the layout utility's states per owner, used events, the screen limit, the pass's end,
// and a laid-out panel clicked through real OnGUI passes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUILayout.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIModule.h"
#include "Managed/RazezAraruz.IMGUIModule/Tests/IMGUIManagedTest.h"
#include "Modules/IMGUI/GUIState.h"
#include "PlatformDependent/Linux/HostScreen.h"
#include "Runtime/Export/IMGUI/GUIBindingSupport.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Liveness.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/VirtualTables.h"
#include "Tests/LogCapture.h"

namespace enginetests
{
// Two buttons side by side, 100 x 20 each and 10 apart, placed by the layout in every pass; counts
// the clicks of each and keeps the rects the last non-layout event handed out.
struct LayoutPanelFixture : RazezAraruz::MonoBehaviour
{
    // One member list is included three times, each time under a different macro: here it declares
    // the members, further down it defines and registers them. A change to the list therefore
    // reaches all three places at once, while the rects below are plain C++ fields outside it.
    SCRIPTING_OBJECT(LayoutPanelFixture, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.IMGUIModule/Tests/LayoutPanelFixture.members.inc"
    RazezAraruz::Rect firstRect;
    // OnGUI writes both rects on events other than Layout, so tests read placed rects and not
    // Layout's placeholders.
    RazezAraruz::Rect secondRect;
};
} // namespace enginetests

namespace enginetests
{
#define SCRIPTING_MEMBERS_DEFINE LayoutPanelFixture
#include "Managed/RazezAraruz.IMGUIModule/Tests/LayoutPanelFixture.members.inc"
} // namespace enginetests

SCRIPTING_CLASS(enginetests::LayoutPanelFixture, "ExportFixture", "LayoutPanelFixture",
                enginetests::kExportTestAssembly)
{
    using namespace enginetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.IMGUIModule/Tests/LayoutPanelFixture.members.inc"
}

namespace enginetests
{
namespace
{
using RazezAraruz::Event;
using RazezAraruz::EventType;
using RazezAraruz::GUILayout;
using RazezAraruz::GUILayoutEntry;
using RazezAraruz::GUILayoutGroup;
using RazezAraruz::GUILayoutOption;
using RazezAraruz::GUILayoutOptionType;
using RazezAraruz::GUILayoutUtility;
using RazezAraruz::GUIStyle;
using RazezAraruz::Rect;

// The elements keep the order given, which matters because options are applied in array order.
// Null elements are stored as they are, and one test relies on that.
scripting::Array* Options(std::initializer_list<GUILayoutOption*> options)
{
    scripting::Exception* failure = nullptr;
    scripting::Array* array =
        scripting::ArrayNew(GUILayoutOption::ManagedClass(), std::intptr_t(options.size()), &failure);
    std::size_t at = 0;
    for (GUILayoutOption* option : options)
        scripting::ArrayData<GUILayoutOption*>(array)[at++] = option;
    return array;
}
// The kind of the box matters: ApplyOptions raises an invalid cast when a size option holds an
// integer or a stretch option holds a float. Hence the two separate helpers.
GUILayoutOption* FloatOption(GUILayoutOptionType type, float value)
{
    return GUILayoutOption::New(type, scripting::ValueBox(scripting::ManagedClassOf<float>::Get(), &value));
}
GUILayoutOption* IntOption(GUILayoutOptionType type, std::int32_t value)
{
    return GUILayoutOption::New(type,
                                scripting::ValueBox(scripting::ManagedClassOf<std::int32_t>::Get(), &value));
}
scripting::SystemType* GroupType()
{
    return scripting::ClassGetSystemType(GUILayoutGroup::ManagedClass());
}
GUIStyle* Plain()
{
    return GUIStyle::get_none();
}

// An entry of fixed sizes that does not stretch, with the style's margins.
GUILayoutEntry* Fixed(float width, float height, GUIStyle* style = nullptr)
{
    GUILayoutEntry* entry = GUILayoutEntry::New(width, width, height, height, style);
    entry->stretchWidth = entry->stretchHeight = 0;
    return entry;
}
// The height is pinned to 10 without stretch, so tests using this entry vary the width alone.
GUILayoutEntry* Sized(float minWidth, float maxWidth, std::int32_t stretch)
{
    GUILayoutEntry* entry = GUILayoutEntry::New(minWidth, maxWidth, 10, 10, nullptr);
    entry->stretchWidth = stretch;
    entry->stretchHeight = 0;
    return entry;
}
// The order of the parameters is left, right, top, bottom, so (4, 6, 0, 0) sets just the two
// sides.
GUIStyle* StyleWithMargins(std::int32_t left, std::int32_t right, std::int32_t top, std::int32_t bottom)
{
    GUIStyle* style = GUIStyle::New();
    style->get_margin()->set_left(left);
    style->get_margin()->set_right(right);
    style->get_margin()->set_top(top);
    style->get_margin()->set_bottom(bottom);
    return style;
}
GUILayoutGroup* Row(std::initializer_list<GUILayoutEntry*> children, float spacing = 0.0f)
{
    GUILayoutGroup* group = GUILayoutGroup::New();
    group->isVertical = false;
    group->spacing = spacing;
    for (GUILayoutEntry* child : children)
        group->Add(child);
    return group;
}
// Direction is read by the passes and not by Add, so a finished row can be turned into a column as
// long as no pass has run on it.
GUILayoutGroup* Column(std::initializer_list<GUILayoutEntry*> children)
{
    GUILayoutGroup* group = Row(children);
    group->isVertical = true;
    return group;
}

// Adds nothing to its base; the separate name groups these tests.
class IMGUILayoutTest : public IMGUIScreenTest
{
};

void ExpectRect(const Rect& rect, float x, float y, float width, float height, const std::string& what)
{
    EXPECT_EQ(rect.m_XMin, x) << what;
    EXPECT_EQ(rect.m_YMin, y) << what;
    EXPECT_EQ(rect.m_Width, width) << what;
    EXPECT_EQ(rect.m_Height, height) << what;
}

// Each option is applied to the result of the one before it. Minimum 50 raises the maximum to 50,
// and maximum 30 then pulls both down to 30. In the other order, maximum 30 comes first and
// minimum 50 lifts both to 50.
TEST_F(IMGUILayoutTest, OptionsApplyInArrayOrder)
{
    using T = GUILayoutOptionType;
    struct Case
    {
        const char* what;
        std::initializer_list<GUILayoutOption*> options;
        float minWidth, maxWidth;
        std::int32_t stretchWidth;
    };
    // The entry starts at (0, 0) and stretching; a maximum always stops the stretch.
    const Case cases[] = {
        {"min 50 then max 30", {FloatOption(T::minWidth, 50), FloatOption(T::maxWidth, 30)}, 30, 30, 0},
        {"max 30 then min 50", {FloatOption(T::maxWidth, 30), FloatOption(T::minWidth, 50)}, 50, 50, 0},
        {"fixed 40", {GUILayout::Width(40)}, 40, 40, 0},
        {"expand after fixed", {GUILayout::Width(40), GUILayout::ExpandWidth(true)}, 40, 40, 1},
        {"a stretch weight", {IntOption(T::stretchWidth, 7)}, 0, 0, 7},
        {"no stretch", {GUILayout::ExpandWidth(false)}, 0, 0, 0},
        {"a height option leaves the width", {GUILayout::Height(12)}, 0, 0, 1},
        {"spacing is no entry option", {IntOption(T::spacing, 5)}, 0, 0, 1},
    };
    for (const Case& c : cases)
    {
        GUILayoutEntry* entry = GUILayoutEntry::New(0, 0, 0, 0, nullptr);
        // Stretching is set on by hand so that a case expecting 0 proves that an option turned it
        // off, and a case expecting 1 that none did.
        entry->stretchWidth = 1;
        entry->ApplyOptions(Options(c.options));
        EXPECT_EQ(entry->minWidth, c.minWidth) << c.what;
        EXPECT_EQ(entry->maxWidth, c.maxWidth) << c.what;
        EXPECT_EQ(entry->stretchWidth, c.stretchWidth) << c.what;
    }
    // Heights mirror the widths.
    GUILayoutEntry* entry = GUILayoutEntry::New(0, 0, 0, 0, nullptr);
    entry->ApplyOptions(Options({FloatOption(T::minHeight, 50), FloatOption(T::maxHeight, 30)}));
    EXPECT_EQ(entry->minHeight, 30.0f);
    EXPECT_EQ(entry->maxHeight, 30.0f);
    EXPECT_EQ(entry->stretchHeight, 0);
    // None, a null array and null elements change nothing.
    GUILayoutEntry* untouched = GUILayoutEntry::New(1, 2, 3, 4, nullptr);
    untouched->ApplyOptions(nullptr);
    untouched->ApplyOptions(Options({nullptr}));
    EXPECT_EQ(untouched->minWidth, 1.0f);
    EXPECT_EQ(untouched->maxHeight, 4.0f);
}

// Every class of the family fills its slots with managed virtuals of the slots' names.
TEST_F(IMGUILayoutTest, TheEntryClassesOverrideTheirVirtualsConsistently)
{
    const std::size_t family = scripting::detail::VirtualFamilyId<RazezAraruz::GUILayoutEntryVirtuals>();
    for (scripting::ClassRecord* klass : {GUILayoutEntry::ManagedClass(), GUILayoutGroup::ManagedClass(),
                                          RazezAraruz::WrappedTextEntry::ManagedClass()})
        EXPECT_TRUE(scripting::VirtualTableProblems(family, klass).empty()) << scripting::ClassGetName(klass);
    // Managed callers reach the same bodies: a group's margin is its own record, not its style's.
    GUILayoutGroup* group = GUILayoutGroup::New();
    EXPECT_EQ(group->get_margin(), group->m_Margin);
    GUILayoutEntry* entry = GUILayoutEntry::New(0, 0, 0, 0, nullptr);
    EXPECT_EQ(entry->get_margin(), Plain()->get_margin());
}

// With the rect at 1, 2 and a size of 10 by 20, the text shows the edges 1-11 and 2-22 rather than
// the size. The plus sign follows the width alone because only stretchWidth is set.
TEST_F(IMGUILayoutTest, TheDebugTextIndentsChildrenAndMarksStretching)
{
    GUILayoutEntry* child = Fixed(10, 20);
    child->stretchWidth = 1;
    child->m_Rect = Rect{1, 2, 10, 20};
    GUILayoutGroup* group = Column({child});
    std::string text;
    scripting::StringToUtf8(group->ToString(), text);
    EXPECT_NE(text.find("GUILayoutGroup"), std::string::npos) << text;
    EXPECT_NE(text.find("\n    none:GUILayoutEntry (1-11, 2-22) - W: 10-10+, H: 20-20\n}"), std::string::npos)
        << text;
    // The indent is shared by all entries, so it must be back at 0 after printing or the next text
    // would start shifted.
    EXPECT_EQ(GUILayoutEntry::get_indent(), 0);
}

// Covers the three ways a value can fail to fit its option: an integer where a float is needed, a
// float where an integer is needed, and no value at all.
TEST_F(IMGUILayoutTest, AnOptionOfTheWrongKindIsAnInvalidCast)
{
    using T = GUILayoutOptionType;
    GUILayoutEntry* entry = GUILayoutEntry::New(0, 0, 0, 0, nullptr);
    EXPECT_EQ(ExceptionClassName(
                  CatchManaged([&] { entry->ApplyOptions(Options({IntOption(T::fixedWidth, 3)})); })),
              "System.InvalidCastException");
    EXPECT_EQ(ExceptionClassName(
                  CatchManaged([&] { entry->ApplyOptions(Options({FloatOption(T::stretchWidth, 1.0f)})); })),
              "System.InvalidCastException");
    EXPECT_EQ(ExceptionClassName(CatchManaged(
                  [&] { entry->ApplyOptions(Options({GUILayoutOption::New(T::minWidth, nullptr)})); })),
              "System.InvalidCastException");
}

// The third case is the one that matters: the style asks for stretch, but its fixed width of 20
// turns the entry's stretch off.
TEST_F(IMGUILayoutTest, AStyleStretchesOnlyWithoutAFixedSize)
{
    struct Case
    {
        float fixedWidth;
        bool stretch;
        std::int32_t expected;
    };
    const Case cases[] = {{0, true, 1}, {0, false, 0}, {20, true, 0}};
    for (const Case& c : cases)
    {
        GUIStyle* style = GUIStyle::New();
        style->set_stretchWidth(c.stretch);
        ValuesOf(style).m_FixedWidth = c.fixedWidth;
        GUILayoutEntry* entry = GUILayoutEntry::New(0, 0, 0, 0, style);
        EXPECT_EQ(entry->stretchWidth, c.expected) << c.fixedWidth << " " << c.stretch;
        EXPECT_EQ(entry->get_style(), style);
    }
    EXPECT_EQ(GUILayoutEntry::New(0, 0, 0, 0, nullptr)->get_style(), Plain());
}

// Three widths of 50 and two gaps of 4 make 158, since no gap follows the last child. From x 10
// each child starts 54 after the one before: 10, 64, 118.
TEST_F(IMGUILayoutTest, ARowOfFixedChildrenIsTheirSumWithSpacing)
{
    GUILayoutGroup* row = Row({Fixed(50, 10), Fixed(50, 10), Fixed(50, 10)}, 4);
    row->CalcWidth();
    EXPECT_EQ(row->minWidth, 158.0f);
    EXPECT_EQ(row->maxWidth, 158.0f);
    row->SetHorizontal(10, 158);
    const float expected[] = {10, 64, 118};
    for (std::int32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(row->GetEntry(i)->m_Rect.m_XMin, expected[i]) << i;
        EXPECT_EQ(row->GetEntry(i)->m_Rect.m_Width, 50.0f) << i;
    }
}

// The minima add up to 200 and the maxima to 400. At 500 both children reach 200 and the stretcher
// gets the 100 left. At 300, halfway from 200 to 400, each stands halfway between 100 and 200. At
// 150 the minima hold and the row runs over its width.
TEST_F(IMGUILayoutTest, ARowSharesItsWidthBetweenMinimaMaximaAndStretch)
{
    struct Case
    {
        const char* what;
        float width;
        bool withStretcher;
        float expected[3];
    };
    const Case cases[] = {
        {"room beyond the maxima goes to the stretcher", 500, true, {200, 200, 100}},
        {"halfway between minima and maxima", 300, false, {150, 150, 0}},
        {"below the minima", 150, false, {100, 100, 0}},
    };
    for (const Case& c : cases)
    {
        // The stretcher is a third entry with minimum and maximum 0, so any width it shows comes
        // from stretching alone.
        GUILayoutGroup* row = c.withStretcher ? Row({Sized(100, 200, 0), Sized(100, 200, 0), Sized(0, 0, 1)})
                                              : Row({Sized(100, 200, 0), Sized(100, 200, 0)});
        row->CalcWidth();
        row->SetHorizontal(0, c.width);
        // The running sum checks that each child starts exactly where the previous one ended.
        float x = 0;
        for (std::int32_t i = 0; i < row->GetEntryCount(); ++i)
        {
            const Rect rect = row->GetEntry(i)->m_Rect;
            EXPECT_EQ(rect.m_Width, c.expected[i]) << c.what << " " << i;
            EXPECT_EQ(rect.m_XMin, x) << c.what << " " << i;
            x += c.expected[i];
        }
    }
}

// The three children ask for 30 of the 45, and the 15 left over is shared by their stretch
// weights, 5 each.
TEST_F(IMGUILayoutTest, ColumnsShareHeightsAndRoundHalvesToEven)
{
    // Three 10-high children stretching one each in a column 45 high: 15 each, placed at 0, 15, 30.
    GUILayoutGroup* column = Column({Fixed(10, 10), Fixed(10, 10), Fixed(10, 10)});
    for (std::int32_t i = 0; i < 3; ++i)
        column->GetEntry(i)->stretchHeight = 1;
    column->CalcHeight();
    EXPECT_EQ(column->minHeight, 30.0f);
    // A group adds up its children's weights and adds 1 when its own style stretches. The style's
    // part is computed rather than written as a number, so the check does not depend on the
    // default of the plain style.
    EXPECT_EQ(column->stretchHeight, 3 + (Plain()->get_stretchHeight() ? 1 : 0));
    column->SetVertical(0, 45);
    for (std::int32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(column->GetEntry(i)->m_Rect.m_YMin, 15.0f * float(i)) << i;
        EXPECT_EQ(column->GetEntry(i)->m_Rect.m_Height, 15.0f) << i;
    }
    // Two children sharing 5 extra: 12.5 rounds to 12 at y 0, 12.5 + 12.5 to 25 at 12.5 -> 12.
    GUILayoutGroup* two = Column({Fixed(10, 10), Fixed(10, 10)});
    two->GetEntry(0)->stretchHeight = 1;
    two->GetEntry(1)->stretchHeight = 1;
    two->CalcHeight();
    two->SetVertical(0, 25);
    EXPECT_EQ(two->GetEntry(0)->m_Rect.m_Height, 12.0f);
    EXPECT_EQ(two->GetEntry(1)->m_Rect.m_YMin, 12.0f);
    EXPECT_EQ(two->GetEntry(1)->m_Rect.m_Height, 12.0f);
}

// A margin that all children share is handed to the column's own margin instead of being counted
// in its width: the wider child gives 50 and not 50 + 4 + 6 = 60.
TEST_F(IMGUILayoutTest, APlainColumnLendsSharedMarginsAndTakesThemBack)
{
    GUIStyle* margins = StyleWithMargins(4, 6, 0, 0);
    GUILayoutGroup* column = Column({Fixed(30, 10, margins), Fixed(50, 10, margins)});
    column->CalcWidth();
    // The widest child with its margins, less the shared part left to the group's edge.
    EXPECT_EQ(column->minWidth, 50.0f);
    EXPECT_EQ(column->get_margin()->get_left(), 4);
    EXPECT_EQ(column->get_margin()->get_right(), 6);
    column->SetHorizontal(20, 50);
    // Both children start at 20, the column's own edge. The margin of 4 is not added again,
    // because the parent has already kept that room free.
    for (std::int32_t i = 0; i < 2; ++i)
        EXPECT_EQ(column->GetEntry(i)->m_Rect.m_XMin, 20.0f) << i;
    EXPECT_EQ(column->GetEntry(1)->m_Rect.m_Width, 50.0f);

    // In a parent row the lent margins keep the column off its neighbour.
    GUILayoutGroup* row = Row({Fixed(10, 10), Column({Fixed(30, 10, margins)})});
    row->CalcWidth();
    EXPECT_EQ(row->minWidth, 10.0f + 4.0f + 30.0f);
    row->SetHorizontal(0, 44);
    EXPECT_EQ(row->GetEntry(1)->m_Rect.m_XMin, 14.0f);
}

// With a height option the width pass counts the side margins inside, 30 + 4 + 4 = 38, and lends
// none. With a width option the same happens in the height pass, 10 + 3 + 3 = 16. The other
// direction still lends its margins as usual.
TEST_F(IMGUILayoutTest, AGroupWithASizeOptionKeepsTheMarginsInsideItsEdges)
{
    GUIStyle* margins = StyleWithMargins(4, 4, 3, 3);
    struct Case
    {
        const char* what;
        GUILayoutOption* option;
        float minWidth;
        std::int32_t lentLeft;
        float minHeight;
        std::int32_t lentTop;
    };
    // A height option keeps the width pass's margins at the edges, a width option the height pass's.
    const Case cases[] = {
        {"no option", nullptr, 30, 4, 10, 3},
        {"fixed height", GUILayout::Height(40), 38, 0, 40, 3},
        {"fixed width", GUILayout::Width(80), 80, 4, 16, 0},
    };
    for (const Case& c : cases)
    {
        GUILayoutGroup* column = Column({Fixed(30, 10, margins)});
        if (c.option != nullptr)
            column->ApplyOptions(Options({c.option}));
        // The width pass runs before the height pass here as in a real layout; each pass sets its
        // own pair of lent margins, so left is checked after the first and top after the second.
        column->CalcWidth();
        EXPECT_EQ(column->minWidth, c.minWidth) << c.what;
        EXPECT_EQ(column->get_margin()->get_left(), c.lentLeft) << c.what;
        column->CalcHeight();
        EXPECT_EQ(column->minHeight, c.minHeight) << c.what;
        EXPECT_EQ(column->get_margin()->get_top(), c.lentTop) << c.what;
    }
    // The spacing option is the group's.
    GUILayoutGroup* spaced = GUILayoutGroup::New();
    spaced->ApplyOptions(Options({IntOption(GUILayoutOptionType::spacing, 6)}));
    EXPECT_EQ(spaced->spacing, 6.0f);
}

// The spacing of a row is added after each ordinary child and taken off once at the end. Spaces
// add none, so two spaces of 7 and 5 with spacing 4 give 12 - 4 = 8, and a lone empty space gives
// -4.
TEST_F(IMGUILayoutTest, SpacesAddTheirSizesAndOnlySpacesGoBelowZero)
{
    GUIStyle* space = GUILayoutUtility::get_spacingStyle();
    EXPECT_FALSE(space->get_stretchWidth());
    // The style is one shared object that callers could alter. Asking for it again returns the
    // same object with its stretch switched off.
    space->set_stretchWidth(true);
    EXPECT_EQ(GUILayoutUtility::get_spacingStyle(), space);
    EXPECT_FALSE(space->get_stretchWidth());

    GUILayoutGroup* spaces = Row({Fixed(7, 0, space), Fixed(5, 0, space)}, 4);
    spaces->CalcWidth();
    EXPECT_EQ(spaces->m_ChildMinWidth, 12.0f - 4.0f);
    GUILayoutGroup* onlyOne = Row({Fixed(0, 0, space)}, 4);
    onlyOne->CalcWidth();
    EXPECT_EQ(onlyOne->m_ChildMinWidth, -4.0f);
    // A space's margins are ignored and it adds no spacing of its own.
    GUIStyle* margins = StyleWithMargins(9, 9, 0, 0);
    GUILayoutGroup* mixed = Row({Fixed(10, 10, margins), Fixed(5, 0, space), Fixed(10, 10, margins)}, 2);
    mixed->CalcWidth();
    // The sum follows the children: 10 wide plus spacing 2, the space's 5, the third child's
    // margin of 9, its 10 plus spacing 2, less the last spacing of 2, which makes 36.
    EXPECT_EQ(mixed->m_ChildMinWidth, 10 + 2 + 5 + 9 + 10 + 2 - 2.0f);
}

// Without children the size is the padding alone, 3 + 5 = 8 across and 2 down.
TEST_F(IMGUILayoutTest, AnEmptyGroupIsItsPaddingAndAFixedStyleWins)
{
    GUIStyle* padded = GUIStyle::New();
    padded->get_padding()->set_left(3);
    padded->get_padding()->set_right(5);
    padded->get_padding()->set_top(2);
    GUILayoutGroup* empty = GUILayoutGroup::New();
    empty->set_style(padded);
    empty->CalcWidth();
    empty->CalcHeight();
    EXPECT_EQ(empty->minWidth, 8.0f);
    EXPECT_EQ(empty->maxWidth, 8.0f);
    EXPECT_EQ(empty->minHeight, 2.0f);

    GUIStyle* fixed = GUIStyle::New();
    ValuesOf(fixed).m_FixedWidth = 120;
    // The child could grow to 500 and stretches, yet the group's fixed width of 120 sets both
    // limits and clears the stretch.
    GUILayoutGroup* group = Column({Sized(10, 500, 1)});
    group->set_style(fixed);
    group->CalcWidth();
    EXPECT_EQ(group->minWidth, 120.0f);
    EXPECT_EQ(group->maxWidth, 120.0f);
    EXPECT_EQ(group->stretchWidth, 0);
}

// GetNext hands out entries in order and raises once they are used up, while GetLast never raises
// here: with nothing handed out, or a cursor past the end, it logs and returns the placeholder 0,
// 0, 1, 1.
TEST_F(IMGUILayoutTest, TheCursorHandsOutChildrenAndGetLastFallsBack)
{
    PassScope pass(EventType::Repaint);
    GUILayoutGroup* group = Row({Fixed(10, 10), Fixed(20, 10)});
    group->GetEntry(1)->m_Rect = Rect{5, 6, 7, 8};
    LogCapture capture;
    ExpectRect(group->GetLast(), 0, 0, 1, 1, "before any");
    EXPECT_EQ(capture.Count("no control has been laid out since the group began"), 1u);
    EXPECT_EQ(group->GetNext(), group->GetEntry(0));
    EXPECT_EQ(group->GetNext(), group->GetEntry(1));
    ExpectRect(group->GetLast(), 5, 6, 7, 8, "the second");
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { group->GetNext(); })), "System.ArgumentException");
    // A cursor set by hand stands for one that no longer matches the group, and the log must name
    // the group's size and the event.
    group->m_Cursor = 5;
    ExpectRect(group->GetLast(), 0, 0, 1, 1, "past the end");
    EXPECT_EQ(capture.Count("lies past a group of 2 during Repaint"), 1u);
    group->ResetCursor();
    EXPECT_EQ(group->GetNext(), group->GetEntry(0));
}

// Layout records what was asked for and returns a 1 by 1 placeholder. Later events ask again in
// the same order and receive the placed rects, here stacked at y 0 and y 20.
TEST_F(IMGUILayoutTest, GetRectRecordsInLayoutAndReplaysLater)
{
    PassScope pass(EventType::Layout);
    GUILayoutUtility::Begin(101);
    ExpectRect(GUILayoutUtility::GetRect(30, 20, Plain(), Options({GUILayout::Width(30)})), 0, 0, 1, 1,
               "layout");
    ExpectRect(GUILayoutUtility::GetLastRect(), 0, 0, 1, 1, "last in layout");
    GUILayoutUtility::GetRect(40, 10, Plain(), Options({GUILayout::Width(40)}));
    GUILayoutUtility::ComputeLayout();
    EXPECT_EQ(GUILayoutUtility::get_currentState()->rootGroup->GetEntryCount(), 2);

    pass.SetType(EventType::Repaint);
    // Each event begins the owner anew, which sets the cursor back to the first entry. Without it
    // the first request would ask for a third entry of two.
    GUILayoutUtility::Begin(101);
    ExpectRect(GUILayoutUtility::GetRect(30, 20, Plain(), nullptr), 0, 0, 30, 20, "first");
    ExpectRect(GUILayoutUtility::GetLastRect(), 0, 0, 30, 20, "last");
    // A used event hands out the placeholder and takes no entry.
    pass.SetType(EventType::Used);
    ExpectRect(GUILayoutUtility::GetRect(40, 10, Plain(), nullptr), 0, 0, 1, 1, "used");
    ExpectRect(
        GUILayoutUtility::GetRect(RazezAraruz::GUIContent::Temp(scripting::StringNew("x")), Plain(), nullptr),
        0, 0, 1, 1, "used content");
    pass.SetType(EventType::Repaint);
    // The second entry is still next after the used event, which shows that the two calls above
    // did not move the cursor.
    ExpectRect(GUILayoutUtility::GetRect(40, 10, Plain(), nullptr), 0, 20, 40, 10, "second");
    // Both recorded entries are used up, so a third request, one that Layout never saw, is
    // refused.
    EXPECT_EQ(ExceptionClassName(CatchManaged([] { GUILayoutUtility::GetRect(40, 10, Plain(), nullptr); })),
              "System.ArgumentException");
}

TEST_F(IMGUILayoutTest, AContentRectOutsideAPassIsRefused)
{
    EXPECT_EQ(ExceptionClassName(CatchManaged(
                  [] { GUILayoutUtility::GetRect(RazezAraruz::GUIContent::get_none(), Plain(), nullptr); })),
              "System.ArgumentException");
}

// The second owner's layout runs before the first owner's tree is read, so a shared tree would
// return 70 by 40 for both.
TEST_F(IMGUILayoutTest, TwoOwnersKeepTheirOwnTrees)
{
    PassScope pass(EventType::Layout);
    GUILayoutUtility::Begin(1);
    GUILayoutUtility::GetRect(30, 20, Plain(), Options({GUILayout::Width(30)}));
    GUILayoutUtility::ComputeLayout();
    GUILayoutUtility::Begin(2);
    GUILayoutUtility::GetRect(70, 40, Plain(), Options({GUILayout::Width(70)}));
    GUILayoutUtility::ComputeLayout();

    // The later events of both owners' passes replay their own trees.
    pass.SetType(EventType::Repaint);
    struct Case
    {
        std::int32_t owner;
        float width, height;
    };
    for (const Case& c : {Case{1, 30, 20}, Case{2, 70, 40}})
    {
        GUILayoutUtility::Begin(c.owner);
        // A size of 0 by 0 is asked for on purpose: what comes back must be the recorded size and
        // not the one passed in.
        ExpectRect(GUILayoutUtility::GetRect(0, 0, Plain(), nullptr), 0, 0, c.width, c.height,
                   "owner " + std::to_string(c.owner));
    }
}

// Runs one tree through Layout and a later event, then through the two ways in which group calls
// and recorded entries can disagree: a group where a control was recorded, and more ends than
// begins.
TEST_F(IMGUILayoutTest, NestedGroupsAreTakenBackAndTheLastEndGroupLeavesAFreshRoot)
{
    PassScope pass(EventType::Layout);
    GUILayoutUtility::Begin(7);
    GUILayoutGroup* row = GUILayoutUtility::BeginGroup(
        Plain(), Options({IntOption(GUILayoutOptionType::spacing, 10)}), GroupType());
    // The direction has to be set before ComputeLayout, which places the children: in a row with
    // spacing 10 the second one starts at 100 + 10 = 110.
    row->isVertical = false;
    GUILayoutUtility::GetRect(100, 20, Plain(), Options({GUILayout::Width(100)}));
    GUILayoutUtility::GetRect(100, 20, Plain(), Options({GUILayout::Width(100)}));
    GUILayoutUtility::EndGroup();
    GUILayoutGroup* root = GUILayoutUtility::get_currentState()->rootGroup;
    EXPECT_NE(root, row);
    GUILayoutUtility::ComputeLayout();

    pass.SetType(EventType::MouseDown);
    GUILayoutUtility::Begin(7);
    // The later event gets back the same group object, with the rects Layout gave to its children,
    // instead of a new one.
    EXPECT_EQ(GUILayoutUtility::BeginGroup(Plain(), nullptr, GroupType()), row);
    ExpectRect(GUILayoutUtility::GetRect(100, 20, Plain(), nullptr), 0, 0, 100, 20, "first");
    ExpectRect(GUILayoutUtility::GetRect(100, 20, Plain(), nullptr), 110, 0, 100, 20, "second");
    GUILayoutUtility::EndGroup();
    EXPECT_EQ(GUILayoutUtility::get_currentState()->rootGroup, root);
    // A group asked for where the Layout event recorded a control.
    pass.SetType(EventType::Layout);
    GUILayoutUtility::Begin(7);
    GUILayoutUtility::GetRect(10, 10, Plain(), nullptr);
    GUILayoutUtility::ComputeLayout();
    // Read again after the new Layout event, so that the comparison with the fresh root below uses
    // the tree now current.
    root = GUILayoutUtility::get_currentState()->rootGroup;
    pass.SetType(EventType::MouseDown);
    GUILayoutUtility::Begin(7);
    EXPECT_EQ(
        ExceptionClassName(CatchManaged([] { GUILayoutUtility::BeginGroup(Plain(), nullptr, GroupType()); })),
        "System.ArgumentException");

    // Closing the root leaves a fresh empty one; closing more logs and changes nothing.
    GUILayoutUtility::EndGroup();
    GUILayoutGroup* fresh = GUILayoutUtility::get_currentState()->rootGroup;
    EXPECT_NE(fresh, root);
    EXPECT_EQ(fresh->GetEntryCount(), 0);
    LogCapture capture;
    GUILayoutUtility::EndGroup();
    EXPECT_EQ(capture.Count("more groups were ended than begun"), 1u);
    EXPECT_EQ(GUILayoutUtility::get_currentState()->rootGroup, fresh);
}

// A window's root and an area both keep the position given to them, and the layout fills in the
// sizes. The window takes 200 by 100 from its options and the area 50 by 60 from its equal minima
// and maxima.
TEST_F(IMGUILayoutTest, WindowsAndAreasArePlacedWithinTheirOwnLimits)
{
    PassScope pass(EventType::Layout);
    // A window's tree: its root carries the window's ID, style and size options.
    GUILayoutUtility::BeginWindowLayout(9, Plain(), Options({GUILayout::Width(200), GUILayout::Height(100)}));
    GUILayoutGroup* window = GUILayoutUtility::get_currentState()->rootGroup;
    EXPECT_EQ(window->windowID, 9);
    EXPECT_TRUE(window->m_WidthOptionGiven);
    window->m_Rect = Rect{30, 40, 0, 0};
    // The entry could grow to 1000 each way, so the window's 200 by 100 shows that the options win
    // over the content.
    GUILayoutUtility::GetRect(0, 1000, 0, 1000, Plain(), nullptr);
    // An area: freely placed, collected by the window group, sized as the facade sizes it.
    GUILayoutGroup* area = GUILayoutUtility::BeginArea(Plain(), GroupType());
    area->minWidth = area->maxWidth = 50;
    area->minHeight = area->maxHeight = 60;
    area->m_Rect = Rect{5, 6, 0, 0};
    GUILayoutUtility::GetRect(10, 10, Plain(), nullptr);
    GUILayoutUtility::EndGroup();
    // Ending the area leads back to the window's root, and the area is not among the root's
    // entries: it stands in the window group instead.
    EXPECT_EQ(GUILayoutUtility::get_currentState()->rootGroup, window);
    EXPECT_EQ(GUILayoutUtility::get_currentState()->windowGroup->GetEntry(0), area);
    GUILayoutUtility::ComputeLayout();
    ExpectRect(window->m_Rect, 30, 40, 200, 100, "the window");
    ExpectRect(area->m_Rect, 5, 6, 50, 60, "the area");

    // Later events take the area back from the window group.
    pass.SetType(EventType::Repaint);
    // Options are left out here because the sizes were settled in Layout and later events just
    // take the recorded tree.
    GUILayoutUtility::BeginWindowLayout(9, Plain(), nullptr);
    EXPECT_EQ(GUILayoutUtility::get_currentState()->rootGroup, window);
    EXPECT_EQ(GUILayoutUtility::BeginArea(Plain(), GroupType()), area);
    // A plain style stretches in width: the entry takes the area's width.
    ExpectRect(GUILayoutUtility::GetRect(10, 10, Plain(), nullptr), 5, 6, 50, 10, "in the area");
    GUILayoutUtility::EndGroup();

    // Only groups may stand in the window group; a missing root is reported.
    GUILayoutGroup* windows = GUILayoutGroup::New();
    windows->Add(Fixed(1, 1));
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { GUILayoutUtility::LayoutWindowGroup(windows); })),
              "System.InvalidCastException");
    GUILayoutUtility::get_currentState()->rootGroup = nullptr;
    LogCapture capture;
    GUILayoutUtility::ComputeContainerLayout();
    EXPECT_EQ(capture.Count("the container has no layout group to lay out"), 1u);
}

// CreateGroup builds an object from a class it is handed, so it must turn down an entry class that
// is no group, and null as well.
TEST_F(IMGUILayoutTest, OnlyLayoutGroupClassesMakeGroups)
{
    EXPECT_NE(GUILayoutUtility::CreateGroup(GroupType()), nullptr);
    EXPECT_EQ(ExceptionClassName(CatchManaged(
                  [] {
                      GUILayoutUtility::CreateGroup(
                          scripting::ClassGetSystemType(GUILayoutEntry::ManagedClass()));
                  })),
              "System.ArgumentException");
    EXPECT_EQ(ExceptionClassName(CatchManaged([] { GUILayoutUtility::CreateGroup(nullptr); })),
              "System.ArgumentException");
}

// The limit is the screen in points: 800 by 600 pixels at 2 pixels per point is 400 by 300. The
// root takes the smaller of that limit and its own maximum, so an entry of at most 300 leaves a
// root 300 wide on a screen of 400.
TEST_F(IMGUILayoutTest, TheRootIsPlacedWithinTheScreenInPoints)
{
    struct Case
    {
        float pixelsPerPoint;
        float widest;
        float expectedWidth;
        float expectedHeight;
    };
    // The screen is 800 x 600 pixels; the entry stretches up to `widest` and is 1000 high at most.
    const Case cases[] = {{2, 1000, 400, 300}, {1, 1000, 800, 600}, {2, 300, 300, 300}};
    for (const Case& c : cases)
    {
        // Set before the layout runs, since the limit is worked out from this value while the root
        // is placed.
        GetCurrentGUIContextState()->m_PixelsPerPoint = c.pixelsPerPoint;
        PassScope pass(EventType::Layout);
        GUILayoutUtility::Begin(3);
        GUILayoutUtility::GetRect(0, c.widest, 0, 1000, Plain(), nullptr);
        GUILayoutUtility::ComputeLayout();
        const Rect root = GUILayoutUtility::get_currentState()->rootGroup->m_Rect;
        EXPECT_EQ(root.m_Width, c.expectedWidth) << c.pixelsPerPoint << " " << c.widest;
        EXPECT_EQ(root.m_Height, c.expectedHeight) << c.pixelsPerPoint << " " << c.widest;
        // The container pass ignores the root's maxima.
        GUILayoutUtility::ComputeContainerLayout();
        // With the entry limited to 300, the root still becomes 800 / 2 = 400 wide in this pass.
        EXPECT_EQ(GUILayoutUtility::get_currentState()->rootGroup->m_Rect.m_Width, 800.0f / c.pixelsPerPoint);
    }
}

// Two maxima act at different moments. The last one limits the measuring of the content, while the
// entry's own fields are then lowered by each maximum in turn.
TEST_F(IMGUILayoutTest, TheLastMaximumWidthOptionLimitsTheMeasure)
{
    // An 80-wide image left of no text shrinks to a width limit below it.
    auto* native = static_cast<::Texture2D*>(NewObjectOfType(::Texture2D::GetClassRuntimeType()));
    ASSERT_NE(native, nullptr);
    Track(native);
    ASSERT_TRUE(native->InitTexture(80, 80, kTexFormatRGBA32, 0, 1, -1));
    auto* image = static_cast<RazezAraruz::Texture*>(ManagedObjectForNative(native));
    ASSERT_NE(image, nullptr);
    using T = GUILayoutOptionType;
    struct Case
    {
        const char* what;
        float first, second;
        float expected;
    };
    const Case cases[] = {{"100 then 50", 100, 50, 50}, {"50 then 100", 50, 100, 80}};
    for (const Case& c : cases)
    {
        PassScope pass(EventType::Layout);
        GUILayoutUtility::Begin(4);
        RazezAraruz::GUIContent* content = RazezAraruz::GUIContent::New(scripting::StringNew(""));
        content->set_image(image);
        GUILayoutUtility::GetRect(
            content, GUIStyle::New(),
            Options({FloatOption(T::maxWidth, c.first), FloatOption(T::maxWidth, c.second)}));
        GUILayoutEntry* entry = GUILayoutUtility::get_currentState()->rootGroup->GetEntry(0);
        // The expected minimum is the measured width capped by both maxima. In the second case the
        // image measures 80 under the limit of 100, and the earlier option of 50 then caps the
        // entry.
        EXPECT_EQ(entry->minWidth, std::min(c.expected, std::min(c.first, c.second))) << c.what;
    }
}

// The height of wrapped text depends on its final width, so such text gets an entry class of its
// own that keeps the content and measures again in the passes. Text with a fixed height needs no
// second measuring and gets an ordinary entry.
TEST_F(IMGUILayoutTest, WordWrappedTextMeasuresItsHeightForItsWidth)
{
    GUIStyle* wrapping = GUIStyle::New();
    ValuesOf(wrapping).m_WordWrap = true;
    RazezAraruz::GUIContent* text =
        RazezAraruz::GUIContent::New(scripting::StringNew("one two three four five six"));
    PassScope pass(EventType::Layout);
    GUILayoutUtility::Begin(5);
    GUILayoutUtility::GetRect(text, wrapping, nullptr);
    GUILayoutUtility::GetRect(text, wrapping, Options({GUILayout::Height(33)}));
    GUILayoutGroup* root = GUILayoutUtility::get_currentState()->rootGroup;
    ASSERT_EQ(root->GetEntryCount(), 2);
    auto* wrapped = static_cast<RazezAraruz::WrappedTextEntry*>(root->GetEntry(0));
    EXPECT_EQ(wrapped->m_Class, RazezAraruz::WrappedTextEntry::ManagedClass());
    // The entry holds its own content object, so a caller that reuses its content before the
    // layout runs does not change what is measured.
    EXPECT_NE(wrapped->content, text);
    // Padding makes the measures whole and distinct from any font's.
    wrapping->get_padding()->set_left(7);
    wrapping->get_padding()->set_top(5);
    float narrowest = 0, widest = 0;
    wrapping->CalcMinMaxWidth(text, &narrowest, &widest);
    ASSERT_GE(narrowest, 7.0f);
    wrapped->CalcWidth();
    // Measured widths are rounded up to whole units, so the text is never given less room than it
    // needs: 41.2 would become 42.
    EXPECT_EQ(wrapped->minWidth, std::ceil(narrowest));
    EXPECT_EQ(wrapped->maxWidth, std::ceil(widest));
    // Widths an option gave stay.
    wrapped->minWidth = 3;
    wrapped->CalcWidth();
    EXPECT_EQ(wrapped->minWidth, 3.0f);
    for (const float width : {wrapped->minWidth, wrapped->maxWidth})
    {
        // The width must be set first because CalcHeight measures the text for the width the entry
        // now has. The narrow and the wide run each compare with the style's own answer for that
        // width.
        wrapped->SetHorizontal(0, width);
        wrapped->CalcHeight();
        EXPECT_EQ(wrapped->minHeight, wrapping->CalcHeight(text, width)) << width;
        EXPECT_EQ(wrapped->maxHeight, wrapped->minHeight) << width;
        // The top padding of 5 is part of the measured height, so this holds whatever the font
        // measures.
        EXPECT_GE(wrapped->minHeight, 5.0f) << width;
    }
    // A forced height stays.
    auto* forced = static_cast<RazezAraruz::WrappedTextEntry*>(root->GetEntry(1));
    forced->CalcHeight();
    EXPECT_EQ(forced->minHeight, 33.0f);
    EXPECT_EQ(forced->maxHeight, 33.0f);
    // A fixed height is no height that depends on the width.
    ValuesOf(wrapping).m_FixedHeight = 20;
    // The Layout event is still open, so the same call simply records a third entry, found at
    // index 2.
    GUILayoutUtility::GetRect(text, wrapping, nullptr);
    EXPECT_EQ(root->GetEntry(2)->m_Class, GUILayoutEntry::ManagedClass());
}

// EndGUI has two jobs, tested apart: it selects the state of the owner given to BeginGUI, and it
// runs the layout if the event is Layout and its layout type is not 0.
TEST_F(IMGUILayoutTest, EndGUISelectsTheOwnersStateAndLaysOutOnlyInLayout)
{
    using RazezAraruz::GUIUtility;
    PassScope pass(EventType::Layout);
    GUIUtility::BeginGUI(0, 21, 1);
    GUILayoutUtility::GetRect(30, 20, Plain(), Options({GUILayout::Width(30)}));
    GUIUtility::EndGUI(1);
    GUILayoutGroup* root = GUILayoutUtility::get_currentState()->rootGroup;
    GUILayoutEntry* entry = root->GetEntry(0);
    EXPECT_EQ(entry->m_Rect.m_Width, 30.0f);

    // Another owner's state is current; a repaint's end runs no layout and selects the owner's again.
    GUILayoutUtility::SelectLayoutState(22, false);
    // The value 999 is a marker: had the repaint's EndGUI run the layout, the width would be back
    // at 30.
    entry->m_Rect.m_Width = 999;
    pass.SetType(EventType::Repaint);
    GUIUtility::BeginGUI(0, 21, 0);
    // BeginGUI with a last argument of 0 leaves the other owner's state in place, so the change of
    // root seen after EndGUI is EndGUI's own doing.
    EXPECT_NE(GUILayoutUtility::get_currentState()->rootGroup, root);
    GUIUtility::EndGUI(1);
    EXPECT_EQ(GUILayoutUtility::get_currentState()->rootGroup, root);
    EXPECT_EQ(entry->m_Rect.m_Width, 999.0f);
    // Layout type 0 measures nothing either.
    pass.SetType(EventType::Layout);
    GUIUtility::BeginGUI(0, 23, 1);
    GUILayoutUtility::GetRect(30, 20, Plain(), Options({GUILayout::Width(30)}));
    GUIUtility::EndGUI(0);
    // The entry was recorded but never placed, so its rect still has the width 0 it started with.
    EXPECT_EQ(GUILayoutUtility::get_currentState()->rootGroup->GetEntry(0)->m_Rect.m_Width, 0.0f);
}

// The buttons cover x 0 to 100 and 110 to 210, both 20 high. The counts add up over the cases, so
// the gap at 105 and the point at y 30 must repeat the counts of the case before.
TEST_F(IMGUILayoutTest, ALaidOutPanelIsClickedThroughRealPasses)
{
    LogCapture capture;
    MonoBehaviour* behaviour = AddScript(*NewGameObject("Panel"), LayoutPanelFixture::ManagedClass());
    ASSERT_NE(behaviour, nullptr);
    auto* panel = static_cast<LayoutPanelFixture*>(behaviour->GetInstance());
    ASSERT_NE(panel, nullptr);
    struct Case
    {
        const char* what;
        float x, y;
        std::int32_t first, second;
    };
    const Case cases[] = {
        {"the first button", 50, 10, 1, 0},
        {"the gap between them", 105, 10, 1, 0},
        {"the second button", 150, 10, 1, 1},
        {"below both", 150, 30, 1, 1},
    };
    for (const Case& c : cases)
    {
        Click(c.x, c.y);
        EXPECT_EQ(panel->firstClicks, c.first) << c.what;
        EXPECT_EQ(panel->secondClicks, c.second) << c.what;
    }
    ExpectRect(panel->firstRect, 0, 0, 100, 20, "first");
    ExpectRect(panel->secondRect, 110, 0, 100, 20, "second");
    // A repaint runs OnGUI once more, so an exception raised while drawing is counted below too.
    IMGUIRepaintDisplay(0);
    EXPECT_EQ(capture.Count("Exception"), 0u);
}

// The walk may report in several batches, so each call adds its count to the total and the objects
// themselves are ignored.
void CountReported(scripting::Object**, std::size_t count, void* user)
{
    *static_cast<std::size_t*>(user) += count;
}
// Passed for both world callbacks of the walk, so this test neither stops nor restarts other
// threads.
void NoWorldCall(void*) {}

// The objects of the class (or derived from it) that some class's static fields reach.
std::size_t ReachableFromStatics(scripting::ClassRecord* klass)
{
    std::size_t count = 0;
    scripting::LivenessState* walk =
        scripting::LivenessBegin(klass, 256, &CountReported, &count, &NoWorldCall, &NoWorldCall);
    if (walk == nullptr)
        return SIZE_MAX;
    // Only the statics are given as starting points; objects held by the test alone, such as the
    // panel, are not counted through it.
    scripting::LivenessFromStatics(walk);
    scripting::LivenessEnd(walk);
    return count;
}

// What the player's stop runs (through the engine's table row): the statics let go of the skin, its
// styles, the layout states and the events, and the next passes make them again, so the panel is
// laid out and clicked as before.
TEST_F(IMGUILayoutTest, AfterTheStaticsAreReleasedThePanelIsLaidOutAndClickedAsBefore)
{
    LogCapture capture;
    MonoBehaviour* behaviour = AddScript(*NewGameObject("Panel"), LayoutPanelFixture::ManagedClass());
    ASSERT_NE(behaviour, nullptr);
    auto* panel = static_cast<LayoutPanelFixture*>(behaviour->GetInstance());
    ASSERT_NE(panel, nullptr);
    Click(50, 10);
    ASSERT_EQ(panel->firstClicks, 1);
    // These checks come before the release: if nothing were reachable by then, the zeros after it
    // would prove nothing.
    ASSERT_GT(ReachableFromStatics(GUIStyle::ManagedClass()), 0u) << "the pass made no style to release";
    ASSERT_GT(ReachableFromStatics(Event::ManagedClass()), 0u);

    ScriptingExceptionPtr exception = nullptr;
    GUIUtility_ReleaseStatics(&exception);
    ASSERT_EQ(exception, nullptr);
    // The skin and the layout states are checked apart from the styles, as each could be held by a
    // static of its own.
    EXPECT_EQ(ReachableFromStatics(GUIStyle::ManagedClass()), 0u);
    EXPECT_EQ(ReachableFromStatics(RazezAraruz::GUISkin::ManagedClass()), 0u);
    EXPECT_EQ(ReachableFromStatics(Event::ManagedClass()), 0u);
    EXPECT_EQ(ReachableFromStatics(RazezAraruz::LayoutState::ManagedClass()), 0u);

    Click(50, 10);
    Click(150, 10);
    Click(150, 30); // below both: the last pass's rects are kept
    // One click before the release and one after make 2 on the first button, so the panel kept its
    // own count and takes clicks again.
    EXPECT_EQ(panel->firstClicks, 2);
    EXPECT_EQ(panel->secondClicks, 1);
    ExpectRect(panel->firstRect, 0, 0, 100, 20, "first");
    ExpectRect(panel->secondRect, 110, 0, 100, 20, "second");
    // The count has to rise above 0 again: the zeros above came from the release, and the new
    // passes built what they needed.
    EXPECT_GT(ReachableFromStatics(GUIStyle::ManagedClass()), 0u) << "the passes made their styles again";
    IMGUIRepaintDisplay(0);
    EXPECT_EQ(capture.Count("Exception"), 0u);
}
} // namespace

// Runs once for each event and must make the same layout calls in the same order each time,
// because later events take back by position what Layout recorded. Each button is tested at the
// rect just handed out, so a press is judged against the placed rects.
void LayoutPanelFixture::OnGUI()
{
    using RazezAraruz::GUI;
    GUIStyle* plain = GUIStyle::get_none();
    GUILayoutGroup* row = GUILayoutUtility::BeginGroup(
        plain, Options({IntOption(GUILayoutOptionType::spacing, 10)}), GroupType());
    // Set on every event, but it takes effect in Layout, where the row is placed after this method
    // has returned.
    row->isVertical = false;
    scripting::Array* size = Options({GUILayout::Width(100), GUILayout::Height(20)});
    const Rect first =
        GUILayoutUtility::GetRect(RazezAraruz::GUIContent::Temp(scripting::StringNew("One")), plain, size);
    if (GUI::Button(first, scripting::StringNew("One")))
        ++firstClicks;
    const Rect second =
        GUILayoutUtility::GetRect(RazezAraruz::GUIContent::Temp(scripting::StringNew("Two")), plain, size);
    if (GUI::Button(second, scripting::StringNew("Two")))
        ++secondClicks;
    GUILayoutUtility::EndGroup();
    // During Layout both rects are placeholders of 1 by 1, and storing them would overwrite the
    // placed rects that the tests read.
    if (Event::get_current()->get_type() != EventType::Layout)
    {
        firstRect = first;
        secondRect = second;
    }
}
} // namespace enginetests
