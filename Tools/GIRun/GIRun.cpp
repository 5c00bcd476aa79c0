// gi-run: runs the realtime GI of a data folder's first scene headless and prints its state per
// frame. It starts the engine on the data folder as the replaying tools do (Tools/HeadlessEngine: the
// player's start-up on a virtual clock moved 1/60 s a frame, the first scene loaded synchronously) on
// the OpenGL ES device (the meta pass captures albedo and emission there), with the GI budgets on the
// frame-exact clock (1 ms a reading), so the work a frame does never depends on the machine's speed.
// "--threads N" gives the GI manager N processors at 100 % CPU usage on every graphics tier, so its
// kit runs on N "EnlightenWorker" threads; the solver's results are the same bytes at every count.
//
// Standard output gets a "frame" line after each frame and an "end" line; the engine's log goes to
// standard error, with a last line naming the EnlightenWorker threads the process had at the end.
//
// Threads: the main thread runs everything; the GI kit's workers solve inside each frame's update.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <string>
#include <vector>

#include <xxhash.h>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/Component/LightProbes.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/GI/Enlighten/Manager/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/Manager/GIBudgetClock.h"
#include "Runtime/GI/Enlighten/Manager/RealtimeGIModule.h"
#include "Runtime/GI/Enlighten/Textures/GITextureType.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/EnlightenSceneMapping.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Utilities/UnknownOption.h"
#include "Tools/HeadlessEngine/HeadlessEngine.h"
#include "Tools/ScriptedToolSanitizerOptions.h"

namespace
{
constexpr int kExitOK = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 64;

constexpr int kDefaultFrames = 200;
constexpr long kMostFrames = 1000000;
constexpr long kMostThreads = 64;
constexpr const char kWorkerThreadName[] = "EnlightenWorker";

const char kUsage[] =
    "usage: gi-run [--threads N] [--frames N] [--gles VERSION] [--colours F,...] DATA_FOLDER\n"
    "       gi-run --help\n";

const char kHelp[] =
    "Runs the realtime GI of a data folder's first scene headless on the OpenGL ES device, 1/60 s a\n"
    "frame on a virtual clock, and prints its state per frame.\n"
    "\n"
    "Options:\n"
    "  --threads N     give the GI manager N processors at 100 % usage (1 to 64, default 1)\n"
    "  --frames N      run N frames (1 to 1000000, default 200)\n"
    "  --gles VERSION  the OpenGL ES version the driver offers (2.0, 3.0 or 3.2; default 3.0)\n"
    "  --colours F,... after each of these frames, the mean irradiance of every system and the\n"
    "                  probes' mean ambient colour\n"
    "  --help          print this text and exit\n"
    "\n"
    "Output (standard output; the engine's log goes to standard error):\n"
    "  frame F systems S pending P ready R irradiance H directionality H probes H\n"
    "  frame F colour NAME R G B  (with --colours) a system's mean irradiance, NAME its first\n"
    "                             renderer's object\n"
    "  frame F probes R G B       (with --colours) the probes' mean ambient (SH band 0)\n"
    "  end: frames N, updates U, albedo M, outputs O, state H\n"
    "  H is 16 hex digits.\n"
    "\n"
    "Exit status:\n"
    "  0   the frames ran\n"
    "  1   the engine did not start on the data folder, no OpenGL ES device could start, or the\n"
    "      first scene has no realtime GI system\n"
    "  64  bad usage\n";

struct Options
{
    int threads = 1;
    int frames = kDefaultFrames;
    std::string gles = "3.0";
    std::vector<int> colourFrames; // sorted, each at most once
    std::string dataFolder;
};

// "" when text is a whole number from 1 to most (stored in value), else the message for option.
std::string ReadCount(const char* option, const char* value, long most, int& count)
{
    const std::string text = value != nullptr ? value : "";
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || errno != 0 || *end != '\0' || parsed < 1 || parsed > most)
        return "\"" + std::string(option) + "\" needs a number from 1 to " + std::to_string(most) +
               ", not '" + text + "'";
    count = static_cast<int>(parsed);
    return "";
}

