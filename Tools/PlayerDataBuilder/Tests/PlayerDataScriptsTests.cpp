// The writer's script behaviours in-process, with a script class of this program's own whose fields
// cover every kind a description can give: each value is stored by the behaviour's own streamed write
// (read back here through the serialized-file dump, which prints what the stored type tree says);
// fields the class does not serialize and values that do not suit a field are refused with the
// object, the script and the field named; the script asset stores the names the player finds the
// class by; files without type trees hold the same object bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVectors.h"
#include "Runtime/Allocator/SanitizerFeatures.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/ChildProcess.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"
#include "Tools/PlayerDataBuilder/PlayerDataWriter.h"

// The collector finds references on thread stacks; AddressSanitizer's fake stacks would move locals
// off them, so this executable keeps them on the real stack.
#if defined(ENGINE_ADDRESS_SANITIZER)
extern "C" const char* __asan_default_options()
{
    // The sanitizer's runtime looks this function up by its C name while the process starts, so
    // neither the name nor the linkage can change. Options in the ASAN_OPTIONS environment
    // variable still take precedence.
    return "detect_stack_use_after_return=0";
}
#endif

namespace builderscripts
{
// The same name is written out in the assembly lists of the descriptions below and in the expected
// script asset. A class is found only if its assembly is listed, so these spellings must agree.
inline constexpr const char* kAssembly = "PlayerDataBuilderTests.dll";

// The fields stand once, in the .inc file, which is included three times: here to declare them,
// and at the end of the file to define and to register them. A field added there therefore reaches
// the struct and the member table together. Several messages expected below quote the field names,
// their types and the order of the first two.
struct FieldKinds : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(FieldKinds, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Tools/PlayerDataBuilder/Tests/FieldKinds.members.inc"
};

// The values are not consecutive, so a stored 7 cannot be confused with a position in the list.
// They are repeated by hand where Mode is registered below.
enum class Mode : std::int32_t
{
    kFirst = 0,
    kSeventh = 7,
};

// A serializable structure and class, nested in the linked script.
struct Point
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Tools/PlayerDataBuilder/Tests/Point.members.inc"
};
// A class derived from scripting::Object, while Point is a plain value structure. The two are
// registered differently and both marked serializable, and Linked holds each of them alone and in
// lists.
struct Inner : scripting::Object
{
    SCRIPTING_OBJECT(Inner, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Tools/PlayerDataBuilder/Tests/Inner.members.inc"
};

// Fields of the kinds that name other things: enums, nested classes and structures, lists, and
// references to objects of the data.
struct Linked : RazezAraruz::MonoBehaviour
{
    // References are typed by their field: the tests point three fields at the same object "Other"
    // and expect three different stored targets.
    SCRIPTING_OBJECT(Linked, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Tools/PlayerDataBuilder/Tests/Linked.members.inc"
};

// Derives from ScriptableObject: no script behaviour.
struct AssetScript : RazezAraruz::ScriptableObject
{
    // It is registered like the others, so naming it in a description gets past the search for the
    // class and is refused for its base class instead.
    SCRIPTING_OBJECT(AssetScript, RazezAraruz::ScriptableObject)
#define SCRIPTING_MEMBERS_DECLARE
#include "Tools/PlayerDataBuilder/Tests/AssetScript.members.inc"
};
} // namespace builderscripts

// Mode and Point carry no SCRIPTING_OBJECT line, so these specialisations tie them to their class
// records. They must be declared before anything uses the primary template for these types, which
// is why they stand ahead of the tests while the registrations come last.
template <>
struct scripting::ManagedClassOf<builderscripts::Mode>
{
    static ::scripting::ClassRecord* Get();
};
template <>
struct scripting::ManagedClassOf<builderscripts::Point>
{
    static ::scripting::ClassRecord* Get();
};

namespace
{
using builderscripts::FieldKinds;

// The path of the dump program, set by the build of this test; the tests run it as a child process
// and search its output.
const char* const kDump = SERIALIZED_FILE_DUMP_PATH;

// The description of one scene object "Holder" with the fixture script and the given fields.
std::string Described(const std::string& fields, const std::string& className = "BuilderScripts.FieldKinds",
                      const std::string& extraTop = "")
{
    // `fields` is the inside of a JSON object without its braces, so empty text means that no
    // field is set. `extraTop` goes in front of "scene" and must bring its own trailing comma. The
    // single object with a single script is what makes the errors below start with
    // scene.objects[0].scripts[0].
    return R"({)" + extraTop + R"("scene": {"path": "Assets/S.durez", "objects": [{"name": "Holder",
        "scripts": [{"class": ")" +
           className + R"(", "fields": {)" + fields + R"(}}]}]},
        "scripting": {"assemblies": [{"name": "RazezAraruz.dll", "type": 2},
            {"name": "RazezAraruz.CoreModule.dll", "type": 2}, {"name": "PlayerDataBuilderTests.dll"}]}})";
}

PlayerDataDescription Describe(const std::string& json)
{
    // Parsing is expected to succeed even in the tests of refusals: their fields are valid JSON of
    // the right shape, and only the build, which knows the script class, can tell that a value
    // does not suit.
    PlayerDataDescription description;
    std::string error;
    EXPECT_TRUE(ParsePlayerDataDescription(json, description, error)) << error;
    return description;
}

