/*
 * Holds a TextAsset's bytes, serialises them and copies them into a managed array. The length
 * travels with the bytes from SetScript through Transfer to TextAssetGetBytes, so zero bytes are
 * never taken as an end.
 */
#include "Runtime/Scripting/TextAsset.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingDomain.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"

IMPLEMENT_OBJECT_CLASS(TextAsset, kTextAssetClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(TextAsset)

TextAsset::TextAsset(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Script(kMemString)
{
}

bool TextAsset::RegisterTextAssetClass(const char* moduleName)
{
    return RegisterClass(moduleName);
}

void TextAsset::SetScript(const core::string& script)
{
    SetScript(script.data(), script.size());
}

void TextAsset::SetScript(const char* bytes, size_t length)
{
    // A null pointer clears the script even when length is not zero, so assign never sees null.
    if (bytes == nullptr || length == 0)
    {
        m_Script.clear();
        return;
    }
    m_Script.assign(bytes, length);
}

template <class TransferFunction>
void TextAsset::Transfer(TransferFunction& transfer)
{
    // The base fields come first in the stored form; moving this call would make existing data
    // unreadable.
    Super::Transfer(transfer);
    // No references: the remap pass has nothing to visit.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Script, "m_Script", kTextAssetScriptMetaFlags);
        transfer.Align();
    }
}

void TextAssetSetScript(TextAsset& asset, const core::string& script)
{
    asset.SetScript(script);
}

ScriptingArrayPtr TextAssetGetBytes(const TextAsset& asset)
{
    // The shared class table is preferred; the runtime's own Byte class stands in while that entry
    // is null.
    ScriptingClassPtr byteClass = GetCommonScriptingClasses().systemByte;
    if (byteClass == nullptr)
        byteClass = scripting::ByteClass();
    const core::string& script = asset.GetScript();
    scripting::Exception* exception = nullptr;
    scripting::Array* array =
        scripting::ArrayNew(byteClass, static_cast<std::intptr_t>(script.size()), &exception);
    if (array == nullptr)
    {
        ErrorStringMsg("TextAsset '%s': no managed byte array of %zu bytes could be made", asset.GetName(),
                       script.size());
        return nullptr;
    }
    // The array was made with exactly script.size() one-byte elements, so the copy fills it. An
    // empty one has no element 0 to address.
    if (!script.empty())
        std::memcpy(scripting::ArrayElementAddress(array, 0), script.data(), script.size());
    return array;
}
