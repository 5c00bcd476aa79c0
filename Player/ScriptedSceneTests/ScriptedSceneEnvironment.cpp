/*
 * Prepares the data folders and the process state that the scripted scene tests share. A global
 * googletest environment starts and stops the scripting runtime once, builds one folder for each
 * data variant by running the builder as a child process, and then plays one whole scene as a
 * warm-up. The variant with the changed class is an ordinary type-tree build whose stored assembly
 * names are patched afterwards. Paths and the first error are kept in one static record, which the
 * accessors read, so they are meaningful only after the environment's SetUp.
 */
#include "Player/ScriptedSceneTests/ScriptedSceneEnvironment.h"

#include <cstdarg>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "Player/ScriptedSceneTests/ScriptedSceneData.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/ChildProcess.h"
#include "Tests/LogCapture.h"

// The collector finds references on thread stacks; AddressSanitizer's fake stacks would move locals
// off them, so this executable keeps them on the real stack.
extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0";
}

namespace scriptedscene
{
namespace
{
constexpr int kBuilderDeadlineSeconds = 120;
// 1/32 is exact in binary, so summing the frame times adds no rounding error; 130 frames make
// 4.0625 seconds.
constexpr double kWarmUpFrameSeconds = 1.0 / 32.0;
constexpr int kWarmUpFramesAfterActivation = 130;
constexpr int kWarmUpFramesAfterDestroy = 8;

// Both arrays are indexed by the SceneData value. A data path stays empty until its folder has
// been built completely, and the error holds the first failure.
struct Folders
{
    std::unique_ptr<TemporaryDirectory> directories[3];
    std::string data[3];
    std::string error;
};

Folders& GetFolders()
{
    static Folders folders;
    return folders;
}

size_t Index(SceneData data)
{
    return static_cast<size_t>(data);
}

// Builds one variant in a temporary directory of its own, so that patching the changed-class data
// cannot touch the plain type-tree data. The path is published only after every step succeeded; an
// error from the build or the patch is prefixed with the variant's name.
std::string MakeFolder(SceneData data)
{
    Folders& folders = GetFolders();
    auto& directory = folders.directories[Index(data)];
    directory = std::make_unique<TemporaryDirectory>("scripted-scene");
    if (directory->Path().empty())
        return "no temporary folder could be made";
    std::string error = BuildScriptedSceneData(*directory, data != SceneData::kNoTypeTrees);
    const std::string dataFolder = directory->Path() + "/Data";
    if (error.empty() && data == SceneData::kChangedClass)
        error = MoveScriptToChangedClass(dataFolder);
    if (error.empty())
        folders.data[Index(data)] = dataFolder;
    return error.empty() ? error : std::string(SceneDataName(data)) + ": " + error;
}

class ScriptedSceneEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static const char* const kArguments[] = {""};
        SetConsoleHook(&Quiet);
        const bool started =
            StartScriptingRuntime(core::string("Managed"), core::string("Managed"), 1, kArguments);
        // The hook comes off before the assertion, because a failed ASSERT_TRUE returns from SetUp
        // at once and would leave the console silenced.
        SetConsoleHook(nullptr);
        ASSERT_TRUE(started);
        ShutdownScriptingRuntime();

        Folders& folders = GetFolders();
        for (SceneData data : {SceneData::kTypeTrees, SceneData::kNoTypeTrees, SceneData::kChangedClass})
        {
            // A failed variant does not stop the others from being built, but only the first error
            // is kept.
            std::string error = MakeFolder(data);
            if (!error.empty() && folders.error.empty())
                folders.error = error;
        }
        // The warm-up plays the type-tree folder, so it is skipped once any build has failed.
        if (!folders.error.empty())
            return;
        WarmUp();
    }

    void TearDown() override
    {
        Folders& folders = GetFolders();
        for (auto& directory : folders.directories)
            directory.reset();
    }

private:
    static int Quiet(int, const char*, va_list) { return 0; }

    static void RunFrames(ScriptedPlayer& player, int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            player.Frame(kWarmUpFrameSeconds);
            // Collecting after every frame takes the collector's paths into the warm-up as well.
            scripting::CollectGarbage();
        }
    }

    // One whole run as a test makes it (frames with collections, the runner destroyed): class
    // members, invokers, the loop's tables and what each path builds on first use stay for the
    // process, so they belong in every test's baseline.
    static void WarmUp()
    {
        SetConsoleHook(&Quiet);
        {
            // Declared before the player, so the capture is still in place while the player is
            // destroyed.
            LogCapture capture;
            ScriptedPlayer player;
            if (player.Start(SceneDataFolder(SceneData::kTypeTrees)).empty() &&
                player.RunUntilSceneActive(kWarmUpFrameSeconds))
            {
                RunFrames(player, kWarmUpFramesAfterActivation);
                if (GameObject* runner = FindRoot(kRunnerName))
                {
                    // The tests hold records of the wrapper across the destroy.
                    ScriptingGCHandle strong;
                    ScriptingGCHandle weak;
                    if (MonoBehaviour* behaviour = FindScriptBehaviour(*runner))
                    {
                        // Both handles refer to the same managed instance and are released only
                        // after its object has been destroyed, so the destroy runs with a strong
                        // and a weak record outstanding.
                        AcquireStrongGCHandle(strong, behaviour->GetInstance());
                        AcquireWeakGCHandle(weak, behaviour->GetInstance());
                    }
                    DestroyObjectImmediately(runner);
                    FreeGCHandle(strong);
                    FreeGCHandle(weak);
                }
                RunFrames(player, kWarmUpFramesAfterDestroy);
            }
            // Reached also when the start or the activation failed.
            player.Stop();
        }
        SetConsoleHook(nullptr);
    }
};