const PlayerDataFile* FindFile(const PlayerDataBuild& build, const char* name)
{
    // The pointer leads into the build's own list, so it holds only until that build is changed or
    // built again. Null means that no file has the name.
    for (const PlayerDataFile& file : build.files)
        if (file.name == name)
            return &file;
    return nullptr;
}

// The bytes of every object of the stored file, with whether it has type trees.
struct StoredFile
{
    // Tells whether the file describes the layout of its objects; the bytes below must be the same
    // either way.
    bool typeTrees = false;
    std::vector<std::pair<int64_t, std::string>> objects; // path ID, bytes
    // The script types the file refers to, each as a file index and the identifier of the script
    // asset in that file.
    std::vector<ScriptTypeReference> scripts;
};

// The file is read twice: the engine's reader supplies the table of objects, and a plain stream
// supplies the bytes, which are then cut out by each entry's start and size. The bytes are thus
// the stored ones, untouched by any object's read function. If the reader refuses the file, the
// failure is recorded and the result stays empty.
StoredFile ReadStored(const std::string& path)
{
    StoredFile stored;
    SerializedFileReader* reader = CreateSerializedFileReader(kMemSerialization);
    const SerializedFileInitResult result = SerializedFileInitializeRead(
        *reader, path.c_str(), ResourceImageGroup(), kSerializedFileCacheSize, 0);
    EXPECT_EQ(result, kSerializedFileOK) << path;
    if (result == kSerializedFileOK)
    {
        stored.typeTrees = reader->HasTypeTrees();
        std::ifstream in(path, std::ios::binary);
        // The extra parentheses around the first iterator keep this from being read as the
        // declaration of a function.
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const ObjectTableEntry& entry : reader->GetObjects())
            stored.objects.emplace_back(entry.pathID, bytes.substr(entry.start, entry.byteSize));
        for (const ScriptTypeReference& script : reader->GetScriptTypes())
            stored.scripts.push_back(script);
    }
    // Reached on both paths, so the reader is also released when the file could not be opened.
    SerializedFileRelease(reader);
    return stored;
}

// The managed runtime starts once, on the main thread, before the first test; one scripted build
// makes what stays for the process (the runtime's settings, the first class and cache tables), so
// each test's memory baseline holds it.
class ScriptedBuildEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // This engine lasts only for the set-up; the tests start their own, and what stays between
        // them is the managed runtime itself.
        PlayerDataEngine engine(nullptr, PlayerDataScripting::kStartRuntime);
        ASSERT_TRUE(engine.IsReady());
        PlayerDataBuild build;
        std::string error;
        ASSERT_TRUE(
            BuildPlayerData(Describe(Described(R"("count": 1)")), PlayerDataArchiveMode::kNone, build, error))
            << error;
    }
};
// The call runs while statics are initialised, ahead of the tests. googletest takes ownership of
// the environment, so it must not be deleted here; the variable exists only to make the call
// happen.
[[maybe_unused]] ::testing::Environment* const g_Environment =
    ::testing::AddGlobalTestEnvironment(new ScriptedBuildEnvironment);

// Each test has an engine, a build result and a folder of its own. The usual path is Build, which
// fills `build`, then Write, which puts one of its files on disk for the dump program or for
// ReadStored.
class PlayerDataScriptsTest : public ::testing::Test
{
protected:
    // The managed runtime and the statics of other units record into standard containers and stay
    // for the process.
    void SetUp() override
    {
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        // Created here and not as a plain member, so that the label is exempted first and TearDown
        // can end the engine while the build and the folder still exist.
        engine = std::make_unique<PlayerDataEngine>(nullptr, PlayerDataScripting::kStartRuntime);
        ASSERT_TRUE(engine->IsReady());
    }
    void TearDown() override { engine.reset(); }

    // Builds the description; the files are kept in `build`.
    bool Build(const std::string& json, std::string& error)
    {
        // The result goes to the member, so a later call in the same test replaces it: copy it to
        // compare two builds, and reset it where a refusal must be seen to leave no files.
        return BuildPlayerData(Describe(json), PlayerDataArchiveMode::kNone, build, error);
    }
    // The stored file written into the folder.
    std::string Write(const char* name)
    {
        // A missing file is recorded as a failure and gives an empty path; ASSERT cannot be used
        // in a function that returns a value. Callers that run the dump then also stop at its exit
        // code.
        const PlayerDataFile* file = FindFile(build, name);
        EXPECT_NE(file, nullptr) << name;
        return file == nullptr ? std::string()
                               : folder.Write(name, std::string(file->bytes.begin(), file->bytes.end()));
    }

    std::unique_ptr<PlayerDataEngine> engine;
    PlayerDataBuild build;
    TemporaryDirectory folder{"player-data-scripts"};
};
} // namespace

