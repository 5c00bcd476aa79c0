/*
 * Keeps a slider's stored value, its fill and handle anchors and its change event in step. Value
 * changes from code and pointer input arrive at SetValueBody by way of the virtual SetValue; it
 * clamps the value, stores it, redraws and optionally invokes the event. RefreshReferences caches
 * the parents and the fill image that RefreshVisuals and DragTo work from, so it has to run before
 * them whenever a rect is replaced. Animation writes the stored value directly and therefore has
 * its own path, which works out the previous value from what is still shown.
 */
#include "Managed/RazezAraruz.UI/Controls/UISlider.h"

#include <cmath>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UI/Controls/AxisControl.h"
#include "Managed/RazezAraruz.UI/Controls/ControlsTexts.h"
#include "Managed/RazezAraruz.UI/Core/CanvasUpdateRegistry.h"
#include "Managed/RazezAraruz.UI/Core/SetPropertyUtility.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/EventSystem/UIEvents.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "ScriptingRuntime/ConstantString.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::UI
{
using axiscontrol::Along;
using axiscontrol::AlongRef;
using EventSystems::MoveEventRecord;
using EventSystems::NavigationDirection;
using EventSystems::PointerButton;
using EventSystems::PointerEventRecord;

namespace
{
// The anchor components (minimum x and y, maximum x and y) among the driven transform properties.
constexpr std::int32_t kDrivenAnchors = 0x100 | 0x200 | 0x400 | 0x800;

// Tests engine liveness and not just the pointer, so a destroyed object that is still referenced
// counts as absent here.
bool Alive(RazezAraruz::Object* object)
{
    return RazezAraruz::Object::IsAlive(object);
}

// The parent's rect transform of a live transform, or null.
RectTransform* ParentRect(Transform* transform)
{
    Transform* parent = transform->get_parent();
    return Alive(parent) ? parent->GetComponent<RectTransform>() : nullptr;
}
} // namespace

void Slider::Construct()
{
    // The event exists before the selectable's own construction runs.
    m_OnValueChanged = SliderChangedEvent::New();
    m_MaxValue = 1.0f;
    Selectable::Construct();
}

SliderChangedEvent* Slider::get_onValueChanged()
{
    if (m_OnValueChanged == nullptr)
        m_OnValueChanged = SliderChangedEvent::New();
    return m_OnValueChanged;
}

// RefreshReferences goes first because RefreshVisuals draws the fill only through the container
// and image cached there. The handle setter below follows the same order.
void Slider::set_fillRect(RectTransform* value)
{
    if (SetPropertyUtility::SetClass(m_FillRect, value))
    {
        RefreshReferences();
        RefreshVisuals();
    }
}

void Slider::set_handleRect(RectTransform* value)
{
    if (SetPropertyUtility::SetClass(m_HandleRect, value))
    {
        RefreshReferences();
        RefreshVisuals();
    }
}

void Slider::set_direction(SliderDirection value)
{
    if (SetPropertyUtility::SetStruct(m_Direction, value))
        RefreshVisuals();
}

void Slider::SetDirection(SliderDirection direction, bool includeRectLayouts)
{
    // Read before set_direction overwrites it: flipping the layout needs both the old and the new
    // direction.
    const auto oldDirection = static_cast<std::int32_t>(m_Direction);
    set_direction(direction);
    if (includeRectLayouts)
        axiscontrol::FlipLayoutForDirection(get_transform(), oldDirection,
                                            static_cast<std::int32_t>(direction));
}

void Slider::set_minValue(float value)
{
    if (SetPropertyUtility::SetStruct(m_MinValue, value))
    {
        // The current value is put through the store again, since the new limit may push it to
        // another number, and listeners then hear of it.
        SetValue(m_Value, true);
        // Needed even when the value stays the same, because SetValueBody then returns before
        // drawing. With value 5 in 0 to 10, raising the minimum to 2 keeps 5 but moves the
        // fraction from 0.5 to 0.375.
        RefreshVisuals();
    }
}

void Slider::set_maxValue(float value)
{
    if (SetPropertyUtility::SetStruct(m_MaxValue, value))
    {
        SetValue(m_Value, true);
        RefreshVisuals();
    }
}

void Slider::set_wholeNumbers(bool value)
{
    if (SetPropertyUtility::SetStruct(m_WholeNumbers, value))
    {
        SetValue(m_Value, true);
        RefreshVisuals();
    }
}

// Rounds on reading as well, so a fractional m_Value that did not pass through ClampToRange still
// reads as a whole number.
float Slider::GetValueBody()
{
    return m_WholeNumbers ? std::nearbyint(m_Value) : m_Value;
}

float Slider::get_normalizedValue()
{
    // An empty range has no meaningful fraction, so the slider is shown at its start instead of
    // dividing by a zero width.
    if (Mathf::Approximately(m_MinValue, m_MaxValue))
        return 0.0f;
    return Mathf::InverseLerp(m_MinValue, m_MaxValue, get_value());
}

// Turns the fraction into a value and hands it to the virtual property, so clamping, rounding and
// overrides apply. In a whole-number range of 0 to 10, 0.33 becomes 3.3 and is stored as 3.
void Slider::set_normalizedValue(float value)
{
    set_value(Mathf::Lerp(m_MinValue, m_MaxValue, value));
}

float Slider::get_stepSize()
{
    return m_WholeNumbers ? 1.0f : (m_MaxValue - m_MinValue) * 0.1f;
}

// Clamps first and rounds afterwards. With whole numbers in 0 to 10, 12.7 gives 10, 2.5 gives 2
// and 3.5 gives 4.
float Slider::ClampToRange(float input)
{
    float clamped = input;
    if (clamped < m_MinValue)
        clamped = m_MinValue;
    else if (clamped > m_MaxValue)
        clamped = m_MaxValue;
    // The default rounding mode rounds ties to even.
    return m_WholeNumbers ? std::nearbyint(clamped) : clamped;
}

void Slider::SetValueBody(float input, bool notify)
{
    // The comparison uses the clamped number, so pushing against a limit is no change: at value 10
    // with maximum 10, an input of 12 returns without drawing or notifying.
    const float clamped = ClampToRange(input);
    if (m_Value == clamped)
        return;
    // Stored and drawn before the event is invoked, so a listener that reads the slider or its
    // rects finds the new state.
    m_Value = clamped;
    RefreshVisuals();
    if (notify)
    {
        UISystemProfilerApi::AddMarker(scripting::ConstantString(kSliderValueMarkerName), this);
        get_onValueChanged()->Invoke(clamped);
    }
}

void Slider::RefreshReferences()
{
    Transform* own = get_transform();
    // The slider's own rect is refused because RefreshVisuals would otherwise drive the anchors of
    // the slider itself. A refused or dead rect also clears the cached container, which switches
    // the drawing of that part off.
    if (Alive(m_FillRect) && !RazezAraruz::Object::CompareBaseObjects(m_FillRect, own))
    {
        m_FillTransform = m_FillRect;
        m_FillImage = m_FillRect->GetComponent<Image>();
        if (Alive(m_FillTransform->get_parent()))
            m_FillContainerRect = ParentRect(m_FillTransform);
    }
    else
    {
        m_FillRect = nullptr;
        m_FillContainerRect = nullptr;
        m_FillImage = nullptr;
    }
    if (Alive(m_HandleRect) && !RazezAraruz::Object::CompareBaseObjects(m_HandleRect, own))
    {
        m_HandleTransform = m_HandleRect;
        if (Alive(m_HandleTransform->get_parent()))
            m_HandleContainerRect = ParentRect(m_HandleTransform);
    }
    else
    {
        m_HandleRect = nullptr;
        m_HandleContainerRect = nullptr;
    }
}

// Recomputes the anchors from the stored value alone, so calling it repeatedly is harmless. The
// fill and the handle are independent, and either may be absent.
void Slider::RefreshVisuals()
{
    // Drops the earlier claims first, so a rect that was replaced since the last call is no longer
    // marked as driven by this slider.
    m_Tracker.Clear();
    const std::int32_t axis = AxisIndex();
    const bool reversed = IsReversed();
    const float fraction = get_normalizedValue();
    if (Alive(m_FillContainerRect) && Alive(m_FillRect))
    {
        m_Tracker.Add(this, m_FillRect, kDrivenAnchors);
        // Starts as the full parent area; only one end on the slider's axis is then moved. At
        // fraction 0.25 the fill spans 0 to 0.25, or 0.75 to 1 when reversed, and the other axis
        // stays at 0 to 1.
        Vector2 anchorMin{0.0f, 0.0f};
        Vector2 anchorMax{1.0f, 1.0f};
        if (Alive(m_FillImage) && m_FillImage->get_type() == ImageType::Filled)
            m_FillImage->set_fillAmount(fraction);
        else if (reversed)
            AlongRef(anchorMin, axis) = 1.0f - fraction;
        else
            AlongRef(anchorMax, axis) = fraction;
        m_FillRect->set_anchorMin(anchorMin);
        m_FillRect->set_anchorMax(anchorMax);
    }
    if (Alive(m_HandleContainerRect) && Alive(m_HandleRect))
    {
        m_Tracker.Add(this, m_HandleRect, kDrivenAnchors);
        Vector2 anchorMin{0.0f, 0.0f};
        Vector2 anchorMax{1.0f, 1.0f};
        // Both anchors get the same position on the axis, so the handle keeps its own size there:
        // fraction 0.25 puts them at 0.25, or at 0.75 when reversed.
        AlongRef(anchorMin, axis) = AlongRef(anchorMax, axis) = reversed ? 1.0f - fraction : fraction;
        m_HandleRect->set_anchorMin(anchorMin);
        m_HandleRect->set_anchorMax(anchorMax);
    }
}

bool Slider::CanDrag(PointerEventRecord* record)
{
    return record != nullptr && IsOperational() && IsInteractable() &&
           record->get_button() == PointerButton::Left;
}

// Converts the pointer position to a fraction of the container's length. With the area starting at
// -50, a length of 100, a local point of 30 and an offset of 5, the result is (30 + 50 - 5) / 100
// = 0.75, or 0.25 when reversed.
void Slider::DragTo(PointerEventRecord* record, Camera* camera)
{
    // The handle's container is preferred because it is the area the handle travels in; the fill's
    // container serves sliders without a handle.
    RectTransform* clickRect = Alive(m_HandleContainerRect) ? m_HandleContainerRect : m_FillContainerRect;
    const std::int32_t axis = AxisIndex();
    if (!Alive(clickRect))
        return;
    const Rect area = clickRect->get_rect();
    const float length = Along(area.get_size(), axis);
    // Guards the division below. Written as a negated comparison, it also turns away a length that
    // is not a number.
    if (!(length > 0.0f))
        return;
    Vector2 localPoint{};
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(clickRect, record->get_position(), camera,
                                                                  localPoint))
        return;
    const float local = Along(localPoint, axis) - Along(area.get_position(), axis) - Along(m_Offset, axis);
    float fraction = Mathf::Clamp01(local / length);
    if (IsReversed())
        fraction = 1.0f - fraction;
    set_normalizedValue(fraction);
}

