// Dropdown: the open list's items (the chosen one on and selected, explicit navigation between
// neighbours, names), one value event per choice and none for the chosen item again, mirroring on
// either axis, the template errors and a fixed template, the content height, AddOptions and
// ClearOptions, clamped values, the blocker and a cancel closing the list, the fades, and a list
// closed on a disabled dropdown opening again.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.UI/Controls/ControlsTexts.h"
#include "Managed/RazezAraruz.UI/Controls/Tests/ControlsTestSupport.h"
#include "Managed/RazezAraruz.UI/Controls/UIDropdown.h"
#include "Managed/RazezAraruz.UI/Controls/UIToggles.h"
#include "Managed/RazezAraruz.UI/Core/MaskUtilities.h"
#include "Managed/RazezAraruz.UI/Core/UIText.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Mono/MonoScript.h"
#include "ScriptingRuntime/ClassRecord.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/LogCapture.h"

namespace uitests
{
namespace
{
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;
using RazezAraruz::EventSystems::PointerButton;
using RazezAraruz::UI::Dropdown;
using RazezAraruz::UI::DropdownListItem;
using RazezAraruz::UI::DropdownOption;
using RazezAraruz::UI::NavigationMode;
using RazezAraruz::UI::Toggle;
using RazezAraruz::UI::UIText;

// Shared by the listeners of all dropdowns in a test. It is emptied between tests, so a test that
// wants the events of a single step has to clear it itself.
std::vector<int> g_Values;

// Records each value event of its dropdown.
struct DropdownListener : scripting::Object
{
    // The members come from the .members.inc file, which is included three times in this source:
    // here for the declarations, and at the end of the file for the definitions and the
    // registration.
    SCRIPTING_OBJECT(DropdownListener, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Controls/Tests/DropdownListener.members.inc"
};

// ListenTo binds this method by the string "Heard", so a rename has to be made in NewDropdown too,
// where the compiler can't point it out.
inline void DropdownListener::Heard(std::int32_t value)
{
    g_Values.push_back(value);
}

// The canvas: 400 x 300 around its origin, world space so that its rect is the test's.
constexpr float kCanvasHalfWidth = 200.0f;
// With the canvas around the origin, its edges lie at x = -200 and 200 and y = -150 and 150, which
// is what the corner checks of the mirroring test compare with.
constexpr float kCanvasHalfHeight = 150.0f;
// The template: 200 x 150, hanging 2 below the caption's bottom-left corner; its content is 28 high at
// its top, holding a 20-high item in its middle.
constexpr float kListHeight = 150.0f;
constexpr float kItemHeight = 20.0f;
// 28 - 20 leaves 8 of margin around the item, and the opened content keeps it: n options need 20 *
// n + 8.
constexpr float kContentHeight = 28.0f;

// Builds a complete canvas, dropdown and template for each test and reads the dropdown's open
// state through its own members. Tests usually call NewDropdown, alter the scene if they need to,
// then open the list and run frames.
class DropdownTest : public ControlsTest
{
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        g_Values.clear();
    }
    void TearDown() override
    {
        // Swapping with an empty vector gives the memory back, whereas clear() would keep the
        // capacity allocated after the test.
        std::vector<int>().swap(g_Values);
        // The scripts the engine's AddComponent made for the classes the dropdowns used.
        scripting::ClassRecord* const classes[] = {Toggle::ManagedClass(),
                                                   RazezAraruz::UI::Image::ManagedClass(),
                                                   UIText::ManagedClass(),
                                                   DropdownListItem::ManagedClass(),
                                                   RazezAraruz::UI::GraphicRaycaster::ManagedClass(),
                                                   RazezAraruz::UI::Button::ManagedClass()};
        // A class whose script was never made is simply passed over, so a test need not have used
        // each of them.
        for (scripting::ClassRecord* klass : classes)
            if (MonoScript* script = FindMonoScriptByClass(klass))
                DestroyObjectImmediately(script, true);
        ControlsTest::TearDown();
    }
    // A behaviour added as the engine adds one (with its script), so that copies of its object keep
    // their class.
    template <class T>
    static T* AddEngineScript(RazezAraruz::GameObject* gameObject)
    {
        T* behaviour = gameObject->AddComponent<T>();
        // An EXPECT, since gtest's ASSERT macros can't be used in a function that returns a value.
        // The caller may therefore receive null after the failure is reported.
        EXPECT_NE(behaviour, nullptr) << "no " << scripting::ClassGetName(T::ManagedClass());
        return behaviour;
    }

    static RazezAraruz::RectTransform* RectOf(RazezAraruz::GameObject* gameObject)
    {
        return static_cast<RazezAraruz::RectTransform*>(gameObject->get_transform());
    }
    // The five vectors share one type, so a mistaken order compiles: anchors first, then pivot,
    // position and size.
    static void Anchor(RazezAraruz::GameObject* gameObject, Vector2 min, Vector2 max, Vector2 pivot,
                       Vector2 position, Vector2 size)
    {
        RazezAraruz::RectTransform* rect = RectOf(gameObject);
        rect->set_anchorMin(min);
        rect->set_anchorMax(max);
        rect->set_pivot(pivot);
        rect->set_anchoredPosition(position);
        rect->set_sizeDelta(size);
    }

    // The objects of a dropdown that a test may change before Show.
    struct DropdownScene
    {
        // The pointers start as null. NewDropdown can return a partly filled scene after reporting
        // a failure, so the tests check this one before going on.
        Dropdown* dropdown = nullptr;
        RazezAraruz::GameObject* canvas = nullptr;
        RazezAraruz::GameObject* listTemplate = nullptr;
        RazezAraruz::GameObject* content = nullptr;
        RazezAraruz::GameObject* item = nullptr;
        UIText* caption = nullptr;
        UIText* itemLabel = nullptr;
    };

