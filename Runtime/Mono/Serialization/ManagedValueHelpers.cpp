#include "Runtime/Mono/Serialization/ManagedValueHelpers.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingApi.h"

ScriptingObjectPtr ManagedReferenceOfClassOrNull(ScriptingObjectPtr object, ScriptingClassPtr klass)
{
    if (object == nullptr || klass == nullptr)
        return object;
    return ScriptingClassIsSubclassOf(ScriptingObjectGetClass(object), klass) ? object : nullptr;
}

void* ManagedWrapperNativePtr(ScriptingObjectPtr wrapper)
{
    if (wrapper == nullptr)
        return nullptr;
    return *reinterpret_cast<void**>(reinterpret_cast<unsigned char*>(wrapper) + kScriptingFirstFieldOffset);
}

namespace
{
// A new constructed wrapper that owns a native value; null (logged) otherwise.
ScriptingObjectPtr NewOwningWrapper(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return nullptr;
    ScriptingObjectPtr wrapper = NewManagedObjectLogged(klass);
    if (wrapper != nullptr && ManagedWrapperNativePtr(wrapper) == nullptr)
    {
        ErrorStringMsg("A new %s holds no native value; its serialized value is not copied",
                       ScriptingClassGetName(klass));
        return nullptr;
    }
    return wrapper;
}

template <class Native>
void NativeToWrapper(ScriptingClassPtr klass, const Native& native, ScriptingObjectPtr* slot)
{
    ScriptingObjectPtr wrapper = GetOrCreateManagedWrapper(klass, slot);
    if (Native* target = static_cast<Native*>(ManagedWrapperNativePtr(wrapper)))
        *target = native;
}

template <class Native>
void WrapperToNative(ScriptingObjectPtr wrapper, ScriptingClassPtr klass, Native& native)
{
    if (wrapper == nullptr)
        wrapper = NewOwningWrapper(klass);
    if (const Native* source = static_cast<const Native*>(ManagedWrapperNativePtr(wrapper)))
        native = *source;
}

template <class Native>
void ManagedArrayToList(dynamic_array<Native>& out, ScriptingArrayPtr array, size_t length)
{
    out.clear();
    if (array == nullptr)
        return;
    if (length > ScriptingArrayLength(array))
        length = ScriptingArrayLength(array);
    if (!out.resize(length))
        return;
    for (size_t i = 0; i < length; ++i)
    {
        ScriptingObjectPtr element =
            LoadManagedReference(ManagedArrayElementAddress(array, i, sizeof(void*)));
        if (const Native* source = static_cast<const Native*>(ManagedWrapperNativePtr(element)))
            out[i] = *source;
    }
}
} // namespace

ScriptingObjectPtr GetOrCreateManagedWrapper(ScriptingClassPtr klass, ScriptingObjectPtr* slot)
{
    if (*slot != nullptr)
    {
        if (ManagedWrapperNativePtr(*slot) == nullptr)
        {
            ErrorStringMsg("A %s holds no native value; its serialized value is not copied",
                           ScriptingClassGetName(ScriptingObjectGetClass(*slot)));
            return nullptr;
        }
        return *slot;
    }
    ScriptingObjectPtr wrapper = NewOwningWrapper(klass);
    if (wrapper != nullptr)
        *slot = wrapper;
    return wrapper;
}

void AnimationCurveNativeToWrapper(ScriptingClassPtr klass, const AnimationCurve& native,
                                   ScriptingObjectPtr* slot)
{
    ScriptingObjectPtr wrapper = GetOrCreateManagedWrapper(klass, slot);
    if (AnimationCurve* target = static_cast<AnimationCurve*>(ManagedWrapperNativePtr(wrapper)))
    {
        *target = native;
        target->InvalidateCaches();
    }
}

void GradientNativeToWrapper(ScriptingClassPtr klass, const Gradient& native, ScriptingObjectPtr* slot)
{
    NativeToWrapper(klass, native, slot);
}

void RectOffsetNativeToWrapper(ScriptingClassPtr klass, const RectOffsetValues& native,
                               ScriptingObjectPtr* slot)
{
    NativeToWrapper(klass, native, slot);
}

void AnimationCurveWrapperToNative(ScriptingObjectPtr wrapper, ScriptingClassPtr klass,
                                   AnimationCurve& native)
{
    WrapperToNative(wrapper, klass, native);
}

void GradientWrapperToNative(ScriptingObjectPtr wrapper, ScriptingClassPtr klass, Gradient& native)
{
    WrapperToNative(wrapper, klass, native);
}

void RectOffsetWrapperToNative(ScriptingObjectPtr wrapper, ScriptingClassPtr klass, RectOffsetValues& native)
{
    WrapperToNative(wrapper, klass, native);
}

void AnimationCurveManagedArrayToList(dynamic_array<AnimationCurve>& out, ScriptingArrayPtr array,
                                      size_t length)
{
    ManagedArrayToList(out, array, length);
}

void GradientManagedArrayToList(dynamic_array<Gradient>& out, ScriptingArrayPtr array, size_t length)
{
    ManagedArrayToList(out, array, length);
}

void RectOffsetManagedArrayToList(dynamic_array<RectOffsetValues>& out, ScriptingArrayPtr array,
                                  size_t length)
{
    ManagedArrayToList(out, array, length);
}

void ResetAnimationCurve(AnimationCurve& curve)
{
    curve.m_Curve.clear();
    curve.m_PreInfinity = kCurveInfinityClamp;
    curve.m_PostInfinity = kCurveInfinityClamp;
    curve.m_RotationOrder = kCurveDefaultRotationOrder;
    curve.InvalidateCaches();
}
