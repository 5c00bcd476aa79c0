// The device base over a probe device that supplies only the operations without base behaviour:
// every other operation answers its base value or does its base work; the read-back base; the
// lazily created member from eight threads; the release operations.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxAsyncReadback.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Tests/LogCapture.h"

namespace
{
// Keeps the last number handed to NewFrame, so a test can tell that ending a frame on the device
// reached this very buffer.
class ProbeVBO final : public DynamicVBO
{
public:
    void NewFrame(uint32_t frameNumber) override { lastFrame = frameNumber; }
    uint32_t lastFrame = 0;
};

// Implements exactly the operations the base leaves to every device; counts the ones the base
// rows forward to.
class ProbeDevice final : public GfxDevice
{
public:
    // The base takes the memory label at construction; the probe uses the same label for the
    // dynamic buffer it creates.
    ProbeDevice() : GfxDevice(kMemGfxDevice) {}

    // Counted so that the base-value test can show that none of the do-nothing operations ends in
    // a clear.
    void Clear(uint32_t, const ColorRGBAf&, float, int) override { ++clears; }
    DeviceBlendState* CreateBlendState(const GfxBlendState&) override { return nullptr; }
    DeviceDepthState* CreateDepthState(const GfxDepthState&) override { return nullptr; }
    DeviceStencilState* CreateStencilState(const GfxStencilState&) override { return nullptr; }
    DeviceRasterState* CreateRasterState(const GfxRasterState&) override { return nullptr; }
    void SetBlendState(const DeviceBlendState*) override {}
    void SetRasterState(const DeviceRasterState*) override {}
    void SetDepthState(const DeviceDepthState*) override {}
    void SetStencilState(const DeviceStencilState*, int) override {}
    void SetSRGBWrite(bool) override {}
    bool GetSRGBWrite() override { return false; }
    // This and SetForceCullMode write into the base's own m_State, which GetUserBackfaceMode and
    // GetForcedCullMode are expected to read. Without these writes, the test of the state reset
    // would have nothing to reset.
    void SetUserBackfaceMode(bool enable) override { m_State.userBackface = enable; }
    void SetForceCullMode(int mode) override { m_State.forcedCullMode = mode; }
    void SetWireframe(bool) override {}
    bool GetWireframe() override { return false; }
    // Stores 0 or 1 over the initial -1, so a test can tell "called with false" from "not called".
    void SetOddNegativeScale(bool odd) override { oddNegative = odd ? 1 : 0; }
    void SetViewport(const RectInt& rect) override { viewport = rect; }
    RectInt GetViewport() override { return viewport; }
    void SetScissorRect(const RectInt&) override {}
    void DisableScissor() override {}
    bool IsScissorEnabled() override { return false; }
    RectInt GetScissorRect() override { return {}; }
    void SetTextures(int, int, const GfxTextureParam*) override {}
    void SetTextureParams(TextureID, const GfxTextureSamplerParams&) override {}
    // The base's shared variant is expected to end here; the count is how the forwarding test sees
    // it.
    void ApplyShaderPropertiesCopied(const ShaderPropertySheet&) override { ++copiedApplies; }
    void SetShadersMainThread(const GpuProgram* const*, const void*, int) override {}
    bool IsShaderActive(int) override { return false; }
    void DestroyGpuProgramParameters(GpuProgramParameters*) override {}
    GfxBuffer* CreateBuffer(const GfxBufferDesc&) override { return nullptr; }
    void InitializeBuffer(GfxBuffer*, const void*, uint32_t) override {}
    void UpdateBuffer(GfxBuffer*, const void*, uint32_t) override {}
    void* BeginBufferWrite(GfxBuffer*, size_t, size_t) override { return nullptr; }
    void EndBufferWrite(GfxBuffer*, size_t) override {}
    void DeleteBuffer(GfxBuffer*) override {}
    void ResolveColorSurface(RenderSurfaceBase*, RenderSurfaceBase*) override {}
    void DiscardContents(RenderSurfaceBase*&) override {}
    // Only slot 0 can hold a surface. Together with GetActiveRenderTargetCount this gives the base
    // two situations to handle: no target at all, or exactly one colour target without depth.
    RenderSurfaceBase* GetActiveRenderColorSurface(int index) override
    {
        return index == 0 ? active : nullptr;
    }
    RenderSurfaceBase* GetActiveRenderDepthSurface() override { return nullptr; }
    int GetActiveRenderTargetCount() override { return active != nullptr ? 1 : 0; }
    // The probe adds no fields to the surface record, so the size of the base record is the full
    // size for colour and depth alike.
    int GetRenderSurfaceRecordSize(bool) override { return int(sizeof(RenderSurfaceBase)); }
    bool CreateColorRenderSurfacePlatform(RenderSurfaceBase*, int) override { return true; }
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase*, int) override { return true; }
    void DestroyRenderSurfacePlatform(RenderSurfaceBase*) override {}
    void UploadTexture2D(TextureID, int, const uint8_t*, int, int, int, int, int, uint32_t) override {}
    void UploadTextureSubData2D(TextureID, const uint8_t*, int, int, int, int, int, int, int) override {}
    void UploadTextureCube(TextureID, const uint8_t*, int, int, int, int, uint32_t) override {}
    void UploadTexture3D(TextureID, const uint8_t*, int, int, int, int, int, int, uint32_t) override {}
    void UploadTexture2DArray(TextureID, const uint8_t*, size_t, int, int, int, int, int, uint32_t) override
    {
    }
    void DeleteTexture(TextureID) override {}
    bool IsPresentEnabled() override { return true; }
    void BeginFrame() override {}
    void EndFrame() override {}
    void PresentFrame() override { ++presents; }
    void FinishCommands() override {}
    bool CaptureScreenshot(int, int, int, int, uint8_t*) override { return false; }
    bool ReadbackImage(ImageReference&, int, int, int, int, int, int) override { return false; }
    void GrabIntoRenderTexture(RenderSurfaceBase*, RenderSurfaceBase*, int, int, int, int) override {}
    void BeforeDrawCall() override {}
    DynamicVBO* CreateDynamicVBO() override
    {
        // Counted before the yield, so a second caller that got into creation would be recorded
        // even while the first is still inside. The counter is atomic because such callers would
        // come from different threads.
        vboCreations.fetch_add(1);
        // Widen the race window a little, so racing callers are inside creation together.
        std::this_thread::yield();
        return NEW_WITH_LABEL(ProbeVBO, kMemGfxDevice)();
    }
    void SetRenderTargets(const RenderTargetSetup&) override {}
    GfxDeviceRenderer GetRenderer() const override { return GfxDeviceRenderer::Null; }

