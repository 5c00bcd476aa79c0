// Line and trail renderers drawn by a camera on the OpenGL ES device (surfaceless EGL, the software
// rasteriser): the camera's cull runs the line and trail geometry lists, the renderers' nodes draw
// their strips from the frame's chunks with the sample line shaders, and the pixels show them.
// ctest runs the file at each driver level.
//
// Set-up: a 32 x 32 screen, an orthographic camera at (0, 0, -10) looking along +z over 8 x 8
// units (4 pixels a unit; world (x, y) is pixel (16 + 4x, 16 + 4y)), cleared to (10, 20, 30).
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/CameraRender.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/Renderers/LineRenderer.h"
#include "Runtime/Graphics/Renderers/TrailRenderer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/UI/CanvasGLES/Tests/CanvasGLESDevice.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tools/ShaderWriter/ShaderDescription.h"

namespace
{
// Each test builds its scene through the fixture, renders one frame with Render and then samples
// single pixels by world position. Materials come from shader descriptions on disk: SampleMaterial
// puts a file name in g_ShaderFile and the device calls DescribeSampleShader back to read it. The
// pixel helpers rely on the camera NewCamera sets up, so its position, orthographic size and
// background colour must change together with World and Background. Geometry state and the trail's
// point count are checked after the render, which is what brings them up to date.
constexpr int kSide = 32;
// Carries the file name into DescribeSampleShader, whose signature has no room for it. It is set
// just around the ReadBackShader call and must not be null when the callback runs, since it is
// appended to a std::string.
const char* g_ShaderFile = nullptr;

// The text is read as raw bytes and handed to the parser along with a loader built from the
// description's own path. Opening the file is not checked here, so a missing file reaches the
// parser as empty text.
bool DescribeSampleShader(DescribedShaderAsset& asset, std::string& error)
{
    const std::string path = std::string(SAMPLE_SHADERS) + "/" + g_ShaderFile;
    std::ifstream in(path, std::ios::binary);
    const std::string json{std::istreambuf_iterator<char>(in), {}};
    return ParseShaderDescription(json, ShaderFileLoaderBeside(path), asset, error);
}

class LineTrailOnGLES : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        GetRenderManager().Reset();
        m_Gles.Install();
    }
    // Materials go first, newest to oldest, while the device they were made on is still installed.
    // The loop tests i before lowering it, so two objects are visited as 1, 0 and an empty list is
    // skipped without the unsigned index wrapping.
    void TearDown() override
    {
        for (size_t i = m_Objects.size(); i-- > 0;)
            DestroyObjectImmediately(m_Objects[i]);
        m_Gles.Uninstall();
        ClearGlobalShaderProperties();
        EngineTest::TearDown();
        GetRenderManager().Reset();
    }

    // Returns null if the shader could not be made, which the tests assert on. A wrong shader name
    // is recorded as a failure but still yields a material. The material is added to m_Objects, so
    // TearDown destroys it and callers must not.
    Material* SampleMaterial(const char* file, const char* name)
    {
        g_ShaderFile = file;
        Shader* shader = m_Gles.ReadBackShader(&DescribeSampleShader);
        g_ShaderFile = nullptr;
        if (shader == nullptr)
            return nullptr;
        EXPECT_STREQ(shader->GetName(), name);
        Material* material = MaterialCreateWithShader(shader, 0);
        m_Objects.push_back(material);
        return material;
    }
    // The orthographic size is half the view height: 4 gives 8 units over 32 pixels, the 4 pixels
    // a unit that World multiplies by.
    Camera* NewCamera()
    {
        GameObject* gameObject = NewGameObject("Camera");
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
        // Written as n / 255 so that the 8-bit frame reads back as exactly 10, 20, 30, which
        // Background compares without tolerance.
        camera->SetBackgroundColor(ColorRGBAf(10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 1.0f));
        return camera;
    }
    // T must be a renderer component class: the cast is unchecked and relies on AddComponent
    // having been given T's own runtime type. The renderer only refers to the material, which
    // stays owned by the fixture.
    template <class T>
    T* NewRenderer(const char* name, Material& material)
    {
        GameObject* gameObject = NewGameObject(name);
        core::string error;
        auto* renderer =
            static_cast<T*>(AddComponent(*gameObject, T::GetClassRuntimeType(), nullptr, &error));
        EXPECT_NE(renderer, nullptr) << error.c_str();
        if (renderer == nullptr)
            return nullptr;
        renderer->SetMaterialCount(1);
        renderer->SetMaterialAt(PPtr<Material>(&material), 0);
        return renderer;
    }
    std::vector<uint8_t> Render(Camera& camera)
    {
        return m_Gles.DrawAndRead([&camera](GfxDevice&)
                                  { CameraStandaloneRender(camera, 0, nullptr, core::string(), nullptr); });
    }
    // Four bytes a pixel, rows from the lowest world y upwards. Pixel (24, 24) starts at byte (24
    // * 32 + 24) * 4 = 3168. There is no range check, so x and y must lie in 0 to 31.
    static const uint8_t* At(const std::vector<uint8_t>& pixels, int x, int y)
    {
        return &pixels[size_t(y * kSide + x) * 4];
    }
    static bool Background(const uint8_t* pixel)
    {
        return pixel[0] == 10 && pixel[1] == 20 && pixel[2] == 30;
    }
    // Pixel of world point (x, y).
    static const uint8_t* World(const std::vector<uint8_t>& pixels, float x, float y)
    {
        // The cast drops the fraction: (-2.75, -3) becomes pixel (5, 4). Coordinates must stay
        // from -4 to just under 4, as 4 itself would give pixel 32, outside the frame.
        return At(pixels, int(16 + 4 * x), int(16 + 4 * y));
    }

    canvasgles::CanvasGLESDevice m_Gles{kSide};
    std::vector<Object*> m_Objects;
};

