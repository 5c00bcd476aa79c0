// The OpenGL ES device's render state, seen through a recording table passed on to the driver:
// which GL calls each state change makes, and which it filters; and pixels drawn with a blend whose
// alpha factors differ from the colour ones.
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLCallRecorder.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Math/Color.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
// Alpha blends as colour.
GfxBlendState Blend(int src, int dst, int op, int mask)
{
    GfxBlendState desc;
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
    {
        desc.srcBlend[i] = desc.srcBlendAlpha[i] = uint8_t(src);
        desc.destBlend[i] = desc.destBlendAlpha[i] = uint8_t(dst);
        desc.blendOp[i] = desc.blendOpAlpha[i] = uint8_t(op);
        desc.writeMask[i] = uint8_t(mask);
    }
    return desc;
}

class RenderStateGLES : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        device.reset(new GfxDeviceGLES());
        ASSERT_TRUE(device->Init(DriverLevel(), 32, 32));
        // Binds the back buffer, so the recorded calls below are the state's alone.
        device->BeforeDrawCall();
        recorder = std::make_unique<GLCallRecorder>(device->Api().Entry().gl, GLCallRecorder::Mode::PassThrough);
    }
    void TearDown() override
    {
        recorder.reset();
        device.reset();
    }

    size_t Calls(const std::string& text) const
    {
        size_t n = 0;
        for (const GLRecordedCall& call : recorder->Calls())
            n += text == call.text.c_str();
        return n;
    }
    std::string Log() const { return recorder->Joined().c_str(); }

    std::unique_ptr<GfxDeviceGLES> device;
    std::unique_ptr<GLCallRecorder> recorder;
};

std::string Call(const char* name, const std::string& args)
{
    return std::string(name) + "(" + args + ")";
}
}  // namespace

TEST_F(RenderStateGLES, TheSameObjectAgainMakesNoCalls)
{
    const DeviceBlendState* blend = device->CreateBlendState(Blend(5, 10, 0, 0xF));
    GfxDepthState depthDesc;
    depthDesc.depthFunc = 2;
    const DeviceDepthState* depth = device->CreateDepthState(depthDesc);
    GfxStencilState stencilDesc;
    stencilDesc.enabled = true;
    stencilDesc.passOp = 2;
    const DeviceStencilState* stencil = device->CreateStencilState(stencilDesc);
    GfxRasterState rasterDesc;
    rasterDesc.cullMode = 1;
    const DeviceRasterState* raster = device->CreateRasterState(rasterDesc);
    // One object per description.
    EXPECT_EQ(device->CreateBlendState(Blend(5, 10, 0, 0xF)), blend);
    EXPECT_EQ(device->CreateDepthState(depthDesc), depth);
    EXPECT_EQ(device->CreateRasterState(rasterDesc), raster);

    device->SetBlendState(blend);
    device->SetDepthState(depth);
    device->SetStencilState(stencil, 3);
    device->SetRasterState(raster);
    const size_t first = recorder->Count();
    EXPECT_GT(first, 0u);
    EXPECT_EQ(recorder->Count(GLEntryPointId::glBlendFuncSeparate), 1u) << Log();
    EXPECT_EQ(Calls("glDepthFunc(513)"), 1u) << Log();  // GL_LESS
    EXPECT_EQ(Calls("glStencilFuncSeparate(1028, 519, 3, 255)"), 1u) << Log();  // front, always, ref 3
    EXPECT_EQ(Calls("glCullFace(1028)"), 1u) << Log();

    device->SetBlendState(blend);
    device->SetDepthState(depth);
    device->SetStencilState(stencil, 3);
    device->SetRasterState(raster);
    EXPECT_EQ(recorder->Count(), first) << Log();
    // Another reference is another stencil call.
    device->SetStencilState(stencil, 4);
    EXPECT_EQ(Calls("glStencilFuncSeparate(1029, 519, 4, 255)"), 1u) << Log();
}

