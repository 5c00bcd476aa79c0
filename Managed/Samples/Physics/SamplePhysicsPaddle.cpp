// Samples.PhysicsPaddle: a kinematic paddle swept through its transform.
#include "Managed/Samples/Physics/SamplePhysicsPaddle.h"

#include <cmath>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/Samples/Samples.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Samples
{
// The position is worked out from the step count and the stored start each time, not added to the
// last position, so rounding errors do not build up over many sweeps.
void PhysicsPaddle::FixedUpdate()
{
    RazezAraruz::Transform* transform = get_transform();
    if (!m_Started)
    {
        // Taken on the first fixed step. Later steps write x and y from it as well, so a move made
        // elsewhere is overwritten.
        m_Start = transform->get_position();
        m_Started = true;
    }
    ++m_Steps;
    const float reach = travel > 0.0f ? travel : kPaddleDefaultTravel;
    const std::int32_t steps = period > 0 ? period : kPaddleDefaultPeriod;
    constexpr double kTwoPi = 6.283185307179586;
    // The remainder keeps the angle within one turn. With travel 1.5 and period 100, step 25 gives
    // offset 0.75, step 50 gives 1.5 and step 100 gives 0.
    const double phase = kTwoPi * double(m_Steps % steps) / double(steps);
    const float offset = float(double(reach) * (1.0 - std::cos(phase)) * 0.5);
    transform->set_position(RazezAraruz::Vector3{m_Start.x, m_Start.y, m_Start.z - offset});
}

#define SCRIPTING_MEMBERS_DEFINE PhysicsPaddle
#include "Managed/Samples/Physics/PhysicsPaddle.members.inc"
} // namespace Samples

SCRIPTING_CLASS(Samples::PhysicsPaddle, Samples::kSamplesNamespace, Samples::kPhysicsPaddleClassName,
                Samples::kSamplesImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/Physics/PhysicsPaddle.members.inc"
}
