// The deferred reflection pass on the OpenGL ES device at ES 3.0 (surfaceless EGL, the software
// rasteriser): the default reflection's full-screen draw reads the frame's ambient spherical
// harmonics with "LIGHTPROBE_SH" on, so a reflections shader that shades by them writes the colour the
// harmonics give; without harmonics it writes zeros, and without a default reflection the full-screen
// draw is skipped and the reflections stay clear. ctest runs the file at each driver level; ES 2.0
// skips it.
//
// Set-up: a 16 x 16 camera target whose stencil holds 0x80 (the mark the G-buffer pass leaves on the
// pixels it lit, which the reflection draws test for), a one-pass test reflections shader, and a 4 x 4
// black cube map as the default reflection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Component/CameraDeferredReflections.h"
#include "Runtime/Camera/Component/ReflectionProbeManager.h"
#include "Runtime/Camera/Component/Tests/CameraTestObjects.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/PerDrawTrackers.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/UI/CanvasGLES/Tests/CanvasGLESDevice.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tools/ShaderWriter/ShaderDescription.h"

namespace
{
constexpr int kSide = 16;

// The test reflections shader: the ambient the harmonics give for the normal (1, 2, 2) / 3, with
// "LIGHTPROBE_SH"; magenta in the variant without it (the keyword did not reach the draw).
const char kShaderJson[] = R"({ "name": "Hidden/Test Ambient Reflections",
  "properties": [ { "name": "_SrcBlend", "type": "float", "value": 1 },
    { "name": "_DstBlend", "type": "float", "value": 0 } ],
  "subShaders": [ { "passes": [ { "state": { "zTest": 8, "zWrite": 0, "culling": 0,
      "srcBlend": "_SrcBlend", "destBlend": "_DstBlend" },
    "variants": [
      { "keywords": [], "defineKeywords": true, "channels": [[0, 0], [4, 4]], %BINDINGS%, "gles30": "ambient-es3.glsl" },
      { "keywords": ["LIGHTPROBE_SH"], "defineKeywords": true, "channels": [[0, 0], [4, 4]], %BINDINGS%,
        "gles30": "ambient-es3.glsl" } ] } ] } ] })";

const char kShaderGlsl[] = R"(#ifdef VERTEX
#version 300 es
in highp vec4 in_POSITION0;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
void main() { gl_Position = durez_MatrixVP * (durez_ObjectToWorld * in_POSITION0); }
#endif
#ifdef FRAGMENT
#version 300 es
precision highp float;
layout(location = 0) out mediump vec4 SV_Target0;
uniform highp vec4 durez_SHAr;
uniform highp vec4 durez_SHAg;
uniform highp vec4 durez_SHAb;
uniform highp vec4 durez_SHBr;
uniform highp vec4 durez_SHBg;
uniform highp vec4 durez_SHBb;
uniform highp vec4 durez_SHC;
void main()
{
#ifdef LIGHTPROBE_SH
    highp vec4 n = vec4(1.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0, 1.0);
    highp vec4 q = n.xyzz * n.yzzx;
    highp vec3 ambient = vec3(dot(durez_SHAr, n), dot(durez_SHAg, n), dot(durez_SHAb, n)) +
                         vec3(dot(durez_SHBr, q), dot(durez_SHBg, q), dot(durez_SHBb, q)) +
                         durez_SHC.rgb * (n.x * n.x - n.y * n.y);
    SV_Target0 = vec4(ambient, 1.0);
#else
    SV_Target0 = vec4(1.0, 0.0, 1.0, 1.0);
#endif
}
#endif
)";

std::string ShaderJson()
{
    std::string bindings = R"("matrices": [ { "name": "durez_ObjectToWorld", "index": 0, "rows": 4 },
        { "name": "durez_MatrixVP", "index": 64, "rows": 4 } ], "vectors": [)";
    int offset = 128;
    const char* names[] = {"durez_SHAr", "durez_SHAg", "durez_SHAb", "durez_SHBr", "durez_SHBg", "durez_SHBb", "durez_SHC"};
    for (size_t i = 0; i < 7; ++i, offset += 16)
        bindings += std::string(i ? ", " : " ") + R"({ "name": ")" + names[i] + R"(", "index": )" +
                    std::to_string(offset) + R"(, "dimension": 4 })";
    bindings += R"( ], "textures": [])";
    std::string json = kShaderJson;
    for (size_t at; (at = json.find("%BINDINGS%")) != std::string::npos;)
        json.replace(at, 10, bindings);
    return json;
}

