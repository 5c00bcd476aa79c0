// RazezAraruz.GUIElement and RazezAraruz.GUILayer over their internal call (see CoreModuleGUILayer.h).

#include "Managed/RazezAraruz.CoreModule/CoreModuleGUILayer.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"

namespace RazezAraruz
{
// Binds two Behaviour-derived classes to the scripting runtime. GUILayer's member list is expanded
// here for its definitions and again in its registration block, so both follow from one list;
// GUIElement registers its flags and no members.
#define SCRIPTING_MEMBERS_DEFINE GUILayer
#include "Managed/RazezAraruz.CoreModule/CoreModuleGUILayer.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::GUIElement, "RazezAraruz", "GUIElement", RazezAraruz::kCoreModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract);
}

SCRIPTING_CLASS(RazezAraruz::GUILayer, "RazezAraruz", "GUILayer", RazezAraruz::kCoreModuleFileName)
{
    // Sealed, so no script class can derive from it.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    using namespace RazezAraruz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleGUILayer.members.inc"
}
