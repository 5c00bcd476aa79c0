/*
 * Drives an AsyncReadbackManager with a fake device that records requests and finishes them on
 * demand, so a test decides which update sees a copy end. A request goes from the manager into the
 * device's pending list, Complete fills its destination and sets its status to 0, and the next
 * Update runs the callback. Delegates reach the tests through hooks that write to globals, which
 * the fixture points at its own vector. Device and hooks have to be installed before the manager
 * is made and have to outlast it. A finished request stays readable until the update after the one
 * that called it back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/AsyncReadbackManager.h"
#include "Runtime/Graphics/Tests/TextureTestSupport.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Tests/LogCapture.h"

namespace
{
// A device whose copies stay in flight until Complete (or a waiting update) fills the destination
// with the request's first byte offset plus i.
class ReadbackDevice : public TextureRecordingDevice
{
public:
    GfxAsyncReadbackData* CreateAsyncReadbackData() override
    {
        ++created;
        return GfxDevice::CreateAsyncReadbackData();
    }
    // Counts, then forwards to the base class, which does the real work. The tests compare this
    // count with the number of requests recycled to see that the manager gave the device data
    // back.
    void DeleteAsyncReadbackData(GfxAsyncReadbackData* data) override
    {
        ++deleted;
        GfxDevice::DeleteAsyncReadbackData(data);
    }
    // Stores a copy of the request and writes no bytes yet. The destination pointer inside it
    // therefore has to stay valid until Complete runs, whether it points at the record's inline
    // storage or at a heap block.
    void RequestAsyncReadbackData(GfxAsyncReadbackData* data, const GfxAsyncReadbackRequest& request) override
    {
        data->status = kAsyncReadbackInFlight;
        pending.push_back({data, request});
    }
    // A polling update (wait false) changes nothing but the counter, so a request stays in flight
    // however often the manager asks. A waiting update finishes the copy on the spot, as a
    // blocking device would.
    void UpdateAsyncReadbackData(GfxAsyncReadbackData* data, bool wait) override
    {
        ++updates;
        if (wait)
        {
            ++waits;
            Complete(data);
        }
    }
    // Looks the request up by its device data and finishes that one alone, so tests can end copies
    // in a different order from the one they were made in. Data that is not pending is ignored,
    // which makes a second call for the same copy harmless.
    void Complete(GfxAsyncReadbackData* data)
    {
        for (size_t i = 0; i < pending.size(); ++i)
        {
            if (pending[i].first != data)
                continue;
            const GfxAsyncReadbackRequest& request = pending[i].second;
            // Dimension 0 marks a buffer, whose size is already in bytes. Otherwise one layer is
            // filled at 4 bytes a pixel, whatever the depth: 12 x 7 pixels give 336 bytes.
            const uint32_t bytes =
                request.dimension == 0 ? request.size : uint32_t(request.width * request.height * 4);
            for (uint32_t b = 0; b < bytes; ++b)
                static_cast<uint8_t*>(request.destination)[b] = uint8_t(request.x + b);
            // The manager reports this status as the request's state, and 0 means finished without
            // failure. The erase comes last because `request` refers to an element of the vector
            // and dangles afterwards.
            data->status = 0;
            pending.erase(pending.begin() + ptrdiff_t(i));
            return;
        }
    }
    std::vector<std::pair<GfxAsyncReadbackData*, GfxAsyncReadbackRequest>> pending;
    int created = 0, deleted = 0, updates = 0, waits = 0;
};

// The hooks stand in for the scripting layer: a delegate is a name; holding counts handles.
struct Invocation
{
    // Validity and state are sampled while the callback runs. Asking the request later would give
    // another answer, because a later update recycles its node.
    std::string delegate;
    AsyncGPUReadbackRequest request;
    bool valid;
    int32_t state;
};
// The hook lambdas capture nothing, so they reach the running test through this pointer. SetUp
// aims it at the fixture's vector, and TearDown clears it before that vector is emptied.
std::vector<Invocation>* g_Invocations = nullptr;
// Goes up when a delegate is held and down when its handle is released. A value other than 0 at
// teardown means a leaked handle or a double release.
int g_Held = 0;

// In order: hold a delegate and return a handle, get the delegate back from a handle, release a
// handle, invoke a delegate. Handle and delegate are the same pointer here, so a name can be read
// from either.
const AsyncReadbackCallbackHooks kHooks{
    [](void* delegate) -> void*
    {
        ++g_Held;
        return delegate;
    },
    [](void* handle) -> void* { return handle; },
    [](void*) { --g_Held; },
    [](void* delegate, const AsyncGPUReadbackRequest& request)
    {
        const std::string name = static_cast<const char*>(delegate);
        // The node is null when the request was refused, so the state is recorded as -1 in that
        // case instead of being read through the null pointer.
        g_Invocations->push_back({name, request, request.IsValid(),
                                  request.node != nullptr ? request.node->record.GetState() : -1});
        // A delegate that throws: the scripting layer logs the exception and returns.
        if (name == "throws")
            ErrorString("InvalidOperationException: thrown by the callback");
    },
};

// Writable arrays convert without a cast to the non-const void* that the hooks take; string
// literals would not.
char kFirst[] = "first";
char kSecond[] = "second";
char kThrows[] = "throws";

// Gives each test a fresh manager on the fake device and a 64-byte buffer source. The order in
// SetUp and TearDown matters: the manager is made last among device, hooks and manager, and it is
// the first to go.
class AsyncReadbackTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        SetGfxDevice(&readback);
        g_Invocations = &invocations;
        g_Held = 0;
        SetAsyncReadbackCallbackHooks(&kHooks);
        manager = std::make_unique<AsyncReadbackManager>();
        // Raw memory behind a cast: no GfxBuffer is constructed, and the tests need just a
        // non-null address. Nothing may call through this pointer.
        gpuBuffer = static_cast<GfxBuffer*>(MALLOC_ALIGNED(kMemDefault, 16, 16));
        // Size is count times stride, 16 x 4. The handle has to be non-zero, since 0 is refused as
        // an invalid ID.
        buffer = {gpuBuffer, 77, 16, 4}; // 64 bytes
    }
    void TearDown() override
    {
        manager.reset(); // while the device is current: it frees the device data
        FREE_WITH_LABEL(kMemDefault, gpuBuffer);
        // Cleared after the manager is gone, so that a handle released during its destruction
        // still reaches the counter checked on the next line.
        SetAsyncReadbackCallbackHooks(nullptr);
        EXPECT_EQ(g_Held, 0);
        g_Invocations = nullptr;
        // clear keeps the capacity, so shrink_to_fit asks for the storage back before the base
        // TearDown runs, not when the fixture is destroyed.
        invocations.clear();
        invocations.shrink_to_fit();
        readback.pending.clear();
        readback.pending.shrink_to_fit();
        TextureTest::TearDown();
    }

    // Declared ahead of the manager because members are destroyed in reverse order: the device
    // outlives the manager even if TearDown did not reset it.
    ReadbackDevice readback;
    std::unique_ptr<AsyncReadbackManager> manager;
    std::vector<Invocation> invocations;
    GfxBuffer* gpuBuffer = nullptr;
    AsyncReadbackBufferSource buffer;
};

// Pins both sides of the inline limit: 64 bytes live in the record itself, 65 need a block of
// their own. The device must be handed the same pointer and size that the record holds.
TEST_F(AsyncReadbackTest, SixtyFourBytesStayInlineSixtyFiveAllocate)
{
    const AsyncGPUReadbackRequest small = manager->RequestBuffer(&buffer, 64, 0);
    ASSERT_TRUE(small.IsValid());
    EXPECT_EQ(small.node->record.destination, small.node->record.inlineStorage);
    // 17 elements of 4 bytes make 68, exactly what offset 3 plus size 65 needs. With the original
    // 64 bytes the request would be refused.
    buffer.count = 17;
    const AsyncGPUReadbackRequest large = manager->RequestBuffer(&buffer, 65, 3);
    ASSERT_TRUE(large.IsValid());
    EXPECT_NE(large.node->record.destination, large.node->record.inlineStorage);
    EXPECT_EQ(large.node->record.destinationSize, 65u);
    EXPECT_EQ(large.node->record.layerDataSize, 65u);
    ASSERT_EQ(readback.pending.size(), 2u);
    EXPECT_EQ(readback.pending[1].second.offset, 3u);
    EXPECT_EQ(readback.pending[1].second.size, 65u);
    EXPECT_EQ(readback.pending[1].second.destination, large.node->record.destination);
    EXPECT_EQ(readback.pending[1].second.destinationSize, 65u); // the device may write that much
    readback.Complete(large.node->record.data);
    manager->Update();
    // The fake device writes offset plus index, so the last byte is 3 + 64 = 67. Reading index 64
    // shows that the write went one byte past what the inline storage could hold.
    EXPECT_EQ(large.node->record.destination[64], uint8_t(3 + 64)); // the device filled the heap block
}

// A refused request logs one exact message, returns a null node and never reaches the device. The
// bounds check also covers a size of 0, and the end is offset plus size: 60 + 8 = 68 is past 64.
TEST_F(AsyncReadbackTest, BufferRequestsOutsideTheBufferAreRefused)
{
    AsyncReadbackBufferSource noGpu = buffer;
    noGpu.gpuBuffer = nullptr;
    AsyncReadbackBufferSource noHandle = buffer;
    noHandle.handle = 0;
    const struct
    {
        const char* name;
        const AsyncReadbackBufferSource* source;
        uint32_t size, offset;
        const char* message;
    } cases[] = {
        {"Null", nullptr, 4, 0, "AsyncGPUReadback - ComputeBuffer is NULL"},
        {"NoGpuBuffer", &noGpu, 4, 0, "AsyncGPUReadback - ComputeBufferID is invalid"},
        {"NoHandle", &noHandle, 4, 0, "AsyncGPUReadback - ComputeBufferID is invalid"},
        {"Empty", &buffer, 0, 0,
         "AsyncGPUReadback - Out of bounds arguments - src offset:0 dst size:0 src size:64"},
        {"PastTheEnd", &buffer, 8, 60,
         "AsyncGPUReadback - Out of bounds arguments - src offset:60 dst size:8 src size:64"},
        // In 32 bits 32 + 0xFFFFFFF0 wraps to 16 and would pass.
        {"OffsetThatWraps", &buffer, 32, 0xFFFFFFF0u,
         "AsyncGPUReadback - Out of bounds arguments - src offset:4294967280 dst size:32 src size:64"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so the count of 1 below concerns this request and not an
        // earlier one with the same message.
        LogCapture log;
        const AsyncGPUReadbackRequest request = manager->RequestBuffer(c.source, c.size, c.offset);
        EXPECT_EQ(request.node, nullptr);
        EXPECT_EQ(log.Count(c.message), 1u);
    }
    EXPECT_EQ(manager->GetActiveCount(), 0u);
    EXPECT_TRUE(readback.pending.empty());
}

// Bounds are checked against the size of the requested mip, not of mip 0. For 100 x 60 the levels
// are 50 x 30, 25 x 15, 12 x 7, 6 x 3, 3 x 1 and 1 x 1, so mip 6 is the last and 7 is refused.
TEST_F(AsyncReadbackTest, TextureRequestsCheckTheMipTheyRead)
{
    Texture2D* flat = MakeFilled(100, 60, kTexFormatRGBA32, true);
    Texture2D* compressed = Make("dxt");
    ASSERT_TRUE(compressed->InitTexture(8, 8, kTexFormatDXT1, 0, 1, -1));
    compressed->UploadTexture(0);
    flat->UploadTexture(0);
    // Set before the volume and the array are initialised. The array asks for 4 slices, within the
    // limit of 8 given here.
    GetGraphicsCaps().has3DTextures = GetGraphicsCaps().has2DArrayTextures = true;
    GetGraphicsCaps().maxTextureArraySlices = 8;
    Object* volumeObject = ProduceObjectFromType(nullptr, Texture3D::GetClassRuntimeType(), 0, kMemBaseObject,
                                                 kCreateObjectDefault);
    produced.push_back(volumeObject);
    Texture3D* volume = static_cast<Texture3D*>(volumeObject);
    ASSERT_TRUE(volume->Init(8, 8, 8, kTexFormatRGBA32, true));
    volume->Apply(false);
    Object* arrayObject = ProduceObjectFromType(nullptr, Texture2DArray::GetClassRuntimeType(), 0,
                                                kMemBaseObject, kCreateObjectDefault);
    produced.push_back(arrayObject);
    Texture2DArray* array = static_cast<Texture2DArray*>(arrayObject);
    ASSERT_TRUE(array->Init(8, 8, 4, kTexFormatRGBA32, true));
    array->Apply(false);
    // Columns follow the argument order of RequestTexture. The compressed row also has a mip past
    // its chain, so its message shows that the format is checked first. Mip 1 of the 8-deep volume
    // has depth 4, which refuses 5, while the array keeps its 4 elements at mip 1. In 32 bits
    // 0xFFFFFFFF + 2 wraps to 1 and would pass.
    const struct
    {
        const char* name;
        Texture* texture;
        uint32_t mip, x, width, y, height, z, depth;
        const char* message; // null: accepted
    } cases[] = {
        {"MipThreeOf100x60Is12x7", flat, 3, 0, 12, 0, 7, 0, 1, nullptr},
        {"OneColumnTooWide", flat, 3, 0, 13, 0, 7, 0, 1,
         "AsyncGPUReadback - Out of bounds arguments - src offset:(0,0,0) dst dim:(13,7,1) src dim:(12,7,1)"},
        {"AnOffsetThatWraps", flat, 0, 0xFFFFFFFFu, 2, 0, 1, 0, 1,
         "AsyncGPUReadback - Out of bounds arguments - src offset:(4294967295,0,0) dst dim:(2,1,1) src "
         "dim:(100,60,1)"},
        {"MipPastTheChain", flat, 7, 0, 1, 0, 1, 0, 1, "AsyncGPUReadback - Invalid mipIndex: 7"},
        {"CompressedBeforeTheMip", compressed, 9, 0, 1, 0, 1, 0, 1,
         "AsyncGPUReadback - Compressed texture format is not supported"},
        {"ZeroHeight", flat, 0, 0, 1, 0, 0, 0, 1, "AsyncGPUReadback - width, height and depth cannot be 0"},
        {"VolumeDepthHalvesWithTheMip", volume, 1, 0, 4, 0, 4, 0, 5,
         "AsyncGPUReadback - Out of bounds arguments - src offset:(0,0,0) dst dim:(4,4,5) src dim:(4,4,4)"},
        {"VolumeMipOneFits", volume, 1, 0, 4, 0, 4, 0, 4, nullptr},
        {"ArrayElementsStay", array, 1, 0, 4, 0, 4, 0, 4, nullptr},
        {"Null", nullptr, 0, 0, 1, 0, 1, 0, 1, "AsyncGPUReadback - Texture is NULL"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // Accepted cases are not completed and stay in the list, so the checks compare with the
        // count before this case instead of with fixed numbers.
        const size_t before = readback.pending.size();
        const AsyncGPUReadbackRequest request = manager->RequestTexture(
            c.texture, c.mip, c.x, c.width, c.y, c.height, c.z, c.depth, kTexFormatRGBA32);
        EXPECT_EQ(request.IsValid(), c.message == nullptr);
        if (c.message != nullptr)
        {
            EXPECT_EQ(log.Count(c.message), 1u);
            EXPECT_EQ(readback.pending.size(), before);
            // Leaves before the checks below, which read request.node and c.texture; both are null
            // in the refused "Null" case.
            continue;
        }
        ASSERT_EQ(readback.pending.size(), before + 1);
        const GfxAsyncReadbackRequest& sent = readback.pending.back().second;
        EXPECT_EQ(sent.mipLevel, int32_t(c.mip));
        EXPECT_EQ(sent.width, int32_t(c.width));
        // The device's dimension is the texture's own value less one. In this device 0 stands for
        // a buffer, so a texture must not arrive as 0.
        EXPECT_EQ(sent.dimension, c.texture->GetDimension() - 1);
        // The total covers the whole depth, the layer size one slice: the 4 x 4 x 4 volume mip has
        // 256 bytes in all and 64 in a layer.
        EXPECT_EQ(request.node->record.destinationSize, c.width * c.height * c.depth * 4);
        EXPECT_EQ(request.node->record.layerDataSize, c.width * c.height * 4);
    }
}

TEST_F(AsyncReadbackTest, CallbacksRunOnceAndHandlesGoStaleAfterRecycling)
{
    const AsyncGPUReadbackRequest first = manager->RequestBuffer(&buffer, 16, 0);
    const AsyncGPUReadbackRequest second = manager->RequestBuffer(&buffer, 8, 4);
    manager->FinishRequest(first, kFirst);
    manager->FinishRequest(second, kSecond);
    EXPECT_EQ(g_Held, 2); // both in flight: held
    manager->Update();
    EXPECT_TRUE(invocations.empty());
    EXPECT_EQ(manager->GetActiveCount(), 2u);

    // Both finish; the update calls back the oldest first, once each.
    readback.Complete(second.node->record.data);
    // Finished in the opposite order to the requests. The callbacks below still come first, then
    // second, so their order follows the requests and not the completions.
    readback.Complete(first.node->record.data);
    manager->Update();
    ASSERT_EQ(invocations.size(), 2u);
    EXPECT_EQ(invocations[0].delegate, "first");
    EXPECT_EQ(invocations[1].delegate, "second");
    EXPECT_TRUE(invocations[0].valid);
    EXPECT_EQ(invocations[0].state, 0);
    EXPECT_EQ(g_Held, 0);
    EXPECT_EQ(manager->GetCompletedCount(), 2u);
    // The data stays readable until the next update.
    EXPECT_TRUE(first.IsValid());
    EXPECT_EQ(first.node->record.destination[15], 15);
    // This request began at offset 4, so its first byte is 4, while byte 15 of the request from
    // offset 0 is 15.
    EXPECT_EQ(second.node->record.destination[0], 4);

    // Read while both finished requests still occupy their nodes. The next update returns the two
    // nodes to the pool, hence the + 2 below.
    const size_t freeBefore = manager->GetFreeCount();
    manager->Update();
    EXPECT_EQ(invocations.size(), 2u);
    EXPECT_FALSE(first.IsValid()); // a stale handle no longer matches
    EXPECT_FALSE(second.IsValid());
    // Recycling raises the node's version from 0 to 1, and the handle still carries the old
    // number, which is how it turns stale. The node can still be read because it goes back to the
    // pool and is not freed.
    EXPECT_EQ(first.node->version, 1u);
    EXPECT_EQ(manager->GetFreeCount(), freeBefore + 2);
    EXPECT_EQ(manager->GetCompletedCount(), 0u);
    EXPECT_EQ(readback.deleted, 2);

    // A new request takes a pooled node.
    const AsyncGPUReadbackRequest again = manager->RequestBuffer(&buffer, 4, 0);
    EXPECT_EQ(manager->GetFreeCount(), freeBefore + 1);
    EXPECT_TRUE(again.IsValid());
}

// A command buffer's native completion: kept while the copy is in flight and called once by the
// update that sees it end (before the request is recycled); called at once for a request that could
// not be made (with the null handle) or has already ended; nothing for a null function.
std::vector<std::pair<AsyncGPUReadbackRequest, void*>>* g_NativeCalls = nullptr;
// Copies the request out of the pointer, so the later checks do not depend on how long the
// caller's object lives.
void RecordNativeCompletion(void* request, void* userData)
{
    g_NativeCalls->push_back({*static_cast<AsyncGPUReadbackRequest*>(request), userData});
}

TEST_F(AsyncReadbackTest, ANativeCompletionWaitsForTheCopyInFlight)
{
    std::vector<std::pair<AsyncGPUReadbackRequest, void*>> calls;
    g_NativeCalls = &calls;
    // Only the address matters: it shows that the user data comes back unchanged.
    int tag = 0;
    const AsyncReadbackNativeCallback callback{&RecordNativeCompletion, &tag};

    const AsyncGPUReadbackRequest pending = manager->RequestBuffer(&buffer, 16, 0);
    ASSERT_TRUE(pending.IsValid());
    manager->FinishRequestNative(pending, callback);
    // The null function is ignored and does not replace the callback registered just before; the
    // single call further down still carries &tag.
    manager->FinishRequestNative(pending, AsyncReadbackNativeCallback());
    EXPECT_TRUE(calls.empty());
    manager->Update();
    EXPECT_TRUE(calls.empty()) << "still in flight";
    readback.Complete(pending.node->record.data);
    manager->Update();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first.node, pending.node);
    EXPECT_EQ(calls[0].first.version, pending.version);
    EXPECT_EQ(calls[0].second, &tag);
    manager->Update(); // recycles the request: no second call
    EXPECT_EQ(calls.size(), 1u);

    // Ended already: called at once with the request.
    const AsyncGPUReadbackRequest ended = manager->RequestBuffer(&buffer, 8, 0);
    readback.Complete(ended.node->record.data);
    // No update has run since Complete, so the manager has to look at the request's present state
    // here. If it just queued the callback, the count below would still be 1.
    manager->FinishRequestNative(ended, callback);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].first.node, ended.node);

    // Refused: at once with the null handle.
    LogCapture capture;
    // 1000 bytes exceed the 64 of the buffer, so no node is made and the callback gets a null one.
    const AsyncGPUReadbackRequest refused = manager->RequestBuffer(&buffer, 1000, 0);
    EXPECT_FALSE(refused.IsValid());
    manager->FinishRequestNative(refused, callback);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].first.node, nullptr);
    EXPECT_TRUE(invocations.empty());
    g_NativeCalls = nullptr;
}

// Hooks that invoke and release a held handle in one call serve the update the same way.
TEST_F(AsyncReadbackTest, TheOneCallHookInvokesAndReleasesTheHeldDelegate)
{
    AsyncReadbackCallbackHooks hooks = kHooks;
    // Takes the place of the separate invoke and release hooks, so it has to lower the held count
    // itself. The " held" suffix shows which route the update took.
    hooks.invokeHeld = [](void* handle, const AsyncGPUReadbackRequest& request)
    {
        g_Invocations->push_back({std::string(static_cast<const char*>(handle)) + " held", request,
                                  request.IsValid(), request.node->record.GetState()});
        --g_Held;
    };
    SetAsyncReadbackCallbackHooks(&hooks);
    const AsyncGPUReadbackRequest request = manager->RequestBuffer(&buffer, 4, 0);
    manager->FinishRequest(request, kFirst);
    EXPECT_EQ(g_Held, 1);
    readback.Complete(request.node->record.data);
    manager->Update();
    ASSERT_EQ(invocations.size(), 1u);
    EXPECT_EQ(invocations[0].delegate, "first held");
    EXPECT_EQ(invocations[0].state, 0);
    EXPECT_EQ(g_Held, 0);
    // The manager must forget the handle after this hook, since a second release would push the
    // held count below 0.
    EXPECT_EQ(request.node->callback.handle, nullptr);
}

// The hook logs the error and returns normally, so the manager goes on as after a successful
// callback: the request counts as completed for one update, is then recycled, and the callback is
// not retried.
TEST_F(AsyncReadbackTest, AThrowingCallbackIsLoggedAndTheRequestStillCompletes)
{
    const AsyncGPUReadbackRequest request = manager->RequestBuffer(&buffer, 4, 0);
    manager->FinishRequest(request, kThrows);
    readback.Complete(request.node->record.data);
    LogCapture log;
    manager->Update();
    EXPECT_EQ(log.Count("InvalidOperationException: thrown by the callback"), 1u);
    EXPECT_EQ(manager->GetCompletedCount(), 1u);
    manager->Update();
    EXPECT_EQ(manager->GetCompletedCount(), 0u);
    EXPECT_FALSE(request.IsValid());
    EXPECT_EQ(invocations.size(), 1u);
}

TEST_F(AsyncReadbackTest, WithoutDeviceSupportTheCallbackRunsAtOnce)
{
    TextureRecordingDevice plain; // the base device's read-back refuses every request
    // The manager was made under the other device, yet the request goes to whichever device is
    // current when it is made.
    SetGfxDevice(&plain);
    LogCapture log;
    const AsyncGPUReadbackRequest request = manager->RequestBuffer(&buffer, 4, 0);
    EXPECT_EQ(log.Count("This GfxDevice does not support asynchronous readback"), 1u);
    manager->FinishRequest(request, kFirst);
    ASSERT_EQ(invocations.size(), 1u);
    // Unlike a request with bad arguments, this one has a node, whose state says that it failed.
    // As nothing is in flight, FinishRequest calls back directly and no handle stays held.
    EXPECT_EQ(invocations[0].state, kGfxAsyncReadbackFailed);
    EXPECT_EQ(g_Held, 0);
    manager->Update(); // completes it (no second callback)
    EXPECT_EQ(invocations.size(), 1u);
    EXPECT_EQ(manager->GetCompletedCount(), 1u);
    manager->Update();
    // A refused request's null handle reaches the callback at once too.
    manager->FinishRequest(manager->RequestBuffer(nullptr, 4, 0), kSecond);
    ASSERT_EQ(invocations.size(), 2u);
    EXPECT_EQ(invocations[1].request.node, nullptr);
    // Destroyed while `plain` is still current and alive. The fixture's device is then put back,
    // because `plain` ends with this test body and TearDown still runs after it.
    manager.reset();
    SetGfxDevice(&readback);
}

TEST_F(AsyncReadbackTest, ReleaseAllWaitsForCopiesInFlight)
{
    const AsyncGPUReadbackRequest request = manager->RequestBuffer(&buffer, 4, 0);
    manager->FinishRequest(request, kFirst);
    // Read after the request took its node, so releasing that node makes the count exactly one
    // higher.
    const size_t freeBefore = manager->GetFreeCount();
    manager->ReleaseAll();
    // The release has to finish the copy before it recycles the node, or the device could write
    // into memory that is already reused. One request in flight means one waiting update.
    EXPECT_EQ(readback.waits, 1);
    EXPECT_EQ(readback.deleted, 1);
    EXPECT_EQ(manager->GetActiveCount(), 0u);
    EXPECT_EQ(manager->GetFreeCount(), freeBefore + 1);
    EXPECT_FALSE(request.IsValid());
    EXPECT_EQ(g_Held, 0);
    EXPECT_TRUE(invocations.empty()); // released, not called
}

// The global manager is separate from the fixture's and shares its device and hooks. It is
// destroyed inside the test, while both are still installed.
TEST_F(AsyncReadbackTest, TheGlobalManagerUpdatesThroughThePlayerLoopSystem)
{
    UpdateAsyncReadbackManager(); // none yet: nothing
    CreateAsyncReadbackManager();
    AsyncReadbackManager* global = GetAsyncReadbackManager();
    ASSERT_NE(global, nullptr);
    const AsyncGPUReadbackRequest request = global->RequestBuffer(&buffer, 4, 0);
    global->FinishRequest(request, kFirst);
    readback.Complete(request.node->record.data);
    UpdateAsyncReadbackManager();
    EXPECT_EQ(invocations.size(), 1u);
    DestroyAsyncReadbackManager();
    EXPECT_EQ(GetAsyncReadbackManager(), nullptr);
}
} // namespace
