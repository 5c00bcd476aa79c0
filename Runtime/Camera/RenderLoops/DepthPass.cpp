/*
 * Draws a scene's nodes either into depth, through their shaders' shadow-caster passes, or in full
 * with a replacement shader. Each Render function checks its inputs, creates a pass that holds a
 * reference on the scene, fills its entries from the whole scene or from a ready queue, and hands
 * it to the shared execute step. That step sorts the entries by packed keys, splits them into
 * chunks for the device to run, waits, and releases the pass. The order create, fill, execute is
 * fixed, because sorting starts on the entry storage at execution and the pass may be gone
 * afterwards. Each chunk job looks its nodes and materials up again by index and feeds them to a
 * batch renderer.
 */
#include "Runtime/Camera/RenderLoops/DepthPass.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/LightmapShaderState.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/PassSort.h"
#include "Runtime/Camera/RenderLoops/PerDrawTrackers.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RenderServices/RenderNodeTypes.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Shaders/ShaderSelection.h"

namespace
{
// Built-in keyword indices the depth pass sets.
constexpr int32_t kKeywordShadowsDepth = 5;
constexpr int32_t kKeywordShadowsScreen = 6;
constexpr int32_t kKeywordShadowsCube = 7;
constexpr int32_t kKeywordShadowsSoft = 8;
constexpr int32_t kKeywordShadowsSplitSpheres = 9;
// The quality level's shadow projection that fits cascades with split spheres.
constexpr int32_t kShadowProjectionStableFit = 1;
// Bits of the depth pass's draw word.
constexpr uint16_t kDrawWordSubShaderMask = 0x7FFFu;
// Shares the 16-bit word with the sub-shader index: sub-shader 2 on a mirrored node gives 0x8002,
// so it compares unequal to the same sub-shader drawn unmirrored.
constexpr uint16_t kDrawWordNegativeScale = 0x8000u;

SharedMaterialData* NodeMaterial(const RenderNode& node, uint32_t index)
{
    return RenderNodeMaterialAt(node, index);
}

const Shader* MaterialShader(const SharedMaterialData& material)
{
    // An instance ID of 0 means no shader is assigned, so the pointer is converted only for a
    // nonzero ID.
    return material.shader.GetInstanceID() != 0 ? static_cast<const Shader*>(material.shader) : nullptr;
}

// Returns null for a null shader, a shader without a compiled form, or an index past the end, so
// callers can pass unchecked values and test only the result.
ShaderScript::SubShader* SubShaderAt(const Shader* shader, uint32_t index)
{
    const IntShader* form = shader != nullptr ? shader->GetCompiledForm() : nullptr;
    if (form == nullptr || index >= form->subShaders.size())
        return nullptr;
    return form->subShaders[index];
}

// The shadow-caster pass of a sub-shader; one without its own takes the shader's (its fallback's).
ShaderScript::Pass* ShadowCasterPassOf(const Shader* shader, uint32_t subShaderIndex, int32_t& passIndex)
{
    // On this early null return passIndex keeps the caller's value; callers must look at the
    // returned pass before they use the index.
    ShaderScript::SubShader* subShader = SubShaderAt(shader, subShaderIndex);
    if (subShader == nullptr)
        return nullptr;
    // A negative or out-of-range index counts as having no pass of its own.
    passIndex = subShader->shadowCasterPass;
    if (passIndex >= 0 && size_t(passIndex) < subShader->passes.size())
        return subShader->passes[size_t(passIndex)];
    return shader->GetShadowCasterPass(passIndex);
}

uint32_t FloatBits(float value)
{
    uint32_t bits = 0;
    // Copying the bytes reads the float's bit pattern without breaking the aliasing rules a
    // pointer cast would.
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

float CameraSpaceZ(const Matrix4x4f& worldToCamera, const Vector3f& c)
{
    const float* m = worldToCamera.m_Data; // column-major
    // Takes the dot product with the matrix's third row, which sits at elements 2, 6, 10 and 14 in
    // column-major storage. Only z is needed, so x and y are not computed.
    return m[2] * c.x + m[6] * c.y + m[10] * c.z + m[14];
}

// Packs 8 bits of the material's sort ID, 8 bits of the first sub-mesh and 16 bits of geometry ID,
// highest first. Sort ID 6, sub-mesh 2 and geometry 5 give 0x03020005. Masking lets different
// materials share a key; that affects only the order, since the depth job compares the material
// pointers themselves before it keeps a state.
uint32_t MaterialKey(const SharedMaterialData& material, const RenderNode& node)
{
    return ((uint32_t(material.sortID) >> 1 & 0xFFu) << 24) |
           ((uint32_t(node.staticBatchFirstSubMesh) & 0xFFu) << 16) | (node.geometryID & 0xFFFFu);
}

// Orders by sub-shader in the top 8 bits, then by mesh, then by coarse depth in the low 10 bits.
// Nodes with the same mesh thus end up next to each other, which matters more here than exact
// depth order.
uint32_t ShaderDepthKey(uint32_t subShader, const RenderNode& node, float z)
{
    const uint32_t mesh =
        node.staticBatchSubMeshCount == 0 ? kShaderDepthKeyNoSubMeshes : (node.geometryID & 0x3FFFu) << 10;
    // The shift keeps the sign, the 8 exponent bits and one mantissa bit, so depth falls into
    // steps of half a power of two. For z of -4 and -5 the result is 0x302, for -6 it is 0x303,
    // and for -8 it is 0x304. Within one sign a larger magnitude sorts later, and positive values
    // sort before negative ones.
    return ((subShader & 0xFFu) << 24) | mesh | (FloatBits(z) >> 22);
}

// Maps a material slot to a sub-mesh. With a sub-mesh count, slots beyond it repeat the last one:
// first 4, count 2 and slot 3 give sub-mesh 5. With a count of 0 the slot is added unclamped.
int32_t NodeSubMesh(const RenderNode& node, uint32_t materialIndex)
{
    const int32_t count = node.staticBatchSubMeshCount;
    const int32_t offset = count == 0 ? int32_t(materialIndex) : std::min(int32_t(materialIndex), count - 1);
    return int32_t(node.staticBatchFirstSubMesh) + offset;
}

// Packs both lightmap indices so one comparison covers them: index 3 with dynamic index 1 gives
// 0x00010003.
uint32_t LightmapWord(const RenderNode& node)
{
    return uint32_t(node.lightmapIndex) | (uint32_t(node.lightmapIndexDynamic) << 16);
}

// Gathers what the batch renderer needs to know about a pass. Instancing support comes from the
// pass's variants, while the enabling flag comes from the material, so the two are reported
// separately.
BatchPassInfo PassInfo(const ShaderScript::Pass& pass, const SharedMaterialData& material,
                       const Shader* shader)
{
    BatchPassInfo info;
    info.supportsInstancing = pass.hasInstancingVariant;
    info.supportsProceduralInstancing = pass.hasProceduralInstancingVariant;
    info.materialFlags =
        (material.flags & kSharedMaterialInstancingVariants) != 0 ? kBatchMaterialInstancingEnabled : 0u;
    // A null shader or one without a compiled form leaves disableBatching at its default;
    // otherwise only the low two bits are kept.
    if (const IntShader* form = shader != nullptr ? shader->GetCompiledForm() : nullptr)
        info.disableBatching = uint8_t(form->disableBatching & 3);
    return info;
}

void ClearInstancingKeywords(ShaderKeywordSet& keywords)
{
    // Both bits live in word 0, so a single mask clears them and leaves the other keywords as they
    // were.
    keywords.words[0] &= ~(kKeywordInstancingOnBit | kKeywordProceduralInstancingOnBit);
}

// One chunk of a pass: its range and its own copy of the caller's keywords. The device sets the
// device pointer before Execute; the pass clears it when the chunks have run.
template <class Pass>
class DepthOrReplacementPassScratch final : public GfxDeviceAsyncCommand::ArgScratch
{
public:
    using Job = void (*)(GfxDevice&, ShaderKeywordSet&, const Pass&, size_t, size_t);
    // Does nothing until a device and a pass are set. Once both are, job must be set too, as it is
    // called without a test.
    void Execute() override
    {
        if (device != nullptr && pass != nullptr)
            job(*device, keywords, *pass, firstEntry, entryCount);
    }
    ShaderKeywordSet keywords;
    size_t firstEntry = 0;
    size_t entryCount = 0;
    const Pass* pass = nullptr;
    Job job = nullptr;
};

// Carries the range to sort into a job. The entries stay owned by the pass, so the pass has to
// outlive the sort.
template <class Entry>
struct SortArgument
{
    Entry* first = nullptr;
    Entry* last = nullptr;
    int depth = 0;
};

// Sorts the range and then deletes the argument, which it owns from the moment it is handed over.
// The caller must not touch the argument after scheduling.
template <class Entry, class Less>
void SortJob(void* userData)
{
    auto* argument = static_cast<SortArgument<Entry>*>(userData);
    SortPassEntries(argument->first, argument->last, argument->depth, Less());
    DeleteWithLabel(argument, kMemTempJobAlloc);
}

// Runs a filled pass to completion and consumes the caller's reference to it. Both kinds of pass
// share this path and differ only in entry type, comparison and chunk job.
template <class Entry, class Less, class Pass>
void ExecutePass(Pass* pass, const GlobalShaderPassState& passState, GfxDevice& device,
                 typename DepthOrReplacementPassScratch<Pass>::Job job)
{
    if (pass == nullptr)
        return;
    const size_t n = pass->entries.size();
    auto* argument = NEW_WITH_LABEL(SortArgument<Entry>, kMemTempJobAlloc)();
    argument->first = pass->entries.data();
    argument->last = pass->entries.data() + n;
    // Clamped because the count is a size_t and the argument an int; a larger count would
    // otherwise not convert to a meaningful positive number.
    argument->depth = int(std::min<size_t>(n, INT_MAX));
    // Without a job queue (a tool, a test) the sort runs here.
    if (GetJobQueue() != nullptr)
        ScheduleJobWithFence(pass->sortFence, &SortJob<Entry, Less>, argument);
    else
        SortJob<Entry, Less>(argument);

    // The chunk count depends only on the number of entries, which sorting does not change, so it
    // can be worked out while the sort is still running.
    const int chunkCount =
        PassChunkCount(n, device.GetAsyncCommandParallelism(int(std::min<size_t>(n, INT_MAX))));
    // Small passes avoid an allocation: up to kDepthPassStackChunks - 1 pointers fit here, and
    // from kDepthPassStackChunks on the array comes from the heap.
    GfxDeviceAsyncCommand* onStack[kDepthPassStackChunks - 1];
    GfxDeviceAsyncCommand** chunks = onStack;
    if (chunkCount >= kDepthPassStackChunks)
        chunks = static_cast<GfxDeviceAsyncCommand**>(
            MALLOC_WITH_LABEL(kMemTempAlloc, sizeof(GfxDeviceAsyncCommand*) * size_t(chunkCount)));
    for (int c = 0; c < chunkCount; ++c)
    {
        auto* scratch = NEW_WITH_LABEL(DepthOrReplacementPassScratch<Pass>, kMemTempJobAlloc)();
        // The chunk jobs switch keywords on and off while they draw, so chunks sharing one set
        // would disturb each other as well as the caller's state.
        scratch->keywords = passState.keywords;
        const PassChunk range = PassChunkAt(n, chunkCount, c);
        scratch->firstEntry = range.first;
        scratch->entryCount = range.count;
        scratch->pass = pass;
        scratch->job = job;
        chunks[c] = scratch;
    }
    // The device waits for the sort, then runs every chunk before it returns.
    device.ExecuteAsync(chunkCount, nullptr, chunks, nullptr, pass->sortFence);
    // Makes sure the sort is finished here too before the chunks and the pass, whose entries it
    // works on, are let go.
    SyncFence(pass->sortFence);
    for (int c = 0; c < chunkCount; ++c)
    {
        chunks[c]->device = nullptr;
        // Cast back to the concrete type that was allocated, so the delete matches the
        // NEW_WITH_LABEL above, label included.
        DeleteWithLabel(static_cast<DepthOrReplacementPassScratch<Pass>*>(chunks[c]), kMemTempJobAlloc);
    }
    // Only the heap array is freed; comparing with onStack tells which one was used.
    if (chunks != onStack)
        FreeWithLabel(chunks, kMemTempAlloc);
    // Must come last, since the chunks and the sort job use the pass's entries. The caller's
    // pointer may dangle from here on.
    pass->Release();
}

// A device set in the frame takes precedence over the global one. Null means there is nothing to
// draw with, and the Render functions then return without creating a pass.
GfxDevice* FrameDevice(const DepthPassFrame& frame)
{
    if (frame.device != nullptr)
        return frame.device;
    return IsGfxDeviceCreated() ? &GetGfxDevice() : nullptr;
}

bool HasNodes(const SharedRendererScene* scene)
{
    return scene != nullptr && scene->m_NodeQueue.GetNodeCount() != 0;
}
} // namespace

// Finds the material in a slot for both storage forms. A node holds either one material inline,
// valid only for slot 0, or an array of entries. A negative count, a slot past the count or a null
// array yields null.
SharedMaterialData* RenderNodeMaterialAt(const RenderNode& node, uint32_t index)
{
    // The sign is tested first, because a negative count cast to unsigned would become huge and
    // let every index through.
    if (node.materialCount < 0 || index >= uint32_t(node.materialCount))
        return nullptr;
    if (!node.materialEntry.IsArray())
        return index == 0 ? node.materialEntry.material : nullptr;
    return node.materialEntry.entries != nullptr ? node.materialEntry.entries[index].material : nullptr;
}

// Captures the view and quality settings once for a whole pass. Without quality settings or a
// current level, shadowProjection keeps its default; the device field is not set here either.
DepthPassFrame MakeDepthPassFrame(const Matrix4x4f& worldToCamera, bool enableDynamicBatching)
{
    DepthPassFrame frame;
    frame.worldToCameraMatrix = worldToCamera;
    frame.enableDynamicBatching = enableDynamicBatching;
    const QualitySettings* settings = GetQualitySettingsPtr();
    if (const QualitySetting* level = settings != nullptr ? settings->GetCurrent() : nullptr)
        frame.shadowProjection = level->shadowProjection;
    return frame;
}

// Takes a reference on the scene so its node queue outlives the pass; OnRelease gives it back.
DepthPass::DepthPass(MemLabelId label, SharedRendererScene& owner)
    : ThreadSharedObject(label), scene(&owner), entries(label)
{
    owner.AddRef();
}

DepthPass::~DepthPass() = default;

void DepthPass::OnRelease()
{
    // A sort job may still be moving entries, so the fence is waited for before they are cleared.
    SyncFence(sortFence);
    if (scene != nullptr)
        scene->Release();
    // Clearing the pointer keeps the reference from being given back twice.
    scene = nullptr;
    entries.clear();
}

ReplacementPass::ReplacementPass(MemLabelId label, SharedRendererScene& owner)
    : ThreadSharedObject(label), scene(&owner), entries(label)
{
    owner.AddRef();
}

ReplacementPass::~ReplacementPass() = default;

void ReplacementPass::OnRelease()
{
    // The same order as for the depth pass: wait for the sort, then drop the scene reference and
    // the entries.
    SyncFence(sortFence);
    if (scene != nullptr)
        scene->Release();
    scene = nullptr;
    entries.clear();
}

// Compares by sub-shader, mesh and depth first, then by material. The material index comes last
// and separates slots of one node whose keys are equal. Entries equal in all three fields have no
// defined order.
bool DepthPassEntryLess::operator()(const DepthPassEntry& a, const DepthPassEntry& b) const
{
    if (a.shaderDepthKey != b.shaderDepthKey)
        return a.shaderDepthKey < b.shaderDepthKey;
    if (a.materialKey != b.materialKey)
        return a.materialKey < b.materialKey;
    return a.materialIndex < b.materialIndex;
}

// The node's sorting key outranks everything else, so the scene's explicit order wins over
// grouping by mesh. On a full tie the higher batchOrder goes first, the reverse of the other
// fields.
bool ReplacementPassEntryLess::operator()(const ReplacementPassEntry& a, const ReplacementPassEntry& b) const
{
    if (a.sortingValue != b.sortingValue)
        return a.sortingValue < b.sortingValue;
    if (a.shaderDepthKey != b.shaderDepthKey)
        return a.shaderDepthKey < b.shaderDepthKey;
    if (a.materialKey != b.materialKey)
        return a.materialKey < b.materialKey;
    return a.batchOrder > b.batchOrder;
}

// Picks the sub-shader to draw a material with; callers treat a negative result as "do not draw".
// Without a replacement shader the choice is made from the material's own shader and no tag. With
// one, the material's value for the tag key is passed along for matching.
int32_t FindReplacementSubShader(const SharedMaterialData& material, const ReplacementShader& replacement)
{
    const Shader* materialShader = MaterialShader(material);
    if (replacement.shader == nullptr)
        return SelectReplacementSubShader(materialShader, nullptr, kShaderTagNone, kShaderTagNone);
    ShaderTagID value = kShaderTagNone;
    // A key or value that is not positive counts as absent, so a material lacking the tag is
    // matched with kShaderTagNone.
    if (replacement.tagKey > 0)
    {
        const int32_t own = material.FindTag(replacement.tagKey);
        if (own > 0)
            value = ShaderTagID(own);
    }
    return SelectReplacementSubShader(materialShader, replacement.shader, replacement.tagKey, value);
}

// Finds the queue from the most specific source to the least: the node's own override for the
// slot, the material this data was built from, the shader's active sub-shader, and finally 2000.
// The slot indexes materialData unchecked, so it must be valid for the node.
int32_t DepthPassRenderQueue(const RenderNode& node, uint32_t materialIndex,
                             const SharedMaterialData& material)
{
    // A negative queue means no override; 0 is a real value and is returned.
    if (node.materialData != nullptr && node.materialData[materialIndex].renderQueue >= 0)
        return node.materialData[materialIndex].renderQueue;
    if (material.builtByInstanceID != 0)
    {
        // The material is looked up by ID; if no material is found, the shader decides instead.
        PPtr<Material> owner;
        owner.SetInstanceID(material.builtByInstanceID);
        if (const Material* built = owner)
            return MaterialGetRenderQueue(*built);
    }
    const Shader* shader = MaterialShader(material);
    const IntShader* form = shader != nullptr ? shader->GetCompiledForm() : nullptr;
    return form != nullptr ? IntShaderGetRenderQueue(*form, form->activeSubShader) : 2000;
}

// Limits the chunks both by the device's parallelism and by the number of entries. The result is
// at least 1, even for an empty pass or a device reporting 0 jobs, so PassChunkAt never divides by
// zero on it.
int PassChunkCount(size_t entryCount, int deviceJobs)
{
    const size_t byEntries = entryCount / kDepthPassChunkEntries + 1;
    const size_t jobs = size_t(std::max(deviceJobs, 1));
    return int(std::min(jobs, byEntries));
}

// Splits the entries evenly and gives the remainder to the last chunk: 10 entries in 3 chunks give
// 0 to 2, 3 to 5 and 6 to 9. A bad index or count returns the default chunk.
PassChunk PassChunkAt(size_t entryCount, int chunkCount, int index)
{
    PassChunk chunk;
    if (chunkCount <= 0 || index < 0 || index >= chunkCount)
        return chunk;
    const size_t each = entryCount / size_t(chunkCount);
    chunk.first = size_t(index) * each;
    chunk.count = index == chunkCount - 1 ? entryCount - chunk.first : each;
    return chunk;
}

// Returns a pass the caller owns until ExecuteDepthPass releases it. Dynamic batching needs the
// frame to allow it and noDynamicBatching to be false, so either side can turn it off.
DepthPass* CreateDepthPass(SharedRendererScene& scene, const DepthPassFrame& frame, bool noDynamicBatching)
{
    DepthPass* pass = NEW_WITH_LABEL(DepthPass, kMemTempJobAlloc)(kMemTempJobAlloc, scene);
    pass->worldToCameraMatrix = frame.worldToCameraMatrix;
    pass->shadowProjection = frame.shadowProjection;
    pass->dynamicBatching = uint8_t(frame.enableDynamicBatching && !noDynamicBatching);
    pass->instancing = 1;
    return pass;
}

ReplacementPass* CreateReplacementPass(SharedRendererScene& scene, const DepthPassFrame& frame)
{
    ReplacementPass* pass = NEW_WITH_LABEL(ReplacementPass, kMemTempJobAlloc)(kMemTempJobAlloc, scene);
    pass->worldToCameraMatrix = frame.worldToCameraMatrix;
    pass->dynamicBatching = uint8_t(frame.enableDynamicBatching);
    return pass;
}

// Adds one material slot of a node if it can be drawn into depth, and returns whether it did.
// Filtering here keeps undrawable slots out of the sort and the chunk split.
bool AddDepthPassEntry(DepthPass& pass, const ReplacementShader& replacement, uint32_t nodeIndex,
                       const RenderNode& node, uint32_t materialIndex, float z)
{
    const SharedMaterialData* material = NodeMaterial(node, materialIndex);
    // The null test has to come first: a non-null material proves the slot is in range, which
    // DepthPassRenderQueue relies on. Queues above kDepthPassLastQueue are left out of depth.
    if (material == nullptr || DepthPassRenderQueue(node, materialIndex, *material) > kDepthPassLastQueue)
        return false;
    const int32_t subShader = FindReplacementSubShader(*material, replacement);
    if (subShader < 0)
        return false;
    const Shader* shader = replacement.shader != nullptr ? replacement.shader : MaterialShader(*material);
    int32_t passIndex = 0;
    // The pass itself is not stored; the job finds it again from the shader and sub-shader index.
    if (ShadowCasterPassOf(shader, uint32_t(subShader), passIndex) == nullptr)
        return false;
    DepthPassEntry entry;
    entry.materialKey = MaterialKey(*material, node);
    entry.shaderDepthKey = ShaderDepthKey(uint32_t(subShader), node, z);
    entry.nodeIndex = nodeIndex;
    entry.subShaderIndex = uint32_t(subShader);
    entry.shader = shader;
    entry.materialIndex = materialIndex;
    pass.entries.push_back(entry);
    return true;
}

void FillDepthPassFromScene(DepthPass& pass, const ReplacementShader& replacement)
{
    const RenderNodeQueue& queue = pass.scene->m_NodeQueue;
    const size_t count = queue.GetNodeCount();
    // Sized for one material per node; nodes with more make the array grow.
    pass.entries.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        const RenderNode& node = queue.GetNode(i);
        // A node is skipped only when both culled bits are set; with just one of them it is still
        // drawn.
        if ((node.flags & kRenderNodeCulledBothBits) == kRenderNodeCulledBothBits)
            continue;
        // Computed once per node from the centre of its bounds, so all its slots sort at the same
        // depth.
        const float z = CameraSpaceZ(pass.worldToCameraMatrix, node.worldAABB.m_Center);
        for (int32_t j = 0; j < node.materialCount; ++j)
            AddDepthPassEntry(pass, replacement, uint32_t(i), node, uint32_t(j), z);
    }
}