// "" when text is a comma-separated list of frame numbers (1 to kMostFrames), kept sorted and each
// once in frames, else the message.
std::string ReadFrameList(const char* value, std::vector<int>& frames)
{
    const std::string text = value != nullptr ? value : "";
    frames.clear();
    size_t start = 0;
    while (true)
    {
        const size_t comma = text.find(',', start);
        const std::string item =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        int frame = 0;
        if (!ReadCount("--colours", item.c_str(), kMostFrames, frame).empty())
            return "\"--colours\" needs frame numbers from 1 to " + std::to_string(kMostFrames) +
                   " separated by commas, not '" + text + "'";
        bool known = false;
        for (const int other : frames)
            known = known || other == frame;
        if (!known)
            frames.push_back(frame);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    std::sort(frames.begin(), frames.end());
    return "";
}

// "" when the options are good, else what is wrong; help set for "--help".
std::string ReadOptions(int argc, char** argv, Options& options, bool& help)
{
    help = false;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--help")
        {
            help = true;
            return "";
        }
        if (argument == "--threads" || argument == "--frames")
        {
            if (i + 1 >= argc || LooksLikeOption(argv[i + 1]))
                return "\"" + argument + "\" needs a number";
            const std::string problem = argument == "--threads"
                                            ? ReadCount("--threads", argv[++i], kMostThreads, options.threads)
                                            : ReadCount("--frames", argv[++i], kMostFrames, options.frames);
            if (!problem.empty())
                return problem;
        }
        else if (argument == "--colours")
        {
            if (i + 1 >= argc || LooksLikeOption(argv[i + 1]))
                return "\"--colours\" needs frame numbers";
            const std::string problem = ReadFrameList(argv[++i], options.colourFrames);
            if (!problem.empty())
                return problem;
        }
        else if (argument == "--gles")
        {
            if (i + 1 >= argc || LooksLikeOption(argv[i + 1]))
                return "\"--gles\" needs a version";
            const std::string version = argv[++i];
            if (version != "2.0" && version != "3.0" && version != "3.2")
                return "\"--gles\" needs 2.0, 3.0 or 3.2, not '" + version + "'";
            options.gles = version;
        }
        else if (argument.size() > 1 && argument[0] == '-')
        {
            static const char* const kOptionNames[] = {"--colours", "--frames", "--gles", "--help",
                                                       "--threads"};
            return UnknownOptionMessage(argument, kOptionNames);
        }
        else
            positional.push_back(argument);
    }
    if (positional.size() != 1)
        return "one data folder is needed";
    if (!options.colourFrames.empty() && options.colourFrames.back() > options.frames)
        return "\"--colours\" names frame " + std::to_string(options.colourFrames.back()) + ", past the " +
               std::to_string(options.frames) + " frames run";
    options.dataFolder = positional[0];
    return "";
}

int LogToStandardError(int, const char* format, va_list args)
{
    std::vfprintf(stderr, format, args);
    return 0;
}

// The processors the GI manager is given, set once the engine's graphics are up and before the
// first scene loads (so the kit manager the scene's GI makes already has its workers).
int g_Threads = 1;

void GiveTheGIManagerItsProcessors()
{
    if (GraphicsSettings* settings = GetGraphicsSettingsPtr())
        for (TierGraphicsSettings* tier : {&settings->m_TierSettings_Tier1, &settings->m_TierSettings_Tier2,
                                           &settings->m_TierSettings_Tier3})
            tier->realtimeGICPUUsage = 100;
    if (EnlightenRuntimeManager* manager = EnlightenRuntimeManagerInstance())
        manager->SetProcessorCount(g_Threads);
}

// "" when the engine's device is an OpenGL ES one, else why not.
std::string DeviceProblem()
{
    if (!IsGfxDeviceCreated())
        return "no graphics device was made";
    const GfxDeviceRenderer renderer = GetGfxDevice().GetRenderer();
    if (renderer != GfxDeviceRenderer::OpenGLES20 && renderer != GfxDeviceRenderer::OpenGLES3)
        return "no OpenGL ES device could start (EGL gave no surfaceless context)";
    return "";
}

const EnlightenSceneMapping* CurrentMapping()
{
    LightmapSettings* settings = GetLightmapSettings();
    return settings != nullptr ? GetEnlightenSceneMapping(*settings) : nullptr;
}

// XXH64 over the CPU texels of the atlas textures of slot, each atlas once, in the order the
// mapping's systems first name them; a system without a texture adds a zero marker.
uint64_t HashAtlasSlot(EnlightenRuntimeManager& manager, const EnlightenSceneMapping& mapping, int32_t slot)
{
    XXH64_state_t* state = XXH64_createState();
    XXH64_reset(state, 0);
    std::vector<int32_t> seen;
    for (const EnlightenSystemInformation& system : mapping.m_Systems)
    {
        const Texture2D* texture = manager.GetSystemAtlasTexture(system.radiositySystemHash, slot);
        const SharedTextureData* data = texture != nullptr ? texture->GetSharedData() : nullptr;
        if (data == nullptr)
        {
            const uint8_t marker = 0;
            XXH64_update(state, &marker, sizeof(marker));
            continue;
        }
        const int32_t id = texture->GetTextureID();
        bool hashed = false;
        for (const int32_t other : seen)
            hashed = hashed || other == id;
        if (hashed)
            continue;
        seen.push_back(id);
        const uint8_t marker = 1;
        XXH64_update(state, &marker, sizeof(marker));
        if (!data->imageData.empty())
            XXH64_update(state, data->imageData.data(), data->imageData.size());
    }
    const uint64_t hash = XXH64_digest(state);
    XXH64_freeState(state);
    return hash;
}

