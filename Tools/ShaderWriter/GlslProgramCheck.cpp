#include "Tools/ShaderWriter/GlslProgramCheck.h"

#include <openssl/evp.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_set>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GlslProgramText.h"
#include "Runtime/Utilities/DynamicArray.h"

extern char** environ;

namespace
{
struct StageInfo
{
    const char* label;  // in messages
    const char* region; // the "#ifdef" name
    const char* suffix; // the validator's stage name (and the file's suffix)
};
constexpr StageInfo kStages[kGlslStageCount] = {{"", "", ""},
                                                {"vertex", "VERTEX", "vert"},
                                                {"fragment", "FRAGMENT", "frag"},
                                                {"geometry", "GEOMETRY", "geom"},
                                                {"hull", "HULL", "tesc"},
                                                {"domain", "DOMAIN", "tese"}};
// A compute kernel: the whole text, no region.
constexpr StageInfo kComputeStage = {"compute", "", "comp"};
// The validator's output is read up to this size; its first error line is all the check reports.
constexpr size_t kMaxOutput = 64 * 1024;

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t begin = 0;
    while (begin <= text.size())
    {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(begin, end - begin);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        begin = end + 1;
    }
    return lines;
}

std::string TrimmedRight(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.pop_back();
    return s;
}

// The 1-based line of `text` that holds the stage source's line `stageLine`: the line itself when
// the stage is the whole text, else the first equal line after the stage's "#ifdef" line, else the
// first equal line anywhere; 0 when none is equal.
int LineInText(const std::string& text, const StageInfo& stage, const std::string& source, int stageLine)
{
    const std::vector<std::string> stageLines = Lines(source);
    if (stageLine < 1 || size_t(stageLine) > stageLines.size())
        return 0;
    if (source == text) // a compute kernel: the text is the stage
        return stageLine;
    const std::string wanted = TrimmedRight(stageLines[size_t(stageLine) - 1]);
    const std::vector<std::string> lines = Lines(text);
    const std::string opening = std::string("#ifdef ") + stage.region;
    int anywhere = 0;
    bool inStage = false;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        if (TrimmedRight(lines[i]).rfind(opening, 0) == 0)
            inStage = true;
        if (TrimmedRight(lines[i]) != wanted)
            continue;
        if (inStage)
            return int(i + 1);
        if (anywhere == 0)
            anywhere = int(i + 1);
    }
    return anywhere;
}

// The "#version" the source declares ("" for none) and the line it is on.
std::string DeclaredVersion(const std::string& source, int& line)
{
    const std::vector<std::string> lines = Lines(source);
    for (size_t i = 0; i < lines.size(); ++i)
    {
        size_t at = lines[i].find_first_not_of(" \t");
        if (at == std::string::npos || lines[i].compare(at, 8, "#version") != 0)
            continue;
        line = int(i + 1);
        std::string value = TrimmedRight(lines[i].substr(at + 8));
        value.erase(0, std::min(value.size(), value.find_first_not_of(" \t")));
        return value;
    }
    line = 0;
    return std::string();
}

// Why a declared version does not fit the program's level; empty when it fits.
std::string VersionProblem(const std::string& version, GlslProgramLevel level)
{
    const bool es1 = version.empty() || version == "100";
    const bool es3 = version == "300 es" || version == "310 es" || version == "320 es";
    if (!es1 && !es3)
        return "declares \"#version " + version + "\", not a GLSL ES version (100, 300 es, 310 es or 320 es)";
    if (level == GlslProgramLevel::kES2 && !es1)
        return "declares \"#version " + version + "\"; an OpenGL ES 2 program is GLSL ES 1.00";
    return std::string();
}

// A private folder for the stage files, removed with what it holds when the scope ends.
class PrivateFolder
{
public:
    PrivateFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base != nullptr && base[0] == '/' ? base : "/tmp") + "/glsl-check-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()) != nullptr)
            m_Path = buffer.data();
        else
            m_Error = std::strerror(errno);
    }
    ~PrivateFolder()
    {
        for (const std::string& file : m_Files)
            unlink(file.c_str());
        if (!m_Path.empty())
            rmdir(m_Path.c_str());
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    bool Ready() const { return !m_Path.empty(); }
    const std::string& Error() const { return m_Error; }
    // The path of a new file in the folder (removed at the end), its name made unique by a count.
    std::string File(const std::string& name)
    {
        m_Files.push_back(m_Path + "/" + std::to_string(m_Files.size()) + "-" + name);
        return m_Files.back();
    }

private:
    std::string m_Path;
    std::string m_Error;
    std::vector<std::string> m_Files;
};