bool DescribeTestShader(DescribedShaderAsset& asset, std::string& error)
{
    const std::map<std::string, std::string> files = {{"ambient-es3.glsl", kShaderGlsl}};
    return ParseShaderDescription(
        ShaderJson(),
        [&files](const std::string& name, std::string& bytes, std::string& why)
        {
            auto it = files.find(name);
            if (it == files.end())
            {
                why = "no file " + name;
                return false;
            }
            bytes = it->second;
            return true;
        },
        asset, error);
}

// The ambient the test shader computes, as an 8-bit channel value.
int AmbientChannel(const Vector4f* sh, int channel)
{
    const float n[4] = {1.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f, 1.0f};
    const float q[4] = {n[0] * n[1], n[1] * n[2], n[2] * n[2], n[2] * n[0]};
    auto dot = [](const Vector4f& a, const float* b) { return a.x * b[0] + a.y * b[1] + a.z * b[2] + a.w * b[3]; };
    const float c[3] = {sh[6].x, sh[6].y, sh[6].z};
    const float value = dot(sh[channel], n) + dot(sh[3 + channel], q) + c[channel] * (n[0] * n[0] - n[1] * n[1]);
    return int(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

class DeferredReflectionsOnGLES : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (DriverHeldToES2())
            GTEST_SKIP() << "the test shader is written for ES 3.0";
        ExemptMemoryLabelFromThisTest(kMemTexture);
        m_Gles.Install();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(InitRenderBufferManager());
        InitializeBuiltinTextures();
        if (ReflectionProbes::Get() == nullptr)
        {
            ReflectionProbes::Create();
            m_MadeProbes = true;
        }
        graphics = NewManagerObject<GraphicsSettings>();
        ASSERT_NE(graphics, nullptr);
        graphics->Reset();
        SetManagerInContext(kManagerGraphicsSettings, graphics);
        Shader* shader = m_Gles.ReadBackShader(&DescribeTestShader);
        ASSERT_NE(shader, nullptr);
        m_ShaderID = shader->GetInstanceID();
        EXPECT_TRUE(shader->IsSupported());
        graphics->m_DeferredReflections.m_Mode = kBuiltinShaderModeCustom;
        graphics->m_DeferredReflections.m_Shader.SetInstanceID(m_ShaderID);
        ASSERT_TRUE(CameraDeferred::HasDeferredReflectionsMaterial());
    }
    void TearDown() override
    {
        if (ReflectionProbes* probes = ReflectionProbes::Get())
            probes->SetDefaultReflection(nullptr, 1.0f);
        RenderTextureSetActive(nullptr);
        if (m_Target != nullptr)
            GetRenderBufferManager().ReleaseTemporary(m_Target);
        // The pass keeps the material it made from the test's shader: it goes with the test.
        dynamic_array<Object*> materials(kMemTempAlloc);
        FindAllObjectsOfType(Material::GetClassRuntimeType(), materials, ObjectSortMode::kByInstanceID);
        for (Object* object : materials)
            if (m_ShaderID != 0 && static_cast<Material*>(object)->m_Shader.GetInstanceID() == m_ShaderID)
                DeleteObjectInternal(object);
        if (m_MadeProbes)
            ReflectionProbes::Destroy();
        DestroyBuiltinTextures();
        CleanupRenderBufferManager();
        ClearGlobalShaderProperties();
        SetManagerInContext(kManagerGraphicsSettings, nullptr);
        m_Gles.Uninstall();
        EngineTest::TearDown();
    }

    // The camera target, a pooled texture as the deferred loop's: colour and a depth buffer with
    // stencil, every stencil value 0x80.
    RenderTexture* Target()
    {
        RenderTextureDescriptor desc;
        desc.width = kSide;
        desc.height = kSide;
        desc.colorFormat = kRTFormatARGB32;
        desc.depthFormat = kDepthFormat24;
        m_Target = GetRenderBufferManager().GetTemporary(desc);
        EXPECT_NE(m_Target, nullptr);
        if (m_Target == nullptr)
            return nullptr;
        // Bound from its surfaces as the G-buffer pass binds it, which takes the surfaces' one-use
        // load actions (a later binding from surfaces then keeps the contents).
        RenderSurfaceBase* color = m_Target->GetColorSurface();
        RenderTextureSetRenderTargets(1, &color, m_Target->GetDepthSurface(), m_Target, 0, -1, 0, 0);
        m_Gles.Device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0x80);
        return m_Target;
    }

    std::vector<uint8_t> Pixels(RenderTexture& texture)
    {
        RenderTextureSetActive(&texture);
        std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4, 0xCD);
        EXPECT_TRUE(m_Gles.Device().ReadbackPixels(0, 0, kSide, kSide, pixels.data(), kSide, kSide, 0, 0));
        RenderTextureSetActive(nullptr);
        return pixels;
    }

    canvasgles::CanvasGLESDevice m_Gles{kSide};
    GraphicsSettings* graphics = nullptr;
    RenderTexture* m_Target = nullptr;
    int32_t m_ShaderID = 0;
    bool m_MadeProbes = false;
};
} // namespace

