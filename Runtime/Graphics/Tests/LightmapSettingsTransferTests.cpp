// The lightmap settings' stored form in every transfer kind: the bytes of an empty object, round trips
// through the streamed and the checked read, the type tree, reference remapping, the workflow fix and
// the environment-mode rule, the upgrades of data stored by older versions, and damaged data.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Tests/LogCapture.h"

namespace
{
// Older stored layouts, written by a test class whose tree is then read as the settings'.
struct LegacyGI
{
    // Stored as the record's own version, apart from the version of the settings around it, so the
    // GI upgrades and the settings upgrades can be tested independently.
    int16_t version = 1;
    // When false, m_DynamicEnv is left out of both the tree and the bytes, whatever dynamicEnv
    // holds.
    bool storeDynamicEnv = true;
    bool dynamicEnv = true;
    bool baked = true;
    bool realtime = true;

    // The type name matches that of the settings' own GI record, as the type tree test lists it,
    // so the checked read meets the type it expects and sees just an older version with other
    // fields.
    static const char* GetTypeString() { return "GISettings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version has to be announced before the fields, since it belongs to the node that
        // describes this record.
        transfer.SetVersion(version);
        float bounce = 2.0f;
        transfer.Transfer(bounce, "m_BounceScale");
        transfer.Transfer(baked, "m_EnableBakedLightmaps");
        transfer.Transfer(realtime, "m_EnableRealtimeLightmaps");
        if (storeDynamicEnv)
            transfer.Transfer(dynamicEnv, "m_DynamicEnv");
        // Four bytes of float plus two or three bools end at 6 or 7, so the padding brings the
        // record to 8 bytes either way and the next field starts on a multiple of 4.
        transfer.Align();
    }
};

// The version 1 lightmap record: two texture references and no shadow mask. The current record has
// version 2 and three references, 36 bytes against 24 here.
struct LegacyLightmapData
{
    PPtr<Texture2D> lightmap, indirect;
    static const char* GetTypeString() { return "LightmapData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(lightmap, "m_Lightmap");
        transfer.Transfer(indirect, "m_IndirectLightmap");
    }
};

// Writes settings in older layouts. The version and the presence of the optional fields are set
// per object, and because the type tree is generated from the same Transfer, tree and bytes agree
// for each combination. It stores neither a scene mapping nor light probes, so the checked read
// must also cope with fields the tree does not have.
class LegacyLightmapSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(LegacyLightmapSettings, LevelGameManager)
    DECLARE_OBJECT_TRANSFER(LegacyLightmapSettings)
public:
    LegacyLightmapSettings(MemLabelId label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}

    // Goes into the root node's version, which selects the upgrades the settings apply on reading.
    // The tests overwrite it before each read.
    int16_t version = 9;
    std::vector<LegacyLightmapData> lightmaps;
    int32_t lightmapsMode = 0;
    LegacyGI gi;
    // -1: not stored.
    int32_t shadowMaskMode = -1;
    // Stored as m_UseShadowMask, which differs from the current m_UseShadowmask in one capital
    // letter. The two are separate fields to a read that matches by name, hence two members.
    int32_t useShadowMaskCapital = -1;
    int32_t useShadowmask = -1;
};
IMPLEMENT_OBJECT_CLASS(LegacyLightmapSettings, 90157, "", kObjectClassNone)

template <class TransferFunction>
void LegacyLightmapSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Comes after the base class transfer and before the class's own fields, so the version set on
    // the root node is this class's.
    transfer.SetVersion(version);
    transfer.Transfer(lightmaps, "m_Lightmaps");
    transfer.Align();
    // The order of the fields here is the order of the bytes. This one precedes the lightmaps
    // mode, and the two switches follow the GI record.
    if (shadowMaskMode >= 0)
        transfer.Transfer(shadowMaskMode, "m_ShadowMaskMode");
    transfer.Transfer(lightmapsMode, "m_LightmapsMode");
    transfer.Transfer(gi, "m_GISettings");
    // The member has three states, so a local bool carries the stored value: -1 stores nothing, 0
    // stores false, 1 stores true. Transferring the int itself would give the tree an int field
    // instead of a bool.
    bool capital = useShadowMaskCapital > 0;
    if (useShadowMaskCapital >= 0)
        transfer.Transfer(capital, "m_UseShadowMask");
    bool current = useShadowmask > 0;
    if (useShadowmask >= 0)
        transfer.Transfer(current, "m_UseShadowmask");
}
IMPLEMENT_OBJECT_TRANSFER(LegacyLightmapSettings)

// Collects every visited reference in order; with a table, replaces IDs by it.
class RecordingRemapper : public GenerateIDFunctor
{
public:
    // Records the ID before any replacement, so visited holds the IDs as the object had them. The
    // table is applied once, first match first: with {a, b} and {b, a} an a becomes b and is not
    // turned back, which makes a swap possible. An ID that is not in the table is returned
    // unchanged.
    int32_t GenerateInstanceID(int32_t oldInstanceID, uint32_t metaFlags) override
    {
        visited.push_back(oldInstanceID);
        flags.push_back(metaFlags);
        for (const auto& [from, to] : table)
            if (from == oldInstanceID)
                return to;
        return oldInstanceID;
    }
    std::vector<int32_t> visited;
    std::vector<uint32_t> flags;
    std::vector<std::pair<int32_t, int32_t>> table;
};