bool WriteNewFile(const std::string& path, const std::string& bytes)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    size_t written = 0;
    while (written < bytes.size())
    {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            close(fd);
            return false;
        }
        written += size_t(n);
    }
    return close(fd) == 0;
}

std::string ReadBounded(const std::string& path)
{
    std::string bytes;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return bytes;
    char buffer[4096];
    while (bytes.size() < kMaxOutput)
    {
        const ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(buffer, std::min(size_t(n), kMaxOutput - bytes.size()));
    }
    close(fd);
    return bytes;
}

// Runs `validator -S <stage> <source>` with its output in `output`; the exit status, or -1 with
// the reason in error when it could not be run or did not exit.
int RunValidator(const char* validator, const char* stage, const std::string& source,
                 const std::string& output, std::string& error)
{
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
    {
        error = "the GLSL validator cannot be started";
        return -1;
    }
    if (posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) != 0 ||
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600) !=
            0 ||
        posix_spawn_file_actions_adddup2(&actions, 1, 2) != 0)
    {
        posix_spawn_file_actions_destroy(&actions);
        error = "the GLSL validator's output file cannot be set up";
        return -1;
    }
    std::string program(validator);
    std::vector<char*> argv = {program.data(), const_cast<char*>("-S"), const_cast<char*>(stage),
                               const_cast<char*>(source.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, validator, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
    {
        error = std::string("the GLSL validator '") + validator + "' cannot be run (" +
                std::strerror(spawned) + "); install glslang-tools (tools/install-deps.sh does)";
        return -1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
        {
            error = std::string("the GLSL validator could not be waited for (") + std::strerror(errno) + ")";
            return -1;
        }
    if (!WIFEXITED(status))
    {
        error = std::string("the GLSL validator '") + validator + "' ended without an exit status";
        return -1;
    }
    return WEXITSTATUS(status);
}

// The first "ERROR: <file>:<line>: <message>" of the validator's output: its line (0 when it has
// none) and message; false when there is no error line.
bool FirstError(const std::string& output, int& line, std::string& message)
{
    for (const std::string& raw : Lines(output))
    {
        if (raw.rfind("ERROR: ", 0) != 0)
            continue;
        const std::string rest = TrimmedRight(raw.substr(7));
        line = 0;
        message = rest;
        const size_t colon = rest.find(':');
        if (colon != std::string::npos)
        {
            const size_t end = rest.find(": ", colon + 1);
            const std::string digits =
                end == std::string::npos ? "" : rest.substr(colon + 1, end - colon - 1);
            if (!digits.empty() && digits.size() < 9 &&
                digits.find_first_not_of("0123456789") == std::string::npos)
            {
                line = std::atoi(digits.c_str());
                message = rest.substr(end + 2);
            }
        }
        return true;
    }
    return false;
}

std::string FirstNonEmptyLine(const std::string& output)
{
    for (const std::string& line : Lines(output))
        if (!TrimmedRight(line).empty())
            return TrimmedRight(line);
    return std::string();
}

// Compiles one stage's source (cut from `text`, whose lines the messages name) with the validator.
bool CheckStage(PrivateFolder& folder, const StageInfo& stage, const std::string& text,
                const std::string& source, GlslProgramLevel level, const char* validator, std::string& error)
{
    const auto where = [&](int stageLine)
    {
        const int line = LineInText(text, stage, source, stageLine);
        return std::string(stage.label) + " stage, " +
               (line > 0 ? "line " + std::to_string(line) : "stage line " + std::to_string(stageLine));
    };
    int versionLine = 0;
    const std::string problem = VersionProblem(DeclaredVersion(source, versionLine), level);
    if (!problem.empty())
    {
        error = where(versionLine) + ": " + problem;
        return false;
    }
    const std::string path = folder.File(std::string("stage.") + stage.suffix);
    const std::string output = folder.File(std::string("stage.") + stage.suffix + ".out");
    if (!WriteNewFile(path, source))
    {
        error = std::string("the ") + stage.label + " stage could not be written for the GLSL validator";
        return false;
    }
    std::string runError;
    const int status = RunValidator(validator, stage.suffix, path, output, runError);
    if (status < 0)
    {
        error = runError;
        return false;
    }
    if (status == 0)
        return true;
    const std::string said = ReadBounded(output);
    int line = 0;
    std::string message;
    if (FirstError(said, line, message))
        error = (line > 0 ? where(line) : std::string(stage.label) + " stage") + ": " + message;
    else
        error = std::string(stage.label) + " stage: the GLSL validator exited with status " +
                std::to_string(status) + ": " + FirstNonEmptyLine(said);
    return false;
}

// ---- kept answers

// Where `validator` resolves to (a name is looked up on PATH as the spawn does) with that file's
// size and modification time; empty when no such executable file is found.
std::string ValidatorIdentity(const char* validator)
{
    const auto describe = [&](const std::string& path) -> std::string
    {
        struct stat info;
        if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || access(path.c_str(), X_OK) != 0)
            return std::string();
        return std::string(validator) + '\n' + path + '\n' + std::to_string(info.st_size) + '\n' +
               std::to_string(info.st_mtim.tv_sec) + '.' + std::to_string(info.st_mtim.tv_nsec);
    };
    if (std::strchr(validator, '/') != nullptr)
        return describe(validator);
    const char* path = std::getenv("PATH");
    const std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t begin = 0;
    while (begin <= folders.size())
    {
        size_t end = folders.find(':', begin);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = end > begin ? folders.substr(begin, end - begin) : std::string(".");
        const std::string found = describe(folder + "/" + validator);
        if (!found.empty())
            return found;
        begin = end + 1;
    }
    return std::string();
}

// The passes of this process: kept until it ends (label Permanent), sorted for a binary search.
using PassKey = std::array<char, 64>;

PassKey ToPassKey(const std::string& key)
{
    PassKey out{};
    std::memcpy(out.data(), key.data(), std::min(key.size(), out.size()));
    return out;
}

struct PassedStages
{
    std::mutex lock;
    dynamic_array<PassKey> keys{kMemPermanent};

    bool Has(const std::string& key)
    {
        const PassKey wanted = ToPassKey(key);
        std::lock_guard<std::mutex> hold(lock);
        return std::binary_search(keys.begin(), keys.end(), wanted);
    }
    void Add(const std::string& key)
    {
        const PassKey added = ToPassKey(key);
        std::lock_guard<std::mutex> hold(lock);
        PassKey* at = std::lower_bound(keys.begin(), keys.end(), added);
        if (at == keys.end() || *at != added)
            keys.insert(at, added);
    }
};

PassedStages& Passed()
{
    // Never destroyed: checks may run while the process ends.
    static PassedStages* passed = new (MALLOC_WITH_LABEL(kMemPermanent, sizeof(PassedStages))) PassedStages();
    return *passed;
}

// The shared folder of answers, "" when none is set (a relative one is refused, once, on stderr).
std::string CacheFolder()
{
    const char* value = std::getenv(kGlslCheckCacheVariable);
    if (value == nullptr || value[0] == '\0')
        return std::string();
    if (value[0] != '/')
    {
        static std::once_flag said;
        std::call_once(said,
                       [&]
                       {
                           std::fprintf(stderr, "GLSL check: %s=\"%s\" is not an absolute folder; not used\n",
                                        kGlslCheckCacheVariable, value);
                       });
        return std::string();
    }
    return value;
}

std::string CacheEntry(const std::string& key)
{
    return "glsl-check pass " + key + "\n";
}

bool CachedPass(const std::string& folder, const std::string& key)
{
    if (folder.empty())
        return false;
    const int fd = open((folder + "/" + key).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const std::string expected = CacheEntry(key);
    std::string bytes;
    char buffer[256];
    while (bytes.size() <= expected.size())
    {
        const ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(buffer, size_t(n));
    }
    close(fd);
    return bytes == expected;
}

// Keeps a pass in the folder: written whole under a name of its own, then renamed over the entry.
// A folder that cannot be made or written keeps nothing (the answer is still kept in-process).
void StorePass(const std::string& folder, const std::string& key)
{
    if (folder.empty())
        return;
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1))
    {
        mkdir(folder.substr(0, slash).c_str(), 0700);
        if (slash == std::string::npos)
            break;
    }
    static std::atomic<unsigned> counter{0};
    const std::string temporary =
        folder + "/.tmp-" + key + "-" + std::to_string(getpid()) + "-" + std::to_string(counter.fetch_add(1));
    if (!WriteNewFile(temporary, CacheEntry(key)) ||
        rename(temporary.c_str(), (folder + "/" + key).c_str()) != 0)
        unlink(temporary.c_str());
}

