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

    float m_Size;

    float get_Size() { return m_Size; }
    void set_Size(float size) { m_Size = size; }
};

struct EffectState : GameBehaviour
{
    SCRIPTING_OBJECT(EffectState, GameBehaviour)

    std::int32_t m_State;
};

struct EnvironmentColors : EventBehaviour
{
    SCRIPTING_OBJECT(EnvironmentColors, EventBehaviour)

    RazezAraruz::Camera* m_ViewCamera;
    RazezAraruz::GameObject* m_HiddenAtStart;
    EffectState* m_EffectHolder;
    ViewRig* m_RigA;
    ViewRig* m_RigB;
    ViewRig* m_RigC;
    RazezAraruz::ParticleSystem* m_ParticlesA;
    RazezAraruz::ParticleSystem* m_ParticlesB;
    RazezAraruz::Vector3 m_RigBHome;
    RazezAraruz::Color m_TargetColour;
    RazezAraruz::Color m_CurrentColour;
    RazezAraruz::Coroutine* m_RevealRoutine;

    static constexpr float kFadeFactor = 0.03f;
    static constexpr float kLandscapeRigSize = 6.0f;
    static constexpr float kPortraitRigSize = 5.0f;
    static constexpr float kRigHeightBase = 13.0f;
    static constexpr std::int32_t kApplySound = 200;
    // Framing records of a level (LevelData::GetFraming) by device class.
    static constexpr std::int32_t kTabletFraming = 0;
    static constexpr std::int32_t kDefaultFraming = 1;
    static constexpr std::int32_t kInsetFraming = 2;

    RazezAraruz::Vector3 get_RigBHome() { return m_RigBHome; }
    void set_RigBHome(float x, float y, float z) { m_RigBHome = RazezAraruz::Vector3{x, y, z}; }
    RazezAraruz::Color get_TargetColour() { return m_TargetColour; }
    RazezAraruz::Color get_CurrentColour() { return m_CurrentColour; }
    bool get_IsRevealing() { return m_RevealRoutine != nullptr; }

    void OnBeginBody();
    void Update();
    void SetRigSize(float size);
    void SetRigHeight(float y);
    void ApplyLevel(LevelData* level, bool applyColourNow, bool silent);
    void SetTargetColour(RazezAraruz::Color colour);
    void ApplyColour(RazezAraruz::Color colour);
    void ShowRigC();
    void ParticlesOn() { SetParticles(true); }
    void ParticlesOff() { SetParticles(false); }
    void SetParticles(bool on);
    void StopParticles();
    void RevealEnded() { m_RevealRoutine = nullptr; }

    scripting::IEnumerator* Reveal();
};
} // namespace Game