TEST_F(RenderStateGLES, OnlyTheFieldsThatChangeReachGL)
{
    GfxDepthState a;
    a.depthWrite = true;
    a.depthFunc = 4;
    GfxDepthState b = a;
    b.depthFunc = 2;
    device->SetDepthState(device->CreateDepthState(a));
    recorder->Clear();
    device->SetDepthState(device->CreateDepthState(b));
    EXPECT_EQ(Log(), "glDepthFunc(513)");

    device->SetBlendState(device->CreateBlendState(Blend(5, 10, 0, 0xF)));
    recorder->Clear();
    device->SetBlendState(device->CreateBlendState(Blend(5, 10, 1, 0xF)));  // the operation alone
    EXPECT_EQ(Log(), Call("glBlendEquationSeparate", "32778, 32778"));     // GL_FUNC_SUBTRACT
}

TEST_F(RenderStateGLES, AWriteMaskOfZeroAppliesTheDefaultBlendState)
{
    device->SetBlendState(device->CreateBlendState(Blend(1, 0, 0, 0)));
    EXPECT_EQ(Calls("glColorMask(0, 0, 0, 0)"), 1u) << Log();
    EXPECT_EQ(recorder->Count(GLEntryPointId::glEnable), 0u) << Log();  // no blending
    // The default object is one object: applying another mask-0 state changes nothing.
    recorder->Clear();
    device->SetBlendState(device->CreateBlendState(Blend(5, 10, 0, 0)));
    EXPECT_EQ(recorder->Count(), 0u) << Log();
}

TEST_F(RenderStateGLES, AForcedCullModeOverridesAndRestores)
{
    GfxRasterState back;
    back.cullMode = 2;
    GfxRasterState front;
    front.cullMode = 1;
    device->SetRasterState(device->CreateRasterState(front));
    device->SetRasterState(device->CreateRasterState(back));
    recorder->Clear();
    device->SetForceCullMode(0);
    EXPECT_EQ(Log(), "glDisable(2884)");  // GL_CULL_FACE
    // While forced, the engine's states all cull nothing.
    recorder->Clear();
    device->SetRasterState(device->CreateRasterState(front));
    EXPECT_EQ(recorder->Count(), 0u) << Log();
    device->SetForceCullMode(-1);
    EXPECT_EQ(Log(), "glCullFace(1028)\nglEnable(2884)");  // the engine's last state: front faces
}

TEST_F(RenderStateGLES, TheGlobalDepthBiasAddsToTheStates)
{
    struct Case
    {
        float global, globalSlope, state, stateSlope;
        const char* expected;
    };
    const Case cases[] = {
        {1.5f, 0.0f, 1.0f, 0.0f, "glPolygonOffset(0, 2)\nglEnable(32823)"},  // the integer part of 2.5
        {0.0f, 0.0f, 3.0f, 1.0f, "glPolygonOffset(1, 3)\nglEnable(32823)"},
        {-1.0f, 0.5f, 1.0f, -0.5f, ""},  // the sums are the applied state's: nothing to send
    };
    for (const Case& c : cases)
    {
        device->InvalidateState();
        device->SetGlobalDepthBias(c.global, c.globalSlope);
        GfxRasterState desc;
        desc.depthBias = c.state;
        desc.slopeDepthBias = c.stateSlope;
        recorder->Clear();
        device->SetRasterState(device->CreateRasterState(desc));
        EXPECT_EQ(Log(), c.expected) << c.global << " + " << c.state;
    }
    device->SetGlobalDepthBias(0.0f, 0.0f);
}

