// The package's default controls: the dropdown's hierarchy (an inactive template holding one item,
// three options at value 0, the caption showing the first), its sizes, anchors, sprites, colours and
// wiring, the scrollbar, the layer carried down an attached subtree, the text style and transition
// colours, and the made dropdown showing its list; the input field's hierarchy (the clipped text
// area, the italic placeholder at half the text colour's alpha, the empty text, the field's wiring and
// the caret object it makes) and its layers.

#include <gtest/gtest.h>

#include <string>

#include "Managed/TextMesh/Dropdown/Tests/TextMeshDropdownTestSupport.h"
#include "Managed/TextMesh/Dropdown/TextMeshDefaultControls.h"
#include "Managed/TextMesh/InputField/InputField.h"
#include "ScriptingRuntime/ManagedArray.h"

namespace uitests
{
namespace
{
using RazezAraruz::GameObject;
using RazezAraruz::RectTransform;
using RazezAraruz::Vector2;
using TextMesh::TMP_DefaultControls;
using TextMesh::TMP_Dropdown;
using TextMesh::TMP_UIText;
namespace names = TextMesh::defaultcontrolnames;

// What counts as equal is decided by the colour type's own operator, whereas SameVector below
// compares its floats exactly.
bool SameColor(RazezAraruz::Color a, RazezAraruz::Color b)
{
    return RazezAraruz::Color::op_Equality(a, b);
}

// Exact equality with no tolerance, which suits the whole numbers and halves the layouts here are
// checked against; a computed fraction would need a different comparison.
bool SameVector(Vector2 a, Vector2 b)
{
    return a.x == b.x && a.y == b.y;
}

// The descendant with the name, depth first; null when none.
GameObject* Find(GameObject* root, const char* name)
{
    RazezAraruz::Transform* transform = root->get_transform();
    for (std::int32_t i = 0; i < transform->get_childCount(); ++i)
    {
        // A child is tested before its own descendants, and one child's whole subtree before the
        // next sibling. The root itself is not tested, and a name that occurs twice gives the
        // first object in this order, so a search can be narrowed by starting lower, as the
        // handle's is from the scrollbar.
        GameObject* child = transform->GetChild(i)->get_gameObject();
        if (Utf8(child->get_name()) == name)
            return child;
        if (GameObject* found = Find(child, name))
            return found;
    }
    // Reached when neither the children nor their subtrees hold the name; a root without children
    // comes here at once.
    return nullptr;
}

int CountObjects(GameObject* root)
{
    // Starts at 1 for the root itself: a lone object gives 1, an object with two childless
    // children gives 3. Inactive objects count too, since the walk follows the transforms'
    // children.
    int count = 1;
    RazezAraruz::Transform* transform = root->get_transform();
    for (std::int32_t i = 0; i < transform->get_childCount(); ++i)
        count += CountObjects(transform->GetChild(i)->get_gameObject());
    return count;
}

// Every object of the hierarchy is on the layer.
void ExpectLayer(GameObject* gameObject, std::int32_t layer)
{
    // A non-fatal check, so the walk goes on after a mismatch and the test reports the name of
    // each object left on another layer, not just the first.
    EXPECT_EQ(gameObject->get_layer(), layer) << Utf8(gameObject->get_name());
    RazezAraruz::Transform* transform = gameObject->get_transform();
    for (std::int32_t i = 0; i < transform->get_childCount(); ++i)
        ExpectLayer(transform->GetChild(i)->get_gameObject(), layer);
}

// Adds the two makers to the dropdown fixture, whose TearDown also lists the classes a made input
// field and its caret bring in.
class TextMeshDefaultControlsTest : public TextMeshDropdownTest
{
protected:
    // Gives null when the control could not be made, and then tracks nothing; a test must assert
    // on the result before it reads from it.
    GameObject* MadeDropdown()
    {
        // Texts without a font warn when they wake. This capture ends with the method, so a
        // capture the test opens later starts without the warnings of the building.
        LogCapture quiet;
        GameObject* root = TMP_DefaultControls::CreateDropdownControl(resources);
        if (root != nullptr)
            Track(root);
        return root;
    }
    GameObject* MadeInputField()
    {
        LogCapture quiet;
        GameObject* root = TMP_DefaultControls::CreateInputFieldControl(resources);
        if (root != nullptr)
            Track(root);
        return root;
    }
    // Value-initialised, so a test fills in just the sprites it checks. Both makers read this
    // member when they are called, so the sprites must be set before the control is made.
    TextMesh::TMP_DefaultControlResources resources{};
};

TEST_F(TextMeshDefaultControlsTest, TheDropdownHasAnInactiveTemplateWithOneItemAndThreeOptionsAtZero)
{
    // Four separate sprites, so that a pointer comparison tells which resource went to which
    // image. With one shared sprite, an exchange of the checkmark and the arrow would pass
    // unnoticed.
    resources.standard = NewSprite(RazezAraruz::Vector4{0, 0, 0, 0});
    resources.checkmark = NewSprite(RazezAraruz::Vector4{0, 0, 0, 0});
    resources.dropdown = NewSprite(RazezAraruz::Vector4{0, 0, 0, 0});
    resources.mask = NewSprite(RazezAraruz::Vector4{0, 0, 0, 0});
    GameObject* root = MadeDropdown();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Utf8(root->get_name()), names::kDropdown);
    EXPECT_EQ(root->get_transform()->get_parent(), nullptr) << "the caller places it";
    EXPECT_TRUE(SameVector(RectOf(root)->get_sizeDelta(), Vector2{160, 30}));

