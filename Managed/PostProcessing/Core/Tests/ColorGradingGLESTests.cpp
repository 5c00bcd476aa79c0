// Colour grading drawn on the OpenGL ES driver through its renderer: the LDR strip pipeline's own
// commands (the strip program loaded from its description as player data is) executed on the device
// and the 1024 x 32 strip read back against the expected lookup: with default settings every texel is
// its own colour (the identity curves clamp above sample 127, at 127 / 128), and with brightness +50
// the colour times 1.5, clamped. Within 2/255 (8-bit or half-float lookups, 8-bit read-back path
// through the engine).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "Managed/PostProcessing/Core/ColorGrading.h"
#include "Managed/PostProcessing/Core/EffectRenderContext.h"
#include "Managed/PostProcessing/Core/EffectResources.h"
#include "Managed/PostProcessing/Utilities/EffectSheet.h"
#include "Managed/PostProcessing/Utilities/Tests/PostProcessingTestSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferExecution.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tools/ShaderWriter/ShaderDescription.h"
#include "Tools/ShaderWriter/StoredShader.h"

namespace posttests
{
namespace
{
namespace RA = RazezAraruz;
using namespace Vantorel::Post;

// A described program built, written as a stored shader and read back as player data is, then woken.
Shader* LoadDescribedShader(const std::string& path)
{
    std::string error;
    Shader* shader = LoadDescribedShaderAsStored(path, &error);
    // A null shader with an empty message passes through quietly, so callers must test the result
    // themselves.
    if (shader == nullptr && !error.empty())
        ADD_FAILURE() << path << ": " << error;
    return shader;
}

// Puts an initialised OpenGL ES device in place as both the current and the real device, and
// undoes every such change in TearDown. GoogleTest runs TearDown even when SetUp stopped at a
// fatal failure, which is why both members are tested for null there.
class ColorGradingOnDriver : public PostObjectsTest
{
protected:
    void SetUp() override
    {
        PostObjectsTest::SetUp();
        // A fatal assertion in the base's SetUp leaves only that function, so its outcome has to
        // be asked for here.
        if (HasFatalFailure())
            return;
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        // Binding the built-in textures' parameters grows the process's global property sheet once.
        ExemptMemoryLabelFromThisTest(kMemGfxDevice);
        // Copied before the device is initialised, so that TearDown can give the following tests
        // the capabilities that held before this one.
        savedCaps = std::make_unique<GraphicsCaps>(GetGraphicsCaps());
        device.reset(new GfxDeviceGLES());
        ASSERT_TRUE(device->Init(DriverLevel(), 64, 64));
        BuildBuiltinParamNameMaps();
        SetGfxDevice(device.get());
        SetRealGfxDevice(device.get());
        InitializeBuiltinTextures();
        // Opens the frame that TearDown closes with EndFrame; the test body and the base's
        // tear-down both run inside it.
        device->BeginFrame();
    }
    void TearDown() override
    {
        // The built-in textures go first; the frames of the base's tear-down run their destroys.
        if (device)
            DestroyBuiltinTextures();
        RunFrames(1);
        PostObjectsTest::TearDown();
        if (device)
            device->EndFrame();
        // Both global pointers are cleared before the device is freed, so neither is left pointing
        // at a deleted object.
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        device.reset();
        if (savedCaps)
            GetGraphicsCaps() = *savedCaps;
    }
    RA::Shader* Load(const char* file)
    {
        Shader* shader = LoadDescribedShader(std::string(POST_SHADER_DATA) + "/" + file);
        if (shader == nullptr)
            return nullptr;
        // The native object is registered by instance ID for destruction, while the caller gets
        // the managed object that stands for it.
        DestroyAtTearDown(shader->GetInstanceID());
        return static_cast<RA::Shader*>(static_cast<scripting::Object*>(ManagedObjectForNative(shader)));
    }
    // The strip as the engine reads a render texture back: into a readable RGBAFloat texture.
    std::vector<RA::Color> ReadBack(RA::RenderTexture* strip)
    {
        auto* copy = static_cast<RA::Texture2D*>(scripting::ObjectNew(RA::Texture2D::ManagedClass()));
        copy->ConstructWithFormatLinear(strip->get_width(), strip->get_height(), 20, false, true);
        Track(copy);
        RA::RenderTexture* previous = RA::RenderTexture::get_active();
        // ReadPixels reads from the active render texture, so the strip is made active just for
        // the copy and the earlier target is put back afterwards.
        RA::RenderTexture::set_active(strip);
        RA::Rect area{};
        area.m_Width = float(strip->get_width());
        area.m_Height = float(strip->get_height());
        copy->ReadPixels(area, 0, 0, false);
        RA::RenderTexture::set_active(previous);
        scripting::Array* pixels = copy->GetPixelsTop();
        const RA::Color* data = scripting::ArrayData<RA::Color>(pixels);
        // Copied into a vector, row after row, so the result no longer depends on the managed
        // array.
        return std::vector<RA::Color>(data, data + scripting::ArrayLength(pixels));
    }

