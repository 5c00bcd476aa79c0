// Internal calls of the texture sheet animation and sub-emitters modules. The sheet keeps at least
// one tile each way, an animation type of full sheet or one row, flips in [0, 1], its frame curves
// in [0, 0.9999] (a fraction of the sheet below its end) and its cycle count as a float of at least
// 1; its row and channel mask are stored as given. Setters take the checked entry, wait for the
// system's update job, write with the property's rule and mark the system as changed by a script;
// curve getters take the checked entry, the other getters the lenient one. The sub-emitter list calls
// take the plain entry: adding and removing wait but do not mark the system, the getters neither
// wait nor mark, and an index outside the list raises IndexOutOfRangeException before anything is
// read or written. A list holding only one entry whose emitter is gone counts as empty.
//
// Threads: main thread, from managed code.

#include <cstdint>

#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Export/Particles/ParticleSystemScriptBindings.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/modules/SubModule.h"
#include "Runtime/ParticleSystem/modules/UVModule.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace
{
constexpr ParticleCurveLimits kFrameCurve = CurveClamped(0.0f, kParticleFrameCurveLimit);
// The largest cycle count a stored float gives back; larger values (and infinity) saturate.
constexpr float kCycleCountSaturation = 2147483648.0f;

constexpr UVModule& (*Sheet)(ParticleSystem&) = ParticleModuleOf<UVModule, &ParticleModuleSet::uv>;
constexpr SubModule& (*SubEmitters)(ParticleSystem&) = ParticleModuleOf<SubModule, &ParticleModuleSet::sub>;
using SheetSwitch = ParticleModuleSwitch<ParticleModuleBaseOf<UVModule, &ParticleModuleSet::uv>>;
using SubEmittersSwitch = ParticleModuleSwitch<ParticleModuleBaseOf<SubModule, &ParticleModuleSet::sub>>;

template <MinMaxCurve UVModule::*Field>
using SheetCurve =
    ParticleCurveProperty<ParticleModuleFieldOf<UVModule, &ParticleModuleSet::uv, MinMaxCurve, Field>,
                          kFrameCurve>;
template <class T, T UVModule::*Field, T (*Rule)(T) = ParticleStoredAsGiven<T>>
using SheetValue =
    ParticleValueProperty<T, ParticleModuleFieldOf<UVModule, &ParticleModuleSet::uv, T, Field>, Rule>;

// ---- Rules ----

int32_t TileCountRule(int32_t value)
{
    return value < 1 ? 1 : value;
}
int32_t AnimationTypeRule(int32_t value)
{
    return ClampParticleInt(value, kAnimationTypeFullSheet, kAnimationTypeOneRow);
}

// ---- Texture sheet animation ----

using SheetTilesX = SheetValue<int32_t, &UVModule::tilesX, TileCountRule>;
using SheetTilesY = SheetValue<int32_t, &UVModule::tilesY, TileCountRule>;
using SheetAnimationType = SheetValue<int32_t, &UVModule::animationType, AnimationTypeRule>;
using SheetRandomRow = SheetValue<bool, &UVModule::randomRow>;
using SheetFrameOverTime = SheetCurve<&UVModule::frameOverTime>;
using SheetStartFrame = SheetCurve<&UVModule::startFrame>;
using SheetRowIndex = SheetValue<int32_t, &UVModule::rowIndex>;
using SheetChannelMask = SheetValue<int32_t, &UVModule::uvChannelMask>;
using SheetFlipU = SheetValue<float, &UVModule::flipU, ParticleUnitRule>;
using SheetFlipV = SheetValue<float, &UVModule::flipV, ParticleUnitRule>;

// The count is kept as a float of at least 1.
void SetCycleCount(ScriptingObjectPtr self, int32_t value)
{
    ParticleSystem& system = ParticleSetterEntry(self);
    Sheet(system).cycles = ClampParticleFloatMin(float(value), 1.0f);
    ParticleScriptChanged(system);
}
// Truncated toward zero. Stored data may hold any float of at least 1, so a count beyond the int
// range saturates rather than overflowing the conversion; a NaN the stored form never keeps reads 1.
int32_t GetCycleCount(ScriptingObjectPtr self)
{
    ParticleSystem* system = ParticleSystemFromModuleStructLenient(self);
    if (system == nullptr)
        return 0;
    const float cycles = Sheet(*system).cycles;
    if (!(cycles >= 1.0f))
        return 1;
    if (cycles >= kCycleCountSaturation)
        return INT32_MAX;
    return int32_t(cycles);
}

// ---- Sub-emitters ----

// The plain entry's count, or 0 for a missing system.
int32_t GetSubEmittersCount(ScriptingObjectPtr self)
{
    ParticleSystem* system = ParticleSystemFromModuleStructLenient(self);
    return system != nullptr ? int32_t(SubEmittersModuleGetCount(SubEmitters(*system))) : 0;
}

// The entry at index of the system's list; an index outside the counted list raises.
const SubEmitterData& SubEmitterAt(ParticleSystem& system, int32_t index)
{
    const SubModule& module = SubEmitters(system);
    const int32_t count = int32_t(SubEmittersModuleGetCount(module));
    if (index < 0 || index >= count) [[unlikely]]
        ThrowIndexOutOfRange("index (%d) is out of bounds (0-%d)", index, count - 1);
    return module.subEmitters[size_t(index)];
}

void AddSubEmitter(ScriptingObjectPtr self, ScriptingObjectPtr subEmitter, int32_t type, int32_t properties)
{
    // The missing sub-emitter is reported before the system is looked at.
    if (subEmitter == nullptr) [[unlikely]]
        ThrowNullReferenceWithMessage("subEmitter is null");
    ParticleSystem& system = ParticleSystemFromModuleStruct(self);
    ParticleScriptWait(system);
    // A wrapper whose system is gone adds an entry naming no system.
    SubEmittersModuleAddSubEmitter(SubEmitters(system), ParticleSystemFromModuleStructLenient(subEmitter),
                                   type, properties);
}

// Later entries move down one place, in order.
void RemoveSubEmitter(ScriptingObjectPtr self, int32_t index)
{
    ParticleSystem& system = ParticleSystemFromModuleStruct(self);
    SubEmitterAt(system, index);
    ParticleScriptWait(system);
    dynamic_array<SubEmitterData>& list = SubEmitters(system).subEmitters;
    list.erase(list.begin() + index);
}

ScriptingObjectPtr GetSubEmitterSystem(ScriptingObjectPtr self, int32_t index)
{
    ParticleSystem& system = ParticleSystemFromModuleStruct(self);
    return ParticleObjectReferenceToScripting(SubEmitterAt(system, index).emitter.GetInstanceID(),
                                              ParticleSystem::GetClassRuntimeType());
}
int32_t GetSubEmitterType(ScriptingObjectPtr self, int32_t index)
{
    return SubEmitterAt(ParticleSystemFromModuleStruct(self), index).type;
}
int32_t GetSubEmitterProperties(ScriptingObjectPtr self, int32_t index)
{
    return SubEmitterAt(ParticleSystemFromModuleStruct(self), index).properties;
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES ParticleSystemSubEmittersModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemSubEmittersModule.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES ParticleSystemTextureSheetAnimationModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemTextureSheetAnimationModule.members.inc"
