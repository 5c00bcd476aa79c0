/*
 * Draws per-pixel motion in two layers: first the camera's own motion through the built-in
 * material, then each object that moves by itself. RenderMotionVectors checks its gates, binds the
 * target and collects the objects into a reference-counted MotionVectorRenderLoop. A sort job
 * orders the items, and chunk commands that depend on the sort fence draw ranges of them through
 * MotionVectorJob. Items refer to the loop's copied entries by index, so the entries must stay
 * unchanged while the sort or a chunk reads them. At the end the camera target is restored and
 * this frame's matrices are stored for the next.
 */
#include "Runtime/Camera/RenderLoops/MotionVectorRenderLoop.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/DepthPass.h"
#include "Runtime/Camera/RenderLoops/PassSort.h"
#include "Runtime/Camera/RenderLoops/PerDrawTrackers.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererTypes.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
// Copying the bytes is the defined way to see a float's bits; reading it through an integer
// pointer would break the aliasing rules.
uint32_t FloatBits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

const Shader* ShaderOf(const SharedMaterialData& material)
{
    return material.shader.GetInstanceID() != 0 ? static_cast<const Shader*>(material.shader) : nullptr;
}

// Folds a missing shader, a missing compiled form and an active index out of range into one null,
// so callers need a single test.
const ShaderScript::SubShader* ActiveSubShader(const Shader* shader)
{
    const ShaderScript::IntShader* form = shader != nullptr ? shader->GetCompiledForm() : nullptr;
    if (form == nullptr || form->activeSubShader < 0 ||
        size_t(form->activeSubShader) >= form->subShaders.size())
        return nullptr;
    return form->subShaders[size_t(form->activeSubShader)];
}

MotionVectorMode NodeMotionMode(const RenderNode& node)
{
    return MotionVectorMode((node.rendererFlags & kRendererFlagsMotionVectorsMask) >>
                            kRendererFlagsMotionVectorsShift);
}

// Only skinned nodes count as having last frame's positions. The answer is used twice: it keeps an
// unmoved skinned object in the pass, and it sets _HasLastPositionData for the shader.
bool NodeHasLastPositions(const RenderNode& node)
{
    return (node.rendererFlags & kRendererFlagsSkinnedNode) != 0;
}

// One chunk of the pass: its range and its own copy of the pass state's keywords.
class MotionVectorRenderLoopScratch final : public GfxDeviceAsyncCommand::ArgScratch
{
public:
    void Execute() override
    {
        if (device != nullptr && loop != nullptr)
            MotionVectorJob(*device, keywords, *loop, firstItem, endItem - firstItem);
    }
    // Each chunk needs its own set, because MotionVectorJob passes it to calls that change
    // keywords for every object it draws.
    ShaderKeywordSet keywords;
    size_t firstItem = 0;
    size_t endItem = 0;
    // Borrowed, not counted: RenderMotionVectors keeps its reference to the loop until the
    // scratches are deleted.
    const MotionVectorRenderLoop* loop = nullptr;
    // One reference of its own, dropped with the scratch.
    RenderLoopContext* context = nullptr;
    int32_t firstQueue = 0;
    int32_t lastQueue = kMotionVectorLastQueue;
};

// Owned by the sort job, which deletes it when done, so the code that schedules the job must not
// touch it afterwards.
struct MotionVectorSortArgument
{
    MotionVectorRenderLoop* loop = nullptr;
};

void MotionVectorSortJob(void* userData)
{
    auto* argument = static_cast<MotionVectorSortArgument*>(userData);
    MotionVectorRenderLoop& loop = *argument->loop;
    const size_t n = loop.items.size();
    // The comparer reads the loop's entries while the items move, so both arrays must be left
    // alone until the sort fence has been reached.
    SortPassEntries(loop.items.data(), loop.items.data() + n, int(std::min<size_t>(n, INT_MAX)),
                    MotionVectorLess{loop.entries.data()});
    DeleteWithLabel(argument, kMemTempJobAlloc);
}

