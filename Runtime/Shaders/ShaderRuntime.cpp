/*
 * Turns a parsed shader into the form used for rendering, and takes that form down again.
 * ShaderCreateRuntimeForm works down through sub-shaders, passes and stage programs to single
 * variants; a variant the device cannot run comes back null and is left out, whereas a use-pass
 * that finds nothing drops its whole sub-shader. Variants stored in a blob may be left pending,
 * and SubProgramEnsureBuilt later fills in their code and parameters, sharing the blob through
 * counts kept under its lock. Making and destroying a form both advance one generation counter.
 * The result depends on the graphics caps and device current at creation.
 */
#include "Runtime/Shaders/ShaderRuntime.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderSelection.h"
#include "Runtime/Shaders/SubProgramBlob.h"
#include "Runtime/Utilities/StringUtility.h"

using ShaderScript::SubProgramBlobSource;

namespace
{
using namespace ShaderScript;

// Starts at the largest int, so no LOD value lies above it until a limit is set.
int32_t g_GlobalMaximumLOD = INT_MAX;
// Stored tiers from this value up pass the tier test in CreateVariant whatever the active tier is;
// a lower one must equal it. With active tier 2, a variant of tier 1 is dropped and one of tier 3
// is kept.
constexpr int32_t kEveryTier = 3;
// Bounds the shader part of a use-pass name: 255 characters before the last slash are accepted,
// 256 make the use fail.
constexpr int32_t kMaxShaderNameLength = 255;

// Messages can be written without a shader: SubProgramEnsureBuilt passes null to AddParameters,
// and the placeholder then stands in for the name.
const char* NameOf(const Shader* shader)
{
    return shader != nullptr ? shader->GetName() : "<unknown shader>";
}

int32_t InstanceIDOf(const Shader* shader)
{
    return shader != nullptr ? shader->GetInstanceID() : 0;
}

ShaderTagMap TagIDs(const SerializedTagMap& tags)
{
    ShaderTagMap ids;
    for (const auto& [name, value] : tags.tags)
        ids.emplace(ShaderTagFromString(name), ShaderTagFromString(value));
    return ids;
}

// A stored value names a property when its name is not empty (the empty name reads as -1 or 0).
bool IsPropertyDriven(const SerializedShaderFloatValue& value)
{
    return value.name.IsValid() && value.name.index != 0;
}

// The constant of a state value: its number, or 0 when a property supplies it.
PassStateValue Converted(const SerializedShaderFloatValue& value)
{
    // A constant 5 becomes {5, -1}. A value supplied by the property with index 42 becomes {0,
    // 42}, and its stored number is dropped.
    if (IsPropertyDriven(value))
        return PassStateValue{0.0f, value.name.index};
    return PassStateValue{value.val, -1};
}

// The comparison is exact. A property-driven value fails even when its stored number equals the
// constant, because the property may supply something else.
bool IsConstant(const SerializedShaderFloatValue& value, float constant)
{
    return !IsPropertyDriven(value) && value.val == constant;
}

void ConvertStencil(const SerializedStencilOp& source, PassStencilFace& face)
{
    face.comp = Converted(source.comp);
    face.pass = Converted(source.pass);
    face.fail = Converted(source.fail);
    face.zFail = Converted(source.zFail);
}

Pass* NewPass()
{
    return NEW_WITH_LABEL(Pass, kMemShader)();
}

// Passes are released, not deleted, because a use-pass can put another shader's pass into this
// list; whoever drops the last reference frees it. Null is accepted.
void DestroySubShader(SubShader* subShader)
{
    if (subShader == nullptr)
        return;
    for (Pass* pass : subShader->passes)
        PassRelease(pass);
    DeleteWithLabel(subShader, kMemShader);
}

// The vertex input slots and the source-channel mask; sources outside the 14 channel slots are
// refused (their bit would shift past the mask and index past the slots). Metal programs number their
// inputs from kShaderMetalFirstVertexAttribute; lower targets come from old data and renumber the
// bindings.
bool ApplyChannels(int32_t type, const ParserBindChannels& channels, SubProgram& program,
                   const Shader* shader)
{
    int32_t mask = 0;
    for (int i = 0; i < kSubProgramVertexAttributeSlots; ++i)
        program.vertexAttributeSlots[i] = -1;
    // Only the Metal device makes programs of these types; elsewhere they are never drawn.
    const GfxDevice* device = GetGfxDevicePtr();
    const bool metal =
        type >= 23 && type <= 25 && device != nullptr && device->GetRenderer() == GfxDeviceRenderer::Metal;
    int32_t minimum = 0;
    if (metal)
    {
        minimum = kShaderMetalFirstVertexAttribute;
        for (const ShaderBindChannel& channel : channels.m_Channels)
        {
            // The minimum follows the lowest target that is not negative, with a warning at each
            // drop. Targets 2, 0 and 1, all below the constant, warn twice and leave 0. This pass
            // must finish before slots are assigned, since all of them are counted from the final
            // minimum.
            if (channel.target >= 0 && channel.target < minimum)
            {
                WarningStringMsg(
                    "Encountered vertex attr %d (expecting minimum to be %d). Assuming old AssetBundle "
                    "and renumbering shader input bindings.",
                    channel.target, kShaderMetalFirstVertexAttribute);
                minimum = channel.target;
            }
        }
    }
    for (const ShaderBindChannel& channel : channels.m_Channels)
    {
        // A source of -1 marks an unused binding and is passed over quietly; other values outside
        // the slots are an error that refuses the variant.
        if (channel.source == -1)
            continue;
        if (channel.source < 0 || channel.source >= kSubProgramVertexAttributeSlots)
        {
            ErrorStringObject(InstanceIDOf(shader), "Invalid channel binding (%d to %d)", channel.source,
                              channel.target);
            return false;
        }
        // Source 3 sets bit 3, value 8. The bit is set before the target is looked at, so a
        // channel whose target yields no slot still counts as an input.
        mask |= 1 << channel.source;
        // The subtraction is done in 64 bits so that an extreme target cannot overflow it. With a
        // minimum of 0, target 5 gives slot 5, while target 16 falls outside 0..15 and leaves the
        // slot at -1.
        const int64_t slot = int64_t(channel.target) - minimum;
        if (channel.target >= 0 && slot >= 0 && slot < 16)
            program.vertexAttributeSlots[channel.source] = int32_t(slot);
    }
    // The stored map is cut to its low 14 bits (0x3FFF) and joined with the sources found in the
    // bindings, so a channel named by either one is included.
    program.vertexInputChannels =
        (channels.m_SourceMap & ((1 << kSubProgramVertexAttributeSlots) - 1)) | mask;
    return true;
}

// A limit message, logged once per distinct text with the shader as context.
void LogLimitOnce(const Shader* shader, const char* format, int count, int limit)
{
    // snprintf cuts the text at 511 characters, so a very long shader name shortens the message
    // and cannot run past the array. The format must take a string and two ints, in the order
    // name, count, limit.
    char message[512];
    std::snprintf(message, sizeof(message), format, NameOf(shader), count, limit);
    LogMessageOnce(core::string(message), kLogModeError, InstanceIDOf(shader));
}

// A buffer is matched by name and must then have exactly this size; family is what the error
// message prints, so several names can report under one.
struct StereoBufferSize
{
    const char* name;
    const char* family;
    int32_t size;
};
constexpr StereoBufferSize kStereoBufferSizes[] = {
    {"DurezStereoGlobals", "DurezStereoGlobals", 1088},
    {"DurezStereoGlobals_LeftRight", "DurezStereoGlobals", 1088},
    {"DurezStereoEyeIndex", "DurezStereoEyeIndex", 16},
    {"DurezEyeIndex_Left", "DurezStereoEyeIndex", 16},
    {"DurezEyeIndex_Right", "DurezStereoEyeIndex", 16},
    {"DurezStereoEyeIndices", "DurezStereoEyeIndices", 32},
    {"DurezStereoEyeIndices_LeftRight", "DurezStereoEyeIndices", 32},
    {"DurezDrawCallInfo", "DurezDrawCallInfo", 16},
};

// Stereo sizes are checked on the renderers that draw stereo through constant buffers.
bool RendererChecksStereo()
{
    // Without a device the answer is false, and ConstantBufferKindOf then treats stereo buffers as
    // ordinary ones without checking their sizes.
    const GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return false;
    const int32_t renderer = int32_t(device->GetRenderer());
    return renderer == 2 || renderer == 13 || renderer == int32_t(GfxDeviceRenderer::Metal);
}

int32_t ConstantBufferKindOf(const SerializedSubProgram::ConstantBuffer& buffer, const Shader* shader)
{
    // This is a prefix match, so names with any ending count. It comes before the renderer test
    // because instancing buffers are recognized on all renderers.
    if (BeginsWith(buffer.m_Name.c_str(), "DurezInstancing"))
        return kConstantBufferInstancing;
    if (!RendererChecksStereo())
        return kConstantBufferOrdinary;
    for (const StereoBufferSize& stereo : kStereoBufferSizes)
    {
        if (buffer.m_Name != stereo.name)
            continue;
        // A wrong size does not refuse the variant: the error is logged and the buffer becomes an
        // ordinary one. DurezStereoEyeIndices stored with 16 bytes reports 32 expected and 16
        // found.
        if (buffer.m_Size == stereo.size)
            return kConstantBufferStereoGlobals;
        ErrorStringObject(
            InstanceIDOf(shader),
            "Expected size of %s constant buffer is %i, but found %i in shader '%s'. Stereo rendering "
            "may not work.",
            stereo.family, stereo.size, buffer.m_Size, NameOf(shader));
        return kConstantBufferOrdinary;
    }
    return kConstantBufferOrdinary;
}

// The first binding with the name wins; -1 says that the record binds the buffer nowhere.
int32_t ConstantBufferBindPoint(const SerializedSubProgram& record, const core::string& name)
{
    for (const SerializedSubProgram::BufferBinding& binding : record.m_ConstantBufferBindings)
        if (binding.m_Name == name)
            return binding.m_Index;
    return -1;
}

// The two indexes tell where the values belong: -1 and -1 for loose parameters, a buffer index
// with member -1 for direct members of a constant buffer, and both set for members of a struct
// inside one.
void AddVectors(GpuParameterLayout& layout,
                const dynamic_array<SerializedSubProgram::VectorParameter>& vectors, int buffer, int member)
{
    for (const auto& p : vectors)
        AddValueParameter(layout, p.m_Name.c_str(), p.m_Index, p.m_ArraySize, p.m_Type, p.m_Dim, buffer,
                          member, nullptr);
}

void AddMatrices(GpuParameterLayout& layout,
                 const dynamic_array<SerializedSubProgram::MatrixParameter>& matrices, int buffer, int member)
{
    for (const auto& p : matrices)
        AddMatrixParameter(layout, p.m_Name.c_str(), p.m_Index, p.m_ArraySize, p.m_Type, p.m_RowCount, 4,
                           buffer, member, 0, nullptr);
}

// The constant buffers with their members, each registered with the device under its size rounded
// to 16 bytes. A size outside 0..kMaxShaderConstantBufferBytes refuses the variant (the device would
// allocate it).
bool AddConstantBuffers(const SerializedSubProgram& record, GpuParameterLayout& layout, const Shader* shader)
{
    GfxDevice* device = GetGfxDevicePtr();
    for (const SerializedSubProgram::ConstantBuffer& buffer : record.m_ConstantBuffers)
    {
        // Tested before the buffer is added or registered, so a bad size reaches neither the
        // layout nor the device. Buffers ahead of it have already been registered by then.
        if (buffer.m_Size < 0 || buffer.m_Size > kMaxShaderConstantBufferBytes)
        {
            ErrorStringObject(InstanceIDOf(shader),
                              "Shader '%s': constant buffer '%s' has an invalid size %d", NameOf(shader),
                              buffer.m_Name.c_str(), buffer.m_Size);
            return false;
        }
        ConstantBufferLayout& added = *layout.constantBuffers.emplace_back();
        added.nameId = FastPropertyNameFromString(buffer.m_Name.c_str());
        added.size = ShaderConstantBufferRegisteredSize(buffer.m_Size);
        added.bindIndex = ConstantBufferBindPoint(record, buffer.m_Name);
        added.kind = ConstantBufferKindOf(buffer, shader);
        if (device != nullptr)
            device->UpdateConstantBuffer(added.nameId, added.size, nullptr, 0);
        const int index = int(layout.constantBuffers.size()) - 1;
        added.values.reserve(buffer.m_VectorParams.size() + buffer.m_MatrixParams.size());
        added.structs.reserve(buffer.m_StructParams.size());
        AddVectors(layout, buffer.m_VectorParams, index, -1);
        AddMatrices(layout, buffer.m_MatrixParams, index, -1);
        for (const SerializedSubProgram::StructParameter& member : buffer.m_StructParams)
        {
            StructParameter& structure = *layout.constantBuffers[size_t(index)].structs.emplace_back();
            structure.nameId = FastPropertyNameFromString(member.m_Name.c_str());
            structure.baseOffset = member.m_Index;
            structure.stride = member.m_StructSize;
            structure.arraySize = member.m_ArraySize;
            // Members refer to their struct by position, and the one just appended is last: after
            // the third struct the index is 2. The append therefore has to come before its members
            // are added.
            const int memberIndex = int(layout.constantBuffers[size_t(index)].structs.size()) - 1;
            AddVectors(layout, member.m_VectorMembers, index, memberIndex);
            AddMatrices(layout, member.m_MatrixMembers, index, memberIndex);
        }
    }
    return true;
}

// The parameters of a variant in the order the device reads them; false (logged) when the variant
// passes the device's texture or random-write limits or holds an invalid constant buffer.
bool AddParameters(const SerializedSubProgram& record, GpuParameterLayout& layout, const Shader* shader)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Each list is sized once (most variants hold a handful of each kind).
    layout.values.reserve(record.m_VectorParams.size() + record.m_MatrixParams.size());
    layout.constantBuffers.reserve(record.m_ConstantBuffers.size());
    layout.textures.reserve(record.m_TextureParams.size());
    layout.buffers.reserve(record.m_BufferParams.size());
    AddVectors(layout, record.m_VectorParams, -1, -1);
    AddMatrices(layout, record.m_MatrixParams, -1, -1);
    if (!AddConstantBuffers(record, layout, shader))
        return false;
    for (const auto& p : record.m_TextureParams)
        AddTextureParameter(layout, p.m_Name.c_str(), p.m_Index, p.m_SamplerIndex, p.m_MultiSampled, p.m_Dim,
                            nullptr);
    // The limit itself is allowed: with 16 units, 16 texture parameters pass and 17 refuse the
    // variant. The count is taken from the layout after the parameters were added to it.
    if (int(layout.textures.size()) > caps.maxTexUnits)
    {
        LogLimitOnce(
            shader,
            "Shader '%s' uses %d texture parameters, more than the %d supported by the current graphics "
            "device.",
            int(layout.textures.size()), caps.maxTexUnits);
        return false;
    }
    for (const auto& p : record.m_BufferParams)
        AddBufferParameter(layout, p.m_Name.c_str(), p.m_Index, nullptr);
    const int randomWrites = int(layout.buffers.size() + layout.randomWriteTextures.size());
    if (randomWrites > caps.maxRandomWrites)
    {
        LogLimitOnce(shader,
                     "Shader '%s' uses %d random write textures, more than the %d supported by the current "
                     "graphics device.",
                     randomWrites, caps.maxRandomWrites);
        return false;
    }
    for (const SerializedSubProgram::SamplerParameter& sampler : record.m_Samplers)
    {
        GpuStageBinding binding;
        binding.words[0] = sampler.sampler;
        binding.words[1] = uint32_t(sampler.bindPoint);
        layout.stageBindings.push_back(binding);
    }
    for (const auto& p : record.m_UAVParams)
        AddRandomWriteParameter(layout, p.m_Name.c_str(), p.m_Index, p.m_OriginalIndex, nullptr);
    // Runs once the lists are filled; a refused variant returns before reaching it.
    FinishParameterLayout(layout);
    return true;
}

