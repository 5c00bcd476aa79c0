// Replaying recorded streams on a null device with the render-texture pool: what reaches the device,
// the pass context and the pool, the lookups' warnings, the unknown-kind and async-compute messages,
// and what is restored after the stream.
#include "Runtime/Graphics/CommandBuffer/CommandBufferExecution.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/AsyncReadbackManager.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Tests/TextureTestSupport.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Tests/LogCapture.h"

namespace
{
// Stands in for the GPU: each override notes its arguments in a vector or counter that the tests
// compare once the stream has been replayed. Nothing here resets those members, so a test that
// replays several times has to clear what it compares, as the queue test does.
class ExecutionDevice : public TextureRecordingDevice
{
public:
    void Clear(uint32_t flags, const ColorRGBAf& color, float depth, int stencil) override
    {
        clears.push_back(flags);
        lastColor = color;
        lastDepth = depth;
        lastStencil = stencil;
    }
    void SetRandomWriteTargetTexture(int index, TextureID texture) override
    {
        // The texture is stored as a plain int32_t so that an entry can be compared with a pair
        // built from kNoTextureID or from a texture's own ID.
        randomWrites.push_back({index, int32_t(texture)});
    }
    void ClearRandomWriteTargets() override { ++randomWriteResets; }
    void UpdateTextureFromPlugin(GfxPluginDataCallback callback, TextureUpdateParams* params) override
    {
        // The callback is checked but not invoked. That is why the plug-in test, which hands
        // RecordPluginCall to four commands, expects only three recorded calls and one entry here.
        if (callback != nullptr && params != nullptr)
            textureUpdates.push_back({int(params->textureID), int(params->userData)});
    }
    void SetCurrentExecutionQueue(int32_t queue) override
    {
        queues.push_back(queue);
        // The base class is called as well, because the queue test also reads
        // GetCurrentExecutionQueue after the run and not just the list of switches.
        TextureRecordingDevice::SetCurrentExecutionQueue(queue);
    }
    void UpdateGPUFence(void* fence, int32_t stage) override { fences.push_back({"update", fence, stage}); }
    void WaitOnGPUFence(void* fence, int32_t stage) override { fences.push_back({"wait", fence, stage}); }
    // Updates and waits share this one record type and one vector, so a comparison also checks the
    // order of waits relative to updates. Two separate lists would lose that.
    struct FenceCall
    {
        std::string what;
        void* fence;
        int32_t stage;
        // Compares the text by value and the fence by address, which lets EXPECT_EQ match whole
        // vectors of calls.
        bool operator==(const FenceCall&) const = default;
    };
    std::vector<int32_t> queues;
    std::vector<FenceCall> fences;
    std::vector<std::pair<int, int>> textureUpdates;
    std::vector<uint32_t> clears;
    std::vector<std::pair<int, int32_t>> randomWrites;
    int randomWriteResets = 0;
    ColorRGBAf lastColor;
    float lastDepth = 0.0f;
    // Starts at a value no test expects, so reading 0 after a clear proves that Clear was reached
    // and passed a stencil of 0.
    int lastStencil = -1;
};

// Names a temporary by property name. The ID is looked up when the stream is replayed, so it may
// name a temporary that no command has requested; several tests depend on this.
RenderTargetIdentifier Temp(int32_t nameID)
{
    RenderTargetIdentifier id;
    id.type = kBuiltinRTPropertyName;
    id.nameID = nameID;
    return id;
}

RenderTargetIdentifier Builtin(int32_t type)
{
    RenderTargetIdentifier id;
    id.type = type;
    // With nameID set to -1 the identifier carries no property name, and only its type selects the
    // target.
    id.nameID = -1;
    return id;
}

// Gives each test a fresh object system, device, texture pool and named buffer. Caps, device,
// keywords and properties are members whose addresses are handed out in SetUp, so TearDown has to
// withdraw the global ones before the fixture is destroyed.
class CommandBufferExecutionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The registries come first: the class registrations below and the property names used in
        // the tests depend on them. TearDown takes them down last.
        ASSERT_TRUE(CreatePropertyNameRegistry());
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(NamedObject::RegisterClass("Core"));
        ASSERT_TRUE(RegisterTextureClasses("Core"));
        ASSERT_TRUE(RegisterRenderTextureClass("Core"));
        ASSERT_TRUE(ComputeShader::RegisterComputeShaderClass("Core"));
        InitializeAllRuntimeTypes();
        // Every capability word gets all its bits, so no test fails because a render-texture
        // format is reported as unsupported.
        for (uint32_t& bits : formats.formatCaps)
            bits = 0xFFFFFFFFu;
        caps.maxRenderTextureSize = 2048;
        caps.npotRT = 2;
        caps.hasDepthRenderTexture = true;
        caps.formats = &formats;
        caps.defaultColorFormat = kRTFormatARGB32;
        // The override and the device are in place before the pool is created and before any test
        // asks it for a texture.
        RenderTexture::SetCapsOverride(&caps);
        SetGfxDevice(&device);
        ASSERT_TRUE(InitRenderBufferManager());
        buffer = RenderingCommandBuffer::Create(kMemRenderer);
        // The name is part of the expected messages, so changing it breaks the tests that match
        // whole warnings.
        buffer->SetName("Test buffer");
        // The context only points at these two members. Tests can therefore preset keywords
        // directly and read the property sheet after a run without going through the context.
        context.keywords = &keywords;
        context.properties = &properties;
    }
    void TearDown() override
    {
        buffer->Release();
        // The pool is emptied while the device and the object tables still exist, since its render
        // textures are objects with device resources. Moving this below the lines that follow
        // would destroy textures after what they rely on is gone.
        GetRenderBufferManager().ReleaseEverything();
        CleanupRenderBufferManager();
        // Both globals point into the fixture, so they are cleared here to keep the next test from
        // reaching a destroyed object.
        RenderTexture::SetCapsOverride(nullptr);
        SetGfxDevice(nullptr);
        DestroyObjectTablesAndTypeRegistry();
        ResetTextureIDPool();
        DestroyPropertyNameRegistry();
    }
    // Replays the fixture's buffer. Without callerTemporaries, temporaries still held at the end
    // go back to the pool. With a list they stay in it after the run, so the test can inspect them
    // and must then call ReleaseTempRTPairs itself.
    void Run(bool keepDeviceState = false, int32_t queue = kCommandBufferDefaultQueue,
             TempRTPairList* callerTemporaries = nullptr)
    {
        ExecuteCommandBuffer(*buffer, context, keepDeviceState, callerTemporaries, queue, nullptr);
    }

    GraphicsCaps formats;
    RenderTextureCaps caps;
    ExecutionDevice device;
    RenderingCommandBuffer* buffer = nullptr;
    ShaderKeywordSet keywords;
    ShaderPropertySheet properties{kMemShader};
    CommandBufferPassContext context;
};

