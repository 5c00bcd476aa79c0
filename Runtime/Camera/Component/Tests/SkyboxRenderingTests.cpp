// The skybox: the cube's faces and the sphere's passes as the device sees them, the matrices the sky
// is drawn with (regular, orthographic, single-pass stereo and the VR path), the sun's lighting,
// the camera stage and its material choice, the sphere's tessellation and the release of the meshes.
#include "Runtime/Camera/Component/SkyboxRendering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Camera/Component/CameraRender.h"
#include "Runtime/Camera/Component/Light.h"
#include "Runtime/Camera/Component/Tests/CameraRenderFixture.h"
#include "Runtime/Camera/ForwardLights.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/SkyboxMeshes.h"
#include "Runtime/GfxDevice/SinglePassStereoSupport.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Transform/Transform.h"

namespace
{
using namespace cameratests;

// One draw as the device saw it.
struct SkyDraw
{
    // Kept for identity only. The tests compare this pointer or look it up with Made and do not
    // dereference it, since the buffer may already be deleted by the time a check runs.
    GfxBuffer* buffer;
    // channelMask is 0 when the draw came without a vertex declaration, which no test here expects
    // of a sky draw.
    uint32_t stride, firstVertex, vertexCount, channelMask;
    Matrix4x4f world, projection;
    Vector4f lightPos, lightColor;
    // Filled in for each draw, but read only by the single-pass stereo test. The other tests look
    // at projection.
    Matrix4x4f eyeProjections[2];
};

// Records the state at the moment of each draw, because RenderSkybox puts the matrices back before
// it returns and a later look at the device would show the caller's values. It also keeps a list
// of the buffers that exist, so that tests can tell which device a mesh buffer belongs to.
class SkyDevice : public CameraTestDevice
{
public:
    // Calls the base DeleteBuffer rather than its own: the override erases from live, which would
    // invalidate the iterators of the loop running over it.
    ~SkyDevice() override
    {
        // What a device made goes with it.
        for (GfxBuffer* buffer : live)
            CameraTestDevice::DeleteBuffer(buffer);
    }
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) override
    {
        GfxBuffer* buffer = CameraTestDevice::CreateBuffer(desc);
        live.push_back(buffer);
        return buffer;
    }
    void DeleteBuffer(GfxBuffer* buffer) override
    {
        // The pointer leaves the list before the base deletes it, so live holds only buffers that
        // still exist. A pointer that is not in the list leaves it unchanged and is still passed
        // on.
        live.erase(std::remove(live.begin(), live.end(), buffer), live.end());
        CameraTestDevice::DeleteBuffer(buffer);
    }
    // True only while the buffer exists on this device. A buffer that was made here and later
    // deleted gives false, as does one made by another device.
    bool Made(GfxBuffer* buffer) const { return std::find(live.begin(), live.end(), buffer) != live.end(); }
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration) override
    {
        // The sky meshes are plain triangle lists, so no index buffer is expected. The two ASSERTs
        // below also guard the reads of streams[0] and ranges[0]: on failure they return before
        // anything is recorded, and the test then sees a draw too few.
        EXPECT_EQ(indexBuffer, nullptr);
        ASSERT_EQ(streamCount, 1);
        ASSERT_EQ(rangeCount, 1);
        const BuiltinShaderParamValues& builtins = GetBuiltinParamValues();
        // Aggregate initialisation, so the values must stay in the order of SkyDraw's fields. The
        // empty braces at the end zero the eye matrices, which are written just below through
        // draws.back().
        draws.push_back({streams[0].buffer,
                         streams[0].stride,
                         ranges[0].firstVertex,
                         ranges[0].vertexCount,
                         declaration != nullptr ? declaration->channelMask : 0u,
                         GetWorldMatrix(),
                         GetProjectionMatrix(),
                         builtins.vectors[kBuiltinVectorWorldSpaceLightPos0],
                         builtins.vectors[kBuiltinVectorLightColor0],
                         {}});
        for (int eye = 0; eye < 2; ++eye)
            GetStereoMatrix(eye, kStereoMatrixTypeProjection, &draws.back().eyeProjections[eye]);
    }
    // Grows over successive RenderSkybox calls until a test clears it. Some tests rely on that and
    // find the second call's draw at index 1.
    std::vector<SkyDraw> draws;
    std::vector<GfxBuffer*> live;
};

// A VR device double: active, and whether it takes an infinite-far projection.
class SkyVR : public IVRDevice
{
public:
    bool AllowPauseChange(PlayerPauseState, PlayerPauseState) override { return true; }
    void OnPauseChanged(bool) override {}
    bool TakesOverFirstScene() const override { return false; }
    void StartFirstScene() override {}
    bool AllowPresent() const override { return true; }
    bool IsActive() const override { return true; }
    // Read from a public field, so one installed device can be switched between the two behaviours
    // from one draw to the next.
    bool RendersSkyboxAtInfinity() const override { return infinite; }
    bool infinite = true;
};

