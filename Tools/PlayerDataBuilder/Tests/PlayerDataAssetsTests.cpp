// The data builder's scriptable-object assets, run as a process on the checked-in game-assets sample:
// the game's block prefabs, block list, palettes and levels go into resources.assets after the
// prefabs, each made with its script class of "Game.dll" (bare class names, the global namespace),
// each field stored by the object's own streamed write (read back here through the serialized-file
// dump, which prints what the stored type tree says), references between assets and prefabs
// resolved whatever their order in the description; the resource manager's table names every asset
// by its path, and the scripting manager lists the game's assembly. A ball prefab stores its
// children through references and a component list, and its squash curve's keys and wrap modes; a
// palette stores a list of colours given as arrays. Descriptions that name an
// unknown class, a class of the wrong kind, an unknown asset or one path twice fail with one line
// naming the place, exit 1 and write nothing; so do malformed curves.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Tests/ChildProcess.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
const char* const kBuilder = PLAYER_DATA_BUILDER_PATH;
const char* const kDump = SERIALIZED_FILE_DUMP_PATH;
const std::string kGameAssets = std::string(PLAYER_DATA_BUILDER_SAMPLES) + "/game-assets.json";
// Ample for any run; only a builder that hangs meets it.
constexpr int kDeadlineSeconds = 120;

ChildProcessResult RunTool(const char* program, const std::vector<std::string>& arguments)
{
    ChildProcessResult result = RunChildProcess(program, arguments, kDeadlineSeconds);
    EXPECT_TRUE(result.started) << result.error;
    EXPECT_FALSE(result.timedOut) << program << " did not finish within " << kDeadlineSeconds << " s";
    EXPECT_EQ(result.signal, 0) << program << " was ended by signal " << result.signal << "\n" << result.err;
    return result;
}

// The dump's text of each object of a file by path ID ("Object 7 (MonoBehaviour, ...)" up to the
// next object), and the file's header before the first object.
struct DumpedFile
{
    std::string header;
    std::map<long long, std::string> objects;
};

DumpedFile Dump(const std::string& path)
{
    const ChildProcessResult dump = RunTool(kDump, {"--objects", path});
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    DumpedFile file;
    const std::string& text = dump.out;
    size_t at = text.find("\nObject ");
    file.header = text.substr(0, at);
    while (at != std::string::npos)
    {
        const size_t start = at + 1;
        const size_t next = text.find("\nObject ", start);
        const std::string block =
            text.substr(start, next == std::string::npos ? std::string::npos : next - start);
        file.objects[std::stoll(block.substr(std::string("Object ").size()))] = block + "\n";
        at = next;
    }
    return file;
}

// The object's dumped text; empty (and a failure) when the file has none at the path ID.
std::string ObjectOf(const DumpedFile& file, long long pathID)
{
    const auto found = file.objects.find(pathID);
    EXPECT_NE(found, file.objects.end()) << "no object at path ID " << pathID;
    return found == file.objects.end() ? std::string() : found->second;
}

// A data folder the builder wrote from a description, with its three serialized files dumped.
struct BuiltFolder
{
    TemporaryDirectory root{"player-data-assets"};
    int exitCode = -1;
    std::string err;
    DumpedFile resources;
    DumpedFile managers;
    DumpedFile scripts;
};

// Runs the builder on the description (a path, or the text itself when asked to write it first).
BuiltFolder* BuildFolder(const std::string& description, bool writeDescription)
{
    auto* built = new BuiltFolder;
    const std::string path =
        writeDescription ? built->root.Write("description.json", description) : description;
    const ChildProcessResult run = RunTool(kBuilder, {path, built->root.Path() + "/out"});
    built->exitCode = run.exitCode;
    built->err = run.err;
    const std::string data = built->root.Path() + "/out/Data";
    built->resources = Dump(data + "/resources.assets");
    built->managers = Dump(data + "/globalgamemanagers");
    built->scripts = Dump(data + "/globalgamemanagers.assets");
    return built;
}