    // A listened dropdown at the position on the canvas with the option texts and value, its template
    // complete unless withToggle is false (the item then has no toggle).
    DropdownScene NewDropdown(std::vector<const char*> texts, std::int32_t value = 0,
                              Vector2 position = Vector2{0, 0}, bool withToggle = true)
    {
        DropdownScene scene;
        // Twice the half sizes: 400 by 300.
        scene.canvas = NewDrawnObject("Canvas", 2.0f * kCanvasHalfWidth, 2.0f * kCanvasHalfHeight);
        auto* canvas = scene.canvas->AddComponent<RazezAraruz::Canvas>();
        EXPECT_NE(canvas, nullptr);
        if (canvas != nullptr)
            canvas->set_renderMode(RazezAraruz::RenderMode::WorldSpace);
        RazezAraruz::GameObject* root = NewPlaced("Dropdown", position, Vector2{160, 30}, scene.canvas);
        // The root carries an image of its own, which the template error test later uses as an
        // item icon that lies outside the item.
        AddScriptTo<RazezAraruz::UI::Image>(root);
        scene.dropdown = AddScriptTo<Dropdown>(root);
        RazezAraruz::GameObject* label = NewPlaced("Label", Vector2{0, 0}, Vector2{160, 30}, root);
        scene.caption = AddScriptTo<UIText>(label);

        scene.listTemplate = NewPlaced("Template", Vector2{0, 0}, Vector2{0, 0}, root);
        // Anchoring to the caption's bottom-left corner with the pivot at the list's own top-left
        // makes the list grow down and to the right. The y position of -2 is the gap between them.
        Anchor(scene.listTemplate, Vector2{0, 0}, Vector2{0, 0}, Vector2{0, 1}, Vector2{0, -2},
               Vector2{200, kListHeight});
        scene.content = NewPlaced("Content", Vector2{0, 0}, Vector2{0, 0}, scene.listTemplate);
        // Stretched from the left to the right edge with no extra width, so the content is as wide
        // as the template, 200. Anchored at the top, it takes its height from the size alone.
        Anchor(scene.content, Vector2{0, 1}, Vector2{1, 1}, Vector2{0.5f, 1}, Vector2{0, 0},
               Vector2{0, kContentHeight});
        scene.item = NewPlaced("Item", Vector2{0, 0}, Vector2{0, 0}, scene.content);
        // Centred vertically in the 28-high content, the 20-high item has (28 - 20) / 2 = 4 free
        // on each side.
        Anchor(scene.item, Vector2{0, 0.5f}, Vector2{1, 0.5f}, Vector2{0.5f, 0.5f}, Vector2{0, 0},
               Vector2{0, kItemHeight});
        // The item's image, toggle and label go through AddEngineScript because the list's items
        // are copies of this object, and a copy must still have its toggle and label.
        AddEngineScript<RazezAraruz::UI::Image>(scene.item);
        if (withToggle)
            AddEngineScript<Toggle>(scene.item);
        RazezAraruz::GameObject* itemLabel =
            NewPlaced("Item Label", Vector2{0, 0}, Vector2{100, 20}, scene.item);
        scene.itemLabel = AddEngineScript<UIText>(itemLabel);
        // Stops before the setters below would work on missing parts. ADD_FAILURE marks the test
        // as failed without leaving it, so the scene still has to be returned.
        if (scene.dropdown == nullptr || scene.caption == nullptr || scene.itemLabel == nullptr)
        {
            ADD_FAILURE() << "the dropdown was not built";
            return scene;
        }
        scene.dropdown->set_listTemplate(RectOf(scene.listTemplate));
        scene.dropdown->set_captionLabel(scene.caption);
        scene.dropdown->set_itemLabel(scene.itemLabel);
        for (const char* text : texts)
            scene.dropdown->get_options()->Add(DropdownOption::New(scripting::StringNew(text)));
        // The index goes straight into the field and the options straight into the list, bypassing
        // the property and its value event. The caption has to be brought up to date by hand,
        // which RefreshShownValue does.
        scene.dropdown->m_SelectedIndex = value;
        scene.dropdown->RefreshShownValue();
        auto* listener =
            static_cast<DropdownListener*>(scripting::ObjectNew(DropdownListener::ManagedClass()));
        // Connected last, so nothing done while building the scene can reach g_Values.
        ListenTo(scene.dropdown->get_onValueChanged(), listener, "Heard");
        return scene;
    }