// The vertex channels given to a usable pass. The same mask has to come back in the declaration of
// the draw, which shows that the declaration was chosen from the pass's vertex program; 0 in its
// place marks a pass without vertex input.
constexpr uint32_t kSkyChannels = 0x19;
// A program type every device of the tests takes (GLSL ES 3.0).
constexpr int32_t kTestProgramType = 5;

// The tolerance is absolute up to magnitude 1 and relative above it, scaled by b, so the expected
// matrix belongs in b. With the default eps an expected 10000 accepts a difference of 1, while an
// expected 0.003 accepts 0.0001.
bool Near(const Matrix4x4f& a, const Matrix4x4f& b, float eps = 1e-4f)
{
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.m_Data[i] - b.m_Data[i]) > eps * std::max(1.0f, std::fabs(b.m_Data[i])))
            return false;
    return true;
}

// Runs the sky code against a recording device and fresh render settings. Objects made through
// MakeSky are deleted in TearDown, so tests need not clean up materials or shaders themselves.
class SkyboxTest : public CameraRenderFixture
{
protected:
    // The base fixture is set up first and sky then takes the place of its device. A failed ASSERT
    // here is fatal, so the test body does not run without settings.
    void SetUp() override
    {
        CameraRenderFixture::SetUp();
        SetGfxDevice(&sky);
        settings = NewManagerObject<RenderSettings>();
        ASSERT_NE(settings, nullptr);
        settings->Reset();
        SetManagerInContext(kManagerRenderSettings, settings);
    }
    void TearDown() override
    {
        // Must come first, while sky is still the current device: the meshes outlive a single
        // test, and their buffers have to be deleted through the device that made them before the
        // next test installs another.
        ReleaseSkyboxMeshes();
        // The VR test installs a device that lives on its own stack, so the global pointer must
        // not be left for the next test.
        SetVRDevice(nullptr);
        SetManagerInContext(kManagerRenderSettings, nullptr);
        for (Object* object : objects)
            DeleteObjectInternal(object);
        objects.clear();
        // The base fixture's own device is put back before its TearDown runs, mirroring the order
        // in SetUp.
        SetGfxDevice(&device);
        CameraRenderFixture::TearDown();
    }

