/*
 * Implements the untyped dispatch, per-type blending, vector conversions and runtime class records
 * of effect parameters. An untyped Interp call on a sealed class lands in the InterpUntypedSealed
 * body registered here, which reads both ends as T and runs that class's blend, leaving the result
 * in `value`. Blends write only `value`, so `overridden` survives them. The SCRIPTING_CLASS blocks
 * at the end fill the virtual tables that the dispatchers at the top read, so a slot left unfilled
 * shows up as a null body at call time.
 */
#include "Managed/PostProcessing/Core/EffectParameters.h"

#include <cmath>

#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Vantorel::Post
{
void EffectParameter::Construct()
{
    // Only the flag is set here. TypedParameter::ConstructWith calls this first, then stores its
    // own flag and the value.
    overridden = false;
}

std::int32_t EffectParameter::GetHash()
{
    auto* body = Virtuals().GetHash;
    // GetHash is abstract in the base, so a missing body raises, whereas OnEnable and OnDisable
    // skip an empty slot silently.
    if (body == nullptr)
        scripting::RaiseNullReference();
    return body(this);
}

// `other` is passed on unchecked; TypedParameter's SetValueBody raises for null and for a
// parameter of a different closed form, such as an IntParam given to a FloatParam.
void EffectParameter::SetValue(EffectParameter* other)
{
    auto* body = Virtuals().SetValue;
    if (body == nullptr)
        scripting::RaiseNullReference();
    body(this, other);
}

std::int32_t ValueHash(scripting::Object* object)
{
    // With a null value, ParameterHash gives 391 * 23 + 0 = 8993 when not overridden and 392 * 23
    // + 0 = 9016 when overridden.
    return object == nullptr ? 0 : scripting::collections::HashObject(object);
}

namespace paramdetail
{
// ValueAs comes here once its own class tests have failed. The checked cast is run for the
// exception it reports, which is then raised; if it reports none, control returns to the caller.
void RaiseInvalidCast(scripting::Object* object, scripting::ClassRecord* klass)
{
    if (object == nullptr)
        scripting::RaiseNullReference();
    scripting::Exception* failure = nullptr;
    scripting::ObjectCastChecked(object, klass, &failure);
    if (failure != nullptr)
        scripting::Raise(failure);
}
} // namespace paramdetail

namespace
{
// `t` is not clamped: from 2 to 4 at 1.5 gives 5. At t = 1 the result can differ from `b` by
// rounding: with a = 1e8 and b = 0.1, the difference rounds to -1e8 and the result is 0.
float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

template <class P>
P* MakeParam()
{
    auto* parameter = static_cast<P*>(scripting::ObjectNew(P::ManagedClass()));
    // Resolves to TypedParameter's Construct, not the base's, so `value` becomes T{} and
    // `overridden` false before the caller sees the object.
    parameter->Construct();
    return parameter;
}

// A sealed class's Interp pair: the typed virtual, and the untyped one running the same body directly.
template <class C, class T, void (C::*Body)(T, T, float), class Builder>
void RegisterSealedInterp(Builder& builder)
{
    // Fills the slot that InterpTyped reads, so a typed call on this class reaches Body instead of
    // the generic step.
    paramdetail::RegisterTypedInterp<C, T, Body>(builder);
    // Takes the place of InterpUntypedBody for this class. This relies on C being sealed: a
    // subclass overriding only the typed Interp would be bypassed by untyped calls.
    scripting::Override<&EffectParameterVirtuals::Interp, &C::template InterpUntypedSealed<C, Body>>(builder,
                                                                                                     "Interp");
}

// The conversions below are static, so a null parameter arrives as an ordinary argument and has to
// be caught before `value` is read.
template <class P>
P* Checked(P* parameter)
{
    if (parameter == nullptr)
        scripting::RaiseNullReference();
    return parameter;
}
} // namespace

// From 10 to 15 at 0.5 the blend is 12.5 and stores 12; from 0 to -3 at 0.5 it is -1.5 and stores
// -1. Floats hold integers exactly only up to 2^24, so larger ends may be rounded even at t = 0:
// 16777217 comes back as 16777216. NaN fails the self-comparison and stores 0.
void IntParam::InterpInt(std::int32_t from, std::int32_t to, float t)
{
    // The difference in 64 bits: the ends of a stored pair can be further apart than 32 bits hold.
    const float blended =
        static_cast<float>(from) +
        static_cast<float>(static_cast<std::int64_t>(to) - static_cast<std::int64_t>(from)) * t;
    // Truncated toward zero; a result outside the integer range saturates instead of being undefined.
    if (!(blended == blended))
        value = 0;
    else if (blended >= 2147483648.0f)
        value = INT32_MAX;
    else if (blended <= -2147483648.0f)
        value = INT32_MIN;
    else
        value = static_cast<std::int32_t>(blended);
}

void FloatParam::InterpFloat(float from, float to, float t)
{
    value = Lerp(from, to, t);
}

// The ends are copies, so writing `value` channel by channel is sound even when this parameter is
// also one of the ends. Alpha blends like the other channels, with no premultiplication.
void ColorParam::InterpColor(RazezAraruz::Color from, RazezAraruz::Color to, float t)
{
    value.r = Lerp(from.r, to.r, t);
    value.g = Lerp(from.g, to.g, t);
    value.b = Lerp(from.b, to.b, t);
    value.a = Lerp(from.a, to.a, t);
}

RazezAraruz::Vector4 ColorParam::ToVector4(ColorParam* parameter)
{
    const RazezAraruz::Color c = Checked(parameter)->value;
    return RazezAraruz::Vector4{c.r, c.g, c.b, c.a};
}

void Vector2Param::InterpVector(RazezAraruz::Vector2 from, RazezAraruz::Vector2 to, float t)
{
    value.x = Lerp(from.x, to.x, t);
    value.y = Lerp(from.y, to.y, t);
}

RazezAraruz::Vector3 Vector2Param::ToVector3(Vector2Param* parameter)
{
    const RazezAraruz::Vector2 v = Checked(parameter)->value;
    return RazezAraruz::Vector3{v.x, v.y, 0.0f};
}

// The added components are zero: (3, 4) becomes (3, 4, 0, 0).
RazezAraruz::Vector4 Vector2Param::ToVector4(Vector2Param* parameter)
{
    const RazezAraruz::Vector2 v = Checked(parameter)->value;
    return RazezAraruz::Vector4{v.x, v.y, 0.0f, 0.0f};
}

void Vector3Param::InterpVector(RazezAraruz::Vector3 from, RazezAraruz::Vector3 to, float t)
{
    value.x = Lerp(from.x, to.x, t);
    value.y = Lerp(from.y, to.y, t);
    value.z = Lerp(from.z, to.z, t);
}

RazezAraruz::Vector2 Vector3Param::ToVector2(Vector3Param* parameter)
{
    const RazezAraruz::Vector3 v = Checked(parameter)->value;
    return RazezAraruz::Vector2{v.x, v.y};
}

RazezAraruz::Vector4 Vector3Param::ToVector4(Vector3Param* parameter)
{
    const RazezAraruz::Vector3 v = Checked(parameter)->value;
    // With w = 0 the result acts as a direction: a 4x4 transform applies no translation to it.
    return RazezAraruz::Vector4{v.x, v.y, v.z, 0.0f};
}

void Vector4Param::InterpVector(RazezAraruz::Vector4 from, RazezAraruz::Vector4 to, float t)
{
    value.x = Lerp(from.x, to.x, t);
    value.y = Lerp(from.y, to.y, t);
    value.z = Lerp(from.z, to.z, t);
    value.w = Lerp(from.w, to.w, t);
}

// Drops z and w without dividing by w: (2, 4, 6, 2) becomes (2, 4).
RazezAraruz::Vector2 Vector4Param::ToVector2(Vector4Param* parameter)
{
    const RazezAraruz::Vector4 v = Checked(parameter)->value;
    return RazezAraruz::Vector2{v.x, v.y};
}

RazezAraruz::Vector3 Vector4Param::ToVector3(Vector4Param* parameter)
{
    const RazezAraruz::Vector4 v = Checked(parameter)->value;
    return RazezAraruz::Vector3{v.x, v.y, v.z};
}

BoolParam* BoolParam::New()
{
    return MakeParam<BoolParam>();
}
IntParam* IntParam::New()
{
    return MakeParam<IntParam>();
}
FloatParam* FloatParam::New()
{
    return MakeParam<FloatParam>();
}
ColorParam* ColorParam::New()
{
    return MakeParam<ColorParam>();
}
Vector2Param* Vector2Param::New()
{
    return MakeParam<Vector2Param>();
}
Vector3Param* Vector3Param::New()
{
    return MakeParam<Vector3Param>();
}
Vector4Param* Vector4Param::New()
{
    return MakeParam<Vector4Param>();
}

// The closed forms built here (the enumeration forms are in EnumParameters.cpp).
template struct TypedParameter<bool>;
template struct TypedParameter<std::int32_t>;
// For references the generic step picks one of the two objects and stores that same reference;
// nothing inside the object is blended.
template struct TypedParameter<scripting::Object*>;
template struct TypedParameter<float>;
template struct TypedParameter<RazezAraruz::Color>;
template struct TypedParameter<RazezAraruz::Vector2>;
template struct TypedParameter<RazezAraruz::Vector3>;
template struct TypedParameter<RazezAraruz::Vector4>;
} // namespace Vantorel::Post

