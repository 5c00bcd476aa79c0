// A camera's command buffer drawing a grab pass on the OpenGL ES device (surfaceless EGL, the software
// rasteriser): the grab copies the camera's colour once per name per camera rendering (through the
// camera's grab record), a later pass samples that copy, a second camera grabs its own colour, the
// first camera's next rendering grabs again, and the grab textures are back in the pool once each
// camera has rendered. ctest runs the file at each driver level.
//
// Set-up: a 32 x 32 screen and an orthographic camera at (0, 0, -10) looking along +z over 8 x 8
// units (4 pixels a unit), cleared to its own background colour. The buffer runs after the
// transparent queue: grab, clear to red, grab again under the same name, then draw the left half of
// the screen sampling the grab. The left half shows the colour of the first grab only when the second
// made no copy.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/CameraRender.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshEditing.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/UI/CanvasGLES/Tests/CanvasGLESDevice.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tools/ShaderWriter/ShaderDescription.h"

namespace
{
constexpr int kSide = 32;

// Pass 0 grabs into the texture named by the case ("" for the default "_GrabTexture"); pass 1 draws
// that texture.
const char* const kShowEs2 = R"(#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
varying highp vec2 vUV;
void main()
{
    vUV = _glesMultiTexCoord0.xy;
    gl_Position = durez_MatrixVP * (durez_ObjectToWorld * _glesVertex);
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D GRABBED;
varying highp vec2 vUV;
void main() { gl_FragColor = texture2D(GRABBED, vUV); }
#endif
)";
const char* const kShowEs3 = R"(#ifdef VERTEX
#version 300 es
in highp vec4 in_POSITION0;
in highp vec4 in_TEXCOORD0;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
out highp vec2 vUV;
void main()
{
    vUV = in_TEXCOORD0.xy;
    gl_Position = durez_MatrixVP * (durez_ObjectToWorld * in_POSITION0);
}
#endif
#ifdef FRAGMENT
#version 300 es
uniform lowp sampler2D GRABBED;
in highp vec2 vUV;
layout(location = 0) out mediump vec4 SV_Target0;
void main() { SV_Target0 = texture(GRABBED, vUV); }
#endif
)";

std::string g_GrabName;

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string SampledName()
{
    return g_GrabName.empty() ? std::string("_GrabTexture") : g_GrabName;
}

bool DescribeGrabShader(DescribedShaderAsset& asset, std::string& error)
{
    const std::string json = Replaced(Replaced(R"({
  "name": "Vantorel Tests/Grab And Show",
  "subShaders": [ {
    "tags": { "RenderType": "Transparent" },
    "passes": [
      { "name": "GRAB", "grab": "GRABNAME" },
      {
        "name": "SHOW",
        "state": { "zTest": 8, "zWrite": 0, "culling": 0 },
        "variants": [ {
          "channels": [[0, 0], [4, 3]],
          "matrices": [ { "name": "durez_ObjectToWorld", "index": 0, "rows": 4 },
                        { "name": "durez_MatrixVP", "index": 64, "rows": 4 } ],
          "textures": [ { "name": "GRABBED", "index": 0, "dimension": 2 } ],
          "gles20": "show-es2.glsl", "gles30": "show-es3.glsl"
        } ]
      }
    ]
  } ]
})",
                                               "GRABNAME", g_GrabName),
                                      "GRABBED", SampledName());
    const ShaderFileLoader load = [](const std::string& name, std::string& bytes, std::string& loadError)
    {
        if (name == "show-es2.glsl" || name == "show-es3.glsl")
        {
            bytes = Replaced(name == "show-es2.glsl" ? kShowEs2 : kShowEs3, "GRABBED", SampledName());
            return true;
        }
        loadError = "no file " + name;
        return false;
    };
    return ParseShaderDescription(json, load, asset, error);
}

