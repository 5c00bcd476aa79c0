// RazezAraruz.SendMouseEvents and its HitInfo (CoreModuleMouseEvents.h).

#include "Managed/RazezAraruz.CoreModule/CoreModuleMouseEvents.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTimeInput.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/Interop.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

#include <cmath>

namespace RazezAraruz
{
namespace
{
// State that lives between calls of DoSendMouseEvents. Each hit array is indexed by hit kind: 0 is
// the interface layer, 1 the 3D hit, 2 the 2D hit. s_CurrentHit is rebuilt in each call, s_LastHit
// keeps the previous call's result for enter and exit, and s_MouseDownHit keeps the pressed object
// until the button is released.
struct SendMouseEventsStatics
{
    // One-shot: SetMouseMoved sets it, the next DoSendMouseEvents then tests no camera, and clears
    // it at its end.
    bool s_MouseUsed;
    scripting::Array* s_LastHit;      // HitInfo[3]
    scripting::Array* s_MouseDownHit; // HitInfo[3]
    scripting::Array* s_CurrentHit;   // HitInfo[3]
    // Null until AllCameras first runs; ConstructStatics does not create it.
    scripting::Array* s_Cameras;      // Camera[], as many as the engine has
};

SendMouseEventsStatics& Statics()
{
    return *scripting::StaticsOf<SendMouseEvents, SendMouseEventsStatics>();
}

// Has to run before any hit is read, as At indexes these arrays without a null check. New array
// elements are zeroed, so each entry starts as an empty hit.
void ConstructStatics()
{
    SendMouseEventsStatics& statics = Statics();
    scripting::ClassRecord* hitClass = scripting::ManagedClassOf<HitInfo>::Get();
    statics.s_LastHit = scripting::ArrayNew(hitClass, SendMouseEvents::kHitKinds, nullptr);
    statics.s_MouseDownHit = scripting::ArrayNew(hitClass, SendMouseEvents::kHitKinds, nullptr);
    statics.s_CurrentHit = scripting::ArrayNew(hitClass, SendMouseEvents::kHitKinds, nullptr);
}

// Gives a reference into the array's storage, so assigning to it changes the stored hit. The kind
// is not checked here: callers use ValidKind or a loop bounded by kHitKinds.
HitInfo& At(scripting::Array* hits, std::int32_t kind)
{
    return *static_cast<HitInfo*>(scripting::ArrayElementAddress(hits, static_cast<std::size_t>(kind)));
}

bool ValidKind(std::int32_t kind)
{
    return kind >= 0 && kind < SendMouseEvents::kHitKinds;
}

// HitInfo::SendMessage raises on a null target, so callers test the hit with op_Implicit first.
void Send(HitInfo& hit, const char* message)
{
    hit.SendMessage(scripting::StringNew(message));
}

// Clear flags that paint the whole view: a camera that clears to the skybox or to a solid colour
// hides what cameras before it saw.
constexpr std::int32_t kClearSkybox = 1;
constexpr std::int32_t kClearSolidColor = 2;

// The cameras the engine has, in s_Cameras (a new array when the count changed).
scripting::Array* AllCameras(SendMouseEventsStatics& statics)
{
    // A negative count is treated as 0, which gives an empty array instead of a huge length after
    // the cast to size_t.
    const std::int32_t count = Camera::get_allCamerasCount();
    if (statics.s_Cameras == nullptr ||
        scripting::ArrayLength(statics.s_Cameras) != static_cast<std::size_t>(count < 0 ? 0 : count))
        statics.s_Cameras = scripting::ArrayNew(Camera::ManagedClass(), count < 0 ? 0 : count, nullptr);
    // Refilled even when the array is reused, because the cameras can change while their number
    // stays the same.
    Camera::GetAllCameras(statics.s_Cameras);
    return statics.s_Cameras;
}

// Where the mouse is for the camera: the position on the camera's display when the displays tell
// one, else the mouse position when it lies in the camera's pixel rectangle. False when the camera
// does not see the mouse.
bool EventPosition(Camera& camera, Vector3 mouse, Vector3& position)
{
    const std::int32_t display = camera.get_targetDisplay();
    const Vector3 relative = Display::RelativeMouseAt(mouse);
    if (relative.x != 0.0f || relative.y != 0.0f || relative.z != 0.0f)
    {
        // The z component carries the index of the display the mouse is on: a z of 1 matches a
        // camera whose target display is 1 and rejects the others.
        if (display != static_cast<std::int32_t>(relative.z))
            return false;
        // The screen's size is the fallback for display 0, for an index beyond the list and for a
        // null entry; further displays replace it by their own system size.
        float width = static_cast<float>(Screen::get_width());
        float height = static_cast<float>(Screen::get_height());
        scripting::Array* displays = Display::get_displays();
        if (display >= 1 && static_cast<std::size_t>(display) < scripting::ArrayLength(displays))
            if (auto* shown = static_cast<Display*>(
                    scripting::ArrayGetReference(displays, static_cast<std::size_t>(display))))
            {
                width = static_cast<float>(shown->get_systemWidth());
                height = static_cast<float>(shown->get_systemHeight());
            }
        const float across = relative.x / width;
        const float up = relative.y / height;
        // Written as a negated range test so that NaN, as from 0 / 0, also counts as outside. On a
        // width of 1920, x = 960 gives 0.5 and passes, while x = 2000 gives about 1.04 and is
        // rejected.
        if (!(across >= 0.0f && across <= 1.0f && up >= 0.0f && up <= 1.0f))
            return false;
        position = relative;
        return true;
    }
    // The rectangle is half-open: with m_XMin 0 and m_Width 800, x = 799 is inside and x = 800 is
    // not, so two cameras side by side do not both claim the shared edge.
    const Rect pixels = camera.get_pixelRect();
    if (!(mouse.x >= pixels.m_XMin && mouse.x < pixels.m_XMin + pixels.m_Width && mouse.y >= pixels.m_YMin &&
          mouse.y < pixels.m_YMin + pixels.m_Height))
        return false;
    position = mouse;
    return true;
}

// The 3D and 2D hits of the camera's ray through the position, into the current hits; a camera
// that paints its whole view empties a hit it does not find. The interface-layer hit (entry 0)
// needs a GUI layer on the camera, which this engine has none of, so it keeps its value.
void HitTest(SendMouseEventsStatics& statics, Camera& camera, Vector3 position)
{
    // Returns before the hits are touched, so a camera with an empty event mask does not clear
    // earlier hits, even if it paints the whole view.
    const std::int32_t eventMask = camera.get_eventMask();
    if (eventMask == 0)
        return;
    const Ray ray = camera.ScreenPointToRay(position);
    const float z = ray.m_Direction.z;
    // Stretches the near-to-far range by the slant of the ray: near 0.3, far 1000 and z 0.5 give
    // 999.7 / 0.5 = 1999.4. The absolute value covers rays with negative z, and a z of about 0
    // would divide by zero, so the distance is then infinite.
    const float distance = Mathf::Approximately(0.0f, z)
                               ? Mathf::Infinity
                               : std::fabs((camera.get_farClipPlane() - camera.get_nearClipPlane()) / z);
    // A layer must be in both masks to be hit: culling mask 0b0111 and event mask 0b0101 leave
    // 0b0101.
    const std::int32_t layers = camera.get_cullingMask() & eventMask;
    const std::int32_t clearFlags = camera.get_clearFlags();
    const bool paintsView = clearFlags == kClearSkybox || clearFlags == kClearSolidColor;
    // The order matters: index i is stored as hit kind i + 1, so the 3D result must come first.
    GameObject* hits[2] = {camera.RaycastTry(ray, distance, layers),
                           camera.RaycastTry2D(ray, distance, layers)};
    for (std::int32_t i = 0; i < 2; ++i)
    {
        // A find replaces the earlier camera's hit. A miss keeps that hit unless this camera
        // paints its whole view, because the earlier object is then no longer visible.
        if (hits[i] != nullptr)
            At(statics.s_CurrentHit, i + 1) = HitInfo{hits[i], &camera};
        else if (paintsView)
            At(statics.s_CurrentHit, i + 1) = HitInfo{};
    }
}
} // namespace

void SendMouseEvents::StaticConstructor()
{
    ConstructStatics();
}

#define SCRIPTING_MEMBERS_DEFINE SendMouseEvents
#include "Managed/RazezAraruz.CoreModule/CoreModuleSendMouseEvents.members.inc"

bool HitInfo::op_Implicit(HitInfo hit)
{
    // Both objects must be alive, so a stored hit turns false by itself once its target or camera
    // is destroyed.
    return Object::IsAlive(hit.target) && Object::IsAlive(hit.camera);
}

bool HitInfo::Compare(HitInfo a, HitInfo b)
{
    // The camera counts too: the same object seen through another camera is a different hit, and
    // SendEvents then sends exit and enter.
    return Object::CompareBaseObjects(a.target, b.target) && Object::CompareBaseObjects(a.camera, b.camera);
}

void HitInfo::ConvertToNative(const HitInfo&, void*)
{
    // Raises on every call, because the struct holds object references that have no native form.
    scripting::RaiseReferenceFieldNotMarshalable("target", "HitInfo");
}

void HitInfo::SendMessage(scripting::String* name)
{
    if (target == nullptr)
        scripting::RaiseNullReference();
    // DontRequireReceiver, since most objects under the mouse need not handle these messages.
    target->SendMessage(name, nullptr, SendMessageOptions::DontRequireReceiver);
}

// Works in two independent steps for one hit kind: first the button state against the pressed hit,
// then hovering against the last hit. An object can therefore get a button message and a hover
// message in the same call. An invalid kind is ignored.
void SendMouseEvents::SendEvents(std::int32_t kind, HitInfo hit)
{
    if (!ValidKind(kind))
        return;
    SendMouseEventsStatics& statics = Statics();
    HitInfo& pressed = At(statics.s_MouseDownHit, kind);
    HitInfo& last = At(statics.s_LastHit, kind);
    // Button 0 alone is looked at. The three branches are the call in which it goes down, not
    // held, and still held, where the drag goes to the pressed object even if the mouse has left
    // it.
    if (Input::GetMouseButtonDown(0))
    {
        if (HitInfo::op_Implicit(hit))
        {
            pressed = hit;
            Send(pressed, kMouseDownMessage);
        }
    }
    else if (!Input::GetMouseButton(0))
    {
        if (HitInfo::op_Implicit(pressed))
        {
            // Click needs the release over the pressed object through the same camera, and is sent
            // before up. Up is sent wherever the mouse is; clearing the pressed hit afterwards
            // keeps it from being sent again.
            if (HitInfo::Compare(hit, pressed))
                Send(pressed, kMouseClickMessage);
            Send(pressed, kMouseUpMessage);
            pressed = HitInfo{};
        }
    }
    else if (HitInfo::op_Implicit(pressed))
        Send(pressed, kMouseDragMessage);

    // Moving from A to B sends exit to A, then enter and over to B; while the mouse stays on B,
    // later calls send it over alone.
    if (HitInfo::Compare(hit, last))
    {
        if (HitInfo::op_Implicit(hit))
            Send(hit, kMouseOverMessage);
    }
    else
    {
        if (HitInfo::op_Implicit(last))
            Send(last, kMouseExitMessage);
        if (HitInfo::op_Implicit(hit))
        {
            Send(hit, kMouseEnterMessage);
            Send(hit, kMouseOverMessage);
        }
    }
    // Must come last, as the comparison and the exit message above need the previous hit. An empty
    // hit is stored too, so exit is sent once.
    last = hit;
}

void SendMouseEvents::DoSendMouseEvents(std::int32_t skipRTCameras)
{
    SendMouseEventsStatics& statics = Statics();
    const Vector3 mouse = Input::get_mousePosition();
    scripting::Array* cameras = AllCameras(statics);
    // Emptied first, so a kind that no camera finds, or a call with s_MouseUsed set, reaches
    // SendEvents as an empty hit.
    for (std::int32_t kind = 0; kind < kHitKinds; ++kind)
        At(statics.s_CurrentHit, kind) = HitInfo{};
    // Later cameras override what earlier ones found.
    for (std::size_t i = 0; !statics.s_MouseUsed && i < scripting::ArrayLength(cameras); ++i)
    {
        auto* camera = static_cast<Camera*>(scripting::ArrayGetReference(cameras, i));
        // The alive test comes first because the target texture is read through the camera. A
        // nonzero skipRTCameras leaves out cameras that render into a texture.
        if (!RazezAraruz::Object::IsAlive(camera) ||
            (skipRTCameras != 0 && camera->get_targetTexture() != nullptr))
            continue;
        Vector3 position{};
        if (EventPosition(*camera, mouse, position))
            HitTest(statics, *camera, position);
    }
    // Runs for empty hits as well: exit, up and drag depend on the stored hits, not on something
    // being under the mouse now.
    for (std::int32_t kind = 0; kind < kHitKinds; ++kind)
        SendEvents(kind, At(statics.s_CurrentHit, kind));
    statics.s_MouseUsed = false;
}

void SendMouseEvents::SetMouseMoved()
{
    Statics().s_MouseUsed = true;
}

HitInfo SendMouseEvents::GetLastHit(std::int32_t kind)
{
    // Returns a copy, so callers cannot alter the stored state; an out-of-range kind gives an
    // empty hit instead of an exception.
    return ValidKind(kind) ? At(Statics().s_LastHit, kind) : HitInfo{};
}

HitInfo SendMouseEvents::GetMouseDownHit(std::int32_t kind)
{
    return ValidKind(kind) ? At(Statics().s_MouseDownHit, kind) : HitInfo{};
}

bool SendMouseEvents::GetMouseUsed()
{
    return Statics().s_MouseUsed;
}
} // namespace RazezAraruz

using namespace RazezAraruz;

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE HitInfo
#include "Managed/RazezAraruz.CoreModule/CoreModuleHitInfo.members.inc"
} // namespace RazezAraruz

SCRIPTING_VALUE_TYPE(RazezAraruz::HitInfo, "RazezAraruz", "HitInfo", RazezAraruz::kCoreModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleHitInfo.members.inc"
}

// SendMouseEventsStatics sits in this file's unnamed namespace, so a registration that names it
// has to stay in this file.
SCRIPTING_CLASS(RazezAraruz::SendMouseEvents, "RazezAraruz", "SendMouseEvents",
                RazezAraruz::kCoreModuleFileName)
{
    using RazezAraruz::SendMouseEventsStatics;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleSendMouseEvents.members.inc"
}
