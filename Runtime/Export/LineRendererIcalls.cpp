// Internal calls of RazezAraruz.LineRenderer: the line's parameters, its flags and its positions over
// the engine's line renderer. Every member checks its receiver first (a null wrapper, one without a
// native object or one bound to another class raises NullReferenceException without a message).
// Writers of the parameters give the renderer its own record first (a geometry job may hold the
// shared one) and store values without clamping; the renderer's consistency check clamps them.
//
// Start and end width and colour are not stored as such: they are the width curve's first and last
// keys times the multiplier, and the gradient's first key slot and its value at time 1. A width
// setter with a multiplier of 0 stores the width itself as the key (dividing would store an infinite
// or undefined key); a width getter on a curve without keys answers 0 and the setters add the key.
// Colours cross quantised to 8 bits a channel.

#include <algorithm>
#include <cstdint>

#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/Renderers/LineRenderer.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"

namespace
{
::LineRenderer& Self(ScriptingObjectPtr receiver)
{
    return EngineObjectReceiverOfClassOrThrow<::LineRenderer>(receiver);
}

// The key value that gives width at the multiplier.
float KeyValueForWidth(float width, float multiplier)
{
    return multiplier != 0.0f ? width / multiplier : width;
}

float QuantizedChannel(float channel)
{
    return static_cast<float>(UnitFloatToByte(channel)) / 255.0f;
}

float LineRenderer_get_startWidth(ScriptingObjectPtr receiver)
{
    const LineParameters& params = Self(receiver).GetParameters();
    if (params.widthCurve.m_Curve.empty())
        return 0.0f;
    return params.widthMultiplier * params.widthCurve.m_Curve[0].value;
}
void LineRenderer_set_startWidth(ScriptingObjectPtr receiver, float width)
{
    LineParameters& params = Self(receiver).GetWritableParameters();
    const float value = KeyValueForWidth(width, params.widthMultiplier);
    if (params.widthCurve.m_Curve.empty())
        AnimationCurveAddKey(params.widthCurve, CurveKeyInit(0.0f, value));
    else
        params.widthCurve.m_Curve[0].value = value;
    AnimationCurveCacheInit2(params.widthCurve);
}
float LineRenderer_get_endWidth(ScriptingObjectPtr receiver)
{
    const LineParameters& params = Self(receiver).GetParameters();
    if (params.widthCurve.m_Curve.empty())
        return 0.0f;
    return params.widthMultiplier * params.widthCurve.m_Curve.back().value;
}
void LineRenderer_set_endWidth(ScriptingObjectPtr receiver, float width)
{
    LineParameters& params = Self(receiver).GetWritableParameters();
    const float value = KeyValueForWidth(width, params.widthMultiplier);
    if (params.widthCurve.m_Curve.size() >= 2)
    {
        params.widthCurve.m_Curve.back().value = value;
        AnimationCurveCacheInit2(params.widthCurve);
    }
    else if (AnimationCurveAddKey(params.widthCurve, CurveKeyInit(1.0f, value)) < 0 &&
             !params.widthCurve.m_Curve.empty())
    {
        // The one key already lies at time 1: it takes the width instead of the write being lost.
        params.widthCurve.m_Curve.back().value = value;
        AnimationCurveCacheInit2(params.widthCurve);
    }
}

float LineRenderer_get_widthMultiplier(ScriptingObjectPtr receiver)
{
    return Self(receiver).GetParameters().widthMultiplier;
}
void LineRenderer_set_widthMultiplier(ScriptingObjectPtr receiver, float value)
{
    Self(receiver).GetWritableParameters().widthMultiplier = value;
}
int32_t LineRenderer_get_numCornerVertices(ScriptingObjectPtr receiver)
{
    return Self(receiver).GetParameters().numCornerVertices;
}
void LineRenderer_set_numCornerVertices(ScriptingObjectPtr receiver, int32_t value)
{
    Self(receiver).GetWritableParameters().numCornerVertices = value;
}
int32_t LineRenderer_get_numCapVertices(ScriptingObjectPtr receiver)
{
    return Self(receiver).GetParameters().numCapVertices;
}
void LineRenderer_set_numCapVertices(ScriptingObjectPtr receiver, int32_t value)
{
    Self(receiver).GetWritableParameters().numCapVertices = value;
}
int32_t LineRenderer_get_alignment(ScriptingObjectPtr receiver)
{
    return static_cast<int32_t>(Self(receiver).GetParameters().alignment);
}
void LineRenderer_set_alignment(ScriptingObjectPtr receiver, int32_t value)
{
    Self(receiver).GetWritableParameters().alignment = static_cast<LineAlignment>(value);
}
int32_t LineRenderer_get_textureMode(ScriptingObjectPtr receiver)
{
    return static_cast<int32_t>(Self(receiver).GetParameters().textureMode);
}
void LineRenderer_set_textureMode(ScriptingObjectPtr receiver, int32_t value)
{
    Self(receiver).GetWritableParameters().textureMode = static_cast<LineTextureMode>(value);
}

bool LineRenderer_get_useWorldSpace(ScriptingObjectPtr receiver)
{
    return Self(receiver).GetUseWorldSpace();
}
void LineRenderer_set_useWorldSpace(ScriptingObjectPtr receiver, bool value)
{
    Self(receiver).SetUseWorldSpace(value);
}
bool LineRenderer_get_loop(ScriptingObjectPtr receiver)
{
    return Self(receiver).GetLoop();
}
void LineRendererSetLoop(LineRenderer& renderer, bool value)
{
    renderer.SetLoop(value);
}
void LineRenderer_set_loop(ScriptingObjectPtr receiver, bool value)
{
    LineRendererSetLoop(Self(receiver), value);
}
int32_t LineRenderer_get_positionCount(ScriptingObjectPtr receiver)
{
    return static_cast<int32_t>(Self(receiver).GetPositionCount());
}
void LineRenderer_set_positionCount(ScriptingObjectPtr receiver, int32_t count)
{
    Self(receiver).SetPositionCount(count);
}

void LineRenderer_get_startColor_Injected(ScriptingObjectPtr receiver, ColorRGBAf* out)
{
    const StoredColorRGBAf& slot = Self(receiver).GetParameters().colorGradient.m_Keys[0];
    if (out != nullptr)
        *out = ColorRGBAf(QuantizedChannel(slot.r), QuantizedChannel(slot.g), QuantizedChannel(slot.b),
                          QuantizedChannel(slot.a));
}
void LineRenderer_set_startColor_Injected(ScriptingObjectPtr receiver, const ColorRGBAf* value)
{
    ::LineRenderer& self = Self(receiver);
    if (value == nullptr)
        return;
    StoredColorRGBAf& slot = self.GetWritableParameters().colorGradient.m_Keys[0];
    slot.r = QuantizedChannel(value->r);
    slot.g = QuantizedChannel(value->g);
    slot.b = QuantizedChannel(value->b);
    slot.a = QuantizedChannel(value->a);
}
// The gradient at time to 8 bits per channel, red in the low byte.
uint32_t GradientEvaluateColor32(const Gradient& gradient, float time)
{
    const float times[4] = {time, time, time, time};
    uint32_t packed[4];
    GradientEvaluate4(gradient, times, packed);
    return packed[0];
}
void LineRenderer_get_endColor_Injected(ScriptingObjectPtr receiver, ColorRGBAf* out)
{
    const Gradient& gradient = Self(receiver).GetParameters().colorGradient;
    if (out == nullptr)
        return;
    const uint32_t packed = GradientEvaluateColor32(gradient, 1.0f);
    auto channel = [&](int index) { return static_cast<float>((packed >> (8 * index)) & 0xFFu) / 255.0f; };
    *out = ColorRGBAf(channel(0), channel(1), channel(2), channel(3));
}
void LineRenderer_set_endColor_Injected(ScriptingObjectPtr receiver, const ColorRGBAf* value)
{
    ::LineRenderer& self = Self(receiver);
    if (value == nullptr)
        return;
    Gradient& gradient = self.GetWritableParameters().colorGradient;
    if (gradient.m_NumColorKeys < 2)
    {
        gradient.m_NumColorKeys = 2;
        gradient.m_ColorTimes[1] = 65535;
    }
    if (gradient.m_NumAlphaKeys < 2)
    {
        gradient.m_NumAlphaKeys = 2;
        gradient.m_AlphaTimes[1] = 65535;
    }
    // Counts read from data are bounded by the slots.
    const size_t lastColor = std::min<size_t>(gradient.m_NumColorKeys, kGradientMaxKeys) - 1;
    const size_t lastAlpha = std::min<size_t>(gradient.m_NumAlphaKeys, kGradientMaxKeys) - 1;
    gradient.m_Keys[lastColor].r = QuantizedChannel(value->r);
    gradient.m_Keys[lastColor].g = QuantizedChannel(value->g);
    gradient.m_Keys[lastColor].b = QuantizedChannel(value->b);
    gradient.m_Keys[lastAlpha].a = QuantizedChannel(value->a);
}

ScriptingObjectPtr LineRenderer_GetColorGradientCopy(ScriptingObjectPtr receiver)
{
    const Gradient& gradient = Self(receiver).GetParameters().colorGradient;
    ScriptingObjectPtr managed = ObjectNewApiStub(GetCoreScriptingClasses().gradient);
    if (managed == nullptr)
        return nullptr;
    SetOwnedPtrOfManagedObject(managed, NEW_WITH_LABEL(Gradient, kMemDefault)(gradient));
    return managed;
}
void LineRenderer_SetColorGradient(ScriptingObjectPtr receiver, ScriptingObjectPtr curve)
{
    ::LineRenderer& self = Self(receiver);
    const auto* source =
        curve != nullptr ? static_cast<const Gradient*>(OwnedPtrOfManagedObject(curve)) : nullptr;
    if (source == nullptr)
        ThrowManagedException(NewArgumentNullException("curve"));
    self.GetWritableParameters().colorGradient = *source;
}

int32_t LineRenderer_GetPositions(ScriptingObjectPtr receiver, ScriptingArrayPtr positions)
{
    const ::LineRenderer& self = Self(receiver);
    if (positions == nullptr)
        ThrowManagedException(NewArgumentNullException("positions"));
    NativeArrayViewOfManaged<Vector3f> view(positions);
    return static_cast<int32_t>(self.GetPositions(view.Get().data(), view.size()));
}
void LineRenderer_SetPositions(ScriptingObjectPtr receiver, ScriptingArrayPtr positions)
{
    ::LineRenderer& self = Self(receiver);
    if (positions == nullptr)
        ThrowManagedException(NewArgumentNullException("positions"));
    NativeArrayViewOfManaged<Vector3f> view(positions);
    self.SetPositions(view.data(), view.size());
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleLineRenderer
#include "Managed/RazezAraruz.CoreModule/CoreModuleLineRenderer.members.inc"