    auto* dropdown = root->GetComponent<TMP_Dropdown>();
    ASSERT_NE(dropdown, nullptr);
    // Fatal, because the loop below reads the entries 0 to 2.
    ASSERT_EQ(dropdown->get_options()->GetCount(), 3);
    const char* const wordings[] = {"Option A", "Option B", "Option C"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Utf8(dropdown->get_options()->GetItem(i)->get_text()), wordings[i]);
    EXPECT_EQ(dropdown->get_value(), 0);

    // Find walks transforms and so reaches the template although it is inactive.
    GameObject* listTemplate = Find(root, names::kTemplate);
    ASSERT_NE(listTemplate, nullptr);
    EXPECT_FALSE(listTemplate->get_activeSelf());
    EXPECT_EQ(dropdown->get_template(), RectOf(listTemplate));
    // The argument true takes in inactive objects; the toggle lies under the inactive template and
    // would be left out of the array without it.
    EXPECT_EQ(scripting::ArrayLength(listTemplate->GetComponentsInChildren<RazezAraruz::UI::Toggle>(true)),
              1u)
        << "one item";
    RectTransform* templateRect = RectOf(listTemplate);
    // The pivot is the middle of the upper edge, so the height of 150 extends downwards from the
    // anchored point. A size delta of 0 in x adds nothing to the span of the anchors, which alone
    // gives the width.
    EXPECT_TRUE(SameVector(templateRect->get_pivot(), Vector2{0.5f, 1.0f}));
    EXPECT_TRUE(SameVector(templateRect->get_anchoredPosition(), Vector2{0.0f, 2.0f}));
    EXPECT_TRUE(SameVector(templateRect->get_sizeDelta(), Vector2{0.0f, 150.0f}));