// Gives a repeatable hash whose words differ from one another, so a swapped or dropped word shows
// up in a comparison. HashOf(100) has the words 100, 0xFFFFFF9B, 700 and 0x01020304.
Hash128 HashOf(uint32_t n)
{
    Hash128 hash;
    hash.u32[0] = n;
    hash.u32[1] = ~n;
    hash.u32[2] = n * 7u;
    hash.u32[3] = 0x01020304u;
    return hash;
}

class LightmapSettingsTransferTest : public ::testing::Test
{
protected:
    // The tables and the registry must exist before a class registers, and the runtime types are
    // initialized once the registrations are done and before the first object is made. A failed
    // ASSERT here makes gtest skip the test body, while TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(NamedObject::RegisterClass("Core"));
        ASSERT_TRUE(RegisterTextureClasses("Core"));
        ASSERT_TRUE(RegisterGameManagerClasses());
        ASSERT_TRUE(RegisterLightmapSettingsClass("Core"));
        ASSERT_TRUE(LegacyLightmapSettings::RegisterClass("Core"));
        InitializeAllRuntimeTypes();
        for (int i = 0; i < 4; ++i)
            textures.push_back(Make(Texture2D::GetClassRuntimeType()));
    }
    // The objects go first, because deleting them still needs the object tables and the type
    // registry that the last call destroys.
    void TearDown() override
    {
        for (Object* o : created)
            DeleteObjectInternal(o);
        DestroyObjectTablesAndTypeRegistry();
    }
    // Puts the object on the created list, so TearDown owns its deletion and a test must not
    // delete it. The null check is an EXPECT because gtest's ASSERT macros return without a value
    // and cannot be used in a function that returns a pointer.
    Object* Make(const RuntimeTypeRecord* type)
    {
        Object* o = ProduceObjectFromType(nullptr, type, 0, kMemBaseObject, kCreateObjectDefault);
        EXPECT_NE(o, nullptr);
        created.push_back(o);
        return o;
    }
    LightmapSettings* MakeSettings()
    {
        return static_cast<LightmapSettings*>(Make(LightmapSettings::GetClassRuntimeType()));
    }
    // The cast from Object is valid because SetUp makes the entries of textures from the Texture2D
    // type. Valid indices are 0 to 3.
    PPtr<Texture2D> Texture(size_t i) { return PPtr<Texture2D>(static_cast<Texture2D*>(textures[i])); }

    // A settings object with something in every field.
    LightmapSettings* MakeFilled()
    {
        LightmapSettings* s = MakeSettings();
        EnlightenSceneMapping& m = *GetEnlightenSceneMapping(*s);
        for (uint32_t i = 0; i < 3; ++i)
        {
            EnlightenRendererInformation r;
            r.renderer = textures[i]->GetInstanceID(); // any object will do as a renderer
            r.dynamicLightmapSTInSystem = Vector4f(0.5f, 0.25f, float(i), -1.0f);
            // Gives system IDs 0, 0 and 1, which must agree with the renderer ranges of the
            // systems filled in below.
            r.systemId = int32_t(i / 2);
            r.instanceHash = HashOf(100 + i);
            m.m_Renderers.push_back(r);
        }
        for (uint32_t i = 0; i < 2; ++i)
        {
            EnlightenSystemInformation system;
            // System 0 covers renderers 0 and 1, system 1 covers renderer 2 (index 2, size 1).
            // Changing the renderer loop means changing these ranges as well.
            system.rendererIndex = 2 * i;
            system.rendererSize = 2 - i;
            system.atlasIndex = 0;
            system.atlasOffsetX = int32_t(16 * i);
            // A negative offset shows that the sign survives the round trip.
            system.atlasOffsetY = -3;
            system.inputSystemHash = HashOf(200 + i);
            system.radiositySystemHash = HashOf(300 + i);
            m.m_Systems.push_back(system);
        }
        m.m_Probesets.push_back(HashOf(400));
        m.m_Probesets.push_back(HashOf(401));
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = 256;
        atlas.atlasHash = HashOf(500);
        m.m_SystemAtlases.push_back(atlas);
        m.m_TerrainChunks.push_back({1, 2, 3});
        // The renderers were pushed straight into the array, so the lookup by renderer ID has to
        // be rebuilt by hand before anything searches it.
        m.RebuildRendererLookup();
        s->SetLightProbes(PPtr<Object>(textures[3]));
        dynamic_array<LightmapData>& lightmaps = s->GetLightmapsForWriting();
        lightmaps.push_back({Texture(0), Texture(1), Texture(2)});
        // The null directional texture in the middle makes the round trip cover an empty
        // reference, and it appears as ID 0 in the remapping test.
        lightmaps.push_back({Texture(3), PPtr<Texture2D>(), Texture(0)});
        s->SetUseShadowmask(false);
        SharedLightmapSettingsData& data = *s->GetSharedData();
        data.m_LightmapsMode = 0;
        data.m_GISettings.m_BounceScale = 1.5f;
        data.m_GISettings.m_IndirectOutputScale = 0.25f;
        data.m_GISettings.m_AlbedoBoost = 3.0f;
        data.m_GISettings.m_TemporalCoherenceThreshold = 0.125f;
        // Together with the baked lightmaps switched off below, this is the combination whose
        // stored mode differs from the one in memory. The round trip test depends on both values.
        data.m_GISettings.m_EnvironmentLightingMode = 1;
        data.m_GISettings.m_EnableBakedLightmaps = false;
        return s;
    }

    // Compares the written object a with the object b read from it. The environment lighting mode
    // is left out on purpose, because its stored value can differ from a's, and callers check it
    // themselves. The sizes are asserted before the arrays are indexed; a failed ASSERT leaves
    // this function but not the test that called it.
    static void ExpectSameStoredState(LightmapSettings& a, LightmapSettings& b)
    {
        const EnlightenSceneMapping& x = *GetEnlightenSceneMapping(a);
        const EnlightenSceneMapping& y = *GetEnlightenSceneMapping(b);
        ASSERT_EQ(x.m_Renderers.size(), y.m_Renderers.size());
        for (size_t i = 0; i < x.m_Renderers.size(); ++i)
        {
            EXPECT_EQ(x.m_Renderers[i].renderer, y.m_Renderers[i].renderer);
            // Compares the bits rather than the values, so even a change from 0 to -0 would count
            // as a difference.
            EXPECT_EQ(std::memcmp(&x.m_Renderers[i].dynamicLightmapSTInSystem,
                                  &y.m_Renderers[i].dynamicLightmapSTInSystem, sizeof(Vector4f)),
                      0);
            EXPECT_EQ(x.m_Renderers[i].systemId, y.m_Renderers[i].systemId);
            EXPECT_EQ(x.m_Renderers[i].instanceHash, y.m_Renderers[i].instanceHash);
        }
        ASSERT_EQ(x.m_Systems.size(), y.m_Systems.size());
        // Comparing whole records by their bytes works because there is no padding to differ: five
        // 4-byte integers and two 16-byte hashes fill the 52 bytes.
        for (size_t i = 0; i < x.m_Systems.size(); ++i)
            EXPECT_EQ(std::memcmp(&x.m_Systems[i], &y.m_Systems[i], sizeof(EnlightenSystemInformation)), 0);
        ASSERT_EQ(x.m_Probesets.size(), y.m_Probesets.size());
        for (size_t i = 0; i < x.m_Probesets.size(); ++i)
            EXPECT_EQ(x.m_Probesets[i], y.m_Probesets[i]);
        ASSERT_EQ(x.m_SystemAtlases.size(), y.m_SystemAtlases.size());
        for (size_t i = 0; i < x.m_SystemAtlases.size(); ++i)
        {
            EXPECT_EQ(x.m_SystemAtlases[i].atlasSize, y.m_SystemAtlases[i].atlasSize);
            EXPECT_EQ(x.m_SystemAtlases[i].atlasHash, y.m_SystemAtlases[i].atlasHash);
            EXPECT_EQ(x.m_SystemAtlases[i].firstSystemId, y.m_SystemAtlases[i].firstSystemId);
        }
        ASSERT_EQ(x.m_TerrainChunks.size(), y.m_TerrainChunks.size());
        for (size_t i = 0; i < x.m_TerrainChunks.size(); ++i)
            EXPECT_EQ(std::memcmp(&x.m_TerrainChunks[i], &y.m_TerrainChunks[i],
                                  sizeof(EnlightenTerrainChunksInformation)),
                      0);
        // The lookup is not stored, so finding each renderer in b shows that the read has rebuilt
        // it from the array.
        for (const EnlightenRendererInformation& r : y.m_Renderers)
            EXPECT_EQ(y.FindRendererInformation(r.renderer)->renderer, r.renderer);
        EXPECT_EQ(a.GetLightProbes(), b.GetLightProbes());
        ASSERT_EQ(a.GetLightmaps().size(), b.GetLightmaps().size());
        for (size_t i = 0; i < a.GetLightmaps().size(); ++i)
        {
            EXPECT_EQ(a.GetLightmaps()[i].m_Lightmap, b.GetLightmaps()[i].m_Lightmap);
            EXPECT_EQ(a.GetLightmaps()[i].m_DirLightmap, b.GetLightmaps()[i].m_DirLightmap);
            EXPECT_EQ(a.GetLightmaps()[i].m_ShadowMask, b.GetLightmaps()[i].m_ShadowMask);
        }
        EXPECT_EQ(a.GetLightmapsMode(), b.GetLightmapsMode());
        EXPECT_EQ(a.GetUseShadowmask(), b.GetUseShadowmask());
        const GISettings& g = a.GetGISettings();
        const GISettings& h = b.GetGISettings();
        EXPECT_EQ(g.m_BounceScale, h.m_BounceScale);
        EXPECT_EQ(g.m_IndirectOutputScale, h.m_IndirectOutputScale);
        EXPECT_EQ(g.m_AlbedoBoost, h.m_AlbedoBoost);
        EXPECT_EQ(g.m_TemporalCoherenceThreshold, h.m_TemporalCoherenceThreshold);
        EXPECT_EQ(g.m_EnableBakedLightmaps, h.m_EnableBakedLightmaps);
        EXPECT_EQ(g.m_EnableRealtimeLightmaps, h.m_EnableRealtimeLightmaps);
    }

    // The object's stored bytes read by the checked read over the source's tree.
    static bool CheckedRead(Object& source, LightmapSettings& destination)
    {
        // The tree is built from the source and not from the destination, so a legacy source is
        // read by its own layout and the upgrades come into play.
        TypeTree tree;
        BuildObjectTypeTree(source, tree, 0);
        dynamic_array<uint8_t> data;
        EXPECT_TRUE(WriteObjectToMemory(source, data, 0));
        return CheckedReadBytes(tree, data, destination);
    }
    // Kept apart from CheckedRead so that a test can pair an intact tree with bytes it has cut
    // short. The reader covers the range from 0 to data.size(). The transfer returns no result, so
    // the failure state has to be asked from the reader afterwards.
    static bool CheckedReadBytes(const TypeTree& tree, const dynamic_array<uint8_t>& data,
                                 LightmapSettings& destination)
    {
        MemoryCacheReader backend(data);
        TypeTreeReader reader;
        TypeTreeReaderInit(reader, TypeTreeRoot(tree), &backend, 0, int64_t(data.size()), 0, kMemBaseObject);
        TypeTreeReaderTransferObject(reader, destination);
        return !reader.IsFailed();
    }

    std::vector<Object*> textures;
    std::vector<Object*> created;
};

