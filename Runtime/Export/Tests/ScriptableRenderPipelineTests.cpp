// The scriptable pipeline glue with managed code: the active test, the default materials a pipeline
// asset answers (an unknown kind and a missing method give null), and the render call through a
// recording managed entry: the cameras and the context reach it, and a raising entry still has its
// context destroyed with what it held. A camera handed over alone or face by face into a cube carries
// its caller's render callback to the pipeline's context, its flags deciding its last event. The core
// module's pipeline manager: one pipeline per asset, remade when disposed, the old asset's pipelines
// disposed on a change; the supported features' answers; the graphics settings' asset only when it
// is a pipeline asset.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleDevice.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderPipeline.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/CameraRender.h"
#include "Runtime/Camera/Component/ReflectionProbeCapture.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Export/Tests/ScriptShaderTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/BlitMaterials.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableRenderPipeline.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/UI/CanvasDrawing.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
::Material* g_PipelineUIMaterial = nullptr;
// PipelineGlueEntry::Render appends one instance ID per camera, or 0 for a wrapper whose native
// object is gone. Nothing clears it between renders, so a test empties it before each render it
// wants to look at.
std::vector<int32_t> g_RenderedCameras;
// Makes the entry raise as its very last step, so the cameras are recorded and the buffer is
// handed over even in a raising run.
bool g_RenderRaises = false;
// Not owned: the test that sets it keeps its own references and must set it back to null before it
// lets the buffer go, as the entry hands over whatever it finds here.
RenderingCommandBuffer* g_HeldBuffer = nullptr;
// Whether the render manager was inside a walk of its own when the entry ran, and a camera the entry
// destroys (0: none).
bool g_ManagerRenderingInEntry = false;
// Stays set after the entry has run; a later render looks the ID up again, finds no object and
// destroys nothing.
int32_t g_DestroyInEntry = 0;

// A pipeline asset that answers the UI default material only.
struct PipelineGlueAsset : RazezAraruz::ScriptableObject
{
    // The member file is read three times: here to declare, after the method bodies to define, and
    // in the SCRIPTING_CLASS block to register. A new member belongs in that file, so that the
    // three readings stay in step.
    SCRIPTING_OBJECT(PipelineGlueAsset, RazezAraruz::ScriptableObject)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Export/Tests/PipelineGlueAsset.members.inc"
};

// The recording render entry: notes the cameras, gives the context a command buffer, may raise.
struct PipelineGlueEntry : scripting::Object
{
    // Tests fetch this type's Render by name and parameter count and install it with
    // SetScriptableRenderEntryForTests, which puts it in the place of the core module's own entry.
    SCRIPTING_OBJECT(PipelineGlueEntry, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Export/Tests/PipelineGlueEntry.members.inc"
};

// A pipeline that counts its renders and the cameras it was handed.
int32_t g_PipelinesMade = 0;
// The fields have no initialisers, so the expected counts rely on a newly made managed object
// starting out as zeros.
struct CountingPipeline : RazezAraruz::RenderPipeline
{
    SCRIPTING_OBJECT(CountingPipeline, RazezAraruz::RenderPipeline)
    int32_t m_Renders;
    // Length of the array from the latest render only; it is overwritten each time, while
    // m_Renders adds up.
    size_t m_Cameras;
    // Kept to compare addresses and never followed, which lets a test pass the address of a plain
    // int as the context.
    void* m_Context;
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Export/Tests/CountingPipeline.members.inc"
};
// Its asset: InternalCreatePipeline makes a new counting pipeline.
struct CountingPipelineAsset : RazezAraruz::RenderPipelineAsset
{
    SCRIPTING_OBJECT(CountingPipelineAsset, RazezAraruz::RenderPipelineAsset)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Export/Tests/CountingPipelineAsset.members.inc"
};
// Reads the global at each call, so a test can change the asset's answer, even to null, without
// touching the asset.
RazezAraruz::Material* PipelineGlueAsset::GetDefaultUIMaterial()
{
    return static_cast<RazezAraruz::Material*>(ManagedObjectForNative(g_PipelineUIMaterial));
}
#define SCRIPTING_MEMBERS_DEFINE PipelineGlueAsset
#include "Runtime/Export/Tests/PipelineGlueAsset.members.inc"

// The order of the steps matters: the destroy comes before the cameras are read, and the raise
// comes after everything has been recorded and handed over. Moving either one changes what the
// tests see.
void PipelineGlueEntry::Render(scripting::Object*, scripting::Array* cameras, void* context)
{
    g_ManagerRenderingInEntry = GetRenderManager().IsRendering();
    // Runs before the loop, so the destroyed camera's wrapper no longer has a native object and is
    // recorded as 0 in its own position.
    if (g_DestroyInEntry != 0)
        if (::Object* doomed = InstanceIDMapFind(g_DestroyInEntry))
            DestroyObjectImmediately(doomed, true);
    // The null test sits in the loop condition, so a null array records no cameras and the later
    // steps still run.
    for (std::size_t i = 0; cameras != nullptr && i < scripting::ArrayLength(cameras); ++i)
    {
        // The element address points at the slot that holds the wrapper reference, hence the extra
        // level of pointer.
        auto* wrapper = *static_cast<scripting::Object**>(scripting::ArrayElementAddress(cameras, i));
        ::Object* native = NativePtrFromManagedObject(wrapper);
        g_RenderedCameras.push_back(native != nullptr ? native->GetInstanceID() : 0);
    }
    // The context takes a reference of its own here, and the test checks that it is given back
    // when the context is destroyed.
    if (g_HeldBuffer != nullptr)
        static_cast<ScriptableRenderContext*>(context)->HoldCommandBuffer(g_HeldBuffer);
    // The native render callback the context carries is called back as a pipeline calls it.
    if (auto* carried = static_cast<ScriptableRenderContext*>(context);
        carried != nullptr && carried->callback)
        carried->callback(carried->userData);
    // The exception carries the message "render", the text that the tests count in the log.
    if (g_RenderRaises)
        scripting::Raise(
            scripting::ExceptionNew(scripting::InvalidOperationException::ManagedClass(), "render"));
}
// This method and the next have empty bodies because only their signatures matter: one parameter
// and none, for the two delegate types of the begin-frame test.
void PipelineGlueEntry::OnFrame(scripting::Array*) {}
void PipelineGlueEntry::OnNothing() {}
#define SCRIPTING_MEMBERS_DEFINE PipelineGlueEntry
#include "Runtime/Export/Tests/PipelineGlueEntry.members.inc"

void CountingPipeline::Render(RazezAraruz::ScriptableRenderContext context, scripting::Array* cameras)
{
    // The base goes first and raises for a disposed pipeline, so such a call leaves the counts
    // below unchanged.
    RazezAraruz::RenderPipeline::Render(context, cameras);
    ++m_Renders;
    m_Cameras = cameras != nullptr ? scripting::ArrayLength(cameras) : 0;
    m_Context = context.m_Ptr;
}
#define SCRIPTING_MEMBERS_DEFINE CountingPipeline
#include "Runtime/Export/Tests/CountingPipeline.members.inc"

// Makes a new pipeline at every call and keeps none. Reusing one is left to the callers, so
// g_PipelinesMade shows how often they really asked.
RazezAraruz::IRenderPipeline* CountingPipelineAsset::InternalCreatePipeline()
{
    ++g_PipelinesMade;
    return static_cast<RazezAraruz::IRenderPipeline*>(scripting::ObjectNew(CountingPipeline::ManagedClass()));
}
#define SCRIPTING_MEMBERS_DEFINE CountingPipelineAsset
#include "Runtime/Export/Tests/CountingPipelineAsset.members.inc"

} // namespace enginetests