    auto* caption = Find(root, names::kLabel)->GetComponent<TMP_UIText>();
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(dropdown->get_captionText(), caption);
    // The caption is not given a text of its own choice: at value 0 it must repeat the first
    // option.
    EXPECT_EQ(Utf8(caption->get_text()), "Option A");
    EXPECT_EQ(caption->get_alignment(), 513);
    EXPECT_EQ(caption->get_fontSize(), 14.0f);
    EXPECT_TRUE(SameColor(caption->get_color(), TMP_DefaultControls::TextColor));
    // Offsets run from the lower-left and the upper-right anchor: 10 right and 6 up from the one,
    // 25 left and 7 down from the other. The right side thus keeps more room than the left.
    EXPECT_TRUE(SameVector(RectOf(caption->get_gameObject())->get_offsetMin(), Vector2{10, 6}));
    EXPECT_TRUE(SameVector(RectOf(caption->get_gameObject())->get_offsetMax(), Vector2{-25, -7}));

    GameObject* item = Find(root, names::kItem);
    ASSERT_NE(item, nullptr);
    auto* toggle = item->GetComponent<RazezAraruz::UI::Toggle>();
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->get_isOn());
    auto* itemText = Find(root, names::kItemLabel)->GetComponent<TMP_UIText>();
    EXPECT_EQ(dropdown->get_itemText(), itemText);
    EXPECT_EQ(Utf8(itemText->get_text()), "Option A");
    auto* itemBackground = Find(root, names::kItemBackground)->GetComponent<RazezAraruz::UI::Image>();
    auto* check = Find(root, names::kItemCheckmark)->GetComponent<RazezAraruz::UI::Image>();
    // Two different images are wired to the toggle: the background is the graphic its transitions
    // act on, the checkmark the one that shows whether it is on.
    EXPECT_EQ(toggle->get_targetGraphic(), itemBackground);
    EXPECT_EQ(toggle->checkGraphic, check);
    EXPECT_EQ(check->get_sprite(), resources.checkmark);
    EXPECT_TRUE(SameColor(itemBackground->get_color(),
                          RazezAraruz::Color{245.0f / 255, 245.0f / 255, 245.0f / 255, 1}));
    EXPECT_EQ(Find(root, names::kArrow)->GetComponent<RazezAraruz::UI::Image>()->get_sprite(),
              resources.dropdown);

    auto* body = root->GetComponent<RazezAraruz::UI::Image>();
    // The image on the dropdown's own object is also the graphic its transition colours act on.
    EXPECT_EQ(dropdown->get_targetGraphic(), body);
    EXPECT_EQ(body->get_sprite(), resources.standard);
    EXPECT_EQ(body->get_type(), RazezAraruz::UI::ImageType::Sliced);

    GameObject* viewport = Find(root, names::kViewport);
    ASSERT_NE(viewport, nullptr);
    auto* mask = viewport->GetComponent<RazezAraruz::UI::Mask>();
    ASSERT_NE(mask, nullptr);
    // The viewport's image carries the mask sprite but is not shown itself; it serves just to give
    // the mask its shape.
    EXPECT_FALSE(mask->get_showMaskGraphic());
    EXPECT_EQ(viewport->GetComponent<RazezAraruz::UI::Image>()->get_sprite(), resources.mask);

    auto* scroll = listTemplate->GetComponent<RazezAraruz::UI::ScrollRect>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->get_content(), RectOf(Find(root, names::kContent)));
    EXPECT_EQ(scroll->get_viewport(), RectOf(viewport));
    EXPECT_FALSE(scroll->get_horizontal());
    EXPECT_EQ(scroll->get_movementType(), RazezAraruz::UI::ScrollMovement::Clamped);
    EXPECT_EQ(scroll->get_verticalScrollbarMode(), RazezAraruz::UI::ScrollbarMode::AutoHideExpandView);
    // A negative spacing makes the scrollbar and the viewport overlap by 3 instead of leaving a
    // gap.
    EXPECT_EQ(scroll->get_verticalScrollbarSpacing(), -3.0f);
    GameObject* scrollbarObject = Find(root, names::kScrollbar);
    ASSERT_NE(scrollbarObject, nullptr);
    // The scrollbar hangs directly from the template and not from the viewport, which keeps it out
    // of what the viewport's mask clips.
    EXPECT_EQ(scrollbarObject->get_transform()->get_parent(), listTemplate->get_transform());
    auto* scrollbar = scrollbarObject->GetComponent<RazezAraruz::UI::Scrollbar>();
    EXPECT_EQ(scroll->get_verticalScrollbar(), scrollbar);
    EXPECT_EQ(scrollbar->get_direction(), RazezAraruz::UI::ScrollbarDirection::BottomToTop);
    EXPECT_TRUE(SameVector(RectOf(scrollbarObject)->get_pivot(), Vector2{1.0f, 1.0f}));
    EXPECT_EQ(RectOf(scrollbarObject)->get_sizeDelta().y, 0.0f);
    EXPECT_NE(Find(scrollbarObject, names::kHandle), nullptr);

    // The sprites belong to the test and go last, after the checks that compare the images'
    // sprites with them.
    for (RazezAraruz::Sprite* sprite :
         {resources.standard, resources.checkmark, resources.dropdown, resources.mask})
        DestroySprite(sprite);
}

