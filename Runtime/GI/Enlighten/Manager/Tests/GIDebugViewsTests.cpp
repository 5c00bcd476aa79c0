// The GI debug views on a recording device: the view's size and frame, the passes' material values
// by texture kind, colour space and device, the UV-layout overlay's scale-offsets and submeshes,
// the wire box's twelve edges, the saved and restored device state, and the debug materials' lookup
// (made once by name with hide flags 61, retried while their shader is missing).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Component/CameraRender.h"
#include "Runtime/Camera/Component/Tests/CameraRenderFixture.h"
#include "Runtime/GI/Enlighten/Manager/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/Manager/GIDebugViews.h"
#include "Runtime/GI/Enlighten/Manager/GISystemDebugCycler.h"
#include "Runtime/GI/Enlighten/Manager/MetaPass.h"
#include "Runtime/GI/Enlighten/Manager/RealtimeGIModule.h"
#include "Runtime/GI/Enlighten/Textures/GITextureType.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/EnlightenSceneMapping.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshEditing.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Renderers/MeshFilter.h"
#include "Runtime/Graphics/Renderers/MeshRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformAccess.h"
#include "Runtime/Utilities/EngineClock.h"

namespace
{
// Both the vertex and the fragment sub-program of the shaders built by MakeShader carry this one
// program type.
constexpr int32_t kTestProgramType = 5;

// The Same overloads compare component by component with no tolerance. They suit values that are
// stored and read back unchanged; the wire box test, whose corners are computed, uses its own
// tolerance instead.
bool Same(const Vector4f& a, const Vector4f& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
bool Same(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
bool Same(const RectInt& a, const RectInt& b)
{
    return a == b;
}

// What a debug material held when a draw was made (all -9 when it was not made).
struct MaterialValues
{
    // The value -9 is used because the tests expect no colour or float of -9, so a material that
    // was not made, or a property that ValuesOf did not read, cannot pass for a real result.
    ColorRGBAf color{-9, -9, -9, -9};
    float staticUV1 = -9.0f;
    ColorRGBAf decode{-9, -9, -9, -9};
    float convert = -9.0f;
    Texture* mainTex = nullptr;
};

// Reads the values from the material itself and does not make it: GetGIDebugMaterialIfMade gives
// null for a material that has not been made, and the defaults are then returned. This lets a test
// look at a draw without changing which materials exist.
MaterialValues ValuesOf(GIDebugMaterial which)
{
    MaterialValues values;
    Material* material = GetGIDebugMaterialIfMade(which);
    if (material == nullptr)
        return values;
    // Each material is asked just for the properties its pass is tested on: the colour for the two
    // coloured passes, the UV1 switch for the two that use texture coordinates, and the decode
    // values, conversion flag and texture for the texture pass. Fields that are skipped keep their
    // -9 or null.
    if (which != GIDebugMaterial::kTextureUV)
        values.color = MaterialGetColor(*material, FastPropertyNameFromString("_Color"));
    if (which != GIDebugMaterial::kUnlitColor)
        values.staticUV1 = MaterialGetFloat(*material, FastPropertyNameFromString("_StaticUV1"));
    if (which == GIDebugMaterial::kTextureUV)
    {
        values.decode = MaterialGetColor(*material, FastPropertyNameFromString("_Decode_HDR"));
        values.convert = MaterialGetFloat(*material, FastPropertyNameFromString("_ConvertToLinearSpace"));
        values.mainTex = MaterialGetTexture(*material, FastPropertyNameFromString("_MainTex"));
    }
    return values;
}

// One immediate batch or mesh draw.
struct DebugDraw
{
    // True for a batch opened by ImmediateBegin, false for a DrawBuffers call. The type, vertices
    // and texCoords are filled for immediate batches alone; for a mesh draw the type is just the
    // zero value.
    bool immediate;
    GfxPrimitiveType type;
    std::vector<Vector3f> vertices;
    // Runs parallel to vertices: entry i is the coordinate that was current when vertex i was
    // sent.
    std::vector<Vector3f> texCoords;
    RectInt viewport;
    Matrix4x4f world;
    Matrix4x4f projection;
    bool wireframe;
    // Where the draw's first range starts in the index buffer, in bytes. SubMeshOf turns it back
    // into a submesh number.
    uint32_t firstIndexByte;
    Vector4f lightmapST;
    Vector4f dynamicLightmapST;
    // All three materials are captured with every draw, whichever one the draw used, so a test
    // must pick the one that belongs to the pass it is checking.
    MaterialValues unlit;
    MaterialValues textureUV;
    MaterialValues uvLayout;
};

// Records draws instead of judging them: each batch or mesh draw becomes a DebugDraw holding the
// device state and material values of that moment. The copy matters because the view changes
// viewport, matrices and materials between draws and puts the device state back at the end, so
// nothing of it could be read afterwards.
class DebugViewDevice : public cameratests::CameraTestDevice
{
public:
    void ImmediateBegin(GfxPrimitiveType type, uint32_t) override
    {
        // The state is taken at Begin, so a matrix, viewport or material change made between Begin
        // and End does not show in the record. The vertices are added to this same entry as they
        // arrive.
        DebugDraw draw = Snapshot(true);
        draw.type = type;
        draws.push_back(draw);
        open = true;
    }
    // The coordinate stays current until the next call, so several vertices in a row can share it.
    // It is not reset between batches.
    void ImmediateTexCoordAll(float x, float y, float z) override { texCoord = Vector3f(x, y, z); }
    void ImmediateVertex(float x, float y, float z) override
    {
        // A vertex sent outside Begin and End is dropped. Without this check it would be added to
        // the previous entry, or read back() of an empty vector when nothing has been drawn.
        if (!open)
            return;
        draws.back().vertices.push_back(Vector3f(x, y, z));
        draws.back().texCoords.push_back(texCoord);
    }
    void ImmediateEnd() override { open = false; }
    void DrawBuffers(GfxBuffer*, const VertexStreamSource*, int, const DrawBuffersRange* ranges,
                     int rangeCount, VertexDeclaration*) override
    {
        // A call without ranges leaves no entry, which also protects the read of ranges[0] below.
        // A call with several ranges gives one entry that describes the first of them.
        if (rangeCount < 1)
            return;
        DebugDraw draw = Snapshot(false);
        draw.firstIndexByte = ranges[0].firstIndexByte;
        draws.push_back(draw);
    }
    DebugDraw Snapshot(bool immediate)
    {
        DebugDraw draw{};
        draw.immediate = immediate;
        draw.viewport = GetViewport();
        draw.world = GetWorldMatrix();
        draw.projection = GetProjectionMatrix();
        draw.wireframe = GetWireframe();
        // Both scale-offsets are read from the builtin parameters rather than from a material, as
        // that is where the pass setups put them.
        draw.lightmapST = GetBuiltinParamValues().vectors[kBuiltinVectorLightmapST];
        draw.dynamicLightmapST = GetBuiltinParamValues().vectors[kBuiltinVectorDynamicLightmapST];
        draw.unlit = ValuesOf(GIDebugMaterial::kUnlitColor);
        draw.textureUV = ValuesOf(GIDebugMaterial::kTextureUV);
        draw.uvLayout = ValuesOf(GIDebugMaterial::kUV1sAsPositions);
        return draw;
    }
    std::vector<DebugDraw> draws;
    Vector3f texCoord;
    bool open = false;
};

// Compares all sixteen elements exactly. A saved and restored matrix therefore has to be the same
// numbers, not a recomputed near match.
bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::equal(a.m_Data, a.m_Data + 16, b.m_Data);
}

// Elements 12, 13 and 14 hold the offset, which is the fourth column of a column-major matrix.
// Translation(3, 4, 5) is thus what a renderer moved to (3, 4, 5) without rotation or scale should
// have as its world matrix.
Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    Matrix4x4fSetIdentity(m);
    m.m_Data[12] = x;
    m.m_Data[13] = y;
    m.m_Data[14] = z;
    return m;
}

// Puts the recording device, a script mapper and player settings in place for each test, with no
// debug shader registered at first. A test chooses which shaders exist through Register or
// RegisterAll. Objects made by the shader, texture and mesh helpers are listed in objects for
// TearDown to delete.
class GIDebugView : public cameratests::CameraRenderFixture
{
protected:
    void SetUp() override
    {
        CameraRenderFixture::SetUp();
        SetGfxDevice(&debug);
        mapper = NewManagerObject<ScriptMapper>();
        ASSERT_NE(mapper, nullptr);
        SetManagerInContext(kManagerScriptMapper, mapper);
        player = NewManagerObject<PlayerSettings>();
        ASSERT_NE(player, nullptr);
        SetManagerInContext(kManagerPlayerSettings, player);
        // The format capabilities are global and one test overwrites this entry, so the old value
        // is kept here for TearDown to put back.
        savedRGB9e5Caps = GetGraphicsCaps().formatCaps[kGIGraphicsFormatRGB9e5];
        // This viewport is the screen size the view fits itself to, and the expected rectangles in
        // the tests are worked out from 1024 x 768.
        debug.SetViewport(RectInt{0, 0, 1024, 768});
    }
    void TearDown() override
    {
        // The debug materials are kept between calls and would outlive the test, and with them
        // their link to this test's shaders. They are deleted first, while the shaders still
        // exist, so that the next test starts with none made.
        for (GIDebugMaterial which :
             {GIDebugMaterial::kTextureUV, GIDebugMaterial::kUnlitColor, GIDebugMaterial::kUV1sAsPositions})
            if (Material* material = GetGIDebugMaterialIfMade(which))
                DeleteObjectInternal(material);
        // Deletes from the last created to the first, so an object made later goes before the ones
        // it may refer to. The index is tested and then lowered, which lets the loop end at zero
        // without an unsigned wrap and skip an empty list.
        for (size_t i = objects.size(); i-- > 0;)
            DeleteObjectInternal(objects[i]);
        objects.clear();
        GetGraphicsCaps().formatCaps[kGIGraphicsFormatRGB9e5] = savedRGB9e5Caps;
        SetManagerInContext(kManagerPlayerSettings, nullptr);
        SetManagerInContext(kManagerScriptMapper, nullptr);
        SetManagerInContext(kManagerLightmapSettings, nullptr);
        // The base fixture gets its own device back before its TearDown runs, since debug belongs
        // to this class and must not stay the current device once the fixture is gone.
        SetGfxDevice(&device);
        CameraRenderFixture::TearDown();
    }

