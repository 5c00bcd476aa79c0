// One run through what the controls' tests use (sprites, selectables and buttons clicked, submitted
// and faded, toggles in a group, navigation, canvas groups, the records boxed and their attributes read), so
// the engine's and the runtime's first-use state exists before the first test.

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldTooltipAttribute.h"
#include "Managed/RazezAraruz.UI/Controls/Tests/ControlsTestSupport.h"
#include "Managed/RazezAraruz.UI/Controls/UIToggles.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/Reflection.h"
#include "ScriptingRuntime/Runtime.h"

namespace uitests
{
namespace
{
class ControlsWarmUp : public WarmUpRun<ControlsTest>
{
protected:
    // The button sits under the panel, so the canvas group added to the panel governs it. Results
    // of the calls are mostly dropped: running the paths is the purpose, and nothing is asserted
    // here.
    void Exercise() override
    {
        using namespace RazezAraruz::UI;
        using RazezAraruz::EventSystems::PointerButton;
        RazezAraruz::EventSystems::EventSystem* system = NewEventSystem();
        RazezAraruz::GameObject* panel = NewPlaced("Panel", RazezAraruz::Vector2{0, 0});
        RazezAraruz::CanvasGroup* group = AddGroupTo(panel);
        Button* button = NewControl<Button>("Button", RazezAraruz::Vector2{0, 0}, panel);
        // Placed 50 units to the right of the button, which gives the neighbour search below a
        // candidate in that direction.
        Selectable* other = NewControl<Selectable>("Other", RazezAraruz::Vector2{50, 0});
        if (system == nullptr || button == nullptr || other == nullptr)
            return;
        RazezAraruz::Sprite* sprite = NewSprite(RazezAraruz::Vector4{0, 0, 0, 0});
        SpriteState sprites{};
        sprites.set_pressedSprite(sprite);
        button->set_spriteState(sprites);
        button->HandlePointerEnter(Pointer(system, PointerButton::Left));
        button->HandlePointerDown(Pointer(system, PointerButton::Left));
        button->HandlePointerUp(Pointer(system, PointerButton::Left));
        button->HandlePointerClick(Pointer(system, PointerButton::Left));
        button->HandlePointerExit(Pointer(system, PointerButton::Left));
        button->HandleSubmit(nullptr);
        button->FindRightNeighbour();
        button->Select();
        // Off and on again, so the toggle steps that follow run with the group interactable.
        group->set_interactable(false);
        group->set_interactable(true);
        button->get_animator();
        ToggleGroup* toggles = AddScriptTo<ToggleGroup>(panel);
        Toggle* toggle = NewControl<Toggle>("Toggle", RazezAraruz::Vector2{0, 0}, panel);
        if (toggles != nullptr && toggle != nullptr)
        {
            // The toggle borrows the button's graphic as its check graphic, which saves making
            // another drawn object.
            toggle->checkGraphic = button->get_targetGraphic();
            toggle->set_group(toggles);
            toggle->HandlePointerClick(Pointer(system, PointerButton::Left));
            toggle->HandleSubmit(nullptr);
            toggles->SetAllMembersOff();
        }
        // Lets the fades started by the pointer calls and submits advance over several frames
        // before anything is destroyed.
        RunFrames(12, kFrameStep);
        TransitionColors colors = TransitionColors::get_defaultTransitionColors();
        // Boxing the value sends the comparison through the untyped Equals, with a box of the
        // matching type.
        colors.Equals(scripting::ValueBox(scripting::ManagedClassOf<TransitionColors>::Get(), &colors));
        // The two lookups cover both kinds of stored field attribute: a former name on one field
        // and a tooltip on the other.
        scripting::FieldGetCustomAttributes(
            scripting::ClassGetFieldFromName(Selectable::ManagedClass(), "m_Navigation"),
            RazezAraruz::FormerlySerializedAsAttribute::ManagedClass());
        scripting::FieldGetCustomAttributes(
            scripting::ClassGetFieldFromName(Selectable::ManagedClass(), "m_Interactable"),
            RazezAraruz::FieldTooltipAttribute::ManagedClass());
        RazezAraruz::Object::DestroyImmediate(other->get_gameObject());
        // Destroyed by hand and last, because the button's sprite state has held it through the
        // frames above.
        DestroySprite(sprite);
    }
};

void RunControlsWarmUp()
{
    ControlsWarmUp warm;
    warm.Run();
}
// Initialising this constant is what adds the run, so no test has to call it. Nothing reads the
// value, hence maybe_unused.
[[maybe_unused]] const bool g_ControlsWarmUpAdded = enginetests::AddTestWarmUp(&RunControlsWarmUp);
} // namespace
} // namespace uitests
