// The built-in GUI skin of the default resources: its drawn backgrounds (framed 16 x 16 squares whose
// centre stretches cleanly), its rows against the engine's built-in resource table, the skin made for
// a scripted folder that lists the GUI's assembly (and left out, with a note, for one that does not),
// and its stored form, which is the serialized-file fuzz target's seed: built in-process, compared
// with the committed seed (a fresh one is left in the temporary folder when the format has moved) and
// read back through the serialized-file dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Allocator/SanitizerFeatures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/ManagedFinalizers.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Tests/BuildPaths.h"
#include "Tests/ChildProcess.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"
#include "Tools/PlayerDataBuilder/PlayerDataFonts.h"
#include "Tools/PlayerDataBuilder/PlayerDataGUISkin.h"
#include "Tools/PlayerDataBuilder/PlayerDataShaders.h"
#include "Tools/PlayerDataBuilder/PlayerDataWriter.h"

namespace
{
constexpr int kSide = kPlayerDataGUISkinBackgroundSide;

std::vector<uint8_t> Texel(const GUISkinBackgroundPixels& pixels, int x, int y)
{
    const size_t at = (size_t(y) * kSide + size_t(x)) * 4;
    return std::vector<uint8_t>(pixels.begin() + std::ptrdiff_t(at), pixels.begin() + std::ptrdiff_t(at + 4));
}

size_t IndexOf(const char* resourceName)
{
    for (size_t i = 0; i < kPlayerDataGUISkinBackgroundCount; ++i)
        if (std::string(kPlayerDataGUISkinBackgrounds[i].resourceName) == resourceName)
            return i;
    return kPlayerDataGUISkinBackgroundCount;
}

TEST(PlayerDataGUISkin, EveryBackgroundIsAnOutlinedBevelAroundAFlatCentre)
{
    for (size_t i = 0; i < kPlayerDataGUISkinBackgroundCount; ++i)
    {
        SCOPED_TRACE(kPlayerDataGUISkinBackgrounds[i].resourceName);
        const GUISkinBackgroundPixels pixels = MakeGUISkinBackgroundPixels(i);
        const std::vector<uint8_t> outline = Texel(pixels, 0, 0);
        const std::vector<uint8_t> centre = Texel(pixels, kSide / 2, kSide / 2);
        for (int t = 0; t < kSide; ++t)
        {
            // The outermost ring is one colour all round.
            ASSERT_EQ(Texel(pixels, t, 0), outline) << t;
            ASSERT_EQ(Texel(pixels, t, kSide - 1), outline) << t;
            ASSERT_EQ(Texel(pixels, 0, t), outline) << t;
            ASSERT_EQ(Texel(pixels, kSide - 1, t), outline) << t;
        }
        // Everything inside the 4-texel border is one colour, so stretching it shows no seams.
        for (int y = kPlayerDataGUISkinBorder; y < kSide - kPlayerDataGUISkinBorder; ++y)
            for (int x = kPlayerDataGUISkinBorder; x < kSide - kPlayerDataGUISkinBorder; ++x)
                ASSERT_EQ(Texel(pixels, x, y), centre) << x << ", " << y;
        // The bevel next to the outline is lighter than the outline.
        const std::vector<uint8_t> bevel = Texel(pixels, 1, kSide / 2);
        EXPECT_GT(int(bevel[0]) + bevel[1] + bevel[2], int(outline[0]) + outline[1] + outline[2]);
        EXPECT_GT(centre[3], 0);
    }
    // Past the table there is nothing to draw.
    const GUISkinBackgroundPixels none = MakeGUISkinBackgroundPixels(kPlayerDataGUISkinBackgroundCount);
    EXPECT_TRUE(std::all_of(none.begin(), none.end(), [](uint8_t b) { return b == 0; }));
}

// A step button keeps the outlined ring; its arrow is widest at the base and points the button's way.
TEST(PlayerDataGUISkin, EachStepButtonsArrowPointsItsWay)
{
    const struct
    {
        GUISkinArrow arrow;
        int baseX, baseY; // a corner of the arrow's base: lit
        int tipX, tipY;   // the same corner on the tip's side: not lit
    } cases[] = {
        {GUISkinArrow::kUp, 4, 5, 4, 10},
        {GUISkinArrow::kDown, 4, 10, 4, 5},
        {GUISkinArrow::kRight, 5, 4, 10, 4},
        {GUISkinArrow::kLeft, 10, 4, 5, 4},
    };
    const GUISkinBackgroundPixels plain = MakeGUISkinBackgroundPixels(IndexOf("GameSkin/button.png"));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(c.arrow));
        const GUISkinBackgroundPixels pixels = MakeGUISkinArrowPixels(c.arrow);
        const std::vector<uint8_t> outline = Texel(pixels, 0, 0);
        for (int t = 0; t < kSide; ++t)
        {
            ASSERT_EQ(Texel(pixels, t, kSide - 1), outline) << t;
            ASSERT_EQ(Texel(pixels, kSide - 1, t), outline) << t;
        }
        const std::vector<uint8_t> lit = Texel(pixels, 7, 7);
        EXPECT_NE(lit, Texel(plain, 7, 7)) << "the arrow shows against the button's face";
        EXPECT_EQ(Texel(pixels, c.baseX, c.baseY), lit);
        EXPECT_NE(Texel(pixels, c.tipX, c.tipY), lit);
    }
    // Each button has its own texture in the default resources, outside the named table.
    for (const PlayerDataGUISkinArrowButton& row : kPlayerDataGUISkinArrowButtons)
        for (const PlayerDataGUISkinBackground& named : kPlayerDataGUISkinBackgrounds)
            EXPECT_NE(row.pathID, named.pathID) << row.objectName;
}

