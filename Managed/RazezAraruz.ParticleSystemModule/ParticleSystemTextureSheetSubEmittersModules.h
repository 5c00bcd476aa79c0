#pragma once
// The handles on a particle system's texture sheet animation and sub-emitters modules. Each struct's
// one field is the system it was obtained from; every call is a static member taking that system
// first, one internal call each, so a module made without a system passes null and the native side
// refuses it (the sub-emitter list calls refuse a missing system without a message, and a null
// sub-emitter before that). The properties over these calls come with the managed properties of the
// module structs.
//
// Threads: the main thread (script code).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemValues.h"

namespace RazezAraruz
{
struct ParticleSystem;

// How a particle runs through the sheet's tiles: the whole grid, or one row of it.
enum class ParticleSystemAnimationType : std::int32_t
{
    FullSheet = 0,
    OneRow = 1,
};

struct ParticleSystemTextureSheetAnimationModule
{
    ParticleSystem* m_ParticleSystem;

    static void SetEnabled(ParticleSystem* system, bool value);
    static bool GetEnabled(ParticleSystem* system);
    static void SetNumTilesX(ParticleSystem* system, std::int32_t value);
    static std::int32_t GetNumTilesX(ParticleSystem* system);
    static void SetNumTilesY(ParticleSystem* system, std::int32_t value);
    static std::int32_t GetNumTilesY(ParticleSystem* system);
    static void SetAnimationType(ParticleSystem* system, ParticleSystemAnimationType value);
    static ParticleSystemAnimationType GetAnimationType(ParticleSystem* system);
    static void SetUseRandomRow(ParticleSystem* system, bool value);
    static bool GetUseRandomRow(ParticleSystem* system);
    static void SetFrameOverTime(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void GetFrameOverTime(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void SetFrameOverTimeMultiplier(ParticleSystem* system, float value);
    static float GetFrameOverTimeMultiplier(ParticleSystem* system);
    static void SetStartFrame(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void GetStartFrame(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void SetStartFrameMultiplier(ParticleSystem* system, float value);
    static float GetStartFrameMultiplier(ParticleSystem* system);
    static void SetCycleCount(ParticleSystem* system, std::int32_t value);
    static std::int32_t GetCycleCount(ParticleSystem* system);
    static void SetRowIndex(ParticleSystem* system, std::int32_t value);
    static std::int32_t GetRowIndex(ParticleSystem* system);
    static void SetUVChannelMask(ParticleSystem* system, std::int32_t value);
    static std::int32_t GetUVChannelMask(ParticleSystem* system);
    static void SetFlipU(ParticleSystem* system, float value);
    static float GetFlipU(ParticleSystem* system);
    static void SetFlipV(ParticleSystem* system, float value);
    static float GetFlipV(ParticleSystem* system);
};

struct ParticleSystemSubEmittersModule
{
    ParticleSystem* m_ParticleSystem;

    static void SetEnabled(ParticleSystem* system, bool value);
    static std::int32_t GetSubEmittersCount(ParticleSystem* system);
    static void AddSubEmitter(ParticleSystem* system, ParticleSystem* subEmitter, std::int32_t type,
                              std::int32_t properties);
    static void RemoveSubEmitter(ParticleSystem* system, std::int32_t index);
    static ParticleSystem* GetSubEmitterSystem(ParticleSystem* system, std::int32_t index);
    static std::int32_t GetSubEmitterType(ParticleSystem* system, std::int32_t index);
    static std::int32_t GetSubEmitterProperties(ParticleSystem* system, std::int32_t index);
};
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemAnimationType)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemTextureSheetAnimationModule)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemSubEmittersModule)
