// Texture properties of a property sheet: the 36-byte record, its _ST, _TexelSize and _HDR companion
// vectors, and every way a texture is set by ID or record (the setters that read Texture objects are
// with the textures, in Runtime/Shaders/ShaderPropertySheetTextureObjects.cpp).
#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/TextureDimensions.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/CoreString.h"

namespace
{
// A texture property without a texture still gets full companion vectors, so a reader of
// _TexelSize or _HDR finds these neutral values and not leftovers of an earlier texture.
constexpr float kNoTexelSize[4] = {1, 1, 1, 1};
constexpr float kNoHDR[4] = {1, 1, 0, 0};
constexpr float kIdentityScaleOffset[4] = {1, 1, 0, 0};
// Largest distance from exactly 1 or 0 at which SetTextureScaleOffset still treats a scale or
// offset as being that number.
constexpr float kSnapEpsilon = 0.000001f;
constexpr const char* kCompanionSuffix[3] = {"_ST", "_TexelSize", "_HDR"};

// Maps 0, 1 and 2 to the slots for _ST, _TexelSize and _HDR. WriteCompanion casts its Companion
// value to this number and to FastPropertyCompanion, so all these orders must agree; any other
// number lands on the HDR slot.
int32_t& CompanionSlot(ShaderPropertyTexture& record, int which)
{
    return which == 0 ? record.scaleOffsetIndex : which == 1 ? record.texelSizeIndex : record.hdrIndex;
}

} // namespace

// Gives the byte offset of the record inside the value buffer, or -1 when the sheet has no such
// texture. Callers keep this offset and not a pointer, because a pointer goes stale once the
// buffer moves.
int ShaderPropertySheet::FindTextureOffset(int32_t nameId) const
{
    const int index = Find(nameId, ShaderPropertyKind::Texture);
    return index >= 0 ? int(m_Descriptors[size_t(index)] & kShaderPropertyOffsetMask) : -1;
}

// Adds only the record, without companion vectors; AddTexture creates those on top, while
// SetTextureRaw stops here.
int ShaderPropertySheet::AddTextureDefaults(int32_t nameId)
{
    const int index = AddProperty(nameId, ShaderPropertyKind::Texture, 1);
    if (index < 0)
        return -1;
    const ShaderPropertyTexture defaults;
    std::memcpy(ValueAt(index), &defaults, sizeof(defaults));
    return int(m_Descriptors[size_t(index)] & kShaderPropertyOffsetMask);
}

int ShaderPropertySheet::AddTexture(const TexturePropertyName& key,
                                    const ShaderDefaultTextureInfo* defaultInfo)
{
    const int offset = AddTextureDefaults(key.name);
    if (offset < 0)
        return -1;
    if (defaultInfo != nullptr)
    {
        // The record is looked up through its offset at each write, so no pointer is held across
        // calls.
        RecordAt(offset)->propertyDimension = defaultInfo->dimension;
        if (defaultInfo->defaultName != nullptr)
        {
            FastPropertyName id;
            FastPropertyNameInit(&id, defaultInfo->defaultName);
            RecordAt(offset)->defaultTextureName = id.index;
        }
    }
    // These three calls also create the companion vectors if the sheet lacks them, and store their
    // positions in the record. They need the record to exist already, hence the order.
    SetScaleOffsetCompanion(offset, key, kIdentityScaleOffset);
    SetTexelSizeCompanion(offset, key, kNoTexelSize);
    SetHDRCompanion(offset, key, kNoHDR);
    return offset;
}

int ShaderPropertySheet::GetOrAddTexture(const TexturePropertyName& key)
{
    const int offset = FindTextureOffset(key.name);
    return offset >= 0 ? offset : AddTexture(key, nullptr);
}