// handedCode: the record's code, taken over instead of copied (a record read for this variant only);
// channels: the bindings to use, the record's own when null.
SubProgram* CreateFromRecord(const SerializedSubProgram& record, Shader* shader,
                             dynamic_array<uint8_t>* handedCode = nullptr,
                             const ParserBindChannels* channels = nullptr)
{
    // Skipped types leave before FromSerialized, so no program is allocated for them and nothing
    // is logged.
    if (IsGpuProgramTypeSkipped(record.m_GpuProgramType))
        return nullptr;
    SubProgram* program = SubProgram::FromSerialized(record, NameOf(shader), handedCode);
    if (program == nullptr)
        return nullptr;
    // The channels are applied first, and a bad binding stops the test there, which spares
    // registering constant buffers with the device for a variant that will be dropped. The
    // half-made program is deleted here, since the caller receives just null.
    if (!ApplyChannels(record.m_GpuProgramType, channels != nullptr ? *channels : record.m_Channels, *program,
                       shader) ||
        !AddParameters(record, program->parameters, shader))
    {
        DeleteWithLabel(program, kMemShader);
        return nullptr;
    }
    return program;
}
} // namespace

// Goes up by one when a form is made or destroyed. Code that kept an earlier number can compare it
// to learn that forms have changed since.
std::atomic<uint32_t> g_ShaderFormGeneration{1};

