// The VR device's compositor layers: the manager's configuration from the device block, the
// registration inside the frame's window with its warnings and errors, the layers' texture rings,
// updates and the plug-in's 52-byte submit records; and the device driving it through activation,
// frame begin, frame end and before present. Headless: the layer textures are made as objects.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/VR/Tests/VRDeviceTestPlugin.h"
#include "Runtime/VR/VRDevice.h"
#include "Runtime/VR/XRCompositorLayers.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace
{
using vrtests::Plugin;

// The block takes plain function pointers, which can't carry a fixture pointer, so what the
// callbacks see is kept at file scope. Each entry is the count from one registration call, in call
// order.
std::vector<int32_t> g_Registered;
// What the plug-in side answers to a registration: 1 accepts it, 0 makes RegisterLayers fail.
// SetUp puts it back to 1, so a test that sets 0 doesn't affect the next one.
int32_t g_RegisterAnswer = 1;
std::vector<std::vector<XRCompositorSubmitRecord>> g_Submitted;

int32_t LayersRegistered(int32_t count)
{
    g_Registered.push_back(count);
    return g_RegisterAnswer;
}

// Copies the records while the call runs, so a test can still read them after the manager has
// changed or dropped its own. The count is in records, not bytes: two records span 104 bytes.
void Submit(const void* records, int32_t count)
{
    const auto* first = static_cast<const XRCompositorSubmitRecord*>(records);
    g_Submitted.emplace_back(first, first + count);
}

class XRCompositorLayersTest : public enginetests::EngineTest
{
protected:
    // Runs each test with no graphics device, which is why a submitted record's native texture is
    // expected to be 0. The recordings are emptied here as well as in TearDown, so a test starts
    // with none.
    void SetUp() override
    {
        EngineTest::SetUp();
        previousGfx = GetGfxDevicePtr();
        SetGfxDevice(nullptr);
        g_Registered.clear();
        g_Submitted.clear();
        g_RegisterAnswer = 1;
        block = VRDeviceBlock{};
        block.compositorLayersRegistered = &LayersRegistered;
        block.compositorSubmit = &Submit;
    }
    void TearDown() override
    {
        // The device goes back before the base class tears down, so the base class finds the one
        // it started with.
        SetGfxDevice(previousGfx);
        // Nothing recorded outlives the test (the memory check compares its start and end).
        std::vector<int32_t>().swap(g_Registered);
        // Swapping with an empty temporary also frees the heap storage, which clear() would keep.
        std::vector<std::vector<XRCompositorSubmitRecord>>().swap(g_Submitted);
        EngineTest::TearDown();
    }
    // Brings a manager to the state in which RegisterLayers is accepted. The order matters: Reset
    // closes the window and zeroes the counts, so the window can only be opened after it. The
    // counts stay in the fixture's block, which the tests then pass on to RegisterLayers and
    // Submit.
    void Configure(XRCompositorLayerManager& manager, int32_t layers, int32_t perLayer)
    {
        block.compositorLayerCount = layers;
        block.compositorTexturesPerLayer = perLayer;
        manager.Reset();
        manager.Configure(block);
        manager.SetFrameBegun(true);
    }
    // Skips empty slots, so the length of the result is the number of live textures. A ring of two
    // gives two names although a layer has room for three.
    static std::vector<std::string> Names(const XRCompositorLayer& layer)
    {
        std::vector<std::string> names;
        for (RenderTexture* texture : layer.textures)
            if (texture != nullptr)
                names.push_back(texture->GetName());
        return names;
    }

    GfxDevice* previousGfx = nullptr;
    VRDeviceBlock block{};
};

TEST_F(XRCompositorLayersTest, ANewManagerHasNoLayersAndOneTexturePerLayer)
{
    XRCompositorLayerManager manager;
    EXPECT_TRUE(manager.GetLayers().empty());
    EXPECT_TRUE(manager.GetSubmitRecords().empty());
    EXPECT_EQ(manager.GetSupportedLayerCount(), 0);
    EXPECT_EQ(manager.GetRegisteredLayerCount(), 0);
    EXPECT_EQ(manager.GetTexturesPerLayer(), 1);
    EXPECT_FALSE(manager.IsFrameBegun());
    // Starting from -1 shows that the query writes both values: one left untouched would not
    // compare equal to 0.
    int32_t supported = -1, format = -1;
    manager.QueryLimits(supported, format);
    EXPECT_EQ(supported, 0);
    EXPECT_EQ(format, 0);
}

TEST_F(XRCompositorLayersTest, ConfigurationTakesTheBlocksCountsAndCorrectsTheTexturesPerLayer)
{
    struct Case
    {
        int32_t layers, perLayer;
        int32_t wantedPerLayer;
        bool warned;
    };
    // One to three textures per layer are accepted. Anything else falls back to 1 and is not
    // clamped to the nearest valid count: 4 becomes 1, not 3.
    const Case cases[] = {{2, 1, 1, false}, {3, 3, 3, false}, {1, 2, 2, false},
                          {2, 0, 1, true},  {2, 4, 1, true},  {2, -7, 1, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.layers) + " layers, " + std::to_string(c.perLayer) + " per layer");
        // A new capture for each case keeps a warning from one row out of the next row's count.
        LogCapture log;
        XRCompositorLayerManager manager;
        Configure(manager, c.layers, c.perLayer);
        EXPECT_EQ(manager.GetSupportedLayerCount(), c.layers);
        EXPECT_EQ(manager.GetLayers().size(), size_t(c.layers));
        EXPECT_EQ(manager.GetTexturesPerLayer(), c.wantedPerLayer);
        EXPECT_EQ(manager.GetColorFormats(), std::vector<int32_t>{0});
        ASSERT_EQ(manager.GetSubmitRecords().size(), size_t(c.layers));
        // Configuring already makes one record per layer, before anything is registered. The
        // comparison covers the whole record, padding included, because the plug-in receives the
        // raw bytes.
        const XRCompositorSubmitRecord zero{};
        for (const XRCompositorSubmitRecord& record : manager.GetSubmitRecords())
            EXPECT_EQ(std::memcmp(&record, &zero, sizeof(zero)), 0);
        // The message quotes the count as the block gave it, so -7 appears as -7 and not as the
        // corrected 1.
        const std::string warning = "XRCompositorLayerManager: Requested layer RenderTexture count (" +
                                    std::to_string(c.perLayer) + ") is invalid, reset to 1.";
        EXPECT_EQ(log.Count(warning.c_str()), c.warned ? 1u : 0u);
        // New layers take the defaults.
        for (const XRCompositorLayer& layer : manager.GetLayers())
        {
            EXPECT_EQ(layer.width, 256);
            EXPECT_EQ(layer.height, 256);
            EXPECT_EQ(layer.samples, 1);
            EXPECT_EQ(layer.renderTextureCount, 0);
            EXPECT_EQ(layer.passThrough, 1);
            EXPECT_EQ(layer.position.z, -1.5f);
            EXPECT_EQ(layer.rotation.w, 1.0f);
        }
    }
}