void FillDepthPassFromQueue(DepthPass& pass, const dynamic_array<RenderQueueEntry>& queue,
                            const ReplacementShader& replacement)
{
    const RenderNodeQueue& nodes = pass.scene->m_NodeQueue;
    pass.entries.reserve(queue.size());
    for (const RenderQueueEntry& entry : queue)
    {
        // Indices outside the scene's node queue are skipped rather than read.
        if (entry.nodeIndex >= nodes.GetNodeCount())
            continue;
        // The slot sits above the lowest bit of materialIndex, so a stored 5 means slot 2. The
        // queue's own sortDistance serves as depth instead of one computed from the camera matrix.
        AddDepthPassEntry(pass, replacement, entry.nodeIndex, nodes.GetNode(entry.nodeIndex),
                          uint32_t(entry.materialIndex) >> 1, entry.sortDistance);
    }
}

// Adds one slot for the replacement pass. Unlike the depth version it needs a replacement shader,
// sets no limit on the render queue and asks for no shadow-caster pass, since the job draws every
// pass of the chosen sub-shader.
bool AddReplacementPassEntry(ReplacementPass& pass, const ReplacementShader& replacement, uint32_t nodeIndex,
                             const RenderNode& node, uint32_t materialIndex, float z)
{
    const SharedMaterialData* material = NodeMaterial(node, materialIndex);
    if (material == nullptr || replacement.shader == nullptr)
        return false;
    const int32_t subShader = FindReplacementSubShader(*material, replacement);
    if (subShader < 0)
        return false;
    ReplacementPassEntry entry;
    entry.materialKey = MaterialKey(*material, node);
    entry.shaderDepthKey = ShaderDepthKey(uint32_t(subShader), node, z);
    entry.nodeIndex = nodeIndex;
    entry.subShaderIndex = uint32_t(subShader);
    entry.shader = replacement.shader;
    entry.materialIndex = materialIndex;
    entry.lodFade = node.lodFade;
    entry.sortingValue = node.sortingKey;
    entry.sortingGroupKey = node.sortingGroup;
    entry.batchOrder = 0;
    pass.entries.push_back(entry);
    return true;
}