using namespace Vantorel::Post;

SCRIPTING_CLASS(TypedParameterDefinition, kPostProcessingNamespace, "TypedParameter`1", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract | scripting::kTypeSerializable);
    // The closed forms register under the same "TypedParameter`1" name, each adding its own
    // argument class and members in Describe.
    builder.GenericDefinition();
}

SCRIPTING_CLASS(EffectParameter, kPostProcessingNamespace, "EffectParameter", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract);
    builder.Field<&EffectParameter::overridden>("overridden", scripting::kFieldPublic);
    builder.Constructor<&EffectParameter::Construct>();
    // Slot order: Interp, GetHash, OnEnable, OnDisable, SetValue.
    builder.AbstractMethod<void(EffectParameter*, EffectParameter*, float)>("Interp");
    // The registrations here follow the field order of EffectParameterVirtuals, so a new virtual
    // has to take the same position in both.
    builder.AbstractMethod<std::int32_t()>("GetHash");
    // These two get real, empty bodies, so concrete classes need not override them.
    SCRIPTING_OVERRIDE(EffectParameterVirtuals, OnEnable, OnEnableBody);
    SCRIPTING_OVERRIDE(EffectParameterVirtuals, OnDisable, OnDisableBody);
    builder.AbstractMethod<void(EffectParameter*)>("SetValue");
}

