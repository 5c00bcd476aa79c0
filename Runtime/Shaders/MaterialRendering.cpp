/*
 * Prepares materials for drawing and applies their passes to the device. Both the pass path
 * (MaterialSetPass, MaterialApplyPass) and MaterialAcquireForRendering first go through
 * PrepareForDrawing, which builds properties and brings the state key up to date;
 * MaterialPeekForRendering and MaterialApplyPassWithSharedData prepare nothing. Keywords are
 * merged into the caller's state only while a pass is applied. In per-material mode, acquiring
 * also refreshes the record's texture table and constant buffer, tracked by dirty flags on the
 * material rather than on the record.
 */
#include "Runtime/Shaders/MaterialRendering.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ConstantBufferPool.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Utilities/DynamicArray.h"

namespace
{
constexpr size_t kStackScratchLimit = 1985;
constexpr int kNeverExecutedPassIndex = 13;

std::atomic<bool> g_LoggedPassIndex{false};
std::atomic<bool> g_LoggedSubShaderIndex{false};

// The exchange returns the previous value, so exactly one caller logs even if several arrive
// together. The flag covers the whole process: after one bad index, the same kind of mistake with
// another shader stays silent.
void LogOnce(std::atomic<bool>& logged, const char* text, int index, int limit, const char* shader)
{
    if (!logged.exchange(true, std::memory_order_relaxed))
        ErrorStringMsg(text, index, limit, shader);
}

// The material's keywords ORed into the caller's state for the scope's life.
class KeywordScope
{
public:
    // m_Saved is copied in the initializer list, before the loop changes state, so it holds the
    // caller's own words. Merging only adds bits: a keyword the caller has on stays on even if the
    // material lacks it.
    KeywordScope(ShaderKeywordSet& state, const ShaderKeywordSet& material) : m_State(state), m_Saved(state)
    {
        for (size_t i = 0; i < sizeof(state.words) / sizeof(state.words[0]); ++i)
            state.words[i] |= material.words[i];
    }
    ~KeywordScope() { m_State = m_Saved; }
    KeywordScope(const KeywordScope&) = delete;
    KeywordScope& operator=(const KeywordScope&) = delete;

private:
    ShaderKeywordSet& m_State;
    ShaderKeywordSet m_Saved;
};

// Built properties and a current state key; a new key's device states are made for every pass.
void PrepareForDrawing(GfxDevice* device, Material& material)
{
    SharedMaterialData* data = material.sharedData;
    if (data == nullptr || !data->IsBuilt() || static_cast<Shader*>(data->shader) == nullptr)
        MaterialBuildProperties(material);
    // Read again because the build may have given the material a record it did not have before.
    data = material.sharedData;
    if (data == nullptr || (data->flags & kSharedMaterialStateDirty) == 0)
        return;
    MaterialUpdateShaderState(material, false);
    Shader* shader = material.sharedData->shader;
    // The states are made with the hash that MaterialUpdateShaderState has just brought up to
    // date, so this has to come after it. Without a device or a compiled form only the key is
    // refreshed.
    if (IntShader* form = shader != nullptr && device != nullptr ? shader->GetCompiledForm() : nullptr)
        IntShaderCreateStatesForKey(*device, *form, material.sharedData->stateValuesHash, &material.sharedData->properties,
                                    &GetGlobalShaderProperties());
}

// Null means the shader does not take part in per-material mode. A bufferSize of 0 is accepted:
// such a layout can still have textures, and MaterialRefreshConstantBuffer then does nothing.
const ShaderConstantLayout* PerMaterialLayoutOf(const SharedMaterialData& data)
{
    const Shader* shader = data.shader;
    const IntShader* form = shader != nullptr ? shader->GetCompiledForm() : nullptr;
    if (form == nullptr || !form->constantLayout.perMaterialCompatible || form->constantLayout.bufferSize < 0)
        return nullptr;
    return &form->constantLayout;
}

// One layout entry's value into the block at its offset; false (nothing written) when the sheet
// lacks it or it would not fit the block.
bool PackConstant(const ShaderPropertySheet& sheet, const PerMaterialConstant& constant, uint8_t* block,
                  size_t blockSize)
{
    const ShaderPropertyKind kind = constant.kind == 2 ? ShaderPropertyKind::Matrix
                                    : constant.size == 1 ? ShaderPropertyKind::Float
                                                         : ShaderPropertyKind::Vector;
    int arraySize = 0;
    const uint32_t* words = sheet.GetValue(constant.name, kind, &arraySize, nullptr);
    // A single-word constant may be backed by a vector property; the count of 1 then copies just
    // its first component.
    if (words == nullptr && kind == ShaderPropertyKind::Float)
        words = sheet.GetValue(constant.name, ShaderPropertyKind::Vector, &arraySize, nullptr);
    if (words == nullptr || constant.size <= 0 || constant.offset < 0)
        return false;
    const size_t elementWords = kind == ShaderPropertyKind::Matrix ? 16 : (kind == ShaderPropertyKind::Vector ? 4 : 1);
    // A non-array property reports no array size and counts as one element. An array of two
    // matrices offers 2 * 16 = 32 words.
    const size_t available = size_t(arraySize > 0 ? arraySize : 1) * elementWords;
    const size_t count = size_t(constant.size);
    // Blocks of four words for counts of four and more, single words below.
    const size_t wordsCopied = count >= 4 ? (count / 4) * 4 : count;
    const size_t copied = wordsCopied < available ? wordsCopied : available;
    // The offset is tested first because the subtraction is unsigned and would wrap for an offset
    // beyond the block. With a 64-byte block and offset 60, one word fits, but four words (16
    // bytes) are refused.
    if (size_t(constant.offset) > blockSize || copied * 4 > blockSize - size_t(constant.offset))
        return false;
    uint8_t* to = block + constant.offset;
    // When floatTyped is nonzero, each word is read as a float and stored as an integer truncated
    // toward zero, so 3.7 becomes 3. NaN, infinities and magnitudes of 2.1e9 or more become 0,
    // since converting a value outside the int32_t range is undefined.
    if (constant.floatTyped != 0)
    {
        for (size_t i = 0; i < copied; ++i)
        {
            float value;
            std::memcpy(&value, &words[i], 4);
            const int32_t integer = std::isfinite(value) && std::fabs(value) < 2.1e9f ? int32_t(value) : 0;
            std::memcpy(to + i * 4, &integer, 4);
        }
    }
    else
        std::memcpy(to, words, copied * 4);
    return true;
}

void PackAndUpload(GfxDevice& device, SharedMaterialData& data, const ShaderConstantLayout& layout, uint8_t* block,
                   size_t size)
{
    // Cleared first so that padding and constants PackConstant refuses upload as zero; its result
    // can therefore be ignored.
    std::memset(block, 0, size);
    for (const PerMaterialConstant& constant : layout.constants)
        PackConstant(data.properties, constant, block, size);
    // The buffer is kept in the record and reused by later refreshes. If the pool gives none, the
    // upload is skipped and the pointer stays null, which makes the next acquire try again.
    if (data.constantBuffer == nullptr)
        data.constantBuffer = ConstantBufferPoolAcquire(uint32_t(size));
    if (data.constantBuffer != nullptr)
        device.UpdateBuffer(static_cast<GfxBuffer*>(data.constantBuffer), block, 0);
}
} // namespace

