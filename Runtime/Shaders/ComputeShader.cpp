/*
 * Turns the variant chosen for the current device into programs, binding slots and one block of
 * constant values, then dispatches its kernels. Loading releases any earlier runtime and builds a
 * new one. Setters write into the slots or the constant block, and a value set directly by a
 * caller stops following the property sheets. At each dispatch the names still tracked are
 * refreshed from the sheets, the kernel is validated, constants are uploaded and resources bound.
 * Dirty bits decide which constant buffers need uploading and are cleared after the dispatch.
 */
#include "Runtime/Shaders/ComputeShader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/ComputeShaderTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

IMPLEMENT_OBJECT_CLASS(ComputeShader, kComputeShaderClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(ComputeShader)

namespace
{
constexpr uint32_t kComputeShaderCap = 0x4000;
// These two tag the names in kernelProperties and choose whether a dispatch looks a name up as a
// texture or as a buffer.
constexpr int32_t kKindTexture = 3;
constexpr int32_t kKindBuffer = 4;

// The texts logged so far, by hash: a fixed table, so names from stored data cannot grow it; once
// it is full, further new texts are logged every time (never dropped).
constexpr size_t kLoggedTextCapacity = 1024;
// Guards the hash table and its count.
std::mutex g_LoggedMutex;
uint32_t g_LoggedHashes[kLoggedTextCapacity];
size_t g_LoggedCount = 0;

// 32-bit FNV-1a. The uint8_t cast keeps bytes above 127 from being sign-extended into the upper
// bits of the hash.
uint32_t TextHash(const char* text)
{
    uint32_t hash = 2166136261u;
    for (; *text != '\0'; ++text)
        hash = (hash ^ uint8_t(*text)) * 16777619u;
    return hash;
}

// Logs a dispatch-validation message once per distinct text.
template <class... Args>
void LogValidationOnce(const char* format, Args... args)
{
    // Longer messages are cut to 511 characters, so texts that differ only after that count as the
    // same.
    char text[512];
    std::snprintf(text, sizeof(text), format, args...);
    const uint32_t hash = TextHash(text);
    {
        // The lock covers just the table; it is released before the message is logged.
        std::lock_guard<std::mutex> lock(g_LoggedMutex);
        if (std::find(g_LoggedHashes, g_LoggedHashes + g_LoggedCount, hash) != g_LoggedHashes + g_LoggedCount)
            return;
        if (g_LoggedCount < kLoggedTextCapacity)
            g_LoggedHashes[g_LoggedCount++] = hash;
    }
    // The finished text goes in as an argument, because a percent sign in a shader or property
    // name would otherwise be read as a format.
    ErrorStringMsg("%s", text);
}

// For these renderers a variant is chosen by level as well, and its stored constant buffers are
// emptied before programs are made.
bool IsOpenGLRenderer(int32_t renderer)
{
    return renderer == 8 || renderer == 11 || renderer == 17;
}

const char* NameOf(int32_t id)
{
    return FastPropertyNameGetName(FastPropertyName{id});
}

// The bytes a parameter takes in its buffer; negative for a stored shape that gives none (counts
// outside what any buffer could hold are refused before they are multiplied).
int64_t ParamByteSize(const ComputeShaderParam& p)
{
    // With both counts at this limit the largest product is 16 * 2^48, well inside 64 bits.
    constexpr int32_t kMaxCount = 1 << 24;
    if (p.colCount < 0 || p.colCount > kMaxCount || p.arraySize > kMaxCount)
        return -1;
    // A lone vector is packed, so three columns take 12 bytes, while array elements take 16 each,
    // so five floats take 80. Below, a matrix takes 16 bytes per column: 64 for four columns, 128
    // for an array of two.
    if (p.rowCount < 2)
        return p.arraySize < 1 ? int64_t(4) * p.colCount : int64_t(16) * p.arraySize;
    return int64_t(p.colCount) * (p.arraySize >= 1 ? int64_t(16) * p.arraySize : 16);
}

// 0 is a float, 1 a vector and 2 a matrix; FeedFromGlobals uses this to pick the sheet's value
// kind and element size. The column test comes first, so one column counts as a float whatever the
// row count.
int32_t ParamKind(const ComputeShaderParam& p)
{
    return p.colCount == 1 ? 0 : (p.rowCount == 1 ? 1 : 2);
}

// Keeps the first entries up to the limit and logs the excess. The table belongs to the loaded
// variant, which is shortened in place.
template <class Table>
void ClampTable(Table& table, int limit, const char* what, const ComputeShader& shader, int32_t kernelName)
{
    if (int(table.size()) <= limit)
        return;
    ErrorStringMsg(
        "There are more %s (%d) than the maximum supported (%d) in ComputeShader '%s' kernel '%s'.", what,
        int(table.size()), limit, shader.GetName(), NameOf(kernelName));
    table.resize(size_t(limit));
}

// The variant's buffers past the fixed tables, and parameters that do not fit their buffer, are dropped.
void CheckConstantBuffers(ComputeShader& shader, ComputeShaderVariant& variant)
{
    // Has to happen before MakeConstantBuffers and FillKernelTables, which index fixed arrays by
    // buffer number.
    if (variant.constantBuffers.size() > size_t(kComputeMaxConstantBuffers))
    {
        ErrorStringMsg(
            "There are more constant buffers (%d) than the maximum supported (%d) in ComputeShader '%s' "
            "kernel '%s'.",
            int(variant.constantBuffers.size()), kComputeMaxConstantBuffers, shader.GetName(),
            variant.kernels.empty() ? "" : NameOf(variant.kernels[0].nameID));
        variant.constantBuffers.resize(size_t(kComputeMaxConstantBuffers));
    }
    for (ComputeShaderCB& cb : variant.constantBuffers)
    {
        if (cb.byteSize < 0)
        {
            ErrorStringMsg(
                "ComputeShader '%s': constant buffer '%s' has a negative size (%d); it is left empty",
                shader.GetName(), NameOf(cb.name), cb.byteSize);
            // Emptied rather than erased, so the buffers after it keep their numbers. A parameter
            // of one byte or more then no longer fits and is dropped below.
            cb.byteSize = 0;
        }
        else if (cb.byteSize > kComputeMaxConstantBufferBytes)
        {
            ErrorStringMsg(
                "ComputeShader '%s': constant buffer '%s' has a size (%d) past the maximum supported (%d); "
                "it is left empty",
                shader.GetName(), NameOf(cb.name), cb.byteSize, kComputeMaxConstantBufferBytes);
            cb.byteSize = 0;
        }
        // ComputeShaderSetValue relies on this test and writes without checking bounds again. The
        // sum is 64-bit, so a large stored offset cannot wrap: in a 64-byte buffer, a
        // four-component vector at offset 60 would end at 76 and is refused.
        auto fits = [&](const ComputeShaderParam& p)
        {
            const int64_t size = ParamByteSize(p);
            return p.offset >= 0 && size >= 0 && int64_t(p.offset) + size <= int64_t(cb.byteSize);
        };
        // Logged in a pass of its own, while the parameters are still intact; remove_if moves
        // elements over the ones it drops.
        for (const ComputeShaderParam& p : cb.params)
            if (!fits(p))
                ErrorStringMsg(
                    "ComputeShader '%s': parameter '%s' does not fit constant buffer '%s' (offset %d of "
                    "%d bytes); it is dropped",
                    shader.GetName(), NameOf(p.name), NameOf(cb.name), p.offset, cb.byteSize);
        cb.params.erase(std::remove_if(cb.params.begin(), cb.params.end(),
                                       [&](const ComputeShaderParam& p) { return !fits(p); }),
                        cb.params.end());
    }
}

// Trims the kernel's stored tables, copies them into runtime slots and records each texture,
// buffer and output name in properties, which is the list a dispatch refreshes from the sheets.
void FillKernelTables(ComputeShader& shader, const ComputeShaderVariant& variant, ComputeShaderKernel& source,
                      ComputeRuntimeKernel& kernel, std::map<int32_t, int32_t>& properties)
{
    ClampTable(source.cbs, kComputeMaxConstantBuffers, "constant buffers", shader, source.nameID);
    ClampTable(source.textures, kComputeMaxTextures, "textures", shader, source.nameID);
    ClampTable(source.builtinSamplers, kComputeMaxSamplers, "texture samplers", shader, source.nameID);
    ClampTable(source.inBuffers, kComputeMaxInBuffers, "buffers", shader, source.nameID);
    ClampTable(source.outBuffers, kComputeMaxOutputs, "uavs", shader, source.nameID);
    // Bind points are stored under the variant's buffer number, the same index MakeConstantBuffers
    // uses for offsets, sizes and dirty bits, so the kernel's own list order does not matter.
    for (const ComputeShaderResource& cb : source.cbs)
        for (size_t i = 0; i < variant.constantBuffers.size(); ++i)
            if (variant.constantBuffers[i].name == cb.name)
                kernel.constantBufferBindPoints[i] = cb.bindPoint;
    for (const ComputeShaderResource& t : source.textures)
    {
        ComputeTextureSlot slot;
        slot.name = t.name;
        slot.bindPoint = t.bindPoint;
        slot.samplerBindPoint = t.samplerBindPoint;
        slot.texDimension = t.texDimension;
        kernel.textures.push_back(slot);
        properties[t.name] = kKindTexture;
    }
    for (const ComputeShaderBuiltinSampler& s : source.builtinSamplers)
        kernel.samplers.push_back(ComputeSamplerSlot{s.sampler, s.bindPoint});
    for (const ComputeShaderResource& b : source.inBuffers)
    {
        // The null buffer marks the slot as unset until a setter fills it; ValidateKernel refuses
        // a dispatch while it stays null.
        kernel.inBuffers.push_back(
            ComputeBufferSlot{b.name, b.bindPoint, b.counterBinding, b.counterOffset, nullptr});
        properties[b.name] = kKindBuffer;
    }
    for (const ComputeShaderResource& o : source.outBuffers)
    {
        ComputeOutputSlot slot;
        slot.name = o.name;
        // The texture bit is runtime state that tells which resource the output holds. Cleared
        // here, it makes each output start as a buffer until ComputeShaderSetTexture sets the bit.
        slot.bindPoint = uint32_t(o.bindPoint) & ~kComputeOutputTextureBit;
        slot.counterBinding = o.counterBinding;
        slot.counterOffset = o.counterOffset;
        slot.texDimension = o.texDimension;
        kernel.outputs.push_back(slot);
        // Outputs are tracked as buffers, so the sheets never feed one as a texture through this
        // entry. Coming last, this also wins for a name that is in the texture table too.
        properties[o.name] = kKindBuffer;
    }
}

// Lays the buffers end to end in one block of values. Sizes 64, 32 and 16 get offsets 0, 64 and
// 96, with a total of 112. The block is made after the loop, once the total is known.
void MakeConstantBuffers(ComputeShader& shader, const ComputeShaderVariant& variant)
{
    shader.constantBufferCount = int32_t(variant.constantBuffers.size());
    uint32_t total = 0;
    for (int32_t i = 0; i < shader.constantBufferCount; ++i)
    {
        const ComputeShaderCB& cb = variant.constantBuffers[size_t(i)];
        shader.constantOffsets[i] = total;
        shader.constantSizes[i] = uint32_t(cb.byteSize);
        total += uint32_t(cb.byteSize);
        // Each buffer starts dirty, so the first dispatch that uses it uploads it even if no value
        // was set.
        shader.constantDirtyMask |= 1u << i;
        // Parameters begin by following the global values; a direct ComputeShaderSetValue takes
        // the name out again.
        for (const ComputeShaderParam& p : cb.params)
            shader.globalParams[p.name] = {ParamKind(p), std::max(1, p.arraySize)};
    }
    shader.constantDataSize = total;
    shader.kernelData.CreateConstantBufferValues(total);
    if (shader.constantBufferCount > 0)
        GetGfxDevice().CreateComputeConstantBuffers(shader.constantBufferCount, shader.constantSizes,
                                                    shader.constantBuffers);
}

// A built-in name takes the device's built-in value: a vector (an array its following elements, as
// far as the table goes) or a matrix. False for other names.
bool FeedFromBuiltins(ComputeShader& shader, int32_t name, int32_t arraySize)
{
    if (!FastPropertyName{name}.IsBuiltin())
        return false;
    // A built-in name carries its group in the upper bits and its table index in the lower ones.
    const uint32_t group = uint32_t(name) & ~kFastPropertyNameIndexMask;
    const int index = int(uint32_t(name) & kFastPropertyNameIndexMask);
    const BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    if (group == kFastPropertyNameBuiltinVector && index < kBuiltinVectorCount)
    {
        // Stops at the end of the table: an array of 5 starting two vectors before the end gets 2.
        // The index test above keeps the upper bound at 1 or more, as std::clamp needs bounds in
        // order.
        const int count = std::clamp(arraySize, 1, kBuiltinVectorCount - index);
        ComputeShaderSetValue(shader, name, sizeof(Vector4f) * size_t(count), &values.vectors[index], true);
        return true;
    }
    if (group == kFastPropertyNameBuiltinMatrix && index < kBuiltinMatrixCount)
    {
        const int count = std::clamp(arraySize, 1, kBuiltinMatrixCount - index);
        ComputeShaderSetValue(shader, name, sizeof(Matrix4x4f) * size_t(count), &values.matrices[index],
                              true);
        return true;
    }
    // A built-in name outside both tables falls through to the property sheets.
    return false;
}

// A global value for a parameter still fed from the properties: a built-in name from the device's
// built-in values, others from the sheet given, else the global sheet. False when none holds it.
bool FeedFromGlobals(ComputeShader& shader, int32_t name, int32_t kind, int32_t arraySize,
                     const ShaderPropertySheet* sheet)
{
    if (FeedFromBuiltins(shader, name, arraySize))
        return true;
    const ShaderPropertySheet& source = sheet != nullptr ? *sheet : GetGlobalShaderProperties();
    const ShaderPropertyKind sheetKind =
        kind == 0 ? ShaderPropertyKind::Float
                  : (kind == 1 ? ShaderPropertyKind::Vector : ShaderPropertyKind::Matrix);
    int count = 0;
    const uint32_t* words = source.GetValue(name, sheetKind, &count, nullptr);
    if (words == nullptr)
        return false;
    // Takes no more than both sides have: 8 values in the sheet for an array of 4 give 4. The
    // lower bound of 1 covers a reported count of 0.
    count = std::max(1, std::min(count, arraySize));
    if (kind == 0 && count > 1)
    {
        // Each float of an array takes a 16-byte element.
        dynamic_array<uint32_t> expanded(kMemTempAlloc);
        // Zero-filled, so the three words after each float are padding: three floats become 12
        // words, with the values at 0, 4 and 8.
        expanded.resize(size_t(count) * 4, 0u);
        for (int i = 0; i < count; ++i)
            expanded[size_t(i) * 4] = words[i];
        ComputeShaderSetValue(shader, name, expanded.size() * 4, expanded.data(), true);
        return true;
    }
    const size_t elementBytes = kind == 0 ? 4 : (kind == 1 ? 16 : 64);
    ComputeShaderSetValue(shader, name, elementBytes * size_t(count), words, true);
    return true;
}

// Goes on after a failure so that one dispatch reports all unset or mismatched resources. An
// expected dimension of -1 accepts any texture.
bool ValidateKernel(const ComputeShader& shader, int k, const ComputeRuntimeKernel& kernel)
{
    bool ok = true;
    for (const ComputeTextureSlot& t : kernel.textures)
    {
        if (t.texture == kNoTextureID)
        {
            LogValidationOnce("Compute shader (%s): Property (%s) at kernel index (%i) is not set",
                              shader.GetName(), NameOf(t.name), k);
            ok = false;
        }
        else if (t.texDimension != -1 && t.dimension != t.texDimension)
        {
            LogValidationOnce(
                "Compute shader (%s): Property (%s) at kernel index (%i) has mismatching texture "
                "dimension (expected %d, got %d)",
                shader.GetName(), NameOf(t.name), k, t.texDimension, t.dimension);
            ok = false;
        }
    }
    for (const ComputeBufferSlot& b : kernel.inBuffers)
        if (b.buffer == nullptr)
        {
            LogValidationOnce("Compute shader (%s): Property (%s) at kernel index (%i) is not set",
                              shader.GetName(), NameOf(b.name), k);
            ok = false;
        }
    // The texture bit picks which half of the slot is checked. An unset output buffer with
    // _counterBuf in its name is let through, and BindKernelResources leaves it out of the list.
    for (const ComputeOutputSlot& o : kernel.outputs)
    {
        if ((o.bindPoint & kComputeOutputTextureBit) != 0)
        {
            if (o.texture == kNoTextureID || (o.texDimension != -1 && o.dimension != o.texDimension))
            {
                LogValidationOnce(
                    "Compute shader (%s): Property (%s) at kernel index (%i) has mismatching output "
                    "texture dimension (expected %d, got %d)",
                    shader.GetName(), NameOf(o.name), k, o.texDimension, o.dimension);
                ok = false;
            }
        }
        else if (o.buffer == nullptr && std::strstr(NameOf(o.name), "_counterBuf") == nullptr)
        {
            LogValidationOnce("Compute shader (%s): Property (%s) at kernel index (%i) is not set",
                              shader.GetName(), NameOf(o.name), k);
            ok = false;
        }
    }
    return ok;
}

ComputeBufferID IDOf(const ComputeBuffer* buffer)
{
    return buffer != nullptr ? buffer->bufferID : 0;
}

// The kernel's textures, buffers and outputs in the device's binding lists.
void BindKernelResources(GfxDevice& device, const ComputeRuntimeKernel& kernel)
{
    using Lists = GfxComputeResourceLists;
    // The lists are given pointers into these vectors, which therefore have to stay alive until
    // UpdateComputeResources returns.
    std::vector<Lists::Texture> textures;
    std::vector<Lists::Buffer> buffers;
    std::vector<Lists::RandomWrite> writes;
    textures.reserve(kernel.textures.size());
    for (const ComputeTextureSlot& t : kernel.textures)
        textures.push_back(Lists::Texture{t.texture, t.dimension, t.bindPoint, -1});
    for (const ComputeBufferSlot& b : kernel.inBuffers)
        if (b.buffer != nullptr)
            buffers.push_back(Lists::Buffer{IDOf(b.buffer), b.bindPoint, b.counterBinding, b.counterOffset});
    for (const ComputeOutputSlot& o : kernel.outputs)
    {
        const bool texture = (o.bindPoint & kComputeOutputTextureBit) != 0;
        if (!texture && o.buffer == nullptr)
            continue;
        // The bind point is passed on with the texture bit still in it.
        writes.push_back(Lists::RandomWrite{texture ? 0 : IDOf(o.buffer), texture ? o.texture : kNoTextureID,
                                            int32_t(o.bindPoint), o.counterBinding, o.counterOffset});
    }
    const Lists lists = Lists::Over(textures.data(), textures.size(), buffers.data(), buffers.size(), writes.data(),
                                    writes.size());
    device.UpdateComputeResources(lists);
}

// Steps shared by both dispatch forms; false when the dispatch must not happen.
bool PrepareDispatch(ComputeShader& shader, int k, const ShaderPropertySheet* sheet)
{
    // The support, range and program tests come first because everything after them indexes the
    // kernel or needs its program.
    if ((GetGraphicsCaps().shaderCaps & kComputeShaderCap) == 0)
    {
        ErrorString("Platform does not support compute shaders");
        return false;
    }
    if (k < 0 || k >= int(shader.kernels.size()))
    {
        ErrorStringMsg("Kernel index (%i) out of range", k);
        return false;
    }
    ComputeRuntimeKernel& kernel = shader.kernels[size_t(k)];
    if (kernel.program == 0)
    {
        ErrorStringMsg("Kernel at index (%i) is invalid", k);
        return false;
    }
    GfxDevice& device = GetGfxDevice();
    device.PrepareComputeDispatch(kernel.program);
    // Copied: feeding a value from globals does not change the map, but keep the walk independent.
    const std::vector<std::pair<int32_t, std::pair<int32_t, int32_t>>> fed(shader.globalParams.begin(),
                                                                           shader.globalParams.end());
    // The result is ignored on purpose of the flow: a parameter that no source holds keeps the
    // value it had at the last dispatch.
    for (const auto& [name, shape] : fed)
        FeedFromGlobals(shader, name, shape.first, shape.second, sheet);
    const ShaderPropertySheet& source = sheet != nullptr ? *sheet : GetGlobalShaderProperties();
    // Names found here are set with tracking kept, so they follow the sheets at the next dispatch
    // too. A name the sheet does not hold leaves its slot as it was.
    const std::map<int32_t, int32_t> properties = shader.kernelProperties[size_t(k)];
    for (const auto& [name, kind] : properties)
    {
        if (kind == kKindTexture)
        {
            if (const ShaderPropertyTexture* t = source.GetTexture(name); t != nullptr && t->textureID != 0)
                ComputeShaderSetTexture(shader, k, name, t->textureID, t->dimension, true, false);
        }
        else
        {
            // The sheet keeps the ComputeBuffer pointer as an integer; 0 means none.
            intptr_t handle = 0;
            if (source.GetBuffer(name, &handle) && handle != 0)
                ComputeShaderSetBuffer(shader, k, name, reinterpret_cast<ComputeBuffer*>(handle), true);
        }
    }
    // Validation has to follow the refresh above, which may have filled slots that were empty
    // until now.
    if (!ValidateKernel(shader, k, kernel))
        return false;
    // Comes after the refresh, which can change values and set more dirty bits. The mask is left
    // as it is here and cleared once the dispatch has been issued.
    device.UpdateComputeConstantBuffers(shader.constantBufferCount, shader.constantBuffers, shader.constantDirtyMask,
                                        shader.kernelData.GetConstantBufferValues(), shader.constantDataSize,
                                        shader.constantSizes, shader.constantOffsets,
                                        kernel.constantBufferBindPoints);
    BindKernelResources(device, kernel);
    return true;
}

// Buffers this kernel does not bind stay dirty for the kernels that do. With mask 3 and a kernel
// that binds buffer 0 alone, the mask becomes 2.
void ClearKernelDirtyBits(ComputeShader& shader, const ComputeRuntimeKernel& kernel)
{
    for (int i = 0; i < shader.constantBufferCount; ++i)
        if (kernel.constantBufferBindPoints[i] >= 0)
            shader.constantDirtyMask &= ~(1u << i);
}
} // namespace

ComputeShader::ComputeShader(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}

ComputeShader::~ComputeShader()
{
    ComputeShaderReleaseRuntime(*this);
}

bool ComputeShader::RegisterComputeShaderClass(const char* moduleName)
{
    return RegisterClass(moduleName);
}

// The variants are the stored state; programs, slots and values are rebuilt from them in
// AwakeFromLoad.
template <class TransferFunction>
void ComputeShader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(variants, "variants");
    transfer.Align();
}

