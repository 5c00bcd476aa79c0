// Internal calls of RazezAraruz.TextAsset: the asset's bytes as text (read as UTF-8) and as a byte
// array. The receiver is checked first (engine-object form).

#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/TextAsset.h"

namespace
{
ScriptingStringPtr TextAsset_get_text(ScriptingObjectPtr self)
{
    const core::string& script = EngineObjectReceiverOfClassOrThrow<TextAsset>(self).GetScript();
    return NewManagedStringWithLength(script.data(), script.size());
}

ScriptingArrayPtr TextAsset_get_bytes(ScriptingObjectPtr self)
{
    return TextAssetGetBytes(EngineObjectReceiverOfClassOrThrow<TextAsset>(self));
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES TextAsset
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextAsset.members.inc"