void ShaderNoteFormChanged()
{
    g_ShaderFormGeneration.fetch_add(1, std::memory_order_acq_rel);
}

// Adds 15 and clears the low four bits: 0 stays 0, 20 becomes 35 and then 32, and 32 stays 32. The
// sum is 64-bit, so adding 15 cannot overflow.
int32_t ShaderConstantBufferRegisteredSize(int32_t storedSize)
{
    return int32_t((int64_t(storedSize) + 15) & ~int64_t(15));
}

int32_t ShaderScriptGetGlobalMaximumLOD()
{
    return g_GlobalMaximumLOD;
}

void ShaderScriptSetGlobalMaximumLOD(int32_t lod)
{
    g_GlobalMaximumLOD = lod;
}

// Resolves a shader name in one of two ways. For a baked shader the dependency list is the whole
// search space and stays unchanged; otherwise the script mapper finds the shader and the list
// records it. Null means not found, and nothing is added then.
Shader* ShaderFindByNameForDependency(const core::string& name, dynamic_array<PPtr<Shader>>& dependencies,
                                      bool shaderIsBaked)
{
    if (shaderIsBaked)
    {
        const char* legacy = ShaderLegacyNameLookup(name.c_str());
        for (const PPtr<Shader>& dependency : dependencies)
        {
            // An entry that does not resolve to a shader is passed over, so one lost dependency
            // does not hide those behind it.
            Shader* shader = dependency.Get();
            if (shader == nullptr)
                continue;
            const char* dependencyName = shader->GetName();
            if (name == dependencyName || (legacy != nullptr && std::strcmp(legacy, dependencyName) == 0))
                return shader;
        }
        return nullptr;
    }
    Shader* shader = ScriptMapperFindShader(GetScriptMapper(), name);
    if (shader == nullptr)
        return nullptr;
    // Comparing instance IDs keeps one entry for a shader used several times, without resolving
    // the pointers already in the list.
    for (const PPtr<Shader>& dependency : dependencies)
        if (dependency.GetInstanceID() == shader->GetInstanceID())
            return shader;
    dependencies.push_back(PPtr<Shader>(shader));
    return shader;
}