void ComputeShader::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // On a reload the old programs and constant buffers must go first, since creation overwrites
    // their handles.
    ComputeShaderReleaseRuntime(*this);
    ComputeShaderCreateRuntime(*this);
}

// Returns the index of the variant to use and, with no match, appends an empty one, so the result
// is always a valid index.
int32_t ComputeShaderSelectVariant(ComputeShader& shader, int32_t renderer, int32_t level)
{
    if (renderer == kComputeRendererCurrent)
    {
        renderer =
            IsGfxDeviceCreated() ? int32_t(GetGfxDevice().GetRenderer()) : int32_t(GfxDeviceRenderer::Null);
        // The caller's level is replaced by the device's here; for other renderers the level plays
        // no part in the choice.
        if (IsOpenGLRenderer(renderer))
            level = GetGraphicsCaps().gles.level;
    }
    int32_t best = -1;
    for (size_t i = 0; i < shader.variants.size(); ++i)
    {
        const ComputeShaderVariant& v = shader.variants[i];
        if (v.targetRenderer != renderer)
            continue;
        if (!IsOpenGLRenderer(renderer))
            return int32_t(i);
        if (v.targetLevel == level)
            return int32_t(i);
        // Levels 1 to 4 and 5 to 12 are separate families. Without an exact match, the highest
        // lower level in the same family wins: for level 3 with variants at 1, 2 and 5, the one at
        // 2 is taken.
        const bool esFamily = level >= 1 && level <= 4;
        const bool sameFamily = esFamily ? (v.targetLevel >= 1 && v.targetLevel <= 4)
                                         : (v.targetLevel >= 5 && v.targetLevel <= 12);
        if (sameFamily && v.targetLevel < level &&
            (best < 0 || v.targetLevel > shader.variants[size_t(best)].targetLevel))
            best = int32_t(i);
    }
    if (best >= 0)
        return best;
    // It has no kernels, so kernel lookups fail in the ordinary way. Renderer and level are filled
    // in so that asking again finds this entry instead of adding another.
    ComputeShaderVariant empty;
    empty.targetRenderer = renderer;
    empty.targetLevel = level;
    shader.variants.push_back(std::move(empty));
    return int32_t(shader.variants.size() - 1);
}