// Little-endian appenders for the expected bytes.
void Put32(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(value >> (8 * i)));
}
// Copies the bit pattern instead of converting the value: 1.0f becomes 0x3F800000, appended as 00
// 00 80 3F.
void PutFloat(std::vector<uint8_t>& bytes, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    Put32(bytes, bits);
}
} // namespace

// The sum is 20 for the mapping, 12 for the probes, 4 for the lightmap count, 4 for the mode, 24
// for the GI record and 1 for the shadow mask switch. The last byte is not padded, which is why
// the total is no multiple of 4.
TEST_F(LightmapSettingsTransferTest, AnEmptyObjectStoresItsDefaultsIn65Bytes)
{
    LightmapSettings* s = MakeSettings();
    dynamic_array<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(*s, bytes, 0));
    std::vector<uint8_t> expected;
    for (int i = 0; i < 5; ++i)
        Put32(expected, 0); // the mapping's five empty arrays
    for (int i = 0; i < 3; ++i)
        Put32(expected, 0); // null light probes: file ID and the two words of the path ID
    Put32(expected, 0);     // no lightmaps
    Put32(expected, 1);     // Directional
    for (int i = 0; i < 4; ++i)
        PutFloat(expected, 1.0f);
    Put32(expected, 0); // environment lighting mode
    // Baked and realtime lightmaps are on, then two bytes pad the GI record from 22 to 24, and the
    // last 1 is the shadow mask switch.
    expected.insert(expected.end(), {1, 1, 0, 0, 1});
    // The size is checked first, so a missing or extra field is reported as a length before the
    // bytes are compared.
    ASSERT_EQ(bytes.size(), 65u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected);
}