    // Four different values, so that a rectangle with a dropped or swapped field would not compare
    // equal when GetDeviceViewport is checked against GetViewport.
    RectInt viewport{1, 2, 3, 4};
    // Not owned: a test points it at a surface on its own stack. While it is null the device
    // reports zero active targets.
    RenderSurfaceBase* active = nullptr;
    int clears = 0;
    int presents = 0;
    int copiedApplies = 0;
    // -1 means SetOddNegativeScale has not been called yet.
    int oddNegative = -1;
    std::atomic<int> vboCreations{0};
};

// -1 means the callback has not run. The value is shared by the tests in this file, so a test that
// fires the callback has to put -1 back, or the base-value test would fail when it runs later.
int g_DataEvent = -1;
void* g_DataSeen = nullptr;
// The callback is a plain function pointer and cannot capture anything, which is why it reports
// through the two globals.
void DataCallback(int eventId, void* data)
{
    g_DataEvent = eventId;
    g_DataSeen = data;
}

// Reports its own destruction through a flag owned by the test. The flag must outlive the object,
// because the destructor writes to it.
class DeletionProbe final : public GfxThreadSharedObject
{
public:
    explicit DeletionProbe(bool* deleted) : m_Deleted(deleted) {}
    ~DeletionProbe() override { *m_Deleted = true; }

private:
    bool* m_Deleted;
};

class CountingCommand final : public GfxDeviceAsyncCommand
{
public:
    // Copies the inherited device pointer at the moment of execution, so the test proves both that
    // the command ran and that the device was filled in beforehand.
    void Execute() override { executedOn = device; }
    GfxDevice* executedOn = nullptr;
    int setups = 0;
};
} // namespace

