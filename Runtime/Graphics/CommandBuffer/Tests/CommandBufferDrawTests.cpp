// Replaying the draw kinds on a recording device with real shaders, materials and meshes: which
// passes draw, the matrix and keywords each draw sees, the invalid-pass and instancing errors, the
// renderer draws through an installed resolver, indirect draws by buffer handle, and records whose
// list indices point nowhere.
#include "Runtime/Graphics/CommandBuffer/CommandBufferExecution.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderNodes.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderServices/InstancingLayout.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshEditing.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Tests/LogCapture.h"

namespace
{
// One captured draw call. The meaning of a, b and c depends on what: a "mesh" draw holds index
// count, instance count and 0; a "procedural" draw holds topology, vertex count and instance
// count; both indirect kinds hold topology, the ID of the arguments buffer and the byte offset
// into it.
struct DrawSeen
{
    std::string what;
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
    Matrix4x4f world;
    uint32_t worldType = 0;
    ShaderKeywordSet keywords;
};

// Stands in for the graphics device and turns its draw entry points into entries of draws. The
// world matrix arrives in a separate call before the draw, so it is remembered here and copied
// into the next entry by Seen().
class DrawRecordingDevice : public GfxDeviceNull
{
public:
    void SetWorldMatrixAndType(const Matrix4x4f& matrix, uint32_t type) override
    {
        world = matrix;
        worldType = type;
        // The base class must get the matrix too: RecordRendererDraw and the renderer test read it
        // back through GetWorldMatrix(), not from the copy kept here.
        GfxDeviceNull::SetWorldMatrixAndType(matrix, type);
    }
    void DrawBuffers(GfxBuffer*, const VertexStreamSource*, int, const DrawBuffersRange* ranges,
                     int rangeCount, VertexDeclaration*) override
    {
        // The counts are taken from a single range. With another number of ranges both become -1,
        // which matches no expected count, so a draw that arrives split up fails the test instead
        // of passing on its first range.
        Seen("mesh", rangeCount == 1 ? int32_t(ranges[0].indexCount) : -1,
             rangeCount == 1 ? int32_t(ranges[0].instanceCount) : -1, 0);
    }
    void DrawBuffersIndirect(GfxBuffer*, const VertexStreamSource*, int, int topology, ComputeBufferID args,
                             uint32_t offset, VertexDeclaration*) override
    {
        Seen("mesh indirect", topology, args, int32_t(offset));
    }
    void DrawNullGeometry(int topology, int vertexCount, int instanceCount) override
    {
        Seen("procedural", topology, vertexCount, instanceCount);
    }
    void DrawNullGeometryIndirect(int topology, ComputeBufferID args, uint32_t offset) override
    {
        Seen("procedural indirect", topology, args, int32_t(offset));
    }
    void Seen(const char* what, int32_t a, int32_t b, int32_t c)
    {
        DrawSeen draw;
        draw.what = what;
        draw.a = a;
        draw.b = b;
        draw.c = c;
        draw.world = world;
        draw.worldType = worldType;
        // The set is copied by value at the moment of the draw. Execution puts the shared set back
        // after the command, so a stored pointer would show the restored keywords and not those
        // the draw ran with.
        if (keywords != nullptr)
            draw.keywords = *keywords;
        draws.push_back(draw);
    }
    Matrix4x4f world;
    uint32_t worldType = 0;
    // Not owned. SetUp points it at the fixture's keyword set, the same object the pass context
    // uses, so changes made during execution are visible here. While it is null, entries keep a
    // default set.
    const ShaderKeywordSet* keywords = nullptr;
    std::vector<DrawSeen> draws;
};

// A renderer whose node draws through the test's callback with the sub-mesh it is asked for.
std::vector<int32_t>* g_RendererSubMeshes = nullptr;
// World x of the last renderer draw; element 12 is where Translation() puts x.
float g_RendererDrawX = 0.0f;
// Draw callback that NodeRenderer stores in its node. It notes the sub-mesh it was finally given,
// after any clamping by the caller, and the matrix the device holds at that moment. The list is
// optional because it belongs to the running test and is null outside the renderer tests.
void RecordRendererDraw(GfxDevice& device, const RenderNode&, int32_t subMesh, uint32_t)
{
    if (g_RendererSubMeshes != nullptr)
        g_RendererSubMeshes->push_back(subMesh);
    g_RendererDrawX = device.GetWorldMatrix()[12];
}

// A minimal renderer for the resolver to return. The tests set its public fields, and
// AddAsRenderNode copies them into the node that execution then draws, so a change to a field
// takes effect on the next run without recording again.
class NodeRenderer : public BaseRenderer
{
public:
    NodeRenderer() : BaseRenderer(RendererType::kMeshRenderer) {}
    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeSetup& setup) override
    {
        ++added;
        // Returning -1 declines the node. The node is left untouched, with no draw callback set by
        // this renderer.
        if (refuse)
            return -1;
        // The caller chooses the slot: the node at setup.nodeIndex is filled in place, and the
        // same index is returned to report success.
        RenderNode& node = queue.GetNode(size_t(setup.nodeIndex));
        node.worldMatrix = world;
        node.transformType = 1;
        node.staticBatchFirstSubMesh = firstSubMesh;
        node.staticBatchSubMeshCount = subMeshCount;
        node.draw = &RecordRendererDraw;
        return setup.nodeIndex;
    }
    uint32_t GetLayer() const override { return 0; }
    int32_t GetMaterialCount() const override { return 0; }
    PPtr<Material> GetMaterial(int32_t) const override { return PPtr<Material>(); }

