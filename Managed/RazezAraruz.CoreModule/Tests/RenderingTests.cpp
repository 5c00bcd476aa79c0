// Renderers, materials, property blocks, shaders and compute buffers through recording natives
// registered under the members' signature texts: vectors reach a material's colour storage, integers
// its float storage, the texture scale-and-offset splits, names convert on every call, the lightmap
// slots stay apart, structures pass through unchanged, and a compute buffer that is only collected
// warns once and is released.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "Managed/RazezAraruz.CoreModule/Tests/RecordingNatives.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Finalizers.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/DeadStack.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
using namespace RazezAraruz;
using recordingnatives::LogRecorder;
using recordingnatives::RaisedClass;
using recordingnatives::Register;
using recordingnatives::Utf8;

// ---- What the natives saw ----

struct Recorded
{
    std::vector<std::string> calls;       // the native's short name, in call order
    std::vector<std::string> idsAskedFor; // names PropertyToID converted
    // Shared by the natives that take a property identifier, so it holds the identifier of the
    // latest such call only and has to be checked before the next one.
    std::int32_t lastId = 0;
    float lastFloat = 0;
    // Written by the colour setters of both materials and property blocks, and handed back by the
    // material's colour getter.
    Color lastColor{};
    Vector4 lastVector{};
    // Set by a test before it reads scale or offset; the four distinct defaults would show a
    // mixed-up component.
    Vector4 scaleAndOffset{1, 2, 3, 4};
    // Indexed by LightmapType: slot 0 is the one the static setter writes, slot 1 the realtime
    // one.
    Vector4 lightmapST[2]{};
    std::int32_t lightmapIndex[2]{};
    Vector4 staticST{};
    Color spriteColor{};
    Vector2 spriteSize{};
    // Counts buffers that still held a pointer when destroyed; a call on an already released
    // buffer does not add to it.
    std::int32_t destroyedBuffers = 0;
    std::int32_t destroyedSheets = 0;
    std::int32_t initialisedBuffers = 0;
};
// The natives are plain functions without a context argument, so what they record has to be
// global. The fixture resets it before and after each test.
Recorded g_Recorded;

void Call(const char* name)
{
    g_Recorded.calls.push_back(name);
}

