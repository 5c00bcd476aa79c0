/*
 * Records shader variants per shader instance ID and later runs each matching pass once on the
 * device with an invisible triangle. ShaderVariantCollectionWarmUp prepares the frame, the
 * triangle's vertex chunk and the matrices, then hands the chunk to WarmUpVariants. That function
 * resolves the IDs to shaders, picks the passes and calls back for each, here with WarmUpDrawPass,
 * which applies the pass and draws. The warmed-up flag makes this happen once until Clear resets
 * it.
 */
#include "Runtime/Shaders/ShaderVariantCollection.h"

#include <cstring>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"

IMPLEMENT_OBJECT_CLASS(ShaderVariantCollection, kShaderVariantCollectionClassID, "", kObjectClassNone)

ShaderVariantCollection::ShaderVariantCollection(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode)
{
}

ShaderVariantCollection::~ShaderVariantCollection() = default;

bool ShaderVariantCollection::RegisterShaderVariantCollectionClass(const char* moduleName)
{
    return RegisterClass(moduleName);
}

bool ShaderVariantCollection::Add(const Shader& shader, int32_t passType, const ShaderKeywordSet& keywords)
{
    // Creates an empty list the first time a shader is seen. Only the instance ID is kept, so the
    // collection does not keep the shader loaded.
    dynamic_array<ShaderVariant>& variants =
        m_Shaders.try_emplace(shader.GetInstanceID(), dynamic_array<ShaderVariant>(kMemShader)).first->second;
    // Keyword sets are compared byte for byte, and the same keywords under another pass type are a
    // separate variant. The pass type is not range-checked here; WarmUpVariants skips those
    // outside 0 to 14.
    for (const ShaderVariant& variant : variants)
        if (variant.passType == passType && std::memcmp(&variant.keywords, &keywords, sizeof(keywords)) == 0)
            return false;
    variants.push_back(ShaderVariant{keywords, passType});
    return true;
}

void ShaderVariantCollection::Clear()
{
    m_Shaders.clear();
    // Allows the collection to be refilled and warmed up again.
    m_WarmedUp = false;
}

int ShaderVariantCollection::GetVariantCount() const
{
    int count = 0;
    for (const auto& entry : m_Shaders)
        count += int(entry.second.size());
    return count;
}

int WarmUpVariants(GfxDevice& device, const ShaderVariantCollection& collection, WarmUpPassCallback callback,
                   const DynamicVBOChunkHandle& vertices, void* userData)
{
    int calls = 0;
    const int32_t maximumLOD = ShaderScriptGetGlobalMaximumLOD();
    for (const auto& entry : collection.GetShaders())
    {
        // A shader that failed to load, or has no compiled form, is skipped without a word.
        Shader* shader = PPtr<Shader>::FromInstanceID(entry.first).Get();
        ShaderScript::IntShader* form = shader != nullptr ? shader->GetCompiledForm() : nullptr;
        if (form == nullptr)
            continue;
        for (const ShaderVariant& variant : entry.second)
        {
            if (variant.passType < 0 || variant.passType >= kShaderPassTypeCount)
                continue;
            // Looks at each sub-shader within the LOD limit, not just the active one, so one
            // variant can lead to several callbacks or to none.
            for (ShaderScript::SubShader* subShader : form->subShaders)
            {
                if (subShader == nullptr || subShader->lod > maximumLOD)
                    continue;
                for (ShaderScript::Pass* pass : subShader->passes)
                {
                    if (pass == nullptr || int32_t(pass->passType) != variant.passType ||
                        pass->kind != ShaderScript::PassKind::kNormal)
                        continue;
                    callback(device, *shader, *pass, variant.keywords, vertices, userData);
                    ++calls;
                }
            }
        }
    }
    return calls;
}

void WarmUpDrawPass(GfxDevice& device, Shader& shader, ShaderScript::Pass& pass, const ShaderKeywordSet& keywords,
                    const DynamicVBOChunkHandle& vertices, void* /*userData*/)
{
    ShaderScript::IntShader* form = shader.GetCompiledForm();
    if (form == nullptr)
        return;
    // The key is computed from the shader's state properties, with its default and the global
    // property values as sources, and PassApply receives it along with the keywords.
    const uint32_t key =
        StateKeyForProperties(form->stateProperties, &form->defaultProperties, &GetGlobalShaderProperties());
    const int32_t channels =
        PassApply(device, pass, key, &shader, keywords, form->defaultProperties, nullptr);
    // With -1 there is nothing to draw, and the pass has only been applied.
    if (channels == -1)
        return;
    // Instanced variants are drawn once as well: their programs are made by the same application.
    DynamicVBODrawRange range;
    range.vertexCount = 3;
    GfxDeviceGetOrCreateLazyMember(device).RenderChunk(vertices, kWarmUpVertexChannels, &range, 1);
}

void ShaderVariantCollectionWarmUp(ShaderVariantCollection& collection)
{
    if (collection.IsWarmedUp())
        return;
    // Set before the early returns, so a call with an empty collection or without a device also
    // counts as the warm-up.
    collection.SetWarmedUp(true);
    if (collection.GetShaderCount() == 0 || !IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    // A frame is begun only when the caller has none open, and only a frame begun here is ended
    // here.
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
    {
        device.BeginFrame();
        if (!device.IsValidState())
        {
            device.EndFrame();
            return;
        }
    }
    DynamicVBO& buffer = GfxDeviceGetOrCreateLazyMember(device);
    DynamicVBOChunkHandle chunk;
    if (buffer.AcquireChunk(kWarmUpVertexStride, 3, 0, 0, int(GfxPrimitiveType::Triangles), &chunk) &&
        chunk.vertexData != nullptr)
    {
        // Three identical vertices at the origin, 3 * 60 = 180 zero bytes, form a triangle without
        // area, so no pixels are covered.
        std::memset(chunk.vertexData, 0, kWarmUpVertexStride * 3);
        // The chunk is filled and submitted once, then drawn again for every selected pass.
        buffer.SubmitChunk(chunk, 3, 0);
        // The device's matrices are saved because warm-up may run inside a frame already in
        // progress, whose later draws expect them unchanged.
        const Matrix4x4f world = device.GetWorldMatrix();
        const Matrix4x4f view = device.GetViewMatrix();
        const Matrix4x4f projection = device.GetProjectionMatrix();
        Matrix4x4f ortho, identity;
        Matrix4x4SetOrtho(ortho, 0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        Matrix4x4fSetIdentity(identity);
        device.SetWorldMatrix(identity);
        device.SetViewMatrix(identity);
        device.SetProjectionMatrix(ortho);
        WarmUpVariants(device, collection, &WarmUpDrawPass, chunk, nullptr);
        // Restored before the frame is ended.
        device.SetWorldMatrix(world);
        device.SetViewMatrix(view);
        device.SetProjectionMatrix(projection);
    }
    if (beganFrame)
        device.EndFrame();
}