namespace
{
// While false, CreateVariant may leave a variant in its blob; true makes it build the variant
// during the load.
bool g_BuildVariantsAtLoad = false;

// A variant whose code and parameter tables stay in its blob entry (data, length) until first used:
// what a load needs of it comes from the entry's summary and the stored variant's channel bindings.
SubProgram* CreatePendingVariant(const SubProgramBlobSummary& summary, const ParserBindChannels& channels,
                                 SubProgramBlobSource& source, const uint8_t* data, uint32_t length,
                                 Shader* shader)
{
    if (IsGpuProgramTypeSkipped(summary.gpuProgramType))
        return nullptr;
    SubProgram* program = NEW_WITH_LABEL(SubProgram, kMemShader)();
    program->keywords = summary.keywords;
    program->gpuProgramType = summary.gpuProgramType;
    // The bindings are applied now, not at first use, because a bad one refuses the variant, and
    // that has to be known while the program can still leave it out.
    if (!ApplyChannels(summary.gpuProgramType, channels, *program, shader))
    {
        DeleteWithLabel(program, kMemShader);
        return nullptr;
    }
    // The entry is kept as an offset from the start of the blob, which SubProgramEnsureBuilt adds
    // back later. The data pointer must therefore lie within this source's blob.
    program->KeepPending(source, uint32_t(data - source.Blob().Bytes().data()), length);
    return program;
}

// A variant from the fields before its parameter tables (source); full gives the whole record, asked
// for only when the variant is made from it rather than from its blob entry. With a blob source,
// an entry without the tables a load examines (textures, buffers, random-write resources, constant
// buffers) is checked and left in the blob until the variant is first used.
template <class FullRecord>
SubProgram* CreateVariant(const SerializedSubProgram& source, Shader* shader,
                          SubProgramBlobSource* blobSource, FullRecord&& full)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (source.m_ShaderHardwareTier < kEveryTier && source.m_ShaderHardwareTier != caps.activeTier)
        return nullptr;
    // Any required bit that the device lacks drops the variant: requirements 101 in binary against
    // caps 001 leave 100, which is not zero.
    if ((uint32_t(source.m_ShaderRequirements) & ~caps.shaderCaps) != 0)
        return nullptr;
    if (source.m_BlobIndex != kSerializedSubProgramNoBlob)
    {
        // Spares the blob lookup when the stored type already decides. Type 0 decides nothing
        // here, and the type read from the entry is tested below instead.
        if (source.m_GpuProgramType != 0 && IsGpuProgramTypeSkipped(source.m_GpuProgramType))
            return nullptr;
        const uint8_t* data = nullptr;
        uint32_t length = 0;
        // An empty entry holds no program for this platform: the variant belongs to another one
        // (every platform's chunk has an entry per index), which only the null device still visits.
        if (!ShaderGetSubProgramBlob(shader, source.m_BlobIndex, &data, &length) || length == 0)
        {
            const GfxDevice* device = GetGfxDevicePtr();
            if (device != nullptr && device->GetRenderer() != GfxDeviceRenderer::Null)
                ErrorStringObject(InstanceIDOf(shader), "Failed to find expected binary shader data in '%s'.",
                                  NameOf(shader));
            return CreateFromRecord(full(), shader);
        }
        const uint32_t blobType = GpuProgramTypeOfBlob(data, data + length);
        if (blobType != 0 && IsGpuProgramTypeSkipped(int(blobType)))
            return nullptr;
        SubProgramBlobSummary summary;
        // Deferring needs a blob source, the load-time switch off, an entry that scans, and none
        // of the resource tables. Those tables can make AddParameters refuse a variant for its
        // limits or buffer sizes, so such a variant is built now, while it can still be left out.
        // If any condition fails, the full build below takes over.
        const bool deferred = blobSource != nullptr && !g_BuildVariantsAtLoad;
        if (deferred && ScanSubProgramBlob(data, data + length, summary) && !summary.holdsResourceTables)
            return CreatePendingVariant(summary, source.m_Channels, *blobSource, data, length, shader);
        // The decoded record belongs to this call. Its code is handed over to the program without
        // a copy, and the record is destroyed whether or not a program came out of it.
        SerializedSubProgram* record = SubProgramFromBlob(data, data + length, nullptr);
        if (record != nullptr)
        {
            // The stored variant's channel bindings go with the entry's code.
            SubProgram* program =
                CreateFromRecord(*record, shader, &record->m_ProgramData, &source.m_Channels);
            DestroySerializedSubProgram(record);
            return program;
        }
        // An entry that cannot be decoded is logged, and the variant is then tried from its full
        // stored record, as it is when the entry is missing.
        ErrorStringObject(InstanceIDOf(shader), "Failed to load GpuProgram from binary shader data in '%s'.",
                          NameOf(shader));
    }
    return CreateFromRecord(full(), shader);
}
} // namespace

