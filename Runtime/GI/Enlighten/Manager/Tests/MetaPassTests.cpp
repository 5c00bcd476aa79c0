// The meta pass on a recording device: which passes are found, what each object draws (its
// submeshes, matrix and lightmap scale-offset, the control vectors), which materials the emission
// pass skips, the messages of materials that cannot draw, the capture's device states, clear
// colours, read-back and byte rotation, and the albedo and emission entry points' finishing.
//
// The recording device answers a read-back with a pattern derived from the draws it saw, so each
// check compares what the code under test produced with what the drawn work implies.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "GIKit/GIDataWriter.h"
#include "GIKit/Materials.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Component/Tests/CameraRenderFixture.h"
#include "Runtime/GI/Enlighten/FastAlbedoUpdates.h"
#include "Runtime/GI/Enlighten/Inputs/GIImageFinishing.h"
#include "Runtime/GI/Enlighten/Manager/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/Manager/GIBudgetClock.h"
#include "Runtime/GI/Enlighten/Manager/HLRTManager.h"
#include "Runtime/GI/Enlighten/Manager/MetaPass.h"
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"
#include "Runtime/GI/Enlighten/RadiosityData.h"
#include "Runtime/GI/Enlighten/Tests/GIDataTestSupport.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/Formats/ImageReference.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/EnlightenSceneMapping.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshEditing.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Renderers/MeshFilter.h"
#include "Runtime/Graphics/Renderers/MeshRenderer.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformAccess.h"
#include "Tests/LogCapture.h"

namespace
{
// The GI budgets of this program step with their readings, as in the player's frame-exact runs:
// how much capture work fits in a frame then never depends on the machine's speed.
class FrameExactGIBudgets : public ::testing::Environment
{
public:
    void SetUp() override { SetGIBudgetClockStep(kGIBudgetClockFrameExactStep); }
    // A step of 0 takes the frame-exact stepping off again once the program's last test has run.
    void TearDown() override { SetGIBudgetClockStep(0); }
};
// The variable exists for its initialiser, which registers the environment before main runs the
// tests. GoogleTest owns the object and deletes it.
[[maybe_unused]] ::testing::Environment* const g_FrameExactGIBudgets =
    ::testing::AddGlobalTestEnvironment(new FrameExactGIBudgets);

// A property missing from the global sheet gives -9 in every component. The tests expect zeros
// after a pass, and a default of zero would hide a vector that was never set.
Vector4f GlobalVector(int32_t nameId)
{
    const ShaderPropertySheet& globals = GetGlobalShaderProperties();
    const int index = globals.Find(nameId, ShaderPropertyKind::Vector);
    float out[4] = {-9.0f, -9.0f, -9.0f, -9.0f};
    if (index >= 0)
        globals.GetVector(index, out);
    return Vector4f(out[0], out[1], out[2], out[3]);
}

float GlobalFloat(int32_t nameId)
{
    const ShaderPropertySheet& globals = GetGlobalShaderProperties();
    const int index = globals.Find(nameId, ShaderPropertyKind::Float);
    return index >= 0 ? globals.GetFloat(index) : -9.0f;
}

// Exact comparison is right here: the values are handed through unchanged, not computed, so even
// 0.1f must arrive bit for bit.
bool Same(const Vector4f& a, const Vector4f& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// What one draw saw.
struct MetaDraw
{
    // Identifies the submesh drawn; SubMeshOf turns it back into an index.
    uint32_t firstIndexByte;
    bool wireframe;
    bool srgb;
    Vector3f translation;
    Vector4f lightmapST;
    Vector4f dynamicLightmapST;
    Vector4f vertexControl;
    Vector4f fragmentControl;
    // Read after the capture has ended. The temporary is then back in the pool but still exists,
    // so the pointer holds until the pool is emptied with ReleaseEverything.
    RenderTexture* target;
};

class MetaPassDevice : public cameratests::CameraTestDevice
{
public:
    GfxDeviceRenderer GetRenderer() const override { return renderer; }
    // Records the state in force at the moment of the draw instead of drawing. It has to be copied
    // now, because the pass resets the control vectors and restores the device before a test can
    // look. Only the first range is kept, and a call without ranges leaves no record.
    void DrawBuffers(GfxBuffer*, const VertexStreamSource*, int, const DrawBuffersRange* ranges,
                     int rangeCount, VertexDeclaration*) override
    {
        if (rangeCount < 1)
            return;
        const BuiltinShaderParamValues& builtins = GetBuiltinParamValues();
        const Matrix4x4f& world = GetWorldMatrix();
        draws.push_back({ranges[0].firstIndexByte, GetWireframe(), GetSRGBWrite(),
                         Vector3f(world.m_Data[12], world.m_Data[13], world.m_Data[14]),
                         builtins.vectors[kBuiltinVectorLightmapST],
                         builtins.vectors[kBuiltinVectorDynamicLightmapST],
                         GlobalVector(MetaVertexControlID()), GlobalVector(MetaFragmentControlID()),
                         GetActiveRenderTexture()});
    }
    RenderSurfaceBase* CreateRenderColorSurface(TextureID textureID, int width, int height, int samples,
                                                int depth, int dimension, int format, uint32_t flags) override
    {
        // With failSurfaces set no colour surface can be made, which is how a test gets a render
        // target that cannot be created.
        if (failSurfaces)
            return nullptr;
        return CameraTestDevice::CreateRenderColorSurface(textureID, width, height, samples, depth, dimension,
                                                          format, flags);
    }
    void Clear(uint32_t flags, const ColorRGBAf& color, float depth, int stencil) override
    {
        clears.push_back({flags, color, depth, stencil});
    }
    // Texel i reads back as bytes (i, i + draws, 2 i, 255 - i), in the image's own format for
    // four-byte formats; half-float images get (draws, i, 0, 1).
    bool ReadbackImage(ImageReference& image, int, int, int width, int height, int, int) override
    {
        // Counted before any refusal, so an unchanged count proves that a read-back was not even
        // tried.
        ++readbacks;
        // Only a read-back of the whole image is answered. Code that asked for a part of it would
        // fail here rather than get a misplaced pattern.
        if (failReadback || image.data == nullptr || width != image.width || height != image.height)
            return false;
        // Like a device that reads back 8-bit texels only.
        RenderTexture* active = GetActiveRenderTexture();
        if (failHalfReadback && active != nullptr && active->GetDescriptor().colorFormat == 2)
            return false;
        const int bytes = ImageBytesPerPixel(image);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const int i = y * width + x;
                uint8_t* texel = image.data + size_t(y) * size_t(image.rowBytes) + size_t(x) * size_t(bytes);
                if (bytes == 4)
                {
                    // The draw count is part of the pattern, so a read-back made too early or
                    // after too many draws yields other bytes. The values wrap at 256: texel 130
                    // after 2 draws gives 130, 132, 4, 125.
                    const uint8_t values[4] = {uint8_t(i), uint8_t(i + int(draws.size())), uint8_t(2 * i),
                                               uint8_t(255 - i)};
                    std::memcpy(texel, values, 4);
                }
                else if (bytes == 8)
                {
                    // Half floats hold these small counts and texel indices exactly, so the tests
                    // can compare for equality after converting back.
                    const uint16_t values[4] = {FloatToHalf(float(draws.size())), FloatToHalf(float(i)), 0,
                                                FloatToHalf(1.0f)};
                    std::memcpy(texel, values, 8);
                }
            }
        return true;
    }

    struct ClearRecord
    {
        uint32_t flags;
        ColorRGBAf color;
        float depth;
        int stencil;
    };
    // The tests' programs are made for the null device: shaders are compiled and first drawn with
    // it; the albedo entry point's device test then sees a drawing device.
    GfxDeviceRenderer renderer = GfxDeviceRenderer::Null;
    std::vector<MetaDraw> draws;
    std::vector<ClearRecord> clears;
    int readbacks = 0;
    bool failReadback = false;
    bool failSurfaces = false;
    bool failHalfReadback = false;
};

constexpr int32_t kTestProgramType = 5;

// The console lines of a test. The GI workers print theirs as they start, on their own threads.
std::mutex g_ConsoleMutex;
std::string g_Console;
// Called from the GI workers' threads as well as from the test's own, so the text is only appended
// under the lock. A line longer than 1023 characters is cut.
int CaptureConsole(int, const char* format, va_list args)
{
    char text[1024];
    std::vsnprintf(text, sizeof(text), format, args);
    const std::lock_guard<std::mutex> lock(g_ConsoleMutex);
    g_Console += text;
    return 0;
}
// Returns a copy made under the lock, so the caller can search it while workers go on printing.
std::string ConsoleText()
{
    const std::lock_guard<std::mutex> lock(g_ConsoleMutex);
    return g_Console;
}
void ClearConsole()
{
    const std::lock_guard<std::mutex> lock(g_ConsoleMutex);
    // Swapping with an empty string gives the buffer back, which clear() need not do.
    std::string().swap(g_Console);
}

class MetaPass : public cameratests::CameraRenderFixture
{
protected:
    void SetUp() override
    {
        CameraRenderFixture::SetUp();
        // The base fixture installs its own device first, and the recording one then takes its
        // place. TearDown undoes this in the opposite order.
        SetGfxDevice(&meta);
        ClearConsole();
        SetConsoleHook(&CaptureConsole);
    }
    void TearDown() override
    {
        SetConsoleHook(nullptr);
        ClearConsole();
        // The meta pass's fallback ("Standard", or the error shader's) is made on first need and
        // kept for the process; a test takes it down with its own objects.
        if (Material* standard = MaterialGetStandard())
            DeleteObjectInternal(standard);
        // Newest first, so a material goes before the shader it uses, which was made and listed
        // earlier.
        for (size_t i = objects.size(); i-- > 0;)
            DeleteObjectInternal(objects[i]);
        objects.clear();
        // The recording device is a member of this fixture and dies with it. The base fixture's
        // device must be current again before the base tears down its own objects.
        SetGfxDevice(&device);
        CameraRenderFixture::TearDown();
    }

