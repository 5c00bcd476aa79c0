// The default control factory: every control's root unparented with its size and components, the
// layer carried down an attached subtree, the wiring of the slider, toggle and dropdown, the
// dropdown's three options and hidden template, the transition colours and null sprites.

#include <gtest/gtest.h>

#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UI/Controls/DefaultControlFactory.h"
#include "Managed/RazezAraruz.UI/Controls/Tests/ControlsTestSupport.h"
#include "Managed/RazezAraruz.UI/Controls/UIDropdown.h"
#include "Managed/RazezAraruz.UI/Controls/UIInputField.h"
#include "Managed/RazezAraruz.UI/Controls/UIScrollRect.h"
#include "Managed/RazezAraruz.UI/Controls/UIScrollbar.h"
#include "Managed/RazezAraruz.UI/Controls/UISlider.h"
#include "Managed/RazezAraruz.UI/Controls/UIToggles.h"
#include "Managed/RazezAraruz.UI/Core/Mask.h"
#include "Managed/RazezAraruz.UI/Core/RawImage.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/Core/UIText.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Mono/MonoScript.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedString.h"

namespace uitests
{
namespace
{
using RazezAraruz::GameObject;
using RazezAraruz::RectTransform;
using RazezAraruz::Vector2;
using namespace RazezAraruz::UI;
namespace names = RazezAraruz::UI::controlnames;

RectTransform* RectOf(GameObject* gameObject)
{
    // The cast checks nothing, so the object must have a RectTransform as its transform. That
    // holds for the interface objects these tests pass.
    return static_cast<RectTransform*>(gameObject->get_transform());
}

std::string NameOf(GameObject* gameObject)
{
    std::string name;
    scripting::StringToUtf8(gameObject->get_name(), name);
    return name;
}

bool SameColor(RazezAraruz::Color a, RazezAraruz::Color b)
{
    // Uses the engine's tolerant colour equality, so small rounding differences in a channel do
    // not fail a test.
    return RazezAraruz::Color::op_Equality(a, b);
}

std::string TextOf(UIText* text)
{
    std::string value;
    scripting::StringToUtf8(text->get_text(), value);
    return value;
}

// The child of the transform with the name, depth first; null when none.
GameObject* Find(GameObject* root, const char* name)
{
    // The root's own name is not compared, so a search for a name the root also bears still yields
    // a part below it. The walk goes through transforms and therefore reaches inactive objects,
    // such as those in the dropdown's hidden template.
    RazezAraruz::Transform* transform = root->get_transform();
    for (std::int32_t i = 0; i < transform->get_childCount(); ++i)
    {
        GameObject* child = transform->GetChild(i)->get_gameObject();
        // A child is tested before its own subtree, and that subtree before the next sibling; the
        // first match wins. With children A (holding X) and B, the order is A, X, B. Where a name
        // occurs twice, start the search at a nearer root.
        if (NameOf(child) == name)
            return child;
        if (GameObject* found = Find(child, name))
            return found;
    }
    return nullptr;
}

// Every object of the hierarchy (inactive ones too) that holds a graphic also holds the canvas
// renderer it draws through, and objects without a graphic hold none.
void ExpectRenderersUnderGraphics(GameObject* gameObject)
{
    const bool drawn = gameObject->GetComponent<Graphic>() != nullptr;
    // Comparing the two answers checks both directions at once: a graphic without a renderer
    // fails, and so does a renderer without a graphic. The object's name goes into the message
    // because the recursion hides which one failed.
    EXPECT_EQ(gameObject->GetComponent<RazezAraruz::CanvasRenderer>() != nullptr, drawn)
        << NameOf(gameObject);
    RazezAraruz::Transform* transform = gameObject->get_transform();
    for (std::int32_t i = 0; i < transform->get_childCount(); ++i)
        ExpectRenderersUnderGraphics(transform->GetChild(i)->get_gameObject());
}

class DefaultControlFactoryTest : public ControlsTest
{
protected:
    void TearDown() override
    {
        // The scripts the engine's AddComponent made for the controls' classes.
        scripting::ClassRecord* const classes[] = {
            Image::ManagedClass(),      UIText::ManagedClass(),    Button::ManagedClass(),
            Slider::ManagedClass(),     Scrollbar::ManagedClass(), Toggle::ManagedClass(),
            ScrollRect::ManagedClass(), Mask::ManagedClass(),      RawImage::ManagedClass(),
            Dropdown::ManagedClass(),   InputField::ManagedClass()};
        // A class that the test did not use has no script to find and is skipped. The list is kept
        // by hand, so a component class newly used by the factory needs an entry for its script to
        // be destroyed here.
        for (scripting::ClassRecord* klass : classes)
            if (MonoScript* script = FindMonoScriptByClass(klass))
                DestroyObjectImmediately(script, true);
        ControlsTest::TearDown();
    }
    // The made root, destroyed with its children at tear-down.
    GameObject* Made(GameObject* root)
    {
        // A null root is passed back untracked, so the calling test can assert on it.
        if (root != nullptr)
            Track(root);
        return root;
    }
    // Value-initialised and left so: the controls are built without sprites, which the last test
    // relies on when it expects a null sprite on the button's image.
    DefaultControlResources resources{};
};

TEST_F(DefaultControlFactoryTest, EveryControlIsAnUnparentedRootOfItsSize)
{
    using Make = GameObject* (*)(DefaultControlResources);
    // The creators share one signature, so a plain function pointer per row is enough. A new
    // control is covered by adding a row with its creator, expected root name and expected size.
    const struct
    {
        Make make;
        const char* name;
        Vector2 size;
    } cases[] = {
        {&DefaultControlFactory::CreatePanel, names::kPanel, Vector2{0, 0}},
        {&DefaultControlFactory::CreateButton, names::kButton, s_WideElementSize},
        {&DefaultControlFactory::CreateText, names::kText, s_WideElementSize},
        {&DefaultControlFactory::CreateImage, names::kImage, s_ImageElementSize},
        {&DefaultControlFactory::CreateRawImage, names::kRawImage, s_ImageElementSize},
        {&DefaultControlFactory::CreateSlider, names::kSlider, s_NarrowElementSize},
        {&DefaultControlFactory::CreateScrollbar, names::kScrollbar, s_NarrowElementSize},
        {&DefaultControlFactory::CreateToggle, names::kToggle, s_NarrowElementSize},
        {&DefaultControlFactory::CreateInputField, names::kInputField, s_WideElementSize},
        {&DefaultControlFactory::CreateDropdown, names::kDropdown, s_WideElementSize},
        {&DefaultControlFactory::CreateScrollView, names::kScrollView, Vector2{200, 200}},
    };
    for (const auto& c : cases)
    {
        // Adds the row's name to failures inside the loop, which otherwise would all point at the
        // same lines.
        SCOPED_TRACE(c.name);
        GameObject* root = Made(c.make(resources));
        // A null root ends the whole test, so later rows are not tried after it.
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(NameOf(root), c.name);
        EXPECT_EQ(root->get_transform()->get_parent(), nullptr);
        // sizeDelta is measured against the anchors, so it equals the rect's size only where the
        // anchors coincide. The panel's zero therefore need not mean an empty rect.
        EXPECT_EQ(RectOf(root)->get_sizeDelta(), c.size);
        ExpectRenderersUnderGraphics(root);
    }
}

TEST_F(DefaultControlFactoryTest, AnAttachedControlTakesItsParentsLayerDeep)
{
    GameObject* canvas = Made(DefaultControlFactory::CreateRoot("Canvas", Vector2{400, 300}));
    // Any layer other than 0 would do: new parts start at 0, so a part that the attach missed
    // stands out.
    canvas->set_layer(5);
    GameObject* dropdown = Made(DefaultControlFactory::CreateDropdown(resources));
    // Read before the attach to show that the layer comes from AttachTo and not from the creation.
    EXPECT_EQ(Find(dropdown, names::kItemLabel)->get_layer(), 0);
    DefaultControlFactory::AttachTo(dropdown, canvas);
    EXPECT_EQ(dropdown->get_transform()->get_parent(), canvas->get_transform());
    // The names mix direct parts with ones nested deeper. The template starts inactive, so this
    // also shows that the layer reaches parts of an inactive subtree.
    for (const char* name :
         {names::kLabel, names::kTemplate, names::kItemLabel, names::kScrollbar, names::kHandle})
    {
        SCOPED_TRACE(name);
        GameObject* part = Find(dropdown, name);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->get_layer(), 5);
    }
    // The dropdown already has a parent here, so the check can tell "does nothing" from
    // "detaches".
    DefaultControlFactory::AttachTo(dropdown, nullptr);
    EXPECT_EQ(dropdown->get_transform()->get_parent(), canvas->get_transform())
        << "a null parent does nothing";
}

TEST_F(DefaultControlFactoryTest, TheControlsAreWiredToTheirParts)
{
    GameObject* sliderRoot = Made(DefaultControlFactory::CreateSlider(resources));
    Slider* slider = sliderRoot->GetComponent<Slider>();
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->get_fillRect(), RectOf(Find(sliderRoot, names::kFill)));
    EXPECT_EQ(slider->get_handleRect(), RectOf(Find(sliderRoot, names::kHandle)));
    // State changes are shown on the handle's image, not on a graphic of the slider's root.
    EXPECT_EQ(slider->get_targetGraphic(), Find(sliderRoot, names::kHandle)->GetComponent<Image>());