// Completes a pending variant at its first use. Decoding runs outside the lock, so two threads may
// decode the same entry at once; the first to take the lock again publishes its result, and the
// other discards its own.
bool ShaderScript::SubProgramEnsureBuilt(SubProgram& sub)
{
    if (!sub.IsPending())
        return true;
    SubProgramBlobSource& source = *sub.m_Source;
    {
        ShaderExclusiveLock lock(source.m_Lock);
        // Checked again under the lock, because another thread may have published since the test
        // above. Without this, the user count could rise for a blob that has already been cleared.
        // A relaxed load is enough here, as the lock gives the ordering.
        if (!sub.m_Pending.load(std::memory_order_relaxed))
            return true;
        ++source.m_Users;
    }
    // The blob stays while this build counts among its users.
    const uint8_t* entry = source.m_Blob.Bytes().data() + sub.m_EntryOffset;
    // Keywords are skipped because the pending variant took them from the entry's summary when it
    // was made.
    SerializedSubProgram* record =
        SubProgramFromBlob(entry, entry + sub.m_EntryLength, nullptr, SubProgramBlobKeywords::kSkip);
    // Results are gathered in locals and swapped in, so the lock is held just for the exchange.
    // Whatever the swaps hand back is freed when the function ends, after the lock is gone.
    GpuParameterLayout parameters;
    dynamic_array<uint8_t> code{kMemShader};
    core::string name(source.ShaderName(), kMemShader);
    const bool built = record != nullptr && AddParameters(*record, parameters, nullptr);
    if (built)
        code.swap(record->m_ProgramData);
    if (record != nullptr)
        DestroySerializedSubProgram(record);
    bool published = false;
    bool freeBytes = false;
    {
        ShaderExclusiveLock lock(source.m_Lock);
        --source.m_Users;
        if (sub.m_Pending.load(std::memory_order_relaxed))
        {
            sub.code.swap(code);
            std::swap(sub.parameters, parameters);
            sub.name.swap(name);
            // Stored last, with release order, so that a thread which reads false with acquire
            // order also sees the code, parameters and name written before it.
            sub.m_Pending.store(false, std::memory_order_release);
            --source.m_Pending;
            published = true;
        }
        // The bytes go when no variant waits for them and no build reads them. If two threads
        // build the last pending variant, the first publishes and leaves 0 pending but 1 user, so
        // it keeps the blob; the second brings users to 0 and clears it.
        freeBytes = source.m_Pending == 0 && source.m_Users == 0;
    }
    if (freeBytes)
        source.m_Blob.Clear();
    return built || !published;
}

void ShaderSetBuildVariantsAtLoad(bool atLoad)
{
    // Read as each variant is created, so a change affects later loads; variants already pending
    // stay so until used.
    g_BuildVariantsAtLoad = atLoad;
}

// Without a blob source the variant cannot be left pending: it is either built here or refused
// with null.
SubProgram* SubProgramCreate(const SerializedSubProgram& source, Shader* shader)
{
    return CreateVariant(source, shader, nullptr,
                         [&source]() -> const SerializedSubProgram& { return source; });
}

Program* ProgramCreate(const SerializedSubProgramList& subPrograms, int32_t stage, Shader* shader)
{
    Program* program = Program::Create(kMemShader, subPrograms.size(), stage);
    if (program == nullptr)
        return nullptr;
    bool first = true;
    SubProgramBlobSource* blobSource = ShaderGetVariantBlobSource(shader);
    // A variant made from its blob entry needs only its record's first fields: a record still kept
    // as bytes is built only when the variant is made from it.
    SerializedSubProgram header;
    for (size_t i = 0; i < subPrograms.size(); ++i)
    {
        subPrograms.GetHeader(i, header);
        SubProgram* variant =
            CreateVariant(header, shader, blobSource,
                          [&subPrograms, i]() -> const SerializedSubProgram& { return subPrograms[i]; });
        if (variant == nullptr)
            continue;
        // The first accepted variant gets its GPU program during the load. Refused variants do not
        // use up this turn, because first changes after the null test.
        if (first)
            SubProgramEnsureGpuProgram(*variant);
        first = false;
        // Refused variants leave no gap, and the accepted ones keep their stored order. A program
        // is returned even when none was accepted.
        program->AddSubProgram(variant);
    }
    return program;
}

