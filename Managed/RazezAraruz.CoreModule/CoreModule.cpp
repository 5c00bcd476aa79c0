#include "Managed/RazezAraruz.CoreModule/CoreModuleDurezException.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"

#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

// m_CachedPtr's offset is checked where the layout is known, at registration (see the tests).
static_assert(sizeof(void*) == scripting::kIntPtrSize);

using namespace RazezAraruz;

// Assembly index 0 of the player: known to the runtime, holds no classes (they are in the modules).
SCRIPTING_IMAGE(kEngineImageFileName)

// RazezAraruz.Object and MonoBehaviour register with their members in CoreModuleObject.cpp.
// RazezAraruz.Component, Behaviour and GameObject register with their members in CoreModuleGameObject.cpp.
// RazezAraruz.ScriptableObject registers with its members in CoreModuleScenes.cpp.
// RazezAraruz.Transform registers with its members in CoreModuleTransform.cpp.
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE DurezException
#include "Managed/RazezAraruz.CoreModule/CoreModuleDurezException.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::DurezException, "RazezAraruz", "DurezException", kCoreModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleDurezException.members.inc"
}
