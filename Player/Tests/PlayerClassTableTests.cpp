// The player's class table as the engine registers it, read from `vantorel --list-classes`: every
// class of the table below (class ID, name, namespace, base, abstract and sealed) and every stored
// class ID read as another class must be there as listed. The player may register further classes;
// they are printed, not refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Tests/ChildProcess.h"

namespace
{
// The player runs once for the whole suite with `--list-classes`, and its standard output is
// parsed into maps that the tests compare with two constant tables. The fixture owns the finished
// run and the parsed listing through static pointers, and the listing can only be made after the
// run. Parsing never fails by itself: what it cannot read is collected as text, and one test
// demands that nothing was collected. The class table is a lower bound, so further classes pass if
// they have a base and a module, while the aliases must match exactly.
const char* const kPlayer = VANTOREL_PATH;

// One expected class. The strings are compared with std::string values, so an absent namespace or
// base must be "" and never a null pointer. Rows are looked up by ID, so their order does not
// matter, but a repeated ID would raise the class count the tests demand.
struct ClassRow
{
    int64_t id;
    const char* name;
    const char* classNamespace; // "" for none
    // The bare name, without the base's namespace: Transform gives "Component" although the row of
    // Component has the namespace "Durez".
    const char* base;           // "" for a root
    bool isAbstract;
    bool isSealed;
};

// The engine's classes and the plain value types messages carry.
const ClassRow kClassTable[] = {
    {0, "Object", "", "", true, false},
    {1, "GameObject", "", "EditorExtension", false, false},
    {2, "Component", "Durez", "EditorExtension", false, false},
    {3, "LevelGameManager", "", "GameManager", true, false},
    {4, "Transform", "", "Component", false, false},
    {5, "TimeManager", "", "GlobalGameManager", false, false},
    {6, "GlobalGameManager", "", "GameManager", true, false},
    {8, "Behaviour", "", "Component", true, false},
    {9, "GameManager", "", "Object", true, false},
    {11, "AudioManager", "", "GlobalGameManager", false, false},
    {13, "InputManager", "", "GlobalGameManager", false, false},
    {18, "EditorExtension", "", "Object", true, false},
    {19, "Physics2DSettings", "", "GlobalGameManager", false, false},
    {20, "Camera", "", "Behaviour", false, true},
    {21, "Material", "", "NamedObject", false, false},
    {23, "MeshRenderer", "", "Renderer", false, true},
    {25, "Renderer", "", "Component", true, false},
    {27, "Texture", "", "NamedObject", true, false},
    {28, "Texture2D", "", "Texture", false, false},
    {30, "GraphicsSettings", "", "GlobalGameManager", false, false},
    {33, "MeshFilter", "", "Component", false, false},
    {43, "Mesh", "", "NamedObject", false, false},
    {47, "QualitySettings", "", "GlobalGameManager", false, false},
    {48, "Shader", "", "NamedObject", false, false},
    {49, "TextAsset", "", "NamedObject", false, false},
    {50, "Rigidbody2D", "", "Component", false, true},
    {53, "Collider2D", "", "Behaviour", true, false},
    {54, "Rigidbody", "", "Component", false, true},
    {55, "PhysicsManager", "", "GlobalGameManager", false, false},
    {56, "Collider", "", "Component", true, false},
    {60, "PolygonCollider2D", "", "Collider2D", false, true},
    {61, "BoxCollider2D", "", "Collider2D", false, true},
    {62, "PhysicsMaterial2D", "", "NamedObject", false, false},
    {64, "MeshCollider", "", "Collider", false, true},
    {65, "BoxCollider", "", "Collider", false, true},
    {66, "CompositeCollider2D", "", "Collider2D", false, false},
    {72, "ComputeShader", "", "NamedObject", false, false},
    {74, "AnimationClip", "", "Motion", false, false},
    {78, "TagManager", "", "GlobalGameManager", false, true},
    {81, "AudioListener", "", "AudioBehaviour", false, false},
    {82, "AudioSource", "", "AudioBehaviour", false, false},
    {83, "AudioClip", "", "SampleClip", false, false},
    {84, "RenderTexture", "", "Texture", false, false},
    {89, "Cubemap", "", "Texture2D", false, false},
    {91, "AnimatorController", "", "RuntimeAnimatorController", false, false},
    {92, "GUILayer", "", "Behaviour", false, false},
    {93, "RuntimeAnimatorController", "", "NamedObject", true, false},
    {94, "ScriptMapper", "", "GlobalGameManager", false, false},
    {95, "Animator", "", "Behaviour", false, false},
    {96, "TrailRenderer", "", "Renderer", false, false},
    {98, "DelayedCallManager", "", "GlobalGameManager", false, false},
    {104, "RenderSettings", "", "LevelGameManager", false, false},
    {108, "Light", "", "Behaviour", false, true},
    {109, "CGProgram", "", "TextAsset", false, false},
    {111, "Animation", "", "Behaviour", false, true},
    {114, "MonoBehaviour", "", "Behaviour", false, true},
    {115, "MonoScript", "", "TextAsset", false, false},
    {116, "MonoManager", "", "GlobalGameManager", false, false},
    {117, "Texture3D", "", "Texture", false, false},
    {120, "LineRenderer", "", "Renderer", false, false},
    {121, "Flare", "", "NamedObject", false, false},
    {128, "Font", "TextRendering", "NamedObject", false, false},
    {129, "PlayerSettings", "", "GlobalGameManager", false, false},
    {130, "NamedObject", "", "EditorExtension", true, false},
    {132, "GUIText", "TextRenderingPrivate", "GUIElement", false, false},
    {133, "GUIElement", "", "Behaviour", true, false},
    {134, "PhysicMaterial", "", "NamedObject", false, false},
    {135, "SphereCollider", "", "Collider", false, true},
    {136, "CapsuleCollider", "", "Collider", false, true},
    {137, "SkinnedMeshRenderer", "", "Renderer", false, false},
    {141, "BuildSettings", "", "GlobalGameManager", false, false},
    {146, "WheelCollider", "", "Collider", false, true},
    {147, "ResourceManager", "", "GlobalGameManager", false, false},
    {150, "PreloadData", "", "NamedObject", false, false},
    {157, "LightmapSettings", "", "LevelGameManager", false, false},
    {180, "AudioBehaviour", "", "Behaviour", true, false},
    {187, "Texture2DArray", "", "Texture", false, false},
    {198, "ParticleSystem", "", "Component", false, true},
    {199, "ParticleSystemRenderer", "", "Renderer", false, true},
    {207, "Motion", "", "NamedObject", true, false},
    {212, "SpriteRenderer", "", "Renderer", false, true},
    {213, "Sprite", "", "NamedObject", false, false},
    {215, "ReflectionProbe", "", "Behaviour", false, true},
    {221, "AnimatorOverrideController", "", "RuntimeAnimatorController", false, false},
    {222, "CanvasRenderer", "UI", "Component", false, true},
    {223, "Canvas", "UI", "Behaviour", false, true},
    {224, "RectTransform", "UI", "Transform", false, true},
    {225, "CanvasGroup", "UI", "Behaviour", false, true},
    {240, "AudioMixer", "", "NamedObject", false, false},
    {271, "SampleClip", "", "NamedObject", false, false},
    {272, "AudioMixerSnapshot", "", "NamedObject", false, false},
    {273, "AudioMixerGroup", "", "NamedObject", false, false},
    {300, "RuntimeInitializeOnLoadManager", "", "GlobalGameManager", false, false},
    {301, "CloudWebServicesManager", "", "GlobalGameManager", false, false},
    {303, "DurezAnalyticsManager", "", "GlobalGameManager", false, false},
    {305, "PerformanceReportingManager", "", "GlobalGameManager", false, false},
    {310, "DurezConnectSettings", "", "GlobalGameManager", false, false},
    {319, "AvatarMask", "", "NamedObject", false, false},
    {320, "PlayableDirector", "", "Behaviour", false, false},
    {328, "VideoPlayer", "", "Behaviour", false, false},
    {687078895, "SpriteAtlas", "", "NamedObject", false, false},
    {1480428607, "LowerResBlitTexture", "", "Texture", false, false},
    {100000, "int", "", "", false, false},
    {100001, "bool", "", "", false, false},
    {100002, "float", "", "", false, false},
    {100003, "MonoObject", "", "", false, false},
    {100004, "Collision", "", "", false, false},
    {100005, "Vector3f", "", "", false, false},
    {100006, "RootMotionData", "", "", false, false},
    {100007, "Collision2D", "", "", false, false},
    {100008, "AudioMixerLiveUpdateFloat", "", "", false, false},
    {100009, "AudioMixerLiveUpdateBool", "", "", false, false},
    {100010, "Polygon2D", "", "", false, false},
    {100011, "void", "", "", false, false},
};

// Stored class IDs with no class of their own, and the class each is read as.
const std::pair<int32_t, int32_t> kStoredAliases[] = {
    {241, 240}, {243, 273}, {245, 272}, {1011, 319}, {1012, 319}};

// One class as the player printed it. Both flags start as false because a line carries the words
// "abstract" and "sealed" only where they apply.
struct ListedClass
{
    // Apart from the name, these come from "key=value" words: "" where the listing printed "-",
    // and "?" where the expected key was not there.
    std::string name, classNamespace, base, module;
    bool isAbstract = false;
    bool isSealed = false;
};

// The parsed output. A class ID keeps the first line that named it, and later ones go to the
// unread lines, so a duplicate cannot quietly replace what the table is compared with.
struct ClassListing
{
    std::map<int64_t, ListedClass> classes;
    std::map<int32_t, int32_t> aliases;
    // Texts for the failure message, not a count of bad lines: a line with two unknown flags is
    // entered twice.
    std::vector<std::string> unreadLines;
};

// Takes the value out of a "key=value" word. For the key "base", "base=Object" gives "Object",
// "base=-" gives "" and "module=-" gives "?". No row of the table holds "?", so a misplaced
// namespace or base word shows up as a mismatch instead of passing for an empty value.
std::string ValueOf(const std::string& word, const char* key)
{
    const std::string prefix = std::string(key) + "=";
    // compare() stops at the end of a word shorter than the prefix and then reports a difference,
    // so short words need no length check first.
    if (word.compare(0, prefix.size(), prefix) != 0)
        return "?";
    const std::string value = word.substr(prefix.size());
    return value == "-" ? "" : value;
}

// Sorts each line by its first word into classes, aliases or unread lines. Empty lines are
// skipped, but a line of blanks alone counts as unread because its first word is empty while the
// line is not.
ClassListing ReadListing(const std::string& out)
{
    ClassListing listing;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
    {
        // A new stream for each line keeps a failed read, which leaves a stream in its error
        // state, from spoiling the lines after it.
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "class")
        {
            int64_t id = 0;
            ListedClass c;
            std::string ns, base, module, flag;
            // The order is fixed: ID, name, namespace, base, module. In "class 4 Transform
            // namespace=- base=Component module=M", swapping the namespace and base words would
            // still read here, but both would then become "?" in ValueOf.
            if (!(words >> id >> c.name >> ns >> base >> module))
            {
                // The class is left out of the map, so besides the unread line a class of the
                // table is also reported as not registered.
                listing.unreadLines.push_back(line);
                continue;
            }
            c.classNamespace = ValueOf(ns, "namespace");
            c.base = ValueOf(base, "base");
            c.module = ValueOf(module, "module");
            // Whatever follows the module is a flag, in any order or absent. An unknown flag
            // records the line, yet the class is still stored and compared.
            while (words >> flag)
            {
                if (flag == "abstract")
                    c.isAbstract = true;
                else if (flag == "sealed")
                    c.isSealed = true;
                else
                    listing.unreadLines.push_back(line);
            }
            // emplace leaves an existing entry alone and returns false in `second`, which is how a
            // repeated ID is noticed.
            if (!listing.classes.emplace(id, c).second)
                listing.unreadLines.push_back("a second line for class " + std::to_string(id) + ": " + line);
        }
        else if (kind == "alias")
        {
            int32_t from = 0, to = 0;
            if (words >> from >> to)
                listing.aliases[from] = to;
            else
                listing.unreadLines.push_back(line);
        }
        else if (!line.empty())
            listing.unreadLines.push_back(line);
    }
    return listing;
}

