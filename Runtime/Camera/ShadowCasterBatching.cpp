/*
 * Decides whether one shadow caster may join the batched draw of mesh nodes, by a chain of
 * refusals that ends with the node's draw function.
 */
#include "Runtime/Camera/ShadowCasterBatching.h"

#include "Runtime/Camera/RendererTypes.h"
#include "Runtime/GfxDevice/RenderServices/RenderNodeBatching.h"
#include "Runtime/GfxDevice/RenderServices/RenderNodeTypes.h"

namespace
{
const RenderNodeMaterialEntry* EntryForSubMesh(const RenderNode& node, int32_t subMeshIndex)
{
    if (!node.materialEntry.IsArray())
        return &node.materialEntry;
    // With first sub-mesh 4 and three materials, sub-mesh 6 reads entry 2, while 3 and 7 fall
    // outside and give null, which the caller turns into a refusal.
    const int32_t element = subMeshIndex - int32_t(node.staticBatchFirstSubMesh);
    if (node.materialEntry.entries == nullptr || element < 0 || element >= node.materialCount)
        return nullptr;
    return &node.materialEntry.entries[element];
}
} // namespace

bool ShadowCasterCanBatch(const RenderNode& node, const ShadowCasterPassRecord& pass, int32_t subMeshIndex)
{
    if (pass.batching == 0)
        return false;
    const RenderNodeMaterialEntry* entry = EntryForSubMesh(node, subMeshIndex);
    if (entry == nullptr || entry->material != nullptr)
        return false;
    if (LightProbeUsageFromFlags(node.rendererFlags) == LightProbeUsage::kCustomProvided)
        return false;
    const RendererType type = RendererTypeFromFlags(node.rendererFlags);
    if (type != RendererType::kMeshRenderer && type != RendererType::kIntermediateRenderer)
        return false;
    // A node of an accepted renderer type is still refused when it carries another draw function.
    return node.drawBatched == &RenderNodeRun;
}