// A data folder built once for a suite (a scripted build takes a while under the sanitizers); every
// test of the suite needs the build to have succeeded.
template <BuiltFolder* (*Build)()>
class BuiltOnceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_Built = Build(); }
    static void TearDownTestSuite()
    {
        delete s_Built;
        s_Built = nullptr;
    }
    void SetUp() override { ASSERT_EQ(s_Built->exitCode, 0) << s_Built->err; }

    static inline BuiltFolder* s_Built = nullptr;
};

BuiltFolder* BuildGameAssets()
{
    return BuildFolder(kGameAssets, false);
}
using GameAssetsTest = BuiltOnceTest<&BuildGameAssets>;

// resources.assets: the two block prefabs (game object, transform, block behaviour: path IDs 1-3
// and 4-6), then the five assets in listed order (7-11). The scripts in globalgamemanagers.assets
// from path ID 2 in order of first mention: StartBlock, FloorBlock, LevelData, BlockList,
// ColorPalette, WorldPalette.
constexpr long long kStartBehaviour = 3;
constexpr long long kFloorRoot = 4;
constexpr long long kFloorBehaviour = 6;
constexpr long long kSecondLevel = 7;
constexpr long long kTourLevel = 8;
constexpr long long kBlockList = 9;
constexpr long long kGrassPalette = 10;
constexpr long long kWorldPalette = 11;

// An asset's common head: no game object, enabled, its script and its name.
std::string AssetHead(long long scriptPathID, const std::string& name)
{
    return "  m_GameObject (PPtr<GameObject>): file 0, path ID 0\n"
           "  m_Enabled (UInt8): 1\n"
           "  m_Script (PPtr<MonoScript>): file 1, path ID " +
           std::to_string(scriptPathID) +
           "\n"
           "  m_Name (string): \"" +
           name + "\"\n";
}

std::string Color(const char* name, const char* r, const char* g, const char* b, const char* a,
                  const std::string& indent = "  ")
{
    return indent + name + " (ColorRGBA)\n" + indent + "  r (float): " + r + "\n" + indent +
           "  g (float): " + g + "\n" + indent + "  b (float): " + b + "\n" + indent + "  a (float): " + a +
           "\n";
}

void ExpectHolds(const std::string& object, const std::vector<std::string>& parts)
{
    for (const std::string& part : parts)
        EXPECT_NE(object.find(part), std::string::npos) << part << "\nin\n" << object;
}
} // namespace

TEST_F(GameAssetsTest, TheBlockPrefabsStoreTheirSerializedFields)
{
    ExpectHolds(ObjectOf(s_Built->resources, kStartBehaviour),
                {"  m_Script (PPtr<MonoScript>): file 1, path ID 2\n", "  m_BaseHeight (int): 0\n",
                 "  m_IsRamp (UInt8): 0\n", "  m_Surface (int): 0\n",
                 "  m_DefaultPalette (PPtr<$ColorPalette>): file 0, path ID 0\n"});
    // The floor block's palette is an asset listed after the prefabs.
    ExpectHolds(ObjectOf(s_Built->resources, kFloorBehaviour),
                {"  m_Script (PPtr<MonoScript>): file 1, path ID 3\n", "  m_BaseHeight (int): 2\n",
                 "  m_IsRamp (UInt8): 1\n", "  m_Surface (int): 3\n",
                 "  m_DefaultPalette (PPtr<$ColorPalette>): file 0, path ID 10\n"});
    // Run-time fields of the block are not part of the stored form.
    EXPECT_EQ(ObjectOf(s_Built->resources, kFloorBehaviour).find("m_Board"), std::string::npos);
}