// Counts passes of the sub-shader the form marks active, while MaterialSetPass takes its
// sub-shader from the caller; the count bounds passIndex only when both are the same.
int MaterialGetPassCount(const Material& material)
{
    const Shader* shader = MaterialGetShaderOrError(material);
    const IntShader* form = shader != nullptr ? shader->GetCompiledForm() : nullptr;
    if (form == nullptr || form->activeSubShader < 0 || size_t(form->activeSubShader) >= form->subShaders.size())
        return 0;
    return int(form->subShaders[size_t(form->activeSubShader)]->passes.size());
}

bool MaterialSetPass(GfxDevice& device, Material& material, int passIndex, ShaderKeywordSet& keywordState,
                     int subShaderIndex, ShaderScript::SubProgram** out)
{
    Shader* shader = MaterialGetShaderOrError(material);
    IntShader* form = shader != nullptr ? shader->GetCompiledForm() : nullptr;
    if (form == nullptr)
        return false;
    const int subShaders = int(form->subShaders.size());
    if (subShaderIndex < 0 || subShaderIndex >= subShaders)
    {
        LogOnce(g_LoggedSubShaderIndex, "Material: sub-shader %d is outside the %d of shader '%s'", subShaderIndex,
                subShaders, shader->GetName());
        return false;
    }
    ShaderScript::SubShader& subShader = *form->subShaders[size_t(subShaderIndex)];
    const int passes = int(subShader.passes.size());
    if (passIndex < 0 || passIndex >= passes)
    {
        LogOnce(g_LoggedPassIndex, "Material: pass %d is outside the %d of shader '%s'", passIndex, passes,
                shader->GetName());
        return false;
    }
    // The resolved shader is handed on, which may be the error shader, so that it matches the form
    // the pass was taken from.
    MaterialApplyPass(device, material, *subShader.passes[size_t(passIndex)], keywordState, shader, passIndex, out);
    return true;
}

int32_t MaterialApplyPass(GfxDevice& device, Material& material, ShaderScript::Pass& pass,
                          ShaderKeywordSet& keywordState, Shader* shader, int /*passIndex*/,
                          ShaderScript::SubProgram** out)
{
    PrepareForDrawing(&device, material);
    // Fetched only after PrepareForDrawing, which may have created the record.
    SharedMaterialData* data = material.sharedData;
    if (data == nullptr)
        return -1;
    KeywordScope scope(keywordState, data->keywords);
    // The return value is computed before scope is destroyed, so PassApply sees the merged
    // keywords and the caller's words come back afterwards.
    return PassApply(device, pass, data->stateValuesHash, shader, keywordState, data->properties, out);
}