TEST_F(RenderStateGLES, FrontFaceFollowsBothBackFaceFlags)
{
    device->SetBackfaceMode(true);  // odd negative scale, user flag off
    EXPECT_EQ(Log(), "glFrontFace(2305)");  // GL_CCW
    recorder->Clear();
    device->SetUserBackfaceMode(true);
    EXPECT_EQ(Log(), "glFrontFace(2304)");  // GL_CW
    recorder->Clear();
    device->SetUserBackfaceMode(true);
    device->SetBackfaceMode(true);
    EXPECT_EQ(recorder->Count(), 0u);
}

TEST_F(RenderStateGLES, TwoScissorRectsEnableTheTestOnce)
{
    device->SetScissorRect(RectInt{1, 2, 3, 4});
    device->SetScissorRect(RectInt{2, 2, 3, 4});
    EXPECT_EQ(Calls("glEnable(3089)"), 1u) << Log();
    EXPECT_EQ(Calls("glScissor(2, 2, 3, 4)"), 1u) << Log();
    EXPECT_TRUE(device->IsScissorEnabled());
    EXPECT_TRUE(device->GetScissorRect() == (RectInt{2, 2, 3, 4}));
    device->DisableScissor();
    device->DisableScissor();
    EXPECT_EQ(Calls("glDisable(3089)"), 1u) << Log();
}

TEST_F(RenderStateGLES, AfterPluginRenderNothingCachedIsTrusted)
{
    const DeviceBlendState* blend = device->CreateBlendState(Blend(5, 10, 0, 0xF));
    device->SetBlendState(blend);
    device->BeforePluginRender();
    device->AfterPluginRender();
    recorder->Clear();
    device->SetBlendState(blend);
    EXPECT_EQ(Calls("glEnable(3042)"), 1u) << Log();  // GL_BLEND again
    EXPECT_EQ(recorder->Count(GLEntryPointId::glBlendFuncSeparate), 1u) << Log();
}

