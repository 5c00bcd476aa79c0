// The data builder run as a process, as `make run` runs it: the checked-in sample builds and the tool
// says what it wrote; every file it writes reads back through the engine's serialized-file reader
// with the expected classes at the expected path IDs; the global managers load the way start-up
// loads them; level0's hierarchy is the described one; the archive modes hold members with the same
// bytes as the loose files; the sample's script behaviour stores its described fields, with and
// without type trees; and bad descriptions fail with their text, exit 1 and write nothing.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/CloudWebServices/Public/CloudWebServicesManager.h"
#include "Modules/ConnectSettings/DurezConnectSettings.h"
#include "Modules/Physics/Public/PhysicsManager.h"
#include "Modules/TextRendering/FontImpl.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/File/ArchiveStorageFormat.h"
#include "Runtime/File/ArchiveStorageReader.h"
#include "Runtime/File/FileEntry.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/Renderers/SpriteRenderer.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Serialize/LoadingAndIntegration.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/EngineVersion.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Tests/BuildPaths.h"
#include "Tests/ChildProcess.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/ArchiveWriter/ArchiveWriter.h"
#include "Tools/PlayerDataBuilder/PlayerDataBuiltinMeshes.h"
#include "Tools/PlayerDataBuilder/PlayerDataFonts.h"
#include "Tools/PlayerDataBuilder/PlayerDataShaders.h"
#include "Tools/PlayerDataBuilder/PlayerDataWriter.h"
#include "Tools/TextureTool/TextureTool.h"
#include "Tools/VideoWriter/Encoders/VideoEncoders.h"

namespace
{
// PLAYER_DATA_BUILDER_PATH is a macro that has to expand to a string naming the built tool. The
// tests start that executable as a child process, so what they check is its exit code, its two
// output streams and the files it leaves behind.
const char* const kBuilder = PLAYER_DATA_BUILDER_PATH;
// The default description of BuiltFolder. Tests that pass their own options but no description get
// this sample, so a change to first-scene.json also changes what kSampleScene,
// SampleComponentsAfterTransform and the counts in the sample tests have to say.
const std::string kSample = std::string(PLAYER_DATA_BUILDER_SAMPLES) + "/first-scene.json";
// Ample for any run; only a builder that hangs meets it.
constexpr int kBuilderDeadlineSeconds = 120;

// The five files that hold serialized objects. The archive test expects exactly these as archive
// members and the type-tree test compares them one by one; boot.config and the default resources
// are left out because they stay loose files when the rest is packed.
const char* const kSerializedFiles[] = {kPlayerDataGlobalManagersName, kPlayerDataGlobalAssetsName,
                                        kPlayerDataFirstLevelName, kPlayerDataSharedAssetsName,
                                        kPlayerDataResourcesName};

// Runs the builder and records a failure when it did not start, ran past the deadline or was ended
// by a signal. The exit code is left to the caller, because many tests expect 1 or 64. The checks
// are EXPECT and not ASSERT, since a fatal assertion can only be used in a function that returns
// void, and the result is wanted either way for its error text.
ChildProcessResult RunBuilder(const std::vector<std::string>& arguments)
{
    ChildProcessResult result = RunChildProcess(kBuilder, arguments, kBuilderDeadlineSeconds);
    EXPECT_TRUE(result.started) << result.error;
    EXPECT_FALSE(result.timedOut) << "the builder did not finish within " << kBuilderDeadlineSeconds << " s";
    EXPECT_EQ(result.signal, 0) << "the builder was ended by signal " << result.signal << "\n" << result.err;
    return result;
}

// Returns the whole file as a string that may hold zero bytes. A file that cannot be opened gives
// an empty string and records no failure, so a caller that has to tell an absent file from an
// empty one checks that on its own, as the archive test does with EXPECT_FALSE(expected.empty()).
std::string ReadBytes(const std::string& path)
{
    // Binary mode asks for the bytes exactly as stored. The comparisons of file sizes with the
    // tool's own report, and of archive members with loose files, rest on that.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names of the folder's direct entries, files and folders alike, without their paths. A set is
// returned so that the directory's own listing order plays no part, and comparing it with an
// expected set catches extra entries as well as absent ones.
std::set<std::string> FolderEntries(const std::string& folder)
{
    std::set<std::string> names;
    // With an error code the directory iterator does not throw when the folder cannot be opened:
    // it becomes the end iterator, the loop does not run and the result is an empty set.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        names.insert(entry.path().filename().string());
    // Names that are not in the folder simply do not appear here. For a folder that does not exist
    // the answer is the same as for an empty one.
    return names;
}

// Builds the description (the sample when empty) into a fresh folder; fails the test unless it exits 0.
struct BuiltFolder
{
    // Each BuiltFolder has a root of its own, so two builds in one test cannot overwrite each
    // other. Tests that run the builder again over the same output, or put a further description
    // beside it, use root.Path() and root.Write() for that.
    TemporaryDirectory root{"player-data"};
    // The path of the data folder inside the output. It is set whether or not the build succeeded,
    // so it may name a folder that does not exist; the tests stop at their
    // ASSERT_FALSE(HasFailure()) before they read from it.
    std::string data;
    // Kept so that tests can look at the text the tool printed, for example its "wrote" lines or
    // whether a password turns up in either stream.
    ChildProcessResult result;

    // Puts the options first, then the description, then the output folder, which is the order the
    // builder takes its arguments in. A constructor cannot use a fatal assertion, because that
    // would have to return a value. A failed build is therefore recorded with EXPECT, and each
    // test that uses this type has to follow it with ASSERT_FALSE(HasFailure()) to stop there.
    explicit BuiltFolder(const std::vector<std::string>& options = {},
                         const std::string& description = kSample)
    {
        std::vector<std::string> arguments = options;
        arguments.push_back(description);
        arguments.push_back(root.Path() + "/out");
        result = RunBuilder(arguments);
        // The tool's error text is attached to the failure, so a description that is refused shows
        // its reason in the test log and not just a number.
        EXPECT_EQ(result.exitCode, 0) << result.err;
        // This holds for descriptions that keep the data folder named "Data". A test whose
        // description sets another "dataFolder" has to run RunBuilder itself and build the path
        // from that name, as the Info key test does for "app/Data".
        data = root.Path() + "/out/Data";
    }
};

// The engine as a player brings it up to read data: runtime statics, the engine classes, the class-ID
// remap table and the persistent manager. Everything it loaded is deleted again at the end.
class ReadBackEngine
{
public:
    // The steps run in the order they depend on each other and the destructor undoes them in
    // reverse. A constructor cannot end a test, so the outcome of the class registration is kept
    // in m_Ready and each test asserts IsReady() before it loads anything.
    ReadBackEngine()
    {
        // Runtime statics made by other units of this program record into standard containers.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        // The returned reference is dropped: the call is made for its effect alone, ahead of the
        // steps that follow and of anything that opens a file.
        GetFileSystem();
        InitializeRuntimeStatics();
        // A failure here does not cut the constructor short. The remap table and the persistent
        // manager are still set up, so the destructor can tear down the same steps whatever the
        // result was.
        m_Ready = InitializeEngineClassList();
        BuildClassIDRemapTable();
        InitPersistentManager();
    }
    // Takes down what the constructor set up and whatever a test loaded in between. Several tests
    // build one engine after another in the same process, and some do so inside a loop, so nothing
    // loaded for one data folder may remain for the next.
    ~ReadBackEngine()
    {
        // The global managers are loaded objects too and the second deletion pass below reaches
        // them. The context is emptied first, so that no slot still points at a manager after it
        // has been deleted.
        ClearManagerContext();
        dynamic_array<Object*> live(kMemTempAlloc);
        // Components before their game objects, children's before their parents' (higher IDs first).
        FindAllObjectsOfType(Component::GetClassRuntimeType(), live, ObjectSortMode::kByInstanceID);
        // The condition compares before it decrements, so an unsigned index can run down to zero
        // without wrapping. With three objects the body sees 2, 1 and 0; with none it is not
        // entered.
        for (size_t i = live.size(); i-- > 0;)
            DeleteObjectInternal(live[i]);
        // The array still holds pointers to the components that were just deleted. Emptying it
        // before the second search makes sure that none of them is handed to the deletion again.
        live.clear();
        // The second pass searches by the base class, so it finds what the first left: game
        // objects, managers, assets and any other loaded object that is not a component.
        FindAllObjectsOfType(Object::GetClassRuntimeType(), live, ObjectSortMode::kByInstanceID);
        // Runs from the end for the same reason as the pass above: the list is sorted by instance
        // ID, and the objects with the higher IDs go first.
        for (size_t i = live.size(); i-- > 0;)
            DeleteObjectInternal(live[i]);
        // From here the constructor's steps are undone in the opposite order: the persistent
        // manager, the remap table, the class list and last the runtime statics. The objects have
        // to be gone by now, because deleting them still needs their classes.
        CleanupPersistentManager();
        ClearClassIDRemapTable();
        CleanupEngineClassList();
        ReleaseRuntimeStatics();
        // Tests set the current directory to their own data folder so that references between
        // files resolve. It is cleared here, so that a later test does not look up relative names
        // in the folder of an earlier one.
        GetFileSystem().SetCurrentDirectory("");
    }
    // The destructor takes down state that belongs to the whole process. A copy would do that a
    // second time, so copying is switched off.
    ReadBackEngine(const ReadBackEngine&) = delete;
    ReadBackEngine& operator=(const ReadBackEngine&) = delete;

    // False when the engine classes could not be registered. A test asserts this before it calls
    // Loaded, which needs the classes to create and to recognise objects.
    bool IsReady() const { return m_Ready; }

    // Turns a file path and a path ID into an instance ID and asks for that object, which reads it
    // from the file if it is not in memory yet; the tests rely on this when they fetch a manager
    // without any load step before it. The result is null when there is no such object and also
    // when it is of another class, so one ASSERT_NE covers both.
    template <class T>
    static T* Loaded(const std::string& path, int64_t pathID)
    {
        Object* object =
            ObjectFromInstanceID(GetPersistentManager().GetInstanceIDFromPathAndPathID(path.c_str(), pathID));
        // The class is checked before the cast, so the static_cast is reached only by an object
        // that really is a T or derived from it.
        return object != nullptr && object->Is<T>() ? static_cast<T*>(object) : nullptr;
    }

private:
    bool m_Ready = false;
};

// The resource manager of a built folder, read back into the engine; null (the failure recorded)
// when the engine or the global managers do not come up.
ResourceManager* ReadBackResources(const BuiltFolder& built)
{
    // The managers' file is named by its full path, while the references inside it are relative to
    // the data folder. That is why the next step makes the data folder the current directory
    // before anything is loaded.
    const std::string managers = built.data + "/globalgamemanagers";
    core::string error;
    // The two conditions run in this order on purpose. The directory has to be set first, and when
    // that fails the managers are not loaded at all, in which case the error text below is empty
    // and just the path tells what went wrong.
    if (!GetFileSystem().SetCurrentDirectory(built.data.c_str()) ||
        !LoadFirstGlobalManagers(error, managers.c_str()))
    {
        // ADD_FAILURE records the failure and lets the function go on, which it needs in order to
        // return null. The callers turn that null into the end of the test with ASSERT_NE.
        ADD_FAILURE() << "cannot read back " << managers << ": " << error.c_str();
        return nullptr;
    }
    // The first load step does not bring in the resource manager, so it is fetched by its place in
    // the file. A manager lies one above its slot number, which is why 1 is added here and in the
    // other tests that fetch a manager.
    return ReadBackEngine::Loaded<ResourceManager>(managers, kManagerResourceManager + 1);
}

// (path ID, class name) of every object in the file's table, in table order.
std::vector<std::pair<int64_t, std::string>> StoredObjects(const std::string& path,
                                                           std::vector<std::string>* externals = nullptr)
{
    // Stays empty when the file cannot be opened as a serialized file. A test that compares the
    // result with a non-empty list then fails a second time, beside the failure recorded with the
    // path.
    std::vector<std::pair<int64_t, std::string>> objects;
    // The reader made here is given back by SerializedFileRelease at the end. There is one way out
    // of the function, so the checks in between use EXPECT and a nested block and no early return.
    SerializedFileReader* reader = CreateSerializedFileReader(kMemSerialization);
    const SerializedFileInitResult result = SerializedFileInitializeRead(
        *reader, path.c_str(), ResourceImageGroup(), kSerializedFileCacheSize, 0);
    EXPECT_EQ(result, kSerializedFileOK) << path;
    if (result == kSerializedFileOK)
    {
        // This helper expects type trees in the file. It fits the default builds; files written
        // with "--no-type-trees" would fail here and are examined with a reader of their own in
        // the type-tree test.
        EXPECT_TRUE(reader->HasTypeTrees()) << path;
        for (const ObjectTableEntry& entry : reader->GetObjects())
        {
            // A table entry does not hold its class, only an index into the file's list of stored
            // types. The type pointer is null for a class this program has not registered, and
            // such an object is listed as "(unknown)", so a comparison with the expected names
            // shows it.
            const StoredTypeEntry& type = reader->GetStoredTypes()[entry.typeIndex];
            objects.emplace_back(entry.pathID, type.type != nullptr ? type.type->GetName() : "(unknown)");
        }
        // Fills the list only when the caller asked for it. The order is that of the file's table
        // of external files, and it matters: entry 0 is what a reference calls file 1, entry 1 is
        // file 2, while file 0 stands for the file itself.
        for (size_t i = 0; externals != nullptr && i < reader->GetExternalCount(); ++i)
            externals->push_back(reader->GetExternal(i)->pathName.c_str());
    }
    // By now the names and path IDs have been copied into strings and integers owned by the
    // caller, so nothing in the result depends on the reader any more.
    SerializedFileRelease(reader);
    return objects;
}

// Tells whether the class is registered in this test program. Expectations about PreloadData and
// the required managers depend on it, so the tests fit the set of classes that is linked in.
bool HasClass(const char* name)
{
    return FindRuntimeTypeByName(name, kFindTypeNameExact) != nullptr;
}

// The sample's level0 hierarchy in creation order: name, parent ("" for a root).
const std::vector<std::pair<std::string, std::string>> kSampleScene = {
    {"Main Camera", ""}, {"Board", ""},       {"Row 0", "Board"},  {"Tile 0", "Row 0"}, {"Tile 1", "Row 0"},
    {"Row 1", "Board"},  {"Tile 2", "Row 1"}, {"Tile 3", "Row 1"}, {"Screens", ""},     {"Title", "Screens"},
    {"Runner", ""},      {"Showcase", ""},    {"Clock", ""},       {"Tile", ""},        {"Director", ""},
};
// The classes of a sample object's components after its transform, in stored order (its native
// components, then its script behaviours).
std::vector<std::string> SampleComponentsAfterTransform(const std::string& name)
{
    // These two objects carry a single script behaviour each. The names are compared as given in
    // kSampleScene, so renaming an object in the sample means changing it in both places.
    if (name == "Runner" || name == "Clock")
        return {"MonoBehaviour"};
    // The native Animation comes before the two behaviours, because a component list is stored
    // with the native components first and the scripts after them.
    if (name == "Showcase")
        return {"Animation", "MonoBehaviour", "MonoBehaviour"};
    // This is the scene object "Tile" with its animator. The prefab of the same name lies in
    // resources.assets and has no part in this table.
    if (name == "Tile")
        return {"Animator"};
    // The director and the script that listens to it. With these two, the last object of the scene
    // takes four path IDs: game object, transform, director and behaviour.
    if (name == "Director")
        return {"PlayableDirector", "MonoBehaviour"};
    // The remaining objects have nothing but their transform. An empty list still counts as two
    // path IDs for the object when the IDs are worked out below.
    return {};
}
// The path ID of each sample object's game object in level0 (its transform follows it, then its
// other components).
std::vector<int64_t> SampleGameObjectPathIDs()
{
    // Computes the IDs from the scene table and does not read them from the file, so the tests
    // compare the builder's numbering with an independent one. The first ten objects have no extra
    // components and get 1, 3, 5 up to 19. Runner is then at 21, Showcase at 24, Clock at 29, Tile
    // at 32 and Director at 35.
    std::vector<int64_t> ids;
    int64_t next = 1;
    for (const auto& object : kSampleScene)
    {
        ids.push_back(next);
        // The step is the game object, its transform and its other components. Showcase at 24 has
        // three of those, so it takes 24 to 28 and the next object starts at 24 + 2 + 3 = 29.
        next += 2 + int64_t(SampleComponentsAfterTransform(object.first).size());
    }
    return ids;
}

// Compares the three parts one by one, so a failure names the value that is off. The small
// tolerance allows for rounding in positions that are computed through parents or read from
// decimal text.
void ExpectNear(const Vector3f& a, const Vector3f& b, const std::string& what)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}
} // namespace

// ---- The sample ----------------------------------------------------------------------------------

TEST(PlayerDataBuilderTest, SampleWritesTheDataFolderAndSaysWhatItWrote)
{
    BuiltFolder built;
    // The constructor above recorded its checks without stopping. This line stops the test if one
    // of them failed, since the files read below would then not exist.
    ASSERT_FALSE(HasFailure());
    // A successful run leaves standard error empty. The list of written files goes to standard
    // output, which is checked further down.
    EXPECT_EQ(built.result.err, "");
    const std::set<std::string> expected = {kPlayerDataBootConfigName,   kPlayerDataGlobalManagersName,
                                            kPlayerDataGlobalAssetsName, kPlayerDataFirstLevelName,
                                            kPlayerDataSharedAssetsName, kPlayerDataResourcesName,
                                            kPlayerDataDefaultResourcesName};
    // The sets have to be equal. A leftover archive, a second level or a temporary file in the
    // data folder would fail this just like an absent file.
    EXPECT_EQ(FolderEntries(built.data), expected);
    for (const std::string& name : expected)
    {
        const std::string path = built.data + "/" + name;
        // The expected line is made from the size of the file as it is on disk now, so the check
        // covers the reported number as well as the path. The line break belongs to it, so each
        // file has a line that ends there.
        const std::string line =
            "wrote " + path + " (" + std::to_string(ReadBytes(path).size()) + " bytes)\n";
        EXPECT_NE(built.result.out.find(line), std::string::npos) << line << "in\n" << built.result.out;
    }
    // The whole text is compared, which makes the order of the keys, the form "key=value" and the
    // final line break part of what is checked.
    EXPECT_EQ(ReadBytes(built.data + "/boot.config"),
              "wait-for-native-debugger=0\nwait-for-managed-debugger=0\n"
              "max-num-loops-no-job-before-going-idle=20\n");
}

// The Info keys go into info.json in the folder that holds the data folder, in the order given, as
// the application's information reads them.
TEST(PlayerDataBuilderTest, InfoKeysAreWrittenBesideTheDataFolder)
{
    // The information file lies in the folder that holds the data folder. With "Data" that is the
    // output folder itself, so the path is out/info.json. With "app/Data" it is the folder in
    // between, so the path is out/app/info.json.
    struct Case
    {
        const char* dataFolder;
        const char* bundle; // below the output folder
    };
    for (const Case& c : {Case{"Data", ""}, Case{"app/Data", "/app"}})
    {
        SCOPED_TRACE(c.dataFolder);
        TemporaryDirectory root{"player-data"};
        // The description is put together from raw strings around the data folder's name. One
        // value holds accented letters and another is empty, so the text has to survive as UTF-8
        // and an empty text has to be kept as a key of its own.
        const std::string description = root.Write(
            "description.json", std::string(R"({"dataFolder": ")") + c.dataFolder +
                                    R"(", "info": {"CFBundleShortVersionString": "2.5", "CFBundleIdentifier": )"
                                    R"("com.example.été", "Z": ""}, "scene": {"path": "Assets/S.durez"}})");
        // BuiltFolder is not used here, because it expects the data folder at out/Data and the
        // second case puts it elsewhere.
        const std::string out = root.Path() + "/out";
        const ChildProcessResult run = RunBuilder({description, out});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string path = out + c.bundle + "/info.json";
        // An absent file would read as an empty string, which does not parse as JSON, so the
        // assertion below stops the test in that case.
        const std::string bytes = ReadBytes(path);
        EXPECT_NE(run.out.find("wrote " + path + " (" + std::to_string(bytes.size()) + " bytes)\n"),
                  std::string::npos)
            << run.out;
        rapidjson::Document document;
        // The length is passed along, so the parser takes the bytes as they were read and does not
        // depend on a terminator.
        document.Parse(bytes.data(), bytes.size());
        ASSERT_FALSE(document.HasParseError()) << bytes;
        ASSERT_TRUE(document.IsObject());
        std::vector<std::string> keys;
        // The document's members are walked through the plain value interface. They come in the
        // order they stand in the text, which is what the comparison of the key list relies on.
        const rapidjson::Value& object = document;
        for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it)
            keys.emplace_back(it->name.GetString());
        // Compares a list and not a set: the keys must come in the order the description gave
        // them, with "Z" last although its text is empty.
        EXPECT_EQ(keys, (std::vector<std::string>{"CFBundleShortVersionString", "CFBundleIdentifier", "Z"}));
        // The accented letter is spelled by its two UTF-8 bytes, so the check does not depend on
        // how this source file is read. The escape before the t ends there, because t is not a
        // hexadecimal digit, and the compared bytes are C3 A9, t, C3 A9.
        EXPECT_STREQ(document["CFBundleIdentifier"].GetString(), "com.example.\xc3\xa9t\xc3\xa9");
        EXPECT_STREQ(document["CFBundleShortVersionString"].GetString(), "2.5");
    }
    // Without "info" there is no file.
    TemporaryDirectory root{"player-data"};
    const std::string description = root.Write("description.json", R"({"scene": {"path": "Assets/S.durez"}})");
    ASSERT_EQ(RunBuilder({description, root.Path() + "/out"}).exitCode, 0);
    // The same minimal scene is built with no "info" key. The exit code was checked in the line
    // before, so the absence of the file is not just the effect of a failed build.
    EXPECT_FALSE(std::filesystem::exists(root.Path() + "/out/info.json"));
}

// The description's audio settings are the audio manager of the global managers, clamped as the
// manager clamps what it reads; keys left out keep their defaults.
TEST(PlayerDataBuilderTest, TheAudioSettingsAreStoredAsTheAudioManager)
{
    // The description leaves out virtualVoiceCount and asks for 300 real voices. Those two cover
    // the default for a key that is not given and the clamp for a value that is too large.
    TemporaryDirectory root{"player-data"};
    const std::string description =
        root.Write("description.json", R"({"scene": {"path": "Assets/S.durez"}, "audio": {"volume": 0.5, )"
                                       R"("realVoiceCount": 300, "sampleRate": 44100, "speakerMode": 1, )"
                                       R"("spatializerPlugin": "Wide", "disableAudio": true}})");
    const std::string out = root.Path() + "/out";
    const ChildProcessResult run = RunBuilder({description, out});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The engine is created after the build has finished, and it reads the file the child process
    // wrote. Nothing passes between the two except the files on disk.
    ReadBackEngine engine;
    ASSERT_TRUE(engine.IsReady());
    // The manager is fetched by its place in the file, slot number plus one, without the start-up
    // load step. Reading it this way runs the manager's own clamping on the stored values.
    AudioManager* audio =
        ReadBackEngine::Loaded<AudioManager>(out + "/Data/globalgamemanagers", kManagerAudioManager + 1);
    ASSERT_NE(audio, nullptr);
    const AudioManagerSettings& settings = audio->GetSettings();
    EXPECT_EQ(settings.volume, 0.5f);
    // The description asked for 300. The value comes back as 255, the upper end the manager allows
    // when it reads its settings.
    EXPECT_EQ(settings.realVoiceCount, 255);
    EXPECT_EQ(settings.sampleRate, 44100);
    EXPECT_EQ(settings.defaultSpeakerMode, 1);
    EXPECT_STREQ(settings.spatializerPlugin.c_str(), "Wide");
    EXPECT_TRUE(settings.disableAudio);
    // Compared with a newly made settings object and not with a number, so the test keeps holding
    // if the default itself is changed.
    EXPECT_EQ(settings.virtualVoiceCount, AudioManagerSettings().virtualVoiceCount);
    EXPECT_EQ(audio->GetSoundKitSystem(), nullptr) << "disabled audio starts no kit";
}

// The description's physics settings are the physics manager of the global managers; the manager
// clamps the iteration counts as it reads them, and keys left out keep their defaults.
TEST(PlayerDataBuilderTest, ThePhysicsSettingsAreStoredAsThePhysicsManager)
{
    // The values are chosen so that most differ from what a default would give. Two lie outside
    // their range on purpose, the solver iterations with 300 and the velocity iterations with 0.
    TemporaryDirectory root{"player-data"};
    const std::string description =
        root.Write("description.json",
                   R"({"scene": {"path": "Assets/S.durez"}, "physics": {"gravity": [0, -3.5, 0.5], )"
                   R"("bounceThreshold": 1.5, "defaultContactOffset": 0.02, "defaultSolverIterations": 300, )"
                   R"("defaultSolverVelocityIterations": 0, "contactsGeneration": 0, "contactPairsMode": 3, )"
                   R"("broadphaseType": 1, "worldSubdivisions": 4, "autoSyncTransforms": false, )"
                   R"("worldBounds": {"center": [1, 2, 3], "extent": [40, 50, 60]}}})");
    const std::string out = root.Path() + "/out";
    const ChildProcessResult run = RunBuilder({description, out});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ReadBackEngine engine;
    ASSERT_TRUE(engine.IsReady());
    // Reads the manager straight from its place in the managers' file. The fields are then
    // compared as members, after the manager has applied its own limits to them.
    PhysicsManager* physics =
        ReadBackEngine::Loaded<PhysicsManager>(out + "/Data/globalgamemanagers", kManagerPhysicsManager + 1);
    ASSERT_NE(physics, nullptr);
    EXPECT_EQ(physics->m_Gravity.y, -3.5f);
    EXPECT_EQ(physics->m_Gravity.z, 0.5f);
    EXPECT_EQ(physics->m_BounceThreshold, 1.5f);
    EXPECT_EQ(physics->GetDefaultContactOffset(), 0.02f);
    // The two counts show both ends of the clamp: 300 comes back as 255 and 0 comes back as 1. The
    // builder itself accepts both numbers, since the run above ended with exit code 0.
    EXPECT_EQ(physics->m_DefaultSolverIterations, 255);
    EXPECT_EQ(physics->m_DefaultSolverVelocityIterations, 1);
    EXPECT_EQ(physics->m_ContactsGeneration, 0);
    EXPECT_EQ(physics->m_ContactPairsMode, 3);
    EXPECT_EQ(physics->m_BroadphaseType, 1);
    EXPECT_EQ(physics->m_WorldSubdivisions, 4);
    // A switch that was turned off in the description, next to one that was left out. Together
    // they show that false is stored as given and is not mistaken for an absent key.
    EXPECT_FALSE(physics->m_AutoSyncTransforms);
    EXPECT_TRUE(physics->m_AutoSimulation) << "left out: the default";
    EXPECT_EQ(physics->m_WorldBounds.m_Center.y, 2.0f);
    EXPECT_EQ(physics->m_WorldBounds.m_Extent.z, 60.0f);
    // The sleep threshold is not in the description either, so this is its default as the manager
    // reads it back.
    EXPECT_EQ(physics->GetSleepThreshold(), 0.005f);
}

// The description's "connect" block is the connect settings of slot 19: the manager's switch and
// test mode, its URLs and initialisation mode, and each record's switch; keys left out keep their
// defaults, and a block of the wrong kinds is refused with its place named.
TEST(PlayerDataBuilderTest, TheConnectSettingsAreStoredAsDescribed)
{
    // The first half builds a full folder and reads the settings back; the second half feeds bad
    // blocks to the parser directly, where no files are needed.
    TemporaryDirectory root{"player-data"};
    const std::string description =
        root.Write("description.json",
                   R"({"scene": {"path": "Assets/S.durez"}, "connect": {"enabled": true, "testMode": true, )"
                   R"("testConfigUrl": "http://127.0.0.1:1/config", "testEventUrl": "http://127.0.0.1:1/events", )"
                   R"("testInitMode": 2, "analytics": true, "performanceReporting": true}})");
    const std::string out = root.Path() + "/out";
    const ChildProcessResult run = RunBuilder({description, out});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ReadBackEngine engine;
    ASSERT_TRUE(engine.IsReady());
    // The settings object lies in the managers' file like any other manager, at its slot number
    // plus one.
    DurezConnectSettings* connect = ReadBackEngine::Loaded<DurezConnectSettings>(
        out + "/Data/globalgamemanagers", kManagerConnectSettings + 1);
    ASSERT_NE(connect, nullptr);
    EXPECT_TRUE(connect->m_Enabled);
    EXPECT_TRUE(connect->m_TestMode);
    EXPECT_STREQ(connect->m_TestConfigUrl.c_str(), "http://127.0.0.1:1/config");
    EXPECT_STREQ(connect->m_TestEventUrl.c_str(), "http://127.0.0.1:1/events");
    // 2 is the highest value the "testInitMode" key takes. The table below shows 3 and -1 being
    // refused.
    EXPECT_EQ(connect->m_TestInitMode, 2);
    EXPECT_TRUE(connect->GetAnalyticsSettings().m_Enabled);
    EXPECT_TRUE(connect->GetPerformanceReportingSettings().m_Enabled);
    EXPECT_FALSE(connect->GetCrashReportingSettings().m_Enabled) << "left out: the default";
    EXPECT_FALSE(connect->GetPurchasingSettings().m_Enabled);
    EXPECT_FALSE(connect->GetAdsSettings().m_Enabled);
    // This record was switched on by a single boolean. Its other field was not mentioned and keeps
    // its default, which is to start with the player.
    EXPECT_TRUE(connect->GetAnalyticsSettings().m_InitializeOnStartup);

    struct Case
    {
        const char* connect;
        const char* shown;
    };
    // Each case pairs a block with text the error has to contain. The refusals cover a number in
    // place of a boolean, a number on either side of its range, a number in place of a text, a key
    // that does not exist and an array in place of the object.
    for (const Case& c : {Case{R"({"enabled": 1})", "connect.enabled: must be a boolean"},
                          Case{R"({"testInitMode": 3})", "connect.testInitMode: must be 0, 1 or 2"},
                          Case{R"({"testInitMode": -1})", "connect.testInitMode: must be 0, 1 or 2"},
                          Case{R"({"testEventUrl": 5})", "connect.testEventUrl"},
                          Case{R"({"crashReport": true})", "crashReport"},
                          Case{R"([])", "connect: must be an object"}})
    {
        // A new description and a new error text for each case, so nothing left by one refusal can
        // satisfy the check of the next.
        PlayerDataDescription parsed;
        std::string error;
        // Calls the builder's parser inside this process and does not start the tool. It returns
        // false and fills in the error text; the block is spliced in as the value of "connect", so
        // each case supplies a complete JSON value.
        EXPECT_FALSE(ParsePlayerDataDescription(
            std::string(R"({"scene": {"path": "Assets/S.durez"}, "connect": )") + c.connect + "}", parsed, error))
            << c.connect;
        EXPECT_NE(error.find(c.shown), std::string::npos) << error;
    }
}

// Works out the expected object tables of all five serialized files from the engine's own slot
// table and from the sample's scene, then compares them with what the files hold. The order of the
// entries counts as well as their IDs and classes.
TEST(PlayerDataBuilderTest, EveryFileReadsBackWithItsClassesAtTheirPathIDs)
{
    BuiltFolder built;
    ASSERT_FALSE(HasFailure());
    ReadBackEngine engine;
    ASSERT_TRUE(engine.IsReady());

    // The global managers: slot i at local identifier i + 1, for every slot whose class is registered;
    // the first load step's six and the managers the loop uses are among them.
    std::vector<std::pair<int64_t, std::string>> managers;
    // Walks the slots in order. A slot without a registered class is skipped, but the ID is still
    // taken from the slot number, so it leaves a gap and does not move the managers after it: slot
    // 7 is at 8 whether or not slot 6 has a class.
    for (int32_t slot = 0; slot < int32_t(kGlobalManagerCount); ++slot)
    {
        if (GetManagerExpectedType(slot) != nullptr)
            managers.emplace_back(slot + 1, GetManagerExpectedClassName(slot));
    }
    // The list above is derived from the slot table, so an empty table would agree with an empty
    // file. These names make sure that the managers the player needs are really among the expected
    // ones.
    for (const char* required : {"PlayerSettings", "InputManager", "TagManager", "GraphicsSettings",
                                 "TimeManager", "DelayedCallManager", "BuildSettings", "QualitySettings",
                                 "ResourceManager", "RuntimeInitializeOnLoadManager"})
    {
        // A class that this program does not register cannot be in the expected list, so it is not
        // asked for.
        if (!HasClass(required))
            continue;
        // Searches by class name alone. The ID has been computed from the slot already, and the
        // comparison with the file below checks it.
        const auto found = std::find_if(managers.begin(), managers.end(),
                                        [&](const auto& m) { return m.second == required; });
        EXPECT_NE(found, managers.end()) << required;
    }
    std::vector<std::string> externals;
    // The second argument collects the names of the files this one refers to, in table order. They
    // are compared separately below.
    EXPECT_EQ(StoredObjects(built.data + "/globalgamemanagers", &externals), managers);
    // The shader registry names the splash's GUI-texture shader in the default resources (the sample
    // shows the splash), by the engine's own path of that file; the scripting manager's script list
    // points into the managers' assets file and the resource table into resources.assets, named as
    // the data folder names them.
    EXPECT_EQ(externals, (std::vector<std::string>{kDefaultResourcesPath, kPlayerDataGlobalAssetsName,
                                                   kPlayerDataResourcesName}));

    // Holds the expected table for two files in turn: first with the preload data alone, then with
    // the script assets added. The check of sharedassets0.assets therefore has to stay ahead of
    // the loop that extends it.
    std::vector<std::pair<int64_t, std::string>> preload;
    if (HasClass("PreloadData"))
        preload.emplace_back(1, "PreloadData");
    // The scene's shared assets file has the preload data and nothing else, since the sample keeps
    // its other assets in the resources and managers' assets files.
    EXPECT_EQ(StoredObjects(built.data + "/sharedassets0.assets"), preload);
    // The script assets of the sample's six script classes (the four scripts of the first objects,
    // the director's listener and the playable asset's class) follow the preload data.
    for (int64_t id = 2; id <= 7; ++id)
        preload.emplace_back(id, "MonoScript");
    // Six scripts at the IDs 2 to 7, behind the preload data at 1. The scripting manager and the
    // level refer to the scripts by these IDs, which the dump tests check.
    EXPECT_EQ(StoredObjects(built.data + "/globalgamemanagers.assets"), preload);

    // Scenes and prefabs: a game object, then its transform, object by object; the scripted object's
    // script behaviour after its transform.
    std::vector<std::pair<int64_t, std::string>> scene;
    // The same computed IDs as in the hierarchy test. They are used here to build the whole
    // expected table, components included.
    const std::vector<int64_t> ids = SampleGameObjectPathIDs();
    for (size_t i = 0; i < kSampleScene.size(); ++i)
    {
        // For each object the table has its game object, the transform right behind it and the
        // other components after that. Showcase, for example, gives 24 for the game object, 25 for
        // the transform, 26 for the Animation and 27 and 28 for its two behaviours.
        scene.emplace_back(ids[i], "GameObject");
        scene.emplace_back(ids[i] + 1, "Transform");
        const std::vector<std::string> components = SampleComponentsAfterTransform(kSampleScene[i].first);
        for (size_t c = 0; c < components.size(); ++c)
            scene.emplace_back(ids[i] + 2 + int64_t(c), components[c]);
    }
    // The comparison covers the whole scene at once. An additional component or a swapped pair
    // shows up as a difference in the list.
    EXPECT_EQ(StoredObjects(built.data + "/level0"), scene);
    // The prefab, then the playable asset, then the two animation clips.
    const std::vector<std::pair<int64_t, std::string>> resources = {
        {1, "GameObject"},    {2, "Transform"},     {3, "GameObject"},   {4, "Transform"},
        {5, "MonoBehaviour"}, {6, "AnimationClip"}, {7, "AnimationClip"}};
    // The prefab has two objects with two IDs each, so the playable asset follows at 5 and the
    // clips at 6 and 7.
    EXPECT_EQ(StoredObjects(built.data + "/resources.assets"), resources);
}

// Follows the order a player uses: the current directory, the first load step, the resource table,
// a prefab reached through it, and last the remaining managers. Each stage needs what the one
// before it loaded.
TEST(PlayerDataBuilderTest, GlobalManagersLoadAsStartUpLoadsThemAndTheResourceTableReachesThePrefab)
{
    BuiltFolder built;
    ASSERT_FALSE(HasFailure());
    ReadBackEngine engine;
    ASSERT_TRUE(engine.IsReady());
    // References into other files name them relative to the data folder.
    ASSERT_TRUE(GetFileSystem().SetCurrentDirectory(built.data.c_str()));

    const std::string managers = built.data + "/globalgamemanagers";
    core::string error;
    // The error text is checked to be empty as well, so a load that succeeds with a complaint does
    // not pass unnoticed.
    ASSERT_TRUE(LoadFirstGlobalManagers(error, managers.c_str())) << error.c_str();
    EXPECT_STREQ(error.c_str(), "");
    // The load step makes the managers reachable through their global accessors, so from here the
    // test uses the same calls as the running engine.
    BuildSettings* settings = GetBuildSettingsPtr();
    ASSERT_NE(settings, nullptr);
    ASSERT_EQ(settings->scenes.size(), 1u);
    EXPECT_STREQ(settings->scenes[0].c_str(), "Assets/Scenes/First.durez");
    EXPECT_STREQ(settings->m_Version.c_str(), kEngineVersionText);
    // The build settings are asked in both directions: from the index 0 to the file "level0", and
    // from the short name "First" back to 0. The stored path is "Assets/Scenes/First.durez", so
    // the name is the last component without its extension.
    EXPECT_EQ(settings->GetLevelFileName(0), core::string("level0"));
    EXPECT_EQ(settings->GetSceneBuildIndex(core::string("First")), 0);
    PlayerSettings* player = GetPlayerSettingsPtr();
    ASSERT_NE(player, nullptr);
    EXPECT_STREQ(player->companyName.c_str(), "Durez Samples");
    EXPECT_STREQ(player->productName.c_str(), "First Scene");
    // The sample does not mention skinning or the colour space, so both checks are about what the
    // builder stores when the description is silent.
    EXPECT_FALSE(player->gpuSkinning) << "skinning stays on the processor unless the description asks";
    EXPECT_EQ(player->m_ActiveColorSpace, 0) << "gamma unless the description asks for linear";
    // A shipped game's log: one line per message and warning, script frames for the rest.
    EXPECT_EQ(std::vector<int32_t>(player->m_StackTraceTypes.begin(), player->m_StackTraceTypes.end()),
              (std::vector<int32_t>{1, 1, 0, 0, 1, 0}));

    // The resource manager is loaded by its identifier, because it does not belong to the first
    // step's managers.
    ResourceManager* resources =
        ReadBackEngine::Loaded<ResourceManager>(managers, kManagerResourceManager + 1);
    ASSERT_NE(resources, nullptr);
    // The prefab, the playable asset and the two clips.
    EXPECT_EQ(resources->m_Container.size(), 4u);
    // Three of the four listed paths. The fourth, the prefab, is looked up on its own below, since
    // its objects are examined too.
    for (const char* path : {"samples/bob", "clips/bounce", "clips/old"})
    {
        // A path may stand for several entries, so the table answers with a range. A distance of 1
        // means the path is listed once; a path that is not there gives 0.
        const ResourceManager::Range listed = resources->GetPathRange(core::string(path));
        EXPECT_EQ(std::distance(listed.first, listed.second), 1) << path;
    }
    const ResourceManager::Range range = resources->GetPathRange(core::string("prefabs/tile"));
    ASSERT_EQ(std::distance(range.first, range.second), 1);
    // Following the reference loads the prefab from resources.assets. The table names that file
    // relative to the data folder, so this works because the current directory was set at the
    // start.
    Object* root = range.first->second.Get();
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(root->Is<GameObject>());
    GameObject& tile = static_cast<GameObject&>(*root);
    EXPECT_STREQ(tile.GetName(), "Tile");
    // The transform is reached through the game object and not by its ID, which also shows that
    // the prefab's component list was stored and resolved.
    Transform* transform = static_cast<Transform*>(GameObjectGetTransform(tile));
    ASSERT_NE(transform, nullptr);
    // Asserted before the child is used, because the next lines index it.
    ASSERT_EQ(transform->GetChildrenCount(), 1u);
    EXPECT_STREQ(transform->GetChild(0)->GetGameObjectPtr()->GetName(), "Face");
    // The position is compared with a tolerance, since -0.1 has no exact binary form.
    ExpectNear(transform->GetChild(0)->GetLocalPosition(), Vector3f(0, 0, -0.1f), "Face");

    // The second load step reads the managers' assets file, whose first object is the preload
    // data. Where that class is not registered the step is left out.
    if (HasClass("PreloadData"))
    {
        const std::string assets = built.data + "/globalgamemanagers.assets";
        EXPECT_TRUE(LoadRemainingGlobalManagers(error, managers.c_str(), assets.c_str(), 0xFFFFFFFFu))
            << error.c_str();
        // The cloud services' manager is stored in its slot, so a player's frames update its handlers.
        EXPECT_NE(GetCloudWebServicesManager(), nullptr);
        // The analytics manager has its slot.
        EXPECT_NE(GetManagerFromContext(kManagerAnalyticsManager), nullptr);
        // So has the performance reporting manager.
        EXPECT_NE(GetManagerFromContext(kManagerPerformanceReportingManager), nullptr);
        // The connect settings, with the records' defaults (analytics off, starting with the player).
        DurezConnectSettings* connect = GetConnectSettings();
        // The checks above are independent of each other, but this pointer is used in the
        // following lines, so a null here ends the test.
        ASSERT_NE(connect, nullptr);
        EXPECT_FALSE(connect->GetAnalyticsSettings().m_Enabled);
        EXPECT_TRUE(connect->GetAnalyticsSettings().m_InitializeOnStartup);
        EXPECT_TRUE(connect->GetAdsSettings().m_InitializeOnStartup);
    }
}

// "--text-asset PATH=FILE": the file's bytes as a text asset of resources.assets, named after the
// path's last component and listed in the resource table under the path.
TEST(PlayerDataBuilderTest, TextAssetsAreStoredAndListedUnderTheirPaths)
{
    // The text file is kept in a folder of its own, apart from the build's folder, and the command
    // line names it by its full path.
    TemporaryDirectory files{"player-data-text"};
    // Text with quotes, commas and a zero byte near the end. Anything that treated it as a C
    // string would lose the word after the zero byte.
    static const char kBytes[] = "Key,English\nHello,\"Hi, there\"\n\0tail";
    // The array's size counts the terminator the compiler adds, so one is taken off. The zero byte
    // inside the text is part of the data and stays.
    const std::string bytes(kBytes, sizeof kBytes - 1);
    const std::string file = files.Write("strings.csv", bytes);
    BuiltFolder built({"--text-asset", "console/strings=" + file});
    ASSERT_FALSE(HasFailure());
    ReadBackEngine engine;
    ASSERT_TRUE(engine.IsReady());
    // Sets the current directory and loads the managers before it returns, so the references in
    // the table can be followed right away.
    ResourceManager* resources = ReadBackResources(built);
    ASSERT_NE(resources, nullptr);
    // Four entries come from the sample itself. The option adds to them and replaces none.
    EXPECT_EQ(resources->m_Container.size(), 5u)
        << "the prefab, the playable asset, two clips and the text asset";
    const ResourceManager::Range range = resources->GetPathRange(core::string("console/strings"));
    // Asserted, because the first element of the range is read in the next line and an empty range
    // has none.
    ASSERT_EQ(std::distance(range.first, range.second), 1);
    Object* asset = range.first->second.Get();
    ASSERT_NE(asset, nullptr);
    ASSERT_TRUE(asset->Is<TextAsset>());
    // The name is the last component of "console/strings". The source file's name, strings.csv,
    // has no influence on it.
    EXPECT_STREQ(asset->GetName(), "strings");
    const core::string& script = static_cast<TextAsset*>(asset)->GetScript();
    // Builds the string from pointer and length. Comparing the C strings would stop at the zero
    // byte and miss a text that was cut there.
    EXPECT_EQ(std::string(script.data(), script.size()), bytes);
}

// The engine lowers a resource path before it looks it up: a path with capitals is listed lower case,
// so it is found by the path as written.
TEST(PlayerDataBuilderTest, ResourcePathsAreListedLowerCase)
{
    // The path has capitals and a space, and the option splits at the equals sign, so the spaced
    // name reaches the tool as one argument.
    TemporaryDirectory files{"player-data-text"};
    const std::string file = files.Write("rules.txt", "([{");
    BuiltFolder built({"--text-asset", "TextMesh/Line Rules=" + file});
    ASSERT_FALSE(HasFailure());
    ReadBackEngine engine;
    ASSERT_TRUE(engine.IsReady());
    ResourceManager* resources = ReadBackResources(built);
    ASSERT_NE(resources, nullptr);
    // The stored key is the lower-case form of the whole path, the folder part included.
    const ResourceManager::Range lower = resources->GetPathRange(core::string("textmesh/line rules"));
    ASSERT_EQ(std::distance(lower.first, lower.second), 1);
    EXPECT_STREQ(lower.first->second.Get()->GetName(), "Line Rules") << "the name keeps its capitals";
    // The table compares keys exactly as they are given, so the original spelling finds nothing at
    // this level. Lowering the path is left to the engine code that calls the lookup.
    const ResourceManager::Range written = resources->GetPathRange(core::string("TextMesh/Line Rules"));
    EXPECT_EQ(std::distance(written.first, written.second), 0);
}

// Covers the two kinds of failure the option can cause. Mistakes in the command line itself end
// with exit code 64, while paths and files that turn out to be unusable end with 1. In each case
// the output folder is not created.
TEST(PlayerDataBuilderTest, TextAssetsWithBadPathsOrFilesAreRefused)
{
    TemporaryDirectory root{"player-data"};
    // One usable file shared by the cases, so that each of them fails for its path or its
    // arguments and not for the file.
    const std::string file = root.Write("table.csv", "Key,English\n");
    // Each row has the arguments, the exit code and text from the message. The rows with 64 lack
    // the PATH=FILE form. The rows with 1 have the form but give a path that leaves the resources,
    // is taken by the prefab, is used twice, or a file that is absent or is a folder.
    const struct
    {
        std::vector<std::string> arguments;
        int exitCode;
        const char* error;
    } kCases[] = {
        {{"--text-asset"}, 64, "\"--text-asset\" needs PATH=FILE"},
        {{"--text-asset", "no-equals", kSample, root.Path() + "/out"}, 64, "needs PATH=FILE"},
        {{"--text-asset", "=" + file, kSample, root.Path() + "/out"}, 64, "needs PATH=FILE"},
        {{"--text-asset", "../up=" + file, kSample, root.Path() + "/out"}, 1, "is not a relative path"},
        {{"--text-asset", "/abs=" + file, kSample, root.Path() + "/out"}, 1, "is not a relative path"},
        {{"--text-asset", "prefabs/tile=" + file, kSample, root.Path() + "/out"},
         1,
         "names a resource already"},
        {{"--text-asset", "a=" + file, "--text-asset", "a=" + file, kSample, root.Path() + "/out"},
         1,
         "names two text assets"},
        {{"--text-asset", "a=" + root.Path() + "/absent.csv", kSample, root.Path() + "/out"},
         1,
         "cannot read '"},
        {{"--text-asset", "a=" + root.Path(), kSample, root.Path() + "/out"}, 1, "not a regular file"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.error);
        // RunBuilder has already checked that the process ended on its own. A crash would fail
        // there and not be taken for a refusal.
        const ChildProcessResult run = RunBuilder(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        // Arguments, paths and files are all checked before the first write, so a refused run
        // leaves nothing that a later one might mistake for its output.
        EXPECT_FALSE(std::filesystem::exists(root.Path() + "/out"));
    }
}

// The description's "textAssets" stores files beside it as "--text-asset" does, and the two lists
// share one set of paths.
TEST(PlayerDataBuilderTest, DescribedTextAssetsAreReadFromBesideTheDescription)
{
    // One folder serves the whole test: the good description, the text files and each bad
    // description are written into it, so the relative file names resolve there.
    TemporaryDirectory root{"player-data"};
    // The scene part of the description without its enclosing braces. It is joined with a
    // "textAssets" list for the good build and again for each refused one.
    const std::string scene = R"("scene": {"path": "Assets/Scenes/S.durez", "objects": [{"name": "Root"}]})";
    root.Write("leading.txt", "([{");
    const std::string following = root.Write("following.txt", ")]}");
    const std::string described = root.Write(
        "texts.json", "{" + scene + R"(, "textAssets": [{"path": "rules/leading", "file": "leading.txt"}]})");
    // One text comes from the description, named relative to it, and one from the command line,
    // named by its full path. Both have to end up in the same resource table.
    BuiltFolder built({"--text-asset", "rules/following=" + following}, described);
    ASSERT_FALSE(HasFailure());
    ReadBackEngine engine;
    ASSERT_TRUE(engine.IsReady());
    ResourceManager* resources = ReadBackResources(built);
    ASSERT_NE(resources, nullptr);
    const struct
    {
        const char* path;
        const char* bytes;
    } stored[] = {{"rules/leading", "([{"}, {"rules/following", ")]}"}};
    // The check is the same for both sources, which shows that the stored result does not depend
    // on where the text was listed.
    for (const auto& s : stored)
    {
        const ResourceManager::Range range = resources->GetPathRange(core::string(s.path));
        ASSERT_EQ(std::distance(range.first, range.second), 1) << s.path;
        Object* asset = range.first->second.Get();
        // Both conditions stand in one assertion, because the next line casts the pointer and
        // needs it to be set and of the right class.
        ASSERT_TRUE(asset != nullptr && asset->Is<TextAsset>()) << s.path;
        const core::string& script = static_cast<TextAsset*>(asset)->GetScript();
        EXPECT_EQ(std::string(script.data(), script.size()), s.bytes) << s.path;
    }

    // Each row gives the value of "textAssets", further options and the expected text. The last
    // row lists the path "a" in the description and again on the command line and is refused as a
    // duplicate, since both lists fill one set of paths.
    const struct
    {
        const char* entries;
        std::vector<std::string> options;
        const char* error;
    } refused[] = {
        {R"([{"path": "a", "file": "../leading.txt"}])", {}, "is not a relative path"},
        {R"([{"path": "a", "file": "absent.txt"}])", {}, "cannot read '"},
        {R"([{"path": "a"}])", {}, "has no \"file\""},
        {R"([{"path": "a", "file": "leading.txt", "size": 3}])", {}, "size"},
        {R"({"path": "a"})", {}, "an array of text assets"},
        {R"([{"path": "a", "file": "leading.txt"}])",
         {"--text-asset", "a=" + following},
         "names two text assets"},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.entries);
        // The same file name is written again for each case. The builder is started after that, so
        // it reads the current one.
        const std::string bad = root.Write("bad.json", "{" + scene + ", \"textAssets\": " + c.entries + "}");
        std::vector<std::string> arguments = c.options;
        arguments.push_back(bad);
        arguments.push_back(root.Path() + "/out");
        const ChildProcessResult run = RunBuilder(arguments);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        // The output folder name is shared by all cases here and none of them may create it, so
        // one refused run that wrote something would also fail the cases after it.
        EXPECT_FALSE(std::filesystem::exists(root.Path() + "/out"));
    }
}

// The description's "dataFiles" are copied byte for byte into the data folder's StreamingAssets under
// their names (bytes the text readers would change included); bad entries are refused before
// anything is written.
TEST(PlayerDataBuilderTest, DescribedDataFilesAreCopiedIntoTheDataFolder)
{
    // The source files and the description lie in one folder, which the "file" entries are
    // relative to.
    TemporaryDirectory root{"player-data"};
    const std::string scene = R"("scene": {"path": "Assets/Scenes/S.durez", "objects": [{"name": "Root"}]})";
    // A carriage return, a zero byte and a byte that is not valid UTF-8 at that place. The zero is
    // added as a single character, because inside a literal it would end the text when the string
    // is made from it.
    const std::string bytes = std::string("{\"a\": 1}\r\n") + '\0' + "\xff";
    // The same name is used for the source and for the target in the first entry, while the second
    // entry stores other.txt as "notes". So the target's name comes from "path" and not from the
    // file.
    root.Write("grading.json", bytes);
    root.Write("other.txt", "second");
    const std::string described = root.Write(
        "files.json", "{" + scene +
                          R"(, "dataFiles": [{"path": "grading.json", "file": "grading.json"},
                                             {"path": "notes", "file": "other.txt"}]})");
    BuiltFolder built({}, described);
    ASSERT_FALSE(HasFailure());
    const struct
    {
        const char* name;
        std::string bytes;
    } copied[] = {{"grading.json", bytes}, {"notes", "second"}};
    // Reads each copy from the StreamingAssets folder inside the data folder and compares it byte
    // for byte with what was written above.
    for (const auto& c : copied)
    {
        std::ifstream in(built.data + "/StreamingAssets/" + c.name, std::ios::binary);
        // Checked by itself, so an absent copy is reported as such before its bytes are compared.
        ASSERT_TRUE(in.good()) << c.name;
        // The additional parentheses around the first iterator are needed. Without them the line
        // would declare a function named read and not a string.
        const std::string read((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(read, c.bytes) << c.name;
    }

    // The rules differ from those of text assets in one point: the target has to be a plain file
    // name, so "sub/a" is refused here although a resource path may have folders.
    const struct
    {
        const char* entries;
        const char* error;
    } refused[] = {
        {R"([{"path": "a", "file": "../grading.json"}])", "is not a relative path"},
        {R"([{"path": "sub/a", "file": "grading.json"}])", "is not a plain file name"},
        {R"([{"path": "a", "file": "absent.json"}])", "cannot read '"},
        {R"([{"path": "a"}])", "has no \"file\""},
        {R"([{"path": "a", "file": "grading.json", "mode": 1}])", "mode"},
        {R"({"path": "a"})", "an array of data files"},
        {R"([{"path": "a", "file": "grading.json"}, {"path": "a", "file": "other.txt"}])", "names another data file"},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.entries);
        const std::string bad = root.Write("bad.json", "{" + scene + ", \"dataFiles\": " + c.entries + "}");
        const ChildProcessResult run = RunBuilder({bad, root.Path() + "/out"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        // Entries are checked as a whole before the first file is copied, so the one good entry of
        // a list with a duplicate is not written either.
        EXPECT_FALSE(std::filesystem::exists(root.Path() + "/out"));
    }
}

// The password of the encrypted saves comes from outside the description: a file's first line or
// an environment variable. It is stored in the save kit's defaults object with the AES encryption,
// and never printed.
TEST(PlayerDataBuilderTest, TheSavePasswordComesFromAFileOrTheEnvironment)
{
    // Uses a small description of its own, because the sample has no object with the save kit's
    // defaults. That the sample is refused for this reason is one of the cases further down.
    TemporaryDirectory root{"player-data"};
    // The description leaves the password field empty and has the encryption type at 0. The
    // builder fills in both when a password is given, so the stored values come from the option
    // and not from here.
    const std::string description = root.Write(
        "defaults.json",
        R"({"scene": {"path": "Assets/Scenes/S.durez", "objects": [{"name": "Root"}]},
            "resources": [{"path": "savekit3/defaults", "objects": [{"name": "SaveKit3Defaults",
              "scripts": [{"class": "SaveKit3DefaultSettings", "fields": {"settings": {
                "location": 0, "path": "SaveFile.json", "encryptionType": 0, "encryptionPassword": "",
                "directory": 0, "format": 0, "bufferSize": 2048, "memberDiscoveryFlag": false,
                "memberReferenceMode": 0}}}]}]}]})");
    // The file has a second line behind this one. The text to look for is the first line without
    // its line break.
    const std::string fromFile = "pw-from-a-file-8c1f";
    const std::string file = root.Write("password.txt", fromFile + "\nsecond line\n");
    const std::string fromEnvironment = "pw-from-the-environment-27ad";
    ::setenv("VANTOREL_TEST_SAVE_PASSWORD", fromEnvironment.c_str(), 1);
    // Each pair has the options and the text they should lead to. The variable was set just before
    // with setenv, and a child process inherits the environment of its parent, which is how the
    // builder gets to see it.
    const std::pair<std::vector<std::string>, std::string> sources[] = {
        {{"--save-password-file", file}, fromFile},
        {{"--save-password-env", "VANTOREL_TEST_SAVE_PASSWORD"}, fromEnvironment},
    };
    // Both sources run through the same checks, one build for each.
    for (const auto& [options, password] : sources)
    {
        BuiltFolder built(options, description);
        ASSERT_FALSE(HasFailure());
        // The file is searched as raw bytes. This works because strings are stored in it as they
        // are, without being compressed or encoded.
        const std::string resources = ReadBytes(built.data + "/resources.assets");
        EXPECT_NE(resources.find(password), std::string::npos) << options[0];
        // The rest of the file stays out of the data: reading stops at the end of the first line.
        EXPECT_EQ(resources.find("second line"), std::string::npos);
        // Neither stream may show the text, in a successful run either. The failure cases below
        // make the same check on the error output.
        EXPECT_EQ(built.result.out.find(password), std::string::npos);
        EXPECT_EQ(built.result.err.find(password), std::string::npos);
    }

    ::setenv("VANTOREL_TEST_EMPTY_PASSWORD", "", 1);
    // The file begins with a line break, so its first line is empty although there is text further
    // down. That counts as holding no password.
    const std::string empty = root.Write("empty.txt", "\nnext\n");
    // Exit code 64 stands for an option without its value and for a password given twice. The
    // others end with 1: a variable that is unset or empty, a file with an empty first line or one
    // that cannot be read, and a description without an object to store the password in.
    const struct
    {
        std::vector<std::string> arguments;
        int exitCode;
        const char* error;
    } kCases[] = {
        {{"--save-password-file"}, 64, "\"--save-password-file\" needs a FILE"},
        {{"--save-password-env", "A", "--save-password-file", file, description, root.Path() + "/out"},
         64,
         "give the save password once"},
        {{"--save-password-env", "VANTOREL_TEST_UNSET_PASSWORD", description, root.Path() + "/out"},
         1,
         "VANTOREL_TEST_UNSET_PASSWORD is not set or empty"},
        {{"--save-password-env", "VANTOREL_TEST_EMPTY_PASSWORD", description, root.Path() + "/out"},
         1,
         "is not set or empty"},
        {{"--save-password-file", empty, description, root.Path() + "/out"}, 1, "holds no password"},
        {{"--save-password-file", root.Path() + "/absent", description, root.Path() + "/out"}, 1, "cannot read '"},
        {{"--save-password-file", file, kSample, root.Path() + "/out"}, 1, "no object carries a SaveKit3DefaultSettings"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.error);
        const ChildProcessResult run = RunBuilder(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        // The message of a refused run names the option, the variable or the file but does not
        // quote what was read from it.
        EXPECT_EQ(run.err.find(fromFile), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(root.Path() + "/out"));
    }
    ::unsetenv("VANTOREL_TEST_SAVE_PASSWORD");
    ::unsetenv("VANTOREL_TEST_EMPTY_PASSWORD");
}

// Loads the scene file as a whole and checks its objects against the scene table in two passes:
// first each object for itself, then the links between them.
TEST(PlayerDataBuilderTest, Level0HoldsTheDescribedHierarchy)
{
    BuiltFolder built;
    ASSERT_FALSE(HasFailure());
    ReadBackEngine engine;
    ASSERT_TRUE(engine.IsReady());
    const std::string level = built.data + "/level0";
    // The function returns 0 for success. After this the whole level is in memory and the lookups
    // below find the objects there.
    ASSERT_EQ(LoadFileCompletely(GetPersistentManager(), level.c_str()), 0);

    // Collects the transforms by name for the second pass. This works because no two objects of a
    // description's list share a name.
    std::map<std::string, Transform*> byName;
    const std::vector<int64_t> ids = SampleGameObjectPathIDs();
    for (size_t i = 0; i < kSampleScene.size(); ++i)
    {
        SCOPED_TRACE(kSampleScene[i].first);
        GameObject* go = ReadBackEngine::Loaded<GameObject>(level, ids[i]);
        // The transform is stored right behind its game object, so its ID is one higher.
        Transform* transform = ReadBackEngine::Loaded<Transform>(level, ids[i] + 1);
        ASSERT_NE(go, nullptr);
        ASSERT_NE(transform, nullptr);
        EXPECT_EQ(go->GetName(), kSampleScene[i].first);
        // The link back from the transform has to lead to the same object in memory, and not just
        // to one with an equal name.
        EXPECT_EQ(transform->GetGameObjectPtr(), go);
        // The transform counts as a component, which is the 1 added to the listed ones. Showcase,
        // for example, has four.
        EXPECT_EQ(go->GetComponentCount(), 1u + SampleComponentsAfterTransform(kSampleScene[i].first).size());
        byName[kSampleScene[i].first] = transform;
    }
    // A separate loop, because a parent or a child may come later in the list and its transform
    // has to be in the map before it can be compared.
    for (const auto& [name, parent] : kSampleScene)
    {
        SCOPED_TRACE(name);
        Transform* transform = byName[name];
        EXPECT_EQ(transform->GetParent(), parent.empty() ? nullptr : byName[parent]);
        std::vector<std::string> children;
        // Collects the children in the order of the table, so the comparison below checks the
        // order of siblings and not just who the children are.
        for (const auto& [other, otherParent] : kSampleScene)
            if (otherParent == name)
                children.push_back(other);
        // The counts are asserted first. With fewer children than expected the loop below would
        // ask for one that does not exist.
        ASSERT_EQ(transform->GetChildrenCount(), children.size());
        for (size_t c = 0; c < children.size(); ++c)
            EXPECT_EQ(transform->GetChild(c), byName[children[c]]) << c;
    }
    ExpectNear(byName["Main Camera"]->GetLocalPosition(), Vector3f(0, 1, -10), "camera");
    ExpectNear(byName["Tile 1"]->GetLocalPosition(), Vector3f(1, 0, 0), "tile 1");
    // The tile is at (1, 0, 0) under its row and at (1, -1, 0) in the world. The difference comes
    // from its parents, so this checks that the chain is followed and not just the stored numbers.
    ExpectNear(byName["Tile 1"]->GetPosition(), Vector3f(1, -1, 0), "tile 1 in the world");
    const Quaternionf rotation = byName["Tile 2"]->GetLocalRotation();
    // 0.7071068 is the sine and the cosine of 45 degrees, so the quaternion stands for a turn of
    // 90 degrees around the z axis.
    EXPECT_NEAR(rotation.z, 0.7071068f, 1e-5f);
    EXPECT_NEAR(rotation.w, 0.7071068f, 1e-5f);
    ExpectNear(byName["Tile 3"]->GetLocalScale(), Vector3f(0.5f, 0.5f, 1), "tile 3");
    // Asks for the object's own flag, which is what the description sets, whatever its parents'
    // flags are.
    EXPECT_FALSE(byName["Tile 3"]->GetGameObjectPtr()->IsSelfActive());
    EXPECT_TRUE(byName["Tile 2"]->GetGameObjectPtr()->IsSelfActive());
    // The parent is on layer 5 and its child Title on layer 0, so a layer is stored for each
    // object as described and is not handed down.
    EXPECT_EQ(byName["Screens"]->GetGameObjectPtr()->GetLayer(), 5u);
    EXPECT_EQ(byName["Title"]->GetGameObjectPtr()->GetLayer(), 0u);
    EXPECT_EQ(byName["Main Camera"]->GetGameObjectPtr()->GetTag(), 5u); // the built-in "MainCamera"
    EXPECT_EQ(byName["Board"]->GetGameObjectPtr()->GetTag(), 0u);       // untagged
}

// The order in which a description lists its objects is free, but the file needs a parent ahead of
// its children. This gives a list in which Leaf comes before Middle and Middle before Top, and
// checks the order the builder makes of it.
TEST(PlayerDataBuilderTest, ChildrenListedBeforeTheirParentsAreOrderedDepthFirst)
{
    TemporaryDirectory input{"player-data-input"};
    const std::string description = input.Write("scene.json",
                                                R"({"scene": {"path": "Assets/S.durez", "objects": [
             {"name": "Leaf", "parent": "Middle"}, {"name": "Second"}, {"name": "Middle", "parent": "Top"},
             {"name": "Top", "parent": null}, {"name": "Other", "parent": "Top"}]}})");
    BuiltFolder built({}, description);
    ASSERT_FALSE(HasFailure());
    ReadBackEngine engine;
    ASSERT_TRUE(engine.IsReady());
    const std::string level = built.data + "/level0";
    // The level is loaded as a whole first, so each parent link followed below finds its target in
    // memory.
    ASSERT_EQ(LoadFileCompletely(GetPersistentManager(), level.c_str()), 0);
    // Roots in listed order, each parent's children in listed order, parents first.
    const std::vector<std::pair<std::string, std::string>> order = {
        {"Second", ""}, {"Top", ""}, {"Middle", "Top"}, {"Leaf", "Middle"}, {"Other", "Top"}};
    for (size_t i = 0; i < order.size(); ++i)
    {
        // No object here has other components, so each takes two IDs and the game objects are at
        // 1, 3, 5, 7 and 9. Leaf is fourth in the stored order and therefore at 7, although the
        // description lists it first.
        GameObject* go = ReadBackEngine::Loaded<GameObject>(level, int64_t(2 * i + 1));
        ASSERT_NE(go, nullptr) << i;
        EXPECT_EQ(go->GetName(), order[i].first) << i;
        Transform* parent = static_cast<Transform*>(GameObjectGetTransform(*go))->GetParent();
        // A root has no parent transform, and the empty string stands for that. The null has to be
        // caught before the name is asked for.
        EXPECT_EQ(parent == nullptr ? std::string() : std::string(parent->GetGameObjectPtr()->GetName()),
                  order[i].second)
            << i;
    }
}

// The smallest description that is accepted is a scene with a path and nothing else. All files are
// still written and have to open, even those that end up with no objects.
TEST(PlayerDataBuilderTest, AMinimalDescriptionGivesEmptyButValidFiles)
{
    TemporaryDirectory input{"player-data-input"};
    const std::string description =
        input.Write("minimal.json", R"({"scene": {"path": "Assets/Empty.durez"}})");
    BuiltFolder built({}, description);
    ASSERT_FALSE(HasFailure());
    ReadBackEngine engine;
    ASSERT_TRUE(engine.IsReady());
    // Without a "bootConfig" block there is no line to write, so the text is empty.
    EXPECT_EQ(ReadBytes(built.data + "/boot.config"), "");
    // StoredObjects also checks that the file opens and has type trees, so an empty list here
    // means a valid file without objects.
    EXPECT_TRUE(StoredObjects(built.data + "/level0").empty());
    EXPECT_TRUE(StoredObjects(built.data + "/resources.assets").empty());
    std::vector<std::string> externals;
    // The managers are written in any case. Their references to other files are collected for the
    // next check.
    EXPECT_FALSE(StoredObjects(built.data + "/globalgamemanagers", &externals).empty());
    // Only the script mapper's names of the built-in blit shaders reach outside.
    EXPECT_EQ(externals, std::vector<std::string>{kDefaultResourcesPath});
    core::string error;
    // No current directory is set here. The managers' file is named by its full path, and the
    // checks that follow do not need to follow a reference into another file.
    EXPECT_TRUE(LoadFirstGlobalManagers(error, (built.data + "/globalgamemanagers").c_str()))
        << error.c_str();
    // The resource manager is not among the first step's managers: it loads by its local identifier.
    ResourceManager* resources = ReadBackEngine::Loaded<ResourceManager>(built.data + "/globalgamemanagers",
                                                                         kManagerResourceManager + 1);
    ASSERT_NE(resources, nullptr);
    // An empty table has to be loaded as such: the manager itself is there and can be asked.
    EXPECT_TRUE(resources->m_Container.empty());
}

// ---- Script behaviours ---------------------------------------------------------------------------

namespace
{
// A second tool that prints a serialized file as text. Many tests below compare its lines, because
// that shows each field under its stored name with its stored type, without going through the
// classes that wrote it.
const char* const kDump = SERIALIZED_FILE_DUMP_PATH;

// Returns the whole text dump of a file. Each object starts with a line "Object N (Class, class C,
// ..." and its fields follow, indented by two spaces for each level. The tests search for lines
// with their indentation, so a field of the same name at another depth does not match.
std::string DumpObjects(const std::string& path)
{
    const ChildProcessResult dump = RunChildProcess(kDump, {"--objects", path}, kBuilderDeadlineSeconds);
    // A dump that fails is reported with the tool's error text. The text returned is then whatever
    // was printed, and the searches in the calling test fail on it as well.
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    return dump.out;
}
} // namespace

// Follows one script behaviour through three files: its fields in the level, its script asset in
// the managers' assets file and its entry in the scripting manager's lists.
TEST(PlayerDataBuilderTest, TheSampleRunnerStoresItsScriptAndTheDescribedFields)
{
    BuiltFolder built;
    ASSERT_FALSE(HasFailure());
    // The behaviour after the Runner's transform: its script in the managers' assets file, then the
    // five serialized fields of the class in declaration order with the description's values; the
    // counters are not stored.
    const std::string level = DumpObjects(built.data + "/level0");
    // The block is searched for as one piece, so the fields have to follow each other in this
    // order with nothing in between. "file 1" is the first external file of the level, and path ID
    // 2 is the first script asset there.
    const std::string behaviour = "  m_Script (PPtr<MonoScript>): file 1, path ID 2\n"
                                  "  m_Name (string): \"\"\n"
                                  "  speed (float): 2\n"
                                  "  lapCount (int): 0\n"
                                  "  offset (Vector3f)\n"
                                  "    x (float): 0\n"
                                  "    y (float): 1\n"
                                  "    z (float): 0\n"
                                  "  label (string): \"Runner\"\n"
                                  "  checkpoints (vector): 3 elements: 1, 2, 3\n";
    // When the block is not found the whole dump is printed, which is the quickest way to see
    // which of the fields differs.
    EXPECT_NE(level.find(behaviour), std::string::npos) << level;
    // The class has this counter, but it is not serialized. Its name must not turn up anywhere in
    // the level.
    EXPECT_EQ(level.find("m_UpdateCount"), std::string::npos) << level;
    // The scene's five script classes (the listener's after the first four); the playable asset's
    // class is used by resources.assets only.
    EXPECT_NE(level.find("Script types: 5\n  [0] file 1 local ID 2\n  [1] file 1 local ID 3\n"
                         "  [2] file 1 local ID 4\n  [3] file 1 local ID 5\n  [4] file 1 local ID 6\n"),
              std::string::npos)
        << level;
    // The external files are counted from 0 in this list and from 1 in a reference, so entry 0
    // here is the "file 1" of the behaviour's script.
    EXPECT_NE(level.find("[0] \"globalgamemanagers.assets\""), std::string::npos) << level;

    // The script asset names the class and the assembly the player finds it in.
    const std::string assets = DumpObjects(built.data + "/globalgamemanagers.assets");
    // The four lines are looked for one at a time, because several script assets lie in this file
    // and the order of the fields between them is not what is checked.
    for (const char* line :
         {"  m_Name (string): \"LapRunner\"\n", "  m_ClassName (string): \"LapRunner\"\n",
          "  m_Namespace (string): \"Samples\"\n", "  m_AssemblyName (string): \"Samples.dll\"\n"})
        EXPECT_NE(assets.find(line), std::string::npos) << line << assets;
    // The scripting manager lists the scripts, and the sample assembly after the engine's two and the
    // animation and director modules the sample lists (file 2: the shader registry's reference into
    // the default resources is file 1).
    const std::string managers = DumpObjects(built.data + "/globalgamemanagers");
    // All six scripts are listed, the one used by the playable asset included, although the level
    // itself names five. The references lead to the second external file of the managers.
    EXPECT_NE(managers.find("  m_Scripts (set): 6 elements\n    [0] (PPtr<MonoScript>): file 2, path ID 2\n"
                            "    [1] (PPtr<MonoScript>): file 2, path ID 3\n"
                            "    [2] (PPtr<MonoScript>): file 2, path ID 4\n"
                            "    [3] (PPtr<MonoScript>): file 2, path ID 5\n"
                            "    [4] (PPtr<MonoScript>): file 2, path ID 6\n"
                            "    [5] (PPtr<MonoScript>): file 2, path ID 7\n"),
              std::string::npos)
        << managers;
    // The two lists run side by side: the number at a position belongs to the assembly at the same
    // position. The four engine assemblies have a 2 and Samples.dll, which comes last, has a 0.
    EXPECT_NE(managers.find("  m_AssemblyNames (vector): 5 elements\n"
                            "    [0] (string): \"RazezAraruz.dll\"\n"
                            "    [1] (string): \"RazezAraruz.CoreModule.dll\"\n"
                            "    [2] (string): \"RazezAraruz.AnimationModule.dll\"\n"
                            "    [3] (string): \"RazezAraruz.DirectorModule.dll\"\n"
                            "    [4] (string): \"Samples.dll\"\n"
                            "  m_AssemblyTypes (vector): 5 elements: 2, 2, 2, 2, 0\n"),
              std::string::npos)
        << managers;
}

// Data with XR plug-ins lists the XR module among the engine's assemblies (its subsystems' managed
// classes are looked up there); data without them does not.
TEST(PlayerDataBuilderTest, XRPluginsListTheXRModuleAssembly)
{
    // Both descriptions share the same scene and differ in the "xrPlugins" block alone, so a
    // difference in the assembly list can come from nothing else.
    TemporaryDirectory input{"player-data-input"};
    const std::string scene = R"("scene": {"path": "Assets/XR.durez", "objects": [{"name": "Stage"}]})";
    const std::string withPlugins =
        input.Write("xr.json", "{" + scene + R"(, "xrPlugins": {"P": {"name": "P", "libraryName": "L",
                                   "raycasts": [{"id": "r"}]}}})");
    const std::string withoutPlugins = input.Write("plain.json", "{" + scene + "}");
    // The module comes third, behind the two engine assemblies that are listed in any case.
    const std::string listed = "    [2] (string): \"RazezAraruz.XRModule.dll\"\n";
    {
        // The inner block gives this build a lifetime of its own, so the second build can use the
        // same variable names and nothing is carried over.
        BuiltFolder built({}, withPlugins);
        ASSERT_FALSE(HasFailure());
        const std::string managers = DumpObjects(built.data + "/globalgamemanagers");
        // There are no scripts in the scene, so the list ends with the module and has no assembly
        // of the samples. That is why there are three elements and all three numbers are 2.
        EXPECT_NE(managers.find("  m_AssemblyNames (vector): 3 elements\n"
                                "    [0] (string): \"RazezAraruz.dll\"\n"
                                "    [1] (string): \"RazezAraruz.CoreModule.dll\"\n" +
                                listed + "  m_AssemblyTypes (vector): 3 elements: 2, 2, 2\n"),
                  std::string::npos)
            << managers;
    }
    {
        BuiltFolder built({}, withoutPlugins);
        ASSERT_FALSE(HasFailure());
        const std::string managers = DumpObjects(built.data + "/globalgamemanagers");
        // Both the count and the absence of the name are checked. The count alone would not show
        // which assembly had been left out.
        EXPECT_NE(managers.find("  m_AssemblyNames (vector): 2 elements\n"), std::string::npos) << managers;
        EXPECT_EQ(managers.find("RazezAraruz.XRModule.dll"), std::string::npos) << managers;
    }
}

// An interface object: its rect transform's five values, the native canvas group and audio source
// after it, and a script of the interface framework, whose assembly joins the scripting manager's
// list before any the game would add, with the interface module among the engine's.
TEST(PlayerDataBuilderTest, InterfaceObjectsStoreTheirRectsNativeComponentsAndFrameworkScripts)
{
    // The scene has two objects with a "rect". The first has two native components and the second
    // a script, so the IDs run from 1 to 7: game object, rect transform, canvas group and audio
    // source, then game object, rect transform and behaviour.
    TemporaryDirectory input{"player-data-input"};
    const std::string description = input.Write("menu.json", R"({"scene": {"path": "Assets/Menu.durez", "objects": [
        {"name": "Canvas", "components": ["CanvasGroup", "AudioSource"],
         "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "anchoredPosition": [3, -4],
                  "sizeDelta": [-20, -10], "pivot": [0, 1]}},
        {"name": "Picture", "parent": "Canvas", "rect": {"sizeDelta": [160, 30]},
         "scripts": [{"class": "RazezAraruz.UI.Image"}]}]}})");
    BuiltFolder built({}, description);
    ASSERT_FALSE(HasFailure());
    const std::string level = DumpObjects(built.data + "/level0");
    // The "rect" key makes the object's transform a rect transform. It takes the place of the
    // plain one at ID 2 and is not added next to it.
    const std::string canvasRect = "Object 2 (RectTransform, class 224, ";
    EXPECT_NE(level.find(canvasRect), std::string::npos) << level;
    // The five values are stored one behind the other in this order. The description gave the
    // position before the size and the pivot last; each number is different enough that a swapped
    // pair would show.
    const std::string rectValues = "  m_AnchorMin (Vector2f)\n    x (float): 0\n    y (float): 0\n"
                                   "  m_AnchorMax (Vector2f)\n    x (float): 1\n    y (float): 1\n"
                                   "  m_AnchoredPosition (Vector2f)\n    x (float): 3\n    y (float): -4\n"
                                   "  m_SizeDelta (Vector2f)\n    x (float): -20\n    y (float): -10\n"
                                   "  m_Pivot (Vector2f)\n    x (float): 0\n    y (float): 1\n";
    EXPECT_NE(level.find(rectValues), std::string::npos) << level;
    // The object lines include the IDs, so this also checks the order of the components and that
    // the second object starts at 5.
    for (const char* line : {"Object 3 (CanvasGroup, class 225, ", "  m_Alpha (float): 1\n",
                             "Object 4 (AudioSource, class 82, ", "Object 6 (RectTransform, class 224, ",
                             "  m_SizeDelta (Vector2f)\n    x (float): 160\n    y (float): 30\n",
                             "Object 7 (MonoBehaviour, class 114, "})
        EXPECT_NE(level.find(line), std::string::npos) << line << level;

    // The script is named "RazezAraruz.UI.Image" in the description. The asset stores the class
    // and its namespace apart and adds the assembly that the class was found in.
    const std::string assets = DumpObjects(built.data + "/globalgamemanagers.assets");
    for (const char* line : {"  m_ClassName (string): \"Image\"\n", "  m_Namespace (string): \"RazezAraruz.UI\"\n",
                             "  m_AssemblyName (string): \"RazezAraruz.UI.dll\"\n"})
        EXPECT_NE(assets.find(line), std::string::npos) << line << assets;
    // The interface module is the third of the engine assemblies with a 2. Samples.dll and the
    // framework's assembly come after it, both with a 0, so the native module and the scripts'
    // assembly are two separate entries.
    const std::string managers = DumpObjects(built.data + "/globalgamemanagers");
    // The interface module (an engine module) maps the canvas group to its managed class.
    EXPECT_NE(managers.find("    [2] (string): \"RazezAraruz.UIModule.dll\"\n"
                            "    [3] (string): \"Samples.dll\"\n"
                            "    [4] (string): \"RazezAraruz.UI.dll\"\n"
                            "  m_AssemblyTypes (vector): 5 elements: 2, 2, 2, 0, 0\n"),
              std::string::npos)
        << managers;
}

// Texts hold fonts, whose managed class is the text module's: a description with the framework's text or
// the screen text lists the text module's assembly among the engine's (a framework image alone does
// not), and the framework text's font settings reach the built-in font by its resource name.
TEST(PlayerDataBuilderTest, TextsListTheTextModuleAndReachTheBuiltinFontByItsResourceName)
{
    // Each row has one scene object, whether the text module should be listed and, where there is
    // one, a line that the level has to hold. The third row has an image and no text and is the
    // counterexample.
    const struct
    {
        const char* object;
        bool listsTextModule;
        const char* storedLine; // in level0, or null
    } cases[] = {
        {R"({"name": "Label", "rect": {}, "scripts": [{"class": "RazezAraruz.UI.Text", "fields":
             {"m_FontSettings": {"m_Font": {"resource": "Arial.ttf"}, "m_FontSize": 30}, "m_Text": "Hello"}}]})",
         true, "    m_Font (PPtr<$Font>): file 2, path ID 10102\n    m_FontSize (int): 30\n"},
        {R"({"name": "Score", "components": [{"class": "GUIText", "fields": {"m_Text": "Score"}}]})", true,
         "  m_Text (string): \"Score\"\n"},
        {R"({"name": "Picture", "rect": {}, "scripts": [{"class": "RazezAraruz.UI.Image"}]})", false,
         nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.object);
        TemporaryDirectory input{"player-data-input"};
        // The object of the case is spliced into the scene's list, so each case is a whole
        // description of its own.
        const std::string description =
            input.Write("texts.json", std::string(R"({"scene": {"path": "Assets/T.durez", "objects": [)") +
                                          c.object + "]}}");
        BuiltFolder built({}, description);
        ASSERT_FALSE(HasFailure());
        const std::string managers = DumpObjects(built.data + "/globalgamemanagers");
        // The search result is turned into a boolean and compared with the expectation. One line
        // thus covers both directions: the module is there when it should be and is not when it
        // should not.
        EXPECT_EQ(managers.find("(string): \"RazezAraruz.TextRenderingModule.dll\"\n") != std::string::npos,
                  c.listsTextModule)
            << managers;
        // The image case has no line to look for and a null pointer must not be passed to the
        // search, so the level is read just for the other two.
        if (c.storedLine != nullptr)
        {
            const std::string level = DumpObjects(built.data + "/level0");
            EXPECT_NE(level.find(c.storedLine), std::string::npos) << level;
        }
    }
}

// A script field may hold a particle system, which is stored and read back through the particle
// module's managed class: data with particle systems and scripts lists that module among the
// engine's; particle systems without scripts, or scripts without particle systems, do not.
TEST(PlayerDataBuilderTest, ParticleSystemsBesideScriptsListTheParticleModule)
{
    // The first two rows differ in where the script is: on the object with the particle system or
    // on another one of the same scene. Either counts, so the rule is about the data as a whole
    // and not about a single object.
    const struct
    {
        const char* objects;
        bool listsParticleModule;
    } cases[] = {
        {R"({"name": "Dust", "components": [{"class": "ParticleSystem"}],
             "scripts": [{"class": "Samples.Orbiter"}]})",
         true},
        {R"({"name": "Dust", "components": [{"class": "ParticleSystem"}]},
            {"name": "Mover", "scripts": [{"class": "Samples.Orbiter"}]})",
         true},
        {R"({"name": "Dust", "components": [{"class": "ParticleSystem"}]})", false},
        {R"({"name": "Mover", "scripts": [{"class": "Samples.Orbiter"}]})", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.objects);
        TemporaryDirectory input{"player-data-input"};
        const std::string description = input.Write(
            "particles.json",
            std::string(R"({"scene": {"path": "Assets/P.durez", "objects": [)") + c.objects + "]}}");
        // A separate build for each row. The lists of assemblies are worked out anew each time and
        // cannot be mixed.
        BuiltFolder built({}, description);
        ASSERT_FALSE(HasFailure());
        const std::string managers = DumpObjects(built.data + "/globalgamemanagers");
        // Comparing two booleans checks presence and absence with one statement. The dump is
        // printed on a failure, so the list that was written can be read in the log.
        EXPECT_EQ(managers.find("(string): \"RazezAraruz.ParticleSystemModule.dll\"\n") != std::string::npos,
                  c.listsParticleModule)
            << managers;
    }
}

// A script's collision handler takes the physics module's Collision and the colliders are wrapped in
// its classes: data with physics components and scripts lists that module among the engine's; either
// alone does not.
TEST(PlayerDataBuilderTest, PhysicsComponentsBesideScriptsListThePhysicsModule)
{
    // Built like the particle cases: both on one object, on two objects, the collider alone and
    // the script alone. A body is not needed for the module to be listed, as the second row with
    // its single sphere collider shows.
    const struct
    {
        const char* objects;
        bool listsPhysicsModule;
    } cases[] = {
        {R"({"name": "Crate", "components": [{"class": "Rigidbody"}, {"class": "BoxCollider"}],
             "scripts": [{"class": "Samples.Orbiter"}]})",
         true},
        {R"({"name": "Floor", "components": [{"class": "SphereCollider"}]},
            {"name": "Mover", "scripts": [{"class": "Samples.Orbiter"}]})",
         true},
        {R"({"name": "Floor", "components": [{"class": "CapsuleCollider"}]})", false},
        {R"({"name": "Mover", "scripts": [{"class": "Samples.Orbiter"}]})", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.objects);
        TemporaryDirectory input{"player-data-input"};
        const std::string description =
            input.Write("physics.json", std::string(R"({"scene": {"path": "Assets/P.durez", "objects": [)") +
                                            c.objects + "]}}");
        BuiltFolder built({}, description);
        ASSERT_FALSE(HasFailure());
        const std::string managers = DumpObjects(built.data + "/globalgamemanagers");
        // The quotation mark and the line break around the name matter: the 2D module has a name
        // of its own and does not match this text.
        EXPECT_EQ(managers.find("(string): \"RazezAraruz.PhysicsModule.dll\"\n") != std::string::npos,
                  c.listsPhysicsModule)
            << managers;
    }
}

// Likewise the 2D module: a 2D collision handler takes its Collision2D and the 2D colliders and bodies
// are wrapped in its classes.
TEST(PlayerDataBuilderTest, TwoDPhysicsComponentsBesideScriptsListTheTwoDPhysicsModule)
{
    // Two expectations for each row, because the 2D and the 3D module are decided separately. The
    // last row has a 3D collider and lists the 3D module alone.
    const struct
    {
        const char* objects;
        bool listsPhysics2DModule;
        bool listsPhysicsModule;
    } cases[] = {
        {R"({"name": "Crate", "components": [{"class": "Rigidbody2D"}, {"class": "BoxCollider2D"}],
             "scripts": [{"class": "Samples.Orbiter"}]})",
         true, false},
        {R"({"name": "Floor", "components": [{"class": "BoxCollider2D"}]},
            {"name": "Mover", "scripts": [{"class": "Samples.Orbiter"}]})",
         true, false},
        {R"({"name": "Floor", "components": [{"class": "BoxCollider2D"}]})", false, false},
        {R"({"name": "Crate", "components": [{"class": "BoxCollider"}], "scripts": [{"class": "Samples.Orbiter"}]})",
         false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.objects);
        TemporaryDirectory input{"player-data-input"};
        const std::string description =
            input.Write("physics2d.json", std::string(R"({"scene": {"path": "Assets/P.durez", "objects": [)") +
                                              c.objects + "]}}");
        BuiltFolder built({}, description);
        ASSERT_FALSE(HasFailure());
        const std::string managers = DumpObjects(built.data + "/globalgamemanagers");
        // The name searched for here is complete, file extension included, so it cannot be
        // satisfied by the 3D module's line.
        EXPECT_EQ(managers.find("(string): \"RazezAraruz.Physics2DModule.dll\"\n") != std::string::npos,
                  c.listsPhysics2DModule)
            << managers;
        // Checked next to the 2D module, so a scene that has 2D parts alone must not pull in the
        // 3D module along with it.
        EXPECT_EQ(managers.find("(string): \"RazezAraruz.PhysicsModule.dll\"\n") != std::string::npos,
                  c.listsPhysicsModule);
    }
}

// A framework text's font that names no font (or a texture) is refused with the field named.
TEST(PlayerDataBuilderTest, AFrameworkTextFontNamingNoFontIsRefused)
{
    // The first row names a resource that does not exist. The second names one that does exist but
    // is a texture, and its message says both what was found and what the field holds.
    const struct
    {
        const char* font;
        const char* error;
    } cases[] = {
        {R"({"resource": "Missing.ttf"})", "names no resource \"Missing.ttf\""},
        {R"({"resource": "t/tex"})", "cannot hold \"t/tex\": it is a Texture2D, not a RazezAraruz.Font"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.font);
        TemporaryDirectory input{"player-data-input"};
        // A real picture is needed, because the second case fails for the kind of the resource and
        // for that the texture itself has to be accepted.
        std::ifstream picture(std::string(EngineBuildPath("SCENE_DESCRIPTIONS")) + "/ui/checker.png",
                              std::ios::binary);
        // The picture is written next to the description, since a texture's file is looked up
        // relative to the description that lists it.
        input.Write("tex.png", std::string(std::istreambuf_iterator<char>(picture), {}));
        const std::string description =
            input.Write("texts.json", std::string(R"({"textures": [{"path": "t/tex", "file": "tex.png"}],
                "scene": {"path": "Assets/T.durez", "objects": [{"name": "Label", "rect": {},
                "scripts": [{"class": "RazezAraruz.UI.Text", "fields": {"m_FontSettings": {"m_Font": )") +
                                          c.font + "}}}]}]}}");
        const ChildProcessResult run = RunBuilder({description, input.Path() + "/out"});
        EXPECT_EQ(run.exitCode, 1) << run.err;
        // The field is given by its whole path inside the script, "m_FontSettings.m_Font", so the
        // message leads to the nested entry and not just to the script.
        EXPECT_NE(run.err.find("m_FontSettings.m_Font"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    }
}

// Native components with stored values: the values given replace the defaults, every other stored field
// keeps its default, and the dump reads each back by its stored name.
TEST(PlayerDataBuilderTest, ACanvasStoresItsRenderModeSortingOrderPlaneDistanceAndCamera)
{
    // Three canvases in one scene: one with two fields set, one without any and one that uses a
    // camera. The camera belongs to a fourth object, listed between them.
    TemporaryDirectory input{"player-data-input"};
    const std::string description =
        input.Write("canvas.json", R"({"scene": {"path": "Assets/Menu.durez", "objects": [
        {"name": "Overlay", "rect": {}, "components": [{"class": "Canvas", "fields": {"m_RenderMode": 0, "m_SortingOrder": 5}}]},
        {"name": "World", "rect": {}, "components": ["Canvas"]},
        {"name": "Eye", "components": ["Camera"]},
        {"name": "Screen", "rect": {}, "components": [{"class": "Canvas", "fields": {"m_RenderMode": 1,
            "m_Camera": "Eye", "m_PlaneDistance": 2.5}}]}]}})");
    BuiltFolder built({}, description);
    ASSERT_FALSE(HasFailure());
    const std::string level = DumpObjects(built.data + "/level0");
    // The dump has the objects in stored order, so the first header belongs to Overlay, the second
    // to World and the third to Screen. The text is cut at these headers and each canvas is
    // checked in its own part.
    const size_t first = level.find("(Canvas, class ");
    ASSERT_NE(first, std::string::npos) << level;
    // The search starts one character further on, since it would otherwise find the same header
    // again.
    const size_t second = level.find("(Canvas, class ", first + 1);
    ASSERT_NE(second, std::string::npos) << level;
    const size_t third = level.find("(Canvas, class ", second + 1);
    ASSERT_NE(third, std::string::npos) << level;
    // Each part runs from its header to the next canvas header. The last one runs to the end of
    // the dump, and whatever lies in between belongs to the part before it.
    const std::string overlay = level.substr(first, second - first);
    const std::string world = level.substr(second, third - second);
    const std::string screen = level.substr(third);
    // Render mode 0 was given in the description, so it has to be stored although the default is
    // another value. World below shows the default 2.
    EXPECT_NE(overlay.find("  m_RenderMode (int): 0\n"), std::string::npos) << overlay;
    EXPECT_NE(overlay.find("  m_SortingOrder (SInt16): 5\n"), std::string::npos) << overlay;
    // A canvas without fields keeps the defaults: world space, order 0.
    EXPECT_NE(world.find("  m_RenderMode (int): 2\n"), std::string::npos) << world;
    EXPECT_NE(world.find("  m_SortingOrder (SInt16): 0\n"), std::string::npos) << world;
    EXPECT_NE(world.find("  m_PlaneDistance (float): 100\n"), std::string::npos) << world;
    // The camera-space canvas names its camera by object and keeps its plane distance.
    EXPECT_NE(screen.find("  m_RenderMode (int): 1\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find("  m_PlaneDistance (float): 2.5\n"), std::string::npos) << screen;
    // The beginning of the line without the number at its end. It is used twice: with "0" added
    // for the canvas that has no camera, and by itself to find where the number starts.
    const std::string cameraField = "  m_Camera (PPtr<Camera>): file 0, path ID ";
    EXPECT_NE(world.find(cameraField + "0\n"), std::string::npos) << "no camera: " << world;
    // The camera's path ID depends on the order of the objects, so it is not written down here.
    // The line is located and the check below is that the number is not zero.
    const size_t camera = screen.find(cameraField);
    ASSERT_NE(camera, std::string::npos) << screen;
    // Two characters are compared, the digit and the line break, so an ID that begins with a zero
    // digit is not the question but the reference "0" itself. A real one such as 7 or 12 differs
    // in the first character.
    EXPECT_NE(screen.compare(camera + cameraField.size(), 2, "0\n"), 0) << "the camera's object: " << screen;
}

// One group with three levels and one without any fields. The levels name their renderers by
// object, so the expected text has to be filled with path IDs that are read from the dump.
TEST(PlayerDataBuilderTest, ALODGroupStoresItsSettingsAndEachLevelsRenderers)
{
    TemporaryDirectory input{"player-data-input"};
    // The second level leaves out the fade width and the third leaves out the renderers as well.
    // The expected text has 0 for the width and an empty list there.
    const std::string description =
        input.Write("lod.json", R"({"scene": {"path": "Assets/L.durez", "objects": [
        {"name": "Group", "components": [{"class": "LODGroup", "fields": {"m_LocalReferencePoint": [0, 0.5, 0],
            "m_Size": 2.5, "m_FadeMode": 1, "m_AnimateCrossFading": true, "m_LODs": [
            {"screenRelativeHeight": 0.5, "fadeTransitionWidth": 0.25, "renderers": ["Fine", "Trim"]},
            {"screenRelativeHeight": 0.125, "renderers": ["Coarse"]},
            {"screenRelativeHeight": 0.0625}]}}]},
        {"name": "Fine", "parent": "Group", "components": ["MeshFilter", "MeshRenderer"]},
        {"name": "Trim", "parent": "Group", "components": ["MeshFilter", "MeshRenderer"]},
        {"name": "Coarse", "parent": "Group", "components": ["MeshFilter", "MeshRenderer"]},
        {"name": "Plain", "components": ["LODGroup"]}]}})");
    BuiltFolder built({}, description);
    ASSERT_FALSE(HasFailure());
    const std::string level = DumpObjects(built.data + "/level0");
    // The described group comes first in the scene and the plain one last, with the three renderer
    // objects between them in the dump.
    const size_t first = level.find("(LODGroup, class ");
    ASSERT_NE(first, std::string::npos) << level;
    const size_t second = level.find("(LODGroup, class ", first + 1);
    ASSERT_NE(second, std::string::npos) << level;
    std::string group = level.substr(first, second - first);
    // The plain group's text ends at the first blank line behind it. When there is none the search
    // gives the largest value, and the substring then runs to the end of the dump.
    const std::string plain = level.substr(second, level.find("\n\n", second) - second);
    // The path ID of the mesh renderer on the game object of that name.
    auto rendererOf = [&](const std::string& name) -> std::string
    {
        // The quotes and the line break are part of the search, so "Fine" does not match a longer
        // name that begins the same way.
        const size_t named = level.find("  m_Name (string): \"" + name + "\"\n");
        if (named == std::string::npos)
            return "no object " + name;
        // Searches backwards from the name to the header of the object it belongs to. The text
        // between the two holds the list of components, which is stored ahead of the name.
        const size_t start = level.rfind("Object ", named);
        const std::string block = level.substr(start, named - start);
        const std::string pair = "component (PPtr<Component>): file 0, path ID ";
        // Goes through the object's component references. Their order is the transform, the mesh
        // filter and the mesh renderer, but the loop does not depend on it: it looks up what each
        // ID is.
        for (size_t at = block.find(pair); at != std::string::npos; at = block.find(pair, at + 1))
        {
            // The number runs from the end of the searched text to the end of its line.
            const std::string id = block.substr(at + pair.size(), block.find('\n', at) - at - pair.size());
            // The header is searched for with the ID, a space and the class, so ID 1 cannot match
            // object 11 or the other way round.
            if (level.find("Object " + id + " (MeshRenderer, ") != std::string::npos)
                return id;
        }
        // Returns a sentence and not an empty string. It becomes part of the expected text, so a
        // failed comparison says which object had no renderer.
        return "no renderer on " + name;
    };
    // The complete block of the group's own fields, with the IDs put in where the renderers are
    // named. Searching for it as one piece checks the nesting and the order of the levels as well
    // as the values.
    const std::string expected = "  m_LocalReferencePoint (Vector3f)\n"
                                 "    x (float): 0\n"
                                 "    y (float): 0.5\n"
                                 "    z (float): 0\n"
                                 "  m_Size (float): 2.5\n"
                                 "  m_FadeMode (int): 1\n"
                                 "  m_AnimateCrossFading (bool): true\n"
                                 "  m_LODs (vector): 3 elements\n"
                                 "    [0] (LOD)\n"
                                 "      screenRelativeHeight (float): 0.5\n"
                                 "      fadeTransitionWidth (float): 0.25\n"
                                 "      renderers (vector): 2 elements\n"
                                 "        [0] (LODRenderer)\n"
                                 "          renderer (PPtr<Renderer>): file 0, path ID " +
                                 rendererOf("Fine") +
                                 "\n"
                                 "        [1] (LODRenderer)\n"
                                 "          renderer (PPtr<Renderer>): file 0, path ID " +
                                 rendererOf("Trim") +
                                 "\n"
                                 "    [1] (LOD)\n"
                                 "      screenRelativeHeight (float): 0.125\n"
                                 "      fadeTransitionWidth (float): 0\n"
                                 "      renderers (vector): 1 element\n"
                                 "        [0] (LODRenderer)\n"
                                 "          renderer (PPtr<Renderer>): file 0, path ID " +
                                 rendererOf("Coarse") +
                                 "\n"
                                 "    [2] (LOD)\n"
                                 "      screenRelativeHeight (float): 0.0625\n"
                                 "      fadeTransitionWidth (float): 0\n"
                                 "      renderers (vector): 0 elements\n";
    // The expected text is printed with the stored one, because it was put together at run time
    // and cannot be read from the source alone.
    EXPECT_NE(group.find(expected), std::string::npos) << expected << "\nin\n" << group;
    // A group without fields keeps the defaults: size 1, no fade, no LODs.
    EXPECT_NE(plain.find("  m_Size (float): 1\n  m_FadeMode (int): 0\n  m_AnimateCrossFading (bool): false\n"
                         "  m_LODs (vector): 0 elements\n"),
              std::string::npos)
        << plain;
}

// The object has the component twice: once with its fields set and once as a bare name. The clip
// is named by its path, both as the default clip and in the list.
TEST(PlayerDataBuilderTest, ALegacyAnimationStoresItsClipsByPath)
{
    TemporaryDirectory input{"player-data-input"};
    // The clip is marked as legacy in the description and has a single curve with two keys, which
    // is enough for it to be accepted and stored.
    const std::string description =
        input.Write("animation.json", R"({"scene": {"path": "Assets/S.durez", "objects": [
        {"name": "Showcase",
         "components": [{"class": "Animation", "fields": {"m_Animation": "clips/old", "m_Animations": ["clips/old"],
                                                          "m_WrapMode": 2, "m_PlayAutomatically": false,
                                                          "m_AnimatePhysics": true, "m_CullingType": 1}},
                        "Animation"]}]},
        "animationClips": [{"path": "clips/old", "legacy": true,
                            "positionCurves": [{"path": "", "keys": [[0, [0, 0, 0], [0, 0, 0], [0, 0, 0]],
                                                                     [1, [1, 0, 0], [0, 0, 0], [0, 0, 0]]]}]}]})");
    BuiltFolder built({}, description);
    ASSERT_FALSE(HasFailure());
    const std::string level = DumpObjects(built.data + "/level0");
    // The first header is the described component, as components keep the order in which they are
    // listed. The class number in the search keeps the clips' headers and their names out of it.
    const size_t described = level.find("(Animation, class 111, ");
    ASSERT_NE(described, std::string::npos) << level;
    const size_t plain = level.find("(Animation, class 111, ", described + 1);
    ASSERT_NE(plain, std::string::npos) << level;
    // Cut at the second header, so a line of the plain component cannot satisfy a check of the
    // described one.
    const std::string describedText = level.substr(described, plain - described);
    const std::string plainText = level.substr(plain);
    for (const char* line : {"  m_WrapMode (int): 2\n", "  m_PlayAutomatically (bool): false\n",
                             "  m_AnimatePhysics (bool): true\n", "  m_CullingType (int): 1\n",
                             "  m_Animations (vector): 1 element\n"})
        EXPECT_NE(describedText.find(line), std::string::npos) << line << describedText;
    // The default clip names the listed clip (not a null reference), and the list holds the same clip.
    const std::string clipField = "  m_Animation (PPtr<AnimationClip>): ";
    // The reference's text is cut out of the line, from behind the type to the end. It is compared
    // with the null reference first and then used to check the list.
    const size_t clip = describedText.find(clipField);
    ASSERT_NE(clip, std::string::npos) << describedText;
    const size_t end = describedText.find('\n', clip);
    const std::string reference =
        describedText.substr(clip + clipField.size(), end - clip - clipField.size());
    EXPECT_NE(reference, "file 0, path ID 0") << describedText;
    // The list has to hold the very same reference. Building the expected line from the text found
    // above means that the test does not need to know the clip's ID.
    EXPECT_NE(describedText.find("    [0] (PPtr<AnimationClip>): " + reference + "\n"), std::string::npos)
        << describedText;
    // The defaults of the component without fields: it plays on its own, has no clip and its list
    // is empty.
    for (const char* line :
         {"  m_WrapMode (int): 0\n", "  m_PlayAutomatically (bool): true\n", "  m_CullingType (int): 0\n",
          "  m_Animation (PPtr<AnimationClip>): file 0, path ID 0\n", "  m_Animations (vector): 0 elements"})
        EXPECT_NE(plainText.find(line), std::string::npos) << line << plainText;
}

// A director refers to three kinds of things: a playable asset, objects of the scene and nothing
// at all. The description uses each of them, and the test looks at the values and at which engine
// modules are listed for it.
TEST(PlayerDataBuilderTest, ADirectorStoresItsAssetBindingsAndExposedReferences)
{
    TemporaryDirectory input{"player-data-input"};
    // A binding is a pair of key and value, and either an asset or an object can be the key. The
    // second pair binds nothing, and one of the two exposed references is null, so both of these
    // have to be stored and counted.
    const std::string description =
        input.Write("director.json", R"({"scene": {"path": "Assets/S.durez", "objects": [
        {"name": "Tile", "components": ["Animator"]},
        {"name": "Director",
         "components": [{"class": "PlayableDirector",
                         "fields": {"m_PlayableAsset": {"asset": "samples/bob"}, "m_InitialState": 0,
                                    "m_WrapMode": 2, "m_DirectorUpdateMode": 3, "m_InitialTime": 0.25,
                                    "m_SceneBindings": [[{"asset": "samples/bob"}, {"object": "Tile"}],
                                                        [{"object": "Director"}, null]],
                                    "m_ExposedReferences": {"tile": {"object": "Tile"}, "none": null}}}]}]},
        "animationClips": [{"path": "clips/bounce", "name": "Bounce",
                            "positionCurves": [{"path": "", "keys": [[0, [0, 0, 0], [0, 0, 0], [0, 0, 0]],
                                                                     [1, [0, 1, 0], [0, 0, 0], [0, 0, 0]]]}]}],
        "assets": [{"path": "samples/bob", "class": "Samples.BobAsset", "name": "samples/bob",
                    "fields": {"clip": {"resource": "clips/bounce"}}}]})");
    BuiltFolder built({}, description);
    ASSERT_FALSE(HasFailure());
    const std::string level = DumpObjects(built.data + "/level0");
    const size_t at = level.find("(PlayableDirector, class 320, ");
    ASSERT_NE(at, std::string::npos) << level;
    // The director is on the last object, so the text from its header on holds its own fields and
    // whatever comes behind it.
    const std::string text = level.substr(at);
    for (const char* line :
         {"  m_InitialState (int): 0\n", "  m_WrapMode (int): 2\n", "  m_DirectorUpdateMode (int): 3\n",
          "  m_InitialTime (double): 0.25\n", "  m_SceneBindings (vector): 2 elements\n",
          "    m_References (map): 2 elements\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    // The path of the asset was resolved to an object. An unresolved one would have left the null
    // reference that is searched for here.
    EXPECT_EQ(text.find("  m_PlayableAsset (PPtr<Object>): file 0, path ID 0\n"), std::string::npos) << text;
    // The director module is listed for the scene's director, the animation module with it.
    const std::string managers = DumpObjects(built.data + "/globalgamemanagers");
    // The names of both assemblies are looked for without their position, since this test is not
    // about the order.
    EXPECT_NE(managers.find("RazezAraruz.DirectorModule.dll"), std::string::npos);
    EXPECT_NE(managers.find("RazezAraruz.AnimationModule.dll"), std::string::npos);
}

// A director's reference may name an object's behaviour of a script class (a reference typed as the
// script resolves only to that behaviour, never to its game object); without the script it names the
// game object, as before.
TEST(PlayerDataBuilderTest, ADirectorReferenceNamesAnObjectsBehaviourByItsScriptClass)
{
    // The same object is named in two ways: with the script class and without it. The two
    // references have to lead to different path IDs, the behaviour's and the game object's.
    TemporaryDirectory input{"player-data-input"};
    const std::string description =
        input.Write("director.json", R"({"scene": {"path": "Assets/S.durez", "objects": [
        {"name": "Mover", "scripts": [{"class": "Samples.Orbiter"}]},
        {"name": "Director",
         "components": [{"class": "PlayableDirector",
                         "fields": {"m_SceneBindings": [[{"object": "Director"},
                                                         {"object": "Mover", "script": "Samples.Orbiter"}]],
                                    "m_ExposedReferences": {"behaviour": {"object": "Mover", "script": "Samples.Orbiter"},
                                                            "object": {"object": "Mover"}}}}]}]}})");
    BuiltFolder built({}, description);
    ASSERT_FALSE(HasFailure());
    const std::string level = DumpObjects(built.data + "/level0");
    // The path IDs of Mover's game object and of its one behaviour, read from the dump.
    const auto idBefore = [&](const std::string& header)
    {
        // Finds the first header with this text. It begins with the space in front of the bracket,
        // so the position found is the end of the number.
        const size_t at = level.find(header);
        if (at == std::string::npos)
            return std::string();
        // Searches back to the start of the header line. The word "Object " has seven characters,
        // and the number lies between it and the position found above.
        const size_t start = level.rfind("Object ", at);
        return level.substr(start + 7, at - start - 7);
    };
    // Mover's script is the only behaviour of the scene, so the first behaviour in the dump is the
    // right one.
    const std::string behaviour = idBefore(" (MonoBehaviour, class 114, ");
    ASSERT_FALSE(behaviour.empty()) << level;
    // The game object is found by its name and then by the header in front of it. Here the number
    // ends at the first space behind it.
    const size_t name = level.find("  m_Name (string): \"Mover\"\n");
    ASSERT_NE(name, std::string::npos) << level;
    const size_t header = level.rfind("Object ", name);
    const std::string object = level.substr(header + 7, level.find(' ', header + 7) - header - 7);
    // If both were the same ID, the checks below could not tell the two kinds of reference apart.
    ASSERT_NE(behaviour, object);
    // Name and reference are searched together over the line break, so the reference has to belong
    // to the entry called "behaviour".
    EXPECT_NE(level.find("first (string): \"behaviour\"\n        second (PPtr<Object>): file 0, path ID " +
                         behaviour + "\n"),
              std::string::npos)
        << level;
    // The entry without a script keeps pointing at the game object.
    EXPECT_NE(level.find("first (string): \"object\"\n        second (PPtr<Object>): file 0, path ID " + object +
                         "\n"),
              std::string::npos)
        << level;
    // The binding's value has the script class too, so it leads to the behaviour, in the same way
    // as the exposed reference.
    EXPECT_NE(level.find("      value (PPtr<Object>): file 0, path ID " + behaviour + "\n"), std::string::npos)
        << level;
}

// A video player keeps its clip (a video clip of the description, its WebM file written into the
// resource file beside resources.assets), its camera and renderer by name, its modes and its
// switches; the video module is listed for it.
TEST(PlayerDataBuilderTest, AVideoPlayerStoresItsClipTargetsAndModesAndItsClipsFileIsWritten)
{
    // Covers the player in the level, its clip in resources.assets, the clip's file beside that,
    // and the module list. Camera and renderer are on the player's own object and are named by
    // that object's name.
    TemporaryDirectory input{"player-data-input"};
    const std::string description =
        input.Write("video.json", R"({"scene": {"path": "Assets/S.durez", "objects": [
        {"name": "Screen", "components": ["MeshRenderer", "Camera",
            {"class": "VideoPlayer",
             "fields": {"m_VideoClip": "videos/bars", "m_TargetCamera": "Screen", "m_TargetCameraAlpha": 0.5,
                        "m_TargetMaterialRenderer": "Screen", "m_TargetMaterialProperty": "_DetailTex",
                        "m_RenderMode": 0, "m_AspectRatio": 3, "m_PlaybackSpeed": 2, "m_AudioOutputMode": 3,
                        "m_TimeReference": 1, "m_TargetCamera3DLayout": 1, "m_Looping": true,
                        "m_PlayOnAwake": false, "m_Url": "clip.webm"}}]}]},
        "videoClips": [{"path": "videos/bars", "name": "Bars", "width": 32, "height": 16, "frames": 3,
                        "tone": true}]})");
    BuiltFolder built({}, description);
    ASSERT_FALSE(HasFailure());
    const std::string level = DumpObjects(built.data + "/level0");
    const size_t at = level.find("(VideoPlayer, class 328, ");
    ASSERT_NE(at, std::string::npos) << level;
    // From the player's header to the end of the level. The player is the last component of the
    // only object, so these lines are its own.
    const std::string text = level.substr(at);
    for (const char* line :
         {"  m_TargetCameraAlpha (float): 0.5\n", "  m_TargetCamera3DLayout (int): 1\n",
          "  m_TimeReference (int): 1\n", "  m_TargetMaterialProperty (string): \"_DetailTex\"\n",
          "  m_RenderMode (int): 0\n", "  m_AspectRatio (int): 3\n", "  m_PlaybackSpeed (float): 2\n",
          "  m_AudioOutputMode (int): 3\n", "  m_Url (string): \"clip.webm\"\n",
          "  m_PlayOnAwake (bool): false\n", "  m_Looping (bool): true\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    // The three references depend on the order of the objects, so they are checked for not being
    // null and not for a certain ID.
    EXPECT_EQ(text.find("  m_VideoClip (PPtr<VideoClip>): file 0, path ID 0\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("  m_TargetCamera (PPtr<Camera>): file 0, path ID 0\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("  m_TargetMaterialRenderer (PPtr<Renderer>): file 0, path ID 0\n"),
              std::string::npos)
        << text;
    const std::string resources = DumpObjects(built.data + "/resources.assets");
    const size_t clip = resources.find("(VideoClip, class 329, ");
    ASSERT_NE(clip, std::string::npos) << resources;
    // A piece of the dump of fixed length, long enough for the clip's fields. It keeps the search
    // from running on through everything behind the clip.
    const std::string clipText = resources.substr(clip, 1500);
    for (const char* line :
         {"  m_Name (string): \"Bars\"\n", "    m_Source (string): \"resources.assets.resource\"\n",
          "  m_MediaType (int): 4\n", "  m_SplitAlpha (bool): false\n", "  m_AudioTrackCount (UInt16): 1\n"})
        EXPECT_NE(clipText.find(line), std::string::npos) << line << clipText;
    // The file's range holds the writer's WebM of the same description.
    videowriter::VideoDescription video;
    // The same width, height, frame count and tone as in the description. What the description
    // leaves out, such as the rate, is left out here as well, so both sides use their defaults.
    video.width = 32;
    video.height = 16;
    video.frames = 3;
    video.tone = true;
    // The writer is called inside this process and its result compared with what the builder
    // stored. This needs the writer to give the same bytes for the same description each time.
    const std::vector<uint8_t> expected = videowriter::EncodeWebM(video);
    ASSERT_FALSE(expected.empty());
    std::ifstream in(built.data + "/resources.assets.resource", std::ios::binary);
    const std::vector<uint8_t> stored{std::istreambuf_iterator<char>(in), {}};
    // The clip stores the length of its range in the resource file, and that has to be the exact
    // length of the encoded file.
    const std::string size = "    m_Size (UInt64): " + std::to_string(expected.size()) + "\n";
    EXPECT_NE(clipText.find(size), std::string::npos) << size << clipText;
    // Asserted, because the next line counts back from the end of the stored bytes and would
    // otherwise go past their beginning.
    ASSERT_GE(stored.size(), expected.size());
    // Compares the end of the resource file with the expected clip. The description has one clip
    // and it is the last thing written there, so this needs no knowledge of where the range
    // starts.
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), stored.end() - std::ptrdiff_t(expected.size())));
    const std::string managers = DumpObjects(built.data + "/globalgamemanagers");
    EXPECT_NE(managers.find("RazezAraruz.VideoModule.dll"), std::string::npos);
}

// MP4 and MOV clips hold the writer's file of their container, the platform media type and their
// split-alpha flag.
TEST(PlayerDataBuilderTest, PlatformClipsStoreTheirContainersFilesAndThePlatformMediaType)
{
    // Each row has the container's name for the description, the split flag and the kind the
    // writer uses. The MOV row uses the writer's alpha variant, so the flag and the file go
    // together.
    const struct
    {
        const char* container;
        bool split;
        videowriter::VideoContainer kind;
    } cases[] = {{"mp4", false, videowriter::VideoContainer::kMp4},
                 {"mov", true, videowriter::VideoContainer::kMovAlpha}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.container);
        TemporaryDirectory input{"player-data-input"};
        // Container and flag are spliced into the clip's entry; the rest is the same as in the
        // WebM test.
        const std::string description = input.Write(
            "video.json", std::string(R"({"scene": {"path": "Assets/S.durez", "objects": [
            {"name": "Player", "components": [{"class": "VideoPlayer", "fields": {"m_VideoClip": "videos/c"}}]}]},
            "videoClips": [{"path": "videos/c", "width": 32, "height": 16, "frames": 3, "tone": true, "container": ")") +
                              c.container + "\", \"splitAlpha\": " + (c.split ? "true" : "false") + "}]}");
        BuiltFolder built({}, description);
        ASSERT_FALSE(HasFailure());
        const std::string resources = DumpObjects(built.data + "/resources.assets");
        const size_t clip = resources.find("(VideoClip, class 329, ");
        ASSERT_NE(clip, std::string::npos) << resources;
        const std::string clipText = resources.substr(clip, 1500);
        // The flag is stored as it was given. Nothing in the MP4 case sets it, and there it has to
        // be stored as false.
        const std::string split = std::string("  m_SplitAlpha (bool): ") + (c.split ? "true" : "false") + "\n";
        // Both platform containers have the media type 0, while the WebM clip of the test before
        // has 4.
        for (const std::string& line : {std::string("  m_MediaType (int): 0\n"), split})
            EXPECT_NE(clipText.find(line), std::string::npos) << line << clipText;
        videowriter::VideoDescription video;
        video.width = 32;
        video.height = 16;
        video.frames = 3;
        video.tone = true;
        // The general form of the writer, which takes the container as an argument. The expected
        // bytes come from the same inputs as the description's.
        const std::vector<uint8_t> expected = videowriter::EncodeVideo(video, c.kind);
        ASSERT_FALSE(expected.empty());
        std::ifstream in(built.data + "/resources.assets.resource", std::ios::binary);
        const std::vector<uint8_t> stored{std::istreambuf_iterator<char>(in), {}};
        const std::string size = "    m_Size (UInt64): " + std::to_string(expected.size()) + "\n";
        EXPECT_NE(clipText.find(size), std::string::npos) << size << clipText;
        ASSERT_GE(stored.size(), expected.size());
        // As with the WebM clip, the single clip is the end of the resource file, so the
        // comparison counts back from there.
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), stored.end() - std::ptrdiff_t(expected.size())));
    }
}

// Render textures are made with their size and kind, a material that names one samples it, and a
// video player's target is one by path; bad entries are refused with their field.
TEST(PlayerDataBuilderTest, RenderTexturesAreMadeAndNamedByMaterialsAndVideoPlayers)
{
    // One description with two render textures, a material that samples the first and a player
    // that draws into it. The second half of the test gives bad entries one by one.
    TemporaryDirectory input{"player-data-input"};
    const std::string description = input.Write("targets.json", R"({"scene": {"path": "Assets/S.durez", "objects": [
        {"name": "Player", "components": [{"class": "VideoPlayer",
            "fields": {"m_RenderMode": 2, "m_TargetTexture": "textures/screen"}}]}]},
        "shaders": [{"path": "shaders/screen", "file": "Shaders/video-screen.json"}],
        "materials": [{"path": "materials/quad", "name": "Quad", "shader": "shaders/screen",
                       "textures": {"_MainTex": "textures/screen"}}],
        "renderTextures": [{"path": "textures/screen", "name": "Screen", "width": 96, "height": 48, "depth": 16},
                           {"path": "textures/sky", "width": 32, "height": 32, "cube": true}]})");
    // The description names its shader as "Shaders/video-screen.json", relative to itself. The
    // link makes the sample shaders appear in that place, and it has to exist before the builder
    // runs.
    std::filesystem::create_directory_symlink(SAMPLE_SHADERS, input.Path() + "/Shaders");
    BuiltFolder built({}, description);
    ASSERT_FALSE(HasFailure());
    const std::string resources = DumpObjects(built.data + "/resources.assets");
    // The texture has the name "Screen" in the description. The shader and the material have other
    // names, so the first match is the texture.
    const size_t screen = resources.find("  m_Name (string): \"Screen\"\n");
    ASSERT_NE(screen, std::string::npos) << resources;
    // A window behind the name, wide enough for the fields that are checked.
    const std::string screenText = resources.substr(screen, 900);
    for (const char* line : {"  m_Width (int): 96\n", "  m_Height (int): 48\n", "  m_DepthFormat (int): 1\n"})
        EXPECT_NE(screenText.find(line), std::string::npos) << line << screenText;
    // No name was given for this one, so it gets the last component of its path.
    const size_t sky = resources.find("  m_Name (string): \"sky\"\n");
    ASSERT_NE(sky, std::string::npos) << resources;
    // A cube map differs from a flat texture in the stored dimension, which is 4 here.
    EXPECT_NE(resources.substr(sky, 900).find("  m_Dimension (int): 4\n"), std::string::npos) << resources.substr(sky, 900);
    const std::string level = DumpObjects(built.data + "/level0");
    const size_t player = level.find("(VideoPlayer, class 328, ");
    ASSERT_NE(player, std::string::npos) << level;
    // The player's target is checked for not being null. The texture lies in another file, so the
    // reference cannot have the form that is searched for.
    EXPECT_EQ(level.substr(player).find("  m_TargetTexture (PPtr<RenderTexture>): file 0, path ID 0\n"),
              std::string::npos)
        << level.substr(player);
    const size_t quad = resources.find("  m_Name (string): \"Quad\"\n");
    ASSERT_NE(quad, std::string::npos) << resources;
    // Checks that the material has a saved property of this name. The reference inside it is not
    // compared.
    EXPECT_NE(resources.substr(quad, 1500).find("_MainTex"), std::string::npos) << resources.substr(quad, 1500);

    // The messages have the place in the list and the field. The first row gives a cube map whose
    // height differs from its width, the others a depth that is not offered, a width of zero and a
    // key that does not exist.
    const struct
    {
        const char* textures;
        const char* error;
    } cases[] = {
        {R"({"path": "t", "width": 32, "height": 16, "cube": true})",
         "renderTextures[0].height: must equal the width for a cube map"},
        {R"({"path": "t", "depth": 8})", "renderTextures[0].depth: must be 0, 16 or 24"},
        {R"({"path": "t", "width": 0})", "renderTextures[0].width: must be a whole number from 1 to 4096"},
        {R"({"path": "t", "mips": true})", "renderTextures[0]: has an unknown key \"mips\""},
    };
    for (const auto& c : cases)
    {
        TemporaryDirectory bad{"player-data-input"};
        const std::string path = bad.Write("bad.json", std::string(R"({"scene": {"path": "Assets/S.durez",
            "objects": [{"name": "Root"}]}, "renderTextures": [)") + c.textures + "]}");
        // The output goes into a folder apart from the one with the description, so the two cannot
        // get in each other's way.
        TemporaryDirectory output{"player-data"};
        const ChildProcessResult run = RunBuilder({path, output.Path() + "/out"});
        EXPECT_NE(run.exitCode, 0) << c.textures;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << c.textures << "\n" << run.err;
    }
}

// A video player's tracks name their audio sources by object: the first the player's own object's,
// an empty slot none, the third another object's; the per-track settings grow to the three.
TEST(PlayerDataBuilderTest, AVideoPlayersTracksNameTheirAudioSources)
{
    // The list has three entries: the player's own object, nothing, and a child object. The audio
    // source is named by the object that carries it, and the path IDs are then read from the dump.
    TemporaryDirectory input{"player-data-input"};
    const std::string description =
        input.Write("sources.json", R"({"scene": {"path": "Assets/S.durez", "objects": [
        {"name": "Speaker", "components": [{"class": "AudioSource", "fields": {"m_PlayOnAwake": false}},
            {"class": "VideoPlayer", "fields": {"m_AudioOutputMode": 1,
                "m_TargetAudioSources": ["Speaker", null, "Side"]}}]},
        {"name": "Side", "parent": "Speaker", "components": [{"class": "AudioSource"}]}]}})");
    BuiltFolder built({}, description);
    ASSERT_FALSE(HasFailure());
    const std::string level = DumpObjects(built.data + "/level0");
    auto sourceOf = [&](const char* object)
    {
        // The audio source whose game object is named `object`: its path ID.
        const size_t name = level.find(std::string("  m_Name (string): \"") + object + "\"\n");
        // An empty result means that the name or its source was not found, which the assertions
        // below report with the whole dump.
        if (name == std::string::npos)
            return std::string();
        const size_t header = level.rfind("Object ", name);
        // The ID is the text between "Object " and the next space of the header in front of the
        // name.
        const std::string id = level.substr(header + 7, level.find(' ', header + 7) - header - 7);
        // The line by which a component names its game object. The searched text ends with a line
        // break, so ID 1 does not match a line with ID 12.
        const std::string owner = "  m_GameObject (PPtr<GameObject>): file 0, path ID " + id + "\n";
        for (size_t at = level.find("(AudioSource, class 82, "); at != std::string::npos;
             at = level.find("(AudioSource, class 82, ", at + 1))
            if (level.compare(level.find('\n', at) + 1, owner.size(), owner) == 0)
            {
                // This source belongs to the object, so its own ID is cut from its header line in
                // the same way.
                const size_t start = level.rfind("Object ", at) + 7;
                return level.substr(start, level.find(' ', start) - start);
            }
        return std::string();
    };
    // Both objects have exactly one source each, so taking the first that fits is enough.
    const std::string speaker = sourceOf("Speaker"), side = sourceOf("Side");
    ASSERT_FALSE(speaker.empty()) << level;
    ASSERT_FALSE(side.empty()) << level;
    const size_t at = level.find("(VideoPlayer, class 328, ");
    ASSERT_NE(at, std::string::npos) << level;
    const std::string text = level.substr(at);
    // The empty slot stays in the list as a null reference. It is not left out, because the
    // position in the list is the number of the track.
    const std::string sources = "  m_TargetAudioSources (vector): 3 elements\n"
                                "    [0] (PPtr<AudioSource>): file 0, path ID " +
                                speaker +
                                "\n"
                                "    [1] (PPtr<AudioSource>): file 0, path ID 0\n"
                                "    [2] (PPtr<AudioSource>): file 0, path ID " +
                                side + "\n";
    EXPECT_NE(text.find(sources), std::string::npos) << sources << text;
    // The description does not give this count. It follows from the three sources, the empty slot
    // included.
    EXPECT_NE(text.find("  m_ControlledAudioTrackCount (UInt16): 3\n"), std::string::npos) << text;
}

// Each row has one thing that is wrong, either in the clip or in the player's fields; the other
// side is valid or empty. The message has to name the place, for the clip with its index in the
// list.
TEST(PlayerDataBuilderTest, BadVideoClipsAndPlayerFieldsAreRefused)
{
    const struct
    {
        const char* clips;
        const char* fields;
        const char* error;
    } cases[] = {
        {R"({"name": "x"})", "{}", "videoClips[0].path: is missing"},
        {R"({"path": "v", "width": 15})", "{}",
         "videoClips[0].width: must be a whole number from 16 to 1920"},
        {R"({"path": "v", "width": 17})", "{}", "videoClips[0].width: must be even"},
        {R"({"path": "v", "frames": 0})", "{}",
         "videoClips[0].frames: must be a whole number from 1 to 1800"},
        {R"({"path": "v", "rate": 121})", "{}", "videoClips[0].rate: must be a whole number from 1 to 120"},
        {R"({"path": "v", "codec": "vp9"})", "{}", "videoClips[0]: has an unknown key \"codec\""},
        {R"({"path": "v"}, {"path": "v"})", "{}", "videoClips[1].path: \"v\" names a resource"},
        {R"({"path": "v", "container": "ogg"})", "{}",
         "videoClips[0].container: must be \"webm\", \"mp4\" or \"mov\""},
        {R"({"path": "v", "container": "mp4", "alpha": true})", "{}", "videoClips[0].alpha: an MP4 clip has no alpha"},
        {R"({"path": "v", "splitAlpha": true})", "{}", "videoClips[0].splitAlpha: applies to MP4 and MOV clips only"},
        {R"({"path": "v"})", R"({"m_RenderMode": 5})", "m_RenderMode"},
        {R"({"path": "v"})", R"({"m_TargetCameraAlpha": 1.5})", "m_TargetCameraAlpha"},
        {R"({"path": "v"})", R"({"m_VideoClip": "missing"})", "names no video clip of the description"},
        {R"({"path": "v"})", R"({"m_TargetCamera": "Player"})", "has no camera"},
        {R"({"path": "v"})", R"({"m_TargetAudioSources": ["Player"]})", "has no audio source"},
        {R"({"path": "v"})", R"({"m_TargetTexture": "v"})", "names no render texture of the description"},
    };
    // The clips are spliced in between the brackets of the list, so a row can hold two entries.
    // The row with "v" twice uses this to give one path two times and is refused at index 1.
    for (const auto& c : cases)
    {
        TemporaryDirectory input{"player-data-input"};
        const std::string description =
            input.Write("video.json", std::string(R"({"scene": {"path": "Assets/S.durez", "objects": [
            {"name": "Player", "components": [{"class": "VideoPlayer", "fields": )") +
                                          c.fields + "}]}]}, \"videoClips\": [" + c.clips + "]}");
        TemporaryDirectory output{"player-data"};
        const ChildProcessResult run = RunBuilder({description, output.Path() + "/out"});
        // Checks that the run failed but not with which number, since the message is what tells
        // the cases apart.
        EXPECT_NE(run.exitCode, 0) << c.clips << " " << c.fields;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << c.clips << " " << c.fields << "\n" << run.err;
    }
}

// A sequence is assets of the timeline package's classes: the sequence, its tracks and their clip
// assets, each its own entry. They bring the package's assembly (after the animation module, whose
// clips and animators its tracks play, and the audio module, whose clips, sources and playables its
// audio tracks hold and make), and every stored field reaches the file: the root track
// list, the track's clips with their times and assets, the clip asset's animation clip.
TEST(PlayerDataBuilderTest, SequencesStoreTheirTracksClipsAndClipAssetsAndListTheTimeline)
{
    // The entries refer to each other in both directions: the sequence lists its track, and the
    // track names the sequence as its parent. So the paths of all entries have to be known before
    // the first reference is stored.
    TemporaryDirectory input{"player-data-input"};
    const std::string description =
        input.Write("sequence.json", R"({"scene": {"path": "Assets/S.durez", "objects": [
        {"name": "Title", "components": ["Animator"]}]},
        "animationClips": [{"path": "clips/in", "name": "In",
                            "positionCurves": [{"path": "", "keys": [[0, [0, 1, 0], [0, 0, 0], [0, 0, 0]],
                                                                     [1, [0, 0, 0], [0, 0, 0], [0, 0, 0]]]}]}],
        "assets": [
          {"path": "sequences/intro", "class": "RazezAraruz.Timeline.SequenceAsset", "name": "Intro",
           "fields": {"m_Tracks": [{"asset": "sequences/intro/title"}], "m_FrameConfig": {"m_FrameRate": 30},
                      "m_DurationMode": 1, "m_FixedDuration": 2.5}},
          {"path": "sequences/intro/title", "class": "RazezAraruz.Timeline.AnimationSequenceTrack", "name": "Title",
           "fields": {"m_Parent": {"asset": "sequences/intro"}, "m_Version": 1,
                      "m_Clips": [{"m_Start": 0.25, "m_Duration": 1.5, "m_TimeScale": 1, "m_Version": 1,
                                   "m_Asset": {"asset": "sequences/intro/in"}, "m_DisplayName": "In"}]}},
          {"path": "sequences/intro/in", "class": "RazezAraruz.Timeline.AnimationClipAsset", "name": "Clip of In",
           "fields": {"m_Clip": {"resource": "clips/in"}, "m_Version": 1}}]})");
    BuiltFolder built({}, description);
    ASSERT_FALSE(HasFailure());
    const std::string managers = DumpObjects(built.data + "/globalgamemanagers");
    // The positions of the names in the dump stand for the positions in the assembly list, since
    // the list is printed in order.
    const size_t animation = managers.find("\"RazezAraruz.AnimationModule.dll\"");
    const size_t timeline = managers.find("\"RazezAraruz.Timeline.dll\"");
    const size_t audio = managers.find("\"RazezAraruz.AudioModule.dll\"");
    // Asserted first, because a name that is not found gives the largest possible position. Any
    // other position would then count as smaller and the comparison below would say nothing.
    ASSERT_NE(timeline, std::string::npos) << managers;
    // When the animation module is absent its position is that largest value, so this comparison
    // fails as it should.
    EXPECT_LT(animation, timeline) << managers;
    ASSERT_NE(audio, std::string::npos) << managers;
    EXPECT_LT(audio, timeline) << managers;

    const std::string resources = DumpObjects(built.data + "/resources.assets");
    const auto after = [&resources](const char* name)
    {
        // Returns the part of the dump behind the object of that name, or an empty text if there
        // is none, in which case the searches below fail and not the substring.
        const size_t at = resources.find(std::string("  m_Name (string): \"") + name + "\"\n");
        return at == std::string::npos ? std::string() : resources.substr(at, 2000);
    };
    const std::string sequence = after("Intro");
    // The sequence's fields at their depth: the fixed duration and the mode belong to the sequence
    // itself, the frame rate to the nested block and so has two more spaces.
    for (const char* line : {"  m_Tracks (vector): 1 element", "  m_FixedDuration (double): 2.5\n",
                             "  m_DurationMode (int): 1\n", "    m_FrameRate (float): 30\n"})
        EXPECT_NE(sequence.find(line), std::string::npos) << line << "\n" << sequence;
    const std::string track = after("Title");
    // The times of a clip are stored in double precision, and the values are chosen so that they
    // print without rounding.
    for (const char* line : {"  m_Clips (SequenceClip): 1 element", "      m_Start (double): 0.25\n",
                             "      m_Duration (double): 1.5\n", "      m_DisplayName (string): \"In\"\n"})
        EXPECT_NE(track.find(line), std::string::npos) << line << "\n" << track;
    // The reference to the clip's asset is typed with its managed class. It must not be the null
    // reference, as the asset is listed in the same description.
    EXPECT_EQ(track.find("      m_Asset (PPtr<$PlayableAsset>): file 0, path ID 0\n"), std::string::npos)
        << track;
    const std::string clipAsset = after("Clip of In");
    // Two checks belong together here: the first says that the reference points into the same
    // file, the second that it is not the null reference, which looks the same except for its ID.
    EXPECT_NE(clipAsset.find("  m_Clip (PPtr<$AnimationClip>): file 0, path ID "), std::string::npos)
        << clipAsset;
    EXPECT_EQ(clipAsset.find("  m_Clip (PPtr<$AnimationClip>): file 0, path ID 0\n"), std::string::npos)
        << clipAsset;
}

// Two audio sources on one object, one with many fields and one with none, so that each stored
// value can be compared with its default in the same file.
TEST(PlayerDataBuilderTest, NativeComponentsStoreTheDescribedValuesAndDefaultsForTheRest)
{
    TemporaryDirectory input{"player-data-input"};
    // The keys are the stored names of the fields, which is why some begin with "m_" and others,
    // like "Loop" or "rolloffMode", do not. A null for the clip is accepted and means no clip.
    const std::string description = input.Write("values.json", R"({"scene": {"path": "Assets/Menu.durez", "objects": [
        {"name": "Panel", "rect": {},
         "components": [{"class": "CanvasGroup", "fields": {"m_Alpha": 0.25, "m_Interactable": false,
                                                            "m_IgnoreParentGroups": true}},
                        {"class": "AudioSource", "fields": {"m_Enabled": false, "m_PlayOnAwake": false,
                                                            "m_Volume": 0.5, "m_Pitch": -1.5, "Loop": true,
                                                            "Priority": 7, "MaxDistance": 40, "rolloffMode": 1,
                                                            "BypassReverbZones": true, "m_audioClip": null,
                                                            "spreadCustomCurve": {"keys": [[0, 0.5, 0, 0], [1, 0, 0, 0]],
                                                                                  "postWrapMode": 2}}},
                        "AudioSource"]}]}})");
    BuiltFolder built({}, description);
    ASSERT_FALSE(HasFailure());
    const std::string level = DumpObjects(built.data + "/level0");
    // The headers are searched for with their IDs. Game object and rect transform take 1 and 2, so
    // the components are at 3, 4 and 5 in the order of the list.
    const size_t group = level.find("Object 3 (CanvasGroup, class 225, ");
    const size_t source = level.find("Object 4 (AudioSource, class 82, ");
    const size_t plain = level.find("Object 5 (AudioSource, class 82, ");
    ASSERT_NE(group, std::string::npos) << level;
    ASSERT_NE(source, std::string::npos) << level;
    ASSERT_NE(plain, std::string::npos) << level;
    // Each part ends where the next component begins, so a line of one audio source cannot stand
    // in for the other's.
    const std::string groupText = level.substr(group, source - group);
    const std::string sourceText = level.substr(source, plain - source);
    const std::string plainText = level.substr(plain);
    // Alpha, interaction and the parent switch were given. The enabled flag and the raycast switch
    // were not, and they appear with their defaults.
    for (const char* line : {"  m_Enabled (UInt8): 1\n", "  m_Alpha (float): 0.25\n", "  m_Interactable (bool): false\n",
                             "  m_BlocksRaycasts (bool): true\n", "  m_IgnoreParentGroups (bool): true\n"})
        EXPECT_NE(groupText.find(line), std::string::npos) << line << groupText;
    // Given values and defaults are mixed on purpose: MinDistance and DopplerLevel were left out
    // next to the MaxDistance that was set.
    for (const char* line :
         {"  m_Enabled (UInt8): 0\n", "  OutputAudioMixerGroup (PPtr<AudioMixerGroup>): file 0, path ID 0\n",
          "  m_audioClip (PPtr<AudioClip>): file 0, path ID 0\n", "  m_PlayOnAwake (bool): false\n",
          "  m_Volume (float): 0.5\n", "  m_Pitch (float): -1.5\n", "  Loop (bool): true\n", "  Mute (bool): false\n",
          "  Priority (int): 7\n", "  DopplerLevel (float): 1\n", "  MinDistance (float): 1\n",
          "  MaxDistance (float): 40\n", "  rolloffMode (int): 1\n", "  BypassReverbZones (bool): true\n",
          "  spreadCustomCurve (AnimationCurve)\n", "    m_PostInfinity (int): 2\n"})
        EXPECT_NE(sourceText.find(line), std::string::npos) << line << sourceText;
    // The given curve's two keys; the other source keeps the defaults: rolloff (0, 1) and (1, 0), play on
    // awake, priority 128, distances 1 and 500.
    const size_t spread = sourceText.find("  spreadCustomCurve (AnimationCurve)\n");
    // The position is used as the start of the next two searches, so they do not find the keys of
    // a curve that is stored before this one.
    ASSERT_NE(spread, std::string::npos);
    // The description gave two keys, so the stored curve has two. The first has the value 0.5 at
    // time 0.
    EXPECT_NE(sourceText.find("m_Curve (vector): 2 elements", spread), std::string::npos) << sourceText;
    EXPECT_NE(sourceText.find("value (float): 0.5", spread), std::string::npos) << sourceText;
    for (const char* line : {"  m_Enabled (UInt8): 1\n", "  m_PlayOnAwake (bool): true\n", "  m_Volume (float): 1\n",
                             "  Priority (int): 128\n", "  MaxDistance (float): 500\n", "  Loop (bool): false\n"})
        EXPECT_NE(plainText.find(line), std::string::npos) << line << plainText;
    // The source without fields still has a rolloff curve of its own with two keys, which is its
    // default.
    const size_t rolloff = plainText.find("  rolloffCustomCurve (AnimationCurve)\n");
    ASSERT_NE(rolloff, std::string::npos) << plainText;
    EXPECT_NE(plainText.find("m_Curve (vector): 2 elements", rolloff), std::string::npos) << plainText;
}

// A description with one clip raising "Top" and a controller playing it, for the animators below;
// `animator` is the animator entry of the object "Block".
std::string AnimatorDescription(const std::string& animator)
{
    // The controller's clip raises the child "Top", which its curve names by the path below the
    // animator's object. A second, plain "Animator" is put behind the given one, so each test has
    // the defaults to compare with in the same level.
    return R"({"scene": {"path": "Assets/Blocks.durez", "objects": [
        {"name": "Block", "components": [)" +
           animator + R"(, "Animator"]}, {"name": "Top", "parent": "Block"}]},
        "animationClips": [{"path": "blocks/lift", "name": "Lift",
            "positionCurves": [{"path": "Top", "keys": [[0, [0, 0, 0], [0, 0, 0], [0, 0, 0]],
                                                         [1, [0, 1, 0], [0, 0, 0], [0, 0, 0]]]}]}],
        "animatorControllers": [{"path": "blocks/goal", "name": "Goal", "clips": ["blocks/lift"],
            "layers": [{"name": "Base Layer", "defaultWeight": 1, "defaultState": 0,
                        "states": [{"name": "Idle", "clip": 0}]}]}]})";
}

// An animator stores the fields given by their stored names and the controller given as a listed
// asset; the plain one beside it keeps the defaults (no controller, always animate, normal update).
TEST(PlayerDataBuilderTest, AnAnimatorStoresItsControllerAndFields)
{
    // The given animator sets each of its fields to something other than its default, so a field
    // that was not taken over would show.
    TemporaryDirectory input{"player-data-input"};
    const std::string description = input.Write(
        "animator.json",
        AnimatorDescription(R"({"class": "Animator", "fields": {"m_Enabled": false, "m_Avatar": null,
            "m_Controller": {"asset": "blocks/goal"}, "m_CullingMode": 2, "m_UpdateMode": 2,
            "m_ApplyRootMotion": true, "m_LinearVelocityBlending": true, "m_HasTransformHierarchy": false,
            "m_AllowConstantClipSamplingOptimization": false, "m_KeepAnimatorControllerStateOnDisable": true}})"));
    BuiltFolder built({}, description);
    ASSERT_FALSE(HasFailure());
    const std::string level = DumpObjects(built.data + "/level0");
    // The first header is the described animator and the second the plain one, in the order in
    // which AnimatorDescription lists them.
    const size_t first = level.find("(Animator, class 95, ");
    ASSERT_NE(first, std::string::npos) << level;
    const size_t second = level.find("(Animator, class 95, ", first + 1);
    ASSERT_NE(second, std::string::npos) << level;
    const std::string given = level.substr(first, second - first);
    const std::string plain = level.substr(second);
    // The line of a controller that is not set. It must be in the plain animator's part and must
    // not be in the other one.
    const std::string noController = "  m_Controller (PPtr<RuntimeAnimatorController>): file 0, path ID 0\n";
    // First that there is a controller line at all, then that it is not the null one. Without the
    // first check an absent field would pass the second.
    EXPECT_NE(given.find("  m_Controller (PPtr<RuntimeAnimatorController>): file "), std::string::npos)
        << given;
    EXPECT_EQ(given.find(noController), std::string::npos) << given;
    EXPECT_NE(plain.find(noController), std::string::npos) << plain;
    for (const char* line :
         {"  m_Enabled (UInt8): 0\n", "  m_CullingMode (int): 2\n", "  m_UpdateMode (int): 2\n",
          "  m_ApplyRootMotion (bool): true\n", "  m_LinearVelocityBlending (bool): true\n",
          "  m_HasTransformHierarchy (bool): false\n",
          "  m_AllowConstantClipSamplingOptimization (bool): false\n",
          "  m_KeepAnimatorControllerStateOnDisable (bool): true\n"})
        EXPECT_NE(given.find(line), std::string::npos) << line << given;
    for (const char* line :
         {"  m_Enabled (UInt8): 1\n", "  m_CullingMode (int): 0\n", "  m_UpdateMode (int): 0\n",
          "  m_ApplyRootMotion (bool): false\n", "  m_HasTransformHierarchy (bool): true\n",
          "  m_KeepAnimatorControllerStateOnDisable (bool): false\n"})
        EXPECT_NE(plain.find(line), std::string::npos) << line << plain;
}

// An animator field out of its range or of the wrong shape refuses the whole description: the error
// names the field and no data folder is written.
TEST(PlayerDataBuilderTest, AnAnimatorWithAFieldOutOfRangeIsRefusedWhole)
{
    // Each row is a single field with its value. Besides numbers outside their range there is a
    // fraction, a number for a switch, and references in the wrong form, to a path that is not
    // listed, and to a clip or a controller where something else is needed.
    const struct
    {
        const char* fields;
        const char* error;
    } cases[] = {
        {R"("m_CullingMode": 3)",
         "fields.m_CullingMode: the field \"m_CullingMode\" of Animator takes a number from 0 to 2"},
        {R"("m_UpdateMode": -1)",
         "fields.m_UpdateMode: the field \"m_UpdateMode\" of Animator takes a number from 0 to 2"},
        {R"("m_UpdateMode": 1.5)",
         "fields.m_UpdateMode: the field \"m_UpdateMode\" of Animator takes an integer"},
        {R"("m_ApplyRootMotion": 1)",
         "fields.m_ApplyRootMotion: the field \"m_ApplyRootMotion\" of Animator takes a boolean"},
        {R"("m_Controller": "blocks/goal")", "fields.m_Controller: the field \"m_Controller\" of Animator "
                                             "takes a listed asset as {\"asset\": path}"},
        {R"("m_Controller": {"asset": ""})", "fields.m_Controller: the field \"m_Controller\" of Animator "
                                             "takes a listed asset as {\"asset\": path}"},
        {R"("m_Controller": {"asset": "blocks/goal", "object": "Top"})",
         "fields.m_Controller: the field \"m_Controller\" of Animator takes a listed asset"},
        {R"("m_Controller": {"asset": "blocks/missing"})", "\"blocks/missing\" names no animator controller"},
        {R"("m_Controller": {"asset": "blocks/lift"})", "\"blocks/lift\" names no animator controller"},
        {R"("m_Avatar": {"asset": "blocks/goal"})", "\"blocks/goal\" names no avatar of the description"},
        {R"("m_Avatar": "rigs/none")",
         "fields.m_Avatar: the field \"m_Avatar\" of Animator takes a listed asset"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fields);
        TemporaryDirectory input{"player-data-input"};
        // The field is put into an animator that is valid otherwise, in a description with a clip
        // and a controller, so "blocks/lift" and "blocks/goal" do exist and are refused for their
        // kind.
        const std::string description = input.Write(
            "animator.json",
            AnimatorDescription(std::string(R"({"class": "Animator", "fields": {)") + c.fields + "}}"));
        const ChildProcessResult run = RunBuilder({description, input.Path() + "/out"});
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        // The check is on a file inside the data folder. The description lies in the same
        // temporary folder as the output, so the folder itself is there in any case.
        EXPECT_FALSE(std::filesystem::exists(input.Path() + "/out/Data/level0"));
    }
}

// The physics components store their described fields by their stored names: a body's mass,
// drags, switches and modes, and each collider's trigger switch and dimensions.
TEST(PlayerDataBuilderTest, PhysicsComponentsStoreTheirDescribedFields)
{
    // Three objects with a body and three kinds of collider between them. Each value was chosen to
    // differ from what a new component has, so that it can be told from a default.
    TemporaryDirectory input{"player-data-input"};
    const std::string description =
        input.Write("physics.json", R"({"scene": {"path": "Assets/Physics.durez", "objects": [
        {"name": "Crate", "components": [
            {"class": "Rigidbody", "fields": {"m_Mass": 2.5, "m_Drag": 0.25, "m_AngularDrag": 0.5,
                                              "m_UseGravity": false, "m_IsKinematic": true,
                                              "m_Interpolate": 2, "m_Constraints": 112,
                                              "m_CollisionDetection": 1}},
            {"class": "BoxCollider", "fields": {"m_Size": [2, 0.5, 3], "m_Center": [0, 0.75, 0],
                                                "m_IsTrigger": true, "m_Material": null}}]},
        {"name": "Ball", "components": [
            {"class": "SphereCollider", "fields": {"m_Radius": 0.75, "m_Center": [0, 1, 0],
                                                   "m_Enabled": false}}]},
        {"name": "Pill", "components": [
            {"class": "CapsuleCollider", "fields": {"m_Radius": 0.25, "m_Height": 3, "m_Direction": 0}}]}]}})");
    BuiltFolder built({}, description);
    ASSERT_FALSE(HasFailure());
    const std::string level = DumpObjects(built.data + "/level0");
    const auto objectOf = [&level](const char* header)
    {
        const size_t at = level.find(header);
        EXPECT_NE(at, std::string::npos) << header << level;
        const size_t next = level.find("\n(", at + 1);
        return at == std::string::npos ? std::string() : level.substr(at, next - at);
    };
    // The table pairs a component's header with the lines it has to hold. The types are part of
    // each line, so a field stored with another width would fail as well: the interpolation is a
    // UInt8 and the constraints are an unsigned int.
    const struct
    {
        const char* header;
        std::vector<const char*> lines;
    } objects[] = {
        {"(Rigidbody, class 54, ",
         {"  m_Mass (float): 2.5\n", "  m_Drag (float): 0.25\n", "  m_AngularDrag (float): 0.5\n",
          "  m_UseGravity (bool): false\n", "  m_IsKinematic (bool): true\n", "  m_Interpolate (UInt8): 2\n",
          "  m_Constraints (unsigned int): 112\n", "  m_CollisionDetection (int): 1\n"}},
        {"(BoxCollider, class 65, ",
         {"  m_IsTrigger (bool): true\n", "  m_Size (Vector3f)\n", "    x (float): 2\n", "    z (float): 3\n",
          "    y (float): 0.75\n"}},
        {"(SphereCollider, class 135, ", {"  m_Enabled (bool): false\n", "  m_Radius (float): 0.75\n"}},
        {"(CapsuleCollider, class 136, ",
         {"  m_Radius (float): 0.25\n", "  m_Height (float): 3\n", "  m_Direction (int): 0\n"}},
    };
    // Each component is looked up by its class, which is enough because each of the four classes
    // occurs once in the scene.
    for (const auto& object : objects)
    {
        const std::string stored = objectOf(object.header);
        for (const char* line : object.lines)
            EXPECT_NE(stored.find(line), std::string::npos) << object.header << line << stored;
    }
}

// A mesh collider stores its switches, options and skin width, and names a mesh of the description by
// its path.
TEST(PlayerDataBuilderTest, MeshCollidersStoreTheirFieldsAndNameTheirMesh)
{
    // The mesh is part of the description, a wedge with six corners and eight triangles. The
    // collider names it by its path and not by its name.
    TemporaryDirectory input{"player-data-input"};
    const std::string description =
        input.Write("physics.json", R"({"scene": {"path": "Assets/Physics.durez", "objects": [
        {"name": "Ramp", "components": [
            {"class": "MeshCollider", "fields": {"m_Mesh": "meshes/wedge", "m_CookingOptions": 6,
                                                 "m_SkinWidth": 0.25, "m_Convex": true}}]}]},
        "meshes": [{"path": "meshes/wedge", "name": "Wedge",
                    "vertices": [[-1, 0, -1], [1, 0, -1], [1, 0, 1], [-1, 0, 1], [-1, 1, 1], [1, 1, 1]],
                    "subMeshes": [{"indices": [0, 2, 1, 0, 3, 2, 3, 4, 5, 3, 5, 2, 0, 1, 5, 0, 5, 4,
                                               0, 4, 3, 1, 2, 5]}]}]})");
    BuiltFolder built({}, description);
    ASSERT_FALSE(HasFailure());
    const std::string level = DumpObjects(built.data + "/level0");
    // The class number is part of the search, so the position is that of the object's header and
    // not of a mention of the class in some other place.
    const size_t at = level.find("(MeshCollider, class 64, ");
    ASSERT_NE(at, std::string::npos) << level;
    const std::string stored = level.substr(at, level.find("\n(", at + 1) - at);
    for (const char* line : {"  m_Convex (bool): true\n", "  m_CookingOptions (int): 6\n",
                             "  m_SkinWidth (float): 0.25\n", "  m_Mesh (PPtr<Mesh>): file "})
        EXPECT_NE(stored.find(line), std::string::npos) << line << stored;
    // The mesh is an object of resources.assets. Had the path not been resolved, the line would be
    // the null reference that is searched for here.
    EXPECT_EQ(stored.find("  m_Mesh (PPtr<Mesh>): file 0, path ID 0\n"), std::string::npos) << stored;
}

// A wheel collider stores its own fields without material or trigger; the spring's target goes
// through the setter's clamp to [0, 1].
TEST(PlayerDataBuilderTest, WheelCollidersStoreTheirFieldsWithoutMaterialOrTrigger)
{
    // The car has the body and the wheel is its child. The spring is given as three numbers, with
    // a target of 1.5 that lies above its range.
    TemporaryDirectory input{"player-data-input"};
    const std::string description =
        input.Write("physics.json", R"({"scene": {"path": "Assets/Physics.durez", "objects": [
        {"name": "Car", "components": [{"class": "Rigidbody", "fields": {"m_Mass": 900}}]},
        {"name": "Wheel", "parent": "Car", "position": [0.8, -0.2, 1.2], "components": [
            {"class": "WheelCollider", "fields": {"m_Radius": 0.4, "m_Center": [0, 0.1, 0],
                "m_SuspensionSpring": [25000, 3500, 1.5], "m_SuspensionDistance": 0.2,
                "m_ForceAppPointDistance": 0.05, "m_Mass": 18, "m_WheelDampingRate": 0.75,
                "m_ForwardFriction": [0.3, 1.25, 0.7, 0.6, 1.5],
                "m_SidewaysFriction": [0.25, 1.5, 0.45, 0.8, 0.5], "m_Enabled": false}}]}]}})");
    BuiltFolder built({}, description);
    ASSERT_FALSE(HasFailure());
    const std::string level = DumpObjects(built.data + "/level0");
    const size_t at = level.find("(WheelCollider, class 146, ");
    ASSERT_NE(at, std::string::npos) << level;
    const std::string stored = level.substr(at, level.find("\n(", at + 1) - at);
    // The spring's array is stored as named parts: spring, damper and target position, the last
    // one clamped from 1.5 to 1. In a friction curve the second number is the extremum value, 1.25
    // for the forward curve, and the fourth the asymptote value, 0.8 for the sideways one.
    for (const char* line :
         {"  m_Radius (float): 0.4\n", "  m_SuspensionSpring (JointSpring)\n", "    spring (float): 25000\n",
          "    damper (float): 3500\n", "    targetPosition (float): 1\n", "  m_SuspensionDistance (float): 0.2\n",
          "  m_ForceAppPointDistance (float): 0.05\n", "  m_Mass (float): 18\n",
          "  m_WheelDampingRate (float): 0.75\n", "  m_ForwardFriction (WheelFrictionCurve)\n",
          "    m_ExtremumValue (float): 1.25\n", "  m_SidewaysFriction (WheelFrictionCurve)\n",
          "    m_AsymptoteValue (float): 0.8\n", "  m_Enabled (bool): false\n"})
        EXPECT_NE(stored.find(line), std::string::npos) << line << stored;
    // A wheel has neither a material nor a trigger switch, unlike the other colliders, so their
    // names must not appear behind its header.
    EXPECT_EQ(stored.find("m_Material"), std::string::npos) << stored;
    EXPECT_EQ(stored.find("m_IsTrigger"), std::string::npos) << stored;
    // The fields come in their stored order: the centre first, the enabled switch last.
    EXPECT_LT(stored.find("m_Center"), stored.find("m_Radius"));
    // The first occurrence of each name is compared. The friction curves come ahead of the enabled
    // switch, which the other colliders store in another place.
    EXPECT_LT(stored.find("m_SidewaysFriction"), stored.find("m_Enabled"));

}

// A physics field out of its range, or of the wrong kind, refuses the data with the field named.
TEST(PlayerDataBuilderTest, APhysicsFieldOutOfRangeIsRefused)
{
    // Each row is one component with one bad field. The texts are matched in part, so a row may
    // give the whole range or just the beginning of the message.
    const struct
    {
        const char* component;
        const char* error;
    } cases[] = {
        {R"({"class": "Rigidbody", "fields": {"m_Mass": 0}})",
         "the field \"m_Mass\" of Rigidbody takes a number from 1e-07 to 1000000000"},
        {R"({"class": "Rigidbody", "fields": {"m_Drag": -1}})",
         "the field \"m_Drag\" of Rigidbody takes a number"},
        {R"({"class": "Rigidbody", "fields": {"m_Interpolate": 3}})",
         "the field \"m_Interpolate\" of Rigidbody takes a number from 0 to 2"},
        {R"({"class": "Rigidbody", "fields": {"m_IsKinematic": 1}})",
         "the field \"m_IsKinematic\" of Rigidbody takes a boolean"},
        {R"({"class": "SphereCollider", "fields": {"m_Radius": -0.5}})",
         "the field \"m_Radius\" of SphereCollider takes a number"},
        {R"({"class": "CapsuleCollider", "fields": {"m_Direction": 3}})",
         "the field \"m_Direction\" of CapsuleCollider takes a number from 0 to 2"},
        {R"({"class": "BoxCollider", "fields": {"m_Size": [1, 1]}})", "the field \"m_Size\" of BoxCollider"},
        {R"({"class": "BoxCollider", "fields": {"m_Material": {"asset": "m"}}})",
         "the field \"m_Material\" of BoxCollider takes a listed object by path"},
        {R"({"class": "SphereCollider", "fields": {"m_Material": "physics/none"}})",
         "\"physics/none\" names no physic material"},
        {R"({"class": "MeshCollider", "fields": {"m_CookingOptions": 16}})",
         "the field \"m_CookingOptions\" of MeshCollider takes a number from 0 to 15"},
        {R"({"class": "MeshCollider", "fields": {"m_SkinWidth": -1}})",
         "the field \"m_SkinWidth\" of MeshCollider takes a number"},
        {R"({"class": "MeshCollider", "fields": {"m_Mesh": "meshes/none"}})", "\"meshes/none\" names no mesh"},
        {R"({"class": "WheelCollider", "fields": {"m_Mass": 0}})",
         "the field \"m_Mass\" of WheelCollider takes a number"},
        {R"({"class": "WheelCollider", "fields": {"m_SuspensionSpring": [1, 2]}})",
         "the field \"m_SuspensionSpring\" of WheelCollider"},
        {R"({"class": "WheelCollider", "fields": {"m_IsTrigger": true}})", "\"m_IsTrigger\""},
        {R"({"class": "WheelCollider", "fields": {"m_Material": null}})", "\"m_Material\""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.component);
        TemporaryDirectory input{"player-data-input"};
        // The component goes into a scene with a single object, so the place named in the message
        // is the same for all rows.
        const std::string description = input.Write(
            "physics.json",
            std::string(
                R"({"scene": {"path": "Assets/P.durez", "objects": [{"name": "Thing", "components": [)") +
                c.component + "]}]}}");
        const ChildProcessResult run = RunBuilder({description, input.Path() + "/out"});
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        // The path to the field is checked apart from the message. Each row has its component
        // first in the first object, so the place begins with these words in all of them.
        EXPECT_NE(run.err.find("objects[0].components[0].fields."), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(input.Path() + "/out/Data/level0"));
    }
}

// A camera stores every field of its stored form by its stored name; one without values keeps the
// defaults (perspective, field of view 60, clip planes 0.3 and 1000, the full viewport).
TEST(PlayerDataBuilderTest, CameraStoresItsDescribedFieldsAndDefaults)
{
    // The first camera sets each stored field and the second none. The field names are those of
    // the stored form, and some of them contain spaces, such as "near clip plane".
    TemporaryDirectory input{"player-data-input"};
    const std::string description =
        input.Write("camera.json", R"({"scene": {"path": "Assets/View.durez", "objects": [
        {"name": "Main", "tag": "MainCamera",
         "components": [{"class": "Camera", "fields": {"m_ClearFlags": 2, "m_BackGroundColor": [0.25, 0.5, 0.75, 1],
                                                       "m_projectionMatrixMode": 2, "m_SensorSize": [30, 20],
                                                       "m_LensShift": [0.5, -0.25], "m_FocalLength": 35,
                                                       "m_NormalizedViewPortRect": [0.5, 0, 0.5, 1],
                                                       "near clip plane": 0.5, "far clip plane": 250,
                                                       "field of view": 45, "orthographic": true,
                                                       "orthographic size": 3, "m_Depth": -1,
                                                       "m_CullingMask": 4294967041, "m_RenderingPath": 1,
                                                       "m_TargetTexture": null, "m_TargetDisplay": 2,
                                                       "m_TargetEye": 1, "m_HDR": false, "m_AllowMSAA": false,
                                                       "m_AllowDynamicResolution": true, "m_ForceIntoRT": true,
                                                       "m_OcclusionCulling": false, "m_StereoConvergence": 4,
                                                       "m_StereoSeparation": 0.05}}]},
        {"name": "Plain", "components": ["Camera"]}]}})");
    BuiltFolder built({}, description);
    ASSERT_FALSE(HasFailure());
    const std::string level = DumpObjects(built.data + "/level0");
    // The cameras are told apart by their order: the described one belongs to the first object and
    // the plain one to the second.
    const size_t first = level.find("(Camera, class 20, ");
    ASSERT_NE(first, std::string::npos) << level;
    const size_t second = level.find("(Camera, class 20, ", first + 1);
    ASSERT_NE(second, std::string::npos) << level;
    // Ends at the second camera's header. The second object's own lines lie between the two
    // cameras and belong to this part too, which does no harm to the lines that are searched.
    const std::string given = level.substr(first, second - first);
    const std::string plain = level.substr(second);
    // The culling mask 4294967041 is larger than a signed 32-bit number can hold, so this also
    // shows that the value goes through the description and the file as unsigned.
    for (const char* line : {"  m_ClearFlags (unsigned int): 2\n",
                             "  m_BackGroundColor (ColorRGBA)\n",
                             "    g (float): 0.5\n",
                             "  m_projectionMatrixMode (int): 2\n",
                             "  m_SensorSize (Vector2f)\n",
                             "    x (float): 30\n",
                             "    y (float): -0.25\n",
                             "  m_FocalLength (float): 35\n",
                             "  m_NormalizedViewPortRect (Rectf)\n",
                             "    width (float): 0.5\n",
                             "  near clip plane (float): 0.5\n",
                             "  far clip plane (float): 250\n",
                             "  field of view (float): 45\n",
                             "  orthographic (bool): true\n",
                             "  orthographic size (float): 3\n",
                             "  m_Depth (float): -1\n",
                             "  m_CullingMask (BitField)\n",
                             "    m_Bits (unsigned int): 4294967041\n",
                             "  m_RenderingPath (int): 1\n",
                             "  m_TargetTexture (PPtr<RenderTexture>): file 0, path ID 0\n",
                             "  m_TargetDisplay (int): 2\n",
                             "  m_TargetEye (int): 1\n",
                             "  m_HDR (bool): false\n",
                             "  m_AllowMSAA (bool): false\n",
                             "  m_AllowDynamicResolution (bool): true\n",
                             "  m_ForceIntoRT (bool): true\n",
                             "  m_OcclusionCulling (bool): false\n",
                             "  m_StereoConvergence (float): 4\n",
                             "  m_StereoSeparation (float): 0.05\n"})
        EXPECT_NE(given.find(line), std::string::npos) << line << given;
    // The defaults of a camera without values. Its mask 4294967295 has all 32 bits set, and it
    // renders to both eyes and in high range unless it is told otherwise.
    for (const char* line :
         {"  m_ClearFlags (unsigned int): 1\n", "  m_projectionMatrixMode (int): 1\n",
          "  near clip plane (float): 0.3\n", "  far clip plane (float): 1000\n",
          "  field of view (float): 60\n", "  orthographic (bool): false\n", "    height (float): 1\n",
          "    m_Bits (unsigned int): 4294967295\n", "  m_RenderingPath (int): -1\n",
          "  m_TargetEye (int): 3\n", "  m_HDR (bool): true\n"})
        EXPECT_NE(plain.find(line), std::string::npos) << line << plain;
}

// A light stores its described fields by their stored names; one without values keeps the defaults.
TEST(PlayerDataBuilderTest, LightStoresItsDescribedFieldsAndDefaults)
{
    // The shadows and the baking output are given as plain arrays, whose positions stand for the
    // parts of a nested block in the file.
    TemporaryDirectory input{"player-data-input"};
    const std::string description =
        input.Write("light.json", R"({"scene": {"path": "Assets/Lit.durez", "objects": [
        {"name": "Spot", "components": [{"class": "Light", "fields": {"m_Type": 0, "m_Color": [1, 0.5, 0.25, 1],
                                                       "m_Intensity": 2, "m_Range": 12, "m_SpotAngle": 45,
                                                       "m_CookieSize": 3, "m_DrawHalo": true,
                                                       "m_Shadows": [1, 2, -1, 0.5, 0.1, 0.3, 0.25],
                                                       "m_BakingOutput": [-1, -1, 2, 1, 1],
                                                       "m_RenderMode": 1, "m_CullingMask": 255,
                                                       "m_Lightmapping": 2, "m_AreaSize": [2, 3],
                                                       "m_BounceIntensity": 0.5, "m_ColorTemperature": 5000,
                                                       "m_UseColorTemperature": true, "m_Cookie": null}}]},
        {"name": "Plain", "components": ["Light"]}]}})");
    BuiltFolder built({}, description);
    ASSERT_FALSE(HasFailure());
    const std::string level = DumpObjects(built.data + "/level0");
    const size_t first = level.find("(Light, class 108, ");
    ASSERT_NE(first, std::string::npos) << level;
    const size_t second = level.find("(Light, class 108, ", first + 1);
    ASSERT_NE(second, std::string::npos) << level;
    // The described light comes first. Its part ends at the header of the plain one, whose
    // defaults are checked in the rest of the text.
    const std::string given = level.substr(first, second - first);
    const std::string plain = level.substr(second);
    // The array for the shadows has the resolution second, stored as 2, and the near plane last,
    // stored as 0.25. In the baking output the third number is the bake type and the last one the
    // baked flag, given as 1 and stored as true.
    for (const char* line : {"  m_Type (int): 0\n", "    g (float): 0.5\n", "  m_Intensity (float): 2\n",
                             "  m_Range (float): 12\n", "  m_SpotAngle (float): 45\n", "  m_CookieSize (float): 3\n",
                             "    m_Resolution (int): 2\n", "    m_NearPlane (float): 0.25\n",
                             "  m_DrawHalo (bool): true\n", "      lightmapBakeType (int): 2\n",
                             "    isBaked (bool): true\n", "  m_RenderMode (int): 1\n",
                             "    m_Bits (unsigned int): 255\n", "  m_Lightmapping (int): 2\n",
                             "    y (float): 3\n", "  m_BounceIntensity (float): 0.5\n",
                             "  m_ColorTemperature (float): 5000\n", "  m_UseColorTemperature (bool): true\n",
                             "  m_Flare (PPtr<Flare>): file 0, path ID 0\n"})
        EXPECT_NE(given.find(line), std::string::npos) << line << given;
    // A light without values has the type 2, whereas the described one was set to 0. So the given
    // zero was stored as a value and not taken for an absent one.
    for (const char* line : {"  m_Type (int): 2\n", "  m_Range (float): 10\n", "  m_SpotAngle (float): 30\n",
                             "  m_Lightmapping (int): 4\n", "    m_Bits (unsigned int): 4294967295\n",
                             "  m_ColorTemperature (float): 6570\n"})
        EXPECT_NE(plain.find(line), std::string::npos) << line << plain;
}

// A reflection probe stores its described fields by their stored names; one without values keeps the
// defaults.
TEST(PlayerDataBuilderTest, ReflectionProbeStoresItsDescribedFieldsAndDefaults)
{
    // The box size has a negative height of -4. It is accepted and stored as it is, which the
    // check for the line with -4 below confirms.
    TemporaryDirectory input{"player-data-input"};
    const std::string description =
        input.Write("probe.json", R"({"scene": {"path": "Assets/Lit.durez", "objects": [
        {"name": "Probe", "components": [{"class": "ReflectionProbe", "fields": {
            "m_Enabled": true, "m_Type": 0, "m_Mode": 1, "m_RefreshMode": 2, "m_TimeSlicingMode": 2,
            "m_Resolution": 64, "m_UpdateFrequency": 3, "m_BoxSize": [20, -4, 12], "m_BoxOffset": [0, 1.5, 0],
            "m_NearClip": 0.5, "m_FarClip": 250, "m_ShadowDistance": 40, "m_ClearFlags": 2,
            "m_BackGroundColor": [0.25, 0.5, 0.75, 1], "m_CullingMask": 255, "m_IntensityMultiplier": 1.5,
            "m_BlendDistance": 2, "m_HDR": false, "m_BoxProjection": true, "m_RenderDynamicObjects": true,
            "m_UseOcclusionCulling": false, "m_Importance": 7, "m_BakedTexture": null,
            "m_CustomBakedTexture": null}}]},
        {"name": "Plain", "components": ["ReflectionProbe"]}]}})");
    BuiltFolder built({}, description);
    ASSERT_FALSE(HasFailure());
    const std::string level = DumpObjects(built.data + "/level0");
    // The two probes are separated by their headers, first the described one and then the one
    // without values.
    const size_t first = level.find("(ReflectionProbe, class 215, ");
    ASSERT_NE(first, std::string::npos) << level;
    const size_t second = level.find("(ReflectionProbe, class 215, ", first + 1);
    ASSERT_NE(second, std::string::npos) << level;
    const std::string given = level.substr(first, second - first);
    const std::string plain = level.substr(second);
    // The importance is stored in 16 bits, which is why its range ends at 32767; a larger number
    // is refused in the table of bad descriptions.
    for (const char* line : {"  m_Mode (int): 1\n",
                             "  m_RefreshMode (int): 2\n",
                             "  m_TimeSlicingMode (int): 2\n",
                             "  m_Resolution (int): 64\n",
                             "  m_UpdateFrequency (int): 3\n",
                             "    y (float): -4\n",
                             "    y (float): 1.5\n",
                             "  m_NearClip (float): 0.5\n",
                             "  m_FarClip (float): 250\n",
                             "  m_ShadowDistance (float): 40\n",
                             "  m_ClearFlags (unsigned int): 2\n",
                             "    g (float): 0.5\n",
                             "    m_Bits (unsigned int): 255\n",
                             "  m_IntensityMultiplier (float): 1.5\n",
                             "  m_BlendDistance (float): 2\n",
                             "  m_HDR (bool): false\n",
                             "  m_BoxProjection (bool): true\n",
                             "  m_RenderDynamicObjects (bool): true\n",
                             "  m_UseOcclusionCulling (bool): false\n",
                             "  m_Importance (SInt16): 7\n",
                             "  m_BakedTexture (PPtr<Texture>): file 0, path ID 0\n"})
        EXPECT_NE(given.find(line), std::string::npos) << line << given;
    // Resolution 128 and a box of 10 are defaults that differ from the described 64 and 20, so a
    // mix-up of the two probes would show.
    for (const char* line : {"  m_Mode (int): 0\n", "  m_Resolution (int): 128\n", "    x (float): 10\n",
                             "  m_FarClip (float): 1000\n", "  m_HDR (bool): true\n",
                             "  m_Importance (SInt16): 1\n", "    m_Bits (unsigned int): 4294967295\n"})
        EXPECT_NE(plain.find(line), std::string::npos) << line << plain;
}

// A probe's baked and custom textures name the description's cube maps by their path: the one the
// builder paints from a gradient is stored in resources.assets and the probe points at it.
TEST(PlayerDataBuilderTest, ReflectionProbeTexturesNameDescribedCubeMaps)
{
    // The cube map has no picture file: the builder paints it from three colours. One probe uses
    // it as its baked texture and the other as its custom one, and each has the other field empty.
    TemporaryDirectory input{"player-data-input"};
    const std::string description = input.Write("probe.json", R"({
        "textures": [{"path": "textures/sky", "kind": "Cube",
                      "gradient": {"size": 16, "top": [0.3, 0.5, 0.9, 1], "horizon": [0.9, 0.9, 0.85, 1],
                                   "bottom": [0.3, 0.25, 0.2, 1]}}],
        "scene": {"path": "Assets/Lit.durez", "objects": [
        {"name": "Baked", "components": [{"class": "ReflectionProbe", "fields": {"m_BakedTexture": "textures/sky"}}]},
        {"name": "Custom", "components": [{"class": "ReflectionProbe", "fields": {"m_Mode": 2,
            "m_CustomBakedTexture": "textures/sky", "m_BakedTexture": null}}]}]}})");
    BuiltFolder built({}, description);
    ASSERT_FALSE(HasFailure());
    // "Object <path ID> (Cubemap, class 89, ...": the painted cube map's path ID in resources.assets.
    const std::string resources = DumpObjects(built.data + "/resources.assets");
    // The position found is the end of the ID, because the searched text begins with the space in
    // front of the bracket.
    const size_t cube = resources.find(" (Cubemap, class 89, ");
    ASSERT_NE(cube, std::string::npos) << resources;
    const size_t object = resources.rfind("Object ", cube);
    ASSERT_NE(object, std::string::npos);
    // Seven is the length of "Object ", so this is the number between the word and the class. It
    // is kept as text, since it is compared with text.
    const std::string pathID = resources.substr(object + 7, cube - object - 7);
    const std::string level = DumpObjects(built.data + "/level0");
    const size_t first = level.find("(ReflectionProbe, class 215, ");
    ASSERT_NE(first, std::string::npos) << level;
    const size_t second = level.find("(ReflectionProbe, class 215, ", first + 1);
    ASSERT_NE(second, std::string::npos) << level;
    // The texture fields of both probes have the same names, so the two have to be looked at
    // separately.
    const std::string baked = level.substr(first, second - first);
    const std::string custom = level.substr(second);
    // A reference into another file (never file 0, the level itself) at the cube map's path ID.
    const auto pointsAtSky = [&](const std::string& probe, const std::string& field)
    {
        // Looks for the field with its type. If it is not there the answer is false, and the
        // caller prints the probe's text.
        const size_t at = probe.find("  " + field + " (PPtr<Texture>): file ");
        if (at == std::string::npos)
            return false;
        const std::string line = probe.substr(at, probe.find('\n', at) - at);
        const std::string tail = ", path ID " + pathID;
        // The line has to name another file than the level and to end with the cube map's ID. The
        // text compared at the end begins with the comma in front of "path ID", so ID 2 is not
        // accepted for 12. The length is checked first, because the subtraction is unsigned.
        return line.find(": file 0,") == std::string::npos && line.size() >= tail.size() &&
               line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
    };
    EXPECT_TRUE(pointsAtSky(baked, "m_BakedTexture")) << pathID << baked;
    // The field that was not given in the first probe stays a null reference, even though the
    // other field of the same probe is set.
    EXPECT_NE(baked.find("  m_CustomBakedTexture (PPtr<Texture>): file 0, path ID 0\n"), std::string::npos)
        << baked;
    EXPECT_TRUE(pointsAtSky(custom, "m_CustomBakedTexture")) << pathID << custom;
    // Here the field was given as null, which has to lead to the same stored line as leaving it
    // out.
    EXPECT_NE(custom.find("  m_BakedTexture (PPtr<Texture>): file 0, path ID 0\n"), std::string::npos)
        << custom;
}

// A scene's render settings store every field by its stored name, after the scene's objects; a scene
// without them has none.
TEST(PlayerDataBuilderTest, RenderSettingsStoreTheirDescribedFields)
{
    // Uses the "scenes" list with two entries, so the first scene can have the settings and the
    // second can be without them in the same build.
    TemporaryDirectory input{"player-data-input"};
    // Filled with the 27 numbers of the ambient probe, separated by commas, to be placed between
    // the brackets in the description.
    std::string probe;
    // Each number is its own index plus a half: 0.5, 1.5 and so on up to 26.5. So the stored value
    // at a position shows whether the order was kept.
    for (int i = 0; i < 27; ++i)
        probe += (i == 0 ? "" : ", ") + std::to_string(i) + ".5";
    const std::string description = input.Write("render.json", R"({"scenes": [
        {"path": "Assets/Lit.durez", "objects": [{"name": "A"}], "renderSettings": {
            "m_Fog": true, "m_FogColor": [0.25, 0.5, 0.75, 1], "m_FogMode": 1, "m_FogDensity": 0.5,
            "m_LinearFogStart": 2, "m_LinearFogEnd": 40, "m_AmbientSkyColor": [0.1, 0.2, 0.3, 1],
            "m_AmbientEquatorColor": [0.4, 0.5, 0.6, 1], "m_AmbientGroundColor": [0.7, 0.8, 0.9, 1],
            "m_AmbientIntensity": 1.5, "m_AmbientMode": 3, "m_SubtractiveShadowColor": [0, 0.25, 0, 1],
            "m_SkyboxMaterial": null, "m_HaloStrength": 0.75, "m_FlareStrength": 2, "m_FlareFadeSpeed": 4,
            "m_HaloTexture": null, "m_SpotCookie": null, "m_DefaultReflectionMode": 1,
            "m_DefaultReflectionResolution": 256, "m_ReflectionBounces": 3, "m_ReflectionIntensity": 0.5,
            "m_CustomReflection": null, "m_AmbientProbe": [)" + probe + R"(],
            "m_GeneratedSkyboxReflection": null, "m_Sun": null, "m_IndirectSpecularColor": [0.5, 0.5, 0.5, 0.5],
            "m_UseRadianceAmbientProbe": true}},
        {"path": "Assets/Plain.durez", "objects": [{"name": "B"}]}]})");
    BuiltFolder built({}, description);
    ASSERT_FALSE(HasFailure());
    const std::string level = DumpObjects(built.data + "/level0");
    // The settings come behind the objects of the scene, so the text from this header on is
    // theirs.
    const size_t at = level.find("(RenderSettings, class 104, ");
    ASSERT_NE(at, std::string::npos) << level;
    const std::string text = level.substr(at);
    // The first and the last probe value are checked by their position, 0.5 at 0 and 26.5 at 26.
    // References that were given as null are stored as file 0, path ID 0.
    for (const char* line : {"  m_Fog (bool): true\n", "  m_FogColor (ColorRGBA)\n", "    b (float): 0.75\n",
                             "  m_FogMode (int): 1\n", "  m_FogDensity (float): 0.5\n",
                             "  m_LinearFogStart (float): 2\n", "  m_LinearFogEnd (float): 40\n",
                             "  m_AmbientEquatorColor (ColorRGBA)\n", "    g (float): 0.5\n",
                             "  m_AmbientIntensity (float): 1.5\n", "  m_AmbientMode (int): 3\n",
                             "  m_HaloStrength (float): 0.75\n", "  m_FlareStrength (float): 2\n",
                             "  m_FlareFadeSpeed (float): 4\n", "  m_DefaultReflectionMode (int): 1\n",
                             "  m_DefaultReflectionResolution (int): 256\n", "  m_ReflectionBounces (int): 3\n",
                             "  m_ReflectionIntensity (float): 0.5\n", "  m_AmbientProbe (SphericalHarmonicsL2)\n",
                             "    sh[ 0] (float): 0.5\n", "    sh[26] (float): 26.5\n",
                             "  m_Sun (PPtr<Light>): file 0, path ID 0\n", "  m_UseRadianceAmbientProbe (bool): true\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    // The fields not given keep the defaults in the other scene: none is written there.
    EXPECT_EQ(DumpObjects(built.data + "/level1").find("RenderSettings"), std::string::npos);
}

// The render settings name their sky by a material's path (here a material of the built-in
// procedural sky) and their sun by the name of an object of the scene with a light; both are stored
// as references to those objects.
TEST(PlayerDataBuilderTest, RenderSettingsReferToTheirSkyAndSun)
{
    // The material and the light are named in two ways: the material by its path in the
    // description, the light by the name of the object that carries it.
    TemporaryDirectory root{"player-data"};
    const std::string description = root.Write("d.json", R"({
        "materials": [{"path": "materials/sky", "name": "Sky", "shader": "Skybox/Procedural",
                       "colors": {"_SkyTint": [0.1, 0.2, 0.3, 1]}}],
        "scene": {"path": "Assets/S.durez",
                  "objects": [{"name": "A"}, {"name": "Sun", "components": [{"class": "Light"}]}],
                  "renderSettings": {"m_SkyboxMaterial": "materials/sky", "m_Sun": "Sun"}}})");
    // Run without BuiltFolder, so the paths below are put together from the root.
    const ChildProcessResult run = RunBuilder({description, root.Path() + "/out"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string level = DumpObjects(root.Path() + "/out/Data/level0");
    const size_t at = level.find("(RenderSettings, class 104, ");
    ASSERT_NE(at, std::string::npos) << level;
    const std::string text = level.substr(at);
    // The material is an object of resources.assets; the light is an object of the scene itself
    // (file 0).
    EXPECT_NE(text.find("  m_SkyboxMaterial (PPtr<Material>): file "), std::string::npos) << text;
    // The material lies in resources.assets. The line must exist, which the check before has
    // shown, and it must not be the null reference.
    EXPECT_EQ(text.find("  m_SkyboxMaterial (PPtr<Material>): file 0, path ID 0\n"), std::string::npos)
        << text;
    // A reference inside the level itself. It looks like the null reference up to the ID, so the
    // next line makes sure that the ID is not zero.
    const size_t sun = text.find("  m_Sun (PPtr<Light>): file 0, path ID ");
    ASSERT_NE(sun, std::string::npos) << text;
    EXPECT_EQ(text.find("  m_Sun (PPtr<Light>): file 0, path ID 0\n"), std::string::npos) << text;
    // The material's shader is the built-in sky of the default resources.
    const std::string resources = DumpObjects(root.Path() + "/out/Data/resources.assets");
    // The line break behind the number is part of the search, so a longer ID that begins with the
    // same digits does not match.
    EXPECT_NE(resources.find("path ID " + std::to_string(kPlayerDataSkyboxProceduralShaderPathID) + "\n"),
              std::string::npos)
        << resources;
}

// Scripts of the interface framework and the text module carry their stored fields: a scaler's reference
// resolution, an image's colour, a button's interactable flag and its click event's stored listener
// (target, method, mode, argument, call state), a layout group's padding, a raw image's UV rectangle
// and its cull event's stored listener (an event with an argument), and a text's string; the text module's
// assembly joins the list.
TEST(PlayerDataBuilderTest, InterfaceScriptsStoreTheirDescribedFields)
{
    // Four kinds of interface scripts and one text, with fields of different shapes: pairs,
    // colours, switches, nested events and a padding of four whole numbers. The event's listener
    // names its target by object.
    TemporaryDirectory input{"player-data-input"};
    const std::string description = input.Write("ui.json", R"({"scene": {"path": "Assets/Menu.durez", "objects": [
        {"name": "Canvas", "rect": {},
         "scripts": [{"class": "RazezAraruz.UI.CanvasScaler", "fields": {"m_ReferenceResolution": [1334, 750]}}]},
        {"name": "Picture", "parent": "Canvas", "rect": {},
         "scripts": [{"class": "RazezAraruz.UI.Image", "fields": {"m_Color": [1, 0.5, 0, 1]}},
                     {"class": "RazezAraruz.UI.Button", "fields": {"m_Interactable": false,
                      "m_OnClick": {"m_PersistentListeners": {"m_Listeners": [{"instance": {"object": "Label"},
                        "methodName": "set_text", "mode": 5, "arguments": {"stringArgument": "Go"},
                        "m_Enabled": 2}]}}}}]},
        {"name": "Label", "parent": "Canvas", "rect": {},
         "scripts": [{"class": "TextMesh.TMP_UIText", "fields": {"m_Text": "Play"}}]},
        {"name": "Row", "parent": "Canvas", "rect": {},
         "scripts": [{"class": "RazezAraruz.UI.HorizontalLayoutGroup", "fields": {"m_Padding": [4, 5, 6, 7]}}]},
        {"name": "Photo", "parent": "Row", "rect": {},
         "scripts": [{"class": "RazezAraruz.UI.RawImage", "fields": {"m_UVRect": [0.25, 0.5, 0.5, 0.25],
                      "m_OnCullStateChanged": {"m_PersistentListeners": {"m_Listeners": [
                        {"instance": {"object": "Row"}, "methodName": "set_enabled", "mode": 6,
                         "arguments": {"boolArgument": true}, "m_Enabled": 2}]}}}}]}]}})");
    BuiltFolder built({}, description);
    ASSERT_FALSE(HasFailure());
    const std::string level = DumpObjects(built.data + "/level0");
    // The dump has the switches as UInt8, so false is 0 and true is 1. The four padding numbers
    // are left, right, top and bottom in that order. A listener with a text argument has the mode
    // 5 and one with a switch the mode 6, as the description gave them.
    for (const char* line : {"  m_ReferenceResolution (Vector2f)\n    x (float): 1334\n    y (float): 750\n",
                             "  m_Color (ColorRGBA)\n    r (float): 1\n    g (float): 0.5\n    b (float): 0\n",
                             "  m_Interactable (UInt8): 0\n", "  m_Text (string): \"Play\"\n",
                             "methodName (string): \"set_text\"\n", "stringArgument (string): \"Go\"\n",
                             "mode (int): 5\n", "m_Enabled (int): 2\n",
                             "  m_Padding (RectOffset)\n    m_Left (int): 4\n    m_Right (int): 5\n"
                             "    m_Top (int): 6\n    m_Bottom (int): 7\n",
                             "  m_UVRect (Rectf)\n    x (float): 0.25\n    y (float): 0.5\n"
                             "    width (float): 0.5\n    height (float): 0.25\n",
                             "methodName (string): \"set_enabled\"\n", "boolArgument (UInt8): 1\n"})
        EXPECT_NE(level.find(line), std::string::npos) << line << level;
    const std::string managers = DumpObjects(built.data + "/globalgamemanagers");
    // Both assemblies are checked with their positions, so the text module's comes right behind
    // the interface framework's.
    EXPECT_NE(managers.find("    [4] (string): \"RazezAraruz.UI.dll\"\n    [5] (string): \"TextMesh.dll\"\n"),
              std::string::npos)
        << managers;
}

// Builds the same sample four ways: plainly, without type trees by option, without them by
// description, and by that description with the option that turns them on again. The files are
// then compared in pairs.
TEST(PlayerDataBuilderTest, TypeTreesAreLeftOutOnRequestAndTheObjectsKeepTheirBytes)
{
    BuiltFolder with;
    BuiltFolder without({"--no-type-trees"});
    TemporaryDirectory input{"player-data-input"};
    // The description is changed as text: the key is put in right behind the first brace, so the
    // rest of the sample stays as it is.
    std::string sample = ReadBytes(kSample);
    sample.insert(sample.find('{') + 1, "\n    \"typeTrees\": false,");
    const std::string described = input.Write("no-trees.json", sample);
    BuiltFolder byDescription({}, described);
    // When option and description disagree the option wins, so this folder has to equal the plain
    // one.
    BuiltFolder overridden({"--type-trees"}, described);
    ASSERT_FALSE(HasFailure());
    for (const char* name : kSerializedFiles)
    {
        SCOPED_TRACE(name);
        const std::string withBytes = ReadBytes(with.data + "/" + name);
        // The option and the key in the description are two ways to the same result, so the files
        // have to be equal to the last byte.
        EXPECT_EQ(ReadBytes(without.data + "/" + name), ReadBytes(byDescription.data + "/" + name));
        EXPECT_EQ(ReadBytes(overridden.data + "/" + name), withBytes);
        // Leaving the type trees out has to make the file smaller. If the option were ignored the
        // sizes would be the same.
        EXPECT_LT(ReadBytes(without.data + "/" + name).size(), withBytes.size());
        // Object by object, the same stored bytes.
        for (const BuiltFolder* folder : {&with, &without})
        {
            // StoredObjects cannot be used here, because it expects type trees in the file. So the
            // file is opened with a reader of its own, which is released again after the one
            // question.
            SerializedFileReader* reader = CreateSerializedFileReader(kMemSerialization);
            const std::string path = folder->data + "/" + name;
            ASSERT_EQ(SerializedFileInitializeRead(*reader, path.c_str(), ResourceImageGroup(),
                                                   kSerializedFileCacheSize, 0),
                      kSerializedFileOK);
            // True for the folder with type trees and false for the other one; the comparison of
            // the pointers gives the expected answer for both rounds.
            EXPECT_EQ(reader->HasTypeTrees(), folder == &with);
            SerializedFileRelease(reader);
        }
    }
    const std::string level = DumpObjects(without.data + "/level0");
    // The dump still lists the level when it has no type trees, and it says so in its own words.
    EXPECT_NE(level.find("Type trees: no"), std::string::npos) << level;
}

// ---- Archives ------------------------------------------------------------------------------------

namespace
{
// The deleter for the unique_ptr below. The reader is given back through its own Release and not
// with delete, so the default deleter would not fit.
struct ReleaseReader
{
    void operator()(ArchiveStorageReader* reader) const { reader->Release(); }
};

// name -> (flags, bytes) of every member; the block compression types seen.
bool ReadArchive(const std::string& path, std::map<std::string, std::pair<uint32_t, std::string>>& members,
                 std::set<uint32_t>& compressions)
{
    // Because the pointer owns the reader, each of the early returns below gives it back as well.
    std::unique_ptr<ArchiveStorageReader, ReleaseReader> reader(ArchiveStorageReader::Create(kMemFile));
    FileEntry entry(path.c_str());
    // Anything but success ends the function with false. The caller's map and set are then left as
    // they were.
    if (reader->OpenArchive(entry, 0, false) != ArchiveParseResult::kSuccess)
        return false;
    // A set of the types that occur. An archive whose blocks are all packed in the same way gives
    // a single element, and a block that was stored without packing would add a second one.
    for (const ArchiveStorageBlock& block : reader->GetBlocks())
        compressions.insert(block.CompressionType());
    for (const ArchiveStorageNode& node : reader->GetNodes())
    {
        // The buffer is made as large as the member, so one read fetches all of it.
        std::string bytes(size_t(node.size), '\0');
        size_t got = 0;
        // A read that gives fewer bytes than the member has counts as a failure too. The result
        // may then hold the members read so far.
        if (!reader->ReadData(node.offset, bytes.size(), bytes.data(), got) || got != bytes.size())
            return false;
        // The flags are kept with the bytes, because the test checks that each member is marked as
        // a serialized file.
        members[node.path.c_str()] = {node.flags, bytes};
    }
    return true;
}
} // namespace

TEST(PlayerDataBuilderTest, ArchiveModesHoldTheLooseFilesByteForByte)
{
    // There is no ReadBackEngine in this test, so the file system is brought up here before the
    // archive reader uses it.
    GetFileSystem();
    // The loose build is made once and serves as the reference for all three archive modes.
    BuiltFolder loose;
    ASSERT_FALSE(HasFailure());
    // Each mode's name for the command line with the compression type that the blocks should have.
    const struct
    {
        const char* mode;
        uint32_t compression;
    } kModes[] = {{"stored", uint32_t(ArchiveWriterCompression::kStored)},
                  {"lz4", uint32_t(ArchiveWriterCompression::kLz4)},
                  {"lzma", uint32_t(ArchiveWriterCompression::kLzma)}};
    for (const auto& mode : kModes)
    {
        SCOPED_TRACE(mode.mode);
        BuiltFolder packed({"--archive", mode.mode});
        ASSERT_FALSE(HasFailure());
        // boot.config (read before any file system exists) and the default resources (read by their own
        // path) stay loose; the rest is packed.
        EXPECT_EQ(FolderEntries(packed.data),
                  (std::set<std::string>{kPlayerDataBootConfigName, kPlayerDataDefaultResourcesName,
                                     kPlayerDataArchiveFileName}));
        EXPECT_EQ(ReadBytes(packed.data + "/boot.config"), ReadBytes(loose.data + "/boot.config"));
        std::map<std::string, std::pair<uint32_t, std::string>> members;
        std::set<uint32_t> compressions;
        ASSERT_TRUE(ReadArchive(packed.data + "/" + kPlayerDataArchiveFileName, members, compressions));
        // Asserted ahead of the lookups, so an additional member is found as well and not just an
        // absent one.
        ASSERT_EQ(members.size(), std::size(kSerializedFiles));
        for (const char* name : kSerializedFiles)
        {
            SCOPED_TRACE(name);
            // Asked with count first. The bracket operator in the next lines would add an empty
            // entry for a name that is not there.
            ASSERT_EQ(members.count(name), 1u);
            EXPECT_EQ(members[name].first, kArchiveNodeSerializedFile);
            const std::string expected = ReadBytes(loose.data + "/" + name);
            // A loose file that could not be read would give an empty text. This makes sure that
            // the comparison is made against real contents.
            EXPECT_FALSE(expected.empty());
            // The equality is put into EXPECT_TRUE, so a difference is reported by the message and
            // not by printing two binary files.
            EXPECT_TRUE(members[name].second == expected) << "the member differs from the loose file";
        }
        // A block that does not shrink is stored; the sample's blocks all shrink.
        EXPECT_EQ(compressions, std::set<uint32_t>{mode.compression});
    }
}

// Runs the builder three times over the same output with different modes. Each run has to leave
// exactly the files of its own mode, whatever the run before it wrote.
TEST(PlayerDataBuilderTest, LooseFilesBesideTheArchiveOnRequestAndStaleFilesGo)
{
    TemporaryDirectory root{"player-data"};
    const std::string out = root.Path() + "/out";
    const std::string data = out + "/Data";
    const std::set<std::string> looseNames = {kPlayerDataBootConfigName,   kPlayerDataGlobalManagersName,
                                              kPlayerDataGlobalAssetsName, kPlayerDataFirstLevelName,
                                              kPlayerDataSharedAssetsName, kPlayerDataResourcesName,
                                              kPlayerDataDefaultResourcesName};
    // The packed build with "--loose" has the loose names and the archive beside them.
    std::set<std::string> both = looseNames;
    both.insert(kPlayerDataArchiveFileName);

    // Here the mode is joined to the option with an equals sign. The archive test and the third
    // run give it as an argument of its own, so both forms are covered.
    ChildProcessResult run = RunBuilder({"--archive=lz4", "--loose", kSample, out});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(FolderEntries(data), both);

    // Without an archive, the earlier run's archive must not shadow the new loose files.
    run = RunBuilder({kSample, out});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(FolderEntries(data), looseNames);
    // The removal is reported with the whole path of the file, in the same manner as the lines for
    // written files.
    EXPECT_NE(run.out.find("removed " + data + "/data.durez3d\n"), std::string::npos) << run.out;

    // Packed without --loose, the loose copies go.
    run = RunBuilder({"--archive", "stored", kSample, out});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(FolderEntries(data),
              (std::set<std::string>{kPlayerDataBootConfigName, kPlayerDataDefaultResourcesName,
                                     kPlayerDataArchiveFileName}));
    // One of the removed loose files is checked in the output. That all of them are gone was shown
    // by the comparison of the folder.
    EXPECT_NE(run.out.find("removed " + data + "/level0\n"), std::string::npos) << run.out;
}

// ---- Bad descriptions ----------------------------------------------------------------------------

namespace
{
// One bad description with the text its refusal has to contain. The description is a string and
// not a pointer, because many of them are put together by the helpers below.
struct BadCase
{
    // Becomes part of the test's name through the instantiation below. It has to be unique in the
    // table and may hold letters, digits and underscores alone.
    const char* name;
    std::string json;
    const char* error; // contained in the one line on standard error
};

// GoogleTest finds this function by the type of its argument and uses it to print a parameter. A
// row then appears by its name and not as a dump of the structure's bytes.
void PrintTo(const BadCase& bad, std::ostream* out)
{
    *out << bad.name;
}

// Wraps a list of objects into a complete description, so a row of the table can show just the
// object it is about. The list may be several objects separated by commas.
std::string Scene(const std::string& objects)
{
    return R"({"scene": {"path": "Assets/S.durez", "objects": [)" + objects + "]}}";
}

// With a depth of 2 this gives "[[]]". The table uses it with 100000, to check that the parser
// gets through such a text and ends with an ordinary message, which a parser that calls itself for
// each level might not do.
std::string NestedArrays(size_t depth)
{
    return std::string(depth, '[') + std::string(depth, ']');
}

// A chain of objects in which each is the child of the one before: with a length of 3 that is n0,
// n1 under n0 and n2 under n1. The length is also the depth of the hierarchy.
std::string Chain(size_t length)
{
    std::string objects = R"({"name": "n0"})";
    // Starts at 1, because the root n0 has no parent and is written ahead of the loop. For that
    // reason a length of 0 would still give one object.
    for (size_t i = 1; i < length; ++i)
        objects +=
            R"(, {"name": "n)" + std::to_string(i) + R"(", "parent": "n)" + std::to_string(i - 1) + "\"}";
    return Scene(objects);
}

// The table of the parametrised test. It is evaluated when the tests are registered and not while
// one runs, so it may not depend on files or on anything a test sets up.
std::vector<BadCase> BadCases()
{
    // Positions count from 1. In the NotJson row the text has ten characters, so the parser
    // reports column 11, the place where the value should begin. The TooDeep row uses one level
    // more than the limit, so it fails at the first depth that is not allowed. Rows that expect a
    // list of valid names also fix the order in which the message gives them.
    return {
        {"UnknownComponentClass", Scene(R"({"name": "A"}, {"name": "B", "components": ["Rocket"]})"),
         "scene.objects[1].components[0]: unknown component class \"Rocket\""},
        {"NotAComponentClass", Scene(R"({"name": "A", "components": ["TagManager"]})"),
         "scene.objects[0].components[0]: unknown component class \"TagManager\""},
        {"SecondTransform", Scene(R"({"name": "A", "components": ["Transform"]})"),
         "\"Transform\" is a transform; every object has its transform already"},
        {"RectTransformComponent", Scene(R"({"name": "A", "components": ["RectTransform"]})"),
         "\"RectTransform\" is a transform; every object has its transform already"},
        {"RectNotAnObject", Scene(R"({"name": "A", "rect": [0, 0]})"),
         "scene.objects[0].rect: must be an object"},
        {"RectUnknownKey", Scene(R"({"name": "A", "rect": {"offset": [0, 0]}})"),
         "scene.objects[0].rect.offset: unknown key"},
        {"RectShortVector", Scene(R"({"name": "A", "rect": {"pivot": [0.5]}})"),
         "scene.objects[0].rect.pivot: must be an array of 2 numbers"},
        {"RectValueOutOfRange", Scene(R"({"name": "A", "rect": {"sizeDelta": [1, 1e39]}})"),
         "scene.objects[0].rect.sizeDelta[1]: is outside the range of a float"},
        {"UnknownTag", Scene(R"({"name": "A", "tag": "Boss"})"),
         "scene.objects[0].tag: unknown tag \"Boss\" (the built-in tags are "},
        {"UnknownPlayerKey", R"({"player": {"bundleName": "x"}, "scene": {"path": "Assets/S.durez"}})",
         "player.bundleName: unknown key"},
        {"MissingParent", Scene(R"({"name": "A"}, {"name": "Child", "parent": "Nowhere"})"),
         "scene.objects[1].parent: the parent \"Nowhere\" of \"Child\" is not in this list"},
        {"Cycle", Scene(R"({"name": "Root"}, {"name": "A", "parent": "B"}, {"name": "B", "parent": "A"})"),
         "scene.objects[1].parent: the parents form a cycle (A -> B -> A)"},
        {"OwnParent", Scene(R"({"name": "A", "parent": "A"})"), "the parents form a cycle (A -> A)"},
        {"DataFolderGoesUp", R"({"dataFolder": "../outside", "scene": {"path": "Assets/S.durez"}})",
         "dataFolder: \"../outside\" leaves the output folder"},
        {"DataFolderGoesUpInside", R"({"dataFolder": "Data/../../x", "scene": {"path": "Assets/S.durez"}})",
         "dataFolder: \"Data/../../x\" leaves the output folder"},
        {"DataFolderAbsolute", R"({"dataFolder": "/tmp/elsewhere", "scene": {"path": "Assets/S.durez"}})",
         "dataFolder: \"/tmp/elsewhere\" leaves the output folder"},
        {"ScenePathGoesUp", R"({"scene": {"path": "Assets/../../S.durez"}})",
         "scene.path: \"Assets/../../S.durez\" is not a relative path of plain components"},
        {"ScenePathNotAnAsset", R"({"scene": {"path": "Scenes/S.scene"}})",
         "scene.path: \"Scenes/S.scene\" is not a scene asset path"},
        {"ResourcePathGoesUp",
         R"({"scene": {"path": "Assets/S.durez"}, "resources": [{"path": "../x", "objects": [{"name": "X"}]}]})",
         "resources[0].path: \"../x\" is not a relative path of plain components"},
        {"ResourceWithTwoRoots",
         R"({"scene": {"path": "Assets/S.durez"}, "resources": [{"path": "x", "objects": [{"name": "X"}, {"name": "Y"}]}]})",
         "resources[0].objects: a resource is one hierarchy: it needs exactly one root, not 2"},
        {"NotJson", "{\"scene\": ", "description: is not valid JSON at line 1, column 11"},
        {"InvalidUtf8", Scene("{\"name\": \"\xff\"}"), "description: is not valid JSON at line 1, column"},
        {"ControlCharacterInName", Scene(R"({"name": "A\u0007"})"),
         "scene.objects[0].name: must not hold control characters"},
        {"NotAnObject", "[1, 2]", "description: must be an object, not an array"},
        {"DeeplyNested", NestedArrays(100000), "description: must be an object, not an array"},
        {"NoScene", "{}", "description: has no \"scene\""},
        {"UnknownKey", Scene(R"({"name": "A", "positon": [0, 0, 0]})"),
         "scene.objects[0].positon: unknown key"},
        {"NameNotAString", Scene(R"({"name": 5})"), "scene.objects[0].name: must be a string, not a number"},
        {"KeyGivenTwice", Scene(R"({"name": "A", "name": "B"})"), "scene.objects[0].name: given twice"},
        {"EmptyName", Scene(R"({"name": ""})"), "scene.objects[0].name: must not be empty"},
        {"DuplicateName", Scene(R"({"name": "A"}, {"name": "A"})"),
         "scene.objects[1].name: the name \"A\" is given to two objects of this list"},
        {"ShortPosition", Scene(R"({"name": "A", "position": [1, 2]})"),
         "scene.objects[0].position: must be an array of 3 numbers"},
        {"HugePosition", Scene(R"({"name": "A", "position": [1, 2, 1e300]})"),
         "scene.objects[0].position[2]: is outside the range of a float"},
        {"ZeroRotation", Scene(R"({"name": "A", "rotation": [0, 0, 0, 0]})"),
         "scene.objects[0].rotation: is not a rotation"},
        {"LayerOutOfRange", Scene(R"({"name": "A", "layer": 32})"),
         "scene.objects[0].layer: must be a whole number from 0 to 31"},
        {"ActiveNotABoolean", Scene(R"({"name": "A", "active": 1})"),
         "scene.objects[0].active: must be a boolean, not a number"},
        {"TooDeep", Chain(kDescriptionMaxHierarchyDepth + 1), "the hierarchy is deeper than 128 levels"},
        {"BootConfigKeyWithEquals", R"({"bootConfig": {"a=b": "1"}, "scene": {"path": "Assets/S.durez"}})",
         "bootConfig.a=b: is not a boot.config key"},
        {"BootConfigValueWithLineBreak",
         R"({"bootConfig": {"a": "1\nb=2"}, "scene": {"path": "Assets/S.durez"}})",
         "bootConfig.a: is not a boot.config value"},
        {"BootConfigValueAFraction", R"({"bootConfig": {"a": 0.5}, "scene": {"path": "Assets/S.durez"}})",
         "bootConfig.a: must be a string, a whole number or a boolean, not a number with a fraction"},
        {"BootConfigValueAnObject", R"({"bootConfig": {"a": {}}, "scene": {"path": "Assets/S.durez"}})",
         "bootConfig.a: must be a string, a whole number or a boolean, not an object"},
        {"UnknownScriptClass", Scene(R"({"name": "R", "scripts": [{"class": "Samples.Sprinter"}]})"),
         "scene.objects[0].scripts[0].class: unknown script class \"Samples.Sprinter\" (not in the "
         "assemblies "
         "RazezAraruz.dll, RazezAraruz.CoreModule.dll, Samples.dll)"},
        {"UnknownScriptField",
         Scene(R"({"name": "R", "scripts": [{"class": "Samples.LapRunner", "fields": {"sped": 1}}]})"),
         "scene.objects[0].scripts[0].fields.sped: Samples.LapRunner on \"R\" has no serialized field "
         "\"sped\" "
         "(its serialized fields: \"speed\", \"lapCount\", \"offset\", \"label\", \"checkpoints\")"},
        {"NotSerializedScriptField",
         Scene(
             R"({"name": "R", "scripts": [{"class": "Samples.LapRunner", "fields": {"m_UpdateCount": 1}}]})"),
         "scene.objects[0].scripts[0].fields.m_UpdateCount: Samples.LapRunner on \"R\" has no serialized "
         "field"},
        {"ScriptFieldOfTheWrongKind",
         Scene(R"({"name": "R", "scripts": [{"class": "Samples.LapRunner", "fields": {"speed": "fast"}}]})"),
         "scene.objects[0].scripts[0].fields.speed: the field \"speed\" (System.Single) of Samples.LapRunner "
         "on "
         "\"R\" takes a number, not a string"},
        {"ScriptInAResource",
         R"({"scene": {"path": "Assets/S.durez"}, "resources": [{"path": "p", "objects": [{"name": "P",
            "scripts": [{"class": "Samples.LapRunner", "fields": {"lapCount": 0.5}}]}]}]})",
         "resources[0].objects[0].scripts[0].fields.lapCount: the field \"lapCount\" (System.Int32)"},
        {"NestedScriptFieldArray",
         Scene(
             R"({"name": "R", "scripts": [{"class": "Samples.LapRunner", "fields": {"checkpoints": [[1]]}}]})"),
         "scene.objects[0].scripts[0].fields.checkpoints[0]: the field \"checkpoints\" (System.Int32[]) of "
         "Samples.LapRunner on \"R\" takes a number, not an array"},
        {"ScriptWithoutClass", Scene(R"({"name": "R", "scripts": [{"fields": {}}]})"),
         "scene.objects[0].scripts[0]: has no \"class\""},
        {"ScriptBehaviourAsAComponent", Scene(R"({"name": "R", "components": ["MonoBehaviour"]})"),
         "scene.objects[0].components[0]: \"MonoBehaviour\" is the script behaviour; list it under "
         "\"scripts\""},
        {"ComponentFieldNotStored",
         Scene(R"({"name": "A", "components": [{"class": "CanvasGroup", "fields": {"m_Volume": 1}}]})"),
         "scene.objects[0].components[0].fields.m_Volume: CanvasGroup stores no field \"m_Volume\" the "
         "builder "
         "sets (it takes: m_Enabled, m_Alpha, m_Interactable, m_BlocksRaycasts, m_IgnoreParentGroups)"},
        {"ComponentFieldOfTheWrongKind",
         Scene(R"({"name": "A", "components": [{"class": "CanvasGroup", "fields": {"m_Interactable": 1}}]})"),
         "scene.objects[0].components[0].fields.m_Interactable: the field \"m_Interactable\" of CanvasGroup "
         "takes a boolean, not a whole number"},
        {"CameraNumbersOfTheWrongShape",
         Scene(R"({"name": "A", "components": [{"class": "Camera", "fields": {"m_SensorSize": [36]}}]})"),
         "fields.m_SensorSize: the field \"m_SensorSize\" of Camera takes an array of 2 numbers [x, y], not "
         "an "
         "array of 1"},
        {"CameraNumbersOutOfRange",
         Scene(R"({"name": "A", "components": [{"class": "Camera", "fields": {"m_SensorSize": [36, 0]}}]})"),
         "fields.m_SensorSize: the field \"m_SensorSize\" of Camera takes [x, y] as numbers from at least "
         "0.1"},
        {"CameraColourNotAnArray",
         Scene(R"({"name": "A", "components": [{"class": "Camera", "fields": {"m_BackGroundColor": 1}}]})"),
         "fields.m_BackGroundColor: the field \"m_BackGroundColor\" of Camera takes an array of 4 numbers "
         "[r, g, b, a], not a whole number"},
        {"ProbeResolutionOutOfRange",
         Scene(
             R"({"name": "A", "components": [{"class": "ReflectionProbe", "fields": {"m_Resolution": 4096}}]})"),
         "fields.m_Resolution: the field \"m_Resolution\" of ReflectionProbe takes a number from 16 to 2048"},
        {"ProbeImportanceBeyondItsStoredSize",
         Scene(
             R"({"name": "A", "components": [{"class": "ReflectionProbe", "fields": {"m_Importance": 40000}}]})"),
         "fields.m_Importance: the field \"m_Importance\" of ReflectionProbe takes a number from -32768 to "
         "32767"},
        {"ProbeBoxNotThreeNumbers",
         Scene(
             R"({"name": "A", "components": [{"class": "ReflectionProbe", "fields": {"m_BoxSize": [1, 2]}}]})"),
         "fields.m_BoxSize: the field \"m_BoxSize\" of ReflectionProbe takes an array of 3 numbers [x, y, "
         "z]"},
        {"ProbeBakedTextureNamesNoCubeMap",
         Scene(R"({"name": "A", "components": [{"class": "ReflectionProbe", "fields": {
             "m_BakedTexture": "textures/none"}}]})"),
         "fields.m_BakedTexture: \"textures/none\" names no cube map of the description"},
        {"ProbeCustomTextureNamesAMesh",
         R"({"meshes": [{"path": "meshes/tri", "vertices": [[0, 0, 0], [1, 0, 0], [0, 1, 0]],
             "subMeshes": [{"indices": [0, 1, 2]}]}],
             "scene": {"path": "Assets/S.durez", "objects": [{"name": "A", "components": [
             {"class": "ReflectionProbe", "fields": {"m_CustomBakedTexture": "meshes/tri"}}]}]}})",
         "fields.m_CustomBakedTexture: \"meshes/tri\" names no cube map of the description"},
        {"ProbeBakedTextureNotAPath",
         Scene(
             R"({"name": "A", "components": [{"class": "ReflectionProbe", "fields": {"m_BakedTexture": 3}}]})"),
         "fields.m_BakedTexture: the field \"m_BakedTexture\" of ReflectionProbe takes a listed object by "
         "path"},
        {"ProbeFarNotBeyondNear",
         Scene(R"({"name": "A", "components": [{"class": "ReflectionProbe", "fields": {"m_NearClip": 5,
                                                                                       "m_FarClip": 5}}]})"),
         "fields.m_FarClip: the field \"m_FarClip\" of ReflectionProbe takes a number above m_NearClip"},
        {"CameraFieldOfViewOutOfRange",
         Scene(R"({"name": "A", "components": [{"class": "Camera", "fields": {"field of view": 200}}]})"),
         "fields.field of view: the field \"field of view\" of Camera takes a number from 0.00001 to 179"},
        {"CameraFarNotBeyondNear",
         Scene(R"({"name": "A", "components": [{"class": "Camera", "fields": {"near clip plane": 5,
                                                                              "far clip plane": 5}}]})"),
         "fields.far clip plane: the field \"far clip plane\" of Camera takes a number above \"near clip "
         "plane\""},
        {"RenderSettingsFieldNotStored",
         R"({"scene": {"path": "Assets/S.durez", "renderSettings": {"m_Ambient": [1, 1, 1, 1]}}})",
         "scene.renderSettings.m_Ambient: RenderSettings stores no field \"m_Ambient\" the builder sets (it "
         "takes: m_Fog, m_FogColor, "},
        {"RenderSettingsHaloStrengthOutOfRange",
         R"({"scene": {"path": "Assets/S.durez", "renderSettings": {"m_HaloStrength": 1.5}}})",
         "scene.renderSettings.m_HaloStrength: the field \"m_HaloStrength\" of RenderSettings takes a number "
         "from 0 to 1"},
        {"RenderSettingsProbeOfTheWrongShape",
         R"({"scene": {"path": "Assets/S.durez", "renderSettings": {"m_AmbientProbe": [1, 2, 3]}}})",
         "scene.renderSettings.m_AmbientProbe: the field \"m_AmbientProbe\" of RenderSettings takes an array "
         "of "
         "27 numbers"},
        {"RenderSettingsResolutionNotAPowerOfTwo",
         R"({"scene": {"path": "Assets/S.durez", "renderSettings": {"m_DefaultReflectionResolution": 96}}})",
         "scene.renderSettings.m_DefaultReflectionResolution: the field \"m_DefaultReflectionResolution\" of "
         "RenderSettings takes a power of two"},
        {"RenderSettingsFogEndBeforeStart",
         R"({"scene": {"path": "Assets/S.durez", "renderSettings": {"m_LinearFogStart": 10,
                                                                    "m_LinearFogEnd": 5}}})",
         "scene.renderSettings.m_LinearFogEnd: the field \"m_LinearFogEnd\" of RenderSettings takes a number "
         "from \"m_LinearFogStart\" on"},
        {"RenderSettingsReferenceNotNull",
         R"({"scene": {"path": "Assets/S.durez", "renderSettings": {"m_Sun": 3}}})",
         "scene.renderSettings.m_Sun: the field \"m_Sun\" of RenderSettings takes only null"},
        {"RenderSettingsSkyNamesNoMaterial",
         R"({"scene": {"path": "Assets/S.durez", "renderSettings": {"m_SkyboxMaterial": "materials/none"}}})",
         "scene.renderSettings.m_SkyboxMaterial: \"materials/none\" names no material of the description"},
        {"LODGroupRendererWithoutARenderer",
         R"({"scene": {"path": "Assets/S.durez", "objects": [{"name": "A"},
             {"name": "G", "components": [{"class": "LODGroup", "fields": {"m_LODs": [
                 {"screenRelativeHeight": 0.5, "renderers": ["A"]}]}}]}]}})",
         "scene.objects[1].components[0].fields.m_LODs: \"A\" has no renderer"},
        {"LODGroupRendererNamesNothing",
         R"({"scene": {"path": "Assets/S.durez", "objects": [
             {"name": "G", "components": [{"class": "LODGroup", "fields": {"m_LODs": [
                 {"screenRelativeHeight": 0.5, "renderers": ["B"]}]}}]}]}})",
         "scene.objects[0].components[0].fields.m_LODs: \"B\" names no object of the component's own "
         "hierarchy"},
        {"LODGroupHeightsNotFalling",
         R"({"scene": {"path": "Assets/S.durez", "objects": [
             {"name": "G", "components": [{"class": "LODGroup", "fields": {"m_LODs": [
                 {"screenRelativeHeight": 0.5}, {"screenRelativeHeight": 0.5}]}}]}]}})",
         "scene.objects[0].components[0].fields.m_LODs: the field \"m_LODs\" of LODGroup takes an array "
         "of at most 8 LODs, each {\"screenRelativeHeight\": h, \"fadeTransitionWidth\": w, "
         "\"renderers\": [names]} with 0 < h <= 1 below the previous LOD's, 0 <= w <= 1 and at most 64 "
         "objects of its hierarchy by name (LOD 1 is not)"},
        {"LODGroupHeightAboveOne",
         R"({"scene": {"path": "Assets/S.durez", "objects": [
             {"name": "G", "components": [{"class": "LODGroup", "fields": {"m_LODs": [
                 {"screenRelativeHeight": 1.5}]}}]}]}})",
         "(LOD 0 is not)"},
        {"LODGroupHeightMissing",
         R"({"scene": {"path": "Assets/S.durez", "objects": [
             {"name": "G", "components": [{"class": "LODGroup", "fields": {"m_LODs": [
                 {"screenRelativeHeight": 0.5}, {"fadeTransitionWidth": 0.1}]}}]}]}})",
         "(LOD 1 is not)"},
        {"LODGroupWidthOutOfRange",
         R"({"scene": {"path": "Assets/S.durez", "objects": [
             {"name": "G", "components": [{"class": "LODGroup", "fields": {"m_LODs": [
                 {"screenRelativeHeight": 0.5, "fadeTransitionWidth": -0.1}]}}]}]}})",
         "(LOD 0 is not)"},
        {"LODGroupUnknownLODKey",
         R"({"scene": {"path": "Assets/S.durez", "objects": [
             {"name": "G", "components": [{"class": "LODGroup", "fields": {"m_LODs": [
                 {"screenRelativeHeight": 0.5, "height": 0.5}]}}]}]}})",
         "(LOD 0 is not)"},
        {"LODGroupEmptyRendererName",
         R"({"scene": {"path": "Assets/S.durez", "objects": [
             {"name": "G", "components": [{"class": "LODGroup", "fields": {"m_LODs": [
                 {"screenRelativeHeight": 0.5, "renderers": [""]}]}}]}]}})",
         "(LOD 0 is not)"},
        {"LODGroupNineLODs",
         R"({"scene": {"path": "Assets/S.durez", "objects": [
             {"name": "G", "components": [{"class": "LODGroup", "fields": {"m_LODs": [
                 {"screenRelativeHeight": 0.9}, {"screenRelativeHeight": 0.8}, {"screenRelativeHeight": 0.7},
                 {"screenRelativeHeight": 0.6}, {"screenRelativeHeight": 0.5}, {"screenRelativeHeight": 0.4},
                 {"screenRelativeHeight": 0.3}, {"screenRelativeHeight": 0.2}, {"screenRelativeHeight": 0.1}]}}]}]}})",
         "scene.objects[0].components[0].fields.m_LODs: the field \"m_LODs\" of LODGroup takes an array "
         "of at most 8 LODs"},
        {"LODGroupFadeModeOutOfRange",
         R"({"scene": {"path": "Assets/S.durez", "objects": [
             {"name": "G", "components": [{"class": "LODGroup", "fields": {"m_FadeMode": 3}}]}]}})",
         "scene.objects[0].components[0].fields.m_FadeMode: the field \"m_FadeMode\" of LODGroup takes a "
         "number from 0 to 2"},
        {"CanvasCameraWithoutACamera",
         R"({"scene": {"path": "Assets/S.durez", "objects": [{"name": "A"},
             {"name": "C", "rect": {}, "components": [{"class": "Canvas", "fields": {"m_Camera": "A"}}]}]}})",
         "scene.objects[1].components[0].fields.m_Camera: \"A\" has no camera"},
        {"CanvasCameraNamesNothing",
         R"({"scene": {"path": "Assets/S.durez", "objects": [
             {"name": "C", "rect": {}, "components": [{"class": "Canvas", "fields": {"m_Camera": "B"}}]}]}})",
         "scene.objects[0].components[0].fields.m_Camera: \"B\" names no object of the component's own "
         "hierarchy"},
        {"CanvasPlaneDistanceNegative",
         R"({"scene": {"path": "Assets/S.durez", "objects": [
             {"name": "C", "rect": {}, "components": [{"class": "Canvas", "fields": {"m_PlaneDistance": -1}}]}]}})",
         "scene.objects[0].components[0].fields.m_PlaneDistance: the field \"m_PlaneDistance\" of Canvas "
         "takes a "
         "number from at least 0"},
        {"RenderSettingsSunWithoutALight",
         R"({"scene": {"path": "Assets/S.durez", "objects": [{"name": "A"}], "renderSettings": {"m_Sun": "A"}}})",
         "scene.renderSettings.m_Sun: \"A\" names no object of the scene with a light"},
        {"RenderSettingsSunNamesNothing",
         R"({"scene": {"path": "Assets/S.durez", "objects": [{"name": "A"}], "renderSettings": {"m_Sun": "B"}}})",
         "scene.renderSettings.m_Sun: \"B\" names no object of the scene with a light"},
        {"RenderSettingsSunEmpty",
         R"({"scene": {"path": "Assets/S.durez", "renderSettings": {"m_Sun": ""}}})",
         "scene.renderSettings.m_Sun: the field \"m_Sun\" of RenderSettings takes null or a non-empty object "
         "name"},
        {"RenderSettingsNotAnObject", R"({"scene": {"path": "Assets/S.durez", "renderSettings": [1]}})",
         "scene.renderSettings: "},
        {"LightmapsModeOutOfRange",
         R"({"scene": {"path": "Assets/S.durez", "lightmapSettings": {"lightmapsMode": 2}}})",
         "scene.lightmapSettings.lightmapsMode: must be 0 (Non-Directional) or 1 (Directional)"},
        {"LightmapsNotAnArray",
         R"({"scene": {"path": "Assets/S.durez", "lightmapSettings": {"lightmaps": 2}}})",
         "scene.lightmapSettings.lightmaps: "},
        {"LightmapWithAnUnknownKey",
         R"({"scene": {"path": "Assets/S.durez", "lightmapSettings": {"lightmaps": [{"colour": "t"}]}}})",
         "scene.lightmapSettings.lightmaps[0].colour: unknown key"},
        {"LightmapTextureNotListed",
         R"({"scene": {"path": "Assets/S.durez", "lightmapSettings": {"lightmaps": [{"lightmap": "t/x"}]}}})",
         "scene.lightmapSettings.lightmaps[0]: \"t/x\" names no texture of the description"},
        {"LightmapIndexOutOfRange",
         Scene(
             R"({"name": "A", "components": [{"class": "MeshRenderer", "fields": {"m_LightmapIndex": 65536}}]})"),
         "fields.m_LightmapIndex: the field \"m_LightmapIndex\" of MeshRenderer takes a number from 0 to "
         "65535"},
        {"AnimationClipPathNamesNoClip",
         R"({"scene": {"path": "Assets/S.durez", "objects": [{"name": "A", "components": [
             {"class": "Animation", "fields": {"m_Animations": ["clips/none"]}}]}]}})",
         ": \"clips/none\" names no animation clip of the description"},
        {"AnimationCullingTypeOutOfRange",
         Scene(R"({"name": "A", "components": [{"class": "Animation", "fields": {"m_CullingType": 2}}]})"),
         "fields.m_CullingType: the field \"m_CullingType\" of Animation takes a number from 0 to 1"},
        {"ComponentFieldOutOfRange",
         Scene(R"({"name": "A", "components": [{"class": "CanvasGroup", "fields": {"m_Alpha": 1.5}}]})"),
         "fields.m_Alpha: the field \"m_Alpha\" of CanvasGroup takes a number from 0 to 1"},
        {"ComponentIntegerGivenAFraction",
         Scene(R"({"name": "A", "components": [{"class": "AudioSource", "fields": {"Priority": 2.5}}]})"),
         "fields.Priority: the field \"Priority\" of AudioSource takes an integer, not a fraction"},
        {"ComponentReferenceNotNull",
         Scene(
             R"({"name": "A", "components": [{"class": "Camera", "fields": {"m_TargetTexture": {"asset": "x"}}}]})"),
         "fields.m_TargetTexture: the field \"m_TargetTexture\" of Camera takes only null"},
        {"AudioClipPathNamesNoClip",
         Scene(
             R"({"name": "A", "components": [{"class": "AudioSource", "fields": {"m_audioClip": "sounds/x"}}]})"),
         "fields.m_audioClip: \"sounds/x\" names no audio clip of the description"},
        {"AudioClipTakesAPath",
         Scene(
             R"({"name": "A", "components": [{"class": "AudioSource", "fields": {"m_audioClip": {"asset": "x"}}}]})"),
         "fields.m_audioClip: the field \"m_audioClip\" of AudioSource takes a listed object by path"},
        {"ComponentCurveKeysOutOfOrder",
         Scene(R"({"name": "A", "components": [{"class": "AudioSource", "fields":
                   {"spreadCustomCurve": {"keys": [[1, 0, 0, 0], [0, 1, 0, 0]]}}}]})"),
         "fields.spreadCustomCurve: the field \"spreadCustomCurve\" of AudioSource takes keys in rising "
         "time; "
         "key 1 is not after the one before"},
        {"ComponentDistancesOutOfOrder",
         Scene(R"({"name": "A", "components": [{"class": "AudioSource", "fields":
                   {"MinDistance": 10, "MaxDistance": 5}}]})"),
         "fields.MaxDistance: the field \"MaxDistance\" of AudioSource takes a number above MinDistance"},
        {"ComponentWithoutClass", Scene(R"({"name": "A", "components": [{"fields": {}}]})"),
         "scene.objects[0].components[0]: has no \"class\" (the component class)"},
        {"ComponentWithAnUnknownKey",
         Scene(R"({"name": "A", "components": [{"class": "CanvasGroup", "values": {}}]})"),
         "scene.objects[0].components[0]"},
        {"TypeTreesNotABoolean", R"({"typeTrees": "no", "scene": {"path": "Assets/S.durez"}})",
         "typeTrees: must be a boolean, not a string"},
        {"InfoNotAnObject", R"({"info": ["a"], "scene": {"path": "Assets/S.durez"}})",
         "info: must be an object of Info keys and texts, not an array"},
        {"InfoTextNotAString", R"({"info": {"CFBundleVersion": 3}, "scene": {"path": "Assets/S.durez"}})",
         "info.CFBundleVersion: must be a string, not a number"},
        {"InfoTextWithALineBreak",
         R"({"info": {"CFBundleVersion": "1\n2"}, "scene": {"path": "Assets/S.durez"}})",
         "info.CFBundleVersion: is not an Info text"},
        {"InfoKeyEmpty", R"({"info": {"": "x"}, "scene": {"path": "Assets/S.durez"}})",
         "info.: is not an Info key"},
        {"InfoKeyGivenTwice", R"({"info": {"a": "x", "a": "y"}, "scene": {"path": "Assets/S.durez"}})",
         "info.a: given twice"},
        {"DirectorBindingNotAPair",
         R"({"scene": {"path": "Assets/S.durez", "objects": [{"name": "A", "components": [
             {"class": "PlayableDirector", "fields": {"m_SceneBindings": [[{"object": "A"}]]}}]}]}})",
         "scene.objects[0].components[0].fields.m_SceneBindings: the field \"m_SceneBindings\" of "
         "PlayableDirector "
         "takes an array of [key, value] pairs"},
        {"DirectorBindingNamesNothing",
         R"({"scene": {"path": "Assets/S.durez", "objects": [{"name": "A", "components": [
             {"class": "PlayableDirector", "fields": {"m_SceneBindings": [[{"object": "A"}, {"object": "B"}]]}}]}]}})",
         "scene.objects[0].components[0].fields.m_SceneBindings: \"B\" names no object of the component's "
         "own "
         "hierarchy"},
        {"DirectorExposedReferenceNotAReference",
         R"({"scene": {"path": "Assets/S.durez", "objects": [{"name": "A", "components": [
             {"class": "PlayableDirector", "fields": {"m_ExposedReferences": {"x": "A"}}}]}]}})",
         "scene.objects[0].components[0].fields.m_ExposedReferences: the field \"m_ExposedReferences\" of "
         "PlayableDirector takes an object of names"},
        {"DirectorReferenceScriptNotOnTheObject",
         R"({"scene": {"path": "Assets/S.durez", "objects": [{"name": "A", "components": [
             {"class": "PlayableDirector",
              "fields": {"m_ExposedReferences": {"x": {"object": "A", "script": "Samples.Orbiter"}}}}]}]}})",
         "scene.objects[0].components[0].fields.m_ExposedReferences: \"A\" has no behaviour of the script "
         "class \"Samples.Orbiter\""},
        {"DirectorReferenceScriptOfAnAsset",
         R"({"scene": {"path": "Assets/S.durez", "objects": [{"name": "A", "components": [
             {"class": "PlayableDirector",
              "fields": {"m_SceneBindings": [[{"asset": "a", "script": "Samples.Orbiter"}, null]]}}]}]}})",
         "scene.objects[0].components[0].fields.m_SceneBindings: the field \"m_SceneBindings\" of "
         "PlayableDirector takes an array of [key, value] pairs"},
        {"DirectorWrapModeOutOfRange",
         R"({"scene": {"path": "Assets/S.durez", "objects": [{"name": "A", "components": [
             {"class": "PlayableDirector", "fields": {"m_WrapMode": 3}}]}]}})",
         "scene.objects[0].components[0].fields.m_WrapMode: the field \"m_WrapMode\" of PlayableDirector "
         "takes "
         "a number from 0 to 2"},
        {"InfoWithTheOutputAsDataFolder",
         R"({"dataFolder": ".", "info": {"a": "x"}, "scene": {"path": "Assets/S.durez"}})",
         "info: needs a data folder below the output folder"},
    };
}
} // namespace

// Has no members of its own. GoogleTest needs a class with this base to give the rows of the table
// to the test below, and the base makes GetParam available.
class BadDescriptionTest : public ::testing::TestWithParam<BadCase>
{
};

// Runs the tool on one row and checks the whole of its behaviour: the exit code, the form of the
// message, the silence on standard output and that no output folder was made.
TEST_P(BadDescriptionTest, FailsWithItsTextAndWritesNothing)
{
    const BadCase& bad = GetParam();
    TemporaryDirectory root{"player-data"};
    const std::string description = root.Write("description.json", bad.json);
    // The output folder does not exist yet, so its absence afterwards shows that the refusal came
    // before the first write.
    const std::string out = root.Path() + "/out";
    const ChildProcessResult run = RunBuilder({description, out});
    EXPECT_EQ(run.exitCode, 1);
    // The message starts with the program's name and the path of the description. What the row
    // expects stands somewhere behind that.
    const std::string line = "player-data-builder: " + description + ": ";
    // Compared at the position 0, so nothing may be printed ahead of it.
    EXPECT_EQ(run.err.compare(0, line.size(), line), 0) << run.err;
    EXPECT_NE(run.err.find(bad.error), std::string::npos) << run.err;
    // Counts the line breaks. A single one means one line that is properly ended, even for rows
    // whose description holds line breaks or control characters.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(std::filesystem::exists(out));
}

// Makes one test for each row of the table. The last argument takes the row's name for the test,
// so a single row can be picked with a filter and a failure names it.
INSTANTIATE_TEST_SUITE_P(Cases, BadDescriptionTest, ::testing::ValuesIn(BadCases()),
                         [](const ::testing::TestParamInfo<BadCase>& info)
                         { return std::string(info.param.name); });

// The first build gives a valid data folder. A second run with a bad description into the same
// output must not touch it.
TEST(PlayerDataBuilderTest, AnExistingDataFolderIsLeftAsItWasByABadDescription)
{
    BuiltFolder built;
    ASSERT_FALSE(HasFailure());
    // The bytes of the level are kept ahead of the second run to be compared with those behind it.
    const std::string before = ReadBytes(built.data + "/level0");
    // The description names a parent that is not in its list, so it is refused while it is being
    // read.
    const std::string description = built.root.Write("bad.json", Scene(R"({"name": "A", "parent": "B"})"));
    const ChildProcessResult run = RunBuilder({description, built.root.Path() + "/out"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(ReadBytes(built.data + "/level0"), before);
    // Seven is the number of files a plain build writes. A removed or an additional file would
    // change it, even though the level itself is the same.
    EXPECT_EQ(FolderEntries(built.data).size(), 7u);
}

// The output folder is real, but its "Data" is a link to a folder somewhere else. The builder has
// to look at where a path really leads, since its name alone lies below the output.
TEST(PlayerDataBuilderTest, ALinkLeadingOutOfTheOutputFolderIsRefused)
{
    TemporaryDirectory root{"player-data"};
    TemporaryDirectory elsewhere{"player-data-elsewhere"};
    const std::string out = root.Path() + "/out";
    // Made by the test itself, since the link has to be in place before the builder runs for the
    // first time.
    std::filesystem::create_directory(out);
    std::filesystem::create_directory_symlink(elsewhere.Path(), out + "/Data");
    // Nothing is made through the link either, with the data folder deeper than it.
    const std::string deeper =
        root.Write("deeper.json", R"({"dataFolder": "Data/Sub", "scene": {"path": "Assets/S.durez"}})");
    // The sample puts its data straight into the linked folder and the other description one level
    // below it. In the second case the folder would have to be created first, and that must not
    // happen through the link.
    for (const std::string& description : {kSample, deeper})
    {
        SCOPED_TRACE(description);
        const ChildProcessResult run = RunBuilder({description, out});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find("resolves outside the output folder"), std::string::npos) << run.err;
        // Checked on the target's side: nothing was written through the link and no folder was
        // made there.
        EXPECT_TRUE(FolderEntries(elsewhere.Path()).empty());
    }
}

// Separates the two exit codes again: 64 when the arguments cannot be understood, 1 when they can
// but the description cannot be read. Last comes the help, which is not an error.
TEST(PlayerDataBuilderTest, UsageErrorsAndUnreadableDescriptions)
{
    TemporaryDirectory root{"player-data"};
    // The rows for an archive mode and an option that do not exist have the rest of the command
    // line in order, so the message is about that argument alone. The last row gives a folder
    // where the description should be.
    const struct
    {
        std::vector<std::string> arguments;
        int exitCode;
        const char* error;
    } kCases[] = {
        {{}, 64, "give a DESCRIPTION and an OUTPUT folder"},
        {{kSample}, 64, "give a DESCRIPTION and an OUTPUT folder"},
        {{"--archive", "zip", kSample, root.Path()}, 64, "unknown archive mode 'zip'"},
        {{"--archive"}, 64, "\"--archive\" needs a mode"},
        {{"--frobnicate", kSample, root.Path()}, 64, "unknown option '--frobnicate'"},
        {{root.Path() + "/absent.json", root.Path() + "/out"}, 1, "cannot read '"},
        {{root.Path(), root.Path() + "/out"}, 1, "not a regular file"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.error);
        const ChildProcessResult run = RunBuilder(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        // The rows that use another output name, or none, are covered by this too, as no run may
        // make this folder.
        EXPECT_FALSE(std::filesystem::exists(root.Path() + "/out"));
    }
    // Asking for help ends with 0 and prints the usage to standard output, where it can be piped
    // on. The usage errors above go to standard error.
    const ChildProcessResult help = RunBuilder({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("usage: player-data-builder"), std::string::npos);
}

// ---- Shaders -------------------------------------------------------------------------------------

// Every data folder carries the error and clear shaders and the splash screen's logo (texture and
// sprite) at the built-in resource table's identifiers and the GUI-texture shader; described shaders
// go into resources.assets, listed under their paths, with their parsed forms and
// the compiled programs of their platforms.
TEST(PlayerDataBuilderTest, ShadersAndTheDefaultResourcesReadBack)
{
    // The broken shader is stored unchecked: its programs fail on the device, not here.
    BuiltFolder built({"--no-glsl-check"}, std::string(SHADER_TEST_DATA) + "/shader-scene.json");
    // The description has a shader whose programs would not compile. The build passes just because
    // the check of the GLSL programs was switched off for it.
    ASSERT_FALSE(HasFailure());
    ReadBackEngine engine;
    ASSERT_TRUE(engine.IsReady());
    // The default resources lie in the data folder under a name of their own. They are opened here
    // directly by their path.
    const std::string defaults = built.data + "/" + kPlayerDataDefaultResourcesName;
    // The whole table of the default resources in its stored order. A new built-in object has to
    // be added here in its place, and the names of the identifiers are the ones that the builder
    // itself uses.
    EXPECT_EQ(StoredObjects(defaults), (std::vector<std::pair<int64_t, std::string>>{
                                           {kPlayerDataErrorShaderPathID, "Shader"},
                                           {kPlayerDataClearShaderPathID, "Shader"},
                                           {kPlayerDataGUITextureShaderPathID, "Shader"},
                                           {kPlayerDataBlitCopyShaderPathID, "Shader"},
                                           {kPlayerDataBlitTexArraySliceShaderPathID, "Shader"},
                                           {kPlayerDataDepthNormalsShaderPathID, "Shader"},
                                           {kPlayerDataSkyboxProceduralShaderPathID, "Shader"},
                                           {kPlayerDataSkybox6SidedShaderPathID, "Shader"},
                                           {kPlayerDataScreenSpaceShadowsShaderPathID, "Shader"},
                                           {kPlayerDataUIDefaultShaderPathID, "Shader"},
                                           {kPlayerDataUIDefaultETC1ShaderPathID, "Shader"},
                                           {kPlayerDataGUITextureClipShaderPathID, "Shader"},
                                           {kPlayerDataDeferredShadingShaderPathID, "Shader"},
                                           {kPlayerDataDeferredReflectionsShaderPathID, "Shader"},
                                           {kPlayerDataStencilWriteShaderPathID, "Shader"},
                                           {kPlayerDataCombineDepthNormalsShaderPathID, "Shader"},
                                           {kPlayerDataVRDistortionShaderPathID, "Shader"},
                                           {kPlayerDataMotionVectorsShaderPathID, "Shader"},
                                           {kPlayerDataGUIRoundedRectShaderPathID, "Shader"},
                                           {kPlayerDataGUITextureBlitShaderPathID, "Shader"},
                                           {kPlayerDataGUITextureClipTextShaderPathID, "Shader"},
                                           {kPlayerDataPrePassLightingShaderPathID, "Shader"},
                                           {kPlayerDataSpotCookiePathID, "Texture2D"},
                                           {kPlayerDataFontMaterialPathID, "Material"},
                                           {kPlayerDataTextShaderPathID, "Shader"},
                                           {kPlayerDataBuiltinFontPathID, "Font"},
                                           {kPlayerDataBuiltinFontTexturePathID, "Texture2D"},
                                           {10202, "Mesh"},
                                           {10210, "Mesh"},
                                           {10211, "Mesh"},
                                           {10212, "Mesh"},
                                           {10213, "Mesh"},
                                           {kPlayerDataSplashTexturePathID, "Texture2D"},
                                           {kPlayerDataSplashSpritePathID, "Sprite"}}));
    // Loaded shaders are awoken: the runtime form is built. Read without a graphics device, a shader
    // of several platforms keeps its parsed form to build the device's programs once graphics starts.
    Shader* error = ReadBackEngine::Loaded<Shader>(defaults, kPlayerDataErrorShaderPathID);
    // The error shader is the first to be looked at in detail: its parsed form, the form compiled
    // from that, and whether it counts as supported.
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error->GetName(), "Hidden/InternalErrorShader");
    EXPECT_NE(error->GetParsedForm(), nullptr);
    ASSERT_NE(error->GetCompiledForm(), nullptr);
    EXPECT_TRUE(error->IsSupported());
    // Asserted as a count of one, so the shader has a single sub-shader to fall back on.
    ASSERT_EQ(error->GetCompiledForm()->subShaders.size(), 1u);
    // The camera's depth-normals replacement: one sub-shader for "RenderType" "Opaque".
    Shader* normals = ReadBackEngine::Loaded<Shader>(defaults, kPlayerDataDepthNormalsShaderPathID);
    ASSERT_NE(normals, nullptr);
    // The name is what the engine looks the shader up by, so it is checked next to the identifier.
    EXPECT_STREQ(normals->GetName(), "Hidden/Internal-DepthNormalsTexture");
    ASSERT_NE(normals->GetCompiledForm(), nullptr);
    // The search answers with the index of the sub-shader that has this tag and value. The shader
    // has just one, so the answer is 0.
    EXPECT_EQ(
        ShaderFindSubShaderWithTag(normals, ShaderTagFromString("RenderType"), ShaderTagFromString("Opaque")),
        0);

    const std::string resourcesPath = built.data + "/" + kPlayerDataResourcesName;
    // The path IDs are taken from the file's table and not written down, since they depend on the
    // order of the described resources.
    const auto stored = StoredObjects(resourcesPath);
    // Two described shaders and nothing else: the materials and fonts that a data folder comes
    // with are in the default resources.
    ASSERT_EQ(stored.size(), 2u);
    Shader* sample = ReadBackEngine::Loaded<Shader>(resourcesPath, stored[0].first);
    ASSERT_NE(sample, nullptr);
    EXPECT_STREQ(sample->GetName(), "Tests/Sample");
    const IntShader* compiled = sample->GetCompiledForm();
    ASSERT_NE(compiled, nullptr);
    ASSERT_EQ(compiled->subShaders.size(), 1u);
    // The level of detail, the number of passes and the name of the pass come from the shader's
    // description. They show that the stored shader is the one that was described.
    EXPECT_EQ(compiled->subShaders[0]->lod, 100);
    ASSERT_EQ(compiled->subShaders[0]->passes.size(), 1u);
    const ShaderScript::Pass& pass = *compiled->subShaders[0]->passes[0];
    EXPECT_STREQ(pass.name.c_str(), "FORWARD");
    // Without a device no program type is left out: every platform's variants are there.
    ASSERT_NE(pass.programs.programs[kShaderStageVertex], nullptr);
    EXPECT_EQ(pass.programs.programs[kShaderStageVertex]->GetSubProgramCount(), 6u);
    Shader* broken = ReadBackEngine::Loaded<Shader>(resourcesPath, stored[1].first);
    // The broken shader loads like any other and keeps its name. Its programs are not looked at
    // here.
    ASSERT_NE(broken, nullptr);
    EXPECT_STREQ(broken->GetName(), "Tests/Broken");

    // From here the shaders are reached through the resource table, whose references name
    // resources.assets relative to the data folder.
    ASSERT_TRUE(GetFileSystem().SetCurrentDirectory(built.data.c_str()));
    ResourceManager* resources =
        ReadBackEngine::Loaded<ResourceManager>(built.data + "/globalgamemanagers", kManagerResourceManager + 1);
    ASSERT_NE(resources, nullptr);
    for (const auto& [path, name] : {std::make_pair("shaders/sample", "Tests/Sample"),
                                     std::make_pair("shaders/broken", "Tests/Broken")})
    {
        // Each described shader has to be listed once under its own path, and the loaded object
        // has to be the shader with the expected name.
        const ResourceManager::Range range = resources->GetPathRange(core::string(path));
        ASSERT_EQ(std::distance(range.first, range.second), 1) << path;
        Object* listed = range.first->second.Get();
        ASSERT_NE(listed, nullptr) << path;
        EXPECT_TRUE(listed->Is<Shader>()) << path;
        EXPECT_STREQ(listed->GetName(), name) << path;
    }
    // Graphics.Blit's shaders and the screen-space shadow shader in the default resources.
    for (const auto& [pathID, name] :
         {std::make_pair(kPlayerDataBlitCopyShaderPathID, "Hidden/BlitCopy"),
          std::make_pair(kPlayerDataBlitTexArraySliceShaderPathID, "Hidden/VR/BlitTexArraySlice"),
          std::make_pair(kPlayerDataVRDistortionShaderPathID, "Hidden/VR/Internal-VRDistortion"),
          std::make_pair(kPlayerDataScreenSpaceShadowsShaderPathID, "Hidden/Internal-ScreenSpaceShadows"),
          std::make_pair(kPlayerDataUIDefaultShaderPathID, "UI/Default"),
          std::make_pair(kPlayerDataUIDefaultETC1ShaderPathID, "UI/DefaultETC1"),
          std::make_pair(kPlayerDataGUITextureClipShaderPathID, "Hidden/Internal-GUITextureClip"),
          std::make_pair(kPlayerDataMotionVectorsShaderPathID, "Hidden/Internal-MotionVectors"),
          std::make_pair(kPlayerDataDeferredShadingShaderPathID, "Hidden/Internal-DeferredShading"),
          std::make_pair(kPlayerDataDeferredReflectionsShaderPathID, "Hidden/Internal-DeferredReflections"),
          std::make_pair(kPlayerDataStencilWriteShaderPathID, "Hidden/Internal-StencilWrite"),
          std::make_pair(kPlayerDataCombineDepthNormalsShaderPathID, "Hidden/Internal-CombineDepthNormals"),
          std::make_pair(kPlayerDataPrePassLightingShaderPathID, "Hidden/Internal-PrePassLighting"),
          std::make_pair(kPlayerDataTextShaderPathID, "Vantorel/Text"),
          std::make_pair(kPlayerDataGUIRoundedRectShaderPathID, "Hidden/Internal-GUIRoundedRect"),
          std::make_pair(kPlayerDataGUITextureBlitShaderPathID, "Hidden/Internal-GUITextureBlit"),
          std::make_pair(kPlayerDataGUITextureClipTextShaderPathID, "Hidden/Internal-GUITextureClipText")})
    {
        // The same four checks for each of the built-in shaders. The name is attached to each of
        // them, so a failure in the loop can be placed.
        Shader* blit = ReadBackEngine::Loaded<Shader>(defaults, pathID);
        ASSERT_NE(blit, nullptr) << name;
        EXPECT_STREQ(blit->GetName(), name);
        EXPECT_TRUE(blit->IsSupported()) << name;
    }
    // The built-in meshes at the built-in resource table's identifiers.
    for (const PlayerDataBuiltinMesh& builtin : kPlayerDataBuiltinMeshes)
    {
        DescribedMesh described;
        // The expected mesh is made by the builder's own function in this process. The stored one
        // is compared with it by the number of its vertices.
        ASSERT_TRUE(BuildBuiltinMesh(builtin.resourceName, described));
        Mesh* mesh = ReadBackEngine::Loaded<Mesh>(defaults, builtin.pathID);
        ASSERT_NE(mesh, nullptr) << builtin.resourceName;
        EXPECT_EQ(mesh->GetVertexCount(), described.vertices.size()) << builtin.resourceName;
    }
    // The built-in font: dynamic over its own face, its material over the text shader with the font's
    // glyph texture.
    Font* font = ReadBackEngine::Loaded<Font>(defaults, kPlayerDataBuiltinFontPathID);
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font->GetName(), kPlayerDataBuiltinFontName);
    EXPECT_TRUE(font->IsDynamic());
    // Font size and name come from the builder's constants, so the test follows a change of the
    // built-in font.
    EXPECT_EQ(font->GetFontSize(), kPlayerDataBuiltinFontSize);
    // The font carries the bytes of its face in itself. It is dynamic and draws its glyphs from
    // them when they are needed, so an empty block would leave it without any.
    EXPECT_GT(font->GetImpl().m_FontData.size(), 0u);
    Material* fontMaterial = font->GetMaterial();
    ASSERT_NE(fontMaterial, nullptr);
    EXPECT_STREQ(fontMaterial->GetName(), "Default Font Material");
    ASSERT_NE(font->GetTexture(), nullptr);
    // The material stores its textures under their property names. The lookup gives null if there
    // is no such property.
    const DurezTexEnv* mainTex =
        fontMaterial->m_SavedProperties.FindTexEnv(FastPropertyNameFromString("_MainTex"));
    ASSERT_NE(mainTex, nullptr);
    // Compares the instance IDs, so the material has to refer to the font's own glyph texture and
    // not to another one with the same contents.
    EXPECT_EQ(mainTex->m_Texture.GetInstanceID(), font->GetTexture()->GetInstanceID());
    // The built-in skies: one pass, and one a cube face.
    for (const auto& [pathID, name, passes] :
         {std::make_tuple(kPlayerDataSkyboxProceduralShaderPathID, "Skybox/Procedural", size_t(1)),
          std::make_tuple(kPlayerDataSkybox6SidedShaderPathID, "Skybox/6 Sided", size_t(6))})
    {
        // The loop gives both skies with their number of passes: one for the sky that is computed
        // and six for the one with a picture on each side of the cube.
        Shader* sky = ReadBackEngine::Loaded<Shader>(defaults, pathID);
        ASSERT_NE(sky, nullptr) << name;
        EXPECT_STREQ(sky->GetName(), name);
        ASSERT_TRUE(sky->IsSupported()) << name;
        ASSERT_NE(sky->GetCompiledForm(), nullptr) << name;
        // Looks at the first sub-shader alone. That there is a compiled form has been asserted
        // just before.
        EXPECT_EQ(sky->GetCompiledForm()->subShaders[0]->passes.size(), passes) << name;
    }
}

// The always-included shaders (the reflection probes' cube shaders of Tools/Shaders): the graphics
// settings list them and the script mapper names them, so the player finds them by name.
TEST(PlayerDataBuilderTest, AlwaysIncludedShadersAreListedAndNamed)
{
    TemporaryDirectory root{"player-data"};
    // The description names its shaders below "Shaders/", and the link makes the sample shaders
    // available there.
    std::filesystem::create_directory_symlink(SAMPLE_SHADERS, root.Path() + "/Shaders");
    const std::string description =
        root.Write("d.json", R"({"scene": {"path": "Assets/S.durez", "objects": [{"name": "A"}]},
                     "shaders": [{"path": "shaders/cube-blend", "file": "Shaders/cube-blend.json"},
                                 {"path": "shaders/cube-copy", "file": "Shaders/cube-copy.json"},
                                 {"path": "shaders/cube-blur", "file": "Shaders/cube-blur.json"}],
                     "graphicsSettings": {"alwaysIncludedShaders":
                         ["shaders/cube-blend", "shaders/cube-copy", "shaders/cube-blur"]}})");
    const ChildProcessResult run = RunBuilder({description, root.Path() + "/out"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ReadBackEngine engine;
    ASSERT_TRUE(engine.IsReady());
    const std::string data = root.Path() + "/out/Data";
    // References into resources.assets resolve by the file's name in the data folder, and the
    // engine's path of the default resources names the folder's copy, as the player maps them.
    ASSERT_TRUE(GetFileSystem().SetCurrentDirectory(data.c_str()));
    const std::string defaults = data + "/" + kPlayerDataDefaultResourcesName;
    // The engine has a fixed path for the default resources, and the managers refer to them by it.
    // The remap leads that path to the copy in this data folder, without which the references to
    // built-in shaders would not load.
    GetPersistentManager().SetPathRemap(kDefaultResourcesPath, defaults.c_str());
    const std::string managers = data + "/globalgamemanagers";
    // Fetched by its place in the managers' file. The start-up load step is not needed for looking
    // at a single manager.
    auto* graphics = ReadBackEngine::Loaded<GraphicsSettings>(managers, kManagerGraphicsSettings + 1);
    ASSERT_NE(graphics, nullptr);
    std::vector<std::string> listed;
    for (const PPtr<ShaderClassKey>& shader : graphics->m_AlwaysIncludedShaders)
    {
        // Following each reference loads the shader. One that cannot be loaded is noted as
        // "(missing)", so it appears in the comparison at its position and the loop goes on.
        Object* object = ObjectFromInstanceID(shader.GetInstanceID());
        listed.push_back(object != nullptr ? object->GetName() : "(missing)");
    }
    // The order is the one in which the description lists them.
    EXPECT_EQ(listed, (std::vector<std::string>{"Hidden/CubeBlend", "Hidden/CubeCopy", "Hidden/CubeBlur"}));
    auto* mapper = ReadBackEngine::Loaded<ScriptMapper>(managers, kManagerScriptMapper + 1);
    ASSERT_NE(mapper, nullptr);
    // The built-in skies, Graphics.Blit's shaders and the VR mirror's distortion shader of the default
    // resources are named too.
    for (const char* name : {"Hidden/CubeBlend", "Hidden/CubeCopy", "Hidden/CubeBlur", "Skybox/Procedural",
                             "Skybox/6 Sided", "Hidden/BlitCopy", "Hidden/VR/Internal-VRDistortion"})
    {
        // The mapper finds a shader by its name, as a script would. Seven names are tried, the
        // three described shaders and four of the built-in ones.
        Shader* shader = ScriptMapperFindShader(mapper, core::string(name));
        ASSERT_NE(shader, nullptr) << name;
        EXPECT_STREQ(shader->GetName(), name);
    }
}

// "quality" names the level the quality settings start at; without it they keep their default.
TEST(PlayerDataBuilderTest, TheQualityLevelIsStoredByItsIndex)
{
    // Each row has a piece of text that is added to the description and the index that should be
    // stored. The last row adds nothing and expects the engine's own default.
    const struct
    {
        const char* quality;
        int32_t index;
    } cases[] = {{R"(, "quality": "Low")", 1}, {R"(, "quality": "Ultra")", 5}, {"", kDefaultCurrentQuality}};
    for (const auto& c : cases)
    {
        TemporaryDirectory root{"player-data"};
        const std::string description = root.Write(
            "d.json", std::string(R"({"scene": {"path": "Assets/S.durez", "objects": [{"name": "A"}]})") +
                          c.quality + "}");
        const ChildProcessResult run = RunBuilder({description, root.Path() + "/out"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // Made anew in each round, since each round has a data folder of its own and the engine
        // keeps what it has loaded until it is taken down.
        ReadBackEngine engine;
        ASSERT_TRUE(engine.IsReady());
        auto* quality = ReadBackEngine::Loaded<QualitySettings>(root.Path() + "/out/Data/globalgamemanagers",
                                                                kManagerQualitySettings + 1);
        ASSERT_NE(quality, nullptr) << c.quality;
        // The description has the name of the level and the file its index: "Low" is 1 and "Ultra"
        // is 5.
        EXPECT_EQ(quality->m_CurrentQuality, c.index) << c.quality;
        // Choosing a level does not change the list. All the default levels are stored in each
        // case.
        ASSERT_EQ(quality->GetLevelCount(), size_t(kDefaultQualityLevelCount));
    }
}

// The graphics settings' built-in screen-space shadow setting names the mask shader of the data
// folder's default resources, which loads from there.
TEST(PlayerDataBuilderTest, TheScreenSpaceShadowSettingNamesTheBuiltinMaskShader)
{
    TemporaryDirectory root{"player-data"};
    const std::string description =
        root.Write("d.json", R"({"scene": {"path": "Assets/S.durez", "objects": [{"name": "A"}]}})");
    const ChildProcessResult run = RunBuilder({description, root.Path() + "/out"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ReadBackEngine engine;
    ASSERT_TRUE(engine.IsReady());
    const std::string data = root.Path() + "/out/Data";
    ASSERT_TRUE(GetFileSystem().SetCurrentDirectory(data.c_str()));
    const std::string defaults = data + "/" + kPlayerDataDefaultResourcesName;
    // The shadow setting refers to the default resources by the engine's path, which is led to
    // this folder's copy before the shader is loaded.
    GetPersistentManager().SetPathRemap(kDefaultResourcesPath, defaults.c_str());
    auto* graphics =
        ReadBackEngine::Loaded<GraphicsSettings>(data + "/globalgamemanagers", kManagerGraphicsSettings + 1);
    ASSERT_NE(graphics, nullptr);
    const BuiltinShaderSettings& setting =
        graphics->GetBuiltinShaderSetting(BuiltinShaderType::kScreenSpaceShadows);
    EXPECT_EQ(setting.m_Mode, kBuiltinShaderModeBuiltin);
    // The expected ID is made from the engine's path and not from the file's path in the data
    // folder. This is the path that the managers' file has stored.
    EXPECT_EQ(setting.m_Shader.GetInstanceID(),
              GetPersistentManager().GetInstanceIDFromPathAndPathID(
                  kDefaultResourcesPath, kPlayerDataScreenSpaceShadowsShaderPathID));
    // Comparing IDs does not show that there is anything behind them. Loading the object and
    // checking its name does.
    Object* shader = ObjectFromInstanceID(setting.m_Shader.GetInstanceID());
    ASSERT_NE(shader, nullptr);
    EXPECT_STREQ(shader->GetName(), kPlayerDataScreenSpaceShadowsShaderName);
    // The motion-vector setting names the built-in motion-vector shader.
    const BuiltinShaderSettings& motion =
        graphics->GetBuiltinShaderSetting(BuiltinShaderType::kMotionVectors);
    EXPECT_EQ(motion.m_Mode, kBuiltinShaderModeBuiltin);
    // Resolved through its instance ID like the shader before it. The mode and the ID are checked
    // in the same way for both settings.
    Object* motionShader = ObjectFromInstanceID(motion.m_Shader.GetInstanceID());
    ASSERT_NE(motionShader, nullptr);
    EXPECT_STREQ(motionShader->GetName(), kPlayerDataMotionVectorsShaderName);
    EXPECT_EQ(motion.m_Shader.GetInstanceID(),
              GetPersistentManager().GetInstanceIDFromPathAndPathID(kDefaultResourcesPath,
                                                                    kPlayerDataMotionVectorsShaderPathID));
    // The deferred shading, deferred reflection and legacy deferred settings name the deferred loops'
    // shaders.
    for (const auto& [kind, pathID, name] :
         {std::make_tuple(BuiltinShaderType::kDeferred, kPlayerDataDeferredShadingShaderPathID,
                          "Hidden/Internal-DeferredShading"),
          std::make_tuple(BuiltinShaderType::kDeferredReflections, kPlayerDataDeferredReflectionsShaderPathID,
                          "Hidden/Internal-DeferredReflections"),
          std::make_tuple(BuiltinShaderType::kLegacyDeferred, kPlayerDataPrePassLightingShaderPathID,
                          "Hidden/Internal-PrePassLighting")})
    {
        // The three deferred settings go through the same checks: the built-in mode, the reference
        // to the default resources, and the name of the shader it leads to.
        const BuiltinShaderSettings& deferred = graphics->GetBuiltinShaderSetting(kind);
        EXPECT_EQ(deferred.m_Mode, kBuiltinShaderModeBuiltin) << name;
        EXPECT_EQ(deferred.m_Shader.GetInstanceID(),
                  GetPersistentManager().GetInstanceIDFromPathAndPathID(kDefaultResourcesPath, pathID))
            << name;
        Object* loaded = ObjectFromInstanceID(deferred.m_Shader.GetInstanceID());
        ASSERT_NE(loaded, nullptr) << name;
        EXPECT_STREQ(loaded->GetName(), name);
    }
    // The other built-in settings keep no shader.
    EXPECT_EQ(graphics->GetBuiltinShaderSetting(BuiltinShaderType::kDepthNormals).m_Shader.GetInstanceID(),
              0);
}

// "qualityShadows" lands in the level the settings start at and nowhere else; the tier flags and the
// tier rendering path in all three tiers.
TEST(PlayerDataBuilderTest, TheQualityShadowsAndTierCascadesAreStored)
{
    // The description sets the level "High" and gives values for its shadows, so there is one
    // level that has changed and several that must not have.
    TemporaryDirectory root{"player-data"};
    const std::string description = root.Write(
        "d.json", R"({"scene": {"path": "Assets/S.durez", "objects": [{"name": "A"}]}, "quality": "High",
                     "qualityShadows": {"shadows": 1, "shadowDistance": 33.5, "shadowCascades": 4,
                                        "shadowProjection": 0, "shadowResolution": 3},
                     "graphicsSettings": {"useCascadedShadowMaps": true, "useHDR": true, "renderingPath": 1}})");
    const ChildProcessResult run = RunBuilder({description, root.Path() + "/out"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ReadBackEngine engine;
    ASSERT_TRUE(engine.IsReady());
    const std::string managers = root.Path() + "/out/Data/globalgamemanagers";
    auto* quality = ReadBackEngine::Loaded<QualitySettings>(managers, kManagerQualitySettings + 1);
    ASSERT_NE(quality, nullptr);
    ASSERT_EQ(quality->GetLevelCount(), size_t(kDefaultQualityLevelCount));
    // The values land in the level the settings start at. This assertion makes sure that it is the
    // one that is looked at below.
    ASSERT_EQ(quality->m_CurrentQuality, kQualityLevelHigh);
    const QualitySetting& level = quality->m_QualitySettings[size_t(kQualityLevelHigh)];
    EXPECT_EQ(level.shadows, 1);
    // 33.5 can be held exactly in a float, so a comparison without tolerance is right here.
    EXPECT_EQ(level.shadowDistance, 33.5f);
    EXPECT_EQ(level.shadowCascades, 4);
    EXPECT_EQ(level.shadowProjection, 0);
    EXPECT_EQ(level.shadowResolution, 3);
    // The other levels keep their defaults.
    for (int32_t i = 0; i < kDefaultQualityLevelCount; ++i)
    {
        if (i == kQualityLevelHigh)
            continue;
        // Makes the engine's default for the same level, and the stored one is compared with it.
        // Distance and cascades are taken as a sample of the fields that "qualityShadows" could
        // have changed.
        const QualitySetting expected = MakeDefaultQualityLevel(i);
        EXPECT_EQ(quality->m_QualitySettings[size_t(i)].shadowDistance, expected.shadowDistance) << i;
        EXPECT_EQ(quality->m_QualitySettings[size_t(i)].shadowCascades, expected.shadowCascades) << i;
    }
    auto* graphics = ReadBackEngine::Loaded<GraphicsSettings>(managers, kManagerGraphicsSettings + 1);
    ASSERT_NE(graphics, nullptr);
    // The description gives each of these once. The builder writes it into all three tiers, so the
    // same result is expected whichever tier a device is put into.
    EXPECT_TRUE(graphics->m_TierSettings_Tier1.useCascadedShadowMaps);
    EXPECT_TRUE(graphics->m_TierSettings_Tier2.useCascadedShadowMaps);
    EXPECT_TRUE(graphics->m_TierSettings_Tier3.useCascadedShadowMaps);
    EXPECT_TRUE(graphics->m_TierSettings_Tier1.useHDR);
    EXPECT_TRUE(graphics->m_TierSettings_Tier2.useHDR);
    EXPECT_TRUE(graphics->m_TierSettings_Tier3.useHDR);
    // The rendering path of every camera left at its default: forward on each tier, where the
    // settings' own default (0, vertex lit) finds no pass in a forward-lit shader.
    EXPECT_EQ(graphics->m_TierSettings_Tier1.renderingPath, 1);
    EXPECT_EQ(graphics->m_TierSettings_Tier2.renderingPath, 1);
    EXPECT_EQ(graphics->m_TierSettings_Tier3.renderingPath, 1);
}

// ---- Included descriptions ------------------------------------------------------------------------

// An included description in a folder of its own ("pack/"), whose files lie beside it: a white
// texture, a sprite of it, the sample sprite shader (through a link to Tools/Shaders), a material on
// it, and a prefab whose sprite renderer names the sprite and the material. The including
// description ("game/") has none of those files.
class IncludedDescriptionTest : public ::testing::Test
{
protected:
    // Prepares the included description and its files for each test. GoogleTest makes a new
    // fixture object for every test, so each one starts with its own folder and may change or
    // remove the files in it.
    void SetUp() override
    {
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        std::filesystem::create_directories(root.Path() + "/pack");
        // The folder of the including description stays without any texture or shader. A path that
        // was resolved there by mistake would therefore not be found.
        std::filesystem::create_directories(root.Path() + "/game");
        std::filesystem::create_directory_symlink(SAMPLE_SHADERS, root.Path() + "/pack/Shaders");
        texturetool::RGBAImage image;
        image.width = image.height = 64;
        // Four bytes for each of the 64 by 64 pixels, which makes 16384 bytes with the value 255:
        // an opaque white picture.
        image.pixels.assign(64 * 64 * 4, 255);
        std::string error;
        // A fatal failure in SetUp keeps the test itself from running, so a picture that could not
        // be written is reported here and not as a failed build.
        ASSERT_TRUE(texturetool::WritePng(root.Path() + "/pack/tile.png", image, error)) << error;
        // Everything is named by paths: the prefab names the sprite and the material, the sprite
        // its texture and the material its shader. The files, on the other hand, are relative to
        // the folder of this description.
        root.Write("pack/pack.json", R"({"scene": {"path": "Assets/P.durez", "objects": [{"name": "P"}]},
            "resources": [{"path": "prefabs/tile", "objects": [{"name": "Tile", "components": [
                {"class": "SpriteRenderer", "fields": {"m_Sprite": "sprites/tile",
                                                       "m_Materials": ["materials/sprite"]}}]}]}],
            "textures": [{"path": "textures/tile", "file": "tile.png"}],
            "sprites": [{"path": "sprites/tile", "texture": "textures/tile", "rect": [0, 0, 64, 64],
                         "pixelsPerUnit": 64}],
            "shaders": [{"path": "shaders/sprite", "file": "Shaders/sample-sprite.json"}],
            "materials": [{"path": "materials/sprite", "shader": "shaders/sprite"}]})");
    }
    // Builds game/game.json with `more` added to its top level (after its scene and include).
    ChildProcessResult BuildGame(const std::string& more)
    {
        // The added text is placed behind the scene, inside the outer braces, so it has to begin
        // with a comma, or be empty. The included description is named relative to the including
        // one.
        const std::string description = root.Write(
            "game/game.json", R"({"include": ["../pack/pack.json"],
                                  "scene": {"path": "Assets/G.durez", "objects": [{"name": "G"}]})" +
                                  more + "}");
        return RunBuilder({description, root.Path() + "/out"});
    }
    // The folder that holds both descriptions and the output. It is a member, so it is made ahead
    // of SetUp and lasts until the test is over.
    TemporaryDirectory root{"player-data-include"};
};

// The including description has a scene and nothing else, so whatever the resource table lists
// here has come from the included one.
TEST_F(IncludedDescriptionTest, ItsTexturesSpritesShadersAndMaterialsComeWithItsResources)
{
    const ChildProcessResult run = BuildGame("");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ReadBackEngine engine;
    ASSERT_TRUE(engine.IsReady());
    const std::string data = root.Path() + "/out/Data";
    // The references in the table and those between the objects are followed below, and they name
    // their files relative to the data folder.
    ASSERT_TRUE(GetFileSystem().SetCurrentDirectory(data.c_str()));
    const std::string managers = data + "/globalgamemanagers";
    core::string error;
    ASSERT_TRUE(LoadFirstGlobalManagers(error, managers.c_str())) << error.c_str();
    ResourceManager* resources = ReadBackEngine::Loaded<ResourceManager>(managers, kManagerResourceManager + 1);
    ASSERT_NE(resources, nullptr);
    const struct
    {
        const char* path;
        const char* className;
    } listed[] = {{"prefabs/tile", "GameObject"}, {"textures/tile", "Texture2D"}, {"sprites/tile", "Sprite"},
                  {"shaders/sprite", "Shader"},   {"materials/sprite", "Material"}};
    // The five entries cover one object of each kind. The class is compared by its name, so an
    // entry that was stored under the wrong path would be noticed.
    for (const auto& entry : listed)
    {
        const ResourceManager::Range range = resources->GetPathRange(core::string(entry.path));
        ASSERT_EQ(std::distance(range.first, range.second), 1) << entry.path;
        Object* object = range.first->second.Get();
        ASSERT_NE(object, nullptr) << entry.path;
        EXPECT_STREQ(object->GetClassName(), entry.className) << entry.path;
    }
    // The shader was read from the included description's folder: it is the sample sprite shader.
    Object* shader = resources->GetPathRange(core::string("shaders/sprite")).first->second.Get();
    EXPECT_STREQ(shader->GetName(), "Vantorel/Sample Sprite");
    // The prefab's renderer names the included sprite and material.
    auto* prefab = static_cast<GameObject*>(resources->GetPathRange(core::string("prefabs/tile")).first->second.Get());
    // Asks the prefab for its sprite renderer. The result is null if it has none, which the next
    // line catches.
    auto* renderer = static_cast<SpriteRenderer*>(GameObjectQueryComponent(*prefab, SpriteRenderer::GetClassRuntimeType()));
    ASSERT_NE(renderer, nullptr);
    Sprite* sprite = renderer->GetSprite();
    ASSERT_NE(sprite, nullptr);
    // The sprite was given no name, so it has the last component of its path. The same goes for
    // the material below.
    EXPECT_STREQ(sprite->GetName(), "tile");
    Material* material = renderer->GetMaterial(0);
    ASSERT_NE(material, nullptr);
    EXPECT_STREQ(material->GetName(), "sprite");
}

// Two kinds of conflict between the descriptions: a path that both of them use, and a file that is
// not where the included description expects it.
TEST_F(IncludedDescriptionTest, APathGivenByBothOrAFileMissingBesideItIsRefused)
{
    // A path belongs to one thing across all kinds. The second row uses a material's path for an
    // asset and the third a sprite's path for a prefab, and both are refused like the shader that
    // is given twice.
    const struct
    {
        std::string more;
        const char* error;
    } cases[] = {
        {R"(, "shaders": [{"path": "shaders/sprite", "file": "sprite.json"}])",
         "the path \"shaders/sprite\" is given here and by the included description"},
        {R"(, "assets": [{"path": "materials/sprite", "class": "LevelData"}])",
         "the path \"materials/sprite\" is given here and by the included description"},
        {R"(, "resources": [{"path": "sprites/tile", "objects": [{"name": "S"}]}])",
         "the path \"sprites/tile\" is given here and by the included description"},
    };
    for (const auto& c : cases)
    {
        const ChildProcessResult run = BuildGame(c.more);
        EXPECT_EQ(run.exitCode, 1) << c.more;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << c.more << "\n" << run.err;
    }
    // A texture file missing beside the included description is named with that description.
    std::filesystem::remove(root.Path() + "/pack/tile.png");
    const ChildProcessResult run = BuildGame("");
    EXPECT_EQ(run.exitCode, 1);
    // The message names the included description and says that it was included. The place and the
    // file follow behind that, so the entry can be found in the right file.
    EXPECT_NE(run.err.find("pack/pack.json (included by"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("textures[0].file: \"tile.png\" is not a regular file"), std::string::npos) << run.err;
}

// The included description's animation clips and controllers join the including one: its prefabs'
// animators name its controllers, which name its clips; a controller path both give is refused.
TEST_F(IncludedDescriptionTest, ItsAnimationClipsAndControllersComeWithItsPrefabs)
{
    // A second included description next to the one from SetUp. Its prefab names a controller by
    // path, and the controller in turn names a clip, so both lists have to be taken over for the
    // prefab to be complete.
    root.Write("pack/animated.json", R"({"scene": {"path": "Assets/A.durez", "objects": [{"name": "A"}]},
        "resources": [{"path": "prefabs/hop", "objects": [
            {"name": "Hop", "components": [{"class": "Animator", "fields": {"m_Controller": {"asset": "blocks/Hop"}}}]},
            {"name": "Top", "parent": "Hop"}]}],
        "animationClips": [{"path": "animations/hop", "name": "Hop Clip",
            "scaleCurves": [{"path": "Top", "keys": [[0, [1, 1, 1], [0, 0, 0], [0, 0, 0]],
                                                     [0.4, [2, 2, 1], [0, 0, 0], [0, 0, 0]]]}]}],
        "animatorControllers": [{"path": "blocks/Hop", "name": "Hop", "clips": ["animations/hop"],
            "parameters": [{"name": "Hop", "type": 9, "default": false}],
            "layers": [{"name": "Base Layer", "defaultWeight": 1, "defaultState": 0,
                        "states": [{"name": "Idle", "clip": 0}]}]}]})");
    const auto build = [&](const std::string& more)
    {
        // Writes an including description for this test, with room for more keys. Like BuildGame,
        // it expects the added text to begin with a comma.
        const std::string description =
            root.Write("game/animated.json", R"({"include": ["../pack/animated.json"],
                                      "scene": {"path": "Assets/G.durez", "objects": [{"name": "G"}]})" +
                                                 more + "}");
        return RunBuilder({description, root.Path() + "/animated-out"});
    };
    const ChildProcessResult run = build("");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string resources = DumpObjects(root.Path() + "/animated-out/Data/resources.assets");
    // The prefab has one animator, and the search below begins at its header.
    const size_t animator = resources.find("(Animator, class 95, ");
    ASSERT_NE(animator, std::string::npos) << resources;
    // The null reference must not appear from the animator on. The reference was given by a path
    // of the included description and has to be resolved in the joined lists.
    EXPECT_EQ(
        resources.find("  m_Controller (PPtr<RuntimeAnimatorController>): file 0, path ID 0\n", animator),
        std::string::npos)
        << resources.substr(animator, 600);
    // The clip is found by its name. It is reached by no object of the including description, so
    // it is here because the included one lists it.
    EXPECT_NE(resources.find("m_Name (string): \"Hop Clip\""), std::string::npos);

    // The controller is valid in itself but uses a path of the included description. The refusal
    // is therefore about the path and not about its contents.
    const ChildProcessResult clash = build(R"(, "animatorControllers": [{"path": "blocks/Hop", "clips": [],
        "layers": [{"name": "L", "states": [{"name": "S"}]}]}])");
    EXPECT_EQ(clash.exitCode, 1);
    EXPECT_NE(clash.err.find("the path \"blocks/Hop\" is given here and by the included description"),
              std::string::npos)
        << clash.err;
}

// The included description's meshes join the including one: its prefabs' mesh filters name them
// (before, a prefab of the included description could not name its own mesh); a mesh path both
// give is refused.
TEST_F(IncludedDescriptionTest, ItsMeshesComeWithItsPrefabs)
{
    // The included description has a mesh with a single triangle and a prefab whose filter names
    // it.
    root.Write("pack/meshed.json", R"({"scene": {"path": "Assets/M.durez", "objects": [{"name": "M"}]},
        "resources": [{"path": "prefabs/block", "objects": [
            {"name": "Block", "components": [{"class": "MeshFilter", "fields": {"m_Mesh": "meshes/tri"}}]}]}],
        "meshes": [{"path": "meshes/tri", "name": "Tri", "vertices": [[0, 0, 0], [1, 0, 0], [0, 1, 0]],
                    "subMeshes": [{"indices": [0, 1, 2]}]}]})");
    const auto build = [&](const std::string& more)
    {
        // The same pattern as in the animation test, with names of its own, so the files of the
        // two do not overwrite each other.
        const std::string description = root.Write("game/meshed.json", R"({"include": ["../pack/meshed.json"],
                                      "scene": {"path": "Assets/G.durez", "objects": [{"name": "G"}]})" +
                                                                           more + "}");
        return RunBuilder({description, root.Path() + "/meshed-out"});
    };
    const ChildProcessResult run = build("");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string resources = DumpObjects(root.Path() + "/meshed-out/Data/resources.assets");
    // The filter's reference to the mesh is checked for not being null, from its header on to the
    // end of the dump.
    const size_t filter = resources.find("(MeshFilter, class 33, ");
    ASSERT_NE(filter, std::string::npos) << resources;
    EXPECT_EQ(resources.find("  m_Mesh (PPtr<Mesh>): file 0, path ID 0\n", filter), std::string::npos)
        << resources.substr(filter, 600);
    // The mesh has been stored under the name that the included description gave it.
    EXPECT_NE(resources.find("m_Name (string): \"Tri\""), std::string::npos) << resources;

    // The same mesh once more under the same path. It is refused although the contents agree,
    // because it is the path that counts.
    const ChildProcessResult clash =
        build(R"(, "meshes": [{"path": "meshes/tri", "vertices": [[0, 0, 0], [1, 0, 0], [0, 1, 0]],
                                "subMeshes": [{"indices": [0, 1, 2]}]}])");
    EXPECT_EQ(clash.exitCode, 1);
    EXPECT_NE(clash.err.find("the path \"meshes/tri\" is given here and by the included description"),
              std::string::npos)
        << clash.err;
}

// The included description's fonts join the including one, their files read beside the included
// description (the including folder has none), and a fallback among them is kept; a font path both
// give is refused.
TEST_F(IncludedDescriptionTest, ItsFontsAreBuiltFromFilesBesideIt)
{
    {
        // A real font file is needed, and the face of the built-in font serves for that. It is
        // copied into the folder of the included description alone. The block closes the stream at
        // its end.
        std::ifstream in(kPlayerDataBuiltinFontFace, std::ios::binary);
        root.Write("pack/face.ttf", std::string(std::istreambuf_iterator<char>(in), {}));
    }
    // The first font names the second one as its fallback, although that is listed later. So the
    // fallbacks have to be resolved when all the fonts are known.
    root.Write("pack/fonted.json", R"({"scene": {"path": "Assets/F.durez", "objects": [{"name": "F"}]},
        "fonts": [{"path": "fonts/title", "name": "Packed Title", "file": "face.ttf", "size": 30,
                   "fallbacks": ["fonts/body"]},
                  {"path": "fonts/body", "name": "Packed Body", "file": "face.ttf"}]})");
    const auto build = [&](const std::string& more)
    {
        // The including description lists no font file and has none in its folder, so the face
        // must come from beside the included one.
        const std::string description = root.Write("game/fonted.json", R"({"include": ["../pack/fonted.json"],
                                      "scene": {"path": "Assets/G.durez", "objects": [{"name": "G"}]})" +
                                                                           more + "}");
        return RunBuilder({description, root.Path() + "/fonted-out"});
    };
    const ChildProcessResult run = build("");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string resources = DumpObjects(root.Path() + "/fonted-out/Data/resources.assets");
    for (const char* name : {"Packed Title", "Packed Body"})
        EXPECT_NE(resources.find(std::string("m_Name (string): \"") + name + "\""), std::string::npos)
            << name << "\n"
            << resources;
    // The size was given for the title font alone. The dump has it as a float, so 30 is printed
    // without a fraction.
    EXPECT_NE(resources.find("m_FontSize (float): 30"), std::string::npos) << resources;
    const size_t fallbacks = resources.find("m_FallbackFonts");
    ASSERT_NE(fallbacks, std::string::npos) << resources;
    // From the first list of fallbacks on there may be no null reference, which is what a fallback
    // that was not found would have left.
    EXPECT_EQ(resources.find("file 0, path ID 0", fallbacks), std::string::npos)
        << "the fallback resolves: " << resources.substr(fallbacks, 300);

    // There is no face.ttf in the folder of the including description, but the message is about
    // the path that both have given.
    const ChildProcessResult clash = build(R"(, "fonts": [{"path": "fonts/body", "file": "face.ttf"}])");
    EXPECT_EQ(clash.exitCode, 1);
    EXPECT_NE(clash.err.find("the path \"fonts/body\" is given here and by the included description"),
              std::string::npos)
        << clash.err;
}

namespace
{
// A mono 16-bit WAV of `frames` frames at 8 kHz, a saw of 64 samples.
std::string SawWav(uint32_t frames)
{
    // Builds the file by hand in the usual WAV layout: the RIFF header, the format block and the
    // data block. Numbers are written byte by byte, so the result does not depend on the byte
    // order of the machine.
    std::string bytes = "RIFF";
    auto put32 = [&](uint32_t v)
    {
        // The lowest byte comes first, as the format asks for. 8000 becomes 40 1F 00 00 in
        // hexadecimal.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(char((v >> (8 * i)) & 0xff));
    };
    auto put16 = [&](uint32_t v)
    {
        // The same for two bytes. What lies above the lower 16 bits of the argument is dropped.
        bytes.push_back(char(v & 0xff));
        bytes.push_back(char((v >> 8) & 0xff));
    };
    // The size that follows "RIFF" counts everything behind itself: 4 bytes for "WAVE", 24 for the
    // format block and 8 for the head of the data block, 36 together, and then two bytes for each
    // frame. With 800 frames that is 1636.
    put32(36 + frames * 2);
    bytes += "WAVEfmt ";
    // The length of the format block that follows, 16 bytes. The two values after it stand for
    // uncompressed samples and for one channel.
    put32(16);
    put16(1);
    put16(1);
    put32(8000);
    // The bytes for one second: 8000 frames with two bytes each. It has to fit the rate before it
    // and the frame size and bits after it.
    put32(16000);
    put16(2);
    put16(16);
    bytes += "data";
    // The length of the sample data in bytes, which is two for each frame of a mono file with 16
    // bits.
    put32(frames * 2);
    // Each sample is 256 above the one before and the wave starts again after 64: it runs from
    // -8192 to 63 * 256 - 8192 = 7936. The mask keeps the lower 16 bits, so a negative value is
    // written in two's complement, -8192 as E000 in hexadecimal.
    for (uint32_t i = 0; i < frames; ++i)
        put16(uint32_t(int32_t(i % 64) * 256 - 8192) & 0xffff);
    return bytes;
}

// The path ID of the dumped object ("Object N (ClassName, class ...") of `className` that has
// `name`; empty when there is none.
std::string DumpedPathIDOf(const std::string& dump, const std::string& className, const std::string& name)
{
    // The class with its brackets, as it stands in a header line. The text begins with a space and
    // ends behind "class", so a class whose name merely ends or begins the same way does not
    // match.
    const std::string kind = " (" + className + ", class ";
    // The first search takes "Object " without a line break, because the first header may be the
    // start of the text. Those after it are searched with the line break, so the word inside some
    // value is not taken for a header.
    for (size_t at = dump.find("Object "); at != std::string::npos; at = dump.find("\nObject ", at + 1))
    {
        // The number starts behind the word, and how far that is depends on which of the two
        // searches found it: eight characters with the line break, seven without.
        const size_t begin = dump[at] == '\n' ? at + 8 : at + 7;
        const size_t lineEnd = dump.find('\n', begin);
        // The start of the next object, or the largest position for the last one. It marks how far
        // the name may be away to belong to this object.
        const size_t next = dump.find("\nObject ", begin);
        const size_t of = dump.find(kind, begin);
        // The class has to stand in the header line itself. A match further down belongs to
        // another object, and this one is passed over.
        if (of == std::string::npos || of > lineEnd)
            continue;
        const size_t named = dump.find("m_Name (string): \"" + name + "\"\n", lineEnd);
        // A name that comes behind the next header belongs to another object. For the last object
        // there is no next header, and any name behind it counts.
        if (named == std::string::npos || (next != std::string::npos && named > next))
            continue;
        const std::string id = dump.substr(begin, of - begin);
        // What was cut out has to be a number. The cast to unsigned char is needed because isdigit
        // is not defined for negative values, which a plain char can have.
        if (id.empty() || !std::all_of(id.begin(), id.end(),
                                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            return {};
        return id;
    }
    return {};
}

// The whole line of the first `field` after `from`; empty when there is none.
std::string FieldLineAfter(const std::string& dump, size_t from, const std::string& field)
{
    // The start may be the result of a search that found nothing. It is passed on as not found, so
    // a caller can put its own search in here without checking it first.
    const size_t at = from == std::string::npos ? std::string::npos : dump.find(field, from);
    if (at == std::string::npos)
        return {};
    const size_t end = dump.find('\n', at);
    // The line without its line break. If there is none behind it, the text runs to the end of the
    // dump.
    return dump.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The length is compared first. The subtraction behind it is unsigned and would give a huge
// position for a text that is shorter than the ending.
bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}
} // namespace

// The included description's audio clips join the including one, their sources read beside the
// included description: its own asset and prefab name its clip, and so do the including
// description's scene and asset. A clip named by neither still fails with its message, a clip path
// both give is refused, and a source missing beside the included description is named with it.
TEST_F(IncludedDescriptionTest, ItsAudioClipsAreBuiltFromSourcesBesideIt)
{
    // The sound lies beside the included description alone, and is short: 800 frames at 8 kHz are
    // a tenth of a second.
    root.Write("pack/tune.wav", SawWav(800));
    // The clip is used twice in the included description, by an asset's field and by an audio
    // source of a prefab. The two name it in different forms, as a resource in the asset and by
    // its bare path in the component.
    root.Write("pack/sounded.json", R"({"scene": {"path": "Assets/S.durez", "objects": [{"name": "S"}]},
        "audioClips": [{"path": "audio/tune", "name": "Packed Tune", "source": "tune.wav"}],
        "resources": [{"path": "prefabs/horn", "objects": [{"name": "Horn", "components": [
            {"class": "AudioSource", "fields": {"m_audioClip": "audio/tune", "m_PlayOnAwake": false}}]}]}],
        "assets": [{"path": "worlds/packed", "class": "LevelList", "name": "Packed World",
                    "fields": {"m_Music": {"resource": "audio/tune"}}}]})");
    const auto build =
        [&](const std::string& sceneClip, const std::string& assetClip, const std::string& more)
    {
        // The clip's path is open at two places, in the scene's audio source and in an asset. So
        // the same text serves for the good build and for the refusals, in which one of the two
        // names a clip that does not exist.
        const std::string description = root.Write("game/sounded.json",
                                                   R"({"include": ["../pack/sounded.json"],
                "scene": {"path": "Assets/G.durez", "objects": [{"name": "Speaker", "components": [
                    {"class": "AudioSource", "fields": {"m_audioClip": ")" +
                                                       sceneClip + R"(", "m_PlayOnAwake": false}}]}]},
                "assets": [{"path": "worlds/own", "class": "LevelList", "name": "Own World",
                            "fields": {"m_Music": {"resource": ")" +
                                                       assetClip + R"("}}}])" + more + "}");
        return RunBuilder({description, root.Path() + "/sounded-out"});
    };
    const ChildProcessResult run = build("audio/tune", "audio/tune", "");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string resources = DumpObjects(root.Path() + "/sounded-out/Data/resources.assets");
    // The clip's ID is read from the dump, and all four references are then compared with it.
    const std::string clip = DumpedPathIDOf(resources, "AudioClip", "Packed Tune");
    ASSERT_FALSE(clip.empty()) << resources;
    EXPECT_NE(clip, "0");
    // Both worlds' music and the prefab's source hold that clip, and so does the scene's source.
    const std::string reference = "file 0, path ID " + clip;
    for (const char* world : {"Packed World", "Own World"})
    {
        // The field is looked for from the name of the asset on, so each of the two assets is
        // checked with its own line.
        const std::string music = FieldLineAfter(
            resources, resources.find("m_Name (string): \"" + std::string(world) + "\""), "m_Music (");
        // Compares the end of the line, since the beginning has the type of the reference, which
        // is not what this is about.
        EXPECT_TRUE(EndsWith(music, reference)) << world << ": " << music << "\n" << resources;
    }
    // The prefab's audio source is the only one in resources.assets, so the first header is the
    // right one.
    const std::string horn =
        FieldLineAfter(resources, resources.find("(AudioSource, class 82, "), "m_audioClip (");
    EXPECT_TRUE(EndsWith(horn, reference)) << horn << "\n" << resources;
    const std::string level = DumpObjects(root.Path() + "/sounded-out/Data/level0");
    // The scene's source lies in another file than the clip. Its line has the same path ID as the
    // others but a different file number.
    const std::string speaker =
        FieldLineAfter(level, level.find("(AudioSource, class 82, "), "m_audioClip (");
    ASSERT_FALSE(speaker.empty()) << level;
    // The comma and the words in front of the number belong to the ending, so an ID that merely
    // ends with the same digits does not match.
    EXPECT_TRUE(EndsWith(speaker, ", path ID " + clip)) << speaker;
    EXPECT_EQ(speaker.find("file 0,"), std::string::npos) << "the clip lies in resources.assets: " << speaker;

    // The first row has the unknown clip in the scene and the second in the asset. Their messages
    // differ, because a component looks for an audio clip and a script's field for any resource.
    // The third row gives the clip's path a second time.
    const struct
    {
        std::string sceneClip, assetClip, more;
        const char* error;
    } refused[] = {
        {"audio/none", "audio/tune", "",
         "\"audio/none\" names no audio clip of the description (audio clips are named by their path)"},
        {"audio/tune", "audio/none", "", "names no resource \"audio/none\""},
        {"audio/tune", "audio/tune", R"(, "audioClips": [{"path": "audio/tune", "source": "tune.wav"}])",
         "the path \"audio/tune\" is given here and by the included description"},
    };
    for (const auto& c : refused)
    {
        const ChildProcessResult failed = build(c.sceneClip, c.assetClip, c.more);
        EXPECT_EQ(failed.exitCode, 1) << c.error;
        EXPECT_NE(failed.err.find(c.error), std::string::npos) << c.error << "\n" << failed.err;
    }
    // The source is read beside the included description, not beside the including one.
    root.Write("game/tune.wav", SawWav(800));
    // The sound is now beside the including description and gone from the included one. If the
    // builder looked in the wrong folder, this build would succeed.
    std::filesystem::remove(root.Path() + "/pack/tune.wav");
    const ChildProcessResult missing = build("audio/tune", "audio/tune", "");
    EXPECT_EQ(missing.exitCode, 1);
    // Two parts of the message are checked: which description the entry is in, the included one,
    // and which entry and file of it.
    EXPECT_NE(missing.err.find("pack/sounded.json (included by"), std::string::npos) << missing.err;
    EXPECT_NE(
        missing.err.find("audioClips[0].source: \"tune.wav\" is not a regular file beside the description"),
        std::string::npos)
        << missing.err;
}

// A description that lists a shader can fail at the file, at its path or inside the shader's own
// description. The message has to name the entry in each of these cases.
TEST(PlayerDataBuilderTest, BadShaderDescriptionsFailNamingTheShader)
{
    TemporaryDirectory root{"player-data"};
    // A shader description that is valid as JSON but has a variant without any program. It is used
    // by the last two rows; in the third it is the reason for the refusal, and in the fourth the
    // same path is given twice.
    root.Write("bad.json", R"({"name": "A", "subShaders": [ { "passes": [ { "variants": [ {} ] } ] } ]})");
    // The third message is made of two parts: the place in the description and the shader's file,
    // and then the place inside that file.
    const struct
    {
        std::string shaders;
        const char* error;
    } cases[] = {
        {R"([{"path": "s", "file": "missing.json"}])", "shaders[0].file: \"missing.json\" cannot be read"},
        {R"([{"path": "s", "file": "../bad.json"}])", "shaders[0].file: \"../bad.json\" is not a relative path"},
        {R"([{"path": "s", "file": "bad.json"}])",
         "shaders[0]: bad.json: shader.subShaders[0].passes[0].variants[0]: names no program file"},
        {R"([{"path": "s", "file": "bad.json"}, {"path": "s", "file": "bad.json"}])",
         "shaders[1].path: \"s\" names another resource or asset"},
    };
    for (const auto& c : cases)
    {
        // The text of the case is the whole value of "shaders", with its brackets, so a row can
        // have any number of entries.
        const std::string description = root.Write(
            "d.json", R"({"scene": {"path": "Assets/S.durez", "objects": [{"name": "A"}]}, "shaders": )" + c.shaders +
                          "}");
        const ChildProcessResult run = RunBuilder({description, root.Path() + "/out"});
        EXPECT_EQ(run.exitCode, 1) << c.shaders;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << c.shaders << "\n" << run.err;
    }
}

// ---- Materials -----------------------------------------------------------------------------------

// The sample frame's materials follow their shaders in resources.assets, name them, keep the given
// values and textures as their saved properties and are listed under their paths.
TEST(PlayerDataBuilderTest, MaterialsNameTheirShaderAndKeepTheirValues)
{
    // Uses the description of the sample frame, which has one texture, two shaders and three
    // materials.
    BuiltFolder built({}, std::string(SAMPLE_SHADERS) + "/frame.json");
    ASSERT_FALSE(HasFailure());
    ReadBackEngine engine;
    ASSERT_TRUE(engine.IsReady());
    const std::string resourcesPath = built.data + "/" + kPlayerDataResourcesName;
    // The order follows the dependencies: a material comes behind the shader and the texture it
    // names. The path IDs of this table are used in the rest of the test.
    EXPECT_EQ(StoredObjects(resourcesPath),
              (std::vector<std::pair<int64_t, std::string>>{{1, "Texture2D"},
                                                            {2, "Shader"},
                                                            {3, "Shader"},
                                                            {4, "Material"},
                                                            {5, "Material"},
                                                            {6, "Material"}}));
    Shader* shader = ReadBackEngine::Loaded<Shader>(resourcesPath, 2);
    ASSERT_NE(shader, nullptr);
    EXPECT_STREQ(shader->GetName(), "Vantorel/Sample Flat");
    // The checker's material names the point-filtered, non-readable checker texture in _MainTex.
    Material* checker = ReadBackEngine::Loaded<Material>(resourcesPath, 6);
    Shader* textured = ReadBackEngine::Loaded<Shader>(resourcesPath, 3);
    // The three objects that follow depend on each other, so both pointers are checked before the
    // first is used.
    ASSERT_TRUE(checker != nullptr && textured != nullptr);
    EXPECT_STREQ(checker->GetName(), "Checker");
    EXPECT_STREQ(textured->GetName(), "Vantorel/Sample Textured");
    // The reference in the material has to lead to the shader object that was loaded by its ID,
    // which is the same object in memory.
    EXPECT_EQ(static_cast<Shader*>(checker->m_Shader), textured);
    const DurezTexEnv* env = checker->m_SavedProperties.FindTexEnv(FastPropertyNameFromString("_MainTex"));
    ASSERT_NE(env, nullptr);
    // The conversion follows the reference and loads the texture if that has not happened yet.
    Texture* texture = env->m_Texture;
    ASSERT_NE(texture, nullptr);
    // Compares with the object at path ID 1, so the texture is the one from the description.
    EXPECT_EQ(texture, ReadBackEngine::Loaded<Texture2D>(resourcesPath, 1));
    EXPECT_STREQ(texture->GetName(), "checker");
    EXPECT_EQ(texture->GetSettings().m_FilterMode, 0);
    EXPECT_FALSE(texture->IsReadable());
    EXPECT_EQ(texture->GetDataWidth(), 256);
    // The rows are the two plain materials. Their blend values are kept as floats among the saved
    // properties and are compared as such, without a tolerance, because each can be held exactly.
    const struct
    {
        int64_t pathID;
        const char* name;
        ColorRGBAf color;
        float srcBlend, dstBlend;
    } kCases[] = {{4, "Orange", {1, 0.5f, 0, 1}, 1, 0}, {5, "Glass", {0, 1, 0, 0.5f}, 5, 10}};
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        Material* material = ReadBackEngine::Loaded<Material>(resourcesPath, c.pathID);
        ASSERT_NE(material, nullptr);
        EXPECT_STREQ(material->GetName(), c.name);
        EXPECT_EQ(static_cast<Shader*>(material->m_Shader), shader);
        // Properties are looked up by a name object and not by text. The result is a pointer into
        // the material, and is null for a property that it has not saved.
        const ColorRGBAf* color = material->m_SavedProperties.FindColor(FastPropertyNameFromString("_Color"));
        ASSERT_NE(color, nullptr);
        EXPECT_EQ(color->r, c.color.r);
        EXPECT_EQ(color->g, c.color.g);
        EXPECT_EQ(color->a, c.color.a);
        const float* src = material->m_SavedProperties.FindFloat(FastPropertyNameFromString("_SrcBlend"));
        const float* dst = material->m_SavedProperties.FindFloat(FastPropertyNameFromString("_DstBlend"));
        // Both pointers are used in the lines that follow, so they are asserted together.
        ASSERT_TRUE(src != nullptr && dst != nullptr);
        EXPECT_EQ(*src, c.srcBlend);
        EXPECT_EQ(*dst, c.dstBlend);
        // The runtime sheet takes the saved values over the shader's defaults.
        EXPECT_EQ(MaterialGetFloat(*material, FastPropertyNameFromString("_DstBlend")), c.dstBlend);
    }
    // The last part goes through the resource table, which needs the data folder as the current
    // directory. The lookups before it used full paths and path IDs.
    ASSERT_TRUE(GetFileSystem().SetCurrentDirectory(built.data.c_str()));
    ResourceManager* resources =
        ReadBackEngine::Loaded<ResourceManager>(built.data + "/globalgamemanagers", kManagerResourceManager + 1);
    ASSERT_NE(resources, nullptr);
    // The key is in lower case, as the table stores it. The material itself is named "Glass".
    const ResourceManager::Range range = resources->GetPathRange(core::string("materials/glass"));
    ASSERT_EQ(std::distance(range.first, range.second), 1);
    ASSERT_NE(range.first->second.Get(), nullptr);
    EXPECT_TRUE(range.first->second.Get()->Is<Material>());
}

// Every GLSL ES program is compiled by the GLSL validator before anything is written: the sample's
// ES 1.00 text cut to 10 bytes, or its ES 3.00 text with an error, fails the build naming the file,
// the stage and the line, and writes nothing; --no-glsl-check stores them as given; the whole
// programs pass.
TEST(PlayerDataBuilderTest, AGlslProgramThatDoesNotCompileFailsTheBuild)
{
    // Reads a file of the sample shaders as text. The test copies the files into its own folder,
    // so that it can change one of them.
    const auto sample = [](const char* file) {
        std::ifstream in(std::string(SAMPLE_SHADERS) + "/" + file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string es2 = sample("sample-flat-es2.glsl");
    const std::string es3 = sample("sample-flat-es3.glsl");
    std::string es3Broken = es3;
    // Finds the assignment in the fragment program that is to be damaged. If the sample were
    // changed and no longer had it, the assertion stops the test here.
    const size_t assignment = es3Broken.find("SV_Target0 = _Color;");
    ASSERT_NE(assignment, std::string::npos);
    // Replaces the 20 characters of the statement by one with a name that is not declared. The
    // statement stays on its line, so the number in the expected message does not move.
    es3Broken.replace(assignment, 20, "SV_Target0 = _Colour;");
    // Each row has the two program texts, the options and the expected message. An empty message
    // stands for a build that has to succeed: once with whole programs and once with a cut one
    // whose check is switched off.
    const struct
    {
        const char* what;
        std::string es2, es3;
        std::vector<std::string> options;
        const char* error; // empty: written
    } cases[] = {
        {"whole programs", es2, es3, {}, ""},
        {"ES 1.00 text cut to 10 bytes", es2.substr(0, 10), es3, {},
         "variants[0].gles20: sample-flat-es2.glsl: no vertex stage (\"#ifdef VERTEX\" region)"},
        {"ES 3.00 text with an undeclared name", es2, es3Broken, {},
         "variants[0].gles30: sample-flat-es3.glsl: fragment stage, line 12: '_Colour' : undeclared identifier"},
        {"cut, stored unchecked", es2.substr(0, 10), es3, {"--no-glsl-check"}, ""},
    };
    for (const auto& c : cases)
    {
        TemporaryDirectory root{"player-data"};
        // The description, the Metal text and both GLSL texts are written under their usual names,
        // since the shader's description refers to them by these.
        root.Write("sample-flat.json", sample("sample-flat.json"));
        root.Write("sample-flat.metal", sample("sample-flat.metal"));
        root.Write("sample-flat-es2.glsl", c.es2);
        root.Write("sample-flat-es3.glsl", c.es3);
        const std::string description =
            root.Write("d.json", R"({"scene": {"path": "Assets/S.durez", "objects": [{"name": "A"}]},)"
                                 R"( "shaders": [{"path": "s", "file": "sample-flat.json"}]})");
        std::vector<std::string> arguments = c.options;
        arguments.push_back(description);
        arguments.push_back(root.Path() + "/out");
        const ChildProcessResult run = RunBuilder(arguments);
        // The two successful rows are dealt with here: the resources file has to be there, and the
        // checks for a refusal are passed over.
        if (c.error[0] == '\0')
        {
            EXPECT_EQ(run.exitCode, 0) << c.what << "\n" << run.err;
            EXPECT_TRUE(std::filesystem::exists(root.Path() + "/out/Data/resources.assets")) << c.what;
            continue;
        }
        EXPECT_EQ(run.exitCode, 1) << c.what;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << c.what << "\n" << run.err;
        // The programs are compiled ahead of the first write, so a program that fails leaves no
        // output folder.
        EXPECT_FALSE(std::filesystem::exists(root.Path() + "/out")) << c.what;
    }
}

// The shader "s" is a valid one in each row, so a row fails for its material alone. The message
// has the index of the material and the key, down to the name of the property.
TEST(PlayerDataBuilderTest, BadMaterialsFailNamingTheMaterial)
{
    TemporaryDirectory root{"player-data"};
    const std::string shader = std::string(SAMPLE_SHADERS) + "/sample-flat.json";
    std::ifstream in(shader, std::ios::binary);
    // The shader's description is stored under another name than its programs, which keep theirs
    // because the description refers to them.
    root.Write("flat.json", std::string(std::istreambuf_iterator<char>(in), {}));
    for (const char* file : {"sample-flat-es2.glsl", "sample-flat-es3.glsl", "sample-flat.metal"})
    {
        std::ifstream program(std::string(SAMPLE_SHADERS) + "/" + file, std::ios::binary);
        root.Write(file, std::string(std::istreambuf_iterator<char>(program), {}));
    }
    // The path "s" belongs to the shader, which is why a material may not use it. The flags row
    // with a text in place of a number has the same message as the one with a number that is too
    // large.
    const struct
    {
        std::string materials;
        const char* error;
    } cases[] = {
        {R"([{"path": "m", "shader": "nothing"}])",
         "materials[0].shader: \"nothing\" is not the path of a described shader"},
        {R"([{"shader": "s"}])", "materials[0]: has no \"path\""},
        {R"([{"path": "s", "shader": "s"}])", "materials[0].path: \"s\" names another resource or asset"},
        {R"([{"path": "m", "shader": "s"}, {"path": "m", "shader": "s"}])",
         "materials[1].path: \"m\" names another resource or asset"},
        {R"([{"path": "../m", "shader": "s"}])", "materials[0].path: \"../m\" is not a relative path"},
        {R"([{"path": "m", "shader": "s", "floats": {"_A": "x"}}])",
         "materials[0].floats._A: must be a number"},
        {R"([{"path": "m", "shader": "s", "colors": {"_C": [1, 2]}}])",
         "materials[0].colors._C: must be an array of 4 numbers"},
        {R"([{"path": "m", "shader": "s", "colour": {}}])", "materials[0]"},
        {R"([{"path": "m", "shader": "s", "textures": {"_MainTex": "textures/none"}}])",
         "materials[0].textures._MainTex: \"textures/none\" is not the path of a described texture"},
        {R"([{"path": "m", "shader": "s", "textures": {"_MainTex": 3}}])",
         "materials[0].textures._MainTex: must be a string"},
        {R"([{"path": "m", "shader": "s", "textures": ["t"]}])",
         "materials[0].textures: must be an object of property names to texture paths"},
        {R"([{"path": "m", "shader": "s", "lightmapFlags": 8}])",
         "materials[0].lightmapFlags: must be an integer from 0 to 7"},
        {R"([{"path": "m", "shader": "s", "lightmapFlags": "realtime"}])",
         "materials[0].lightmapFlags: must be an integer from 0 to 7"},
    };
    for (const auto& c : cases)
    {
        // The shader is listed ahead of the materials in the description, and the value of the
        // case is put in as the whole list.
        const std::string description =
            root.Write("d.json", R"({"scene": {"path": "Assets/S.durez", "objects": [{"name": "A"}]}, )"
                                 R"("shaders": [{"path": "s", "file": "flat.json"}], "materials": )" +
                                     c.materials + "}");
        const ChildProcessResult run = RunBuilder({description, root.Path() + "/out"});
        EXPECT_EQ(run.exitCode, 1) << c.materials;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << c.materials << "\n" << run.err;
    }
}

// ---- Compute shaders ----------------------------------------------------------------------------

// The sample compute shader's variants go into resources.assets with their kernels: the GLSL code as
// written, the Metal code with its thread-group tail, the stored resources and constant buffers.
TEST(PlayerDataBuilderTest, ComputeShadersKeepTheirVariantsAndKernelCode)
{
    // Uses the sample description for compute shaders, which has one shader with two variants, one
    // for GLSL and one for Metal.
    BuiltFolder built({}, std::string(SAMPLE_SHADERS) + "/compute.json");
    ASSERT_FALSE(HasFailure());
    ReadBackEngine engine;
    ASSERT_TRUE(engine.IsReady());
    const std::string resourcesPath = built.data + "/" + kPlayerDataResourcesName;
    // The shader is the first object of the resources, so it is fetched with the path ID 1.
    ComputeShader* shader = ReadBackEngine::Loaded<ComputeShader>(resourcesPath, 1);
    ASSERT_NE(shader, nullptr);
    EXPECT_STREQ(shader->GetName(), "Vantorel/Sample Fill");
    ASSERT_EQ(shader->variants.size(), 2u);
    const ComputeShaderVariant& gles = shader->variants[0];
    // The numbers for renderer and level are stored as the shader's description gives them. The
    // variants keep the order of that description.
    EXPECT_EQ(gles.targetRenderer, 11);
    EXPECT_EQ(gles.targetLevel, 3);
    ASSERT_EQ(gles.kernels.size(), 1u);
    std::ifstream in(std::string(SAMPLE_SHADERS) + "/sample-fill.comp", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    // The GLSL code is stored byte for byte as it is in the file. The string is built from the
    // range, so no terminator is needed.
    EXPECT_EQ(std::string(gles.kernels[0].code.begin(), gles.kernels[0].code.end()), text);
    const ComputeShaderVariant& metal = shader->variants[1];
    EXPECT_TRUE(metal.resourcesResolved);
    // The Metal variant's code is not compared with its file, because the stored form has a tail
    // behind the text.
    ASSERT_EQ(metal.kernels.size(), 1u);
    const ComputeShaderKernel& kernel = metal.kernels[0];
    // The size of the thread group is in the kernel as a field of its own and once more in the
    // tail of the code, and both have to be 4 in x.
    EXPECT_EQ(kernel.threadGroupSize[0], 4u);
    // The tail takes the last 12 bytes, so there must be at least that many before it is looked
    // at.
    ASSERT_GE(kernel.code.size(), 12u);
    EXPECT_EQ(kernel.code[kernel.code.size() - 12], 4); // the tail's x
    ASSERT_EQ(kernel.inBuffers.size(), 1u);
    // The stored name is an index into the engine's names. It is turned back into text for the
    // comparison.
    EXPECT_STREQ(FastPropertyNameGetName(FastPropertyName{kernel.inBuffers[0].name}), "Data");
    // One constant buffer of 16 bytes with one value in it. These belong to the variant and not to
    // a single kernel.
    ASSERT_EQ(metal.constantBuffers.size(), 1u);
    EXPECT_EQ(metal.constantBuffers[0].byteSize, 16);
    ASSERT_EQ(metal.constantBuffers[0].params.size(), 1u);
    EXPECT_EQ(metal.constantBuffers[0].params[0].type, 5);
    // Without a device nothing is made for it.
    EXPECT_EQ(shader->selectedVariant, -1);
}

// The bad part is in the file of the shader here and not in the description, so each row is the
// content of that file.
TEST(PlayerDataBuilderTest, BadComputeShaderDescriptionsFailNamingTheShader)
{
    // Two kernels are written next to it: a valid one, so that a row fails for its own mistake,
    // and one that calls a function that does not exist.
    TemporaryDirectory root{"player-data"};
    // A whole GLSL ES 3.10 kernel, so each case fails where it means to; and one that does not compile.
    root.Write("k.comp", "#version 310 es\nlayout(local_size_x = 1) in;\nvoid main() {}\n");
    // The mistake is on the third line of the text, which is the line the compiler's message has
    // to name.
    root.Write("bad.comp", "#version 310 es\nlayout(local_size_x = 1) in;\nvoid main() { nope(); }\n");
    const struct
    {
        std::string file;
        const char* error;
    } cases[] = {
        {R"({"name": "A", "variants": [ { "kernels": [] } ]})", "variants[0]: has no \"renderer\""},
        {R"({"name": "A", "variants": [ { "renderer": 11, "kernels": [ { "name": "K", "file": "none.comp" } ] } ]})",
         "kernels[0].file"},
        {R"({"name": "A", "variants": [ { "renderer": 16, "kernels": [ { "name": "K", "file": "k.comp",
             "threadGroupSize": [0, 1, 1] } ] } ]})",
         "threadGroupSize: must be three whole numbers from 1 to 1024"},
        {R"({"name": "A", "variants": [ { "renderer": 11, "kernels": [ { "name": "K", "file": "k.comp",
             "inBuffers": [ { "name": "B" } ] } ] } ]})",
         "inBuffers[0]: has no \"bindPoint\""},
        {R"({"name": "A", "colour": 1})", "unknown key \"colour\""},
        {R"({"name": "A", "variants": [ { "renderer": 11, "kernels": [ { "name": "K", "file": "bad.comp" } ] } ]})",
         "kernels[0].file: bad.comp: compute stage, line 3: 'nope' : no matching overloaded function found"},
    };
    for (const auto& c : cases)
    {
        // The file c.json is written anew for each row, while the description that names it stays
        // the same.
        root.Write("c.json", c.file);
        const std::string description =
            root.Write("d.json", R"({"scene": {"path": "Assets/S.durez", "objects": [{"name": "A"}]}, )"
                                 R"("computeShaders": [{"path": "c", "file": "c.json"}]})");
        const ChildProcessResult run = RunBuilder({description, root.Path() + "/out"});
        EXPECT_EQ(run.exitCode, 1) << c.file;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << c.file << "\n" << run.err;
        // In front of each message stands the entry of the list and the file it names. This is
        // checked for all the rows.
        EXPECT_NE(run.err.find("computeShaders[0]: c.json"), std::string::npos) << run.err;
    }
}

// ---- Several scenes ------------------------------------------------------------------------------

TEST(PlayerDataBuilderTest, AScenesListWritesEachSceneInBuildOrderAndTheBuildSettingsListThem)
{
    // Three scenes with different objects and one list. The place of a scene in the list is its
    // number, so the files and the build settings have to agree on the order.
    TemporaryDirectory input{"player-data-input"};
    const std::string three = input.Write("three.json", R"({"scenes": [
        {"path": "Assets/Scenes/Start.durez", "objects": [{"name": "Chooser"}]},
        {"path": "Assets/Scenes/Menu.durez", "objects": [{"name": "Menu"}, {"name": "Title", "parent": "Menu"}]},
        {"path": "Assets/Scenes/Level.durez", "objects": [{"name": "Level"}]}]})");
    BuiltFolder built({}, three);
    ASSERT_FALSE(HasFailure());
    // Each scene has a level file and a shared assets file with the same number.
    for (const char* name : {"level0", "level1", "level2", "sharedassets0.assets", "sharedassets1.assets",
                             "sharedassets2.assets"})
        EXPECT_TRUE(std::filesystem::is_regular_file(built.data + "/" + name)) << name;
    // The numbers stop with the list: three scenes end at level2.
    EXPECT_FALSE(std::filesystem::exists(built.data + "/level3"));

    // Read back through the serialized-file dump: the list in the build settings, each scene's objects.
    const std::string managers = DumpObjects(built.data + "/globalgamemanagers");
    // The list is searched for as one piece, so the three paths have to stand in the order of the
    // description.
    EXPECT_NE(managers.find("scenes (vector): 3 elements\n"
                            "    [0] (string): \"Assets/Scenes/Start.durez\"\n"
                            "    [1] (string): \"Assets/Scenes/Menu.durez\"\n"
                            "    [2] (string): \"Assets/Scenes/Level.durez\"\n"),
              std::string::npos)
        << managers;
    // Which names have to be found in which level. The check for "Chooser" below covers the other
    // direction, that an object of the first scene is not in the others.
    struct Case
    {
        const char* file;
        std::vector<const char*> names;
    };
    const Case cases[] = {{"level0", {"Chooser"}}, {"level1", {"Menu", "Title"}}, {"level2", {"Level"}}};
    for (const Case& c : cases)
    {
        const std::string dump = DumpObjects(built.data + "/" + c.file);
        for (const char* name : c.names)
            EXPECT_NE(dump.find(std::string("m_Name (string): \"") + name + "\""), std::string::npos) << c.file;
        // The answer is compared with whether this is level0, so the name has to be there in the
        // first scene and must not be in the other two.
        const bool chooser = dump.find("m_Name (string): \"Chooser\"") != std::string::npos;
        EXPECT_EQ(chooser, std::string(c.file) == "level0") << c.file << ": each scene holds only its own objects";
    }
    {
        // The engine lives in a block of its own, so it is taken down and its files are closed
        // before the builder writes the same folder again.
        ReadBackEngine engine;
        ASSERT_TRUE(engine.IsReady());
        ASSERT_TRUE(GetFileSystem().SetCurrentDirectory(built.data.c_str()));
        core::string error;
        ASSERT_TRUE(LoadFirstGlobalManagers(error, (built.data + "/globalgamemanagers").c_str())) << error.c_str();
        BuildSettings* settings = GetBuildSettingsPtr();
        ASSERT_NE(settings, nullptr);
        // Asked with the short name of the second scene, which is at index 1. The file for index 2
        // is asked for right after it.
        EXPECT_EQ(settings->GetSceneBuildIndex(core::string("Menu")), 1);
        EXPECT_EQ(settings->GetLevelFileName(2), core::string("level2"));
    }

    // The one-scene form again: the scenes an earlier, longer list wrote are removed.
    const std::string one = input.Write("one.json", R"({"scene": {"path": "Assets/Scenes/Start.durez"}})");
    // Writes a single scene into the same output. The files of the scenes 1 and 2 are left over
    // from the first run and belong to nothing any more.
    const ChildProcessResult again = RunBuilder({one, built.root.Path() + "/out"});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_TRUE(std::filesystem::exists(built.data + "/level0"));
    // If they stayed, the folder would have levels that the build settings do not list.
    for (const char* name : {"level1", "level2", "sharedassets1.assets", "sharedassets2.assets"})
        EXPECT_FALSE(std::filesystem::exists(built.data + "/" + name)) << name;
}

// The list itself can be wrong in ways a single scene cannot: given together with "scene", empty,
// with a path twice, or not a list at all. The fourth row shows that the index of a bad scene is
// part of the message.
TEST(PlayerDataBuilderTest, BadScenesListsAreRefusedNamingTheirPlace)
{
    TemporaryDirectory input{"player-data-input"};
    const struct
    {
        const char* json;
        const char* error;
    } kCases[] = {
        {R"({"scene": {"path": "Assets/A.durez"}, "scenes": [{"path": "Assets/B.durez"}]})",
         "has both \"scene\" and \"scenes\""},
        {R"({"scenes": []})", "scenes: lists no scene"},
        {R"({"scenes": [{"path": "Assets/A.durez"}, {"path": "Assets/A.durez"}]})",
         "scenes[1].path: \"Assets/A.durez\" is listed twice"},
        {R"({"scenes": [{"path": "Assets/A.durez"}, {"path": "../B.durez"}]})", "scenes[1].path:"},
        {R"({"scenes": {"path": "Assets/A.durez"}})", "scenes: "},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.json);
        // The description is the whole text of the row, since here the outer keys are what is
        // wrong.
        const std::string description = input.Write("bad.json", c.json);
        const ChildProcessResult run = RunBuilder({description, input.Path() + "/out"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        // Looks for the first level's file, as the temporary folder itself holds the description
        // and exists in any case.
        EXPECT_FALSE(std::filesystem::exists(input.Path() + "/out/Data/level0"));
    }
}

// A scene that saves its objects by reference is built with the save kit's reference manager on an
// object of its own; a scene that saves nothing by reference is built without one.
TEST(PlayerDataBuilderTest, ASceneThatSavesByReferenceIsBuiltWithAReferenceManager)
{
    // Two descriptions that differ in the class of one script. The first one saves by reference
    // and the second does not.
    TemporaryDirectory root{"player-data"};
    const std::string saving =
        root.Write("saving.json",
                   R"({"scene": {"path": "Assets/Scenes/S.durez", "objects": [{"name": "Root", "scripts": [
                             {"class": "SaveKit3AutoSaveMgr"}]}]}})");
    const std::string plain = root.Write(
        "plain.json", R"({"scene": {"path": "Assets/Scenes/S.durez", "objects": [{"name": "Root", "scripts": [
                            {"class": "SaveKit3MarkerA"}]}]}})");
    // Each description is paired with whether the manager is expected, and the same two checks run
    // for both.
    for (const auto& [description, expected] : {std::pair{saving, true}, std::pair{plain, false}})
    {
        SCOPED_TRACE(description);
        BuiltFolder built({}, description);
        ASSERT_FALSE(HasFailure());
        // The raw bytes of the level are searched for the name of the manager's object. A name is
        // stored as plain text, so it can be found without reading the file as objects.
        const std::string level = ReadBytes(built.data + "/level0");
        EXPECT_EQ(level.find(kDescriptionSaveReferenceManagerObject) != std::string::npos, expected);
        // The behaviour's script asset names its class.
        const std::string scripts = ReadBytes(built.data + "/globalgamemanagers.assets");
        // The manager's script is listed in the managers' assets file when the scene has one. For
        // the other scene neither the object nor the class may be found.
        EXPECT_EQ(scripts.find(kDescriptionSaveReferenceManagerClass) != std::string::npos, expected);
    }
}

namespace
{
// A scene of a brain on a camera and one external camera, the brain's and the camera's described fields
// spliced in.
std::string CameraScene(const std::string& brainFields, const std::string& cameraFields)
{
    // Each argument is the inside of a "fields" object and may be empty, which gives a behaviour
    // with its defaults. The asset with the custom blends is part of the description in each case,
    // so a test can name it as "cameras/blends".
    return std::string(R"({"assets": [{"path": "cameras/blends", "class": "Vevazuraduz.CustomBlendsAsset",
        "fields": {"m_CustomBlends": [{"m_From": "Wide", "m_To": "Close",
                                       "m_Blend": {"m_Style": 6, "m_Time": 0.75}}]}}],
        "scene": {"path": "Assets/C.durez", "objects": [
        {"name": "Main Camera", "components": [{"class": "Camera"}],
         "scripts": [{"class": "Vevazuraduz.RedarudizedAdude", "fields": {)") +
           brainFields + R"(}}]},
        {"name": "Wide", "position": [0, 2, -8],
         "scripts": [{"class": "Vevazuraduz.VevazuraduzExternalCamera", "fields": {)" +
           cameraFields + "}}]}]}}";
}
} // namespace

// The camera package's behaviours: the package joins the scripting manager's list before the samples,
// and the brain's and the camera's described fields are stored by their names.
TEST(PlayerDataBuilderTest, CameraPackageBehavioursStoreTheirFieldsAndListThePackage)
{
    // The brain gets an update mode, a blend and the asset; the external camera a priority, an
    // update mode and an object to look at. The checks use the stored names and types.
    TemporaryDirectory input{"player-data-input"};
    const std::string description = input.Write(
        "cameras.json",
        CameraScene(R"("m_UpdateMode": 1, "m_FallbackBlend": {"m_Style": 6, "m_Time": 1.5},
                       "m_CustomBlendsAsset": {"asset": "cameras/blends"})",
                    R"("m_Priority": 25, "m_StandbyUpdateMode": 2, "m_LookAt": {"object": "Main Camera"})"));
    BuiltFolder built({}, description);
    ASSERT_FALSE(HasFailure());
    const std::string managers = DumpObjects(built.data + "/globalgamemanagers");
    // The assembly is looked for by its name alone. Its position in the list is not part of this
    // check.
    EXPECT_NE(managers.find("(string): \"Vevazuraduz.dll\"\n"), std::string::npos) << managers;
    const std::string level = DumpObjects(built.data + "/level0");
    // The blend's style and time are one level deeper than the other fields, which the four spaces
    // in front of them show.
    for (const char* line :
         {"  m_UpdateMode (int): 1\n", "    m_Style (int): 6\n", "    m_Time (float): 1.5\n",
          "  m_Priority (int): 25\n", "  m_StandbyUpdateMode (int): 2\n"})
        EXPECT_NE(level.find(line), std::string::npos) << line << level;
    // The custom-blends asset keeps its entries, each blend with its style and time.
    const std::string assets = DumpObjects(built.data + "/resources.assets");
    // The entry of the asset is searched for as one block, with both camera names and the blend
    // between them. Its time of 0.75 differs from the 1.5 of the brain, so the two cannot be
    // confused.
    EXPECT_NE(assets.find("      m_From (string): \"Wide\"\n      m_To (string): \"Close\"\n"
                          "      m_Blend (BlendDefinition)\n        m_Style (int): 6\n"
                          "        m_Time (float): 0.75\n"),
              std::string::npos)
        << assets;
}

// Out-of-range enumerations and floats beyond a float's range are refused with the field named; the
// data folder is not written.
TEST(PlayerDataBuilderTest, CameraFieldsOutsideTheirRangesAreRefusedByName)
{
    // Each row fills the fields of one behaviour and leaves the other's empty. The field is given
    // with its path, so a mistake in the nested blend is named with both parts. 1e39 is a valid
    // number in JSON but lies above the largest float, which is about 3.4e38.
    const struct
    {
        const char* brainFields;
        const char* cameraFields;
        const char* field;
        const char* error;
    } cases[] = {
        {R"("m_UpdateMode": 3)", "", "fields.m_UpdateMode",
         "takes one of the values of Vevazuraduz.BrainUpdateMode (FixedUpdate = 0, LateUpdate = 1, "
         "SmartUpdate = 2), not 3"},
        {R"("m_FallbackBlend": {"m_Style": 8})", "", "fields.m_FallbackBlend.m_Style",
         "takes one of the values of Vevazuraduz.BlendStyle (Cut = 0, FlatBothEnds = 1"},
        {R"("m_FallbackBlend": {"m_Style": -1})", "", "fields.m_FallbackBlend.m_Style", "not -1"},
        {R"("m_FallbackBlend": {"m_Time": 1e39})", "", "fields.m_FallbackBlend.m_Time",
         "takes a number within the range of a float"},
        {"", R"("m_StandbyUpdateMode": 5)", "fields.m_StandbyUpdateMode",
         "takes one of the values of Vevazuraduz.StandbyUpdateMode"},
        {"", R"("m_BlendHint": 99)", "fields.m_BlendHint",
         "takes one of the values of Vevazuraduz.BlendHint"},
    };
    for (const auto& c : cases)
    {
        // One of the two texts is empty in each row, so joined together they show the one that is
        // being tried.
        SCOPED_TRACE(std::string(c.brainFields) + c.cameraFields);
        TemporaryDirectory input{"player-data-input"};
        const std::string description =
            input.Write("cameras.json", CameraScene(c.brainFields, c.cameraFields));
        const ChildProcessResult run = RunBuilder({description, input.Path() + "/out"});
        EXPECT_EQ(run.exitCode, 1) << run.err;
        // The place and the reason are checked apart from each other, because the message has
        // further words between them.
        EXPECT_NE(run.err.find(c.field), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        // A refused description writes no level. The run's message is printed along with a
        // failure, to show how far the builder got.
        EXPECT_FALSE(std::filesystem::exists(input.Path() + "/out/Data/level0")) << run.err;
    }
}