// Considers every slot of every node; the culled bits are not consulted here, unlike in the depth
// version.
void FillReplacementPassFromScene(ReplacementPass& pass, const ReplacementShader& replacement)
{
    const RenderNodeQueue& queue = pass.scene->m_NodeQueue;
    const size_t count = queue.GetNodeCount();
    pass.entries.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        const RenderNode& node = queue.GetNode(i);
        const float z = CameraSpaceZ(pass.worldToCameraMatrix, node.worldAABB.m_Center);
        for (int32_t j = 0; j < node.materialCount; ++j)
            AddReplacementPassEntry(pass, replacement, uint32_t(i), node, uint32_t(j), z);
    }
}

void FillReplacementPassFromQueue(ReplacementPass& pass, const dynamic_array<RenderQueueEntry>& queue,
                                  const ReplacementShader& replacement)
{
    const RenderNodeQueue& nodes = pass.scene->m_NodeQueue;
    pass.entries.reserve(queue.size());
    for (const RenderQueueEntry& entry : queue)
    {
        if (entry.nodeIndex >= nodes.GetNodeCount())
            continue;
        AddReplacementPassEntry(pass, replacement, entry.nodeIndex, nodes.GetNode(entry.nodeIndex),
                                uint32_t(entry.materialIndex) >> 1, entry.sortDistance);
    }
}

