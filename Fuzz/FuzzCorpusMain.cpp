// The test build's run of the fuzz targets over their seed corpora. Every target's source is built
// into this one program with its two entries renamed after it (engine_fuzz in the test build), so
// `fuzz-corpus NAME [FILE|FOLDER]...` runs one target as a fuzzer run over a corpus with -runs=0
// does: the target's initialisation, the empty input, then every file once (a folder's files, one
// level deep, smallest first, then by name). Anything the target reports on an input (a crash, a
// sanitizer report, a broken promise) ends the process as it ends a fuzzing run, after a line naming
// the input on stderr. Exit status 0 when every input ran; 1 for a file that cannot be read; 64 for
// bad usage (an unknown target).
//
// The sanitizer settings the targets ask for are the runner's: no stack frames kept after return
// (the collector scans the stack), undefined behaviour halts with its stack, and the leak check at
// exit takes the running target's own suppressions (blocks its statics keep for the process's life)
// beside the engine's. The user's data and cache folders are a fresh folder under /tmp for the run
// (removed at exit), so a target that saves (preferences, spreadsheets, save files) never writes into
// the user's home.
//
// Threads: main thread only.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "Fuzz/FuzzCorpusTargets.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
namespace fs = std::filesystem;

constexpr const char kSuppressedMark[] = "FUZZ_CORPUS_SUPPRESSED";

// A target with leak suppressions of its own: the program runs itself once more with them added to
// the leak checker's options (a memory file the new image inherits, so nothing is left on disk).
// Returns only when there is nothing to add or the run cannot be made (said on stderr).
void RunWithLeakSuppressions(const FuzzCorpusTarget& target, char** argv)
{
    if (target.leakSuppressions == nullptr || std::getenv(kSuppressedMark) != nullptr)
        return;
    const std::string text = target.leakSuppressions();
    const int fd = ::memfd_create("fuzz-corpus-suppressions", 0);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    {
        std::fprintf(stderr, "fuzz-corpus: the leak suppressions cannot be written: %s\n",
                     std::strerror(errno));
        return;
    }
    const char* before = std::getenv("LSAN_OPTIONS");
    std::string options = before != nullptr && *before != '\0' ? std::string(before) + ":" : std::string();
    options += "suppressions=/proc/self/fd/" + std::to_string(fd);
    ::setenv("LSAN_OPTIONS", options.c_str(), 1);
    ::setenv(kSuppressedMark, "1", 1);
    ::execv("/proc/self/exe", argv);
    std::fprintf(stderr, "fuzz-corpus: the run with leak suppressions cannot start: %s\n",
                 std::strerror(errno));
    std::exit(1);
}

struct Input
{
    std::uintmax_t size;
    std::string path;
};

// The inputs the arguments name, folders listed one level deep; false (printed) for one that is not
// there.
bool CollectInputs(int argc, char** argv, std::vector<Input>& inputs)
{
    for (int i = 2; i < argc; ++i)
    {
        std::error_code error;
        const fs::path named(argv[i]);
        if (fs::is_directory(named, error))
        {
            std::vector<Input> folder;
            for (const fs::directory_entry& entry : fs::directory_iterator(named, error))
                if (entry.is_regular_file(error))
                    folder.push_back({entry.file_size(error), entry.path().string()});
            std::sort(folder.begin(), folder.end(),
                      [](const Input& a, const Input& b)
                      { return a.size != b.size ? a.size < b.size : a.path < b.path; });
            inputs.insert(inputs.end(), folder.begin(), folder.end());
        }
        else if (fs::is_regular_file(named, error))
            inputs.push_back({fs::file_size(named, error), named.string()});
        else
        {
            std::fprintf(stderr, "fuzz-corpus: %s is neither a file nor a folder\n", argv[i]);
            return false;
        }
    }
    return true;
}

bool ReadInput(const std::string& path, std::vector<std::uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}
} // namespace

extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0";
}

extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}

int main(int argc, char** argv)
{
    const FuzzCorpusTarget* target = argc >= 2 ? FindFuzzCorpusTarget(argv[1]) : nullptr;
    if (target == nullptr)
    {
        std::fprintf(stderr, "usage: fuzz-corpus TARGET [FILE|FOLDER]...; the targets:");
        for (const FuzzCorpusTarget& known : FuzzCorpusTargets())
            std::fprintf(stderr, " %s", known.name);
        std::fprintf(stderr, "\n");
        return 64;
    }
    RunWithLeakSuppressions(*target, argv);
    static TemporaryDirectory s_UserFolders("vantorel-fuzz-corpus");
    s_UserFolders.UseAsUserFolders();
    std::vector<Input> inputs;
    if (!CollectInputs(argc, argv, inputs))
        return 1;
    if (target->initialize != nullptr)
        target->initialize(&argc, &argv);
    // A fuzzing run tries the empty input first; so does this one.
    const std::uint8_t none = 0;
    target->testOneInput(&none, 0);
    std::vector<std::uint8_t> bytes;
    for (const Input& input : inputs)
    {
        if (!ReadInput(input.path, bytes))
        {
            std::fprintf(stderr, "fuzz-corpus: %s cannot be read\n", input.path.c_str());
            return 1;
        }
        std::fprintf(stderr, "fuzz-corpus: %s: %s (%zu bytes)\n", target->name, input.path.c_str(),
                     bytes.size());
        // A copy of its own, as a fuzzer hands it over: reading past the input is caught.
        std::vector<std::uint8_t> exact(bytes);
        target->testOneInput(exact.empty() ? &none : exact.data(), exact.size());
    }
    std::fprintf(stderr, "fuzz-corpus: %s: %zu inputs and the empty one ran\n", target->name, inputs.size());
    return 0;
}
