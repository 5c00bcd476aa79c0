#pragma once
// The deferred loops' test queue: a render loop and its context over a node queue, one shader form
// whose only sub-shader serves the path of the fixture's pass type with one pass of that type,
// entries of that shader (drawn by the loop) or of a shader without it (left over), and the lights.
#include <gtest/gtest.h>

#include <cstdint>

#include "Runtime/Camera/CulledLights.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/Tests/CulledLightTestSupport.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/RenderServices/RenderNodeTypes.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Shaders/ShaderSelection.h"
#include "Runtime/Shaders/ShaderTags.h"

class DeferredQueueFixture : public ::testing::Test
{
protected:
    explicit DeferredQueueFixture(ShaderPassType passType) : m_PassType(passType) {}
    void SetUp() override
    {
        CreateShaderTagRegistry();
        renderLoop = CreateRenderLoop();
        context = CreateRenderLoopContext(*renderLoop, nullptr, 2);
        context->nodes = &queue;
        form.subShaders.push_back(&subShader);
        pass.passType = m_PassType;
        subShader.passes.push_back(&pass);
        // Shaders number their paths by the pass types they hold, not as the render loops do.
        form.pathSubShader[ShaderRenderingPathOfPassType(m_PassType)] = 0;
    }
    void TearDown() override
    {
        form.subShaders.clear();
        subShader.passes.clear();
        context->nodes = nullptr;
        DestroyRenderLoop(renderLoop);
        queue.m_Nodes.clear();
        DestroyShaderTagRegistry();
    }
    // The loops' shader lookup: shader 1 is the fixture's form, any other has none.
    static ForwardShaderView Lookup(void* user, const Shader* shader)
    {
        DeferredQueueFixture& self = *static_cast<DeferredQueueFixture*>(user);
        ForwardShaderView view;
        if (shader == reinterpret_cast<const Shader*>(1))
            view.form = &self.form;
        view.instanceID = 1;
        return view;
    }
    static void DrawNothing(GfxDevice&, const RenderNode&, int32_t, uint32_t) {}
    // A node drawn by the loop (shader 1) or with a shader that has no sub-shader for the path (2).
    void AddEntry(bool drawn, bool receivesShadows = false)
    {
        RenderNode& node = *queue.m_Nodes.emplace_back();
        node.draw = &DrawNothing;
        node.materialCount = 1;
        node.materialEntry.material = &material;
        node.lightmapIndex = 0xFFFF;
        node.lightmapIndexDynamic = 0xFFFF;
        if (receivesShadows)
            node.rendererFlags |= kRendererFlagsReceiveShadows;
        RenderQueueEntry entry;
        entry.shader = reinterpret_cast<const Shader*>(drawn ? 1 : 2);
        entry.nodeIndex = uint32_t(queue.m_Nodes.size() - 1);
        entries.push_back(entry);
    }
    // A light record; its shadow index names it in the calls.
    CulledLight& AddLight(LightType type, int32_t name, bool visible = true)
    {
        return AddTestLight(lights, type, name, visible);
    }

    RenderNodeQueue queue{kMemRenderer};
    RenderLoop* renderLoop = nullptr;
    RenderLoopContext* context = nullptr;
    dynamic_array<RenderQueueEntry> entries{kMemTempAlloc};
    dynamic_array<RenderQueueEntry> leftovers{kMemTempAlloc};
    CulledLights lights;
    ShaderScript::IntShader form;
    ShaderScript::SubShader subShader;
    ShaderScript::Pass pass;
    SharedMaterialData material;

private:
    ShaderPassType m_PassType;
};
