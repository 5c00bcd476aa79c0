#pragma once
// The level scene's view set-up for each level: EnvironmentColors places and sizes the three view
// rigs by the level's framing for the device class, fades the camera background 3 % a frame toward
// the level palette's main colour (until the colours are equal by the engine's tolerant test),
// switches two particle systems and reveals the main rig two frames after the last ApplyLevel (a
// second apply within two frames restarts the wait). A level without a palette keeps the target.
//
// ViewRig: a rig of the level view, a behaviour with a size value the view reads. EffectState: an
// object of the scene with an integer state.
//
// Missing camera, rigs or systems are skipped.
//
// Threads: main thread only.

#include <cstdint>

#include "Game/Board/LevelAssets.h"
#include "Game/Core/EventBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
struct Camera;
struct Coroutine;
struct ParticleSystem;
} // namespace RazezAraruz

namespace scripting
{
struct IEnumerator;
}

namespace Game
{
struct ViewRig : GameBehaviour
{
    SCRIPTING_OBJECT(ViewRig, GameBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/ViewRig.members.inc"
};

inline float ViewRig::get_Size()
{
    return m_Size;
}
inline void ViewRig::set_Size(float size)
{
    m_Size = size;
}

struct EffectState : GameBehaviour
{
    SCRIPTING_OBJECT(EffectState, GameBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/EffectState.members.inc"
};

struct EnvironmentColors : EventBehaviour
{
    SCRIPTING_OBJECT(EnvironmentColors, EventBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/EnvironmentColors.members.inc"

    static constexpr float kFadeFactor = 0.03f;
    static constexpr float kLandscapeRigSize = 6.0f;
    static constexpr float kPortraitRigSize = 5.0f;
    static constexpr float kRigHeightBase = 13.0f;
    static constexpr std::int32_t kApplySound = 200;
    // Framing records of a level (LevelData::GetFraming) by device class.
    static constexpr std::int32_t kTabletFraming = 0;
    static constexpr std::int32_t kDefaultFraming = 1;
    static constexpr std::int32_t kInsetFraming = 2;

    RazezAraruz::Color get_TargetColour()
    {
        return m_TargetColour;
    }
    RazezAraruz::Color get_CurrentColour()
    {
        return m_CurrentColour;
    }
    bool get_IsRevealing()
    {
        return m_RevealRoutine != nullptr;
    }

    void RevealEnded()
    {
        m_RevealRoutine = nullptr;
    }
};

inline RazezAraruz::Vector3 EnvironmentColors::get_RigBHome()
{
    return m_RigBHome;
}
inline void EnvironmentColors::set_RigBHome(float x, float y, float z)
{
    m_RigBHome = RazezAraruz::Vector3{x, y, z};
}
inline void EnvironmentColors::ParticlesOn()
{
    SetParticles(true);
}
inline void EnvironmentColors::ParticlesOff()
{
    SetParticles(false);
}
} // namespace Game
