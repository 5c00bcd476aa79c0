/*
 * Builds the scene that the package dropdown's tests run on and gives them readers for what the
 * dropdown shows. NewDropdown fills the options, writes the value and refreshes the caption before
 * it connects the listener, so building a scene records no events. The listener writes to one list
 * shared by the whole program, which SetUp clears and TearDown empties. TearDown also destroys the
 * scripts made for the listed component classes before it hands over to the base fixture. The
 * remaining helpers read the dropdown's fields directly, without changing its state.
 */
#pragma once
// The fixture of the package dropdown's tests: a world-space canvas of 400 x 300 around its origin
// holding a dropdown with a caption text, a template (200 x 150, hanging 2 below the dropdown) whose
// 28-high content holds a 20-high item toggle with an item text, the option texts and value given,
// and a listener recording every value event.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UI/Controls/Tests/ControlsTestSupport.h"
#include "Managed/RazezAraruz.UI/Controls/UIScrollRect.h"
#include "Managed/RazezAraruz.UI/Controls/UIScrollbar.h"
#include "Managed/RazezAraruz.UI/Controls/UIToggles.h"
#include "Managed/RazezAraruz.UI/Core/Mask.h"
#include "Managed/RazezAraruz.UI/Core/RectMask2D.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutElement.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Managed/TextMesh/Dropdown/TextMeshDropdown.h"
#include "Managed/TextMesh/InputField/InputField.h"
#include "Managed/TextMesh/InputField/SelectionHelpers.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Mono/MonoScript.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace uitests
{
// An inline variable is one object for all the files that include this header, so its initialiser
// adds the assembly once, and no test has to call for it.
inline const bool g_TextMeshAssemblyAdded = enginetests::AddTestAssembly(TextMesh::kTextMeshFileName);

// The value events heard by the fixture's listener, in order.
std::vector<int>& HeardDropdownValues();

// Records each value event of its dropdown.
struct TextMeshDropdownListener : scripting::Object
{
    SCRIPTING_OBJECT(TextMeshDropdownListener, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/Dropdown/Tests/TextMeshDropdownListener.members.inc"
};

// ListenTo is given this method's name as text, so renaming it means changing the string in
// NewDropdown too. The value goes to the shared list, and a test needs no pointer to the listener
// to read it.
inline void TextMeshDropdownListener::Heard(std::int32_t value)
{
    HeardDropdownValues().push_back(value);
}

// Error entries among the captured ones (texts without a font warn when they wake; those are not
// the dropdown's).
inline std::size_t ErrorCount(const LogCapture& log)
{
    // Errors, asserts and exceptions count alike, warnings and plain messages not at all: two
    // warnings and one assert give 1.
    std::size_t count = 0;
    for (const CapturedLogEntry& entry : log.entries())
        count +=
            entry.type == kLogTypeError || entry.type == kLogTypeAssert || entry.type == kLogTypeException;
    return count;
}

class TextMeshDropdownTest : public ControlsTest
{
protected:
    // Half sizes, because the canvas is centred on the origin: its edges lie at -200 and 200 in x
    // and at -150 and 150 in y, and the tests compare corners with these directly.
    static constexpr float kCanvasHalfWidth = 200.0f;
    static constexpr float kCanvasHalfHeight = 150.0f;
    static constexpr float kListHeight = 150.0f;
    static constexpr float kItemHeight = 20.0f;
    // The 20 of the item plus 4 above and 4 below it. Expected heights in the tests follow from
    // this: n options need 20 n + 8.
    static constexpr float kContentHeight = 28.0f;

    void SetUp() override
    {
        ControlsTest::SetUp();
        HeardDropdownValues().clear();
    }
    void TearDown() override
    {
        // Swapping with an empty temporary releases the storage as well; clear alone would keep
        // the capacity allocated past the end of the test.
        std::vector<int>().swap(HeardDropdownValues());
        {
            // Texts without a font and the scripts the engine's AddComponent made for the classes used.
            LogCapture quiet;
            // A test that brings in a component of another class needs that class added here, or
            // the script made for it outlives the test.
            scripting::ClassRecord* const classes[] = {
                RazezAraruz::UI::Toggle::ManagedClass(), RazezAraruz::UI::Image::ManagedClass(),
                TextMesh::TMP_UIText::ManagedClass(), TextMesh::TMP_DropdownItem::ManagedClass(),
                TextMesh::TMP_Dropdown::ManagedClass(), RazezAraruz::UI::GraphicRaycaster::ManagedClass(),
                RazezAraruz::UI::Button::ManagedClass(), RazezAraruz::UI::ScrollRect::ManagedClass(),
                RazezAraruz::UI::Scrollbar::ManagedClass(), RazezAraruz::UI::Mask::ManagedClass(),
                // The made input field's and those of the caret object it makes.
                TextMesh::TMP_InputField::ManagedClass(), TextMesh::TMP_CaretGraphic::ManagedClass(),
                TextMesh::TMP_SelectionFlagHandler::ManagedClass(),
                RazezAraruz::UI::RectMask2D::ManagedClass(), RazezAraruz::UI::LayoutElement::ManagedClass()};
            // Classes the finished test did not use have no script to find and are passed over.
            for (scripting::ClassRecord* klass : classes)
                if (MonoScript* script = FindMonoScriptByClass(klass))
                    DestroyObjectImmediately(script, true);
        }
        ControlsTest::TearDown();
    }
    template <class T>
    static T* AddEngineScript(RazezAraruz::GameObject* gameObject)
    {
        // Goes through the engine's own AddComponent. A failure is reported but does not end the
        // test, and null is returned, so the caller still has to check.
        T* behaviour = gameObject->AddComponent<T>();
        EXPECT_NE(behaviour, nullptr) << "no " << scripting::ClassGetName(T::ManagedClass());
        return behaviour;
    }
    // The cast is unchecked: the object must have a RectTransform. One with a plain transform,
    // like the holder in the template tests, must not be passed.
    static RazezAraruz::RectTransform* RectOf(RazezAraruz::GameObject* gameObject)
    {
        return static_cast<RazezAraruz::RectTransform*>(gameObject->get_transform());
    }
    static void Anchor(RazezAraruz::GameObject* gameObject, RazezAraruz::Vector2 min,
                       RazezAraruz::Vector2 max, RazezAraruz::Vector2 pivot, RazezAraruz::Vector2 position,
                       RazezAraruz::Vector2 size)
    {
        // The position is the pivot's offset from the anchors, and the size is added to the span
        // between them. The content, anchored from 0 to 1 in x with a width of 0, is therefore as
        // wide as the template.
        RazezAraruz::RectTransform* rect = RectOf(gameObject);
        rect->set_anchorMin(min);
        rect->set_anchorMax(max);
        rect->set_pivot(pivot);
        rect->set_anchoredPosition(position);
        rect->set_sizeDelta(size);
    }

    // Holds plain pointers and owns nothing. After a failed build some of them are null, which is
    // why the tests assert on the dropdown first.
    struct DropdownScene
    {
        TextMesh::TMP_Dropdown* dropdown = nullptr;
        RazezAraruz::GameObject* canvas = nullptr;
        RazezAraruz::GameObject* listTemplate = nullptr;
        RazezAraruz::GameObject* content = nullptr;
        RazezAraruz::GameObject* item = nullptr;
        TextMesh::TMP_UIText* caption = nullptr;
        TextMesh::TMP_UIText* itemText = nullptr;
    };

    // A listened dropdown at the position on the canvas with the option texts and value, its
    // template complete unless withToggle is false (the item then has no toggle).
    DropdownScene NewDropdown(std::vector<const char*> texts, std::int32_t value = 0,
                              RazezAraruz::Vector2 position = RazezAraruz::Vector2{0, 0},
                              bool withToggle = true)
    {
        using RazezAraruz::Vector2;
        LogCapture quiet;
        DropdownScene scene;
        scene.canvas = NewDrawnObject("Canvas", 2.0f * kCanvasHalfWidth, 2.0f * kCanvasHalfHeight);
        auto* canvas = scene.canvas->AddComponent<RazezAraruz::Canvas>();
        EXPECT_NE(canvas, nullptr);
        if (canvas != nullptr)
            canvas->set_renderMode(RazezAraruz::RenderMode::WorldSpace);
        RazezAraruz::GameObject* root = NewPlaced("Dropdown", position, Vector2{160, 30}, scene.canvas);
        AddScriptTo<RazezAraruz::UI::Image>(root);
        scene.dropdown = AddScriptTo<TextMesh::TMP_Dropdown>(root);
        RazezAraruz::GameObject* label = NewPlaced("Label", Vector2{0, 0}, Vector2{160, 30}, root);
        scene.caption = AddScriptTo<TextMesh::TMP_UIText>(label);

        scene.listTemplate = NewPlaced("Template", Vector2{0, 0}, Vector2{0, 0}, root);
        // The template's upper-left corner sits 2 below the dropdown's lower-left one. For a
        // dropdown centred on the origin the list starts at x -80, y -17 and reaches x 120.
        Anchor(scene.listTemplate, Vector2{0, 0}, Vector2{0, 0}, Vector2{0, 1}, Vector2{0, -2},
               Vector2{200, kListHeight});
        scene.content = NewPlaced("Content", Vector2{0, 0}, Vector2{0, 0}, scene.listTemplate);
        Anchor(scene.content, Vector2{0, 1}, Vector2{1, 1}, Vector2{0.5f, 1}, Vector2{0, 0},
               Vector2{0, kContentHeight});
        scene.item = NewPlaced("Item", Vector2{0, 0}, Vector2{0, 0}, scene.content);
        // Anchored at half the content's height with its pivot in the middle, which leaves the
        // equal margins of 4 above and below.
        Anchor(scene.item, Vector2{0, 0.5f}, Vector2{1, 0.5f}, Vector2{0.5f, 0.5f}, Vector2{0, 0},
               Vector2{0, kItemHeight});
        AddEngineScript<RazezAraruz::UI::Image>(scene.item);
        if (withToggle)
            AddEngineScript<RazezAraruz::UI::Toggle>(scene.item);
        RazezAraruz::GameObject* itemLabel =
            NewPlaced("Item Label", Vector2{0, 0}, Vector2{100, 20}, scene.item);
        scene.itemText = AddEngineScript<TextMesh::TMP_UIText>(itemLabel);
        if (scene.dropdown == nullptr || scene.caption == nullptr || scene.itemText == nullptr)
        {
            ADD_FAILURE() << "the dropdown was not built";
            return scene;
        }
        scene.dropdown->set_template(RectOf(scene.listTemplate));
        scene.dropdown->set_captionText(scene.caption);
        scene.dropdown->set_itemText(scene.itemText);
        for (const char* text : texts)
            scene.dropdown->get_options()->Add(TextMesh::TMP_OptionData::New(scripting::StringNew(text)));
        // Written to the field, since set_value would clamp it and raise an event. The value is
        // thus stored as given, even outside the options, and the caption has to be refreshed by
        // hand.
        scene.dropdown->m_Value = value;
        scene.dropdown->RefreshCaption();
        auto* listener = static_cast<TextMeshDropdownListener*>(
            scripting::ObjectNew(TextMeshDropdownListener::ManagedClass()));
        ListenTo(scene.dropdown->get_onValueChanged(), listener, "Heard");
        return scene;
    }

    static std::vector<TextMesh::TMP_DropdownItem*> Items(TextMesh::TMP_Dropdown* dropdown)
    {
        std::vector<TextMesh::TMP_DropdownItem*> items;
        // A dropdown without an item list gives an empty vector. The result is a copy, so a test
        // can keep the pointers after the dropdown has emptied its own list.
        for (std::int32_t i = 0; dropdown->m_Items != nullptr && i < dropdown->m_Items->GetCount(); ++i)
            items.push_back(dropdown->m_Items->GetItem(i));
        return items;
    }
    static std::string NameOf(RazezAraruz::Object* object) { return Utf8(object->get_name()); }
    static float ListAlpha(TextMesh::TMP_Dropdown* dropdown)
    {
        // Needs a shown list: call it while the dropdown is expanded.
        return dropdown->m_ShownList->GetComponent<RazezAraruz::CanvasGroup>()->get_alpha();
    }
    // Frames until the dropdown's list is gone: the frames run, or -1.
    int FramesUntilHidden(TextMesh::TMP_Dropdown* dropdown)
    {
        // The limit of 120 frames lies far beyond the fade of 0.15 s, so -1 means that the list
        // was not being hidden.
        return FramesUntil([&] { return !dropdown->IsExpanded(); }, 120);
    }
};
} // namespace uitests