    GameObject* toggleRoot = Made(DefaultControlFactory::CreateToggle(resources));
    Toggle* toggle = toggleRoot->GetComponent<Toggle>();
    EXPECT_TRUE(toggle->get_isOn());
    EXPECT_EQ(toggle->checkGraphic, Find(toggleRoot, names::kCheckmark)->GetComponent<Image>());
    // TextOf returns a std::string, so the comparison with the constant is by content and not by
    // pointer.
    EXPECT_EQ(TextOf(Find(toggleRoot, names::kLabel)->GetComponent<UIText>()), names::kToggle);

    GameObject* buttonRoot = Made(DefaultControlFactory::CreateButton(resources));
    UIText* label = Find(buttonRoot, names::kText)->GetComponent<UIText>();
    EXPECT_EQ(TextOf(label), names::kButton) << "the label shows the root's name";
    EXPECT_EQ(label->get_alignment(), RazezAraruz::TextAnchor::MiddleCenter);
    EXPECT_TRUE(SameColor(label->get_color(), s_TextColor));

    GameObject* view = Made(DefaultControlFactory::CreateScrollView(resources));
    ScrollRect* scroll = view->GetComponent<ScrollRect>();
    // Content, scrollbar and viewport are looked up by name in the built hierarchy and compared by
    // pointer, so a reference to a different object of the same kind would fail.
    EXPECT_EQ(scroll->get_content(), RectOf(Find(view, names::kContent)));
    EXPECT_EQ(scroll->get_verticalScrollbar(),
              Find(view, names::kVerticalScrollbar)->GetComponent<Scrollbar>());
    EXPECT_EQ(scroll->get_verticalScrollbar()->get_direction(), ScrollbarDirection::BottomToTop);
    // The mask still clips the content; only the drawing of its own graphic is turned off.
    EXPECT_FALSE(Find(view, names::kViewport)->GetComponent<Mask>()->get_showMaskGraphic());
}

