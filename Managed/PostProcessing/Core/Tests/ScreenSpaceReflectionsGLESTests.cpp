// The reflections' mip chain on the OpenGL ES driver at ES 3.1 or above: a 128 x 128 half-float
// resolve texture with its level 0 filled from a random pattern, the renderer's own chain recorded
// (the kernel loaded from its description as player data is) and executed on the device, then every
// level copied out and read back. Each level must be the 4 x 4 binomial filter (1, 3, 3, 1) of the
// level read back above it (edges repeated) within 2/255, and differ from a plain 2 x 2 average
// (the pattern is random, so a box filter is far from it). At ES 3.0 and 2.0 the device has no
// compute shaders, the support rule's compute condition.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Managed/PostProcessing/Core/EffectRenderContext.h"
#include "Managed/PostProcessing/Core/EffectResources.h"
#include "Managed/PostProcessing/Core/ScreenSpaceReflections.h"
#include "Managed/PostProcessing/Utilities/Tests/PostProcessingTestSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleDevice.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferExecution.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tools/ShaderWriter/ComputeShaderDescription.h"
#include "Tools/ShaderWriter/ShaderDescription.h"

namespace posttests
{
namespace
{
namespace RA = RazezAraruz;
namespace RR = RazezAraruz::Rendering;
using namespace Vantorel::Post;

constexpr int kSide = 128;
constexpr int kLods = 4;

struct Texel
{
    double c[4];
};
using Level = std::vector<Texel>;

// The binomial filter of `above` (side 2 * side), its edge texels repeated.
Level Binomial(const Level& above, int side)
{
    const int from = side * 2;
    const double w[4] = {1, 3, 3, 1};
    Level out(std::size_t(side * side));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            Texel sum{};
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i)
                {
                    const int sx = std::clamp(2 * x + i - 1, 0, from - 1);
                    const int sy = std::clamp(2 * y + j - 1, 0, from - 1);
                    for (int c = 0; c < 4; ++c)
                        sum.c[c] += w[i] * w[j] * above[std::size_t(sy * from + sx)].c[c];
                }
            for (double& v : sum.c)
                v /= 64.0;
            out[std::size_t(y * side + x)] = sum;
        }
    return out;
}

Level Box(const Level& above, int side)
{
    const int from = side * 2;
    Level out(std::size_t(side * side));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            for (int c = 0; c < 4; ++c)
                out[std::size_t(y * side + x)].c[c] =
                    (above[std::size_t(2 * y * from + 2 * x)].c[c] +
                     above[std::size_t(2 * y * from + 2 * x + 1)].c[c] +
                     above[std::size_t((2 * y + 1) * from + 2 * x)].c[c] +
                     above[std::size_t((2 * y + 1) * from + 2 * x + 1)].c[c]) /
                    4.0;
    return out;
}

double Largest(const Level& a, const Level& b)
{
    double worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (int c = 0; c < 4; ++c)
            worst = std::max(worst, std::abs(a[i].c[c] - b[i].c[c]));
    return worst;
}