    // Returns a separate vector of the item pointers, so a test can go on looking at the items
    // after the dropdown has emptied its own list. The pointers are good only as long as the item
    // objects exist.
    static std::vector<DropdownListItem*> Items(Dropdown* dropdown)
    {
        std::vector<DropdownListItem*> items;
        for (std::int32_t i = 0; i < dropdown->m_Items->GetCount(); ++i)
            items.push_back(dropdown->m_Items->GetItem(i));
        return items;
    }
    static std::string NameOf(RazezAraruz::Object* object) { return Utf8(object->get_name()); }
    static float ListAlpha(Dropdown* dropdown)
    {
        // Call it only while a list is open: neither the list nor its group is checked for null.
        return dropdown->m_OpenList->GetComponent<RazezAraruz::CanvasGroup>()->get_alpha();
    }
    // Frames until the dropdown's list is gone: the frames run, or -1.
    int FramesUntilClosed(Dropdown* dropdown)
    {
        // The limit of 120 frames keeps a list that never closes from hanging the test. Callers
        // expect a result above 0, which rules out both running into the limit and a list that
        // vanished without a fade.
        return FramesUntil([&] { return !dropdown->IsListOpen(); }, 120);
    }
};

// One run through a dropdown opened, chosen from, closed and opened again, so the listener's class,
// the item copies and the coroutine's first-use state exist before the first test.
class DropdownWarmUp : public WarmUpRun<DropdownTest>
{
protected:
    // Goes through the paths the tests use without checking results. Steps that need an open list
    // with two items are guarded, so a failure here leaves the reporting to the tests.
    void Exercise() override
    {
        NewEventSystem();
        DropdownScene scene = NewDropdown({"A", "B"});
        if (scene.dropdown == nullptr)
            return;
        scene.dropdown->Show();
        if (scene.dropdown->IsListOpen() && scene.dropdown->m_Items->GetCount() == 2)
            scene.dropdown->m_Items->GetItem(1)->m_Toggle->HandlePointerClick(
                Pointer(nullptr, PointerButton::Left));
        // These frames let the fade of the list just chosen from run, since a list that is still
        // closing is not opened again by the submit that follows.
        RunFrames(20, kFrameStep);
        scene.dropdown->HandleSubmit(nullptr);
        scene.dropdown->HandleCancel(nullptr);
        RunFrames(20, kFrameStep);
        auto* texts = scripting::List<scripting::String*>::New();
        texts->Add(scripting::StringNew("C"));
        scene.dropdown->AddOptionTexts(texts);
        RazezAraruz::Sprite* sprite = NewSprite(RazezAraruz::Vector4{0, 0, 0, 0});
        auto* images = scripting::List<RazezAraruz::Sprite*>::New();
        images->Add(sprite);
        auto* icon = AddScriptTo<RazezAraruz::UI::Image>(NewPlaced("Icon", Vector2{0, 0}));
        scene.dropdown->set_captionIcon(icon);
        scene.dropdown->AddOptionImages(images);
        // By now the options are A, B, C and the image, so index 3 is the image-only one and the
        // caption icon gets used.
        scene.dropdown->set_value(3);
        // The options are cleared before the sprite is destroyed, so none of them still refers to
        // it.
        scene.dropdown->ClearOptions();
        DestroySprite(sprite);
        // Catches the error that the Show below logs for the missing template, which is expected
        // here.
        LogCapture quiet;
        scene.dropdown->set_listTemplate(nullptr);
        // Resets what the earlier openings recorded about the template, so that Show checks it
        // again and takes the error path.
        scene.dropdown->m_TemplateValid = false;
        scene.dropdown->Show();
    }
};

void RunDropdownWarmUp()
{
    DropdownWarmUp warm;
    warm.Run();
}
// The variable exists for the call in its initializer, which registers the warm-up while globals
// are set up, before any test runs. Nothing reads the value, hence maybe_unused.
[[maybe_unused]] const bool g_DropdownWarmUpAdded = enginetests::AddTestWarmUp(&RunDropdownWarmUp);

TEST_F(DropdownTest, ThreeOptionsWithValueOneOpenWithTheSecondOnAndExplicitNavigation)
{
    RazezAraruz::EventSystems::EventSystem* system = NewEventSystem();
    ASSERT_NE(system, nullptr);
    // Value 1 is the second option, so Green is expected in the caption, as the item that is on,
    // and as the event system's selection once the list is open.
    DropdownScene scene = NewDropdown({"Red", "Green", "Blue"}, 1);
    ASSERT_NE(scene.dropdown, nullptr);
    EXPECT_EQ(Utf8(scene.caption->get_text()), "Green");
    scene.dropdown->HandlePointerClick(Pointer(system, PointerButton::Left));
    ASSERT_TRUE(scene.dropdown->IsListOpen());
    EXPECT_EQ(NameOf(scene.dropdown->m_OpenList), RazezAraruz::UI::kDropdownListName);
    EXPECT_FALSE(scene.listTemplate->get_activeSelf()) << "the template is put away again";

    const std::vector<DropdownListItem*> items = Items(scene.dropdown);
    ASSERT_EQ(items.size(), 3u);
    const char* const names[] = {"Option 0 - Red", "Option 1 - Green", "Option 2 - Blue"};
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(NameOf(items[i]->get_gameObject()), names[i]);
        // The prefix "Option 0 - " is 11 characters long, so the rest of the name is the option's
        // text. This holds only while the index has a single digit.
        EXPECT_EQ(Utf8(items[i]->m_Label->get_text()), std::string(names[i]).substr(11));
        EXPECT_EQ(items[i]->m_Toggle->get_isOn(), i == 1);
        EXPECT_TRUE(items[i]->get_gameObject()->get_activeSelf());
        EXPECT_TRUE(items[i]->get_transform()->IsChildOf(scene.dropdown->m_OpenList->get_transform()));
        EXPECT_EQ(items[i]->m_Toggle->get_navigation().get_mode(), NavigationMode::Explicit);
    }
    // Opening moves the selection to the chosen item, so keyboard or gamepad navigation starts
    // from there.
    EXPECT_EQ(system->get_currentSelectedGameObject(), items[1]->get_gameObject());
    items[2]->HandlePointerEnter(Pointer(system, PointerButton::Left));
    EXPECT_EQ(system->get_currentSelectedGameObject(), items[2]->get_gameObject()) << "entering selects";

    struct Link
    {
        const char* what;
        RazezAraruz::UI::Selectable* actual;
        RazezAraruz::UI::Selectable* expected;
    };
    const RazezAraruz::UI::Navigation n0 = items[0]->m_Toggle->get_navigation();
    const RazezAraruz::UI::Navigation n1 = items[1]->m_Toggle->get_navigation();
    const RazezAraruz::UI::Navigation n2 = items[2]->m_Toggle->get_navigation();
    // Down and right lead to the next item, up and left to the previous one. At the two ends the
    // outward links stay as the template's toggle had them, which is null here, so navigation does
    // not wrap around.
    const Link links[] = {
        {"0 down", n0.get_selectOnDown(), items[1]->m_Toggle},
        {"0 right", n0.get_selectOnRight(), items[1]->m_Toggle},
        {"0 up (the template's)", n0.get_selectOnUp(), nullptr},
        {"0 left (the template's)", n0.get_selectOnLeft(), nullptr},
        {"1 up", n1.get_selectOnUp(), items[0]->m_Toggle},
        {"1 left", n1.get_selectOnLeft(), items[0]->m_Toggle},
        {"1 down", n1.get_selectOnDown(), items[2]->m_Toggle},
        {"1 right", n1.get_selectOnRight(), items[2]->m_Toggle},
        {"2 up", n2.get_selectOnUp(), items[1]->m_Toggle},
        {"2 left", n2.get_selectOnLeft(), items[1]->m_Toggle},
        {"2 down (the template's)", n2.get_selectOnDown(), nullptr},
        {"2 right (the template's)", n2.get_selectOnRight(), nullptr},
    };
    for (const Link& link : links)
        EXPECT_EQ(link.actual, link.expected) << link.what;