TEST_F(DefaultControlFactoryTest, ADropdownStartsWithThreeOptionsAndAHiddenTemplate)
{
    GameObject* root = Made(DefaultControlFactory::CreateDropdown(resources));
    Dropdown* dropdown = root->GetComponent<Dropdown>();
    ASSERT_NE(dropdown, nullptr);
    // The count is asserted before the labels are read, as both are expected to show the first
    // option's wording.
    ASSERT_EQ(dropdown->get_options()->GetCount(), 3);
    EXPECT_EQ(dropdown->get_value(), 0);
    EXPECT_EQ(TextOf(dropdown->get_captionLabel()), names::kOptionWordings[0]);
    // The item label lies in the hidden template, yet it already carries the first option's text,
    // the same as the caption.
    EXPECT_EQ(TextOf(dropdown->get_itemLabel()), names::kOptionWordings[0]);
    GameObject* listTemplate = Find(root, names::kTemplate);
    EXPECT_EQ(dropdown->get_listTemplate(), RectOf(listTemplate));
    // Checks the template's own active flag, which does not depend on whether its parents are
    // active.
    EXPECT_FALSE(listTemplate->get_activeSelf());
    // The search starts at the template, so the scrollbar has to be inside the list and not merely
    // somewhere under the dropdown.
    EXPECT_EQ(NameOf(Find(listTemplate, names::kScrollbar)), names::kScrollbar);
}