// Draws one range of the sorted entries, setting the shader pass again only where the state
// changes. View, bias and keywords are set at the start of each chunk, so a chunk does not depend
// on an earlier one having run.
void DepthPassJob(GfxDevice& device, ShaderKeywordSet& keywords, const DepthPass& pass, size_t first,
                  size_t count)
{
    RenderNodeQueue& queue = pass.scene->m_NodeQueue;
    BatchRenderer batch(device, queue, pass.dynamicBatching != 0, pass.instancing != 0, false);
    LodFadeTracker lodFade;
    LodFadeTrackerCreate(lodFade, batch);
    device.SetViewMatrix(pass.worldToCameraMatrix);
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    builtins.vectors[kBuiltinVectorLightShadowBias] = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    // The vector above is written directly into the built-in values, so they have to be marked as
    // changed by hand.
    builtins.dirty = 1;
    // Drawn as the casters of a directional light with hard shadows.
    ShaderKeywordSetEnable(keywords, kKeywordShadowsDepth);
    ShaderKeywordSetDisable(keywords, kKeywordShadowsScreen);
    ShaderKeywordSetDisable(keywords, kKeywordShadowsCube);
    ShaderKeywordSetDisable(keywords, kKeywordShadowsSoft);
    ShaderKeywordSetSet(keywords, kKeywordShadowsSplitSpheres,
                        pass.shadowProjection == kShadowProjectionStableFit);

    // What must stay equal for neighbouring entries to share one shader setup. Whether a fade is
    // active is part of it, but not its amount: nodes fading at 0.3 and 0.7 compare equal here.
    struct DrawStateWord
    {
        const SharedMaterialData* material = nullptr;
        const ShaderScript::Pass* pass = nullptr;
        uint16_t word = 0;
        bool lodFade = false;
        uint32_t lightmap = 0;
    } previous;
    bool hasPrevious = false;
    // Clamped so that a range reaching past the entries cannot read beyond them.
    const size_t last = std::min(first + count, pass.entries.size());
    for (size_t i = first; i < last; ++i)
    {
        const DepthPassEntry& entry = pass.entries[i];
        if (entry.nodeIndex >= queue.GetNodeCount())
            continue;
        const RenderNode& node = queue.GetNode(entry.nodeIndex);
        SharedMaterialData* material = NodeMaterial(node, entry.materialIndex);
        int32_t passIndex = 0;
        ShaderScript::Pass* caster = ShadowCasterPassOf(entry.shader, entry.subShaderIndex, passIndex);
        if (material == nullptr || caster == nullptr)
            continue;
        // An odd number of negative scale axes reverses the triangle winding, so such nodes cannot
        // share a setup with unmirrored ones.
        const bool negative = (node.transformType & kTransformOddNegativeScale) != 0;
        DrawStateWord next;
        next.material = material;
        next.pass = caster;
        next.word = uint16_t((entry.subShaderIndex & kDrawWordSubShaderMask) |
                             (negative ? kDrawWordNegativeScale : 0u));
        next.lodFade = node.lodFade > 0.0f;
        next.lightmap = LightmapWord(node);
        LodFadeTrackerSet(lodFade, node.lodFade);
        // Nodes of other lightmaps cannot share the batch's lighting state.
        const bool same = hasPrevious && previous.material == next.material && previous.pass == next.pass &&
                          previous.word == next.word && previous.lodFade == next.lodFade &&
                          previous.lightmap == next.lightmap;
        if (!same)
        {
            // Items already collected belong to the old state, so they are flushed before
            // keywords, sign and shader pass change. Doing it later would draw them with the new
            // entry's state.
            batch.Flush();
            previous = next;
            hasPrevious = true;
            SetLodFadeKeyword(keywords, next.lodFade);
            SetWorldTransformSign(builtins, negative);
            batch.ApplyShaderPass(*material, *caster, passIndex, 0, false,
                                  PassInfo(*caster, *material, entry.shader), keywords);
        }
        BatchItem item;
        item.nodeIndex = int32_t(entry.nodeIndex);
        item.subMeshIndex = NodeSubMesh(node, entry.materialIndex);
        // The item carries the material slot in its upper flag bits, next to the sub-mesh chosen
        // for that slot.
        item.flags = entry.materialIndex << kBatchItemMaterialShift;
        batch.Add(item);
    }
    // The last batch has no state change after it, so it is flushed here, before the sign is
    // reset.
    batch.Flush();
    ClearInstancingKeywords(keywords);
    SetWorldTransformSign(builtins, false);
}