TEST_F(GameAssetsTest, TheLevelsStoreEveryDescribedFieldAndTheClassDefaultsForTheRest)
{
    const std::string framingZero = "    m_HorizontalOffset (float): 0\n    m_VerticalOffset (float): 0\n"
                                    "    m_SizeOffset (float): 0\n    m_HeightOffset (float): 0\n";
    ExpectHolds(ObjectOf(s_Built->resources, kTourLevel),
                {AssetHead(4, "Tour") +
                     "  m_LevelList (PPtr<$LevelList>): file 0, path ID 0\n"
                     "  m_Preview (PPtr<$Texture>): file 0, path ID 0\n"
                     "  m_Hint (PPtr<$MonoBehaviour>): file 0, path ID 0\n"
                     "  m_DisplayName (string): \"First steps\"\n"
                     "  m_Layout (string): \"S F G\"\n"
                     "  m_Hand (string): \"2\"\n"
                     "  m_TabletFraming (ViewFraming)\n" +
                     framingZero +
                     "  m_DefaultFraming (ViewFraming)\n"
                     "    m_HorizontalOffset (float): 0\n    m_VerticalOffset (float): 0\n"
                     "    m_SizeOffset (float): 1.5\n    m_HeightOffset (float): 0\n",
                 "  m_AlwaysUnlocked (UInt8): 1\n"
                 "  m_UnlockedByPrevious (UInt8): 0\n"
                 "  m_Prerequisites (vector): 0 elements\n"
                 "  m_EnvironmentPrefab (PPtr<$GameObject>): file 0, path ID " +
                     std::to_string(kFloorRoot) +
                     "\n"
                     "  m_WorldPalette (PPtr<$WorldPalette>): file 0, path ID " +
                     std::to_string(kWorldPalette) + "\n"});
    // The first level names the second, listed after it.
    ExpectHolds(ObjectOf(s_Built->resources, kSecondLevel),
                {AssetHead(4, "Second"), "  m_DisplayName (string): \"\"\n",
                 "  m_Layout (string): \"S F F G\"\n", "  m_Hand (string): \"2 1\"\n",
                 "  m_AlwaysUnlocked (UInt8): 0\n",
                 "  m_Prerequisites (vector): 1 element\n    [0] (PPtr<$LevelData>): file 0, path ID " +
                     std::to_string(kTourLevel) + "\n",
                 "  m_WorldPalette (PPtr<$WorldPalette>): file 0, path ID 0\n"});
}

TEST_F(GameAssetsTest, TheBlockListAndThePalettesReferenceWhatTheyName)
{
    // An asset without a name takes its path's last component. The whole object, after its title line:
    const std::string list = ObjectOf(s_Built->resources, kBlockList);
    EXPECT_EQ(list.substr(list.find('\n') + 1), AssetHead(5, "list") +
                                                    "  m_Blocks (vector): 2 elements\n"
                                                    "    [0] (PPtr<$BoardBlock>): file 0, path ID " +
                                                    std::to_string(kStartBehaviour) +
                                                    "\n"
                                                    "    [1] (PPtr<$BoardBlock>): file 0, path ID " +
                                                    std::to_string(kFloorBehaviour) + "\n");
    // Fields left out keep the class's defaults (the light and dark colours, one white entry).
    ExpectHolds(ObjectOf(s_Built->resources, kGrassPalette),
                {AssetHead(6, "Grass") + "  m_Surface (int): 3\n" +
                 Color("m_MainColor", "0.25", "0.75", "0.25", "1") +
                 Color("m_LightColor", "0.3", "0.9", "0.3", "1") +
                 Color("m_DarkColor", "0.1", "0.4", "0.1", "1") + "  m_Colors (vector): 1 element\n" +
                 Color("[0]", "1", "1", "1", "1", "    ")});
    ExpectHolds(ObjectOf(s_Built->resources, kWorldPalette),
                {AssetHead(7, "World") + Color("m_BaseColor", "0.5", "0.5", "1", "1") +
                     "  m_BlockPalettes (vector): 2 elements\n"
                     "    [0] (PPtr<$ColorPalette>): file 0, path ID " +
                     std::to_string(kGrassPalette) +
                     "\n"
                     "    [1] (PPtr<$ColorPalette>): file 0, path ID 0\n",
                 Color("m_UiColor7", "1", "0", "0", "1")});
    // One script type per script class of the file, in the managers' assets file.
    EXPECT_NE(s_Built->resources.header.find("Script types: 6\n  [0] file 1 local ID 2\n"), std::string::npos)
        << s_Built->resources.header;
    EXPECT_NE(s_Built->resources.header.find("[0] \"globalgamemanagers.assets\""), std::string::npos)
        << s_Built->resources.header;
}