TEST_F(CommandBufferExecutionTest, EmptyBufferChangesNothing)
{
    const RectInt viewport{1, 2, 3, 4};
    device.SetViewport(viewport);
    // A non-zero bias is set beforehand so that a replay which reset the state to defaults,
    // instead of leaving it alone, would show up as 0.
    device.SetGlobalDepthBias(0.5f, 0.25f);
    LogCapture capture;
    Run();
    EXPECT_TRUE(device.clears.empty());
    EXPECT_EQ(properties.GetPropertyCount(), 0u);
    EXPECT_EQ(context.executingCommandBuffer, 0);
    float bias = 0.0f, slope = 0.0f;
    device.GetGlobalDepthBias(&bias, &slope);
    EXPECT_EQ(bias, 0.5f);
    EXPECT_EQ(capture.entries().size(), 0u);
}

TEST_F(CommandBufferExecutionTest, ClearsGlobalsAndKeywordsReachTheirTargets)
{
    const float color[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    // The first flag contributes 6 to the device's clear bits and the second contributes 1, so the
    // three calls should arrive as 7, 1 and 6.
    buffer->ClearRenderTarget(true, true, color, 0.75f);
    buffer->ClearRenderTarget(false, true, color, 1.0f);
    buffer->ClearRenderTarget(true, false, color, 1.0f);
    buffer->SetGlobalInt(101, 3);
    const float vector[4] = {1, 2, 3, 4};
    buffer->SetGlobalVector(102, vector);
    // The low part of this ID is the index into the device's vectors: 0x40000005 lands in
    // vectors[5], whose z is the third component of {1, 2, 3, 4}, so 3 is expected below.
    buffer->SetGlobalVector(int32_t(0x40000000u + 5u), vector);
    // Keywords are packed 32 to a word: 37 is 32 + 5, so it sets bit 5 of words[1].
    buffer->SetShaderKeyword(37, true);
    buffer->SetShaderKeyword(3, false);
    const float floats[3] = {5, 6, 7};
    ASSERT_EQ(buffer->SetGlobalFloatArray(103, floats, 3), CommandBufferRecordError::kNone);
    // Presets keyword 3 (1 << 3 is 0x8), so that the recorded disable has a bit to clear.
    // Otherwise the final check for 0 would pass even if the command did nothing.
    keywords.words[0] = 0x8u;
    Run();
    EXPECT_EQ(device.clears, (std::vector<uint32_t>{7, 1, 6}));
    EXPECT_EQ(device.lastStencil, 0);
    const int floatIndex = properties.Find(101, ShaderPropertyKind::Float);
    ASSERT_GE(floatIndex, 0);
    EXPECT_EQ(properties.GetFloat(floatIndex), 3.0f);
    EXPECT_GE(properties.Find(102, ShaderPropertyKind::Vector), 0);
    // A name ID in the built-in vector range goes to the device's parameter, not the sheet.
    EXPECT_LT(properties.Find(int32_t(0x40000000u + 5u), ShaderPropertyKind::Vector), 0);
    EXPECT_EQ(device.GetBuiltinParamValues().vectors[5].z, 3.0f);
    EXPECT_EQ(keywords.words[1], 1u << 5);
    EXPECT_EQ(keywords.words[0], 0u);
    int count = 0, offset = 0;
    // An array is stored under the same Float kind as a single value, and the count returned tells
    // them apart: 3 here.
    ASSERT_NE(properties.GetValue(103, ShaderPropertyKind::Float, &count, &offset), nullptr);
    EXPECT_EQ(count, 3);
}

TEST_F(CommandBufferExecutionTest, UnknownKindStopsTheStreamNamingThePreviousCommand)
{
    // An unknown kind at the very start of a stream reports 49 as the previous command. After a
    // SetGlobalFloat it reports that command's own kind, 25.
    struct Case
    {
        bool leadingCommand;
        const char* message;
    };
    const Case cases[] = {
        {false, "Unknown RenderingCommandBuffer command: 60 (previous command: 49) in Test buffer"},
        {true, "Unknown RenderingCommandBuffer command: 60 (previous command: 25) in Test buffer"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        // All cases share one buffer and one property sheet. Without both clears, property 7 or an
        // earlier stream could carry over and hide a failure.
        buffer->Clear();
        properties.Clear();
        if (c.leadingCommand)
            buffer->SetGlobalFloat(7, 1.0f);
        // The raw kind sits between two ordinary commands: property 7 shows that what came before
        // took effect, and property 8 that nothing after it ran.
        buffer->RecordRawKind(60);
        buffer->SetGlobalFloat(8, 1.0f);
        LogCapture capture;
        Run();
        EXPECT_EQ(capture.Count(c.message), 1u);
        EXPECT_EQ(properties.Find(7, ShaderPropertyKind::Float) >= 0, c.leadingCommand);
        EXPECT_LT(properties.Find(8, ShaderPropertyKind::Float), 0);
    }
}

TEST_F(CommandBufferExecutionTest, AsyncQueueReportsBlitButNotDispatch)
{
    const float one[2] = {1, 1};
    const float zero[2] = {0, 0};
    // The dispatch is recorded first so that its kind, 9, appears as the previous command when the
    // blit, kind 21, is reported.
    ASSERT_EQ(buffer->DispatchCompute(55, 0, 1, 1, 1), CommandBufferRecordError::kNone);
    buffer->Blit(Builtin(kBuiltinRTCurrentActive), Builtin(kBuiltinRTCurrentActive), 0, -1, one, zero);
    LogCapture capture;
    Run(false, 1);
    // This fragment is common to the message for any command kind, so a count of 1 also rules out
    // a second report for the dispatch.
    EXPECT_EQ(capture.Count("not suitable to be executed in async compute"), 1u);
    EXPECT_EQ(capture.Count(
                  "Command buffer Test buffer contains at least one command (command type: 21) that is not "
                  "suitable to be executed in async compute: (previous command: 9)"),
              1u);
    EXPECT_EQ(capture.Count("command type: 9)"), 0u);
}

// The device runs on the buffer's queue while the stream plays and goes back to the graphics queue
// after it (kept device state or not); the fence commands reach the device in stream order with
// their fence and stage, and the reserved kinds 38 and 39 do nothing (they are compute-suitable).
TEST_F(CommandBufferExecutionTest, QueueSwitchesAndFencesReachTheDevice)
{
    GPUFence* first = GPUFence::Create(kMemRenderer);
    GPUFence* second = GPUFence::Create(kMemRenderer);
    buffer->GPUFenceWait(first, 1);
    // The reserved records carry a payload and sit between fence commands. If the reader skipped
    // the wrong number of bytes, the two updates after them would not arrive as expected.
    const RenderCommandSkipped reserved{7};
    buffer->RecordRawRecord(38, &reserved, sizeof(reserved));
    buffer->RecordRawRecord(39, &reserved, sizeof(reserved));
    buffer->GPUFenceUpdate(second, 0);
    buffer->GPUFenceUpdate(first, 2);
    // A run on a named queue expects exactly two switches, there and back. The default queue
    // expects no switch call at all, not even a redundant one to the graphics queue.
    struct Case
    {
        int32_t queue;
        bool keepDeviceState;
        std::vector<int32_t> switches;
    };
    const Case cases[] = {
        {1, false, {1, kGfxDefaultExecutionQueue}},
        {2, true, {2, kGfxDefaultExecutionQueue}},
        {kCommandBufferDefaultQueue, false, {}},
    };
    for (const Case& c : cases)
    {
        device.queues.clear();
        device.fences.clear();
        LogCapture capture;
        // The stream is recorded once and replayed for each case, so this also relies on execution
        // leaving the recorded commands intact.
        Run(c.keepDeviceState, c.queue);
        EXPECT_EQ(device.queues, c.switches) << c.queue;
        EXPECT_EQ(device.GetCurrentExecutionQueue(), kGfxDefaultExecutionQueue) << c.queue;
        const std::vector<ExecutionDevice::FenceCall> expected = {
            {"wait", first, 1}, {"update", second, 0}, {"update", first, 2}};
        EXPECT_EQ(device.fences, expected) << c.queue;
        EXPECT_EQ(capture.Count("not suitable to be executed in async compute"), 0u) << c.queue;
        EXPECT_EQ(capture.Count("Unknown RenderingCommandBuffer command"), 0u) << c.queue;
    }
    // The recorded commands refer to the two fences, so the stream is emptied before the test
    // gives up its references to them.
    buffer->Clear();
    first->Release();
    second->Release();
}

TEST_F(CommandBufferExecutionTest, IdentifierLookupsWarnAndSkip)
{
    // Going through the string registers the name, which is what lets the warning print
    // _NeverRequested instead of a bare number.
    const int32_t missing = FastPropertyNameFromString("_NeverRequested");
    struct Case
    {
        const char* name;
        RenderTargetIdentifier target;
        const char* warning; // null: no warning, the target is set
    };
    // A camera target with no texture is a valid destination and must stay silent. A depth target
    // or a temporary that resolves to nothing has to warn, each with its own wording.
    const Case cases[] = {
        {"camera target without a texture", Builtin(kBuiltinRTCameraTarget), nullptr},
        {"missing depth texture", Builtin(kBuiltinRTDepth),
         "CommandBuffer: built-in render texture type 3 not found while executing Test buffer "
         "(SetRenderTarget)"},
        {"temporary never requested", Temp(missing),
         "CommandBuffer: temporary render texture _NeverRequested not found while executing Test buffer "
         "(SetRenderTarget)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        buffer->Clear();
        buffer->SetRenderTarget(c.target, 0, 0, 0, 0);
        LogCapture capture;
        Run();
        // The silent case searches for the short text "not found", so any kind of lookup warning
        // would fail it, not just one particular message.
        if (c.warning != nullptr)
            EXPECT_EQ(capture.Count(c.warning), 1u);
        else
            EXPECT_EQ(capture.Count("not found"), 0u);
    }
}

TEST_F(CommandBufferExecutionTest, BlitToAnUnrequestedTemporaryWarnsAndDrawsNothing)
{
    const float one[2] = {1, 1};
    const float zero[2] = {0, 0};
    const int32_t name = FastPropertyNameFromString("_BlitNowhere");
    // Only the destination is unresolvable, so the warning must carry the "Blit destination"
    // label.
    buffer->Blit(Builtin(kBuiltinRTCurrentActive), Temp(name), 0, -1, one, zero);
    LogCapture capture;
    Run();
    EXPECT_EQ(
        capture.Count("CommandBuffer: temporary render texture _BlitNowhere not found while executing Test "
                      "buffer (Blit destination)"),
        1u);
}

TEST_F(CommandBufferExecutionTest, TwoTemporariesOfOneNameKeepTwoPairs)
{
    const int32_t name = FastPropertyNameFromString("_Twice");
    // The two requests differ in width, 64 and 32, so the checks can tell which pair is which
    // although the name is the same.
    buffer->GetTemporaryRT(name, 64, 64, 0, 1, kRTFormatARGB32, 0, 1, false, 0, false);
    buffer->GetTemporaryRT(name, 32, 32, 0, 1, kRTFormatARGB32, 0, 1, false, 0, false);
    TempRTPairList temporaries(kMemRenderer);
    Run(false, kCommandBufferDefaultQueue, &temporaries);
    ASSERT_EQ(temporaries.size(), 2u);
    ASSERT_NE(temporaries[0].texture, nullptr);
    ASSERT_NE(temporaries[1].texture, nullptr);
    EXPECT_EQ(temporaries[0].texture->GetGLWidth(), 64);
    EXPECT_EQ(temporaries[1].texture->GetGLWidth(), 32);
    // The global property points at the second.
    const ShaderPropertyTexture* property = properties.GetTexture(name);
    ASSERT_NE(property, nullptr);
    // Each request sets the global texture of that name, so the later one wins even though both
    // textures remain in use.
    EXPECT_EQ(property->textureID, int32_t(temporaries[1].texture->GetTextureID()));
    EXPECT_EQ(GetRenderBufferManager().GetInUseTextureCount(), 2u);

    // A release finds the first pair; the last pair moves into its place.
    RenderTexture* second = temporaries[1].texture;
    buffer->Clear();
    buffer->ReleaseTemporaryRT(name);
    // Passing the same list again is what lets a release in this run find temporaries requested in
    // the previous one.
    Run(false, kCommandBufferDefaultQueue, &temporaries);
    ASSERT_EQ(temporaries.size(), 1u);
    EXPECT_EQ(temporaries[0].texture, second);
    EXPECT_EQ(GetRenderBufferManager().GetInUseTextureCount(), 1u);
    ReleaseTempRTPairs(temporaries);
    EXPECT_EQ(GetRenderBufferManager().GetInUseTextureCount(), 0u);
}

// The temporary and target lookups need a state set up for execution (its temporary lists); asked
// of one that is not, they refuse with an error naming the buffer and read nothing.
TEST_F(CommandBufferExecutionTest, LookupsOnAStateNotSetUpForExecutionAreRefused)
{
    // Only the buffer is filled in, so that the errors can name it. The state never went through
    // PrepareCommandBufferState, which is what the lookups have to notice.
    CommandBufferState state;
    state.buffer = buffer;
    const int32_t name = FastPropertyNameFromString("_Unprepared");
    LogCapture capture;
    EXPECT_EQ(FindTempRTPair(state, name), nullptr);
    EXPECT_EQ(capture.Count("CommandBufferState Test buffer FindTempRTPair _Unprepared called while command "
                            "buffer is not setup for execution"),
              1u);
    Object* object = nullptr;
    EXPECT_FALSE(GetAndCheckRT(state, 0, name, "SetRenderTarget color buffer", object));
    // A refusal must leave the output pointer as it was, so a caller cannot mistake it for a
    // resolved target.
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(capture.Count("CommandBufferState Test buffer GetAndCheckRT called while command buffer is not "
                            "setup for execution"),
              1u);

    // Prepared for the buffer, the same lookup finds the buffer's temporary.
    buffer->GetTemporaryRT(name, 16, 16, 0, 1, kRTFormatARGB32, 0, 1, false, 0, false);
    TempRTPairList temporaries(kMemRenderer);
    Run(false, kCommandBufferDefaultQueue, &temporaries);
    ASSERT_EQ(temporaries.size(), 1u);
    // The state is prepared over the caller's list, which is why a lookup finds the pair made by
    // the earlier run.
    CommandBufferState* prepared = PrepareCommandBufferState(*buffer, &temporaries, nullptr);
    ASSERT_NE(prepared, nullptr);
    EXPECT_TRUE(prepared->setUp);
    const TempRTPair* found = FindTempRTPair(*prepared, name);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->texture, temporaries[0].texture);
    // The prepared state uses the test's list, so it is destroyed before the pairs are released.
    DestroyCommandBufferState(prepared);
    ReleaseTempRTPairs(temporaries);
    // The capture spans the whole test. Two matches mean one per refused call, so GetAndCheckRT
    // gives up before it reaches the name lookup, which would have added an error of its own.
    EXPECT_EQ(capture.Count("not setup for execution"), 2u) << "only the two refusals";
}

TEST_F(CommandBufferExecutionTest, OwnTemporariesGoBackAtTeardown)
{
    const int32_t name = FastPropertyNameFromString("_Scoped");
    buffer->GetTemporaryRT(name, 16, 16, 24, 0, kRTFormatARGB32, 0, 1, false, 0, false);
    Run();
    // Run got no list here, so the stream's unreleased temporary is handed back by the execution
    // itself. It moves from in use (0) to pooled (1) and is not destroyed.
    EXPECT_EQ(GetRenderBufferManager().GetInUseTextureCount(), 0u);
    EXPECT_EQ(GetRenderBufferManager().GetPooledTextureCount(), 1u);
}

TEST_F(CommandBufferExecutionTest, DeviceStateIsRestoredUnlessKept)
{
    const int32_t name = FastPropertyNameFromString("_Target");
    struct Case
    {
        bool keep;
    };
    for (const Case c : {Case{false}, Case{true}})
    {
        SCOPED_TRACE(c.keep);
        // A caller's list keeps the temporary out of the pool after the run, so the active render
        // texture can be compared with it in both cases.
        TempRTPairList temporaries(kMemRenderer);
        buffer->Clear();
        buffer->GetTemporaryRT(name, 64, 64, 0, 1, kRTFormatARGB32, 0, 1, false, 0, false);
        buffer->SetRenderTarget(Temp(name), 0, 0, 0, 0);
        buffer->SetDepthBias(4.0f, 2.0f);
        buffer->SetScissor({1, 1, 8, 8});
        Matrix4x4f view;
        Matrix4x4fSetIdentity(view);
        // Element 12 is 0 in an identity matrix, so a 5 there tells the stream's view apart from
        // the one set on the device beforehand.
        view.m_Data[12] = 5.0f;
        buffer->SetViewAndProjection(&view, nullptr);
        // From here to the run, the device is given the state a restore must bring back: zero
        // bias, no scissor, an identity view and no active render texture. Each differs from what
        // the stream sets.
        device.SetGlobalDepthBias(0.0f, 0.0f);
        device.DisableScissor();
        Matrix4x4f identity;
        Matrix4x4fSetIdentity(identity);
        device.SetViewMatrix(identity);
        RenderTextureSetActive(nullptr);
        Run(c.keep, kCommandBufferDefaultQueue, &temporaries);
        ASSERT_EQ(temporaries.size(), 1u);
        float bias = 0.0f, slope = 0.0f;
        device.GetGlobalDepthBias(&bias, &slope);
        // The comparison itself must equal keep: the temporary stays active only when the state is
        // kept.
        EXPECT_EQ(GetActiveRenderTexture(0) == temporaries[0].texture, c.keep);
        EXPECT_EQ(bias, c.keep ? 4.0f : 0.0f);
        EXPECT_EQ(device.IsScissorEnabled(), c.keep);
        EXPECT_EQ(device.GetViewMatrix().m_Data[12], c.keep ? 5.0f : 0.0f);
        EXPECT_EQ(context.executingCommandBuffer, c.keep ? 1 : 0);
        // A run that keeps the device state leaves this flag at 1, so the test resets it by hand.
        context.executingCommandBuffer = 0;
        // The texture is deactivated before it returns to the pool, so that no active target
        // points at a texture available for reuse.
        RenderTextureSetActive(nullptr);
        ReleaseTempRTPairs(temporaries);
    }
}

// The frustum planes follow the view: once after the buffer's change, once after the restore (which
// a caller keeping the device state does not get).
std::vector<float>* g_FrustumViews = nullptr;
// Reads the view from the device at the moment of the call, so each entry shows which view was
// current when the planes were recomputed. The hook is a plain function pointer, so the results go
// through a global.
void RecordFrustumUpdate(GfxDevice& device)
{
    if (g_FrustumViews != nullptr)
        g_FrustumViews->push_back(device.GetViewMatrix().m_Data[12]);
}

TEST_F(CommandBufferExecutionTest, FrustumPlanesAreRecomputedAfterViewChangesAndTheRestore)
{
    std::vector<float> views;
    g_FrustumViews = &views;
    SetCommandBufferFrustumUpdate(&RecordFrustumUpdate);
    Matrix4x4f view;
    Matrix4x4fSetIdentity(view);
    view.m_Data[12] = 5.0f;
    buffer->SetViewAndProjection(&view, nullptr);
    Matrix4x4f identity;
    Matrix4x4fSetIdentity(identity);
    device.SetViewMatrix(identity);
    Run(false);
    // The 5 comes from the stream's own view change and the 0 from the identity view put back
    // afterwards.
    EXPECT_EQ(views, (std::vector<float>{5.0f, 0.0f}));
    views.clear();
    Run(true);
    EXPECT_EQ(views, (std::vector<float>{5.0f}));
    views.clear();
    buffer->Clear();
    buffer->SetDepthBias(1.0f, 1.0f);
    // The run before this one kept its state and left the 5 in the device, so the identity has to
    // be set again before the next restore can produce a 0.
    device.SetViewMatrix(identity);
    Run(false);
    EXPECT_EQ(views, (std::vector<float>{0.0f})) << "the restore recomputes them whatever the stream did";
    // The hook outlives the fixture and the vector is local, so both are withdrawn before the test
    // returns.
    SetCommandBufferFrustumUpdate(nullptr);
    g_FrustumViews = nullptr;
}

// Plug-in callbacks run with their event and data; a custom blit gets its resolved textures; a
// readback without a readback service still calls back, with a request that names nothing.
struct PluginCall
{
    int32_t eventID;
    void* data;
    uint32_t sourceTexture;
    bool hasDestination;
};
std::vector<PluginCall>* g_PluginCalls = nullptr;
void RecordPluginCall(int32_t eventID, void* data)
{
    PluginCall call{eventID, data, 0, false};
    // Event 9 is the custom blit, whose data points at a parameter block. The needed fields are
    // copied out during the call and the pointer is dropped, so the test never reads the block
    // after the callback returns.
    if (eventID == 9)
    {
        const auto* params = static_cast<const CommandBufferCustomBlitParams*>(data);
        call.sourceTexture = params->sourceTexture;
        call.hasDestination = params->destination != nullptr;
        call.data = nullptr;
    }
    if (g_PluginCalls != nullptr)
        g_PluginCalls->push_back(call);
}
int g_Readbacks = 0;
void RecordReadback(void* request, void*)
{
    // The conditional binds looser than &&, so this adds 1 only for a request that is non-null and
    // not valid. A null or a valid request adds 0 and makes the final count fall short.
    g_Readbacks += request != nullptr && !static_cast<AsyncGPUReadbackRequest*>(request)->IsValid() ? 1 : 0;
}

TEST_F(CommandBufferExecutionTest, PluginCallbacksAndReadbacksCallBack)
{
    std::vector<PluginCall> calls;
    g_PluginCalls = &calls;
    g_Readbacks = 0;
    int payload = 0;
    const int32_t name = FastPropertyNameFromString("_BlitTarget");
    buffer->PluginEvent(&RecordPluginCall, 4);
    buffer->PluginEventWithData(&RecordPluginCall, 5, &payload);
    // The temporary is requested ahead of the blit because the name is resolved when the blit is
    // replayed. The blit's source is none, hence the expected source texture of 0.
    buffer->GetTemporaryRT(name, 16, 16, 0, 1, kRTFormatARGB32, 0, 1, false, 0, false);
    buffer->PluginCustomBlit(&RecordPluginCall, 9, Builtin(kBuiltinRTNone), Temp(name), 1, 2);
    buffer->PluginTextureUpdate(&RecordPluginCall, 33, 7);
    buffer->ReadbackBuffer(12345, 16, 0, &RecordReadback);
    const int32_t request[7] = {0, 0, 4, 0, 4, 0, 1};
    buffer->ReadbackTexture(0, 0, request, &RecordReadback);
    LogCapture capture;
    Run();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].eventID, 4);
    EXPECT_EQ(calls[0].data, nullptr);
    EXPECT_EQ(calls[1].eventID, 5);
    EXPECT_EQ(calls[1].data, &payload);
    EXPECT_EQ(calls[2].eventID, 9);
    EXPECT_EQ(calls[2].sourceTexture, 0u);
    EXPECT_TRUE(calls[2].hasDestination) << "the temporary's colour surface";
    EXPECT_EQ(device.textureUpdates, (std::vector<std::pair<int, int>>{{33, 7}}));
    // One callback from the buffer readback and one from the texture readback.
    EXPECT_EQ(g_Readbacks, 2);
    // The vector is local to the test, so the global pointer must not survive it.
    g_PluginCalls = nullptr;
}

