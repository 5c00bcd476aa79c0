// RazezAraruz.Rendering.AsyncGPUReadback through its managed members, over the engine's read-back
// manager and a device that finishes copies when the test says: requests, the callback's one run
// in the update that sees the copy end (or at once for a refused request), the data until the next
// update, stale requests, and a callback that throws.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAsyncGPUReadback.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Runtime/Export/Tests/GraphicsTestState.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/AsyncReadbackManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace readback
{
using RazezAraruz::Rendering::AsyncGPUReadbackRequest;

// What a callback saw: the request, its state then, and the first layer's bytes when it had data.
struct Seen
{
    // The state is stored as it was inside the callback. Asking the kept request later would give
    // other answers, since it goes stale at the next update.
    AsyncGPUReadbackRequest request;
    bool done;
    bool hasError;
    std::vector<uint8_t> bytes;
};
// Points at the fixture's vector during a test and is null between tests. The callbacks have no
// target object, so this is their only way to hand over results.
inline std::vector<Seen>* g_Seen = nullptr;

struct Listener : scripting::Object
{
    SCRIPTING_OBJECT(Listener, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Export/Tests/ReadbackListener.members.inc"
};
void Listener::Record(AsyncGPUReadbackRequest request)
{
    // Done and error are read before the data, because GetData raises for a request that has none.
    // A refused request reports both done and error, so it is recorded with no bytes.
    Seen seen{request, request.get_done(), request.get_hasError(), {}};
    if (seen.done && !seen.hasError)
    {
        scripting::Array* data = request.GetData(0);
        const auto* first = static_cast<const uint8_t*>(scripting::ArrayElementAddress(data, 0));
        seen.bytes.assign(first, first + scripting::ArrayLength(data));
    }
    g_Seen->push_back(seen);
}
// Records before it raises, so the test can see that this callback ran as well as that it failed.
void Listener::Throw(AsyncGPUReadbackRequest request)
{
    Record(request);
    scripting::Raise(
        scripting::ExceptionNew(scripting::InvalidOperationException::ManagedClass(), "callback failed"));
}

// Second pass over the member list; it supplies the definitions for what the struct declared.
#define SCRIPTING_MEMBERS_DEFINE Listener
#include "Runtime/Export/Tests/ReadbackListener.members.inc"
} // namespace readback
} // namespace enginetests

SCRIPTING_CLASS(enginetests::readback::Listener, "ExportTests", "ReadbackListener",
                enginetests::kExportTestAssembly)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Export/Tests/ReadbackListener.members.inc"
}

namespace enginetests
{
namespace
{
namespace RA = RazezAraruz;
using RA::Rendering::AsyncGPUReadback;
using RA::Rendering::AsyncGPUReadbackCallback;
using RA::Rendering::AsyncGPUReadbackRequest;

// Keeps each requested copy pending until Complete; a wait completes it at once. Bytes are x + i.
class ReadbackDevice : public GfxDeviceNull
{
public:
    // Only notes the copy. pending holds what is still to be finished, while requests is never
    // shortened, so a test can look up afterwards what reached the device, or that nothing did.
    void RequestAsyncReadbackData(GfxAsyncReadbackData* data, const GfxAsyncReadbackRequest& request) override
    {
        data->status = kAsyncReadbackInFlight;
        pending.push_back({data, request});
        requests.push_back(request);
    }
    // Without wait nothing moves, which is how a copy stays in flight across as many frames as a
    // test wants.
    void UpdateAsyncReadbackData(GfxAsyncReadbackData* data, bool wait) override
    {
        if (wait)
            Complete(data);
    }
    // Finishes one copy: the one belonging to data, or the oldest pending one for null. It does
    // nothing if data isn't pending. It returns right after the erase, since r and the loop index
    // no longer fit the shortened vector.
    void Complete(GfxAsyncReadbackData* data)
    {
        for (size_t i = 0; i < pending.size(); ++i)
            if (pending[i].first == data || data == nullptr)
            {
                const GfxAsyncReadbackRequest& r = pending[i].second;
                // Dimension 0 is a buffer and gives its size in bytes. Otherwise the size is that
                // of four-byte pixels: 12 by 7 gives 336 bytes.
                const uint32_t bytes = r.dimension == 0 ? r.size : uint32_t(r.width * r.height * 4);
                for (uint32_t b = 0; b < bytes; ++b)
                    static_cast<uint8_t*>(r.destination)[b] = uint8_t(r.x + b);
                // Set after the bytes are written, so the copy isn't reported as finished before
                // its data is there.
                pending[i].first->status = 0;
                pending.erase(pending.begin() + ptrdiff_t(i));
                return;
            }
    }
    // Ends because each call with null removes exactly one entry.
    void CompleteAll()
    {
        while (!pending.empty())
            Complete(nullptr);
    }
    std::vector<std::pair<GfxAsyncReadbackData*, GfxAsyncReadbackRequest>> pending;
    std::vector<GfxAsyncReadbackRequest> requests;
};

class AsyncGPUReadbackScriptBindings : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        // The device is in place before the read-back manager is created, and TearDown removes
        // them in the opposite order.
        graphics.Install(device);
        GetGraphicsCaps().shaderCaps |= 0x4000;
        CreateAsyncReadbackManager();
        readback::g_Seen = &seen;
    }
    void TearDown() override
    {
        // The manager goes while g_Seen still points at the vector, so a callback run during its
        // destruction would have somewhere to write. The device is restored last, after the
        // buffers are released.
        DestroyAsyncReadbackManager();
        readback::g_Seen = nullptr;
        for (RA::ComputeBuffer* buffer : buffers)
            buffer->Release();
        EngineTest::TearDown();
        graphics.Restore();
    }
    // Finds Record or Throw by name and wraps it in a new delegate without a target.
    static AsyncGPUReadbackCallback* Callback(const char* method)
    {
        scripting::MethodRecord* record =
            scripting::ClassGetMethodFromName(readback::Listener::ManagedClass(), method, 1);
        return static_cast<AsyncGPUReadbackCallback*>(
            scripting::DelegateNew(AsyncGPUReadbackCallback::ManagedClass(), nullptr, record, nullptr));
    }
    // The buffer is listed so that TearDown releases it; tests must not release it themselves.
    RA::ComputeBuffer* NewBuffer(int count, int stride)
    {
        buffers.push_back(RA::ComputeBuffer::New(count, stride));
        return buffers.back();
    }
    void Frame() { UpdateAsyncReadbackManager(); }

