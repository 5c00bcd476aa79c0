// The "Vuforia" device over a scripted stand-in of the kit's plug-in: the failed load and its two
// errors, the block values and entries, the device-info refresh, projections, culling, node poses,
// the distortion meshes and the shutdown event.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "PlatformDependent/Linux/Foundation/NSClassRegistry.h"
#include "PlatformDependent/iPhonePlayer/VRIntegration/VRIntegration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Logging/LogTypes.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/VR/BuiltinDevices/VuforiaDevice.h"
#include "Runtime/VR/VRDevice.h"
#include "Runtime/VR/VRDeviceDefinitions.h"
#include "Runtime/VR/VRInput.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
// The stand-in plug-in: what each position answers and the calls it received.
struct StandIn
{
    bool loadAnswer = true;
    std::string requestedName;
    bool present = true;
    int32_t meshesAvailable = 1;
    float angles[2] = {0.5f, 0.3f};
    int32_t size[2] = {1200, 600};
    int32_t grid[2] = {3, 2};
    float leftPosition[3] = {-0.03f, 0.1f, 0.2f};
    float leftRotation[4] = {0.0f, 0.1f, 0.0f, 0.995f};
    float rightPosition[3] = {0.03f, 0.1f, 0.2f};
    float rightRotation[4] = {0.0f, -0.1f, 0.0f, 0.995f};
    int32_t projectionAnswer = 1;
    int32_t cullingAnswer = 1;
    float projection[16] = {};
    float adjustment[16] = {};
    // The meshes entry 8 hands out (one layout for both eyes, the right one shifted by 0.25 in x).
    std::vector<float> positions[2];
    std::vector<float> uvs[2];
    std::vector<uint16_t> indices[2];
    std::vector<std::string> calls;
};
StandIn* g_StandIn = nullptr;

bool SIPresent() { return g_StandIn->present; }
void SIBegin() { g_StandIn->calls.push_back("begin"); }
void SIEnd() { g_StandIn->calls.push_back("end"); }
int32_t SIMeshesAvailable() { return g_StandIn->meshesAvailable; }
void SIMeshCopied() { g_StandIn->calls.push_back("copied"); }
void SIAngles(float* out) { std::memcpy(out, g_StandIn->angles, sizeof(g_StandIn->angles)); }
void SISize(int32_t* out) { std::memcpy(out, g_StandIn->size, sizeof(g_StandIn->size)); }
void SIGrid(int32_t* columns, int32_t* rows)
{
    *columns = g_StandIn->grid[0];
    *rows = g_StandIn->grid[1];
}
void SIFillMeshes(VuforiaDistortionMesh* left, VuforiaDistortionMesh* right)
{
    g_StandIn->calls.push_back("meshes");
    VuforiaDistortionMesh* meshes[2] = {left, right};
    for (int eye = 0; eye < 2; ++eye)
    {
        meshes[eye]->positions = g_StandIn->positions[eye].data();
        meshes[eye]->uvs = g_StandIn->uvs[eye].data();
        meshes[eye]->indices = g_StandIn->indices[eye].data();
        meshes[eye]->indexCount = int32_t(g_StandIn->indices[eye].size());
    }
}
void SIPoses(float* lp, float* lr, float* rp, float* rr)
{
    g_StandIn->calls.push_back("poses");
    std::memcpy(lp, g_StandIn->leftPosition, sizeof(g_StandIn->leftPosition));
    std::memcpy(lr, g_StandIn->leftRotation, sizeof(g_StandIn->leftRotation));
    std::memcpy(rp, g_StandIn->rightPosition, sizeof(g_StandIn->rightPosition));
    std::memcpy(rr, g_StandIn->rightRotation, sizeof(g_StandIn->rightRotation));
}
int32_t SIProjection(int32_t eye, float* matrix)
{
    for (int i = 0; i < 16; ++i)
        matrix[i] = float(eye * 100 + i);
    return g_StandIn->projectionAnswer;
}
int32_t SICulling(float* projection, float* adjustment)
{
    std::memcpy(projection, g_StandIn->projection, sizeof(g_StandIn->projection));
    std::memcpy(adjustment, g_StandIn->adjustment, sizeof(g_StandIn->adjustment));
    return g_StandIn->cullingAnswer;
}
void SIRefreshed(int32_t value) { g_StandIn->calls.push_back("refreshed " + std::to_string(value)); }

