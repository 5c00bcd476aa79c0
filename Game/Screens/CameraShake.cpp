// Camera shake and camera facing (CameraShake.h).

#include "Game/Screens/CameraShake.h"

#include "Game/Screens/SoundButton.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCoroutines.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "ScriptingRuntime/Coroutine.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

namespace Game
{
namespace
{
using RazezAraruz::Vector3;

// Holds the class's one static field, which Start writes and get_Instance reads.
struct CameraShakeStatics
{
    CameraShake* s_Instance;
};

CameraShakeStatics* Statics()
{
    return scripting::StaticsOf<CameraShake, CameraShakeStatics>();
}

// Returns 0 for an axis whose bit is missing from axes, so that axis stays at home. With axes 5, x
// and z shake and y does not.
float Masked(float value, std::int32_t axes, std::int32_t bit, float strength)
{
    return (axes & bit) != 0 ? value * strength : 0.0f;
}

// Each step measures its offset from m_Home and not from the current position, so offsets never
// add up, even when two shakes write the same target. A duration of 0 or less skips the loop, so
// nothing is divided by it and only the return home runs.
scripting::CoroutineBody ShakeBody(CameraShake* self, float duration, float magnitude, std::int32_t axes)
{
    float elapsed = 0.0f;
    while (elapsed < duration)
    {
        elapsed += RazezAraruz::Time::get_deltaTime();
        // With duration 0.5 and magnitude 2, a first step of 0.1 s gives 2 * (1 - 0.2) = 1.6.
        const float strength = magnitude * (1.0f - elapsed / duration);
        const Vector3 point = RazezAraruz::Random::get_insideUnitSphere();
        const Vector3 offset{Masked(point.x, axes, CameraShake::kAxisX, strength),
                             Masked(point.y, axes, CameraShake::kAxisY, strength),
                             Masked(point.z, axes, CameraShake::kAxisZ, strength)};
        // Tested again on each step because the target may be destroyed while the routine is
        // suspended.
        if (Live(self->m_Target))
            self->m_Target->get_transform()->set_localPosition(self->m_Home + offset);
        co_yield nullptr;
    }
    if (Live(self->m_Target))
        self->m_Target->get_transform()->set_localPosition(self->m_Home);
}
} // namespace

// Gives null before any shaker has started and after the registered one is destroyed, so callers
// must test the result.
CameraShake* CameraShake::get_Instance()
{
    CameraShakeStatics* statics = Statics();
    return statics != nullptr && Live(statics->s_Instance) ? statics->s_Instance : nullptr;
}

// The shaker started last becomes the instance. Home is read once here, so a later move of the
// camera's local position is undone by the next shake.
void CameraShake::Start()
{
    if (CameraShakeStatics* statics = Statics())
        statics->s_Instance = this;
    m_Target = get_transform();
    m_Home = get_transform()->get_localPosition();
}

void CameraShake::Shake(float duration, float magnitude, std::int32_t axes)
{
    StartCoroutine(ShakeRoutine(duration, magnitude, axes));
}

scripting::IEnumerator* CameraShake::ShakeRoutine(float duration, float magnitude, std::int32_t axes)
{
    return scripting::CoroutineEnumerator::Start(ShakeBody(this, duration, magnitude, axes));
}

// The vector is in the camera's own frame; Update rotates it into world space.
Vector3 CameraFacing::AxisVector(std::int32_t axis)
{
    switch (axis)
    {
        case 1:
            return {0.0f, -1.0f, 0.0f};
        case 2:
            return {-1.0f, 0.0f, 0.0f};
        case 3:
            return {1.0f, 0.0f, 0.0f};
        case 4:
            return {0.0f, 0.0f, 1.0f};
        case 5:
            return {0.0f, 0.0f, -1.0f};
        default:
            return {0.0f, 1.0f, 0.0f};
    }
}

void CameraFacing::Start()
{
    if (!Live(m_FaceCamera))
        m_FaceCamera = RazezAraruz::Camera::get_main();
    // The transform is kept from here on, so changing m_FaceCamera later does not by itself change
    // what Update follows.
    m_CameraTransform = Live(m_FaceCamera) ? m_FaceCamera->get_transform() : nullptr;
}

void CameraFacing::Update()
{
    if (!Live(m_CameraTransform))
        return;
    const RazezAraruz::Quaternion rotation = m_CameraTransform->get_rotation();
    RazezAraruz::Transform* transform = get_transform();
    const Vector3 along = m_FaceAway ? Vector3{0.0f, 0.0f, 1.0f} : Vector3{0.0f, 0.0f, -1.0f};
    // LookAt takes a world point, hence the added position. With an unrotated camera, an object at
    // (2, 0, 5) and m_FaceAway off, the point is (2, 0, 4).
    transform->LookAt(transform->get_position() + rotation * along, rotation * AxisVector(m_UpAxis));
}
} // namespace Game

using Game::CameraFacing;
using Game::CameraShake;

namespace Game
{
// The same member list is included in the header to declare, here to define and below to register,
// so a change to it reaches all three.
#define SCRIPTING_MEMBERS_DEFINE CameraShake
#include "Game/Screens/CameraShake.members.inc"
#define SCRIPTING_MEMBERS_DEFINE CameraFacing
#include "Game/Screens/CameraFacing.members.inc"
} // namespace Game

SCRIPTING_CLASS(CameraShake, Game::kGameNamespace, "CameraShake", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/CameraShake.members.inc"
}

SCRIPTING_CLASS(CameraFacing, Game::kGameNamespace, "CameraFacing", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/CameraFacing.members.inc"
}