TEST_F(GameAssetsTest, TheResourceTableNamesEveryAssetAndTheManagerListsTheGameAssembly)
{
    std::string managers;
    for (const auto& [pathID, text] : s_Built->managers.objects)
        managers += text;
    // The table is sorted by path; resources.assets is the managers' third external file (after the
    // managers' assets and the built-in resources whose blit shaders the script mapper names).
    const std::pair<const char*, long long> kListed[] = {
        {"blocks/floor", kFloorRoot},      {"blocks/list", kBlockList}, {"blocks/start", 1},
        {"levels/second", kSecondLevel},   {"levels/tour", kTourLevel}, {"palettes/grass", kGrassPalette},
        {"palettes/world", kWorldPalette},
    };
    std::string table = "  m_Container (map): 7 elements\n";
    for (size_t i = 0; i < std::size(kListed); ++i)
        table += "    [" + std::to_string(i) + "] (pair)\n      first (string): \"" + kListed[i].first +
                 "\"\n      second (PPtr<Object>): file 3, path ID " + std::to_string(kListed[i].second) +
                 "\n";
    EXPECT_NE(managers.find(table), std::string::npos) << table << "\nin\n" << managers;
    EXPECT_NE(managers.find("  m_AssemblyNames (vector): 4 elements\n"
                            "    [0] (string): \"RazezAraruz.dll\"\n"
                            "    [1] (string): \"RazezAraruz.CoreModule.dll\"\n"
                            "    [2] (string): \"Samples.dll\"\n"
                            "    [3] (string): \"Game.dll\"\n"
                            "  m_AssemblyTypes (vector): 4 elements: 2, 2, 0, 0\n"),
              std::string::npos)
        << managers;
    EXPECT_NE(managers.find("  m_Scripts (set): 6 elements\n"), std::string::npos) << managers;
    // Each script names its class in the global namespace of the game's assembly.
    const char* const kClasses[] = {"StartBlock", "FloorBlock",   "LevelData",
                                    "BlockList",  "ColorPalette", "WorldPalette"};
    for (size_t i = 0; i < std::size(kClasses); ++i)
        ExpectHolds(ObjectOf(s_Built->scripts, static_cast<long long>(i) + 2),
                    {"  m_Name (string): \"" + std::string(kClasses[i]) + "\"\n",
                     "  m_ClassName (string): \"" + std::string(kClasses[i]) + "\"\n",
                     "  m_Namespace (string): \"\"\n", "  m_AssemblyName (string): \"Game.dll\"\n"});
}

// ---- The ball prefab: children named by reference, a component list, a curve ----------------------

namespace
{
// A ball prefab whose fields name its children (one through a List<Component>) and whose squash
// curve has keys with tangents and both wrap modes; a palette with a List<Color>.
const char kBallDescription[] = R"({"scene": {"path": "Assets/S.durez"},
    "resources": [{"path": "prefabs/ball", "objects": [
        {"name": "Ball", "scripts": [{"class": "Ball", "fields": {
            "m_Body": {"object": "Body"}, "m_Spinner": {"object": "Spinner"},
            "m_Parts": [{"object": "Body"}, {"object": "Shadow"}], "m_TrailTemplate": {"object": "Trail"},
            "m_SquashCurve": {"keys": [[0, 1, 0, -2], [0.5, 0.25, 0.5, 0.75], [1, 1, 2, 0]],
                              "preWrapMode": 2, "postWrapMode": 4},
            "m_SquashDuration": 0.25}}]},
        {"name": "Body", "parent": "Ball"}, {"name": "Spinner", "parent": "Body"},
        {"name": "Shadow", "parent": "Ball"}, {"name": "Trail", "parent": "Ball", "active": false}]}],
    "assets": [{"path": "palettes/p", "class": "ColorPalette", "fields": {
        "m_Colors": [[1, 0, 0, 1], [0, 0.5, 1, 0.25]]}}]})";