// Works through a table of labelled checks and then a run of calls that must leave no trace. The
// rows use EXPECT, so one failing row prints its label and the others still run.
TEST(GfxDeviceBase, EveryOperationWithABaseAnswersItsBaseValue)
{
    // Declared before the device, so messages logged while the device is constructed also count
    // against the empty log expected at the end.
    LogCapture capture;
    ProbeDevice device;
    // A named variable is needed because DestroyRenderSurface takes the pointer by reference and
    // may write to it; a literal null could not be passed.
    RenderSurfaceBase* noSurface = nullptr;
    Matrix4x4f identity;
    Matrix4x4fSetIdentity(identity);
    struct Row
    {
        const char* operation;
        // The closures capture the locals of this test by reference, so they may only run while
        // the test body is active, as the loop below does.
        std::function<bool()> holds;
    };
    const Row rows[] = {
        {"GetApiLevel is 0", [&] { return device.GetApiLevel() == 0; }},
        {"GetAsyncCommandParallelism is 1",
         [&]
         {
             // 0, 1 and 100000 must all give 1: the base answer does not grow with the argument.
             return device.GetAsyncCommandParallelism(0) == 1 && device.GetAsyncCommandParallelism(1) == 1 &&
                    device.GetAsyncCommandParallelism(100000) == 1;
         }},
        {"QueryDeviceLimit is 128", [&] { return device.QueryDeviceLimit() == 128; }},
        {"GetVertexDeclaration is null",
         [&] { return device.GetVertexDeclaration(VertexChannelsInfo()) == nullptr; }},
        {"GetDefaultVertexBuffer is empty",
         [&] { return device.GetDefaultVertexBuffer(0, 4).buffer == nullptr; }},
        {"CreateSkinPoseBuffer is null", [&] { return device.CreateSkinPoseBuffer() == nullptr; }},
        {"CreateAndInitSkinPoseBuffer is null",
         [&] { return device.CreateAndInitSkinPoseBuffer() == nullptr; }},
        {"AllocateTexture2DStorage is (1, 1)",
         [&]
         {
             // The call passes 64 and 64 but gets (1, 1) back, so the pair is a fixed answer and
             // not an echo of the request.
             const IntPair p = device.AllocateTexture2DStorage(11, 64, 64, 4, 7);
             return p.first == 1 && p.second == 1;
         }},
        {"GetDeviceViewport is GetViewport",
         [&] { return device.GetDeviceViewport() == device.GetViewport(); }},
        {"IsValidState and HandleInvalidState are true",
         [&] { return device.IsValidState() && device.HandleInvalidState(); }},
        {"CPU fences are 0", [&] { return device.InsertCPUFence() == 0 && device.GetNextCPUFence() == 0; }},
        {"native handles are null",
         [&]
         {
             return device.GetNativeGfxDevice() == nullptr && device.GetNativeTexturePointer(11) == nullptr &&
                    device.GetNativeBufferPointer(nullptr) == nullptr;
         }},
        {"no random-write target", [&] { return !device.HasActiveRandomWriteTarget(); }},
        {"CreateComputeProgram is 0", [&] { return device.CreateComputeProgram(nullptr, 0, "k") == 0; }},
        {"GetDeviceHashSeed is 0", [&] { return device.GetDeviceHashSeed() == 0; }},
        {"ShouldEndDynamicVBOFrame is true", [&] { return device.ShouldEndDynamicVBOFrame(); }},
        {"IsTimerQueryReady is true", [&] { return device.IsTimerQueryReady(3); }},
        {"AllocRenderSurfaceProxy is null", [&] { return device.AllocRenderSurfaceProxy() == nullptr; }},
        {"InitRenderSurfaceProxy writes the value",
         [&]
         {
             RenderSurfaceBase surface;
             RenderSurfaceBase* slot = nullptr;
             // The slot starts null, so finding the surface's address in it afterwards proves the
             // write. The second argument may be null here.
             device.InitRenderSurfaceProxy(&slot, nullptr, &surface);
             return slot == &surface;
         }},
        {"FreeRenderSurfaceProxy clears and answers 0",
         [&]
         {
             RenderSurfaceBase surface;
             RenderSurfaceBase* slot = &surface;
             // The left side of && runs first, so the slot is read only after the call has had its
             // chance to clear it. The surface lives on the stack, so the base must not try to
             // delete it.
             return device.FreeRenderSurfaceProxy(&slot) == 0 && slot == nullptr;
         }},
        {"no active target: width, height 0, not the back buffer",
         [&]
         {
             // The probe's active surface is null here, so this covers the path in which the base
             // has no surface to ask and must fall back to 0 and false.
             return device.GetCurrentTargetWidth() == 0 && device.GetCurrentTargetHeight() == 0 &&
                    !device.IsCurrentTargetBackBuffer();
         }},
        {"the back buffer surfaces are stored",
         [&]
         {
             RenderSurfaceBase color, depth;
             device.SetBackBufferColorDepthSurface(&color, &depth);
             // The result is kept in a variable because the comparison has to happen before the
             // next call takes the surfaces out again.
             const bool stored =
                 device.GetBackBufferColorSurface() == &color && device.GetBackBufferDepthSurface() == &depth;
             // Both surfaces are locals of this closure. Clearing them here keeps the device from
             // holding pointers to dead stack objects during the rows and calls that follow.
             device.SetBackBufferColorDepthSurface(nullptr, nullptr);
             return stored;
         }},
        {"world matrices start as identity",
         [&] { return std::memcmp(device.GetWorldMatrix().m_Data, identity.m_Data, sizeof(identity)) == 0; }},
    };
    for (const Row& row : rows)
        EXPECT_TRUE(row.holds()) << row.operation;

    // The operations whose base is "nothing": no effect, no message.
    device.BlendBarrier();
    // Many of the calls below pass null for surfaces, buffers and arrays. A base body that
    // dereferenced its arguments would therefore crash here, even where no value is checked.
    device.SetStereoConstantBuffers(0, 1, 2, 64);
    device.SetShaderStageBindings(0, 0, nullptr);
    device.UpdateConstantBuffer(1, 16, nullptr, 0);
    device.SetConstantBufferBindings(nullptr, nullptr, 0, 0);
    device.DrawBufferBatch(GfxBatchDesc());
    device.DrawBuffers(nullptr, nullptr, 0, nullptr, 0, nullptr);
    device.DrawBuffersIndirect(nullptr, nullptr, 0, 0, 0, 0, nullptr);
    device.InitSkinPoseBuffer(nullptr);
    device.DeleteSkinPoseBuffer(nullptr);
    device.UpdateSkinPoseBuffer(nullptr, nullptr);
    device.SkinMeshOnGPU();
    device.UpdateSkinBonesBuffer(nullptr, nullptr);
    device.ResolveDepthIntoTexture(nullptr, nullptr);
    device.ResetActiveTargetsContentState();
    device.ResetRenderSurfaceFlags(nullptr);
    device.SetDynamicResolutionScale(nullptr);
    device.ReleaseColorSurfaceTempMemory(nullptr, 0);
    device.AssignDepthSurfaceTempMemory(nullptr, 0, 0, 0, 0, 0);
    device.SetRenderSurfaceScale(nullptr, 0.5f, 0.5f);
    device.IncrementRenderSurfaceVersion(nullptr, 0);
    device.PrepareRenderSurfaceForUse(nullptr, 0);
    device.EnsureResolveTextureID(nullptr);
    device.UploadTextureCubeArray(11, nullptr, 0, 4, 1, 4, 1, 0);
    device.GenerateMips(nullptr);
    device.CopyTexture(11, 12);
    device.UploadTexture2DLevelData(11, 4, 4, 4, 0, nullptr);
    device.WaitOnCPUFence(1);
    device.AcquireThreadOwnership();
    device.ReleaseThreadOwnership();
    device.ApplySinglePassStereoConstants();
    device.ResetBackBufferSurfaces();
    device.SynchronizeStats();
    device.SetTextureName(11, "t");
    device.SetBufferName(nullptr, "b");
    // Gets a real callback on purpose: the base must not invoke it, which the check of g_DataEvent
    // after these calls confirms.
    device.UpdateTextureFromPlugin(&DataCallback, nullptr);
    device.FreeComputeBufferID(1);
    device.SetComputeBufferData(1, nullptr, 0, 0);
    device.SetRandomWriteTargetTexture(0, 11);
    device.ClearRandomWriteTargets();
    device.DispatchComputeProgram(0, 1, 1, 1);
    device.DrawNullGeometry(0, 3, 1);
    device.SetStereoTarget(0);
    device.ResetStereoTarget();
    device.SetActiveDisplay(1);
    // Names the calling thread itself, so ownership stays where it is for the calls that follow.
    device.SetOwnerThread(pthread_self());
    device.BeginProfileEvent(nullptr, 0);
    device.EndProfileEvent(nullptr, 0);
    device.DeleteTimerQuery(1);
    device.FlushCommands();
    device.EndDynamicVBOFrame(3); // no dynamic buffer yet: nothing
    // The reference parameter holds null here, which must be accepted without a message.
    device.DestroyRenderSurface(noSurface);
    EXPECT_EQ(g_DataEvent, -1);
    EXPECT_EQ(device.clears, 0);
    EXPECT_EQ(capture.entries().size(), 0u);
}