TEST(PlayerDataGUISkin, TheStatesOfAControlLookApart)
{
    struct Pair
    {
        const char* a;
        const char* b;
    };
    const Pair pairs[] = {
        {"GameSkin/button.png", "GameSkin/button hover.png"},
        {"GameSkin/button.png", "GameSkin/button active.png"},
        {"GameSkin/button.png", "GameSkin/button on.png"},
        {"GameSkin/toggle.png", "GameSkin/toggle on.png"},
        {"GameSkin/toggle hover.png", "GameSkin/toggle on hover.png"},
        {"GameSkin/toggle active.png", "GameSkin/toggle on active.png"},
        {"GameSkin/box.png", "GameSkin/button.png"},
        {"GameSkin/textfield.png", "GameSkin/textfield hover.png"},
    };
    for (const Pair& pair : pairs)
    {
        const size_t a = IndexOf(pair.a), b = IndexOf(pair.b);
        ASSERT_LT(a, kPlayerDataGUISkinBackgroundCount) << pair.a;
        ASSERT_LT(b, kPlayerDataGUISkinBackgroundCount) << pair.b;
        EXPECT_NE(Texel(MakeGUISkinBackgroundPixels(a), kSide / 2, kSide / 2),
                  Texel(MakeGUISkinBackgroundPixels(b), kSide / 2, kSide / 2))
            << pair.a << " and " << pair.b;
    }
}

TEST(PlayerDataGUISkin, ABackgroundsObjectIsNamedWithoutFolderOrExtension)
{
    const std::pair<const char*, const char*> cases[] = {
        {"GameSkin/box.png", "box"},
        {"GameSkin/slidert humb hover.png", "slidert humb hover"},
        {"plain", "plain"},
        {"", ""},
        {nullptr, ""},
    };
    for (const auto& [resource, name] : cases)
        EXPECT_EQ(GUISkinBackgroundObjectName(resource), name) << (resource != nullptr ? resource : "null");
}

// The engine finds the skin, its script and each background where the builder puts them.
TEST(PlayerDataGUISkin, TheRowsAreTheEnginesBuiltinResources)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    PlayerDataEngine engine(nullptr, PlayerDataScripting::kNone);
    ASSERT_TRUE(engine.IsReady());
    BuiltinResourceManager& resources = GetBuiltinResourceManager();
    resources.RegisterBuiltinResources();
    const auto idAt = [](int64_t pathID)
    { return GetPersistentManager().GetInstanceIDFromPathAndPathID(kBuiltinResourcesPath, pathID); };
    for (const PlayerDataGUISkinBackground& row : kPlayerDataGUISkinBackgrounds)
        EXPECT_EQ(resources.GetBuiltinResourceInstanceID(Texture2D::GetClassRuntimeType(), row.resourceName),
                  idAt(row.pathID))
            << row.resourceName;
    EXPECT_EQ(resources.GetBuiltinResourceInstanceID(MonoBehaviour::GetClassRuntimeType(),
                                                     "GameSkin/GameSkin.guiskin"),
              idAt(kPlayerDataGUISkinPathID));
    EXPECT_EQ(resources.GetBuiltinResourceInstanceID(MonoScript::GetClassRuntimeType(), "GUISkin"),
              idAt(kPlayerDataGUISkinScriptPathID));
}