BuiltFolder* BuildBallPrefab()
{
    return BuildFolder(kBallDescription, true);
}
using BallPrefabTest = BuiltOnceTest<&BuildBallPrefab>;

// resources.assets, depth first: Ball (game object 1, transform 2, behaviour 3), Body (4, 5),
// Spinner (6, 7), Shadow (8, 9), Trail (10, 11), then the palette (12).
constexpr long long kBallBehaviour = 3;
constexpr long long kBodyTransform = 5;
constexpr long long kSpinnerTransform = 7;
constexpr long long kShadowTransform = 9;
constexpr long long kTrailTransform = 11;
constexpr long long kColorsPalette = 12;

std::string Key(const char* time, const char* value, const char* in, const char* out)
{
    return std::string("        time (float): ") + time + "\n        value (float): " + value +
           "\n        inSlope (float): " + in + "\n        outSlope (float): " + out +
           "\n        weightedMode (int): 0\n";
}

std::string Reference(const char* field, long long pathID)
{
    return std::string(field) + " (PPtr<$Transform>): file 0, path ID " + std::to_string(pathID) + "\n";
}
} // namespace

TEST_F(BallPrefabTest, TheBallStoresItsChildrenItsPartsAndItsCurve)
{
    const std::string ball = ObjectOf(s_Built->resources, kBallBehaviour);
    ExpectHolds(
        ball,
        {"  " + Reference("m_Body", kBodyTransform), "  " + Reference("m_Spinner", kSpinnerTransform),
         "  m_Parts (vector): 2 elements\n    [0] (PPtr<$Component>): file 0, path ID " +
             std::to_string(kBodyTransform) + "\n    [1] (PPtr<$Component>): file 0, path ID " +
             std::to_string(kShadowTransform) + "\n",
         "  m_TrailTemplate (PPtr<$Component>): file 0, path ID " + std::to_string(kTrailTransform) + "\n",
         "  m_SquashDuration (float): 0.25\n"});
    // The keys in order with their tangents; Loop is stored as repeat (1), PingPong as 0.
    ExpectHolds(ball, {"    m_Curve (vector): 3 elements\n      [0] (Keyframe)\n" + Key("0", "1", "0", "-2"),
                       "      [1] (Keyframe)\n" + Key("0.5", "0.25", "0.5", "0.75"),
                       "      [2] (Keyframe)\n" + Key("1", "1", "2", "0"),
                       "    m_PreInfinity (int): 1\n    m_PostInfinity (int): 0\n"});
    // The trail template's game object is stored inactive.
    EXPECT_NE(ObjectOf(s_Built->resources, kTrailTransform - 1).find("  m_IsActive (bool): false\n"),
              std::string::npos)
        << ObjectOf(s_Built->resources, kTrailTransform - 1);
}

TEST_F(BallPrefabTest, AListOfColoursTakesAnArrayPerColour)
{
    ExpectHolds(ObjectOf(s_Built->resources, kColorsPalette),
                {"  m_Colors (vector): 2 elements\n" + Color("[0]", "1", "0", "0", "1", "    ") +
                 Color("[1]", "0", "0.5", "1", "0.25", "    ")});
}

// ---- Refusals --------------------------------------------------------------------------------------

namespace
{
struct BadAssetCase
{
    const char* name;
    std::string json;     // the description
    std::string expected; // the message after "player-data-builder: DESCRIPTION: "
};

// A floor-block prefab beside the listed assets (the description's "assets" value).
std::string WithAssets(const std::string& assets)
{
    return R"({"scene": {"path": "Assets/S.durez"},
        "resources": [{"path": "blocks/floor", "objects": [{"name": "FloorBlock",
            "scripts": [{"class": "FloorBlock"}]}]}],
        "assets": )" +
           assets + "}";
}