    Matrix4x4f world;
    uint16_t firstSubMesh = 0;
    uint16_t subMeshCount = 0;
    bool refuse = false;
    int added = 0;
};

// The resolver is installed as a plain function pointer and cannot carry state, so the object to
// recognise and the renderer to answer with live in globals. The tests use the mesh as the object;
// just its address matters, and it need not be a renderer.
Object* g_RendererObject = nullptr;
NodeRenderer* g_Renderer = nullptr;
BaseRenderer* ResolveTestRenderer(Object* object)
{
    // The null check comes first because g_RendererObject is itself null between tests; without it
    // a null object would match and return g_Renderer.
    return object != nullptr && object == g_RendererObject ? g_Renderer : nullptr;
}

// Identity with the offset in elements 12 to 14, so Translation(1, 2, 3) gives m[12] = 1 and m[14]
// = 3. The diagonal stays 1, which the tests rely on when they expect world type 0.
Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    Matrix4x4fSetIdentity(m);
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

// Shared set-up for the replay tests: a recording device, one command buffer, a mesh with two
// sub-meshes, and materials of one and three passes. A test records into buffer, calls Run() and
// inspects device.draws.
class CommandBufferDrawTest : public ShaderTest
{
protected:
    bool RegisterMoreClasses() override
    {
        return Material::RegisterMaterialClass("Core") && RegisterMeshClass("Core");
    }
    void SetUp() override
    {
        // The once-per-text messages are kept in a runtime static.
        InitializeRuntimeStatics();
        ShaderTest::SetUp();
        CreateShaderTagRegistry();
        SetGfxDevice(&device);
        buffer = RenderingCommandBuffer::Create(kMemRenderer);
        buffer->SetName("Draws");
        // The context and the device are given the same keyword set. Execution changes it through
        // the context, and the device copies it at each draw; with two sets the keyword checks
        // would see nothing of those changes.
        context.keywords = &keywords;
        context.properties = &properties;
        device.keywords = &keywords;
        mesh = static_cast<Mesh*>(ProduceObjectFromType(nullptr, Mesh::GetClassRuntimeType(), 0,
                                                        kMemBaseObject, kCreateObjectDefault));
        produced.push_back(mesh);
        // Two separate triangles. Sub-mesh 0 gets three indices and sub-mesh 1 gets six (the
        // second triangle in both windings), so the index count of a captured draw alone tells
        // which sub-mesh was drawn.
        const Vector3f positions[6] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0),
                                       Vector3f(5, 0, 0), Vector3f(6, 0, 0), Vector3f(5, 1, 0)};
        MeshSetVertices(*mesh, positions, 6);
        MeshSetSubMeshCount(*mesh, 2, false);
        const uint32_t first[3] = {0, 1, 2};
        const uint32_t second[6] = {3, 4, 5, 5, 4, 3};
        ASSERT_TRUE(MeshSetTriangles(*mesh, first, 3, 0, MeshTopology::kTriangles, 0, 0));
        ASSERT_TRUE(MeshSetTriangles(*mesh, second, 6, 1, MeshTopology::kTriangles, 0, 0));
        onePass = MakeMaterial("Tests/OnePass", 1);
        threePasses = MakeMaterial("Tests/ThreePasses", 3);
    }
    // Undoes SetUp. The resolver and the globals go first, since they may still point at locals of
    // the finished test. The base tear-down runs while the device is still installed, and the
    // runtime statics, which SetUp creates first, are released last.
    void TearDown() override
    {
        buffer->Release();
        SetCommandBufferRendererResolver(nullptr);
        g_RendererObject = nullptr;
        g_Renderer = nullptr;
        g_RendererSubMeshes = nullptr;
        CallRuntimeTypeCleanups();
        ShaderTest::TearDown();
        SetGfxDevice(nullptr);
        DestroyShaderTagRegistry();
        ReleaseRuntimeStatics();
    }
    // Builds a shader with one sub-shader of passCount identical passes and a material on it. The
    // parsed form is filled completely before AwakeFromLoad. The material takes the shader's name,
    // which the instancing message quotes.
    Material* MakeMaterial(const char* name, int passCount)
    {
        Shader* shader = MakeShader(name);
        SerializedShader& parsed = *shader->GetParsedForm();
        parsed.m_Name = name;
        SerializedSubShader subShader;
        for (int i = 0; i < passCount; ++i)
            subShader.m_Passes.push_back(MakeVertexFragmentPass());
        parsed.m_SubShaders.push_back(subShader);
        shader->AwakeFromLoad(kAwakeFromCode);
        Material* material = MaterialCreateWithShader(shader, kMaterialInternalHideFlags);
        // A value-returning function cannot use ASSERT_NE, so a failure is noted and null is
        // returned. That is why the tests begin by asserting that their material is not null.
        EXPECT_NE(material, nullptr);
        if (material == nullptr)
            return nullptr;
        material->SetName(name);
        produced.push_back(material);
        return material;
    }
    // Replays the buffer without clearing it or device.draws. Several tests use this to run one
    // recording again after changing a material or renderer; those that compare counts across runs
    // must clear the draws themselves.
    void Run()
    {
        ExecuteCommandBuffer(*buffer, context, false, nullptr, kCommandBufferDefaultQueue, nullptr);
    }
    size_t Count(const char* what) const
    {
        size_t n = 0;
        for (const DrawSeen& draw : device.draws)
            n += draw.what == what ? 1 : 0;
        return n;
    }

    DrawRecordingDevice device;
    RenderingCommandBuffer* buffer = nullptr;
    ShaderKeywordSet keywords;
    ShaderPropertySheet properties{kMemShader};
    CommandBufferPassContext context;
    Mesh* mesh = nullptr;
    Material* onePass = nullptr;
    Material* threePasses = nullptr;
};