    // A shader whose only subshader holds passes of the given types.
    Shader* MakeShader(const char* name, const std::vector<int32_t>& passTypes)
    {
        // Fills in the serialized form, lets AwakeFromLoad build the compiled form from it, then
        // writes the wanted types into the compiled passes. A type given as {4, 11, 8} thus ends
        // up on passes 0, 1 and 2. Returns null if any part cannot be made.
        auto* shader = static_cast<Shader*>(NewObjectOfType(Shader::GetClassRuntimeType()));
        if (shader == nullptr)
            return nullptr;
        // Listed at once, so TearDown deletes the shader even when a later check returns null.
        objects.push_back(shader);
        shader->SetName(name);
        SerializedShader& parsed = *shader->GetParsedForm();
        parsed.m_Name = name;
        SerializedSubShader sub;
        for (size_t i = 0; i < passTypes.size(); ++i)
        {
            SerializedPass pass;
            pass.m_ProgramMask = (1u << kShaderStageVertex) | (1u << kShaderStageFragment);
            SerializedSubProgram vertex;
            vertex.m_Channels.m_SourceMap = 0x19;
            vertex.m_GpuProgramType = kTestProgramType;
            pass.m_Programs[kShaderStageVertex].m_SubPrograms.push_back(vertex);
            SerializedSubProgram fragment;
            fragment.m_GpuProgramType = kTestProgramType;
            pass.m_Programs[kShaderStageFragment].m_SubPrograms.push_back(fragment);
            sub.m_Passes.push_back(pass);
        }
        parsed.m_SubShaders.push_back(sub);
        // Must follow the filling of the parsed form: the compiled passes come from what it holds
        // at this point.
        shader->AwakeFromLoad(kAwakeFromCode);
        ShaderScript::IntShader* form = shader->GetCompiledForm();
        // The pass count is checked before the loop below indexes the compiled passes by position
        // in passTypes.
        if (form == nullptr || form->subShaders.empty() ||
            form->subShaders[0]->passes.size() != passTypes.size())
            return nullptr;
        for (size_t i = 0; i < passTypes.size(); ++i)
            form->subShaders[0]->passes[i]->passType = ShaderPassType(passTypes[i]);
        return shader;
    }
    // The default flag value 4 is for materials without emission: the emission table further down
    // shows that a material with this bit is skipped even when bit 1 or 2 is also set. A null
    // shader leaves the material as it was created.
    Material* MakeMaterial(const char* name, Shader* shader, uint32_t lightmapFlags = 4)
    {
        auto* material = static_cast<Material*>(NewObjectOfType(Material::GetClassRuntimeType()));
        if (material == nullptr)
            return nullptr;
        objects.push_back(material);
        material->SetName(name);
        if (shader != nullptr)
            MaterialSetShader(*material, shader);
        MaterialSetLightmapFlags(*material, lightmapFlags);
        return material;
    }
    // The meta pass is the middle one of three, so a search that simply took the first or the last
    // pass would draw the wrong one. Each call makes its own shader.
    Material* MetaMaterial(const char* name, uint32_t lightmapFlags = 4)
    {
        Shader* shader = MakeShader("Tests/Meta", {4, 11, 8});
        return shader != nullptr ? MakeMaterial(name, shader, lightmapFlags) : nullptr;
    }
    // One triangle per submesh.
    Mesh* MakeMesh(uint32_t subMeshes)
    {
        auto* mesh = static_cast<Mesh*>(NewObjectOfType(Mesh::GetClassRuntimeType()));
        objects.push_back(mesh);
        // All submeshes use the same three vertices. Each has its own three indices, so their
        // first index bytes differ and a recorded draw can be traced to its submesh.
        const Vector3f corners[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
        MeshSetVertices(*mesh, corners, 3);
        MeshSetSubMeshCount(*mesh, subMeshes, false);
        const uint32_t indices[3] = {0, 1, 2};
        for (uint32_t i = 0; i < subMeshes; ++i)
            EXPECT_TRUE(MeshSetTriangles(*mesh, indices, 3, i, MeshTopology::kTriangles, 0, 0));
        return mesh;
    }
    // The submesh a draw's first index byte belongs to (-1 none).
    static int32_t SubMeshOf(const Mesh& mesh, uint32_t firstIndexByte)
    {
        // A lookup by start byte works because no two submeshes of a MakeMesh mesh begin at the
        // same byte.
        const auto& subMeshes = mesh.GetSharedData().subMeshes;
        for (size_t i = 0; i < subMeshes.size(); ++i)
            if (subMeshes[i].firstByte == firstIndexByte)
                return int32_t(i);
        return -1;
    }
    // Builds a game object with a filter, a renderer and one material slot per list entry. The
    // game object is not put into the objects list; the mesh and the materials are, and stay owned
    // by the fixture. Several renderers may share one mesh.
    MeshRenderer* MakeRenderer(const char* name, Mesh* mesh, const std::vector<Material*>& materials,
                               const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject* gameObject = NewGameObject(name);
        if (gameObject == nullptr)
            return nullptr;
        core::string error;
        auto* filter = static_cast<MeshFilter*>(
            AddComponent(*gameObject, MeshFilter::GetClassRuntimeType(), nullptr, &error));
        auto* renderer = static_cast<MeshRenderer*>(
            AddComponent(*gameObject, MeshRenderer::GetClassRuntimeType(), nullptr, &error));
        if (filter == nullptr || renderer == nullptr)
            return nullptr;
        filter->SetSharedMesh(PPtr<Mesh>(mesh));
        renderer->SetMaterialCount(int32_t(materials.size()));
        for (size_t i = 0; i < materials.size(); ++i)
            renderer->SetMaterialAt(PPtr<Material>(materials[i]), int32_t(i));
        TransformSetPosition(
            TransformGetTransformAccess(*static_cast<Transform*>(GameObjectGetTransform(*gameObject))),
            position);
        return renderer;
    }
    // Takes any object, not just a renderer, so a test can also enter a mesh and check that it is
    // passed over. Null gives instance ID 0.
    static MetaPassObject Entry(const ::Object* renderer, const Vector4f& st)
    {
        MetaPassObject object;
        object.instanceID = renderer != nullptr ? renderer->GetInstanceID() : 0;
        object.lightmapST = st;
        return object;
    }

    MetaPassDevice meta;
    std::vector<Object*> objects;
    LogCapture log;
};

TEST_F(MetaPass, TheLastPassOfTypeElevenOfTheActiveSubshaderIsTheMetaPass)
{
    struct Case
    {
        std::vector<int32_t> types;
        int32_t expected;
    };
    // With {11, 4, 11, 8} the types at 0 and 2 both match and the later one wins, giving 2. A list
    // without type 11 gives -1.
    const Case cases[] = {
        {{4, 11, 8}, 1}, {{11, 4, 11, 8}, 2}, {{11}, 0}, {{4, 8}, -1}, {{0, 10, 12}, -1},
    };
    for (const Case& c : cases)
    {
        Shader* shader = MakeShader("Tests/Passes", c.types);
        ASSERT_NE(shader, nullptr);
        EXPECT_EQ(FindMetaPassInSubShader(*shader->GetCompiledForm()->subShaders[0]), c.expected);
        Material* material = MakeMaterial("Passes", shader);
        ASSERT_NE(material, nullptr);
        // The material must lead to the same index as the direct search in its shader's only
        // subshader.
        EXPECT_EQ(GetMetaPassIndex(*material), c.expected);
    }
}

TEST_F(MetaPass, LightmapBuiltinsTakeTheScaleOffsetUnderTheirNames)
{
    EXPECT_STREQ(GetBuiltinVectorParamName(kBuiltinVectorLightmapST), "durez_LightmapST");
    EXPECT_STREQ(GetBuiltinVectorParamName(kBuiltinVectorDynamicLightmapST), "durez_DynamicLightmapST");
    const Vector4f st(0.25f, 0.5f, 0.125f, 0.75f);
    // One call sets both the baked and the dynamic vector, so a shader finds the same placement
    // whichever of the two it reads.
    SetLightmapSTBuiltins(st);
    EXPECT_TRUE(Same(meta.GetBuiltinParamValues().vectors[kBuiltinVectorLightmapST], st));
    EXPECT_TRUE(Same(meta.GetBuiltinParamValues().vectors[kBuiltinVectorDynamicLightmapST], st));
}

TEST_F(MetaPass, EachMaterialSlotDrawsItsStaticBatchSubmeshAtTheRenderersPlace)
{
    struct Case
    {
        int32_t slots;
        uint16_t first;
        uint16_t count;
        std::vector<int32_t> expected;
    };
    // With a batch count above 0, slot i draws first + min(i, count - 1): 3 slots, first 2 and
    // count 2 give 2, 3 and again 3. With count 0 the slots are not clamped and draw first + i, so
    // first 1 gives 1 and 2.
    const Case cases[] = {
        {3, 2, 2, {2, 3, 3}},
        {2, 1, 0, {1, 2}},
        {3, 0, 0, {0, 1, 2}},
        {2, 0, 1, {0, 0}},
    };
    Mesh* mesh = MakeMesh(5);
    Material* material = MetaMaterial("Lit");
    ASSERT_NE(material, nullptr);
    for (const Case& c : cases)
    {
        MeshRenderer* renderer =
            MakeRenderer("Wall", mesh, std::vector<Material*>(size_t(c.slots), material), Vector3f(3, 4, 5));
        ASSERT_NE(renderer, nullptr);
        // Count 0 means the renderer is in no static batch, and the checks below then expect its
        // own position instead of the identity.
        renderer->SetStaticBatchInfo(c.first, c.count);
        const Vector4f st(0.5f, 0.25f, 0.1f, 0.2f);
        dynamic_array<MetaPassObject> list(kMemTempAlloc);
        list.push_back(Entry(renderer, st));
        // The recording device keeps all draws until cleared, so each case has to start from an
        // empty list.
        meta.draws.clear();
        DrawMetaPassObjects(kMetaPassAlbedo, list, MetaPassMode::kAlbedo);
        ASSERT_EQ(meta.draws.size(), c.expected.size()) << c.slots << " " << c.first << " " << c.count;
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            EXPECT_EQ(SubMeshOf(*mesh, meta.draws[i].firstIndexByte), c.expected[i]) << i;
            EXPECT_TRUE(Same(meta.draws[i].lightmapST, st));
            EXPECT_TRUE(Same(meta.draws[i].dynamicLightmapST, st));
            // A renderer of a static batch draws the combined mesh, whose vertices are in world
            // space already: with the identity. Any other draws at its own place.
            const float scale = c.count != 0 ? 0.0f : 1.0f;
            EXPECT_EQ(meta.draws[i].translation.x, 3.0f * scale);
            EXPECT_EQ(meta.draws[i].translation.y, 4.0f * scale);
            EXPECT_EQ(meta.draws[i].translation.z, 5.0f * scale);
        }
    }
}

TEST_F(MetaPass, ControlVectorsFollowTheFlagsAndModeAndAreZeroAfterwards)
{
    LightmapSettings* settings = NewManagerObject<LightmapSettings>();
    ASSERT_NE(settings, nullptr);
    settings->Reset();
    // A boost of 2 makes the reciprocal checked at the end 1 / 2 = 0.5.
    settings->GetSharedData()->m_GISettings.m_AlbedoBoost = 2.0f;
    // The pass takes the boost from the settings registered in the manager context, so they have
    // to be in place before the first draw.
    SetManagerInContext(kManagerLightmapSettings, settings);
    struct Case
    {
        uint32_t flags;
        MetaPassMode mode;
        Vector4f vertex;
        Vector4f fragment;
    };
    // The vertex vector has x = 1 with flag 8 and y = 1 without it. In the fragment vector the
    // mode's own component is on whatever the flags say, x for albedo and y for emission, and flag
    // 2 or flag 1 adds the other one. So flags 1 | 2 in emission mode give (1, 1, 0, 0).
    const Case cases[] = {
        {0, MetaPassMode::kAlbedo, {0, 1, 0, 0}, {1, 0, 0, 0}},
        {8, MetaPassMode::kAlbedo, {1, 0, 0, 0}, {1, 0, 0, 0}},
        {2, MetaPassMode::kAlbedo, {0, 1, 0, 0}, {1, 1, 0, 0}},
        {2, MetaPassMode::kEmission, {0, 1, 0, 0}, {0, 1, 0, 0}},
        {4 | 8, MetaPassMode::kEmission, {1, 0, 0, 0}, {0, 1, 0, 0}},
        {1 | 2, MetaPassMode::kEmission, {0, 1, 0, 0}, {1, 1, 0, 0}},
    };
    Mesh* mesh = MakeMesh(1);
    // Realtime and baked emission both, so every emission case draws.
    Material* material = MetaMaterial("Glow", 3);
    MeshRenderer* renderer = MakeRenderer("Panel", mesh, {material});
    ASSERT_NE(renderer, nullptr);
    dynamic_array<MetaPassObject> list(kMemTempAlloc);
    list.push_back(Entry(renderer, Vector4f(1, 1, 0, 0)));
    for (const Case& c : cases)
    {
        meta.draws.clear();
        DrawMetaPassObjects(c.flags, list, c.mode);
        ASSERT_EQ(meta.draws.size(), 1u) << c.flags;
        EXPECT_TRUE(Same(meta.draws[0].vertexControl, c.vertex)) << c.flags << " " << int(c.mode);
        EXPECT_TRUE(Same(meta.draws[0].fragmentControl, c.fragment)) << c.flags << " " << int(c.mode);
        // The vectors are global, so anything drawn after the pass would still see them. They must
        // be zero again once the call returns, although the draw itself saw the values above.
        EXPECT_TRUE(Same(GlobalVector(MetaVertexControlID()), Vector4f(0, 0, 0, 0)));
        EXPECT_TRUE(Same(GlobalVector(MetaFragmentControlID()), Vector4f(0, 0, 0, 0)));
    }
    EXPECT_EQ(GlobalFloat(OneOverOutputBoostID()), 0.5f);
    EXPECT_EQ(GlobalFloat(MaxOutputValueID()), 0.97f);
    // The expected value follows the player's colour space setting, so the check holds for either
    // setting.
    const float linear = PlayerSettingsGetColorSpace() == 1 ? 1.0f : 0.0f;
    EXPECT_EQ(GlobalFloat(UseLinearSpaceID()), linear);
    // Taken out of the context before deletion, so no later lookup finds a dead object.
    SetManagerInContext(kManagerLightmapSettings, nullptr);
    DeleteObjectInternal(settings);
}

TEST_F(MetaPass, TheEmissionPassDrawsOnlyMaterialsWithTheEmissionAskedFor)
{
    struct Case
    {
        uint32_t lightmapFlags;
        uint32_t flags;
        bool drawn;
    };
    // A material is drawn when its flags lack 4 and share a bit with flags >> 1. Pass flags 2 ask
    // for material bit 1, 4 for bit 2, and 6 for either. So {1, 6} draws because 1 & 3 is not
    // zero, {2, 2} does not because 2 & 1 is zero, and {5, 2} does not because 5 contains 4.
    const Case cases[] = {
        {1, 2, true}, {1, 4, false}, {1, 6, true},  {5, 2, false}, {5, 4, false}, {5, 6, false},
        {2, 4, true}, {2, 2, false}, {6, 4, false}, {0, 6, false}, {3, 2, true},  {3, 4, true},
    };
    Mesh* mesh = MakeMesh(1);
    for (const Case& c : cases)
    {
        Material* material = MetaMaterial("Emitter", c.lightmapFlags);
        MeshRenderer* renderer = MakeRenderer("Emitter", mesh, {material});
        ASSERT_NE(renderer, nullptr);
        dynamic_array<MetaPassObject> list(kMemTempAlloc);
        list.push_back(Entry(renderer, Vector4f(1, 1, 0, 0)));
        meta.draws.clear();
        DrawMetaPassObjects(c.flags, list, MetaPassMode::kEmission);
        EXPECT_EQ(meta.draws.size(), c.drawn ? 1u : 0u) << c.lightmapFlags << " " << c.flags;
        // The albedo pass draws every material.
        meta.draws.clear();
        // The same flags and list in albedo mode show that the skip belongs to emission alone, not
        // to the material or the renderer.
        DrawMetaPassObjects(c.flags, list, MetaPassMode::kAlbedo);
        EXPECT_EQ(meta.draws.size(), 1u);
    }
    // Leaving a material out for want of emission is normal and must not be reported like a
    // material that cannot draw.
    EXPECT_EQ(log.Count("GI:"), 0u);
}

TEST_F(MetaPass, MaterialsThatCannotDrawAreReportedAndTheOthersStillDraw)
{
    Mesh* mesh = MakeMesh(3);
    Material* good = MetaMaterial("Good");
    Shader* plain = MakeShader("Tests/NoMeta", {4, 8});
    Material* noMeta = MakeMaterial("Plain", plain);
    // A pass whose vertex program is gone (as after failed compilation) cannot be set up.
    Shader* broken = MakeShader("Tests/Broken", {11});
    Material* failing = MakeMaterial("Broken", broken);
    ASSERT_TRUE(good != nullptr && noMeta != nullptr && failing != nullptr);
    // A reference to the pointer inside the compiled pass, so the assignment further down changes
    // the shader itself and not a local copy.
    ShaderScript::Program*& vertex =
        broken->GetCompiledForm()->subShaders[0]->passes[0]->programs.programs[kShaderStageVertex];
    // Puts the program back when the test body ends, also after a failed ASSERT. This happens
    // before TearDown deletes the shader, which then has its vertex program again.
    struct Restore
    {
        ShaderScript::Program*& slot;
        ShaderScript::Program* kept;
        ~Restore() { slot = kept; }
    } restore{vertex, vertex};
    vertex = nullptr;
    MeshRenderer* mixed = MakeRenderer("Mixed", mesh, {noMeta, failing, good});
    MeshRenderer* other = MakeRenderer("Other", mesh, {good});
    ASSERT_TRUE(mixed != nullptr && other != nullptr);

    // Five entries, of which two can draw: a renderer with three different materials, ID 0, an ID
    // that belongs to no object, a mesh, and a plain renderer. The last one stands after the bad
    // entries to show that they are skipped and do not end the loop.
    dynamic_array<MetaPassObject> list(kMemTempAlloc);
    list.push_back(Entry(mixed, Vector4f(1, 1, 0, 0)));
    list.push_back(Entry(nullptr, Vector4f(1, 1, 0, 0)));
    MetaPassObject stale;
    stale.instanceID = 987654;
    list.push_back(stale);
    list.push_back(Entry(mesh, Vector4f(1, 1, 0, 0))); // not a renderer
    list.push_back(Entry(other, Vector4f(0.5f, 0.5f, 0.5f, 0)));
    DrawMetaPassObjects(kMetaPassAlbedo, list, MetaPassMode::kAlbedo);

    // Mixed: no meta pass and no default material with one (the console line), a pass that cannot
    // be set up (the error), then the good material's submesh 2; Other: submesh 0.
    ASSERT_EQ(meta.draws.size(), 2u);
    // Submesh 2, not 0: a slot that fails does not shift the ones after it, so the third material
    // still draws the third submesh.
    EXPECT_EQ(SubMeshOf(*mesh, meta.draws[0].firstIndexByte), 2);
    EXPECT_EQ(SubMeshOf(*mesh, meta.draws[1].firstIndexByte), 0);
    EXPECT_TRUE(Same(meta.draws[1].lightmapST, Vector4f(0.5f, 0.5f, 0.5f, 0)));
    // The expected text names the default material if one exists and "N/A" otherwise, as which of
    // the two applies depends on what the process could load.
    const std::string line = std::string("GI: material '") +
                             (MaterialGetStandard() != nullptr ? MaterialGetStandard()->GetName() : "N/A") +
                             "' does not have Meta pass, and could not find default material. Object 'Mixed' "
                             "will not be affecting GI.\n";
    const std::string console = ConsoleText();
    EXPECT_NE(console.find(line), std::string::npos) << console;
    EXPECT_EQ(log.Count("GI: Setting up material 'Broken' failed. Does your shader have compilation errors? "
                        "Object 'Mixed' will not be affecting GI."),
              1u);
    const std::vector<CapturedLogEntry> entries = log.entries();
    bool found = false;
    for (const CapturedLogEntry& entry : entries)
        if (entry.message.find("Setting up material 'Broken'") != std::string::npos)
        {
            found = true;
            // The entry carries the renderer's ID, not the material's, so the message leads to the
            // object that is left out of GI. Line and type are compared exactly as well.
            EXPECT_EQ(entry.instanceId, mixed->GetInstanceID());
            EXPECT_EQ(entry.line, 223);
            EXPECT_EQ(entry.type, kLogTypeError);
        }
    EXPECT_TRUE(found);
}

TEST_F(MetaPass, ACaptureClearsDrawsTwiceReadsBackAndRestoresTheDevice)
{
    Mesh* mesh = MakeMesh(1);
    MeshRenderer* renderer = MakeRenderer("Floor", mesh, {MetaMaterial("Floor", 1)});
    ASSERT_NE(renderer, nullptr);
    struct Case
    {
        MetaPassMode mode;
        size_t objects;
        uint32_t flags;
    };
    // The cases without objects matter too: an empty list must still clear the target, read it
    // back and restore the device.
    const Case cases[] = {
        {MetaPassMode::kAlbedo, 0, 1},
        {MetaPassMode::kEmission, 0, 2},
        {MetaPassMode::kAlbedo, 1, 1},
        {MetaPassMode::kEmission, 1, 2},
    };
    for (const Case& c : cases)
    {
        const bool emission = c.mode == MetaPassMode::kEmission;
        dynamic_array<MetaPassObject> list(kMemTempAlloc);
        for (size_t i = 0; i < c.objects; ++i)
            list.push_back(Entry(renderer, Vector4f(1, 1, 0, 0)));
        meta.draws.clear();
        meta.clears.clear();
        // Gives the device a state that can be recognised afterwards. The view is moved by 7, and
        // sRGB write is set to the opposite of what the pass uses, on for emission and off for
        // albedo; otherwise a missing restore would go unnoticed.
        Matrix4x4f view;
        Matrix4x4fSetIdentity(view);
        view.m_Data[12] = 7.0f;
        meta.SetViewMatrix(view);
        meta.SetSRGBWrite(emission);
        meta.SetWireframe(false);
        Image image(4, 2, emission ? kTexFormatRGBAHalf : kTexFormatARGB32);
        ASSERT_TRUE(RenderMetaPassImage(c.mode, list, c.flags, image, emission ? 0 : 1));

        ASSERT_EQ(meta.clears.size(), 1u);
        EXPECT_EQ(meta.clears[0].flags, 7u);
        // Alpha starts at 1 for emission and at 0 for albedo, while the colour is black in both.
        EXPECT_EQ(meta.clears[0].color.a, emission ? 1.0f : 0.0f);
        EXPECT_EQ(meta.clears[0].color.r + meta.clears[0].color.g + meta.clears[0].color.b, 0.0f);
        EXPECT_EQ(meta.clears[0].depth, 1.0f);
        EXPECT_EQ(meta.clears[0].stencil, 0);
        // One filled and one wireframe draw an object, into the temporary target, sRGB for albedo.
        ASSERT_EQ(meta.draws.size(), 2 * c.objects);
        for (size_t i = 0; i < meta.draws.size(); ++i)
        {
            // All objects are drawn filled first and then all again as wireframe, so the second
            // half of the list has wireframe on. With one object, draw 0 is filled and draw 1 is
            // wireframe.
            EXPECT_EQ(meta.draws[i].wireframe, i >= c.objects);
            EXPECT_EQ(meta.draws[i].srgb, !emission);
            ASSERT_NE(meta.draws[i].target, nullptr);
            EXPECT_EQ(meta.draws[i].target->GetDataWidth(), 4);
            EXPECT_EQ(meta.draws[i].target->GetDataHeight(), 2);
        }
        // Restored: sRGB, wireframe, view; no target active; the temporary back in the pool.
        EXPECT_EQ(meta.GetSRGBWrite(), emission);
        EXPECT_FALSE(meta.GetWireframe());
        EXPECT_EQ(meta.GetViewMatrix().m_Data[12], 7.0f);
        EXPECT_EQ(GetActiveRenderTexture(), nullptr);
        // Zero textures in use shows that the temporary target was returned, not just deactivated.
        EXPECT_EQ(GetRenderBufferManager().GetInUseTextureCount(), 0u);
        // Albedo texels were rotated from A, R, G, B to R, G, B, A; emission kept as read.
        for (int i = 0; i < 8; ++i)
        {
            const int drawn = int(2 * c.objects);
            if (!emission)
            {
                const uint8_t* texel = image.data + 4 * i;
                // For texel 3 after two draws the device gives 3, 5, 6, 252 and the image must
                // hold 5, 6, 252, 3: each byte moves one place forward and the first goes to the
                // end.
                const uint8_t read[4] = {uint8_t(i), uint8_t(i + drawn), uint8_t(2 * i), uint8_t(255 - i)};
                EXPECT_EQ(texel[0], read[1]);
                EXPECT_EQ(texel[1], read[2]);
                EXPECT_EQ(texel[2], read[3]);
                EXPECT_EQ(texel[3], read[0]);
            }
            else
            {
                const auto* texel = reinterpret_cast<const uint16_t*>(image.data) + 4 * i;
                // The first half float is the number of draws at read-back, so this also shows
                // that both the filled and the wireframe draws came before it.
                EXPECT_EQ(HalfToFloat(texel[0]), float(drawn));
                EXPECT_EQ(HalfToFloat(texel[1]), float(i));
            }
        }
    }
}

TEST_F(MetaPass, AlbedoNeedsARealDeviceAndAFailedReadBackLeavesTheDestination)
{
    dynamic_array<MetaPassObject> none(kMemTempAlloc);
    uint8_t destination[16];
    // The fill value makes any write to the destination visible in the checks below.
    std::memset(destination, 0xAB, sizeof(destination));
    meta.renderer = GfxDeviceRenderer::Null;
    EXPECT_FALSE(RenderAlbedoImage(2, 2, none, destination, 0, 0, 1, 0, nullptr));
    EXPECT_EQ(log.Count("Error: Global Illumination requires a graphics device to render albedo."), 1u);
    // The refusal comes before any rendering: the device was not asked for a single read-back.
    EXPECT_EQ(meta.readbacks, 0);
    // Emission has no device test.
    uint16_t emission[16];
    std::memset(emission, 0xAB, sizeof(emission));
    EXPECT_TRUE(RenderEmissionImage(2, 2, none, emission, 0, 0, 2, 0, nullptr));
    EXPECT_EQ(meta.readbacks, 1);

    meta.renderer = GfxDeviceRenderer::OpenGLES3;
    meta.failReadback = true;
    // The emission call above succeeded and overwrote the buffer, so it is filled again before the
    // failing call.
    std::memset(emission, 0xAB, sizeof(emission));
    EXPECT_FALSE(RenderAlbedoImage(2, 2, none, destination, 0, 0, 1, 0, nullptr));
    EXPECT_FALSE(RenderEmissionImage(2, 2, none, emission, 0, 0, 2, 0, nullptr));
    for (uint8_t byte : destination)
        EXPECT_EQ(byte, 0xAB);
    // Two bytes of 0xAB make each untouched 16-bit element 0xABAB.
    for (uint16_t half : emission)
        EXPECT_EQ(half, 0xABAB);
    // Still the one message from the null device. A failed read-back on a real device is not
    // reported as a missing one.
    EXPECT_EQ(log.Count("Error: Global Illumination requires a graphics device to render albedo."), 1u);
    EXPECT_EQ(GetRenderBufferManager().GetInUseTextureCount(), 0u);
    // Bad sizes and no destination: refused before anything is drawn.
    const int before = meta.readbacks;
    EXPECT_FALSE(RenderAlbedoImage(0, 2, none, destination, 0, 0, 1, 0, nullptr));
    // One above the limit, the smallest size that is too large. The other calls cover a zero
    // width, a null destination and a negative width.
    EXPECT_FALSE(RenderAlbedoImage(2, kMetaPassMaxSize + 1, none, destination, 0, 0, 1, 0, nullptr));
    EXPECT_FALSE(RenderAlbedoImage(2, 2, none, nullptr, 0, 0, 1, 0, nullptr));
    EXPECT_FALSE(RenderEmissionImage(-1, 2, none, emission, 0, 0, 2, 0, nullptr));
    EXPECT_EQ(meta.readbacks, before);
}

TEST_F(MetaPass, TheEntryPointsFinishOrCopyTheReadBackImage)
{
    meta.renderer = GfxDeviceRenderer::OpenGLES3;
    dynamic_array<MetaPassObject> none(kMemTempAlloc);
    constexpr int32_t kW = 4;
    constexpr int32_t kH = 4;
    // What the read-back gives for albedo (rotated to R, G, B, A) with no draws.
    std::vector<uint8_t> rgba(kW * kH * 4);
    // With no draws the device gives i, i, 2i, 255 - i, and the rotation turns that into i, 2i,
    // 255 - i, i. Texel 5 is read as 5, 5, 10, 250 and becomes 5, 10, 250, 5.
    for (int i = 0; i < kW * kH; ++i)
    {
        rgba[size_t(4 * i + 0)] = uint8_t(i);
        rgba[size_t(4 * i + 1)] = uint8_t(2 * i);
        rgba[size_t(4 * i + 2)] = uint8_t(255 - i);
        rgba[size_t(4 * i + 3)] = uint8_t(i);
    }
    // Copy (finish 0), whatever emission the flags also name: four bytes a texel.
    for (uint32_t flags : {1u, 3u, 5u})
    {
        std::vector<uint8_t> copy(kW * kH * 4, 0xAB);
        ASSERT_TRUE(RenderAlbedoImage(kW, kH, none, copy.data(), 1, 1, flags, 0, nullptr)) << flags;
        EXPECT_EQ(copy, rgba) << flags;
    }
    // Finish 1: one dilation and one halving of the same texels.
    std::vector<uint8_t> expected(2 * 2 * 4, 0);
    // The expected result comes from calling the finishing directly on the same texels. The test
    // thus checks that the entry point passes on the right image and arguments, not the filter
    // itself. Halving 4 x 4 leaves 2 x 2 texels of four bytes.
    ASSERT_TRUE(FinishAlbedoImage(rgba.data(), kW, kH, expected.data(), 1, 1, 1, nullptr));
    // Prefilled with a value other than the zeros in expected, so a texel the entry point failed
    // to write would show.
    std::vector<uint8_t> finished(2 * 2 * 4, 0xAB);
    ASSERT_TRUE(RenderAlbedoImage(kW, kH, none, finished.data(), 1, 1, 1, 1, nullptr));
    EXPECT_EQ(finished, expected);

    // Emission: half floats (draws, i, 0, 1) a texel.
    std::vector<uint16_t> halves(kW * kH * 4);
    // Same pattern as the device's for eight-byte texels at zero draws. No byte rotation applies
    // to emission, so the order stays as read.
    for (int i = 0; i < kW * kH; ++i)
    {
        halves[size_t(4 * i + 0)] = FloatToHalf(0.0f);
        halves[size_t(4 * i + 1)] = FloatToHalf(float(i));
        halves[size_t(4 * i + 2)] = 0;
        halves[size_t(4 * i + 3)] = FloatToHalf(1.0f);
    }
    std::vector<uint16_t> emissionCopy(kW * kH * 4, 0xABAB);
    ASSERT_TRUE(RenderEmissionImage(kW, kH, none, emissionCopy.data(), 1, 1, 2, 0, nullptr));
    EXPECT_EQ(emissionCopy, halves);
    std::vector<uint16_t> emissionExpected(2 * 2 * 4, 0);
    // As for albedo, the reference is the finishing called directly, here with half floats and the
    // same one dilation and one halving.
    ASSERT_TRUE(FinishEmissionImage(halves.data(), kW, kH, emissionExpected.data(), 1, 1, 1, nullptr));
    std::vector<uint16_t> emissionFinished(2 * 2 * 4, 0xABAB);
    ASSERT_TRUE(RenderEmissionImage(kW, kH, none, emissionFinished.data(), 1, 1, 2, 1, nullptr));
    EXPECT_EQ(emissionFinished, emissionExpected);
}

// Two loaded sample systems whose mapping names one mesh renderer each (with a meta material), on
// the recording device: the capture of their albedo and emission and the queues it works off.
class GISystemCapture : public MetaPass
{
protected:
    void SetUp() override
    {
        MetaPass::SetUp();
        // The system files are served from memory, so the handler must be mounted before they are
        // written and must stay until the manager is gone.
        ASSERT_TRUE(GetFileSystem().MountHandler(&m_Memory));
        settings = NewManagerObject<LightmapSettings>();
        ASSERT_NE(settings, nullptr);
        Mesh* mesh = MakeMesh(1);
        EnlightenSceneMapping part;
        for (int32_t i = 0; i < 2; ++i)
        {
            GIKit::SampleSystemOptions options;
            options.seed = 60u + uint32_t(i);
            // Different seeds and different hashes give two distinct systems whose files do not
            // overwrite each other.
            files[i] = GIKit::MakeSampleSystem(options);
            hashes[i] = MakeTestHash(uint8_t(71 + i));
            const std::pair<const char*, const GIKit::ByteVector*> kinds[] = {
                {"iws", &files[i].iws}, {"vis", &files[i].vis}, {"caw", &files[i].caw},
                {"rsc", &files[i].rsc}, {"rgb", &files[i].rgb}, {"ecm", &files[i].ecm}};
            // The store finds a file by folder, system hash and kind, so each of the six parts
            // goes under the path that the loading code will ask for.
            for (const auto& [kind, bytes] : kinds)
                ASSERT_TRUE(WriteMemoryFile(GIFilePath(kGITestFolder, hashes[i], kind), *bytes));
            renderers[i] = MakeRenderer(i == 0 ? "Floor" : "Panel", mesh, {MetaMaterial("Surface", 1)});
            ASSERT_NE(renderers[i], nullptr);

            EnlightenSystemInformation system;
            system.radiositySystemHash = hashes[i];
            // Copies the sample's GUID bit for bit into the mapping. The tests request a capture
            // by this GUID, and the mapping entry has to carry the same one to be matched to it.
            std::memcpy(system.inputSystemHash.u32, &files[i].systemGuid, sizeof(system.inputSystemHash.u32));
            // Index and size form a range in m_Renderers. System i owns exactly the renderer
            // appended at position i in this same pass of the loop, so the two push_back calls
            // must stay in step.
            system.rendererIndex = uint32_t(i);
            system.rendererSize = 1;
            part.m_Systems.push_back(system);
            EnlightenRendererInformation renderer;
            renderer.renderer = renderers[i]->GetInstanceID();
            renderer.systemId = i;
            // The offset differs by system, 0 for the first and 0.25 for the second, so a recorded
            // draw tells whose renderer it was.
            renderer.dynamicLightmapSTInSystem = Vector4f(0.5f, 0.5f, 0.25f * float(i), 0.0f);
            std::memcpy(renderer.instanceHash.u32, &files[i].materialGuids[0],
                        sizeof(renderer.instanceHash.u32));
            part.m_Renderers.push_back(renderer);
        }
        GetEnlightenSceneMapping(*settings)->AppendSceneMapping(1, part);
        // The settings with the complete mapping are registered before the manager is created and
        // loads its data.
        SetManagerInContext(kManagerLightmapSettings, settings);
        manager = std::make_unique<EnlightenRuntimeManager>(1);
        static_cast<IEnlighten&>(*manager).LoadGIData(1, false, kGITestFolder);
        ASSERT_EQ(manager->GetKitSystemCount(), 2u);
        // The programs are made at the first draw, on the null device they are written for.
        dynamic_array<MetaPassObject> warm(kMemTempAlloc);
        for (MeshRenderer* renderer : renderers)
            warm.push_back(Entry(renderer, Vector4f(1, 1, 0, 0)));
        DrawMetaPassObjects(kMetaPassAlbedo, warm, MetaPassMode::kAlbedo);
        ASSERT_EQ(meta.draws.size(), 2u);
        // The warm-up draws must not remain: the read-back pattern contains the number of recorded
        // draws, and ExpectedTexels counts from zero.
        meta.draws.clear();
        meta.renderer = GfxDeviceRenderer::OpenGLES3;
    }
    void TearDown() override
    {
        // The manager goes first, while the settings, the mounted files and the recording device
        // it may still use are all there.
        manager.reset();
        SetManagerInContext(kManagerLightmapSettings, nullptr);
        GetFileSystem().UnmountHandler(&m_Memory);
        MetaPass::TearDown();
    }
    const EnlightenSceneMapping& Mapping() const { return *GetEnlightenSceneMapping(*settings); }
    RadiosityData* Data(int32_t i) const { return manager->GetDataStore().FindSystemData(hashes[i]); }
    // GUIDs made up from a counter, for systems the data store does not hold. Different n give
    // different IDs, so they do not merge in the sorted queue.
    GIKit::GeoGuid Fake(uint32_t n) const { return GIKit::GeoGuid{0xF00Du, n, 0u, 0u}; }