TEST_F(TextMeshDefaultControlsTest, AttachedObjectsTakeTheParentsLayerAndANullParentLeavesOneAlone)
{
    GameObject* root = MadeDropdown();
    ASSERT_NE(root, nullptr);
    // Layer 0 is checked first, so that the 5 found after attaching is known to be a change.
    ExpectLayer(root, 0);
    GameObject* parent = NewObject("Parent");
    // The layer is set before attaching, since attaching is the step that carries it down the
    // subtree; 5 differs from the layer the objects were made on.
    parent->set_layer(5);
    TMP_DefaultControls::AttachToParent(root, parent);
    EXPECT_EQ(root->get_transform()->get_parent(), parent->get_transform());
    ExpectLayer(root, 5);
    // Guards the layer walk above, which would also pass for a root that had lost its children.
    EXPECT_GT(CountObjects(root), 10) << "the whole subtree, inactive template included";

    GameObject* loose = TMP_DefaultControls::CreateChildObject("Loose", nullptr);
    ASSERT_NE(loose, nullptr);
    Track(loose);
    // A layer other than 0, so that a reset to the default by the attaching would show.
    loose->set_layer(3);
    TMP_DefaultControls::AttachToParent(loose, nullptr);
    EXPECT_EQ(loose->get_transform()->get_parent(), nullptr);
    EXPECT_EQ(loose->get_layer(), 3);
}

TEST_F(TextMeshDefaultControlsTest, TransitionColorsChangeThreeColoursAndKeepTheRest)
{
    GameObject* root = MadeDropdown();
    ASSERT_NE(root, nullptr);
    auto* dropdown = root->GetComponent<TMP_Dropdown>();
    // Read as one value from the dropdown; the first three checks cover what the maker changes,
    // the last three what it must leave as it was: white, a multiplier of 1 and a fade of 0.1 s.
    const RazezAraruz::UI::TransitionColors colors = dropdown->get_colors();
    EXPECT_TRUE(SameColor(colors.get_highlightedColor(), RazezAraruz::Color{0.882f, 0.882f, 0.882f, 1}));
    EXPECT_TRUE(SameColor(colors.get_pressedColor(), RazezAraruz::Color{0.698f, 0.698f, 0.698f, 1}));
    EXPECT_TRUE(SameColor(colors.get_disabledColor(), RazezAraruz::Color{0.521f, 0.521f, 0.521f, 1}));
    EXPECT_TRUE(SameColor(colors.get_normalColor(), RazezAraruz::Color{1, 1, 1, 1}));
    EXPECT_EQ(colors.get_colorMultiplier(), 1.0f);
    EXPECT_EQ(colors.get_fadeDuration(), 0.1f);
}