// Both alpha keys are 1, so the line is opaque along its whole length and the sampled pixels show
// the gradient's colour unblended.
void SetGradient(LineParameters& params, const ColorRGBAf& from, const ColorRGBAf& to)
{
    const GradientColorKey colors[2] = {{from, 0.0f}, {to, 1.0f}};
    const GradientAlphaKey alphas[2] = {{1.0f, 0.0f}, {1.0f, 1.0f}};
    GradientSetKeys(params.colorGradient, colors, 2, alphas, 2);
}
} // namespace

// A looped transform-facing square with three corner vertices and a red-to-green gradient, and an
// open camera-facing lit line with two cap vertices in blue, drawn by one camera render.
TEST_F(LineTrailOnGLES, ALoopedLineAndALitCameraFacingLineAreDrawn)
{
    // Made before the shaders are loaded, so that the count at the end covers their set-up as well
    // as the draw.
    LogCapture capture;
    Material* plain = SampleMaterial("sample-line.json", "Vantorel/Sample Line");
    Material* lit = SampleMaterial("sample-line-lit.json", "Vantorel/Sample Line Lit");
    ASSERT_TRUE(plain && lit);
    Camera* camera = NewCamera();
    ASSERT_NE(camera, nullptr);

    auto* loop = NewRenderer<LineRenderer>("Loop", *plain);
    ASSERT_NE(loop, nullptr);
    loop->SetPositionCount(4);
    const Vector3f square[4] = {{-3, -3, 0}, {-1, -3, 0}, {-1, -1, 0}, {-3, -1, 0}};
    loop->SetPositions(square, 4);
    loop->SetLoop(true);
    LineParameters& loopParams = loop->GetWritableParameters();
    loopParams.alignment = LineAlignment::kTransformZ;
    loopParams.numCornerVertices = 3;
    // Half a unit is 2 pixels, thin enough to leave the middle of the 2-unit square uncovered for
    // the background check below.
    loopParams.widthMultiplier = 0.5f;
    SetGradient(loopParams, ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1));

    auto* open = NewRenderer<LineRenderer>("Open", *lit);
    ASSERT_NE(open, nullptr);
    const Vector3f ends[2] = {{1, 1, 0}, {3, 3, 0}};
    open->SetPositions(ends, 2);
    LineParameters& openParams = open->GetWritableParameters();
    openParams.generateLightingData = true;
    openParams.numCapVertices = 2;
    openParams.widthMultiplier = 0.5f;
    SetGradient(openParams, ColorRGBAf(0, 0, 1, 1), ColorRGBAf(0, 0, 1, 1));

    const std::vector<uint8_t> frame = Render(*camera);
    ASSERT_EQ(frame.size(), size_t(kSide) * kSide * 4);
    // The parameters are a reference into the renderer, so the expected count is worked out from
    // the same settings the render used, with 4 positions and the loop closed.
    EXPECT_EQ(loop->GetGeometryState().vertexCount,
              LineRendererGetVertexCount(loopParams, 4, true).vertexCount);
    EXPECT_EQ(open->GetGeometryState().lit, 1);

    // The square's first side, near its start, is red; its third side, past the middle, greener.
    const uint8_t* start = World(frame, -2.75f, -3.0f);
    EXPECT_GT(start[0], 150);
    EXPECT_LT(start[1], 100);
    // This point is on the side that closes the loop, from (-3, -1) back to (-3, -3), so it is
    // drawn only if looping works. It lies 6.5 units along a path of 8, well into the green end.
    const uint8_t* late = World(frame, -3.0f, -1.5f);
    EXPECT_GT(late[1], 120);
    EXPECT_TRUE(Background(World(frame, -2.0f, -2.0f))) << "inside the square";
    EXPECT_FALSE(Background(World(frame, -1.0f, -1.0f))) << "a rounded corner";
    // The lit line, blue, lit straight on.
    const uint8_t* middle = World(frame, 2.0f, 2.0f);
    EXPECT_GT(middle[2], 200);
    EXPECT_LT(middle[0], 60);
    // Both points are inside the view but off the diagonal from (1, 1) to (3, 3), so a strip that
    // is too wide or misplaced shows up here.
    EXPECT_TRUE(Background(World(frame, 3.0f, 1.0f)));
    EXPECT_TRUE(Background(World(frame, 2.0f, -2.0f)));
    EXPECT_EQ(capture.Count("GL error"), 0u);
}