// The slots the platform devices name differently reach the same state as the names the
// threaded client uses, so a caller of either name sees the other's effect.
TEST(GfxDeviceBase, PlatformSlotNamesReachTheSameSlots)
{
    ProbeDevice device;
    // The active tier lives in the process-wide capabilities and not in the device, so it is saved
    // and put back for later tests.
    const int savedTier = GetGraphicsCaps().activeTier;
    // Two different values are written because the starting tier is not known: whichever it is, at
    // least one of the two checks can only pass if the call really wrote the tier.
    device.SetDeviceCapsFlag(2);
    EXPECT_EQ(GetGraphicsCaps().activeTier, 2);
    device.SetDeviceCapsFlag(0);
    EXPECT_EQ(GetGraphicsCaps().activeTier, 0);
    GetGraphicsCaps().activeTier = savedTier;

    // One slot reached through two setters: -77 goes in under one name and 5 replaces it under the
    // other, and the same getter sees both. The negative value shows that the sign survives.
    device.SetDeviceIntSetting(-77);
    EXPECT_EQ(device.GetDeviceStateWord(), -77);
    device.SetDeviceStateWord(5);
    EXPECT_EQ(device.GetDeviceStateWord(), 5);
    // Lands in the display-list slot, which is separate from the state word used just above.
    device.SetDeviceFlagWord(0x1234);
    EXPECT_EQ(device.GetDisplayListStateValue(), 0x1234);

    EXPECT_EQ(device.GetDeviceLevel(), device.GetApiLevel());
    EXPECT_EQ(device.GetDefaultOne(), 1);
    EXPECT_EQ(device.GetDefaultBatchLimit(), 128);
    EXPECT_EQ(device.BeginDisplayRendering(), 0);
    EXPECT_EQ(device.EmptyQueryB(), 0);
    EXPECT_EQ(device.EmptyQueryC(), 0);
}