void ComputeShaderCreateRuntime(ComputeShader& shader)
{
    // Without a device (tools reading data) there is nothing to make programs on.
    if (!IsGfxDeviceCreated())
        return;
    const int32_t index = ComputeShaderSelectVariant(shader, kComputeRendererCurrent, 0);
    shader.selectedVariant = index;
    // The reference is taken after the selection, which may append to the vector and move its
    // elements.
    ComputeShaderVariant& variant = shader.variants[size_t(index)];
    GfxDevice& device = GetGfxDevice();
    // Emptied before the loop below hands the list to ResolveComputeProgramResources.
    if (IsOpenGLRenderer(variant.targetRenderer))
        variant.constantBuffers.clear();
    shader.kernels.clear();
    shader.kernels.resize(variant.kernels.size());
    // The variant's kernels, the runtime kernels and these maps share one index, the kernel index
    // that callers pass in.
    shader.kernelProperties.assign(variant.kernels.size(), std::map<int32_t, int32_t>());
    for (size_t k = 0; k < variant.kernels.size(); ++k)
    {
        ComputeShaderKernel& source = variant.kernels[k];
        ComputeRuntimeKernel& kernel = shader.kernels[k];
        const std::string label = std::string(shader.GetName()) + "." + NameOf(source.nameID);
        kernel.program = device.CreateComputeProgram(source.code.data(), source.code.size(), label.c_str());
        // A kernel that fails keeps its place with program 0, so the indices of the others hold;
        // PrepareDispatch refuses it by that 0.
        if (kernel.program == 0)
            continue;
        std::vector<GfxComputeLooseUniform> loose;
        device.ResolveComputeProgramResources(kernel.program, source, variant.constantBuffers, loose,
                                              variant.resourcesResolved);
        for (const GfxComputeLooseUniform& u : loose)
            kernel.uniforms.push_back(u);
    }
    // The order matters: resolution is given the buffer list first, then unfit buffers and
    // parameters are dropped, and after that the bind points, offsets and values are built from
    // what remains.
    CheckConstantBuffers(shader, variant);
    for (size_t k = 0; k < variant.kernels.size(); ++k)
        FillKernelTables(shader, variant, variant.kernels[k], shader.kernels[k], shader.kernelProperties[k]);
    MakeConstantBuffers(shader, variant);
}