    // Builds a small shader by hand: one texture property and one subshader with one pass that has
    // a vertex and a fragment program. Returns null if the object cannot be made or if no compiled
    // form comes out of it.
    Shader* MakeShader(const char* name)
    {
        auto* shader = static_cast<Shader*>(NewObjectOfType(Shader::GetClassRuntimeType()));
        if (shader == nullptr)
            return nullptr;
        // Listed before anything can fail, so the shader is deleted in TearDown even when this
        // function ends up returning null.
        objects.push_back(shader);
        shader->SetName(name);
        SerializedShader& parsed = *shader->GetParsedForm();
        parsed.m_Name = name;
        SerializedProperty mainTex;
        mainTex.m_Name = "_MainTex";
        mainTex.m_Description = "Texture";
        mainTex.m_Type = kSerializedPropertyTexture;
        parsed.m_PropInfo.m_Props.push_back(mainTex);
        SerializedSubShader sub;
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
        parsed.m_SubShaders.push_back(sub);
        // The parsed form has to be complete by this call. The compiled form checked on the next
        // line is made from what the fields hold here, and later changes to them are not part of
        // it.
        shader->AwakeFromLoad(kAwakeFromCode);
        return shader->GetCompiledForm() != nullptr ? shader : nullptr;
    }
    // Enters the shader in the script mapper under its name, which is what lets
    // FindShaderAndCreateMaterial find it. The test is free to call this late, to stand for a
    // shader that turns up after the first draw.
    Shader* Register(const char* name)
    {
        Shader* shader = MakeShader(name);
        if (shader == nullptr)
            return nullptr;
        NameToObjectMapInsert(mapper->GetShaders(), PPtr<Shader>(shader), core::string(name));
        NameToObjectMapRebuild(mapper->GetShaders());
        return shader;
    }
    // The assertions are fatal, but in a helper a fatal failure returns from the helper alone. The
    // calling test goes on, and its own checks will then fail too.
    void RegisterAll()
    {
        ASSERT_NE(Register(kGIDebugTextureUVShader), nullptr);
        ASSERT_NE(Register(kGIDebugUnlitColorShader), nullptr);
        ASSERT_NE(Register(kGIDebugUV1sAsPositionsShader), nullptr);
    }
    Texture2D* MakeTexture(int32_t width, int32_t height)
    {
        auto* texture = static_cast<Texture2D*>(NewObjectOfType(Texture2D::GetClassRuntimeType()));
        if (texture == nullptr)
            return nullptr;
        objects.push_back(texture);
        return texture->InitTexture(width, height, TextureFormat(4), 0, 1, 1) ? texture : nullptr;
    }
    // Gives every submesh the same triangle over the same three vertices, but with three indices
    // of its own. The submeshes look alike and still start at different bytes of the index buffer,
    // which is the one thing SubMeshOf tells them apart by.
    Mesh* MakeMesh(uint32_t subMeshes)
    {
        auto* mesh = static_cast<Mesh*>(NewObjectOfType(Mesh::GetClassRuntimeType()));
        objects.push_back(mesh);
        const Vector3f corners[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
        MeshSetVertices(*mesh, corners, 3);
        MeshSetSubMeshCount(*mesh, subMeshes, false);
        const uint32_t indices[3] = {0, 1, 2};
        for (uint32_t i = 0; i < subMeshes; ++i)
            EXPECT_TRUE(MeshSetTriangles(*mesh, indices, 3, i, MeshTopology::kTriangles, 0, 0));
        return mesh;
    }
    // Finds the submesh whose index data starts at the given byte. The answer -1 means that no
    // submesh starts there, and as no test expects -1 it shows up as a failure.
    static int32_t SubMeshOf(const Mesh& mesh, uint32_t firstIndexByte)
    {
        const auto& subMeshes = mesh.GetSharedData().subMeshes;
        for (size_t i = 0; i < subMeshes.size(); ++i)
            if (subMeshes[i].firstByte == firstIndexByte)
                return int32_t(i);
        return -1;
    }
    MeshRenderer* MakeRenderer(Mesh* mesh, int32_t slots, const Vector3f& position)
    {
        GameObject* gameObject = NewGameObject("Wall");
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
        // Sets the number of material slots and assigns no materials. The UV overlay draws once
        // per slot with its own debug material, so the count is all it needs, and it may differ
        // from the mesh's submesh count.
        renderer->SetMaterialCount(slots);
        TransformSetPosition(
            TransformGetTransformAccess(*static_cast<Transform*>(GameObjectGetTransform(*gameObject))),
            position);
        return renderer;
    }
    // The pointers refer to entries of debug.draws, so they hold only until the next recorded draw
    // or a clear. Read them before drawing again, or call this again afterwards.
    std::vector<const DebugDraw*> Immediate() const
    {
        std::vector<const DebugDraw*> out;
        for (const DebugDraw& draw : debug.draws)
            if (draw.immediate)
                out.push_back(&draw);
        return out;
    }
    std::vector<const DebugDraw*> MeshDraws() const
    {
        std::vector<const DebugDraw*> out;
        for (const DebugDraw& draw : debug.draws)
            if (!draw.immediate)
                out.push_back(&draw);
        return out;
    }
    // Checks a quad that fills its viewport: corners from (0, 0) to (1, 1), an orthographic
    // projection over the same range and an identity world matrix. With these, the viewport alone
    // decides where the quad lands. Each texture coordinate equals its corner, so the whole
    // texture is shown once.
    void ExpectUnitQuad(const DebugDraw& draw)
    {
        EXPECT_EQ(draw.type, GfxPrimitiveType::Quads);
        const Vector3f corners[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0),
                                     Vector3f(0, 1, 0)};
        ASSERT_EQ(draw.vertices.size(), 4u);
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ(draw.vertices[i], corners[i]) << i;
            EXPECT_EQ(draw.texCoords[i], corners[i]) << i;
        }
        Matrix4x4f ortho;
        Matrix4x4SetOrtho(ortho, 0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
        EXPECT_TRUE(SameMatrix(draw.projection, ortho));
        Matrix4x4f identity;
        Matrix4x4fSetIdentity(identity);
        EXPECT_TRUE(SameMatrix(draw.world, identity));
    }