TEST_F(XRCompositorLayersTest, RegistrationIsRefusedOutsideTheFramesWindow)
{
    XRCompositorLayerManager manager;
    Configure(manager, 2, 2);
    // Configure has opened the window, so it is closed again here. The refusal has to come before
    // any side effect: no count reaches the plug-in and no texture is made.
    manager.SetFrameBegun(false);
    const XRCompositorLayerRequest requests[1] = {{64, 32, 1, 0}};
    LogCapture log;
    EXPECT_EQ(manager.RegisterLayers(requests, 1, 1, block), 0);
    EXPECT_EQ(log.Count("XRCompositorLayerManager: Not valid time for layer registration."), 1u);
    EXPECT_EQ(manager.GetRegisteredLayerCount(), 0);
    EXPECT_EQ(manager.GetLayers()[0].renderTextureCount, 0);
    EXPECT_TRUE(g_Registered.empty());
}

TEST_F(XRCompositorLayersTest, RegistrationsAreCutToTheArrayAndToTheSupportedCount)
{
    // Here supported is the block's layer count, arraySize the number of requests that may be
    // read, and count what the caller asks for. The smallest of the three is registered: 3
    // supported, 2 in the array and 3 asked for gives 2. Cutting only warns, and the call still
    // succeeds.
    struct Case
    {
        const char* label;
        int32_t supported, arraySize, count;
        int32_t registered;
        const char* warning;
    };
    const Case cases[] = {
        {"three layers on two", 2, 3, 3, 2,
         "XRCompositorLayerManager: More layers requested (3) to be registered than manager supports (2)."},
        {"more than the array holds", 3, 2, 3, 2,
         "XRCompositorLayerManager: More layers requested (3) to be registered than in the registration array (2)."},
        {"as many as supported", 2, 2, 2, 2, nullptr},
        {"none", 2, 2, 0, 0, nullptr},
    };
    const XRCompositorLayerRequest requests[3] = {{64, 32, 1, 0}, {128, 64, 2, 0}, {16, 16, 1, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        g_Registered.clear();
        XRCompositorLayerManager manager;
        Configure(manager, c.supported, 1);
        LogCapture log;
        EXPECT_EQ(manager.RegisterLayers(requests, c.arraySize, c.count, block), 1);
        EXPECT_EQ(manager.GetRegisteredLayerCount(), c.registered);
        // The plug-in hears the count after cutting, once per registration. Registering none is
        // reported too, as a single 0.
        EXPECT_EQ(g_Registered, std::vector<int32_t>{c.registered});
        if (c.warning != nullptr)
        {
            EXPECT_EQ(log.Count(c.warning), 1u);
        }
        else
        {
            // The class name alone matches any message the manager writes under it, so this rules
            // out every such warning and not just the two in the table.
            EXPECT_EQ(log.Count("XRCompositorLayerManager"), 0u);
        }
        for (int32_t i = 0; i < c.registered; ++i)
        {
            const XRCompositorLayer& layer = manager.GetLayers()[size_t(i)];
            EXPECT_EQ(layer.width, requests[i].width);
            EXPECT_EQ(layer.height, requests[i].height);
            EXPECT_EQ(layer.samples, requests[i].samples);
            // Fatal on a mismatch, because the next lines dereference the first texture.
            ASSERT_EQ(layer.renderTextureCount, 1);
            const RenderTextureDescriptor& d = layer.textures[0]->GetDescriptor();
            EXPECT_EQ(d.width, requests[i].width);
            EXPECT_EQ(d.height, requests[i].height);
            EXPECT_EQ(d.antiAliasing, requests[i].samples);
            EXPECT_EQ(d.depthFormat, kDepthFormatNone);
            EXPECT_EQ(d.dimension, kTexDim2D);
            // The descriptor's 0x82; setting a descriptor marks the texture as made from code (0x20).
            EXPECT_EQ(d.flags & ~uint32_t(kRTFlagCreatedFromScript), 0x82u);
            EXPECT_EQ(layer.textures[0]->GetHideFlags(), 61u);
        }
        // The check reads the first layer after the registered ones, so it needs one to exist.
        // With 3 supported and 2 registered it looks at index 2; with none registered, at index 0.
        if (c.supported > c.registered)
        {
            EXPECT_EQ(manager.GetLayers()[size_t(c.registered)].renderTextureCount, 0)
                << "a layer past the registration is not set up";
        }
    }
}

TEST_F(XRCompositorLayersTest, ABadColourFormatOrARefusingPlugInFailsTheWholeRegistration)
{
    XRCompositorLayerManager manager;
    Configure(manager, 3, 1);
    // A valid registration comes first, so that the zero count after a failure shows the earlier
    // layers being dropped and not merely never added.
    const XRCompositorLayerRequest good[2] = {{64, 64, 1, 0}, {32, 32, 1, 0}};
    ASSERT_EQ(manager.RegisterLayers(good, 2, 2, block), 1);
    ASSERT_EQ(manager.GetRegisteredLayerCount(), 2);
    // The index selects an entry of the manager's colour formats, and a configured manager has
    // just one. Therefore 1 is the first index past the end, -1 lies below the start and 7 is well
    // outside.
    for (int32_t index : {1, -1, 7})
    {
        SCOPED_TRACE(index);
        // Only the second request is bad, which is why the error names request #1, counted from
        // zero. The valid first request isn't registered on its own.
        const XRCompositorLayerRequest bad[2] = {{64, 64, 1, 0}, {32, 32, 1, index}};
        LogCapture log;
        EXPECT_EQ(manager.RegisterLayers(bad, 2, 2, block), 0);
        const std::string error = "XRCompositorLayerManager: Invalid color format index (" + std::to_string(index) +
                                  ") in registration request index #1.";
        EXPECT_EQ(log.Count(error.c_str()), 1u);
        EXPECT_EQ(manager.GetRegisteredLayerCount(), 0);
    }
    // The plug-in refusing the count.
    g_RegisterAnswer = 0;
    // The successful registration above has recorded its count, so the list is emptied to leave
    // only the refused call. The plug-in is still asked with the full count of 2 before its
    // refusal takes effect.
    g_Registered.clear();
    EXPECT_EQ(manager.RegisterLayers(good, 2, 2, block), 0);
    EXPECT_EQ(g_Registered, std::vector<int32_t>{2});
    EXPECT_EQ(manager.GetRegisteredLayerCount(), 0);
    // Without a registered layer nothing is handed out.
    LogCapture log;
    // The index is checked against the registered layers, not the three supported ones, so even
    // index 0 is invalid now.
    EXPECT_EQ(manager.RequestLayerTexture(0), nullptr);
    EXPECT_EQ(log.Count("XRCompositorLayerManager: Invalid layer index (0) for texture request."), 1u);
}

TEST_F(XRCompositorLayersTest, TheSameRequestTwiceKeepsTheTexturesAndAChangedOneRemakesThem)
{
    XRCompositorLayerManager manager;
    Configure(manager, 2, 2);
    const XRCompositorLayerRequest requests[2] = {{64, 64, 1, 0}, {32, 16, 1, 0}};
    ASSERT_EQ(manager.RegisterLayers(requests, 2, 2, block), 1);
    EXPECT_EQ(Names(manager.GetLayers()[0]), (std::vector<std::string>{"XRLayer_idx0_buf0", "XRLayer_idx0_buf1"}));
    EXPECT_EQ(Names(manager.GetLayers()[1]), (std::vector<std::string>{"XRLayer_idx1_buf0", "XRLayer_idx1_buf1"}));
    // Instance IDs are remembered instead of pointers, since a new texture could be placed at a
    // destroyed one's address and look like the same object.
    const int32_t kept[2] = {manager.GetLayers()[0].textures[0]->GetInstanceID(),
                             manager.GetLayers()[0].textures[1]->GetInstanceID()};
    const int32_t first1 = manager.GetLayers()[1].textures[0]->GetInstanceID();
    // Moves layer 0 on to buffer 1. Without this step its place would be 0, and the later check of
    // currentBuffer could not tell a kept ring from a restarted one.
    ASSERT_EQ(manager.RequestLayerTexture(0), manager.GetLayers()[0].textures[1]);

    // Only the second layer's height differs, 32 instead of 16. That one change must remake both
    // of its textures and leave the first layer alone.
    const XRCompositorLayerRequest changed[2] = {{64, 64, 1, 0}, {32, 32, 1, 0}};
    ASSERT_EQ(manager.RegisterLayers(changed, 2, 2, block), 1);
    const XRCompositorLayer& same = manager.GetLayers()[0];
    EXPECT_EQ(same.textures[0]->GetInstanceID(), kept[0]);
    EXPECT_EQ(same.textures[1]->GetInstanceID(), kept[1]);
    EXPECT_EQ(same.currentBuffer, 1) << "an unchanged layer keeps its place in the ring";
    const XRCompositorLayer& remade = manager.GetLayers()[1];
    EXPECT_NE(remade.textures[0]->GetInstanceID(), first1);
    EXPECT_EQ(remade.textures[0]->GetDescriptor().height, 32);
    EXPECT_EQ(InstanceIDMapFind(first1), nullptr) << "the old texture is destroyed";
    EXPECT_EQ(Names(remade), (std::vector<std::string>{"XRLayer_idx1_buf0", "XRLayer_idx1_buf1"}));
}

TEST_F(XRCompositorLayersTest, EachLayersRingHandsOutItsBuffersInTurn)
{
    struct Case
    {
        int32_t perLayer;
        std::vector<int32_t> buffers;
    };
    // The ring starts at buffer 0 and moves on before it hands out a texture, so the first request
    // gives buffer 1 when there is more than one. With three buffers the sequence is 1, 2, 0, 1;
    // with one it stays at 0.
    const Case cases[] = {{1, {0, 0, 0}}, {2, {1, 0, 1, 0}}, {3, {1, 2, 0, 1}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.perLayer);
        XRCompositorLayerManager manager;
        Configure(manager, 1, c.perLayer);
        const XRCompositorLayerRequest request{32, 32, 1, 0};
        ASSERT_EQ(manager.RegisterLayers(&request, 1, 1, block), 1);
        const XRCompositorLayer& layer = manager.GetLayers()[0];
        ASSERT_EQ(layer.renderTextureCount, c.perLayer);
        for (int32_t buffer : c.buffers)
            EXPECT_EQ(manager.RequestLayerTexture(0), layer.textures[buffer]) << buffer;
    }
    XRCompositorLayerManager manager;
    Configure(manager, 1, 1);
    const XRCompositorLayerRequest request{32, 32, 1, 0};
    ASSERT_EQ(manager.RegisterLayers(&request, 1, 1, block), 1);
    LogCapture log;
    // With one layer registered only index 0 is valid, so 1 is the first index past the end.
    for (int32_t index : {-1, 1, 5})
        EXPECT_EQ(manager.RequestLayerTexture(index), nullptr);
    EXPECT_EQ(log.Count("for texture request."), 3u);
    EXPECT_EQ(log.Count("XRCompositorLayerManager: Invalid layer index (-1) for texture request."), 1u);
}

TEST_F(XRCompositorLayersTest, SettingUpALayerWithFourTexturesMakesThree)
{
    XRCompositorLayerManager manager;
    Configure(manager, 1, 1);
    LogCapture log;
    // Asks the manager for four textures directly, bypassing the configured count. Here the number
    // is cut to the three slots a layer has and the call succeeds, whereas Configure turns a count
    // of 4 into 1.
    ASSERT_TRUE(manager.SetUpLayer(0, 16, 16, 1, 0, 4));
    EXPECT_EQ(log.Count("XRCompositorLayer: Too many RenderTextures requested for layer."), 1u);
    EXPECT_EQ(manager.GetLayers()[0].renderTextureCount, 3);
    // The layer index is checked against the configured layers; a bad one is reported through the
    // return value.
    EXPECT_FALSE(manager.SetUpLayer(1, 16, 16, 1, 0, 1)) << "no such layer";
}

TEST_F(XRCompositorLayersTest, UpdatesSetThePoseThatIsSubmittedEvenForAnOlderBuffer)
{
    XRCompositorLayerManager manager;
    Configure(manager, 2, 2);
    const XRCompositorLayerRequest requests[2] = {{64, 64, 1, 0}, {32, 32, 1, 0}};
    ASSERT_EQ(manager.RegisterLayers(requests, 2, 2, block), 1);
    // In a ring of two the first request returns buffer 1 and the second buffer 0. That makes the
    // first texture the stale one by the time the update names it as its target.
    RenderTexture* older = manager.RequestLayerTexture(0);
    RenderTexture* current = manager.RequestLayerTexture(0);
    ASSERT_NE(older, current);

    // Fields not set here keep the update's defaults, so only scale[0] changes and scale[1] is
    // expected to stay 1. The rotation is a unit quaternion about the y axis: 0.6 squared plus 0.8
    // squared is 1.
    XRCompositorLayerUpdate update;
    update.target = older;
    update.position[0] = 1.0f;
    update.position[1] = 2.0f;
    update.position[2] = -3.0f;
    update.scale[0] = 0.5f;
    update.rotation[1] = 0.6f;
    update.rotation[3] = 0.8f;
    update.passThrough = 7;
    update.flags = 3;
    {
        LogCapture log;
        // The wrong target brings a warning but doesn't stop the update; the submitted record
        // further down carries this pose.
        manager.UpdateLayer(0, update);
        EXPECT_EQ(log.Count("XRCompositorLayer: Incorrect target texture for layer index (0) in update layer "
                            "request."),
                  1u);
    }
    {
        LogCapture log;
        XRCompositorLayerUpdate second;
        // No texture of layer 1 has been requested yet, so its current buffer is still 0 and its
        // first texture is the expected target.
        second.target = manager.GetLayers()[1].textures[0];
        manager.UpdateLayer(1, second);
        EXPECT_EQ(log.Count("XRCompositorLayer"), 0u) << "the layer's current texture is the right target";
        // Both indices lie just outside the two registered layers, and each must be named in a
        // message of its own.
        manager.UpdateLayer(2, second);
        manager.UpdateLayer(-1, second);
        EXPECT_EQ(log.Count("XRCompositorLayerManager: Invalid layer index (2) in update layer request."), 1u);
        EXPECT_EQ(log.Count("XRCompositorLayerManager: Invalid layer index (-1) in update layer request."), 1u);
    }

    manager.Submit(block);
    // All registered layers go to the plug-in in a single call, one record each, in layer order.
    ASSERT_EQ(g_Submitted.size(), 1u);
    ASSERT_EQ(g_Submitted[0].size(), 2u);
    const XRCompositorSubmitRecord& record = g_Submitted[0][0];
    EXPECT_EQ(record.nativeTexture, 0u) << "headless, no native texture";
    EXPECT_EQ(record.position[0], 1.0f);
    EXPECT_EQ(record.position[1], 2.0f);
    EXPECT_EQ(record.position[2], -3.0f);
    EXPECT_EQ(record.scale[0], 0.5f);
    EXPECT_EQ(record.scale[1], 1.0f);
    EXPECT_EQ(record.rotation[1], 0.6f);
    EXPECT_EQ(record.rotation[3], 0.8f);
    EXPECT_EQ(record.passThrough, 7);
    EXPECT_EQ(record.flags, 3);
    // The second layer, never posed, with the defaults.
    const XRCompositorSubmitRecord& second = g_Submitted[0][1];
    EXPECT_EQ(second.position[2], -1.5f);
    EXPECT_EQ(second.scale[2], 1.0f);
    EXPECT_EQ(second.rotation[3], 1.0f);
    EXPECT_EQ(second.passThrough, 1);
    EXPECT_EQ(second.flags, 0);
    // The bytes where the plug-in reads them.
    uint8_t bytes[52];
    std::memcpy(bytes, &record, sizeof(bytes));
    float value = 0.0f;
    // The position follows the 4-byte texture handle, so its z component lies at 4 + 2 * 4 = 12.
    std::memcpy(&value, bytes + 12, 4);
    EXPECT_EQ(value, -3.0f);
    int32_t passThrough = 0;
    // Texture handle, position, scale and rotation take 4 + 12 + 12 + 16 = 44 bytes, which puts
    // passThrough at offset 44.
    std::memcpy(&passThrough, bytes + 44, 4);
    EXPECT_EQ(passThrough, 7);
    // The flags fill one byte after passThrough; three bytes of padding then bring the record to
    // 52.
    EXPECT_EQ(bytes[48], 3);
    EXPECT_EQ(bytes[49] | bytes[50] | bytes[51], 0) << "the padding is zero";

    // No callback, or no registered layer: nothing is submitted.
    block.compositorSubmit = nullptr;
    manager.Submit(block);
    EXPECT_EQ(g_Submitted.size(), 1u);
}

// A configuration with fewer layers, without a reset, leaves only the layers that remain registered:
// updates and submits never reach past them.
TEST_F(XRCompositorLayersTest, ConfiguringFewerLayersCutsTheRegisteredOnes)
{
    XRCompositorLayerManager manager;
    Configure(manager, 3, 1);
    const XRCompositorLayerRequest requests[3] = {{16, 16, 1, 0}, {16, 16, 1, 0}, {16, 16, 1, 0}};
    ASSERT_EQ(manager.RegisterLayers(requests, 3, 3, block), 1);
    ASSERT_EQ(manager.GetRegisteredLayerCount(), 3);
    // The block is changed and applied directly, because the fixture's Configure would call Reset
    // first and drop the registration this test is about.
    block.compositorLayerCount = 1;
    manager.Configure(block);
    EXPECT_EQ(manager.GetRegisteredLayerCount(), 1);
    {
        LogCapture log;
        XRCompositorLayerUpdate update;
        update.target = manager.GetLayers()[0].textures[0];
        // Index 2 was valid before the cut from three layers to one, so the check has to use the
        // reduced count.
        manager.UpdateLayer(2, update);
        EXPECT_EQ(log.Count("Invalid layer index (2)"), 1u);
    }
    manager.Submit(block);
    ASSERT_EQ(g_Submitted.size(), 1u);
    EXPECT_EQ(g_Submitted[0].size(), 1u);
    manager.Reset();
}

TEST_F(XRCompositorLayersTest, ResetDropsTexturesAndPosesButKeepsRequests)
{
    XRCompositorLayerManager manager;
    Configure(manager, 2, 3);
    const XRCompositorLayerRequest requests[1] = {{80, 40, 2, 0}};
    ASSERT_EQ(manager.RegisterLayers(requests, 1, 1, block), 1);
    // The last texture of the ring of three is remembered by ID, so the registry can be asked
    // after the reset whether it is really gone.
    const int32_t texture = manager.GetLayers()[0].textures[2]->GetInstanceID();
    XRCompositorLayerUpdate update;
    update.target = manager.RequestLayerTexture(0);
    update.position[0] = 4.0f;
    update.passThrough = 9;
    manager.UpdateLayer(0, update);

    // A reset clears the textures, the pose and the place in the ring, but the requested size and
    // sample count survive. The layer entries survive too, even though the manager then reports no
    // supported layers.
    manager.Reset();
    const XRCompositorLayer& layer = manager.GetLayers()[0];
    EXPECT_EQ(layer.renderTextureCount, 0);
    EXPECT_EQ(layer.textures[2], nullptr);
    EXPECT_EQ(InstanceIDMapFind(texture), nullptr);
    EXPECT_EQ(layer.position.x, 0.0f);
    EXPECT_EQ(layer.passThrough, 1);
    EXPECT_EQ(layer.currentBuffer, 0);
    EXPECT_EQ(layer.width, 80);
    EXPECT_EQ(layer.samples, 2);
    EXPECT_EQ(manager.GetLayers().size(), 2u) << "the layers stay";
    EXPECT_TRUE(manager.GetColorFormats().empty());
    EXPECT_EQ(manager.GetSupportedLayerCount(), 0);
    EXPECT_EQ(manager.GetRegisteredLayerCount(), 0);
    EXPECT_EQ(manager.GetTexturesPerLayer(), 1);
    EXPECT_FALSE(manager.IsFrameBegun());
    int32_t supported = -1, format = -1;
    // The format list is empty after the reset, and the query must still give 0 for the format.
    manager.QueryLimits(supported, format);
    EXPECT_EQ(supported, 0);
    EXPECT_EQ(format, 0);

    // Configured smaller, the removed layer's textures go.
    Configure(manager, 2, 1);
    const XRCompositorLayerRequest two[2] = {{8, 8, 1, 0}, {8, 8, 1, 0}};
    ASSERT_EQ(manager.RegisterLayers(two, 2, 2, block), 1);
    const int32_t second = manager.GetLayers()[1].textures[0]->GetInstanceID();
    // Shrinking without a reset has to destroy the textures of the removed layer itself, as no
    // later call can reach that layer.
    block.compositorLayerCount = 1;
    manager.Configure(block);
    EXPECT_EQ(manager.GetLayers().size(), 1u);
    EXPECT_EQ(InstanceIDMapFind(second), nullptr);
}

// The device: configured at activation from the block, the registration window open from frame
// begin to frame end, the layers submitted before present.
TEST_F(XRCompositorLayersTest, TheDeviceConfiguresOpensTheWindowAndSubmits)
{
    vrtests::ResetPlugin();
    // The counts have to be set before Initialize, because activation inside it configures the
    // layers from the block.
    Plugin().compositorLayers = 2;
    Plugin().compositorTexturesPerLayer = 2;
    // The device keeps a pointer to the definition, so the definition is declared outside the
    // device's scope and outlives it.
    const VRDeviceDefinition definition = vrtests::MakeRecordingDefinition("layers");
    {
        VRDevice device(&definition);
        ASSERT_TRUE(device.Initialize(true));
        // Initialize(true) has already enabled the device, so this call returns early and
        // activates nothing a second time.
        device.SetEnabled(true);
        ASSERT_TRUE(device.IsActive());
        int32_t supported = 0, format = -1;
        device.GetCompositorLayerLimits(supported, format);
        EXPECT_EQ(supported, 2);
        EXPECT_EQ(format, 0);
        EXPECT_EQ(device.GetCompositorLayers().GetTexturesPerLayer(), 2);
        EXPECT_FALSE(device.IsFrameBegun());

        const XRCompositorLayerRequest requests[1] = {{64, 64, 1, 0}};
        {
            LogCapture log;
            EXPECT_EQ(device.RegisterCompositorLayers(requests, 1, 1), 0);
            EXPECT_EQ(log.Count("Not valid time for layer registration."), 1u);
        }
        device.FrameBegin();
        EXPECT_TRUE(device.IsFrameBegun());
        // Empties the recorded calls, so the next list holds only what the registration causes.
        vrtests::TakeCalls();
        EXPECT_EQ(device.RegisterCompositorLayers(requests, 1, 1), 1);
        EXPECT_EQ(vrtests::TakeCalls("layers"), (std::vector<std::string>{"layers registered 1"}));
        XRCompositorLayerUpdate update;
        update.target = device.RequestCompositorLayerTexture(0);
        ASSERT_NE(update.target, nullptr);
        update.position[1] = 0.25f;
        device.UpdateCompositorLayer(0, update);
        // This closes the window but leaves the layer registered, so BeforePresent can still
        // submit it.
        device.FrameEnd();
        EXPECT_FALSE(device.IsFrameBegun());
        device.BeforePresent();
        EXPECT_EQ(vrtests::TakeCalls("layers"), (std::vector<std::string>{"layers submitted 1"}));
        ASSERT_EQ(Plugin().submits.size(), 1u);
        ASSERT_EQ(Plugin().submits[0].size(), 52u);
        float y = 0.0f;
        // The y component is the second float after the 4-byte texture handle, at offset 4 + 4 =
        // 8.
        std::memcpy(&y, Plugin().submits[0].data() + 8, 4);
        EXPECT_EQ(y, 0.25f);

        // A new activation resets the layers: nothing registered, nothing submitted.
        device.Deactivate();
        // The layers are reset by activating, not by deactivating. Activate then configures them
        // from the block again, so layer 0 exists once more but has no textures.
        device.Activate();
        EXPECT_EQ(device.GetCompositorLayers().GetRegisteredLayerCount(), 0);
        EXPECT_EQ(device.GetCompositorLayers().GetLayers()[0].renderTextureCount, 0);
        device.BeforePresent();
        EXPECT_TRUE(vrtests::TakeCalls("layers").empty());
        device.Shutdown();
    }
    vrtests::ResetPlugin();
}
} // namespace