class ReflectionsOnDriver : public PostObjectsTest
{
protected:
    void Start(GLContextLevel level)
    {
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        ExemptMemoryLabelFromThisTest(kMemGfxDevice);
        // The first kernel the process runs grows the shader label's process-wide tables once (a
        // repeated run holds as many at its end as at its start).
        ExemptMemoryLabelFromThisTest(kMemShader);
        savedCaps = std::make_unique<GraphicsCaps>(GetGraphicsCaps());
        device.reset(new GfxDeviceGLES());
        ASSERT_TRUE(device->Init(level, 64, 64));
        BuildBuiltinParamNameMaps();
        SetGfxDevice(device.get());
        SetRealGfxDevice(device.get());
        InitializeBuiltinTextures();
        // The chain's temporaries come from the pool; Stop empties it.
        ASSERT_TRUE(InitRenderBufferManager());
        pooled = true;
        device->BeginFrame();
    }
    void TearDown() override
    {
        RA::RenderTexture::set_active(nullptr);
        if (pooled)
            CleanupRenderBufferManager();
        pooled = false;
        if (device)
            DestroyBuiltinTextures();
        RunFrames(1);
        PostObjectsTest::TearDown();
        if (device)
            device->EndFrame();
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        device.reset();
        if (savedCaps)
            GetGraphicsCaps() = *savedCaps;
    }
    // The kernel's description read as the data builder reads it, made into an engine compute shader.
    RA::ComputeShader* LoadKernel()
    {
        const std::string path = std::string(POST_SHADER_DATA) + "/post-reflection-mip.compute.json";
        std::string text;
        std::string error;
        EXPECT_TRUE(ShaderFileLoaderBeside(path)("post-reflection-mip.compute.json", text, error)) << error;
        DescribedComputeShaderAsset asset;
        EXPECT_TRUE(ParseComputeShaderDescription(text, ShaderFileLoaderBeside(path), asset, error, true))
            << error;
        if (asset.variants.empty())
            return nullptr;
        auto* shader = static_cast<::ComputeShader*>(NewObjectOfType(::ComputeShader::GetClassRuntimeType()));
        DestroyAtTearDown(shader->GetInstanceID());
        shader->SetName(asset.name.c_str());
        for (ComputeShaderVariant& variant : asset.variants)
            shader->variants.push_back(std::move(variant));
        shader->AwakeFromLoad(kAwakeFromCode);
        return static_cast<RA::ComputeShader*>(
            static_cast<scripting::Object*>(ManagedObjectForNative(shader)));
    }
    void Execute(RR::CommandBuffer* command)
    {
        CommandBufferPassContext pass;
        pass.keywords = &GetGlobalShaderKeywords();
        pass.properties = &GetGlobalShaderProperties();
        ExecuteCommandBuffer(*static_cast<RenderingCommandBuffer*>(command->m_Ptr), pass, false, nullptr,
                             kCommandBufferDefaultQueue, nullptr);
    }
    // Level `mip` of `texture`, copied into a plain half-float target and read back as the engine
    // reads a render texture: into a readable RGBAFloat texture.
    Level ReadLevel(RR::CommandBuffer* command, RA::RenderTexture* texture, int mip, int side)
    {
        auto* plain =
            static_cast<RA::RenderTexture*>(scripting::ObjectNew(RA::RenderTexture::ManagedClass()));
        plain->ConstructWithFormat(side, side, 0,
                                   static_cast<RA::RenderTextureFormat>(kReflectionsTargetFormat));
        plain->Create();
        Track(plain);
        // Cleared to a colour no level holds first, so a copy that did not happen shows.
        command->Clear();
        command->SetRenderTarget(RR::RenderTargetIdentifier::Of(plain), RR::RenderBufferLoadAction::DontCare,
                                 RR::RenderBufferStoreAction::Store);
        command->ClearRenderTarget(false, true, RA::Color{-1.0f, -1.0f, -1.0f, -1.0f});
        command->CopyTexture(RR::RenderTargetIdentifier::Of(texture), 0, mip,
                             RR::RenderTargetIdentifier::Of(plain), 0, 0);
        Execute(command);
        auto* copy = static_cast<RA::Texture2D*>(scripting::ObjectNew(RA::Texture2D::ManagedClass()));
        copy->ConstructWithFormatLinear(side, side, 20, false, true);
        Track(copy);
        RA::RenderTexture* previous = RA::RenderTexture::get_active();
        RA::RenderTexture::set_active(plain);
        RA::Rect area{};
        area.m_Width = float(side);
        area.m_Height = float(side);
        copy->ReadPixels(area, 0, 0, false);
        RA::RenderTexture::set_active(previous);
        scripting::Array* pixels = copy->GetPixelsTop();
        const RA::Color* data = scripting::ArrayData<RA::Color>(pixels);
        Level level(std::size_t(side * side));
        for (std::size_t i = 0; i < level.size() && i < scripting::ArrayLength(pixels); ++i)
            level[i] = Texel{{data[i].r, data[i].g, data[i].b, data[i].a}};
        return level;
    }

    std::unique_ptr<GraphicsCaps> savedCaps;
    std::unique_ptr<GfxDeviceGLES> device;
    bool pooled = false;
};

