// The framework's components as the add-component menu lists them: each class carries one menu
// attribute with its path and, where it has one, its place; the image's effective sprite, the
// property its sprite reads go through; the scroll rect's scrollbar modes under their own names.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleSprites.h"
#include "Managed/RazezAraruz.UI/Controls/UIDropdown.h"
#include "Managed/RazezAraruz.UI/Controls/UIInputField.h"
#include "Managed/RazezAraruz.UI/Controls/UIScrollRect.h"
#include "Managed/RazezAraruz.UI/Controls/UIScrollbar.h"
#include "Managed/RazezAraruz.UI/Controls/UISelectables.h"
#include "Managed/RazezAraruz.UI/Controls/UISlider.h"
#include "Managed/RazezAraruz.UI/Controls/UIToggles.h"
#include "Managed/RazezAraruz.UI/Core/Mask.h"
#include "Managed/RazezAraruz.UI/Core/MeshEffects.h"
#include "Managed/RazezAraruz.UI/Core/RawImage.h"
#include "Managed/RazezAraruz.UI/Core/RectMask2D.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/Core/UIText.h"
#include "Managed/RazezAraruz.UI/EventSystem/EventSystem.h"
#include "Managed/RazezAraruz.UI/EventSystem/EventTrigger.h"
#include "Managed/RazezAraruz.UI/EventSystem/GraphicRaycaster.h"
#include "Managed/RazezAraruz.UI/EventSystem/PhysicsRaycaster.h"
#include "Managed/RazezAraruz.UI/EventSystem/StandaloneInputModule.h"
#include "Managed/RazezAraruz.UI/EventSystem/TouchInputModule.h"
#include "Managed/RazezAraruz.UI/Layout/CanvasScaler.h"
#include "Managed/RazezAraruz.UI/Layout/GridLayoutGroup.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutElement.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutFitters.h"
#include "Managed/RazezAraruz.UI/Layout/LinearLayoutGroup.h"
#include "Managed/RazezAraruz.UI/Tests/UITestSupport.h"
#include "Runtime/Graphics/Sprite.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Reflection.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace uitests
{
namespace
{
using namespace RazezAraruz;
using namespace RazezAraruz::UI;
using namespace RazezAraruz::EventSystems;

// Marks a row whose place goes unchecked: the order expectation is skipped for it, so the row says
// nothing about the order its attribute holds. When a component gets a place, write it in the row
// so that it is compared.
constexpr std::int32_t kNoPlace = -1;

// One component's expectation. The table holds the function that yields the class record, not the
// record itself, so no class record is asked for while the globals are being initialised; the test
// body calls it.
struct MenuCase
{
    // Used only to label failures; it is not compared with the class's registered name.
    const char* name;
    scripting::ClassRecord* (*klass)();
    // Compared as a whole with the attribute's text, so letter case and spaces count: "UI/Raw
    // Image" does not match "UI/RawImage".
    const char* path;
    // The menu place, or kNoPlace where the component only names its path.
    std::int32_t order;
};

// Each row is checked by itself, so the sequence of rows has no meaning and places may repeat:
// Toggle and Input Field both expect 31. A component is covered only when it has a row here.
const MenuCase kMenuCases[] = {
    {"Text", &UIText::ManagedClass, "UI/Text", 10},
    {"Image", &Image::ManagedClass, "UI/Image", 11},
    {"RawImage", &RawImage::ManagedClass, "UI/Raw Image", 12},
    {"Shadow", &Shadow::ManagedClass, "UI/Effects/Shadow", 14},
    {"Outline", &Outline::ManagedClass, "UI/Effects/Outline", 15},
    {"PositionAsUV1", &PositionAsUV1::ManagedClass, "UI/Effects/Position As UV1", 16},
    {"Mask", &Mask::ManagedClass, "UI/Mask", kNoPlace},
    {"RectMask2D", &RectMask2D::ManagedClass, "UI/Rect Mask 2D", kNoPlace},
    {"Selectable", &Selectable::ManagedClass, "UI/Selectable", 70},
    {"Button", &Button::ManagedClass, "UI/Button", 30},
    {"Toggle", &Toggle::ManagedClass, "UI/Toggle", 31},
    {"ToggleGroup", &ToggleGroup::ManagedClass, "UI/Toggle Group", 32},
    {"Slider", &Slider::ManagedClass, "UI/Slider", 33},
    {"Scrollbar", &Scrollbar::ManagedClass, "UI/Scrollbar", 34},
    {"Dropdown", &Dropdown::ManagedClass, "UI/Dropdown", 35},
    {"InputField", &InputField::ManagedClass, "UI/Input Field", 31},
    {"ScrollRect", &ScrollRect::ManagedClass, "UI/Scroll Rect", kNoPlace},
    {"EventSystem", &EventSystem::ManagedClass, "Event/Event System", kNoPlace},
    {"StandaloneInputModule", &StandaloneInputModule::ManagedClass, "Event/Standalone Input Module",
     kNoPlace},
    {"TouchInputModule", &TouchInputModule::ManagedClass, "Event/Touch Input Module", kNoPlace},
    {"GraphicRaycaster", &GraphicRaycaster::ManagedClass, "Event/Graphic Raycaster", kNoPlace},
    {"PhysicsRaycaster", &PhysicsRaycaster::ManagedClass, "Event/Physics Raycaster", kNoPlace},
    {"Physics2DRaycaster", &Physics2DRaycaster::ManagedClass, "Event/Physics 2D Raycaster", kNoPlace},
    {"EventTrigger", &EventTrigger::ManagedClass, "Event/Event Trigger", kNoPlace},
    {"LayoutElement", &LayoutElement::ManagedClass, "Layout/Layout Element", kNoPlace},
    {"HorizontalLayoutGroup", &HorizontalLayoutGroup::ManagedClass, "Layout/Horizontal Layout Group",
     kNoPlace},
    {"VerticalLayoutGroup", &VerticalLayoutGroup::ManagedClass, "Layout/Vertical Layout Group", kNoPlace},
    {"GridLayoutGroup", &GridLayoutGroup::ManagedClass, "Layout/Grid Layout Group", kNoPlace},
    {"ContentSizeFitter", &ContentSizeFitter::ManagedClass, "Layout/Content Size Fitter", kNoPlace},
    {"AspectRatioFitter", &AspectRatioFitter::ManagedClass, "Layout/Aspect Ratio Fitter", kNoPlace},
    {"CanvasScaler", &CanvasScaler::ManagedClass, "Layout/Canvas Scaler", kNoPlace},
};

// Gives "(none)" both for a null string and for one that fails to convert, so a missing path shows
// up as an ordinary text mismatch against the expected path and not as a null access.
std::string Utf8(scripting::String* text)
{
    std::string out;
    if (text == nullptr || !scripting::StringToUtf8(text, out))
        return "(none)";
    return out;
}

// Runs each row through reflection: class record, then its menu attributes, then the path and
// place of the one found. Pointers and the array length are asserted before they are used, and a
// failed assertion leaves the test, so the rows after it are not checked; a wrong path or place is
// only an expectation and the loop goes on.
TEST(ComponentMenu, EachComponentCarriesItsMenuPathAndPlace)
{
    // Class records, attribute arrays and their strings made on first use stay for the process.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    for (const MenuCase& c : kMenuCases)
    {
        // Every row fails on the same source lines, so the name is what tells them apart in the
        // output. The trace lasts for one pass of the loop.
        SCOPED_TRACE(c.name);
        scripting::ClassRecord* klass = c.klass();
        ASSERT_NE(klass, nullptr);
        scripting::Array* menus =
            scripting::ClassGetCustomAttributes(klass, ComponentMenuAttribute::ManagedClass(), false);
        ASSERT_NE(menus, nullptr);
        // Exactly one is required: a class without the attribute and a class carrying it twice
        // both fail here, and element 0 is read only after that.
        ASSERT_EQ(scripting::ArrayLength(menus), 1u);
        auto* menu = static_cast<ComponentMenuAttribute*>(scripting::ArrayGetReference(menus, 0));
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(Utf8(menu->m_MenuPath), c.path);
        if (c.order != kNoPlace)
        {
            EXPECT_EQ(menu->m_Order, c.order);
        }
    }
}

// Supplies sprites for the image test. The scrollbar test below shares the fixture only for what
// UITest gives it.
class ImageEffectiveSpriteTest : public UITest
{
protected:
    RazezAraruz::Sprite* NewSprite()
    {
        // The leading :: picks the native sprite class. With RazezAraruz's names also in scope, a
        // plain Sprite would be ambiguous.
        auto* sprite = static_cast<::Sprite*>(NewObjectOfType(::Sprite::GetClassRuntimeType()));
        // The image's properties take the managed object, so the native sprite is swapped for its
        // managed counterpart here.
        return static_cast<RazezAraruz::Sprite*>(ManagedObjectForNative(sprite));
    }
};

// Scripts read the effective sprite under its own name; it is the override while that lives and
// the sprite once the override is destroyed, and the override property reads the same.
TEST_F(ImageEffectiveSpriteTest, IsTheLivingOverrideElseTheSprite)
{
    // The look-up goes by name and argument count, as a script binding would. The direct C++ calls
    // further down would still compile if the getter were not registered under this name.
    EXPECT_NE(scripting::ClassGetMethodFromName(Image::ManagedClass(), "get_effectiveSprite", 0), nullptr);
    EXPECT_EQ(scripting::ClassGetMethodFromName(Image::ManagedClass(), "set_effectiveSprite", 1), nullptr)
        << "read-only";
    RazezAraruz::Sprite* sprite = NewSprite();
    RazezAraruz::Sprite* replacement = NewSprite();
    Image* image = AddScriptTo<Image>(NewObject("Icon"));
    ASSERT_NE(image, nullptr);
    // With neither a sprite nor an override set, the result is null.
    EXPECT_EQ(image->get_effectiveSprite(), nullptr);
    image->set_sprite(sprite);
    EXPECT_EQ(image->get_effectiveSprite(), sprite);
    image->set_overrideSprite(replacement);
    EXPECT_EQ(image->get_effectiveSprite(), replacement);
    EXPECT_EQ(image->get_overrideSprite(), replacement);
    // Setting the override leaves the sprite itself untouched, which is what lets the image fall
    // back to it later.
    EXPECT_EQ(image->get_sprite(), sprite);
    // Nothing resets the override property after this. The image still has a destroyed override,
    // so the getters must test whether it is alive when they are read.
    RazezAraruz::Object::DestroyImmediate(replacement);
    EXPECT_EQ(image->get_effectiveSprite(), sprite);
    // The override getter falls back too, so a non-null result from it does not prove that an
    // override is set.
    EXPECT_EQ(image->get_overrideSprite(), sprite);
}
TEST_F(ImageEffectiveSpriteTest, TheScrollRectsScrollbarModesAreReadAndWrittenUnderTheirNames)
{
    struct NameCase
    {
        const char* name;
        int arguments;
        bool present;
    };
    // The last two rows are negative cases: the modes must not also be reachable under a
    // "Visibility" name.
    const NameCase names[] = {
        {"get_horizontalScrollbarMode", 0, true},        {"set_horizontalScrollbarMode", 1, true},
        {"get_verticalScrollbarMode", 0, true},          {"set_verticalScrollbarMode", 1, true},
        {"get_horizontalScrollbarVisibility", 0, false}, {"get_verticalScrollbarVisibility", 0, false},
    };
    // The found method is reduced to a bool so that one expectation serves both the present and
    // the absent names.
    for (const NameCase& c : names)
        EXPECT_EQ(scripting::ClassGetMethodFromName(ScrollRect::ManagedClass(), c.name, c.arguments) !=
                      nullptr,
                  c.present)
            << c.name;
    ScrollRect* scroll = AddScriptTo<ScrollRect>(NewObject("List"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->get_horizontalScrollbarMode(), ScrollbarMode::Always);
    EXPECT_EQ(scroll->get_verticalScrollbarMode(), ScrollbarMode::Always);
    // The two axes get different values, neither of them the starting one, so a setter writing to
    // the wrong axis or doing nothing would show.
    scroll->set_horizontalScrollbarMode(ScrollbarMode::AutoHide);
    scroll->set_verticalScrollbarMode(ScrollbarMode::AutoHideExpandView);
    EXPECT_EQ(scroll->get_horizontalScrollbarMode(), ScrollbarMode::AutoHide);
    EXPECT_EQ(scroll->get_verticalScrollbarMode(), ScrollbarMode::AutoHideExpandView);
    // Reading the fields directly checks where the setters store the modes; a getter and setter
    // that agreed on some other storage would pass the two checks above.
    EXPECT_EQ(scroll->m_HorizontalScrollbarMode, ScrollbarMode::AutoHide);
    EXPECT_EQ(scroll->m_VerticalScrollbarMode, ScrollbarMode::AutoHideExpandView);
}
} // namespace
} // namespace uitests
