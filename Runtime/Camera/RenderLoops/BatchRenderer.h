#pragma once
// The batch renderer: the short-lived object through which a render-loop job issues its draws. The
// job applies a shader pass once, then adds render nodes one by one; the batch renderer decides per
// node whether it joins the pending batch (dynamic batching or instancing) or is drawn alone,
// collects the per-instance built-in values of instanced batches, and hands finished batches to the
// draw callbacks the node carries (the node's draw for one node, its batched draw for a run). It
// never draws geometry itself.
//
// The per-draw trackers (PerDrawTrackers.h) work through its PerDrawBatchTarget side: a changed
// per-draw value flushes the pending batch and lands in the pending sheet, which the next Add
// uploads (or discards when no pass could be applied).
//
// Lives on the stack of one render job and is used on that job's thread only; the destructor draws
// what is still pending. Adding a node does not allocate while the batch stays within its reserve.

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/RenderLoops/PerDrawTrackers.h"
#include "Runtime/GfxDevice/RenderServices/RenderNodeBatching.h"
#include "Runtime/GfxDevice/RenderServices/RenderNodeTypes.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/DynamicArray.h"

class GfxDevice;
class RenderNodeQueue;
struct BuiltinShaderParamValues;
struct InstancingLayout;
struct ShaderKeywordSet;
struct SharedMaterialData;
namespace ShaderScript
{
struct Pass;
}

// One node of the pending batch: which node and sub-mesh, and where its per-instance built-ins start
// in the batch renderer's instance data (in 16-byte vectors) with how many it has.
struct BatchItem
{
    int32_t nodeIndex = 0;
    int32_t subMeshIndex = 0;
    uint32_t instanceDataOffset = 0;
    // Bits 0-7: the item's per-instance vector count (the batch renderer writes them); bits 16-31:
    // the index of the item's material in the node's material list (the caller's).
    uint32_t flags = 0;
};
inline constexpr uint32_t kBatchItemVectorCountMask = 0xFFu;
inline constexpr int kBatchItemMaterialShift = 16;
static_assert(sizeof(BatchItem) == 16, "a batch item is 16 bytes");
inline constexpr size_t kBatchItemReserve = 128;

// Keyword bits of the built-in keyword word (word 0) the instancing mode selects.
inline constexpr uint32_t kKeywordInstancingOnBit = 1u << 25;
inline constexpr uint32_t kKeywordProceduralInstancingOnBit = 1u << 26;
// The built-in vector whose w carries the sign of the object's scale.
inline constexpr int kBuiltinVectorWorldTransformParams = 37;

// Storage a caller keeps for the batch renderers it makes one after the other (one at a time): the
// pending sheet, batch, run and instance data lend their storage to the batch renderer while it
// lives and get it back, emptied, when it goes, so that the next one need not allocate.
struct BatchRendererStorage
{
    explicit BatchRendererStorage(MemLabelId label)
        : properties(label), batch(label), run(label), instanceData(label)
    {
    }
    DynamicPropertySheet properties;
    dynamic_array<BatchItem> batch;
    dynamic_array<RenderNodeRunItem> run;
    dynamic_array<Vector4f> instanceData;
};

// The renderer flags a caller passes with a pass: which instancing paths its renderers offer.
enum BatchRendererFlags : uint32_t
{
    kBatchRendererOffersInstancing = 1u << 0,
    kBatchRendererOffersProceduralInstancing = 1u << 1,
};

// Material flag bit: the material has instancing enabled.
inline constexpr uint32_t kBatchMaterialInstancingEnabled = 1u << 1;

enum class BatchInstancingMode : uint8_t
{
    None = 0,
    Instanced = 1,
    Procedural = 2,
};

// What the caller knows of the pass it applies. The instancing key identifies the instancing layout
// the pass needs: equal keys reuse the device's instancing buffers.
struct BatchPassInfo
{
    bool batchable = true;
    // The shader's DisableBatching tag: 0 no, 1 yes, 2 only while the node's LOD fade is not 0.
    uint8_t disableBatching = 0;
    bool supportsInstancing = false;
    bool supportsProceduralInstancing = false;
    uint32_t materialFlags = 0;
    // The pass's instancing layout (needed for the instanced paths) and its key.
    const InstancingLayout* instancingLayout = nullptr;
    uint32_t instancingKey[6] = {};
    // BatchInstancingFlags: the built-ins each instance carries.
    uint32_t instancingFlags = 0;
    // Draws a run of instances; null leaves the instanced path to the node's batched draw.
    decltype(RenderNodeRunOptions::drawInstanced) drawInstanced = nullptr;
    void* drawUserData = nullptr;
};

// The four flag bytes a batch is drawn with.
struct BatchDrawFlags
{
    uint8_t dynamicBatchingSinglePass = 0;
    uint8_t reserved = 0;
    uint8_t singlePass = 0;
    // The caller asked for probe occlusion while the instancing layout carries the spherical
    // harmonics but no per-instance probe occlusion.
    uint8_t probeOcclusionFromSH = 0;
};

class BatchRenderer final : public PerDrawBatchTarget
{
public:
    // instancing is what the caller requests; it is allowed only when batching is not disabled and
    // the engine supports instancing. With storage, the pending lists use its storage while the
    // batch renderer lives.
    BatchRenderer(GfxDevice& device, RenderNodeQueue& nodeQueue, bool dynamicBatching, bool instancing,
                  bool disableBatching, BatchRendererStorage* storage = nullptr);
    ~BatchRenderer() override;
    BatchRenderer(const BatchRenderer&) = delete;
    BatchRenderer& operator=(const BatchRenderer&) = delete;