    // What the system's capture gives, worked out from the recording device's read-back pattern
    // (albedo rotated to R, G, B, A) through the same finishing at twice the output size.
    void ExpectedTexels(int32_t i, std::vector<uint8_t>& albedo, std::vector<uint16_t>& emission)
    {
        int32_t w = 0;
        int32_t h = 0;
        ASSERT_TRUE(Data(i)->GetOutputTextureSize(w, h));
        const int32_t fw = 2 * w;
        const int32_t fh = 2 * h;
        const GIImage32* ids = Data(i)->image;
        // The ID map is used only when its size equals that of the capture; otherwise the
        // finishing runs without one. Passing a map of another size would read the wrong texels or
        // run past its end.
        const uint32_t* idMap =
            ids != nullptr && ids->width == fw && ids->height == fh ? ids->texels : nullptr;
        // Each object draws twice (filled, wireframe) a pass; the pattern counts the draws before
        // the read-back: the albedo pass's, then for emission those of both passes.
        const int drawn = 2;
        const int drawnForEmission = 4;
        std::vector<uint8_t> read(size_t(fw) * size_t(fh) * 4);
        std::vector<uint16_t> halves(size_t(fw) * size_t(fh) * 4);
        for (int t = 0; t < fw * fh; ++t)
        {
            // The device's raw bytes before rotation; the four assignments below put them in R, G,
            // B, A order as the capture does.
            const uint8_t argb[4] = {uint8_t(t), uint8_t(t + drawn), uint8_t(2 * t), uint8_t(255 - t)};
            read[size_t(4 * t + 0)] = argb[1];
            read[size_t(4 * t + 1)] = argb[2];
            read[size_t(4 * t + 2)] = argb[3];
            read[size_t(4 * t + 3)] = argb[0];
            // Four draws, not two: the recording is not cleared between the passes, so the
            // emission read-back also counts the two albedo draws.
            halves[size_t(4 * t + 0)] = FloatToHalf(float(drawnForEmission));
            halves[size_t(4 * t + 1)] = FloatToHalf(float(t));
            halves[size_t(4 * t + 2)] = 0;
            halves[size_t(4 * t + 3)] = FloatToHalf(1.0f);
        }
        albedo.assign(size_t(w) * size_t(h) * 4, 0);
        emission.assign(size_t(w) * size_t(h) * 4, 0);
        // One halving brings the image from the doubled capture size back to w x h, the size of
        // the system's own buffers.
        ASSERT_TRUE(FinishAlbedoImage(read.data(), fw, fh, albedo.data(), 1, 1, 1, idMap));
        ASSERT_TRUE(FinishEmissionImage(halves.data(), fw, fh, emission.data(), 1, 1, 1, idMap));
    }