// Pass -1 stands for every pass, so three passes give three draws. Indices from 0 to the pass
// count less one give one draw. Anything else, such as 3 of three passes or -2, draws nothing and
// logs one message.
TEST_F(CommandBufferDrawTest, DrawMeshRunsTheNamedPassesOrEveryPass)
{
    ASSERT_NE(onePass, nullptr);
    ASSERT_NE(threePasses, nullptr);
    struct Case
    {
        bool three;
        int pass;
        size_t draws;
        bool invalid;
    };
    const Case cases[] = {
        {true, -1, 3, false}, {true, 1, 1, false}, {true, 2, 1, false}, {false, -1, 1, false},
        {false, 0, 1, false}, {false, 5, 0, true}, {true, 3, 0, true},  {false, -2, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.three ? "three passes, pass " : "one pass, pass ") << c.pass);
        buffer->Clear();
        device.draws.clear();
        Material* material = c.three ? threePasses : onePass;
        // Recording succeeds for the invalid passes as well. The pass index is checked when the
        // buffer runs, which is where the message is expected.
        ASSERT_EQ(buffer->DrawMesh(mesh->GetInstanceID(), Translation(1, 2, 3), material->GetInstanceID(), 1,
                                   c.pass, nullptr),
                  CommandBufferRecordError::kNone);
        LogCapture capture;
        Run();
        EXPECT_EQ(device.draws.size(), c.draws);
        for (const DrawSeen& draw : device.draws)
        {
            EXPECT_EQ(draw.what, "mesh");
            EXPECT_EQ(draw.a, 6) << "sub-mesh 1 has six indices";
            EXPECT_EQ(draw.world[12], 1.0f);
            EXPECT_EQ(draw.world[14], 3.0f);
            EXPECT_EQ(draw.worldType, 0u) << "no scale";
        }
        const std::string message =
            "RenderingCommandBuffer: invalid pass index " + std::to_string(c.pass) + " in DrawMesh";
        EXPECT_EQ(capture.Count(message.c_str()), c.invalid ? 1u : 0u);
    }
}