// Calls one name and checks the effect on the operation behind it, using the probe's counters, the
// device state, the global capabilities or the arguments a callback received.
TEST(GfxDeviceBase, ForwardingRowsReachTheOperationsTheyName)
{
    ProbeDevice device;
    // Cull mode 2 and true differ from the reset values -1 and false, so the checks after the
    // invalidation cannot pass on values that were never changed.
    device.SetForceCullMode(2);
    device.SetUserBackfaceMode(true);
    // Clears the flag first, so that a dirty state afterwards can only come from
    // BeforePluginRender.
    device.ClearStateDirty();
    device.BeforePluginRender(); // InvalidateState
    EXPECT_EQ(device.GetForcedCullMode(), -1);
    EXPECT_FALSE(device.GetUserBackfaceMode());
    EXPECT_TRUE(device.IsStateDirty());

    ShaderPropertySheet sheet;
    // The base has no separate shared path: it hands the sheet to the copied variant, which the
    // probe counts.
    device.ApplyShaderPropertiesShared(sheet);
    EXPECT_EQ(device.copiedApplies, 1);
    device.PresentFrameEx(-1);
    EXPECT_EQ(device.presents, 1);

    int marker = 0;
    // No event number is passed here, so the 6 the callback sees is supplied by the device.
    // InsertCallbackWithData instead passes on the caller's number, 9.
    device.InsertPluginDataCallback(&DataCallback, &marker);
    EXPECT_EQ(g_DataEvent, 6);
    EXPECT_EQ(g_DataSeen, &marker);
    device.InsertCallbackWithData(&DataCallback, 9, nullptr, 4);
    EXPECT_EQ(g_DataEvent, 9);
    // Puts back the "not called" value that the base-value test relies on, whatever order the
    // tests run in.
    g_DataEvent = -1;

    Matrix4x4f m;
    Matrix4x4fSetIdentity(m);
    // Type 4 must switch the odd-negative scale on and type 3 must switch it off again. Going from
    // 4 to 3 shows that the flag is written on each of the two calls and not merely raised once.
    device.SetWorldMatrixAndType(m, 4);
    EXPECT_EQ(device.oddNegative, 1);
    device.SetWorldMatrixAndType(m, 3);
    EXPECT_EQ(device.oddNegative, 0);

    // Different values in the two words show that they are separate: writing -7 to the
    // display-list value leaves 0x1234 in the state word.
    device.SetDeviceStateWord(0x1234);
    device.SetDisplayListStateValue(-7);
    EXPECT_EQ(device.GetDeviceStateWord(), 0x1234);
    EXPECT_EQ(device.GetDisplayListStateValue(), -7);
    device.SetActiveShaderTier(2);
    EXPECT_EQ(GetGraphicsCaps().activeTier, 2);
    // The two defaults get different numbers, so a getter that read the wrong field would be
    // noticed.
    GetGraphicsCaps().defaultColorFormat = 8;
    GetGraphicsCaps().defaultHDRColorFormat = 48;
    EXPECT_EQ(device.GetDefaultRenderTextureFormat(), 8);
    EXPECT_EQ(device.GetDefaultHDRRenderTextureFormat(), 48);
    // The limit is inclusive: with a maximum of 2048, a size of 2048 is accepted and 2049 is
    // refused.
    GetGraphicsCaps().maxTextureSize = 2048;
    EXPECT_TRUE(device.IsRenderTargetSizeSupported(2048, 16));
    EXPECT_FALSE(device.IsRenderTargetSizeSupported(2049, 16));
    // Resets the whole global record at once, which also undoes the tier, the two formats and the
    // size limit set above.
    GetGraphicsCaps() = GraphicsCaps();

    RenderSurfaceBase surface;
    // Width and height differ, so a getter that returned the wrong one would fail.
    surface.width = 320;
    surface.height = 200;
    surface.isBackBuffer = 1;
    device.active = &surface;
    EXPECT_EQ(device.GetCurrentTargetWidth(), 320);
    EXPECT_EQ(device.GetCurrentTargetHeight(), 200);
    EXPECT_TRUE(device.IsCurrentTargetBackBuffer());
    RenderSurfaceBase* colors[kMaxSupportedRenderTargets] = {};
    // Starts non-null on purpose. The probe has no depth surface, so GetActiveRenderTargets must
    // overwrite this with null instead of leaving the caller's old value in place.
    RenderSurfaceBase* depth = &surface;
    EXPECT_EQ(device.GetActiveRenderTargets(colors, &depth), 1);
    EXPECT_EQ(colors[0], &surface);
    EXPECT_EQ(depth, nullptr);

    // Compared relative to the value read beforehand, so the test does not depend on the count
    // starting at zero.
    const uint64_t batched = device.GetFrameStats().batchedDraws;
    device.CountBatchedDraw();
    EXPECT_EQ(device.GetFrameStats().batchedDraws, batched + 1);

    CountingCommand first, second;
    // The null in the middle must be skipped both for setup and for execution: three entries give
    // two setups, and the command after the gap still runs.
    GfxDeviceAsyncCommand* commands[] = {&first, nullptr, &second};
    JobFence none;
    int setups = 0;
    // The setup function has no captures, so it can be passed as a plain function pointer and gets
    // its counter through the user pointer. Nothing is waited on before the checks below, so the
    // base must have run the commands by the time this call returns.
    device.ExecuteAsync(
        3, [](GfxDeviceAsyncCommand*, void* user) { ++*static_cast<int*>(user); }, commands, &setups, none);
    EXPECT_EQ(setups, 2);
    EXPECT_EQ(first.executedOn, &device);
    EXPECT_EQ(second.executedOn, &device);

    void* blocks[2] = {};
    // One size is real and one is zero. The zero entry must get no block, so its slot stays null,
    // and the later update has to cope with that slot.
    const int sizes[2] = {64, 0};
    const CBBinding ids[2] = {{1, 64}, {2, 0}};
    device.AllocateConstantBufferScratch(blocks, 0, sizes, 2);
    // Fatal on failure, because the alignment check below would pass on a null pointer: 0 % 16 is
    // 0.
    ASSERT_NE(blocks[0], nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks[0]) % 16, 0u);
    EXPECT_EQ(blocks[1], nullptr);
    // Consumes the scratch blocks and sets the caller's slot to null, so the block must not be
    // used after this call.
    device.UpdateConstantBuffersFromJob(none, blocks, ids, sizes, 2);
    EXPECT_EQ(blocks[0], nullptr);
}

