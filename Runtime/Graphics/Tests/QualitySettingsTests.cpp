// The quality settings: the six default levels, the clamps of CheckConsistency, the stored form in
// every transfer kind (golden bytes of a level, the type tree, the checked read), corrupt counts,
// and applying a level through the installed targets.
#include "Runtime/Graphics/QualitySettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Runtime/Streaming/TextureStreamingManager.h"
#include "Tests/LogCapture.h"

namespace
{
// The older stored layouts, written by a test class whose tree is then read as the manager's.
struct LegacyLevel
{
    // Selects which fields Transfer writes and is recorded with them. At 1 the level stores
    // syncToVBL and no vSyncCount, at 2 or more the reverse, so a test sets it before the tree and
    // the bytes are made.
    int16_t version = 2;
    core::string name;
    int32_t pixelLightCount = 0;
    // Stays 1 in the levels built by Level(), so the 0 that the version 2 test expects after
    // loading cannot come from the stored bytes.
    int32_t shadowProjection = 1;
    bool syncToVBL = false;
    int32_t vSyncCount = 0;

    // The level nodes of the legacy tree carry the type name of the current level struct.
    // ReadAsQualitySettings renames the root node alone, so the levels need the right name from
    // here.
    static const char* GetTypeString() { return "QualitySetting"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version goes in before the fields: a reader picks its conversion by the version
        // stored with the level, not by the one of the manager around it.
        transfer.SetVersion(version);
        if (version <= 1)
        {
            // The bool takes one byte, so the alignment below is part of the old layout: it puts
            // the length of the name that follows on a four-byte boundary.
            transfer.Transfer(syncToVBL, "syncToVBL");
            transfer.Align();
        }
        transfer.Transfer(name, "name");
        transfer.Transfer(pixelLightCount, "pixelLightCount");
        transfer.Transfer(shadowProjection, "shadowProjection");
        if (version >= 2)
            transfer.Transfer(vSyncCount, "vSyncCount");
    }
};

// Writes what older data looked like. Both the type tree and the bytes come from the one Transfer
// below, so they agree for whichever version and levels a test has set.
class LegacyQualitySettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(LegacyQualitySettings, GlobalGameManager)
    DECLARE_OBJECT_TRANSFER(LegacyQualitySettings)
public:
    LegacyQualitySettings(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    // Chooses between the two shapes of the level list and is stored as the object's version. It
    // is independent of the version inside each LegacyLevel: a version 4 manager can hold version
    // 1 levels.
    int16_t version = 4;
    int32_t current = 0;
    std::vector<LegacyLevel> levels; // a list at version 4, six named fields at 3 and lower
    // The index fields start at 0, 3, 2 and 0, so a loader that took the standalone default, the
    // editor level or m_CurrentQuality in place of the mobile default would give a different
    // number.
    int32_t standaloneDefault = 3;
    int32_t mobileDefault = 2;
    int32_t editorQuality = 0;
};
IMPLEMENT_OBJECT_CLASS(LegacyQualitySettings, 90047, "", kObjectClassNone)

template <class TransferFunction>
void LegacyQualitySettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(version);
    // The tests leave this at 0, yet expect the loaded index to equal the mobile default. A loader
    // that kept the stored current index of old data would therefore fail them.
    transfer.Transfer(current, "m_CurrentQuality");
    if (version >= 4)
    {
        transfer.Transfer(levels, "m_QualitySettings");
        transfer.Align();
    }
    else
    {
        // Before version 4 each level is a field of its own and the field name says which one it
        // is. The order of these names is the order of the level indices.
        const char* const names[6] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
        // With fewer than six levels the remaining names are left out of both the tree and the
        // data, so a reader finds no such field and keeps the level it already had there.
        for (size_t i = 0; i < levels.size() && i < 6; ++i)
            transfer.Transfer(levels[i], names[i]);
    }
    transfer.Transfer(standaloneDefault, "m_DefaultStandaloneQuality");
    transfer.Transfer(mobileDefault, "m_DefaultMobileQuality");
    transfer.Transfer(editorQuality, "m_EditorQuality");
}
IMPLEMENT_OBJECT_TRANSFER(LegacyQualitySettings)

class QualitySettingsTest : public ::testing::Test
{
protected:
    // The order matters: the tables and the registry exist before a class is registered, the
    // classes are registered before the runtime types are initialised, and the first object is
    // produced last. A failed ASSERT here makes gtest skip the test body, but TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(RegisterGameManagerClasses());
        ASSERT_TRUE(QualitySettings::RegisterQualitySettingsClass());
        ASSERT_TRUE(LegacyQualitySettings::RegisterClass("Core"));
        InitializeAllRuntimeTypes();
        settings = Make();
    }
    // The installed targets and the manager context are cleared first, so neither refers to an
    // object while it is deleted. The objects go before the tables and the type registry that they
    // were made with.
    void TearDown() override
    {
        SetQualitySettingsTargets(nullptr);
        ClearManagerContext();
        for (Object* o : created)
            DeleteObjectInternal(o);
        DestroyObjectTablesAndTypeRegistry();
    }
    // Makes a manager that the fixture owns: it stays valid until TearDown, and a test must not
    // delete it. No Reset is done, so the new object has no levels and its current index is 5.
    QualitySettings* Make()
    {
        Object* o = ProduceObjectFromType(nullptr, QualitySettings::GetClassRuntimeType(), 0, kMemBaseObject,
                                          kCreateObjectDefault);
        created.push_back(o);
        return static_cast<QualitySettings*>(o);
    }
    // Reads through a type tree rather than straight from the bytes. The tree and the data both
    // come from the source, and the reader fills the destination from them. The result is false
    // when the reader has failed; a failed write is reported separately by the EXPECT inside.
    bool CheckedRead(QualitySettings& source, QualitySettings& destination)
    {
        TypeTree tree;
        BuildObjectTypeTree(source, tree, 0);
        dynamic_array<uint8_t> data;
        EXPECT_TRUE(WriteObjectToMemory(source, data, 0));
        // The backend and the reader work on data and tree, so these locals have to stay alive and
        // unchanged until the transfer below is done.
        MemoryCacheReader backend(data);
        TypeTreeReader reader;
        TypeTreeReaderInit(reader, TypeTreeRoot(tree), &backend, 0, int64_t(data.size()), 0, kMemBaseObject);
        TypeTreeReaderTransferObject(reader, destination);
        return !reader.IsFailed();
    }

    QualitySettings* settings = nullptr;
    // Owns the objects of Make and also the legacy object that the old-data fixture adds. TearDown
    // deletes each entry once, so an object must not be added twice.
    std::vector<Object*> created;
};

