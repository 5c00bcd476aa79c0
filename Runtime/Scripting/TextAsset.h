#pragma once
// TextAsset: an engine object carrying a text or binary file of the game's data as an uninterpreted
// byte string (m_Script, label String). The bytes may hold zeros and need not be UTF-8; nothing ever
// cuts them at a zero byte. Managed code reads them as text or as a managed byte array.
//
// Stored form, after the NamedObject fields: "m_Script" ("string": a 32-bit byte length, the bytes,
// padding to 4; the node carries the meta flags 0x4000001). The length is outside input: a length
// beyond the bytes left is refused by the reader before anything is allocated.
//
// Threads: like every object (main thread, or the loading thread that reads it). TextAssetGetBytes
// needs a thread attached to the runtime.

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"

inline constexpr int32_t kTextAssetClassID = 49;
// The type-tree meta flags of the "m_Script" node.
inline constexpr uint32_t kTextAssetScriptMetaFlags = 0x4000001u;

class TextAsset : public NamedObject
{
    DECLARE_OBJECT_CLASS(TextAsset, NamedObject)
    DECLARE_OBJECT_TRANSFER(TextAsset)
public:
    TextAsset(MemLabelId label, ObjectCreationMode mode);
    ~TextAsset() override = default;

    static bool RegisterTextAssetClass(const char* moduleName = "Core");

    const core::string& GetScript() const { return m_Script; }
    // Copies every byte of the text (zeros included).
    void SetScript(const core::string& script);
    void SetScript(const char* bytes, size_t length);

protected:
    core::string m_Script;
};

void TextAssetSetScript(TextAsset& asset, const core::string& script);
// A managed "System.Byte" array with a copy of every byte of m_Script (empty for an empty script).
// Null (logged) when the Byte class is unknown or the array cannot be made.
ScriptingArrayPtr TextAssetGetBytes(const TextAsset& asset);
