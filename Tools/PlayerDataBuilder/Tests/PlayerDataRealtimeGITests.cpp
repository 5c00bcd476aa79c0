// The description's "lightmapSettings.realtimeGI" block and what the builder makes of it: what the
// description refuses, the probe sets' tetrahedra refused when they make no sound cells, and a
// built scene read back through the engine's loader with its light probes (positions, cells and
// hull rays as the builder's tetrahedralisation gives them, one probe-set record per set) named by
// its lighting settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "GIKit/Records.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Component/LightProbes.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/Manager/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"
#include "Runtime/Graphics/EnlightenSceneMapping.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Serialize/LoadingAndIntegration.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"
#include "Tools/PlayerDataBuilder/PlayerDataLightProbeCells.h"
#include "Tools/PlayerDataBuilder/PlayerDataWriter.h"
#include "Tools/PlayerDataBuilder/Tests/PlayerDataReadBack.h"

namespace
{
// The block is pasted in verbatim as the value of "realtimeGI", so a test can pass any JSON value
// there, an array included. The closing braces end, in turn, "lightmapSettings", the scene and the
// whole description.
std::string WithRealtimeGI(const std::string& block)
{
    return R"({"scene": {"path": "Assets/S.durez", "objects": [{"name": "Root"}],
        "lightmapSettings": {"realtimeGI": )" +
           block + "}}}";
}

// The unit cube's corners as two sets of four (bottom, then top), cut into six cells around the
// diagonal from probe 0 to probe 7 (indices among the scene's eight probes).
const char* const kCubeSets = R"({"probeSets": [
    {"positions": [[0,0,0],[1,0,0],[0,1,0],[1,1,0]]},
    {"positions": [[0,0,1],[1,0,1],[0,1,1],[1,1,1]],
     "tetrahedra": [[0,1,3,7],[0,1,5,7],[0,2,3,7],[0,2,6,7],[0,4,5,7],[0,4,6,7]]}]})";