// Every stored value of two levels compared, field by field.
void ExpectSameLevel(const QualitySetting& a, const QualitySetting& b)
{
    // The names are compared as std::string, so a mismatch is printed as text with both values.
    EXPECT_EQ(std::string(a.name.c_str()), std::string(b.name.c_str()));
// Compares exactly, floats too, because a binary transfer must return the same value. The message
// gives the level's name and the field. A newly stored field needs a line here and a value in
// MakeUnusualLevel, or the round trip test will not notice that it is lost.
#define EXPECT_SAME_FIELD(field) EXPECT_EQ(a.field, b.field) << a.name.c_str() << " " #field
    EXPECT_SAME_FIELD(pixelLightCount);
    EXPECT_SAME_FIELD(shadows);
    EXPECT_SAME_FIELD(shadowResolution);
    EXPECT_SAME_FIELD(shadowProjection);
    EXPECT_SAME_FIELD(shadowCascades);
    EXPECT_SAME_FIELD(shadowDistance);
    EXPECT_SAME_FIELD(shadowNearPlaneOffset);
    EXPECT_SAME_FIELD(shadowCascade2Split);
    EXPECT_SAME_FIELD(shadowCascade4Split.x);
    EXPECT_SAME_FIELD(shadowCascade4Split.y);
    EXPECT_SAME_FIELD(shadowCascade4Split.z);
    EXPECT_SAME_FIELD(shadowmaskMode);
    EXPECT_SAME_FIELD(blendWeights);
    EXPECT_SAME_FIELD(textureQuality);
    EXPECT_SAME_FIELD(anisotropicTextures);
    EXPECT_SAME_FIELD(antiAliasing);
    EXPECT_SAME_FIELD(vSyncCount);
    EXPECT_SAME_FIELD(softParticles);
    EXPECT_SAME_FIELD(softVegetation);
    EXPECT_SAME_FIELD(realtimeReflectionProbes);
    EXPECT_SAME_FIELD(billboardsFaceCameraPosition);
    EXPECT_SAME_FIELD(lodBias);
    EXPECT_SAME_FIELD(maximumLODLevel);
    EXPECT_SAME_FIELD(particleRaycastBudget);
    EXPECT_SAME_FIELD(streamingMipmapsActive);
    EXPECT_SAME_FIELD(streamingMipmapsAddAllCameras);
    EXPECT_SAME_FIELD(streamingMipmapsMemoryBudget);
    EXPECT_SAME_FIELD(streamingMipmapsRenderersPerFrame);
    EXPECT_SAME_FIELD(streamingMipmapsMaxLevelReduction);
    EXPECT_SAME_FIELD(streamingMipmapsMaxFileIORequests);
    EXPECT_SAME_FIELD(asyncUploadTimeSlice);
    EXPECT_SAME_FIELD(asyncUploadBufferSize);
    EXPECT_SAME_FIELD(resolutionScalingFixedDPIFactor);
#undef EXPECT_SAME_FIELD
}

// A level with every field away from the defaults.
QualitySetting MakeUnusualLevel(const char* name)
{
    // The integer values below lie within the bands that CheckConsistencyClampsEveryLevel tests,
    // for example antiAliasing 8 and maximumLODLevel 3, so the level remains a valid one.
    QualitySetting level(name);
    level.pixelLightCount = 7;
    level.shadows = 2;
    level.shadowResolution = 3;
    level.shadowProjection = 0;
    level.shadowCascades = 4;
    level.shadowDistance = 123.5f;
    level.shadowNearPlaneOffset = 0.25f;
    level.shadowCascade2Split = 0.5f;
    level.shadowCascade4Split = Vector3f(0.1f, 0.3f, 0.7f);
    level.shadowmaskMode = 1;
    level.blendWeights = 4;
    level.textureQuality = 3;
    level.anisotropicTextures = 2;
    level.antiAliasing = 8;
    level.vSyncCount = 2;
    level.softParticles = true;
    level.softVegetation = true;
    level.realtimeReflectionProbes = false;
    level.billboardsFaceCameraPosition = true;
    level.lodBias = 2.5f;
    level.maximumLODLevel = 3;
    level.particleRaycastBudget = 99;
    level.streamingMipmapsActive = true;
    level.streamingMipmapsAddAllCameras = false;
    level.streamingMipmapsMemoryBudget = 256.0f;
    level.streamingMipmapsRenderersPerFrame = 33;
    level.streamingMipmapsMaxLevelReduction = 5;
    level.streamingMipmapsMaxFileIORequests = 77;
    level.asyncUploadTimeSlice = 6;
    level.asyncUploadBufferSize = 16;
    level.resolutionScalingFixedDPIFactor = 1.5f;
    return level;
}

TEST_F(QualitySettingsTest, ResetBuildsTheSixDefaultLevels)
{
    // A freshly made manager has no levels; a fresh level holds the "Very Low" values.
    EXPECT_EQ(settings->GetLevelCount(), 0u);
    QualitySetting fresh;
    // The name is set by hand, which leaves the other fields as the real subject of the comparison
    // with level 0.
    fresh.name = core::string("Very Low");
    ExpectSameLevel(fresh, MakeDefaultQualityLevel(0));

    // Both values differ from what Reset must leave (5 and 0), so the checks below show that it
    // overwrites them and does not just fill the list.
    settings->m_CurrentQuality = 1;
    settings->m_StrippedMaximumLODLevel = 4;
    settings->Reset();
    ASSERT_EQ(settings->GetLevelCount(), 6u);
    // 5 is the index of the last of the six levels, "Ultra".
    EXPECT_EQ(settings->m_CurrentQuality, 5);
    EXPECT_EQ(settings->m_StrippedMaximumLODLevel, 0);

    // Holds the fields that vary between the levels. Those that are equal in all six are compared
    // with constants in the loop below.
    struct Row
    {
        const char* name;
        int32_t pixelLights, shadows, shadowResolution, cascades;
        float distance;
        int32_t shadowmask, blendWeights, textureQuality, anisotropic, antiAliasing, vSync;
        bool softParticles, softVegetation, reflectionProbes, billboards;
        float lodBias;
        int32_t raycastBudget;
    };
    // The row's position is the level's index, which other tests rely on: they pick "Medium" as 2
    // or "Very High" as 4 and expect the numbers given here.
    const Row rows[6] = {
        {"Very Low", 0, 0, 0, 1, 15.0f, 0, 1, 1, 0, 0, 0, false, false, false, false, 0.3f, 4},
        {"Low", 0, 0, 0, 1, 20.0f, 0, 2, 0, 0, 0, 0, false, false, false, false, 0.4f, 16},
        {"Medium", 1, 1, 0, 1, 20.0f, 0, 2, 0, 1, 0, 1, false, false, false, false, 0.7f, 64},
        {"High", 2, 2, 1, 2, 40.0f, 1, 2, 0, 1, 0, 1, false, true, true, true, 1.0f, 256},
        {"Very High", 3, 2, 2, 2, 70.0f, 1, 4, 0, 2, 2, 1, true, true, true, true, 1.5f, 1024},
        {"Ultra", 4, 2, 2, 4, 150.0f, 1, 4, 0, 2, 2, 1, true, true, true, true, 2.0f, 4096},
    };
    for (size_t i = 0; i < 6; ++i)
    {
        const Row& row = rows[i];
        const QualitySetting& level = settings->m_QualitySettings[i];
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(level.name.c_str(), row.name);
        EXPECT_EQ(level.pixelLightCount, row.pixelLights);
        EXPECT_EQ(level.shadows, row.shadows);
        EXPECT_EQ(level.shadowResolution, row.shadowResolution);
        EXPECT_EQ(level.shadowProjection, 1);
        EXPECT_EQ(level.shadowCascades, row.cascades);
        // Floats are compared for equality, which works because both sides start from the same
        // decimal constant and no arithmetic is done on them.
        EXPECT_EQ(level.shadowDistance, row.distance);
        EXPECT_EQ(level.shadowNearPlaneOffset, 3.0f);
        EXPECT_EQ(level.shadowCascade2Split, 0.33333334f);
        // These are 1/15, 3/15 and 7/15. The steps between them double (1/15, 2/15, 4/15), and
        // 8/15 is left up to 1.
        EXPECT_EQ(level.shadowCascade4Split, Vector3f(0.06666667f, 0.2f, 0.46666667f));
        EXPECT_EQ(level.shadowmaskMode, row.shadowmask);
        EXPECT_EQ(level.blendWeights, row.blendWeights);
        EXPECT_EQ(level.textureQuality, row.textureQuality);
        EXPECT_EQ(level.anisotropicTextures, row.anisotropic);
        EXPECT_EQ(level.antiAliasing, row.antiAliasing);
        EXPECT_EQ(level.vSyncCount, row.vSync);
        EXPECT_EQ(level.softParticles, row.softParticles);
        EXPECT_EQ(level.softVegetation, row.softVegetation);
        EXPECT_EQ(level.realtimeReflectionProbes, row.reflectionProbes);
        EXPECT_EQ(level.billboardsFaceCameraPosition, row.billboards);
        EXPECT_EQ(level.lodBias, row.lodBias);
        EXPECT_EQ(level.maximumLODLevel, 0);
        EXPECT_EQ(level.particleRaycastBudget, row.raycastBudget);
        EXPECT_FALSE(level.streamingMipmapsActive);
        EXPECT_TRUE(level.streamingMipmapsAddAllCameras);
        EXPECT_EQ(level.streamingMipmapsMemoryBudget, 512.0f);
        EXPECT_EQ(level.streamingMipmapsRenderersPerFrame, 512);
        EXPECT_EQ(level.streamingMipmapsMaxLevelReduction, 2);
        EXPECT_EQ(level.streamingMipmapsMaxFileIORequests, 1024);
        EXPECT_EQ(level.asyncUploadTimeSlice, 2);
        EXPECT_EQ(level.asyncUploadBufferSize, 4);
        EXPECT_EQ(level.resolutionScalingFixedDPIFactor, 1.0f);
    }
}

