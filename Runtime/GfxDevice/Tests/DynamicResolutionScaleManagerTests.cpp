// The dynamic-resolution scale manager: factors from start-up, the first history record reaching the
// device, scalable surfaces kept while they live, and the device calls once factors differ from 1.
#include "Runtime/GfxDevice/DynamicResolutionScaleManager.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Tests/LogCapture.h"

namespace
{
// Stands in for the device and keeps the order and arguments of the two scale calls. Neither
// override forwards to GfxDeviceNull, so a test sees exactly what the manager sent.
class ScaleProbe final : public GfxDeviceNull
{
public:
    // The address is kept, not the values: tests compare it with GetHistoryRecord, and a later
    // read through it shows whatever that history slot holds by then.
    void SetDynamicResolutionScale(const ScaleRecord* scale) override { records.push_back(scale); }
    void SetRenderSurfaceScale(RenderSurfaceBase* surface, float w, float h) override
    {
        calls.push_back({surface, w, h});
    }
    struct Call
    {
        RenderSurfaceBase* surface;
        float width;
        float height;
    };
    std::vector<const ScaleRecord*> records;
    std::vector<Call> calls;
};

class DynamicResolutionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The manager is reached through a global getter and would carry factors and history over
        // from an earlier test. Dropping it first lets the first getter call in the test create it
        // against the new probe.
        ReleaseDynamicResolutionScaleManager();
        device = new ScaleProbe();
        SetGfxDevice(device);
    }
    void TearDown() override
    {
        // The order matters: the manager goes while the probe is still the current device, and the
        // probe is detached before it is deleted, so the global device pointer never names freed
        // memory.
        ReleaseDynamicResolutionScaleManager();
        SetGfxDevice(nullptr);
        delete device;
    }
    ScaleProbe* device = nullptr;
};
} // namespace

TEST_F(DynamicResolutionTest, StartsAtFullScaleWithOneRecordSent)
{
    EXPECT_EQ(GetDynamicResolutionScaleManagerIfCreated(), nullptr);
    EXPECT_EQ(DynamicResolutionGetWidthScale(), 1.0f);
    EXPECT_EQ(DynamicResolutionGetHeightScale(), 1.0f);
    DynamicResolutionScaleManager* manager = GetDynamicResolutionScaleManager();
    ASSERT_NE(manager, nullptr);
    // The index names the slot to be written next. Creation has already filled and sent record 0,
    // hence 1.
    EXPECT_EQ(manager->GetHistoryIndex(), 1u);
    ASSERT_EQ(device->records.size(), 1u);
    EXPECT_EQ(device->records[0], &manager->GetHistoryRecord(0));
    EXPECT_EQ(device->records[0]->widthScale, 1.0f);
    EXPECT_EQ(device->records[0]->heightScale, 1.0f);
    EXPECT_EQ(GetDynamicResolutionScaleManager(), manager); // made once
    EXPECT_EQ(device->records.size(), 1u);
}

TEST_F(DynamicResolutionTest, ScalableSurfacesAreKeptWhileTheyLiveWithoutDeviceCallsAtFullScale)
{
    DynamicResolutionScaleManager* manager = GetDynamicResolutionScaleManager();
    RenderSurfaceBase* scaled =
        device->CreateRenderColorSurface(31, 128, 64, 1, 1, 2, 0, kSurfaceCreateDynamicScale);
    RenderSurfaceBase* plain = device->CreateRenderColorSurface(32, 128, 64, 1, 1, 2, 0, 0);
    // A depth surface that must not follow the depth scale is not registered.
    RenderSurfaceBase* depthFixed = device->CreateRenderDepthSurface(
        33, 128, 64, 1, 2, 0, kSurfaceCreateDynamicScale | kSurfaceCreateNoDepthScale);
    ASSERT_NE(scaled, nullptr);
    EXPECT_TRUE(manager->IsRegistered(scaled));
    EXPECT_FALSE(manager->IsRegistered(plain));
    EXPECT_FALSE(manager->IsRegistered(depthFixed));
    EXPECT_EQ(manager->GetScaledSurfaceCount(), 1u);
    EXPECT_TRUE(device->calls.empty());
    // The address is copied before the destroy call and serves afterwards as a lookup key; the
    // test never reads through it.
    RenderSurfaceBase* kept = scaled;
    device->DestroyRenderSurface(scaled);
    EXPECT_FALSE(manager->IsRegistered(kept));
    EXPECT_EQ(manager->GetScaledSurfaceCount(), 0u);
    // Destroying a registered surface drops it from the manager without a reset call to the
    // device.
    EXPECT_TRUE(device->calls.empty());
    device->DestroyRenderSurface(plain);
    device->DestroyRenderSurface(depthFixed);
}

