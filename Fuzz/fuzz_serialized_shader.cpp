// Feeds arbitrary bytes to the shader's readers: the first byte picks the streamed read or the
// type-checked read (over the type tree of the stored form, optionally as a file of the other byte
// order); the rest is the stored object. A shader that loads is then walked: every variant's blob
// entry is asked for and read whole, the shader is written again (the pass names and keyword
// indices rebuilt from what was read), and it is awoken into its runtime form on the null device
// (every blob entry through the blob reader). Any crash or sanitizer report is a finding; refusals
// are normal.
//
// SHADER_SEED_DIR=DIR writes the seed corpus (the data builder's error and clear shaders in both
// read modes) into DIR and exits.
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
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Tools/ShaderWriter/ShaderDescription.h"

namespace
{
TypeTree* g_Tree = nullptr;

Shader* NewShader()
{
    return static_cast<Shader*>(
        ProduceObjectFromType(nullptr, Shader::GetClassRuntimeType(), 0, kMemDefault, kCreateObjectDefault));
}

void WriteSeeds(const char* folder)
{
    int index = 0;
    for (auto build : {&BuildInternalErrorShader, &BuildInternalClearShader})
    {
        DescribedShaderAsset asset;
        std::string error;
        ShaderBlobTable table;
        if (!build(asset, error) || !BuildShaderBlobTable(asset.programs, table))
            std::exit(1);
        Shader* shader = NewShader();
        *shader->GetParsedForm() = asset.parsed;
        const std::vector<uint8_t> bytes = WriteShaderObjectBytes(*shader, table, 0);
        FuzzWriteSeed(folder, index++, 0, bytes);
        FuzzWriteSeed(folder, index++, 1, bytes);
        DeleteObjectInternal(shader);
    }
}

void SetUp()
{
    StartShaderFuzzEngine();
    FuzzWriteSeedsIfAsked("SHADER_SEED_DIR", WriteSeeds);
    g_Tree = FuzzTypeTreeOf(NewShader());
}

void Use(Shader& shader)
{
    SerializedShader* parsed = shader.GetParsedForm();
    if (parsed == nullptr)
        return;
    volatile uint32_t sum = 0;
    for (const SerializedSubShader& subShader : parsed->m_SubShaders)
        for (const SerializedPass& pass : subShader.m_Passes)
            for (const SerializedProgram& program : pass.m_Programs)
            {
                // The first fields of records still kept as bytes, then every record built.
                SerializedSubProgram header;
                for (size_t i = 0; i < program.m_SubPrograms.size(); ++i)
                {
                    program.m_SubPrograms.GetHeader(i, header);
                    sum = sum + header.m_BlobIndex + uint32_t(header.m_Channels.m_Channels.size());
                }
                for (const SerializedSubProgram& variant : program.m_SubPrograms)
                {
                    const uint8_t* data = nullptr;
                    uint32_t length = 0;
                    if (ShaderGetSubProgramBlob(&shader, variant.m_BlobIndex, &data, &length))
                        for (uint32_t i = 0; i < length; ++i)
                            sum = sum + data[i];
                }
            }
    WriteObjectBytes(shader, 0);
    shader.AwakeFromLoad(kAwakeFromCode);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzReadUseDelete(data, size, *g_Tree, NewShader, Use);
    return 0;
}