TEST_F(CommandBufferExecutionTest, RandomWriteTargetsNeedRandomWriteTextures)
{
    const int32_t plain = FastPropertyNameFromString("_Plain");
    const int32_t writable = FastPropertyNameFromString("_Writable");
    buffer->GetTemporaryRT(plain, 16, 16, 0, 0, kRTFormatARGB32, 0, 1, false, 0, false);
    // The ninth argument, true here and false above, enables random write. It is the only
    // difference between the two textures besides their names.
    buffer->GetTemporaryRT(writable, 16, 16, 0, 0, kRTFormatARGB32, 0, 1, true, 0, false);
    buffer->SetRandomWriteTarget(1, Temp(plain));
    buffer->SetRandomWriteTarget(2, Temp(writable));
    buffer->ResetRandomWriteTargets();
    TempRTPairList temporaries(kMemRenderer);
    LogCapture capture;
    Run(false, kCommandBufferDefaultQueue, &temporaries);
    ASSERT_EQ(temporaries.size(), 2u);
    EXPECT_EQ(capture.Count(
                  "cannot be used with SetRandomWriteTarget because it does not have random write enabled"),
              1u);
    ASSERT_EQ(device.randomWrites.size(), 2u);
    // The rejected texture still leads to a device call, with no texture at index 1, so the index
    // is emptied instead of keeping an earlier binding.
    EXPECT_EQ(device.randomWrites[0], std::make_pair(1, int32_t(kNoTextureID)));
    EXPECT_EQ(device.randomWrites[1], std::make_pair(2, int32_t(temporaries[1].texture->GetTextureID())));
    EXPECT_EQ(device.randomWriteResets, 1);
    ReleaseTempRTPairs(temporaries);
}