    // A material whose shader has one sub-shader with a pass per entry; a pass of channels 0 has no
    // vertex input. Pass types are set on the runtime form.
    Material* MakeSky(const std::vector<std::pair<ShaderPassType, uint32_t>>& passes)
    {
        // The shader is built in three steps: the serialized form is filled in, AwakeFromLoad
        // turns it into the runtime form, and the pass types are then written into that form. Null
        // is returned if an object is missing or the runtime form does not have the passes asked
        // for, hence the ASSERT_NE at the callers.
        auto* shader = static_cast<Shader*>(NewObjectOfType(Shader::GetClassRuntimeType()));
        auto* material = static_cast<Material*>(NewObjectOfType(Material::GetClassRuntimeType()));
        if (shader == nullptr || material == nullptr)
            return nullptr;
        // The material goes in before its shader because TearDown deletes in list order, so no
        // material is left referring to a deleted shader.
        objects.push_back(material);
        objects.push_back(shader);
        shader->SetName("Tests/Sky");
        SerializedShader& parsed = *shader->GetParsedForm();
        parsed.m_Name = "Tests/Sky";
        SerializedSubShader sub;
        for (const auto& entry : passes)
        {
            SerializedPass pass;
            // One bit per stage. Only the vertex and fragment stages are set, matching the two
            // sub-programs added below.
            pass.m_ProgramMask = (1u << kShaderStageVertex) | (1u << kShaderStageFragment);
            SerializedSubProgram vertex;
            // This value alone makes a pass usable or not in these tests: kSkyChannels gives it
            // vertex input, 0 takes it away.
            vertex.m_Channels.m_SourceMap = int32_t(entry.second);
            vertex.m_GpuProgramType = kTestProgramType;
            pass.m_Programs[kShaderStageVertex].m_SubPrograms.push_back(vertex);
            SerializedSubProgram fragment;
            fragment.m_GpuProgramType = kTestProgramType;
            pass.m_Programs[kShaderStageFragment].m_SubPrograms.push_back(fragment);
            sub.m_Passes.push_back(pass);
        }
        parsed.m_SubShaders.push_back(sub);
        // Has to follow the complete parsed form, since the runtime form fetched on the next line
        // is built from it.
        shader->AwakeFromLoad(kAwakeFromCode);
        IntShader* form = shader->GetCompiledForm();
        // The size check keeps the index in the loop below in range and makes sure that entry i
        // really describes pass i. A dropped pass would otherwise shift the types of those after
        // it.
        if (form == nullptr || form->subShaders.empty() ||
            form->subShaders[0]->passes.size() != passes.size())
            return nullptr;
        for (size_t i = 0; i < passes.size(); ++i)
            form->subShaders[0]->passes[i]->passType = passes[i].first;
        // Assigned last, so the material only meets a shader whose pass types are final.
        MaterialSetShader(*material, shader);
        return material;
    }
    // The default ~0u matches no index from 0 to 5, so all six passes get vertex input. With 3,
    // the fourth pass gets channels 0 and the other five stay usable.
    Material* MakeSixSided(uint32_t unusablePass = ~0u)
    {
        std::vector<std::pair<ShaderPassType, uint32_t>> passes;
        for (uint32_t i = 0; i < 6; ++i)
            passes.emplace_back(ShaderPassType::Always, i == unusablePass ? 0u : kSkyChannels);
        return MakeSky(passes);
    }
    // The defaults are the source of the numbers checked below: a near plane of 0.3 gives 0.003 in
    // the sky's projection, and a far plane of 1000 gives a scale of 10000.
    Camera* MakeCamera(float nearPlane = 0.3f, float farPlane = 1000.0f)
    {
        Camera* camera = NewCamera("Sky Camera");
        if (camera == nullptr)
            return nullptr;
        camera->SetNear(nearPlane);
        camera->SetFar(farPlane);
        auto* transform = static_cast<Transform*>(
            GameObjectQueryComponent(camera->GetGameObject(), Transform::GetClassRuntimeType()));
        if (transform == nullptr)
            return nullptr;
        // Away from the origin and different on each axis, so a sky that is not centred on the
        // camera, or has its axes mixed up, shows in the world matrix.
        transform->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
        return camera;
    }
    Light* MakeSun(const Quaternionf& rotation)
    {
        GameObject* gameObject = NewGameObject("Sun");
        core::string error;
        auto* light =
            static_cast<Light*>(AddComponent(*gameObject, Light::GetClassRuntimeType(), nullptr, &error));
        // An EXPECT followed by a null check, because gtest's ASSERT macros return without a value
        // and cannot be used in a function that returns a pointer.
        EXPECT_NE(light, nullptr) << error.c_str();
        if (light == nullptr)
            return nullptr;
        light->SetType(LightType::kDirectional);
        // Three different channel values, so that an exchange of two of them would be noticed.
        light->SetColor(ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f));
        Transform* transform = light->GetTransformPtr();
        EXPECT_NE(transform, nullptr);
        if (transform != nullptr)
            transform->SetRotation(rotation);
        return light;
    }

    SkyDevice sky;
    RenderSettings* settings = nullptr;
    std::vector<Object*> objects;
};

TEST(SkyboxMeshes, TheCubeListsEachFaceAsTwoTrianglesOfItsCorners)
{
    const SkyboxCubeVertex* v = GetSkyboxCubeVertices();
    // Face 2 (+X): A (1, 1, 1), B (1, 1, -1), C (1, -1, -1), D (1, -1, 1) as A, B, C, A, C, D.
    const struct
    {
        // Face f starts at vertex 6 * f, so 12 to 17 are the whole of face 2, 24 is the first
        // vertex of face 4 and 35 the last one of face 5.
        uint32_t index;
        Vector3f position;
        Vector2f uv;
    } cases[] = {
        {0, {-1, 1, 1}, {0, 1}},   {2, {1, -1, 1}, {1, 0}},    {5, {-1, -1, 1}, {0, 0}},
        {12, {1, 1, 1}, {0, 1}},   {13, {1, 1, -1}, {1, 1}},   {14, {1, -1, -1}, {1, 0}},
        {15, {1, 1, 1}, {0, 1}},   {16, {1, -1, -1}, {1, 0}},  {17, {1, -1, 1}, {0, 0}},
        {24, {-1, 1, -1}, {0, 1}}, {35, {-1, -1, -1}, {0, 0}},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(v[c.index].position, c.position) << c.index;
        EXPECT_EQ(v[c.index].uv.x, c.uv.x) << c.index;
        EXPECT_EQ(v[c.index].uv.y, c.uv.y) << c.index;
    }
    // Every face lies on its own plane and every vertex is white.
    for (uint32_t f = 0; f < kSkyboxCubeFaceCount; ++f)
    {
        // The plane's normal comes from the first triangle. For face 2 the edges are (0, 0, -2)
        // and (0, -2, -2) and their cross product is (-4, 0, 0). D lies at (0, -2, 0) from A,
        // which gives a dot product of 0.
        const Vector3f n =
            Cross(v[6 * f + 1].position - v[6 * f].position, v[6 * f + 2].position - v[6 * f].position);
        for (uint32_t i = 0; i < 6; ++i)
        {
            EXPECT_FLOAT_EQ(Dot(v[6 * f + i].position - v[6 * f].position, n), 0.0f) << f << " " << i;
            // The AND of the four channels is 255 only if each of them has all eight bits set, so
            // one comparison covers the whole colour.
            EXPECT_EQ(v[6 * f + i].color.r & v[6 * f + i].color.g & v[6 * f + i].color.b &
                          v[6 * f + i].color.a,
                      255);
        }
    }
}