// A ball prefab whose squash curve is the given value.
std::string WithCurve(const std::string& curve)
{
    return R"({"scene": {"path": "Assets/S.durez"},
        "resources": [{"path": "ball", "objects": [{"name": "Ball",
            "scripts": [{"class": "Ball", "fields": {"m_SquashCurve": )" +
           curve + "}}]}]}]}";
}

const char kCurveField[] =
    "resources[0].objects[0].scripts[0].fields.m_SquashCurve: the field \"m_SquashCurve\" "
    "(RazezAraruz.AnimationCurve) of Ball on \"Ball\" ";

std::vector<BadAssetCase> BadAssetCases()
{
    return {
        {"CurveNotAnObject", WithCurve("[[0, 1, 0, 0]]"),
         std::string(kCurveField) + "takes an object {\"keys\": [[time, value, inTangent, outTangent], ...], "
                                    "\"preWrapMode\": m, \"postWrapMode\": m} or null, not an array"},
        {"CurveUnknownMember", WithCurve(R"({"key": []})"),
         std::string(kCurveField) + "takes \"keys\", \"preWrapMode\" and \"postWrapMode\", not \"key\""},
        {"CurveKeysNotAnArray", WithCurve(R"({"keys": 3})"),
         std::string(kCurveField) + "takes \"keys\" as an array of keys, not a whole number"},
        {"CurveKeyOfThreeNumbers", WithCurve(R"({"keys": [[0, 1, 0, 0], [1, 1, 0]]})"),
         std::string(kCurveField) + "takes key 1 as [time, value, inTangent, outTangent]"},
        {"CurveKeyWithAString", WithCurve(R"({"keys": [[0, "1", 0, 0]]})"),
         std::string(kCurveField) + "takes numbers within the range of a float in key 0"},
        {"CurveKeyBeyondAFloat", WithCurve(R"({"keys": [[0, 1e39, 0, 0]]})"),
         std::string(kCurveField) + "takes numbers within the range of a float in key 0"},
        {"CurveKeysOutOfOrder", WithCurve(R"({"keys": [[0, 0, 0, 0], [0.5, 1, 0, 0], [0.5, 0, 0, 0]]})"),
         std::string(kCurveField) + "takes keys in rising time; key 2 is not after the one before"},
        {"CurveUnknownWrapMode", WithCurve(R"({"keys": [], "postWrapMode": 3})"),
         std::string(kCurveField) + "takes a \"postWrapMode\" of 0 (Default), 1 (Clamp), 2 (Loop), 4 "
                                    "(PingPong) or 8 (ClampForever)"},
        {"UnknownClass", WithAssets(R"([{"path": "a", "class": "LevelDat"}])"),
         "assets[0].class: unknown script class \"LevelDat\" (not in the assemblies RazezAraruz.dll, "
         "RazezAraruz.CoreModule.dll, Samples.dll, Game.dll)"},
        {"ABehaviourClass",
         WithAssets(R"([{"path": "a", "class": "WorldPalette"}, {"path": "b", "class": "FloorBlock"}])"),
         "assets[1].class: \"FloorBlock\" of the asset \"b\" cannot be a scriptable-object asset: it derives "
         "from MonoBehaviour, not ScriptableObject"},
        {"NotAScript", WithAssets(R"([{"path": "a", "class": "RazezAraruz.Transform"}])"),
         "assets[0].class: \"RazezAraruz.Transform\" of the asset \"a\" cannot be a scriptable-object "
         "asset: "},
        {"AnAssetClassAsABehaviour", R"({"scene": {"path": "Assets/S.durez", "objects": [{"name": "R",
            "scripts": [{"class": "LevelData"}]}]}, "assets": [{"path": "a", "class": "LevelData"}]})",
         "scene.objects[0].scripts[0].class: \"LevelData\" on \"R\" cannot be a script behaviour: "},
        {"UnknownAssetReference",
         WithAssets(
             R"([{"path": "levels/a", "class": "LevelData", "fields": {"m_WorldPalette": {"asset": "palettes/w"}}}])"),
         "assets[0].fields.m_WorldPalette: the field \"m_WorldPalette\" (WorldPalette) of LevelData on "
         "\"levels/a\" names no asset \"palettes/w\""},
        {"AnAssetOfAnotherClass", WithAssets(R"([{"path": "p", "class": "ColorPalette"},
             {"path": "levels/a", "class": "LevelData", "fields": {"m_WorldPalette": {"asset": "p"}}}])"),
         "assets[1].fields.m_WorldPalette: the field \"m_WorldPalette\" (WorldPalette) of LevelData on "
         "\"levels/a\" cannot hold the asset \"p\": it is a ColorPalette, not a WorldPalette"},
        {"UnknownAssetReferenceFromAPrefab", R"({"scene": {"path": "Assets/S.durez"},
            "resources": [{"path": "b", "objects": [{"name": "B", "scripts": [{"class": "FloorBlock",
                "fields": {"m_DefaultPalette": {"asset": "q"}}}]}]}],
            "assets": [{"path": "p", "class": "ColorPalette"}]})",
         "resources[0].objects[0].scripts[0].fields.m_DefaultPalette: the field \"m_DefaultPalette\" "
         "(ColorPalette) of FloorBlock on \"B\" names no asset \"q\""},
        {"DuplicatePath",
         WithAssets(
             R"([{"path": "levels/a", "class": "LevelData"}, {"path": "levels/a", "class": "BlockList"}])"),
         "assets[1].path: \"levels/a\" names two assets"},
        {"PathOfAResource", WithAssets(R"([{"path": "blocks/floor", "class": "BlockList"}])"),
         "assets[0].path: \"blocks/floor\" names a resource already"},
        {"PathLeavingTheFolder", WithAssets(R"([{"path": "../a", "class": "BlockList"}])"),
         "assets[0].path: \"../a\" is not a relative path of plain components"},
        {"NoClass", WithAssets(R"([{"path": "a"}])"), "assets[0]: has no \"class\""},
        {"NoPath", WithAssets(R"([{"class": "BlockList"}])"), "assets[0]: has no \"path\""},
        {"UnknownKey", WithAssets(R"([{"path": "a", "class": "BlockList", "objects": []}])"),
         "assets[0].objects: unknown key"},
        {"NotAList", WithAssets(R"({"path": "a"})"), "assets: must be an array of assets, not an object"},
        {"UnknownField",
         WithAssets(R"([{"path": "a", "class": "BlockList", "fields": {"m_NameCache": []}}])"),
         "assets[0].fields.m_NameCache: BlockList on \"a\" has no serialized field \"m_NameCache\" (its "
         "serialized fields: \"m_Blocks\")"},
    };
}
} // namespace

class BadAssetTest : public ::testing::TestWithParam<BadAssetCase>
{
};

TEST_P(BadAssetTest, FailsWithOneLineNamingThePlaceAndWritesNothing)
{
    const BadAssetCase& bad = GetParam();
    TemporaryDirectory root{"player-data-assets"};
    const std::string description = root.Write("description.json", bad.json);
    const std::string out = root.Path() + "/out";
    const ChildProcessResult run = RunTool(kBuilder, {description, out});
    EXPECT_EQ(run.exitCode, 1);
    const std::string line = "player-data-builder: " + description + ": " + bad.expected;
    EXPECT_EQ(run.err.compare(0, line.size(), line), 0) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(std::filesystem::exists(out));
}

INSTANTIATE_TEST_SUITE_P(Cases, BadAssetTest, ::testing::ValuesIn(BadAssetCases()),
                         [](const ::testing::TestParamInfo<BadAssetCase>& info)
                         { return std::string(info.param.name); });