TEST(GfxDeviceBase, ComputeBufferIDsAreNeverRepeated)
{
    ProbeDevice a, b;
    ComputeBufferID last = a.CreateComputeBufferID();
    for (int i = 0; i < 100; ++i)
    {
        // Alternates between the devices: i = 0 asks b, i = 1 asks a, and so on. Strictly rising
        // numbers across both show that the counter is shared between devices, since separate
        // counters would repeat values.
        const ComputeBufferID next = (i % 2 == 0 ? b : a).CreateComputeBufferID();
        EXPECT_GT(next, last);
        last = next;
    }
}

TEST(GfxDeviceBase, ReleaseOperationsDestroyAtTheLastReference)
{
    ProbeDevice device;
    bool deleted = false;
    DeletionProbe* object = new DeletionProbe(&deleted);
    // Adds a second reference to the one the object starts with. The first release then only
    // lowers the count, and the second one reaches zero and deletes the object.
    object->refCount.fetch_add(1);
    device.ReleaseThreadSharedObject(object);
    EXPECT_FALSE(deleted);
    device.ReleaseThreadSharedObject(object);
    EXPECT_TRUE(deleted);
    // A null object is accepted and ignored.
    device.ReleaseThreadSharedObject(nullptr);

    SharedMeshData* mesh = SharedMeshDataConstruct(kMemGfxDevice);
    // Gives the mesh an index buffer with contents of its own, so the final release has more to
    // free than the mesh record alone.
    mesh->indexBuffer.resize(64);
    mesh->refCount.fetch_add(1);
    device.ReleaseSharedMeshData(mesh);
    // Reading the mesh is still valid here, because one of its two references remains after the
    // first release.
    EXPECT_EQ(mesh->refCount.load(), 1);
    device.ReleaseSharedMeshData(mesh); // freed here; the sanitizer sees a leak or a double free
    SharedTextureData* texture = NEW_WITH_LABEL(SharedTextureData, kMemGfxDevice)();
    // No reference was added, so a single release has to be enough. Nothing is asserted; as with
    // the mesh, a mistake would show up in a memory checker.
    device.ReleaseSharedTextureData(texture);
}