// Writes one companion vector, going through the position cached in the record. When that is
// negative, the vector is found or added by name and the position is cached for the next call. If
// it cannot be added, nothing is written.
void ShaderPropertySheet::WriteCompanion(int recordOffset, const TexturePropertyName& key, Companion which,
                                         const float vector[4])
{
    int32_t cached = CompanionSlot(*RecordAt(recordOffset), int(which));
    if (cached < 0)
    {
        int32_t id = which == Companion::ScaleOffset ? key.scaleOffsetName
                     : which == Companion::TexelSize ? key.texelSizeName
                                                     : key.hdrName;
        // Callers that know only the texture name pass -1 for the companion names, and the name is
        // derived here, when it is really needed.
        if (id == -1)
            id = FastPropertyNameCompanion(key.name, FastPropertyCompanion(int(which)));
        // Adding the vector may move the value buffer: the record is addressed again afterwards.
        const int index = FindOrAdd(id, ShaderPropertyKind::Vector, 1, 0);
        if (index < 0)
            return;
        SetDescriptorBits(index, kShaderPropertyCompanionBit);
        // The cached position counts from the first vector, not from the first property, so it
        // survives a change of m_Bounds[1]. With m_Bounds[1] at 3, index 5 is cached as 2; if the
        // bound later becomes 4, the same vector is found at 6. The bound is read after FindOrAdd,
        // which may have changed it.
        cached = index - m_Bounds[1];
        CompanionSlot(*RecordAt(recordOffset), int(which)) = cached;
    }
    const int index = m_Bounds[1] + cached;
    if (index >= m_Bounds[2])
        return; // a record copied in whole from another sheet may name a vector this sheet lacks
    std::memcpy(ValueAt(index), vector, 16);
}

void ShaderPropertySheet::SetScaleOffsetCompanion(int recordOffset, const TexturePropertyName& key,
                                                  const float vector[4])
{
    WriteCompanion(recordOffset, key, Companion::ScaleOffset, vector);
}

void ShaderPropertySheet::SetTexelSizeCompanion(int recordOffset, const TexturePropertyName& key,
                                                const float vector[4])
{
    WriteCompanion(recordOffset, key, Companion::TexelSize, vector);
}

void ShaderPropertySheet::SetHDRCompanion(int recordOffset, const TexturePropertyName& key,
                                          const float vector[4])
{
    WriteCompanion(recordOffset, key, Companion::HDR, vector);
}

// Fills the slot fields and leaves propertyDimension and the companion positions alone. The
// dimension check only reports: its result is not used, and a mismatched texture stays stored.
void ShaderPropertySheet::StoreTextureSlot(int recordOffset, int32_t nameId, int32_t textureId,
                                           int32_t dimension, int32_t extra, int32_t flag)
{
    ShaderPropertyTexture* record = RecordAt(recordOffset);
    record->textureID = textureId;
    record->dimension = dimension;
    CheckTextureSlotDimension(textureId, dimension, record->propertyDimension, nameId);
    record->extraBinding = extra;
    record->bindingFlag = flag;
}

// Empties the slot and resets the vectors that describe the texture. _ST is left as it is, since
// it belongs to the property and not to the texture that was bound.
void ShaderPropertySheet::SetNoTexture(int recordOffset, const TexturePropertyName& key)
{
    StoreTextureSlot(recordOffset, key.name, 0, 0, 0, 0);
    SetTexelSizeCompanion(recordOffset, key, kNoTexelSize);
    SetHDRCompanion(recordOffset, key, kNoHDR);
}

void ShaderPropertySheet::SetTextureBinding(const TexturePropertyName& key,
                                            const ShaderTextureBinding& binding)
{
    const int offset = GetOrAddTexture(key);
    if (offset < 0)
        return;
    if (binding.textureID == 0)
    {
        SetNoTexture(offset, key);
        return;
    }
    StoreTextureSlot(offset, key.name, binding.textureID, binding.dimension, binding.extraBinding,
                     binding.flag);
    SetTexelSizeCompanion(offset, key, binding.texelSize);
    SetHDRCompanion(offset, key, binding.hdr);
}