// The values are set together in one build, and each is then looked for in the same dump.
// Agreement means that the description's value went into the behaviour's field, through its own
// write, and out again by the stored type tree.
TEST_F(PlayerDataScriptsTest, EveryKindOfValueIsStoredByTheBehavioursOwnWrite)
{
    struct ValueCase
    {
        const char* json;    // "name": value
        // The fragment includes the line's indentation and its newline, so a value must match to
        // its end: "-7" followed by a newline is not found in "-70".
        const char* printed; // what the dump prints for the stored field
    };
    // Some values sit at an edge. 9007199254740993 is 2^53 + 1, which a double cannot hold, so a
    // 64-bit integer passed through one would come back as ...992. 2147483647 is the largest
    // 32-bit integer. The JSON escape in "text" must arrive as the two UTF-8 bytes c3 a9. The
    // fractions are exact in binary, so they print without rounding digits.
    const ValueCase kCases[] = {
        {R"("flag": true)", "  flag (UInt8): 1\n"},
        {R"("count": -7)", "  count (int): -7\n"},
        {R"("big": 9007199254740993)", "  big (SInt64): 9007199254740993\n"},
        {R"("ratio": 2.5)", "  ratio (float): 2.5\n"},
        {R"("precise": 0.125)", "  precise (double): 0.125\n"},
        {R"("text": "h\u00e9llo")", "  text (string): \"h\xc3\xa9llo\"\n"},
        {R"("v2": [1, 2])", "  v2 (Vector2f)\n    x (float): 1\n    y (float): 2\n"},
        {R"("v3": [0.5, -1, 3])",
         "  v3 (Vector3f)\n    x (float): 0.5\n    y (float): -1\n    z (float): 3\n"},
        {R"("v4": [1, 2, 3, 4])", "  v4 (Vector4f)\n    x (float): 1\n    y (float): 2\n    z (float): 3\n"
                                  "    w (float): 4\n"},
        {R"("turn": [0, 0, 0, 1])", "  turn (Quaternionf)\n    x (float): 0\n    y (float): 0\n"
                                    "    z (float): 0\n    w (float): 1\n"},
        {R"("tint": [1, 0.5, 0, 1])", "  tint (ColorRGBA)\n    r (float): 1\n    g (float): 0.5\n"
                                      "    b (float): 0\n    a (float): 1\n"},
        {R"("ints": [3, -2, 1])", "  ints (vector): 3 elements: 3, -2, 1\n"},
        {R"("floats": [0.25])", "  floats (vector): 1 element: 0.25\n"},
        {R"("words": ["a", "bc"])",
         "  words (vector): 2 elements\n    [0] (string): \"a\"\n    [1] (string): \"bc\"\n"},
        {R"("switches": [true, false])", "  switches (vector): 2 elements: 1, 0\n"},
        {R"("area": [0.25, -0.5, 2, 3])", "  area (Rectf)\n    x (float): 0.25\n    y (float): -0.5\n"
                                          "    width (float): 2\n    height (float): 3\n"},
        {R"("padding": [1, -2, 3, 2147483647])", "  padding (RectOffset)\n    m_Left (int): 1\n"
                                                 "    m_Right (int): -2\n    m_Top (int): 3\n"
                                                 "    m_Bottom (int): 2147483647\n"},
        {R"("kept": 11)", "  kept (int): 11\n"},
    };
    std::string fields;
    // The cases hold a name with its value, so joining them with commas gives the inside of one
    // "fields" object.
    for (const ValueCase& c : kCases)
        fields += (fields.empty() ? "" : ", ") + std::string(c.json);
    std::string error;
    ASSERT_TRUE(Build(Described(fields), error)) << error;
    const std::string level = Write(kPlayerDataFirstLevelName);
    const ChildProcessResult dump = RunChildProcess(kDump, {"--objects", level});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    // An expectation, so one run reports each value that is missing, together with the whole dump.
    for (const ValueCase& c : kCases)
        EXPECT_NE(dump.out.find(c.printed), std::string::npos) << c.json << "\n" << dump.out;
    // The private field without SerializeField is not part of the stored form.
    EXPECT_EQ(dump.out.find("hidden"), std::string::npos) << dump.out;
    // One script type, naming the asset at path ID 2 of the managers' assets file (the file's
    // external reference 1).
    const StoredFile stored = ReadStored(level);
    // Asserted before the element is read. One scripted object must give exactly one script type.
    ASSERT_EQ(stored.scripts.size(), 1u);
    EXPECT_EQ(stored.scripts[0].fileIndex, 1);
    EXPECT_EQ(stored.scripts[0].localIdentifier, 2);
}

// A field that the description leaves out keeps what the class sets, here 0 and false. An explicit
// null is accepted for a string or an array, and as the stored form has no null for them, it
// becomes an empty string and an array of no elements.
TEST_F(PlayerDataScriptsTest, UnlistedFieldsKeepTheClassDefaultsAndNullsAreStoredEmpty)
{
    std::string error;
    ASSERT_TRUE(Build(Described(R"("text": null, "ints": null)"), error)) << error;
    const ChildProcessResult dump = RunChildProcess(kDump, {"--objects", Write(kPlayerDataFirstLevelName)});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    for (const char* printed : {"  count (int): 0\n", "  text (string): \"\"\n",
                                "  ints (vector): 0 elements", "  flag (UInt8): 0\n"})
        EXPECT_NE(dump.out.find(printed), std::string::npos) << printed << "\n" << dump.out;
}

