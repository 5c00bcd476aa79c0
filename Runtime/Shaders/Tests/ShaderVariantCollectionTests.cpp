/*
 * Checks that warming up a shader variant collection issues one draw for each matching pass, and
 * that it leaves the device as it found it. A null device is extended to count program binds,
 * frames and projection changes, and its dynamic buffer keeps the vertices and draws it is given.
 * The fixture installs that device, builds shaders from light modes and LODs, and fills
 * collections with pass types; the tests then warm these directly or through the graphics settings
 * and compare the recorded counts. Since the device, the LOD limit and the registries are shared
 * state, the fixture resets them after each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Shaders/ConstantBufferPool.h"
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"
#include "Tests/LogCapture.h"

namespace
{
// A dynamic buffer that hands out chunks from its own memory and records what is drawn.
class RecordingDynamicVBO : public DynamicVBO
{
public:
    void NewFrame(uint32_t) override {}
    bool AcquireChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t, uint32_t, int,
                      DynamicVBOChunkHandle* handle) override
    {
        // Filled with a value other than zero, so that a later check for zeroed vertices passes
        // only if the warm-up wrote every byte itself.
        vertices.assign(size_t(vertexStride) * vertexCount, 0xAB);
        *handle = NewChunkHandle(0);
        // The pointer leads into the vector, so it holds until the next chunk is acquired and the
        // vector is refilled.
        handle->vertexData = vertices.data();
        return true;
    }
    void SubmitChunk(const DynamicVBOChunkHandle&, uint32_t vertexCount, uint32_t) override
    {
        submittedVertices = vertexCount;
    }
    void RenderChunk(const DynamicVBOChunkHandle&, uint32_t channels, const DynamicVBODrawRange* ranges,
                     uint32_t rangeCount) override
    {
        // A draw with any number of ranges other than one is recorded with 0 vertices, which makes
        // the expected count of 3 fail.
        draws.push_back({channels, rangeCount == 1 ? ranges[0].vertexCount : 0});
    }

    struct Draw
    {
        uint32_t channels;
        uint32_t vertexCount;
    };
    std::vector<uint8_t> vertices;
    uint32_t submittedVertices = 0;
    std::vector<Draw> draws;
};

// Stands in for a real device: it records the calls that the tests count and leaves the rest to
// the null device.
class WarmUpDevice : public GfxDeviceNull
{
public:
    DynamicVBO* CreateDynamicVBO() override
    {
        // Without a buffer of its own this behaves as the plain null device, which is the case
        // where the warm-up has nothing to draw with.
        if (!withBuffer)
            return GfxDeviceNull::CreateDynamicVBO();
        buffer = NEW_WITH_LABEL(RecordingDynamicVBO, kMemGfxDevice)();
        return buffer;
    }
    // Counts the bind and does nothing more, as the sub-programs in these shaders have no real
    // code.
    void SetShadersThreadable(const GpuProgram* const*, const void*, int) override { ++programBinds; }
    void SetProjectionMatrix(const Matrix4x4f& matrix) override
    {
        // Recorded and also passed on, so that GetProjectionMatrix still returns the latest matrix
        // for the comparison after the warm-up.
        projections.push_back(matrix);
        GfxDeviceNull::SetProjectionMatrix(matrix);
    }
    void BeginFrame() override
    {
        ++framesBegun;
        GfxDeviceNull::BeginFrame();
    }

    bool withBuffer = true;
    RecordingDynamicVBO* buffer = nullptr; // owned by the device
    int programBinds = 0;
    int framesBegun = 0;
    std::vector<Matrix4x4f> projections;
};

class ShaderVariantCollectionTest : public ShaderTest
{
protected:
    // The base SetUp calls this after the shader classes and before the runtime types are
    // initialised, so these classes are included in that step. The chain stops at the first
    // registration that fails.
    bool RegisterMoreClasses() override
    {
        return ShaderVariantCollection::RegisterShaderVariantCollectionClass("Core") &&
               RegisterGameManagerClasses() && GraphicsSettings::RegisterGraphicsSettingsClass("Core");
    }
    void SetUp() override
    {
        ShaderTest::SetUp();
        CreateShaderTagRegistry();
    }
    // The order matters. Textures and class cleanups go first, while the object tables still
    // exist; the base TearDown then deletes the produced objects and those tables. The constant
    // buffer pool is cleared with the device before the device is uninstalled.
    void TearDown() override
    {
        DestroyBuiltinTextures();
        CallRuntimeTypeCleanups();
        ShaderTest::TearDown();
        SetErrorShader(nullptr);
        ShaderCleanupBuiltins();
        ConstantBufferPoolClear(device);
        ResetImmediateDrawPassRecord();
        // The installed device is a member of this fixture, so the global pointer must not outlast
        // the test.
        SetGfxDevice(nullptr);
        // The limit is global: the 300 set by one test would otherwise hide sub-shaders of a
        // higher LOD in later ones.
        ShaderScriptSetGlobalMaximumLOD(INT32_MAX);
        DestroyShaderTagRegistry();
    }
    WarmUpDevice& UseDevice(bool withBuffer)
    {
        // Chosen before the device is installed, because the flag is read when the buffer is
        // created.
        device.withBuffer = withBuffer;
        SetGfxDevice(&device);
        return device;
    }
    // Sub-shaders of the given LODs, each with passes of the given light modes.
    Shader* MakeLitShader(const char* name, std::initializer_list<std::pair<int, std::vector<const char*>>> subShaders)
    {
        Shader* shader = MakeShader(name);
        SerializedShader& parsed = *shader->GetParsedForm();
        parsed.m_Name = name;
        for (const auto& [lod, lightModes] : subShaders)
        {
            SerializedSubShader subShader;
            subShader.m_LOD = lod;
            for (const char* lightMode : lightModes)
            {
                SerializedPass pass = MakeVertexFragmentPass();
                // The light mode is stored as text, just as a parsed shader holds it.
                pass.m_State.m_Tags.tags["LightMode"] = lightMode;
                subShader.m_Passes.push_back(pass);
            }
            parsed.m_SubShaders.push_back(subShader);
        }
        // The parsed form has to be complete by now, since loading works from it. The check that
        // follows stops a shader without usable passes from passing as one that merely draws
        // nothing.
        shader->AwakeFromLoad(kAwakeFromCode);
        EXPECT_TRUE(shader->IsSupported());
        return shader;
    }
    ShaderVariantCollection* MakeCollection()
    {
        Object* object = ProduceObjectFromType(nullptr, ShaderVariantCollection::GetClassRuntimeType(), 0,
                                               kMemBaseObject, kCreateObjectDefault);
        // Listed for the base TearDown, which deletes the objects in reverse order of creation.
        produced.push_back(object);
        return static_cast<ShaderVariantCollection*>(object);
    }

    // A new device for each test, so its counters start from zero.
    WarmUpDevice device;
    ShaderKeywordSet none;
};

TEST_F(ShaderVariantCollectionTest, EveryListedVariantDrawsOnceWithEachOfItsPassesWithinTheLOD)
{
    WarmUpDevice& recording = UseDevice(true);
    Shader* shader = MakeLitShader("Tests/Lit", {{100, {"ForwardBase", "ShadowCaster", "ForwardBase"}},
                                                 {600, {"ForwardBase"}}});
    // 300 lies between the two LODs: the sub-shader of 100 stays within the limit, the one of 600
    // does not.
    ShaderScriptSetGlobalMaximumLOD(300);
    ShaderVariantCollection* collection = MakeCollection();
    EXPECT_TRUE(collection->Add(*shader, int32_t(ShaderPassType::ForwardBase), none));
    EXPECT_FALSE(collection->Add(*shader, int32_t(ShaderPassType::ForwardBase), none)) << "listed once";
    EXPECT_TRUE(collection->Add(*shader, int32_t(ShaderPassType::ShadowCaster), none));
    EXPECT_TRUE(collection->Add(*shader, int32_t(ShaderPassType::Deferred), none)); // no such pass
    EXPECT_TRUE(collection->Add(*shader, 15, none)); // past the pass types
    // Five calls, four variants: the repeated one was refused, while the two that match no pass
    // are still listed.
    EXPECT_EQ(collection->GetVariantCount(), 4);

    const Matrix4x4f before = recording.GetProjectionMatrix();
    ShaderVariantCollectionWarmUp(*collection);
    ASSERT_NE(recording.buffer, nullptr);
    EXPECT_EQ(recording.buffer->submittedVertices, 3u);
    EXPECT_EQ(recording.buffer->vertices, std::vector<uint8_t>(3 * kWarmUpVertexStride, 0)) << "zeroed vertices";
    // ForwardBase matches two passes and ShadowCaster one, making three; Deferred and 15 add no
    // draws.
    ASSERT_EQ(recording.buffer->draws.size(), 3u) << "two forward passes and the shadow caster of the LOD-100 sub-shader";
    for (const RecordingDynamicVBO::Draw& draw : recording.buffer->draws)
    {
        EXPECT_EQ(draw.channels, kWarmUpVertexChannels);
        EXPECT_EQ(draw.vertexCount, 3u);
    }
    EXPECT_EQ(recording.programBinds, 3);
    EXPECT_EQ(recording.framesBegun, 1) << "the device was outside a frame";
    EXPECT_FALSE(recording.IsInsideFrame()) << "and is again";
    EXPECT_TRUE(collection->IsWarmedUp());
    // Shows that the projection was really changed and set again. Without this, the comparison
    // below would also pass if the warm-up had left the matrix alone.
    ASSERT_GE(recording.projections.size(), 2u);
    EXPECT_EQ(std::memcmp(&recording.GetProjectionMatrix(), &before, sizeof(before)), 0) << "matrices restored";

    ShaderVariantCollectionWarmUp(*collection);
    EXPECT_EQ(recording.buffer->draws.size(), 3u) << "a second warm-up draws nothing";

    // Without the LOD limit the LOD-600 sub-shader's pass draws too.
    ShaderScriptSetGlobalMaximumLOD(INT32_MAX);
    // A collection marked as warmed is skipped, as the second warm-up showed, so the mark has to
    // be cleared first.
    collection->SetWarmedUp(false);
    ShaderVariantCollectionWarmUp(*collection);
    // The recorder keeps its earlier three draws. This round adds the same three and one for the
    // LOD-600 pass, which makes seven.
    EXPECT_EQ(recording.buffer->draws.size(), 3u + 4u);
}

TEST_F(ShaderVariantCollectionTest, AShaderThatIsGoneIsSkippedWithoutAWord)
{
    WarmUpDevice& recording = UseDevice(true);
    Shader* gone = MakeLitShader("Tests/Gone", {{100, {"ForwardBase"}}});
    Shader* kept = MakeLitShader("Tests/Kept", {{100, {"ForwardBase"}}});
    ShaderVariantCollection* collection = MakeCollection();
    collection->Add(*gone, int32_t(ShaderPassType::ForwardBase), none);
    collection->Add(*kept, int32_t(ShaderPassType::ForwardBase), none);
    // Taken off the list before the deletion, so that TearDown does not delete the same shader
    // again.
    produced.erase(std::find(produced.begin(), produced.end(), gone));
    DeleteObjectInternal(gone);

    LogCapture capture;
    ShaderVariantCollectionWarmUp(*collection);
    EXPECT_EQ(capture.Count("Gone"), 0u);
    ASSERT_NE(recording.buffer, nullptr);
    // The one draw belongs to the kept shader, so the missing one, listed first, did not end the
    // warm-up.
    EXPECT_EQ(recording.buffer->draws.size(), 1u);
}

TEST_F(ShaderVariantCollectionTest, OnTheNullDeviceNothingIsDrawnAndAnEmptyCollectionDrawsNothing)
{
    WarmUpDevice& recording = UseDevice(false);
    Shader* shader = MakeLitShader("Tests/Lit", {{100, {"ForwardBase"}}});
    ShaderVariantCollection* collection = MakeCollection();
    collection->Add(*shader, int32_t(ShaderPassType::ForwardBase), none);
    ShaderVariantCollectionWarmUp(*collection);
    // No program is bound when there is no buffer to draw from, yet the collection is marked as
    // warmed.
    EXPECT_EQ(recording.programBinds, 0);
    EXPECT_TRUE(collection->IsWarmedUp());

    ShaderVariantCollection* empty = MakeCollection();
    ShaderVariantCollectionWarmUp(*empty);
    EXPECT_TRUE(empty->IsWarmedUp());
    // The count is still the one from the first collection: a listed variant opens a frame even if
    // nothing is drawn, an empty list does not.
    EXPECT_EQ(recording.framesBegun, 1) << "only the listed collection opened a frame";
}

TEST_F(ShaderVariantCollectionTest, TheGraphicsSettingsWarmTheirPreloadedCollections)
{
    WarmUpDevice& recording = UseDevice(true);
    Shader* shader = MakeLitShader("Tests/Lit", {{100, {"ForwardBase"}}});
    ShaderVariantCollection* collection = MakeCollection();
    collection->Add(*shader, int32_t(ShaderPassType::ForwardBase), none);
    Object* object =
        ProduceObjectFromType(nullptr, GraphicsSettings::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault);
    produced.push_back(object);
    GraphicsSettings& settings = *static_cast<GraphicsSettings*>(object);
    PPtr<ShaderVariantCollectionClassKey> reference;
    // The settings refer to collections by instance ID, so the object has to be alive when they
    // are warmed.
    reference.SetInstanceID(collection->GetInstanceID());
    settings.m_PreloadedShaders.push_back(reference);
    PPtr<ShaderVariantCollectionClassKey> dangling;
    // An ID given to no object in this test, so the reference leads nowhere.
    dangling.SetInstanceID(123456);
    settings.m_PreloadedShaders.push_back(dangling);

    // Two references are listed but one is counted: the result covers collections that were found,
    // and the dangling one is passed over.
    EXPECT_EQ(settings.WarmUpPreloadedShaders(), 1);
    EXPECT_TRUE(collection->IsWarmedUp());
    ASSERT_NE(recording.buffer, nullptr);
    EXPECT_EQ(recording.buffer->draws.size(), 1u);
}
} // namespace