TEST_F(DefaultControlFactoryTest, AnInputFieldsPlaceholderIsItalicAtHalfTheTextsAlpha)
{
    GameObject* root = Made(DefaultControlFactory::CreateInputField(resources));
    InputField* field = root->GetComponent<InputField>();
    ASSERT_NE(field, nullptr);
    UIText* text = Find(root, names::kText)->GetComponent<UIText>();
    UIText* prompt = Find(root, names::kPlaceholder)->GetComponent<UIText>();
    EXPECT_EQ(field->get_textGraphic(), text);
    EXPECT_EQ(field->get_placeholder(), prompt);
    // With rich text off, markup that a user types is shown as typed and not interpreted.
    EXPECT_FALSE(text->get_richText());
    EXPECT_EQ(prompt->get_fontStyle(), RazezAraruz::FontStyle::Italic);
    // The expected value is derived from the text's colour, so it follows a change of that colour:
    // an alpha of 1 gives 0.5 for the placeholder.
    EXPECT_FLOAT_EQ(prompt->get_color().a, text->get_color().a * 0.5f);
    EXPECT_EQ(TextOf(prompt), names::kPromptWording);
    // offsetMin is the lower left corner relative to the lower left anchor, so the text starts 10
    // units in from the left and 6 up from the bottom.
    EXPECT_EQ(RectOf(Find(root, names::kText))->get_offsetMin(), (Vector2{10.0f, 6.0f}));
}

TEST_F(DefaultControlFactoryTest, TransitionDefaultsChangeOnlyTheirThreeColours)
{
    GameObject* root = Made(DefaultControlFactory::CreateButton(resources));
    Button* button = root->GetComponent<Button>();
    // Taken from the type's own defaults instead of literals, so the normal colour, multiplier and
    // fade time are checked as untouched even if those defaults change.
    const TransitionColors defaults = TransitionColors::get_defaultTransitionColors();
    const TransitionColors colors = button->get_colors();
    EXPECT_TRUE(SameColor(colors.get_normalColor(), defaults.get_normalColor()));
    EXPECT_EQ(colors.get_colorMultiplier(), defaults.get_colorMultiplier());
    EXPECT_EQ(colors.get_fadeDuration(), defaults.get_fadeDuration());
    // The three greys darken from highlighted (0.882) through pressed (0.698) to disabled (0.521),
    // with alpha staying at 1. The parentheses round each colour keep the macro from splitting it
    // at its commas.
    EXPECT_TRUE(SameColor(colors.get_highlightedColor(), (RazezAraruz::Color{0.882f, 0.882f, 0.882f, 1.0f})));
    EXPECT_TRUE(SameColor(colors.get_pressedColor(), (RazezAraruz::Color{0.698f, 0.698f, 0.698f, 1.0f})));
    EXPECT_TRUE(SameColor(colors.get_disabledColor(), (RazezAraruz::Color{0.521f, 0.521f, 0.521f, 1.0f})));
    // The label must be a direct child of the button, which Find alone would not prove because it
    // searches at any depth.
    EXPECT_EQ(Find(root, names::kText)->get_transform()->get_parent(), root->get_transform());
    Image* body = root->GetComponent<Image>();
    EXPECT_EQ(body->get_sprite(), nullptr) << "null sprites give plain images";
    // The sliced type is set even though there is no sprite to slice.
    EXPECT_EQ(body->get_type(), ImageType::Sliced);
}
} // namespace
} // namespace uitests