TEST(SkyboxMeshes, TheSphereHas512TrianglesBeforeTheHorizonIsRefined)
{
    dynamic_array<Vector3f> even(kMemTempAlloc), refined(kMemTempAlloc);
    BuildSkyboxSphereCorners(false, even);
    // Each split turns a triangle into four, so the octahedron's 8 become 32, 128 and then 512,
    // with three corners stored per triangle and none shared.
    ASSERT_EQ(even.size(), kSkyboxSphereEvenTriangles * 3);
    EXPECT_EQ(kSkyboxSphereEvenTriangles, 512u);
    BuildSkyboxSphereCorners(true, refined);
    EXPECT_GT(refined.size(), even.size());
    EXPECT_EQ(refined.size() % 3, 0u);
    // The midpoint of an edge lies inside the sphere, so every new corner has to be pushed out to
    // length 1, those from the horizon step included.
    for (const Vector3f& corner : refined)
        EXPECT_NEAR(Magnitude(corner), 1.0f, 1e-5f);
    // The octahedron's first triangle (T, -Z, X) split three times starts at T.
    EXPECT_EQ(even[0], Vector3f(0, 1, 0));
}

TEST(SkyboxMeshes, HorizonRefinementSplitsOnlyTrianglesWithinTheBand)
{
    const struct
    {
        // The first two cases are the same triangle with its corners rotated. The output has to
        // start at the same apex in both, so the split may not depend on which corner is listed
        // first.
        Vector3f a, b, c;
        size_t triangles;
        Vector3f apex;
    } cases[] = {
        // All corners within 0.5: split in three; the apex is the corner apart from the level edge.
        {{1, 0, 0}, {0, 0, 1}, Normalize(Vector3f(1, 0.4f, 1)), 3, Normalize(Vector3f(1, 0.4f, 1))},
        {Normalize(Vector3f(1, 0.4f, 1)), {1, 0, 0}, {0, 0, 1}, 3, Normalize(Vector3f(1, 0.4f, 1))},
        // One corner above the band: copied.
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}, 1, {1, 0, 0}},
    };
    for (const auto& c : cases)
    {
        dynamic_array<Vector3f> in(kMemTempAlloc), out(kMemTempAlloc);
        in.push_back(c.a);
        in.push_back(c.b);
        in.push_back(c.c);
        // The third corner of the first case has a height of 0.4 / sqrt(2.16), about 0.27, which
        // is inside the band of 0.5. In the last case the corner at height 1 is outside, and that
        // is enough to leave the triangle whole.
        RefineSkyboxSphereHorizon(in, 0.5f, out);
        ASSERT_EQ(out.size(), c.triangles * 3);
        EXPECT_LT(Magnitude(out[0] - c.apex), 1e-6f);
    }
}

TEST(SkyboxMeshes, InfiniteFarSetsThreeElements)
{
    Matrix4x4f m;
    Matrix4x4fSetIdentity(m);
    // With these elements a point at z = -near gets clip z -near and w near, so depth -1. For a
    // point moving away without end the depth tends to 1 - 1e-6, just short of the far plane, so
    // distant sky is not clipped.
    SkyboxMakeInfiniteFar(m, 0.003f, 1e-6f);
    EXPECT_FLOAT_EQ(m.Get(2, 2), 1e-6f - 1.0f);
    EXPECT_FLOAT_EQ(m.Get(2, 3), 0.003f * (1e-6f - 2.0f));
    EXPECT_FLOAT_EQ(m.Get(3, 2), -1.0f);
    // This element and the next must keep the values of the input matrix. For an orthographic
    // camera, whose sky starts from the identity, the 1 here therefore stays.
    EXPECT_FLOAT_EQ(m.Get(3, 3), 1.0f);
    EXPECT_FLOAT_EQ(m.Get(0, 0), 1.0f);
}