// A grab pass takes its name, tags and texture name from the record and gets no render state or
// stage programs. Without a stored texture name, grabTextureName keeps its initial value.
Pass* GrabPassCreate(const SerializedPass& source)
{
    Pass* pass = NewPass();
    pass->kind = PassKind::kGrabPass;
    pass->name = source.m_Name;
    pass->tags = TagIDs(source.m_Tags);
    if (!source.m_TextureName.empty())
        pass->grabTextureName = FastPropertyNameFromString(source.m_TextureName.c_str());
    return pass;
}

Pass* PassCreate(const SerializedPass& source, Shader* shader)
{
    ShaderTagMap tags = TagIDs(source.m_State.m_Tags);
    // emplace leaves existing entries alone, so a tag set in the state wins over the same tag on
    // the pass: LightMode given in both keeps the state's value.
    for (const auto& tag : TagIDs(source.m_Tags))
        tags.emplace(tag.first, tag.second);
    const auto lightMode = tags.find(kShaderTagLightMode);
    // A deferred pass is dropped when the device has no deferred loop. It returns before anything
    // is allocated, and SubShaderCreate just leaves the pass out.
    if (!GetGraphicsCaps().hasDeferredRenderLoop && lightMode != tags.end() &&
        lightMode->second == GetLightModeTagID(ShaderPassType::Deferred))
        return nullptr;
    // A lit pass without a light mode is given the vertex one. This must come before
    // PassTypeFromTags reads the tags, and the iterator is not used afterwards, since inserting
    // may invalidate it.
    if (source.m_State.lighting && lightMode == tags.end())
        tags.emplace(kShaderTagLightMode, kShaderTagVertex);

    Pass* pass = NewPass();
    pass->tags = tags;
    pass->passType = PassTypeFromTags(tags);
    pass->name = source.m_State.m_Name.empty() ? source.m_Name : source.m_State.m_Name;
    pass->hasInstancingVariant = source.m_HasInstancingVariant;
    pass->hasProceduralInstancingVariant = source.m_HasProceduralInstancingVariant;
    const SerializedShaderState& state = source.m_State;
    PassConvertRenderState(state, pass->state);
    pass->blendSupported = ShaderStateBlendIsSupported(state);
    ShaderCollectStateProperties(state, pass->stateProperties);
    // A shadow caster with constant offsets of exactly 1 and 1 gets 0 and 0. Offsets of 1 and 2,
    // or one supplied by a property, stay as they are. This has to follow PassConvertRenderState,
    // which resets the whole state; the parsed source is not changed.
    if (pass->passType == ShaderPassType::ShadowCaster && IsConstant(state.offsetFactor, 1.0f) &&
        IsConstant(state.offsetUnits, 1.0f))
    {
        pass->state.offsetFactor.value = 0.0f;
        pass->state.offsetUnits.value = 0.0f;
    }
    for (int32_t stage = 0; stage < kShaderStageCount; ++stage)
    {
        if (source.HasProgram(stage))
            pass->programs.programs[stage] =
                ProgramCreate(source.m_Programs[stage].m_SubPrograms, stage, shader);
    }
    return pass;
}

SubShader* SubShaderCreate(const SerializedSubShader& source, dynamic_array<PPtr<Shader>>& dependencies,
                           bool shaderIsBaked, Shader* shader)
{
    SubShader* subShader = NEW_WITH_LABEL(SubShader, kMemShader)();
    for (const SerializedPass& serialized : source.m_Passes)
    {
        if (serialized.m_Type == int32_t(PassKind::kGrabPass))
        {
            subShader->passes.push_back(GrabPassCreate(serialized));
            continue;
        }
        if (serialized.m_Type == int32_t(PassKind::kUsePass))
        {
            const core::string& use = serialized.m_UseName;
            // The last slash splits shader from pass, as shader names may hold slashes themselves:
            // "Some/Shader/FORWARD" asks for FORWARD in "Some/Shader". A leading slash as the last
            // one leaves no shader name, and the use fails.
            const size_t slash = use.rfind('/');
            bool added = false;
            if (slash != core::string::npos && slash != 0 && slash <= size_t(kMaxShaderNameLength))
            {
                Shader* other =
                    ShaderFindByNameForDependency(use.substr(0, slash), dependencies, shaderIsBaked);
                // A shader that uses its own pass counts as not found, since its form is still
                // being built at this point and asking for it would come back here.
                const IntShader* compiled =
                    other != nullptr && other != shader ? other->EnsureParsed() : nullptr;
                // The search appends to the list, so the sizes before and after tell whether
                // anything matched. It covers the first sub-shader of the other shader and no
                // later ones.
                const size_t before = subShader->passes.size();
                if (compiled != nullptr && !compiled->subShaders.empty())
                    SubShaderFindPassesByName(*compiled->subShaders[0], use.substr(slash + 1).c_str(),
                                              subShader->passes);
                added = subShader->passes.size() != before;
            }
            if (!added)
            {
                // One failed use gives up the whole sub-shader, and passes gathered so far are
                // released, borrowed ones included. By contrast, a pass that PassCreate refuses is
                // merely left out below.
                DestroySubShader(subShader);
                return nullptr;
            }
            continue;
        }
        if (Pass* pass = PassCreate(serialized, shader))
            subShader->passes.push_back(pass);
    }
    subShader->tags = TagIDs(source.m_Tags);
    subShader->lod = source.m_LOD;
    // Keeps the index of the first shadow caster. It runs after the list is complete because a
    // borrowed pass can be that one.
    for (size_t i = 0; i < subShader->passes.size(); ++i)
    {
        if (subShader->passes[i]->passType == ShaderPassType::ShadowCaster)
        {
            subShader->shadowCasterPass = int32_t(i);
            break;
        }
    }
    return subShader;
}