TEST_F(CommandBufferExecutionTest, CopyFromAnUnrequestedTemporaryWarnsAndCopiesNothing)
{
    const int32_t name = FastPropertyNameFromString("_CopyNowhere");
    RenderTargetIdentifier current = Builtin(kBuiltinRTCurrentActive);
    // Each copy has one unresolvable side and the current target on the other, so each warns
    // exactly once, under the label of its own side. The modes differ too, which covers the lookup
    // for both.
    buffer->CopyTexture(Temp(name), 0, 0, 0, 0, 0, 0, current, 0, 0, 0, 0, CopyTextureMode::kWhole);
    buffer->CopyTexture(current, 0, 0, 0, 0, 0, 0, Temp(name), 0, 0, 0, 0, CopyTextureMode::kRegion);
    LogCapture capture;
    Run();
    EXPECT_EQ(
        capture.Count(
            "temporary render texture _CopyNowhere not found while executing Test buffer (Copy source)"),
        1u);
    EXPECT_EQ(
        capture.Count(
            "temporary render texture _CopyNowhere not found while executing Test buffer (Copy destination)"),
        1u);
}

TEST_F(CommandBufferExecutionTest, ShadowSamplingIsUndoneAfterTheBuffer)
{
    const int32_t shadow = FastPropertyNameFromString("_Shadow");
    const int32_t colour = FastPropertyNameFromString("_Colour");
    buffer->GetTemporaryRT(shadow, 16, 16, 24, 1, kRTFormatShadowmap, 0, 1, false, 0, false);
    buffer->GetTemporaryRT(colour, 16, 16, 0, 1, kRTFormatARGB32, 0, 1, false, 0, false);
    buffer->SetShadowSampling(Temp(shadow), 1);
    buffer->SetShadowSampling(Temp(colour), 1);
    // The recorded stream is replayed unchanged for both cases; only the list of temporaries is
    // new each time.
    for (bool keep : {true, false})
    {
        SCOPED_TRACE(keep);
        TempRTPairList temporaries(kMemRenderer);
        Run(keep, kCommandBufferDefaultQueue, &temporaries);
        ASSERT_EQ(temporaries.size(), 2u);
        RenderTexture* map = temporaries[0].texture;
        RenderTexture* other = temporaries[1].texture;
        // Mode 1 set by the stream survives only when the state is kept. The restore leaves the
        // map at mode 0 with filter mode 1.
        EXPECT_EQ(map->GetShadowSamplingMode(), keep ? 1 : 0);
        EXPECT_EQ(map->GetSettings().m_FilterMode, keep ? kTexFilterPoint : 1);
        // Only shadow maps take a sampling mode.
        EXPECT_EQ(other->GetShadowSamplingMode(), 2);
        EXPECT_EQ(other->GetSettings().m_FilterMode, 1);
        // Puts the map at mode 2, the value the untouched colour texture reports, before it goes
        // to the pool, where the next pass could be given the same texture.
        map->SetShadowSamplingMode(2);
        ReleaseTempRTPairs(temporaries);
    }
}