// Per-eye matrices as one two-element matrix array.
void SetTwoMatrices(ShaderPropertySheet& sheet, int32_t nameID, const Matrix4x4f matrices[2])
{
    // SetMatrices takes consecutive blocks of 16 floats, so the two matrices are first gathered
    // into one array.
    float values[2][16];
    std::memcpy(values[0], matrices[0].m_Data, sizeof(values[0]));
    std::memcpy(values[1], matrices[1].m_Data, sizeof(values[1]));
    sheet.SetMatrices(nameID, values, 2);
}

// An instance ID instead of a pointer, so that a material destroyed in the meantime is noticed at
// the next lookup. It is 0 until the first material is made.
int32_t s_MotionVectorMaterialID = 0;

// The graphics settings' motion-vector shader when the setting is on and the shader is supported.
Shader* MotionVectorSettingShader()
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return nullptr;
    const BuiltinShaderSettings& setting =
        settings->GetBuiltinShaderSetting(BuiltinShaderType::kMotionVectors);
    if (setting.m_Mode == 0)
        return nullptr;
    Shader* shader = PPtr<Shader>::FromInstanceID(setting.m_Shader.GetInstanceID()).Get();
    return shader != nullptr && shader->IsSupported() ? shader : nullptr;
}
} // namespace

MotionVectorPropertyIDs GetMotionVectorPropertyIDs()
{
    MotionVectorPropertyIDs out;
    out.previousVP = FastPropertyNameFromString("_PreviousVP");
    out.nonJitteredVP = FastPropertyNameFromString("_NonJitteredVP");
    out.stereoPreviousVP = FastPropertyNameFromString("_StereoPreviousVP");
    out.stereoNonJitteredVP = FastPropertyNameFromString("_StereoNonJitteredVP");
    out.previousM = FastPropertyNameFromString("_PreviousM");
    out.hasLastPositionData = FastPropertyNameFromString("_HasLastPositionData");
    out.forceNoMotion = FastPropertyNameFromString("_ForceNoMotion");
    out.motionVectorDepthBias = FastPropertyNameFromString("_MotionVectorDepthBias");
    out.cameraMotionVectorsTexture = FastPropertyNameFromString("_CameraMotionVectorsTexture");
    return out;
}

// Takes a reference on the material, which OnRelease gives back. The context is only pointed to;
// the chunks retain it for themselves.
MotionVectorRenderLoop::MotionVectorRenderLoop(MemLabelId label, RenderLoopContext& owner,
                                               SharedMaterialData* material)
    : ThreadSharedObject(label), context(&owner), entries(label), items(label), motionVectorMaterial(material)
{
    if (motionVectorMaterial != nullptr)
        motionVectorMaterial->AddRef();
}

MotionVectorRenderLoop::~MotionVectorRenderLoop() = default;

void MotionVectorRenderLoop::OnRelease()
{
    // The wait comes first, because a sort still running would be using the arrays cleared below.
    SyncFence(sortFence);
    if (motionVectorMaterial != nullptr)
        motionVectorMaterial->Release();
    motionVectorMaterial = nullptr;
    items.clear();
    entries.clear();
}

bool SupportsMotionVectors()
{
    return MotionVectorSettingShader() != nullptr &&
           GraphicsCapsIsFormatSupported(GetGraphicsCaps(), kMotionVectorGraphicsFormat,
                                         kMotionVectorRenderUsage, 0);
}

bool MotionVectorLess::operator()(const MotionVectorItem& a, const MotionVectorItem& b) const
{
    const RenderQueueEntry& ea = entries[a.entryIndex];
    const RenderQueueEntry& eb = entries[b.entryIndex];
    if (ea.sortingValue != eb.sortingValue)
        return ea.sortingValue < eb.sortingValue;
    if (ea.renderQueue != eb.renderQueue)
        return ea.renderQueue < eb.renderQueue;
    // The top byte holds the sign and seven exponent bits, so it sorts distances into coarse
    // bands, and instancing keys can group objects inside a band. -1 has 0xBF, while -2 and -4
    // both have 0xC0: -1 comes first, then -2 before -4 by the full distance if their instancing
    // keys match.
    const uint32_t topA = FloatBits(ea.sortDistance) >> 24;
    const uint32_t topB = FloatBits(eb.sortDistance) >> 24;
    if (topA != topB)
        return topA < topB;
    if (ea.instancingKey != eb.instancingKey)
        return ea.instancingKey > eb.instancingKey;
    if (ea.sortDistance != eb.sortDistance)
        return ea.sortDistance > eb.sortDistance;
    // Batch orders: 0 for every node kind drawn here.
    return a.entryIndex < b.entryIndex;
}

