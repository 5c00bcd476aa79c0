// Internal calls of RazezAraruz.GUILayer: the element under a screen position. The receiver is checked
// first (engine-object form); the position's z is not used.

#include "Runtime/Camera/Component/GUILayer.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Math/Vector3.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace
{
ScriptingObjectPtr GUILayer_HitTest_Injected(ScriptingObjectPtr self, Vector3f* screenPosition)
{
    GUILayer& layer = *EngineObjectReceiverOrThrow<GUILayer>(self);
    return ManagedObjectForNative(layer.HitTest(Vector2f(screenPosition->x, screenPosition->y)));
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES GUILayer
#include "Managed/RazezAraruz.CoreModule/CoreModuleGUILayer.members.inc"