// Returns a form the caller owns, to be freed with IntShaderDestroy, or null when neither the
// shader nor its fallback leaves a usable sub-shader.
IntShader* ShaderCreateRuntimeForm(const SerializedShader& parsed, dynamic_array<PPtr<Shader>>& dependencies,
                                   bool shaderIsBaked, Shader* shader)
{
    // Lookups for a shader that is not baked append to this list, so it is rebuilt from empty. For
    // a baked one the list is what lookups search, and clearing it would make its use-passes fail.
    if (!shaderIsBaked)
        dependencies.clear();
    ShaderNoteFormChanged();
    IntShader* compiled = NEW_WITH_LABEL(IntShader, kMemShader)();
    // A shader that names itself as fallback is given none, since its own sub-shaders would be all
    // it could fall back to.
    if (!parsed.m_FallbackName.empty() && parsed.m_FallbackName != parsed.m_Name)
        compiled->fallbackName = parsed.m_FallbackName;
    compiled->name = parsed.m_Name;
    compiled->customEditorName = parsed.m_CustomEditorName;
    // Must come before the sub-shader loop, where PassCollectStateProperties reads these defaults.
    ShaderBuildDefaultProperties(parsed, compiled->defaultProperties);
    for (const SerializedShaderDependency& dependency : parsed.m_Dependencies)
        compiled->dependencyNames.emplace_back(dependency.from, dependency.to);
    for (const SerializedSubShader& source : parsed.m_SubShaders)
    {
        if (SubShader* subShader = SubShaderCreate(source, dependencies, shaderIsBaked, shader))
        {
            // Passes borrowed by a use-pass were judged against their own shader's properties.
            for (Pass* pass : subShader->passes)
                if (pass->refCount == 1)
                    PassCollectStateProperties(*pass, compiled->defaultProperties, compiled->stateProperties);
                else
                    MergeStateProperties(pass->stateProperties, compiled->stateProperties);
            compiled->subShaders.push_back(subShader);
        }
    }
    // The emptiness test comes after this step because the fallback can supply sub-shaders when
    // none of the shader's own were usable.
    IntShaderAddFallback(*compiled, dependencies, shaderIsBaked);
    if (compiled->subShaders.empty())
    {
        if (!parsed.m_DisableNoSubshadersMessage)
        {
            PrintConsole("%s", "ERROR: Shader ");
            PrintConsole("%s",
                         "Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)\n");
        }
        // Destroying the empty form advances the generation a second time, after the step made on
        // entry.
        IntShaderDestroy(compiled);
        return nullptr;
    }
    // Left without sub-shaders, the form goes back to the loader (which takes the default form); the
    // shader selects among what stays when it is awoken.
    IntShaderFinish(*compiled, dependencies, shaderIsBaked);
    return compiled;
}

void PassConvertRenderState(const SerializedShaderState& source, PassState& state)
{
    state = PassState();
    state.separateTargetBlend = source.rtSeparateBlend ? 1 : 0;
    // Without separate blending just target 0 is converted, and the others keep the values of a
    // fresh PassState. The loop is held to both array sizes, so neither the source nor the
    // destination is overrun.
    const int targets = source.rtSeparateBlend ? kPassStateRenderTargets : 1;
    for (int i = 0; i < targets && i < kShaderRenderTargetCount; ++i)
    {
        const SerializedShaderRTBlendState& from = source.rtBlend[i];
        PassTargetBlend& to = state.blend[i];
        to.srcBlend = Converted(from.srcBlend);
        to.destBlend = Converted(from.destBlend);
        to.srcBlendAlpha = Converted(from.srcBlendAlpha);
        to.destBlendAlpha = Converted(from.destBlendAlpha);
        to.blendOp = Converted(from.blendOp);
        to.blendOpAlpha = Converted(from.blendOpAlpha);
        to.colMask = Converted(from.colMask);
    }
    state.alphaToMask = Converted(source.alphaToMask);
    state.zWrite = Converted(source.zWrite);
    state.zTest = Converted(source.zTest);
    state.culling = Converted(source.culling);
    state.offsetFactor = Converted(source.offsetFactor);
    state.offsetUnits = Converted(source.offsetUnits);
    state.zClip = Converted(source.zClip);
    state.stencilReadMask = Converted(source.stencilReadMask);
    state.stencilWriteMask = Converted(source.stencilWriteMask);
    state.stencilRef = Converted(source.stencilRef);
    ConvertStencil(source.stencilOp, state.stencil[kPassStencilBoth]);
    ConvertStencil(source.stencilOpFront, state.stencil[kPassStencilFront]);
    ConvertStencil(source.stencilOpBack, state.stencil[kPassStencilBack]);
}

// With onlyActive, the answer comes from the active sub-shader or is kShaderTagNone. Otherwise the
// sub-shaders are asked in order and the first real value wins; a tag stored as kShaderTagNone
// counts as absent, so the search goes on.
ShaderTagID IntShaderGetTag(const IntShader& shader, ShaderTagID nameID, bool onlyActive)
{
    auto valueIn = [nameID](const SubShader* subShader)
    {
        const auto found = subShader->tags.find(nameID);
        return found != subShader->tags.end() ? found->second : kShaderTagNone;
    };
    if (onlyActive)
    {
        const int32_t active = shader.activeSubShader;
        // The index is checked against both ends, so a negative or outdated one gives
        // kShaderTagNone and not a read outside the list.
        return active >= 0 && size_t(active) < shader.subShaders.size()
                   ? valueIn(shader.subShaders[size_t(active)])
                   : kShaderTagNone;
    }
    for (const SubShader* subShader : shader.subShaders)
        if (const ShaderTagID value = valueIn(subShader); value != kShaderTagNone)
            return value;
    return kShaderTagNone;
}