// Each message has the place in the description, then the field with its managed type, then the
// class and the object, and last what the field takes and what it got. Only the start is compared,
// so a case may stop early, as the one for "speed" does within the list of fields.
TEST_F(PlayerDataScriptsTest, FieldsAndValuesThatDoNotSuitAreRefusedWithTheirPlace)
{
    const std::string where = "scene.objects[0].scripts[0]";
    // The leading and trailing spaces belong to it: it stands between the field's type and the
    // word "takes".
    const std::string subject = " of BuilderScripts.FieldKinds on \"Holder\" ";
    struct BadValue
    {
        std::string fields;
        std::string error;
    };
    // The way a bad element is named depends on the field. For an array such as "ints" the place
    // itself gets the index, as in "ints[1]"; for a value of fixed size such as "v2" or "padding"
    // the place stays the field and the text says "element 1". The numbers lie just outside the
    // ranges: 2147483648 is one more than a 32-bit integer holds, and 1e300 is a good double but
    // far beyond a float.
    const BadValue kCases[] = {
        {R"("speed": 1)", where + ".fields.speed: BuilderScripts.FieldKinds on \"Holder\" has no serialized "
                                  "field \"speed\" (its serialized fields: \"flag\", \"count\""},
        {R"("hidden": 1)", where +
                               ".fields.hidden: BuilderScripts.FieldKinds on \"Holder\" has no serialized "
                               "field \"hidden\""},
        {R"("count": 2.5)", where + ".fields.count: the field \"count\" (System.Int32)" + subject +
                                "takes a whole number from -2147483648 to 2147483647"},
        {R"("count": 2147483648)", where + ".fields.count: the field \"count\" (System.Int32)" + subject +
                                       "takes a whole number from -2147483648 to 2147483647"},
        {R"("count": "3")", where + ".fields.count: the field \"count\" (System.Int32)" + subject +
                                "takes a number, not a string"},
        {R"("ratio": 1e300)", where + ".fields.ratio: the field \"ratio\" (System.Single)" + subject +
                                  "takes a number within the range of a float"},
        {R"("flag": 1)", where + ".fields.flag: the field \"flag\" (System.Boolean)" + subject +
                             "takes a boolean, not a whole number"},
        {R"("text": 5)", where + ".fields.text: the field \"text\" (System.String)" + subject +
                             "takes a string or null, not a whole number"},
        {R"("v3": [1, 2])", where + ".fields.v3: the field \"v3\" (RazezAraruz.Vector3)" + subject +
                                "takes an array of 3 numbers, not one of 2 elements"},
        {R"("v2": [1, "y"])", where + ".fields.v2: the field \"v2\" (RazezAraruz.Vector2)" + subject +
                                  "takes numbers within the range of a float; element 1 is a string"},
        {R"("ints": [1, "2"])", where + ".fields.ints[1]: the field \"ints\" (System.Int32[])" + subject +
                                    "takes a number, not a string"},
        {R"("ints": 3)", where + ".fields.ints: the field \"ints\" (System.Int32[])" + subject +
                             "takes an array or null, not a whole number"},
        {R"("area": [0, 0, 1])", where + ".fields.area: the field \"area\" (RazezAraruz.Rect)" + subject +
                                     "takes an array of 4 numbers, not one of 3 elements"},
        {R"("padding": [1, 2, 3])",
         where + ".fields.padding: the field \"padding\" (RazezAraruz.RectOffset)" + subject +
             "takes an array of 4 whole numbers (left, right, top, bottom), not one "
             "of 3 elements"},
        {R"("padding": {"left": 1})", where +
                                          ".fields.padding: the field \"padding\" (RazezAraruz.RectOffset)" +
                                          subject + "takes an array of 4 whole numbers"},
        {R"("padding": [0, 2.5, 0, 0])",
         where + ".fields.padding: the field \"padding\" (RazezAraruz.RectOffset)" + subject +
             "takes whole numbers of 32 bits; element 1 is not whole"},
        {R"("padding": [0, 0, 2147483648, 0])",
         where + ".fields.padding: the field \"padding\" (RazezAraruz.RectOffset)" + subject +
             "takes whole numbers of 32 bits; element 2 is out of range"},
        {R"("padding": [0, 0, 0, "1"])",
         where + ".fields.padding: the field \"padding\" (RazezAraruz.RectOffset)" + subject +
             "takes whole numbers of 32 bits; element 3 is a string"},
    };
    for (const BadValue& c : kCases)
    {
        // Names the fields of the case in any failure reported inside the loop.
        SCOPED_TRACE(c.fields);
        std::string error;
        EXPECT_FALSE(Build(Described(c.fields), error));
        EXPECT_EQ(error.compare(0, c.error.size(), c.error), 0) << error;
        // A refused build must leave no files, not even those that do not depend on the bad value.
        EXPECT_TRUE(build.files.empty());
    }
}