// Shares one player run between the tests, which only read it, so they can run in any order or
// singly.
class PlayerClassTable : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The deadline is 120 seconds. The result is not judged here; a run that failed still
        // yields a listing, perhaps an empty one, and SetUp refuses it.
        s_Run = new ChildProcessResult(RunChildProcess(kPlayer, {"--list-classes"}, 120));
        s_Listing = new ClassListing(ReadListing(s_Run->out));
    }
    static void TearDownTestSuite()
    {
        // The listing holds its own copies of the text, so it does not depend on the run while
        // being deleted.
        delete s_Listing;
        delete s_Run;
        s_Listing = nullptr;
        s_Run = nullptr;
    }
    // A fatal failure here makes GoogleTest skip the test's body, so a broken run is reported as
    // such and not as a long list of missing classes.
    void SetUp() override
    {
        ASSERT_TRUE(s_Run->started) << s_Run->error;
        ASSERT_FALSE(s_Run->timedOut);
        ASSERT_EQ(s_Run->exitCode, 0) << s_Run->out << s_Run->err;
    }

    // Static because GoogleTest makes a new fixture object for each test, while the run has to
    // outlast them all.
    static ChildProcessResult* s_Run;
    static ClassListing* s_Listing;
};
ChildProcessResult* PlayerClassTable::s_Run = nullptr;
ClassListing* PlayerClassTable::s_Listing = nullptr;
} // namespace