// The caller supplies the texel size ready-made; nothing is divided here. A 256 by 128 texture
// would be passed with 1/256 and 1/128, giving _TexelSize (1/256, 1/128, 256, 128). A textureId of
// 0 empties the slot and ignores the sizes.
void ShaderPropertySheet::SetTextureByID(const TexturePropertyName& key, int32_t textureId, int width,
                                         int height, float texelWidth, float texelHeight)
{
    const int offset = GetOrAddTexture(key);
    if (offset < 0)
        return;
    if (textureId != 0)
    {
        StoreTextureSlot(offset, key.name, textureId, kTexDim2D, 0, 0);
        const float texel[4] = {texelWidth, texelHeight, float(width), float(height)};
        SetTexelSizeCompanion(offset, key, texel);
    }
    else
    {
        StoreTextureSlot(offset, key.name, 0, 0, 0, 0);
        SetTexelSizeCompanion(offset, key, kNoTexelSize);
    }
    // An ID carries no HDR decoding data, so both branches reset _HDR, which would otherwise still
    // describe the previous texture.
    SetHDRCompanion(offset, key, kNoHDR);
}

// Sets the slot alone: no companion vector is created or changed, so existing _TexelSize and _HDR
// values stay as they were.
void ShaderPropertySheet::SetTextureRaw(int32_t nameId, int32_t textureId, int32_t dimension,
                                        int32_t extraBinding)
{
    int offset = FindTextureOffset(nameId);
    if (offset < 0)
        offset = AddTextureDefaults(nameId);
    if (offset >= 0)
        StoreTextureSlot(offset, nameId, textureId, dimension, extraBinding, 0);
}

void ShaderPropertySheet::SetTextureRecord(int32_t nameId, const ShaderPropertyTexture& record)
{
    const ShaderPropertyTexture copy = record; // the record may live in this sheet's buffer
    // The three -1 names make WriteCompanion derive the companion names if the record has to be
    // added. The copy then replaces the whole record, including propertyDimension and the
    // companion positions, without a dimension check.
    const int offset = GetOrAddTexture(TexturePropertyName{nameId, -1, -1, -1});
    if (offset >= 0)
        std::memcpy(RecordAt(offset), &copy, sizeof(copy));
}

// Reads _ST without adding anything to the sheet, and falls back to scale 1, offset 0 when there
// is no such vector.
void ShaderPropertySheet::GetScaleOffset(int recordOffset, const TexturePropertyName& key, float out[4]) const
{
    const ShaderPropertyTexture* record =
        reinterpret_cast<const ShaderPropertyTexture*>(m_Values.data() + recordOffset);
    int index = m_Bounds[1] + record->scaleOffsetIndex;
    if (record->scaleOffsetIndex < 0)
    {
        // Not cached (a copied record): an _ST vector already in the sheet is the current value.
        int32_t id = key.scaleOffsetName;
        if (id == -1)
        {
            core::string name(FastPropertyNameGetName(FastPropertyName{key.name}));
            name += kCompanionSuffix[0];
            id = FastPropertyNameFromString(name.c_str());
        }
        index = Find(id, ShaderPropertyKind::Vector);
    }
    // Covers both a failed lookup, which gives a negative index, and a cached position past the
    // last vector of this sheet.
    if (index < m_Bounds[1] || index >= m_Bounds[2])
    {
        std::memcpy(out, kIdentityScaleOffset, 16);
        return;
    }
    std::memcpy(out, ValueAt(index), 16);
}

void ShaderPropertySheet::SetTextureScaleOffset(const TexturePropertyName& key, const float scale[2],
                                                const float offset[2])
{
    const int recordOffset = GetOrAddTexture(key);
    if (recordOffset < 0)
        return;
    float st[4] = {scale[0], scale[1], offset[0], offset[1]};
    // Scale and offset snap as pairs, and only if both parts are close. Scale (1.0000005, 1)
    // becomes exactly (1, 1), while (1.0000005, 2) is stored unchanged.
    if (std::fabs(st[0] - 1.0f) <= kSnapEpsilon && std::fabs(st[1] - 1.0f) <= kSnapEpsilon)
        st[0] = st[1] = 1.0f;
    if (std::fabs(st[2]) <= kSnapEpsilon && std::fabs(st[3]) <= kSnapEpsilon)
        st[2] = st[3] = 0.0f;
    SetScaleOffsetCompanion(recordOffset, key, st);
}