// The range of "limited" is 0 to 20 with both ends included: 0 and 20 are stored, while 20.5 and
// -0.25 are refused and not clamped.
TEST_F(PlayerDataScriptsTest, ValuesBeyondAFieldsInspectorRangeAreRefused)
{
    const std::string refused =
        "scene.objects[0].scripts[0].fields.limited: the field \"limited\" (System.Single) "
        "of BuilderScripts.FieldKinds on \"Holder\" takes a number from 0 to 20 (its "
        "inspector range), not ";
    const struct
    {
        const char* value;
        const char* printed; // the stored field when accepted, else null
        // The number as the message prints it, which can differ from the description's spelling:
        // 1e9 is shown as 1e+09.
        const char* shown;   // the value as the refusal names it
    } kCases[] = {
        {"0", "  limited (float): 0\n", nullptr},
        {"20", "  limited (float): 20\n", nullptr},
        {"7.5", "  limited (float): 7.5\n", nullptr},
        {"20.5", nullptr, "20.5"},
        {"-0.25", nullptr, "-0.25"},
        {"1e9", nullptr, "1e+09"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.value);
        // The accepted cases come first and leave files behind; without this reset, the check that
        // a refusal leaves none could see theirs.
        build = PlayerDataBuild();
        std::string error;
        const bool built = Build(Described(std::string(R"("limited": )") + c.value), error);
        if (c.printed == nullptr)
        {
            EXPECT_FALSE(built);
            // The whole message is compared here and not only its start, so nothing may follow the
            // value.
            EXPECT_EQ(error, refused + c.shown);
            EXPECT_TRUE(build.files.empty());
            continue;
        }
        ASSERT_TRUE(built) << error;
        const ChildProcessResult dump =
            RunChildProcess(kDump, {"--objects", Write(kPlayerDataFirstLevelName)});
        ASSERT_EQ(dump.exitCode, 0) << dump.err;
        EXPECT_NE(dump.out.find(c.printed), std::string::npos) << dump.out;
    }
    // A field without a range takes any float.
    build = PlayerDataBuild();
    // 1e30 is far outside 0 to 20 but below the largest float, about 3.4e38, so only a range of
    // the field's own could refuse it.
    std::string error;
    EXPECT_TRUE(Build(Described(R"("ratio": 1e30)"), error)) << error;
}

// Three ways to fail: a name that no listed assembly has, a class that is found but derives from
// ScriptableObject, and the engine's own Transform component. Only the first message lists the
// assemblies, in the order of the description; the other two name the object that was to carry the
// script.
TEST_F(PlayerDataScriptsTest, ClassesThatCannotBeScriptBehavioursAreRefused)
{
    const std::string where = "scene.objects[0].scripts[0].class: ";
    const std::pair<const char*, std::string> kCases[] = {
        {"BuilderScripts.Missing", where + "unknown script class \"BuilderScripts.Missing\" (not in the "
                                           "assemblies RazezAraruz.dll, RazezAraruz.CoreModule.dll, "
                                           "PlayerDataBuilderTests.dll)"},
        {"BuilderScripts.AssetScript",
         where + "\"BuilderScripts.AssetScript\" on \"Holder\" cannot be a script behaviour: "},
        {"RazezAraruz.Transform",
         where + "\"RazezAraruz.Transform\" on \"Holder\" cannot be a script behaviour: "},
    };
    for (const auto& [className, expected] : kCases)
    {
        SCOPED_TRACE(className);
        std::string error;
        // No fields are given, so the class is the only thing in the description that can be
        // refused.
        EXPECT_FALSE(Build(Described("", className), error));
        EXPECT_EQ(error.compare(0, expected.size(), expected), 0) << error;
        EXPECT_TRUE(build.files.empty());
    }
}

// The script asset is read back into a real MonoScript, by the read function that the engine has
// for it, so the names are checked as the engine sees them and not as raw bytes.
TEST_F(PlayerDataScriptsTest, TheScriptAssetStoresTheNamesThePlayerFindsTheClassBy)
{
    std::string error;
    ASSERT_TRUE(Build(Described(R"("count": 1)"), error)) << error;
    const StoredFile stored = ReadStored(Write(kPlayerDataGlobalAssetsName));
    ASSERT_EQ(stored.objects.size(), 2u); // the preload data, then the script
    // The script has path ID 2, the same identifier that the level's script type names in the
    // first test; the two files are tied together by this number.
    EXPECT_EQ(stored.objects[1].first, 2);
    // Read by the script asset's own streamed read.
    Object* object = ProduceObjectFromType(nullptr, MonoScript::GetClassRuntimeType(), 0, kMemBaseObject,
                                           kCreateObjectDefault);
    ASSERT_NE(object, nullptr);
    MonoScript& script = static_cast<MonoScript&>(*object);
    const std::string& bytes = stored.objects[1].second;
    dynamic_array<uint8_t> data(kMemTempAlloc);
    // The bytes are held as char, which may be signed, so each is cast to the unsigned type that
    // the reader takes.
    for (char c : bytes)
        data.push_back(static_cast<uint8_t>(c));
    EXPECT_TRUE(ReadObjectFromMemory(script, data, 0));
    EXPECT_STREQ(script.GetName(), "FieldKinds");
    // The object's own name and the class name are stored separately, though they are equal here;
    // the namespace has its own field and is not part of either.
    EXPECT_EQ(script.GetScriptClassName(), "FieldKinds");
    EXPECT_EQ(script.GetNameSpace(), "BuilderScripts");
    EXPECT_EQ(script.GetAssemblyName(), "PlayerDataBuilderTests.dll");
    // The object was produced by hand and belongs to no loaded file, so the test has to delete it.
    DeleteObjectInternal(object);
}

