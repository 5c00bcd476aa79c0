// The selectable's records: the default colours from their bytes, colour-set equality (tolerant
// colours, exact multiplier and fade time; the untyped form against other kinds), sprite and
// navigation equality by engine-object equality, the default trigger names, and the former names
// every stored field also reads.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldTooltipAttribute.h"
#include "Managed/RazezAraruz.UI/Controls/SelectableRecords.h"
#include "Managed/RazezAraruz.UI/Controls/Tests/ControlsTestSupport.h"
#include "Managed/RazezAraruz.UI/Controls/UISelectables.h"
#include "Managed/RazezAraruz.UI/Controls/UIToggles.h"
#include "Managed/RazezAraruz.UI/Layout/CanvasScaler.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Reflection.h"
#include "ScriptingRuntime/Runtime.h"

namespace uitests
{
namespace
{
using RazezAraruz::Color;
using RazezAraruz::UI::Navigation;
using RazezAraruz::UI::NavigationMode;
using RazezAraruz::UI::Selectable;
using RazezAraruz::UI::SpriteState;
using RazezAraruz::UI::TransitionColors;
using RazezAraruz::UI::TransitionTriggers;

// The former names a field of the class reads, as its attributes list them.
std::set<std::string> FormerNames(scripting::ClassRecord* klass, const char* field)
{
    // The lookup uses the field's stored name exactly as written. A name that matches nothing is
    // recorded as a test failure as well as answered with an empty set. Without that, a misspelt
    // field in a table row expecting no former names would pass unnoticed.
    scripting::FieldRecord* record = scripting::ClassGetFieldFromName(klass, field);
    // ADD_FAILURE is used because gtest's fatal ASSERT macros need a function returning void. The
    // caller therefore carries on with an empty result and the test still fails.
    if (record == nullptr)
    {
        ADD_FAILURE() << "no field " << field;
        return {};
    }
    // The attribute class passed here is what makes the unchecked static_cast in the loop valid:
    // the array is expected to hold attributes of that class.
    scripting::Array* former = scripting::FieldGetCustomAttributes(
        record, RazezAraruz::FormerlySerializedAsAttribute::ManagedClass());
    // A set makes the comparison independent of the order in which the attributes are listed,
    // which matters for fields with two former names.
    std::set<std::string> names;
    for (std::size_t i = 0; i < scripting::ArrayLength(former); ++i)
        names.insert(Utf8(
            static_cast<RazezAraruz::FormerlySerializedAsAttribute*>(scripting::ArrayGetReference(former, i))
                ->get_oldName()));
    return names;
}

// The tooltips a field of the class carries, as its attributes list them.
std::vector<std::string> Tooltips(scripting::ClassRecord* klass, const char* field)
{
    // Works like FormerNames, down to the failure for an unknown field, so a row expecting no
    // tooltip cannot pass on a misspelt name.
    scripting::FieldRecord* record = scripting::ClassGetFieldFromName(klass, field);
    if (record == nullptr)
    {
        ADD_FAILURE() << "no field " << field;
        return {};
    }
    scripting::Array* tips =
        scripting::FieldGetCustomAttributes(record, RazezAraruz::FieldTooltipAttribute::ManagedClass());
    // A vector, unlike the set used for former names, keeps repeats. A tooltip attached twice
    // would give two texts and fail against the expected single one.
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < scripting::ArrayLength(tips); ++i)
        texts.push_back(
            Utf8(static_cast<RazezAraruz::FieldTooltipAttribute*>(scripting::ArrayGetReference(tips, i))
                     ->tooltip));
    return texts;
}

using RecordsTest = ControlsTest;

// The float comparisons are exact on purpose. Dividing the same byte by 255 gives the same float
// on both sides, for example 245 / 255, about 0.961, so a default typed in as a rounded decimal
// would fail here.
TEST_F(RecordsTest, TheDefaultColoursComeFromTheirBytes)
{
    const TransitionColors colors = TransitionColors::get_defaultTransitionColors();
    EXPECT_EQ(colors.get_normalColor().r, 1.0f);
    EXPECT_EQ(colors.get_highlightedColor().g, 245.0f / 255.0f);
    EXPECT_EQ(colors.get_pressedColor().b, 200.0f / 255.0f);
    EXPECT_EQ(colors.get_disabledColor().a, 128.0f / 255.0f);
    EXPECT_EQ(colors.get_disabledColor().r, 200.0f / 255.0f);
    EXPECT_EQ(colors.get_colorMultiplier(), 1.0f);
    EXPECT_EQ(colors.get_fadeDuration(), 0.1f);
    // The default navigation is automatic and starts without explicit neighbours. Tests that build
    // on it rely on this, since they set just the neighbour they need.
    const Navigation navigation = Navigation::get_defaultNavigation();
    EXPECT_EQ(navigation.get_mode(), NavigationMode::Automatic);
    EXPECT_EQ(navigation.get_selectOnUp(), nullptr);
    EXPECT_EQ(navigation.get_selectOnRight(), nullptr);
}

// Each row alters a fresh copy of the defaults, then compares it with the base in four ways: the
// typed Equals, both operators and the untyped Equals on a boxed value. All four must agree, so a
// change to one form has to be made in the others too.
TEST_F(RecordsTest, ColourSetsAreEqualWithinTheColourToleranceButNotForOtherFieldChanges)
{
    struct Case
    {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing and
        // so convert to it.
        void (*change)(TransitionColors&);
        bool equal;
    };
    // The small steps are large enough to change the stored floats. Near 0.1 neighbouring floats
    // lie about 7e-9 apart, so adding 1e-7 to the fade time moves it by some 13 steps, and
    // 1.0000001f is the first float above 1. Both must count as different, while 1e-6 in a colour
    // channel must not.
    const Case cases[] = {
        {"unchanged", [](TransitionColors&) {}, true},
        {"rounding in one channel", [](TransitionColors& c) { c.m_PressedColor.g += 1e-6f; }, true},
        {"a visible colour change", [](TransitionColors& c) { c.m_NormalColor.b -= 0.01f; }, false},
        {"fade time", [](TransitionColors& c) { c.set_fadeDuration(c.get_fadeDuration() + 1e-7f); }, false},
        {"multiplier", [](TransitionColors& c) { c.set_colorMultiplier(1.0000001f); }, false},
    };
    const TransitionColors base = TransitionColors::get_defaultTransitionColors();
    for (const Case& c : cases)
    {
        // The copy is taken anew for each row, so one row's change never carries over into the
        // next.
        TransitionColors other = base;
        c.change(other);
        EXPECT_EQ(base.Equals(other), c.equal) << c.what;
        EXPECT_EQ(TransitionColors::op_Equality(base, other), c.equal) << c.what;
        EXPECT_EQ(TransitionColors::op_Inequality(base, other), !c.equal) << c.what;
        // Boxing turns the struct into an object, so the call below resolves to the untyped
        // Equals, which has to recognise the kind before it compares the fields.
        scripting::Object* boxed =
            scripting::ValueBox(scripting::ManagedClassOf<TransitionColors>::Get(), &other);
        EXPECT_EQ(base.Equals(boxed), c.equal) << c.what;
    }
    // Two separately obtained default sets must hash alike. Sets that are equal just within the
    // colour tolerance are not part of this check.
    EXPECT_EQ(base.GetHashCode(), TransitionColors::get_defaultTransitionColors().GetHashCode());
}

TEST_F(RecordsTest, TheUntypedEqualityIsFalseForOtherKindsAndNull)
{
    const TransitionColors colors = TransitionColors::get_defaultTransitionColors();
    Color white = colors.get_normalColor();
    // The cast selects the untyped overload. Null has to give false here and must not be
    // dereferenced.
    EXPECT_FALSE(colors.Equals(static_cast<scripting::Object*>(nullptr)));
    // A boxed colour is the closest wrong kind: it is the type of the set's own fields and holds
    // its normal colour, yet it is not a colour set. The string below covers an object that is no
    // boxed value at all.
    EXPECT_FALSE(colors.Equals(scripting::ValueBox(scripting::ManagedClassOf<Color>::Get(), &white)));
    EXPECT_FALSE(colors.Equals(static_cast<scripting::Object*>(scripting::StringNew("colors"))));
}

// The setter must not clamp. A value below one, a large one and a negative one each have to read
// back unchanged, so code that uses the multiplier cannot count on it lying within a range.
TEST_F(RecordsTest, TheMultiplierStoresValuesOutsideItsInspectorRange)
{
    TransitionColors colors = TransitionColors::get_defaultTransitionColors();
    for (float value : {0.25f, 7.5f, -1.0f})
    {
        colors.set_colorMultiplier(value);
        EXPECT_EQ(colors.get_colorMultiplier(), value);
    }
}

// The same records are compared before and after their objects are destroyed. Nothing is assigned
// in between, so the change from unequal to equal can come only from the way destroyed objects
// compare.
TEST_F(RecordsTest, SpritesAndNeighboursCompareByEngineObjectEquality)
{
    RazezAraruz::Sprite* sprite = NewSprite(RazezAraruz::Vector4{0, 0, 0, 0});
    // The empty braces leave the sprites null, so after the next line this record differs from a
    // fresh one in its pressed sprite alone.
    SpriteState withSprite{};
    withSprite.set_pressedSprite(sprite);
    EXPECT_FALSE(withSprite.Equals(SpriteState{}));
    EXPECT_TRUE(withSprite.Equals(withSprite));

    Selectable* left = NewControl<Selectable>("Left");
    ASSERT_NE(left, nullptr);
    Navigation explicitLeft = Navigation::get_defaultNavigation();
    explicitLeft.set_mode(NavigationMode::Explicit);
    // The copy is made before the left neighbour is set, so the two records share the explicit
    // mode and differ in that one neighbour.
    Navigation explicitNone = explicitLeft;
    explicitLeft.set_selectOnLeft(left);
    EXPECT_FALSE(explicitLeft.Equals(explicitNone));
    // Neither side names a neighbour here, which leaves the mode as the one difference that can
    // make them unequal.
    EXPECT_FALSE(explicitNone.Equals(Navigation::get_defaultNavigation())) << "the modes differ";

    // A destroyed sprite or neighbour equals null.
    DestroySprite(sprite);
    EXPECT_TRUE(withSprite.Equals(SpriteState{}));
    // The immediate form is needed because the next line compares at once, with no frame in
    // between. Destroying the game object takes the selectable on it along.
    RazezAraruz::Object::DestroyImmediate(left->get_gameObject());
    EXPECT_TRUE(explicitLeft.Equals(explicitNone));
}

TEST_F(RecordsTest, TriggersStartWithOneNamePerStateAndAreShared)
{
    TransitionTriggers* triggers = TransitionTriggers::New();
    EXPECT_EQ(Utf8(triggers->get_normalTrigger()), "Normal");
    EXPECT_EQ(Utf8(triggers->get_highlightedTrigger()), "Highlighted");
    EXPECT_EQ(Utf8(triggers->get_pressedTrigger()), "Pressed");
    EXPECT_EQ(Utf8(triggers->get_disabledTrigger()), "Disabled");

    Selectable* first = NewControl<Selectable>("First");
    Selectable* second = NewControl<Selectable>("Second");
    ASSERT_TRUE(first != nullptr && second != nullptr);
    // These are pointer comparisons: two new selectables must not start out with a common triggers
    // object, or renaming a trigger on one would rename it on the other.
    EXPECT_NE(first->get_animationTriggers(), second->get_animationTriggers()) << "one object per selectable";
    // The setter stores the reference and makes no copy. Renaming the pressed trigger through the
    // first selectable is therefore visible through the second.
    second->set_animationTriggers(first->get_animationTriggers());
    first->get_animationTriggers()->set_pressedTrigger(scripting::StringNew("Push"));
    EXPECT_EQ(Utf8(second->get_animationTriggers()->get_pressedTrigger()), "Push");
}

// The records get values other than their defaults before the clone is made, so a field that is
// not carried over shows up as a default value in the copy.
TEST_F(RecordsTest, AClonedSelectableCarriesItsRecords)
{
    Selectable* neighbour = NewControl<Selectable>("Neighbour");
    Selectable* original = NewControl<Selectable>("Original");
    ASSERT_TRUE(neighbour != nullptr && original != nullptr);
    Navigation navigation = Navigation::get_defaultNavigation();
    navigation.set_mode(NavigationMode::Explicit);
    navigation.set_selectOnDown(neighbour);
    original->set_navigation(navigation);
    TransitionColors colors = TransitionColors::get_defaultTransitionColors();
    colors.set_pressedColor(Color{0.1f, 0.2f, 0.3f, 0.4f});
    colors.set_colorMultiplier(3.0f);
    colors.set_fadeDuration(0.25f);
    original->set_colors(colors);
    original->set_transition(RazezAraruz::UI::TransitionKind::SpriteSwap);
    original->get_animationTriggers()->set_disabledTrigger(scripting::StringNew("Off"));
    original->set_interactable(false);

    // Passing a component clones its whole game object and returns the matching component on the
    // clone.
    Selectable* copy = RazezAraruz::Object::Instantiate<Selectable>(original);
    ASSERT_NE(copy, nullptr);
    Track(copy->get_gameObject());
    // The neighbour lies outside the cloned object, so the copy must go on pointing at the same
    // neighbour as the original.
    EXPECT_TRUE(copy->get_navigation().Equals(navigation));
    EXPECT_TRUE(copy->get_colors().Equals(colors));
    EXPECT_EQ(copy->get_transition(), RazezAraruz::UI::TransitionKind::SpriteSwap);
    EXPECT_FALSE(copy->get_interactable());
    ASSERT_NE(copy->get_animationTriggers(), nullptr);
    // The changed name and an untouched one are both read, which shows that the triggers object
    // arrived whole and was not rebuilt from defaults.
    EXPECT_EQ(Utf8(copy->get_animationTriggers()->get_disabledTrigger()), "Off");
    EXPECT_EQ(Utf8(copy->get_animationTriggers()->get_normalTrigger()), "Normal");
    // The original's target graphic is part of what is cloned, so this reference must move to the
    // clone's own image. Otherwise the copy would tint the original.
    EXPECT_EQ(copy->get_targetGraphic(), copy->GetComponent<RazezAraruz::UI::Graphic>()) << "its own image";
}

TEST_F(RecordsTest, StoredFieldsAlsoReadTheirFormerNames)
{
    using Names = std::set<std::string>;
    struct Case
    {
        scripting::ClassRecord* klass;
        const char* field;
        Names former;
    };
    // Saved data may still use these older names, so dropping one from a field would lose the
    // value stored under it. The empty set for m_ColorMultiplier says that the field exists and
    // has no former name.
    const Case cases[] = {
        {scripting::ManagedClassOf<TransitionColors>::Get(), "m_NormalColor", {"normalColor"}},
        {scripting::ManagedClassOf<TransitionColors>::Get(),
         "m_HighlightedColor",
         {"highlightedColor", "m_SelectedColor"}},
        {scripting::ManagedClassOf<TransitionColors>::Get(), "m_FadeDuration", {"fadeDuration"}},
        {scripting::ManagedClassOf<TransitionColors>::Get(), "m_ColorMultiplier", {}},
        {scripting::ManagedClassOf<SpriteState>::Get(),
         "m_HighlightedSprite",
         {"highlightedSprite", "m_SelectedSprite"}},
        {scripting::ManagedClassOf<SpriteState>::Get(), "m_DisabledSprite", {"disabledSprite"}},
        {TransitionTriggers::ManagedClass(),
         "m_HighlightedTrigger",
         {"highlightedTrigger", "m_SelectedTrigger"}},
        {TransitionTriggers::ManagedClass(), "m_PressedTrigger", {"pressedTrigger"}},
        {scripting::ManagedClassOf<Navigation>::Get(), "m_Mode", {"mode"}},
        {scripting::ManagedClassOf<Navigation>::Get(), "m_SelectOnRight", {"selectOnRight"}},
        {Selectable::ManagedClass(), "m_Navigation", {"navigation"}},
        {Selectable::ManagedClass(), "m_TransitionColors", {"colors"}},
        {Selectable::ManagedClass(), "m_AnimationTriggers", {"animationTriggers"}},
        {Selectable::ManagedClass(), "m_TargetGraphic", {"highlightGraphic", "m_HighlightGraphic"}},
        {RazezAraruz::UI::Button::ManagedClass(), "m_OnClick", {"onClick"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormerNames(c.klass, c.field), c.former) << c.field;
}

// The stored fields that explain themselves carry their tooltip once and stay stored (with their
// former names); other fields carry none.
TEST_F(RecordsTest, StoredFieldsCarryTheirTooltipsWordForWord)
{
    scripting::ClassRecord* scaler = RazezAraruz::UI::CanvasScaler::ManagedClass();
    scripting::ClassRecord* selectable = RazezAraruz::UI::Selectable::ManagedClass();
    scripting::ClassRecord* toggle = RazezAraruz::UI::Toggle::ManagedClass();
    // A null tooltip means that the field must carry none. The texts are compared in full, so any
    // rewording in the controls has to be repeated here.
    const struct
    {
        scripting::ClassRecord* klass;
        const char* field;
        const char* tooltip; // null: none
    } cases[] = {
        {scaler, "m_ScaleMode", "Determines how UI elements in the Canvas are scaled."},
        {scaler, "m_ReferencePixelsPerUnit",
         "If a sprite has this 'Pixels Per Unit' setting, then one pixel in the sprite will cover one unit "
         "in "
         "the UI."},
        {scaler, "m_ScaleFactor", "Scales all UI elements in the Canvas by this factor."},
        {scaler, "m_ReferenceResolution",
         "The resolution the UI layout is designed for. If the screen resolution is larger, the UI will be "
         "scaled up, and if it's smaller, the UI will be scaled down. This is done in accordance with the "
         "Screen Match Mode."},
        {scaler, "m_ScreenMatchMode",
         "A mode used to scale the canvas area if the aspect ratio of the current resolution doesn't fit the "
         "reference resolution."},
        {scaler, "m_MatchWidthOrHeight",
         "Determines if the scaling is using the width or height as reference, or a mix in between."},
        {scaler, "m_PhysicalUnit", "The physical unit to specify positions and sizes in."},
        {scaler, "m_FallbackScreenDpi", "The DPI to assume if the screen DPI is not known."},
        {scaler, "m_DefaultSpriteDpi",
         "The pixels per inch to use for sprites that have a 'Pixels Per Unit' setting that matches the "
         "'Reference Pixels Per Unit' setting."},
        {scaler, "m_DynamicPixelsPerUnit",
         "The amount of pixels per unit to use for dynamically created bitmaps in the UI, such as Text."},
        {scaler, "m_PrevScaleFactor", nullptr},
        {selectable, "m_Interactable", "Can the Selectable be interacted with?"},
        {selectable, "m_Transition", nullptr},
        {toggle, "m_IsOn", "Is the toggle currently on or off?"},
    };
    for (const auto& c : cases)
    {
        const std::vector<std::string> tips = Tooltips(c.klass, c.field);
        if (c.tooltip == nullptr)
            EXPECT_TRUE(tips.empty()) << c.field;
        else
            EXPECT_EQ(tips, std::vector<std::string>{c.tooltip}) << c.field;
    }
    // The toggle's field carries a tooltip and a former name at once, so neither attribute may
    // displace the other.
    EXPECT_EQ(FormerNames(toggle, "m_IsOn"), std::set<std::string>{"m_IsActive"});
    // Two scaler fields are checked for exactly one SerializeField attribute, because a field that
    // gained a tooltip but lost this marker would no longer be saved.
    for (const char* field : {"m_ScaleMode", "m_DynamicPixelsPerUnit"})
    {
        scripting::FieldRecord* record = scripting::ClassGetFieldFromName(scaler, field);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(scripting::ArrayLength(scripting::FieldGetCustomAttributes(
                      record, RazezAraruz::SerializeField::ManagedClass())),
                  1u)
            << field << " stays stored";
    }
}
} // namespace
} // namespace uitests