// The application's integration class as the class registry finds it: loadPlugin:withName: fills
// the table with the stand-in's entries.
class StandInIntegration final : public NSRegisteredClass
{
public:
    bool RespondsToSelector(const std::string& selector) const override
    {
        return selector == "loadPlugin:withName:";
    }
    NSBoxedValue Perform(const std::string&, const NSBoxedValue* arguments, int count) override
    {
        if (count != 2 || arguments[0].pointer == nullptr || arguments[1].pointer == nullptr)
            return NSBoxedValue::Bool(false);
        g_StandIn->requestedName = *static_cast<const char* const*>(arguments[1].pointer);
        if (!g_StandIn->loadAnswer)
            return NSBoxedValue::Bool(false);
        auto& table = *static_cast<VuforiaPluginTable*>(const_cast<void*>(arguments[0].pointer));
        table = VuforiaPluginTable{&SIPresent,    &SIBegin,   &SIEnd,      &SIMeshesAvailable, &SIMeshCopied,
                                   &SIAngles,     &SISize,    &SIGrid,     &SIFillMeshes,      &SIPoses,
                                   &SIProjection, &SICulling, &SIRefreshed};
        return NSBoxedValue::Bool(true);
    }
};

class VRVuforia : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        g_StandIn = &standIn;
        NSRegisterClass(kVuforiaIntegrationClass, &integration);
        std::memset(&block, 0, sizeof(block));
    }
    void TearDown() override
    {
        if (block.onEvent)
            block.onEvent(16, 0);
        NSRegisterClass(kVuforiaIntegrationClass, nullptr);
        g_StandIn = nullptr;
        EngineTest::TearDown();
    }
    void Fill()
    {
        ASSERT_EQ(FillVuforiaDeviceBlock(&block), 1);
    }
    static std::vector<std::string> Errors(const LogCapture& log)
    {
        std::vector<std::string> out;
        for (const CapturedLogEntry& entry : log.entries())
            if (entry.type == kLogTypeError)
                out.push_back(entry.message);
        return out;
    }

    StandIn standIn;
    StandInIntegration integration;
    VRDeviceBlock block;
};

TEST_F(VRVuforia, AFailedLoadLogsTwoErrorsAndKeepsNoContext)
{
    const std::vector<std::string> expected = {"VRVuforia: Loading Vuforia Plugin failed.",
                                               "VRVuforia: Initialization failed, can't initialize VRVuforia."};
    // No integration class (this host), then one whose load fails.
    for (bool withIntegration : {false, true})
    {
        SCOPED_TRACE(withIntegration);
        NSRegisterClass(kVuforiaIntegrationClass, withIntegration ? &integration : nullptr);
        standIn.loadAnswer = false;
        LogCapture log;
        EXPECT_EQ(FillVuforiaDeviceBlock(&block), 0);
        EXPECT_EQ(Errors(log), expected);
        for (const CapturedLogEntry& entry : log.entries())
            EXPECT_EQ(entry.file, "");
        EXPECT_FALSE(HasVuforiaContext());
        EXPECT_FALSE(IsVuforiaPresent());
        EXPECT_EQ(block.onEvent, nullptr);
        EXPECT_EQ(block.eyeTextures.eyeWidth, 0);
    }
    EXPECT_EQ(standIn.requestedName, "VuforiaWrapper");
}