// Here the member files form the bodies of the registration blocks, which is why an #include
// stands between the braces.
SCRIPTING_CLASS(enginetests::CountingPipeline, "ExportFixture", "CountingPipeline",
                enginetests::kExportTestAssembly){
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Export/Tests/CountingPipeline.members.inc"
} SCRIPTING_CLASS(enginetests::CountingPipelineAsset, "ExportFixture", "CountingPipelineAsset",
                  enginetests::kExportTestAssembly){
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Export/Tests/CountingPipelineAsset.members.inc"
}

SCRIPTING_CLASS(enginetests::PipelineGlueAsset, "ExportFixture", "PipelineGlueAsset",
                enginetests::kExportTestAssembly){
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Export/Tests/PipelineGlueAsset.members.inc"
} SCRIPTING_CLASS(enginetests::PipelineGlueEntry, "ExportFixture", "PipelineGlueEntry",
                  enginetests::kExportTestAssembly)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Export/Tests/PipelineGlueEntry.members.inc"
}

namespace enginetests
{
namespace
{
// Base for the tests that talk to the glue through file-level globals. Those outlive a test, so
// SetUp resets them, and TearDown takes back the process-wide entry and graphics settings.
class ScriptableRenderPipelineGlue : public ScriptedEngineTest
{
protected:
    void SetUp() override
    {
        ScriptedEngineTest::SetUp();
        // Class records and internal-call resolutions made on first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        // g_PipelinesMade and the recorded plug-in events are not reset here; the tests that read
        // them clear them on their own.
        g_RenderedCameras.clear();
        g_RenderRaises = false;
        g_HeldBuffer = nullptr;
        g_PipelineUIMaterial = nullptr;
        g_ManagerRenderingInEntry = false;
        g_DestroyInEntry = 0;
    }
    void TearDown() override
    {
        // Null brings the core module's own render entry back for the tests that follow.
        SetScriptableRenderEntryForTests(nullptr);
        SetManagerInContext(kManagerGraphicsSettings, nullptr);
        ScriptedEngineTest::TearDown();
    }
    ::GraphicsSettings* InstallGraphicsSettings()
    {
        // Can come back as null, which is passed on; callers assert on it. The settings go into
        // the manager context only after Reset has filled in their defaults.
        auto* settings = NewManagerObject<::GraphicsSettings>();
        if (settings != nullptr)
        {
            settings->Reset();
            SetManagerInContext(kManagerGraphicsSettings, settings);
        }
        return settings;
    }
};

TEST_F(ScriptableRenderPipelineGlue, DefaultMaterialsComeFromTheAssetByKind)
{
    ::GraphicsSettings* settings = InstallGraphicsSettings();
    ASSERT_NE(settings, nullptr);
    // Settings that name no asset are not enough to make a pipeline active.
    EXPECT_FALSE(IsScriptableRenderPipelineActive());
    EXPECT_EQ(GetBuiltinDefaultMaterial(BuiltinDefaultMaterialKind::kUI), nullptr) << "no asset";

    auto* asset = RazezAraruz::ScriptableObject::CreateInstance<PipelineGlueAsset>();
    ASSERT_NE(asset, nullptr);
    Track(asset);
    // The setting refers to the native object behind the wrapper by instance ID, so the managed
    // object has to be unwrapped first.
    Object* native = NativePtrFromManagedObject(ScriptingObjectPtr(asset));
    settings->m_CustomRenderPipeline = PPtr<MonoBehaviourClassKey>::FromInstanceID(native->GetInstanceID());
    EXPECT_TRUE(IsScriptableRenderPipelineActive());

    g_PipelineUIMaterial = static_cast<::Material*>(ProduceObjectFromType(
        nullptr, ::Material::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(g_PipelineUIMaterial, nullptr);
    DestroyAtTearDown(g_PipelineUIMaterial->GetInstanceID());
    // Opened before the lookups, so the check for zero entries covers the unanswered kinds too:
    // they have to give null without logging.
    LogCapture capture;
    EXPECT_EQ(GetBuiltinDefaultMaterial(BuiltinDefaultMaterialKind::kUI), g_PipelineUIMaterial);
    // The canvases' default material is the pipeline's then.
    EXPECT_EQ(UI::GetDefaultCanvasMaterial(), g_PipelineUIMaterial);
    // A method the asset does not have, and kinds past the table.
    EXPECT_EQ(GetBuiltinDefaultMaterial(BuiltinDefaultMaterialKind::kLine), nullptr);
    // kCount lies just past the last kind and -1 just before the first, so both ends of the table
    // lookup are tried.
    EXPECT_EQ(GetBuiltinDefaultMaterial(BuiltinDefaultMaterialKind::kCount), nullptr);
    EXPECT_EQ(GetBuiltinDefaultMaterial(static_cast<BuiltinDefaultMaterialKind>(-1)), nullptr);
    // This text is the name by which the method is looked up on the asset, so it has to match the
    // managed spelling exactly.
    EXPECT_STREQ(GetBuiltinDefaultMaterialMethodName(BuiltinDefaultMaterialKind::kUIETC1Supported),
                 "GetDefaultUIETC1SupportedMaterial");
    EXPECT_EQ(capture.entries().size(), 0u);
    // The asset answering no material gives null too.
    g_PipelineUIMaterial = nullptr;
    EXPECT_EQ(GetBuiltinDefaultMaterial(BuiltinDefaultMaterialKind::kUI), nullptr);
}

// Runs the entry once normally and once raising and expects the same from both, apart from the
// logged exception: one context built, the same one destroyed, and the held buffer's reference
// returned.
TEST_F(ScriptableRenderPipelineGlue, TheRenderCallReachesTheEntryAndAlwaysDestroysTheContext)
{
    // The 3 is the parameter count: the pipeline asset, the camera array and the context pointer.
    scripting::MethodRecord* entry =
        scripting::ClassGetMethodFromName(PipelineGlueEntry::ManagedClass(), "Render", 3);
    ASSERT_NE(entry, nullptr);
    SetScriptableRenderEntryForTests(entry);
    GameObject* first = NewGameObject("First");
    GameObject* second = NewGameObject("Second");
    core::string error(kMemString);
    Object* cameras[] = {AddComponent(*first, Camera::GetClassRuntimeType(), nullptr, &error),
                         AddComponent(*second, Camera::GetClassRuntimeType(), nullptr, &error)};
    // Checked together because either AddComponent can return null, and the camera IDs are read
    // without a further test.
    ASSERT_TRUE(cameras[0] && cameras[1]);

    for (bool raises : {false, true})
    {
        SCOPED_TRACE(raises ? "raising entry" : "plain entry");
        g_RenderedCameras.clear();
        g_RenderRaises = raises;
        // Made anew for each pass. It starts with one reference and the Retain below makes two;
        // the context raises that to three while it holds the buffer and brings it back to two.
        g_HeldBuffer = NEW_WITH_LABEL(RenderingCommandBuffer, kMemRenderer)(kMemRenderer);
        g_HeldBuffer->Retain(); // the test's own reference
        // The counters run on for the whole process, so the test compares differences and not
        // absolute values.
        const uint64_t built = GetScriptableRenderContextsBuilt();
        const uint64_t destroyed = GetScriptableRenderContextsDestroyed();
        LogCapture capture;
        RenderWithScriptableRenderPipeline(cameras, 2, nullptr, nullptr);
        // The cameras arrive in the order of the native array.
        EXPECT_EQ(g_RenderedCameras,
                  (std::vector<int32_t>{cameras[0]->GetInstanceID(), cameras[1]->GetInstanceID()}));
        EXPECT_EQ(GetScriptableRenderContextsBuilt(), built + 1);
        EXPECT_EQ(GetScriptableRenderContextsDestroyed(), destroyed + 1);
        // The context gave its reference back: the test's two are left.
        EXPECT_EQ(g_HeldBuffer->GetRefCount(), 2);
        // A raised exception ends as one log entry with its message and does not come out of the
        // render call, otherwise the lines after it would not be reached.
        EXPECT_EQ(capture.Count("render"), raises ? 1u : 0u);
        // No "Hidden/BlitCopyWithDepth" here: every context says so and goes on without its blit material.
        EXPECT_EQ(capture.Count("Unable to use Blit. Shader is not yet initialized!"), 1u);
        // One release for the creation and one for the extra Retain.
        g_HeldBuffer->Release();
        g_HeldBuffer->Release();
        // Cleared at once, because the entry would otherwise hand the released buffer to the next
        // context.
        g_HeldBuffer = nullptr;
    }

    // The core module's own entry takes the same three arguments and makes no pipeline here.
    SetScriptableRenderEntryForTests(nullptr);
    ASSERT_NE(GetCoreScriptingClasses().renderPipelineManager_DoRenderLoop_Internal, nullptr);
    g_RenderedCameras.clear();
    const uint64_t destroyed = GetScriptableRenderContextsDestroyed();
    LogCapture capture;
    RenderWithScriptableRenderPipeline(cameras, 2, nullptr, nullptr);
    // The recording entry is no longer installed, so the list stays empty even though a context
    // was built and destroyed.
    EXPECT_TRUE(g_RenderedCameras.empty());
    EXPECT_EQ(GetScriptableRenderContextsDestroyed(), destroyed + 1);
    EXPECT_EQ(capture.entries().size(), 1u) << "only the missing blit shader";
}

// Compares the render manager's camera walks without and with an active pipeline. Under a pipeline
// a walk only gathers and sorts its cameras and passes them on in one call, and the manager's own
// count of rendered cameras stands still.
TEST_F(ScriptableRenderPipelineGlue, UnderAnActivePipelineTheCameraWalksHandTheirCamerasToIt)
{
    ::GraphicsSettings* settings = InstallGraphicsSettings();
    ASSERT_NE(settings, nullptr);
    auto* asset = RazezAraruz::ScriptableObject::CreateInstance<PipelineGlueAsset>();
    ASSERT_NE(asset, nullptr);
    Track(asset);
    scripting::MethodRecord* entry =
        scripting::ClassGetMethodFromName(PipelineGlueEntry::ManagedClass(), "Render", 3);
    ASSERT_NE(entry, nullptr);
    SetScriptableRenderEntryForTests(entry);

    core::string error(kMemString);
    // Returns null when the component could not be added; the three results are asserted together
    // after the calls.
    auto newCamera = [&](const char* name, float depth)
    {
        Object* object = AddComponent(*NewGameObject(name), Camera::GetClassRuntimeType(), nullptr, &error);
        auto* camera = static_cast<Camera*>(object);
        if (camera != nullptr)
            camera->SetDepth(depth);
        return camera;
    };
    // Created first but with the greater depth, so creation order and depth order differ: the walk
    // must give Front (-1) and then Back (1).
    Camera* back = newCamera("Back", 1.0f);
    Camera* front = newCamera("Front", -1.0f);
    Camera* mirror = newCamera("Mirror", 0.0f);
    ASSERT_TRUE(back != nullptr && front != nullptr && mirror != nullptr);
    auto* texture = static_cast<RenderTexture*>(ProduceObjectFromType(
        nullptr, RenderTexture::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(texture, nullptr);
    DestroyAtTearDown(texture->GetInstanceID());
    texture->SetWidth(16);
    texture->SetHeight(16);
    // A target texture takes the mirror out of the display walks and into the off-screen one,
    // which is why the walk of display 0 counts two cameras and not three.
    CameraSetTargetTexture(*mirror, texture);

    RenderManager& manager = GetRenderManager();
    using IDs = std::vector<int32_t>;
    // Without an asset no pipeline is active: the cameras render themselves and the entry is never
    // called.
    {
        LogCapture quiet; // no device here
        EXPECT_EQ(manager.RenderCameras(0), 2u);
        EXPECT_TRUE(g_RenderedCameras.empty());
    }

    settings->m_CustomRenderPipeline = PPtr<MonoBehaviourClassKey>::FromInstanceID(
        NativePtrFromManagedObject(ScriptingObjectPtr(asset))->GetInstanceID());
    ASSERT_TRUE(IsScriptableRenderPipelineActive());
    // Taken after the walk without a pipeline, which did raise the count; from here on it must not
    // move.
    const uint64_t rendered = manager.GetCounters().camerasRendered;
    // One walk of the manager with the IDs it should hand over, in order. A display of -1 stands
    // for all displays, and the off-screen walk ignores the display.
    struct Walk
    {
        const char* name;
        bool offscreen;
        int display;
        IDs handed;
    } walks[] = {
        {"off-screen", true, 0, {mirror->GetInstanceID()}},
        {"display 0 in depth order", false, 0, {front->GetInstanceID(), back->GetInstanceID()}},
        {"every display", false, -1, {front->GetInstanceID(), back->GetInstanceID()}},
        {"an inactive display", false, 1, {}},
    };
    for (const Walk& walk : walks)
    {
        SCOPED_TRACE(walk.name);
        g_RenderedCameras.clear();
        // Set to the opposite of the expected value, so only an entry that really ran outside a
        // manager walk can turn it to false.
        g_ManagerRenderingInEntry = true;
        const uint64_t built = GetScriptableRenderContextsBuilt();
        LogCapture capture; // the missing blit shader
        // Both walks return how many cameras they handed over, and this has to agree with what the
        // entry recorded.
        const uint32_t handed =
            walk.offscreen ? manager.RenderOffscreenCameras() : manager.RenderCameras(walk.display);
        EXPECT_EQ(handed, walk.handed.size());
        EXPECT_EQ(g_RenderedCameras, walk.handed);
        // One render call for a walk with cameras, none for an empty one.
        EXPECT_EQ(GetScriptableRenderContextsBuilt(), built + (walk.handed.empty() ? 0 : 1));
        if (!walk.handed.empty())
        {
            EXPECT_FALSE(g_ManagerRenderingInEntry) << "the pipeline renders outside a walk of the manager";
        }
    }
    // No camera went through the built-in render.
    EXPECT_EQ(manager.GetCounters().camerasRendered, rendered);

    // A camera the pipeline destroys while it renders was handed over (its wrapper now has no native
    // object) and is forgotten safely afterwards.
    g_DestroyInEntry = back->GetInstanceID();
    g_RenderedCameras.clear();
    LogCapture capture;
    // Still 2: the count covers the cameras handed over, including the one the entry destroyed.
    EXPECT_EQ(manager.RenderCameras(0), 2u);
    // Front comes first by depth; the 0 is Back, whose wrapper lost its native object before the
    // entry read the array.
    EXPECT_EQ(g_RenderedCameras, (IDs{front->GetInstanceID(), 0}));
    EXPECT_FALSE(IsAlive(g_DestroyInEntry));
    g_RenderedCameras.clear();
    // The destroyed camera is no longer in the manager's list, so only Front is left to hand over.
    EXPECT_EQ(manager.RenderCameras(0), 1u);
    EXPECT_EQ(g_RenderedCameras, (IDs{front->GetInstanceID()}));
    // The camera lets go of the texture before tear-down destroys it.
    CameraSetTargetTexture(*mirror, nullptr);
    // The walks put the frame's values on the shader globals; they go with the test.
    ClearGlobalShaderProperties();
}

// A command buffer's plug-in event: the events that ran, in order.
std::vector<int32_t> g_PipelineCameraEvents;
// The ID is fixed when the event is put into the buffer, so the recorded list tells which buffers
// ran and in which order.
void RecordPipelineCameraEvent(int32_t eventID, void*)
{
    g_PipelineCameraEvents.push_back(eventID);
}

// Renders one camera through CameraStandaloneRender in four situations and checks three things for
// each: who was handed to the pipeline, which command buffers ran, and what was logged.
TEST_F(ScriptableRenderPipelineGlue, UnderAnActivePipelineACameraRenderedAloneIsHandedToItAndRunsItsLastEvent)
{
    ::GraphicsSettings* settings = InstallGraphicsSettings();
    ASSERT_NE(settings, nullptr);
    auto* asset = RazezAraruz::ScriptableObject::CreateInstance<PipelineGlueAsset>();
    ASSERT_NE(asset, nullptr);
    Track(asset);
    scripting::MethodRecord* entry =
        scripting::ClassGetMethodFromName(PipelineGlueEntry::ManagedClass(), "Render", 3);
    ASSERT_NE(entry, nullptr);
    SetScriptableRenderEntryForTests(entry);
    // A device that runs the buffers' plug-in events, for this test alone.
    struct DeviceScope
    {
        // The destructor's body runs before this member is destroyed, so the global device pointer
        // is cleared while the device still exists. This also holds when an ASSERT leaves the test
        // early.
        GfxDeviceNull device;
        DeviceScope() { SetGfxDevice(&device); }
        ~DeviceScope() { SetGfxDevice(nullptr); }
    } deviceScope;
    core::string error(kMemString);
    auto* camera = static_cast<Camera*>(
        AddComponent(*NewGameObject("Alone"), Camera::GetClassRuntimeType(), nullptr, &error));
    ASSERT_NE(camera, nullptr) << error.c_str();
    // Buffers at the loop's last queue (17) and after everything (20).
    RenderingCommandBuffer* buffers[2] = {RenderingCommandBuffer::Create(kMemRenderer),
                                          RenderingCommandBuffer::Create(kMemRenderer)};
    // Each number is both the queue the buffer is added to and the ID its plug-in event reports,
    // so the recorded list reads directly as a list of queues.
    const int32_t events[2] = {17, 20};
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_NE(buffers[i], nullptr);
        buffers[i]->PluginEvent(&RecordPipelineCameraEvent, events[i]);
        ASSERT_TRUE(camera->AddCommandBuffer(events[i], buffers[i]));
    }
    using IDs = std::vector<int32_t>;
    // The events column separates the two paths: {17, 20} for the built-in loop, {20} for a
    // hand-over, and nothing when the render is refused.
    struct Case
    {
        const char* what;
        bool pipeline;
        bool alreadyRendering;
        IDs handed;
        std::vector<int32_t> events;
        const char* warning; // null: none
        bool shrunkBeforeRender = false; // the before-render callback zeroes the viewport
    };
    const Case cases[] = {
        // Without a pipeline the camera is culled and drawn by the built-in loop.
        {"no pipeline", false, false, {}, {17, 20}, nullptr},
        // With one the camera alone goes to it; the built-in loop's events do not run, the last one does.
        {"a pipeline", true, false, {camera->GetInstanceID()}, {20}, nullptr},
        {"a pipeline, the camera already rendering", true, true, {}, {},
         "Attempting to render from camera 'Alone' that is current being used for rendering."},
        // Made invalid by the callbacks before its render: nothing reaches the pipeline, no event runs.
        {"a pipeline, the camera no longer valid after its callbacks", true, false, {}, {},
         "After executing OnPreRender callback, camera 'Alone' is no longer valid to use for rendering.", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A default-made PPtr refers to no object, which switches the pipeline off for that case.
        settings->m_CustomRenderPipeline =
            c.pipeline ? PPtr<MonoBehaviourClassKey>::FromInstanceID(
                             NativePtrFromManagedObject(ScriptingObjectPtr(asset))->GetInstanceID())
                       : PPtr<MonoBehaviourClassKey>();
        ASSERT_EQ(IsScriptableRenderPipelineActive(), c.pipeline);
        g_RenderedCameras.clear();
        g_PipelineCameraEvents.clear();
        const uint64_t built = GetScriptableRenderContextsBuilt();
        LogCapture capture; // the missing blit shader
        // Setting the flag by hand imitates a render request that arrives while the camera is
        // already rendering.
        if (c.alreadyRendering)
            camera->SetIsRendering(true);
        // Saved before the callback can zero it and put back below, so that the camera is valid
        // again after this case.
        const Rectf viewport = camera->GetNormalizedViewportRect();
        // The lambda captures nothing and works on the camera it is given, so it can be passed as
        // a plain callback.
        if (c.shrunkBeforeRender)
            SetCameraBeforeRenderCallback(
                [](Camera& rendered) { rendered.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.0f, 0.0f)); });
        CameraStandaloneRender(*camera, kCameraRenderSetupViewport, nullptr, core::string(), nullptr);
        if (c.shrunkBeforeRender)
        {
            // The callback is global and not tied to this camera, so it has to be removed before
            // anything else renders.
            SetCameraBeforeRenderCallback(nullptr);
            // The render let go of the camera: its flag fell back by itself.
            EXPECT_FALSE(camera->IsRendering());
            camera->SetNormalizedViewportRect(viewport);
        }
        // Takes back the flag that was set by hand for the already-rendering case.
        camera->SetIsRendering(false);
        EXPECT_EQ(g_RenderedCameras, c.handed);
        // A refused render must not even build a context.
        EXPECT_EQ(GetScriptableRenderContextsBuilt(), built + (c.handed.empty() ? 0 : 1));
        EXPECT_EQ(g_PipelineCameraEvents, c.events);
        EXPECT_EQ(camera->IsRendering(), false);
        if (c.warning != nullptr)
        {
            EXPECT_EQ(capture.Count(c.warning), 1u);
        }
    }
    // The camera gives up its buffers first, then the test releases the references it got from
    // Create.
    camera->RemoveAllCommandBuffers();
    for (RenderingCommandBuffer* buffer : buffers)
        buffer->Release();
    settings->m_CustomRenderPipeline = PPtr<MonoBehaviourClassKey>();
    ClearGlobalShaderProperties();
}

// What a render callback saw each time it was called: the rendering camera's view forward axis.
struct CallbackRecord
{
    // Has to be set before the render starts, as RecordRenderCallback follows it without a null
    // test.
    Camera* camera = nullptr;
    std::vector<Vector3f> forwards;
};
void RecordRenderCallback(void* data)
{
    auto* record = static_cast<CallbackRecord*>(data);
    // A view matrix looks down its negative z axis, so its third row is the camera's backward
    // direction in world space. Negating it gives the forward axis: a row of (-1, 0, 0) means the
    // camera looks along (1, 0, 0).
    const Matrix4x4f& view = record->camera->GetWorldToCameraMatrix();
    record->forwards.push_back(Vector3f(-view.Get(2, 0), -view.Get(2, 1), -view.Get(2, 2)));
}

// A pipeline asset set as the graphics settings' pipeline, the recording entry, a null device that runs
// plug-in events, and a camera with a buffer of event 20 (after everything).
class PipelineCameraRender : public ScriptableRenderPipelineGlue
{
protected:
    void SetUp() override
    {
        ScriptableRenderPipelineGlue::SetUp();
        // An ASSERT returns only from the function it stands in, so a fatal failure in the base
        // SetUp has to be looked for here before going on.
        if (HasFatalFailure())
            return;
        settings = InstallGraphicsSettings();
        ASSERT_NE(settings, nullptr);
        asset = RazezAraruz::ScriptableObject::CreateInstance<PipelineGlueAsset>();
        ASSERT_NE(asset, nullptr);
        Track(asset);
        scripting::MethodRecord* entry =
            scripting::ClassGetMethodFromName(PipelineGlueEntry::ManagedClass(), "Render", 3);
        ASSERT_NE(entry, nullptr);
        SetScriptableRenderEntryForTests(entry);
        // Copied before the next line changes the caps. No ASSERT stands between here and
        // deviceSet = true, so TearDown restores the copy exactly when it was taken.
        savedCaps = GetGraphicsCaps();
        GetGraphicsCaps().hasRenderToCubemap = true;
        // With all bits set, no format check can refuse the cube's colour format.
        for (uint32_t& bits : formats.formatCaps)
            bits = 0xFFFFFFFFu;
        rtCaps.maxRenderTextureSize = 2048;
        rtCaps.npotRT = 2;
        rtCaps.hasRenderToCubemap = rtCaps.hasDepthRenderTexture = true;
        // The override caps point at another member of the fixture, so both live until TearDown
        // has removed the override.
        rtCaps.formats = &formats;
        RenderTexture::SetCapsOverride(&rtCaps);
        SetGfxDevice(&device);
        // From here on TearDown has the device, the render buffers and the caps to undo, even if
        // the next ASSERT fails.
        deviceSet = true;
        ASSERT_TRUE(InitRenderBufferManager());
        // The face copies blit through the copy material.
        mapper = NewManagerObject<ScriptMapper>();
        ASSERT_NE(mapper, nullptr);
        // The mapper must be in the manager context and the shader registered under its name
        // before the first face copy asks for the copy material.
        SetManagerInContext(kManagerScriptMapper, mapper);
        Shader* blit = static_cast<Shader*>(NewObjectOfType(Shader::GetClassRuntimeType()));
        ASSERT_NE(blit, nullptr);
        Track(blit);
        BuildTestShader(*blit, "Hidden/BlitCopy", 1, false);
        RegisterTestShader(*mapper, *blit);
        core::string error(kMemString);
        camera = static_cast<Camera*>(
            AddComponent(*NewGameObject("Faces"), Camera::GetClassRuntimeType(), nullptr, &error));
        ASSERT_NE(camera, nullptr) << error.c_str();
        last = RenderingCommandBuffer::Create(kMemRenderer);
        ASSERT_NE(last, nullptr);
        last->PluginEvent(&RecordPipelineCameraEvent, 20);
        ASSERT_TRUE(camera->AddCommandBuffer(20, last));
        // Other tests use the same list, so it is emptied once the camera is ready.
        g_PipelineCameraEvents.clear();
    }
    // GoogleTest also calls this when SetUp failed half-way, hence the test on each pointer that
    // may still be null. What depends on the device goes before the device itself.
    void TearDown() override
    {
        if (camera != nullptr)
            camera->RemoveAllCommandBuffers();
        if (last != nullptr)
            last->Release();
        // The fixture owns the cubes and deletes them while the render buffer manager and the
        // device are still there.
        for (RenderTexture* texture : textures)
            DeleteObjectInternal(texture);
        textures.clear();
        {
            // The braces limit the capture to fetching and destroying the copy material, so that
            // log output from the rest of the tear-down is not swallowed.
            LogCapture quiet;
            if (Material* copy = GetBlitMaterial(BlitMaterialKind::kCopy))
                DestroyObjectImmediately(copy, true);
        }
        ClearBlitMaterials();
        if (settings != nullptr)
            settings->m_CustomRenderPipeline = PPtr<MonoBehaviourClassKey>();
        if (deviceSet)
        {
            // No render texture may stay active once the buffer manager is cleaned up, so the
            // active one is reset first.
            RenderTextureSetActive(nullptr);
            CleanupRenderBufferManager();
            ClearGlobalShaderProperties();
            SetGfxDevice(nullptr);
            RenderTexture::SetCapsOverride(nullptr);
            GetGraphicsCaps() = savedCaps;
        }
        SetManagerInContext(kManagerScriptMapper, nullptr);
        ScriptableRenderPipelineGlue::TearDown();
    }
    // Turns the pipeline on or off through the settings alone. A failed ASSERT in here leaves only
    // this helper, and the calling test goes on.
    void UsePipeline(bool on)
    {
        settings->m_CustomRenderPipeline =
            on ? PPtr<MonoBehaviourClassKey>::FromInstanceID(
                     NativePtrFromManagedObject(ScriptingObjectPtr(asset))->GetInstanceID())
               : PPtr<MonoBehaviourClassKey>();
        ASSERT_EQ(IsScriptableRenderPipelineActive(), on);
    }
    RenderTexture* NewCube(int size)
    {
        auto* texture = static_cast<RenderTexture*>(NewObjectOfType(RenderTexture::GetClassRuntimeType()));
        if (texture == nullptr)
            return nullptr;
        // Noted as soon as it exists, so TearDown deletes the cube whatever the test does with it.
        textures.push_back(texture);
        texture->SetWidth(size);
        texture->SetHeight(size);
        texture->SetColorFormat(kRTFormatARGB32);
        texture->SetAntiAliasing(1);
        // The dimension turns the square texture into a cube with six faces of the given size.
        texture->SetDimension(kTexDimCube);
        texture->SetDepthFormat(kDepthFormatNone);
        return texture;
    }

    ::GraphicsSettings* settings = nullptr;
    RazezAraruz::ScriptableObject* asset = nullptr;
    GraphicsCaps savedCaps;
    // A second caps object of which only the format table is used; rtCaps points at it.
    GraphicsCaps formats;
    RenderTextureCaps rtCaps;
    GfxDeviceNull device;
    // True once the device and the caps override are in place, and so tells TearDown whether there
    // is anything to undo.
    bool deviceSet = false;
    ScriptMapper* mapper = nullptr;
    Camera* camera = nullptr;
    // The fixture keeps the reference from Create in addition to whatever the camera holds, and
    // releases it in TearDown.
    RenderingCommandBuffer* last = nullptr;
    std::vector<RenderTexture*> textures;
};

// An absolute tolerance per component, which suits the unit axes compared here but not long
// vectors.
bool NearAxis(const Vector3f& a, const Vector3f& b)
{
    return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f;
}

// Renders a cube with different face masks and reads the camera's direction inside the callback.
// This shows that the view is already turned to the right face when the pipeline is called.
TEST_F(PipelineCameraRender, UnderAPipelineEachCubeFaceIsHandedOverWithTheCallersRenderCallback)
{
    RenderTexture* cube = NewCube(16);
    ASSERT_NE(cube, nullptr);
    const int32_t id = camera->GetInstanceID();
    struct Case
    {
        const char* what;
        bool pipeline;
        bool enabled;
        // Bit i selects face i: 1 | 2 | 32 sets bits 0, 1 and 5, which are the +X, -X and -Z
        // entries of the full list.
        int32_t mask;
        std::vector<Vector3f> forwards; // what the callback saw, face by face
    };
    // Listed in the order of the mask bits, which is also the order in which the faces are
    // rendered.
    const std::vector<Vector3f> all = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    const Case cases[] = {
        {"every face", true, true, 63, all},
        {"three faces", true, true, 1 | 2 | 32, {{1, 0, 0}, {-1, 0, 0}, {0, 0, -1}}},
        // The face render's flags hold "render while inactive": a disabled camera's faces run event 20.
        {"every face of a disabled camera", true, false, 63, all},
        {"no face", true, true, 0, {}},
        // The built-in render has no use for the callback.
        {"no pipeline", false, true, 1 | 4, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        UsePipeline(c.pipeline);
        camera->SetEnabled(c.enabled);
        g_RenderedCameras.clear();
        g_PipelineCameraEvents.clear();
        // A new record for each case, so the directions of one case do not run into the next.
        CallbackRecord record;
        record.camera = camera;
        CubemapRenderOptions options;
        options.renderCallback = &RecordRenderCallback;
        options.renderCallbackData = &record;
        LogCapture capture; // the pipeline context's missing blit shader
        // True is expected for a mask of 0 as well: rendering no face still counts as success.
        EXPECT_TRUE(CameraRenderToCubemap(*camera, cube, c.mask, options));
        // Fatal, because the loop below uses one index for both lists.
        ASSERT_EQ(record.forwards.size(), c.forwards.size());
        for (size_t i = 0; i < c.forwards.size(); ++i)
            EXPECT_TRUE(NearAxis(record.forwards[i], c.forwards[i])) << "face " << i;
        // One hand-over and one event 20 per face under the pipeline; the built-in render runs event 20
        // per face too, and hands nothing over.
        const size_t faces = size_t(std::popcount(uint32_t(c.mask)));
        // The round brackets matter: they make a list of that many copies of the ID. A mask of 1 |
        // 2 | 32 has three bits set, so the ID is expected three times.
        EXPECT_EQ(g_RenderedCameras, c.pipeline ? std::vector<int32_t>(faces, id) : std::vector<int32_t>());
        // Holds with and without a pipeline: the mask 1 | 4 in the built-in case gives two events
        // although nothing is handed over.
        EXPECT_EQ(g_PipelineCameraEvents, std::vector<int32_t>(faces, 20));
        EXPECT_FALSE(camera->IsRendering());
    }
    camera->SetEnabled(true);
}

// Calls the hand-over directly. The camera reaches the pipeline whatever the flags are; they only
// decide whether its buffers of event 20 run afterwards, which takes an enabled camera or
// kCameraRenderIfInactive.
TEST_F(PipelineCameraRender, TheHandOverPassesTheCallbackAndItsFlagsDecideTheLastEvent)
{
    UsePipeline(true);
    const int32_t id = camera->GetInstanceID();
    struct Case
    {
        const char* what;
        uint32_t flags;
        bool enabled;
        bool withCallback;
        bool lastEvent;
    };
    // The second row is the only one without the last event: the camera is disabled and no flag
    // allows for that. Adding further flags to kCameraRenderIfInactive changes nothing.
    const Case cases[] = {
        {"enabled, no flags", 0, true, true, true},
        {"disabled, no flags", 0, false, true, false},
        {"disabled, render while inactive", kCameraRenderIfInactive, false, true, true},
        {"disabled, a cube face's flags", kCameraRenderIfInactive | kCameraRenderSetupViewport, false, true,
         true},
        {"disabled, a replacement render while inactive", kCameraRenderIfInactive | kCameraRenderReplacement,
         false, true, true},
        {"enabled, no callback", kCameraRenderIfInactive, true, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        camera->SetEnabled(c.enabled);
        g_RenderedCameras.clear();
        g_PipelineCameraEvents.clear();
        CallbackRecord record;
        record.camera = camera;
        LogCapture capture;
        CameraRenderThroughPipeline(*camera, c.flags, c.withCallback ? &RecordRenderCallback : nullptr,
                                    c.withCallback ? &record : nullptr);
        // Handed over whatever the flags, the callback called once with its own data.
        EXPECT_EQ(g_RenderedCameras, std::vector<int32_t>{id});
        EXPECT_EQ(record.forwards.size(), c.withCallback ? 1u : 0u);
        EXPECT_EQ(g_PipelineCameraEvents, c.lastEvent ? std::vector<int32_t>{20} : std::vector<int32_t>());
    }
    camera->SetEnabled(true);
}

// The class name of the exception the body raised ("" when none).
std::string RaisedClass(const std::function<void()>& body)
{
    // Only the scripting wrapper is caught; any other C++ exception passes through and fails the
    // test.
    try
    {
        body();
    }
    catch (const scripting::Ra2DizExceptionWrapper& carrier)
    {
        // This is the bare class name without its namespace, so callers compare with
        // "ObjectDisposedException" and not with "System.ObjectDisposedException".
        return scripting::ClassGetName(scripting::ObjectGetClass(carrier.Get()));
    }
    return "";
}

// A static_cast checks nothing at run time, so callers pass only objects whose class is a pipeline
// asset.
RazezAraruz::IRenderPipelineAsset* AsPipe(scripting::Object* asset)
{
    return static_cast<RazezAraruz::IRenderPipelineAsset*>(asset);
}

// ObjectIsInstance gives null for an object of another class, so a null result means either no
// current pipeline or one that is not a CountingPipeline.
CountingPipeline* CurrentCountingPipeline()
{
    return static_cast<CountingPipeline*>(scripting::ObjectIsInstance(
        RazezAraruz::RenderPipelineManager::get_currentPipeline(), CountingPipeline::ManagedClass()));
}

// Drives the manager's render loop directly, with no native camera or context. It follows one
// pipeline through reuse, disposal, a change of asset and the clean-up, counting the pipelines
// made: 1, 2, 3, and still 3 at the end.
TEST_F(ScriptableRenderPipelineGlue, TheManagerKeepsOnePipelinePerAssetAndRemakesADisposedOne)
{
    using RazezAraruz::RenderPipelineManager;
    auto* first = RazezAraruz::ScriptableObject::CreateInstance<CountingPipelineAsset>();
    auto* second = RazezAraruz::ScriptableObject::CreateInstance<CountingPipelineAsset>();
    ASSERT_TRUE(first != nullptr && second != nullptr);
    Track(first);
    Track(second);
    // The fixture does not reset this count, and the checks below use absolute values.
    g_PipelinesMade = 0;
    int context = 0;
    // The two slots stay null; the counting pipeline looks at the length only.
    scripting::Array* cameras = scripting::ArrayNew(RazezAraruz::Camera::ManagedClass(), 2, nullptr);

    RenderPipelineManager::DoRenderLoop_Internal(AsPipe(first), cameras, &context);
    RenderPipelineManager::DoRenderLoop_Internal(AsPipe(first), cameras, &context);
    EXPECT_EQ(g_PipelinesMade, 1) << "the same asset twice: one pipeline";
    CountingPipeline* pipeline = CurrentCountingPipeline();
    ASSERT_NE(pipeline, nullptr);
    EXPECT_EQ(pipeline->m_Renders, 2);
    EXPECT_EQ(pipeline->m_Cameras, 2u);
    EXPECT_EQ(pipeline->m_Context, &context);
    ASSERT_NE(first->CreatedInstances(), nullptr);
    // The asset keeps its own list of the pipelines made from it, and that list is what lets them
    // be disposed when the asset is changed.
    EXPECT_EQ(first->CreatedInstances()->GetCount(), 1);

    // A pipeline that says it is disposed is made again from the same asset.
    pipeline->Dispose();
    RenderPipelineManager::DoRenderLoop_Internal(AsPipe(first), cameras, &context);
    EXPECT_EQ(g_PipelinesMade, 2);
    // Fatal when it is still the old object, as the count on the next line is meant for the new
    // pipeline.
    ASSERT_NE(CurrentCountingPipeline(), pipeline);
    // A count of 1 shows that the render which found the old pipeline disposed went to its
    // replacement and was not lost.
    EXPECT_EQ(CurrentCountingPipeline()->m_Renders, 1);

    // Another asset: the first one's pipelines are disposed and forgotten, a new one is made.
    CountingPipeline* before = CurrentCountingPipeline();
    RenderPipelineManager::DoRenderLoop_Internal(AsPipe(second), cameras, &context);
    EXPECT_EQ(g_PipelinesMade, 3);
    // The test never disposed this one itself, so the manager must have done it on the change of
    // asset.
    EXPECT_TRUE(before->get_disposed());
    EXPECT_EQ(first->CreatedInstances()->GetCount(), 0);
    EXPECT_EQ(RenderPipelineManager::CurrentAssetForTests(), AsPipe(second));

    // The base render of a disposed pipeline raises; the clean-up forgets asset and pipeline.
    CountingPipeline* last = CurrentCountingPipeline();
    last->Dispose();
    // The qualified name skips the counting override and calls the base render itself, where the
    // check for a disposed pipeline is made.
    EXPECT_EQ(RaisedClass([&] { last->RazezAraruz::RenderPipeline::Render({&context}, cameras); }),
              "ObjectDisposedException");
    // A value other than the default 1, so the check after the clean-up can see that the features
    // were reset.
    RazezAraruz::SupportedRenderingFeatures::get_active()->m_SupportedLightmapsModes = 3;
    RenderPipelineManager::CleanupRenderPipeline();
    EXPECT_EQ(RenderPipelineManager::get_currentPipeline(), nullptr);
    EXPECT_EQ(RenderPipelineManager::CurrentAssetForTests(), nullptr);
    EXPECT_EQ(RazezAraruz::SupportedRenderingFeatures::get_active()->get_supportedLightmapsModes(), 1)
        << "the features are the defaults again";
    // Without an asset nothing is made or rendered.
    RenderPipelineManager::DoRenderLoop_Internal(nullptr, cameras, &context);
    EXPECT_EQ(g_PipelinesMade, 3);
    EXPECT_EQ(RenderPipelineManager::get_currentPipeline(), nullptr);
}

// Goes the whole way from the native render call to the pipeline: with no test entry installed,
// the core module's entry runs with the asset named in the graphics settings.
TEST_F(ScriptableRenderPipelineGlue, TheRenderCallReachesTheConfiguredAssetsPipeline)
{
    ::GraphicsSettings* settings = InstallGraphicsSettings();
    ASSERT_NE(settings, nullptr);
    auto* asset = RazezAraruz::ScriptableObject::CreateInstance<CountingPipelineAsset>();
    // Also a scriptable object but not derived from RenderPipelineAsset, so the setting can name
    // it while the managed getter must answer null.
    auto* plain = RazezAraruz::ScriptableObject::CreateInstance<PipelineGlueAsset>();
    ASSERT_TRUE(asset != nullptr && plain != nullptr);
    Track(asset);
    Track(plain);
    // Takes any wrapper, so the same steps can install the asset that fits and the one that does
    // not.
    auto configure = [&](scripting::Object* wrapper)
    {
        Object* native = NativePtrFromManagedObject(ScriptingObjectPtr(wrapper));
        settings->m_CustomRenderPipeline =
            PPtr<MonoBehaviourClassKey>::FromInstanceID(native->GetInstanceID());
    };
    configure(plain);
    EXPECT_EQ(RazezAraruz::Rendering::GraphicsSettings::get_renderPipelineAsset(), nullptr)
        << "a scriptable object that is no pipeline asset";
    configure(asset);
    EXPECT_EQ(RazezAraruz::Rendering::GraphicsSettings::get_renderPipelineAsset(), asset);

    GameObject* holder = NewGameObject("Camera");
    core::string error(kMemString);
    Object* cameras[] = {AddComponent(*holder, Camera::GetClassRuntimeType(), nullptr, &error)};
    ASSERT_NE(cameras[0], nullptr);
    LogCapture capture;
    RenderWithScriptableRenderPipeline(cameras, 1, nullptr, nullptr);
    CountingPipeline* pipeline = CurrentCountingPipeline();
    ASSERT_NE(pipeline, nullptr);
    EXPECT_EQ(pipeline->m_Renders, 1);
    EXPECT_EQ(pipeline->m_Cameras, 1u);
    // This time the context is a real one built by the render call; its address is not known here,
    // so it is only checked for null.
    EXPECT_NE(pipeline->m_Context, nullptr);
    // The manager would hold on to the pipeline and its asset past the end of the test, so it is
    // told to let go here; this also disposes the pipeline.
    RazezAraruz::RenderPipelineManager::CleanupRenderPipeline();
    EXPECT_TRUE(pipeline->get_disposed());
}

// Changes the fields of the active features object and asks the static queries. The object is
// shared, so the test puts the defaults back both before it starts and when it ends.
TEST_F(ScriptableRenderPipelineGlue, TheSupportedFeaturesAnswerBakeTypesMixedModesAndTheFallback)
{
    using RazezAraruz::SupportedRenderingFeatures;
    RazezAraruz::RenderPipelineManager::CleanupRenderPipeline(); // the default features
    SupportedRenderingFeatures* active = SupportedRenderingFeatures::get_active();
    auto bakeType = [](int32_t type)
    {
        // Starts as 2, which is neither answer, so a call that wrote nothing would be noticed.
        uint8_t supported = 2;
        SupportedRenderingFeatures_IsLightmapBakeTypeSupportedByRef(type, &supported);
        return int(supported);
    };
    EXPECT_EQ(bakeType(1), 1) << "mixed with the defaults";
    EXPECT_EQ(bakeType(3), 1);
    // The bake types are still the defaults here, so the refusal comes from the empty mixed modes
    // alone.
    active->m_SupportedMixedLightingModes = 0;
    EXPECT_EQ(bakeType(1), 0) << "mixed needs a mixed mode";
    active->m_SupportedMixedLightingModes = 7;
    active->m_SupportedLightmapBakeTypes = 1;
    EXPECT_EQ(bakeType(1), 0) << "mixed needs baked";
    EXPECT_EQ(bakeType(3), 0) << "both bits are needed";
    // Back to all bake types, so the narrowing above does not carry over into the checks that
    // follow.
    active->m_SupportedLightmapBakeTypes = 7;

    // Starts as the opposite of the first expected answer, so the call has to write it.
    bool lightmaps = true;
    SupportedRenderingFeatures::IsLightmapsModeSupportedByRef(2, lightmaps);
    EXPECT_FALSE(lightmaps) << "only lightmap mode flag 1 by default";
    SupportedRenderingFeatures::IsLightmapsModeSupportedByRef(1, lightmaps);
    EXPECT_TRUE(lightmaps);

    // The supported modes are a bit mask while the mode is an index, and mode m needs bit 1 << m.
    // Mode 1 needs 2, which mask 2 has; mode 2 needs 4, which mask 3 lacks; mode 3 needs 8, which
    // mask 7 lacks.
    struct MixedCase
    {
        int32_t supportedModes;
        int32_t mode;
        bool supported;
    };
    for (const MixedCase c : {MixedCase{7, 0, true}, MixedCase{2, 0, false}, MixedCase{2, 1, true},
                              MixedCase{4, 2, true}, MixedCase{3, 2, false}, MixedCase{7, 3, false}})
    {
        active->m_SupportedMixedLightingModes = c.supportedModes;
        EXPECT_EQ(SupportedRenderingFeatures::IsMixedLightingModeSupported(c.mode), c.supported)
            << c.supportedModes << " " << c.mode;
    }

    // The default is a flag and the fallback an index, so a supported default of 4 gives 2. A
    // default of 0, or one that is not supported, gives way to a supported mode: mask 2 gives 1
    // and mask 7 gives 2. With no supported mode at all the answer is 0.
    struct FallbackCase
    {
        int32_t defaultMode;
        int32_t supportedModes;
        int32_t fallback;
    };
    for (const FallbackCase c :
         {FallbackCase{4, 7, 2}, FallbackCase{2, 7, 1}, FallbackCase{1, 7, 0}, FallbackCase{0, 2, 1},
          FallbackCase{4, 2, 1}, FallbackCase{0, 7, 2}, FallbackCase{4, 0, 0}})
    {
        active->m_DefaultMixedLightingMode = c.defaultMode;
        active->m_SupportedMixedLightingModes = c.supportedModes;
        // No case expects -1, so an answer that was never written fails.
        int32_t fallback = -1;
        SupportedRenderingFeatures::FallbackMixedLightingModeByRef(fallback);
        EXPECT_EQ(fallback, c.fallback) << c.defaultMode << " " << c.supportedModes;
    }
    RazezAraruz::RenderPipelineManager::CleanupRenderPipeline();
}

// The event accepts any delegate object in its signature and checks the type when it combines.
// Which exception a wrong type raises depends on whether a handler is already there.
TEST_F(ScriptableRenderPipelineGlue, BeginFrameRenderingTakesOnlyItsOwnDelegateType)
{
    using RazezAraruz::RenderPipeline;
    // The target is null, so the delegate needs only the method record and no PipelineGlueEntry
    // object.
    scripting::Delegate* own = scripting::DelegateNew(
        RazezAraruz::BeginFrameRenderingAction::ManagedClass(), nullptr,
        scripting::ClassGetMethodFromName(PipelineGlueEntry::ManagedClass(), "OnFrame", 1), nullptr);
    scripting::Delegate* other = scripting::DelegateNew(
        scripting::Action::ManagedClass(), nullptr,
        scripting::ClassGetMethodFromName(PipelineGlueEntry::ManagedClass(), "OnNothing", 0), nullptr);
    ASSERT_TRUE(own != nullptr && other != nullptr);
    // Into the empty event the other type fails its cast; beside a handler, the combination fails.
    EXPECT_EQ(RaisedClass([&] { RenderPipeline::add_beginFrameRendering(other); }), "InvalidCastException");
    // The failed cast must not have stored the delegate.
    EXPECT_EQ(RenderPipeline::BeginFrameRenderingForTests(), nullptr);
    RenderPipeline::add_beginFrameRendering(own);
    // Adding the same delegate twice gives two entries; an event does not drop duplicates.
    RenderPipeline::add_beginFrameRendering(own);
    EXPECT_EQ(scripting::DelegateInvocationCount(RenderPipeline::BeginFrameRenderingForTests()), 2u);
    EXPECT_EQ(RaisedClass([&] { RenderPipeline::add_beginFrameRendering(other); }), "ArgumentException");
    EXPECT_EQ(scripting::DelegateInvocationCount(RenderPipeline::BeginFrameRenderingForTests()), 2u)
        << "left as it was";
    // Each removal takes away one entry, so two are needed to get back to the null, empty event.
    // The event is static, and a handler left in it would still be there for later tests.
    RenderPipeline::remove_beginFrameRendering(own);
    RenderPipeline::remove_beginFrameRendering(own);
    EXPECT_EQ(RenderPipeline::BeginFrameRenderingForTests(), nullptr);
}
} // namespace
} // namespace enginetests