TEST_F(SkyboxTest, SixPassesDrawSixFacesOfSixVerticesPassByFace)
{
    const struct
    {
        uint32_t unusable;
        std::vector<uint32_t> faces;
    } cases[] = {
        {~0u, {0, 1, 2, 3, 4, 5}},
        // A pass without vertex input leaves out exactly its own face.
        {3, {0, 1, 2, 4, 5}},
        {0, {1, 2, 3, 4, 5}},
    };
    Camera* camera = MakeCamera();
    ASSERT_NE(camera, nullptr);
    for (const auto& c : cases)
    {
        Material* material = MakeSixSided(c.unusable);
        ASSERT_NE(material, nullptr);
        // Holds for the cases with an unusable pass too: the number of passes decides for the
        // cube, not how many of them can draw.
        EXPECT_TRUE(SkyboxDrawsAsCube(*material));
        sky.draws.clear();
        RenderSkybox(material, *camera);
        ASSERT_EQ(sky.draws.size(), c.faces.size()) << c.unusable;
        for (size_t i = 0; i < c.faces.size(); ++i)
        {
            // Pass i is tied to face i, not to the i-th draw. With pass 3 unusable the fourth draw
            // is face 4 and starts at vertex 24.
            EXPECT_EQ(sky.draws[i].firstVertex, c.faces[i] * 6) << c.unusable;
            EXPECT_EQ(sky.draws[i].vertexCount, 6u);
            EXPECT_EQ(sky.draws[i].stride, sizeof(SkyboxCubeVertex));
            EXPECT_EQ(sky.draws[i].channelMask, kSkyChannels);
            // One buffer serves all six faces, which differ only in their vertex range.
            EXPECT_EQ(sky.draws[i].buffer, sky.draws[0].buffer);
        }
    }
}

TEST_F(SkyboxTest, OtherPassCountsDrawTheSphereOncePerUsablePass)
{
    using T = ShaderPassType;
    const struct
    {
        std::vector<std::pair<ShaderPassType, uint32_t>> passes;
        size_t draws;
    } cases[] = {
        // Five passes: "ALWAYS", "VERTEX" and "FORWARDBASE" are drawn, the others not.
        {{{T::Always, kSkyChannels},
          {T::Vertex, kSkyChannels},
          {T::ForwardBase, kSkyChannels},
          {T::ForwardAdd, kSkyChannels},
          {T::ShadowCaster, kSkyChannels}},
         3},
        // A usable type without vertex input is skipped, the others still draw.
        {{{T::Always, kSkyChannels},
          {T::Vertex, 0},
          {T::ForwardBase, kSkyChannels},
          {T::Meta, kSkyChannels},
          {T::Always, kSkyChannels}},
         3},
        {{{T::Always, kSkyChannels}}, 1},
    };
    Camera* camera = MakeCamera();
    ASSERT_NE(camera, nullptr);
    for (const auto& c : cases)
    {
        Material* material = MakeSky(c.passes);
        ASSERT_NE(material, nullptr);
        // Neither five passes nor one make a cube, so each usable pass draws the whole sphere from
        // vertex 0.
        EXPECT_FALSE(SkyboxDrawsAsCube(*material));
        sky.draws.clear();
        RenderSkybox(material, *camera);
        ASSERT_EQ(sky.draws.size(), c.draws);
        for (const SkyDraw& draw : sky.draws)
        {
            EXPECT_EQ(draw.firstVertex, 0u);
            EXPECT_EQ(draw.vertexCount, GetSkyboxSphereVertexCount());
            // More than 512 * 3 = 1536 vertices shows that the sphere drawn is the one with the
            // refined horizon.
            EXPECT_GT(draw.vertexCount, kSkyboxSphereEvenTriangles * 3);
            EXPECT_EQ(draw.stride, sizeof(SkyboxSphereVertex));
            EXPECT_EQ(draw.channelMask, kSkyChannels);
        }
    }
}

TEST_F(SkyboxTest, TheSkyIsScaledAndCentredAndTheMatricesComeBack)
{
    Camera* camera = MakeCamera(0.3f, 1000.0f);
    ASSERT_NE(camera, nullptr);
    Material* material = MakeSixSided();
    ASSERT_NE(material, nullptr);
    Matrix4x4f world, view, projection;
    // World, view and projection each get a recognisable value of their own, so a matrix that is
    // not put back, or is put back in the wrong place, fails the checks at the end.
    Matrix4x4fSetScale(world, Vector3f(2.0f, 2.0f, 2.0f));
    Matrix4x4fSetIdentity(view);
    view.Get(0, 3) = 5.0f;
    Matrix4x4fSetIdentity(projection);
    projection.Get(1, 1) = 3.0f;
    sky.SetProjectionMatrix(projection);
    sky.SetViewMatrix(view);
    sky.SetWorldMatrix(world);

    RenderSkybox(material, *camera);
    ASSERT_EQ(sky.draws.size(), 6u);
    const Matrix4x4f& drawn = sky.draws[0].world;
    // Ten times the far plane of 1000. The mesh reaches far beyond that plane, which the
    // infinite-far projection makes possible.
    EXPECT_FLOAT_EQ(drawn.Get(0, 0), 10000.0f);
    EXPECT_FLOAT_EQ(drawn.Get(1, 1), 10000.0f);
    EXPECT_FLOAT_EQ(drawn.Get(2, 2), 10000.0f);
    EXPECT_FLOAT_EQ(drawn.Get(0, 3), 1.0f);
    EXPECT_FLOAT_EQ(drawn.Get(1, 3), 2.0f);
    EXPECT_FLOAT_EQ(drawn.Get(2, 3), 3.0f);
    // The camera's projection with its near plane 100 times closer, made infinite-far.
    Matrix4x4f expected = camera->GetSkyboxProjectionMatrix(0.003f);
    // 0.003 is the near plane of 0.3 divided by 100. Both calls need the same value, as the near
    // plane is written into the matrix again here.
    SkyboxMakeInfiniteFar(expected, 0.003f, 1e-6f);
    EXPECT_TRUE(Near(sky.draws[0].projection, expected));
    // Restored afterwards.
    EXPECT_TRUE(Near(sky.GetWorldMatrix(), world));
    EXPECT_TRUE(Near(sky.GetViewMatrix(), view));
    EXPECT_TRUE(Near(sky.GetProjectionMatrix(), projection));
}

