// Builds a sequence from the bytes and plays it: tracks of every kind this package compiles (script,
// group, activation, audio) nested as the bytes say, clips with any start, duration, speed, clip-in,
// eases, blends and extrapolation modes (stored values out of the modes' range included) on assets
// with any feature set, then stored-data damage to the hierarchy (a track made its own ancestor, a
// child list leading back), then the compiled graph is sought and played through 30 steps.
//
// What must hold: no crash, no hang, no unbounded allocation. Managed exceptions from the frame are
// what the graph's callback guard would log (a time outside the tick range, say) and are ignored, as
// the player ignores them; the caches must keep every track at most once.
//
// The bytes: TRACKS(u8), then per track KIND(u8) PARENT(u8) FLAGS(u8) CLIPS(u8) and per clip
// ASSET(u8) FEATURES(u8) START DURATION SCALE CLIPIN EASEIN EASEOUT BLENDIN BLENDOUT (a value byte
// each, see Real) PRE(u8) POST(u8); then DAMAGE(u8) pairs of (A(u8) B(u8)); then MODE(u8) FIXED(real);
// then the steps, each OP(u8) VALUE(real).
//
// Seeds are made by our own writer: with SEQUENCE_SEED_DIR set, the target writes a few inputs and exits.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Fuzz/LevelFuzzEngine.h"
#include "Managed/RazezAraruz.AudioModule/AudioModule.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.Timeline/ActivationSequenceTrack.h"
#include "Managed/RazezAraruz.Timeline/AudioSequenceTrack.h"
#include "Managed/RazezAraruz.Timeline/ScriptSequenceTrack.h"
#include "Managed/RazezAraruz.Timeline/SequenceAsset.h"
#include "Managed/RazezAraruz.Timeline/SequencePlayer.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

// The collector scans thread stacks; AddressSanitizer's fake stacks would hide locals from it.
extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0";
}

namespace sequencefuzz
{
using namespace RazezAraruz::Timeline;
using RazezAraruz::Playables::Playable;

constexpr const char* kProgram = "fuzz_sequence";
constexpr const char* kFuzzAssembly = "SequenceFuzz.dll";
constexpr std::size_t kMaxTracks = 24;
constexpr std::size_t kMaxClips = 12;
constexpr std::size_t kMaxDamage = 8;
constexpr int kSteps = 30;

// A clip asset with the features the bytes give it, making a plain playable.
struct FuzzAsset : RazezAraruz::Playables::PlayableAsset
{
    SCRIPTING_OBJECT(FuzzAsset, RazezAraruz::Playables::PlayableAsset)
#define SCRIPTING_MEMBERS_DECLARE
#include "Fuzz/FuzzAsset.members.inc"
    ClipFeatures FeaturesBody()
    {
        return m_Features;
    }
    Playable CreatePlayableBody(RazezAraruz::Playables::PlayableGraph graph, RazezAraruz::GameObject*)
    {
        return Playable::Create(graph, 0);
    }
};

class Reader
{
public:
    Reader(const std::uint8_t* bytes, std::size_t size) : m_Bytes(bytes), m_Size(size) {}
    std::uint8_t Byte() { return m_At < m_Size ? m_Bytes[m_At++] : 0; }
    // Quarter steps around zero, a wide grid, and the values stored data may hold.
    double Real()
    {
        const std::uint8_t b = Byte();
        switch (b)
        {
            case 0xFF:
                return std::numeric_limits<double>::infinity();
            case 0xFE:
                return -std::numeric_limits<double>::infinity();
            case 0xFD:
                return std::numeric_limits<double>::quiet_NaN();
            case 0xFC:
                return 1e300;
            case 0xFB:
                return 5e6;
            case 0xFA:
                return 1e-300;
            default:
                return b < 0x80 ? (static_cast<int>(b % 65) - 8) * 0.25 : (b - 0x80) * 13.0;
        }
    }

private:
    const std::uint8_t* m_Bytes;
    std::size_t m_Size;
    std::size_t m_At = 0;
};

// The game object every run's graph is made for (kept for the process).
RazezAraruz::GameObject* g_Owner = nullptr;

struct Run
{
    std::vector<RazezAraruz::Object*> made; // native objects to destroy after the run
    std::vector<SequenceClip*> clips;       // whose mix curves are released after the run