void Slider::HandlePointerDown(PointerEventRecord* record)
{
    if (!CanDrag(record))
        return;
    Selectable::HandlePointerDown(record);
    // Cleared on every accepted press, so an offset from an earlier drag cannot shift a press that
    // lands outside the handle.
    m_Offset = Vector2{0.0f, 0.0f};
    if (Alive(m_HandleContainerRect) && RectTransformUtility::RectangleContainsScreenPoint(
                                            m_HandleRect, record->get_position(), record->get_hoverCamera()))
    {
        Vector2 inHandle{};
        if (RectTransformUtility::ScreenPointToLocalPointInRectangle(m_HandleRect, record->get_position(),
                                                                     record->get_pressCamera(), inHandle))
            m_Offset = inHandle;
        // Returns without DragTo, so grabbing the handle off-centre does not make the value jump.
        // If the conversion above failed, the offset stays zero.
        return;
    }
    DragTo(record, record->get_pressCamera());
}

void Slider::HandleDrag(PointerEventRecord* record)
{
    if (CanDrag(record))
        DragTo(record, record->get_pressCamera());
}

void Slider::HandleDragCandidate(PointerEventRecord* record)
{
    if (record != nullptr)
        record->set_dragThresholdApplies(false);
}

void Slider::HandleMove(MoveEventRecord* record)
{
    axiscontrol::StepOrNavigate(this, record);
}