// Type trees describe the layout of the objects but are not part of them. Leaving them out may
// shorten the file and move the objects, so the comparison is by object and not by whole files.
TEST_F(PlayerDataScriptsTest, WithoutTypeTreesEveryObjectKeepsItsBytes)
{
    const std::string fields = R"("count": 3, "text": "t", "ints": [1, 2], "v3": [1, 2, 3])";
    std::string error;
    ASSERT_TRUE(Build(Described(fields), error)) << error;
    // A copy, because the second Build writes into the same member.
    const PlayerDataBuild withTrees = build;
    // The added text ends with a comma, since it stands in front of the "scene" key.
    ASSERT_TRUE(Build(Described(fields, "BuilderScripts.FieldKinds", R"("typeTrees": false, )"), error))
        << error;
    ASSERT_EQ(build.files.size(), withTrees.files.size());
    // Files are paired by index, so this also relies on both builds listing them in the same
    // order; the equal counts are asserted above.
    for (size_t i = 0; i < build.files.size(); ++i)
    {
        // Plain files have neither an object table nor type trees to compare.
        if (!build.files[i].serialized)
            continue;
        SCOPED_TRACE(build.files[i].name);
        // A new folder for each file, as the names "with" and "without" are used again in each
        // round.
        TemporaryDirectory pair{"player-data-trees"};
        const PlayerDataFile& with = withTrees.files[i];
        const PlayerDataFile& without = build.files[i];
        const StoredFile a =
            ReadStored(pair.Write("with", std::string(with.bytes.begin(), with.bytes.end())));
        const StoredFile b =
            ReadStored(pair.Write("without", std::string(without.bytes.begin(), without.bytes.end())));
        EXPECT_TRUE(a.typeTrees);
        EXPECT_FALSE(b.typeTrees);
        // The pairs hold the path ID and the bytes, so the numbering and the order of the objects
        // must agree as well as their contents.
        EXPECT_EQ(a.objects, b.objects);
        EXPECT_EQ(a.scripts, b.scripts);
    }
}

// The linked script on "Holder", "Other" with the fixture script beside it, and one prefab.
std::string DescribedLinked(const std::string& fields)
{
    // The order of the objects fixes the path IDs expected below. The prefab "P" belongs to a
    // resource and so to a hierarchy of its own: it is reached by the path "prefabs/p" and not by
    // an object's name.
    return R"({"scene": {"path": "Assets/S.durez", "objects": [
        {"name": "Holder", "scripts": [{"class": "BuilderScripts.Linked", "fields": {)" +
           fields + R"(}}]},
        {"name": "Other", "scripts": [{"class": "BuilderScripts.FieldKinds", "fields": {"count": 4}}]}]},
      "resources": [{"path": "prefabs/p", "objects": [{"name": "P"}]}],
      "scripting": {"assemblies": [{"name": "RazezAraruz.dll", "type": 2},
          {"name": "RazezAraruz.CoreModule.dll", "type": 2}, {"name": "PlayerDataBuilderTests.dll"}]}})";
}

// What is stored for a reference depends on the field's type. "Other" stands behind three fields:
// the GameObject field gets path ID 4, the Transform field 5 and the script field 6.
TEST_F(PlayerDataScriptsTest, EnumsNestedClassesListsAndReferencesAreStored)
{
    // Several entries are partial on purpose: "point" gives only y, so x must stay 0; the first of
    // "inners" has no "tags" and the second an empty list; and "many" ends with a null, which is
    // stored as file 0, path ID 0.
    const std::string fields = R"("mode": 7,
        "inner": {"a": 5, "p": {"x": 1, "y": -2}, "tags": [3, 4]},
        "point": {"y": 9},
        "inners": [{"a": 1}, {"a": 2, "tags": []}],
        "points": [{"x": 6, "y": 7}],
        "target": {"object": "Other"}, "targetTransform": {"object": "Other"}, "peer": {"object": "Other"},
        "prefab": {"resource": "prefabs/p"}, "many": [{"object": "Holder"}, null])";
    std::string error;
    ASSERT_TRUE(Build(DescribedLinked(fields), error)) << error;
    const std::string level = Write(kPlayerDataFirstLevelName);
    const ChildProcessResult dump = RunChildProcess(kDump, {"--objects", level});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    // Scene path IDs: Holder 1, its transform 2, its script 3; Other 4, its transform 5, its script 6.
    // The prefab is resources.assets' path ID 1, reached through the scene's second external file.
    const char* const kPrinted[] = {
        "  mode (int): 7\n",
        "  inner (Inner)\n    a (int): 5\n    p (Point)\n      x (int): 1\n      y (int): -2\n"
        "    tags (vector): 2 elements: 3, 4\n",
        "  point (Point)\n    x (int): 0\n    y (int): 9\n",
        "  inners (Inner): 2 elements\n    [0] (Inner)\n      a (int): 1\n",
        "    [1] (Inner)\n      a (int): 2\n",
        "  points (Point): 1 element\n    [0] (Point)\n      x (int): 6\n      y (int): 7\n",
        "  target (PPtr<$GameObject>): file 0, path ID 4\n",
        "  targetTransform (PPtr<$Transform>): file 0, path ID 5\n",
        "  peer (PPtr<$FieldKinds>): file 0, path ID 6\n",
        "  many (vector): 2 elements\n    [0] (PPtr<$GameObject>): file 0, path ID 1\n"
        "    [1] (PPtr<$GameObject>): file 0, path ID 0\n",
    };
    // The fragments for nested values span several lines, so they also check the order of the
    // fields and the depth at which they are stored.
    for (const char* printed : kPrinted)
        EXPECT_NE(dump.out.find(printed), std::string::npos) << printed << "\n" << dump.out;
    // The prefab: path ID 1 of the scene's second external file, resources.assets.
    EXPECT_NE(dump.out.find("  prefab (PPtr<$GameObject>): file 2, path ID 1\n"), std::string::npos)
        << dump.out;
    // The dump numbers the external files from 0, while a reference counts them from 1, as 0 means
    // the file itself. Entry [1] is therefore the "file 2" of the prefab's reference.
    EXPECT_NE(dump.out.find("  [1] \"resources.assets\""), std::string::npos) << dump.out;
}