// The indices of a tetrahedron count probes across the whole scene, set after set, not within the
// set that lists it. The second set holds four probes, yet its tetrahedra name 0 to 7: its own
// probes are 4 to 7, and 0 to 3 belong to the first set.
TEST(PlayerDataRealtimeGI, TheDescriptionReadsProbeSetsAndRefusesBadOnes)
{
    PlayerDataDescription description;
    std::string error;
    ASSERT_TRUE(ParsePlayerDataDescription(WithRealtimeGI(kCubeSets), description, error)) << error;
    const DescribedHierarchy& scene = description.scene;
    ASSERT_EQ(scene.probeSets.size(), 2u);
    EXPECT_EQ(scene.realtimeGIWhere, "scene.lightmapSettings.realtimeGI");
    EXPECT_EQ(scene.probeSets[0].positions.size(), 4u);
    EXPECT_TRUE(scene.probeSets[0].tetrahedra.empty());
    ASSERT_EQ(scene.probeSets[1].tetrahedra.size(), 6u);
    // The last position of the second set, so probe 7 of the scene, the far end of the diagonal
    // that the six cells share.
    EXPECT_EQ(scene.probeSets[1].positions[3], (std::array<float, 3>{1, 1, 1}));
    EXPECT_EQ(scene.probeSets[1].tetrahedra[3], (std::array<int32_t, 4>{0, 2, 6, 7}));

    // The place that the messages below start with; it equals the realtimeGIWhere checked above,
    // so errors found after parsing can name the same place.
    const std::string at = "scene.lightmapSettings.realtimeGI";
    // Each case pairs a bad block with the start of its message. The last one shows when indices
    // are checked: the first set has two probes and names 0, 1, 2 and 3, and the complaint is
    // about 3 alone, since probe 2 comes from the second set. The upper bound can therefore be
    // tested only once the probes of the later sets are counted, while a negative or fractional
    // index is wrong whatever the count.
    const struct
    {
        std::string block;
        std::string error;
    } cases[] = {
        {"[]", at + ": must be an object, not an array"},
        {R"({"terrainChunks": []})", at + ".terrainChunks: unknown key (known here: \"atlases\", "
                                          "\"probeSets\", \"settings\", \"systems\")"},
        {R"({"probeSets": {}})", at + ".probeSets: must be an array, not an object"},
        {R"({"probeSets": [3]})", at + ".probeSets[0]: must be an object, not a number"},
        {R"({"probeSets": [{"tetrahedra": []}]})", at + ".probeSets[0]: has no \"positions\""},
        {R"({"probeSets": [{"positions": []}]})",
         at + ".probeSets[0].positions: must hold at least one probe"},
        {R"({"probeSets": [{"positions": [[0,0]]}]})",
         at + ".probeSets[0].positions[0]: must be an array of 3 numbers"},
        {R"({"probeSets": [{"positions": [[0,0,"x"]]}]})",
         at + ".probeSets[0].positions[0][2]: must be a number, not a string"},
        {R"({"probeSets": [{"positions": [[0,0,1e39]]}]})",
         at + ".probeSets[0].positions[0][2]: is outside the range of a float"},
        {R"({"probeSets": [{"positions": [[0,0,0]], "weights": []}]})",
         at + ".probeSets[0].weights: unknown key"},
        {R"({"probeSets": [{"positions": [[0,0,0]], "tetrahedra": [[0,0,0]]}]})",
         at + ".probeSets[0].tetrahedra[0]: must be an array of 4 probe indices"},
        {R"({"probeSets": [{"positions": [[0,0,0]], "tetrahedra": [[0,0,-1,0]]}]})",
         at + ".probeSets[0].tetrahedra[0][2]: must be a probe index (an integer from 0)"},
        {R"({"probeSets": [{"positions": [[0,0,0]], "tetrahedra": [[0,0,0.5,0]]}]})",
         at + ".probeSets[0].tetrahedra[0][2]: must be a probe index (an integer from 0)"},
        {R"({"probeSets": [{"positions": [[0,0,0],[1,0,0]], "tetrahedra": [[0,1,2,3]]}, {"positions": [[0,1,0]]}]})",
         at + ".probeSets[0].tetrahedra[0][3]: names probe 3 of the scene's 3 probes"},
    };
    for (const auto& c : cases)
    {
        // A new description for each case, so that whatever a refused parse leaves behind cannot
        // reach the next one.
        PlayerDataDescription bad;
        std::string message;
        EXPECT_FALSE(ParsePlayerDataDescription(WithRealtimeGI(c.block), bad, message)) << c.block;
        // rfind with position 0 can match only at the very start, which makes this a prefix test:
        // a case may leave out the tail of a message, such as the list of known keys.
        EXPECT_EQ(message.rfind(c.error, 0), 0u) << c.block << "\n" << message;
    }
}

// Two sets share the limit. Each holds half of it plus one, so the first passes alone and the sum
// is exceeded in the second: with a limit of 10 that would be 6 probes and then 12. The error must
// therefore name probeSets[1], which shows that the count runs over the scene and not over one
// set.
TEST(PlayerDataRealtimeGI, TooManyProbesAreRefusedWhereTheyPassTheLimit)
{
    std::string positions;
    for (size_t i = 0; i < kDescriptionMaxProbes / 2 + 1; ++i)
        positions += std::string(i == 0 ? "" : ",") + "[0,0,0]";
    // The same list of positions serves both sets; probes at one place are no obstacle here, since
    // the count is refused while the description is read, before anything looks at geometry.
    const std::string block =
        R"({"probeSets": [{"positions": [)" + positions + R"(]}, {"positions": [)" + positions + "]}]}";
    PlayerDataDescription description;
    std::string error;
    EXPECT_FALSE(ParsePlayerDataDescription(WithRealtimeGI(block), description, error));
    EXPECT_EQ(error.rfind("scene.lightmapSettings.realtimeGI.probeSets[1].positions: makes more than " +
                              std::to_string(kDescriptionMaxProbes) + " probes in the scene",
                          0),
              0u)
        << error;
}

