// Samples.DepthTextureRequest: Camera.depthTextureMode set through the core module's managed members
// only (GetComponent, Camera.depthTextureMode, Debug.Log), as a script would.
#include "Managed/Samples/SampleDepthTextureRequest.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/Samples/Samples.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Samples
{
// Hands `mode` to the camera beside this component each time the component is enabled, or logs a
// line and stops when there is no camera.
void DepthTextureRequest::OnEnable()
{
    RazezAraruz::Camera* camera = get_gameObject()->GetComponent<RazezAraruz::Camera>();
    if (camera == nullptr)
    {
        RazezAraruz::Debug::Log(scripting::StringNew(kDepthTextureRequestNoCameraText));
        return;
    }
    // The value is passed on as it is, without reading what the camera had before, so flags set by
    // another script are not merged in here. The bits combine: a `mode` of 3 asks for depth (1)
    // and depth-normals (2) together.
    camera->set_depthTextureMode(mode);
}
#define SCRIPTING_MEMBERS_DEFINE DepthTextureRequest
#include "Managed/Samples/DepthTextureRequest.members.inc"
} // namespace Samples

SCRIPTING_CLASS(Samples::DepthTextureRequest, Samples::kSamplesNamespace,
                Samples::kDepthTextureRequestClassName, Samples::kSamplesImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/DepthTextureRequest.members.inc"
}