TEST_F(SkyboxTest, AnOrthographicCameraGetsTheIdentityMadeInfiniteFar)
{
    Camera* camera = MakeCamera(0.5f, 200.0f);
    ASSERT_NE(camera, nullptr);
    camera->SetOrthographic(true);
    Material* material = MakeSixSided();
    ASSERT_NE(material, nullptr);
    RenderSkybox(material, *camera);
    ASSERT_EQ(sky.draws.size(), 6u);
    Matrix4x4f expected;
    Matrix4x4fSetIdentity(expected);
    // The near plane of 0.5 divided by 100. The scale checked below follows the other rule, 10 *
    // 200 = 2000.
    SkyboxMakeInfiniteFar(expected, 0.005f, 1e-6f);
    EXPECT_TRUE(Near(sky.draws[0].projection, expected));
    // Makes sure that the camera's own orthographic matrix is not what the sky was drawn with.
    EXPECT_FALSE(Near(sky.draws[0].projection, camera->GetProjectionMatrix()));
    EXPECT_FLOAT_EQ(sky.draws[0].world.Get(0, 0), 2000.0f);
}

TEST_F(SkyboxTest, TheVRPathScalesInsideTheFarPlaneAndKeepsTheProjection)
{
    Camera* camera = MakeCamera(0.3f, 1000.0f);
    ASSERT_NE(camera, nullptr);
    Material* material = MakeSixSided();
    ASSERT_NE(material, nullptr);
    SkyVR vr;
    SetVRDevice(&vr);
    // The VR path depends on the camera reporting stereo. Without this check the cases could run
    // through the regular path.
    ASSERT_TRUE(camera->GetStereoEnabled());
    const struct
    {
        bool infinite;
        // A cube corner is sqrt(3) times the scale away from the camera: 571.58 * 1.732 is about
        // 990, or 99% of the far plane of 1000. A device that takes an infinite projection gets
        // the regular 10 * 1000.
        float scale;
    } cases[] = {{false, 571.58f}, {true, 10000.0f}};
    for (const auto& c : cases)
    {
        vr.infinite = c.infinite;
        Matrix4x4f projection;
        Matrix4x4fSetIdentity(projection);
        projection.Get(0, 0) = 7.0f;
        sky.SetProjectionMatrix(projection);
        sky.draws.clear();
        RenderSkybox(material, *camera);
        ASSERT_EQ(sky.draws.size(), 6u);
        EXPECT_NEAR(sky.draws[0].world.Get(0, 0), c.scale, 0.01f) << c.infinite;
        // Both directions in one comparison: the device's projection, marked by the 7, must be
        // kept when the VR device does not take an infinite one and must be replaced when it does.
        EXPECT_EQ(Near(sky.draws[0].projection, projection), !c.infinite) << c.infinite;
    }
}

TEST_F(SkyboxTest, SinglePassStereoDrawsWithEachEyesInfiniteProjection)
{
    Camera* camera = MakeCamera(0.3f, 1000.0f);
    ASSERT_NE(camera, nullptr);
    Material* material = MakeSixSided();
    ASSERT_NE(material, nullptr);
    sky.SetSinglePassStereo(2);
    // Confirms that the device accepted the mode, since otherwise the draws would not use the eye
    // matrices at all.
    ASSERT_NE(sky.GetSinglePassStereoMode(), 0);
    RenderSkybox(material, *camera);
    ASSERT_EQ(sky.draws.size(), 6u);
    for (CameraEye eye : {CameraEye::kLeft, CameraEye::kRight})
    {
        // The recorded array is indexed by the eye's integer value, so each eye is compared with
        // its own projection and an exchange of the two would show where they differ.
        const Matrix4x4f& got = sky.draws[0].eyeProjections[int(eye)];
        Matrix4x4f expected = camera->GetStereoSkyboxProjectionMatrix(0.003f, eye);
        SkyboxMakeInfiniteFar(expected, 0.003f, 1e-6f);
        EXPECT_TRUE(Near(got, expected)) << int(eye);
    }
    sky.SetSinglePassStereo(0);
    EXPECT_FLOAT_EQ(sky.draws[0].world.Get(0, 0), 10000.0f);
}