class CommandBufferGrabOnGLES : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        GetRenderManager().Reset();
        ASSERT_TRUE(InitRenderBufferManager());
        m_Gles.Install();
    }
    void TearDown() override
    {
        if (m_Buffer != nullptr)
            m_Buffer->Release();
        for (size_t i = m_Objects.size(); i-- > 0;)
            DestroyObjectImmediately(m_Objects[i]);
        CleanupRenderBufferManager();
        m_Gles.Uninstall();
        ClearGlobalShaderProperties();
        EngineTest::TearDown();
        GetRenderManager().Reset();
    }

    Material* GrabMaterial(const std::string& grabName)
    {
        g_GrabName = grabName;
        Shader* shader = m_Gles.ReadBackShader(&DescribeGrabShader);
        if (shader == nullptr)
            return nullptr;
        Material* material = MaterialCreateWithShader(shader, 0);
        m_Objects.push_back(material);
        return material;
    }
    // A rectangle over world x in [x0, x1] and y in [-4, 4] (the whole height of the view), with the
    // screen's texture coordinates of its corners.
    Mesh* Rectangle(float x0, float x1)
    {
        Mesh* mesh = m_Gles.Make<Mesh>();
        const Vector3f positions[4] = {{x0, -4, 0}, {x1, -4, 0}, {x1, 4, 0}, {x0, 4, 0}};
        const float uvs[8] = {(x0 + 4) / 8, 0, (x1 + 4) / 8, 0, (x1 + 4) / 8, 1, (x0 + 4) / 8, 1};
        MeshSetVertices(*mesh, positions, 4);
        MeshSetUv(*mesh, 0, uvs, 2, 4);
        const uint32_t triangles[6] = {0, 1, 2, 0, 2, 3};
        EXPECT_TRUE(MeshSetTriangles(*mesh, triangles, 6, 0, MeshTopology::kTriangles, 0, 0));
        return mesh;
    }
    Camera* NewCamera(const char* name, const uint8_t (&background)[3])
    {
        GameObject* gameObject = NewGameObject(name);
        core::string error;
        auto* camera =
            static_cast<Camera*>(AddComponent(*gameObject, Camera::GetClassRuntimeType(), nullptr, &error));
        EXPECT_NE(camera, nullptr) << error.c_str();
        if (camera == nullptr)
            return nullptr;
        static_cast<Transform*>(GameObjectGetTransform(*gameObject))->SetPosition(Vector3f(0, 0, -10));
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(4.0f);
        camera->SetClearFlags(CameraClearFlags::kSolidColor);
        camera->SetBackgroundColor(
            ColorRGBAf(background[0] / 255.0f, background[1] / 255.0f, background[2] / 255.0f, 1.0f));
        return camera;
    }
    // Grab, clear to red, grab again under the same name, show the grab on the left half.
    void RecordGrabs(Material& material)
    {
        m_Buffer = RenderingCommandBuffer::Create(kMemRenderer);
        m_Buffer->SetName("Grabs");
        Mesh* whole = Rectangle(-4, 4);
        Mesh* left = Rectangle(-4, 0);
        Matrix4x4f identity;
        Matrix4x4fSetIdentity(identity);
        const float red[4] = {1, 0, 0, 1};
        EXPECT_EQ(
            m_Buffer->DrawMesh(whole->GetInstanceID(), identity, material.GetInstanceID(), 0, 0, nullptr),
            CommandBufferRecordError::kNone);
        m_Buffer->ClearRenderTarget(false, true, red, 1.0f);
        EXPECT_EQ(
            m_Buffer->DrawMesh(whole->GetInstanceID(), identity, material.GetInstanceID(), 0, 0, nullptr),
            CommandBufferRecordError::kNone);
        EXPECT_EQ(
            m_Buffer->DrawMesh(left->GetInstanceID(), identity, material.GetInstanceID(), 0, 1, nullptr),
            CommandBufferRecordError::kNone);
    }
    std::vector<uint8_t> Render(Camera& camera)
    {
        return m_Gles.DrawAndRead([&camera](GfxDevice&)
                                  { CameraStandaloneRender(camera, 0, nullptr, core::string(), nullptr); });
    }
    static bool Near(const std::vector<uint8_t>& pixels, int x, int y, const uint8_t (&rgb)[3])
    {
        const uint8_t* pixel = &pixels[size_t(y * kSide + x) * 4];
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(pixel[c]) - int(rgb[c])) > 2)
                return false;
        return true;
    }
    static std::string Describe(const std::vector<uint8_t>& pixels, int x, int y)
    {
        const uint8_t* pixel = &pixels[size_t(y * kSide + x) * 4];
        return "(" + std::to_string(pixel[0]) + ", " + std::to_string(pixel[1]) + ", " +
               std::to_string(pixel[2]) + ") at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    }

    canvasgles::CanvasGLESDevice m_Gles{kSide};
    RenderingCommandBuffer* m_Buffer = nullptr;
    std::vector<Object*> m_Objects;
};

TEST_F(CommandBufferGrabOnGLES, EachCameraGrabsItsOwnColourOncePerName)
{
    for (const char* name : {"_BackgroundTexture", ""})
    {
        SCOPED_TRACE(*name != 0 ? name : "unnamed");
        LogCapture capture;
        Material* material = GrabMaterial(name);
        ASSERT_NE(material, nullptr);
        RecordGrabs(*material);
        const uint8_t firstColour[3] = {40, 80, 120};
        const uint8_t secondColour[3] = {200, 100, 50};
        const uint8_t red[3] = {255, 0, 0};
        Camera* first = NewCamera("First", firstColour);
        Camera* second = NewCamera("Second", secondColour);
        ASSERT_TRUE(first && second);
        for (Camera* camera : {first, second})
            ASSERT_TRUE(camera->AddCommandBuffer(kCameraEventAfterForwardAlpha, m_Buffer));

        const std::vector<uint8_t> firstFrame = Render(*first);
        const std::vector<uint8_t> secondFrame = Render(*second);
        // The first camera's next rendering grabs anew: its record went with the last one.
        const uint8_t againColour[3] = {90, 30, 160};
        first->SetBackgroundColor(
            ColorRGBAf(againColour[0] / 255.0f, againColour[1] / 255.0f, againColour[2] / 255.0f, 1.0f));
        const std::vector<uint8_t> againFrame = Render(*first);
        ASSERT_EQ(firstFrame.size(), size_t(kSide) * kSide * 4);
        ASSERT_EQ(secondFrame.size(), firstFrame.size());
        ASSERT_EQ(againFrame.size(), firstFrame.size());

        const struct
        {
            const std::vector<uint8_t>& frame;
            const uint8_t (&colour)[3];
        } frames[3] = {{firstFrame, firstColour}, {secondFrame, secondColour}, {againFrame, againColour}};
        for (const auto& f : frames)
            for (int y : {2, 16, 29})
            {
                // Left: the first grab's copy of the camera's own colour; right: the red clear.
                EXPECT_TRUE(Near(f.frame, 6, y, f.colour)) << Describe(f.frame, 6, y);
                EXPECT_TRUE(Near(f.frame, 24, y, red)) << Describe(f.frame, 24, y);
            }
        // Each camera gave its grab textures back when it had rendered.
        EXPECT_EQ(GetRenderBufferManager().GetInUseTextureCount(), 0u);
        EXPECT_EQ(capture.Count("GL error"), 0u);
        EXPECT_EQ(capture.Count("invalid pass"), 0u);

        for (Camera* camera : {first, second})
            camera->RemoveAllCommandBuffers();
        m_Buffer->Release();
        m_Buffer = nullptr;
    }
}
} // namespace