TEST_F(VRVuforia, ALoadWritesTheBlockValuesAndEntries)
{
    Fill();
    EXPECT_EQ(standIn.requestedName, "VuforiaWrapper");
    EXPECT_TRUE(HasVuforiaContext());
    struct Value
    {
        const char* name;
        int64_t got;
        int64_t want;
    };
    const Value values[] = {
        {"layouts", block.eyeTextures.layouts, 1},         {"eye width", block.eyeTextures.eyeWidth, 1024},
        {"eye height", block.eyeTextures.eyeHeight, 1024}, {"texture count", block.eyeTextures.textureCount, 1},
        {"flags", block.eyeTextures.flags, 0},             {"columns", block.distortionColumns, 20},
        {"rows", block.distortionRows, 20},                {"mirror mode", block.mirrorMode, 5},
        {"mirror locked", block.mirrorModeLocked, 0},      {"present mode", block.presentMode, 2},
        {"176", block.capabilityCInverse, 1},              {"177", block.flipEyeOffset, 0},
        {"follows head", block.followsTrackedHead, 1},     {"179", block.capabilityD, 1},
        {"fixed aspect", block.fixedAspect, 1},            {"181", block.capabilityE, 1},
        {"182", block.mirrorRectsGiven, 0},                {"183", block.keepPauseOnFocusLoss, 0},
        {"185", block.cannotUnload, 0},                    {"216", block.deviceInt216, 0},
    };
    for (const Value& value : values)
        EXPECT_EQ(value.got, value.want) << value.name;
    EXPECT_NE(block.onEvent, nullptr);
    EXPECT_NE(block.onRenderThreadEvent, nullptr);
    EXPECT_NE(block.queryNodes, nullptr);
    EXPECT_NE(block.refresh, nullptr);
    EXPECT_NE(block.eyeProjection, nullptr);
    EXPECT_NE(block.cullingMatrices, nullptr);
    EXPECT_NE(block.distortionMesh, nullptr);
    EXPECT_NE(block.distortionMeshChanged, nullptr);
    EXPECT_EQ(block.submitEyeTexture, nullptr);
    EXPECT_EQ(block.describeDevice, nullptr);
    standIn.present = true;
    EXPECT_TRUE(IsVuforiaPresent());
    standIn.present = false;
    EXPECT_FALSE(IsVuforiaPresent());
}

TEST_F(VRVuforia, DeviceInfoRefreshTakesSizeFieldOfViewAndGrid)
{
    Fill();
    block.eyeTextures.textureCount = 4;
    block.eyeTextures.flags = 3;
    block.refresh(&block);
    EXPECT_STREQ(block.deviceInfo, "Vuforia");
    EXPECT_FLOAT_EQ(block.aspectRatio, 2.0f);
    EXPECT_EQ(block.eyeTextures.eyeWidth, 1200);
    EXPECT_EQ(block.eyeTextures.eyeHeight, 600);
    EXPECT_EQ(block.eyeTextures.layouts, 1);
    EXPECT_EQ(block.eyeTextures.textureCount, 1);
    EXPECT_EQ(block.eyeTextures.flags, 0);
    // 2 atan(tan(0.4) / 2) in degrees.
    const double expected = 2.0 * std::atan(std::tan(0.4) / 2.0) * 180.0 / 3.14159265358979323846;
    EXPECT_NEAR(block.fieldOfView, expected, 1e-4);
    EXPECT_EQ(block.distortionColumns, 3);
    EXPECT_EQ(block.distortionRows, 2);
    EXPECT_EQ(standIn.calls, (std::vector<std::string>{"begin", "end", "refreshed 1"}));
}

TEST_F(VRVuforia, AnEmptyEyeSizeKeepsTheEarlierAspect)
{
    Fill();
    block.aspectRatio = 1.5f;
    standIn.size[1] = 0;
    LogCapture log;
    block.refresh(&block);
    EXPECT_FLOAT_EQ(block.aspectRatio, 1.5f);
    EXPECT_EQ(block.eyeTextures.eyeWidth, 1024);
    EXPECT_TRUE(std::isfinite(block.fieldOfView));
    EXPECT_EQ(log.Count("VRVuforia: Update device info failed"), 1u);
}

TEST_F(VRVuforia, EyeProjectionOnlyForTwoEyesAndOnlyWhenWritten)
{
    Fill();
    struct Case
    {
        int32_t eye;
        int32_t pluginAnswer;
        int32_t answer;
        bool written;
    };
    const Case cases[] = {{0, 1, 1, true}, {1, 1, 1, true}, {2, 1, 0, false}, {-1, 1, 0, false}, {1, 3, 3, false},
                          {0, 0, 0, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.eye);
        standIn.projectionAnswer = c.pluginAnswer;
        float matrix[16];
        for (float& f : matrix)
            f = -7.0f;
        EXPECT_EQ(block.eyeProjection(c.eye, 0.1f, 100.0f, matrix), c.answer);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(matrix[i], c.written ? float(c.eye * 100 + i) : -7.0f);
    }
}

