// Samples.MenuGallery: the five controls built once in their vertical group, and one line per
// settled value of each.
#include <gtest/gtest.h>

#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UI/Controls/DefaultControlFactory.h"
#include "Managed/RazezAraruz.UI/Controls/UIDropdown.h"
#include "Managed/RazezAraruz.UI/Controls/UIInputField.h"
#include "Managed/RazezAraruz.UI/Controls/UIScrollRect.h"
#include "Managed/RazezAraruz.UI/Controls/UIScrollbar.h"
#include "Managed/RazezAraruz.UI/Controls/UISlider.h"
#include "Managed/RazezAraruz.UI/Controls/UIToggles.h"
#include "Managed/RazezAraruz.UI/Core/Mask.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/Core/UIText.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutElement.h"
#include "Managed/RazezAraruz.UI/Layout/LinearLayoutGroup.h"
#include "Managed/RazezAraruz.UI/Tests/UITestSupport.h"
#include "Managed/Samples/Samples.h"
#include "Managed/Samples/UI/SampleMenuGallery.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Mono/MonoScript.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/LogCapture.h"

namespace
{
inline const bool g_SamplesAdded = enginetests::AddTestAssembly(Samples::kSamplesImageName);

using namespace RazezAraruz::UI;
using Samples::MenuGallery;
using Samples::MenuGalleryRelease;

// Fixture that builds a gallery on a canvas, drives it by pointer input and removes the scripts
// the gallery's controls brought into being.
class MenuGalleryTest : public uitests::UITest
{
protected:
    // Adding components by class leaves a MonoScript for each class used. They are looked up and
    // destroyed here, so that they don't outlast the test. A class without a script is passed
    // over, which lets tests that build no gallery share this teardown.
    void TearDown() override
    {
        // The scripts the engine's AddComponent made for the gallery's classes.
        scripting::ClassRecord* const classes[] = {
            Image::ManagedClass(),         UIText::ManagedClass(),
            Slider::ManagedClass(),        Scrollbar::ManagedClass(),
            Toggle::ManagedClass(),        ScrollRect::ManagedClass(),
            Mask::ManagedClass(),          Dropdown::ManagedClass(),
            InputField::ManagedClass(),    VerticalLayoutGroup::ManagedClass(),
            LayoutElement::ManagedClass(), MenuGalleryRelease::ManagedClass()};
        for (scripting::ClassRecord* klass : classes)
            if (MonoScript* script = FindMonoScriptByClass(klass))
                DestroyObjectImmediately(script, true);
        UITest::TearDown();
    }
    // The rect transform has to be on the group before Build, which returns false without one. A
    // failure is recorded with ADD_FAILURE and answered with null, since gtest's fatal assertions
    // can't be used in a function that returns a value; callers check the pointer themselves.
    MenuGallery* NewGallery()
    {
        RazezAraruz::GameObject* canvas = NewObject("Interface");
        RazezAraruz::GameObject* group = NewObject("Gallery", canvas);
        AddRectTransformTo(group);
        auto* gallery = AddScriptTo<MenuGallery>(group);
        if (gallery == nullptr || !gallery->Build())
        {
            ADD_FAILURE() << "no gallery";
            return nullptr;
        }
        return gallery;
    }
    static std::string NameOf(RazezAraruz::Transform* transform)
    {
        std::string name;
        scripting::StringToUtf8(transform->get_gameObject()->get_name(), name);
        return name;
    }
    // Through an event system: a tap on the slider, then a drag up on the scroll view (each made
    // what the pointer hits, the scroll view last so that it lies on top).
    void TouchAndDrag(MenuGallery* gallery)
    {
        if (NewEventSystem() == nullptr)
            return;
        AimAt(gallery->m_Slider->get_gameObject());
        AimAt(gallery->m_Scroll->get_gameObject());
        // Both controls lie under the same point with the scroll view on top. Hiding it lets the
        // tap at 40, 40 reach the slider; once it is shown again, the press at that same point
        // starts the drag on the scroll view.
        gallery->m_Scroll->get_gameObject()->SetActive(false);
        Tap(40.0f, 40.0f);
        gallery->m_Scroll->get_gameObject()->SetActive(true);
        RunFrame(uitests::kFrameStep);
        // One touch over five frames: pressed at y 40, moved to 80 and then 200, held there for a
        // frame and released. The pointer travels 160 upwards in two steps, so a line logged per
        // moved frame would show up as more than one.
        InputFrame(true, 40.0f, 40.0f);
        InputFrame(true, 40.0f, 80.0f);
        InputFrame(true, 40.0f, 200.0f);
        InputFrame(true, 40.0f, 200.0f);
        InputFrame(false, 40.0f, 200.0f);
    }
    // The release component sits on the control's own object, so the slider and the scroll view
    // each have a separate one.
    static MenuGalleryRelease* ReleaseOn(RazezAraruz::Component* control)
    {
        return control->get_gameObject()->GetComponent<MenuGalleryRelease>();
    }
};

class MenuGalleryWarmUp : public uitests::WarmUpRun<MenuGalleryTest>
{
protected:
    // Goes through the same calls as the tests below, so that whatever they set up on first use
    // exists before the first of them runs.
    void Exercise() override
    {
        LogCapture log;
        if (MenuGallery* gallery = NewGallery())
        {
            RunFrames(2);
            gallery->m_Toggle->set_isOn(false);
            gallery->m_Slider->set_value(0.75f);
            gallery->m_Scroll->set_verticalNormalizedPosition(0.5f);
            RunFrames(1);
            gallery->Released(0);
            gallery->Released(1);
            gallery->m_Dropdown->set_value(2);
            gallery->m_Input->set_text(scripting::StringNew("hello"));
            // Setting the text doesn't end an edit, so the event is raised by hand to reach the
            // input field's log line.
            gallery->m_Input->get_onEndEdit()->Invoke(gallery->m_Input->get_text());
            TouchAndDrag(gallery);
        }
        // Stands outside the condition, so these frames run even when no gallery could be made.
        RunFrames(2);
    }
};
void WarmUpMenuGallery()
{
    MenuGalleryWarmUp warm;
    warm.Run();
}
[[maybe_unused]] const bool g_MenuGalleryWarmUpAdded = enginetests::AddTestWarmUp(&WarmUpMenuGallery);

TEST_F(MenuGalleryTest, TheFiveControlsStandInTheirGroupInOrderOnce)
{
    MenuGallery* gallery = NewGallery();
    ASSERT_NE(gallery, nullptr);
    RazezAraruz::Transform* group = gallery->get_transform();
    ASSERT_NE(gallery->get_gameObject()->GetComponent<VerticalLayoutGroup>(), nullptr);

    // One row per child, in the order the children must have in the group: row i is compared with
    // child i.
    struct Expected
    {
        const char* name;
        float height;
    };
    const Expected expected[] = {
        {controlnames::kToggle, Samples::kGalleryToggleHeight},
        {controlnames::kSlider, Samples::kGallerySliderHeight},
        {controlnames::kScrollView, Samples::kGalleryScrollHeight},
        {controlnames::kDropdown, Samples::kGalleryDropdownHeight},
        {controlnames::kInputField, Samples::kGalleryInputHeight},
    };
    // Fatal on purpose: the loop below asks for children 0 to 4, which exist only if this count
    // holds.
    ASSERT_EQ(group->get_childCount(), 5);
    for (std::int32_t i = 0; i < 5; ++i)
    {
        RazezAraruz::Transform* child = group->GetChild(i);
        EXPECT_EQ(NameOf(child), expected[i].name) << "child " << i;
        LayoutElement* element = child->get_gameObject()->GetComponent<LayoutElement>();
        ASSERT_NE(element, nullptr) << expected[i].name;
        EXPECT_EQ(element->get_preferredHeight(), expected[i].height) << expected[i].name;
    }

    RazezAraruz::RectTransform* content = gallery->m_Scroll->get_content();
    ASSERT_EQ(content->get_childCount(), Samples::kGalleryRows);
    EXPECT_EQ(NameOf(content->GetChild(0)), "Row 1");
    // Names count from 1 and indexes from 0, so the last row, at index 19, is "Row 20".
    EXPECT_EQ(NameOf(content->GetChild(Samples::kGalleryRows - 1)), "Row 20");
    // The content is exactly as tall as its rows together, with nothing added for gaps between
    // them.
    EXPECT_EQ(content->get_sizeDelta().y, Samples::kGalleryRows * Samples::kGalleryRowHeight);
    EXPECT_FALSE(gallery->m_Scroll->get_inertia()) << "a drag leaves the position where it ends";
    EXPECT_FALSE(gallery->m_Scroll->get_horizontal());
    EXPECT_EQ(gallery->m_Dropdown->get_options()->m_Size, 3);
    EXPECT_TRUE(gallery->m_Toggle->get_isOn());

    // Building again still reports success, although it leaves the group as it was.
    EXPECT_TRUE(gallery->Build());
    EXPECT_EQ(group->get_childCount(), 5) << "a second build adds nothing";
}

TEST_F(MenuGalleryTest, EachControlLogsItsSettledValueOnce)
{
    MenuGallery* gallery = NewGallery();
    ASSERT_NE(gallery, nullptr);
    MenuGalleryRelease* sliderRelease = ReleaseOn(gallery->m_Slider);
    MenuGalleryRelease* scrollRelease = ReleaseOn(gallery->m_Scroll);
    ASSERT_TRUE(sliderRelease != nullptr && scrollRelease != nullptr);
    // The layout gets two frames to settle before the capture begins, so values that move during
    // them can't add to the counts.
    RunFrames(2);

    LogCapture log;
    gallery->m_Toggle->set_isOn(false);
    gallery->m_Toggle->set_isOn(false);
    EXPECT_EQ(log.Count("ui: toggle false"), 1u) << "the same state again is no change";

    // Two values within one touch: 0.3 must never be logged, and 0.75 only when the touch ends.
    gallery->m_Slider->set_value(0.3f);
    gallery->m_Slider->set_value(0.75f);
    EXPECT_EQ(log.Count("ui: slider"), 0u) << "nothing while the touch goes on";
    // The slider is given the drag's end first and the pointer's release second, the scroll view
    // the other way round. Each thus meets the event it must ignore before the one it logs on.
    sliderRelease->HandleDragEnd(nullptr);
    EXPECT_EQ(log.Count("ui: slider"), 0u) << "the slider's line comes with the touch's end";
    sliderRelease->HandlePointerUp(nullptr);
    EXPECT_EQ(log.Count("ui: slider 0.75"), 1u);

    gallery->m_Scroll->set_verticalNormalizedPosition(0.5f);
    // A frame passes between moving the content and ending the drag, so the position logged is one
    // that has been through an update.
    RunFrames(1);
    scrollRelease->HandlePointerUp(nullptr);
    EXPECT_EQ(log.Count("ui: scroll"), 0u) << "the scroll view's line comes with the drag's end";
    scrollRelease->HandleDragEnd(nullptr);
    EXPECT_EQ(log.Count("ui: scroll 0.50"), 1u);

    gallery->m_Dropdown->set_value(2);
    EXPECT_EQ(log.Count("ui: dropdown 2"), 1u);
    // The shorter text counts a dropdown line with any value, so together the two checks show that
    // 2 was logged and nothing else.
    EXPECT_EQ(log.Count("ui: dropdown"), 1u);

    gallery->m_Input->set_text(scripting::StringNew("hello"));
    EXPECT_EQ(log.Count("ui: input"), 0u) << "a text set is not the end of an edit";
    gallery->m_Input->get_onEndEdit()->Invoke(gallery->m_Input->get_text());
    EXPECT_EQ(log.Count("ui: input 'hello'"), 1u);
}

TEST_F(MenuGalleryTest, ATouchOnTheSliderAndADragOnTheScrollViewLogOneLineEach)
{
    MenuGallery* gallery = NewGallery();
    ASSERT_NE(gallery, nullptr);
    RunFrames(2);
    LogCapture log;
    TouchAndDrag(gallery);
    // The text stops before the number, so the check holds wherever on the slider the tap landed,
    // yet still catches a second line.
    EXPECT_EQ(log.Count("ui: slider "), 1u) << "the tap's end, once";
    EXPECT_EQ(log.Count("ui: scroll "), 1u) << "the drag's end, once, however many frames it moved";
    // A vertical position of 1 is the top of the content. Dragging upwards brings later rows into
    // view and lowers the value.
    EXPECT_LT(gallery->m_Scroll->get_verticalNormalizedPosition(), 1.0f) << "the drag moved the rows";
}

TEST_F(MenuGalleryTest, WithoutARectTransformNothingIsBuilt)
{
    // This object gets no rect transform, unlike the group NewGallery makes, so Build has to
    // refuse.
    RazezAraruz::GameObject* plain = NewObject("Gallery");
    auto* gallery = AddScriptTo<MenuGallery>(plain);
    ASSERT_NE(gallery, nullptr);
    LogCapture log;
    EXPECT_FALSE(gallery->Build());
    // The refusal comes before any control is made: no child is left behind, and one message tells
    // why.
    EXPECT_EQ(plain->get_transform()->get_childCount(), 0);
    EXPECT_EQ(log.Count("no rect transform"), 1u);
}
} // namespace
