// The canvas scaler (CanvasScaler.h).

#include "Managed/RazezAraruz.UI/Layout/CanvasScaler.h"

#include <algorithm>
#include <cmath>

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldTooltipAttribute.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutMath.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutTexts.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::UI
{
namespace
{
// Works out a canvas's scale factor and reference pixels per unit and writes both to the canvas.
// Enabling looks up the canvas and applies once, and Update applies again, so ApplyScale is the
// common entry to the calculation. It turns away canvases that must not be scaled, then picks one
// step by render mode and scale mode, and that step hands its two results to the push methods.
// Those methods remember the last pushed values, which the disable path relies on to undo the
// scaling. The property setters only store, so a change shows at the next apply.
constexpr float kMinimumResolution = 0.00001f;
constexpr float kMinimumScaleFactor = 0.01f;
constexpr float kMinimumSpriteDpi = 1.0f;
constexpr float kUnscaledFactor = 1.0f;
constexpr float kUnscaledPixelsPerUnit = 100.0f;

float AwayFromZero(float value)
{
    // ScreenMatchFactor divides by each component of the reference resolution, so a component near
    // zero would blow the ratio up. For example, -0.000004 becomes -0.00001.
    if (value > -kMinimumResolution && value < kMinimumResolution)
        return value < 0.0f ? -kMinimumResolution : kMinimumResolution;
    return value;
}
} // namespace

void CanvasScaler::Construct()
{
    m_ScaleMode = CanvasScaleMode::FixedPixelSize;
    m_ReferencePixelsPerUnit = 100.0f;
    m_ScaleFactor = 1.0f;
    m_ReferenceResolution = Vector2{800.0f, 600.0f};
    m_ScreenMatchMode = ScreenMatchMode::BlendWidthHeight;
    m_MatchWidthOrHeight = 0.0f;
    m_PhysicalUnit = PhysicalUnit::Points;
    m_FallbackScreenDpi = 96.0f;
    m_DefaultSpriteDpi = 96.0f;
    m_DynamicPixelsPerUnit = 1.0f;
    // These must match what the canvas holds before the first push: with 1 remembered, a first
    // factor of 1 counts as already applied and is not written.
    m_PrevScaleFactor = kUnscaledFactor;
    m_PrevReferencePixelsPerUnit = kUnscaledPixelsPerUnit;
}

void CanvasScaler::set_scaleFactor(float value)
{
    // The minimum is the first argument on purpose to keep: std::max returns it when the
    // comparison fails, so a NaN is stored as 0.01 too.
    m_ScaleFactor = std::max(kMinimumScaleFactor, value);
}

void CanvasScaler::set_defaultSpriteDpi(float value)
{
    m_DefaultSpriteDpi = std::max(kMinimumSpriteDpi, value);
}

void CanvasScaler::set_referenceResolution(Vector2 value)
{
    m_ReferenceResolution = Vector2{AwayFromZero(value.x), AwayFromZero(value.y)};
}

void CanvasScaler::OnEnableOfScaler()
{
    // The lookup has to come first, because ApplyScale returns at once while m_Canvas is empty.
    m_Canvas = GetComponent<Canvas>();
    ApplyScale();
}

void CanvasScaler::OnDisableOfScaler()
{
    // Going through the push methods also resets the remembered values to 1 and 100, so the next
    // enable sees a difference and writes the real scale again. Setting the canvas directly would
    // leave them stale.
    PushScaleFactor(kUnscaledFactor);
    PushReferencePixelsPerUnit(kUnscaledPixelsPerUnit);
}

void CanvasScaler::PushScaleFactor(float value)
{
    // The comparison is exact, with no tolerance, so even a tiny change in the factor is written.
    if (value == m_PrevScaleFactor)
        return;
    if (Object::op_Implicit(m_Canvas))
        m_Canvas->set_scaleFactor(value);
    // Remembered even when there is no live canvas to write to; a later call with the same value
    // then returns early.
    m_PrevScaleFactor = value;
}

void CanvasScaler::PushReferencePixelsPerUnit(float value)
{
    if (value == m_PrevReferencePixelsPerUnit)
        return;
    if (Object::op_Implicit(m_Canvas))
        m_Canvas->set_referencePixelsPerUnit(value);
    m_PrevReferencePixelsPerUnit = value;
}

void CanvasScaler::ApplyScaleBody()
{
    // The null test must stay ahead of the root test, and the steps below count on it: ScreenSize
    // uses m_Canvas without testing it again.
    if (!Object::op_Implicit(m_Canvas) || !m_Canvas->get_isRootCanvas())
        return;
    // World space is decided before the scale mode, so m_ScaleMode has no effect on such a canvas.
    if (m_Canvas->get_renderMode() == RenderMode::WorldSpace)
    {
        Virtuals().ApplyWorldSpace(this);
        return;
    }
    switch (m_ScaleMode)
    {
        case CanvasScaleMode::FixedPixelSize:
            // Called through the table rather than as ApplyFixedPixelSizeBody, so that a derived
            // scaler's replacement runs.
            Virtuals().ApplyFixedPixelSize(this);
            break;
        case CanvasScaleMode::ScaleWithScreen:
            Virtuals().ApplyScaleWithScreen(this);
            break;
        case CanvasScaleMode::FixedPhysicalSize:
            Virtuals().ApplyFixedPhysicalSize(this);
            break;
        // An unknown mode pushes nothing and leaves the last values on the canvas.
        default:
            break;
    }
}

void CanvasScaler::ApplyWorldSpaceBody()
{
    PushScaleFactor(m_DynamicPixelsPerUnit);
    PushReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
}

void CanvasScaler::ApplyFixedPixelSizeBody()
{
    PushScaleFactor(m_ScaleFactor);
    PushReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
}

Vector2 CanvasScaler::ScreenSize()
{
    Vector2 screen{static_cast<float>(Screen::get_width()), static_cast<float>(Screen::get_height())};
    const std::int32_t display = m_Canvas->get_targetDisplay();
    scripting::Array* displays = Display::get_displays();
    // Display 0 keeps the size read from Screen. Testing for a positive index first also makes the
    // cast to an unsigned type sound; an index past the array or an empty entry falls back to the
    // Screen size.
    if (display > 0 && static_cast<std::size_t>(display) < scripting::ArrayLength(displays))
        if (auto* target = static_cast<Display*>(scripting::ArrayGetReference(displays, display)))
        {
            // Starting from 0 means that a size left unwritten is rejected by ScreenMatchFactor
            // instead of being used.
            std::int32_t width = 0, height = 0;
            Display::GetRenderingExtImpl(target->m_DisplayPtr, width, height);
            screen = Vector2{static_cast<float>(width), static_cast<float>(height)};
        }
    return screen;
}

bool CanvasScaler::ScreenMatchFactor(Vector2 screen, Vector2 reference, ScreenMatchMode mode, float weight,
                                     float& factor)
{
    // A scale of 0 would reach every later division by the scale factor.
    if (!(screen.x > 0.0f) || !(screen.y > 0.0f))
        return false;
    // A ratio above 1 means the screen is larger than the reference on that side.
    const float rw = screen.x / reference.x;
    const float rh = screen.y / reference.y;
    switch (mode)
    {
        case ScreenMatchMode::BlendWidthHeight:
            // Blending the logarithms makes doubling and halving cancel out. With a reference of
            // 800 by 600 and a screen of 1600 by 300, the ratios are 2 and 0.5, their logarithms 1
            // and -1, and a weight of 0.5 gives 2^0 = 1; a plain average would give 1.25.
            factor = std::pow(2.0f, layoutmath::Lerp(std::log2(rw), std::log2(rh), weight));
            break;
        case ScreenMatchMode::ExpandCanvas:
            // The smaller ratio keeps the canvas at least as large as the reference on both sides:
            // a 1600 by 600 screen against 800 by 600 gives 1, a canvas of 1600 by 600 units.
            factor = std::min(rw, rh);
            break;
        case ScreenMatchMode::ShrinkCanvas:
            // The larger ratio keeps it within the reference: the same screen gives 2, a canvas of
            // 800 by 300 units.
            factor = std::max(rw, rh);
            break;
        default:
            factor = 0.0f;
            break;
    }
    return true;
}

void CanvasScaler::ApplyScaleWithScreenBody()
{
    float factor = 0.0f;
    // Leaving before both pushes keeps the factor and the pixels per unit from the same earlier
    // apply.
    if (!ScreenMatchFactor(ScreenSize(), m_ReferenceResolution, m_ScreenMatchMode, m_MatchWidthOrHeight,
                           factor))
        return;
    PushScaleFactor(factor);
    PushReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
}

float CanvasScaler::DotsPerUnit(PhysicalUnit unit)
{
    switch (unit)
    {
        case PhysicalUnit::Centimeters:
            return 2.54f;
        case PhysicalUnit::Millimeters:
            return 25.4f;
        case PhysicalUnit::Inches:
            return 1.0f;
        case PhysicalUnit::Points:
            return 72.0f;
        case PhysicalUnit::Picas:
            return 6.0f;
    }
    return 1.0f;
}

void CanvasScaler::ApplyFixedPhysicalSizeBody()
{
    const float screenDpi = Screen::get_dpi();
    // A reported resolution of 0 means that the platform does not know it.
    const float dpi = screenDpi == 0.0f ? m_FallbackScreenDpi : screenDpi;
    const float unit = DotsPerUnit(m_PhysicalUnit);
    // One canvas unit becomes one physical unit: at 96 dots per inch with points, the factor is 96
    // / 72, about 1.33.
    PushScaleFactor(dpi / unit);
    // Rescales the sprite density to the chosen unit: with the defaults, 100 * 72 / 96 = 75.
    PushReferencePixelsPerUnit(m_ReferencePixelsPerUnit * unit / m_DefaultSpriteDpi);
}
} // namespace RazezAraruz::UI