void ComputeShaderReleaseRuntime(ComputeShader& shader)
{
    // With no runtime made, the call returns without asking for the device, so it can be repeated.
    if (shader.selectedVariant < 0 && shader.kernels.empty() && shader.constantBufferCount == 0)
        return;
    // When the device is already gone, the handles are just forgotten and the rest of the state is
    // still cleared.
    GfxDevice* device = GetGfxDevicePtr();
    for (ComputeRuntimeKernel& kernel : shader.kernels)
        if (kernel.program != 0 && device != nullptr)
            device->DestroyComputeProgram(kernel.program);
    shader.kernels.clear();
    if (shader.constantBufferCount > 0 && device != nullptr)
        device->DestroyComputeConstantBuffers(shader.constantBufferCount, shader.constantBuffers);
    shader.constantBufferCount = 0;
    std::fill(std::begin(shader.constantBuffers), std::end(shader.constantBuffers), 0);
    shader.kernelData.ReleaseKernels();
    shader.constantDataSize = 0;
    shader.constantDirtyMask = 0;
    shader.globalParams.clear();
    shader.kernelProperties.clear();
    // The value -1 marks that no runtime exists: setting values, finding kernels and reading group
    // sizes all test for it. The variants stay, so a new runtime can be made.
    shader.selectedVariant = -1;
}