// A material field names a listed material by its path, as a text asset is named.
TEST_F(PlayerDataScriptsTest, AMaterialFieldReachesAListedMaterialByItsPath)
{
    // Only the path in the reference varies; the listed material is the same, so the two builds
    // differ in nothing but whether the path is found.
    const auto described = [](const char* path)
    {
        // The std::string is needed for the joining: two C strings cannot be added with +.
        return std::string(
                   R"({"materials": [{"path": "materials/sky", "name": "Sky", "shader": "Skybox/Procedural"}],
            "scene": {"path": "Assets/S.durez", "objects": [{"name": "Holder",
                "scripts": [{"class": "BuilderScripts.Linked", "fields": {"look": {"resource": ")") +
               path + R"("}}}]}]},
            "scripting": {"assemblies": [{"name": "RazezAraruz.dll", "type": 2},
                {"name": "RazezAraruz.CoreModule.dll", "type": 2}, {"name": "PlayerDataBuilderTests.dll"}]}})";
    };
    std::string error;
    ASSERT_TRUE(Build(described("materials/sky"), error)) << error;
    const std::string level = Write(kPlayerDataFirstLevelName);
    const ChildProcessResult dump = RunChildProcess(kDump, {"--objects", level});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    const std::string field = "  look (PPtr<$Material>): file ";
    const size_t at = dump.out.find(field);
    ASSERT_NE(at, std::string::npos) << dump.out;
    // Takes the rest of the line after the field's text: from a line ending in "file 2, path ID 5"
    // it would keep "2, path ID 5". The exact numbers are left open, as the test only needs the
    // reference to be set.
    const std::string target =
        dump.out.substr(at + field.size(), dump.out.find('\n', at) - at - field.size());
    EXPECT_NE(target, "0, path ID 0") << "the reference is stored, not left empty";
    EXPECT_NE(dump.out.find("\"resources.assets\""), std::string::npos) << dump.out;

    build = PlayerDataBuild();
    // The lookup fails although a material is listed, so the path must match and not merely the
    // kind of resource.
    EXPECT_FALSE(Build(described("materials/none"), error));
    EXPECT_NE(error.find("names no resource \"materials/none\""), std::string::npos) << error;
}

// As with the plain fields, but here the place follows the nesting: a bad x inside p inside inner
// is reported at "inner.p.x", and a bad list entry at "inners[1]".
TEST_F(PlayerDataScriptsTest, LinkedValuesThatDoNotSuitAreRefusedWithTheirPlace)
{
    const std::string where = "scene.objects[0].scripts[0].fields.";
    // Some names exist and still do not suit. "kSeventh" is a value of Mode, but an enum field
    // takes the number. "P" is an object, but of the prefab's hierarchy. "Holder" is in the scene
    // but has no FieldKinds script for "peer" to refer to. Each gets its own message, so a reader
    // of it can tell a wrong name from a wrong kind.
    const std::pair<const char*, std::string> kCases[] = {
        {R"("mode": "kSeventh")",
         where + "mode: the field \"mode\" (BuilderScripts.Mode) of BuilderScripts.Linked "
                 "on \"Holder\" takes the whole number of an enum value, not a string"},
        {R"("inner": {"b": 1})", where + "inner.b: BuilderScripts.Inner has no serialized field \"b\" (its "
                                         "serialized fields: \"a\", \"p\", \"tags\")"},
        {R"("inner": {"p": {"x": "1"}})",
         where + "inner.p.x: the field \"x\" (System.Int32) of the field \"p\""},
        {R"("inner": 3)", where +
                              "inner: the field \"inner\" (BuilderScripts.Inner) of BuilderScripts.Linked on "
                              "\"Holder\" takes an object of its fields, not a whole number"},
        {R"("target": "Other")", where + "target: the field \"target\" (RazezAraruz.GameObject) of "
                                         "BuilderScripts.Linked on \"Holder\" takes a reference"},
        {R"("target": {"object": "Nobody"})", where +
                                                  "target: the field \"target\" (RazezAraruz.GameObject) of "
                                                  "BuilderScripts.Linked on \"Holder\" names no object "
                                                  "\"Nobody\" of its own hierarchy"},
        {R"("target": {"object": "P"})", where + "target: the field \"target\" (RazezAraruz.GameObject) of "
                                                 "BuilderScripts.Linked on \"Holder\" names no object \"P\""},
        {R"("prefab": {"resource": "prefabs/q"})",
         where + "prefab: the field \"prefab\" (RazezAraruz.GameObject) "
                 "of BuilderScripts.Linked on \"Holder\" names no "
                 "resource \"prefabs/q\""},
        {R"("peer": {"object": "Holder"})", where +
                                                "peer: the field \"peer\" (BuilderScripts.FieldKinds) of "
                                                "BuilderScripts.Linked on \"Holder\" cannot hold \"Holder\": "
                                                "it has no BuilderScripts.FieldKinds"},
        {R"("inners": [{"a": 1}, 2])", where + "inners[1]: the field \"inners\""},
    };
    for (const auto& [fields, expected] : kCases)
    {
        SCOPED_TRACE(fields);
        std::string error;
        // The other object and the prefab in this description are sound, so the refusal can come
        // only from the fields of the case.
        EXPECT_FALSE(Build(DescribedLinked(fields), error));
        EXPECT_EQ(error.compare(0, expected.size(), expected), 0) << error;
        EXPECT_TRUE(build.files.empty());
    }
}

