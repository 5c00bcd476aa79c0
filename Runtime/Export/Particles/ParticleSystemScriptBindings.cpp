// The particle calls' shared mechanics (see ParticleSystemScriptBindings.h).

#include "Runtime/Export/Particles/ParticleSystemScriptBindings.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/AnimationCurveBindings.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"

namespace
{
// The one lookup behind all three entry kinds. Having no native object and having one of another
// type give the same null; the entries differ only in what they do with it.
ParticleSystem* NativeSystemOf(ScriptingObjectPtr system)
{
    Object* native = NativePtrFromManagedObject(system);
    // The type test must come before the cast, because static_cast checks nothing at run time.
    if (native == nullptr || !native->Is<ParticleSystem>())
        return nullptr;
    return static_cast<ParticleSystem*>(native);
}

// The holder's native block: the first field of a managed AnimationCurve or Gradient.
void* HeldBlock(ScriptingObjectPtr holder)
{
    // The holder's class is not checked, so the caller must pass an object whose first field is
    // the native block. A null holder and a holder with a null block give the same result, which
    // lets callers test once.
    return holder != nullptr ? *reinterpret_cast<void**>(reinterpret_cast<unsigned char*>(holder) +
                                                         kScriptingFirstFieldOffset)
                             : nullptr;
}
ScriptingObjectPtr NewHolder(ScriptingClassPtr klass, void* block)
{
    // When no holder can be created the block is not stored anywhere and still belongs to the
    // caller, who has to free it.
    ScriptingObjectPtr holder = ObjectNewApiStub(klass);
    if (holder != nullptr)
        *reinterpret_cast<void**>(reinterpret_cast<unsigned char*>(holder) + kScriptingFirstFieldOffset) =
            block;
    return holder;
}

// The managed curve's native curve copied whole, or the single key (0, 1) when it has none.
void TakeCurve(ScriptingObjectPtr managed, AnimationCurve& target)
{
    const auto* source = static_cast<const AnimationCurve*>(HeldBlock(managed));
    if (source == nullptr)
    {
        AnimationCurveSetSingleKey(target, CurveKeyInit(0.0f, 1.0f));
        return;
    }
    // The segment caches are copied together with the keys they were built from, so no rebuild
    // follows here, unlike in AnimationCurveSetSingleKey. The keys are copied by value, so later
    // edits of the managed curve do not reach the system.
    target.segmentCache = source->segmentCache;
    target.clampSegmentCache = source->clampSegmentCache;
    target.m_Curve.assign(source->m_Curve.begin(), source->m_Curve.end());
    target.m_PreInfinity = source->m_PreInfinity;
    target.m_PostInfinity = source->m_PostInfinity;
    target.m_RotationOrder = source->m_RotationOrder;
}

// A new managed AnimationCurve holding a copy of the curve (no keys when there is none).
ScriptingObjectPtr CurveToScripting(const MinMaxCurveBlock* block)
{
    const AnimationCurve* source = block != nullptr ? &block->curve : nullptr;
    AnimationCurve* copy = AnimationCurveCreate(source != nullptr ? source->m_Curve.data() : nullptr,
                                                source != nullptr ? int(source->m_Curve.size()) : 0);
    // Creation takes only the keys, so the infinity modes and the rotation order have to be
    // carried over separately.
    if (source != nullptr)
    {
        copy->m_PreInfinity = source->m_PreInfinity;
        copy->m_PostInfinity = source->m_PostInfinity;
        copy->m_RotationOrder = source->m_RotationOrder;
    }
    // The new holder takes over the copy. Without a holder nothing else refers to it, so it is
    // destroyed here.
    ScriptingObjectPtr holder = NewHolder(GetCoreScriptingClasses().animationCurve, copy);
    if (holder == nullptr)
        AnimationCurveDestroy(copy);
    return holder;
}

// The managed gradient's native gradient, or the default gradient when it has none.
void TakeGradient(ScriptingObjectPtr managed, Gradient& target)
{
    if (const auto* source = static_cast<const Gradient*>(HeldBlock(managed)))
        target = *source;
    else
        GradientInitStub(target);
}

// A new managed Gradient holding a copy (freed by the holder's Cleanup, under the same label).
ScriptingObjectPtr GradientToScripting(const Gradient* source)
{
    // With no source the copy stays as constructed, and the caller still receives a gradient
    // object instead of null.
    Gradient* copy = NEW_WITH_LABEL(Gradient, kMemDefault)();
    if (source != nullptr)
        *copy = *source;
    ScriptingObjectPtr holder = NewHolder(GetCoreScriptingClasses().gradient, copy);
    if (holder == nullptr)
        DeleteWithLabel(copy, kMemDefault);
    return holder;
}
} // namespace

