// The internal calls of RazezAraruz.Animator (engine-object receiver: a wrapper without a live
// animator raises NullReferenceException). The string members hash the name (up to a NUL) and set or
// reset the trigger on every controller playable of the animator; a failure is silent. The queries
// answer zeros without bound outputs or controller playables.

#include <algorithm>
#include <cstdint>

#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Animator/AnimatorQueries.h"
#include "Runtime/Animation/Assets/RuntimeAnimatorController.h"
#include "Runtime/Export/Animation/AnimatorClipInfoList.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Utilities/Crc32.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"

namespace
{
Animator& Self(ScriptingObjectPtr self)
{
    return EngineObjectReceiverOfClassOrThrow<Animator>(self);
}

int32_t HashOf(ScriptingStringPtr name)
{
    if (name == nullptr)
        return 0;
    // A name of ASCII units without a NUL (the usual one) is hashed straight from its units in one
    // pass, each unit its byte; a unit past ASCII or a NUL hands the name to the general forms.
    const char16_t* units = scripting::StringChars(name);
    const int32_t length = scripting::StringLength(name);
    const uint32_t* table = Crc32Table();
    uint32_t crc = kCrc32InitialValue;
    int32_t i = 0;
    for (; i < length; ++i)
    {
        const char16_t unit = units[i];
        if (unit == u'\0' || unit >= 128)
            break;
        crc = table[(crc ^ uint32_t(unit)) & 0xFFu] ^ (crc >> 8);
    }
    if (i == length)
        return int32_t(FinishCrc32(crc));
    if (std::find(units, units + length, u'\0') == units + length)
        return int32_t(CRC32OfManagedString(name));
    core::string utf8(kMemTempAlloc);
    ManagedStringToUtf8(utf8, name);
    return AnimatorStringToHash(utf8.c_str());
}

bool Animator_get_isInitialized(ScriptingObjectPtr self)
{
    return Self(self).IsInitialized();
}

void Animator_SetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Animator& animator = Self(self);
    AnimatorSetTrigger(animator, HashOf(name));
}

void Animator_ResetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Animator& animator = Self(self);
    AnimatorResetTrigger(animator, HashOf(name));
}

int32_t Animator_get_layerCount(ScriptingObjectPtr self)
{
    return AnimatorGetLayerCount(Self(self));
}

void Animator_GetAnimatorStateInfo(ScriptingObjectPtr self, int32_t layer, int32_t slot,
                                   AnimatorStateInfo* out)
{
    const Animator& animator = Self(self);
    if (out != nullptr)
        AnimatorGetStateInfo(animator, layer, slot, *out);
}

int32_t Animator_GetAnimatorClipInfoCount(ScriptingObjectPtr self, int32_t layer, bool current)
{
    return AnimatorGetClipInfoCount(Self(self), layer, current);
}

void Animator_GetAnimatorClipInfoInternal(ScriptingObjectPtr self, int32_t layer, bool current,
                                          ScriptingObjectPtr list)
{
    const Animator& animator = Self(self);
    dynamic_array<AnimatorClipInfo> infos(kMemTempAlloc);
    AnimatorGetClipInfo(animator, layer, current, infos);
    FillAnimatorClipInfoList(infos, list);
}

bool Animator_IsInTransition(ScriptingObjectPtr self, int32_t layer)
{
    return AnimatorIsInTransition(Self(self), layer);
}

ScriptingObjectPtr Animator_get_runtimeAnimatorController(ScriptingObjectPtr self)
{
    RuntimeAnimatorController* controller = Self(self).GetRuntimeAnimatorController();
    return controller != nullptr ? ManagedObjectForNative(controller) : nullptr;
}

bool Animator_get_hasBoundPlayables(ScriptingObjectPtr self)
{
    return Self(self).HasBoundPlayables();
}

// The parameter hash: the CRC-32 of the name's UTF-8 bytes, 0 for null.
int32_t Animator_StringToHash(ScriptingStringPtr name)
{
    return static_cast<int32_t>(CRC32OfManagedString(name));
}

void Animator_Rebind(ScriptingObjectPtr self, bool writeDefaultValues)
{
    Self(self).Rebind(writeDefaultValues);
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES Animator
#include "Managed/RazezAraruz.AnimationModule/Animator.members.inc"
