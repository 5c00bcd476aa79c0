/*
 * Runs mesh skinning on a compute shader obtained through an installable loader. The device method
 * fetches the shader on its first call, caches it in g_Skinning and passes it to
 * SkinMeshWithBuiltinComputeShader, which checks the request, resolves the property IDs on first
 * use, binds the buffers and dispatches. Installing another loader clears that cache, so shader
 * and IDs are looked up again.
 */
#include "Runtime/GfxDevice/BuiltinComputeShader.h"

#include <atomic>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
std::atomic<GfxBuiltinComputeShaderLoader> g_Loader{nullptr};

struct SkinningShader
{
    // Set even when the loader finds nothing, so a missing shader is not searched for again until
    // a reset.
    bool looked = false;
    bool named = false;
    GfxBuiltinComputeShader* shader = nullptr;
    int bones = -1;
    int sourceVBO = -1;
    int sourceSkin = -1;
    int vertsOut = -1;
    int vertCount = -1;
};
SkinningShader g_Skinning;

int NameID(const char* name)
{
    return IsPropertyNameRegistryCreated() ? FastPropertyNameFromString(name) : -1;
}

// The property IDs are resolved once, with the shader's first use.
void ResolveSkinningNames()
{
    g_Skinning.named = true;
    g_Skinning.bones = NameID("g_mBones");
    g_Skinning.sourceVBO = NameID("g_SourceVBO");
    g_Skinning.sourceSkin = NameID("g_SourceSkin");
    g_Skinning.vertsOut = NameID("g_MeshVertsOut");
    g_Skinning.vertCount = NameID("g_VertCount");
}
} // namespace

void SetGfxBuiltinComputeShaderLoader(GfxBuiltinComputeShaderLoader loader)
{
    g_Loader.store(loader);
    ResetSkinningComputeShader();
}

GfxBuiltinComputeShader* LoadGfxBuiltinComputeShader(const char* name)
{
    // Read once into a local, so that the null test and the call use the same pointer even if
    // another loader is stored in between.
    const GfxBuiltinComputeShaderLoader loader = g_Loader.load();
    return loader != nullptr && name != nullptr ? loader(name) : nullptr;
}

void ResetSkinningComputeShader()
{
    g_Skinning = SkinningShader();
}

bool SkinMeshWithBuiltinComputeShader(GfxBuiltinComputeShader& shader, ComputeBufferID bones,
                                      GfxBuffer* sourceVertices, GfxBuffer* skinWeights, GfxBuffer* output,
                                      uint32_t vertexCount, uint32_t bonesPerVertex, uint32_t channelMask)
{
    // Bit 0 must be set and bits 1 and 2 are optional, so masks 1, 3, 5 and 7 pass; any other bit
    // refuses the request.
    if ((channelMask & ~6u) != 1u || vertexCount == 0)
        return false;
    if (bonesPerVertex != 1 && bonesPerVertex != 2 && bonesPerVertex != 4)
    {
        ErrorStringMsg("SkinMeshWithComputeShader: %u bones per vertex (1, 2 or 4 are skinned)",
                       bonesPerVertex);
        return false;
    }
    if (!g_Skinning.named)
        ResolveSkinningNames();
    // Integer division maps 1, 2 and 4 bones to 0, 1 and 2, giving blocks of four kernels: 4 bones
    // with mask 7 select 2 * 4 + 3 = 11.
    const int kernel = int(bonesPerVertex / 2) * 4 + int((channelMask >> 1) & 3u);
    shader.SetInt(g_Skinning.vertCount, int32_t(vertexCount));
    shader.SetComputeBuffer(kernel, g_Skinning.bones, bones);
    shader.SetGfxBuffer(kernel, g_Skinning.sourceVBO, sourceVertices);
    shader.SetGfxBuffer(kernel, g_Skinning.sourceSkin, skinWeights);
    shader.SetGfxBuffer(kernel, g_Skinning.vertsOut, output);
    // Rounds up so that a partial last group is still dispatched: 100 vertices give 2 groups.
    shader.Dispatch(kernel, (vertexCount + 63) / 64, 1, 1);
    return true;
}

void GfxDevice::SkinMeshWithComputeShader(ComputeBufferID bones, GfxBuffer* sourceVertices,
                                          GfxBuffer* skinWeights, GfxBuffer* output, uint32_t vertexCount,
                                          uint32_t bonesPerVertex, uint32_t channelMask)
{
    // The shader is looked for once and kept for the process.
    if (!g_Skinning.looked)
    {
        g_Skinning.shader = LoadGfxBuiltinComputeShader("internalskinning.compute");
        g_Skinning.looked = true;
    }
    if (g_Skinning.shader == nullptr)
        return;
    SkinMeshWithBuiltinComputeShader(*g_Skinning.shader, bones, sourceVertices, skinWeights, output,
                                     vertexCount, bonesPerVertex, channelMask);
}