// Derives the identifier from the name's length: "_Tint" has five bytes and gives 105. Names of
// equal length share an identifier, so tests that must tell names apart use idsAskedFor.
std::int32_t FakePropertyToID(scripting::String* name)
{
    g_Recorded.idsAskedFor.push_back(Utf8(name));
    return 100 + static_cast<std::int32_t>(Utf8(name).size());
}
void FakeSetFloatImpl(Material*, std::int32_t id, float value)
{
    Call("SetFloatImpl");
    g_Recorded.lastId = id;
    g_Recorded.lastFloat = value;
}
void FakeSetColorImpl(Material*, std::int32_t id, Color* value)
{
    Call("SetColorImpl");
    g_Recorded.lastId = id;
    g_Recorded.lastColor = *value;
}
// Returns the last colour set, whatever identifier is asked for. That is enough for a round trip,
// and the identifier is recorded for the test to check.
void FakeGetColorImpl(Material*, std::int32_t id, Color* value)
{
    Call("GetColorImpl");
    g_Recorded.lastId = id;
    *value = g_Recorded.lastColor;
}
void FakeGetScaleAndOffset(Material*, std::int32_t id, Vector4* value)
{
    Call("GetTextureScaleAndOffsetImpl");
    g_Recorded.lastId = id;
    *value = g_Recorded.scaleAndOffset;
}
// Only two components arrive; they go into x and y of lastVector, with zeros behind them.
void FakeSetTextureOffset(Material*, std::int32_t id, Vector2* value)
{
    Call("SetTextureOffsetImpl");
    g_Recorded.lastId = id;
    g_Recorded.lastVector = Vector4{value->x, value->y, 0, 0};
}
void FakeBlockSetVector(MaterialPropertyBlock*, std::int32_t id, Vector4* value)
{
    Call("Block.SetVectorImpl");
    g_Recorded.lastId = id;
    g_Recorded.lastVector = *value;
}
void FakeBlockSetColor(MaterialPropertyBlock*, std::int32_t id, Color* value)
{
    Call("Block.SetColorImpl");
    g_Recorded.lastId = id;
    g_Recorded.lastColor = *value;
}
void FakeBlockSetFloat(MaterialPropertyBlock*, std::int32_t id, float value)
{
    Call("Block.SetFloatImpl");
    g_Recorded.lastId = id;
    g_Recorded.lastFloat = value;
}
// The address of a static serves as the native sheet. It only has to be non-null, so all blocks
// may share it.
void* FakeBlockCreate()
{
    Call("Block.CreateImpl");
    static int sheet;
    return &sheet;
}
// Counts the call and ignores the pointer, which was never allocated.
void FakeBlockDestroy(void*)
{
    ++g_Recorded.destroyedSheets;
}
// Leaves no entry in the call log, so tests can read a slot between writes without changing the
// expected list.
void FakeGetLightmapST(Renderer*, LightmapType type, Vector4* value)
{
    *value = g_Recorded.lightmapST[static_cast<int>(type)];
}
// The value comes before the type here and after it in the getter. The order follows the signature
// texts, which are matched as strings and do not check the C++ parameters.
void FakeSetLightmapST(Renderer*, Vector4* value, LightmapType type)
{
    Call("SetLightmapST");
    g_Recorded.lightmapST[static_cast<int>(type)] = *value;
}
// Has no type argument and writes slot 0, the same slot the typed getter reads for the static
// lightmap.
void FakeSetStaticLightmapST(Renderer*, Vector4* value)
{
    Call("SetStaticLightmapST");
    g_Recorded.lightmapST[0] = *value;
}
std::int32_t FakeGetLightmapIndex(Renderer*, LightmapType type)
{
    return g_Recorded.lightmapIndex[static_cast<int>(type)];
}
void FakeSetLightmapIndex(Renderer*, std::int32_t index, LightmapType type)
{
    g_Recorded.lightmapIndex[static_cast<int>(type)] = index;
}
// The material is not looked at, so a test may pass null and check only which native was reached.
void FakeSetMaterial(Renderer*, Material*)
{
    Call("SetMaterial");
}
void FakeSetMaterialArray(Renderer*, scripting::Array*)
{
    Call("SetMaterialArray");
}
void FakeSpriteGetColor(SpriteRenderer*, Color* value)
{
    *value = g_Recorded.spriteColor;
}
void FakeSpriteSetColor(SpriteRenderer*, Color* value)
{
    g_Recorded.spriteColor = *value;
}
void FakeSpriteGetSize(SpriteRenderer*, Vector2* value)
{
    *value = g_Recorded.spriteSize;
}
void FakeSpriteSetSize(SpriteRenderer*, Vector2* value)
{
    g_Recorded.spriteSize = *value;
}
// Writes the pointer into the managed object itself, as the signature returns nothing. Count,
// stride and type are ignored, since they are checked on the managed side before this call.
void FakeInitBuffer(ComputeBuffer* buffer, std::int32_t, std::int32_t, ComputeBufferType)
{
    ++g_Recorded.initialisedBuffers;
    static int native;
    buffer->m_Ptr = &native;
}
// Clears the pointer after counting, which is how the managed object knows that it holds nothing.
// A second call on the same buffer therefore counts nothing.
void FakeDestroyBuffer(ComputeBuffer* buffer)
{
    if (buffer->m_Ptr != nullptr)
        ++g_Recorded.destroyedBuffers;
    buffer->m_Ptr = nullptr;
}

