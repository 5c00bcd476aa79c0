// Samples.Slider: Transform.position moved by Time.deltaTime, through the core module's managed
// members only, as a script would.
#include "Managed/Samples/SampleSlider.h"

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/Samples/Samples.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Samples
{
// Moves the transform each frame by velocity times the frame's delta time, keeping no state of its
// own between updates. With a velocity of (2, 0, 0) and a delta of 0.5, x goes from 1 to 2; a
// delta of zero leaves it in place.
void Slider::Update()
{
    const float step = RazezAraruz::Time::get_deltaTime();
    RazezAraruz::Transform* transform = get_transform();
    RazezAraruz::Vector3 position = transform->get_position();
    position.x += velocity.x * step;
    position.y += velocity.y * step;
    position.z += velocity.z * step;
    // position is a local copy, so the sums above have no effect until it is written back.
    transform->set_position(position);
}
#define SCRIPTING_MEMBERS_DEFINE Slider
#include "Managed/Samples/Slider.members.inc"
} // namespace Samples

SCRIPTING_CLASS(Samples::Slider, Samples::kSamplesNamespace, Samples::kSliderClassName,
                Samples::kSamplesImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/Slider.members.inc"
}