TEST_F(LightmapSettingsTransferTest, BothReadsGiveBackWhatWasWritten)
{
    LightmapSettings* source = MakeFilled();
    dynamic_array<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(*source, bytes, 0));
    // The arrays' records at their stored sizes; every part ends on a multiple of 4.
    EXPECT_EQ(bytes.size(), 20u + 3 * 48 + 2 * 52 + 2 * 16 + 24 + 12 + 12 + 4 + 2 * 36 + 4 + 24 + 1);
    // Environment lighting mode 1 without baked lightmaps is stored as 0, the object keeps 1.
    EXPECT_EQ(source->GetGISettings().m_EnvironmentLightingMode, 1u);

    for (const bool checked : {false, true})
    {
        SCOPED_TRACE(checked ? "checked read" : "streamed read");
        // Each pass reads into a fresh object, so a value that the second read fails to set cannot
        // be left over from the first.
        LightmapSettings* copy = MakeSettings();
        if (checked)
            ASSERT_TRUE(CheckedRead(*source, *copy));
        else
            ASSERT_TRUE(ReadObjectFromMemory(*copy, bytes, 0));
        ExpectSameStoredState(*source, *copy);
        // The source still holds 1 here, so the 0 comes from the bytes and shows that the rule is
        // applied when writing.
        EXPECT_EQ(copy->GetGISettings().m_EnvironmentLightingMode, 0u);
        // Compares addresses: the lookup must point into the copy's own array, at the record of
        // the renderer it was asked for.
        EXPECT_EQ(GetEnlightenSceneMapping(*copy)->FindRendererInformation(textures[2]->GetInstanceID()),
                  &GetEnlightenSceneMapping(*copy)->m_Renderers[2]);
    }
    // With baked lightmaps on, mode 1 is stored as it is.
    source->GetSharedData()->m_GISettings.m_EnableBakedLightmaps = true;
    LightmapSettings* copy = MakeSettings();
    ASSERT_TRUE(WriteObjectToMemory(*source, bytes, 0));
    ASSERT_TRUE(ReadObjectFromMemory(*copy, bytes, 0));
    EXPECT_EQ(copy->GetGISettings().m_EnvironmentLightingMode, 1u);
}

