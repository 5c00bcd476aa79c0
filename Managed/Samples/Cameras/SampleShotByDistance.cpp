// Samples.ShotByDistance: a clear shot's children scored by their distance to a target.
#include "Managed/Samples/Cameras/SampleShotByDistance.h"

#include <cmath>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/Samples/Samples.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Samples
{
namespace RA = RazezAraruz;

// Scales a camera's shot score by how near its output position lies to a target. The pipeline
// callback measures the distance at the final stage and passes it with the stored falloff to a
// free function, which returns a factor from 0 to 1. That function needs no object, so it can be
// called on plain numbers. The one piece of state kept between calls is the flag that limits the
// missing-target error.
float ShotDistanceFactor(float distance, float falloff)
{
    // The negated comparison also catches NaN, which fails every comparison; infinity needs its
    // own test.
    if (!(falloff > kShotMinFalloff) || !std::isfinite(falloff))
        falloff = kShotMinFalloff;
    // A camera or target without a usable position gives no shot.
    if (!std::isfinite(distance))
        return 0.0f;
    if (distance <= 0.0f)
        return 1.0f;
    // With falloff 10, distance 10 gives 0.5 and distance 30 gives 0.25.
    return 1.0f / (1.0f + distance / falloff);
}

void ShotByDistance::Construct()
{
    falloff = kShotDefaultFalloff;
}

void ShotByDistance::PostStageCallback(Vevazuraduz::VirtualCameraBase* camera,
                                       Vevazuraduz::PipelineStage stage, Vevazuraduz::CameraState& state,
                                       float /*deltaTime*/)
{
    if (stage != Vevazuraduz::PipelineStage::Final)
        return;
    if (!RA::Object::op_Implicit(target))
    {
        if (!m_LoggedMissing)
        {
            std::string name = "(none)";
            if (RA::Object::op_Implicit(camera))
                scripting::StringToUtf8(camera->get_name(), name);
            RA::Debug::LogError(
                scripting::StringNew(FormatText(kShotByDistanceNoTargetFormat, name.c_str()).c_str()));
        }
        // Nothing in this callback clears the flag, so a target set and lost again is not reported
        // a second time.
        m_LoggedMissing = true;
        return;
    }
    const float distance = (target->get_position() - state.get_OutputPosition()).get_magnitude();
    // Multiplying keeps what the score already held: 0.75 at distance 10 and falloff 10 becomes
    // 0.375.
    state.ShotScore *= ShotDistanceFactor(distance, falloff);
}

#define SCRIPTING_MEMBERS_DEFINE ShotByDistance
#include "Managed/Samples/Cameras/ShotByDistance.members.inc"
} // namespace Samples

SCRIPTING_CLASS(Samples::ShotByDistance, Samples::kSamplesNamespace, Samples::kShotByDistanceClassName,
                Samples::kSamplesImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/Cameras/ShotByDistance.members.inc"
}