// No Interp is registered, so the generic step applies: false to true gives true at t = 0.01 and
// false at t = 0.
SCRIPTING_CLASS(BoolParam, kPostProcessingNamespace, "BoolParam", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSerializable);
    builder.Constructor<&BoolParam::Construct>();
}

SCRIPTING_CLASS(IntParam, kPostProcessingNamespace, "IntParam", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSerializable);
    builder.Constructor<&IntParam::Construct>();
    RegisterSealedInterp<IntParam, std::int32_t, &IntParam::InterpInt>(builder);
}

SCRIPTING_CLASS(FloatParam, kPostProcessingNamespace, "FloatParam", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSerializable);
    builder.Constructor<&FloatParam::Construct>();
    // Without this the inherited step would run, and 0 to 10 at 0.5 would give 10 instead of 5.
    RegisterSealedInterp<FloatParam, float, &FloatParam::InterpFloat>(builder);
}

SCRIPTING_CLASS(ColorParam, kPostProcessingNamespace, "ColorParam", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSerializable);
    builder.Constructor<&ColorParam::Construct>();
    RegisterSealedInterp<ColorParam, RazezAraruz::Color, &ColorParam::InterpColor>(builder);
    builder.Method<&ColorParam::ToVector4>("op_Implicit");
}

SCRIPTING_CLASS(Vector2Param, kPostProcessingNamespace, "Vector2Param", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSerializable);
    builder.Constructor<&Vector2Param::Construct>();
    RegisterSealedInterp<Vector2Param, RazezAraruz::Vector2, &Vector2Param::InterpVector>(builder);
    // Both conversions share a name and a parameter type and differ only in return type, so a
    // lookup must compare the return type to tell them apart.
    builder.Method<&Vector2Param::ToVector3>("op_Implicit");
    builder.Method<&Vector2Param::ToVector4>("op_Implicit");
}

SCRIPTING_CLASS(Vector3Param, kPostProcessingNamespace, "Vector3Param", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSerializable);
    builder.Constructor<&Vector3Param::Construct>();
    RegisterSealedInterp<Vector3Param, RazezAraruz::Vector3, &Vector3Param::InterpVector>(builder);
    builder.Method<&Vector3Param::ToVector2>("op_Implicit");
    builder.Method<&Vector3Param::ToVector4>("op_Implicit");
}

SCRIPTING_CLASS(Vector4Param, kPostProcessingNamespace, "Vector4Param", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSerializable);
    builder.Constructor<&Vector4Param::Construct>();
    RegisterSealedInterp<Vector4Param, RazezAraruz::Vector4, &Vector4Param::InterpVector>(builder);
    builder.Method<&Vector4Param::ToVector2>("op_Implicit");
    builder.Method<&Vector4Param::ToVector3>("op_Implicit");
}