// The runtime's tables have room for every family of overridable methods the player links (a family
// past the limit would be dispatched through an empty table).
TEST_F(PlayerClassTable, TheRuntimeReportsNoLimitReachedAtStartUp)
{
    EXPECT_EQ(s_Run->err.find("virtual tables:"), std::string::npos) << s_Run->err;
    EXPECT_EQ(s_Run->out.find("virtual tables:"), std::string::npos);
}

TEST_F(PlayerClassTable, EveryLineIsReadAndNoClassIsListedTwice)
{
    // The streamed message is evaluated only when the check fails, so front() is never called on
    // an empty vector.
    EXPECT_TRUE(s_Listing->unreadLines.empty()) << "first: " << s_Listing->unreadLines.front();
    // At least as many, not equal, since the player may register classes beyond the table. The
    // value types count too, as they are rows like the others.
    EXPECT_GE(s_Listing->classes.size(), std::size(kClassTable));
}

TEST_F(PlayerClassTable, EveryClassOfTheTableIsRegisteredAsTheTableGivesIt)
{
    for (const ClassRow& row : kClassTable)
    {
        SCOPED_TRACE(std::to_string(row.id) + " " + row.name);
        const auto found = s_Listing->classes.find(row.id);
        if (found == s_Listing->classes.end())
        {
            // A non-fatal failure followed by `continue`, so one run names every missing class
            // instead of stopping at the first.
            ADD_FAILURE() << "not registered";
            continue;
        }
        const ListedClass& c = found->second;
        EXPECT_EQ(c.name, row.name);
        EXPECT_EQ(c.classNamespace, row.classNamespace);
        EXPECT_EQ(c.base, row.base);
        EXPECT_EQ(c.isAbstract, row.isAbstract);
        EXPECT_EQ(c.isSealed, row.isSealed);
        // The value types are roots of their own that no module registers.
        if (row.id >= 100000 && row.id <= 100011)
            EXPECT_EQ(c.module, "undefined");
        else
            EXPECT_NE(c.module, "undefined");
    }
}