TEST(GfxAsyncReadbackBase, RequestsFailAtOnceAndANullRecordDoesNothing)
{
    LogCapture capture;
    ProbeDevice device;
    GfxAsyncReadbackData* data = device.CreateAsyncReadbackData();
    ASSERT_NE(data, nullptr);
    // A fresh record carries this value and not the failed status, so a record that has not been
    // requested can be told from one that was refused.
    EXPECT_EQ(data->status, 0x7FFFFFFF);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 16, 0u);

    // The null record is tested first, while the log is still empty: the base must return before
    // it writes the "not supported" message.
    device.RequestAsyncReadbackData(nullptr, GfxAsyncReadbackRequest());
    EXPECT_EQ(capture.entries().size(), 0u);

    // Overwrites the initial status, so the failed value checked below must have been written by
    // the request itself.
    data->status = 0;
    device.RequestAsyncReadbackData(data, GfxAsyncReadbackRequest());
    EXPECT_EQ(capture.Count("This GfxDevice does not support asynchronous readback"), 1u);
    EXPECT_EQ(data->status, kGfxAsyncReadbackFailed);
    // Updating a request that has already failed leaves the failure in place, so a caller that
    // polls still sees it.
    device.UpdateAsyncReadbackData(data, true);
    EXPECT_EQ(data->status, kGfxAsyncReadbackFailed);
    device.DeleteAsyncReadbackData(data);
    device.DeleteAsyncReadbackData(nullptr);
}

// Lines up eight threads behind a gate and lets them ask for the buffer together. One creation and
// one common address show that the lazy creation is guarded.
TEST(GfxDeviceLazyMember, EightThreadsCreateTheDynamicBufferOnce)
{
    ProbeDevice device;
    constexpr int kThreads = 8;
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    // Each thread writes only its own element and the main thread reads after the joins, so the
    // array needs no lock.
    DynamicVBO* seen[kThreads] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back(
            [&, i]
            {
                // Reports in and then spins until the gate opens. The index is captured by value
                // because the loop variable keeps changing while the threads start; the rest is
                // shared by reference.
                ready.fetch_add(1);
                while (!go.load())
                    std::this_thread::yield();
                seen[i] = &GfxDeviceGetOrCreateLazyMember(device);
            });
    // The gate opens only when all eight have reported in. Otherwise early threads could finish
    // before later ones exist, and no race would be tested.
    while (ready.load() != kThreads)
        std::this_thread::yield();
    go.store(true);
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(device.vboCreations.load(), 1);
    for (DynamicVBO* vbo : seen)
        EXPECT_EQ(vbo, seen[0]);
    // A later call from the main thread must find the existing buffer and not create another.
    EXPECT_EQ(&GfxDeviceGetOrCreateLazyMember(device), seen[0]);
    EXPECT_EQ(device.vboCreations.load(), 1);

    device.EndDynamicVBOFrame(42);
    // The cast is valid because the probe's CreateDynamicVBO makes nothing but ProbeVBO objects.
    EXPECT_EQ(static_cast<ProbeVBO*>(seen[0])->lastFrame, 42u);
}

TEST(GfxDeviceGlobals, RealDeviceOwnerThreadAndDestruction)
{
    // With a processor count of 1 the global device and the real device are expected to be the
    // same object, which the first comparison below checks. The setting is scoped to this test.
    ScopedGfxProcessorCount direct(1);
    ASSERT_TRUE(InitializeGfxDevice());
    EXPECT_EQ(RealGfxDevicePtr(), GetGfxDevicePtr());
    EXPECT_TRUE(IsRealGfxDeviceThread());
    // Starts as true, so the false expected below must come from the other thread's answer. That
    // thread is joined in the same statement, which makes the value ready to read.
    bool otherIsOwner = true;
    std::thread([&] { otherIsOwner = IsRealGfxDeviceThread(); }).join();
    EXPECT_FALSE(otherIsOwner);
    EXPECT_EQ(GetGfxDevice().GetRenderer(), GfxDeviceRenderer::Null);
    // Pins the number as well as the name, so reordering the enumeration would fail here.
    EXPECT_EQ(int(GetGfxDevice().GetRenderer()), 4);
    EXPECT_NE(dynamic_cast<GfxThreadableDevice*>(GetGfxDevicePtr()), nullptr);
    // A non-zero entry is planted so that the check after destruction shows DestroyGfxDevice
    // clearing the cached tables, and not a table that was empty all along.
    GetGraphicsCaps().cachedTables[2] = 7;
    DestroyGfxDevice();
    EXPECT_EQ(GetGfxDevicePtr(), nullptr);
    EXPECT_EQ(RealGfxDevicePtr(), nullptr);
    EXPECT_EQ(GetGraphicsCaps().cachedTables[2], 0u);
}