// Searches the selected variant by name and returns the index used by the setters and dispatches.
// A kernel whose program could not be made is still found here.
int ComputeShaderFindKernel(const ComputeShader& shader, int32_t nameID)
{
    if (shader.selectedVariant >= 0)
    {
        const ComputeShaderVariant& variant = shader.variants[size_t(shader.selectedVariant)];
        for (size_t k = 0; k < variant.kernels.size() && k < shader.kernels.size(); ++k)
            if (variant.kernels[k].nameID == nameID)
                return int(k);
    }
    ErrorStringObject(shader.GetInstanceID(), "Kernel '%s' not found", NameOf(nameID));
    return -1;
}

bool ComputeShaderGetKernelThreadGroupSizes(const ComputeShader& shader, int kernel, uint32_t& x, uint32_t& y,
                                            uint32_t& z)
{
    // The runtime kernels match the variant's one for one, so this range test covers the lookup
    // below. On false the outputs are left unchanged.
    if (shader.selectedVariant < 0 || kernel < 0 || kernel >= int(shader.kernels.size()))
        return false;
    const uint32_t* size =
        shader.variants[size_t(shader.selectedVariant)].kernels[size_t(kernel)].threadGroupSize;
    x = size[0];
    y = size[1];
    z = size[2];
    return true;
}