bool KnownPass(const std::string& key, const std::string& folder)
{
    if (Passed().Has(key))
        return true;
    if (!CachedPass(folder, key))
        return false;
    Passed().Add(key);
    return true;
}

void KeepPass(const std::string& key, const std::string& folder)
{
    Passed().Add(key);
    StorePass(folder, key);
}

// ---- checking many programs

// At most this many stage files go to one validator run (its argument vector stays small).
constexpr size_t kStagesPerRun = 64;

struct Request
{
    const std::string* text;
    GlslProgramLevel level;
    bool compute;
};

struct StageJob
{
    const StageInfo* stage = nullptr;
    std::string source;
    std::string problem; // the version's problem, already placed in the text
    std::string key;     // empty: no kept answer may be used (no validator found)
};

struct ProgramPlan
{
    std::string error; // a missing stage
    std::vector<StageJob> stages;
};

ProgramPlan Plan(const Request& request, const std::string& identity)
{
    ProgramPlan plan;
    const std::string& text = *request.text;
    const auto add = [&](const StageInfo& stage, std::string source)
    {
        StageJob job;
        job.stage = &stage;
        int versionLine = 0;
        const std::string problem = VersionProblem(DeclaredVersion(source, versionLine), request.level);
        if (!problem.empty())
        {
            const int line = LineInText(text, stage, source, versionLine);
            job.problem =
                std::string(stage.label) + " stage, " +
                (line > 0 ? "line " + std::to_string(line) : "stage line " + std::to_string(versionLine)) +
                ": " + problem;
        }
        else if (!identity.empty())
            job.key =
                GlslCheckSha256(identity + '\n' + (request.level == GlslProgramLevel::kES2 ? "es2" : "es3") +
                                '\n' + stage.suffix + '\n' + source);
        job.source = std::move(source);
        plan.stages.push_back(std::move(job));
    };
    if (request.compute)
    {
        add(kComputeStage, text);
        return plan;
    }
    const GlslStageSources split = SplitGlslStages(text);
    for (int s : {int(kGlslStageVertex), int(kGlslStageFragment)})
        if (split.stage[s].empty())
        {
            plan.error = std::string("no ") + kStages[s].label + " stage (\"#ifdef " + kStages[s].region +
                         "\" region)";
            return plan;
        }
    for (int s = kGlslStageVertex; s < kGlslStageCount; ++s)
        if (!split.stage[s].empty())
            add(kStages[s],
                s == kGlslStageFragment ? PatchGlslFragmentPrecision(split.stage[s], true) : split.stage[s]);
    return plan;
}