using namespace RazezAraruz;
using namespace RazezAraruz::UI;
using RazezAraruz::EventSystems::UIComponentVirtuals;

SCRIPTING_VALUE_TYPE(CanvasScaleMode, kUINamespace, "CanvasScaleMode", kUIFileName) {}
SCRIPTING_VALUE_TYPE(ScreenMatchMode, kUINamespace, "ScreenMatchMode", kUIFileName) {}
SCRIPTING_VALUE_TYPE(PhysicalUnit, kUINamespace, "PhysicalUnit", kUIFileName) {}

namespace RazezAraruz::UI
{
CanvasScaleMode CanvasScaler::get_scaleMode()
{
    return m_ScaleMode;
}

void CanvasScaler::set_scaleMode(CanvasScaleMode value)
{
    m_ScaleMode = value;
}

float CanvasScaler::get_referencePixelsPerUnit()
{
    return m_ReferencePixelsPerUnit;
}

void CanvasScaler::set_referencePixelsPerUnit(float value)
{
    m_ReferencePixelsPerUnit = value;
}

float CanvasScaler::get_scaleFactor()
{
    return m_ScaleFactor;
}

Vector2 CanvasScaler::get_referenceResolution()
{
    return m_ReferenceResolution;
}

ScreenMatchMode CanvasScaler::get_screenMatchMode()
{
    return m_ScreenMatchMode;
}

void CanvasScaler::set_screenMatchMode(ScreenMatchMode value)
{
    m_ScreenMatchMode = value;
}

float CanvasScaler::get_matchWidthOrHeight()
{
    return m_MatchWidthOrHeight;
}

// The value is not clamped here. It matters only to BlendWidthHeight, where 0 follows the width
// and 1 the height.
void CanvasScaler::set_matchWidthOrHeight(float value)
{
    m_MatchWidthOrHeight = value;
}

PhysicalUnit CanvasScaler::get_physicalUnit()
{
    return m_PhysicalUnit;
}

void CanvasScaler::set_physicalUnit(PhysicalUnit value)
{
    m_PhysicalUnit = value;
}

float CanvasScaler::get_fallbackScreenDpi()
{
    return m_FallbackScreenDpi;
}

void CanvasScaler::set_fallbackScreenDpi(float value)
{
    m_FallbackScreenDpi = value;
}

float CanvasScaler::get_defaultSpriteDpi()
{
    return m_DefaultSpriteDpi;
}

float CanvasScaler::get_dynamicPixelsPerUnit()
{
    return m_DynamicPixelsPerUnit;
}

// Read only by the world-space step, as its scale factor.
void CanvasScaler::set_dynamicPixelsPerUnit(float value)
{
    m_DynamicPixelsPerUnit = value;
}

void CanvasScaler::UpdateBody()
{
    // Polling picks up a changed screen size, resolution or target display as well as changed
    // settings.
    ApplyScale();
}

#define SCRIPTING_MEMBERS_DEFINE CanvasScaler
#include "Managed/RazezAraruz.UI/Layout/CanvasScaler.members.inc"

namespace
{
// A stored field of the scaler with the tooltip the authoring tool shows over it.
scripting::FieldRecord& SerializedWithTooltip(scripting::FieldRecord& field, const char* tooltip)
{
    // Both attributes are added together, so a field given a tooltip here is also marked as
    // stored.
    scripting::AddAttribute<SerializeField>(field);
    return scripting::AddAttribute<FieldTooltipAttribute>(field, tooltip);
}
} // namespace
} // namespace RazezAraruz::UI

SCRIPTING_CLASS(CanvasScaler, kUINamespace, "CanvasScaler", kUIFileName)
{
    builder.Attribute<ComponentMenuAttribute>(kCanvasScalerMenuPath);
    using namespace RazezAraruz;
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Layout/CanvasScaler.members.inc"
}