ParticleSystem& ParticleSystemFromModuleStruct(ScriptingObjectPtr system)
{
    ParticleSystem* native = NativeSystemOf(system);
    if (native == nullptr) [[unlikely]]
        ThrowNullReferenceException();
    return *native;
}

ParticleSystem& ParticleSystemFromModuleStructChecked(ScriptingObjectPtr system)
{
    ParticleSystem* native = NativeSystemOf(system);
    // The message is passed as an argument and not as the format, so a percent sign in it would be
    // printed as it stands.
    if (native == nullptr) [[unlikely]]
        ThrowNullReferenceWithMessage("%s", kParticleModuleMissingSystemMessage);
    return *native;
}

ParticleSystem* ParticleSystemFromModuleStructLenient(ScriptingObjectPtr system)
{
    return NativeSystemOf(system);
}

void ParticleScriptWait(ParticleSystem& system)
{
    // The usual case, no job of the system's or the manager's, stays in the caller.
    if (!system.jobPending && !ParticleManagerJobsPending()) [[likely]]
        return;
    // Reached when either kind of job is pending: a system with no job of its own still
    // synchronizes while the manager has jobs running.
    ParticleSystemSyncJobs(system, true);
}

void ParticleScriptChanged(ParticleSystem& system)
{
    system.GetState().ParticleStateChangedByScript = true;
}

ParticleSystem& ParticleSetterEntry(ScriptingObjectPtr system)
{
    // The check comes first because the wait needs a system. The wait must end before the caller
    // writes, since an update job may still be reading the settings.
    ParticleSystem& native = ParticleSystemFromModuleStructChecked(system);
    ParticleScriptWait(native);
    return native;
}

// Each branch leaves the optimized flag rebuilt, so callers need no rebuild after it. With limits
// [0, 1], a scalar of 1.5 becomes 1 and a minScalar of -0.2 becomes 0.
void ApplyParticleCurveRule(MinMaxCurve& curve, const ParticleCurveLimits& limits)
{
    switch (limits.rule)
    {
        case ParticleCurveRule::kNone:
            // Still needed without limits: SetParticleCurveMultiplier changes the scalar and
            // relies on this call for the rebuild.
            MinMaxCurveUpdateOptimized(curve);
            break;
        case ParticleCurveRule::kAtLeast:
            MinMaxCurveSetScalarAtLeast(curve, limits.lo);
            break;
        case ParticleCurveRule::kClamped:
            MinMaxCurveSetScalarClamped(curve, limits.lo, limits.hi);
            break;
    }
}

void AnimationCurveSetSingleKey(AnimationCurve& curve, const Keyframe& key)
{
    // Room for the one key is reserved by the assignment when the curve has none.
    curve.m_Curve.assign(&key, &key + 1);
    // If the given key is itself invalid, it is dropped here and the curve ends with no keys.
    AnimationCurveRemoveInvalidKeys(curve);
    // Must follow the key changes, because the caches still describe the replaced keys.
    AnimationCurveCacheInit2(curve);
}