// These blocks are well formed and their indices are in range, so parsing accepts them; only the
// build looks at the geometry. The first has four corners of the plane z = 0, which enclose no
// volume. The second lists one sound tetrahedron twice, so that the two cover the same space.
TEST(PlayerDataRealtimeGI, UnsoundTetrahedraFailTheBuildWithTheirProblem)
{
    const struct
    {
        const char* block;
        const char* error;
    } cases[] = {
        {R"({"probeSets": [{"positions": [[0,0,0],[1,0,0],[0,1,0],[1,1,0]], "tetrahedra": [[0,1,2,3]]}]})",
         "scene.lightmapSettings.realtimeGI.probeSets: tetrahedron 0 (probes 0, 1, 2 and 3) is flat"},
        {R"({"probeSets": [{"positions": [[0,0,0],[1,0,0],[0,1,0],[0,0,1]], "tetrahedra": [[0,1,2,3],[0,1,2,3]]}]})",
         "scene.lightmapSettings.realtimeGI.probeSets: the tetrahedra overlap or leave gaps"},
    };
    for (const auto& c : cases)
    {
        PlayerDataDescription description;
        std::string error;
        // An assertion, not an expectation: if parsing refused the block, the error compared below
        // would not come from the build.
        ASSERT_TRUE(ParsePlayerDataDescription(WithRealtimeGI(c.block), description, error)) << error;
        // Declared before the build result, so it is destroyed after it; each case gets an engine
        // of its own, and the last one's objects are gone before the next begins.
        PlayerDataEngine engine(nullptr, PlayerDataScripting::kNone);
        ASSERT_TRUE(engine.IsReady());
        PlayerDataBuild build;
        EXPECT_FALSE(BuildPlayerData(description, PlayerDataArchiveMode::kNone, build, error)) << c.block;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

// Loads built scenes into one engine. A test that builds more than once must call
// DeleteLiveObjects() between the builds, because BuildAndLoad accepts exactly one
// LightmapSettings among the live objects. That call also ends the life of the returned
// LightProbes and of what m_Settings points to, so values needed later have to be copied first.
class PlayerDataRealtimeGITest : public ::testing::Test
{
protected:
    void SetUp() override { ExemptMemoryLabelFromThisTest(kMemNewDelete); }

    // Builds the description and loads its scene: the records of its light probes (null without).
    LightProbes* BuildAndLoad(const std::string& text)
    {
        PlayerDataDescription description;
        std::string error;
        // Expectations, because googletest's ASSERT macros return without a value and cannot be
        // used in a function that returns one. A failure is recorded, the function goes on, and
        // the caller sees the trouble in the returned pointer.
        EXPECT_TRUE(ParsePlayerDataDescription(text, description, error)) << error;
        // Builds into the member, so that a test can still look through the files after the scene
        // is loaded.
        PlayerDataBuild& build = m_Build;
        EXPECT_TRUE(BuildPlayerData(description, PlayerDataArchiveMode::kNone, build, error)) << error;
        // The counter is raised here and read again for the scene's name below, so the first build
        // uses folder "Data0" and name "gi-level1", the second "Data1" and "gi-level2".
        const std::string data = "Data" + std::to_string(m_Builds++);
        m_DataFolder = folder.Path() + "/" + data;
        // mkdir fails on a folder that exists, so this also checks that no earlier build of the
        // test wrote to the same place.
        EXPECT_EQ(mkdir(m_DataFolder.c_str(), 0700), 0);
        std::string level;
        for (const PlayerDataFile& file : build.files)
        {
            // Sub-folders as the builder makes them.
            for (size_t slash = file.name.find('/'); slash != std::string::npos;
                 slash = file.name.find('/', slash + 1))
                mkdir((m_DataFolder + "/" + file.name.substr(0, slash)).c_str(), 0700);
            // The bytes go through the iterator-range constructor, which keeps zero bytes; a C
            // string would end at the first one. Write returns the path of the file, which the
            // remap below needs for the level.
            const std::string written =
                folder.Write(data + "/" + file.name, std::string(file.bytes.begin(), file.bytes.end()));
            if (file.name == "level0")
                level = written;
        }
        EXPECT_FALSE(level.empty());
        // Each build's scene under a name of its own: the loader keeps the files it has read.
        PersistentManager& manager = GetPersistentManager();
        // Recorded before it is used, so that TearDown can undo the remap even when the load
        // fails.
        m_Names.push_back("gi-level" + std::to_string(m_Builds));
        manager.SetPathRemap(m_Names.back().c_str(), level.c_str());
        EXPECT_EQ(LoadFileCompletely(manager, m_Names.back().c_str()), 0);
        dynamic_array<Object*> settings(kMemTempAlloc);
        FindAllObjectsOfType(LightmapSettings::GetClassRuntimeType(), settings,
                             ObjectSortMode::kByInstanceID);
        // Settings left over from an earlier build would make two here, and it would be unclear
        // which belong to this scene. None at all means that the scene did not load as expected.
        if (settings.size() != 1)
        {
            ADD_FAILURE() << settings.size() << " lighting settings";
            return nullptr;
        }
        m_Settings = static_cast<LightmapSettings*>(settings[0]);
        Object* probes = GetLightProbesObject(*m_Settings);
        // The type is checked before the cast; an object of another type gives null, just like a
        // scene without light probes.
        return probes != nullptr && probes->Is<LightProbes>() ? static_cast<LightProbes*>(probes) : nullptr;
    }
    void TearDown() override
    {
        // Two of the tests end with their scene still loaded, and one of them with a
        // GraphicsSettings object besides. They go here, while the engine still stands: googletest
        // destroys the fixture's members only after TearDown.
        DeleteLiveObjects();
        for (const std::string& name : m_Names)
            GetPersistentManager().SetPathRemap(name.c_str(), "");
    }

    // Members are destroyed in reverse order, so the engine goes before the folder that holds the
    // files it has loaded.
    TemporaryDirectory folder{"builder-realtime-gi"};
    PlayerDataEngine engine{nullptr, PlayerDataScripting::kNone};
    // The files of the latest build, with their names relative to the data folder and whether each
    // is a serialized file.
    PlayerDataBuild m_Build;
    // Where the latest build was written; the GI files are looked up below it.
    std::string m_DataFolder;
    // Points to a live engine object that the fixture does not own: valid from a successful
    // BuildAndLoad to the next DeleteLiveObjects().
    LightmapSettings* m_Settings = nullptr;

private:
    int m_Builds = 0;
    std::vector<std::string> m_Names;
};

// The expected cells come from the same BuildLightProbeCells that the builder uses, so this test
// is about what is stored and read back, not about the tetrahedralisation itself. Three further
// builds are compared by the keys of their sets.
TEST_F(PlayerDataRealtimeGITest, TheSceneCarriesLightProbesWithTheCellsAndProbeSetsOfItsSets)
{
    ASSERT_TRUE(engine.IsReady());
    LightProbes* probes = BuildAndLoad(WithRealtimeGI(kCubeSets));
    ASSERT_NE(probes, nullptr);
    EXPECT_STREQ(probes->GetName(), "LightProbes");

    // What the builder's tetrahedralisation makes of the same probes and tetrahedra.
    std::vector<Vector3f> positions;
    // The bits of the index are the coordinates: probe 5 is binary 101, so x = 1, y = 0, z = 1,
    // which is the second position of the second set. This repeats the order of kCubeSets and has
    // to change with it.
    for (int i = 0; i < 8; ++i)
        positions.push_back(Vector3f(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)));
    LightProbeCells expected;
    std::string error;
    ASSERT_TRUE(BuildLightProbeCells(
        positions, {{0, 1, 3, 7}, {0, 1, 5, 7}, {0, 2, 3, 7}, {0, 2, 6, 7}, {0, 4, 5, 7}, {0, 4, 6, 7}},
        expected, error));

    ASSERT_EQ(probes->GetProbeCount(), 8u);
    EXPECT_EQ(probes->GetOcclusionCount(), 0u);
    const LightProbeTetrahedralization view = probes->GetData().GetTetrahedralization();
    // Asserted, because the loops below index the loaded arrays by the expected sizes.
    ASSERT_EQ(view.tetrahedronCount, expected.cells.size());
    ASSERT_NE(view.hullRays, nullptr);
    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(view.positions[i], positions[i]) << i;
        EXPECT_EQ(view.hullRays[i], expected.hullRays[i]) << i;
    }
    // Compared byte for byte, so that each field of a cell counts, neighbours and matrices
    // included, without being named here.
    for (size_t c = 0; c < expected.cells.size(); ++c)
        EXPECT_EQ(std::memcmp(&view.tetrahedra[c], &expected.cells[c], sizeof(LightProbeTetrahedron)), 0)
            << "cell " << c;
    // The description carries no baked lighting, so the stored coefficients must be zero.
    for (const SphericalHarmonicsL2& sh : probes->GetData().GetBakedCoefficients())
        for (const auto& channel : sh.sh)
            for (const float coefficient : channel)
                EXPECT_EQ(coefficient, 0.0f);
    // A point in the cube is found in an inner cell by the stored cells.
    int32_t cell = -1;
    // The point has y > z > x, so it lies in the cell that goes from probe 0 along y to 2, along z
    // to 6 and along x to 7, which is [0,2,6,7]. Its weights there are 1 - 0.6 = 0.4, 0.6 - 0.4 =
    // 0.2, 0.4 - 0.3 = 0.1 and 0.3, with the sum 1.
    const Vector4f w = FindTetrahedronAndWeights(view, Vector3f(0.3f, 0.6f, 0.4f), cell);
    EXPECT_LT(cell, 6);
    EXPECT_NEAR(w.x + w.y + w.z + w.w, 1.0f, 1e-5f);

    const dynamic_array<LightProbeSetRecord>& sets = probes->GetProbeSets();
    ASSERT_EQ(sets.size(), 2u);
    // The sets lie one after the other in the scene's list of probes: the second starts where the
    // first one's four end.
    EXPECT_EQ(sets[0].firstProbe, 0);
    EXPECT_EQ(sets[0].probeCount, 4);
    EXPECT_EQ(sets[1].firstProbe, 4);
    EXPECT_EQ(sets[1].probeCount, 4);
    EXPECT_TRUE(sets[0].hash.IsValid());
    EXPECT_FALSE(sets[0].hash == sets[1].hash);
    // Copied by value, since the records go with the LightProbes object on the next line.
    const Hash128 first = sets[0].hash, second = sets[1].hash;
    DeleteLiveObjects();

    // The keys follow the sets' content: the same data gives the same keys, a moved probe another.
    LightProbes* again = BuildAndLoad(WithRealtimeGI(kCubeSets));
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->GetProbeSets().size(), 2u);
    EXPECT_TRUE(again->GetProbeSets()[0].hash == first);
    EXPECT_TRUE(again->GetProbeSets()[1].hash == second);
    DeleteLiveObjects();
    std::string moved = kCubeSets;
    // The first "[0,0,0]" in the text is probe 0, and 7 is the length of that text. The cells
    // divide the bottom along the edge from probe 0 to probe 3, so lowering probe 0 makes that
    // edge a ridge pointing outwards.
    moved.replace(moved.find("[0,0,0]"), 7, "[0,0,-0.01]"); // the bottom folds outwards: still convex
    LightProbes* other = BuildAndLoad(WithRealtimeGI(moved));
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(other->GetProbeSets().size(), 2u);
    EXPECT_FALSE(other->GetProbeSets()[0].hash == first);
    // The second set keeps its key although its tetrahedra name the moved probe 0: the key follows
    // the set's own probes.
    EXPECT_TRUE(other->GetProbeSets()[1].hash == second);
}