int32_t MaterialApplyPassWithSharedData(GfxDevice& device, SharedMaterialData& data, ShaderScript::Pass& pass,
                                        ShaderKeywordSet& keywordState, ShaderScript::SubProgram** out)
{
    KeywordScope scope(keywordState, data.keywords);
    return PassApply(device, pass, data.stateValuesHash, data.shader, keywordState, data.properties, out);
}

void MaterialSetOverrideTag(Material& material, ShaderTagID tag, ShaderTagID value)
{
    material.EnsureSharedData();
    // Unsharing comes before the edit so that other holders of the record, such as render jobs, do
    // not see the tag change. The record is then reached through material.sharedData again, as it
    // may be a new one.
    MaterialUnshareData(material);
    material.SetDirty();
    if (value == kShaderTagNone)
        material.sharedData->RemoveTag(tag);
    else
        material.sharedData->SetTag(tag, value);
}

// Compares tag IDs rather than strings, and the lowest matching pass type wins.
int MaterialPassLightModeIndex(const ShaderTagMap& tags, int defaultIndex)
{
    const auto found = tags.find(kShaderTagLightMode);
    if (found == tags.end())
        return defaultIndex;
    for (int i = 0; i < kShaderPassTypeCount; ++i)
        if (GetLightModeTagID(ShaderPassType(i)) == found->second)
            return i;
    return kNeverExecutedPassIndex;
}

SharedMaterialData* MaterialAcquireForRendering(Material& material)
{
    PrepareForDrawing(GetGfxDevicePtr(), material);
    SharedMaterialData* data = material.sharedData;
    if (data == nullptr)
        return nullptr;
    // The reference is taken before the refreshes and passes to the caller, who must release it;
    // the null return above carries none.
    data->AddRef();
    const ShaderConstantLayout* layout = GetPerMaterialConstantBufferMode() ? PerMaterialLayoutOf(*data) : nullptr;
    if (layout != nullptr)
    {
        if (material.textureBindingsDirty)
        {
            MaterialRefreshTextureTable(*data, *layout);
            material.textureBindingsDirty = false;
        }
        // A record whose buffer went back to the pool (another holder unshared from it) uploads anew.
        if (material.constantBufferDirty || data->constantBuffer == nullptr)
        {
            MaterialRefreshConstantBuffer(GetGfxDevice(), *data, *layout);
            material.constantBufferDirty = false;
        }
    }
    return data;
}

// Does no work and changes no dirty flag. On null the caller can fall back to
// MaterialAcquireForRendering, which does the preparation.
SharedMaterialData* MaterialPeekForRendering(Material& material)
{
    SharedMaterialData* data = material.sharedData;
    if (data == nullptr || !data->IsBuilt() || static_cast<Shader*>(data->shader) == nullptr ||
        (data->flags & kSharedMaterialStateDirty) != 0)
        return nullptr;
    if (GetPerMaterialConstantBufferMode() && PerMaterialLayoutOf(*data) != nullptr &&
        (material.textureBindingsDirty || material.constantBufferDirty))
        return nullptr;
    data->AddRef();
    return data;
}

void MaterialRefreshTextureTable(SharedMaterialData& data, const ShaderConstantLayout& layout)
{
    // The count is clamped to the record's fixed number of slots; texture entries of the layout
    // beyond it are ignored, and slots past count keep their former IDs.
    const int count = layout.textureCount < kMaterialTextureSlotCount ? layout.textureCount : kMaterialTextureSlotCount;
    for (int i = 0; i < count; ++i)
    {
        const MaterialTextureEntry& slot = layout.textures[i];
        const ShaderPropertyTexture* texture = data.properties.GetTexture(slot.name);
        data.textureIDs[i] = texture != nullptr && texture->textureID != 0
                                 ? texture->textureID
                                 : GetDefaultTextureIDForDimension(slot.dimension);
    }
}

void MaterialRefreshConstantBuffer(GfxDevice& device, SharedMaterialData& data, const ShaderConstantLayout& layout)
{
    if (layout.bufferSize <= 0)
        return;
    const size_t size = size_t(layout.bufferSize);
    // Blocks of up to 1984 bytes use the stack; from 1985 on they come from the temporary
    // allocator. Both are 16-byte aligned, and neither is initialized here because PackAndUpload
    // clears the block.
    if (size < kStackScratchLimit)
    {
        alignas(16) uint8_t block[kStackScratchLimit];
        PackAndUpload(device, data, layout, block, size);
        return;
    }
    dynamic_array<uint8_t, 16> block(kMemTempAlloc);
    block.resize_uninitialized(size);
    PackAndUpload(device, data, layout, block.data(), size);
}