    template <class T>
    T* Make()
    {
        auto* object = static_cast<T*>(
            RazezAraruz::ScriptableObject::CreateInstance(scripting::ClassGetSystemType(T::ManagedClass())));
        if (object != nullptr)
            made.push_back(object);
        return object;
    }
    ~Run()
    {
        // Curves hold native keys until the collector finalises them; the run frees the ones its
        // clips made at once, so the leak check sees every run end clean.
        for (SequenceClip* clip : clips)
            for (RazezAraruz::AnimationCurve* curve : {clip->m_MixInCurve, clip->m_MixOutCurve})
                if (curve != nullptr)
                    curve->Finalize();
        for (RazezAraruz::Object* object : made)
            if (::Object* native = InstanceIDMapFind(object->GetInstanceID()))
                DestroyObjectImmediately(native, true);
    }
};

// Runs body; a managed exception is what the graph's guard logs and is dropped.
template <class F>
void Guarded(F&& body)
{
    try
    {
        body();
    }
    catch (const scripting::Ra2DizExceptionWrapper&)
    {
    }
}

RazezAraruz::Playables::PlayableAsset* NewAsset(Run& run, std::uint8_t kind, std::uint8_t features)
{
    switch (kind % 4)
    {
        case 0:
            return nullptr;
        case 1:
            return run.Make<ActivationClipAsset>();
        case 2:
            return run.Make<AudioClipAsset>();
        default:
            if (FuzzAsset* asset = run.Make<FuzzAsset>())
            {
                asset->m_Features = static_cast<ClipFeatures>(static_cast<std::int32_t>(features) -
                                                              (features == 0xFF ? 256 : 0));
                return asset;
            }
            return nullptr;
    }
}

void AddClip(Run& run, SequenceTrack* track, Reader& in)
{
    const std::uint8_t assetKind = in.Byte();
    const std::uint8_t features = in.Byte();
    SequenceClip* clip = SequenceClip::New(track);
    run.clips.push_back(clip);
    clip->m_Asset = NewAsset(run, assetKind, features);
    clip->set_start(in.Real());
    clip->set_duration(in.Real());
    clip->m_TimeScale = in.Real();
    clip->m_ClipIn = in.Real();
    clip->m_EaseInDuration = in.Real();
    clip->m_EaseOutDuration = in.Real();
    clip->m_BlendInDuration = in.Real();
    clip->m_BlendOutDuration = in.Real();
    // Stored modes are read as they are, in range or not.
    clip->m_PreExtrapolationMode = static_cast<ExtrapolationMode>(in.Byte() % 7);
    clip->m_PostExtrapolationMode = static_cast<ExtrapolationMode>(in.Byte() % 7);
}

SequenceTrack* NewTrack(Run& run, SequenceAsset* asset, std::vector<SequenceTrack*>& tracks, Reader& in)
{
    const std::uint8_t kind = in.Byte();
    const std::uint8_t parentByte = in.Byte();
    SequenceTrack* parent =
        parentByte == 0 || tracks.empty() ? nullptr : tracks[(parentByte - 1) % tracks.size()];
    scripting::ClassRecord* klass = kind % 4 == 0   ? ScriptSequenceTrack::ManagedClass()
                                    : kind % 4 == 1 ? GroupSequenceTrack::ManagedClass()
                                    : kind % 4 == 2 ? ActivationSequenceTrack::ManagedClass()
                                                    : AudioSequenceTrack::ManagedClass();
    SequenceTrack* track = nullptr;
    // A parent that refuses the kind raises; the track then goes to the root.
    Guarded([&] { track = asset->CreateTrack(scripting::ClassGetSystemType(klass), parent, nullptr); });
    if (track == nullptr)
        Guarded([&] { track = asset->CreateTrack(scripting::ClassGetSystemType(klass), nullptr, nullptr); });
    if (track == nullptr)
        return nullptr;
    run.made.push_back(track);
    const std::uint8_t flags = in.Byte();
    track->set_muted((flags & 1) != 0);
    track->set_locked((flags & 2) != 0);
    const std::size_t clips = in.Byte() % (kMaxClips + 1);
    for (std::size_t i = 0; i < clips; ++i)
        AddClip(run, track, in);
    return track;
}

void Damage(std::vector<SequenceTrack*>& tracks, Reader& in)
{
    const std::size_t count = in.Byte() % (kMaxDamage + 1);
    for (std::size_t i = 0; i < count && !tracks.empty(); ++i)
    {
        const std::uint8_t a = in.Byte();
        SequenceTrack* from = tracks[a % tracks.size()];
        SequenceTrack* to = tracks[in.Byte() % tracks.size()];
        if ((a & 0x80) != 0)
            from->m_Parent = to; // a parent link the children do not know of
        else if (to->m_Children != nullptr)
            to->m_Children->Add(from); // a child list that may lead back
        to->Invalidate();
        from->Invalidate();
    }
}

void CheckCaches(SequenceAsset* asset)
{
    scripting::List<SequenceTrack*>* all = asset->get_allTracks();
    std::unordered_set<const void*> seen;
    for (std::int32_t i = 0; i < all->GetCount(); ++i)
        FuzzRequire(seen.insert(all->Data()[i]).second);
}

void Play(SequenceAsset* asset, RazezAraruz::GameObject* owner, Reader& in)
{
    auto graph = RazezAraruz::Playables::PlayableGraph::Create();
    Playable root = Playable::Null;
    Guarded([&] { root = asset->CreatePlayable(graph, owner); });
    ::PlayableGraph* native = reinterpret_cast<const HPlayableGraph*>(&graph)->Resolve();
    auto* player =
        root.GetHandle().IsValid()
            ? static_cast<SequencePlayer*>(root.GetHandle().GetObjectOfClass(SequencePlayer::ManagedClass()))
            : nullptr;
    for (int step = 0; step < kSteps && native != nullptr; ++step)
    {
        const std::uint8_t op = in.Byte();
        const double value = in.Real();
        Guarded(
            [&]
            {
                if (player == nullptr)
                    return;
                if (op % 3 == 0)
                {
                    root.GetHandle().SetTime(value);
                    player->Evaluate(root, {});
                }
                else if (op % 3 == 1)
                    native->Evaluate(std::isfinite(value) ? std::fabs(std::fmod(value, 10.0)) : 0.0, 0,
                                     48000);
                else
                {
                    root.GetHandle().SetTime(value);
                    native->Evaluate(0.0, 0, 48000);
                }
            });
    }
    graph.Destroy();
}

void RunOne(const std::uint8_t* data, std::size_t size)
{
    Reader in(data, size);
    Run run;
    SequenceAsset* asset = run.Make<SequenceAsset>();
    if (asset == nullptr)
        levelfuzz::Fail(kProgram, "no sequence asset");
    std::vector<SequenceTrack*> tracks;
    const std::size_t count = in.Byte() % (kMaxTracks + 1);
    for (std::size_t i = 0; i < count; ++i)
        if (SequenceTrack* track = NewTrack(run, asset, tracks, in))
            tracks.push_back(track);
    Damage(tracks, in);
    asset->set_durationMode(static_cast<SequenceDurationMode>(in.Byte() % 2));
    asset->set_fixedDuration(in.Real());
    CheckCaches(asset);
    Guarded([&] { (void)asset->get_duration(); });
    Guarded([&] { (void)asset->get_outputs(); });
    Play(asset, g_Owner, in);
    Guarded([&] { asset->DeleteTrack(tracks.empty() ? nullptr : tracks[0]); });
}

void WriteSeed(const char* folder, const char* name, const std::vector<std::uint8_t>& bytes)
{
    const std::string path = std::string(folder) + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
        std::exit(1);
    std::fclose(file);
}

// Values as Real reads them: b < 0x80 gives (b % 65 - 8) / 4.
constexpr std::uint8_t Q(int quarters)
{
    return static_cast<std::uint8_t>(quarters + 8);
}

void WriteSeeds(const char* folder)
{
    // One script track with two clips, an activation track, an audio track: played forward.
    std::vector<std::uint8_t> plain = {
        3, 0, 0,    0,     2,    3,    0xFF, Q(0), Q(8), Q(4), Q(0), Q(2), Q(2), Q(0), Q(0), 1,
        1, 3, 0xFF, Q(12), Q(4), Q(4), Q(1), Q(0), Q(0), Q(1), Q(1), 0,    2,    2,    0,    0,
        1, 1, 0,    Q(8),  Q(8), Q(4), Q(0), Q(0), Q(0), Q(0), Q(0), 0,    0,    3,    0,    0,
        1, 2, 0,    Q(0),  Q(4), Q(4), Q(0), Q(0), Q(0), Q(0), Q(0), 0,    0,    0,    0,    Q(0)};
    for (int i = 0; i < kSteps; ++i)
        plain.insert(plain.end(), {std::uint8_t(i % 3), Q(i % 20)});
    WriteSeed(folder, "seed0", plain);
    // A group holding two script tracks, a loop in the stored children and a fixed duration.
    std::vector<std::uint8_t> nested = {3,    1,    0,    0,    0,    0,    1,    0,    1,    3,    2,
                                        Q(0), Q(8), Q(4), Q(0), Q(0), Q(0), Q(0), Q(0), 1,    1,    0,
                                        1,    1,    1,    3,    0xFF, Q(4), Q(4), Q(4), Q(0), Q(0), Q(0),
                                        Q(0), Q(0), 4,    3,    2,    0x00, 1,    0x82, 2,    1,    Q(12)};
    for (int i = 0; i < kSteps; ++i)
        nested.insert(nested.end(), {std::uint8_t(i % 3), std::uint8_t(i == 7 ? 0xFC : Q(i))});
    WriteSeed(folder, "seed1", nested);
}

void Start()
{
    SetConsoleHook(&FuzzQuietConsole);
    levelfuzz::StartGameEngine(kProgram,
                               {RazezAraruz::kAudioModuleFileName, kTimelineFileName, kFuzzAssembly});
    ::GameObject* owner = levelfuzz::NewGameObject("Director", true);
    g_Owner =
        owner != nullptr ? static_cast<RazezAraruz::GameObject*>(ManagedObjectForNative(owner)) : nullptr;
    if (g_Owner == nullptr)
        levelfuzz::Fail(kProgram, "no owner");
    scripting::GCHandleNew(g_Owner, false);
}
} // namespace sequencefuzz

namespace sequencefuzz
{
#define SCRIPTING_MEMBERS_DEFINE FuzzAsset
#include "Fuzz/FuzzAsset.members.inc"
} // namespace sequencefuzz

SCRIPTING_CLASS(sequencefuzz::FuzzAsset, "SequenceFuzz", "FuzzAsset", sequencefuzz::kFuzzAssembly)
{
    using RazezAraruz::Playables::PlayableAssetVirtuals;
    builder.Implements<RazezAraruz::Timeline::IClipFeatureSource>();
    using namespace sequencefuzz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Fuzz/FuzzAsset.members.inc"
    SCRIPTING_OVERRIDE_AS(RazezAraruz::Timeline::IClipFeatureSourceVirtuals, ClipFeatures, FeaturesBody,
                          "get_clipFeatures");
    SCRIPTING_OVERRIDE_AS(PlayableAssetVirtuals, CreatePlayable, CreatePlayableBody, "CreatePlayable");
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzWriteSeedsIfAsked("SEQUENCE_SEED_DIR", &sequencefuzz::WriteSeeds);
    sequencefuzz::Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    sequencefuzz::RunOne(data, size);
    return 0;
}