// Runs before each test with the same functions, so a slot that was resolved earlier in the
// process still leads to the right one. A text has to match the member's signature exactly,
// including "_Injected" and the "&" of by-reference parameters.
void InstallNatives()
{
    Register("RazezAraruz.Shader::PropertyToID(System.String)", &FakePropertyToID);
    Register("RazezAraruz.Material::SetFloatImpl(System.Int32,System.Single)", &FakeSetFloatImpl);
    Register("RazezAraruz.Material::SetColorImpl_Injected(System.Int32,RazezAraruz.Color&)",
             &FakeSetColorImpl);
    Register("RazezAraruz.Material::GetColorImpl_Injected(System.Int32,RazezAraruz.Color&)",
             &FakeGetColorImpl);
    Register("RazezAraruz.Material::GetTextureScaleAndOffsetImpl_Injected(System.Int32,RazezAraruz.Vector4&)",
             &FakeGetScaleAndOffset);
    Register("RazezAraruz.Material::SetTextureOffsetImpl_Injected(System.Int32,RazezAraruz.Vector2&)",
             &FakeSetTextureOffset);
    Register("RazezAraruz.MaterialPropertyBlock::CreateImpl()", &FakeBlockCreate);
    Register("RazezAraruz.MaterialPropertyBlock::DestroyImpl(System.IntPtr)", &FakeBlockDestroy);
    Register("RazezAraruz.MaterialPropertyBlock::SetFloatImpl(System.Int32,System.Single)",
             &FakeBlockSetFloat);
    Register("RazezAraruz.MaterialPropertyBlock::SetVectorImpl_Injected(System.Int32,RazezAraruz.Vector4&)",
             &FakeBlockSetVector);
    Register("RazezAraruz.MaterialPropertyBlock::SetColorImpl_Injected(System.Int32,RazezAraruz.Color&)",
             &FakeBlockSetColor);
    Register(
        "RazezAraruz.Renderer::GetLightmapST_Injected(RazezAraruzInternal.LightmapType,RazezAraruz.Vector4&)",
        &FakeGetLightmapST);
    Register(
        "RazezAraruz.Renderer::SetLightmapST_Injected(RazezAraruz.Vector4&,RazezAraruzInternal.LightmapType)",
        &FakeSetLightmapST);
    Register("RazezAraruz.Renderer::SetStaticLightmapST_Injected(RazezAraruz.Vector4&)",
             &FakeSetStaticLightmapST);
    Register("RazezAraruz.Renderer::GetLightmapIndex(RazezAraruzInternal.LightmapType)",
             &FakeGetLightmapIndex);
    Register("RazezAraruz.Renderer::SetLightmapIndex(System.Int32,RazezAraruzInternal.LightmapType)",
             &FakeSetLightmapIndex);
    Register("RazezAraruz.Renderer::SetMaterial(RazezAraruz.Material)", &FakeSetMaterial);
    Register("RazezAraruz.Renderer::SetMaterialArray(RazezAraruz.Material[])", &FakeSetMaterialArray);
    Register("RazezAraruz.SpriteRenderer::get_color_Injected(RazezAraruz.Color&)", &FakeSpriteGetColor);
    Register("RazezAraruz.SpriteRenderer::set_color_Injected(RazezAraruz.Color&)", &FakeSpriteSetColor);
    Register("RazezAraruz.SpriteRenderer::get_size_Injected(RazezAraruz.Vector2&)", &FakeSpriteGetSize);
    Register("RazezAraruz.SpriteRenderer::set_size_Injected(RazezAraruz.Vector2&)", &FakeSpriteSetSize);
    Register("RazezAraruz.ComputeBuffer::InitBuffer(RazezAraruz.ComputeBuffer,System.Int32,System.Int32,"
             "RazezAraruz.ComputeBufferType)",
             &FakeInitBuffer);
    Register("RazezAraruz.ComputeBuffer::DestroyBuffer(RazezAraruz.ComputeBuffer)", &FakeDestroyBuffer);
    LogRecorder::Install();
}

// Allocates the managed object only, which is enough because the natives above ignore the object
// itself. Property blocks and compute buffers are made through their own New instead, because
// their creation has to call a native.
template <class T>
T* New()
{
    return static_cast<T*>(scripting::ObjectNew(T::ManagedClass()));
}

class RenderingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The recording natives keep what they saw in standard containers, and registering a
        // text adds to the process-wide table.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        // Comes after the exemption, since the registration itself may allocate.
        InstallNatives();
        g_Recorded = Recorded{};
    }
    void TearDown() override
    {
        // What the natives and the log recorder kept goes back here, not in whichever test next
        // empties them (which would then end with a block fewer than it started with).
        g_Recorded = Recorded{};
        LogRecorder::Release();
    }
};