// A trail that moved from (-3, 2) to (3, 2) over recorded points is drawn along its path.
TEST_F(LineTrailOnGLES, ATrailIsDrawnAlongItsPoints)
{
    LogCapture capture;
    Material* plain = SampleMaterial("sample-line.json", "Vantorel/Sample Line");
    ASSERT_NE(plain, nullptr);
    Camera* camera = NewCamera();
    ASSERT_NE(camera, nullptr);
    auto* trail = NewRenderer<TrailRenderer>("Trail", *plain);
    ASSERT_NE(trail, nullptr);
    // A lifetime this long keeps the recorded points from expiring before the frame is drawn.
    trail->SetTime(1e6f);
    trail->GetWritableParameters().widthMultiplier = 0.5f;
    SetGradient(trail->GetWritableParameters(), ColorRGBAf(1, 1, 0, 1), ColorRGBAf(1, 1, 0, 1));
    for (float x : {-3.0f, -1.0f, 1.0f})
        TrailRendererAddPoint(*trail, 0.0f, Vector3f(x, 2, 0));
    // Moving the transform must come before the render, which then records the head as the fourth
    // point after the three added by hand.
    trail->GetTransformToDrawWith()->SetPosition(Vector3f(3, 2, 0));

    const std::vector<uint8_t> frame = Render(*camera);
    ASSERT_EQ(frame.size(), size_t(kSide) * kSide * 4);
    EXPECT_EQ(trail->GetPointCount(), 4) << "the move to the head recorded a point";
    EXPECT_EQ(trail->GetGeometryState().vertexCount, 10u);
    // One sample in each stretch between neighbouring points: -3 to -1, -1 to 1 and 1 to 3. The
    // last one fails if the trail is not joined to its head.
    for (float x : {-2.5f, 0.0f, 2.5f})
    {
        const uint8_t* on = World(frame, x, 2.0f);
        EXPECT_GT(on[0], 200) << x;
        EXPECT_GT(on[1], 200) << x;
        EXPECT_LT(on[2], 60) << x;
    }
    EXPECT_TRUE(Background(World(frame, 0.0f, 3.0f)));
    EXPECT_TRUE(Background(World(frame, 0.0f, -2.0f)));
    EXPECT_EQ(capture.Count("GL error"), 0u);
}