// Appends the four bytes as they lie in memory, in the machine's own byte order. The memcpy gives
// access to the bytes without an aliasing problem.
void PutInt(std::vector<uint8_t>& bytes, int32_t value)
{
    uint8_t word[4];
    std::memcpy(word, &value, 4);
    bytes.insert(bytes.end(), word, word + 4);
}
// Passes the bit pattern on, not the number: 1.0f is appended as 0x3F800000, where a plain
// conversion to int32_t would append 1.
void PutFloat(std::vector<uint8_t>& bytes, float value)
{
    int32_t bits;
    std::memcpy(&bits, &value, 4);
    PutInt(bytes, bits);
}

// Compares the written object with a list put together by hand. A changed order, size or padding
// fails here even when writing and reading change together and the round trip test still passes.
TEST_F(QualitySettingsTest, GoldenBytesOfALevel)
{
    settings->m_QualitySettings.push_back(MakeDefaultQualityLevel(kQualityLevelHigh));
    // Two characters make the padding visible: the length word says 2, then come 'H' and 'i' and
    // two zero bytes up to the next four-byte boundary.
    settings->m_QualitySettings[0].name = core::string("Hi");
    // 16 replaces the default 4 of this level, so the last integer of the level below is 16.
    settings->m_QualitySettings[0].asyncUploadBufferSize = 16;
    settings->m_CurrentQuality = 0;
    settings->m_StrippedMaximumLODLevel = 1;

    std::vector<uint8_t> expected;
    PutInt(expected, 0); // m_CurrentQuality
    // The level count is the second word, at byte 4, and the first level follows at byte 8 with
    // the length of its name. The test of corrupt counts patches these same two offsets.
    PutInt(expected, 1); // one level
    PutInt(expected, 2);
    expected.insert(expected.end(), {'H', 'i', 0, 0});
    for (int32_t v : {2, 2, 1, 1, 2}) // pixel lights, shadows, resolution, projection, cascades
        PutInt(expected, v);
    // The shadow distance, the near plane offset and the two-cascade split, then the three
    // components of the four-cascade split, stored as plain floats with no count in front.
    for (float v : {40.0f, 3.0f, 0.33333334f, 0.06666667f, 0.2f, 0.46666667f})
        PutFloat(expected, v);
    for (int32_t v : {1, 2, 0, 1, 0}) // shadowmask, blend weights, texture quality, anisotropic, AA
        PutInt(expected, v);
    // Four bools fill one word exactly, so the alignment after the last of them adds no bytes
    // here.
    expected.insert(expected.end(), {0, 1, 1, 1}); // soft particles, soft vegetation, probes, billboards
    PutInt(expected, 1);                           // vSyncCount
    PutFloat(expected, 1.0f);                      // lodBias
    PutInt(expected, 0);                           // maximumLODLevel
    // Here two bools leave the word half full, and the alignment adds the two zero bytes before
    // the next float.
    expected.insert(expected.end(), {0, 1, 0, 0}); // streaming active, add all cameras, padding
    PutFloat(expected, 512.0f);
    // renderers per frame, max level reduction, max file requests, then the raycast budget, the
    // upload time slice and buffer size.
    for (int32_t v : {512, 2, 1024, 256, 2, 16})
        PutInt(expected, v);
    PutFloat(expected, 1.0f);
    // The level ends with a four-byte float, so the alignment after the list adds nothing and this
    // value follows at once.
    PutInt(expected, 1); // m_StrippedMaximumLODLevel

    dynamic_array<uint8_t> data;
    ASSERT_TRUE(WriteObjectToMemory(*settings, data, 0));
    // The whole buffers are compared, so surplus bytes at the end fail as well as wrong ones.
    EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.end()), expected);
}

TEST_F(QualitySettingsTest, TypeTreeNamesTheStoredFields)
{
    settings->Reset();
    TypeTree tree;
    BuildObjectTypeTree(*settings, tree, 0);
    const TypeTreeIterator root = TypeTreeRoot(tree);
    EXPECT_STREQ(root.Type(), "QualitySettings");
    // One above the newest legacy layout: data stored with version 4 or lower goes through the
    // conversions that QualitySettingsOldDataTest covers.
    EXPECT_EQ(root.GetNode().m_Version, 5);
    std::vector<std::string> fields;
    // Walks the direct children of the root in stored order and notes each as name:type. A changed
    // order or type then shows up as well as a missing field.
    for (TypeTreeIterator child = root.FirstChild(); !child.IsNull(); child = child.Next())
        fields.push_back(std::string(child.Name()) + ":" + child.Type());
    EXPECT_EQ(fields, (std::vector<std::string>{"m_CurrentQuality:int", "m_QualitySettings:vector",
                                                "m_StrippedMaximumLODLevel:int"}));
    EXPECT_NE(root.FindChild("m_QualitySettings").GetNode().m_MetaFlag & kMetaAlignAfter, 0u);

    // The path goes through the vector's Array node to its data node, which describes the layout
    // of one element. The ASSERT below stops the test before a missing node is used.
    const TypeTreeIterator level = root.FindChild("m_QualitySettings.Array.data");
    ASSERT_FALSE(level.IsNull());
    EXPECT_STREQ(level.Type(), "QualitySetting");
    EXPECT_EQ(level.GetNode().m_Version, 2);
    std::vector<std::string> levelFields;
    // The child order is the byte order of GoldenBytesOfALevel: vSyncCount comes after the four
    // bools and particleRaycastBudget after the streaming fields. A change to the stored fields
    // has to be made in both tests.
    for (TypeTreeIterator child = level.FirstChild(); !child.IsNull(); child = child.Next())
        levelFields.push_back(child.Name());
    EXPECT_EQ(levelFields, (std::vector<std::string>{"name",
                                                     "pixelLightCount",
                                                     "shadows",
                                                     "shadowResolution",
                                                     "shadowProjection",
                                                     "shadowCascades",
                                                     "shadowDistance",
                                                     "shadowNearPlaneOffset",
                                                     "shadowCascade2Split",
                                                     "shadowCascade4Split",
                                                     "shadowmaskMode",
                                                     "blendWeights",
                                                     "textureQuality",
                                                     "anisotropicTextures",
                                                     "antiAliasing",
                                                     "softParticles",
                                                     "softVegetation",
                                                     "realtimeReflectionProbes",
                                                     "billboardsFaceCameraPosition",
                                                     "vSyncCount",
                                                     "lodBias",
                                                     "maximumLODLevel",
                                                     "streamingMipmapsActive",
                                                     "streamingMipmapsAddAllCameras",
                                                     "streamingMipmapsMemoryBudget",
                                                     "streamingMipmapsRenderersPerFrame",
                                                     "streamingMipmapsMaxLevelReduction",
                                                     "streamingMipmapsMaxFileIORequests",
                                                     "particleRaycastBudget",
                                                     "asyncUploadTimeSlice",
                                                     "asyncUploadBufferSize",
                                                     "resolutionScalingFixedDPIFactor"}));
    EXPECT_EQ(level.FindChild("softVegetation").GetNode().m_MetaFlag & 0x1u, 0x1u);
    EXPECT_EQ(level.FindChild("softParticles").GetNode().m_MetaFlag & 0x1u, 0u);
    EXPECT_STREQ(level.FindChild("shadowCascade4Split").Type(), "Vector3f");
    // The two alignment points inside a level: after the fourth bool of the first group, where no
    // padding results, and after the second streaming bool, where two bytes do. The tree has to
    // carry the flags, since a reader that follows it skips padding by them.
    EXPECT_NE(level.FindChild("billboardsFaceCameraPosition").GetNode().m_MetaFlag & kMetaAlignAfter, 0u);
    EXPECT_NE(level.FindChild("streamingMipmapsAddAllCameras").GetNode().m_MetaFlag & kMetaAlignAfter, 0u);
}