TEST(GfxThreadableDevice, SetShadersMainThreadIsRefusedWithItsText)
{
    // The check counts one exact text, so other messages logged during initialization do not
    // disturb it.
    LogCapture capture;
    ASSERT_TRUE(InitializeGfxDevice());
    // The threadable device itself (a client in front of it binds through the threadable entry).
    RealGfxDevice().SetShadersMainThread(nullptr, nullptr, 0);
    EXPECT_EQ(
        capture.Count("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead"),
        1u);
    // The device is global, so it is destroyed here to let a later test initialize its own.
    DestroyGfxDevice();
}

// The threaded client's names reach the device's own operations: each call lands once in the
// operation it names.
TEST(GfxDeviceBase, ClientNamesReachTheDeviceOperations)
{
    GfxDeviceNull device;
    // A copy by value, not a reference, so it keeps the old counts while the device goes on
    // counting.
    const GfxDeviceNullCounters before = device.GetCounters();
    device.Flush();
    EXPECT_EQ(device.GetCounters().flushes, before.flushes + 1);
    // Checks the neighbouring counter too: a flush that was wrongly sent to finish, or to both,
    // would be caught.
    EXPECT_EQ(device.GetCounters().finishes, before.finishes);
    device.FinishRendering();
    EXPECT_EQ(device.GetCounters().finishes, before.finishes + 1);
    EXPECT_EQ(device.GetCounters().flushes, before.flushes + 1);
    device.BeginPluginRendering();
    // The depth goes from 0 to 1 and back to 0, and a matched pair must not add to the count of
    // unmatched ends.
    EXPECT_EQ(device.GetPluginRenderingDepth(), 1);
    device.EndPluginRendering();
    EXPECT_EQ(device.GetPluginRenderingDepth(), 0);
    EXPECT_EQ(device.GetCounters().unmatchedPluginEnds, before.unmatchedPluginEnds);
    device.EndPluginRendering(); // one end too many is counted, as the device's own name does
    EXPECT_EQ(device.GetCounters().unmatchedPluginEnds, before.unmatchedPluginEnds + 1);
    EXPECT_EQ(device.CreateGPUSkinPoseBuffer(), device.CreateSkinPoseBuffer());
}

// The platform devices' names of the stereo buffer link and the surface mip generation reach the
// device's overrides with their arguments unchanged.
TEST(GfxDeviceBase, PlatformNamesReachTheDeviceOverrides)
{
    // Records the arguments themselves and not just the number of calls, so a swapped or altered
    // argument is noticed.
    class Probe final : public GfxDeviceNull
    {
    public:
        void SetStereoConstantBuffers(int left, int right, int target, int size) override
        {
            links.push_back({left, right, target, size});
        }
        void GenerateMips(RenderSurfaceBase* surface) override { mipped.push_back(surface); }
        void SetConstantBufferBindings(const CBBinding* current, const CBBinding* previous, int count,
                                       int flags) override
        {
            // Stores the pointers, not the bindings behind them. The arrays must therefore outlive
            // the checks, which compare addresses.
            rebinds.push_back({current, previous, count, flags});
        }
        struct Rebind
        {
            const CBBinding* current;
            const CBBinding* previous;
            int count;
            int flags;
        };
        std::vector<std::vector<int>> links;
        std::vector<RenderSurfaceBase*> mipped;
        std::vector<Rebind> rebinds;
    };
    Probe device;
    device.LinkStereoConstantBuffers(3, 4, 5, 1088);
    // A second call with -1 and 0 shows that such values are passed on as they are and not
    // filtered out before the override.
    device.LinkStereoConstantBuffers(-1, 0, 7, 16);
    EXPECT_EQ(device.links, (std::vector<std::vector<int>>{{3, 4, 5, 1088}, {-1, 0, 7, 16}}));
    RenderSurfaceBase surface;
    device.GenerateRenderSurfaceMips(&surface);
    // Null is forwarded as well: the override sees it as a second entry.
    device.GenerateRenderSurfaceMips(nullptr);
    EXPECT_EQ(device.mipped, (std::vector<RenderSurfaceBase*>{&surface, nullptr}));

    // The old pairs are the operation's previous bindings and the new pairs its current ones.
    const CBBinding oldPairs[2] = {}, newPairs[2] = {};
    // The caller gives old before new, while the override takes current before previous, so the
    // forwarding has to swap them. Both arrays have equal contents, and only their addresses
    // reveal a missed swap.
    device.RebindConstantBuffers(oldPairs, newPairs, 2, 7);
    // Fatal on failure, because the lines below index the first entry.
    ASSERT_EQ(device.rebinds.size(), 1u);
    EXPECT_EQ(device.rebinds[0].current, newPairs);
    EXPECT_EQ(device.rebinds[0].previous, oldPairs);
    EXPECT_EQ(device.rebinds[0].count, 2);
    EXPECT_EQ(device.rebinds[0].flags, 7);
}