// A material has no separate vector native here: setting and getting a vector both go through the
// colour calls, with x, y, z, w as r, g, b, a.
TEST_F(RenderingTest, AMaterialsVectorsLiveInItsColourStorage)
{
    Material* material = New<Material>();
    material->SetVector(scripting::StringNew("_Tint"), Vector4{1, 2, 3, 4});
    ASSERT_EQ(g_Recorded.calls, (std::vector<std::string>{"SetColorImpl"}));
    // "_Tint" is five bytes long, so the identifier is 100 + 5.
    EXPECT_EQ(g_Recorded.lastId, 105) << "the name's identifier";
    EXPECT_EQ(g_Recorded.lastColor.r, 1);
    EXPECT_EQ(g_Recorded.lastColor.a, 4);
    const Color back = material->GetColor(105);
    EXPECT_EQ(back.g, 2);
    EXPECT_EQ(back.b, 3);
    // The vector is read back through the colour getter, so x returns from r and w from a.
    const Vector4 vector = material->GetVector(scripting::StringNew("_Tint"));
    EXPECT_EQ(vector.x, 1);
    EXPECT_EQ(vector.w, 4);
    // The form taking an identifier passes the number through and still ends in the colour native.
    material->SetVector(7, Vector4{5, 6, 7, 8});
    EXPECT_EQ(g_Recorded.calls.back(), "SetColorImpl");
    EXPECT_EQ(g_Recorded.lastId, 7);
}

// Integers have no storage of their own, neither in materials nor in property blocks; 3 arrives as
// 3.0 and -2 as -2.0.
TEST_F(RenderingTest, SetIntStoresAFloat)
{
    Material* material = New<Material>();
    material->SetInt(scripting::StringNew("_Count"), 3);
    ASSERT_EQ(g_Recorded.calls, (std::vector<std::string>{"SetFloatImpl"}));
    EXPECT_EQ(g_Recorded.lastFloat, 3.0f);
    MaterialPropertyBlock* block = MaterialPropertyBlock::New();
    block->SetInt(9, -2);
    EXPECT_EQ(g_Recorded.calls.back(), "Block.SetFloatImpl");
    EXPECT_EQ(g_Recorded.lastFloat, -2.0f);
}

TEST_F(RenderingTest, TheScaleAndOffsetSplitsIntoScaleXYAndOffsetZW)
{
    Material* material = New<Material>();
    // Four different values, so a swapped pair or component would show: the scale is (0.5, 0.25)
    // and the offset (0.75, 0.125).
    g_Recorded.scaleAndOffset = Vector4{0.5f, 0.25f, 0.75f, 0.125f};
    const Vector2 offset = material->get_mainTextureOffset();
    EXPECT_EQ(offset.x, 0.75f);
    EXPECT_EQ(offset.y, 0.125f);
    // The main texture accessors take no name, so the identifier proves which property was used:
    // it must be 100 plus the length of kMainTextureProperty.
    EXPECT_EQ(g_Recorded.lastId, 100 + static_cast<std::int32_t>(std::string(kMainTextureProperty).size()));
    const Vector2 scale = material->GetTextureScale(scripting::StringNew("_Detail"));
    EXPECT_EQ(scale.x, 0.5f);
    EXPECT_EQ(scale.y, 0.25f);
    EXPECT_EQ(material->GetTextureOffset(3).x, 0.75f);
    // Writing the offset goes to a native of its own and does not rewrite the combined scale and
    // offset.
    material->set_mainTextureOffset(Vector2{9, 8});
    EXPECT_EQ(g_Recorded.calls.back(), "SetTextureOffsetImpl");
    EXPECT_EQ(g_Recorded.lastVector.x, 9);
    EXPECT_EQ(g_Recorded.lastVector.y, 8);
}