    // Declared before graphics, so it is destroyed after it.
    ReadbackDevice device;
    GraphicsTestState graphics;
    std::vector<readback::Seen> seen;
    std::vector<RA::ComputeBuffer*> buffers;
};

TEST_F(AsyncGPUReadbackScriptBindings, ABufferRequestCallsBackOnceWhenItsCopyEnds)
{
    RA::ComputeBuffer* buffer = NewBuffer(16, 4);
    ASSERT_NE(buffer->m_Ptr, nullptr);
    EXPECT_EQ(buffer->get_count(), 16);
    // 16 elements of 4 bytes make 64, so this request covers the whole buffer from offset 0.
    AsyncGPUReadbackRequest request = AsyncGPUReadback::Request(buffer, 64, 0, Callback("Record"));
    ASSERT_NE(request.m_Ptr, nullptr);
    EXPECT_FALSE(request.get_done());
    EXPECT_FALSE(request.get_hasError());
    Frame(); // still in flight: no callback
    EXPECT_TRUE(seen.empty());

    // The device finishing the copy calls nobody. The callback comes from the update that follows.
    device.CompleteAll();
    Frame();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].request.m_Ptr, request.m_Ptr);
    EXPECT_TRUE(seen[0].done);
    EXPECT_FALSE(seen[0].hasError);
    ASSERT_EQ(seen[0].bytes.size(), 64u);
    EXPECT_EQ(seen[0].bytes[63], 63);
    // Readable until the next update.
    EXPECT_EQ(request.get_layerCount(), 1);
    EXPECT_EQ(request.get_layerDataSize(), 64);
    EXPECT_EQ(scripting::ArrayLength(request.GetData(0)), 64u);

    Frame(); // recycled: the request is stale
    EXPECT_EQ(seen.size(), 1u);
    // A stale request counts as done and failed, so code that polls until done still comes to an
    // end.
    EXPECT_TRUE(request.get_done());
    EXPECT_TRUE(request.get_hasError());
    EXPECT_EQ(request.get_layerDataSize(), 0);
    ScriptingExceptionPtr stale = CatchManaged([&] { request.GetData(0); });
    EXPECT_EQ(ExceptionClassName(stale), "System.InvalidOperationException");
    EXPECT_EQ(ExceptionMessage(stale), "Cannot access the data as it is not available");
}