// A grab pass draws nothing: it grabs (here for no camera: nothing) and binds no programs, so
// drawing the mesh after it would draw with whatever the device had bound. The passes around it
// draw; every pass counts one set-up.
TEST_F(CommandBufferDrawTest, AGrabPassIsSetUpButDrawsNothing)
{
    Shader* shader = MakeShader("Tests/GrabBetween");
    SerializedShader& parsed = *shader->GetParsedForm();
    parsed.m_Name = "Tests/GrabBetween";
    SerializedSubShader subShader;
    subShader.m_Passes.push_back(MakeVertexFragmentPass());
    SerializedPass grab;
    grab.m_Type = 2;
    grab.m_TextureName = "_BackgroundTexture";
    subShader.m_Passes.push_back(grab);
    subShader.m_Passes.push_back(MakeVertexFragmentPass());
    parsed.m_SubShaders.push_back(subShader);
    // A grab pass is supported where the device has a render target.
    const int savedTargets = GetGraphicsCaps().maxRenderTargets;
    // The capability is raised just for AwakeFromLoad, where the shader decides which passes to
    // keep, and put back at once. Were the grab pass dropped there, the later pass would move from
    // index 2 to 1 and the cases below would count wrongly.
    GetGraphicsCaps().maxRenderTargets = 1;
    shader->AwakeFromLoad(kAwakeFromCode);
    GetGraphicsCaps().maxRenderTargets = savedTargets;
    Material* material = MaterialCreateWithShader(shader, kMaterialInternalHideFlags);
    ASSERT_NE(material, nullptr);
    produced.push_back(material);
    // With pass -1 all three passes are set up but just the two around the grab draw. Pass 1 is
    // the grab alone: one set-up, no draw. Pass 2 is an ordinary pass after it: one of each.
    const struct
    {
        int pass;
        size_t draws;
        uint64_t setUps;
    } cases[] = {{-1, 2, 3}, {1, 0, 1}, {2, 1, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pass);
        buffer->Clear();
        device.draws.clear();
        ASSERT_EQ(buffer->DrawMesh(mesh->GetInstanceID(), Translation(0, 0, 0), material->GetInstanceID(), 0,
                                   c.pass, nullptr),
                  CommandBufferRecordError::kNone);
        // The device's count is cumulative, so each case compares the difference across its own
        // run.
        const uint64_t before = device.GetPassSetUpCount();
        LogCapture capture;
        Run();
        EXPECT_EQ(Count("mesh"), c.draws);
        EXPECT_EQ(device.GetPassSetUpCount() - before, c.setUps);
        EXPECT_EQ(capture.Count("invalid pass index"), 0u) << "the grab pass is kept";
    }
    ResetImmediateDrawPassRecord();
}

// During the draw the keyword set is the union of the caller's and the material's; afterwards it
// equals the caller's again, word for word.
TEST_F(CommandBufferDrawTest, TheMaterialsKeywordsHoldForTheCommandOnly)
{
    ASSERT_NE(onePass, nullptr);
    MaterialEnableKeyword(*onePass, "DRAW_TEST_ON");
    // The top bit of the last of the eight words serves as the caller's keyword, so a merge or
    // restore that stops short of the end of the set is noticed.
    keywords.words[7] = 0x80000000u;
    const ShaderKeywordSet before = keywords;
    ASSERT_EQ(buffer->DrawMesh(mesh->GetInstanceID(), Translation(0, 0, 0), onePass->GetInstanceID(), 0, -1,
                               nullptr),
              CommandBufferRecordError::kNone);
    Run();
    ASSERT_EQ(device.draws.size(), 1u);
    const ShaderKeywordSet& material = onePass->sharedData->keywords;
    // Guards the loop below: with an empty material set the union would equal the caller's set,
    // and the comparison would prove nothing.
    ASSERT_GT(CountKeywordBits(material), 0);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(device.draws[0].keywords.words[i], before.words[i] | material.words[i]) << "word " << i;
        EXPECT_EQ(keywords.words[i], before.words[i]) << "word " << i << " put back";
    }
}

