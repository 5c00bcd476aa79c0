#pragma once
// MaterialPropertyIndex: a material record's map from property name ID to where its sheet keeps
// the float and the vector of that name, so the getters and the float setter answer by ID without
// scanning the sheet. Flat open addressing on the integer ID (a power-of-two table at most half
// full, Fibonacci hashing, linear probing), rebuilt whole from the sheet. Differences from a hash
// map: built once per layout, never grown in place, and a look-up does no hashing beyond a multiply.
//
// An index answers only for the sheet layout it was built from: it keeps the sheet's layout version
// (which changes with every property added, every clear, copy or colour-bit change) and answers
// nothing once the two differ, so a stale index costs a rebuild, never a wrong answer. What it knows
// of the shader (which properties its render state reads) holds while the shader's instance ID and
// the process-wide shader form generation (ShaderFormGeneration) are the ones it was built with.
//
// It can also remember, per property, where the owning material's saved float of that name lives
// (SavedFloatOf), so the float setter updates the saved entry without searching the saved map. That
// half holds only for the saved map it was bound to, at that map's structural version (each add,
// remove, clear, copy or move gives the map a new process-wide unique version): any other map, or
// the same map changed, makes it stale and the caller binds it again. A rebuild or clear unbinds it.
//
// Not copied with its record: a copy starts stale. Main thread, like the material that owns it.

#include <cstdint>

#include "Runtime/Shaders/DurezPropertySheet.h"
#include "Runtime/Shaders/ShaderFormGeneration.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/DynamicArray.h"

namespace ShaderScript
{
struct IntShader;
}

class MaterialPropertyIndex
{
public:
    enum EntryFlags : uint8_t
    {
        kFloatPlain = 1,     // the float is stored as given (no colour conversion on read)
        kVectorPlain = 2,    // the same for the vector
        kStateAffecting = 4, // the shader's render state reads the property
    };
    enum : uint8_t
    {
        kHasFloat = 8,
        kHasVector = 16,
    };
    // 16 bytes, so a probe reads one small line; the sheet indices are kept apart (SheetIndices).
    struct Entry
    {
        int32_t name = kEmptyName;
        uint32_t floatOffset = 0;  // byte offset of the float's value (with kHasFloat)
        uint32_t vectorOffset = 0; // the same for the vector (with kHasVector)
        uint8_t flags = 0;
    };
    struct SheetIndices
    {
        int32_t floatIndex = -1; // the sheet index among the floats, -1 none
        int32_t vectorIndex = -1;
    };
    static constexpr int32_t kEmptyName = INT32_MIN;
    // No shader known: the shader half of the index never matches.
    static constexpr int32_t kNoShader = INT32_MIN;

    MaterialPropertyIndex() = default;
    MaterialPropertyIndex(const MaterialPropertyIndex&) : MaterialPropertyIndex() {}
    MaterialPropertyIndex& operator=(const MaterialPropertyIndex&) = delete;