// The last argument is the axis the direction lies on, numbered as in AxisIndex: 0 for left and
// right, 1 for up and down in the finders below.
Selectable* Slider::FindLeftNeighbourOfSlider()
{
    return axiscontrol::NeighbourAcross<&Selectable::FindLeftNeighbourBody>(this, AxisIndex(), 0);
}

Selectable* Slider::FindRightNeighbourOfSlider()
{
    return axiscontrol::NeighbourAcross<&Selectable::FindRightNeighbourBody>(this, AxisIndex(), 0);
}

Selectable* Slider::FindUpNeighbourOfSlider()
{
    return axiscontrol::NeighbourAcross<&Selectable::FindUpNeighbourBody>(this, AxisIndex(), 1);
}

Selectable* Slider::FindDownNeighbourOfSlider()
{
    return axiscontrol::NeighbourAcross<&Selectable::FindDownNeighbourBody>(this, AxisIndex(), 1);
}

// The references come before SetValue because storing a changed value already draws. Listeners are
// not told of a correction made here, and the final refresh covers the case where the value did
// not change and SetValueBody returned early.
void Slider::OnEnableOfSlider()
{
    OnEnableOfSelectable();
    RefreshReferences();
    SetValue(m_Value, false);
    RefreshVisuals();
}

void Slider::OnDisableOfSlider()
{
    m_Tracker.Clear();
    OnDisableOfSelectable();
}