// Runs each listed kind with pass 5 on a one-pass material. The lambdas capture nothing, so they
// convert to the plain function pointer in Case and bring the different recording calls to one
// signature.
TEST_F(CommandBufferDrawTest, EveryDrawKindNamesItselfInTheInvalidPassMessage)
{
    ASSERT_NE(onePass, nullptr);
    const int32_t material = onePass->GetInstanceID();
    const ShaderPropertySheet sheet(kMemShader);
    struct Case
    {
        const char* kind;
        void (*record)(RenderingCommandBuffer&, int32_t mesh, int32_t material, int pass);
    };
    const Case cases[] = {
        {"DrawMesh", [](RenderingCommandBuffer& b, int32_t m, int32_t mat, int pass)
         { b.DrawMesh(m, Translation(0, 0, 0), mat, 0, pass, nullptr); }},
        {"DrawProcedural", [](RenderingCommandBuffer& b, int32_t, int32_t mat, int pass)
         { b.DrawProcedural(Translation(0, 0, 0), mat, pass, 0, 3, 1, nullptr); }},
        {"DrawProceduralIndirect", [](RenderingCommandBuffer& b, int32_t, int32_t mat, int pass)
         { b.DrawProceduralIndirect(Translation(0, 0, 0), mat, pass, 0, 0, 0, nullptr); }},
        {"DrawMeshInstanced", [](RenderingCommandBuffer& b, int32_t m, int32_t mat, int pass)
         { b.DrawMeshInstanced(m, 0, mat, pass, nullptr); }},
        {"DrawMeshInstancedIndirect", [](RenderingCommandBuffer& b, int32_t m, int32_t mat, int pass)
         { b.DrawMeshInstancedIndirect(m, 0, mat, pass, 0, 0, nullptr); }},
    };
    // Lets the instanced kinds through to the pass check; without it they would be refused for
    // lacking instancing, as another test here shows.
    onePass->m_EnableInstancingVariants = true;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        buffer->Clear();
        device.draws.clear();
        c.record(*buffer, mesh->GetInstanceID(), material, 5);
        LogCapture capture;
        Run();
        const std::string message = std::string("RenderingCommandBuffer: invalid pass index 5 in ") + c.kind;
        // The message is due even where the record could not draw anyway: the indirect kinds carry
        // buffer handle 0 and DrawMeshInstanced has no sheet. The pass check must therefore not
        // depend on those lookups succeeding.
        EXPECT_EQ(capture.Count(message.c_str()), 1u);
        EXPECT_TRUE(device.draws.empty());
    }
}

TEST_F(CommandBufferDrawTest, ProceduralDrawsPassTheirCountsAndNeedMaterialData)
{
    ASSERT_NE(threePasses, nullptr);
    Matrix4x4f scaled = Translation(4, 0, 0);
    // A scale of 2 along x makes the device see world type 1, where a pure translation gives 0.
    // The matrix also carries x = 4.
    scaled[0] = 2.0f;
    buffer->DrawProcedural(scaled, threePasses->GetInstanceID(), 1, 2, 36, 4, nullptr);
    // Same draw with material ID 0. It must be skipped without stopping the run or disturbing the
    // first draw.
    buffer->DrawProcedural(scaled, 0, -1, 2, 36, 4, nullptr);
    Run();
    ASSERT_EQ(device.draws.size(), 1u) << "the draw without a material is skipped";
    EXPECT_EQ(device.draws[0].what, "procedural");
    EXPECT_EQ(device.draws[0].a, 2);
    EXPECT_EQ(device.draws[0].b, 36);
    EXPECT_EQ(device.draws[0].c, 4);
    EXPECT_EQ(device.draws[0].world[0], 2.0f);
    EXPECT_EQ(device.draws[0].worldType, 1u);
}

