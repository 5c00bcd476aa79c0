// The child camera of the manager-camera tests (see ManagerTestFixture.h).

#include "Managed/Vevazuraduz/Managers/Tests/ManagerTestFixture.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace enginetests
{
using RazezAraruz::Transform;
using Vevazuraduz::CameraState;
using Vevazuraduz::IVirtualCamera;
using Vevazuraduz::Vector3;

// Acts as a child camera whose state is whatever a test writes into m_TestState; ComputeState
// leaves that state alone. Computes and transitions are counted and the last delta time is kept,
// so a test can tell whether and how a manager updated it.
CameraState ChildTestCamera::get_State()
{
    return m_TestState;
}
Transform* ChildTestCamera::get_LookAt()
{
    // The stored target goes through the inherited lookup, so the getter may answer something
    // other than what the setter stored.
    return InheritedLookAt(m_TestLookAt);
}
void ChildTestCamera::set_LookAt(Transform* value)
{
    m_TestLookAt = value;
}
Transform* ChildTestCamera::get_Follow()
{
    return InheritedFollow(m_TestFollow);
}
void ChildTestCamera::set_Follow(Transform* value)
{
    m_TestFollow = value;
}
void ChildTestCamera::ComputeState(Vector3, float deltaTime)
{
    ++m_Computes;
    m_LastDeltaTime = deltaTime;
}
void ChildTestCamera::OnTransitionIn(IVirtualCamera* from, Vector3 worldUp, float deltaTime)
{
    ++m_Transitions;
    OnTransitionInBody(from, worldUp, deltaTime);
}

// The member list is included twice: here to define the members, and below, inside the class
// registration, to register them.
#define SCRIPTING_MEMBERS_DEFINE ChildTestCamera
#include "Managed/Vevazuraduz/Managers/Tests/ChildTestCamera.members.inc"
} // namespace enginetests

SCRIPTING_CLASS(enginetests::ChildTestCamera, "ExportFixture", "ChildTestCamera",
                enginetests::kExportTestAssembly)
{
    using namespace enginetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Managers/Tests/ChildTestCamera.members.inc"
}
