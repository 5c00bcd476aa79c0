// RazezAraruz.RenderSettings over its internal calls (see CoreModuleRenderSettings.h).

#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderSettings.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz
{
// Defines the RenderSettings members and registers the class, both from one member table, so a
// member changed there changes in both places.
#define SCRIPTING_MEMBERS_DEFINE RenderSettings
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderSettings.members.inc"
} // namespace RazezAraruz

// The table is included a second time here with the register macro set, which makes its entries
// describe members instead of defining them.
SCRIPTING_CLASS(RazezAraruz::RenderSettings, "RazezAraruz", "RenderSettings",
                RazezAraruz::kCoreModuleFileName)
{
    using namespace RazezAraruz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderSettings.members.inc"
}