uint64_t HashProbeOutput(const EnlightenRuntimeManager& manager)
{
    const dynamic_array<float>& output = manager.GetProbeOutput();
    return XXH64(output.data(), output.size() * sizeof(float), 0);
}

// One atlas texel as linear RGB: shared-exponent RGB (9-bit mantissas, a 5-bit exponent of bias 15)
// or RGBM of range 5 (R, G, B, M bytes).
void DecodeAtlasTexel(const uint8_t* texel, bool sharedExponent, double rgb[3])
{
    if (sharedExponent)
    {
        const uint32_t word = uint32_t(texel[0]) | uint32_t(texel[1]) << 8 | uint32_t(texel[2]) << 16 |
                              uint32_t(texel[3]) << 24;
        const double scale = std::ldexp(1.0, int(word >> 27) - 15 - 9);
        for (int c = 0; c < 3; ++c)
            rgb[c] = double((word >> (9 * c)) & 0x1FFu) * scale;
        return;
    }
    const double multiplier = double(texel[3]) / 255.0 * 5.0;
    for (int c = 0; c < 3; ++c)
        rgb[c] = double(texel[c]) / 255.0 * multiplier;
}

// The name of the object of the system's first renderer ("?" when it cannot be found).
std::string SystemName(const EnlightenSceneMapping& mapping, const EnlightenSystemInformation& system)
{
    if (system.rendererSize == 0 || system.rendererIndex >= mapping.m_Renderers.size())
        return "?";
    const Object* renderer = ObjectFromInstanceID(mapping.m_Renderers[system.rendererIndex].renderer);
    const char* name = renderer != nullptr ? renderer->GetName() : nullptr;
    return name != nullptr && name[0] != '\0' ? std::string(name) : std::string("?");
}

// After frame: each system's mean irradiance over its rectangle of its atlas ("none" when the
// rectangle is not all inside the atlas's texels), then the probes' mean band-0 colour.
void PrintColours(int frame, EnlightenRuntimeManager& manager, const EnlightenSceneMapping& mapping)
{
    const bool sharedExponent = GIOutputTextureFormat == kGIOutputFormatRGB9e5;
    for (const EnlightenSystemInformation& system : mapping.m_Systems)
    {
        const std::string name = SystemName(mapping, system);
        const Texture2D* texture = manager.GetSystemAtlasTexture(system.radiositySystemHash, 0);
        const SharedTextureData* data = texture != nullptr ? texture->GetSharedData() : nullptr;
        int32_t width = 0;
        int32_t height = 0;
        const int64_t atlasWidth = texture != nullptr ? int64_t(texture->GetDataWidth()) : 0;
        const bool sized =
            manager.GetSystemTextureSize(system.inputSystemHash, GITextureIrradiance, width, height);
        const int64_t right = int64_t(system.atlasOffsetX) + width;
        const int64_t top = int64_t(system.atlasOffsetY) + height;
        if (data == nullptr || !sized || system.atlasOffsetX < 0 || system.atlasOffsetY < 0 ||
            right > atlasWidth || atlasWidth <= 0 || top * atlasWidth * 4 > int64_t(data->imageData.size()))
        {
            std::printf("frame %d colour %s none\n", frame, name.c_str());
            continue;
        }
        double sum[3] = {0.0, 0.0, 0.0};
        for (int64_t y = system.atlasOffsetY; y < top; ++y)
            for (int64_t x = system.atlasOffsetX; x < right; ++x)
            {
                double rgb[3];
                DecodeAtlasTexel(data->imageData.data() + size_t((y * atlasWidth + x) * 4), sharedExponent,
                                 rgb);
                for (int c = 0; c < 3; ++c)
                    sum[c] += rgb[c];
            }
        const double count = double(width) * double(height);
        std::printf("frame %d colour %s %.4f %.4f %.4f\n", frame, name.c_str(), sum[0] / count,
                    sum[1] / count, sum[2] / count);
    }
    const dynamic_array<float>& probes = manager.GetProbeOutput();
    const size_t count = probes.size() / kLightProbeGIOutputFloats;
    double sum[3] = {0.0, 0.0, 0.0};
    for (size_t p = 0; p < count; ++p)
        for (int c = 0; c < 3; ++c)
            sum[c] += double(probes[p * kLightProbeGIOutputFloats + size_t(c)]);
    const double divisor = count > 0 ? double(count) : 1.0;
    std::printf("frame %d probes %.4f %.4f %.4f\n", frame, sum[0] / divisor, sum[1] / divisor,
                sum[2] / divisor);
}