TEST_F(LightmapSettingsTransferTest, TheTypeTreeListsTheFieldsInOrderWithTheirAlignment)
{
    // An empty object is enough, because the tree describes an array's element type even when the
    // array has no elements.
    LightmapSettings* s = MakeSettings();
    TypeTree tree;
    BuildObjectTypeTree(*s, tree, 0);
    const TypeTreeIterator root = TypeTreeRoot(tree);
    EXPECT_EQ(root.GetNode().m_Version, kLightmapSettingsVersion);
    struct Field
    {
        const char* name;
        const char* type;
        bool aligned;
    };
    // The GI record's own node is expected without the alignment flag although padding follows its
    // bools, and the last field has none, in line with the unpadded 65th byte.
    const Field top[] = {{"m_EnlightenSceneMapping", "EnlightenSceneMapping", false},
                         {"m_LightProbes", "PPtr<LightProbes>", false},
                         {"m_Lightmaps", "vector", true},
                         {"m_LightmapsMode", "int", true},
                         {"m_GISettings", "GISettings", false},
                         {"m_UseShadowmask", "bool", false}};
    TypeTreeIterator it = root.FirstChild();
    for (const Field& f : top)
    {
        ASSERT_FALSE(it.IsNull()) << f.name;
        EXPECT_STREQ(it.Name(), f.name);
        EXPECT_STREQ(it.Type(), f.type);
        EXPECT_EQ((it.GetNode().m_MetaFlag & kMetaAlignAfter) != 0, f.aligned) << f.name;
        it = it.Next();
    }
    // Together with the null check in the loop this fixes the number of fields, so adding one to
    // the settings fails here until the table is extended.
    EXPECT_TRUE(it.IsNull());
    // The type column means something else in this table: the field's own node is a vector, and
    // the listed type is that of the element below it, reached through Array.data.
    const Field mapping[] = {{"m_Renderers", "EnlightenRendererInformation", true},
                             {"m_Systems", "EnlightenSystemInformation", true},
                             {"m_Probesets", "Hash128", true},
                             {"m_SystemAtlases", "EnlightenSystemAtlasInformation", true},
                             {"m_TerrainChunks", "EnlightenTerrainChunksInformation", true}};
    it = root.FindChild("m_EnlightenSceneMapping").FirstChild();
    for (const Field& f : mapping)
    {
        ASSERT_FALSE(it.IsNull()) << f.name;
        EXPECT_STREQ(it.Name(), f.name);
        EXPECT_STREQ(it.Type(), "vector");
        EXPECT_EQ((it.GetNode().m_MetaFlag & kMetaAlignAfter) != 0, f.aligned) << f.name;
        const TypeTreeIterator element = it.FindChild("Array.data");
        ASSERT_FALSE(element.IsNull()) << f.name;
        EXPECT_STREQ(element.Type(), f.type);
        it = it.Next();
    }
    EXPECT_TRUE(it.IsNull());
    struct Sized
    {
        const char* path;
        int32_t bytes;
        int16_t version;
    };
    // The sizes follow from the fields. A renderer takes 12 for the reference, 16 for the vector,
    // 4 for the system ID and 16 for the hash, together 48. A lightmap takes three references of
    // 12. The GI record takes four floats, the 4-byte mode and two bools, together 22.
    const Sized sizes[] = {{"m_EnlightenSceneMapping.m_Renderers.Array.data", 48, 1},
                           {"m_EnlightenSceneMapping.m_Systems.Array.data", 52, 1},
                           {"m_EnlightenSceneMapping.m_Probesets.Array.data", 16, 1},
                           {"m_EnlightenSceneMapping.m_SystemAtlases.Array.data", 24, 1},
                           {"m_EnlightenSceneMapping.m_TerrainChunks.Array.data", 12, 1},
                           {"m_Lightmaps.Array.data", 36, 2},
                           {"m_GISettings", 22, 2}}; // the padding is not part of the size
    for (const Sized& s : sizes)
    {
        const TypeTreeIterator node = root.FindChild(s.path);
        ASSERT_FALSE(node.IsNull()) << s.path;
        EXPECT_EQ(node.GetNode().m_ByteSize, s.bytes) << s.path;
        EXPECT_EQ(node.GetNode().m_Version, s.version) << s.path;
    }
}