TEST_F(QualitySettingsTest, RoundTripsInEveryTransferKind)
{
    // The names have 5 and 19 characters and so need 3 and 1 bytes of padding. The levels differ
    // in stored size, and a reader that mishandled the padding would lose its place in the next
    // fields.
    settings->m_QualitySettings.push_back(MakeUnusualLevel("First"));
    settings->m_QualitySettings.push_back(MakeDefaultQualityLevel(4));
    settings->m_QualitySettings.push_back(MakeUnusualLevel("A longer level name"));
    settings->m_CurrentQuality = 2;
    settings->m_StrippedMaximumLODLevel = 3;

    dynamic_array<uint8_t> data;
    ASSERT_TRUE(WriteObjectToMemory(*settings, data, 0));
    QualitySettings* streamed = Make();
    // After Reset the manager has six levels and index 5. The read has to cut the list down to
    // three and replace the index, not merely fill an empty object.
    streamed->Reset();
    ASSERT_TRUE(ReadObjectFromMemory(*streamed, data, 0));
    QualitySettings* checked = Make();
    checked->Reset();
    // The second path reads the same source by field names and types from a tree, and the loop
    // below holds both copies to the same expectations.
    ASSERT_TRUE(CheckedRead(*settings, *checked));
    for (QualitySettings* loaded : {streamed, checked})
    {
        ASSERT_EQ(loaded->GetLevelCount(), 3u);
        for (size_t i = 0; i < 3; ++i)
            ExpectSameLevel(settings->m_QualitySettings[i], loaded->m_QualitySettings[i]);
        EXPECT_EQ(loaded->m_CurrentQuality, 2);
        EXPECT_EQ(loaded->m_StrippedMaximumLODLevel, 3);
    }

    // The remap pass finds no references and changes nothing.
    ReferenceRemapTransfer remap(0, true, nullptr);
    streamed->VirtualTransfer(remap);
    dynamic_array<uint8_t> again;
    // The copy is written again and compared with the first buffer, so the check covers the read
    // and the remap pass together, padding included.
    ASSERT_TRUE(WriteObjectToMemory(*streamed, again, 0));
    EXPECT_EQ(std::vector<uint8_t>(again.begin(), again.end()),
              std::vector<uint8_t>(data.begin(), data.end()));
}

TEST_F(QualitySettingsTest, CheckConsistencyClampsEveryLevel)
{
    // A pointer to member lets one loop set and check different fields. The float fields need a
    // struct of their own below because the member type is part of the pointer type.
    struct IntCase
    {
        int32_t QualitySetting::*field;
        int32_t value;
        int32_t expected;
    };
    // Two rules are at work. Fields with a set of allowed values fall to the next lower one:
    // antiAliasing knows 0, 2, 4 and 8, so 3 gives 2, 7 gives 4 and 16 gives 8; cascades and blend
    // weights know 1, 2 and 4. The others are clamped to a range, such as 0 to 10 for
    // textureQuality, or just from below, as pixelLightCount shows with 40 kept and -1 raised to
    // 0.
    const IntCase intCases[] = {
        {&QualitySetting::antiAliasing, 3, 2},
        {&QualitySetting::antiAliasing, 5, 4},
        {&QualitySetting::antiAliasing, 1, 0},
        {&QualitySetting::antiAliasing, 16, 8},
        {&QualitySetting::antiAliasing, -4, 0},
        {&QualitySetting::antiAliasing, 4, 4},
        {&QualitySetting::antiAliasing, 7, 4},
        {&QualitySetting::shadowCascades, 3, 2},
        {&QualitySetting::shadowCascades, 0, 1},
        {&QualitySetting::shadowCascades, 9, 4},
        {&QualitySetting::shadowCascades, 2, 2},
        {&QualitySetting::blendWeights, 3, 2},
        {&QualitySetting::blendWeights, -1, 1},
        {&QualitySetting::blendWeights, 5, 4},
        {&QualitySetting::pixelLightCount, -1, 0},
        {&QualitySetting::pixelLightCount, 40, 40},
        {&QualitySetting::shadows, 3, 2},
        {&QualitySetting::shadows, -1, 0},
        {&QualitySetting::shadowResolution, 4, 3},
        {&QualitySetting::shadowProjection, 2, 1},
        {&QualitySetting::textureQuality, 11, 10},
        {&QualitySetting::textureQuality, -2, 0},
        {&QualitySetting::anisotropicTextures, 3, 2},
        {&QualitySetting::vSyncCount, 5, 4},
        {&QualitySetting::vSyncCount, -1, 0},
        {&QualitySetting::maximumLODLevel, 8, 7},
        {&QualitySetting::maximumLODLevel, -1, 0},
        {&QualitySetting::streamingMipmapsMaxLevelReduction, 0, 1},
        {&QualitySetting::streamingMipmapsMaxLevelReduction, 8, 7},
        {&QualitySetting::streamingMipmapsRenderersPerFrame, 0, 1},
        {&QualitySetting::streamingMipmapsRenderersPerFrame, -7, 1},
        {&QualitySetting::streamingMipmapsRenderersPerFrame, 600, 600},
        {&QualitySetting::streamingMipmapsMaxFileIORequests, 1, 1},
        {&QualitySetting::streamingMipmapsMaxFileIORequests, -3, 1},
        // The edges of each band keep their value.
        {&QualitySetting::antiAliasing, 0, 0},
        {&QualitySetting::antiAliasing, 2, 2},
        {&QualitySetting::antiAliasing, 8, 8},
        {&QualitySetting::shadowCascades, 1, 1},
        {&QualitySetting::shadowCascades, 4, 4},
        {&QualitySetting::blendWeights, 1, 1},
        {&QualitySetting::blendWeights, 2, 2},
        {&QualitySetting::blendWeights, 4, 4},
        {&QualitySetting::shadows, 2, 2},
        {&QualitySetting::shadowResolution, 3, 3},
        {&QualitySetting::shadowResolution, -1, 0},
        {&QualitySetting::shadowProjection, 0, 0},
        {&QualitySetting::shadowProjection, -1, 0},
        {&QualitySetting::textureQuality, 10, 10},
        {&QualitySetting::anisotropicTextures, -1, 0},
        {&QualitySetting::vSyncCount, 4, 4},
        {&QualitySetting::maximumLODLevel, 7, 7},
        {&QualitySetting::streamingMipmapsMaxLevelReduction, 7, 7},
        {&QualitySetting::streamingMipmapsMaxFileIORequests, 2, 2},
    };
    for (const IntCase& c : intCases)
    {
        // Each case gets a new manager with a single level, so no clamp of an earlier case can
        // affect it. The managers stay alive until TearDown.
        QualitySettings* s = Make();
        QualitySetting level;
        // The member access binds more tightly than the pointer-to-member operator, so this reads
        // as level.*(c.field).
        level.*c.field = c.value;
        s->m_QualitySettings.push_back(level);
        s->CheckConsistency();
        EXPECT_EQ(s->m_QualitySettings[0].*c.field, c.expected) << c.value;
    }

    // NaN compares false with every number, so a clamp written as "if below the minimum" would let
    // it through. The table expects the lower bound instead: 0.01 for lodBias, and 0 for the
    // distance and the budget.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct FloatCase
    {
        float QualitySetting::*field;
        float value;
        float expected;
    };
    // lodBias has a floor of 0.01 rather than 0, and the budget lies between 0 and 4096. The
    // entries at the bounds themselves show that a value equal to a bound is kept.
    const FloatCase floatCases[] = {
        {&QualitySetting::lodBias, 0.0f, 0.01f},
        {&QualitySetting::lodBias, -2.0f, 0.01f},
        {&QualitySetting::lodBias, nan, 0.01f},
        {&QualitySetting::lodBias, 0.5f, 0.5f},
        {&QualitySetting::shadowDistance, -1.0f, 0.0f},
        {&QualitySetting::shadowDistance, nan, 0.0f},
        {&QualitySetting::shadowDistance, 80.0f, 80.0f},
        {&QualitySetting::shadowNearPlaneOffset, -2.0f, 0.0f},
        {&QualitySetting::streamingMipmapsMemoryBudget, 5000.0f, 4096.0f},
        {&QualitySetting::streamingMipmapsMemoryBudget, -1.0f, 0.0f},
        {&QualitySetting::streamingMipmapsMemoryBudget, nan, 0.0f},
        {&QualitySetting::streamingMipmapsMemoryBudget, 4096.0f, 4096.0f},
        {&QualitySetting::lodBias, 0.01f, 0.01f},
        {&QualitySetting::lodBias, 0.02f, 0.02f},
        {&QualitySetting::shadowNearPlaneOffset, 0.0f, 0.0f},
    };
    for (const FloatCase& c : floatCases)
    {
        QualitySettings* s = Make();
        QualitySetting level;
        level.*c.field = c.value;
        s->m_QualitySettings.push_back(level);
        s->CheckConsistency();
        EXPECT_EQ(s->m_QualitySettings[0].*c.field, c.expected) << c.value;
    }
}

