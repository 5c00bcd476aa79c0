#include "Tools/ShaderWriter/GlslProgramCheck.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GlslProgramText.h"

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
    // The path of a new file in the folder (removed at the end).
    std::string File(const std::string& name)
    {
        m_Files.push_back(m_Path + "/" + name);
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
} // namespace

bool CheckGlslProgramText(const std::string& text, GlslProgramLevel level, std::string& error,
                          const char* validator)
{
    const GlslStageSources split = SplitGlslStages(text);
    for (int s : {int(kGlslStageVertex), int(kGlslStageFragment)})
        if (split.stage[s].empty())
        {
            error = std::string("no ") + kStages[s].label + " stage (\"#ifdef " + kStages[s].region +
                    "\" region)";
            return false;
        }
    PrivateFolder folder;
    if (!folder.Ready())
    {
        error = "no temporary folder for the GLSL validator (" + folder.Error() + ")";
        return false;
    }
    for (int s = kGlslStageVertex; s < kGlslStageCount; ++s)
    {
        if (split.stage[s].empty())
            continue;
        const std::string source =
            s == kGlslStageFragment ? PatchGlslFragmentPrecision(split.stage[s], true) : split.stage[s];
        if (!CheckStage(folder, kStages[s], text, source, level, validator, error))
            return false;
    }
    return true;
}

bool CheckGlslComputeText(const std::string& text, std::string& error, const char* validator)
{
    PrivateFolder folder;
    if (!folder.Ready())
    {
        error = "no temporary folder for the GLSL validator (" + folder.Error() + ")";
        return false;
    }
    return CheckStage(folder, kComputeStage, text, text, GlslProgramLevel::kES3, validator, error);
}