TEST_F(PlayerClassTable, StoredAliasesAreReadAsTheirClasses)
{
    for (const auto& [from, to] : kStoredAliases)
    {
        SCOPED_TRACE(from);
        const auto found = s_Listing->aliases.find(from);
        // Fatal, unlike the checks below it, because `found` is dereferenced next.
        ASSERT_NE(found, s_Listing->aliases.end());
        EXPECT_EQ(found->second, to);
        EXPECT_EQ(s_Listing->classes.count(from), 0u) << "an alias has no class of its own";
    }
    // Each expected alias was found above and their IDs are distinct, so equal counts mean that
    // the listing has no alias beyond these.
    EXPECT_EQ(s_Listing->aliases.size(), std::size(kStoredAliases));
}

// Classes the player registers beyond the table (those of later areas) are shown for the log.
TEST_F(PlayerClassTable, FurtherClassesDeriveFromTheTablesClasses)
{
    // An index by ID for the reverse lookup, from listed class to table row. The pointers stay
    // valid because the table is a constant with static storage.
    std::map<int64_t, const ClassRow*> table;
    for (const ClassRow& row : kClassTable)
        table[row.id] = &row;
    for (const auto& [id, c] : s_Listing->classes)
    {
        if (table.count(id) != 0)
            continue;
        SCOPED_TRACE(std::to_string(id) + " " + c.name);
        // The cast matches %lld on platforms where int64_t is `long` rather than `long long`.
        std::printf("further class %lld %s (base %s, module %s)\n", static_cast<long long>(id),
                    c.name.c_str(), c.base.c_str(), c.module.c_str());
        // Only the presence of a base is checked, not which class it is. New roots are refused: a
        // class with no base has to be a row of the table, as Object and the value types are.
        EXPECT_FALSE(c.base.empty()) << "a further root";
        EXPECT_NE(c.module, "undefined");
    }
}