// Takes the first pass of the motion-vector type in the active sub-shader. passIndex is written
// only on success, so on null the caller's value is left as it was.
ShaderScript::Pass* FindMotionVectorPass(const Shader* shader, int32_t& passIndex)
{
    const ShaderScript::SubShader* subShader = ActiveSubShader(shader);
    if (subShader == nullptr)
        return nullptr;
    for (size_t i = 0; i < subShader->passes.size(); ++i)
    {
        ShaderScript::Pass* pass = subShader->passes[i];
        if (pass != nullptr && pass->passType == ShaderPassType::MotionVectors)
        {
            passIndex = int32_t(i);
            return pass;
        }
    }
    return nullptr;
}

ShaderScript::Pass* MotionVectorMaterialPass(const SharedMaterialData& material, int32_t passIndex)
{
    const ShaderScript::SubShader* subShader = ActiveSubShader(ShaderOf(material));
    if (subShader == nullptr || passIndex < 0 || size_t(passIndex) >= subShader->passes.size())
        return nullptr;
    return subShader->passes[size_t(passIndex)];
}

void LayoutMotionVectorChunks(size_t itemCount, int32_t workerCount, dynamic_array<MotionVectorChunk>& out)
{
    out.clear();
    if (itemCount == 0)
        return;
    const size_t chunks = size_t(std::max(workerCount, 1));
    // The added 1 makes chunks times each exceed the item count, so the loop covers every item.
    // 100 items for 3 workers give 100 / 3 + 1 = 34 and ranges of 34, 34 and 32, unless the
    // minimum chunk size is larger; that minimum keeps a short list from being split into tiny
    // jobs.
    const size_t each = std::max(kMotionVectorChunkItems, itemCount / chunks + 1);
    for (size_t first = 0; first < itemCount && out.size() < chunks; first += each)
    {
        MotionVectorChunk chunk;
        chunk.first = first;
        chunk.count = std::min(each, itemCount - first);
        out.push_back(chunk);
    }
    // Whatever a short layout left goes to the last chunk.
    MotionVectorChunk& last = out.back();
    last.count = itemCount - last.first;
}

void CollectMotionVectorItems(MotionVectorRenderLoop& loop, const RenderNodeQueue& nodes,
                              const MotionVectorItem& itemTemplate, const Shader* builtinShader,
                              ShaderScript::Pass* builtinPass, int32_t builtinPassIndex)
{
    const dynamic_array<RenderQueueEntry>& queue = loop.context->opaqueQueue;
    // Items store indices into this copy, not into the context's queue, so the jobs do not depend
    // on that queue staying the same.
    loop.entries.assign(queue.begin(), queue.end());
    loop.items.clear();
    loop.items.reserve(loop.entries.size());
    for (size_t i = 0; i < loop.entries.size(); ++i)
    {
        const RenderQueueEntry& entry = loop.entries[i];
        if (entry.nodeIndex >= nodes.GetNodeCount())
            continue;
        const RenderNode& node = nodes.GetNode(entry.nodeIndex);
        const MotionVectorMode mode = NodeMotionMode(node);
        // The full-screen camera pass has already written the right motion for these objects.
        if (mode == MotionVectorMode::kCameraOnly)
            continue;
        int32_t ownPassIndex = 0;
        ShaderScript::Pass* ownPass = FindMotionVectorPass(entry.shader, ownPassIndex);
        // An object that did not move, without last-frame positions or a pass of its own, moves
        // only with the camera (unless it asks for no motion at all).
        if (!NodeHasLastPositions(node) && ownPass == nullptr && mode != MotionVectorMode::kForceNoMotion &&
            Matrix4x4fCompareApproximately(node.worldMatrix, node.previousWorldMatrix,
                                           kMotionVectorMatrixTolerance))
            continue;
        // The template brings the frame's view-projection matrices; only the per-object fields are
        // set from here on.
        MotionVectorItem item = itemTemplate;
        item.previousLocalToWorld = node.previousWorldMatrix;
        item.entryIndex = uint32_t(i);
        if (ownPass != nullptr)
        {
            // The material slot is the entry's materialIndex without its lowest bit, so 5 means
            // slot 2. MotionVectorJob shifts it the same way for the batch item, and the two must
            // agree.
            item.material = RenderNodeMaterialAt(node, uint32_t(entry.materialIndex) >> 1);
            item.shader = entry.shader;
            item.pass = ownPass;
            item.passIndex = ownPassIndex;
        }
        else
        {
            item.material = loop.motionVectorMaterial;
            item.shader = builtinShader;
            item.pass = builtinPass;
            item.passIndex = builtinPassIndex;
        }
        // An object with a pass of its own but no material in its slot is dropped here; it does
        // not fall back to the built-in material.
        if (item.material == nullptr || item.pass == nullptr)
            continue;
        loop.items.push_back(item);
    }
}