    // Applies pass passIndex of the material's shader (the caller flushes first when state changes)
    // and prepares instancing. Answers the pass handle, -1 when the pass could not be set up.
    int32_t ApplyShaderPass(SharedMaterialData& material, ShaderScript::Pass& pass, int passIndex,
                            uint32_t rendererFlags, bool multiPass, const BatchPassInfo& info,
                            ShaderKeywordSet& keywords);
    // The same for an additive-light pass: flushes first, then draws the node at once.
    int32_t ApplyShaderPassForLight(SharedMaterialData& material, ShaderScript::Pass& pass, int passIndex,
                                    uint32_t rendererFlags, bool multiPass, const BatchPassInfo& info,
                                    ShaderKeywordSet& keywords, const BatchItem& item);
    // Records a pass the caller applied itself (handle -1: it could not be applied): chooses the
    // instancing mode into the keywords and prepares the instancing state. ApplyShaderPass is this
    // around the material's pass application.
    BatchInstancingMode ChooseInstancingMode(uint32_t rendererFlags, const BatchPassInfo& info,
                                             ShaderKeywordSet& keywords) const;
    void SetAppliedPass(int32_t handle, BatchInstancingMode mode, bool multiPass, const BatchPassInfo& info);

    // Batches or draws one node.
    void Add(const BatchItem& item);
    // Draws the pending batch, if any, and empties it.
    void Flush();

    // Caller choices that pass to every batch draw: node-state application, draw flags, channel mask
    // override (0: the pass handle).
    void SetRunOptions(const RenderNodeRunOptions& options) { m_RunOptions = options; }
    // Asks for probe occlusion on the following batches (the base pass with a shadow-mask channel).
    void SetProbeOcclusionRequested(bool on);

    // PerDrawBatchTarget
    void FlushPendingBatch() override { Flush(); }
    uint32_t GetInstancingFlags() const override;
    DynamicPropertySheet& GetPendingProperties() override { return m_Properties; }
    BuiltinShaderParamValues& GetBuiltins() override;

    int32_t GetAppliedPass() const { return m_PassHandle; }
    uint8_t GetPassFlags() const { return m_PassFlags; }
    bool IsInstancingAllowed() const { return m_InstancingAllowed; }
    bool IsBatchingDisabled() const { return m_BatchingDisabled; }
    size_t GetPendingCount() const { return m_Batch.size(); }
    const BatchDrawFlags& GetLastDrawFlags() const { return m_LastDrawFlags; }
    // The per-instance built-ins of the pending batch, 16 bytes each.
    const dynamic_array<Vector4f>& GetInstanceData() const { return m_InstanceData; }
    const BatchItem* GetPendingItems() const { return m_Batch.data(); }
    uint32_t GetRememberedMaterialValue() const { return m_FirstMaterialValue; }
    // How often the instancing state was rebuilt for a new instancing key.
    int GetInstancingRebuildCount() const { return m_InstancingRebuilds; }

    // Pass flag bits.
    static constexpr uint8_t kPassBatchable = 1u << 0;
    static constexpr uint8_t kPassMultiPass = 1u << 1;
    static constexpr int kPassDisableBatchingShift = 2;

private:
    bool CanJoin(const RenderNode& node) const;
    void AppendInstanceData(BatchItem& item);
    void DrawBatch();

    GfxDevice& m_Device;
    DynamicPropertySheet m_OwnProperties;
    // The pending sheet: the caller's storage's, else the own one.
    DynamicPropertySheet& m_Properties;
    dynamic_array<BatchItem> m_Batch;
    dynamic_array<RenderNodeRunItem> m_Run;
    dynamic_array<Vector4f> m_InstanceData;
    RenderNodeQueue& m_NodeQueue;
    bool m_DynamicBatching;
    bool m_InstancingAllowed;
    bool m_BatchingDisabled;
    // The caller's storage the arrays above were lent (null: their own).
    BatchRendererStorage* m_Storage = nullptr;
    // The callbacks of the pending batch's renderer kind.
    RenderNodeDrawCallback m_Draw = nullptr;
    RenderNodeBatchedDrawCallback m_DrawBatched = nullptr;
    uint32_t m_CallbackFlags = 0;
    bool m_HasCallbacks = false;
    int32_t m_PassHandle = -1;
    uint8_t m_PassFlags = 0;
    uint32_t m_FirstMaterialValue = 0;
    uint32_t m_InstancingKey[6] = {};
    bool m_HasInstancingKey = false;
    int m_InstancingRebuilds = 0;
    BatchInstancingMode m_InstancingMode = BatchInstancingMode::None;
    uint32_t m_PassInstancingFlags = 0;
    const InstancingLayout* m_InstancingLayout = nullptr;
    decltype(RenderNodeRunOptions::drawInstanced) m_DrawInstanced = nullptr;
    void* m_DrawInstancedUserData = nullptr;
    const ShaderPropertySheet* m_FirstProperties = nullptr;
    uint8_t m_StateFlags = 0;
    RenderNodeRunOptions m_RunOptions;
    BatchDrawFlags m_LastDrawFlags;
};

// The w of durez_WorldTransformParams: -1 for a negatively scaled node, else 1 (the block is marked
// dirty).
void SetWorldTransformSign(BuiltinShaderParamValues& builtins, bool negativeScale);
void SetWorldTransformSign(GfxDevice& device, bool negativeScale);