TEST_F(VRVuforia, CullingMultipliesTheViewAdjustment)
{
    Fill();
    for (int i = 0; i < 16; ++i)
    {
        standIn.projection[i] = float(i) * 0.5f;
        standIn.adjustment[i] = float((i * 7) % 5) - 2.0f;
    }
    float view[16], projection[16];
    for (int i = 0; i < 16; ++i)
        view[i] = float((i * 3) % 7) + 1.0f;
    float original[16];
    std::memcpy(original, view, sizeof(view));
    // Column-major: element (row r, column c) at r + 4c.
    float expected[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += standIn.adjustment[r + 4 * k] * original[k + 4 * c];
            expected[r + 4 * c] = sum;
        }
    EXPECT_EQ(block.cullingMatrices(view, projection), 1);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_FLOAT_EQ(view[i], expected[i]) << i;
        EXPECT_EQ(projection[i], standIn.projection[i]) << i;
    }
    standIn.cullingAnswer = 2;
    std::memcpy(view, original, sizeof(view));
    EXPECT_EQ(block.cullingMatrices(view, projection), 0);
    EXPECT_EQ(std::memcmp(view, original, sizeof(view)), 0);
}

TEST_F(VRVuforia, NodeUpdateFillsThreeEyesAskingThreeTimes)
{
    Fill();
    VRNodeState nodes[20];
    std::memset(nodes, 0x5a, sizeof(nodes));
    block.queryNodes(nodes, 20);
    EXPECT_EQ(standIn.calls, (std::vector<std::string>{"poses", "poses", "poses"}));
    const char* names[3] = {"Left Eye", "Right Eye", "Center Eye"};
    const float* positions[3] = {standIn.leftPosition, standIn.rightPosition, nullptr};
    const float* rotations[3] = {standIn.leftRotation, standIn.rightRotation, nullptr};
    const float origin[3] = {0, 0, 0};
    const float identity[4] = {0, 0, 0, 1};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_STREQ(nodes[i].name, names[i]);
        EXPECT_EQ(nodes[i].kind, i);
        EXPECT_EQ(nodes[i].uniqueId, i);
        EXPECT_EQ(nodes[i].availability, 3u);
        EXPECT_EQ(nodes[i].tracked, 1);
        EXPECT_EQ(std::memcmp(nodes[i].position, positions[i] ? positions[i] : origin, 12), 0);
        EXPECT_EQ(std::memcmp(nodes[i].rotation, rotations[i] ? rotations[i] : identity, 16), 0);
        EXPECT_EQ(nodes[i].velocity[0], 0.0f);
    }
    uint8_t untouched[sizeof(VRNodeState)];
    std::memset(untouched, 0x5a, sizeof(untouched));
    EXPECT_EQ(std::memcmp(&nodes[3], untouched, sizeof(untouched)), 0);
    // A caller with room for one record gets one.
    standIn.calls.clear();
    block.queryNodes(nodes, 1);
    EXPECT_EQ(standIn.calls.size(), 1u);
}