TEST_F(QualitySettingsTest, CheckConsistencyFillsAnEmptyListAndClampsTheIndex)
{
    // An empty list gets one level, the default "High", and the current index 0.
    EXPECT_EQ(settings->m_CurrentQuality, 5);
    // The index 5 of a new manager lies beyond the single level that is added here, so it has to
    // become 0, the one valid index.
    settings->CheckConsistency();
    ASSERT_EQ(settings->GetLevelCount(), 1u);
    ExpectSameLevel(settings->m_QualitySettings[0], MakeDefaultQualityLevel(kQualityLevelHigh));
    EXPECT_STREQ(settings->m_QualitySettings[0].name.c_str(), "High");
    EXPECT_EQ(settings->m_CurrentQuality, 0);

    settings->Reset();
    // With six levels the valid indices are 0 to 5: 9 falls to 5 and -3 rises to 0. The first pair
    // fixes the element type, and the other braces convert to it.
    for (const auto& [stored, expected] : {std::pair{9, 5}, {-3, 0}, {2, 2}, {5, 5}})
    {
        settings->m_CurrentQuality = stored;
        settings->CheckConsistency();
        EXPECT_EQ(settings->m_CurrentQuality, expected) << stored;
    }
}

TEST_F(QualitySettingsTest, CountsBeyondTheRemainingBytesAreRefusedBeforeAnyResize)
{
    // One level with a four-character name: the count is at byte 4, the name's length at byte 8
    // and the name itself from byte 12, without padding.
    settings->m_QualitySettings.push_back(MakeUnusualLevel("Only"));
    dynamic_array<uint8_t> data;
    ASSERT_TRUE(WriteObjectToMemory(*settings, data, 0));
    // The largest int, about a million, one level more than the data holds, and -1, which would be
    // huge if it were taken as unsigned.
    for (int32_t count : {0x7FFFFFFF, 1 << 20, 2, -1})
    {
        dynamic_array<uint8_t> corrupt;
        corrupt.assign(data.begin(), data.end());
        // Overwrites the level count. The word before it is m_CurrentQuality, so a field stored
        // ahead of the list would move this offset.
        std::memcpy(&corrupt[4], &count, 4);
        QualitySettings* loaded = Make();
        // The capture has to exist before the read, since it is there to see what the read logs.
        LogCapture capture;
        // The return value is not checked: what is required is a logged message and a small list.
        ReadObjectFromMemory(*loaded, corrupt, 0);
        EXPECT_GT(capture.Count(""), 0u) << count;
        // Two is allowed because a count of 2 is so small that the list may have been sized before
        // the data runs out. The large counts must not lead to a list of that size.
        EXPECT_LE(loaded->GetLevelCount(), 2u) << count;
    }
    // A name length beyond the data.
    {
        dynamic_array<uint8_t> corrupt;
        corrupt.assign(data.begin(), data.end());
        const int32_t length = 0x10000000;
        // Overwrites the length of the first level's name with 268435456, far more than the bytes
        // that remain.
        std::memcpy(&corrupt[8], &length, 4);
        QualitySettings* loaded = Make();
        LogCapture capture;
        ReadObjectFromMemory(*loaded, corrupt, 0);
        EXPECT_GT(capture.Count(""), 0u);
        // A level that exists after the refusal may hold no name longer than the stored "Only".
        // The loop also accepts a manager without levels.
        for (const QualitySetting& level : loaded->m_QualitySettings)
            EXPECT_LE(level.name.size(), 4u);
    }
    // Every truncation is refused (a short read or a refused count, logged), never a crash.
    for (size_t length = 0; length < data.size(); ++length)
    {
        dynamic_array<uint8_t> prefix;
        // Keeps the first length bytes. As the length grows by one, the cut also falls inside
        // words and inside the name, not just between fields.
        prefix.assign(data.begin(), data.begin() + length);
        QualitySettings* partial = Make();
        LogCapture capture;
        const bool complete = ReadObjectFromMemory(*partial, prefix, 0);
        // Either sign of refusal will do: a false result or a logged message.
        EXPECT_TRUE(!complete || capture.Count("") > 0) << length;
        EXPECT_LE(partial->GetLevelCount(), 1u);
    }
}

// What the fake owners saw, in order.
struct TargetLog
{
    // The fake setters, the two re-apply targets and the preference lookup append one entry per
    // value or event. The tests compare both the content and the positions.
    std::vector<std::string> calls;
    // This and the fields below are the answers the fake getters give. A test sets them before it
    // applies a level.
    bool playing = false;
    int32_t renderersPerFrame = 0;
    // While this is false the fake lookup returns the default it was handed, as if nothing had
    // been saved.
    bool hasPreference = false;
    int32_t preference = 0;
};
// The fake targets capture nothing, so they reach the log through this pointer. It is set from
// SetUp to TearDown of QualitySettingsApplyTest and null outside, so the fakes may not be called
// there.
TargetLog* gLog = nullptr;

// %g prints up to six significant digits without trailing zeros, so 0.7f appears as "0.7" although
// it is not exact, 512.0f as "512" and true as "1". The expected strings in the tests depend on
// this.
std::string Call(const char* what, double value)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%s %g", what, value);
    return text;
}

// The initialisers are matched by position, so their order has to follow the members of
// QualitySettingsTargets. Two neighbours of the same signature, such as the first two, could be
// swapped without a compile error.
const QualitySettingsTargets kFakeTargets = {
    [](int32_t mode) { gLog->calls.push_back(Call("aniso", mode)); },
    [](int32_t limit) { gLog->calls.push_back(Call("mipmap", limit)); },
    [](float bias, int32_t maximum)
    {
        // One target makes two entries here, which is why the maximum LOD level is entry 3 of an
        // applied level: aniso, mipmap, lodBias, maxLOD.
        gLog->calls.push_back(Call("lodBias", bias));
        gLog->calls.push_back(Call("maxLOD", maximum));
    },
    [](bool active) { gLog->calls.push_back(Call("streaming", active)); },
    [](float budget) { gLog->calls.push_back(Call("budget", budget)); },
    []() { return gLog->renderersPerFrame; },
    [](int32_t renderers) { gLog->calls.push_back(Call("renderers", renderers)); },
    []() { gLog->calls.push_back("screen"); },
    []() { gLog->calls.push_back("xr"); },
    []() { return gLog->playing; },
    [](const char* key, int32_t defaultValue)
    {
        // The lookup is logged too, so the tests can see that it happens before the first value is
        // passed on. For an awake the level's entries therefore start at 1.
        gLog->calls.push_back(std::string("pref ") + key);
        return gLog->hasPreference ? gLog->preference : defaultValue;
    },
};

