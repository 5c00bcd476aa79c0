// Internal calls of the project-wide settings scripts read: RazezAraruz.QualitySettings.activeColorSpace
// (the player settings' colour space, -1 without player settings) and
// RazezAraruz.Rendering.GraphicsSettings' render pipeline asset (the stored reference resolved,
// loading on demand; null when none, when it does not resolve or when it is not a script object) and built-in
// shader modes (the mode of the setting of that kind; a kind outside 1-7 reads the first setting's). All
// static.
//
// Without graphics settings (a program that loaded no global managers) there is no pipeline asset and
// every built-in shader is the engine's own, the mode a fresh manager holds.

#include <cstdint>

#include "Runtime/BaseClasses/PPtrDereference.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace
{
int32_t QualitySettings_get_activeColorSpace()
{
    return PlayerSettingsGetColorSpace();
}

ScriptingObjectPtr GraphicsSettings_get_INTERNAL_renderPipelineAsset()
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return nullptr;
    const int32_t instanceID = settings->GetCustomRenderPipeline().GetInstanceID();
    Object* object = PPtrDereference(&instanceID);
    // The reference is to a script object; one to an object of another class reads as none.
    const RuntimeTypeRecord* scriptType = MonoBehaviourClassKey::GetClassRuntimeType();
    if (object == nullptr || scriptType == nullptr || !object->IsDerivedFrom(scriptType))
        return nullptr;
    return ManagedObjectForNative(object);
}

int32_t GraphicsSettings_GetShaderMode(int32_t kind)
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    return settings != nullptr ? settings->GetBuiltinShaderMode(static_cast<BuiltinShaderType>(kind))
                               : kBuiltinShaderModeBuiltin;
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleQualitySettings
#include "Managed/RazezAraruz.CoreModule/CoreModuleQualitySettings.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleGraphicsSettings
#include "Managed/RazezAraruz.CoreModule/CoreModuleGraphicsSettings.members.inc"