TEST_F(LightmapSettingsTransferTest, RemappingVisitsRenderersThenProbesThenLightmapTextures)
{
    LightmapSettings* s = MakeFilled();
    const int32_t t0 = textures[0]->GetInstanceID(), t1 = textures[1]->GetInstanceID(),
                  t2 = textures[2]->GetInstanceID(), t3 = textures[3]->GetInstanceID();
    RecordingRemapper collector;
    s->GetSharedData()->bakeWorkflow = 2;
    {
        // With false as the second argument the pass just reports the references, so the object
        // keeps its IDs for the second half of the test.
        ReferenceRemapTransfer transfer(0, false, &collector);
        s->VirtualTransfer(transfer);
    }
    // Three renderers, the probes, then three textures per lightmap in the order lightmap,
    // directional, shadow mask. The null directional texture of the second lightmap is reported
    // too, as 0.
    EXPECT_EQ(collector.visited, (std::vector<int32_t>{t0, t1, t2, t3, t0, t1, t2, t3, 0, t0}));
    EXPECT_EQ(collector.flags[0], 0u);              // the renderers carry no extra flags
    EXPECT_EQ(s->GetSharedData()->bakeWorkflow, 1); // the fix runs on a collecting pass too

    // Reading the references back: the renderer and texture IDs swap 0 <-> 1.
    RecordingRemapper swapper;
    // Both directions are in the table, so an ID that was remapped twice would return to its old
    // value and fail the checks below.
    swapper.table = {{t0, t1}, {t1, t0}};
    s->GetSharedData()->bakeWorkflow = 2;
    {
        ReferenceRemapTransfer transfer(0, true, &swapper);
        s->VirtualTransfer(transfer);
    }
    const EnlightenSceneMapping& m = *GetEnlightenSceneMapping(*s);
    EXPECT_EQ(m.m_Renderers[0].renderer, t1);
    EXPECT_EQ(m.m_Renderers[1].renderer, t0);
    // The key of a renderer changes with its ID, so the lookup must be rebuilt after the remap.
    // Searching for t1 used to give record 1 and now gives record 0.
    EXPECT_EQ(m.FindRendererInformation(t1), &m.m_Renderers[0]);
    EXPECT_EQ(s->GetLightmaps()[0].m_Lightmap.GetInstanceID(), t1);
    EXPECT_EQ(s->GetLightmaps()[0].m_DirLightmap.GetInstanceID(), t0);
    EXPECT_EQ(s->GetLightmaps()[1].m_ShadowMask.GetInstanceID(), t1);
    // The workflow fix ran after the references.
    EXPECT_EQ(s->GetSharedData()->bakeWorkflow, 1);
    // MakeFilled switched baked lightmaps off, and the fix switches them on and realtime off. The
    // collecting pass already met the same workflow value, so it is the check of bakeWorkflow
    // above that proves the second run.
    EXPECT_TRUE(s->GetGISettings().m_EnableBakedLightmaps);
    EXPECT_FALSE(s->GetGISettings().m_EnableRealtimeLightmaps);
}

TEST_F(LightmapSettingsTransferTest, EveryTransferEndsWithTheWorkflowFix)
{
    // A write of an object with the older workflow value fixes the object (in a record of its own).
    LightmapSettings* s = MakeSettings();
    SharedLightmapSettingsData* shared = s->GetSharedData();
    // With a second holder the record counts as shared, so the fix must move the settings to a
    // copy instead of changing what the job reads.
    shared->refCount.fetch_add(1); // a render job holds the record
    shared->bakeWorkflow = 2;
    dynamic_array<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(*s, bytes, 0));
    EXPECT_NE(s->GetSharedData(), shared);
    EXPECT_EQ(shared->bakeWorkflow, 2); // the holder's record is left alone
    EXPECT_EQ(s->GetSharedData()->bakeWorkflow, 1);
    EXPECT_FALSE(s->GetGISettings().m_EnableRealtimeLightmaps);
    // Gives back the reference taken above by hand. The checks on the old record have to come
    // before this call, which may free it.
    ReleaseSharedLightmapData(shared);

    // The reads and the tree generation likewise.
    for (int kind = 0; kind < 3; ++kind)
    {
        SCOPED_TRACE(kind);
        LightmapSettings* target = MakeSettings();
        // The type tree has no field for the workflow, so a read cannot bring the new value in
        // from the bytes. A 1 afterwards comes from the fix.
        target->GetSharedData()->bakeWorkflow = 2;
        if (kind == 0)
            ASSERT_TRUE(ReadObjectFromMemory(*target, bytes, 0));
        else if (kind == 1)
            ASSERT_TRUE(CheckedRead(*MakeSettings(), *target));
        else
        {
            // Building a tree runs the object's Transfer without any data, and the fix changes the
            // object all the same.
            TypeTree tree;
            BuildObjectTypeTree(*target, tree, 0);
        }
        EXPECT_EQ(target->GetSharedData()->bakeWorkflow, 1);
        EXPECT_TRUE(target->GetGISettings().m_EnableBakedLightmaps);
        EXPECT_FALSE(target->GetGISettings().m_EnableRealtimeLightmaps);
    }
}

