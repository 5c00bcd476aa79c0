// Feeds arbitrary bytes to the material's readers: the first byte picks the streamed read or the
// type-checked read (over the type tree of the stored form, optionally as a file of the other byte
// order); the rest is the stored object. A material that loads is pointed at a shader declaring a
// few properties, awoken (its properties built from the shader's defaults and the read values), asked
// for its values, its CRC and its render queue, copied for a renderer and written again. Any crash or
// sanitizer report is a finding; refusals are normal.
//
// MATERIAL_OBJECT_SEED_DIR=DIR writes the seed corpus (materials written by the material's own
// writer, in both read modes) into DIR and exits.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Fuzz/FuzzObjectRead.h"
#include "Fuzz/ShaderFuzzEngine.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
TypeTree* g_Tree = nullptr;
Shader* g_Shader = nullptr;

Material* NewMaterial()
{
    return static_cast<Material*>(
        ProduceObjectFromType(nullptr, Material::GetClassRuntimeType(), 0, kMemDefault, kCreateObjectDefault));
}

// "_Color", "_Glossiness", "_Cull" (read by the pass state) and "_MainTex".
Shader* MakeShader()
{
    Shader* shader = static_cast<Shader*>(
        ProduceObjectFromType(nullptr, Shader::GetClassRuntimeType(), 0, kMemDefault, kCreateObjectDefault));
    SerializedShader& parsed = *shader->GetParsedForm();
    parsed.m_Name = "Fuzz/Material";
    const struct
    {
        const char* name;
        int32_t type;
    } properties[] = {{"_Color", kSerializedPropertyColor},
                      {"_Glossiness", kSerializedPropertyRange},
                      {"_Cull", kSerializedPropertyFloat},
                      {"_MainTex", kSerializedPropertyTexture}};
    for (const auto& each : properties)
    {
        SerializedProperty property;
        property.m_Name = each.name;
        property.m_Type = each.type;
        property.m_DefValue[0] = 0.5f;
        parsed.m_PropInfo.m_Props.push_back(property);
    }
    SerializedPass pass;
    pass.m_ProgramMask = (1u << kShaderStageVertex) | (1u << kShaderStageFragment);
    FastPropertyNameInit(&pass.m_State.culling.name, "_Cull");
    pass.m_Programs[kShaderStageVertex].m_SubPrograms.push_back(SerializedSubProgram());
    pass.m_Programs[kShaderStageFragment].m_SubPrograms.push_back(SerializedSubProgram());
    SerializedSubShader subShader;
    subShader.m_Passes.push_back(pass);
    parsed.m_SubShaders.push_back(subShader);
    shader->AwakeFromLoad(kAwakeFromCode);
    return shader;
}

void WriteSeeds(const char* folder)
{
    int index = 0;
    for (int variant = 0; variant < 2; ++variant)
    {
        Material* material = MaterialCreateWithShader(g_Shader, kMaterialInternalHideFlags);
        if (material == nullptr)
            std::exit(1);
        material->SetName(variant == 0 ? "Plain" : "Edited");
        if (variant == 1)
        {
            MaterialSetFloatProperty(*material, FastPropertyNameFromString("_Glossiness"), 0.75f);
            MaterialSetColor(*material, FastPropertyNameFromString("_Color"), ColorRGBAf(1, 0, 0, 1));
            MaterialEnableKeyword(*material, "FOG_LINEAR");
            MaterialSetCustomRenderQueue(*material, 3000);
            material->sharedData->SetTag(ShaderTagFromString("RenderType"), ShaderTagFromString("Transparent"));
            material->sharedData->disabledPasses.push_back(ShaderTagFromString("ShadowCaster"));
        }
        const std::vector<uint8_t> bytes = WriteObjectBytes(*material, 0);
        FuzzWriteSeed(folder, index++, 0, bytes);
        FuzzWriteSeed(folder, index++, 1, bytes);
        DeleteObjectInternal(material);
    }
}

void SetUp()
{
    StartShaderFuzzEngine([] { Material::RegisterMaterialClass("Core"); });
    g_Shader = MakeShader();
    FuzzWriteSeedsIfAsked("MATERIAL_OBJECT_SEED_DIR", WriteSeeds);
    g_Tree = FuzzTypeTreeOf(NewMaterial());
}

void Use(Material& material)
{
    material.m_Shader = g_Shader;
    material.AwakeFromLoad(kAwakeAfterLoading);
    volatile float sum = 0.0f;
    for (const auto& [id, value] : material.m_SavedProperties.m_Floats)
        sum = sum + MaterialGetFloat(material, id) + value;
    for (const auto& [id, colour] : material.m_SavedProperties.m_Colors)
        sum = sum + MaterialGetColor(material, id).r + colour.g;
    for (const auto& [id, env] : material.m_SavedProperties.m_TexEnvs)
    {
        float tiling[4];
        MaterialGetTextureScaleAndOffset(material, id, tiling);
        sum = sum + tiling[0] + env.m_Scale.x;
    }
    (void)MaterialComputeCRC(material);
    (void)MaterialGetRenderQueue(material);
    (void)MaterialGetShaderKeywords(material);
    MaterialUpdateShaderState(material, true);
    Material* instance = MaterialInstanceForRenderer(&material, *g_Shader, true);
    WriteObjectBytes(material, 0);
    if (instance != nullptr && instance != &material)
        DeleteObjectInternal(instance);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzReadUseDelete(data, size, *g_Tree, NewMaterial, Use);
    return 0;
}
