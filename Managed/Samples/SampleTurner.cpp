// Samples.Turner: Transform.Rotate about the world's up axis by Time.deltaTime, through the core
// module's managed members only, as a script would.
#include "Managed/Samples/SampleTurner.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/Samples/Samples.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Samples
{
void Turner::Update()
{
    const float step = RazezAraruz::Time::get_deltaTime();
    // Space 0 is the world.
    get_transform()->Rotate(RazezAraruz::Vector3{0.0f, 1.0f, 0.0f}, degreesPerSecond * step,
                            static_cast<RazezAraruz::Space>(0));
}
#define SCRIPTING_MEMBERS_DEFINE Turner
#include "Managed/Samples/Turner.members.inc"
} // namespace Samples

SCRIPTING_CLASS(Samples::Turner, Samples::kSamplesNamespace, Samples::kTurnerClassName, Samples::kSamplesImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/Turner.members.inc"
}