// Draws one range with the replacement shader, running all passes of the sub-shader on an entry
// before moving to the next. This keeps the sorted order across entries, where going pass by pass
// over the range would not.
void ReplacementPassJob(GfxDevice& device, ShaderKeywordSet& keywords, const ReplacementPass& pass,
                        size_t first, size_t count)
{
    RenderNodeQueue& queue = pass.scene->m_NodeQueue;
    BatchRenderer batch(device, queue, pass.dynamicBatching != 0, true, false);
    device.SetViewMatrix(pass.worldToCameraMatrix);
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    const size_t last = std::min(first + count, pass.entries.size());
    for (size_t i = first; i < last; ++i)
    {
        const ReplacementPassEntry& entry = pass.entries[i];
        if (entry.nodeIndex >= queue.GetNodeCount())
            continue;
        const RenderNode& node = queue.GetNode(entry.nodeIndex);
        SharedMaterialData* material = NodeMaterial(node, entry.materialIndex);
        ShaderScript::SubShader* subShader = SubShaderAt(entry.shader, entry.subShaderIndex);
        if (material == nullptr || subShader == nullptr)
            continue;
        SetLodFade(builtins, keywords, node.lodFade);
        SetWorldTransformSign(builtins, (node.transformType & kTransformOddNegativeScale) != 0);
        BatchItem item;
        item.nodeIndex = int32_t(entry.nodeIndex);
        item.subMeshIndex = NodeSubMesh(node, entry.materialIndex);
        item.flags = entry.materialIndex << kBatchItemMaterialShift;
        const bool multiPass = subShader->passes.size() > 1;
        for (size_t k = 0; k < subShader->passes.size(); ++k)
        {
            // A null pass is skipped without renumbering, so k stays the pass's index within the
            // sub-shader.
            ShaderScript::Pass* drawn = subShader->passes[k];
            if (drawn == nullptr)
                continue;
            // The item goes along with the pass, so this loop has no separate Add as the depth job
            // does.
            batch.ApplyShaderPassForLight(*material, *drawn, int(k), 0, multiPass,
                                          PassInfo(*drawn, *material, entry.shader), keywords, item);
        }
    }
    batch.Flush();
    ClearInstancingKeywords(keywords);
    SetWorldTransformSign(builtins, false);
}