TEST_F(AsyncGPUReadbackScriptBindings, ARefusedRequestCallsBackAtOnceWithTheNullRequest)
{
    RA::ComputeBuffer* buffer = NewBuffer(16, 4);
    const struct
    {
        RA::ComputeBuffer* buffer;
        // Signed as in the managed call, but checked as unsigned: offset -8 becomes 4294967288,
        // and adding 16 in 32 bits wraps to 8, which would seem to fit into 64. The plain overrun
        // is 60 + 8 = 68.
        int size, offset;
        const char* message;
    } cases[] = {
        {nullptr, 4, 0, "AsyncGPUReadback - ComputeBuffer is NULL"},
        {buffer, 0, 0, "AsyncGPUReadback - Out of bounds arguments - src offset:0 dst size:0 src size:64"},
        {buffer, 8, 60, "AsyncGPUReadback - Out of bounds arguments - src offset:60 dst size:8 src size:64"},
        // Offsets that wrap a 32-bit sum are refused as well.
        {buffer, 16, -8,
         "AsyncGPUReadback - Out of bounds arguments - src offset:4294967288 dst size:16 src "
         "size:64"},
    };
    for (const auto& c : cases)
    {
        seen.clear();
        LogCapture capture;
        AsyncGPUReadbackRequest request =
            AsyncGPUReadback::Request(c.buffer, c.size, c.offset, Callback("Record"));
        EXPECT_EQ(request.m_Ptr, nullptr) << c.message;
        EXPECT_EQ(capture.Count(c.message), 1u) << c.message;
        // No Frame was called, so this one entry must come from within Request itself.
        ASSERT_EQ(seen.size(), 1u) << c.message;
        EXPECT_EQ(seen[0].request.m_Ptr, nullptr);
        EXPECT_TRUE(seen[0].done);
        EXPECT_TRUE(seen[0].hasError);
    }
    EXPECT_TRUE(device.requests.empty());
}

TEST_F(AsyncGPUReadbackScriptBindings, AWholeMipRequestReadsTheMipsSize)
{
    ::Texture2D* texture = static_cast<::Texture2D*>(NewObjectOfType(::Texture2D::GetClassRuntimeType()));
    DestroyAtTearDown(texture->GetInstanceID());
    // Mip 3 halves each side three times and rounds down: 100 becomes 12 and 60 becomes 7.
    ASSERT_TRUE(texture->InitTexture(100, 60, kTexFormatRGBA32, kTexCreateMipChain, 1, -1));
    auto* wrapper =
        static_cast<RA::Texture*>(static_cast<scripting::Object*>(ManagedObjectForNative(texture)));
    AsyncGPUReadbackRequest request = AsyncGPUReadback::Request(wrapper, 3, Callback("Record"));
    ASSERT_NE(request.m_Ptr, nullptr);
    ASSERT_EQ(device.requests.size(), 1u);
    EXPECT_EQ(device.requests[0].width, 12);
    EXPECT_EQ(device.requests[0].height, 7);
    EXPECT_EQ(device.requests[0].mipLevel, 3);
    // The layer size is known while the copy is still in flight, since it follows from the request
    // alone.
    EXPECT_EQ(request.get_layerDataSize(), 12 * 7 * 4);

    // Waiting finishes the copy; the callback still runs in the next update.
    request.WaitForCompletion();
    // The wait reaches the device with wait set, which completes this copy without CompleteAll.
    EXPECT_TRUE(request.get_done());
    EXPECT_TRUE(seen.empty());
    Frame();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].bytes.size(), size_t(12 * 7 * 4));
    // The request has one layer, so index 1 is a bad argument. That is a different exception from
    // the one for data that is no longer available.
    ScriptingExceptionPtr badLayer = CatchManaged([&] { request.GetData(1); });
    EXPECT_EQ(ExceptionClassName(badLayer), "System.ArgumentException");
}

TEST_F(AsyncGPUReadbackScriptBindings, AThrowingCallbackIsLoggedAndTheRequestStillRecycled)
{
    RA::ComputeBuffer* buffer = NewBuffer(4, 4);
    // The throwing request is made first, so that the second callback shows whether the update
    // goes on after the exception.
    AsyncGPUReadbackRequest throwing = AsyncGPUReadback::Request(buffer, 16, 0, Callback("Throw"));
    AsyncGPUReadbackRequest after = AsyncGPUReadback::Request(buffer, 16, 0, Callback("Record"));
    device.CompleteAll();
    LogCapture capture;
    Frame();
    EXPECT_EQ(capture.Count("callback failed"), 1u);
    // Both callbacks ran: the exception stopped nothing but its own delegate.
    ASSERT_EQ(seen.size(), 2u);
    // Finished requests are kept through this update so that their data can be read; the next one
    // recycles both, including the one whose callback threw.
    EXPECT_EQ(GetAsyncReadbackManager()->GetCompletedCount(), 2u);
    Frame();
    EXPECT_EQ(GetAsyncReadbackManager()->GetCompletedCount(), 0u);
    EXPECT_TRUE(throwing.get_hasError()); // stale now
    EXPECT_TRUE(after.get_hasError());
}
} // namespace
} // namespace enginetests