// The instancing switch is read when the buffer runs, not when it is recorded: the same two
// records fail first and are accepted after the material changes.
TEST_F(CommandBufferDrawTest, InstancedDrawsNeedAMaterialThatEnablesInstancing)
{
    ASSERT_NE(onePass, nullptr);
    buffer->DrawMeshInstanced(mesh->GetInstanceID(), 0, onePass->GetInstanceID(), -1, nullptr);
    // A second identical record, so that the count of one below shows the message is not repeated
    // per draw.
    buffer->DrawMeshInstanced(mesh->GetInstanceID(), 0, onePass->GetInstanceID(), -1, nullptr);
    const char* message =
        "CommandBuffer: material 'Tests/OnePass' cannot be used with DrawMeshInstanced because it doesn't "
        "enable instancing.";
    {
        LogCapture capture;
        Run();
        EXPECT_EQ(capture.Count(message), 1u) << "once per distinct text";
    }
    onePass->m_EnableInstancingVariants = true;
    {
        LogCapture capture;
        Run();
        EXPECT_EQ(capture.Count("CommandBuffer"), 0u);
    }
}

// An instanced draw packs the sheet's instance matrices by the layout of its pass's programs: one
// draw of all instances with the instancing keyword on; a sheet without matrices draws nothing.
TEST_F(CommandBufferDrawTest, InstancedDrawsDrawTheSheetsInstancesWithThePassLayout)
{
    ASSERT_NE(onePass, nullptr);
    onePass->m_EnableInstancingVariants = true;
    SetInstancingCapabilitiesForTests(kInstancingSupported, 16384);
    Shader* shader = MaterialGetShaderOrError(*onePass);
    ASSERT_NE(shader, nullptr);
    ShaderScript::Pass* pass = shader->GetCompiledForm()->subShaders[0]->passes[0];
    ShaderScript::Program* vertex = pass->programs.programs[kShaderStageVertex];
    ASSERT_NE(vertex, nullptr);
    ASSERT_GT(vertex->GetSubProgramCount(), 0u);
    // The layout goes into every vertex sub-program because the keywords of the draw decide which
    // variant is used. The member name matches the array set on the sheet, which is how the
    // matrices are found. The array has 64 elements of 64 bytes, one 4x4 float matrix each, so
    // three instances fit in one batch.
    for (size_t i = 0; i < vertex->GetSubProgramCount(); ++i)
    {
        ConstantBufferLayout cb;
        cb.nameId = FastPropertyNameFromString("DurezInstancing_M");
        cb.size = 8192;
        cb.kind = kConstantBufferInstancing;
        StructParameter rows;
        rows.nameId = FastPropertyNameFromString("M");
        rows.arraySize = 64;
        rows.stride = 64;
        StructMember matrix;
        matrix.nameId = FastPropertyNameFromString("durez_ObjectToWorldArray");
        matrix.rowCount = 4;
        matrix.columnCount = 4;
        rows.members.push_back(matrix);
        cb.structs.push_back(rows);
        vertex->GetSubProgram(i)->parameters.constantBuffers.push_back(cb);
    }
    ShaderPropertySheet instances(kMemShader);
    Matrix4x4f matrices[3] = {Translation(1, 0, 0), Translation(2, 0, 0), Translation(3, 0, 0)};
    instances.SetArray(FastPropertyNameFromString("durez_ObjectToWorldArray"), ShaderPropertyKind::Matrix,
                       matrices, 3);
    buffer->DrawMeshInstanced(mesh->GetInstanceID(), 1, onePass->GetInstanceID(), -1, &instances);
    buffer->DrawMeshInstanced(mesh->GetInstanceID(), 1, onePass->GetInstanceID(), -1, nullptr);
    Run();
    // Put back right after the run, ahead of the ASSERT below that may leave the test early.
    SetInstancingCapabilitiesForTests(0, 0);
    ASSERT_EQ(device.draws.size(), 1u) << "the empty sheet draws nothing";
    EXPECT_EQ(device.draws[0].a, 6) << "sub-mesh 1";
    EXPECT_EQ(device.draws[0].b, 3) << "every instance in one batch";
    // Bit 25 of word 0 is the instancing keyword and bit 26 the procedural one. A draw with packed
    // matrices must set the first and not the second; the indirect test checks bit 26.
    EXPECT_NE(device.draws[0].keywords.words[0] & (1u << 25), 0u);
    EXPECT_EQ(device.draws[0].keywords.words[0] & (1u << 26), 0u);
}