// The initialiser does the work: it registers the environment before main runs the tests.
// googletest owns the object from then on, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const g_Environment =
    ::testing::AddGlobalTestEnvironment(new ScriptedSceneEnvironment);

bool ReadFile(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Replaces every stored string `from` (a 4-byte little-endian length, then the bytes) by `to` of the
// same length; the number replaced.
size_t ReplaceStoredString(std::string& bytes, const std::string& from, const std::string& to)
{
    std::string stored(4, '\0');
    const uint32_t length = static_cast<uint32_t>(from.size());
    for (int i = 0; i < 4; ++i)
        stored[i] = static_cast<char>((length >> (8 * i)) & 0xff);
    // The length is part of the search, so "Samples" (07 00 00 00, then the name) does not match
    // inside a stored "Samples.dll", whose length bytes are 0b 00 00 00.
    const std::string pattern = stored + from;
    size_t count = 0;
    for (size_t at = bytes.find(pattern); at != std::string::npos;
         at = bytes.find(pattern, at + pattern.size()))
    {
        // The length bytes are left alone, which is right only because both names have the same
        // size; no later offset in the file moves either.
        bytes.replace(at + 4, from.size(), to);
        ++count;
    }
    return count;
}
} // namespace

const char* SceneDataName(SceneData data)
{
    switch (data)
    {
        case SceneData::kTypeTrees:
            return "TypeTrees";
        case SceneData::kNoTypeTrees:
            return "NoTypeTrees";
        case SceneData::kChangedClass:
            return "ChangedClass";
    }
    return "?";
}

const std::string& SceneDataFolder(SceneData data)
{
    return GetFolders().data[Index(data)];
}

const std::string& SceneDataError()
{
    return GetFolders().error;
}

// The description is written beside the Data folder, not in it, so the later patching pass does
// not meet its text.
std::string BuildScriptedSceneData(const TemporaryDirectory& folder, bool typeTrees)
{
    const std::string description = folder.Write("description.json", kScriptedSceneDescription);
    std::vector<std::string> arguments = {"--archive", "none"};
    if (!typeTrees)
        arguments.push_back("--no-type-trees");
    arguments.push_back(description);
    arguments.push_back(folder.Path());
    const ChildProcessResult result =
        RunChildProcess(PLAYER_DATA_BUILDER_PATH, arguments, kBuilderDeadlineSeconds);
    if (!result.started)
        return "the builder did not start: " + result.error;
    // Both output streams go into the message, since the builder's own words are the only account
    // of the failure.
    if (result.timedOut || result.exitCode != 0)
        return "the builder failed: " + result.out + result.err;
    return "";
}

// Patches the regular files directly inside the folder, without descending into subfolders. Files
// without a match are not rewritten.
std::string MoveScriptToChangedClass(const std::string& dataFolder)
{
    size_t images = 0;
    size_t namespaces = 0;
    std::error_code error;
    // With the error code passed, a folder that cannot be opened gives an empty loop, not an
    // exception, and is reported after it.
    for (const auto& entry : std::filesystem::directory_iterator(dataFolder, error))
    {
        if (!entry.is_regular_file())
            continue;
        std::string bytes;
        if (!ReadFile(entry.path().string(), bytes))
            return "'" + entry.path().string() + "' could not be read";
        const size_t inFile = ReplaceStoredString(bytes, "Samples.dll", kChangedImageName);
        const size_t namespacesInFile = ReplaceStoredString(bytes, "Samples", kChangedNamespace);
        if (inFile + namespacesInFile == 0)
            continue;
        images += inFile;
        namespaces += namespacesInFile;
        std::ofstream(entry.path(), std::ios::binary | std::ios::trunc) << bytes;
    }
    if (error)
        return "'" + dataFolder + "' could not be listed: " + error.message();
    // Both names must be found at least once across the files, though not in the same one; moving
    // just one would leave the script naming a class that does not match its assembly.
    if (images == 0 || namespaces == 0)
        return "the data holds no stored \"Samples.dll\" and \"Samples\" names to move";
    return "";
}
} // namespace scriptedscene
