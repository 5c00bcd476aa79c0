#pragma once
// The stored forms of the engine value types held by script fields (Vector3 as "Vector3f", Bounds as
// "AABB", Color32 as a packed "ColorRGBA", ...) described as data, so that the type-tree generation
// and the checked read walk one description instead of keeping fifteen hand-written pairs in step.
// A form is a node (type name, extra meta flags, version, an alignment inside it) whose members are
// either 4-byte leaves at a byte offset inside the managed value or nested forms. The managed
// value's bytes are the stream's bytes (members in stream order), except for Matrix4x4, whose
// members are stored row by row while the value is column-major: the offsets say where each lies.
//
// Also RectOffset's stored form and the callback invocation the checked-read and remapping executors
// share.
//
// Static data; any thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/Mono/Serialization/ManagedValueHelpers.h"
#include "Runtime/Mono/Serialization/SerializationCommands.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// Added to the node of a value type whose members are written inline (vectors, quaternions, colours).
inline constexpr uint32_t kMetaFlagInlineMembers = 0x200000;
// "rgba" of a packed colour.
inline constexpr uint32_t kMetaFlagPackedColor = 0x1;
// "m_Bits" of a layer mask.
inline constexpr uint32_t kMetaFlagBitField = 0x400001;

struct ManagedValueForm;

struct ManagedFormMember
{
    const char* name;
    const char* leafType;         // a 4-byte leaf ("float", "int", "unsigned int"), or null for a form
    const ManagedValueForm* form; // a nested form when leafType is null
    uint32_t offset;              // byte offset inside the managed value
    uint32_t metaFlags;           // the leaf's own flags
};

struct ManagedValueForm
{
    const char* typeName;
    uint32_t nodeFlags; // ORed into the command's flags on the form's own node
    int16_t version;    // 1 unless the form sets one
    bool alignInside;   // an alignment mark after the last member
    const ManagedFormMember* members;
    size_t memberCount;
    uint32_t valueSize; // bytes of the managed value
};

// The form of a value-type row (Vector3 ... PropertyName); null for the other rows.
const ManagedValueForm* GetManagedValueForm(ConverterRow row);

// The stored type name and byte width of a primitive row ("int" 4, "UInt8" 1 for Boolean and Byte,
// "UInt16" 2 for Char and UInt16 ...); null and 0 for the other rows.
const char* GetPrimitiveRowTypeName(ConverterRow row);
size_t GetPrimitiveRowWidth(ConverterRow row);

// RectOffset's native record with its stored form ("RectOffset": "m_Left", "m_Right", "m_Top",
// "m_Bottom", "int" each).
struct StoredRectOffset : RectOffsetValues
{
    static const char* GetTypeString() { return "RectOffset"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Left, "m_Left");
        transfer.Transfer(m_Right, "m_Right");
        transfer.Transfer(m_Top, "m_Top");
        transfer.Transfer(m_Bottom, "m_Bottom");
    }
};
static_assert(sizeof(StoredRectOffset) == sizeof(RectOffsetValues), "the stored form adds no members");

// Invokes a serialization callback command's method on the context's value (the object, or the
// unboxed value at base + valueOffset); an escaping exception is logged and the transfer goes on.
void InvokeSerializationCallback(const SerializationFieldDesc& body, const CommandExecContext& context);