// A missing list and an empty one must come to the same. A null from BuildAndLoad could also mean
// a failed load, but the helper records those failures itself, so a passing test means that the
// scene loaded and names no light probes.
TEST_F(PlayerDataRealtimeGITest, ASceneWithoutProbeSetsHasNoLightProbes)
{
    ASSERT_TRUE(engine.IsReady());
    for (const char* block : {R"({})", R"({"probeSets": []})"})
    {
        EXPECT_EQ(BuildAndLoad(WithRealtimeGI(block)), nullptr) << block;
        DeleteLiveObjects();
    }
}
// Follows the sets' keys from the scene to the files and then to light: the keys in the
// LightProbes records must match the mapping's, name the files of the build, and let the runtime
// manager load both sets and light their probes.
TEST_F(PlayerDataRealtimeGITest, TheProbeSetsGIFilesLieWhereThePlayersLoadFindsThemAndLightTheProbes)
{
    ASSERT_TRUE(engine.IsReady());
    LightProbes* probes = BuildAndLoad(WithRealtimeGI(kCubeSets));
    ASSERT_NE(probes, nullptr);
    ASSERT_NE(m_Settings, nullptr);
    const dynamic_array<LightProbeSetRecord>& sets = probes->GetProbeSets();
    ASSERT_EQ(sets.size(), 2u);

    // The mapping lists the sets; each has its two files in the scene's GI folder, as the player's
    // load names it, written loose beside the scene.
    const EnlightenSceneMapping* mapping = GetEnlightenSceneMapping(*m_Settings);
    ASSERT_NE(mapping, nullptr);
    ASSERT_EQ(mapping->m_Probesets.size(), 2u);
    // The folder is named after the file "level0", not after the remapped name that the scene was
    // loaded under.
    const core::string giFolder = EnlightenRuntimeManager::GetGIFolderForScene(core::string("level0"));
    const std::string absolute = m_DataFolder + "/" + giFolder.c_str();
    for (size_t i = 0; i < 2; ++i)
    {
        // The mapping keeps the order of the probe-set records, so index i means the same set in
        // both.
        EXPECT_TRUE(mapping->m_Probesets[i] == sets[i].hash) << i;
        for (const char* suffix : {"rpc.neo", "pos"})
        {
            const std::string name =
                std::string(giFolder.c_str()) + "/" + GetGIFileRelativePath(sets[i].hash, suffix).c_str();
            const auto file = std::find_if(m_Build.files.begin(), m_Build.files.end(),
                                           [&](const PlayerDataFile& f) { return f.name == name; });
            ASSERT_NE(file, m_Build.files.end()) << name;
            // These are plain files in the GI formats, not serialized files of engine objects.
            EXPECT_FALSE(file->serialized) << name;
        }
        // Read back by the engine's loaders: the set's probes and positions.
        GIKit::RadProbeSetCore* core = nullptr;
        // A loader that succeeds hands over an allocated object, which must go back through the
        // matching Free function below, once for each set.
        ASSERT_TRUE(LoadRadProbeSetCoreFile(core, core::string(absolute.c_str()), sets[i].hash,
                                            kGIDataPlatformCurrent));
        ASSERT_NE(core, nullptr);
        EXPECT_EQ(core->m_Header.m_ProbeCount, 4u);
        GIKit::FreeRadProbeSetCore(core);
        ProbeSetPositions* positions = nullptr;
        ASSERT_TRUE(LoadProbeSetPositionsFile(positions, core::string(absolute.c_str()), sets[i].hash,
                                              kGIDataPlatformCurrent));
        ASSERT_NE(positions, nullptr);
        ASSERT_EQ(positions->positions.size(), 4u);
        // The last probe of the set in scene order: 3 for the first set and 7 for the second. The
        // floats are compared exactly, since both places must hold the same values and not
        // recomputed ones.
        const Vector3f last = probes->GetData().GetTetrahedralization().positions[i * 4 + 3];
        EXPECT_EQ(positions->positions[3].x, last.x);
        EXPECT_EQ(positions->positions[3].y, last.y);
        EXPECT_EQ(positions->positions[3].z, last.z);
        FreeProbeSetPositions(positions);
    }

    // The GI load over the scene's settings and folder places both sets at their probes; a sky of
    // uniform radiance r then lights every probe with band 0 = r sqrt(4 pi) (nothing hides the sky),
    // at one worker and at eight.
    LightmapSettings* previous = GetLightmapSettings();
    // The GI load takes its scene from the settings in the manager context, so the loaded scene's
    // settings stand there for both runs and the earlier ones return at the end.
    SetManagerInContext(kManagerLightmapSettings, m_Settings);
    // All of eight processors for the GI workers.
    GraphicsSettings* previousGraphics = GetGraphicsSettingsPtr();
    auto* graphics = static_cast<GraphicsSettings*>(ProduceObjectFromType(
        nullptr, GraphicsSettings::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(graphics, nullptr);
    // The three tiers get the same share, so the number of workers does not depend on which tier
    // is in use.
    graphics->m_TierSettings_Tier1.realtimeGICPUUsage = 100;
    graphics->m_TierSettings_Tier2.realtimeGICPUUsage = 100;
    graphics->m_TierSettings_Tier3.realtimeGICPUUsage = 100;
    SetManagerInContext(kManagerGraphicsSettings, graphics);
    std::vector<float> outputs[2];
    const int32_t processors[2] = {1, 8};
    for (int run = 0; run < 2; ++run)
    {
        // A new manager for each run, gone at the end of the iteration, so the second starts with
        // nothing from the first. With the full share of processors, 1 gives one worker and 8
        // gives eight.
        EnlightenRuntimeManager manager(processors[run]);
        static_cast<IEnlighten&>(manager).LoadGIData(1, false, absolute.c_str());
        EXPECT_EQ(manager.GetWorkerThreadCount(), processors[run]);
        EXPECT_TRUE(manager.IsProbeSetInKit(sets[0].hash));
        EXPECT_TRUE(manager.IsProbeSetInKit(sets[1].hash));
        // Eight probes with 27 floats each: nine coefficients of second-order spherical harmonics
        // for each of three colour channels.
        ASSERT_EQ(manager.GetProbeOutput().size(), 8u * 27u);
        const float radiance = 0.25f;
        const int32_t res = manager.GetEnvironmentResolution();
        const std::vector<float> texels(size_t(res) * size_t(res) * 24u, radiance);
        ASSERT_TRUE(static_cast<IEnlighten&>(manager).SetEnvironmentTexels(texels.data(), texels.size()));
        manager.Update();
        manager.Update();
        const dynamic_array<SphericalHarmonicsL2>& realtime = probes->GetData().GetRealtimeCoefficients();
        ASSERT_EQ(realtime.size(), 8u);
        // Band 0 has the constant basis value 1 / sqrt(4 pi). Integrating r times it over the
        // sphere's 4 pi gives r sqrt(4 pi), here 0.25 x 3.545 = 0.886, and the check below allows
        // 2 percent, about 0.018, either way.
        const float expected = radiance * std::sqrt(4.0f * 3.14159265f);
        for (size_t probe = 0; probe < 8; ++probe)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(realtime[probe].sh[c][0], expected, 0.02f * expected) << "probe " << probe;
        // Copied out, because the manager's output does not outlive this iteration.
        outputs[run].assign(manager.GetProbeOutput().begin(), manager.GetProbeOutput().end());
    }
    // One worker or eight: the same bytes.
    ASSERT_EQ(outputs[0].size(), outputs[1].size());
    // Exact bytes and not a tolerance: how the work is divided among the threads must not change
    // the result.
    EXPECT_EQ(std::memcmp(outputs[0].data(), outputs[1].data(), outputs[0].size() * sizeof(float)), 0);
    // Both managers are put back before TearDown deletes the objects, so the context is not left
    // pointing to deleted settings.
    SetManagerInContext(kManagerGraphicsSettings, previousGraphics); // the object goes at tear-down
    SetManagerInContext(kManagerLightmapSettings, previous);
}
} // namespace