    bool IsCurrent(const ShaderPropertySheet& sheet) const { return m_Version == sheet.GetLayoutVersion(); }
    // The entry of nameID; null when the index is stale for sheet or holds no such name.
    const Entry* Find(const ShaderPropertySheet& sheet, int32_t nameID) const
    {
        if (!IsCurrent(sheet))
            return nullptr;
        for (uint32_t slot = SlotOf(nameID);; slot = (slot + 1) & m_Mask)
        {
            const Entry& entry = m_Entries[slot];
            if (entry.name == nameID)
                return &entry;
            if (entry.name == kEmptyName)
                return nullptr;
        }
    }
    // The sheet indices of a found entry.
    const SheetIndices& IndicesOf(const Entry& entry) const
    {
        return m_Indices[size_t(&entry - m_Entries.data())];
    }
    // The float setter's inline path: writes value as nameID's float into sheet and into its saved
    // float (when the saved map holds one) and answers the entry's flags, or answers 0 and changes
    // nothing unless all of this holds, checked in one pass of compares: the index is current for
    // sheet and armed (below), its shader half was built from a resolved shader with a form whose
    // instance ID is shaderInstanceID and no shader form changed since, its saved half is bound to
    // the saved map whose version is savedVersion (versions are unique across maps, so the version
    // alone names the map and its state), and it holds nameID as a plain float.
    uint8_t SetFloat(ShaderPropertySheet& sheet, int32_t nameID, int32_t shaderInstanceID,
                     uint64_t savedVersion, float value) const
    {
        if (m_SetVersion != sheet.GetLayoutVersion() || m_ShaderID != shaderInstanceID ||
            m_SavedVersion != savedVersion || m_FormGeneration != ShaderFormGeneration())
            return 0;
        for (uint32_t slot = SlotOf(nameID);; slot = (slot + 1) & m_Mask)
        {
            const Entry& entry = m_Entries[slot];
            if (entry.name == nameID)
            {
                if ((entry.flags & kFloatPlain) == 0)
                    return 0;
                *m_SavedFloats[slot] = value; // the sink when the saved map has no such float
                // A float store (not a byte copy), so callers' loops need not reload what it
                // cannot reach; the sheet keeps its floats 4-byte aligned.
                *reinterpret_cast<float*>(sheet.ValueAtOffset(entry.floatOffset)) = value;
                return entry.flags;
            }
            if (entry.name == kEmptyName)
                return 0;
        }
    }
    // Arming: SetFloat answers only while the index is armed. A rebuild arms it when it learns a
    // resolved shader's form; the owner disarms it whenever the record stops being built or its
    // shader changes without a rebuild, so SetFloat need not look at either.
    // Disarming also forgets the shader half, so the owner's next refresh with shader knowledge
    // rebuilds (and arms) the index.
    void Disarm()
    {
        m_SetVersion = kShaderPropertyNoLayoutVersion;
        m_ShaderID = kNoShader;
    }
    // Whether the shader half was built for this shader ID and no shader form changed since.
    bool ShaderIsCurrent(int32_t shaderInstanceID) const
    {
        return m_ShaderID != kNoShader && m_ShaderID == shaderInstanceID &&
               m_FormGeneration == ShaderFormGeneration();
    }
    // Whether that shader resolved with a runtime form when the index was built (its state-affecting
    // flags are then filled).
    bool HasShaderForm() const { return m_HasShaderForm; }

    // The saved float of a found entry's name in the map the saved half is bound to (null: that map
    // holds no such float). Only while SavedIsCurrent for that map.
    float* SavedFloatOf(const Entry& entry) const
    {
        float* saved = m_SavedFloats[size_t(&entry - m_Entries.data())];
        return saved != &m_SavedSink ? saved : nullptr;
    }
    // Versions are unique across maps, so the version alone names the map and its state.
    bool SavedIsCurrent(const DurezPropertySheet::FloatMap& saved) const
    {
        return m_SavedVersion == saved.GetVersion();
    }
    // Binds the saved half to saved: finds, for every name of the index, its entry there.
    void BindSaved(DurezPropertySheet::FloatMap& saved);

    // Rebuilds from the sheet for the shader of shaderInstanceID; its form (null when the shader does
    // not resolve or has none) gives the state-affecting properties.
    void Rebuild(const ShaderPropertySheet& sheet, const ShaderScript::IntShader* form,
                 int32_t shaderInstanceID);
    // The sheet index of nameID among kind's properties (float or vector; -1 for others or none),
    // rebuilt first when stale, without shader knowledge: ShaderPropertySheet::Find's answer.
    int IndexOf(const ShaderPropertySheet& sheet, int32_t nameID, ShaderPropertyKind kind);
    void Clear();

private:
    uint32_t SlotOf(int32_t nameID) const { return (uint32_t(nameID) * 2654435769u) >> m_Shift; }
    Entry& Insert(int32_t nameID);

    dynamic_array<Entry> m_Entries{kMemMaterial};
    dynamic_array<SheetIndices> m_Indices{kMemMaterial};
    // Per slot, with the saved half: the saved float, or m_SavedSink for a name the map lacks (so
    // SetFloat stores without a test).
    dynamic_array<float*> m_SavedFloats{kMemMaterial};
    mutable float m_SavedSink = 0.0f;
    uint64_t m_SavedVersion = 0;
    uint32_t m_Mask = 0;
    uint32_t m_Shift = 31;
    uint32_t m_Version = kShaderPropertyNoLayoutVersion;
    // m_Version while armed (the shader half knows a resolved shader's form), else no version:
    // SetFloat's layout compare then also says that the index is armed.
    uint32_t m_SetVersion = kShaderPropertyNoLayoutVersion;
    int32_t m_ShaderID = kNoShader;
    uint32_t m_FormGeneration = 0;
    bool m_HasShaderForm = false;
};