    // The first option is at the top of the content, each next one an item height lower.
    for (std::size_t i = 1; i < items.size(); ++i)
        EXPECT_FLOAT_EQ(items[i - 1]->m_Rect->get_anchoredPosition().y -
                            items[i]->m_Rect->get_anchoredPosition().y,
                        kItemHeight);
}

TEST_F(DropdownTest, EachChoiceRaisesOneEventAndTheChosenItemAgainRaisesNone)
{
    NewEventSystem();
    DropdownScene scene = NewDropdown({"A", "B", "C"}, 0);
    ASSERT_NE(scene.dropdown, nullptr);
    struct Case
    {
        int item;
        int expectedValue;
        std::vector<int> expectedEvents;
        const char* caption;
    };
    // The rows run in order on one dropdown, and each relies on the value the row before left: the
    // second choice of item 2 raises nothing only because the first has already stored 2.
    const Case cases[] = {{2, 2, {2}, "C"}, {2, 2, {}, "C"}, {0, 0, {0}, "A"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("item " + std::to_string(c.item));
        // Cleared for each row, so expectedEvents holds that row's events alone.
        g_Values.clear();
        scene.dropdown->Show();
        ASSERT_TRUE(scene.dropdown->IsListOpen());
        const std::vector<DropdownListItem*> items = Items(scene.dropdown);
        ASSERT_EQ(items.size(), 3u);
        // In the second row this clicks a toggle that is already on. A plain toggle would go off,
        // yet the chosen item must still read as on afterwards.
        items[c.item]->m_Toggle->HandlePointerClick(Pointer(nullptr, PointerButton::Left));
        EXPECT_EQ(scene.dropdown->get_value(), c.expectedValue);
        EXPECT_EQ(g_Values, c.expectedEvents);
        EXPECT_EQ(Utf8(scene.caption->get_text()), c.caption);
        EXPECT_TRUE(items[c.item]->m_Toggle->get_isOn()) << "the chosen item shows on while it fades";
        // The blocker goes at once, while the list itself stays for its fade, so the rest of the
        // canvas is free again immediately.
        EXPECT_EQ(scene.dropdown->m_Blocker, nullptr);
        // Running until the list is gone also matters to the next row: Show does nothing while an
        // old list is still fading.
        EXPECT_GT(FramesUntilClosed(scene.dropdown), 0) << "the list goes after its fade";
    }
}

// With the caption centred on the position, "below" puts its bottom at -120 - 15 = -135, and 2 +
// 68 more reaches -205, past -150. At x = 100 the list would span 20 to 220, past 200. Mirrored,
// it ends at the caption's right edge, 180, and fits.
TEST_F(DropdownTest, AListLeavingTheCanvasIsMirroredOnThatAxis)
{
    struct Case
    {
        const char* name;
        Vector2 position;
        bool mirroredX;
        bool mirroredY;
    };
    // The caption is 160 x 30 at the position; the list hangs from its bottom-left corner, 200 wide
    // and 68 high for three options.
    const Case cases[] = {{"inside", Vector2{0, 0}, false, false},
                          {"below", Vector2{0, -120}, false, true},
                          {"past the right edge", Vector2{100, 0}, true, false},
                          {"both", Vector2{100, -120}, true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DropdownScene scene = NewDropdown({"A", "B", "C"}, 0, c.position);
        ASSERT_NE(scene.dropdown, nullptr);
        scene.dropdown->Show();
        ASSERT_TRUE(scene.dropdown->IsListOpen());
        RazezAraruz::RectTransform* list = RectOf(scene.dropdown->m_OpenList);
        // A mirrored axis has both its pivot and its anchor turned over. On x both go from 0 to 1,
        // so the right edges meet; on y the pivot goes to 0 and the anchor to 1, so the list
        // stands on top of the caption.
        EXPECT_EQ(list->get_pivot().x, c.mirroredX ? 1.0f : 0.0f);
        EXPECT_EQ(list->get_pivot().y, c.mirroredY ? 0.0f : 1.0f);
        EXPECT_EQ(list->get_anchorMin().x, c.mirroredX ? 1.0f : 0.0f);
        EXPECT_EQ(list->get_anchorMin().y, c.mirroredY ? 1.0f : 0.0f);
        scripting::Array* corners = RazezAraruz::UI::NewCorners();
        // World corners can be compared with the canvas's half sizes directly because the canvas
        // is in world space around the origin.
        list->GetWorldCorners(corners);
        const Vector3* world = scripting::ArrayData<Vector3>(corners);
        for (int corner = 0; corner < 4; ++corner)
        {
            EXPECT_GE(world[corner].x, -kCanvasHalfWidth) << "corner " << corner;
            EXPECT_LE(world[corner].x, kCanvasHalfWidth) << "corner " << corner;
            EXPECT_GE(world[corner].y, -kCanvasHalfHeight) << "corner " << corner;
            EXPECT_LE(world[corner].y, kCanvasHalfHeight) << "corner " << corner;
        }
        // Takes the dropdown, the list and the blocker with it, since they sit under the canvas.
        // The next row then starts with a scene of its own.
        RazezAraruz::Object::DestroyImmediate(scene.canvas);
    }
}

TEST_F(DropdownTest, EveryTemplateProblemLogsItsErrorAndOpensNothing)
{
    struct Case
    {
        const char* name;
        // Breaks one thing in a scene that was complete, so the error that follows can be put down
        // to that change.
        std::function<void(DropdownScene&)> spoil;
        const char* error;
        // False only for the row without a template, where there is no object whose name the
        // message could give.
        bool namesTemplate;
    };
    const Case cases[] = {
        {"no template", [](DropdownScene& p) { p.dropdown->set_listTemplate(nullptr); },
         RazezAraruz::UI::kDropdownNoTemplateError, false},
        {"no toggle",
         [](DropdownScene& p) { RazezAraruz::Object::DestroyImmediate(p.item->GetComponent<Toggle>()); },
         RazezAraruz::UI::kDropdownNoItemError, true},
        {"toggle on the template",
         [&](DropdownScene& p)
         {
             // Moves the toggle from the item to the template's root. A toggle there must not pass
             // for an item, so the error is the same as with no toggle at all.
             RazezAraruz::Object::DestroyImmediate(p.item->GetComponent<Toggle>());
             AddEngineScript<Toggle>(p.listTemplate);
         },
         RazezAraruz::UI::kDropdownNoItemError, true},
        {"item label elsewhere", [](DropdownScene& p) { p.dropdown->set_itemLabel(p.caption); },
         RazezAraruz::UI::kDropdownItemLabelError, true},
        {"item icon elsewhere",
         [](DropdownScene& p)
         { p.dropdown->set_itemIcon(p.dropdown->GetComponent<RazezAraruz::UI::Image>()); },
         RazezAraruz::UI::kDropdownItemIconError, true},
        {"item under a plain transform",
         [&](DropdownScene& p)
         {
             // NewObject gives the holder a plain transform, so the item's parent is no longer a
             // RectTransform, although the item and its toggle are intact.
             RazezAraruz::GameObject* holder = NewObject("Holder", p.listTemplate);
             p.item->get_transform()->SetParent(holder->get_transform(), false);
         },
         RazezAraruz::UI::kDropdownItemParentError, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DropdownScene scene = NewDropdown({"A", "B"});
        ASSERT_NE(scene.dropdown, nullptr);
        c.spoil(scene);
        // The second attempt shows that a failed check is not remembered as passed, nor silenced
        // after its first report.
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            // A new capture for each attempt, so the expected count is 1 both times instead of
            // adding up.
            LogCapture log;
            scene.dropdown->Show();
            EXPECT_EQ(log.Count(c.error), 1u) << "each attempt reports again";
            EXPECT_FALSE(scene.dropdown->IsListOpen());
            EXPECT_EQ(scene.dropdown->m_Blocker, nullptr);
            if (!c.namesTemplate)
                continue;
            EXPECT_EQ(log.Count("(Template)"), 1u);
            EXPECT_FALSE(scene.listTemplate->get_activeSelf()) << "a rejected template is put away";
        }
        RazezAraruz::Object::DestroyImmediate(scene.canvas);
    }
}

TEST_F(DropdownTest, AFixedTemplateOpensOnTheNextShow)
{
    // The last argument leaves the toggle off the item, which makes the first Show fail and the
    // second succeed once the toggle is added.
    DropdownScene scene = NewDropdown({"A", "B"}, 0, Vector2{0, 0}, false);
    ASSERT_NE(scene.dropdown, nullptr);
    {
        // The block ends this capture before the next one begins, so the second starts without the
        // expected error in it.
        LogCapture log;
        scene.dropdown->Show();
        EXPECT_EQ(log.Count(RazezAraruz::UI::kDropdownNoItemError), 1u);
    }
    EXPECT_FALSE(scene.dropdown->IsListOpen());
    AddEngineScript<Toggle>(scene.item);
    LogCapture log;
    scene.dropdown->Show();
    EXPECT_TRUE(scene.dropdown->IsListOpen());
    EXPECT_EQ(Items(scene.dropdown).size(), 2u);
    EXPECT_EQ(log.entries().size(), 0u);
    // The template was fitted once with the list's own canvas, raycaster and group.
    auto* canvas = scene.listTemplate->GetComponent<RazezAraruz::Canvas>();
    ASSERT_NE(canvas, nullptr);
    // The sorting order below has an effect on a nested canvas only while it overrides its
    // parent's sorting.
    EXPECT_TRUE(canvas->get_overrideSorting());
    EXPECT_EQ(canvas->get_sortingOrder(), RazezAraruz::UI::kDropdownListSortingOrder);
    EXPECT_NE(scene.listTemplate->GetComponent<RazezAraruz::UI::GraphicRaycaster>(), nullptr);
    EXPECT_NE(scene.listTemplate->GetComponent<RazezAraruz::CanvasGroup>(), nullptr);
}

TEST_F(DropdownTest, TheContentFitsItsItemsAndATallerListShrinksToIt)
{
    // The item sits 4 above the content's bottom and 4 below its top (a 28-high content around a
    // 20-high item), so the content is 20 per option plus 8.
    struct Case
    {
        int options;
        float contentHeight;
        float listHeight;
    };
    // Three options need 3 * 20 + 8 = 68, less than the template's 150, so the list shrinks to 68.
    // Ten need 208, so the list stays at 150 and the content is taller than it.
    const Case cases[] = {{3, 68.0f, 68.0f}, {10, 208.0f, kListHeight}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.options) + " options");
        std::vector<std::string> texts;
        std::vector<const char*> pointers;
        for (int i = 0; i < c.options; ++i)
            texts.push_back("Option text " + std::to_string(i));
        // The pointers are taken in a second loop, after the last string is in place. Growing the
        // vector moves its strings, and a short string keeps its characters inside itself, so a
        // pointer taken earlier could dangle.
        for (const std::string& text : texts)
            pointers.push_back(text.c_str());
        DropdownScene scene = NewDropdown(pointers);
        ASSERT_NE(scene.dropdown, nullptr);
        scene.dropdown->Show();
        ASSERT_TRUE(scene.dropdown->IsListOpen());
        const std::vector<DropdownListItem*> items = Items(scene.dropdown);
        ASSERT_EQ(items.size(), std::size_t(c.options));
        // Reached through an item because the open list has its own copy of the content;
        // scene.content is still the template's.
        RazezAraruz::RectTransform* content =
            static_cast<RazezAraruz::RectTransform*>(items[0]->m_Rect->get_parent());
        EXPECT_FLOAT_EQ(content->get_rect().get_height(), c.contentHeight);
        EXPECT_FLOAT_EQ(RectOf(scene.dropdown->m_OpenList)->get_rect().get_height(), c.listHeight);
        for (DropdownListItem* item : items)
        {
            // Each item keeps its horizontal anchors: as wide as the content.
            EXPECT_FLOAT_EQ(item->m_Rect->get_rect().get_height(), kItemHeight);
            EXPECT_FLOAT_EQ(item->m_Rect->get_rect().get_width(), content->get_rect().get_width());
            // The template's item is anchored at the middle of the content, 0.5. The copies are
            // anchored to the bottom, so their positions do not depend on the content's height.
            EXPECT_EQ(item->m_Rect->get_anchorMin().y, 0.0f);
            EXPECT_EQ(item->m_Rect->get_anchorMax().y, 0.0f);
        }
        EXPECT_FLOAT_EQ(content->get_rect().get_width(), 200.0f);
        RazezAraruz::Object::DestroyImmediate(scene.canvas);
    }
}

TEST_F(DropdownTest, AddOptionsAndClearOptionsRefreshTheCaption)
{
    DropdownScene scene = NewDropdown({});
    ASSERT_NE(scene.dropdown, nullptr);
    EXPECT_EQ(Utf8(scene.caption->get_text()), "");
    auto* texts = scripting::List<scripting::String*>::New();
    texts->Add(scripting::StringNew("One"));
    texts->Add(scripting::StringNew("Two"));
    scene.dropdown->AddOptionTexts(texts);
    ASSERT_EQ(scene.dropdown->get_options()->GetCount(), 2);
    EXPECT_EQ(Utf8(scene.dropdown->get_options()->GetItem(1)->get_text()), "Two");
    EXPECT_EQ(scene.dropdown->get_options()->GetItem(1)->get_image(), nullptr);
    // The stored value is still 0, so the first text added shows in the caption without a choice
    // being made.
    EXPECT_EQ(Utf8(scene.caption->get_text()), "One");

    RazezAraruz::Sprite* sprite = NewSprite(RazezAraruz::Vector4{0, 0, 0, 0});
    RazezAraruz::GameObject* iconObject = NewPlaced("Icon", Vector2{0, 0}, Vector2{20, 20});
    auto* icon = AddScriptTo<RazezAraruz::UI::Image>(iconObject);
    ASSERT_NE(icon, nullptr);
    scene.dropdown->ClearOptions();
    EXPECT_EQ(scene.dropdown->get_options()->GetCount(), 0);
    EXPECT_EQ(Utf8(scene.caption->get_text()), "");
    scene.dropdown->set_captionIcon(icon);
    auto* images = scripting::List<RazezAraruz::Sprite*>::New();
    images->Add(sprite);
    // Adds an option that has an image and no text. It becomes option 0, the selected one, so the
    // icon takes its sprite and is enabled.
    scene.dropdown->AddOptionImages(images);
    EXPECT_EQ(icon->get_sprite(), sprite);
    EXPECT_TRUE(icon->get_enabled());
    EXPECT_EQ(Utf8(scene.caption->get_text()), "") << "an image-only option has no text";
    scene.dropdown->ClearOptions();
    // With no option left to show, the icon loses its sprite and is switched off, so no blank
    // image is drawn in its place.
    EXPECT_EQ(icon->get_sprite(), nullptr);
    EXPECT_FALSE(icon->get_enabled());
    EXPECT_TRUE(g_Values.empty()) << "changing the options raises no value event";
    // Destroyed last, when neither an option nor the icon uses it any longer.
    DestroySprite(sprite);
}

TEST_F(DropdownTest, ValuesAreClampedToTheOptionsAndTheSameValueRaisesNothing)
{
    DropdownScene scene = NewDropdown({"A", "B", "C", "D", "E"}, 2);
    ASSERT_NE(scene.dropdown, nullptr);
    struct Case
    {
        std::int32_t written;
        std::int32_t stored;
        std::vector<int> events;
    };
    // The events add up over the rows, since g_Values is not cleared in between. From 2, writing
    // -3 stores 0, and 9 stores 4, the last index of five. Writing 4 again leaves the event list
    // at 0, 4.
    const Case cases[] = {{-3, 0, {0}}, {9, 4, {0, 4}}, {4, 4, {0, 4}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.written);
        scene.dropdown->set_value(c.written);
        EXPECT_EQ(scene.dropdown->get_value(), c.stored);
        EXPECT_EQ(g_Values, c.events);
    }
    EXPECT_EQ(Utf8(scene.caption->get_text()), "E");
    // Clearing the options leaves the stored value at 4, and the write of 1 after it neither
    // changes that nor raises an event.
    scene.dropdown->ClearOptions();
    scene.dropdown->set_value(1);
    EXPECT_EQ(scene.dropdown->get_value(), 4) << "no options: the write is ignored";
    EXPECT_EQ(g_Values, (std::vector<int>{0, 4}));
}

TEST_F(DropdownTest, ATapOnTheBlockerClosesTheListAndKeepsTheValue)
{
    DropdownScene scene = NewDropdown({"A", "B", "C"}, 1);
    ASSERT_NE(scene.dropdown, nullptr);
    scene.dropdown->Show();
    ASSERT_TRUE(scene.dropdown->IsListOpen());
    // Kept in a local because the dropdown drops its own pointer when the blocker is tapped, and
    // the object's fate is checked further down.
    RazezAraruz::GameObject* blocker = scene.dropdown->m_Blocker;
    ASSERT_NE(blocker, nullptr);
    EXPECT_EQ(NameOf(blocker), RazezAraruz::UI::kDropdownBlockerName);
    EXPECT_EQ(blocker->get_transform()->get_parent(), scene.canvas->get_transform());
    RazezAraruz::RectTransform* rect = RectOf(blocker);
    EXPECT_EQ(rect->get_anchorMin().x, 0.0f);
    EXPECT_EQ(rect->get_anchorMin().y, 0.0f);
    EXPECT_EQ(rect->get_anchorMax().x, 1.0f);
    EXPECT_EQ(rect->get_anchorMax().y, 1.0f);
    // Anchors from 0 to 1 stretch the blocker over its parent, the canvas, so it is 400 wide and
    // catches a tap anywhere outside the list.
    EXPECT_FLOAT_EQ(rect->get_rect().get_width(), 2.0f * kCanvasHalfWidth);
    auto* canvas = blocker->GetComponent<RazezAraruz::Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_TRUE(canvas->get_overrideSorting());
    // One below the list's order: the list's items get their taps first, and the blocker takes the
    // ones that miss them.
    EXPECT_EQ(canvas->get_sortingOrder(), RazezAraruz::UI::kDropdownListSortingOrder - 1);
    auto* image = blocker->GetComponent<RazezAraruz::UI::Image>();
    ASSERT_NE(image, nullptr);
    // Fully transparent, so the blocker takes taps without being seen.
    EXPECT_EQ(image->get_color().a, 0.0f);
    EXPECT_NE(image->get_canvasRenderer(), nullptr) << "without one the blocker is never hit";
    auto* button = blocker->GetComponent<RazezAraruz::UI::Button>();
    ASSERT_NE(button, nullptr);

    button->HandlePointerClick(Pointer(nullptr, PointerButton::Left));
    EXPECT_EQ(scene.dropdown->m_Blocker, nullptr);
    EXPECT_EQ(scene.dropdown->get_value(), 1);
    EXPECT_TRUE(g_Values.empty());
    EXPECT_GT(FramesUntilClosed(scene.dropdown), 0);
    // The pointer itself is still non-null. The conversion to bool is what tells whether the
    // engine object behind it has been destroyed.
    EXPECT_FALSE(RazezAraruz::Object::op_Implicit(blocker));
    EXPECT_EQ(scene.content->get_transform()->get_parent(), scene.listTemplate->get_transform())
        << "the template stays";
}

TEST_F(DropdownTest, TheListFadesInAndOutAndACancelOnAnItemClosesIt)
{
    DropdownScene scene = NewDropdown({"A", "B"});
    ASSERT_NE(scene.dropdown, nullptr);
    RunFrame(kFrameStep);
    scene.dropdown->HandleSubmit(nullptr);
    ASSERT_TRUE(scene.dropdown->IsListOpen());
    RazezAraruz::GameObject* list = scene.dropdown->m_OpenList;
    EXPECT_LT(ListAlpha(scene.dropdown), 1.0f);
    // A result above 0 means that full alpha came after at least one frame and within 60, so the
    // list neither appears at once nor stays half faded.
    EXPECT_GT(FramesUntil([&] { return ListAlpha(scene.dropdown) == 1.0f; }, 60), 0);
    scene.dropdown->HandleSubmit(nullptr);
    EXPECT_EQ(scene.dropdown->m_OpenList, list) << "an open list is not opened again";

    // The cancel goes to an item, not to the dropdown, as it does when the selection is inside the
    // list; the item has to pass it on.
    Items(scene.dropdown)[0]->HandleCancel(nullptr);
    EXPECT_TRUE(scene.dropdown->IsListOpen()) << "closing waits for the fade";
    scene.dropdown->Show();
    EXPECT_EQ(scene.dropdown->m_OpenList, list) << "a closing list is not opened again";
    const int frames = FramesUntilClosed(scene.dropdown);
    EXPECT_GT(frames, 1);
    // One more frame, because the dropdown may let go of the list before the object's delayed
    // destruction has been carried out.
    RunFrame(kFrameStep);
    EXPECT_FALSE(RazezAraruz::Object::op_Implicit(list));
}

TEST_F(DropdownTest, AListClosedOnADisabledDropdownGoesAndTheDropdownOpensAgain)
{
    DropdownScene scene = NewDropdown({"A", "B"});
    ASSERT_NE(scene.dropdown, nullptr);
    scene.dropdown->Show();
    ASSERT_TRUE(scene.dropdown->IsListOpen());
    RazezAraruz::GameObject* list = scene.dropdown->m_OpenList;
    scene.dropdown->set_enabled(false);
    // On a disabled dropdown closing does not wait for a fade: the open state and the items are
    // gone when Hide returns, and only the list object lasts until the end of the frame.
    scene.dropdown->Hide();
    EXPECT_FALSE(scene.dropdown->IsListOpen());
    EXPECT_TRUE(scene.dropdown->m_Items->GetCount() == 0);
    RunFrame(kFrameStep);
    EXPECT_FALSE(RazezAraruz::Object::op_Implicit(list)) << "destroyed at the frame's end";
    scene.dropdown->set_enabled(true);
    scene.dropdown->Show();
    // Opening again shows that closing this way left no state behind that would make Show take the
    // old list for one still open.
    EXPECT_TRUE(scene.dropdown->IsListOpen());
    EXPECT_EQ(Items(scene.dropdown).size(), 2u);
}
TEST_F(DropdownTest, ASecondCloseDuringTheFadeLeavesALaterListOpen)
{
    DropdownScene scene = NewDropdown({"A", "B"});
    ASSERT_NE(scene.dropdown, nullptr);
    scene.dropdown->Show();
    ASSERT_TRUE(scene.dropdown->IsListOpen());
    scene.dropdown->Hide();
    // A second close 0.1 s later: its wait ends 0.1 s after the first one's.
    RunFrames(6, kFrameStep);
    // The first close must still be fading here, otherwise the cancel below would not be a second
    // close.
    ASSERT_TRUE(scene.dropdown->IsListOpen());
    scene.dropdown->HandleCancel(nullptr);
    ASSERT_GT(FramesUntilClosed(scene.dropdown), 0);
    // Opened as soon as the first close has finished, while the second one's wait may still be
    // running. When that wait ends, it must not take the new list with it.
    scene.dropdown->Show();
    ASSERT_TRUE(scene.dropdown->IsListOpen());
    RazezAraruz::GameObject* reopened = scene.dropdown->m_OpenList;
    // Six frames are 0.1 s, so thirty are half a second, well past the moment when the second wait
    // runs out.
    RunFrames(30, kFrameStep);
    EXPECT_EQ(scene.dropdown->m_OpenList, reopened);
    EXPECT_TRUE(RazezAraruz::Object::op_Implicit(reopened));
    EXPECT_EQ(Items(scene.dropdown).size(), 2u);
}
TEST_F(DropdownTest, WithoutACanvasAboveShowOpensNothingAndReportsNothing)
{
    DropdownScene scene = NewDropdown({"A", "B"});
    ASSERT_NE(scene.dropdown, nullptr);
    // Removes just the canvas component. The object and the dropdown under it stay, so Show finds
    // no canvas among its parents.
    RazezAraruz::Object::DestroyImmediate(scene.canvas->GetComponent<RazezAraruz::Canvas>());
    LogCapture log;
    scene.dropdown->Show();
    EXPECT_FALSE(scene.dropdown->IsListOpen());
    EXPECT_EQ(scene.dropdown->m_Blocker, nullptr);
    EXPECT_EQ(log.entries().size(), 0u);
    // The template is put away even though no list came of it; left active, it would show on
    // screen as a stray list.
    EXPECT_FALSE(scene.listTemplate->get_activeSelf());
}

TEST_F(DropdownTest, ACopyOfADropdownKeepsItsOptionsAndValue)
{
    DropdownScene scene = NewDropdown({"Low", "High"}, 1);
    ASSERT_NE(scene.dropdown, nullptr);
    // Copying through the component copies its whole object, label and template included, and
    // returns the copy's dropdown.
    auto* copy = RazezAraruz::Object::Instantiate<Dropdown>(scene.dropdown);
    ASSERT_NE(copy, nullptr);
    Track(copy->get_gameObject());
    ASSERT_EQ(copy->get_options()->GetCount(), 2);
    EXPECT_NE(copy->get_options(), scene.dropdown->get_options()) << "the copy has a list of its own";
    EXPECT_EQ(Utf8(copy->get_options()->GetItem(0)->get_text()), "Low");
    EXPECT_EQ(Utf8(copy->get_options()->GetItem(1)->get_text()), "High");
    EXPECT_EQ(copy->get_value(), 1);
}

} // namespace
} // namespace uitests