    LightmapSettings* settings = nullptr;
    MeshRenderer* renderers[2] = {};
    GIKit::SampleSystemFiles files[2];
    Hash128 hashes[2];
    std::unique_ptr<EnlightenRuntimeManager> manager;

private:
    MemoryFileSystem m_Memory{"gitest:/"};
};

TEST_F(GISystemCapture, ASystemsRenderersAreCapturedAtTwiceItsSizeAndFinishedIntoItsBuffers)
{
    for (bool renderEmission : {true, false})
    {
        SCOPED_TRACE(renderEmission);
        RadiosityData* rad = Data(0);
        ASSERT_NE(rad, nullptr);
        int32_t w = 0;
        int32_t h = 0;
        ASSERT_TRUE(rad->GetOutputTextureSize(w, h));
        // Leftovers of an earlier capture must not survive one without emission.
        ASSERT_NE(rad->GetEmissiveTextureData(), nullptr);
        // Four half floats make 8 bytes a texel. The fill is nonzero, so the second round, which
        // has no emission pass, passes only if the capture itself clears the buffer.
        std::memset(rad->GetEmissiveTextureData(), 0x3C, size_t(w) * size_t(h) * 8);
        meta.draws.clear();
        const uint32_t captures = manager->GetCaptureCount();
        ASSERT_TRUE(manager->RenderSystemMaterialInputs(files[0].systemGuid, Mapping(), renderEmission));
        EXPECT_EQ(manager->GetCaptureCount(), captures + 1);

        // Only the system's own renderer, placed by its scale-offset, twice a pass.
        const size_t passes = renderEmission ? 2 : 1;
        // One renderer drawn filled and as wireframe gives 2 draws a pass: 4 with emission and 2
        // without. The second system's renderer would add to this.
        ASSERT_EQ(meta.draws.size(), 2 * passes);
        for (const MetaDraw& draw : meta.draws)
        {
            // Offset 0 marks the first system's renderer; the second would show 0.25 here.
            EXPECT_TRUE(Same(draw.lightmapST, Vector4f(0.5f, 0.5f, 0.0f, 0.0f)));
            ASSERT_NE(draw.target, nullptr);
            EXPECT_EQ(draw.target->GetDataWidth(), 2 * w);
            EXPECT_EQ(draw.target->GetDataHeight(), 2 * h);
        }
        std::vector<uint8_t> albedo;
        std::vector<uint16_t> emission;
        ExpectedTexels(0, albedo, emission);
        // A byte-for-byte match covers the whole path: draw count, rotation, finishing with the ID
        // map, and the copy into the system's buffer.
        EXPECT_EQ(std::memcmp(rad->GetAlbedoTextureData(), albedo.data(), albedo.size()), 0);
        const auto* emissive = reinterpret_cast<const uint16_t*>(rad->GetEmissiveTextureData());
        if (renderEmission)
            EXPECT_EQ(std::memcmp(emissive, emission.data(), emission.size() * 2), 0);
        else
            for (size_t k = 0; k < size_t(w) * size_t(h) * 4; ++k)
                ASSERT_EQ(emissive[k], 0u) << k;
        // The kit's albedo buffer now carries the captured colour.
        const GIKit::AlbedoBuffer* buffer = rad->GetAlbedoBuffer();
        double sum = 0.0;
        // Three values are summed for each cluster. The check asks only for some colour, since the
        // exact values depend on how texels map to clusters in the sample.
        for (uint32_t k = 0; k < GIKit::GetAlbedoBufferClusterCount(buffer) * 3; ++k)
            sum += GIKit::GetAlbedoBufferValues(buffer)[k];
        EXPECT_GT(sum, 0.0);
    }
    // A system the data store does not hold is refused without drawing.
    meta.draws.clear();
    // The ID is unknown to the store, so the call fails before it touches the device.
    EXPECT_FALSE(manager->RenderSystemMaterialInputs(Fake(1), Mapping(), true));
    EXPECT_TRUE(meta.draws.empty());
}

TEST_F(GISystemCapture, PendingSystemsAreCapturedWithinTheBudgetAndFailuresLeaveTheQueue)
{
    dynamic_array<GIKit::GeoGuid>& pending = manager->GetPendingMaterialSystems();
    dynamic_array<GIKit::GeoGuid>& ready = manager->GetReadyMaterialSystems();
    ASSERT_EQ(pending.size(), 2u) << "systems joining the kit wait for their capture";
    ready.clear();
    // A budget of 0 still captures one system.
    const GIKit::GeoGuid first = pending[0];
    // False means that work is left. At least one system is taken whatever the budget, so the
    // queue cannot stand still with a budget that is too small.
    EXPECT_FALSE(manager->RenderPendingSystemInputs(0, Mapping()));
    ASSERT_EQ(pending.size(), 1u);
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_EQ(ready[0], first);
    // The rest, with a system whose capture fails: it leaves the pending queue but is not ready.
    InsertSortedSystemId(pending, Fake(2));
    // True means the queue is empty, not that every capture worked: the made-up system failed and
    // was dropped, and ready holds just the two real ones.
    EXPECT_TRUE(manager->RenderPendingSystemInputs(8, Mapping()));
    EXPECT_TRUE(pending.empty());
    EXPECT_EQ(ready.size(), 2u);
    EXPECT_EQ(std::find(ready.begin(), ready.end(), Fake(2)), ready.end());
    EXPECT_TRUE(manager->RenderPendingSystemInputs(8, Mapping())) << "an empty queue is done";

    // The null device refuses albedo: the capture fails and the system is dropped.
    meta.renderer = GfxDeviceRenderer::Null;
    // Queues both loaded systems again. Each is refused once by the null device, which accounts
    // for the two messages counted below.
    manager->RequestAllMaterialUpdates();
    ready.clear();
    EXPECT_TRUE(manager->RenderPendingSystemInputs(8, Mapping()));
    EXPECT_TRUE(ready.empty());
    EXPECT_EQ(log.Count("Error: Global Illumination requires a graphics device to render albedo."), 2u);
}

TEST_F(GISystemCapture, TheKitWaitsWhileTheCaptureMakesProgressAndEveryFifthFrameOtherwise)
{
    dynamic_array<GIKit::GeoGuid>& pending = manager->GetPendingMaterialSystems();
    // Shrinking: 2 systems and 20 unknown ids; 8 captures fit a frame on the stepping clock, so
    // the queue shrinks for two frames (no kit update) and empties in the third.
    for (uint32_t n = 0; n < 20; ++n)
        InsertSortedSystemId(pending, Fake(100 + n));
    std::vector<uint64_t> updates;
    for (int frame = 0; frame < 4; ++frame)
    {
        manager->Update();
        updates.push_back(manager->GetUpdateCount());
    }
    // The queue goes 22, 14, 6, 0 at 8 a frame. The first two frames leave work and hold the kit
    // back; the third empties the queue and updates, and the fourth finds nothing to do and
    // updates again.
    EXPECT_EQ(updates, (std::vector<uint64_t>{0, 0, 1, 2}));
    EXPECT_TRUE(pending.empty());
    // Only the two real systems count as captures. The 20 unknown IDs use up the frame's allowance
    // but do not raise this number.
    EXPECT_EQ(manager->GetCaptureCount(), 2u);

    // Growing: 10 new ids a frame, more than a frame captures: the kit updates every fifth frame,
    // counted from its last update.
    updates.clear();
    // Starts well above the IDs 100 to 119 used before, and each ID is new, so every insertion
    // makes the queue longer.
    uint32_t next = 1000;
    for (int frame = 0; frame < 10; ++frame)
    {
        for (int n = 0; n < 10; ++n)
            InsertSortedSystemId(pending, Fake(next++));
        // Updates are recorded per frame as a difference, since the counter carries on from the
        // first half. The queue gains 10 and loses 8 each frame, so it never shrinks, and the kit
        // gets its turn in frames 5 and 10.
        const uint64_t before = manager->GetUpdateCount();
        manager->Update();
        updates.push_back(manager->GetUpdateCount() - before);
    }
    EXPECT_EQ(updates, (std::vector<uint64_t>{0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
}

// Emission goes into half floats where the device renders them, else into 8-bit texels; a target
// whose surfaces cannot be made fails the capture before anything is drawn.
TEST_F(MetaPass, TheEmissionTargetFollowsTheDeviceAndAnUnmadeTargetFailsTheCapture)
{
    Mesh* mesh = MakeMesh(1);
    MeshRenderer* renderer = MakeRenderer("Panel", mesh, {MetaMaterial("Glow", 1)});
    ASSERT_NE(renderer, nullptr);
    dynamic_array<MetaPassObject> list(kMemTempAlloc);
    list.push_back(Entry(renderer, Vector4f(1, 1, 0, 0)));
    // A reference into the global capabilities table, so the changes below act on the code under
    // test. The saved value has to be written back before the test ends, or later tests would see
    // altered capabilities.
    uint32_t& halfCaps = GetGraphicsCaps().formatCaps[48];
    const uint32_t saved = halfCaps;
    struct Case
    {
        MetaPassMode mode;
        bool halfRenderable;
        int32_t colorFormat;
    };
    const Case cases[] = {
        {MetaPassMode::kEmission, true, 2},
        {MetaPassMode::kEmission, false, 0},
        {MetaPassMode::kAlbedo, true, 0},
        {MetaPassMode::kAlbedo, false, 0},
    };
    for (const Case& c : cases)
    {
        // Changes the render bit alone and keeps the format's other capabilities as they were.
        // Albedo must use format 0 either way.
        halfCaps = c.halfRenderable ? (saved | kFormatUsageRender) : (saved & ~uint32_t(kFormatUsageRender));
        meta.draws.clear();
        Image image(2, 2, c.mode == MetaPassMode::kEmission ? kTexFormatRGBAHalf : kTexFormatARGB32);
        ASSERT_TRUE(RenderMetaPassImage(c.mode, list, 2, image, 0));
        ASSERT_EQ(meta.draws.size(), 2u);
        ASSERT_NE(meta.draws[0].target, nullptr);
        EXPECT_EQ(meta.draws[0].target->GetDescriptor().colorFormat, c.colorFormat)
            << int(c.mode) << c.halfRenderable;
    }
    // A device that cannot read half floats back: the capture is made again into 8-bit texels.
    halfCaps = saved | kFormatUsageRender;
    // The device still claims to render half floats but refuses to read them back, so the first
    // attempt gets as far as the read-back before it fails.
    meta.failHalfReadback = true;
    meta.draws.clear();
    meta.clears.clear();
    {
        Image image(2, 2, kTexFormatRGBAHalf);
        ASSERT_TRUE(RenderMetaPassImage(MetaPassMode::kEmission, list, 2, image, 0));
        // Two draws in each of the two attempts. Draw 0 shows the half-float target of the first
        // and draw 2 the 8-bit target of the second, and the target is cleared once for each.
        ASSERT_EQ(meta.draws.size(), 4u);
        EXPECT_EQ(meta.clears.size(), 2u);
        EXPECT_EQ(meta.draws[0].target->GetDescriptor().colorFormat, 2);
        EXPECT_EQ(meta.draws[2].target->GetDescriptor().colorFormat, 0);
        // What the second capture read: (draws, texel, 0, 1) with its four draws.
        EXPECT_EQ(HalfToFloat(reinterpret_cast<const uint16_t*>(image.data)[0]), 4.0f);
        EXPECT_EQ(HalfToFloat(reinterpret_cast<const uint16_t*>(image.data)[3]), 1.0f);
    }
    meta.failHalfReadback = false;
    halfCaps = saved;
    // Empties the pool after the recorded targets have been looked at. A pooled texture that
    // already has its surfaces could otherwise be reused, and the failure set up next would not be
    // reached.
    GetRenderBufferManager().ReleaseEverything();

    meta.failSurfaces = true;
    meta.draws.clear();
    const int readbacks = meta.readbacks;
    Image image(2, 2, kTexFormatRGBAHalf);
    EXPECT_FALSE(RenderMetaPassImage(MetaPassMode::kEmission, list, 2, image, 0));
    EXPECT_TRUE(meta.draws.empty());
    // The capture stopped at the missing target: nothing was drawn, no read-back was tried, and no
    // temporary is left in use.
    EXPECT_EQ(meta.readbacks, readbacks);
    EXPECT_EQ(GetRenderBufferManager().GetInUseTextureCount(), 0u);
    meta.failSurfaces = false;
    // Clears the pool again, so that a target left without surfaces by the failed capture is not
    // handed to a later one.
    GetRenderBufferManager().ReleaseEverything();
}
} // namespace