void MinMaxCurveFromScripting(const ScriptingMinMaxCurve& value, MinMaxCurve& curve)
{
    // A mode outside 0..3 (negative ones included) is taken as mode 3, as the stored form takes it.
    curve.minMaxState = MinMaxCurveSanitizeMode(uint32_t(value.mode));
    // Branches on the sanitized mode, not on the managed one: -1 or 7 is stored as 3 and ends in
    // the default branch, which takes the two constants.
    switch (curve.minMaxState)
    {
        case kCurveModeRandomCurves:
            TakeCurve(value.minCurve, MinMaxCurveEditMinCurve(curve));
            TakeCurve(value.maxCurve, MinMaxCurveEditMaxCurve(curve));
            // The scalar has two meanings: the multiplier in the curve modes, the constant or
            // upper constant in the others. That is why the multiplier calls can use this one
            // field in every mode.
            curve.scalar = value.curveMultiplier;
            break;
        case kCurveModeCurve:
            TakeCurve(value.maxCurve, MinMaxCurveEditMaxCurve(curve));
            curve.scalar = value.curveMultiplier;
            break;
        case kCurveModeConstant:
            curve.scalar = value.constantMax;
            break;
        default:
            curve.minScalar = value.constantMin;
            curve.scalar = value.constantMax;
            break;
    }
    // Comes after all writes so that the flag describes the final mode, keys and scalar. A limit
    // applied later changes the scalars again and does its own rebuild.
    MinMaxCurveUpdateOptimized(curve);
}

// Fields the mode does not use mostly keep what the caller's value held before, so they carry no
// information about the system.
void MinMaxCurveToScripting(ScriptingMinMaxCurve& value, const MinMaxCurve& curve)
{
    value.mode = int32_t(curve.minMaxState);
    switch (curve.minMaxState)
    {
        case kCurveModeRandomConstants:
            value.constantMin = curve.minScalar;
            value.constantMax = curve.scalar;
            break;
        case kCurveModeConstant:
            // The native minScalar may be left from an earlier mode, so it is not reported. After
            // constants 2 and 5, setting the single constant 3 keeps minScalar at 2, yet the
            // managed value reads 0 and 3.
            value.constantMin = 0.0f;
            value.constantMax = curve.scalar;
            break;
        case kCurveModeCurve:
            value.curveMultiplier = curve.scalar;
            value.maxCurve = CurveToScripting(curve.maxCurve);
            break;
        // The default is the two-curve mode here, but the two-constant mode in
        // MinMaxCurveFromScripting. A new mode needs its own case in both.
        default:
            value.curveMultiplier = curve.scalar;
            value.minCurve = CurveToScripting(curve.minCurve);
            value.maxCurve = CurveToScripting(curve.maxCurve);
            break;
    }
}

void MinMaxGradientFromScripting(const ScriptingMinMaxGradient& value, MinMaxGradient& gradient)
{
    // A mode above 4 is taken as mode 3.
    MinMaxGradientSetMode(gradient, uint32_t(value.mode));
    switch (gradient.minMaxState)
    {
        case kGradientModeGradient:
        case kGradientModeRandomFromGradient:
            // Both single-gradient modes keep their gradient in the max slot; the min gradient is
            // left untouched.
            TakeGradient(value.maxGradient, MinMaxGradientEditMaxGradient(gradient));
            break;
        case kGradientModeRandomColors:
            static_cast<ColorRGBAf&>(gradient.minColor) = value.minColor;
            static_cast<ColorRGBAf&>(gradient.maxColor) = value.maxColor;
            break;
        case kGradientModeColor:
            static_cast<ColorRGBAf&>(gradient.maxColor) = value.maxColor;
            break;
        default:
            TakeGradient(value.minGradient, MinMaxGradientEditMinGradient(gradient));
            TakeGradient(value.maxGradient, MinMaxGradientEditMaxGradient(gradient));
            break;
    }
}

void MinMaxGradientToScripting(ScriptingMinMaxGradient& value, const MinMaxGradient& gradient)
{
    // Applies the setter's rule for high modes to the stored value as well. Only the local copy is
    // corrected, and it drives both the reported mode and the switch, so the mode always matches
    // the fields filled in.
    const uint16_t mode = gradient.minMaxState > kGradientModeRandomFromGradient
                              ? uint16_t(kGradientModeRandomGradients)
                              : gradient.minMaxState;
    value.mode = int32_t(mode);
    switch (mode)
    {
        case kGradientModeRandomColors:
            value.minColor = gradient.minColor;
            value.maxColor = gradient.maxColor;
            break;
        case kGradientModeColor:
            value.maxColor = gradient.maxColor;
            break;
        case kGradientModeGradient:
        case kGradientModeRandomFromGradient:
            value.maxGradient = GradientToScripting(gradient.maxGradient);
            break;
        default:
            value.minGradient = GradientToScripting(gradient.minGradient);
            value.maxGradient = GradientToScripting(gradient.maxGradient);
            break;
    }
}