using uitests::DropdownListener;

namespace uitests
{
namespace
{
// What a scene stores of a dropdown and its options: the serialized fields of each class in
// declaration order (public, or private with SerializeField, and not marked not-serialized), and the
// managed names the option records are found under.
TEST_F(DropdownTest, TheStoredFieldsAndTheOptionClassesKeepTheirNamesAndOrder)
{
    scripting::ClassRecord* serializeField = scripting::ClassFromName(
        scripting::ImageFind(RazezAraruz::kCoreModuleFileName), "RazezAraruz", "SerializeField");
    ASSERT_NE(serializeField, nullptr);
    // Applies the rule to the registered field records and keeps their order, so the result can be
    // compared with a plain list of names.
    const auto storedFields = [&](scripting::ClassRecord* klass)
    {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < scripting::ClassGetFieldCount(klass); ++i)
        {
            scripting::FieldRecord* field = scripting::ClassGetField(klass, i);
            const std::uint16_t flags = scripting::FieldGetFlags(field);
            // Compares with the whole constant instead of testing for non-zero, since another
            // access level may share some of its bits.
            bool marked = (flags & scripting::kFieldPublic) == scripting::kFieldPublic;
            for (scripting::ClassRecord* attribute : field->m_Attributes)
                marked = marked || attribute == serializeField;
            // The not-serialized flag wins over both a public field and the attribute.
            if (marked && (flags & scripting::kFieldNotSerialized) == 0)
                names.emplace_back(scripting::FieldGetName(field));
        }
        return names;
    };
    scripting::ClassRecord* option = scripting::ClassFromName(scripting::ImageFind(RazezAraruz::kUIFileName),
                                                              "RazezAraruz.UI", "DropdownOption");
    scripting::ClassRecord* optionList = scripting::ClassFromName(
        scripting::ImageFind(RazezAraruz::kUIFileName), "RazezAraruz.UI", "DropdownOptionList");
    // Looking the class up by name and comparing it with the C++ type's own record catches a
    // rename that the C++ code alone would not notice.
    ASSERT_EQ(option, DropdownOption::ManagedClass());
    ASSERT_EQ(optionList, RazezAraruz::UI::DropdownOptionList::ManagedClass());
    const struct
    {
        scripting::ClassRecord* klass;
        std::vector<std::string> fields;
    } cases[] = {
        {Dropdown::ManagedClass(),
         {"m_ListTemplate", "m_CaptionLabel", "m_CaptionIcon", "m_ItemLabel", "m_ItemIcon", "m_SelectedIndex",
          "m_OptionList", "m_OnValueChanged"}},
        {option, {"m_Text", "m_Image"}},
        {optionList, {"m_Options"}},
    };
    // The vectors are compared as a whole, so a renamed, missing, additional or reordered field
    // fails. Runtime state such as the open list, its items and the blocker must stay out of the
    // stored fields.
    for (const auto& c : cases)
        EXPECT_EQ(storedFields(c.klass), c.fields) << scripting::ClassGetName(c.klass);
}

// The second inclusion, which supplies the definitions. It needs the class above it and has to be
// in a scope where the unqualified name DropdownListener can be found.
#define SCRIPTING_MEMBERS_DEFINE DropdownListener
#include "Managed/RazezAraruz.UI/Controls/Tests/DropdownListener.members.inc"
} // namespace
} // namespace uitests

// Registered outside the namespaces, which is why the class is brought in by a using declaration
// above and the body opens uitests for the third inclusion. NewDropdown relies on this
// registration when it creates a listener through ManagedClass.
SCRIPTING_CLASS(DropdownListener, "ControlsFixture", "DropdownListener", enginetests::kExportTestAssembly)
{
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Controls/Tests/DropdownListener.members.inc"
}