class QualitySettingsApplyTest : public QualitySettingsTest
{
protected:
    void SetUp() override
    {
        // The base makes the manager first. The log pointer is set before the targets are
        // installed, and Reset then supplies the six default levels that the tests index.
        QualitySettingsTest::SetUp();
        gLog = &log;
        SetQualitySettingsTargets(&kFakeTargets);
        settings->Reset();
    }
    void TearDown() override
    {
        // From here until the base TearDown removes the targets no level may be applied, because
        // the fakes would follow a null pointer.
        gLog = nullptr;
        // The log's strings are freed before the leak check of the test's labels.
        std::vector<std::string>().swap(log.calls);
        QualitySettingsTest::TearDown();
    }
    TargetLog log;
};

TEST_F(QualitySettingsApplyTest, ApplyingPushesTheLevelInOrder)
{
    settings->m_CurrentQuality = 2; // "Medium"
    // Differs from the level's 512, so the setter is called and its entry closes the list.
    log.renderersPerFrame = 100;
    // -1 stands for no previous level and false forbids expensive changes, so neither "screen" nor
    // "xr" appears. With false the missing previous level is no reason for a message.
    settings->ApplyCurrentLevel(-1, false);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"aniso 1", "mipmap 0", "lodBias 0.7", "maxLOD 0",
                                                   "streaming 0", "budget 512", "renderers 512"}));
    // The renderers per frame are set only when they differ.
    log.calls.clear();
    // Set by hand, because the fake setter logs its value without storing it here.
    log.renderersPerFrame = 512;
    settings->ApplyCurrentLevel(-1, false);
    // Six entries are the seven from above without "renderers".
    EXPECT_EQ(log.calls.size(), 6u);
    EXPECT_EQ(log.calls.back(), "budget 512");
}

TEST_F(QualitySettingsApplyTest, WhilePlayingTheStrippedLODLevelIsTheLeast)
{
    // Level 0 has a maximum LOD level of 0. While playing, the larger of that and the stripped 2
    // is passed on; otherwise the level's own 0 is.
    settings->m_StrippedMaximumLODLevel = 2;
    settings->m_CurrentQuality = 0;
    for (const auto& [playing, expected] : {std::pair{true, "maxLOD 2"}, {false, "maxLOD 0"}})
    {
        log.calls.clear();
        log.playing = playing;
        settings->ApplyCurrentLevel(-1, false);
        // Entry 3 is read next, so a shorter log has to end the test here.
        ASSERT_GE(log.calls.size(), 4u);
        EXPECT_EQ(log.calls[3], expected) << playing;
    }
    // A level above the stripped one keeps its own.
    settings->m_QualitySettings[0].maximumLODLevel = 5;
    log.calls.clear();
    // The level's 5 is now larger than the stripped 2, so 5 is passed on unchanged: the stripped
    // value is a lower bound, not a replacement.
    log.playing = true;
    settings->ApplyCurrentLevel(-1, false);
    EXPECT_EQ(log.calls[3], "maxLOD 5");
}

TEST_F(QualitySettingsApplyTest, TheScreenIsTouchedOnlyForExpensiveChangesThatDiffer)
{
    struct Case
    {
        int32_t current, previous;
        bool expensive;
        bool screen;
    };
    // Levels 2 ("Medium") and 3 ("High") have equal anti-aliasing and v-sync; 4 differs from 3 in
    // anti-aliasing, 1 from 2 in v-sync.
    const Case cases[] = {
        {3, 2, true, false},  {4, 3, true, true},  {1, 2, true, true},
        {4, 3, false, false}, {4, 4, true, false},
    };
    // 4 from 3 differs in anti-aliasing (2 against 0) and touches the screen, but not when
    // expensive changes are off. 4 from 4 is allowed to, yet has nothing to change.
    for (const Case& c : cases)
    {
        log.calls.clear();
        settings->m_CurrentQuality = c.current;
        settings->ApplyCurrentLevel(c.previous, c.expensive);
        const bool screen = std::find(log.calls.begin(), log.calls.end(), "screen") != log.calls.end();
        const bool xr = std::find(log.calls.begin(), log.calls.end(), "xr") != log.calls.end();
        EXPECT_EQ(screen, c.screen) << c.current << " from " << c.previous;
        // The same expectation is used for both: the XR target is called exactly in the cases
        // where the screen is.
        EXPECT_EQ(xr, c.screen) << c.current << " from " << c.previous;
    }
    // Expensive changes against no valid previous level: logged, the screen left alone.
    log.calls.clear();
    settings->m_CurrentQuality = 4;
    LogCapture capture;
    // With six levels the valid indices are 0 to 5, so -1 and 6 lie just outside on either side.
    // Each call has to log one message, which gives the count of 2.
    settings->ApplyCurrentLevel(-1, true);
    settings->ApplyCurrentLevel(6, true);
    EXPECT_EQ(capture.Count("valid previous level"), 2u);
    EXPECT_EQ(std::find(log.calls.begin(), log.calls.end(), "screen"), log.calls.end());
}

TEST_F(QualitySettingsApplyTest, TheAwakeHookTakesTheClampedPreference)
{
    struct Case
    {
        bool hasPreference;
        int32_t preference;
        int32_t stored;
        int32_t expected;
    };
    // With a preference, 9 becomes 5, -3 becomes 0 and 2 replaces the stored 4. Without one the
    // lookup returns the default it was given, and the result follows the stored index: 4 stays 4
    // and 8 is clamped to 5.
    const Case cases[] = {
        {true, 9, 1, 5}, {true, -3, 1, 0}, {true, 2, 4, 2}, {false, 0, 4, 4}, {false, 0, 8, 5}};
    for (const Case& c : cases)
    {
        log.calls.clear();
        log.hasPreference = c.hasPreference;
        log.preference = c.preference;
        settings->m_CurrentQuality = c.stored;
        settings->AwakeFromLoad(kAwakeAfterLoading);
        EXPECT_EQ(settings->m_CurrentQuality, c.expected) << c.preference;
        ASSERT_FALSE(log.calls.empty());
        // Entry 0 must be the lookup: the index has to be final before the first value of a level
        // is passed on.
        EXPECT_EQ(log.calls[0], "pref DurezGraphicsQuality");
        // The level is applied without expensive changes.
        EXPECT_EQ(std::find(log.calls.begin(), log.calls.end(), "screen"), log.calls.end());
        // Comparing with the expected level's own value shows that the clamped index was used for
        // applying and not just stored.
        EXPECT_EQ(log.calls[1],
                  Call("aniso", settings->m_QualitySettings[size_t(c.expected)].anisotropicTextures));
    }
}

TEST_F(QualitySettingsApplyTest, LoadedLevelsAreCheckedBeforeTheyAreApplied)
{
    // Read data with no levels: the awake hook gives it the default "High" level before applying.
    QualitySettings* source = Make();
    // An index of 4 with no levels at all: after loading it has to be brought down to 0, the index
    // of the level that is added.
    source->m_CurrentQuality = 4;
    dynamic_array<uint8_t> data;
    ASSERT_TRUE(WriteObjectToMemory(*source, data, 0));
    QualitySettings* loaded = Make();
    ASSERT_TRUE(ReadObjectFromMemory(*loaded, data, 0));
    AwakeObjectFromLoad(loaded, kAwakeAfterLoading); // as the loading path awakes it
    ASSERT_EQ(loaded->GetLevelCount(), 1u);
    EXPECT_STREQ(loaded->m_QualitySettings[0].name.c_str(), "High");
    EXPECT_EQ(loaded->m_CurrentQuality, 0);

    // A stored out-of-range value is clamped before it reaches its owner.
    source->m_QualitySettings.push_back(MakeDefaultQualityLevel(0));
    // 9 lies outside 0 to 2. If the level were applied before the check, the target would receive
    // this 9.
    source->m_QualitySettings[0].anisotropicTextures = 9;
    source->m_CurrentQuality = 0;
    ASSERT_TRUE(WriteObjectToMemory(*source, data, 0));
    ASSERT_TRUE(ReadObjectFromMemory(*loaded, data, 0));
    // Drops the entries of the first awake, so that entry 1 below belongs to the second one.
    log.calls.clear();
    AwakeObjectFromLoad(loaded, kAwakeAfterLoading); // as the loading path awakes it
    ASSERT_GE(log.calls.size(), 2u);
    EXPECT_EQ(log.calls[1], "aniso 2");

    // Objects set up from code are not checked by the hook.
    QualitySettings* fromCode = Make();
    // The new manager has no levels. A check would have added "High", so a count that is still 0
    // shows that none took place for this awake mode.
    fromCode->AwakeFromLoad(kAwakeFromCode);
    EXPECT_EQ(fromCode->GetLevelCount(), 0u);
}

