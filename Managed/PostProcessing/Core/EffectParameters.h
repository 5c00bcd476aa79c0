#pragma once
// The parameters of an effect's settings ("PostProcessing.dll"): a value and the flag that says
// whether this asset overrides it. Volume blending copies and interpolates them from asset to asset.
//
// - EffectParameter: the untyped base. `overridden` is its first field; its virtuals in slot order
//   are Interp(from, to, t) (abstract), GetHash (abstract), OnEnable, OnDisable (both empty) and
//   SetValue(other) (abstract).
// - TypedParameter<T> ("TypedParameter`1"): holds `value` and adds the typed Interp(from, to, t),
//   whose generic body steps: `to` when t > 0, else `from`. The untyped Interp reads both typed
//   values and calls the typed one; SetValue copies the other's value and leaves `overridden`;
//   GetHash is (17 * 23 + hash(overridden)) * 23 + hash(value) in wrapping arithmetic. One closed form
//   over reference types (Object*) serves textures and curves.
// - The concrete classes fix T: BoolParam (step), IntParam (linear in float, truncated toward
//   zero), FloatParam, ColorParam, Vector2Param, Vector3Param, Vector4Param (linear per component,
//   not clamped), and the enumeration classes of EnumParameters.h (step).
//
// The typed Interp has one virtual family for every T: its slot takes the two values by address,
// so one table serves all seventeen closed forms and each class registers its own body.
//
// Threads: main thread only.

