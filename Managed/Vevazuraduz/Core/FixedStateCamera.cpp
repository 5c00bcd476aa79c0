// FixedStateCamera (see FixedStateCamera.h).

#include "Managed/Vevazuraduz/Core/FixedStateCamera.h"

#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Vevazuraduz
{
// Keeps a camera state and a name exactly as given until a setter replaces them, and answers the
// camera interface from its own fields. New allocates the managed object and runs Construct on it;
// from then on the getters return what was stored last. Updates and transitions leave the state
// alone, so a blend that uses this camera as an endpoint reads the same pose on every frame.
FixedStateCamera* FixedStateCamera::New(CameraState state, scripting::String* name)
{
    auto* camera = static_cast<FixedStateCamera*>(scripting::ObjectNew(ManagedClass()));
    // Checked before Construct, which would otherwise write its fields through a null pointer.
    if (camera == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    camera->Construct(state, name);
    return camera;
}

// Sets the state and the name alone; priority and both targets keep the values the new object came
// with.
void FixedStateCamera::Construct(CameraState state, scripting::String* name)
{
    m_State = state;
    m_Name = name;
}
void FixedStateCamera::SetState(CameraState state)
{
    m_State = state;
}
void FixedStateCamera::set_Name(scripting::String* name)
{
    m_Name = name;
}
void FixedStateCamera::set_State(CameraState state)
{
    m_State = state;
}
scripting::String* FixedStateCamera::get_Name()
{
    return m_Name;
}
scripting::String* FixedStateCamera::get_Description()
{
    return scripting::StringNew("");
}
std::int32_t FixedStateCamera::get_Priority()
{
    return m_Priority;
}
void FixedStateCamera::set_Priority(std::int32_t value)
{
    m_Priority = value;
}
RazezAraruz::Transform* FixedStateCamera::get_LookAt()
{
    return m_LookAt;
}
void FixedStateCamera::set_LookAt(RazezAraruz::Transform* value)
{
    m_LookAt = value;
}
RazezAraruz::Transform* FixedStateCamera::get_Follow()
{
    return m_Follow;
}
void FixedStateCamera::set_Follow(RazezAraruz::Transform* value)
{
    m_Follow = value;
}
CameraState FixedStateCamera::get_State()
{
    return m_State;
}
// There is no engine object behind this camera, so callers must be ready for null.
RazezAraruz::GameObject* FixedStateCamera::get_CameraObject()
{
    return nullptr;
}
// True whatever the state holds, so IsValidCamera accepts any non-null instance.
bool FixedStateCamera::get_IsValid()
{
    return true;
}
IVirtualCamera* FixedStateCamera::get_ParentCamera()
{
    return nullptr;
}
bool FixedStateCamera::IsChildLive(IVirtualCamera*)
{
    return false;
}
void FixedStateCamera::UpdateState(Vector3, float) {}
void FixedStateCamera::ComputeState(Vector3, float) {}
void FixedStateCamera::OnTransitionIn(IVirtualCamera*, Vector3, float) {}
void FixedStateCamera::OnTargetWarped(RazezAraruz::Transform*, Vector3) {}

#define SCRIPTING_MEMBERS_DEFINE FixedStateCamera
#include "Managed/Vevazuraduz/Core/FixedStateCamera.members.inc"
} // namespace Vevazuraduz

SCRIPTING_CLASS(Vevazuraduz::FixedStateCamera, Vevazuraduz::kVevazuraduzNamespace, "FixedStateCamera",
                Vevazuraduz::kVevazuraduzFileName)
{
    using Vevazuraduz::FixedStateCamera;
    // Needed because AsCamera merely reinterprets the pointer: calls through IVirtualCamera depend
    // on the class having this interface's table.
    builder.Implements<Vevazuraduz::IVirtualCamera>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Core/FixedStateCamera.members.inc"
}