// Changes one of the four numbers by reading the current vector, replacing the component and
// writing it all back. With _ST at (2, 2, 0, 0), component 2 and value 0.5 give (2, 2, 0.5, 0).
// The write goes through SetTextureScaleOffset, so snapping applies here too.
void ShaderPropertySheet::SetScaleOffsetComponent(const TexturePropertyName& key, int component, float value)
{
    if (component < 0 || component > 3)
    {
        ErrorStringMsg("ShaderPropertySheet: scale and offset component %d does not exist", component);
        return;
    }
    const int recordOffset = GetOrAddTexture(key);
    if (recordOffset < 0)
        return;
    float st[4];
    GetScaleOffset(recordOffset, key, st);
    st[component] = value;
    const float scale[2] = {st[0], st[1]};
    const float offset[2] = {st[2], st[3]};
    SetTextureScaleOffset(key, scale, offset);
}

// Walks the texture range of the sheet and zeroes each matching ID. The other record fields and
// the companion vectors keep their values.
void ShaderPropertySheet::ClearTextureReferences(int32_t textureId)
{
    for (int32_t i = m_Bounds[3]; i < m_Bounds[4]; ++i)
    {
        ShaderPropertyTexture* record = reinterpret_cast<ShaderPropertyTexture*>(ValueAt(i));
        if (record->textureID == textureId)
            record->textureID = 0;
    }
}

void ShaderPropertySheet::CopyTextureProperty(int32_t nameId, const ShaderPropertySheet& source)
{
    const int sourceIndex = source.Find(nameId, ShaderPropertyKind::Texture);
    if (sourceIndex < 0)
        return;
    // Copied out before GetOrAddTexture, which may move the value buffer if source is this same
    // sheet.
    ShaderPropertyTexture copied;
    std::memcpy(&copied, source.ValueAt(sourceIndex), sizeof(copied));
    const int offset = GetOrAddTexture(TexturePropertyName{nameId, -1, -1, -1});
    if (offset < 0)
        return;
    ShaderPropertyTexture* record = RecordAt(offset);
    *record = copied;
    // The copied positions count within the source's vectors and mean nothing here. With -1, the
    // next WriteCompanion or GetScaleOffset looks the vector up by name in this sheet.
    record->scaleOffsetIndex = record->texelSizeIndex = record->hdrIndex = -1;
    const int32_t companions[3] = {copied.scaleOffsetIndex, copied.texelSizeIndex, copied.hdrIndex};
    for (int32_t companion : companions)
    {
        const int index = source.m_Bounds[1] + companion;
        // A companion without a valid position in the source is skipped, so this sheet keeps its
        // own vector for it.
        if (companion >= 0 && index < source.m_Bounds[2])
            CopyVectorProperty(source, index);
    }
}

bool CheckTextureSlotDimension(int32_t textureID, int32_t dimension, int32_t acceptedDimension,
                               int32_t nameId)
{
    // An empty slot needs both ID and dimension 0; ID 0 with another dimension is still compared.
    // A property whose accepted dimension is 1 takes every dimension, and otherwise the two must
    // be equal.
    if ((textureID == 0 && dimension == 0) || acceptedDimension == 1 || dimension == acceptedDimension)
        return true;
    ErrorStringMsg("Error assigning %s texture to %s texture property '%s': Dimensions must match",
                   TextureDimensionName(dimension), TextureDimensionName(acceptedDimension),
                   FastPropertyNameGetName(FastPropertyName{nameId}));
    return false;
}
