// Internal calls of RazezAraruz.TextAsset: the asset's bytes as a managed string (read as UTF-8; a
// byte sequence that is not UTF-8 becomes replacement characters, never an error) and as a managed
// byte array. A receiver without a live text asset raises NullReferenceException.

#include "Runtime/Definitions/TextAssetCalls.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/TextAsset.h"

namespace
{
ScriptingStringPtr TextAsset_get_text(ScriptingObjectPtr self)
{
    const TextAsset& asset = EngineObjectReceiverOfClassOrThrow<TextAsset>(self);
    const core::string& script = asset.GetScript();
    return NewManagedStringWithLength(script.data(), script.size());
}

ScriptingArrayPtr TextAsset_get_bytes(ScriptingObjectPtr self)
{
    return TextAssetGetBytes(EngineObjectReceiverOfClassOrThrow<TextAsset>(self));
}
} // namespace

ICALL_LIST(TextAssetIcalls, ICALL_ENTRY_FOR(icall::TextAsset::get_text, TextAsset_get_text),
           ICALL_ENTRY_FOR(icall::TextAsset::get_bytes, TextAsset_get_bytes));
