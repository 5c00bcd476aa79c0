/*
 * Builds and refreshes a hash table that maps property name IDs to sheet positions. The entries,
 * sheet indices and saved-float pointers are parallel arrays that share one slot number, so they
 * are sized together and a rebuild invalidates any earlier slot. Rebuild fills the first two from
 * the sheet; BindSaved then fills the third, and has to be repeated after each rebuild. IndexOf
 * rebuilds by itself when the sheet's layout has moved on.
 */
#include "Runtime/Shaders/MaterialPropertyIndex.h"

#include "Runtime/Shaders/ShaderRuntime.h"

// Probes from the hashed slot to the name itself or the first empty slot, so a repeated name gets
// its existing entry back with flags intact. The loop ends only because Rebuild leaves empty
// slots, and it needs m_Mask and m_Shift set beforehand.
MaterialPropertyIndex::Entry& MaterialPropertyIndex::Insert(int32_t nameID)
{
    uint32_t slot = SlotOf(nameID);
    while (m_Entries[slot].name != kEmptyName && m_Entries[slot].name != nameID)
        slot = (slot + 1) & m_Mask;
    Entry& entry = m_Entries[slot];
    entry.name = nameID;
    return entry;
}

void MaterialPropertyIndex::Rebuild(const ShaderPropertySheet& sheet, const ShaderScript::IntShader* form,
                                    int32_t shaderInstanceID)
{
    const int32_t first = sheet.GetBound(int(ShaderPropertyKind::Float));
    const int32_t end = sheet.GetBound(int(ShaderPropertyKind::Vector) + 1);
    // At most a quarter full (short probes), at least four slots; a name held as float and vector
    // takes one slot.
    uint32_t bits = 2;
    // Five properties need 20 slots, so bits stops at 5: 32 slots, mask 31, and a shift of 27 that
    // keeps the top five bits of the hash.
    while ((size_t(1) << bits) < 4 * size_t(end - first))
        ++bits;
    m_Entries.clear();
    m_Entries.resize(size_t(1) << bits, Entry());
    m_Indices.clear();
    m_Indices.resize(size_t(1) << bits, SheetIndices());
    // These pointers are kept per slot, and a rebuild may move any name to another slot.
    m_SavedFloats.clear();
    m_SavedVersion = 0;
    m_Mask = (uint32_t(1) << bits) - 1;
    m_Shift = 32 - bits;
    const int32_t* names = sheet.GetNames().data();
    const uint32_t* descriptors = sheet.GetDescriptors().data();
    const int32_t firstVector = sheet.GetBound(int(ShaderPropertyKind::Vector));
    for (int32_t index = first; index < end; ++index)
    {
        const bool isFloat = index < firstVector;
        Entry& entry = Insert(names[index]);
        SheetIndices& indices = m_Indices[size_t(&entry - m_Entries.data())];
        int32_t& kept = isFloat ? indices.floatIndex : indices.vectorIndex;
        if (kept >= 0)
            continue; // a name added twice: the sheet's search answers the first
        kept = index;
        const uint32_t descriptor = descriptors[index];
        const bool plain = (descriptor & kShaderPropertyColorBit) == 0;
        if (isFloat)
        {
            entry.floatOffset = descriptor & kShaderPropertyOffsetMask;
            entry.flags = uint8_t(entry.flags | kHasFloat | (plain ? kFloatPlain : 0));
        }
        else
        {
            entry.vectorOffset = descriptor & kShaderPropertyOffsetMask;
            // Flags are ORed because one entry can serve both kinds: a name held as a plain float
            // and a plain vector ends with 1 + 8 + 2 + 16 = 27.
            entry.flags = uint8_t(entry.flags | kHasVector | (plain ? kVectorPlain : 0));
        }
    }
    m_ShaderID = shaderInstanceID;
    m_HasShaderForm = form != nullptr;
    m_FormGeneration = ShaderFormGeneration();
    if (form != nullptr)
    {
        for (int32_t id : form->stateProperties)
        {
            // Only names the sheet holds are looked up here; the others never reach the fast path.
            for (uint32_t slot = SlotOf(id); m_Entries[slot].name != kEmptyName; slot = (slot + 1) & m_Mask)
            {
                if (m_Entries[slot].name == id)
                {
                    m_Entries[slot].flags = uint8_t(m_Entries[slot].flags | kStateAffecting);
                    break;
                }
            }
        }
    }
    m_Version = sheet.GetLayoutVersion();
    // Without a form or a real shader ID the index still answers Find and IndexOf, but SetFloat
    // stays off.
    m_SetVersion =
        form != nullptr && shaderInstanceID != kNoShader ? m_Version : kShaderPropertyNoLayoutVersion;
}

int MaterialPropertyIndex::IndexOf(const ShaderPropertySheet& sheet, int32_t nameID, ShaderPropertyKind kind)
{
    if (kind != ShaderPropertyKind::Float && kind != ShaderPropertyKind::Vector)
        return -1;
    // This rebuild drops the shader half and the saved binding too, so the owner has to restore
    // both before SetFloat answers again.
    if (!IsCurrent(sheet))
        Rebuild(sheet, nullptr, kNoShader);
    const Entry* entry = Find(sheet, nameID);
    if (entry == nullptr)
        return -1;
    // A name held only as the other kind is found here, yet its index for this kind is still -1.
    const SheetIndices& indices = IndicesOf(*entry);
    return kind == ShaderPropertyKind::Float ? indices.floatIndex : indices.vectorIndex;
}

void MaterialPropertyIndex::BindSaved(DurezPropertySheet::FloatMap& saved)
{
    m_SavedFloats.clear();
    // Every slot starts at the sink, so names the map lacks need no further handling. The pointers
    // lead into the map's own values and hold only while its structure is unchanged.
    m_SavedFloats.resize(m_Entries.size(), &m_SavedSink);
    for (size_t slot = 0; slot < m_Entries.size(); ++slot)
    {
        if (m_Entries[slot].name == kEmptyName)
            continue;
        if (auto found = saved.find(m_Entries[slot].name); found != saved.end())
            m_SavedFloats[slot] = &found->second;
    }
    m_SavedVersion = saved.GetVersion();
}

void MaterialPropertyIndex::Clear()
{
    m_Entries.clear();
    m_Indices.clear();
    m_SavedFloats.clear();
    m_SavedVersion = 0;
    m_Mask = 0;
    m_Shift = 31;
    // With the tables empty, a probe would read past them; the version compare has to fail before
    // any slot is touched.
    m_Version = kShaderPropertyNoLayoutVersion;
    m_SetVersion = kShaderPropertyNoLayoutVersion;
    m_ShaderID = kNoShader;
    m_FormGeneration = 0;
    m_HasShaderForm = false;
}