TEST_F(LightmapSettingsTransferTest, OlderVersionsAreUpgradedByTheCheckedRead)
{
    struct Case
    {
        const char* what;
        int16_t version;
        int32_t lightmapsMode, shadowMaskMode, useShadowMaskCapital, useShadowmask;
        int32_t expectedMode;
        bool expectedShadowmask;
    };
    // In the four columns after the version, -1 for a shadow mask field means it is not stored. In
    // the case with the old switch after the mode, mode 0 first gives false and the stored 1 then
    // turns it to true, so the switch wins over the mode. In the first case nothing is stored and
    // the default, true, remains.
    const Case cases[] = {
        {"current, shadow mask switch not stored", 11, 0, -1, -1, -1, 0, true},
        {"current, switch off", 11, 0, -1, -1, 0, 0, false},
        {"version 10 takes the old switch", 10, 0, -1, 0, -1, 0, false},
        {"version 9, shadow mask mode 2", 9, 0, 2, -1, -1, 0, true},
        {"version 9, shadow mask mode 0", 9, 0, 0, -1, -1, 0, false},
        {"version 9, neither field", 9, 0, -1, -1, -1, 0, false},
        {"version 9, the old switch after the mode", 9, 0, 0, 1, -1, 0, true},
        {"version 8, mode 2 becomes Directional", 8, 2, -1, -1, -1, 1, false},
        {"version 8, mode 0 stays", 8, 0, -1, -1, -1, 0, false},
        {"version 3 reads Directional whatever it stored", 3, 0, -1, -1, -1, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto* legacy =
            static_cast<LegacyLightmapSettings*>(Make(LegacyLightmapSettings::GetClassRuntimeType()));
        legacy->version = c.version;
        legacy->lightmapsMode = c.lightmapsMode;
        legacy->shadowMaskMode = c.shadowMaskMode;
        legacy->useShadowMaskCapital = c.useShadowMaskCapital;
        legacy->useShadowmask = c.useShadowmask;
        // Version 2 without the dynamic environment switch keeps the GI upgrades out of the way,
        // so the results depend on the settings version alone.
        legacy->gi.version = 2;
        legacy->gi.storeDynamicEnv = false;
        LightmapSettings* s = MakeSettings();
        ASSERT_TRUE(CheckedRead(*legacy, *s));
        EXPECT_EQ(s->GetLightmapsMode(), c.expectedMode);
        EXPECT_EQ(s->GetUseShadowmask(), c.expectedShadowmask);
        EXPECT_TRUE(s->GetGISettings().m_EnableRealtimeLightmaps); // stored true, kept above version 1
        // The default is 1.0, so 2.0 shows that the GI record was found and read in the older
        // layout.
        EXPECT_EQ(s->GetGISettings().m_BounceScale, 2.0f);
    }
}

TEST_F(LightmapSettingsTransferTest, OlderRecordsAreUpgradedByTheCheckedRead)
{
    struct Case
    {
        const char* what;
        int16_t settingsVersion, giVersion;
        bool storeDynamicEnv, dynamicEnv;
        uint32_t expectedEnvironmentMode;
        bool expectedRealtime;
    };
    // The expected 7 is the value preset in the destination and means that no upgrade touched the
    // mode. For GI version 1 a stored false gives mode 1, while a stored true or a missing field
    // gives 0. In the last case the settings version overrides the stored switches, which say
    // realtime and not baked.
    const Case cases[] = {
        {"GI version 1, dynamic environment off", 11, 1, true, false, 1, true},
        {"GI version 1, dynamic environment on", 11, 1, true, true, 0, true},
        {"GI version 1 without the switch", 11, 1, false, false, 0, true},
        {"GI version 2 does not look for it", 11, 2, true, false, 7, true},
        {"settings version 1: baked lightmaps only", 1, 2, false, false, 7, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto* legacy =
            static_cast<LegacyLightmapSettings*>(Make(LegacyLightmapSettings::GetClassRuntimeType()));
        legacy->version = c.settingsVersion;
        legacy->gi.version = c.giVersion;
        legacy->gi.storeDynamicEnv = c.storeDynamicEnv;
        legacy->gi.dynamicEnv = c.dynamicEnv;
        legacy->gi.baked = false;
        legacy->lightmaps.push_back({Texture(2), Texture(3)});
        LightmapSettings* s = MakeSettings();
        // The legacy layout has no field for the mode, so this value survives the read unless an
        // upgrade writes over it.
        s->GetSharedData()->m_GISettings.m_EnvironmentLightingMode = 7;
        ASSERT_TRUE(CheckedRead(*legacy, *s));
        // In the first case mode 1 stays although baked lightmaps are off: the rule that turns it
        // into 0 changes what is written, not what a read leaves in the object.
        EXPECT_EQ(s->GetGISettings().m_EnvironmentLightingMode, c.expectedEnvironmentMode);
        EXPECT_EQ(s->GetGISettings().m_EnableRealtimeLightmaps, c.expectedRealtime);
        // The stored switches are baked off and realtime on. They come through unchanged except
        // for settings version 1, where both are reversed, so one is the opposite of the other in
        // each case.
        EXPECT_EQ(s->GetGISettings().m_EnableBakedLightmaps, !c.expectedRealtime);
        // A version-1 lightmap's indirect texture lands in the directional slot.
        ASSERT_EQ(s->GetLightmaps().size(), 1u);
        EXPECT_EQ(s->GetLightmaps()[0].m_Lightmap, Texture(2));
        EXPECT_EQ(s->GetLightmaps()[0].m_DirLightmap, Texture(3));
        EXPECT_EQ(s->GetLightmaps()[0].m_ShadowMask.GetInstanceID(), 0);
    }
}

TEST_F(LightmapSettingsTransferTest, DamagedDataFailsCleanly)
{
    LightmapSettings* source = MakeFilled();
    dynamic_array<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(*source, bytes, 0));
    // The tree comes from the intact object, so the checked read expects the full layout and runs
    // out of bytes rather than out of fields.
    TypeTree tree;
    BuildObjectTypeTree(*source, tree, 0);
    LogCapture log;
    // Truncated anywhere: both reads report the failure, and what was read stays safe to ask.
    for (size_t length : {size_t(0), size_t(3), size_t(30), size_t(170), size_t(300), bytes.size() - 1})
    {
        // The full length is 453. The cuts fall before the first byte, inside the renderer count,
        // in the first renderer, in the first system, in the atlas record and right before the
        // shadow mask switch.
        SCOPED_TRACE(length);
        dynamic_array<uint8_t> cut;
        cut.insert(cut.end(), bytes.begin(), bytes.begin() + length);
        LightmapSettings* streamed = MakeSettings();
        EXPECT_FALSE(ReadObjectFromMemory(*streamed, cut, 0));
        LightmapSettings* checked = MakeSettings();
        EXPECT_FALSE(CheckedReadBytes(tree, cut, *checked));
        for (LightmapSettings* s : {streamed, checked})
        {
            const EnlightenSceneMapping& m = *GetEnlightenSceneMapping(*s);
            // Asks one ID below and one above the systems that were read. A cut can leave systems
            // whose renderer range reaches past the renderers, so an answer must be null or lie
            // inside the array.
            for (int32_t system = -1; system <= int32_t(m.m_Systems.size()); ++system)
                if (const EnlightenRendererInformation* r = m.FirstRendererOfSystem(system))
                {
                    EXPECT_LT(size_t(r - m.m_Renderers.begin()), m.m_Renderers.size());
                }
            EXPECT_EQ(m.FindRendererInformation(12345), nullptr);
        }
    }
    // A renderer count far past the bytes left is refused before anything is allocated for it.
    dynamic_array<uint8_t> huge = bytes;
    const uint32_t count = 0x7FFFFFFF;
    // The renderers are the first array stored, so their count is the first four bytes. At 48
    // bytes each this count would ask for about 103 GB, which also overflows a 32-bit size.
    std::memcpy(huge.data(), &count, 4);
    LightmapSettings* s = MakeSettings();
    // Drops the messages of the truncated reads, so the entry checked below must come from this
    // one.
    log.Clear();
    EXPECT_FALSE(ReadObjectFromMemory(*s, huge, 0));
    EXPECT_FALSE(log.entries().empty());
    EXPECT_TRUE(GetEnlightenSceneMapping(*s)->m_Renderers.empty());

    // An unknown lightmaps mode reads as Directional, with an error.
    const size_t modeOffset = bytes.size() - 1 - 24 - 4;
    dynamic_array<uint8_t> badMode = bytes;
    const int32_t mode = 7;
    // The offset is counted back from the end: 1 byte for the switch, 24 for the GI record and 4
    // for the mode itself, which gives 453 - 29 = 424.
    std::memcpy(badMode.data() + modeOffset, &mode, 4);
    log.Clear();
    LightmapSettings* t = MakeSettings();
    // Unlike the damage above, a bad mode does not fail the read; the value is replaced and the
    // error is logged.
    EXPECT_TRUE(ReadObjectFromMemory(*t, badMode, 0));
    // The source stored mode 0, so 1 is the replacement and not a value left from the original
    // bytes.
    EXPECT_EQ(t->GetLightmapsMode(), 1);
    EXPECT_EQ(log.Count("Unknown lightmaps mode 7"), 1u);
}