TEST_F(CommandBufferExecutionTest, DirectDispatchReachesTheComputeShader)
{
    Object* shader = ProduceObjectFromType(nullptr, ComputeShader::GetClassRuntimeType(), 0, kMemDefault,
                                           kCreateObjectDefault);
    ASSERT_NE(shader, nullptr);
    // The null device has no compute support, so a dispatch that reaches the shader says so; one
    // naming no compute shader, or an indirect one, does not get there.
    ASSERT_EQ(buffer->DispatchCompute(shader->GetInstanceID(), 0, 1, 1, 1), CommandBufferRecordError::kNone);
    // An ID that matches no object made here must be passed over without ending the stream.
    ASSERT_EQ(buffer->DispatchCompute(987654, 0, 1, 1, 1), CommandBufferRecordError::kNone);
    ASSERT_EQ(buffer->DispatchComputeIndirect(shader->GetInstanceID(), 0, 77, 0),
              CommandBufferRecordError::kNone);
    LogCapture capture;
    Run();
    // Three dispatches are recorded and only the first gets as far as the shader, hence a single
    // message.
    EXPECT_EQ(capture.Count("Platform does not support compute shaders"), 1u);
    // The commands hold the shader's instance ID and look it up during the replay, so the shader
    // may only be deleted after Run.
    DeleteObjectInternal(shader);
}