// Runs the validator once over `jobs` (each its own file, its stage from the file's suffix): true
// when it passed every one of them.
bool RunMany(PrivateFolder& folder, const std::vector<const StageJob*>& jobs, const char* validator)
{
    std::vector<std::string> files;
    for (const StageJob* job : jobs)
    {
        files.push_back(folder.File("many" + std::to_string(files.size()) + "." + job->stage->suffix));
        if (!WriteNewFile(files.back(), job->source))
            return false;
    }
    const std::string output = folder.File("many.out");
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    bool ready = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
                 posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                                  0600) == 0 &&
                 posix_spawn_file_actions_adddup2(&actions, 1, 2) == 0;
    std::string program(validator);
    std::vector<char*> argv = {program.data()};
    for (std::string& file : files)
        argv.push_back(file.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ready = ready && posix_spawnp(&pid, validator, &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!ready)
        return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    for (const std::string& file : files)
        unlink(file.c_str());
    unlink(output.c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int CheckRequests(const std::vector<Request>& requests, std::string& error, const char* validator)
{
    const std::string identity = ValidatorIdentity(validator);
    const std::string cache = identity.empty() ? std::string() : CacheFolder();
    std::vector<ProgramPlan> plans;
    plans.reserve(requests.size());
    for (const Request& request : requests)
        plans.push_back(Plan(request, identity));

    // The stages no kept answer covers, each text once, compiled many to a run.
    std::unordered_set<std::string> passed;
    std::vector<const StageJob*> unknown;
    {
        std::unordered_set<std::string> seen;
        for (const ProgramPlan& plan : plans)
            for (const StageJob& job : plan.stages)
            {
                if (job.key.empty() || !job.problem.empty() || !seen.insert(job.key).second)
                    continue;
                if (KnownPass(job.key, cache))
                    passed.insert(job.key);
                else
                    unknown.push_back(&job);
            }
    }
    std::unique_ptr<PrivateFolder> folder;
    const auto openFolder = [&]() -> bool
    {
        if (!folder)
            folder = std::make_unique<PrivateFolder>();
        if (folder->Ready())
            return true;
        error = "no temporary folder for the GLSL validator (" + folder->Error() + ")";
        return false;
    };
    // A lone stage gains nothing from a run of many: it is compiled below with its own messages.
    if (unknown.size() > 1 && openFolder())
        for (size_t begin = 0; begin < unknown.size(); begin += kStagesPerRun)
        {
            const std::vector<const StageJob*> chunk(
                unknown.begin() + std::ptrdiff_t(begin),
                unknown.begin() + std::ptrdiff_t(std::min(unknown.size(), begin + kStagesPerRun)));
            if (!RunMany(*folder, chunk, validator))
                continue;
            for (const StageJob* job : chunk)
            {
                passed.insert(job->key);
                KeepPass(job->key, cache);
            }
        }

    // In order, the first failure: a missing stage, a version that does not fit, or a stage that does
    // not compile alone (so its message is the validator's own for that stage).
    for (size_t i = 0; i < plans.size(); ++i)
    {
        if (!plans[i].error.empty())
        {
            error = plans[i].error;
            return int(i);
        }
        for (const StageJob& job : plans[i].stages)
        {
            if (!job.problem.empty())
            {
                error = job.problem;
                return int(i);
            }
            if (!job.key.empty() && passed.count(job.key) != 0)
                continue;
            if (!openFolder())
                return int(i);
            if (!CheckStage(*folder, *job.stage, *requests[i].text, job.source, requests[i].level, validator,
                            error))
                return int(i);
            if (!job.key.empty())
            {
                passed.insert(job.key);
                KeepPass(job.key, cache);
            }
        }
    }
    return -1;
}
} // namespace

std::string GlslCheckSha256(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr) != 1 || size != 32)
        return std::string();
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < size; ++i)
    {
        hex.push_back(kDigits[digest[i] >> 4]);
        hex.push_back(kDigits[digest[i] & 0xf]);
    }
    return hex;
}

int CheckGlslProgramTexts(const std::vector<GlslProgramToCheck>& programs, std::string& error,
                          const char* validator)
{
    std::vector<Request> requests;
    requests.reserve(programs.size());
    for (const GlslProgramToCheck& program : programs)
        requests.push_back({&program.text, program.level, false});
    return CheckRequests(requests, error, validator);
}

bool CheckGlslProgramText(const std::string& text, GlslProgramLevel level, std::string& error,
                          const char* validator)
{
    return CheckRequests({{&text, level, false}}, error, validator) < 0;
}

bool CheckGlslComputeText(const std::string& text, std::string& error, const char* validator)
{
    return CheckRequests({{&text, GlslProgramLevel::kES3, true}}, error, validator) < 0;
}