// Nothing is cached between calls: the same string object is converted again each time. Code that
// sets a property often can avoid this with the identifier forms.
TEST_F(RenderingTest, NamesAreConvertedOnEveryCall)
{
    Material* material = New<Material>();
    scripting::String* name = scripting::StringNew("_Glow");
    material->SetFloat(name, 1);
    material->SetFloat(name, 2);
    material->SetColor(name, Color{1, 1, 1, 1});
    // Takes no name, but still converts one, the main colour property.
    material->set_color(Color{0, 0, 0, 1});
    EXPECT_EQ(g_Recorded.idsAskedFor,
              (std::vector<std::string>{"_Glow", "_Glow", "_Glow", kMainColorProperty}));
    material->SetFloat(5, 1);
    EXPECT_EQ(g_Recorded.idsAskedFor.size(), 4u) << "the identifier forms convert nothing";
}

// Unlike a material, a property block sends vectors and colours to different natives. A value set
// as one kind does not pass through the other's call.
TEST_F(RenderingTest, APropertyBlockKeepsVectorsApartFromColours)
{
    MaterialPropertyBlock* block = MaterialPropertyBlock::New();
    EXPECT_NE(block->m_Ptr, nullptr);
    block->SetVector(1, Vector4{1, 2, 3, 4});
    block->SetColor(2, Color{5, 6, 7, 8});
    EXPECT_EQ(g_Recorded.calls,
              (std::vector<std::string>{"Block.CreateImpl", "Block.SetVectorImpl", "Block.SetColorImpl"}));
    EXPECT_EQ(g_Recorded.lastVector.z, 3);
    EXPECT_EQ(g_Recorded.lastColor.r, 5);
    block->Dispose();
    // The second Dispose must find the pointer already cleared, so the sheet is destroyed once.
    block->Dispose();
    EXPECT_EQ(g_Recorded.destroyedSheets, 1);
    EXPECT_EQ(block->m_Ptr, nullptr);
}

// The static and the realtime lightmap data are held side by side, and writing one must not touch
// the other.
TEST_F(RenderingTest, TheTwoLightmapSlotsAreIndependent)
{
    Renderer* renderer = New<MeshRenderer>();
    renderer->set_lightmapScaleOffset(Vector4{1, 2, 3, 4});
    renderer->set_realtimeLightmapScaleOffset(Vector4{5, 6, 7, 8});
    // The static setter uses its dedicated native, while the realtime one uses the native that
    // takes a type.
    EXPECT_EQ(g_Recorded.calls, (std::vector<std::string>{"SetStaticLightmapST", "SetLightmapST"}));
    EXPECT_EQ(renderer->get_lightmapScaleOffset().x, 1);
    EXPECT_EQ(renderer->get_realtimeLightmapScaleOffset().x, 5);
    renderer->set_lightmapScaleOffset(Vector4{9, 9, 9, 9});
    EXPECT_EQ(renderer->get_realtimeLightmapScaleOffset().w, 8) << "writing one leaves the other";
    renderer->set_lightmapIndex(3);
    renderer->set_realtimeLightmapIndex(11);
    EXPECT_EQ(renderer->get_lightmapIndex(), 3);
    EXPECT_EQ(renderer->get_realtimeLightmapIndex(), 11);
    // The raw slots are checked as well, because a getter and a setter that both used the wrong
    // slot would still agree with each other.
    EXPECT_EQ(g_Recorded.lightmapIndex[0], 3);
    EXPECT_EQ(g_Recorded.lightmapIndex[1], 11);
}

// The shared and the own setters differ in name only: both reach the same native, once for a
// single material and once for an array. Null is enough as the argument, since the natives do not
// read it.
TEST_F(RenderingTest, SharedAndOwnMaterialSettersUseTheSameCalls)
{
    Renderer* renderer = New<SpriteRenderer>();
    renderer->set_material(nullptr);
    renderer->set_sharedMaterial(nullptr);
    renderer->set_materials(nullptr);
    renderer->set_sharedMaterials(nullptr);
    EXPECT_EQ(g_Recorded.calls, (std::vector<std::string>{"SetMaterial", "SetMaterial", "SetMaterialArray",
                                                          "SetMaterialArray"}));
}