TEST_F(CommandBufferExecutionTest, ObjectsMadeAtRunTimeResolveByInstanceID)
{
    RenderTextureDescriptor descriptor;
    descriptor.width = descriptor.height = 8;
    // The texture is created right away, so it has a texture ID to compare with the property after
    // the run.
    RenderTexture* texture = RenderTextureEnsureCreated(GetRenderBufferManager().GetTemporary(descriptor));
    ASSERT_NE(texture, nullptr);
    RenderTargetIdentifier direct;
    direct.nameID = -1;
    // The instance ID alone identifies the target; with nameID at -1 there is no temporary to look
    // for.
    direct.instanceID = texture->GetInstanceID();
    const int32_t name = FastPropertyNameFromString("_Direct");
    buffer->SetGlobalTexture(name, direct);
    Run();
    const ShaderPropertyTexture* property = properties.GetTexture(name);
    ASSERT_NE(property, nullptr);
    EXPECT_EQ(property->textureID, int32_t(texture->GetTextureID()));
    // The test took this texture from the pool itself, not through a recorded command, so the
    // execution does not hand it back.
    GetRenderBufferManager().ReleaseTemporary(texture);
}

TEST_F(CommandBufferExecutionTest, EventRunsOnlyBuffersWhoseMaskMatches)
{
    RenderingCommandBuffer* other = RenderingCommandBuffer::Create(kMemRenderer);
    buffer->SetGlobalFloat(1, 1.0f);
    other->SetGlobalFloat(2, 2.0f);
    CommandBufferEventList list(3);
    ASSERT_TRUE(list.Add(2, buffer, 0x1));
    ASSERT_TRUE(list.Add(2, other, 0x2));
    // A buffer runs when its mask shares a bit with the one given: 0x1 & 0x2 is 0, so the first is
    // skipped, and 0x2 & 0x2 is non-zero, so the second runs. With all bits set, the later call
    // matches both.
    ExecuteCommandBufferEvent(list, 2, 0x2, context);
    EXPECT_LT(properties.Find(1, ShaderPropertyKind::Float), 0);
    EXPECT_GE(properties.Find(2, ShaderPropertyKind::Float), 0);
    ExecuteCommandBufferEvent(list, 2, 0xFFFFFFFFu, context);
    EXPECT_GE(properties.Find(1, ShaderPropertyKind::Float), 0);
    // Only the fixture's buffer is released in TearDown; this one belongs to the test.
    other->Release();
}
} // namespace
