// Feeds arbitrary bytes to the compute shader's readers: the first byte picks the streamed read or
// the type-checked read (over the type tree of the stored form, optionally as a file of the other
// byte order); the rest is the stored object. A shader that loads is awoken on a null device that
// makes a program for every kernel with code (so the runtime tables, the constant buffers and the
// checks of the stored sizes run), every stored parameter is set with more bytes than any takes,
// each kernel is dispatched with a sheet holding those names, and the shader is written again.
// Any crash or sanitizer report is a finding; refusals are normal.
//
// COMPUTE_SHADER_SEED_DIR=DIR writes the seed corpus into DIR and exits: compute shaders written by
// their own writer, in both read modes, and, with COMPUTE_SHADER_SAMPLE=FILE, the data builder's
// asset of that compute shader description (as the builder stores it, and with its first variant
// retargeted at the null device so the runtime is made from it).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Fuzz/FuzzObjectRead.h"
#include "Fuzz/ShaderFuzzEngine.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Tools/ShaderWriter/ComputeShaderDescription.h"

namespace
{
TypeTree* g_Tree = nullptr;

class FuzzComputeDevice : public GfxDeviceNull
{
public:
    ComputeProgramHandle CreateComputeProgram(const uint8_t*, size_t size, const char*) override
    {
        return size == 0 ? 0 : ++m_Programs;
    }
    void CreateComputeConstantBuffers(int count, const uint32_t*, ComputeBufferID* out) override
    {
        for (int i = 0; i < count; ++i)
            out[i] = i + 1;
    }

private:
    ComputeProgramHandle m_Programs = 0;
};

ComputeShader* NewComputeShader()
{
    return static_cast<ComputeShader*>(
        ProduceObjectFromType(nullptr, ComputeShader::GetClassRuntimeType(), 0, kMemDefault, kCreateObjectDefault));
}

ComputeShaderResource Resource(const char* name, int bindPoint, int dimension)
{
    ComputeShaderResource r;
    r.name = r.generatedName = FastPropertyNameFromString(name);
    r.bindPoint = bindPoint;
    r.texDimension = dimension;
    return r;
}

// Shaders of one and of two null-device variants, with resources, code and a constant buffer.
void WriteSeeds(const char* folder)
{
    int index = 0;
    for (int shape = 0; shape < 2; ++shape)
    {
        ComputeShader* shader = NewComputeShader();
        shader->SetName(shape == 0 ? "Fuzz/One" : "Fuzz/Two");
        for (int v = 0; v <= shape; ++v)
        {
            ComputeShaderVariant variant;
            variant.targetRenderer = v == 0 ? int32_t(GfxDeviceRenderer::Null) : int32_t(GfxDeviceRenderer::Metal);
            variant.resourcesResolved = v == 1;
            ComputeShaderKernel kernel;
            kernel.nameID = FastPropertyNameFromString("CSMain");
            kernel.cbs.push_back(Resource("Params", 0, -1));
            kernel.textures.push_back(Resource("_Source", 1, 2));
            kernel.inBuffers.push_back(Resource("_Input", 2, -1));
            kernel.outBuffers.push_back(Resource("_Output_counterBuf", 3, -1));
            kernel.builtinSamplers.push_back(ComputeShaderBuiltinSampler{7, 1});
            kernel.code.resize(16, uint8_t(0x5A));
            kernel.threadGroupSize[0] = 8;
            kernel.threadGroupSize[1] = kernel.threadGroupSize[2] = 1;
            variant.kernels.push_back(std::move(kernel));
            ComputeShaderCB cb;
            cb.name = FastPropertyNameFromString("Params");
            cb.byteSize = 48;
            for (const auto& [name, offset, cols, type] : {std::tuple{"_Scale", 0, 1, 0}, std::tuple{"_Count", 4, 1, 1},
                                                           std::tuple{"_Tint", 16, 4, 0}})
            {
                ComputeShaderParam p;
                p.name = FastPropertyNameFromString(name);
                p.offset = offset;
                p.colCount = cols;
                p.type = type;
                cb.params.push_back(p);
            }
            variant.constantBuffers.push_back(cb);
            shader->variants.push_back(std::move(variant));
        }
        const std::vector<uint8_t> bytes = WriteObjectBytes(*shader, 0);
        FuzzWriteSeed(folder, index++, 0, bytes);
        FuzzWriteSeed(folder, index++, 1, bytes);
        DeleteObjectInternal(shader);
    }
    const char* sample = std::getenv("COMPUTE_SHADER_SAMPLE");
    if (sample == nullptr)
        return;
    std::string json, error;
    DescribedComputeShaderAsset asset;
    std::FILE* file = std::fopen(sample, "rb");
    if (file == nullptr)
        std::exit(1);
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof(chunk), file)) > 0;)
        json.append(chunk, n);
    std::fclose(file);
    if (!ParseComputeShaderDescription(json, ShaderFileLoaderBeside(sample), asset, error))
        std::exit(1);
    for (int retarget = 0; retarget < 2; ++retarget)
    {
        ComputeShader* shader = NewComputeShader();
        shader->SetName(asset.name.c_str());
        for (const ComputeShaderVariant& variant : asset.variants)
            shader->variants.push_back(variant);
        if (retarget == 1 && !shader->variants.empty())
            shader->variants[0].targetRenderer = int32_t(GfxDeviceRenderer::Null);
        const std::vector<uint8_t> bytes = WriteObjectBytes(*shader, 0);
        FuzzWriteSeed(folder, index++, 0, bytes);
        FuzzWriteSeed(folder, index++, 1, bytes);
        DeleteObjectInternal(shader);
    }
}

void SetUp()
{
    StartShaderFuzzEngine([] { ComputeShader::RegisterComputeShaderClass("Core"); });
    GfxDevice* null = GetGfxDevicePtr();
    SetGfxDevice(new FuzzComputeDevice());
    delete null;
    GetGraphicsCaps().shaderCaps |= 0x4000;
    FuzzWriteSeedsIfAsked("COMPUTE_SHADER_SEED_DIR", WriteSeeds);
    g_Tree = FuzzTypeTreeOf(NewComputeShader());
}

void Use(ComputeShader& shader)
{
    shader.AwakeFromLoad(kAwakeAfterLoading);
    static const float kValues[64] = {1.5f, 2.5f, 3.5f, 4.5f};
    ShaderPropertySheet sheet;
    if (shader.selectedVariant >= 0)
        for (const ComputeShaderCB& cb : shader.variants[size_t(shader.selectedVariant)].constantBuffers)
            for (const ComputeShaderParam& p : cb.params)
            {
                ComputeShaderSetValue(shader, p.name, sizeof(kValues), kValues, false);
                sheet.SetFloat(p.name, 9.0f);
            }
    for (int k = 0; k < int(shader.kernels.size()) + 1; ++k)
    {
        ComputeShaderDispatch(shader, k, 1, 1, 1, &sheet);
        ComputeShaderDispatch(shader, k, 1, 1, 1, nullptr);
    }
    WriteObjectBytes(shader, 0);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzReadUseDelete(data, size, *g_Tree, NewComputeShader, Use);
    return 0;
}