// A scripted scene; `gui` lists the GUI's assembly (and the text module its skin's font is of).
std::string ScriptedScene(bool gui)
{
    std::string assemblies = R"({"name": "RazezAraruz.dll", "type": 2},
                                {"name": "RazezAraruz.CoreModule.dll", "type": 2},)";
    if (gui)
        assemblies += R"({"name": "RazezAraruz.TextRenderingModule.dll", "type": 2},
                         {"name": "RazezAraruz.IMGUIModule.dll", "type": 2},)";
    assemblies += R"({"name": "Samples.dll", "type": 0})";
    return R"({"scene": {"path": "Assets/S.durez",
                         "objects": [{"name": "A", "scripts": [{"class": "Samples.LapRunner"}]}]},
               "scripting": {"assemblies": [)" +
           assemblies + "]}}";
}

// Style records belong to managed styles and are freed by their finalizers: those of what the
// process still holds run after the last test, before the leak check at exit.
class ManagedFinalizersAtExit : public ::testing::Environment
{
public:
    void TearDown() override { RunAllManagedFinalizersAtExit(); }
};
[[maybe_unused]] ::testing::Environment* const g_Finalizers =
    ::testing::AddGlobalTestEnvironment(new ManagedFinalizersAtExit);

class PlayerDataGUISkinBuild : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        ExemptMemoryLabelFromThisTest(kMemEditorGui);
        // The styles' longer names ("horizontalscrollbarthumb") live until their finalizers run.
        ExemptMemoryLabelFromThisTest(kMemString);
        engine = std::make_unique<PlayerDataEngine>(nullptr, PlayerDataScripting::kStartRuntime);
        ASSERT_TRUE(engine->IsReady());
    }
    void TearDown() override { engine.reset(); }
    bool Build(bool gui, std::string& error) { return Build(ScriptedScene(gui), error); }
    bool Build(const std::string& json, std::string& error)
    {
        PlayerDataDescription description;
        return ParsePlayerDataDescription(json, description, error) &&
               BuildPlayerData(description, PlayerDataArchiveMode::kNone, build, error);
    }
    // The classes of the default resources' objects at the path IDs (0 where there is none).
    std::vector<int32_t> StoredClasses(const std::vector<int64_t>& pathIDs)
    {
        std::vector<int32_t> classes;
        const PlayerDataFile* defaults = nullptr;
        for (const PlayerDataFile& file : build.files)
            if (file.name == kPlayerDataDefaultResourcesName)
                defaults = &file;
        if (defaults == nullptr)
            return classes;
        const std::string path =
            folder.Write("defaults", std::string(defaults->bytes.begin(), defaults->bytes.end()));
        SerializedFileReader* reader = CreateSerializedFileReader(kMemSerialization);
        const bool opened = SerializedFileInitializeRead(*reader, path.c_str(), ResourceImageGroup(),
                                                         kSerializedFileCacheSize, 0) == kSerializedFileOK;
        EXPECT_TRUE(opened) << path;
        if (opened)
            for (int64_t pathID : pathIDs)
            {
                const RuntimeTypeRecord* type = SerializedFileGetObjectType(*reader, pathID);
                classes.push_back(type != nullptr ? type->persistentTypeID : 0);
            }
        SerializedFileRelease(reader);
        return classes;
    }

    std::unique_ptr<PlayerDataEngine> engine;
    PlayerDataBuild build;
    TemporaryDirectory folder{"builder-gui-skin"};
};

