// The class record of IVirtualCamera (see IVirtualCamera.h).

#include "Managed/Vevazuraduz/Core/IVirtualCamera.h"

#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Vevazuraduz
{
// Defines and registers the interface record behind camera dispatch, expanding one shared member
// list twice, so that the definitions and the registered rows stay in step when a member is added.
#define SCRIPTING_MEMBERS_DEFINE IVirtualCamera
#include "Managed/Vevazuraduz/Core/IVirtualCamera.members.inc"
} // namespace Vevazuraduz

SCRIPTING_INTERFACE(Vevazuraduz::IVirtualCamera, Vevazuraduz::kVevazuraduzNamespace, "IVirtualCamera",
                    Vevazuraduz::kVevazuraduzFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Core/IVirtualCamera.members.inc"
}