TEST_F(VRVuforia, DistortionMeshesMapPositionsAndCopyWholeIndexGroups)
{
    Fill();
    // A 3 x 2 grid: six vertices; the engine's buffer has room for (3 - 1) x (2 - 1) x 6 = 12 indices.
    for (int eye = 0; eye < 2; ++eye)
    {
        for (int k = 0; k < 6; ++k)
        {
            standIn.positions[eye].insert(standIn.positions[eye].end(),
                                          {-1.0f + 0.4f * float(k) + 0.25f * float(eye), 1.0f - 0.3f * float(k), 9.0f});
            standIn.uvs[eye].insert(standIn.uvs[eye].end(), {0.1f * float(k), 0.2f * float(k) + float(eye)});
        }
    }
    struct Case
    {
        size_t indexCount;
        size_t written;
    };
    const Case cases[] = {{5, 0}, {12, 12}, {11, 6}, {18, 12}, {0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.indexCount);
        for (int eye = 0; eye < 2; ++eye)
        {
            standIn.indices[eye].clear();
            for (size_t i = 0; i < c.indexCount; ++i)
                standIn.indices[eye].push_back(uint16_t((i * 5 + size_t(eye)) % 6));
        }
        standIn.calls.clear();
        ASSERT_EQ(block.distortionMeshChanged(-1), 1);
        EXPECT_EQ(standIn.calls, (std::vector<std::string>{"begin", "meshes", "end"}));
        for (int eye = 0; eye < 2; ++eye)
        {
            std::vector<float> positions(12, -5.0f), uvs(12, -5.0f);
            std::vector<uint16_t> indices(12, 0xffff);
            block.distortionMesh(eye, 3, 2, positions.data(), uvs.data(), indices.data());
            for (size_t k = 0; k < 6; ++k)
            {
                EXPECT_FLOAT_EQ(positions[2 * k], standIn.positions[eye][3 * k] * 0.5f + 0.5f);
                EXPECT_FLOAT_EQ(positions[2 * k + 1], standIn.positions[eye][3 * k + 1] * 0.5f + 0.5f);
                EXPECT_EQ(uvs[2 * k], standIn.uvs[eye][2 * k]);
                EXPECT_EQ(uvs[2 * k + 1], standIn.uvs[eye][2 * k + 1]);
            }
            for (size_t i = 0; i < 12; ++i)
                EXPECT_EQ(indices[i], i < c.written ? standIn.indices[eye][i] : 0xffff) << eye << " " << i;
        }
        EXPECT_EQ(standIn.calls.back(), "copied");
    }
    standIn.meshesAvailable = 0;
    EXPECT_EQ(block.distortionMeshChanged(-1), 0);
}

TEST_F(VRVuforia, NoMeshYetWritesNothing)
{
    Fill();
    std::vector<float> positions(12, -5.0f);
    std::vector<uint16_t> indices(12, 0xffff);
    LogCapture log;
    block.distortionMesh(0, 3, 2, positions.data(), positions.data(), indices.data());
    EXPECT_EQ(positions, std::vector<float>(12, -5.0f));
    EXPECT_EQ(indices, std::vector<uint16_t>(12, 0xffff));
    EXPECT_TRUE(Errors(log).empty());
    EXPECT_TRUE(standIn.calls.empty());
}

TEST_F(VRVuforia, RenderThreadEventNineCallsBothHandlesInOrder)
{
    Fill();
    static char order[3];
    static int calls;
    calls = 0;
    std::memset(order, 0, sizeof(order));
    const VRNativeHandleFunctions functions{[]() -> void* {
                                                order[calls++ % 3] = 'A';
                                                return nullptr;
                                            },
                                            []() -> void* {
                                                order[calls++ % 3] = 'B';
                                                return nullptr;
                                            }};
    block.onRenderThreadEvent(3, 0, &functions);
    block.onRenderThreadEvent(9, 0, nullptr);
    EXPECT_EQ(calls, 0);
    block.onRenderThreadEvent(9, 0, &functions);
    EXPECT_EQ(calls, 2);
    EXPECT_STREQ(order, "AB");
}

TEST_F(VRVuforia, AfterEventSixteenEveryEntryAnswersNothing)
{
    Fill();
    block.onEvent(3, 0);
    EXPECT_TRUE(HasVuforiaContext());
    block.onEvent(16, 0);
    EXPECT_FALSE(HasVuforiaContext());
    EXPECT_FALSE(IsVuforiaPresent());
    LogCapture log;
    float matrix[16] = {};
    EXPECT_EQ(block.eyeProjection(0, 0.1f, 10.0f, matrix), 0);
    float view[16] = {}, projection[16] = {};
    EXPECT_EQ(block.cullingMatrices(view, projection), 0);
    EXPECT_EQ(block.distortionMeshChanged(-1), 0);
    VRNodeState nodes[3];
    std::memset(nodes, 0x5a, sizeof(nodes));
    block.queryNodes(nodes, 3);
    EXPECT_EQ(static_cast<unsigned char>(nodes[0].name[0]), 0x5au);
    block.refresh(&block);
    std::vector<float> positions(12, -5.0f);
    std::vector<uint16_t> indices(12, 0xffff);
    block.distortionMesh(0, 3, 2, positions.data(), positions.data(), indices.data());
    EXPECT_EQ(positions, std::vector<float>(12, -5.0f));
    const std::vector<std::string> expected = {
        "VRVuforia: Update tracking failed, can't update tracking from VRVuforia.",
        "VRVuforia: Update device info failed, can't update device info from VRVuforia.",
        "VRVuforia: Get distortion mesh failed, can't get distortion mesh from VRVuforia."};
    EXPECT_EQ(Errors(log), expected);
    EXPECT_TRUE(standIn.calls.empty());
    block.onEvent(16, 0); // nothing left to free
}

