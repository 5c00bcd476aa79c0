// RazezAraruz.Camera over its internal calls (see CoreModuleCamera.h).

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

namespace RazezAraruz
{
namespace
{
// Camera members settle their arguments here and then hand over to internal-call slots, whose
// names start with s_. Shorter overloads forward to longer ones and fill in the missing eye or
// face mask on the way. The command-buffer members run their checks before the slot, so a call
// that raises never reaches the engine. The three render callbacks live in the managed class's
// static storage, which the getters, setters and Fire functions reach through Statics().
constexpr const char* kCameraEventName = "CameraEvent";
scripting::ClassRecord* CameraEventClass()
{
    return scripting::ManagedClassOf<Rendering::CameraEvent>::Get();
}

// Laid over Camera's static storage by Statics(), so the order and size of these pointers must
// agree with the static fields registered for the class.
struct CameraStatics
{
    CameraCallback* onPreCull;
    CameraCallback* onPreRender;
    CameraCallback* onPostRender;
};

CameraStatics* Statics()
{
    return scripting::StaticsOf<Camera, CameraStatics>();
}

// The caller reads the field once and passes the pointer in, so the null test and the call see the
// same delegate even if a listener replaces the field meanwhile. Null means nobody listens and
// nothing happens.
void Fire(CameraCallback* callback, Camera* camera)
{
    if (callback != nullptr)
        callback->Invoke(camera);
}
} // namespace

void CameraCallback::Invoke(Camera* camera)
{
    // The delegate takes its arguments as an array of pointers; an object reference is its own
    // entry, and the count passed with it must match the array.
    void* arguments[] = {camera};
    scripting::DelegateInvoke(this, arguments, 1, nullptr);
}

std::int32_t Camera::get_allCamerasCount()
{
    return s_GetAllCamerasCount();
}
std::int32_t Camera::GetAllCameras(scripting::Array* cameras)
{
    if (cameras == nullptr)
        scripting::RaiseNullReference();
    // The cast makes this a signed 64-bit comparison. With 3 cameras an array of 2 raises (2 < 3),
    // while arrays of 3 or 5 pass, so a longer array is accepted.
    if (static_cast<std::int64_t>(scripting::ArrayLength(cameras)) < get_allCamerasCount())
        scripting::Raise(scripting::ExceptionNewArgument(
            "Passed in array to fill with cameras is to small to fit the number of cameras", "cameras"));
    return s_GetAllCamerasImpl(scripting::AsArrayOf<Camera>(cameras));
}

void Camera::AddCommandBuffer(Rendering::CameraEvent evt, Rendering::CommandBuffer* buffer)
{
    const auto value = static_cast<std::int32_t>(evt);
    // Raises for an undefined event or a null buffer, so the slot below gets a defined event and a
    // real buffer.
    Rendering::CheckCommandBufferArguments(CameraEventClass(), kCameraEventName, value, buffer);
    s_AddCommandBufferImpl(this, evt, buffer);
}
void Camera::RemoveCommandBuffer(Rendering::CameraEvent evt, Rendering::CommandBuffer* buffer)
{
    const auto value = static_cast<std::int32_t>(evt);
    Rendering::CheckCommandBufferArguments(CameraEventClass(), kCameraEventName, value, buffer);
    s_RemoveCommandBufferImpl(this, evt, buffer);
}
void Camera::RemoveCommandBuffers(Rendering::CameraEvent evt)
{
    // No buffer is involved here, so the event alone is checked.
    Rendering::CheckCommandBufferEvent(CameraEventClass(), kCameraEventName, static_cast<std::int32_t>(evt));
    s_RemoveCommandBuffers(this, evt);
}
scripting::Array* Camera::GetCommandBuffers(Rendering::CameraEvent evt)
{
    Rendering::CheckCommandBufferEvent(CameraEventClass(), kCameraEventName, static_cast<std::int32_t>(evt));
    return s_GetCommandBuffers(this, evt);
}

Vector3 Camera::WorldToScreenPoint(Vector3 position)
{
    return WorldToScreenPoint(position, kMonoEye);
}
Ray Camera::ScreenPointToRay(Vector3 position, std::int32_t eye)
{
    // The z component is dropped: (100, 50, 7) becomes (100, 50). The Vector2 type then selects
    // the other two-argument overload; passing the Vector3 on would call this method again.
    Vector2 point{};
    point.x = position.x;
    point.y = position.y;
    return ScreenPointToRay(point, eye);
}
Ray Camera::ScreenPointToRay(Vector3 position)
{
    return ScreenPointToRay(position, kMonoEye);
}

bool Camera::RenderToCubemap(Cubemap* cubemap)
{
    // 63 is binary 111111, one bit for each of the six faces. A Cubemap target has no eye
    // parameter and uses a different slot from the RenderTexture overloads.
    return s_RenderToCubemapImpl(this, cubemap, kAllCubemapFaces);
}
bool Camera::RenderToCubemap(Cubemap* cubemap, std::int32_t faceMask)
{
    return s_RenderToCubemapImpl(this, cubemap, faceMask);
}
bool Camera::RenderToCubemap(RenderTexture* cubemap)
{
    // The RenderTexture overloads form a chain: this one adds the face mask, the next adds the
    // mono eye, and the last makes the call.
    return RenderToCubemap(cubemap, kAllCubemapFaces);
}
bool Camera::RenderToCubemap(RenderTexture* cubemap, std::int32_t faceMask)
{
    return RenderToCubemap(cubemap, faceMask, kMonoEye);
}
bool Camera::RenderToCubemap(RenderTexture* cubemap, std::int32_t faceMask, std::int32_t eye)
{
    return s_RenderToCubemapEyeImpl(this, cubemap, faceMask, static_cast<Enums::MonoOrStereoscopicEye>(eye));
}

void Camera::FireOnPreCull(Camera* camera)
{
    // The field is read at each firing, so a callback set between two cameras takes effect from
    // the next one.
    Fire(Statics()->onPreCull, camera);
}
void Camera::FireOnPreRender(Camera* camera)
{
    Fire(Statics()->onPreRender, camera);
}
void Camera::FireOnPostRender(Camera* camera)
{
    Fire(Statics()->onPostRender, camera);
}
CameraCallback* Camera::GetOnPreCull()
{
    return Statics()->onPreCull;
}
CameraCallback* Camera::GetOnPreRender()
{
    return Statics()->onPreRender;
}
CameraCallback* Camera::GetOnPostRender()
{
    return Statics()->onPostRender;
}
void Camera::SetOnPreCull(CameraCallback* value)
{
    // Replaces the whole delegate instead of adding to it; a caller that wants to keep existing
    // listeners must combine them first. Null removes them.
    Statics()->onPreCull = value;
}
void Camera::SetOnPreRender(CameraCallback* value)
{
    Statics()->onPreRender = value;
}
void Camera::SetOnPostRender(CameraCallback* value)
{
    Statics()->onPostRender = value;
}

// The same member table is expanded under DECLARE in the header, DEFINE here and REGISTER in the
// class body below, so a changed row reaches all three.
#define SCRIPTING_MEMBERS_DEFINE Camera
#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.members.inc"
#define SCRIPTING_MEMBERS_DEFINE CameraCallback
#include "Managed/RazezAraruz.CoreModule/CoreModuleCameraCallback.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::Camera, "RazezAraruz", "Camera", RazezAraruz::kCoreModuleFileName)
{
    using namespace RazezAraruz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.members.inc"
}

SCRIPTING_NESTED_CLASS(RazezAraruz::CameraCallback, RazezAraruz::Camera, "CameraCallback")
{
    builder.Flags(scripting::kTypeNestedPublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleCameraCallback.members.inc"
}