TEST_F(RenderStateGLES, TargetSwitchesBindOnlyWhenWorkArrives)
{
    const RenderTargetSetup setup = BackBufferTarget(*device, kLoadActionDontCare);
    device->SetRenderTargets(setup);
    device->SetRenderTargets(setup);
    device->SetViewport(RectInt{0, 0, 16, 16});
    EXPECT_EQ(recorder->Count(), 0u) << Log();  // the viewport waits for the flush too

    // A full clear right after the switch clears once: the don't-care loads are folded into it.
    device->SetViewport(RectInt{0, 0, 32, 32});
    device->Clear(kGLClearAll, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    EXPECT_EQ(recorder->Count(GLEntryPointId::glClear), 1u) << Log();

    // A partial clear after a switch first clears the don't-care contents, then its own part.
    device->SetRenderTargets(setup);
    device->Clear(kGLClearColor, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    EXPECT_EQ(recorder->Count(GLEntryPointId::glClear), 3u) << Log();
    EXPECT_EQ(Calls("glClearColor(0, 0, 0, 1)"), 1u) << Log();
}

TEST_F(RenderStateGLES, AClearOpensTheMasksAndPutsThemBack)
{
    device->SetBlendState(device->CreateBlendState(Blend(1, 0, 0, 0x8)));  // red only
    GfxDepthState noWrite;
    noWrite.depthWrite = false;
    device->SetDepthState(device->CreateDepthState(noWrite));
    recorder->Clear();
    device->Clear(kGLClearColor | kGLClearDepth, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0);
    const std::string log = Log();
    EXPECT_NE(log.find("glColorMask(1, 1, 1, 1)"), std::string::npos) << log;
    EXPECT_NE(log.find("glColorMask(1, 0, 0, 0)"), std::string::npos) << log;
    EXPECT_NE(log.find("glDepthMask(1)"), std::string::npos) << log;
    EXPECT_NE(log.find("glDepthMask(0)"), std::string::npos) << log;
    EXPECT_LT(log.find("glDepthMask(1)"), log.find("glClear(16640)")) << log;  // colour | depth
}

namespace
{
// The device at ES 3.1 where the driver has it (sampler objects bound with compute programs),
// else at the driver's level.
class TextureUnitsGLES : public RenderStateGLES
{
protected:
    void SetUp() override
    {
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        device.reset(new GfxDeviceGLES());
        ASSERT_TRUE(device->Init(DriverIsES32() ? kGLContextLevelES31 : DriverLevel(), 32, 32));
        device->Api().GL().glGenTextures(2, textures);
        recorder = std::make_unique<GLCallRecorder>(device->Api().Entry().gl, GLCallRecorder::Mode::PassThrough);
    }
    bool Samplers() const { return (GetGraphicsCaps().shaderCaps & 0x4000) != 0; }

    GLuint textures[2] = {};
};
}  // namespace

TEST_F(TextureUnitsGLES, ABindingIsMadeOncePerUnit)
{
    device->SetTextureUnit(textures[0], GL_TEXTURE_2D, 3, 0);
    device->SetTextureUnit(textures[0], GL_TEXTURE_2D, 3, 0);
    EXPECT_EQ(recorder->Count(GLEntryPointId::glActiveTexture), 1u) << Log();
    EXPECT_EQ(recorder->Count(GLEntryPointId::glBindTexture), 1u) << Log();
    EXPECT_EQ(Calls("glActiveTexture(" + std::to_string(GL_TEXTURE0 + 3) + ")"), 1u) << Log();
    device->SetTextureUnit(textures[0], GL_TEXTURE_2D, 5, 0);
    EXPECT_EQ(Calls("glActiveTexture(" + std::to_string(GL_TEXTURE0 + 5) + ")"), 1u) << Log();
    EXPECT_EQ(recorder->Count(GLEntryPointId::glBindTexture), 2u) << Log();
    // After a reset nothing is trusted: the same binding reaches GL again.
    device->InvalidateState();
    recorder->Clear();
    device->SetTextureUnit(textures[0], GL_TEXTURE_2D, 5, 0);
    EXPECT_EQ(recorder->Count(GLEntryPointId::glBindTexture), 1u) << Log();
}

TEST_F(TextureUnitsGLES, SamplerKeysOutsideTheTableBindSamplerZero)
{
    struct Case
    {
        int key;
        bool made;
    };
    // One unit, keys in turn: a key outside the table after one inside must bind sampler 0 (a
    // compute kernel's unresolved sampler is key 0xFFFFFFFF, -1 here).
    const Case cases[] = {{5, true}, {600, false}, {5, false}, {-1, false}, {511, true}, {int(0x80000000u), false}};
    for (const Case& c : cases)
    {
        recorder->Clear();
        device->SetTextureUnit(textures[1], GL_TEXTURE_2D, 1, c.key);
        if (!Samplers())
        {
            // Without compute programs sampler keys are not looked at.
            EXPECT_EQ(recorder->Count(GLEntryPointId::glBindSampler), 0u) << Log();
            EXPECT_EQ(recorder->Count(GLEntryPointId::glGenSamplers), 0u) << Log();
            continue;
        }
        EXPECT_EQ(recorder->Count(GLEntryPointId::glGenSamplers), c.made ? 1u : 0u) << c.key << "\n" << Log();
        EXPECT_EQ(recorder->Count(GLEntryPointId::glBindSampler), 1u) << c.key << "\n" << Log();
        const bool outside = c.key < 0 || c.key >= GfxDeviceGLES::kSamplerKeyCount;
        EXPECT_EQ(Calls("glBindSampler(1, 0)"), outside ? 1u : 0u) << c.key << "\n" << Log();
    }
    // The trilinear key with clamped U (0b0110) sets its wrap and filters.
    if (Samplers())
    {
        recorder->Clear();
        device->SetTextureUnit(textures[1], GL_TEXTURE_2D, 7, 0b0110);
        EXPECT_NE(Log().find("glSamplerParameteri"), std::string::npos) << Log();
        EXPECT_NE(Log().find(", " + std::to_string(GL_TEXTURE_WRAP_S) + ", " + std::to_string(GL_CLAMP_TO_EDGE) + ")"),
                  std::string::npos)
            << Log();
        EXPECT_NE(Log().find(", " + std::to_string(GL_TEXTURE_MAG_FILTER) + ", " + std::to_string(GL_LINEAR) + ")"),
                  std::string::npos)
            << Log();
    }
}

TEST_F(TextureUnitsGLES, AUnitOutsideTheContextIsRefused)
{
    for (int unit : {-1, 32, 64, 1000})
    {
        LogCapture capture;
        device->SetTextureUnit(textures[0], GL_TEXTURE_2D, unit, 0);
        EXPECT_EQ(capture.Count("OpenGL Error: Invalid texture unit!"), 1u) << unit;
    }
    EXPECT_EQ(recorder->Count(), 0u) << Log();
}

TEST_F(RenderStateGLES, AlphaFactorsOperationAndCoverageReachGLApartFromColour)
{
    GfxBlendState desc = Blend(5, 10, 0, 0xF); // SrcAlpha, OneMinusSrcAlpha
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
    {
        desc.srcBlendAlpha[i] = 1;
        desc.destBlendAlpha[i] = 1;
        desc.blendOpAlpha[i] = 2; // reverse subtract
    }
    desc.alphaToMask = true;
    const DeviceBlendState* separate = device->CreateBlendState(desc);
    const DeviceBlendState* asColour = device->CreateBlendState(Blend(5, 10, 0, 0xF));
    EXPECT_NE(separate, asColour); // the alpha fields are part of the description's key
    EXPECT_EQ(device->CreateBlendState(desc), separate);

    device->SetBlendState(separate);
    EXPECT_EQ(Calls("glBlendFuncSeparate(770, 771, 1, 1)"), 1u) << Log();
    EXPECT_EQ(Calls("glBlendEquationSeparate(32774, 32779)"), 1u) << Log(); // add, reverse subtract
    EXPECT_EQ(Calls("glEnable(32926)"), 1u) << Log();                        // alpha to coverage
    recorder->Clear();
    device->SetBlendState(asColour);
    EXPECT_EQ(Calls("glBlendFuncSeparate(770, 771, 770, 771)"), 1u) << Log();
    EXPECT_EQ(Calls("glBlendEquationSeparate(32774, 32774)"), 1u) << Log();
    EXPECT_EQ(Calls("glDisable(32926)"), 1u) << Log();
    // The alpha operation alone differing still turns blending on.
    GfxBlendState alphaOpOnly;
    for (uint8_t& op : alphaOpOnly.blendOpAlpha)
        op = 1;
    device->SetBlendState(device->CreateBlendState(Blend(1, 0, 0, 0xF)));
    recorder->Clear();
    device->SetBlendState(device->CreateBlendState(alphaOpOnly));
    EXPECT_EQ(Calls("glEnable(3042)"), 1u) << Log(); // GL_BLEND
    EXPECT_EQ(Calls("glBlendEquationSeparate(32774, 32778)"), 1u) << Log();
}

TEST_F(RenderStateGLES, TheStencilReferenceAloneKeepsTheStencilState)
{
    GfxStencilState desc;
    desc.enabled = true;
    desc.func = 3; // equal
    desc.readMask = 0x0F;
    const DeviceStencilState* stencil = device->CreateStencilState(desc);
    device->SetStencilState(stencil, 1);
    recorder->Clear();
    device->SetStencilRef(5);
    EXPECT_EQ(Log(), Call("glStencilFuncSeparate", "1028, 514, 5, 15") + "\n" +
                         Call("glStencilFuncSeparate", "1029, 519, 5, 15")); // back faces: always
    recorder->Clear();
    device->SetStencilRef(5);
    device->SetStencilState(stencil, 5); // what is set already
    EXPECT_EQ(recorder->Count(), 0u) << Log();
}