TEST_F(PlayerDataGUISkinBuild, AFolderListingTheGUIsAssemblyCarriesTheSkinAndItsBackgrounds)
{
    std::string error;
    ASSERT_TRUE(Build(true, error)) << error;
    std::vector<int64_t> pathIDs = {kPlayerDataGUISkinPathID, kPlayerDataGUISkinScriptPathID};
    for (const PlayerDataGUISkinBackground& row : kPlayerDataGUISkinBackgrounds)
        pathIDs.push_back(row.pathID);
    for (const PlayerDataGUISkinArrowButton& row : kPlayerDataGUISkinArrowButtons)
        pathIDs.push_back(row.pathID);
    const std::vector<int32_t> classes = StoredClasses(pathIDs);
    ASSERT_EQ(classes.size(), pathIDs.size());
    EXPECT_EQ(classes[0], MonoBehaviour::GetClassRuntimeType()->persistentTypeID);
    EXPECT_EQ(classes[1], MonoScript::GetClassRuntimeType()->persistentTypeID);
    for (size_t i = 2; i < classes.size(); ++i)
        EXPECT_EQ(classes[i], Texture2D::GetClassRuntimeType()->persistentTypeID) << pathIDs[i];
    EXPECT_FALSE(build.builtinSkin.empty());
    for (const std::string& note : build.notes)
        EXPECT_EQ(note.find("GUI skin"), std::string::npos) << note;
}

// A scripted folder that does not list the GUI's assembly, and one without scripts that does: no
// skin, no backgrounds, and a note saying why.
TEST_F(PlayerDataGUISkinBuild, AFolderTheSkinCannotBeMadeForHasNoneAndSaysWhy)
{
    const struct
    {
        const char* description;
        const char* reason;
    } cases[] = {
        {nullptr, "the scripting manager does not list RazezAraruz.IMGUIModule.dll"},
        {R"({"scene": {"path": "Assets/S.durez", "objects": [{"name": "A"}]},
             "scripting": {"assemblies": [{"name": "RazezAraruz.dll", "type": 2},
                                          {"name": "RazezAraruz.CoreModule.dll", "type": 2},
                                          {"name": "RazezAraruz.IMGUIModule.dll", "type": 2}]}})",
         "the data has no scripts, so the scripting manager has loaded no assemblies"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.reason);
        std::string error;
        ASSERT_TRUE(
            Build(c.description != nullptr ? std::string(c.description) : ScriptedScene(false), error))
            << error;
        const std::vector<int32_t> classes = StoredClasses({kPlayerDataGUISkinPathID, 11001});
        EXPECT_EQ(classes, (std::vector<int32_t>{0, 0}));
        EXPECT_TRUE(build.builtinSkin.empty());
        const std::string expected =
            std::string(kPlayerDataDefaultResourcesName) + ": no built-in GUI skin: " + c.reason;
        EXPECT_NE(std::find(build.notes.begin(), build.notes.end(), expected), build.notes.end());
    }
}

