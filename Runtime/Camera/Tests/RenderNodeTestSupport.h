#pragma once
// Test support for renderers and render nodes: a renderer whose layer, materials and node writing
// a test sets, counting the nodes it was asked for.

#include <vector>

#include "Runtime/Camera/BaseRenderer.h"

class TestRenderer : public BaseRenderer
{
public:
    explicit TestRenderer(RendererType type) : BaseRenderer(type) {}

    int32_t AddAsRenderNode(RenderNodeQueue&, const RenderNodeSetup&) override
    {
        ++addCalls;
        return -1;
    }
    uint32_t GetLayer() const override { return layer; }
    int32_t GetMaterialCount() const override { return static_cast<int32_t>(materials.size()); }
    PPtr<Material> GetMaterial(int32_t index) const override
    {
        return PPtr<Material>::FromInstanceID(materials[static_cast<size_t>(index)]);
    }

    uint32_t layer = 0;
    std::vector<int32_t> materials;
    // AddAsRenderNode answers -1 (no node) when set.
    bool refuseNode = false;
    int addCalls = 0;
    // The value written into each node's instance ID, to tell nodes apart.
    int32_t tag = 0;
};