void ExecuteDepthPass(DepthPass* pass, const GlobalShaderPassState& passState, GfxDevice& device)
{
    ExecutePass<DepthPassEntry, DepthPassEntryLess>(pass, passState, device, &DepthPassJob);
}

void ExecuteReplacementPass(ReplacementPass* pass, const GlobalShaderPassState& passState, GfxDevice& device)
{
    ExecutePass<ReplacementPassEntry, ReplacementPassEntryLess>(pass, passState, device, &ReplacementPassJob);
}

// Does nothing for a null or empty scene or without a device, so no pass is created that would
// have nothing to draw.
void RenderDepthPassForScene(SharedRendererScene* scene, const ReplacementShader& replacement,
                             bool noDynamicBatching, const GlobalShaderPassState& passState,
                             const DepthPassFrame& frame)
{
    GfxDevice* device = FrameDevice(frame);
    if (!HasNodes(scene) || device == nullptr)
        return;
    DepthPass* pass = CreateDepthPass(*scene, frame, noDynamicBatching);
    FillDepthPassFromScene(*pass, replacement);
    ExecuteDepthPass(pass, passState, *device);
}

// The queue decides what is drawn, so it is tested for being empty instead of the scene's node
// count; entries that do not fit the scene are dropped during filling.
void RenderDepthPassForQueue(const dynamic_array<RenderQueueEntry>& queue, SharedRendererScene* scene,
                             const ReplacementShader& replacement, bool noDynamicBatching,
                             const GlobalShaderPassState& passState, const DepthPassFrame& frame)
{
    GfxDevice* device = FrameDevice(frame);
    if (queue.empty() || scene == nullptr || device == nullptr)
        return;
    DepthPass* pass = CreateDepthPass(*scene, frame, noDynamicBatching);
    FillDepthPassFromQueue(*pass, queue, replacement);
    ExecuteDepthPass(pass, passState, *device);
}