TEST_F(RenderingTest, StructuresPassThroughUnchangedBothWays)
{
    SpriteRenderer* sprite = New<SpriteRenderer>();
    sprite->set_color(Color{0.1f, 0.2f, 0.3f, 0.4f});
    sprite->set_size(Vector2{-1.5f, 2.5f});
    EXPECT_EQ(g_Recorded.spriteColor.g, 0.2f);
    EXPECT_EQ(g_Recorded.spriteSize.x, -1.5f);
    // Changes the value behind the sprite's back; the getter must return it, so the managed object
    // keeps no copy of its own.
    g_Recorded.spriteColor = Color{1, 0, 0.5f, 0};
    EXPECT_EQ(sprite->get_color().b, 0.5f);
    EXPECT_EQ(sprite->get_size().y, 2.5f);
}

TEST_F(RenderingTest, AComputeBufferChecksTheCountBeforeTheStride)
{
    struct Case
    {
        std::int32_t count;
        std::int32_t stride;
        const char* param;
    };
    // The rows with both values bad decide the order: {0, 0} and {-1, -1} must name "count", so
    // the stride is looked at only once the count is good.
    const Case cases[] = {{0, 4, "count"}, {4, 0, "stride"}, {0, 0, "count"}, {-1, -1, "count"}};
    for (const Case& c : cases)
    {
        // Stays empty if nothing is raised, and the comparison after the catch then fails for that
        // row.
        std::string param;
        try
        {
            ComputeBuffer::New(c.count, c.stride);
        }
        catch (const scripting::Ra2DizExceptionWrapper& carrier)
        {
            param = Utf8(scripting::ExceptionGetParamName(carrier.Get()));
            EXPECT_STREQ(scripting::ClassGetName(scripting::ObjectGetClass(carrier.Get())),
                         "ArgumentException");
        }
        EXPECT_EQ(param, c.param) << c.count << " " << c.stride;
    }
    EXPECT_EQ(g_Recorded.initialisedBuffers, 0) << "no native buffer is made";
    ComputeBuffer* buffer = ComputeBuffer::New(4, 16);
    EXPECT_EQ(g_Recorded.initialisedBuffers, 1);
    EXPECT_NE(buffer->m_Ptr, nullptr) << "the native side writes the pointer";
    // Released by hand, so its finaliser finds nothing to release and logs no warning in a later
    // test.
    buffer->Release();
}

// The finaliser's own steps: a buffer still held warns once and is released; a released one is quiet.
TEST_F(RenderingTest, AFinalisedBufferWarnsOnceAndIsReleased)
{
    // The probe empties the recorder, so it runs before the buffers are made and the one line
    // expected later is the warning.
    const bool logging = LogRecorder::Active();
    ComputeBuffer* leaked = ComputeBuffer::New(8, 4);
    // Called directly, without a collection, so the result does not depend on what the collector
    // finds.
    leaked->Finalize();
    EXPECT_EQ(g_Recorded.destroyedBuffers, 1) << "the native buffer is released, not leaked";
    EXPECT_EQ(leaked->m_Ptr, nullptr);
    if (logging)
    {
        ASSERT_EQ(LogRecorder::Lines().size(), 1u);
        EXPECT_EQ(LogRecorder::Lines()[0].type, LogType::Warning);
        EXPECT_EQ(LogRecorder::Lines()[0].message, kComputeBufferLeakWarning);
    }
    // Removes the first buffer's warning, so the final check sees only what the released buffer
    // logs.
    LogRecorder::Lines().clear();

    ComputeBuffer* released = ComputeBuffer::New(8, 4);
    released->Release();
    EXPECT_EQ(g_Recorded.destroyedBuffers, 2);
    // Release has cleared the pointer, so neither this call nor the second Release reaches a held
    // buffer: the count stays at 2, one from each of the two buffers.
    released->Finalize();
    released->Release();
    EXPECT_EQ(g_Recorded.destroyedBuffers, 2) << "a released buffer is released once";
    EXPECT_TRUE(LogRecorder::Lines().empty());
}