// A record whose sheet index names no sheet (recording always gives one) reads an empty sheet; one
// whose material or draw index names nothing draws nothing; neither is a fault.
TEST_F(CommandBufferDrawTest, RecordsNamingMissingEntriesDrawNothingAndAreNoFault)
{
    ASSERT_NE(onePass, nullptr);
    onePass->m_EnableInstancingVariants = true;
    // Fills entry 0 of the buffer's material, draw and sheet lists, so each raw record below fails
    // on the one index it gets wrong. This draw itself shows nothing, since it has no instance
    // matrices.
    buffer->DrawMeshInstanced(mesh->GetInstanceID(), 0, onePass->GetInstanceID(), 0, nullptr);
    // Material 0 and draw 0 exist; just sheet index 17 is out of range. In noDraw below it is the
    // draw index, 9.
    const RenderCommandDrawMeshInstanced noSheet{0, 0, 0, 17, 0};
    buffer->RecordRawRecord(int32_t(RenderCommandType::kDrawMeshInstanced), &noSheet, sizeof(noSheet));
    const RenderCommandDrawMeshInstanced noDraw{0, 0, 0, 0, 9};
    buffer->RecordRawRecord(int32_t(RenderCommandType::kDrawMeshInstanced), &noDraw, sizeof(noDraw));
    RenderCommandDrawMesh noMaterial{};
    Matrix4x4fSetIdentity(*reinterpret_cast<Matrix4x4f*>(noMaterial.matrix));
    noMaterial.materialIndex = 40;
    // Asks for every pass, so a material wrongly found for index 40 would show up as draws.
    noMaterial.shaderPass = -1;
    noMaterial.sheetIndex = 3;
    buffer->RecordRawRecord(int32_t(RenderCommandType::kDrawMesh), &noMaterial, sizeof(noMaterial));
    // The last field is the draw index: -7 covers a negative index, where the other records go
    // past the end.
    const RenderCommandDrawRenderer noRenderer{0, 0, -1, -7};
    buffer->RecordRawRecord(int32_t(RenderCommandType::kDrawRenderer), &noRenderer, sizeof(noRenderer));
    LogCapture capture;
    Run();
    EXPECT_TRUE(device.draws.empty());
    EXPECT_EQ(capture.Count("CommandBuffer"), 0u);
}

// A renderer draw goes from the recorded ID through the resolver to a node, whose callback reports
// the sub-mesh.
TEST_F(CommandBufferDrawTest, RendererDrawsUseTheirNodeAndClampTheSubMesh)
{
    ASSERT_NE(threePasses, nullptr);
    NodeRenderer renderer;
    renderer.world = Translation(7, 8, 9);
    std::vector<int32_t> subMeshes;
    g_RendererSubMeshes = &subMeshes;
    g_RendererObject = mesh;
    g_Renderer = &renderer;
    struct Case
    {
        uint16_t first;
        uint16_t count;
        int requested;
        int32_t drawn;
    };
    // Outside a static batch (count 0) the requested index stands; inside it is clamped to the
    // batch's last and offset by its first.
    const Case cases[] = {{0, 0, 2, 2}, {4, 3, 1, 5}, {4, 3, 9, 6}};
    for (bool installed : {false, true})
    {
        SetCommandBufferRendererResolver(installed ? &ResolveTestRenderer : nullptr);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message()
                         << installed << " " << c.first << " " << c.count << " " << c.requested);
            buffer->Clear();
            subMeshes.clear();
            renderer.firstSubMesh = c.first;
            renderer.subMeshCount = c.count;
            buffer->DrawRenderer(mesh->GetInstanceID(), threePasses->GetInstanceID(), c.requested, 2);
            Run();
            if (!installed)
            {
                EXPECT_TRUE(subMeshes.empty()) << "no resolver: no renderer";
                continue;
            }
            EXPECT_EQ(subMeshes, (std::vector<int32_t>{c.drawn}));
            EXPECT_EQ(g_RendererDrawX, 7.0f) << "drawn with the node's matrix";
            EXPECT_EQ(device.GetWorldMatrix()[12], 0.0f) << "restored after the buffer";
        }
    }
    // The buffer still holds the last case and the resolver is still installed from the loop's
    // second round, so refusal is the one thing that changed.
    renderer.refuse = true;
    subMeshes.clear();
    Run();
    EXPECT_TRUE(subMeshes.empty()) << "a renderer that declines its node draws nothing";
    renderer.refuse = false;
    buffer->Clear();
    buffer->DrawRenderer(mesh->GetInstanceID(), threePasses->GetInstanceID(), 0, -1);
    Run();
    EXPECT_EQ(subMeshes.size(), 3u) << "every pass";
}