TEST_F(DynamicResolutionTest, NewFactorsReachEverySurfaceAndTheRingWraps)
{
    DynamicResolutionScaleManager* manager = GetDynamicResolutionScaleManager();
    RenderSurfaceBase* a =
        device->CreateRenderColorSurface(31, 128, 64, 1, 1, 2, 0, kSurfaceCreateDynamicScale);
    RenderSurfaceBase* b =
        device->CreateRenderColorSurface(32, 128, 64, 1, 1, 2, 0, kSurfaceCreateDynamicScale);
    ASSERT_TRUE(manager->SetScaleFactors(0.5f, 0.75f));
    EXPECT_EQ(DynamicResolutionGetWidthScale(), 0.5f);
    EXPECT_EQ(DynamicResolutionGetHeightScale(), 0.75f);
    ASSERT_EQ(device->calls.size(), 2u);
    // The order in which the manager visits its surfaces is left open, so either one is accepted
    // here; the inequality after the loop rules out the same surface being scaled twice.
    for (const ScaleProbe::Call& call : device->calls)
    {
        EXPECT_TRUE(call.surface == a || call.surface == b);
        EXPECT_EQ(call.width, 0.5f);
        EXPECT_EQ(call.height, 0.75f);
    }
    EXPECT_NE(device->calls[0].surface, device->calls[1].surface);
    // One record from the manager's creation and one from the new factors, which went into slot 1.
    ASSERT_EQ(device->records.size(), 2u);
    EXPECT_EQ(device->records[1], &manager->GetHistoryRecord(1));
    EXPECT_EQ(device->records[1]->widthScale, 0.5f);
    // A surface made while scaled gets the factors at once.
    RenderSurfaceBase* c =
        device->CreateRenderColorSurface(33, 128, 64, 1, 1, 2, 0, kSurfaceCreateDynamicScale);
    ASSERT_EQ(device->calls.size(), 3u);
    EXPECT_EQ(device->calls[2].surface, c);
    // Unregistering with a reset gives 1 and 1 first; without one, no call.
    manager->UnregisterScaledSurface(c, true);
    ASSERT_EQ(device->calls.size(), 4u);
    EXPECT_EQ(device->calls[3].width, 1.0f);
    EXPECT_EQ(device->calls[3].height, 1.0f);
    EXPECT_FALSE(manager->IsRegistered(c));
    // The surface is already unregistered, so destroying it adds nothing to the four calls: two
    // for a and b, one at creation of c, one for its reset.
    device->DestroyRenderSurface(c);
    EXPECT_EQ(device->calls.size(), 4u);
    // Records 0..4, then the ring starts over at 0.
    for (float f : {0.9f, 0.8f, 0.7f})
        ASSERT_TRUE(manager->SetScaleFactors(f, f));
    // Creation wrote slot 0, the pair 0.5 and 0.75 slot 1, and the loop slots 2, 3 and 4. With
    // five slots the next one is 0 again.
    EXPECT_EQ(manager->GetHistoryIndex(), 0u);
    ASSERT_TRUE(manager->SetScaleFactors(0.6f, 0.6f));
    EXPECT_EQ(manager->GetHistoryIndex(), 1u);
    EXPECT_EQ(device->records.back(), &manager->GetHistoryRecord(0));
    EXPECT_EQ(manager->GetHistoryRecord(0).widthScale, 0.6f);
    // Wrapping overwrites the oldest slot alone; slot 4 still holds the last factor of the loop.
    EXPECT_EQ(manager->GetHistoryRecord(4).widthScale, 0.7f);
    device->DestroyRenderSurface(a);
    device->DestroyRenderSurface(b);
    EXPECT_EQ(manager->GetScaledSurfaceCount(), 0u);
}

TEST_F(DynamicResolutionTest, OutOfRangeFactorsAreRefused)
{
    DynamicResolutionScaleManager* manager = GetDynamicResolutionScaleManager();
    LogCapture capture;
    // Every pair has one bad factor: zero, negative, above 1, not a number, infinite. NaN needs
    // care because ordered comparisons with it are false, so a test for "too small or too large"
    // alone would let it through.
    const float bad[][2] = {{0.0f, 1.0f}, {1.0f, -0.5f}, {1.5f, 1.0f}, {NAN, 1.0f}, {1.0f, INFINITY}};
    for (const auto& pair : bad)
        EXPECT_FALSE(manager->SetScaleFactors(pair[0], pair[1]));
    EXPECT_EQ(capture.Count("scale factors must be above 0"), 5u);
    EXPECT_EQ(manager->GetWidthScale(), 1.0f);
    EXPECT_EQ(manager->GetHeightScale(), 1.0f);
    // A refused pair writes no history record, so the index stays where creation left it.
    EXPECT_EQ(manager->GetHistoryIndex(), 1u);
}