void PassRelease(Pass* pass)
{
    // Each holder releases once: with a count of 2 the first call returns here, and the second
    // goes on to release the programs and free the pass.
    if (pass == nullptr || --pass->refCount > 0)
        return;
    for (Program*& program : pass->programs.programs)
    {
        if (program != nullptr)
            program->Release();
        program = nullptr;
    }
    DeleteWithLabel(pass, kMemShader);
}

void ShaderBuildDefaultProperties(const SerializedShader& parsed, ShaderPropertySheet& sheet)
{
    sheet.Clear();
    for (const SerializedProperty& property : parsed.m_PropInfo.m_Props)
    {
        const int32_t id = FastPropertyNameFromString(property.m_Name.c_str());
        // Values given in gamma space carry the colour flag (the sheet converts them when rendering
        // runs linear): colours unless marked unconverted, other kinds when marked gamma.
        const bool gamma = (property.m_Flags & kSerializedPropertyFlagGamma) != 0;
        // The gamma flag overrides the unconverted one. A color with neither flag is converted,
        // one marked just unconverted is not, and one with both is.
        const bool colour = (property.m_Flags & kSerializedPropertyFlagUnconverted) == 0 || gamma;
        switch (property.m_Type)
        {
            case kSerializedPropertyColor:
                sheet.SetVector(id, property.m_DefValue,
                                colour ? kShaderPropertyGammaColor : kShaderPropertyNoFlags);
                break;
            case kSerializedPropertyVector:
                sheet.SetVector(id, property.m_DefValue,
                                gamma ? kShaderPropertyGammaColor : kShaderPropertyNoFlags);
                break;
            case kSerializedPropertyFloat:
            case kSerializedPropertyRange:
                sheet.SetFloat(id, property.m_DefValue[0],
                               gamma ? kShaderPropertyGammaColor : kShaderPropertyNoFlags);
                break;
            case kSerializedPropertyTexture:
            {
                // A texture property declared twice keeps its first default, while a repeated
                // vector or float goes through its setter again.
                if (sheet.GetTexture(id) != nullptr)
                    break;
                // Borrows the name's characters from the parsed property, so it is valid just as
                // long as that string stays unchanged.
                const ShaderDefaultTextureInfo info{property.m_DefTexture.m_TexDim,
                                                    property.m_DefTexture.m_DefaultName.c_str()};
                sheet.AddTexture(TexturePropertyName{id, -1, -1, -1}, &info);
                break;
            }
            default:
                WarningStringMsg("Shader '%s': property '%s' has an unknown type %d and is left out",
                                 parsed.m_Name.c_str(), property.m_Name.c_str(), int(property.m_Type));
                break;
        }
    }
}

namespace
{
// Inserts in place so that the list stays sorted and free of duplicates: 5 put into {3, 9} gives
// {3, 5, 9}, and adding 9 again changes nothing. IntShaderIsStateProperty depends on that order.
void AddStateProperty(const FastPropertyName& name, dynamic_array<int32_t>& ids)
{
    if (!name.IsValid())
        return;
    int32_t* at = std::lower_bound(ids.begin(), ids.end(), name.index);
    if (at == ids.end() || *at != name.index)
        ids.insert(at, name.index);
}
void AddStateProperty(const SerializedShaderFloatValue& value, dynamic_array<int32_t>& ids)
{
    AddStateProperty(value.name, ids);
}
void AddStateProperty(const SerializedStencilOp& op, dynamic_array<int32_t>& ids)
{
    for (const SerializedShaderFloatValue* value : {&op.pass, &op.fail, &op.zFail, &op.comp})
        AddStateProperty(*value, ids);
}
} // namespace

// Gathers more names than PassConvertRenderState converts: the blend values of all targets, even
// without separate blending, and the fog values. Existing IDs are kept, so calls for several
// states can add to one list.
void ShaderCollectStateProperties(const SerializedShaderState& state, dynamic_array<int32_t>& ids)
{
    for (const SerializedShaderRTBlendState& blend : state.rtBlend)
        for (const SerializedShaderFloatValue* value :
             {&blend.srcBlend, &blend.destBlend, &blend.srcBlendAlpha, &blend.destBlendAlpha, &blend.blendOp,
              &blend.blendOpAlpha, &blend.colMask})
            AddStateProperty(*value, ids);
    for (const SerializedShaderFloatValue* value :
         {&state.zClip, &state.zTest, &state.zWrite, &state.culling, &state.offsetFactor, &state.offsetUnits,
          &state.alphaToMask, &state.stencilReadMask, &state.stencilWriteMask, &state.stencilRef,
          &state.fogStart, &state.fogEnd, &state.fogDensity, &state.fogColor.x, &state.fogColor.y,
          &state.fogColor.z, &state.fogColor.w})
        AddStateProperty(*value, ids);
    // The fog color has a name of its own besides those of its four components, so it is added
    // separately.
    AddStateProperty(state.fogColor.name, ids);
    for (const SerializedStencilOp* op : {&state.stencilOp, &state.stencilOpFront, &state.stencilOpBack})
        AddStateProperty(*op, ids);
}

// This is a binary search, so stateProperties must be in ascending order; in an unsorted list it
// could miss an ID that is there.
bool IntShaderIsStateProperty(const IntShader& shader, int32_t nameID)
{
    return std::binary_search(shader.stateProperties.begin(), shader.stateProperties.end(), nameID);
}

void IntShaderDestroy(IntShader* shader)
{
    if (shader == nullptr)
        return;
    // The generation moves before anything is freed, and not at all for null. Passes shared with
    // another shader outlive this form, as DestroySubShader just gives up its reference to them.
    ShaderNoteFormChanged();
    for (SubShader* subShader : shader->subShaders)
        DestroySubShader(subShader);
    DeleteWithLabel(shader, kMemShader);
}
