// RazezAraruz.GUIElement and RazezAraruz.GUILayer over their internal call (see CoreModuleGUILayer.h).

#include "Managed/RazezAraruz.CoreModule/CoreModuleGUILayer.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Runtime/Definitions/GUILayerCalls.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz
{
namespace
{
SCRIPTING_INTERNAL_CALL(g_HitTest_Injected, icall::GUILayer::HitTest_Injected,
                        GUIElement*(GUILayer*, Vector3*));
} // namespace

GUIElement* GUILayer::HitTest(Vector3 screenPosition)
{
    return g_HitTest_Injected(this, &screenPosition);
}
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::GUIElement, "RazezAraruz", "GUIElement", RazezAraruz::kCoreModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract);
}

SCRIPTING_CLASS(RazezAraruz::GUILayer, "RazezAraruz", "GUILayer", RazezAraruz::kCoreModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    SCRIPTING_METHOD(HitTest);
}