// Draws the items from first to first + count, cut off at the end of the list. The sort must have
// finished, since the range refers to sorted positions. The loop and its entries are only read,
// which lets several chunks share them.
void MotionVectorJob(GfxDevice& device, ShaderKeywordSet& keywords, const MotionVectorRenderLoop& loop,
                     size_t first, size_t count)
{
    RenderNodeQueue* nodes = loop.context != nullptr ? loop.context->nodes : nullptr;
    if (nodes == nullptr)
        return;
    // Every object is drawn alone: no dynamic batching, no instancing.
    BatchRenderer batch(device, *nodes, false, false, true);
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    const MotionVectorPropertyIDs ids = GetMotionVectorPropertyIDs();
    // The bias follows the frame's dynamic batching setting, even though this pass itself draws
    // each object unbatched.
    const float depthBias = loop.enableDynamicBatching ? kMotionVectorDynamicBatchingDepthBias : 0.0f;
    const size_t last = std::min(first + count, loop.items.size());
    for (size_t i = first; i < last; ++i)
    {
        // Draws the previous object before the shared built-in values change; otherwise it could
        // pick up this object's LOD fade or transform sign.
        batch.Flush();
        const MotionVectorItem& item = loop.items[i];
        if (item.entryIndex >= loop.entries.size())
            continue;
        const RenderQueueEntry& entry = loop.entries[item.entryIndex];
        if (entry.nodeIndex >= nodes->GetNodeCount() || item.material == nullptr || item.pass == nullptr)
            continue;
        const RenderNode& node = nodes->GetNode(entry.nodeIndex);
        SetLodFade(builtins, keywords, node.lodFade);
        SetWorldTransformSign(builtins, (node.transformType & kTransformOddNegativeScale) != 0);

        BatchPassInfo info;
        // A negative result means the pass could not be applied, and the object is skipped before
        // any property is set or a draw is added.
        if (batch.ApplyShaderPass(*item.material, *item.pass, item.passIndex, node.rendererFlags, false, info,
                                  keywords) < 0)
            continue;
        // These values belong to the pass just applied, so they have to be set after
        // ApplyShaderPass and before the draw is added.
        DynamicPropertySheet& sheet = batch.GetPendingProperties();
        sheet.SetFloat(ids.hasLastPositionData, NodeHasLastPositions(node) ? 1.0f : 0.0f);
        sheet.SetFloat(ids.forceNoMotion,
                       NodeMotionMode(node) == MotionVectorMode::kForceNoMotion ? 1.0f : 0.0f);
        sheet.SetFloat(ids.motionVectorDepthBias, depthBias);
        if (loop.singlePassStereo)
        {
            SetTwoMatrices(sheet, ids.stereoNonJitteredVP, item.stereoNonJitteredViewProjection);
            SetTwoMatrices(sheet, ids.stereoPreviousVP, item.stereoPreviousViewProjection);
        }
        else
        {
            sheet.SetMatrix(ids.nonJitteredVP, item.nonJitteredViewProjection.m_Data);
            sheet.SetMatrix(ids.previousVP, item.previousViewProjection.m_Data);
        }
        sheet.SetMatrix(ids.previousM, item.previousLocalToWorld.m_Data);

        BatchItem draw;
        draw.nodeIndex = int32_t(entry.nodeIndex);
        draw.subMeshIndex = entry.subMeshIndex;
        draw.flags = uint32_t(entry.materialIndex >> 1) << kBatchItemMaterialShift;
        batch.Add(draw);
    }
    // The last object is still waiting at this point. It must be drawn before the transform sign
    // is reset, or a mirrored object would be drawn with the wrong sign; the reset keeps that sign
    // from reaching later draws.
    batch.Flush();
    SetWorldTransformSign(builtins, false);
}