TEST_F(SkyboxTest, TheSunLightsTheSky)
{
    Camera* camera = MakeCamera();
    ASSERT_NE(camera, nullptr);
    Material* material = MakeSixSided();
    ASSERT_NE(material, nullptr);

    // No sun: towards -z, black.
    RenderSkybox(material, *camera);
    ASSERT_FALSE(sky.draws.empty());
    // A w of 0 marks a direction rather than a position, and it stays 0 when a sun is set.
    EXPECT_EQ(sky.draws[0].lightPos, Vector4f(0.0f, 0.0f, -1.0f, 0.0f));
    EXPECT_EQ(sky.draws[0].lightColor, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));

    // A sun turned 90 degrees about y: its local -z is world -x; its colour is the shaders' one.
    Quaternionf turn;
    // The angles are in radians, half of pi here for the 90 degrees.
    QuaternionFromEuler(turn, Vector3f(0.0f, 0.5f * 3.14159265f, 0.0f), 0);
    Light* sun = MakeSun(turn);
    ASSERT_NE(sun, nullptr);
    // The settings refer to the sun by instance ID, so the light has to exist before this line.
    settings->m_Sun.SetInstanceID(sun->GetInstanceID());
    sky.draws.clear();
    RenderSkybox(material, *camera);
    ASSERT_FALSE(sky.draws.empty());
    const Vector4f pos = sky.draws[0].lightPos;
    EXPECT_NEAR(pos.x, -1.0f, 1e-5f);
    EXPECT_NEAR(pos.y, 0.0f, 1e-5f);
    EXPECT_NEAR(pos.z, 0.0f, 1e-5f);
    EXPECT_EQ(pos.w, 0.0f);
    // The expected colour is read from the light's own GPU data instead of the (1, 0.5, 0.25) set
    // in MakeSun, so the check holds whatever the light derives from the colour it was given.
    const ColorRGBAf& c = sun->GetLightData().m_GpuLight.color;
    EXPECT_EQ(sky.draws[0].lightColor, Vector4f(c.r, c.g, c.b, c.a));
    // Without this, a light that came out black would match a sky that ignored its sun.
    EXPECT_GT(c.r, 0.0f);
    // The spherical harmonics are zero and no vertex light is lit.
    const BuiltinShaderParamValues& builtins = sky.GetBuiltinParamValues();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(builtins.vectors[kBuiltinVectorLightColor + i], Vector4f(0.0f, 0.0f, 0.0f, 0.0f)) << i;
}

TEST_F(SkyboxTest, ANullMaterialTouchesNothing)
{
    Camera* camera = MakeCamera();
    ASSERT_NE(camera, nullptr);
    Matrix4x4f projection;
    Matrix4x4fSetIdentity(projection);
    projection.Get(0, 0) = 4.0f;
    sky.SetProjectionMatrix(projection);
    // A marker for the lighting set-up. A sky drawn without a sun writes black here, so values
    // that survive show that the null check comes before any lighting is written.
    sky.GetBuiltinParamValues().vectors[kBuiltinVectorLightColor0] = Vector4f(1, 2, 3, 4);
    RenderSkybox(nullptr, *camera);
    EXPECT_TRUE(sky.draws.empty());
    EXPECT_TRUE(Near(sky.GetProjectionMatrix(), projection));
    EXPECT_EQ(sky.GetBuiltinParamValues().vectors[kBuiltinVectorLightColor0], Vector4f(1, 2, 3, 4));
}