// Makes a buffer nobody holds on a thread of its own, which then leaves the runtime and ends: the
// collector scans only the stacks and registers of attached threads, so no stale copy of the
// buffer's address outlives the maker (a buffer made on the main thread can stay reachable from a
// dead frame or a saved register the test cannot clear). Returns a weak handle to the buffer, which
// reads null once the collector has found it unreachable and does not keep it alive.
scripting::GCHandle LeakBufferOnAThreadThatEnds()
{
    // Starts out invalid, so the caller can tell that the thread did not get as far as making the
    // handle.
    scripting::GCHandle weak = scripting::kInvalidGCHandle;
    std::thread maker(
        [&weak]
        {
            scripting::ThreadAttach(scripting::DomainGet());
            // The handle is taken while the thread is still attached, and the buffer's address is
            // never stored in a variable that outlives the lambda.
            weak = scripting::GCHandleNewWeak(ComputeBuffer::New(2, 4), false);
            scripting::ThreadDetach();
        });
    // Waits for the thread to end, which also makes its write to the handle visible here.
    maker.join();
    return weak;
}

// The same through the collector: a buffer nobody holds is finalised on the main thread.
TEST_F(RenderingTest, ACollectedBufferIsReleasedByItsFinaliser)
{
    if (!scripting::CollectionEnabled())
        GTEST_SKIP() << "collection is disabled in this build";
    const bool logging = LogRecorder::Active();
    // Runs finalisers that are already due before this test's buffer exists, so they do not fall
    // into the loop below.
    scripting::FinalizersRun();
    const scripting::GCHandle weak = LeakBufferOnAThreadThatEnds();
    ASSERT_NE(weak, scripting::kInvalidGCHandle);
    ASSERT_EQ(g_Recorded.initialisedBuffers, 1);
    // A single pass may still see a stale word that looks like a reference, so up to eight are
    // made, stopping at the first that releases the buffer. Collecting comes before running the
    // finalisers, because the collection is what makes them due.
    for (int attempt = 0; attempt < 8 && g_Recorded.destroyedBuffers == 0; ++attempt)
    {
        ClobberDeadStack();
        scripting::CollectGarbage();
        scripting::FinalizersRun();
    }
    if (g_Recorded.destroyedBuffers == 0)
    {
        // Some other word the collector cannot tell from a reference (a number in the data, say)
        // still matches the buffer: release it here, so no later test finalises it.
        auto* kept = static_cast<ComputeBuffer*>(scripting::GCHandleGetTarget(weak));
        // The target was fetched first, because a freed handle can no longer be asked for it. From
        // here the local pointer is what refers to the buffer.
        scripting::GCHandleFree(weak);
        ASSERT_NE(kept, nullptr) << "a buffer not destroyed is still reachable";
        // Clears the native pointer, so a finaliser that runs later neither warns nor counts.
        kept->Release();
        GTEST_SKIP() << "a word the collector scans still matched the buffer";
    }
    EXPECT_EQ(scripting::GCHandleGetTarget(weak), nullptr) << "the collected buffer reads null";
    scripting::GCHandleFree(weak);
    // One buffer was made and one destroyed, although the loop may have run the finalisers several
    // times.
    EXPECT_EQ(g_Recorded.destroyedBuffers, 1);
    if (logging)
    {
        ASSERT_EQ(LogRecorder::Lines().size(), 1u);
        EXPECT_EQ(LogRecorder::Lines()[0].type, LogType::Warning);
        EXPECT_EQ(LogRecorder::Lines()[0].message, kComputeBufferLeakWarning);
    }
}

// No natives are registered in this suite for these two members. The call must raise a managed
// exception that names the missing signature.
TEST_F(RenderingTest, MembersWithoutNativesRaiseMissingMethod)
{
    Shader* shader = New<Shader>();
    std::string message;
    EXPECT_EQ(RaisedClass([&] { shader->get_isSupported(); }, &message), "MissingMethodException");
    EXPECT_NE(message.find("RazezAraruz.Shader::get_isSupported()"), std::string::npos) << message;
    LineRenderer* line = New<LineRenderer>();
    // The array is null, yet the missing binding is what gets reported, not the null argument.
    EXPECT_EQ(RaisedClass([&] { line->GetPositions(nullptr); }), "MissingMethodException");
}
} // namespace