void ComputeShaderSetValue(ComputeShader& shader, int32_t nameID, size_t byteCount, const void* data,
                           bool fromGlobals)
{
    // A value set by the caller takes the name off the global feed, so later dispatches do not
    // overwrite it. This comes before the tests below, so a null data pointer ends the feed as
    // well.
    if (!fromGlobals)
        shader.globalParams.erase(nameID);
    if (shader.selectedVariant < 0 || data == nullptr)
        return;
    const ComputeShaderVariant& variant = shader.variants[size_t(shader.selectedVariant)];
    uint8_t* block = shader.kernelData.GetConstantBufferValues();
    // The first parameter with this name, in buffer order, takes the value and ends the call;
    // uniforms outside buffers are tried when none matches.
    for (int i = 0; i < shader.constantBufferCount; ++i)
    {
        for (const ComputeShaderParam& p : variant.constantBuffers[size_t(i)].params)
        {
            if (p.name != nameID)
                continue;
            // Every parameter was checked against its buffer when the runtime was made.
            const size_t size = size_t(ParamByteSize(p));
            // Shorter data leaves the rest of the parameter as it was, and longer data is cut: a
            // 12-byte vector given 16 bytes from a sheet takes 12.
            const size_t n = std::min(size, byteCount);
            uint8_t* to = block + shader.constantOffsets[i] + size_t(p.offset);
            dynamic_array<uint8_t> converted(kMemTempAlloc);
            const void* from = data;
            // Values from globals arrive as floats, so parameters of these types are converted
            // word by word, type 5 to unsigned and the others to signed. Values set directly are
            // copied as they are.
            if (fromGlobals && (p.type == 1 || p.type == 4 || p.type == 5))
            {
                converted.resize_uninitialized(n - n % 4);
                for (size_t w = 0; w + 4 <= n; w += 4)
                {
                    float value;
                    std::memcpy(&value, static_cast<const uint8_t*>(data) + w, 4);
                    if (p.type == 5)
                    {
                        // Converting a float outside the target's range is undefined in C++, so
                        // such values become 0, as does NaN, which fails both comparisons. 3.7
                        // becomes 3 and -1 becomes 0.
                        const uint32_t u = value > 0.0f && value < 4.2e9f ? uint32_t(value) : 0u;
                        std::memcpy(converted.data() + w, &u, 4);
                    }
                    else
                    {
                        // The signed form keeps negatives and drops the fraction, so -2.5 becomes
                        // -2.
                        const int32_t s = value > -2.1e9f && value < 2.1e9f ? int32_t(value) : 0;
                        std::memcpy(converted.data() + w, &s, 4);
                    }
                }
                from = converted.data();
            }
            const size_t copied = from == data ? n : converted.size();
            if (copied == 0)
                return;
            // An equal value leaves a clean buffer clean and saves an upload. If the buffer is
            // already dirty it will be uploaded anyway, so the comparison is skipped.
            if ((shader.constantDirtyMask & (1u << i)) == 0 && std::memcmp(to, from, copied) == 0)
                return;
            std::memcpy(to, from, copied);
            shader.constantDirtyMask |= 1u << i;
            return;
        }
    }
    // Reached when no constant buffer holds the name. The value goes straight to each program that
    // has such a uniform, without the integer conversion above.
    for (ComputeRuntimeKernel& kernel : shader.kernels)
        for (const ComputeShaderUniform& u : kernel.uniforms)
            if (u.name == nameID && kernel.program != 0)
                GetGfxDevice().SetComputeUniform(kernel.program, u, byteCount, data);
}