TEST_F(SkyboxTest, TheCameraStageDrawsTheComponentsSkyBeforeTheSettingsOne)
{
    Camera* camera = MakeCamera();
    ASSERT_NE(camera, nullptr);
    // Six passes for the settings' sky and one for the component's, so the number of draws tells
    // which material the camera stage used.
    Material* settingsSky = MakeSixSided();
    Material* ownSky = MakeSky({{ShaderPassType::Always, kSkyChannels}});
    ASSERT_NE(settingsSky, nullptr);
    ASSERT_NE(ownSky, nullptr);
    EXPECT_EQ(CameraFindSkyboxMaterial(*camera), nullptr);
    settings->m_SkyboxMaterial = PPtr<Material>(settingsSky);
    EXPECT_EQ(CameraFindSkyboxMaterial(*camera), settingsSky);

    core::string error;
    auto* component = static_cast<Skybox*>(
        AddComponent(camera->GetGameObject(), Skybox::GetClassRuntimeType(), nullptr, &error));
    ASSERT_NE(component, nullptr) << error.c_str();
    // Without a material the component does not override.
    EXPECT_EQ(SkyboxGetMaterial(*component), nullptr);
    EXPECT_EQ(CameraFindSkyboxMaterial(*camera), settingsSky);
    component->SetMaterial(ownSky);
    EXPECT_EQ(SkyboxGetMaterial(*component), ownSky);
    EXPECT_EQ(CameraFindSkyboxMaterial(*camera), ownSky);
    // The component keeps its material, yet a disabled one does not count and the choice falls
    // back to the settings.
    component->SetEnabled(false);
    EXPECT_EQ(CameraFindSkyboxMaterial(*camera), settingsSky);

    const struct
    {
        CameraClearFlags flags;
        // The component is still disabled here, so the six draws are the settings' cube; a single
        // draw would mean the component's sphere. Only the skybox clear flag lets the stage draw.
        size_t draws;
    } cases[] = {
        {CameraClearFlags::kSkybox, 6}, {CameraClearFlags::kSolidColor, 0}, {CameraClearFlags::kDepth, 0}};
    for (const auto& c : cases)
    {
        camera->SetClearFlags(c.flags);
        sky.draws.clear();
        CameraRenderSkybox(*camera);
        EXPECT_EQ(sky.draws.size(), c.draws) << int(c.flags);
    }
    // Clears to a skybox clear depth and stencil only.
    EXPECT_EQ(CameraComputeClearValues(*camera, false, true, false, 0).gfxFlags,
              kGfxClearDepth | kGfxClearStencil);
}

TEST_F(SkyboxTest, ReleasedMeshesAreMadeAgain)
{
    Camera* camera = MakeCamera();
    ASSERT_NE(camera, nullptr);
    Material* sphere = MakeSky({{ShaderPassType::Always, kSkyChannels}});
    ASSERT_NE(sphere, nullptr);
    RenderSkybox(sphere, *camera);
    ASSERT_EQ(sky.draws.size(), 1u);
    const uint32_t count = GetSkyboxSphereVertexCount();
    EXPECT_GT(count, 0u);
    ReleaseSkyboxMeshes();
    // The count belongs to the built mesh, so it falls to 0 on release and returns with the next
    // draw.
    EXPECT_EQ(GetSkyboxSphereVertexCount(), 0u);
    RenderSkybox(sphere, *camera);
    ASSERT_EQ(sky.draws.size(), 2u);
    EXPECT_EQ(sky.draws[1].vertexCount, count);
    // Looks the buffer up instead of comparing it with the first one, because a new buffer may
    // well be given the address of a deleted one.
    EXPECT_TRUE(sky.Made(sky.draws[1].buffer));
    EXPECT_NE(sky.draws[1].buffer, nullptr);
}

TEST_F(SkyboxTest, AnotherDeviceDrawsFromBuffersOfItsOwn)
{
    Camera* camera = MakeCamera();
    ASSERT_NE(camera, nullptr);
    Material* sphere = MakeSky({{ShaderPassType::Always, kSkyChannels}});
    Material* cube = MakeSixSided();
    ASSERT_NE(sphere, nullptr);
    ASSERT_NE(cube, nullptr);
    RenderSkybox(sphere, *camera);
    RenderSkybox(cube, *camera);
    // One draw for the sphere and six for the cube, so index 0 has the sphere's buffer and index 1
    // the cube's.
    ASSERT_EQ(sky.draws.size(), 7u);
    EXPECT_TRUE(sky.Made(sky.draws[0].buffer));
    EXPECT_TRUE(sky.Made(sky.draws[1].buffer));

    // A device that replaced the first one (a lost context made anew) draws from its own buffers and
    // the release at shut-down deletes through it.
    {
        SkyDevice second;
        SetGfxDevice(&second);
        RenderSkybox(sphere, *camera);
        RenderSkybox(cube, *camera);
        ASSERT_EQ(second.draws.size(), 7u);
        for (const SkyDraw& draw : second.draws)
            EXPECT_TRUE(second.Made(draw.buffer));
        EXPECT_FALSE(second.Made(sky.draws[0].buffer));
        ReleaseSkyboxMeshes();
        // Empty only if both the sphere's and the cube's buffers were deleted through the second
        // device, which was current at the release.
        EXPECT_TRUE(second.live.empty());
        // Before the scope ends, since second is destroyed there and must no longer be the current
        // device.
        SetGfxDevice(&sky);
    }
    // Without a device the meshes are only forgotten; the first device makes new ones.
    SetGfxDevice(nullptr);
    ReleaseSkyboxMeshes();
    SetGfxDevice(&sky);
    // Taken as a starting point because sky may still hold buffers from the draws at the top. One
    // more afterwards means that only the sphere was made; the cube waits until something draws
    // it.
    const size_t before = sky.live.size();
    sky.draws.clear();
    RenderSkybox(sphere, *camera);
    ASSERT_EQ(sky.draws.size(), 1u);
    EXPECT_TRUE(sky.Made(sky.draws[0].buffer));
    EXPECT_EQ(sky.live.size(), before + 1);
}
} // namespace