TEST_F(ReflectionsOnDriver, EachMipIsTheBinomialFilterOfTheLevelAbove)
{
    if (!DriverIsES32())
        GTEST_SKIP() << "the kernel needs ES 3.1";
    Start(kGLContextLevelES31);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(RA::SystemInfo::get_supportsComputeShaders());
    ASSERT_GT(RA::SystemInfo::get_copyTextureSupport(), 0);
    RA::ComputeShader* kernel = LoadKernel();
    ASSERT_NE(kernel, nullptr);
    EffectResources* resources = EffectResources::New();
    Track(resources);
    resources->computeShaders = ComputeShaderRefs::New();
    resources->computeShaders->reflectionMipChain = kernel;
    auto* renderer = static_cast<ScreenSpaceReflectionsEffectRenderer*>(
        scripting::ObjectNew(ScreenSpaceReflectionsEffectRenderer::ManagedClass()));
    renderer->ConstructReflections();
    ASSERT_TRUE(ScreenSpaceReflectionsEffectRenderer::EnsureTarget(renderer->resolveTexture, kSide, kSide,
                                                                   kReflectionsTargetFormat, 2, true));
    ASSERT_EQ(ReflectionSizesFor(kSide * 2, kSide * 2, ReflectionResolution::Downsample).lods, kLods);

    // A random pattern in [0, 1] into level 0.
    auto* pattern = static_cast<RA::Texture2D*>(scripting::ObjectNew(RA::Texture2D::ManagedClass()));
    pattern->ConstructWithFormatLinear(kSide, kSide, 17, false, true);
    Track(pattern);
    scripting::Array* colors =
        scripting::ArrayNew(scripting::ManagedClassOf<RA::Color>::Get(), std::size_t(kSide * kSide), nullptr);
    std::uint32_t seed = 20270104u;
    const auto next = [&]()
    {
        seed = seed * 1664525u + 1013904223u;
        return float((seed >> 8) & 0xFFFF) / 65535.0f;
    };
    RA::Color* texels = scripting::ArrayData<RA::Color>(colors);
    for (int i = 0; i < kSide * kSide; ++i)
        texels[i] = RA::Color{next(), next(), next(), next()};
    pattern->SetPixelsAll(colors);
    pattern->ApplyAll();

    RR::CommandBuffer* command = RR::CommandBuffer::New();
    command->CopyTexture(RR::RenderTargetIdentifier::Of(pattern), 0, 0,
                         RR::RenderTargetIdentifier::Of(renderer->resolveTexture), 0, 0);
    Execute(command);
    command->Clear();
    renderer->PushMipChain(command, resources, kSide, kLods);
    Execute(command);
    Level above = ReadLevel(command, renderer->resolveTexture, 0, kSide);
    // Level 0 holds the pattern (to half-float precision).
    double worst0 = 0;
    for (int i = 0; i < kSide * kSide; ++i)
        worst0 = std::max(worst0, std::abs(above[std::size_t(i)].c[0] - double(texels[i].r)));
    EXPECT_LE(worst0, 1.0 / 1024.0);
    int side = kSide;
    for (int mip = 1; mip <= kLods; ++mip)
    {
        SCOPED_TRACE("mip " + std::to_string(mip));
        side /= 2;
        const Level got = ReadLevel(command, renderer->resolveTexture, mip, side);
        const Level want = Binomial(above, side);
        EXPECT_LE(Largest(got, want), 2.0 / 255.0);
        if (mip <= 2)
        {
            EXPECT_GT(Largest(got, Box(above, side)), 8.0 / 255.0) << "a plain average is not the filter";
        }
        above = got;
    }
    renderer->Release();
    command->Dispose();
}

// The support rule's compute condition as the device answers it: compute shaders from ES 3.1 on,
// none at ES 3.0 and 2.0 (so the reflections report unsupported there).
TEST_F(ReflectionsOnDriver, TheDeviceHasComputeShadersOnlyFromES31)
{
    std::vector<GLContextLevel> levels = {kGLContextLevelES20};
    if (!DriverHeldToES2())
        levels.push_back(kGLContextLevelES30);
    if (DriverIsES32())
        levels.push_back(kGLContextLevelES31);
    for (GLContextLevel level : levels)
    {
        SCOPED_TRACE(int(level));
        Start(level);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(RA::SystemInfo::get_supportsComputeShaders(), level >= kGLContextLevelES31);
        // Put this level's device away before the next one starts.
        CleanupRenderBufferManager();
        pooled = false;
        DestroyBuiltinTextures();
        RunFrames(1);
        device->EndFrame();
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        device.reset();
        GetGraphicsCaps() = *savedCaps;
        savedCaps.reset();
    }
}
} // namespace
} // namespace posttests