bool ComputeShaderSetTexture(ComputeShader& shader, int k, int32_t nameID, TextureID texture,
                             int32_t dimension, bool keepTracking, bool lacksRandomWrite)
{
    if (k < 0 || k >= int(shader.kernels.size()))
        return false;
    // A texture set by the caller stops following the sheets. The removal comes before the later
    // tests, so it holds even if the texture is then not bound.
    if (!keepTracking)
        shader.kernelProperties[size_t(k)].erase(nameID);
    // A memoryless render texture has no storage a kernel could read or write: nothing is bound.
    if (const Texture* named = LookUpTextureByID(texture); named != nullptr && named->IsMemoryless())
        return true;
    ComputeRuntimeKernel& kernel = shader.kernels[size_t(k)];
    // The loop does not stop at a match, since one name may fill several slots.
    for (ComputeTextureSlot& slot : kernel.textures)
        if (slot.name == nameID)
        {
            slot.texture = texture;
            slot.dimension = dimension;
        }
    for (ComputeOutputSlot& slot : kernel.outputs)
    {
        if (slot.name != nameID)
            continue;
        if (lacksRandomWrite)
        {
            ErrorStringMsg(
                "Attempting to bind Texture ID %d as UAV, the texture wasn't created with the UAV usage "
                "flag set!",
                texture);
            return false;
        }
        slot.texture = texture;
        slot.dimension = dimension;
        // Makes validation and binding read the texture fields of this output; a buffer set
        // earlier stays in the slot but is ignored.
        slot.bindPoint |= kComputeOutputTextureBit;
    }
    return true;
}