TEST_F(VRVuforia, TheDefinitionRegistersUnderItsName)
{
    const VRDeviceDefinition definition = MakeVuforiaDeviceDefinition();
    EXPECT_STREQ(definition.name, "Vuforia");
    EXPECT_STREQ(definition.secondName, "Vuforia");
    EXPECT_EQ(definition.libraryCount, 0);
    EXPECT_EQ(definition.flag780, 1);
    EXPECT_EQ(definition.definitionFlagA, 1);
    EXPECT_EQ(definition.definitionFlagB, 0);
    EXPECT_EQ(definition.definitionFlagC, 0);
    EXPECT_EQ(definition.splashHeadLockInverse, 0);
    EXPECT_EQ(definition.noDirectMirror, 0);
    EXPECT_EQ(definition.fillBlock, &FillVuforiaDeviceBlock);
    EXPECT_EQ(definition.isPresent, &IsVuforiaPresent);
    EXPECT_EQ(definition.initialize, nullptr);
    EXPECT_EQ(definition.audioOutputId, nullptr);
    EXPECT_EQ(definition.audioInputId, nullptr);

    BuildSettings* settings = NewManagerObject<BuildSettings>();
    SetManagerInContext(kManagerBuildSettings, settings);
    settings->enabledVRDevices.push_back(core::string("vuforia"));
    ClearDeviceDefinitions();
    PublishVRDeviceDefinitionInterface();
    EXPECT_STREQ(RegisterVuforiaDevice(), "Vuforia");
    const VRDeviceDefinition* stored = FindDeviceDefinition(core::string("Vuforia"));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->fillBlock, &FillVuforiaDeviceBlock);
    ClearDeviceDefinitions();
    SetManagerInContext(kManagerBuildSettings, nullptr);
}
TEST_F(VRVuforia, TheVRDeviceRunsOverTheDefinition)
{
    const VRDeviceDefinition definition = MakeVuforiaDeviceDefinition();
    {
        // This host's default: no integration, so the device fails to initialise.
        NSRegisterClass(kVuforiaIntegrationClass, nullptr);
        VRDevice device(&definition);
        LogCapture log;
        EXPECT_FALSE(device.Initialize(false));
        EXPECT_EQ(Errors(log).size(), 2u);
        EXPECT_FALSE(HasVuforiaContext());
    }
    NSRegisterClass(kVuforiaIntegrationClass, &integration);
    const auto cycle = [&definition] {
        VRDevice device(&definition);
        ASSERT_TRUE(device.Initialize(false));
        EXPECT_TRUE(HasVuforiaContext());
        EXPECT_EQ(device.GetBlock().eyeTextures.eyeWidth, 1024);
        EXPECT_EQ(device.GetBlock().mirrorMode, 5);
        EXPECT_TRUE(IsVuforiaPresent());
        device.Shutdown();
        EXPECT_FALSE(HasVuforiaContext());
        EXPECT_FALSE(IsVuforiaPresent());
    };
    // The first device start grows the frame hub's lists, which keep their room; a second cycle
    // must leave every label as it found it (the context and meshes freed at event 16).
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    cycle();
    const MemoryLabelSnapshot before = TakeMemoryLabelSnapshot();
    cycle();
    EXPECT_EQ(ExpectMemoryLabelsUnchanged(before, TakeMemoryLabelSnapshot(), MemoryLabelSet{}), 0u);
}
} // namespace