TEST_F(TextMeshDefaultControlsTest, TheMadeDropdownShowsItsThreeOptionsOnACanvas)
{
    GameObject* root = MadeDropdown();
    ASSERT_NE(root, nullptr);
    GameObject* canvasObject = NewDrawnObject("Canvas", 750.0f, 1334.0f);
    auto* canvas = canvasObject->AddComponent<RazezAraruz::Canvas>();
    ASSERT_NE(canvas, nullptr);
    canvas->set_renderMode(RazezAraruz::RenderMode::WorldSpace);
    // Attached before Show, because a dropdown without a canvas above it shows nothing. The canvas
    // object is 750 x 1334, so there is ample room for the list.
    TMP_DefaultControls::AttachToParent(root, canvasObject);
    auto* dropdown = root->GetComponent<TMP_Dropdown>();
    // Opened after the building, so the count of errors covers what Show itself logs.
    LogCapture log;
    dropdown->Show();
    EXPECT_EQ(ErrorCount(log), 0u);
    ASSERT_TRUE(dropdown->IsExpanded());
    const std::vector<TextMesh::TMP_DropdownItem*> items = Items(dropdown);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(Utf8(items[2]->m_Text->get_text()), "Option C");
    EXPECT_TRUE(items[0]->m_Toggle->get_isOn());
    // The template is 150 high and the shown list shrinks to its content. 68 is the height the
    // fixture's own template gives for three options as well: 3 x 20 for the items plus 8 of
    // margin.
    EXPECT_FLOAT_EQ(RectOf(dropdown->m_ShownList)->get_rect().get_height(), 68.0f);
}
TEST_F(TextMeshDefaultControlsTest, TheInputFieldHasAClippedTextAreaAPlaceholderAndItsCaret)
{
    resources.inputField = NewSprite(RazezAraruz::Vector4{0, 0, 0, 0});
    GameObject* root = MadeInputField();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Utf8(root->get_name()), names::kInputField);
    EXPECT_TRUE(root->get_activeSelf());
    EXPECT_EQ(root->get_transform()->get_parent(), nullptr) << "the caller places it";
    EXPECT_TRUE(SameVector(RectOf(root)->get_sizeDelta(), Vector2{160, 30}));

    auto* body = root->GetComponent<RazezAraruz::UI::Image>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->get_sprite(), resources.inputField);
    EXPECT_EQ(body->get_type(), RazezAraruz::UI::ImageType::Sliced);
    EXPECT_TRUE(SameColor(body->get_color(), TMP_DefaultControls::DefaultSelectableColor));
    auto* field = root->GetComponent<TextMesh::TMP_InputField>();
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(
        SameColor(field->get_colors().get_pressedColor(), RazezAraruz::Color{0.698f, 0.698f, 0.698f, 1}));

    GameObject* textArea = Find(root, names::kTextArea);
    ASSERT_NE(textArea, nullptr);
    // The text area clips by its rectangle, so it is not checked for a mask image as the
    // dropdown's viewport is.
    EXPECT_NE(textArea->GetComponent<RazezAraruz::UI::RectMask2D>(), nullptr);
    // Here the insets are 10 on both sides, with the same 6 below and 7 above as the dropdown's
    // caption.
    EXPECT_TRUE(SameVector(RectOf(textArea)->get_offsetMin(), Vector2{10, 6}));
    EXPECT_TRUE(SameVector(RectOf(textArea)->get_offsetMax(), Vector2{-10, -7}));
    EXPECT_EQ(field->get_textViewport(), RectOf(textArea));

    GameObject* placeholderObject = Find(root, names::kPlaceholder);
    GameObject* textObject = Find(root, names::kText);
    ASSERT_NE(placeholderObject, nullptr);
    ASSERT_NE(textObject, nullptr);
    auto* placeholder = placeholderObject->GetComponent<TMP_UIText>();
    auto* text = textObject->GetComponent<TMP_UIText>();
    ASSERT_NE(placeholder, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(field->get_placeholder(), placeholder);
    EXPECT_EQ(field->get_textComponent(), text);
    EXPECT_EQ(field->get_fontAsset(), text->get_font());

    EXPECT_EQ(Utf8(placeholder->get_text()), "Enter text...");
    EXPECT_EQ(placeholder->get_fontSize(), 14.0f);
    EXPECT_EQ(placeholder->get_fontStyle(), 2) << "italic";
    EXPECT_FALSE(placeholder->get_wordWrap());
    EXPECT_TRUE(placeholder->get_extraPadding());
    EXPECT_TRUE(
        SameColor(placeholder->get_color(), RazezAraruz::Color{50.0f / 255, 50.0f / 255, 50.0f / 255, 0.5f}))
        << "the text colour at half its alpha";
    EXPECT_TRUE(placeholderObject->get_activeSelf()) << "shown while the text is empty";

    // The literal is the UTF-8 form of U+200B, the zero-width space. The search works on single
    // bytes, so npos means that the label holds nothing but these three byte values; a label with
    // no bytes at all passes too. The field's own text, checked next, must be truly empty.
    EXPECT_EQ(Utf8(text->get_text()).find_first_not_of("\xE2\x80\x8B"), std::string::npos)
        << "empty but for the label's end";
    EXPECT_EQ(Utf8(field->get_text()), "");
    EXPECT_FALSE(text->get_wordWrap());
    EXPECT_TRUE(text->get_extraPadding());
    EXPECT_TRUE(text->get_richText());
    EXPECT_EQ(text->get_fontSize(), 14.0f);
    EXPECT_TRUE(SameColor(text->get_color(), TMP_DefaultControls::TextColor));
    // Both texts are stretched over the whole text area, anchors from corner to corner and no
    // offsets, so the placeholder lies exactly where the typed text appears.
    for (GameObject* filling : {placeholderObject, textObject})
    {
        RectTransform* rect = RectOf(filling);
        EXPECT_TRUE(SameVector(rect->get_anchorMin(), Vector2{0, 0}));
        EXPECT_TRUE(SameVector(rect->get_anchorMax(), Vector2{1, 1}));
        EXPECT_TRUE(SameVector(rect->get_offsetMin(), Vector2{0, 0}));
        EXPECT_TRUE(SameVector(rect->get_offsetMax(), Vector2{0, 0}));
    }
    // The placeholder is made first, and the caret the field makes stands behind both texts.
    ASSERT_NE(field->m_CaretRectTransform, nullptr);
    GameObject* caret = field->m_CaretRectTransform->get_gameObject();
    EXPECT_EQ(Utf8(caret->get_name()), "TMP InputField Caret");
    EXPECT_EQ(caret->get_transform()->get_parent(), textArea->get_transform());
    // Fatal, because the next lines read the children 0 to 2. Siblings are drawn in their order,
    // so the caret at index 0 is drawn first and the placeholder before the text.
    ASSERT_EQ(textArea->get_transform()->get_childCount(), 3);
    EXPECT_EQ(textArea->get_transform()->GetChild(0), caret->get_transform());
    EXPECT_EQ(textArea->get_transform()->GetChild(1), placeholderObject->get_transform());
    EXPECT_EQ(textArea->get_transform()->GetChild(2), textObject->get_transform());
    EXPECT_NE(caret->GetComponent<TextMesh::TMP_CaretGraphic>(), nullptr);
    DestroySprite(resources.inputField);
}

TEST_F(TextMeshDefaultControlsTest, TheInputFieldTakesTheParentsLayerDown)
{
    GameObject* root = MadeInputField();
    ASSERT_NE(root, nullptr);
    ExpectLayer(root, 0);
    GameObject* parent = NewObject("Parent");
    parent->set_layer(5);
    TMP_DefaultControls::AttachToParent(root, parent);
    // The walk includes the caret object, which the field makes for itself, so that one has to
    // follow the parent's layer as well.
    ExpectLayer(root, 5);
}
} // namespace
} // namespace uitests