// The renderer draw takes its pass through the same check as the other draws and is named in it;
// nothing of the renderer is drawn for a pass its material lacks.
TEST_F(CommandBufferDrawTest, DrawRendererNamesItselfInTheInvalidPassMessage)
{
    ASSERT_NE(threePasses, nullptr);
    NodeRenderer renderer;
    std::vector<int32_t> subMeshes;
    g_RendererSubMeshes = &subMeshes;
    g_RendererObject = mesh;
    g_Renderer = &renderer;
    SetCommandBufferRendererResolver(&ResolveTestRenderer);
    // Pass 3 is one past the last of three passes, the smallest index that is too large.
    buffer->DrawRenderer(mesh->GetInstanceID(), threePasses->GetInstanceID(), 0, 3);
    LogCapture capture;
    Run();
    EXPECT_EQ(capture.Count("RenderingCommandBuffer: invalid pass index 3 in DrawRenderer"), 1u);
    EXPECT_TRUE(subMeshes.empty());
}

// The record keeps just a 64-bit handle; execution looks up the live compute buffer with it and
// passes that buffer's ID, here 77, to the device.
TEST_F(CommandBufferDrawTest, IndirectDrawsFindTheirArgumentsBufferByHandle)
{
    ASSERT_NE(onePass, nullptr);
    onePass->m_EnableInstancingVariants = true;
    // A live buffer whose device buffer stands in as the handle scripts pass.
    ComputeBuffer arguments;
    ComputeBufferInit(arguments, 5, 4, 0x100);
    // The real device buffer is set aside and must be restored before ComputeBufferDestroy, which
    // would otherwise be handed the address of a local int.
    GfxBuffer* const made = arguments.gpuBuffer;
    int standIn = 0;
    arguments.gpuBuffer = reinterpret_cast<GfxBuffer*>(&standIn);
    arguments.bufferID = 77;
    const uint64_t handle = uint64_t(reinterpret_cast<uintptr_t>(arguments.gpuBuffer));
    buffer->DrawProceduralIndirect(Translation(0, 0, 0), onePass->GetInstanceID(), 0, 3, handle, 8, nullptr);
    buffer->DrawMeshInstancedIndirect(mesh->GetInstanceID(), 1, onePass->GetInstanceID(), 0, handle, 4,
                                      nullptr);
    // An address 64 bytes further on belongs to no live buffer, so the lookup must match the
    // handle exactly and this record draws nothing.
    buffer->DrawProceduralIndirect(Translation(0, 0, 0), onePass->GetInstanceID(), 0, 3, handle + 64, 8,
                                   nullptr);
    Run();
    ASSERT_EQ(device.draws.size(), 2u) << "an unknown handle draws nothing";
    EXPECT_EQ(device.draws[0].what, "procedural indirect");
    EXPECT_EQ(device.draws[0].a, 3);
    EXPECT_EQ(device.draws[0].b, 77);
    EXPECT_EQ(device.draws[0].c, 8);
    EXPECT_EQ(device.draws[1].what, "mesh indirect");
    EXPECT_EQ(device.draws[1].b, 77);
    EXPECT_EQ(device.draws[1].c, 4);
    EXPECT_NE(device.draws[1].keywords.words[0] & (1u << 26), 0u) << "procedural instancing keyword";
    // The keyword was on for the draw, yet the shared set is clean once the buffer has run.
    EXPECT_EQ(keywords.words[0] & (1u << 26), 0u);
    EXPECT_EQ(FindComputeBufferByHandle(0), nullptr);
    arguments.gpuBuffer = made;
    ComputeBufferDestroy(arguments);
    EXPECT_EQ(FindComputeBufferByHandle(handle), nullptr);
}
} // namespace