TEST_F(DeferredReflectionsOnGLES, TheDefaultReflectionIsShadedByTheFramesAmbientHarmonics)
{
    Camera* camera = cameratests::AddTestCamera(NewGameObject("Deferred"));
    ASSERT_NE(camera, nullptr);
    camera->SetAllowHDR(false);
    camera->SetAllowMSAA(false);
    RenderTexture* target = Target();
    ASSERT_NE(target, nullptr);
    Cubemap* cube = m_Gles.Make<Cubemap>();
    ASSERT_TRUE(cube->InitTexture(4, 4, kTexFormatRGBA32, 0, 6, 1));
    cube->UploadTexture(0);

    Vector4f ambient[kSHPackedVectorCount];
    Vector4f brighter[kSHPackedVectorCount];
    for (size_t i = 0; i < kSHPackedVectorCount; ++i)
    {
        // Every colour channel inside (0, 1) for the shader's normal.
        ambient[i] = Vector4f(0.05f * float(i % 3), 0.1f, 0.05f, 0.2f + 0.05f * float(i));
        brighter[i] = Vector4f(0.1f, 0.2f * float(i % 2), 0.15f, 0.4f);
    }
    struct Case
    {
        const char* what;
        bool defaultReflection;
        const Vector4f* sh;
    };
    const Case cases[] = {
        {"the frame's harmonics", true, ambient},
        {"other harmonics", true, brighter},
        {"no harmonics: zeros", true, nullptr},
        {"no default reflection: nothing drawn", false, ambient},
    };
    LogCapture capture;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ReflectionProbes::Get()->SetDefaultReflection(c.defaultReflection ? cube : nullptr, 1.0f);
        Matrix4x4f identity;
        Matrix4x4fSetIdentity(identity);
        RenderTexture* reflections = CameraDeferred::RenderDeferredReflections(
            *camera, m_Gles.Device(), *target, nullptr, false, identity, identity, c.sh);
        ASSERT_NE(reflections, nullptr);
        const std::vector<uint8_t> pixels = Pixels(*reflections);
        int expected[4] = {0, 0, 0, 0};
        if (c.defaultReflection && c.sh != nullptr)
        {
            for (int channel = 0; channel < 3; ++channel)
                expected[channel] = AmbientChannel(c.sh, channel);
            expected[3] = 255;
        }
        else if (c.defaultReflection)
        {
            expected[3] = 255;
        }
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
            {
                const uint8_t* pixel = &pixels[size_t(y * kSide + x) * 4];
                for (int channel = 0; channel < 4; ++channel)
                    ASSERT_LE(std::abs(int(pixel[channel]) - expected[channel]), 2)
                        << "pixel " << x << ", " << y << " channel " << channel << ": " << int(pixel[channel])
                        << " instead of " << expected[channel];
            }
        GetRenderBufferManager().ReleaseTemporary(reflections);
    }
    EXPECT_EQ(capture.Count("GL error"), 0u);
}
