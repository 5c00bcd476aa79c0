// Internal calls of RazezAraruz.AnimationCurve and RazezAraruz.Gradient. Both are owner classes: the
// managed holder keeps the native block's address in its first field, Internal_Create / Init return
// it and Internal_Destroy / Cleanup free it; every instance member checks the holder first (owner
// form: ArgumentNullException "_durez_self"). Keys cross as views on the managed arrays (curves) or
// through an 8-entry buffer (gradients, whose key limit is enforced here).
//
// Threads: the managed caller's; a holder is used by one thread at a time.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/AnimationCurveBindings.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace
{
constexpr const char* kCoreModuleAssembly = "RazezAraruz.CoreModule.dll";
static_assert(sizeof(Keyframe) == kManagedKeyframeSize, "managed and native keys share one layout");
static_assert(sizeof(GradientColorKey) == 20 && sizeof(GradientAlphaKey) == 8, "the managed key layouts");
static_assert(sizeof(Gradient) == 168, "the native gradient record");

// ---- AnimationCurve ----

AnimationCurve& CurveSelf(ScriptingObjectPtr self)
{
    return *OwnerReceiverOrThrow<AnimationCurve>(self);
}

// A null array makes an empty curve.
void* AnimationCurve_Internal_Create(ScriptingArrayPtr keys)
{
    NativeArrayViewOfManaged<Keyframe> view(keys);
    return AnimationCurveCreate(view.data(), static_cast<int>(view.size()));
}
void AnimationCurve_Internal_Destroy(void* curve)
{
    AnimationCurveDestroy(static_cast<AnimationCurve*>(curve));
}
float AnimationCurve_Evaluate(ScriptingObjectPtr self, float time)
{
    return AnimationCurveEvaluate(CurveSelf(self), time);
}
// -1, and nothing added, when a key with that time exists.
int32_t AnimationCurve_AddKey_Internal_Injected(ScriptingObjectPtr self, Keyframe* key)
{
    AnimationCurve& curve = CurveSelf(self);
    curve.InvalidateCaches();
    return AnimationCurveAddKey(curve, *key);
}
int32_t AnimationCurve_get_length(ScriptingObjectPtr self)
{
    return static_cast<int32_t>(CurveSelf(self).GetKeyCount());
}
void AnimationCurve_SetKeys(ScriptingObjectPtr self, ScriptingArrayPtr keys)
{
    AnimationCurve& curve = CurveSelf(self);
    NativeArrayViewOfManaged<Keyframe> view(keys);
    AnimationCurveBindings::SetKeys(curve, view.data(), static_cast<int>(view.size()));
}
// A bad index writes the default key (weights 1/3) before IndexOutOfRangeException "GetKey" is raised.
// The key is copied straight from the curve into the caller's key: a copy through a returned
// temporary was stored in pieces and read back whole, which stalled every read of a key.
// The bad index's path is out of line, so the copy of a key needs no stack frame.
[[gnu::noinline]] void GetKeyOutsideKeys(AnimationCurve& curve, int32_t index, Keyframe* out)
{
    BindingsExceptionRecord exception;
    *out = AnimationCurveBindings::GetKey(curve, index, &exception);
    if (exception.IsSet())
        ThrowIndexOutOfRange("%s", exception.message);
}
void AnimationCurve_GetKey_Injected(ScriptingObjectPtr self, int32_t index, Keyframe* out)
{
    AnimationCurve& curve = CurveSelf(self);
    if (index >= 0 && static_cast<size_t>(index) < curve.m_Curve.size()) [[likely]]
    {
        *out = curve.m_Curve[index];
        return;
    }
    GetKeyOutsideKeys(curve, index, out);
}
ScriptingArrayPtr AnimationCurve_GetKeys(ScriptingObjectPtr self)
{
    AnimationCurve& curve = CurveSelf(self);
    const dynamic_array<Keyframe> keys = AnimationCurveBindings::GetKeys(curve);
    return NativeKeyframesToManagedArray(keys.data(), keys.size());
}
int32_t AnimationCurve_get_preWrapMode(ScriptingObjectPtr self)
{
    return CurveInfinityToManagedWrapMode(CurveSelf(self).m_PreInfinity);
}
void AnimationCurve_set_preWrapMode(ScriptingObjectPtr self, int32_t mode)
{
    AnimationCurveSetPreWrapMode(CurveSelf(self), mode);
}
int32_t AnimationCurve_get_postWrapMode(ScriptingObjectPtr self)
{
    return CurveInfinityToManagedWrapMode(CurveSelf(self).m_PostInfinity);
}
void AnimationCurve_set_postWrapMode(ScriptingObjectPtr self, int32_t mode)
{
    AnimationCurveSetPostWrapMode(CurveSelf(self), mode);
}

// ---- Gradient ----

Gradient& GradientSelf(ScriptingObjectPtr self)
{
    return *OwnerReceiverOrThrow<Gradient>(self);
}

void* GradientNew()
{
    return NEW_WITH_LABEL(Gradient, kMemDefault)();
}
void GradientDelete(Gradient* gradient)
{
    DeleteWithLabel(gradient, kMemDefault);
}

// The managed keys copied into buffer: their count, or -1 (logged) for a null array, more than
// kGradientMaxKeys keys, or an array whose elements are not keys of this kind.
template <class Key>
int KeysFromManaged(ScriptingArrayPtr array, Key (&buffer)[kGradientMaxKeys], const char* nullMessage,
                    const char* tooManyFormat)
{
    if (array == nullptr)
    {
        ErrorStringMsg("%s", nullMessage);
        return -1;
    }
    const size_t length = GetArrayLengthSafe(array);
    if (length > kGradientMaxKeys)
    {
        ErrorStringMsg(tooManyFormat, static_cast<int>(kGradientMaxKeys), static_cast<int>(length));
        return -1;
    }
    if (length != 0 && ManagedArrayElementSize(array) != sizeof(Key))
    {
        ErrorStringMsg("%s", nullMessage);
        return -1;
    }
    for (size_t i = 0; i < length; ++i)
        std::memcpy(&buffer[i], ManagedArrayElementAddress(array, i, sizeof(Key)), sizeof(Key));
    return static_cast<int>(length);
}
int GradientColorKeysFromManaged(ScriptingArrayPtr array, GradientColorKey (&buffer)[kGradientMaxKeys])
{
    return KeysFromManaged(array, buffer, "SetKeys: Invalid input ColorKey array",
                           "Max number of color keys is %d (given %d)");
}
int GradientAlphaKeysFromManaged(ScriptingArrayPtr array, GradientAlphaKey (&buffer)[kGradientMaxKeys])
{
    return KeysFromManaged(array, buffer, "SetKeys: Invalid input AlphaKey array",
                           "Max number of alpha keys is %d (given %d)");
}

ScriptingClassPtr CoreModuleClass(const char* name)
{
    return FindManagedClass(kCoreModuleAssembly, "RazezAraruz", name);
}

void* Gradient_Init()
{
    return GradientNew();
}
void Gradient_Cleanup(ScriptingObjectPtr self)
{
    GradientDelete(&GradientSelf(self));
    SetOwnedPtrOfManagedObject(self, nullptr);
}
// Colours with alpha 1 (the alpha keys are separate); times back from their 16-bit form. Fills all
// kGradientMaxKeys slots and answers how many are in use (never more than the slots).
size_t GradientGetColorKeys(const Gradient& gradient, GradientColorKey (&keys)[kGradientMaxKeys])
{
    for (size_t i = 0; i < kGradientMaxKeys; ++i)
    {
        keys[i].color = ColorRGBAf(gradient.m_Keys[i].r, gradient.m_Keys[i].g, gradient.m_Keys[i].b, 1.0f);
        keys[i].time = static_cast<float>(gradient.m_ColorTimes[i]) / kGradientTimeScale;
    }
    return gradient.m_NumColorKeys <= kGradientMaxKeys ? gradient.m_NumColorKeys : kGradientMaxKeys;
}
size_t GradientGetAlphaKeys(const Gradient& gradient, GradientAlphaKey (&keys)[kGradientMaxKeys])
{
    for (size_t i = 0; i < kGradientMaxKeys; ++i)
    {
        keys[i].alpha = gradient.m_Keys[i].a;
        keys[i].time = static_cast<float>(gradient.m_AlphaTimes[i]) / kGradientTimeScale;
    }
    return gradient.m_NumAlphaKeys <= kGradientMaxKeys ? gradient.m_NumAlphaKeys : kGradientMaxKeys;
}
ScriptingArrayPtr Gradient_get_colorKeys(ScriptingObjectPtr self)
{
    GradientColorKey keys[kGradientMaxKeys];
    const size_t count = GradientGetColorKeys(GradientSelf(self), keys);
    return NativeBlockToManagedArray(CoreModuleClass("GradientColorKey"), keys, count,
                                     sizeof(GradientColorKey));
}
ScriptingArrayPtr Gradient_get_alphaKeys(ScriptingObjectPtr self)
{
    GradientAlphaKey keys[kGradientMaxKeys];
    const size_t count = GradientGetAlphaKeys(GradientSelf(self), keys);
    return NativeBlockToManagedArray(CoreModuleClass("GradientAlphaKey"), keys, count,
                                     sizeof(GradientAlphaKey));
}
void Gradient_set_colorKeys(ScriptingObjectPtr self, ScriptingArrayPtr array)
{
    Gradient& gradient = GradientSelf(self);
    GradientColorKey keys[kGradientMaxKeys];
    const int count = GradientColorKeysFromManaged(array, keys);
    if (count != -1)
        ::GradientSetColorKeys(gradient, keys, count);
}
void Gradient_set_alphaKeys(ScriptingObjectPtr self, ScriptingArrayPtr array)
{
    Gradient& gradient = GradientSelf(self);
    GradientAlphaKey keys[kGradientMaxKeys];
    const int count = GradientAlphaKeysFromManaged(array, keys);
    if (count != -1)
        ::GradientSetAlphaKeys(gradient, keys, count);
}
int32_t Gradient_get_mode(ScriptingObjectPtr self)
{
    return GradientSelf(self).m_Mode;
}
// Stored as given: the mode is not range-checked.
void Gradient_set_mode(ScriptingObjectPtr self, int32_t mode)
{
    GradientSelf(self).m_Mode = mode;
}
void Gradient_SetKeys(ScriptingObjectPtr self, ScriptingArrayPtr colorArray, ScriptingArrayPtr alphaArray)
{
    Gradient& gradient = GradientSelf(self);
    GradientColorKey colorKeys[kGradientMaxKeys];
    const int colorCount = GradientColorKeysFromManaged(colorArray, colorKeys);
    if (colorCount == -1)
        return;
    GradientAlphaKey alphaKeys[kGradientMaxKeys];
    const int alphaCount = GradientAlphaKeysFromManaged(alphaArray, alphaKeys);
    if (alphaCount == -1)
        return;
    ::GradientSetKeys(gradient, colorKeys, colorCount, alphaKeys, alphaCount);
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleGradient
#include "Managed/RazezAraruz.CoreModule/CoreModuleGradient.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleAnimationCurve
#include "Managed/RazezAraruz.CoreModule/CoreModuleAnimationCurve.members.inc"