    DebugViewDevice debug;
    ScriptMapper* mapper = nullptr;
    PlayerSettings* player = nullptr;
    uint32_t savedRGB9e5Caps = 0;
    std::vector<Object*> objects;
};

TEST(GIDebugViewLayout, TheViewFitsTheScreenAtItsScaleAndKeepsItsAspect)
{
    struct Case
    {
        int32_t w0, h0, screenW, screenH;
        float scale;
    };
    const Case cases[] = {
        {128, 64, 1024, 768, 0.5f}, // limited by the width
        {64, 128, 1024, 768, 1.0f}, // limited by the height
        {100, 100, 300, 200, 1.0f}, {256, 32, 750, 1334, 0.25f}, {128, 64, 1024, 768, 0.0f}, // native size
        {40, 30, 1024, 768, -1.0f},
    };
    for (const Case& c : cases)
    {
        const GIDebugViewLayout layout = ComputeGIDebugViewLayout(c.w0, c.h0, c.screenW, c.screenH, c.scale);
        int32_t w = c.w0;
        int32_t h = c.h0;
        if (c.scale > 0.0f)
        {
            // The expected size goes from width to height and back to width. For 64 x 128 at scale
            // 1 the aspect is 2, the width limit 1014 gives a height of 2028, the screen allows
            // 758, and so the result is 379 x 758. Taking the width from the final height keeps
            // the aspect after rounding down. The 10 pixels are the 5-pixel offset on both sides.
            const double aspect = double(c.h0) / double(c.w0);
            const int32_t w1 = int32_t(std::floor((c.screenW - 10 + 0.5) * c.scale));
            const int32_t h1 = int32_t(std::floor(aspect * w1));
            const int32_t h2 = int32_t(std::floor((c.screenH - 10 + 0.5) * c.scale));
            h = std::min(h1, h2);
            w = int32_t(std::floor(h / aspect));
        }
        EXPECT_TRUE(Same(layout.texture, RectInt{5, 5, w, h})) << c.w0 << "x" << c.h0 << " " << c.scale;
        // The frame starts one pixel before the texture and is two pixels larger each way, so it
        // shows as a one-pixel border.
        EXPECT_TRUE(Same(layout.frame, RectInt{4, 4, w + 2, h + 2})) << c.w0 << "x" << c.h0 << " " << c.scale;
    }
    // The worked case: 507 wide fits, 253 high, back to 506 wide; the frame is 508 x 255.
    const GIDebugViewLayout worked = ComputeGIDebugViewLayout(128, 64, 1024, 768, 0.5f);
    EXPECT_TRUE(Same(worked.texture, RectInt{5, 5, 506, 253}));
    EXPECT_TRUE(Same(worked.frame, RectInt{4, 4, 508, 255}));
}

TEST_F(GIDebugView, FindShaderAndCreateMaterialMakesAHiddenMaterialOfTheNamedShader)
{
    // An unknown name and a null name both have to give null rather than a material without a
    // shader.
    EXPECT_EQ(FindShaderAndCreateMaterial("Hidden/GIDebug/Nothing"), nullptr);
    EXPECT_EQ(FindShaderAndCreateMaterial(nullptr), nullptr);
    Shader* shader = Register(kGIDebugUnlitColorShader);
    ASSERT_NE(shader, nullptr);
    Material* material = FindShaderAndCreateMaterial(kGIDebugUnlitColorShader);
    ASSERT_NE(material, nullptr);
    // This material comes straight from the function and is not one of the kept debug materials,
    // so the test has to list it for deletion itself.
    objects.push_back(material);
    EXPECT_EQ(MaterialGetShaderOrError(*material), shader);
    EXPECT_EQ(material->GetHideFlags(), kGIDebugMaterialHideFlags);
}

TEST_F(GIDebugView, AFramedTextureAtHalfScaleWithItsRenderersLayoutAndTheStateRestored)
{
    RegisterAll();
    Texture2D* texture = MakeTexture(128, 64);
    ASSERT_NE(texture, nullptr);
    Mesh* mesh = MakeMesh(2);
    MeshRenderer* renderer = MakeRenderer(mesh, 2, Vector3f(3, 4, 5));
    ASSERT_NE(renderer, nullptr);
    // The viewport and the three matrices all differ from what the view sets for its own drawing.
    // A state that was left unrestored would therefore show in the checks at the end.
    const RectInt viewport{0, 0, 1024, 768};
    const Matrix4x4f world = Translation(7, 8, 9);
    const Matrix4x4f view = Translation(1, 2, 3);
    Matrix4x4f projection;
    Matrix4x4SetOrtho(projection, -2.0f, 2.0f, -3.0f, 3.0f, 0.5f, 40.0f);
    // The view matrix first: setting it resets the world matrix.
    debug.SetViewMatrix(view);
    debug.SetWorldMatrix(world);
    debug.SetProjectionMatrix(projection);

    DrawGITextureDebugView(texture, nullptr, renderer, GITextureIrradiance, 0.5f);

    const auto quads = Immediate();
    ASSERT_EQ(quads.size(), 2u);
    // The frame must be the first quad and the texture the second. The frame is a full quad of 508
    // x 255, not an outline, and the texture of 506 x 253 drawn over it leaves the border; the
    // other way round the frame would cover the texture.
    ExpectUnitQuad(*quads[0]);
    ExpectUnitQuad(*quads[1]);
    EXPECT_TRUE(Same(quads[0]->viewport, RectInt{4, 4, 508, 255}));
    EXPECT_TRUE(Same(quads[0]->unlit.color, kGIDebugFrameColor));
    EXPECT_TRUE(Same(quads[1]->viewport, RectInt{5, 5, 506, 253}));
    EXPECT_EQ(quads[1]->textureUV.mainTex, texture);
    EXPECT_FALSE(quads[0]->wireframe);
    EXPECT_FALSE(quads[1]->wireframe);
    // The overlay: each slot's submesh in wireframe, in the texture's rectangle, in the overlay
    // colour, at the renderer's place, on the realtime layout.
    const auto layout = MeshDraws();
    ASSERT_EQ(layout.size(), 2u);
    for (size_t i = 0; i < layout.size(); ++i)
    {
        EXPECT_TRUE(layout[i]->wireframe);
        EXPECT_EQ(SubMeshOf(*mesh, layout[i]->firstIndexByte), int32_t(i));
        EXPECT_TRUE(Same(layout[i]->viewport, RectInt{5, 5, 506, 253}));
        EXPECT_TRUE(Same(layout[i]->uvLayout.color, kGIDebugOverlayColor));
        EXPECT_EQ(layout[i]->uvLayout.staticUV1, 0.0f);
        // The overlay draws with the renderer's own matrix, while the two quads use identity. The
        // 508 x 255 frame and the quads are unaffected by where the object stands.
        EXPECT_TRUE(SameMatrix(layout[i]->world, Translation(3, 4, 5)));
    }
    EXPECT_TRUE(Same(debug.GetViewport(), viewport));
    EXPECT_TRUE(SameMatrix(debug.GetWorldMatrix(), world));
    EXPECT_TRUE(SameMatrix(debug.GetViewMatrix(), view));
    EXPECT_TRUE(SameMatrix(debug.GetProjectionMatrix(), projection));
    EXPECT_FALSE(debug.GetWireframe());
}

TEST_F(GIDebugView, ScaleZeroDrawsTheNativeSizeInTheNativeColourWithoutOverlay)
{
    RegisterAll();
    Texture2D* texture = MakeTexture(40, 24);
    ASSERT_NE(texture, nullptr);
    MeshRenderer* renderer = MakeRenderer(MakeMesh(1), 1, Vector3f(0, 0, 0));
    ASSERT_NE(renderer, nullptr);
    // At scale 0 the texture keeps its 40 x 24 pixels and the frame becomes 42 x 26. A valid
    // renderer is passed on purpose, so the missing mesh draws come from the scale and not from a
    // missing object.
    DrawGITextureDebugView(texture, nullptr, renderer, GITextureAlbedo, 0.0f);
    const auto quads = Immediate();
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_TRUE(Same(quads[0]->viewport, RectInt{4, 4, 42, 26}));
    EXPECT_TRUE(Same(quads[0]->unlit.color, kGIDebugNativeSizeFrameColor));
    EXPECT_TRUE(Same(quads[1]->viewport, RectInt{5, 5, 40, 24}));
    EXPECT_TRUE(MeshDraws().empty());
}

TEST_F(GIDebugView, WithoutATextureOrItsShadersNothingIsDrawnAndALaterCallMakesTheMaterials)
{
    const RectInt viewport{0, 0, 1024, 768};
    const Matrix4x4f world = Translation(7, 8, 9);
    debug.SetWorldMatrix(world);
    Texture2D* texture = MakeTexture(16, 16);
    ASSERT_NE(texture, nullptr);
    MeshRenderer* renderer = MakeRenderer(MakeMesh(1), 1, Vector3f(0, 0, 0));
    ASSERT_NE(renderer, nullptr);

    // No texture: nothing is drawn even with every shader present.
    RegisterAll();
    DrawGITextureDebugView(nullptr, nullptr, renderer, GITextureIrradiance, 1.0f);
    EXPECT_TRUE(debug.draws.empty());
    // With no texture the call has to end before any material is asked for, since the shaders are
    // registered and a lookup would have made one.
    EXPECT_EQ(GetGIDebugMaterialIfMade(GIDebugMaterial::kUnlitColor), nullptr);

    // A shader that is not there yet: its part is skipped, the others draw; registered later, the
    // next call makes its material.
    NameToObjectMapDestroy(mapper->GetShaders());
    // The map that was just destroyed held all three names. Registering one again leaves the
    // texture and overlay shaders unfindable, although the shader objects themselves still exist
    // until TearDown.
    ASSERT_NE(Register(kGIDebugUnlitColorShader), nullptr);
    DrawGITextureDebugView(texture, nullptr, renderer, GITextureIrradiance, 1.0f);
    const auto onlyFrame = Immediate();
    ASSERT_EQ(onlyFrame.size(), 1u);
    // For 16 x 16 at scale 1 the height limit decides: the texture would be 758 x 758, so the
    // frame is 760 x 760. The frame keeps this size even though the texture inside it is not
    // drawn.
    EXPECT_TRUE(Same(onlyFrame[0]->viewport, ComputeGIDebugViewLayout(16, 16, 1024, 768, 1.0f).frame));
    EXPECT_TRUE(MeshDraws().empty()); // the overlay needs both the frame and the texture
    EXPECT_EQ(GetGIDebugMaterialIfMade(GIDebugMaterial::kTextureUV), nullptr);
    EXPECT_TRUE(Same(debug.GetViewport(), viewport));
    EXPECT_TRUE(SameMatrix(debug.GetWorldMatrix(), world));

    ASSERT_NE(Register(kGIDebugTextureUVShader), nullptr);
    ASSERT_NE(Register(kGIDebugUV1sAsPositionsShader), nullptr);
    // Clearing makes the counts below those of the second call alone, and it ends the use of the
    // pointers in onlyFrame.
    debug.draws.clear();
    DrawGITextureDebugView(texture, nullptr, renderer, GITextureIrradiance, 1.0f);
    EXPECT_EQ(Immediate().size(), 2u);
    EXPECT_EQ(MeshDraws().size(), 1u);
    EXPECT_NE(GetGIDebugMaterialIfMade(GIDebugMaterial::kTextureUV), nullptr);
}

// Runs all fourteen kinds under both colour spaces and both device capabilities, 56 setups in all,
// on the same material. Values left over from the previous kind would be caught, because each
// setup is compared with its full set of expected values.
TEST_F(GIDebugView, TheTexturePassDecodesByKindColourSpaceAndDevice)
{
    RegisterAll();
    Texture2D* texture = MakeTexture(8, 8);
    ASSERT_NE(texture, nullptr);
    const Vector4f baked(2.0f, 2.2f, 0.25f, 0.5f);
    const Vector4f st(0.5f, 0.25f, 0.125f, 0.0625f);
    for (const int32_t colorSpace : {0, 1})
        for (const bool rgb9e5 : {false, true})
        {
            player->m_ActiveColorSpace = colorSpace;
            GetGraphicsCaps().formatCaps[kGIGraphicsFormatRGB9e5] = rgb9e5 ? 0xFFFFFFFFu : 0u;
            // Confirms that the changed capability entry is the one the GI code reads. Otherwise
            // both halves of the loop would test the same device.
            ASSERT_EQ(IsRGB9e5SupportedForGI(), rgb9e5);
            for (int32_t kind = 0; kind <= 13; ++kind)
            {
                int32_t pass = -7;
                SetupTextureUVPass(pass, texture, kind, st, baked);
                EXPECT_NE(pass, -1) << kind;
                const MaterialValues values = ValuesOf(GIDebugMaterial::kTextureUV);
                const bool hdr = kind == GITextureEmissiveFP16 || kind == GITextureIrradiance;
                // The usual decode is (-1, 1, 0, 0). Irradiance on a device without RGB9e5 changes
                // the first component to 5, and the baked kind takes the four numbers the caller
                // passes, here (2, 2.2, 0.25, 0.5). The other kinds must ignore the passed
                // numbers.
                ColorRGBAf decode(-1.0f, 1.0f, 0.0f, 0.0f);
                if (kind == GITextureIrradiance && !rgb9e5)
                    decode.r = 5.0f;
                if (kind == GITextureBaked)
                    decode = ColorRGBAf(baked.x, baked.y, baked.z, baked.w);
                EXPECT_TRUE(Same(values.decode, decode)) << kind << " " << rgb9e5;
                // The conversion flag needs two things at once: one of the two HDR kinds and
                // colour space 0. Irradiance gives 1 in colour space 0 and 0 in colour space 1,
                // and albedo gives 0 in both.
                EXPECT_EQ(values.convert, hdr && colorSpace == 0 ? 1.0f : 0.0f) << kind << " " << colorSpace;
                EXPECT_EQ(values.staticUV1, IsBakedGITextureType(kind) ? 1.0f : 0.0f) << kind;
                EXPECT_EQ(values.mainTex, texture);
                // The same scale-offset goes to the static and the dynamic lightmap parameter, so
                // it applies whichever of the two UV sets the pass reads.
                EXPECT_TRUE(Same(debug.GetBuiltinParamValues().vectors[kBuiltinVectorLightmapST], st));
                EXPECT_TRUE(Same(debug.GetBuiltinParamValues().vectors[kBuiltinVectorDynamicLightmapST], st));
            }
        }
    // The two kinds the views single out.
    int32_t pass = -1;
    SetupTextureUVPass(pass, texture, GITextureInputWorkspace, st, baked);
    EXPECT_EQ(ValuesOf(GIDebugMaterial::kTextureUV).staticUV1, 0.0f);
    EXPECT_TRUE(Same(ValuesOf(GIDebugMaterial::kTextureUV).decode, ColorRGBAf(-1.0f, 1.0f, 0.0f, 0.0f)));
    SetupTextureUVPass(pass, texture, GITextureBakedAlbedo, st, baked);
    EXPECT_EQ(ValuesOf(GIDebugMaterial::kTextureUV).staticUV1, 1.0f);
}

TEST_F(GIDebugView, ASetupWithoutItsShaderAnswersMinusOne)
{
    Texture2D* texture = MakeTexture(8, 8);
    ASSERT_NE(texture, nullptr);
    // The start value 3 is not -1, so the checks below pass only if each setup writes its answer
    // when the shader is missing.
    int32_t a = 3, b = 3, c = 3;
    SetupTextureUVPass(a, texture, GITextureAlbedo, Vector4f(1, 1, 0, 0), Vector4f(1, 1, 0, 0));
    SetupUnlitColorPass(b, kGIDebugFrameColor);
    SetupUV1sAsPositionsPass(c, kGIDebugOverlayColor, Vector4f(1, 1, 0, 0), 1);
    EXPECT_EQ(a, -1);
    EXPECT_EQ(b, -1);
    EXPECT_EQ(c, -1);
    RegisterAll();
    // The same setup that has just failed must now succeed, which shows that a failed lookup is
    // not remembered.
    SetupUnlitColorPass(b, kGIDebugNativeSizeFrameColor);
    EXPECT_NE(b, -1);
    EXPECT_TRUE(Same(ValuesOf(GIDebugMaterial::kUnlitColor).color, kGIDebugNativeSizeFrameColor));
    for (const int32_t realtime : {0, 1})
    {
        SetupUV1sAsPositionsPass(c, kGIDebugOverlayColor, Vector4f(0.5f, 0.5f, 0.25f, 0), realtime);
        EXPECT_NE(c, -1);
        // The last argument works against the material's switch: realtime 0 sets _StaticUV1 to 1,
        // and realtime 1 sets it to 0.
        EXPECT_EQ(ValuesOf(GIDebugMaterial::kUV1sAsPositions).staticUV1, realtime == 0 ? 1.0f : 0.0f);
        EXPECT_TRUE(Same(debug.GetBuiltinParamValues().vectors[kBuiltinVectorLightmapST],
                         Vector4f(0.5f, 0.5f, 0.25f, 0)));
    }
}

// Checks which scale-offset and which submeshes the overlay uses for each case. Slot i draws
// submesh i for an ordinary renderer. In a static batch it draws first + i, held at the batch's
// last submesh: with first 2, count 2 and three slots that gives 2, 3 and 3.
TEST_F(GIDebugView, TheLayoutTakesTheKindsScaleOffsetAndEachSlotsSubmesh)
{
    RegisterAll();
    Mesh* mesh = MakeMesh(5);
    const Vector4f bakedST(0.5f, 0.25f, 0.1f, 0.2f);
    const Vector4f systemST(0.25f, 0.125f, 0.5f, 0.75f);
    struct Case
    {
        int32_t kind;
        int32_t slots;
        uint16_t first;
        uint16_t count;
        bool mapped;
        Vector4f expectedST;
        std::vector<int32_t> subMeshes;
    };
    const Case cases[] = {
        {GITextureBaked, 2, 0, 0, false, bakedST, {0, 1}},
        {GITextureBakedAlbedo, 3, 2, 2, false, Vector4f(1, 1, 0, 0), {2, 3, 3}}, // a static batch
        {GITextureIrradiance, 2, 0, 0, true, systemST, {0, 1}},
        {GITextureAlbedo, 1, 0, 0, false, Vector4f(1, 1, 0, 0), {0}}, // not in the scene mapping
        {GITextureInputWorkspace, 2, 0, 1, false, Vector4f(1, 1, 0, 0), {0, 0}},
    };
    for (const Case& c : cases)
    {
        MeshRenderer* renderer = MakeRenderer(mesh, c.slots, Vector3f(1, 2, 3));
        ASSERT_NE(renderer, nullptr);
        renderer->SetStaticBatchInfo(c.first, c.count);
        // Set for all the cases, not just the baked one. A kind that expects (1, 1, 0, 0)
        // therefore proves that it does not fall back on the renderer's own lightmap scale-offset.
        renderer->m_RendererData.lightmapST = bakedST;
        LightmapSettings* settings = NewManagerObject<LightmapSettings>();
        ASSERT_NE(settings, nullptr);
        settings->Reset();
        objects.push_back(settings);
        // Each case gets fresh settings with an empty scene mapping, so the entry added for the
        // mapped case cannot reach the ones after it.
        SetManagerInContext(kManagerLightmapSettings, settings);
        if (c.mapped)
        {
            EnlightenSceneMapping& mapping = *GetEnlightenSceneMapping(*settings);
            EnlightenRendererInformation info;
            info.renderer = renderer->GetInstanceID();
            info.dynamicLightmapSTInSystem = systemST;
            mapping.m_Renderers.push_back(info);
            // The list has been changed directly, so the lookup from renderer to entry must be
            // rebuilt before the drawing code searches it.
            mapping.RebuildRendererLookup();
        }
        debug.draws.clear();
        DrawRendererUVLayout(c.kind, *renderer);
        const auto draws = MeshDraws();
        ASSERT_EQ(draws.size(), c.subMeshes.size()) << c.kind;
        for (size_t i = 0; i < draws.size(); ++i)
        {
            EXPECT_EQ(SubMeshOf(*mesh, draws[i]->firstIndexByte), c.subMeshes[i]) << c.kind << " " << i;
            EXPECT_TRUE(Same(draws[i]->lightmapST, c.expectedST)) << c.kind;
            EXPECT_TRUE(Same(draws[i]->dynamicLightmapST, c.expectedST)) << c.kind;
            EXPECT_EQ(draws[i]->uvLayout.staticUV1, IsBakedGITextureType(c.kind) ? 1.0f : 0.0f);
            EXPECT_TRUE(draws[i]->wireframe);
        }
        EXPECT_FALSE(debug.GetWireframe());
        // Takes the settings out of the context before the next case makes its own. The object
        // itself stays listed and is deleted in TearDown.
        SetManagerInContext(kManagerLightmapSettings, nullptr);
    }
}

TEST_F(GIDebugView, TheWireBoxDrawsTwelveEdgesOfTheGrownBoxInSixBatches)
{
    RegisterAll();
    const Matrix4x4f world = Translation(7, 8, 9);
    debug.SetWorldMatrix(world);
    const Vector3f center(1.0f, -2.0f, 3.0f);
    const Vector3f extents(2.0f, 0.5f, 4.0f);
    DrawWireBounds(center, extents);
    const auto batches = Immediate();
    ASSERT_EQ(batches.size(), 6u);
    // Each side moves out by a hundredth of its extent. Here x runs from -1.02 to 3.02, y from
    // -2.505 to -1.495 and z from -1.04 to 7.04.
    const float lo[3] = {center.x - extents.x - 0.01f * extents.x, center.y - extents.y - 0.01f * extents.y,
                         center.z - extents.z - 0.01f * extents.z};
    const float hi[3] = {center.x + extents.x + 0.01f * extents.x, center.y + extents.y + 0.01f * extents.y,
                         center.z + extents.z + 0.01f * extents.z};
    const auto near = [](float a, float b) { return std::fabs(a - b) < 1e-5f; };
    // Names a corner by three flags, one per axis, true for the high side. Comparing flags instead
    // of positions keeps the tolerance out of the edge set below.
    const auto corner = [&](const Vector3f& v)
    {
        const bool ok = (near(v.x, lo[0]) || near(v.x, hi[0])) && (near(v.y, lo[1]) || near(v.y, hi[1])) &&
                        (near(v.z, lo[2]) || near(v.z, hi[2]));
        return ok ? std::make_tuple(near(v.x, hi[0]), near(v.y, hi[1]), near(v.z, hi[2]))
                  : std::make_tuple(true, true, true);
    };
    // Holds each edge once, as a pair of corners in sorted order. An edge drawn from either end
    // gives the same entry, so a repeated edge would leave fewer than twelve.
    std::set<std::pair<std::tuple<bool, bool, bool>, std::tuple<bool, bool, bool>>> edges;
    Matrix4x4f identity;
    Matrix4x4fSetIdentity(identity);
    for (size_t b = 0; b < batches.size(); ++b)
    {
        const DebugDraw& batch = *batches[b];
        EXPECT_EQ(batch.type, GfxPrimitiveType::Lines);
        EXPECT_TRUE(SameMatrix(batch.world, identity));
        EXPECT_TRUE(Same(batch.unlit.color, kGIDebugOverlayColor));
        // The first two batches have eight vertices, four lines each, for the bottom and the top
        // face. The other four have two vertices, one upright line each, which makes 4 + 4 + 4 =
        // 12 edges.
        ASSERT_EQ(batch.vertices.size(), b < 2 ? 8u : 2u) << b;
        for (size_t v = 0; v + 1 < batch.vertices.size(); v += 2)
        {
            const Vector3f& p = batch.vertices[v];
            const Vector3f& q = batch.vertices[v + 1];
            if (b == 0)
                EXPECT_TRUE(near(p.y, lo[1]) && near(q.y, lo[1]));
            else if (b == 1)
                EXPECT_TRUE(near(p.y, hi[1]) && near(q.y, hi[1]));
            else
                EXPECT_TRUE(p.x == q.x && p.z == q.z && near(std::min(p.y, q.y), lo[1]) &&
                            near(std::max(p.y, q.y), hi[1]));
            auto a = corner(p);
            auto c = corner(q);
            // An edge joins corners differing on exactly one axis.
            const int differing = int(std::get<0>(a) != std::get<0>(c)) +
                                  int(std::get<1>(a) != std::get<1>(c)) +
                                  int(std::get<2>(a) != std::get<2>(c));
            EXPECT_EQ(differing, 1) << b << " " << v;
            edges.insert(std::minmax(a, c));
        }
    }
    EXPECT_EQ(edges.size(), 12u);
    EXPECT_TRUE(SameMatrix(debug.GetWorldMatrix(), world));
}

TEST_F(GIDebugView, TheWireBoxWithoutItsShaderDrawsNothingAndRestoresTheWorldMatrix)
{
    const Matrix4x4f world = Translation(7, 8, 9);
    debug.SetWorldMatrix(world);
    // The box changes the world matrix for its drawing, so the path without a material has to put
    // it back as well.
    DrawWireBounds(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    EXPECT_TRUE(debug.draws.empty());
    EXPECT_TRUE(SameMatrix(debug.GetWorldMatrix(), world));
}

TEST_F(GIDebugView, TheViewStateRoundTrips)
{
    DeviceViewState state;
    const RectInt viewport{3, 4, 50, 60};
    debug.SetViewport(viewport);
    // The three matrices move along different axes, so restoring one into the place of another
    // would be noticed.
    const Matrix4x4f world = Translation(1, 0, 0);
    const Matrix4x4f view = Translation(0, 2, 0);
    const Matrix4x4f projection = Translation(0, 0, 3);
    // The view matrix first: setting it resets the world matrix.
    debug.SetViewMatrix(view);
    debug.SetWorldMatrix(world);
    debug.SetProjectionMatrix(projection);
    SaveDeviceViewState(state);
    // Overwrites all four saved parts with other values. Without this the checks would pass even
    // if the restore did nothing.
    debug.SetViewport(RectInt{0, 0, 1, 1});
    const Matrix4x4f other = Translation(9, 9, 9);
    debug.SetViewMatrix(other);
    debug.SetWorldMatrix(other);
    debug.SetProjectionMatrix(other);
    RestoreDeviceViewState(state);
    EXPECT_TRUE(Same(debug.GetViewport(), viewport));
    EXPECT_TRUE(SameMatrix(debug.GetWorldMatrix(), world));
    EXPECT_TRUE(SameMatrix(debug.GetViewMatrix(), view));
    EXPECT_TRUE(SameMatrix(debug.GetProjectionMatrix(), projection));
}

// ---- The system debug cycler ----

Hash128 HashOf(uint8_t seed)
{
    Hash128 hash;
    for (int i = 0; i < 4; ++i)
        hash.u32[i] = uint32_t(seed) * 0x01010101u + uint32_t(i);
    return hash;
}

// Adds lightmap settings, a time manager on a controlled clock and a cycler of its own to the
// debug view fixture. The tests use this local cycler, except the first one, which goes through
// the global one and has to leave it as it found it.
class GICycler : public GIDebugView
{
protected:
    void SetUp() override
    {
        GIDebugView::SetUp();
        settings = NewManagerObject<LightmapSettings>();
        ASSERT_NE(settings, nullptr);
        settings->Reset();
        objects.push_back(settings);
        SetManagerInContext(kManagerLightmapSettings, settings);
        // Steps follow the seconds since start, on a clock that moves only when told to.
        clock.Install();
        time = NewManagerObject<TimeManager>();
        ASSERT_NE(time, nullptr);
        objects.push_back(time);
        SetManagerInContext(kManagerTimeManager, time);
        // Moves the time above zero before any test starts, which the interval test relies on and
        // asserts.
        clock.Advance(5.0);
    }
    void TearDown() override
    {
        // The manager and the clock are detached before the base TearDown deletes the time manager
        // along with the other listed objects.
        SetManagerInContext(kManagerTimeManager, nullptr);
        clock.Uninstall();
        GIDebugView::TearDown();
    }
    // count renderers, each lit by its own system (seeded 10 + i); live: whether each renderer
    // object exists.
    void MapRenderers(const std::vector<bool>& live)
    {
        EnlightenSceneMapping& mapping = *GetEnlightenSceneMapping(*settings);
        Mesh* mesh = MakeMesh(1);
        for (size_t i = 0; i < live.size(); ++i)
        {
            MeshRenderer* renderer = live[i] ? MakeRenderer(mesh, 1, Vector3f(float(i), 0, 0)) : nullptr;
            EnlightenRendererInformation info;
            // A renderer that does not exist is entered with id 0. It still takes a place in the
            // list, so the indices of the others do not shift.
            info.renderer = renderer != nullptr ? renderer->GetInstanceID() : 0;
            info.systemId = int32_t(i);
            mapping.m_Renderers.push_back(info);
            EnlightenSystemInformation system;
            system.inputSystemHash = HashOf(uint8_t(10 + i));
            // Each system covers exactly one entry of the renderer list, so index i leads to
            // system i and to the hash with seed 10 + i.
            system.rendererIndex = uint32_t(i);
            system.rendererSize = 1;
            mapping.m_Systems.push_back(system);
            // Kept in list order, so ids[i] is the target expected after a step to index i.
            ids.push_back(info.renderer);
        }
        mapping.RebuildRendererLookup();
    }
    LightmapSettings* settings = nullptr;
    std::vector<int32_t> ids;
    VirtualClock clock;
    TimeManager* time = nullptr;
    GISystemDebugCycler cycler;
};

TEST_F(GICycler, EngineSetUpCreatesTheCyclerAndCameraRendersReachIt)
{
    EXPECT_TRUE(GISystemDebugCyclerExists());
    GISystemDebugCycler* global = GetGISystemDebugCycler();
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global->GetTarget(), 0);
    EXPECT_EQ(global->GetTextureType(), int32_t(GITextureIrradiance));
    EXPECT_FALSE(global->GetSystemHash().IsValid());
    ASSERT_NE(GetCameraRenderedHook(), nullptr);
    // The hook runs the global cycler's update: with cycling on it steps to the first renderer.
    MapRenderers({true, true});
    global->SetInterval(1000.0f);
    // Starting at the last of two renderers, one step forward wraps round to 0. The index changes,
    // which shows that the hook really reached the global cycler.
    global->SetIndex(1);
    global->SetCycling(true);
    GetCameraRenderedHook()();
    EXPECT_EQ(global->GetIndex(), 0);
    EXPECT_EQ(global->GetTarget(), ids[0]);
    // The global cycler lives on after this test, so its cycling, interval, target, index and hash
    // are all put back.
    global->SetCycling(false);
    global->SetInterval(2.0f);
    global->SetTarget(0);
    global->SetIndex(0);
    global->SetSystemHash(Hash128());
    global->UpdateTexture(); // back to no texture for the next test
}

TEST_F(GICycler, StepsWrapRoundTheScenesRenderers)
{
    MapRenderers({true, true, true});
    struct Case
    {
        int32_t from;
        int32_t n;
        int32_t expected;
    };
    // The index wraps both ways and by more than one round: from 0, -1 gives 2; from 1, -5 gives
    // -4, which wraps to 2. A plain remainder would stay negative there. A step of 0 keeps the
    // index but still selects its renderer as the target.
    const Case cases[] = {{2, 1, 0}, {0, -1, 2}, {0, 4, 1}, {1, -5, 2}, {1, 0, 1}, {2, 3, 2}, {0, 2, 2}};
    for (const Case& c : cases)
    {
        cycler.SetIndex(c.from);
        cycler.Step(c.n);
        EXPECT_EQ(cycler.GetIndex(), c.expected) << c.from << " " << c.n;
        EXPECT_EQ(cycler.GetTarget(), ids[size_t(c.expected)]);
        EXPECT_EQ(cycler.GetSystemHash(), HashOf(uint8_t(10 + c.expected)));
    }
}

TEST_F(GICycler, AnEmptySceneOrAGoneRendererLeavesTheTarget)
{
    cycler.SetIndex(1);
    cycler.SetTarget(77);
    cycler.SetSystemHash(HashOf(3));
    // With no systems there is nothing to wrap by, so the index stays as well as the target and
    // the hash.
    cycler.Step(1); // no GI systems in the scene
    EXPECT_EQ(cycler.GetIndex(), 1);
    EXPECT_EQ(cycler.GetTarget(), 77);
    EXPECT_EQ(cycler.GetSystemHash(), HashOf(3));
    MapRenderers({true, false});
    cycler.SetIndex(0);
    cycler.Step(1); // the second renderer does not exist
    // The index does move on to the missing renderer, so the next step can get past it. The target
    // and the hash stay as a pair from before, rather than one of them changing alone.
    EXPECT_EQ(cycler.GetIndex(), 1);
    EXPECT_EQ(cycler.GetTarget(), 77);
    EXPECT_EQ(cycler.GetSystemHash(), HashOf(3));
}

TEST_F(GICycler, TwoRendersInAnIntervalStepOnceAndABlockedCyclerDoesNotStep)
{
    ASSERT_NE(EnlightenRuntimeManagerInstance(), nullptr);
    MapRenderers({true, true, true});
    cycler.SetInterval(1000.0f);
    cycler.Update();
    EXPECT_EQ(cycler.GetIndex(), 0) << "cycling is off";
    cycler.SetCycling(true);
    cycler.SetCyclingBlocked(true);
    cycler.Update();
    EXPECT_EQ(cycler.GetIndex(), 0) << "blocked";
    cycler.SetCyclingBlocked(false);
    const double now = time->GetRealtimeSinceStartup();
    ASSERT_GT(now, 0.0);
    // The first update steps and sets the next step time to now + 1000. The second comes at the
    // same clock time, before that moment, so two cameras rendering in one frame do not step
    // twice.
    cycler.Update();
    cycler.Update();
    EXPECT_EQ(cycler.GetIndex(), 1);
    EXPECT_EQ(cycler.GetTarget(), ids[1]);
    EXPECT_EQ(cycler.GetNextStepTime(), now + 1000.0);
    // Past the interval: the next render steps again.
    clock.Advance(1000.5);
    cycler.Update();
    EXPECT_EQ(cycler.GetIndex(), 2);
}

TEST_F(GICycler, DrawOutlinesAMeshRenderersBoundsThenShowsTheTexture)
{
    RegisterAll();
    Texture2D* texture = MakeTexture(32, 16);
    ASSERT_NE(texture, nullptr);
    MeshRenderer* renderer = MakeRenderer(MakeMesh(1), 1, Vector3f(2, 0, 0));
    ASSERT_NE(renderer, nullptr);
    // Either argument missing must stop the drawing altogether, wire box included.
    cycler.Draw(nullptr, renderer, GITextureIrradiance);
    cycler.Draw(texture, nullptr, GITextureIrradiance);
    EXPECT_TRUE(debug.draws.empty());
    cycler.Draw(texture, renderer, GITextureIrradiance);
    const auto batches = Immediate();
    // The box comes first and the view after it, so the frame is batch 6 and the texture batch 7.
    ASSERT_EQ(batches.size(), 8u); // six wire batches, the frame and the texture
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(batches[i]->type, GfxPrimitiveType::Lines);
    const AABB bounds = renderer->GetUpdatedWorldBounds();
    // The first vertex lies on the bottom face of the grown box, which is the centre less 1.01
    // times the extent.
    EXPECT_NEAR(batches[0]->vertices[0].y, bounds.m_Center.y - 1.01f * bounds.m_Extent.y, 1e-5f);
    // At scale 1 on the 1024 x 768 viewport.
    const GIDebugViewLayout layout = ComputeGIDebugViewLayout(32, 16, 1024, 768, 1.0f);
    // For 32 x 16 the width limit of 1014 gives a height of 507, so the texture is 1014 x 507 and
    // the frame 1016 x 509.
    EXPECT_TRUE(Same(batches[6]->viewport, layout.frame));
    EXPECT_TRUE(Same(batches[7]->viewport, layout.texture));
    EXPECT_EQ(MeshDraws().size(), 1u) << "the overlay";
    // Any other object: the view only.
    debug.draws.clear();
    // The texture serves here as an object that is not a mesh renderer: it has no bounds to
    // outline and no UV layout, which leaves the frame and the texture.
    cycler.Draw(texture, texture, GITextureIrradiance);
    EXPECT_EQ(Immediate().size(), 2u);
    EXPECT_TRUE(MeshDraws().empty());
}

TEST_F(GICycler, TheTextureIsBuiltForItsKeyAndAFailedBuildLeavesNone)
{
    EnlightenRuntimeManager* manager = EnlightenRuntimeManagerInstance();
    ASSERT_NE(manager, nullptr);
    MapRenderers({true});
    // A step of 0 selects the renderer at the current index, which gives the cycler the hash with
    // seed 10 that the keys below are made from.
    cycler.Step(0);
    ASSERT_EQ(cycler.GetTarget(), ids[0]);
    // Counted just before the build, so an equal count afterwards shows that the texture made for
    // the failed fill was deleted.
    const size_t live = GetLiveObjectCount();
    cycler.UpdateTexture();
    // The system is not loaded: no texture, and the failed fill's texture is gone.
    EXPECT_EQ(cycler.GetTexture(), nullptr);
    // The key is stored even though the build failed. It depends on both the system hash and the
    // texture kind, so changing the kind alone gives a new key.
    EXPECT_EQ(cycler.GetBuiltKey(), manager->MakeGITextureContentKey(HashOf(10), GITextureIrradiance));
    EXPECT_EQ(GetLiveObjectCount(), live);
    cycler.SetTextureType(GITextureAlbedo);
    cycler.UpdateTexture();
    EXPECT_EQ(cycler.GetBuiltKey(), manager->MakeGITextureContentKey(HashOf(10), GITextureAlbedo));
    EXPECT_NE(cycler.GetBuiltKey(), manager->MakeGITextureContentKey(HashOf(10), GITextureIrradiance));
    cycler.Update(); // nothing to draw without a texture
    EXPECT_TRUE(debug.draws.empty());
}
} // namespace
