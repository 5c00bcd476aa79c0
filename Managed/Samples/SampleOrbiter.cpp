// Samples.Orbiter: Transform.position set on its circle from Time.time, through the core module's
// managed members only, as a script would.
#include "Managed/Samples/SampleOrbiter.h"

#include <cmath>
#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/Samples/Samples.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Samples
{
RazezAraruz::Vector3 OrbiterPosition(const RazezAraruz::Vector3& center, float radius, float period,
                                     float time)
{
    // The angle from the time within the current turn, so a long run keeps its precision.
    const double turn = period > 0.0f ? std::fmod(double(time), double(period)) / double(period) : 0.0;
    const double angle = turn * 6.283185307179586;
    RazezAraruz::Vector3 position = center;
    position.x = float(double(center.x) + double(radius) * std::cos(angle));
    position.y = float(double(center.y) + double(radius) * std::sin(angle));
    return position;
}

void Orbiter::Start()
{
    m_Center = get_transform()->get_position();
}

void Orbiter::Update()
{
    get_transform()->set_position(OrbiterPosition(m_Center, radius, period, RazezAraruz::Time::get_time()));
}
#define SCRIPTING_MEMBERS_DEFINE Orbiter
#include "Managed/Samples/Orbiter.members.inc"
} // namespace Samples

SCRIPTING_CLASS(Samples::Orbiter, Samples::kSamplesNamespace, Samples::kOrbiterClassName,
                Samples::kSamplesImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/Orbiter.members.inc"
}