    std::unique_ptr<GraphicsCaps> savedCaps;
    std::unique_ptr<GfxDeviceGLES> device;
};

// Bakes the strip twice with the same renderer, settings and command buffer, changing only the
// brightness, and compares every channel of every texel with a value worked out on the CPU.
TEST_F(ColorGradingOnDriver, TheLdrPipelineBakesTheStripOnTheDevice)
{
    RA::Shader* baker = Load("post-lut2d-baker.json");
    RA::Shader* composite = Load("post-composite.json");
    ASSERT_NE(baker, nullptr);
    ASSERT_NE(composite, nullptr);
    EffectResources* resources = EffectResources::New();
    Track(resources);
    resources->shaders = ShaderRefs::New();
    resources->shaders->lut2DBaker = baker;
    resources->shaders->composite = composite;
    EffectSheetCache* sheets = EffectSheetCache::New();
    RA::Rendering::CommandBuffer* command = RA::Rendering::CommandBuffer::New();
    EffectRenderContext* context = EffectRenderContext::New();
    context->resources = resources;
    context->sheets = sheets;
    context->command = command;
    context->compositeSheet = sheets->GetSheetOf(composite);

    auto* settings = RA::ScriptableObject::CreateInstance<ColorGrading>();
    Track(settings);
    settings->mode->value = ColorGradingMode::Ldr;
    // The curves are enabled by hand before the first render, because the expected colours rest on
    // the samples of the identity curves.
    for (CurveParam* c :
         {settings->curveMaster, settings->curveRed, settings->curveGreen, settings->curveBlue,
          settings->curveHueVsHue, settings->curveHueVsSat, settings->curveSatVsSat, settings->curveLumVsSat})
        c->OnEnable();
    auto* renderer = static_cast<ColorGradingEffectRenderer*>(
        scripting::ObjectNew(ColorGradingEffectRenderer::ManagedClass()));
    renderer->ConstructGrading();
    renderer->SetSettings(settings);

    for (const float brightness : {0.0f, 50.0f})
    {
        SCOPED_TRACE(brightness);
        settings->brightness->value = brightness;
        // Drops the commands of the previous round, so that each execution runs only what this
        // Render records.
        command->Clear();
        renderer->Render(context);
        CommandBufferPassContext pass;
        pass.keywords = &GetGlobalShaderKeywords();
        pass.properties = &GetGlobalShaderProperties();
        // Render only records into the buffer; the strip is drawn here, with the process's global
        // keywords and properties as the pass state.
        ExecuteCommandBuffer(*static_cast<RenderingCommandBuffer*>(command->m_Ptr), pass, false, nullptr,
                             kCommandBufferDefaultQueue, nullptr);
        // Fatal, because ReadBack uses the strip without testing it.
        ASSERT_NE(renderer->stripLut, nullptr);
        const std::vector<RA::Color> texels = ReadBack(renderer->stripLut);
        // 32 x 32 x 32 = 32768 texels, the same as 1024 x 32. A wrong size must stop the test
        // before the loops index the vector.
        ASSERT_EQ(texels.size(), std::size_t(kStripSide * kStripSide * kStripSide));
        // Brightness is a percentage around 0: 0 gives a factor of 1, and 50 gives (50 + 100) /
        // 100 = 1.5.
        const double scale = (brightness + 100.0) / 100.0;
        double worst = 0.0;
        std::string where;
        for (int y = 0; y < kStripSide; ++y)
            for (int x = 0; x < kStripSide * kStripSide; ++x)
            {
                // The strip is 32 square tiles side by side: red runs along x inside a tile, green
                // along y, and blue is the tile's number. Texel (69, 31) has red 69 % 32 = 5,
                // green 31 and blue 69 / 32 = 2, so its colour is (5/31, 1, 2/31).
                const double coord[3] = {double(x % kStripSide) / (kStripSide - 1),
                                         double(y) / (kStripSide - 1),
                                         double(x / kStripSide) / (kStripSide - 1)};
                const RA::Color& got = texels[std::size_t(y * kStripSide * kStripSide + x)];
                const double values[3] = {got.r, got.g, got.b};
                for (int c = 0; c < 3; ++c)
                {
                    // At a factor of 1.5, step 20 wants 20/31 x 1.5 = 0.968, while step 21 gives
                    // 1.016, is clamped to 1 and then held to 127/128 = 0.992 by the curves' last
                    // sample.
                    const double want = std::min(std::clamp(coord[c] * scale, 0.0, 1.0), 127.0 / 128.0);
                    const double error = std::abs(values[c] - want);
                    // Only the largest error is kept with its place, so a bad bake gives one
                    // message per brightness instead of up to 98304.
                    if (error > worst)
                    {
                        worst = error;
                        where = "texel (" + std::to_string(x) + ", " + std::to_string(y) + ") channel " +
                                std::to_string(c) + " got " + std::to_string(values[c]) + " want " +
                                std::to_string(want);
                    }
                }
            }
        EXPECT_LE(worst, 2.0 / 255.0) << where;
    }
    // The renderer, the sheets and the command buffer were not handed to Track, so they are
    // released by hand.
    renderer->Release();
    sheets->ReleaseAll();
    command->Dispose();
}
} // namespace
} // namespace posttests