void SetParticleCurve(ScriptingObjectPtr system, MinMaxCurve& (*field)(ParticleSystem&),
                      const ScriptingMinMaxCurve* value, const ParticleCurveLimits& limits)
{
    ParticleSystem& native = ParticleSetterEntry(system);
    // Tested after the entry, so a missing system is reported first, and before the field is
    // touched, so a raise changes no setting.
    if (value == nullptr) [[unlikely]]
        ThrowNullReferenceException();
    MinMaxCurve& curve = field(native);
    MinMaxCurveFromScripting(*value, curve);
    // The rule works on the stored scalars and so has to follow the conversion. A constant of 1.7
    // for a property limited to [0, 1] is stored as 1.7 and then cut to 1.
    ApplyParticleCurveRule(curve, limits);
    ParticleScriptChanged(native);
}

void GetParticleCurve(ScriptingObjectPtr system, MinMaxCurve& (*field)(ParticleSystem&),
                      ScriptingMinMaxCurve* out)
{
    ParticleSystem& native = ParticleSystemFromModuleStructChecked(system);
    if (out == nullptr) [[unlikely]]
        ThrowNullReferenceException();
    // The curve modes create new managed curves on each call. Editing one changes nothing in the
    // system until the value is set again.
    MinMaxCurveToScripting(*out, field(native));
}

void SetParticleCurveMultiplier(ScriptingObjectPtr system, MinMaxCurve& (*field)(ParticleSystem&),
                                float value, const ParticleCurveLimits& limits)
{
    ParticleSystem& native = ParticleSetterEntry(system);
    MinMaxCurve& curve = field(native);
    curve.scalar = value;
    // Every rule rebuilds the optimized flag after its clamp of scalar, and the clamp of minScalar
    // that follows does not change it: a rebuild before the rule would be overwritten unread.
    ApplyParticleCurveRule(curve, limits);
    ParticleScriptChanged(native);
}

float GetParticleCurveMultiplier(ScriptingObjectPtr system, MinMaxCurve& (*field)(ParticleSystem&))
{
    ParticleSystem* native = ParticleSystemFromModuleStructLenient(system);
    // In the constant modes this is the constant or the upper constant, not a factor.
    return native != nullptr ? field(*native).scalar : 0.0f;
}

void SetParticleGradient(ScriptingObjectPtr system, MinMaxGradient& (*field)(ParticleSystem&),
                         const ScriptingMinMaxGradient* value)
{
    ParticleSystem& native = ParticleSetterEntry(system);
    if (value == nullptr) [[unlikely]]
        ThrowNullReferenceException();
    // Gradients have no limits, so the conversion is the whole write.
    MinMaxGradientFromScripting(*value, field(native));
    ParticleScriptChanged(native);
}

void GetParticleGradient(ScriptingObjectPtr system, MinMaxGradient& (*field)(ParticleSystem&),
                         ScriptingMinMaxGradient* out)
{
    ParticleSystem& native = ParticleSystemFromModuleStructChecked(system);
    if (out == nullptr) [[unlikely]]
        ThrowNullReferenceException();
    MinMaxGradientToScripting(*out, field(native));
}

int32_t ParticleObjectReferenceID(ScriptingObjectPtr object)
{
    return ScriptingObjectGetInstanceID(object);
}

ScriptingObjectPtr ParticleObjectReferenceToScripting(int32_t instanceID, const RuntimeTypeRecord* type)
{
    // Zero means no reference and is answered without a lookup or a load.
    if (instanceID == 0)
        return nullptr;
    Object* object = ObjectFromInstanceID(instanceID);
    // Loading is tried only when the ID does not resolve to an object already in memory.
    if (object == nullptr)
        object = InstanceIDToObjectWithLoad(instanceID);
    // An ID that resolves to an object of another type is answered like an empty reference, so the
    // caller never receives a wrapper of the wrong class.
    if (object == nullptr || !object->IsDerivedFrom(type))
        return nullptr;
    return ManagedObjectForNative(object);
}