void RenderReplacementPassForScene(SharedRendererScene* scene, const Shader* replacement, const char* tagName,
                                   const GlobalShaderPassState& passState, const DepthPassFrame& frame)
{
    GfxDevice* device = FrameDevice(frame);
    if (!HasNodes(scene) || replacement == nullptr || device == nullptr)
        return;
    ReplacementShader pair;
    pair.shader = replacement;
    // A null or empty tag name selects without a tag instead of being looked up.
    pair.tagKey = tagName != nullptr && tagName[0] != '\0' ? ShaderTagFromString(tagName) : kShaderTagNone;
    ReplacementPass* pass = CreateReplacementPass(*scene, frame);
    FillReplacementPassFromScene(*pass, pair);
    ExecuteReplacementPass(pass, passState, *device);
}

// Takes an already resolved shader and tag key, unlike the scene version, which turns a tag name
// into a key first.
void RenderReplacementPassForQueue(const dynamic_array<RenderQueueEntry>& queue, SharedRendererScene* scene,
                                   const ReplacementShader& replacement,
                                   const GlobalShaderPassState& passState, const DepthPassFrame& frame)
{
    GfxDevice* device = FrameDevice(frame);
    if (queue.empty() || scene == nullptr || replacement.shader == nullptr || device == nullptr)
        return;
    ReplacementPass* pass = CreateReplacementPass(*scene, frame);
    FillReplacementPassFromQueue(*pass, queue, replacement);
    ExecuteReplacementPass(pass, passState, *device);
}