TEST_F(QualitySettingsApplyTest, ShadowDistanceOfTheCurrentLevel)
{
    settings->m_CurrentQuality = 4;
    EXPECT_EQ(settings->GetCurrentShadowDistance(), 70.0f);
    settings->SetCurrentShadowDistance(12.5f);
    EXPECT_EQ(settings->m_QualitySettings[4].shadowDistance, 12.5f);
    // The setter raises a negative distance to 0 by itself; no CheckConsistency call is needed in
    // between.
    settings->SetCurrentShadowDistance(-3.0f);
    EXPECT_EQ(settings->GetCurrentShadowDistance(), 0.0f);
    // The neighbouring level keeps its default 40, so the setter changed the current level alone.
    EXPECT_EQ(settings->m_QualitySettings[3].shadowDistance, 40.0f);

    // Without levels there is nothing to read, set or apply.
    QualitySettings* empty = Make();
    // This manager's index is 5 while its list is empty. Get, set and apply all have to test for
    // that before they index the list.
    empty->SetCurrentShadowDistance(5.0f);
    EXPECT_EQ(empty->GetCurrentShadowDistance(), 0.0f);
    log.calls.clear();
    empty->ApplyCurrentLevel(-1, false);
    EXPECT_TRUE(log.calls.empty());
}

class QualitySettingsOldDataTest : public QualitySettingsTest
{
protected:
    void SetUp() override
    {
        // The base registers the legacy class and initialises the types, so the legacy object can
        // be produced only after this call.
        QualitySettingsTest::SetUp();
        legacy = static_cast<LegacyQualitySettings*>(ProduceObjectFromType(
            nullptr, LegacyQualitySettings::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
        // Hands the object over to the base fixture, whose TearDown deletes it.
        created.push_back(legacy);
    }
    void TearDown() override
    {
        // Swapping with an empty vector releases the capacity too, which clear() would keep. It
        // has to come before the base TearDown, which deletes the object that legacy points to.
        std::vector<LegacyLevel>().swap(legacy->levels);
        QualitySettingsTest::TearDown();
    }
    // Sets what the tests vary. shadowProjection stays 1 and vSyncCount 0 unless a test changes
    // them on the result.
    static LegacyLevel Level(int16_t version, const char* name, int32_t pixelLights)
    {
        LegacyLevel level;
        level.version = version;
        level.name = core::string(name);
        level.pixelLightCount = pixelLights;
        return level;
    }
    // Reads the legacy object's data as stored quality settings, the way a file load does.
    QualitySettings* ReadAsQualitySettings()
    {
        TypeTree tree;
        BuildObjectTypeTree(*legacy, tree, 0);
        // Gives the root the current class's type name, so that the legacy tree describes the
        // stored object as a QualitySettings. The stored versions are left alone, and they are
        // what the conversions go by.
        TypeTreeSetTypeName(tree, TypeTreeRoot(tree), "QualitySettings");
        dynamic_array<uint8_t> data;
        EXPECT_TRUE(WriteObjectToMemory(*legacy, data, 0));
        QualitySettings* loaded = Make();
        // Gives the manager six default levels before the read. Whatever the old data does not
        // contain keeps these values, which the version 3 test depends on.
        loaded->Reset();
        MemoryCacheReader backend(data);
        TypeTreeReader reader;
        TypeTreeReaderInit(reader, TypeTreeRoot(tree), &backend, 0, int64_t(data.size()), 0, kMemBaseObject);
        TypeTreeReaderTransferObject(reader, *loaded);
        EXPECT_FALSE(reader.IsFailed());
        return loaded;
    }
    LegacyQualitySettings* legacy = nullptr;
};

TEST_F(QualitySettingsOldDataTest, VersionFourTakesTheMobileDefaultAndRenamesSixLevels)
{
    legacy->version = 4;
    // The stored indices are now 0 for current, 3 for standalone, 4 for mobile and 1 for the
    // editor, so a loaded 4 can come from the mobile default alone.
    legacy->editorQuality = 1;
    legacy->mobileDefault = 4;
    for (int i = 0; i < 6; ++i)
        legacy->levels.push_back(Level(2, "Old", 10 + i));
    QualitySettings* loaded = ReadAsQualitySettings();
    EXPECT_EQ(loaded->m_CurrentQuality, 4);
    ASSERT_EQ(loaded->GetLevelCount(), 6u);
    // All six levels are stored as "Old", so these names must come from the conversion. The light
    // counts 10 to 15 show that the levels themselves were kept and in order.
    const char* names[6] = {"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_STREQ(loaded->m_QualitySettings[i].name.c_str(), names[i]);
        EXPECT_EQ(loaded->m_QualitySettings[i].pixelLightCount, int32_t(10 + i));
    }

    // Another count of levels keeps the stored names.
    legacy->levels.resize(2);
    // The list of two replaces the six levels that Reset put there, and with a count other than
    // six the renaming is skipped.
    QualitySettings* two = ReadAsQualitySettings();
    ASSERT_EQ(two->GetLevelCount(), 2u);
    EXPECT_STREQ(two->m_QualitySettings[1].name.c_str(), "Old");
    EXPECT_EQ(two->m_CurrentQuality, 4); // clamped later by CheckConsistency
    // The index 4 is beyond the two levels and falls to 1, the last valid one.
    two->CheckConsistency();
    EXPECT_EQ(two->m_CurrentQuality, 1);
}

TEST_F(QualitySettingsOldDataTest, VersionThreeReadsTheNamedLevelsOverTheDefaults)
{
    // Both versions use the layout with named fields, and the legacy object is reused, so its list
    // has to be emptied before each round.
    for (int16_t version : {3, 2})
    {
        legacy->version = version;
        legacy->levels.clear();
        // Only the first four named fields are stored: the last two stay default levels.
        for (int i = 0; i < 4; ++i)
            legacy->levels.push_back(Level(2, "Named", 20 + i));
        QualitySettings* loaded = ReadAsQualitySettings();
        ASSERT_EQ(loaded->GetLevelCount(), 6u);
        EXPECT_EQ(loaded->m_CurrentQuality, 2); // the stored mobile default
        // Covers all six levels, also the two that were not stored: in version 2 data their
        // shadowProjection is expected to be 0 as well, although the default levels have 1.
        for (size_t i = 0; i < 6; ++i)
        {
            const QualitySetting expectedDefault = MakeDefaultQualityLevel(int32_t(i));
            // The first four levels were stored under the name "Named", yet the default names are
            // expected, so stored names are dropped in this layout.
            EXPECT_STREQ(loaded->m_QualitySettings[i].name.c_str(), expectedDefault.name.c_str());
            EXPECT_EQ(loaded->m_QualitySettings[i].pixelLightCount,
                      i < 4 ? int32_t(20 + i) : expectedDefault.pixelLightCount);
            // Version 2 data predates the shadow projection setting.
            EXPECT_EQ(loaded->m_QualitySettings[i].shadowProjection, version == 2 ? 0 : 1) << version;
            // The legacy level has no shadow distance. Each slot has to keep the default of its
            // own index, 40 for level 3 for instance, and not the 15 of a newly constructed level.
            EXPECT_EQ(loaded->m_QualitySettings[i].shadowDistance, expectedDefault.shadowDistance);
        }
    }
}

TEST_F(QualitySettingsOldDataTest, ALevelOfVersionOneReadsSyncToVBL)
{
    // The manager's version stays at 4 while the levels use version 1: the two are converted
    // separately.
    legacy->version = 4;
    LegacyLevel on = Level(1, "On", 0);
    on.syncToVBL = true;
    LegacyLevel off = Level(1, "Off", 0);
    // Two levels, so the renaming for six does not apply.
    legacy->levels = {on, off};
    QualitySettings* loaded = ReadAsQualitySettings();
    ASSERT_EQ(loaded->GetLevelCount(), 2u);
    // The old switch becomes a count: true gives 1 and false gives 0.
    EXPECT_EQ(loaded->m_QualitySettings[0].vSyncCount, 1);
    EXPECT_EQ(loaded->m_QualitySettings[1].vSyncCount, 0);

    // Version 2 levels keep their stored count.
    LegacyLevel current = Level(2, "Current", 0);
    // 3 is a count that the old switch could not produce, so it shows that the stored number is
    // taken over as it is.
    current.vSyncCount = 3;
    legacy->levels = {current};
    loaded = ReadAsQualitySettings();
    ASSERT_EQ(loaded->GetLevelCount(), 1u);
    EXPECT_EQ(loaded->m_QualitySettings[0].vSyncCount, 3);
}

// A screen of fixed size that counts the resolution requests, the sign by which the test
// recognises a re-apply.
class CountingScreen final : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 320; }
    int32_t GetHeight() const override { return 480; }
    void RequestResolution(int32_t width, int32_t height, int32_t fullScreen, int32_t refreshRate) override
    {
        // Counts first and then passes the request on, so the base class still handles it as
        // usual.
        ++requests;
        ScreenManager::RequestResolution(width, height, fullScreen, refreshRate);
    }
    int requests = 0;
};