// The process's threads named kWorkerThreadName (from /proc/self/task/*/comm).
int CountWorkerThreads()
{
    int count = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return -1;
    while (const dirent* entry = readdir(tasks))
    {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        if (std::getline(comm, name) && name == kWorkerThreadName)
            ++count;
    }
    closedir(tasks);
    return count;
}

int Run(const Options& options)
{
    // The driver offers the version asked for; the manager's budgets count readings, not time.
    setenv("MESA_GLES_VERSION_OVERRIDE", options.gles.c_str(), 1);
    SetGIBudgetClockStep(kGIBudgetClockFrameExactStep);
    g_Threads = options.threads;
    tools::HeadlessEngine engine;
    const std::string started = engine.Start(options.dataFolder, "gi-run", 1, &GiveTheGIManagerItsProcessors);
    if (!started.empty())
    {
        std::fprintf(stderr, "gi-run: %s\n", started.c_str());
        return kExitFailed;
    }
    const std::string problem = DeviceProblem();
    if (!problem.empty())
    {
        std::fprintf(stderr, "gi-run: the meta pass needs an OpenGL ES device: %s\n", problem.c_str());
        return kExitFailed;
    }
    EnlightenRuntimeManager* manager = EnlightenRuntimeManagerInstance();
    const EnlightenSceneMapping* mapping = CurrentMapping();
    if (manager == nullptr || mapping == nullptr || mapping->m_Systems.empty())
    {
        std::fprintf(stderr, "gi-run: the first scene of '%s' has no realtime GI system\n",
                     options.dataFolder.c_str());
        return kExitFailed;
    }
    XXH64_state_t* run = XXH64_createState();
    XXH64_reset(run, 0);
    for (int frame = 1; frame <= options.frames; ++frame)
    {
        engine.Frame();
        mapping = CurrentMapping();
        const uint64_t irradiance = mapping != nullptr ? HashAtlasSlot(*manager, *mapping, 0) : 0;
        const uint64_t directionality = mapping != nullptr ? HashAtlasSlot(*manager, *mapping, 1) : 0;
        const uint64_t probes = HashProbeOutput(*manager);
        const uint64_t counts[] = {uint64_t(manager->GetKitSystemCount()),
                                   uint64_t(manager->GetPendingMaterialSystems().size()),
                                   uint64_t(manager->GetReadyMaterialSystems().size()),
                                   irradiance,
                                   directionality,
                                   probes};
        XXH64_update(run, counts, sizeof(counts));
        std::printf("frame %d systems %llu pending %llu ready %llu irradiance %016llx directionality %016llx "
                    "probes %016llx\n",
                    frame, (unsigned long long)counts[0], (unsigned long long)counts[1],
                    (unsigned long long)counts[2], (unsigned long long)irradiance,
                    (unsigned long long)directionality, (unsigned long long)probes);
        if (mapping != nullptr &&
            std::binary_search(options.colourFrames.begin(), options.colourFrames.end(), frame))
            PrintColours(frame, *manager, *mapping);
    }
    const uint64_t state = XXH64_digest(run);
    XXH64_freeState(run);
    std::printf("end: frames %d, updates %llu, albedo %u, outputs %u, state %016llx\n", options.frames,
                (unsigned long long)manager->GetUpdateCount(), manager->GetCaptureCount(),
                manager->GetOutputUpdateCount(), (unsigned long long)state);
    std::fflush(stdout);
    std::fprintf(stderr, "gi-run: %d %s threads for %d processors\n", CountWorkerThreads(), kWorkerThreadName,
                 manager->GetProcessorCount());
    engine.Stop();
    return kExitOK;
}
} // namespace

int main(int argc, char** argv)
{
    Options options;
    bool help = false;
    const std::string usage = ReadOptions(argc, argv, options, help);
    if (help)
    {
        std::printf("%s\n%s", kUsage, kHelp);
        return kExitOK;
    }
    if (!usage.empty())
    {
        std::fprintf(stderr, "gi-run: %s\n%s", usage.c_str(), kUsage);
        return kExitUsage;
    }
    SetConsoleHook(&LogToStandardError);
    const int status = Run(options);
    SetConsoleHook(nullptr);
    return status;
}