void Slider::OnRectTransformDimensionsChangeOfSlider()
{
    // Size changes that arrive while the slider is not operational are skipped; OnEnableOfSlider
    // redraws in any case.
    if (IsOperational())
        RefreshVisuals();
}

void Slider::OnDidApplyAnimationPropertiesOfSlider()
{
    // The animated field has bypassed SetValue, so the limits and the rounding are applied here.
    m_Value = ClampToRange(m_Value);
    const std::int32_t axis = AxisIndex();
    const bool reversed = IsReversed();
    // The old value is already overwritten, so the old fraction is read back from the visuals and
    // must be taken before RefreshVisuals. If the fill still ends at 0.4 and the animation wrote 7
    // in a range of 0 to 10, the redraw gives 0.7 and the event is invoked with 7.
    float oldFraction;
    // A filled image is asked first because its anchors stay full and say nothing about the value.
    if (Alive(m_FillContainerRect) && Alive(m_FillImage) && m_FillImage->get_type() == ImageType::Filled)
        oldFraction = m_FillImage->get_fillAmount();
    else if (Alive(m_FillContainerRect) && Alive(m_FillRect))
        oldFraction = reversed ? 1.0f - Along(m_FillRect->get_anchorMin(), axis)
                               : Along(m_FillRect->get_anchorMax(), axis);
    else if (Alive(m_HandleContainerRect) && Alive(m_HandleRect))
        oldFraction = reversed ? 1.0f - Along(m_HandleRect->get_anchorMin(), axis)
                               : Along(m_HandleRect->get_anchorMin(), axis);
    else
        oldFraction = get_normalizedValue();
    RefreshVisuals();
    if (oldFraction != get_normalizedValue())
    {
        UISystemProfilerApi::AddMarker(scripting::ConstantString(kSliderValueMarkerName), this);
        get_onValueChanged()->Invoke(m_Value);
    }
}
} // namespace RazezAraruz::UI

using namespace RazezAraruz;
using namespace RazezAraruz::UI;
using namespace RazezAraruz::EventSystems;

SCRIPTING_VALUE_TYPE(SliderDirection, kUINamespace, "SliderDirection", kUIFileName) {}

namespace RazezAraruz::UI
{
RectTransform* Slider::get_fillRect()
{
    return m_FillRect;
}

RectTransform* Slider::get_handleRect()
{
    return m_HandleRect;
}

SliderDirection Slider::get_direction()
{
    return m_Direction;
}

float Slider::get_minValue()
{
    return m_MinValue;
}

float Slider::get_maxValue()
{
    return m_MaxValue;
}

bool Slider::get_wholeNumbers()
{
    return m_WholeNumbers;
}

void Slider::SetValuePropertyBody(float value)
{
    SetValue(value, true);
}

// Null is accepted here: the getter makes a fresh event on its next use.
void Slider::set_onValueChanged(SliderChangedEvent* value)
{
    m_OnValueChanged = value;
}

// Differs from Set only in leaving the event out; the value is still clamped and the rects are
// redrawn.
void Slider::SetValueWithoutNotify(float input)
{
    SetValue(input, false);
}

void Slider::Set(float input)
{
    SetValue(input, true);
}

// The macro names the class whose member list the include expands; the registration block below
// includes the same list again in register mode.
#define SCRIPTING_MEMBERS_DEFINE Slider
#include "Managed/RazezAraruz.UI/Controls/Slider.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_CLASS(Slider, kUINamespace, "Slider", kUIFileName)
{
    builder.Attribute<ComponentMenuAttribute>(kSliderMenuPath, kSliderMenuOrder);
    builder.Implements<IDragReceiver>();
    builder.Implements<IDragCandidateReceiver>();
    using namespace RazezAraruz;
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Controls/Slider.members.inc"
    builder.Implements<ICanvasElement>();
}