namespace builderscripts
{
// The second of the three passes over the field list; this one is given the struct whose members
// it defines, so the name must match the struct that included the same file above.
#define SCRIPTING_MEMBERS_DEFINE FieldKinds
#include "Tools/PlayerDataBuilder/Tests/FieldKinds.members.inc"
} // namespace builderscripts

// The managed names are the strings: namespace "BuilderScripts" and class "FieldKinds", which
// descriptions and messages use. The C++ namespace is spelled differently and plays no part in
// finding the class. The third pass over the field list fills the class's member table.
SCRIPTING_CLASS(builderscripts::FieldKinds, "BuilderScripts", "FieldKinds", builderscripts::kAssembly)
{
    using namespace builderscripts;
#define SCRIPTING_MEMBERS_REGISTER
#include "Tools/PlayerDataBuilder/Tests/FieldKinds.members.inc"
}

namespace builderscripts
{
// The class gets the same passes as the others although no test stores it: the refusal test needs
// it to be found by name.
#define SCRIPTING_MEMBERS_DEFINE AssetScript
#include "Tools/PlayerDataBuilder/Tests/AssetScript.members.inc"
} // namespace builderscripts

SCRIPTING_CLASS(builderscripts::AssetScript, "BuilderScripts", "AssetScript", builderscripts::kAssembly)
{
    using namespace builderscripts;
#define SCRIPTING_MEMBERS_REGISTER
#include "Tools/PlayerDataBuilder/Tests/AssetScript.members.inc"
}

// An enum has no field list to include, so its values are registered by hand.
SCRIPTING_VALUE_TYPE(builderscripts::Mode, "BuilderScripts", "Mode", builderscripts::kAssembly)
{
    // Name and number must both agree with the C++ enum above; nothing here derives one from the
    // other.
    builder.Value("kFirst", 0);
    builder.Value("kSeventh", 7);
}

namespace builderscripts
{
#define SCRIPTING_MEMBERS_DEFINE Point
#include "Tools/PlayerDataBuilder/Tests/Point.members.inc"
} // namespace builderscripts

// Registered as a value type, as Point is held inside its owner and is not an object of its own.
SCRIPTING_VALUE_TYPE(builderscripts::Point, "BuilderScripts", "Point", builderscripts::kAssembly)
{
    // The serializable flag marks the structure as one that can be stored within a script's
    // fields; the sequential flag says that its fields lie in the order of their declaration.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSequentialLayout | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Tools/PlayerDataBuilder/Tests/Point.members.inc"
}

namespace builderscripts
{
#define SCRIPTING_MEMBERS_DEFINE Inner
#include "Tools/PlayerDataBuilder/Tests/Inner.members.inc"
} // namespace builderscripts

// The name given here is the one that the dump and the messages show for the nested value, as in
// "inner (Inner)" and "BuilderScripts.Inner has no serialized field".
SCRIPTING_CLASS(builderscripts::Inner, "BuilderScripts", "Inner", builderscripts::kAssembly)
{
    // Set explicitly, since Inner derives from scripting::Object and not from a script base class.
    // A sequential layout is asked for only on the value type Point.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    using namespace builderscripts;
#define SCRIPTING_MEMBERS_REGISTER
#include "Tools/PlayerDataBuilder/Tests/Inner.members.inc"
}

namespace builderscripts
{
#define SCRIPTING_MEMBERS_DEFINE Linked
#include "Tools/PlayerDataBuilder/Tests/Linked.members.inc"
} // namespace builderscripts

// The using-declaration puts Linked into the body's own scope, where it hides any other Linked
// from outside; the directive after it only makes the remaining names of the namespace visible.
// The field list names Mode, Point, Inner and FieldKinds types without their namespace, so it
// relies on that directive.
SCRIPTING_CLASS(builderscripts::Linked, "BuilderScripts", "Linked", builderscripts::kAssembly)
{
    using builderscripts::Linked;
    using namespace builderscripts;
#define SCRIPTING_MEMBERS_REGISTER
#include "Tools/PlayerDataBuilder/Tests/Linked.members.inc"
}