TEST_F(PlayerDataGUISkinBuild, TheSerializedFileFuzzSeedIsTheBuiltinSkinsStoredForm)
{
    const char* const kSeed = "guiskin-v17t";
    std::string error;
    ASSERT_TRUE(Build(true, error)) << error;
    const std::string path = std::string(EngineBuildPath("SERIALIZED_FILE_SEEDS")) + "/" + kSeed;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> committed{std::istreambuf_iterator<char>(in), {}};
    if (committed != build.builtinSkin)
    {
        const std::string written = std::string(testing::TempDir()) + kSeed;
        std::ofstream(written, std::ios::binary)
            .write(reinterpret_cast<const char*>(build.builtinSkin.data()),
                   std::streamsize(build.builtinSkin.size()));
        FAIL() << "the seed differs from the builder's skin, which is in " << written;
    }
    // The dump reads the styles back through the stored type tree: each names its backgrounds and
    // keeps the 4-texel border, in the stored order of the skin's fields.
    const ChildProcessResult dump =
        RunChildProcess(EngineBuildPath("SERIALIZED_FILE_DUMP_PATH"), {"--objects", path});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    const char* const expected[] = {
        "Object 11000 (MonoBehaviour",
        "m_Script (PPtr<MonoScript>): file 0, path ID 12001",
        "m_Name (string): \"GameSkin\"",
        "path ID 10102",
        "m_box (GUIStyle)",
        "m_Name (string): \"box\"",
        "path ID 11001",
        "m_Left (int): 4",
        "m_button (GUIStyle)",
        "path ID 11006",
        "path ID 11003",
        "path ID 11002",
        "m_toggle (GUIStyle)",
        "path ID 11018",
        "path ID 11016",
        "m_label (GUIStyle)",
        "m_WordWrap (bool): true",
        "m_textField (GUIStyle)",
        "path ID 11024",
        "path ID 11026",
        "path ID 11025",
        "m_TextClipping (int): 1",
        "m_textArea (GUIStyle)",
        "m_WordWrap (bool): true",
        "m_window (GUIStyle)",
        "path ID 11023",
        "m_horizontalSlider (GUIStyle)",
        "path ID 11009",
        "m_FixedHeight (float): 12",
        "m_horizontalSliderThumb (GUIStyle)",
        "path ID 11011",
        "m_horizontalScrollbar (GUIStyle)",
        "path ID 11008",
        "m_FixedHeight (float): 15",
        "m_horizontalScrollbarLeftButton (GUIStyle)",
        "path ID 11029",
        "m_FixedWidth (float): 15",
        "m_FixedHeight (float): 15",
        "m_verticalScrollbar (GUIStyle)",
        "path ID 11020",
        "m_FixedWidth (float): 15",
        "m_verticalScrollbarUpButton (GUIStyle)",
        "path ID 11027",
        "m_verticalScrollbarDownButton (GUIStyle)",
        "path ID 11028",
        "m_ScrollView (GUIStyle)",
        "m_CustomStyles",
        "m_Settings",
        "m_CursorFlashPeriod (float): -1",
        "Object 12001 (MonoScript",
        "\"GUISkin\"",
        "\"RazezAraruz.IMGUIModule.dll\"",
    };
    size_t at = 0;
    for (const char* text : expected)
    {
        const size_t found = dump.out.find(text, at);
        ASSERT_NE(found, std::string::npos) << "missing after offset " << at << ": " << text << "\n"
                                            << dump.out;
        at = found + 1;
    }
}

// The builder, run as a process, lists the GUI's assemblies for a scene whose script draws in OnGUI
// when the description leaves the list to it, and writes the skin.
TEST(PlayerDataGUISkinProcess, AnOnGUIScriptGetsTheGUIsAssembliesAndTheSkin)
{
    TemporaryDirectory root{"builder-gui-skin-run"};
    const std::string description = root.Write("d.json", R"({"scene": {"path": "Assets/S.durez",
                               "objects": [{"name": "P", "scripts": [{"class": "Samples.GuiPanel"}]}]}})");
    const ChildProcessResult run = RunChildProcess(EngineBuildPath("PLAYER_DATA_BUILDER_PATH"),
                                                   {description, root.Path() + "/out"}, 240);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.find("GUI skin"), std::string::npos) << run.out;
    const char* const dumpPath = EngineBuildPath("SERIALIZED_FILE_DUMP_PATH");
    const ChildProcessResult managers =
        RunChildProcess(dumpPath, {"--objects", root.Path() + "/out/Data/globalgamemanagers"});
    ASSERT_EQ(managers.exitCode, 0) << managers.err;
    const size_t text = managers.out.find("\"RazezAraruz.TextRenderingModule.dll\"");
    const size_t gui = managers.out.find("\"RazezAraruz.IMGUIModule.dll\"");
    const size_t samples = managers.out.find("\"Samples.dll\"");
    ASSERT_NE(text, std::string::npos) << managers.out;
    ASSERT_NE(gui, std::string::npos);
    ASSERT_NE(samples, std::string::npos);
    EXPECT_LT(text, gui);
    EXPECT_LT(gui, samples);
    const ChildProcessResult defaults = RunChildProcess(
        dumpPath, {"--objects", root.Path() + "/out/Data/" + kPlayerDataDefaultResourcesName});
    ASSERT_EQ(defaults.exitCode, 0) << defaults.err;
    EXPECT_NE(defaults.out.find("Object 11000 (MonoBehaviour"), std::string::npos);
    EXPECT_NE(defaults.out.find("Object 12001 (MonoScript"), std::string::npos);
}
} // namespace