bool ComputeShaderSetBuffer(ComputeShader& shader, int k, int32_t nameID, ComputeBuffer* buffer,
                            bool keepTracking)
{
    if (k < 0 || k >= int(shader.kernels.size()))
    {
        ErrorStringMsg("Kernel index (%i) out of range", k);
        return false;
    }
    if (!keepTracking)
        shader.kernelProperties[size_t(k)].erase(nameID);
    ComputeRuntimeKernel& kernel = shader.kernels[size_t(k)];
    // The slot keeps the pointer and its bufferID is read at dispatch, so the buffer has to
    // outlive its use here or be replaced first.
    for (ComputeBufferSlot& slot : kernel.inBuffers)
        if (slot.name == nameID)
            slot.buffer = buffer;
    for (ComputeOutputSlot& slot : kernel.outputs)
        if (slot.name == nameID)
        {
            slot.buffer = buffer;
            // Turns an output that last held a texture back into a buffer output.
            slot.bindPoint &= ~kComputeOutputTextureBit;
        }
    return true;
}

bool ComputeShaderDispatch(ComputeShader& shader, int k, int x, int y, int z,
                           const ShaderPropertySheet* sheet)
{
    if (!PrepareDispatch(shader, k, sheet))
        return false;
    // Tested after the preparation, so a refused count has already refreshed and bound the
    // kernel's resources. Its dirty bits stay set, and the next dispatch uploads those constants
    // again.
    if (x <= 0 || y <= 0 || z <= 0)
    {
        ErrorString("Thread group size must be above zero");
        return false;
    }
    const ComputeRuntimeKernel& kernel = shader.kernels[size_t(k)];
    GetGfxDevice().DispatchComputeProgram(kernel.program, x, y, z);
    ClearKernelDirtyBits(shader, kernel);
    return true;
}

bool ComputeShaderDispatchIndirect(ComputeShader& shader, int k, ComputeBuffer& arguments, uint32_t offset,
                                   const ShaderPropertySheet* sheet)
{
    // The group counts are read from the arguments buffer at the byte offset, so there are no
    // counts to test here as in the direct form.
    if (!PrepareDispatch(shader, k, sheet))
        return false;
    const ComputeRuntimeKernel& kernel = shader.kernels[size_t(k)];
    GetGfxDevice().DispatchComputeProgramIndirect(kernel.program, arguments.bufferID, offset);
    // Follows the dispatch, so a dispatch refused by the preparation leaves the constants marked
    // for upload.
    ClearKernelDirtyBits(shader, kernel);
    return true;
}