// The engine's own owners behind the targets: each receives the applied level's values, the screen
// one re-apply for an expensive change of anti-aliasing.
TEST_F(QualitySettingsTest, AnAppliedLevelReachesEachGraphicsOwnerOnce)
{
    // The filtering mode and the texture limit outlive the fixture, so their values are kept and
    // put back at the end; later tests would otherwise start with changed ones.
    const AnisotropicFiltering savedAniso = GetAnisotropicFilteringMode();
    const int savedLimit = GetMasterTextureLimit();
    QualitySettingsTargets targets;
    FillGraphicsQualitySettingsTargets(targets);
    // The targets are a local of this test, so they must not stay installed once it returns. They
    // are removed near the end.
    SetQualitySettingsTargets(&targets);
    settings->Reset();

    // No owner yet: the steps that need one do nothing.
    settings->m_CurrentQuality = 0; // "Very Low"
    // The LOD group manager, the streaming manager and the screen manager are not set up by this
    // test yet. Applying must get through without them and still set the two values checked next.
    settings->ApplyCurrentLevel(-1, false);
    EXPECT_EQ(GetAnisotropicFilteringMode(), AnisotropicFiltering::kDisable);
    EXPECT_EQ(GetMasterTextureLimit(), 1);

    ASSERT_NE(CreateLODGroupManager(), nullptr);
    CreateTextureStreamingManager();
    ASSERT_NE(GetTextureStreamingManagerPtr(), nullptr);
    CountingScreen screen;
    // Only the address is passed, and screen is a local, so it is taken out again before the test
    // ends.
    SetScreenManager(&screen);
    // 256 replaces the 512 that all default levels share, so the budget found in the streaming
    // manager can be traced to this level.
    settings->m_QualitySettings[4].streamingMipmapsMemoryBudget = 256.0f;
    settings->m_CurrentQuality = 4; // "Very High"
    // From "Very Low" to "Very High" both anti-aliasing (0 to 2) and v-sync (0 to 1) change.
    // Still, a single resolution request is expected for the two together.
    settings->ApplyCurrentLevel(0, true);
    EXPECT_EQ(GetAnisotropicFilteringMode(), AnisotropicFiltering::kForceEnable);
    EXPECT_EQ(GetMasterTextureLimit(), 0);
    ASSERT_NE(GetLODGroupManager(), nullptr);
    EXPECT_FLOAT_EQ(GetLODGroupManager()->GetLODBias(), 1.5f);
    EXPECT_EQ(GetLODGroupManager()->GetMaximumLODLevel(), 0);
    // The level keeps the budget in its own unit and the manager in bytes, so the expected value
    // goes through the same conversion function.
    EXPECT_EQ(GetTextureStreamingManagerPtr()->GetMemoryBudget(), StreamingBudgetBytes(256.0f));
    EXPECT_FALSE(GetTextureStreamingManagerPtr()->IsActiveRequested());
    EXPECT_EQ(screen.requests, 1) << "anti-aliasing 0 -> 2: one re-apply";
    // Expensive changes are allowed, but the previous and the current level are the same, so the
    // count stays at 1.
    settings->ApplyCurrentLevel(4, true);
    EXPECT_EQ(screen.requests, 1) << "the same level: the screen is left alone";

    // The owners are taken down before the targets are removed, so no level may be applied in
    // between.
    SetScreenManager(nullptr);
    DestroyTextureStreamingManager();
    DestroyLODGroupManager();
    SetQualitySettingsTargets(nullptr);
    SetAnisotropicFilteringMode(savedAniso);
    SetMasterTextureLimit(savedLimit, false);
}

TEST_F(QualitySettingsTest, TheContextAccessorChecksTheClass)
{
    EXPECT_EQ(GetQualitySettingsPtr(), nullptr);
    SetManagerInContext(kManagerQualitySettings, settings);
    EXPECT_EQ(GetQualitySettingsPtr(), settings);
    EXPECT_EQ(&GetQualitySettings(), settings);
    // Storing null takes the manager out again, and the pointer accessor must then return null
    // rather than the earlier object.
    SetManagerInContext(kManagerQualitySettings, nullptr);
    EXPECT_EQ(GetQualitySettingsPtr(), nullptr);
}

// The forward loop reads the current level's light, shadow and vegetation values.
TEST_F(QualitySettingsTest, TheForwardLoopReadsTheCurrentLevel)
{
    // No manager is in the context yet, so the loop has to fall back on the values of a default
    // ForwardLoopQuality, with shadows off.
    const ForwardLoopQuality none = ReadForwardLoopQuality();
    EXPECT_EQ(none.pixelLightCount, ForwardLoopQuality().pixelLightCount);
    EXPECT_EQ(none.shadows, 0);

    settings->Reset();
    SetManagerInContext(kManagerQualitySettings, settings);
    ASSERT_GE(settings->m_QualitySettings.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        // The two levels differ in each field set here, for example lights 1 and 2 or distances 10
        // and 20. A value read from the wrong level cannot match.
        QualitySetting& level = settings->m_QualitySettings[i];
        level.pixelLightCount = int32_t(1 + i);
        level.shadows = int32_t(i);
        level.shadowDistance = 10.0f * float(i + 1);
        level.shadowProjection = int32_t(i);
        // Runs against the others, 1 for level 0 and 0 for level 1, so mixing it up with shadows
        // or shadowProjection would show.
        level.shadowmaskMode = int32_t(1 - i);
        level.softVegetation = i == 1;
    }
    for (int32_t current : {0, 1})
    {
        // Changing the index is enough: the loop reads the manager at the time of the call, and no
        // level has to be applied first.
        settings->m_CurrentQuality = current;
        const ForwardLoopQuality read = ReadForwardLoopQuality();
        EXPECT_EQ(read.pixelLightCount, 1 + current);
        EXPECT_EQ(read.shadows, current);
        EXPECT_FLOAT_EQ(read.shadowDistance, 10.0f * float(current + 1));
        EXPECT_EQ(read.shadowProjection, current);
        EXPECT_EQ(read.shadowmaskMode, 1 - current);
        EXPECT_EQ(read.softVegetation, current == 1);
    }
    // A negative light count is read as none.
    settings->m_QualitySettings[0].pixelLightCount = -3;
    // CheckConsistency is not run here, so the -3 is still in the level and the 0 has to come from
    // the reading side.
    settings->m_CurrentQuality = 0;
    EXPECT_EQ(ReadForwardLoopQuality().pixelLightCount, 0);
    SetManagerInContext(kManagerQualitySettings, nullptr);
}
} // namespace