bool RenderMotionVectors(RenderLoopContext& context, const MotionVectorFrame& frame,
                         SharedMaterialData* material, GlobalShaderPassState& passState,
                         MotionVectorHost& host, GfxDevice& device)
{
    // 1. Gates: both depth-texture bits, support, and a built-in shader of at least three passes.
    const uint32_t both = kMotionVectorDepthBit | kMotionVectorMotionBit;
    // Both bits are required: with only the depth or only the motion bit set, the masked value
    // differs from both and nothing is drawn.
    if ((frame.depthTextureMode & both) != both || material == nullptr)
        return false;
    const Shader* builtinShader = ShaderOf(*material);
    const ShaderScript::SubShader* builtinSubShader = ActiveSubShader(builtinShader);
    if (builtinSubShader == nullptr || builtinSubShader->passes.size() < size_t(kMotionVectorMinimumPasses))
        return false;

    // 2. The matrices every item carries.
    MotionVectorItem itemTemplate;
    // Eye 0 doubles as the matrix for a camera without single-pass stereo. The pairs are filled in
    // either case, and MotionVectorJob picks one form by singlePassStereo.
    itemTemplate.previousViewProjection = frame.previousViewProjection[0];
    itemTemplate.nonJitteredViewProjection = frame.nonJitteredViewProjection[0];
    for (int eye = 0; eye < 2; ++eye)
    {
        itemTemplate.stereoPreviousViewProjection[eye] = frame.previousViewProjection[eye];
        itemTemplate.stereoNonJitteredViewProjection[eye] = frame.nonJitteredViewProjection[eye];
    }

    // 3. The built-in material's own motion-vector pass.
    int32_t builtinPassIndex = 0;
    // Looked up before the target is bound, so every refusal up to here leaves the camera target
    // as it was.
    ShaderScript::Pass* builtinPass = FindMotionVectorPass(builtinShader, builtinPassIndex);
    if (builtinPass == nullptr)
        return false;

    // 4. The target, with a depth buffer of its own when the camera's cannot be shared.
    const bool ownDepth = !frame.hasTargetTexture || frame.targetAntiAliasing > 1;
    // A camera drawing into a texture with anti-aliasing 1 shares its depth. One without a target
    // texture, or with anti-aliasing 4, gets a separate depth buffer, and the camera pass chosen
    // below has to match.
    if (!host.BindMotionVectorTarget(ownDepth))
        return false;

    // 5. The camera's motion.
    const MotionVectorPropertyIDs ids = GetMotionVectorPropertyIDs();
    if (frame.singlePassStereo)
    {
        SetTwoMatrices(material->properties, ids.stereoPreviousVP, frame.previousViewProjection);
        SetTwoMatrices(material->properties, ids.stereoNonJitteredVP, frame.nonJitteredViewProjection);
    }
    else
    {
        material->properties.SetMatrix(ids.previousVP, frame.previousViewProjection[0].m_Data);
        material->properties.SetMatrix(ids.nonJitteredVP, frame.nonJitteredViewProjection[0].m_Data);
    }
    host.DrawCameraMotion(*material, ownDepth ? kMotionVectorCameraPassOwnDepth : kMotionVectorCameraPass,
                          passState);

    // 6. The objects that move by themselves.
    if (context.nodes != nullptr && !context.opaqueQueue.empty())
    {
        auto* loop =
            NEW_WITH_LABEL(MotionVectorRenderLoop, kMemTempJobAlloc)(kMemTempJobAlloc, context, material);
        loop->singlePassStereo = frame.singlePassStereo;
        loop->enableDynamicBatching = frame.enableDynamicBatching;
        CollectMotionVectorItems(*loop, *context.nodes, itemTemplate, builtinShader, builtinPass,
                                 builtinPassIndex);

        // 7. Sort on a worker, then one chunk job per range after the sort.
        auto* argument = NEW_WITH_LABEL(MotionVectorSortArgument, kMemTempJobAlloc)();
        argument->loop = loop;
        // Without a job queue the sort runs here at once. Either way the job deletes its argument.
        if (GetJobQueue() != nullptr)
            ScheduleJobWithFence(loop->sortFence, &MotionVectorSortJob, argument);
        else
            MotionVectorSortJob(argument);
        dynamic_array<MotionVectorChunk> chunks(kMemTempAlloc);
        // Can run while the sort is still working, because sorting moves items but does not change
        // their number.
        LayoutMotionVectorChunks(loop->items.size(), frame.workerCount, chunks);
        dynamic_array<GfxDeviceAsyncCommand*> commands(kMemTempAlloc);
        for (const MotionVectorChunk& chunk : chunks)
        {
            auto* scratch = NEW_WITH_LABEL(MotionVectorRenderLoopScratch, kMemTempJobAlloc)();
            scratch->keywords = passState.keywords;
            scratch->firstItem = chunk.first;
            scratch->endItem = chunk.first + chunk.count;
            scratch->loop = loop;
            scratch->context = &context;
            // One reference per chunk, released in the clean-up loop below.
            context.Retain();
            commands.push_back(scratch);
        }
        // Passing the sort fence as a dependency keeps a chunk from reading items that are still
        // being moved.
        if (!commands.empty())
            device.ExecuteAsync(int(commands.size()), nullptr, commands.data(), nullptr, loop->sortFence);
        SyncFence(loop->sortFence);
        for (GfxDeviceAsyncCommand* command : commands)
        {
            auto* scratch = static_cast<MotionVectorRenderLoopScratch*>(command);
            scratch->device = nullptr;
            // The context pointer is read out before the scratch is deleted, so that the chunk's
            // reference can still be released afterwards.
            RenderLoopContext* held = scratch->context;
            DeleteWithLabel(scratch, kMemTempJobAlloc);
            held->Release();
        }
        loop->Release();
    }

    // 8.-10. The camera's target again, the texture for the later passes, next frame's matrices.
    host.RestoreCameraTarget();
    host.PublishMotionVectorTexture(passState);
    // This frame's matrices without jitter become the previous ones of the next frame. The early
    // returns above skip this step.
    host.StorePreviousViewProjections(frame.nonJitteredViewProjection, frame.singlePassStereo);
    return true;
}

SharedMaterialData* GetBuiltinMotionVectorMaterial()
{
    Shader* shader = MotionVectorSettingShader();
    if (shader == nullptr)
        return nullptr;
    Material* material = PPtr<Material>::FromInstanceID(s_MotionVectorMaterialID).Get();
    // The cached material is kept only while it exists and still uses the shader from the
    // settings; after a change of shader a new one is made and its ID replaces the old.
    if (material == nullptr || material->m_Shader.GetInstanceID() != shader->GetInstanceID())
    {
        material = MaterialCreateWithShader(shader, kMaterialInternalHideFlags);
        if (material == nullptr)
            return nullptr;
        s_MotionVectorMaterialID = material->GetInstanceID();
    }
    // Runs for a cached material as well as a new one, before its shared data is handed to the
    // caller.
    MaterialEnsureBuilt(*material);
    return &material->EnsureSharedData();
}