#include <bit>
#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "ScriptingRuntime/ClassRecord.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ObjectTypes.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Vantorel::Post
{
struct EffectParameter;

struct EffectParameterVirtuals
{
    void (*Interp)(EffectParameter*, EffectParameter*, EffectParameter*, float);
    std::int32_t (*GetHash)(EffectParameter*);
    void (*OnEnable)(EffectParameter*);
    void (*OnDisable)(EffectParameter*);
    void (*SetValue)(EffectParameter*, EffectParameter*);
};

// The typed Interp of every closed form: the values by address, as the form's T.
struct TypedInterpVirtuals
{
    void (*Interp)(EffectParameter*, const void*, const void*, float);
};

struct EffectParameter : scripting::Object
{
    SCRIPTING_OBJECT(EffectParameter, scripting::Object)

    bool overridden;

    const EffectParameterVirtuals& Virtuals() const
    {
        return scripting::VirtualsOf<EffectParameterVirtuals>(this);
    }
    void Construct();
    // Dispatchers (the receiver must not be null).
    void Interp(EffectParameter* from, EffectParameter* to, float t)
    {
        auto* body = Virtuals().Interp;
        if (body == nullptr) [[unlikely]]
            scripting::RaiseNullReference();
        body(this, from, to, t);
    }
    std::int32_t GetHash();
    void OnEnable()
    {
        if (auto* body = Virtuals().OnEnable)
            body(this);
    }
    void OnDisable()
    {
        if (auto* body = Virtuals().OnDisable)
            body(this);
    }
    void SetValue(EffectParameter* other);

    // The base's bodies of the two empty virtuals.
    void OnEnableBody() {}
    void OnDisableBody() {}

    // The typed value of a parameter whose closed form is TypedParameter<T> (InvalidCastException
    // for another, NullReferenceException for null).
    template <class T>
    T ValueAs();
};

// The hash of a parameter value, as the family's table gives it.
inline std::int32_t FloatHash(float value)
{
    return std::bit_cast<std::int32_t>(value);
}
inline std::int32_t ValueHash(bool value)
{
    return value ? 1 : 0;
}
inline std::int32_t ValueHash(std::int32_t value)
{
    return value;
}
inline std::int32_t ValueHash(float value)
{
    return FloatHash(value);
}
inline std::int32_t ValueHash(RazezAraruz::Vector2 v)
{
    return v.GetHashCode();
}
inline std::int32_t ValueHash(RazezAraruz::Vector3 v)
{
    return v.GetHashCode();
}
inline std::int32_t ValueHash(RazezAraruz::Vector4 v)
{
    return v.GetHashCode();
}
inline std::int32_t ValueHash(RazezAraruz::Color c)
{
    return RazezAraruz::Vector4{c.r, c.g, c.b, c.a}.GetHashCode();
}
// A reference value's own hash operation; null contributes 0.
std::int32_t ValueHash(scripting::Object* object);
template <class E>
    requires std::is_enum_v<E>
std::int32_t ValueHash(E value)
{
    return static_cast<std::int32_t>(value);
}

// 17 * 23 = 391, then (391 + hash(overridden)) * 23 + hash(value), wrapping.
inline std::int32_t ParameterHash(bool overridden, std::int32_t valueHash)
{
    std::uint32_t hash = 17u * 23u;
    hash = (hash + static_cast<std::uint32_t>(overridden ? 1 : 0)) * 23u;
    hash += static_cast<std::uint32_t>(valueHash);
    return static_cast<std::int32_t>(hash);
}

struct TypedParameterDefinition : scripting::Object
{
    SCRIPTING_OBJECT(TypedParameterDefinition, scripting::Object)
};

namespace paramdetail
{
void RaiseInvalidCast(scripting::Object* object, scripting::ClassRecord* klass);

// The typed Interp's slot entry for C's Body over T.
template <class C, class T, void (C::*Body)(T, T, float)>
struct TypedInterpEntry
{
    static void Thunk(EffectParameter* self, const void* from, const void* to, float t)
    {
        (static_cast<C*>(self)->*Body)(*static_cast<const T*>(from), *static_cast<const T*>(to), t);
    }
    static void Apply(void* table)
    {
        static_cast<TypedInterpVirtuals*>(table)->Interp = &Thunk;
    }
    static inline const bool registered = scripting::detail::RegisterVirtualEntries(
        scripting::detail::VirtualFamilyId<TypedInterpVirtuals>(), &C::ManagedClass, &Apply);
};

// Registers C's Body as the managed virtual "Interp(T, T, Single)" and fills the typed family's slot.
template <class C, class T, void (C::*Body)(T, T, float), class Builder>
void RegisterTypedInterp(Builder& builder)
{
    using Entry = TypedInterpEntry<C, T, Body>;
    scripting::MethodRecord& method =
        builder.template Method<Body>("Interp", scripting::kMethodPublic | scripting::kMethodVirtual);
    if (Entry::registered)
        scripting::detail::AddVirtualOverride(builder.Record(),
                                              scripting::detail::VirtualFamilyId<TypedInterpVirtuals>(),
                                              sizeof(TypedInterpVirtuals), 0,
                                              reinterpret_cast<void (*)()>(&Entry::Thunk), &method);
}

template <class T>
scripting::ClassRecord* ArgumentClass()
{
    if constexpr (std::is_pointer_v<T>)
        return scripting::Object::ManagedClass();
    else
        return scripting::detail::ClassOfValue<T>();
}
} // namespace paramdetail

template <class T>
struct TypedParameter : EffectParameter
{
    SCRIPTING_GENERIC_INSTANCE(TypedParameter, EffectParameter, TypedParameterDefinition)

    T value;

    // Operation 1 (no arguments), 2 (a value) and 3 (a value and a flag).
    void Construct()
    {
        ConstructWith(T{}, false);
    }
    void ConstructValue(T x)
    {
        ConstructWith(x, false);
    }
    void ConstructWith(T x, bool flag)
    {
        EffectParameter::Construct();
        overridden = flag;
        value = x;
    }

    // The untyped Interp: both ends' typed values into the typed virtual.
    void InterpUntypedBody(EffectParameter* from, EffectParameter* to, float t)
    {
        if (from == nullptr || to == nullptr)
            scripting::RaiseNullReference();
        const T a = from->ValueAs<T>();
        const T b = to->ValueAs<T>();
        InterpTyped(a, b, t);
    }
    // The untyped Interp of a sealed class C: no class below it can override the typed Interp, so
    // its own Body runs directly on both ends' values, one dispatch where the general form makes two.
    template <class C, void (C::*Body)(T, T, float)>
    void InterpUntypedSealed(EffectParameter* from, EffectParameter* to, float t)
    {
        if (from == nullptr || to == nullptr)
            scripting::RaiseNullReference();
        // Ends of this object's own class are of the form T: their values are read without the
        // class-chain check.
        const T a = from->m_Class == m_Class ? static_cast<TypedParameter*>(from)->value : from->ValueAs<T>();
        const T b = to->m_Class == m_Class ? static_cast<TypedParameter*>(to)->value : to->ValueAs<T>();
        (static_cast<C*>(this)->*Body)(a, b, t);
    }
    // The typed virtual's dispatcher.
    void InterpTyped(T from, T to, float t)
    {
        auto* body = scripting::VirtualsOf<TypedInterpVirtuals>(this).Interp;
        if (body == nullptr)
            scripting::RaiseNullReference();
        body(this, &from, &to, t);
    }
    // The generic step: `to` once t is above 0.
    void InterpBody(T from, T to, float t)
    {
        value = t > 0.0f ? to : from;
    }
    void Override(T x)
    {
        overridden = true;
        value = x;
    }
    void SetValueBody(EffectParameter* other)
    {
        if (other == nullptr)
            scripting::RaiseNullReference();
        value = other->ValueAs<T>();
    }
    std::int32_t GetHashBody()
    {
        return ParameterHash(overridden, ValueHash(value));
    }
    // The implicit conversion to T.
    static T op_Implicit(TypedParameter* parameter)
    {
        if (parameter == nullptr)
            scripting::RaiseNullReference();
        return parameter->value;
    }

    static TypedParameter* New()
    {
        auto* parameter = static_cast<TypedParameter*>(scripting::ObjectNew(ManagedClass()));
        parameter->Construct();
        return parameter;
    }

    static void Describe(scripting::ClassBuilder<TypedParameter>& builder);
};

template <class T>
T EffectParameter::ValueAs()
{
    scripting::ClassRecord* const klass = TypedParameter<T>::ManagedClass();
    // The closed form itself or a concrete class directly on it answer without the chain walk.
    scripting::ClassRecord* const own = m_Class;
    if (own != klass && own->m_Parent != klass && !scripting::ClassIsSubclassOf(own, klass, false))
        paramdetail::RaiseInvalidCast(this, klass);
    return static_cast<TypedParameter<T>*>(this)->value;
}

template <class T>
void TypedParameter<T>::Describe(scripting::ClassBuilder<TypedParameter>& builder)
{
    builder.GenericArguments({paramdetail::ArgumentClass<T>()});
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    builder.template Field<&TypedParameter::value>("value", scripting::kFieldPublic);
    builder.template Constructor<&TypedParameter::Construct>();
    builder.template Constructor<&TypedParameter::ConstructValue>();
    builder.template Constructor<&TypedParameter::ConstructWith>();
    scripting::Override<&EffectParameterVirtuals::Interp, &TypedParameter::InterpUntypedBody>(builder, "Interp");
    paramdetail::RegisterTypedInterp<TypedParameter, T, &TypedParameter::InterpBody>(builder);
    builder.template Method<&TypedParameter::Override>("Override");
    scripting::Override<&EffectParameterVirtuals::SetValue, &TypedParameter::SetValueBody>(builder, "SetValue");
    scripting::Override<&EffectParameterVirtuals::GetHash, &TypedParameter::GetHashBody>(builder, "GetHash");
    builder.template Method<&TypedParameter::op_Implicit>("op_Implicit");
}

template <class T>
scripting::ClassRecord* TypedParameter<T>::ManagedClass()
{
    static scripting::ClassRecord* const record = scripting::ClassBuilder<TypedParameter>::RegisterObjectClass(
        kPostProcessingNamespace, "TypedParameter`1", kPostProcessingFileName, nullptr,
        scripting::ClassKind::kClass,
        &scripting::ClassBuilder<TypedParameter>::template DescribeThunk<&TypedParameter::Describe>);
    return record;
}

// ---- The concrete classes ----

struct BoolParam : TypedParameter<bool>
{
    SCRIPTING_OBJECT(BoolParam, TypedParameter<bool>)
    static BoolParam* New();
};

struct IntParam : TypedParameter<std::int32_t>
{
    SCRIPTING_OBJECT(IntParam, TypedParameter<std::int32_t>)
    // from + (to - from) * t in float, truncated toward zero.
    void InterpInt(std::int32_t from, std::int32_t to, float t);
    static IntParam* New();
};

struct FloatParam : TypedParameter<float>
{
    SCRIPTING_OBJECT(FloatParam, TypedParameter<float>)
    void InterpFloat(float from, float to, float t);
    static FloatParam* New();
};

struct ColorParam : TypedParameter<RazezAraruz::Color>
{
    SCRIPTING_OBJECT(ColorParam, TypedParameter<RazezAraruz::Color>)
    void InterpColor(RazezAraruz::Color from, RazezAraruz::Color to, float t);
    static RazezAraruz::Vector4 ToVector4(ColorParam* parameter);
    static ColorParam* New();
};

struct Vector2Param : TypedParameter<RazezAraruz::Vector2>
{
    SCRIPTING_OBJECT(Vector2Param, TypedParameter<RazezAraruz::Vector2>)
    void InterpVector(RazezAraruz::Vector2 from, RazezAraruz::Vector2 to, float t);
    static RazezAraruz::Vector3 ToVector3(Vector2Param* parameter);
    static RazezAraruz::Vector4 ToVector4(Vector2Param* parameter);
    static Vector2Param* New();
};

struct Vector3Param : TypedParameter<RazezAraruz::Vector3>
{
    SCRIPTING_OBJECT(Vector3Param, TypedParameter<RazezAraruz::Vector3>)
    void InterpVector(RazezAraruz::Vector3 from, RazezAraruz::Vector3 to, float t);
    static RazezAraruz::Vector2 ToVector2(Vector3Param* parameter);
    static RazezAraruz::Vector4 ToVector4(Vector3Param* parameter);
    static Vector3Param* New();
};

struct Vector4Param : TypedParameter<RazezAraruz::Vector4>
{
    SCRIPTING_OBJECT(Vector4Param, TypedParameter<RazezAraruz::Vector4>)
    void InterpVector(RazezAraruz::Vector4 from, RazezAraruz::Vector4 to, float t);
    static RazezAraruz::Vector2 ToVector2(Vector4Param* parameter);
    static RazezAraruz::Vector3 ToVector3(Vector4Param* parameter);
    static Vector4Param* New();
};

// The blend's typed loop over the sealed value classes (bool, int, float, colour, the vectors),
// whose SetValue and Interp bodies are known: when `target` and `other` are of one such class the
// body runs here without the two virtual dispatches and the cast checks, with the same result, and
// the answer is true; otherwise nothing is done and the caller dispatches as usual.
// CopySameValue is target->SetValue(other); InterpSameValue is target->Interp(target, other, t).
bool CopySameValue(EffectParameter* target, EffectParameter* other);
bool InterpSameValue(EffectParameter* target, EffectParameter* other, float t);
} // namespace Vantorel::Post
