// Feeds arbitrary bytes to the save system's two readers of outside data: the first byte chooses
// the reader, the rest is the input.
// - Even first byte: the bytes are the local save file when a save system starts (LoadLocal).
//   Either the file loads (the save system holds values, the file stays; one damaged in part is
//   copied aside once, and a value saved then writes a file that a fresh save system loads with every
//   value, without a second copy) or it is set aside whole under a new name, the save file is gone
//   and the save system holds nothing; then a value saved writes a file that a fresh save system
//   loads.
// - Odd first byte: the bytes are a cloud copy merged into a save system that holds one result.
//   Either nothing is merged (false; the values are as they were) or the merge answers true and the
//   values were rebuilt from the local file, which a fresh save system loads.
// Anything else is a finding and aborts: a crash, a sanitizer report, a hang, an escaped exception,
// or an answer that breaks those rules.
//
// The engine is started once as the player starts it; the user's data folder is a fresh folder
// under /tmp. The mobile services stay absent: their answers are delivered after each run, to save
// systems disposed by then, so they are dropped.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Fuzz/LevelFuzzEngine.h"
#include "Game/Flow/SaveSystem.h"
#include "Game/Save/Json/SaveKit3Settings.h"
#include "ScriptingRuntime/Runtime.h"

#include "MobileServices/MobileServices.h"

// The collector scans thread stacks; AddressSanitizer's fake stacks would hide locals from it.
extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0";
}
// An undefined-behaviour report is a finding, not a note.
extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}

namespace
{
namespace fs = std::filesystem;

std::string g_Folder;

[[noreturn]] void Fail(const char* what)
{
    levelfuzz::Fail("fuzz_save_system", what);
}

std::string SaveFile()
{
    return SaveKit3Settings().FullPath();
}

void Clean()
{
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(fs::path(SaveFile()).parent_path(), ignored))
        if (entry.path().filename().string().rfind("SaveFile.json", 0) == 0)
            fs::remove_all(entry.path(), ignored);
}

void WriteSaveFile(const std::uint8_t* data, std::size_t size)
{
    std::ofstream(SaveFile(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::size_t SetAsideCount()
{
    std::size_t count = 0;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(fs::path(SaveFile()).parent_path(), ignored))
        if (entry.path().filename().string().rfind(std::string("SaveFile.json") + Game::SaveSystem::kSetAsideSuffix,
                                                   0) == 0)
            ++count;
    return count;
}

// A fresh save system loads the file and holds `expected` values.
void ExpectLoads(std::int32_t expected)
{
    Game::SaveSystem* fresh = Game::SaveSystem::New();
    if (!fresh->get_IsLoaded() || fresh->get_ValueCount() != expected)
        Fail("a file the save system wrote does not load back");
    fresh->Dispose();
}

void LoadLocal(const std::uint8_t* data, std::size_t size)
{
    WriteSaveFile(data, size);
    Game::SaveSystem* save = Game::SaveSystem::New();
    if (save->get_IsLoaded())
    {
        // A file damaged in part stays and is copied aside once; the next save keeps its progress.
        const std::size_t copies = SetAsideCount();
        if (!fs::exists(SaveFile()) || copies > 1)
            Fail("a loaded file was moved, or copied aside more than once");
        const std::string key = std::string(Game::SaveSystem::kLevelKeyMarker) + "fuzz";
        const std::int32_t expected = save->get_ValueCount() + (save->HasValue(key) ? 0 : 1);
        save->SetInt(key, 1);
        save->Dispose();
        ExpectLoads(expected);
        if (SetAsideCount() != copies)
            Fail("the same damage was copied aside again");
        return;
    }
    if (fs::exists(SaveFile()) || SetAsideCount() != 1 || save->get_ValueCount() != 0)
        Fail("a damaged file was not set aside, or values were kept");
    save->SetInt(std::string(Game::SaveSystem::kLevelKeyMarker) + "fuzz", 1);
    save->Dispose();
    ExpectLoads(1);
}

void MergeCloud(const std::uint8_t* data, std::size_t size)
{
    Game::SaveSystem* save = Game::SaveSystem::New();
    save->SetInt(std::string(Game::SaveSystem::kLevelKeyMarker) + "local", 2);
    const std::int32_t before = save->get_ValueCount();
    const bool merged = save->MergeCloudData(std::vector<std::uint8_t>(data, data + size));
    if (!merged && save->get_ValueCount() != before)
        Fail("a refused cloud copy changed the values");
    const std::int32_t after = save->get_ValueCount();
    save->Dispose();
    ExpectLoads(after);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string pattern = "/tmp/fuzz-save-system-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        Fail("no temporary folder");
    g_Folder = pattern;
    ::setenv("XDG_DATA_HOME", g_Folder.c_str(), 1);
    ::setenv("XDG_CACHE_HOME", g_Folder.c_str(), 1);
    levelfuzz::StartGameEngine("fuzz_save_system");
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(g_Folder, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static std::size_t runs = 0;
    if (size == 0)
        return 0;
    Clean();
    if ((data[0] & 1) == 0)
        LoadLocal(data + 1, size - 1);
    else
        MergeCloud(data + 1, size - 1);
    mobileservices::GetServices().Update();
    if (++runs % 256 == 0)
        scripting::CollectGarbage();
    return 0;
}
