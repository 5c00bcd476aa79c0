// Builds and changes one playable graph from the bytes: creation, connection and disconnection,
// counts, weights, time (propagated or not), speed, delay, traversal mode, play and pause, graph play and
// stop, destruction of playables and subgraphs, and evaluation. After every step each handle the run has made
// answers as the graph says (valid exactly while its playable is not freed, in this graph), every connection
// agrees at both ends, the playable count is the length of the playable list and the root cache lists exactly
// the live playables that feed nothing. An Evaluate frees every pending playable, and destroying the graph
// makes every handle invalid. Audio clip and mixer playables and audio outputs join in over a no-sound
// kit (clips, loops, start and pause delays, scrubbing, targets of none): once the graph is gone no
// channel plays.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioPlayables.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/EngineClassList.h"
#include "SoundKit/SoundKit.h"

namespace
{
constexpr size_t kMaxSteps = 512;
constexpr size_t kMaxPlayables = 64;
constexpr int32_t kMaxPorts = 9; // past a block class, within a few

AudioManager* g_Audio = nullptr;
AudioClip* g_Clips[2] = {}; // a short looping-length clip and a longer one

template <class T>
T* New()
{
    return static_cast<T*>(
        ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemDefault, kCreateObjectDefault));
}

class Reader
{
public:
    Reader(const uint8_t* bytes, size_t size) : m_Bytes(bytes), m_Size(size) {}
    bool Empty() const { return m_At >= m_Size; }
    uint8_t Byte() { return m_At < m_Size ? m_Bytes[m_At++] : 0; }
    // A small signed value around the edges: -1 and a little past the counts.
    int32_t Index() { return static_cast<int32_t>(Byte() % (kMaxPorts + 2)) - 1; }
    double Real()
    {
        // Eight steps of a quarter either side of zero, and two extremes.
        const uint8_t b = Byte();
        if (b == 0xFF)
            return 1e300;
        if (b == 0xFE)
            return -1e300;
        return (static_cast<int32_t>(b % 17) - 8) * 0.25;
    }

private:
    const uint8_t* m_Bytes;
    size_t m_Size;
    size_t m_At = 0;
};

struct Made
{
    HPlayable handle;
    bool freed;
};

Playable* Pick(std::vector<Made>& made, Reader& in)
{
    if (made.empty())
        return nullptr;
    const Made& m = made[in.Byte() % made.size()];
    return m.handle.Resolve();
}

void CheckGraph(PlayableGraph* graph, const std::vector<Made>& made)
{
    int32_t listed = 0;
    int32_t roots = 0;
    for (Playable* p = graph->GetFirstPlayable(); p != nullptr; p = p->m_ListNext)
    {
        ++listed;
        FuzzRequire(p->GetGraph() == graph);
        bool feeds = false;
        for (int32_t port = 0; port < p->GetOutputCount(); ++port)
        {
            Playable* consumer = p->GetOutput(port);
            if (consumer == nullptr)
                continue;
            feeds = true;
            FuzzRequire(!p->IsDestroyed() && !consumer->IsDestroyed());
            int32_t matches = 0;
            for (int32_t i = 0; i < consumer->GetInputCount(); ++i)
            {
                const PlayableInputEntry& entry = consumer->GetInputEntry(i);
                matches += entry.input == p && entry.sourcePort == port;
            }
            FuzzRequire(matches == 1);
        }
        for (int32_t i = 0; i < p->GetInputCount(); ++i)
        {
            const PlayableInputEntry& entry = p->GetInputEntry(i);
            if (entry.input != nullptr)
                FuzzRequire(entry.input->GetOutput(entry.sourcePort) == p);
        }
        if (!p->IsDestroyed() && !feeds)
            ++roots;
    }
    FuzzRequire(listed == graph->GetPlayableCount());
    FuzzRequire(graph->GetRootPlayableCount() == roots);
    FuzzRequire(graph->GetRootPlayable(-1).IsNull() && graph->GetRootPlayable(roots).IsNull());
    for (const Made& m : made)
    {
        FuzzRequire(m.handle.IsValid() == !m.freed);
        if (Playable* p = m.handle.Resolve())
            FuzzRequire(p->GetGraph() == graph);
    }
}

void Step(PlayableGraph* graph, std::vector<Made>& made, Reader& in)
{
    const uint8_t op = in.Byte() % 24;
    switch (op)
    {
        case 0:
        case 1:
            if (made.size() < kMaxPlayables)
                made.push_back(Made{graph->CreatePlayableHandle(), false});
            break;
        case 2:
        case 3:
        {
            Playable* source = in.Byte() % 8 == 0 ? nullptr : Pick(made, in);
            const int32_t sourcePort = in.Index();
            Playable* destination = Pick(made, in);
            const int32_t destinationPort = in.Index();
            const bool destroyedEnd = (source != nullptr && source->IsDestroyed()) ||
                                      (destination != nullptr && destination->IsDestroyed());
            const bool connected = graph->Connect(source, sourcePort, destination, destinationPort);
            FuzzRequire(!(connected && destroyedEnd && destination != nullptr));
            break;
        }
        case 4:
            if (Playable* p = Pick(made, in))
                p->Disconnect(in.Index());
            break;
        case 5:
            if (Playable* p = Pick(made, in))
                p->SetInputCount(in.Index());
            break;
        case 6:
            if (Playable* p = Pick(made, in))
                p->SetOutputCount(in.Index());
            break;
        case 7:
            if (Playable* p = Pick(made, in))
                p->SetInputWeight(in.Index(), static_cast<float>(in.Byte() % 9 - 4) * 0.25f);
            break;
        case 8:
            if (Playable* p = Pick(made, in))
            {
                p->SetPropagateSetTime((in.Byte() & 1) != 0);
                p->SetTime(in.Real());
            }
            break;
        case 9:
            if (Playable* p = Pick(made, in))
                p->SetSpeed(in.Real());
            break;
        case 10:
            if (Playable* p = Pick(made, in))
                p->SetDelay(in.Real());
            break;
        case 11:
            if (Playable* p = Pick(made, in))
                p->SetTraversalMode(in.Byte());
            break;
        case 12:
            if (Playable* p = Pick(made, in))
                (in.Byte() & 1) != 0 ? p->Play() : p->Pause();
            break;
        case 13:
            if (Playable* p = Pick(made, in))
            {
                p->SetDuration(in.Real());
                p->SetExtrapolation(static_cast<PlayableExtrapolation>(in.Byte() % 3));
            }
            break;
        case 14:
            (in.Byte() & 1) != 0 ? graph->Play() : graph->Stop();
            DirectorManager::Get().ApplyCommands();
            break;
        case 15:
            if (Playable* p = Pick(made, in))
                graph->DestroyPlayable(p->GetHandle());
            break;
        case 16:
            if (Playable* p = Pick(made, in))
                graph->DestroySubgraph(p->GetHandle());
            break;
        case 17:
            if (Playable* p = Pick(made, in))
            {
                ScriptPlayableOutput* output = graph->CreateScriptOutput("fuzz");
                if (output != nullptr)
                    output->SetSourcePlayable(p);
            }
            break;
        case 20:
            if (made.size() < kMaxPlayables)
                if (AudioClipPlayable* clip =
                        AudioClipPlayableCreate(*graph, in.Byte() % 3 == 0 ? nullptr : g_Clips[in.Byte() & 1],
                                                (in.Byte() & 1) != 0))
                    made.push_back(Made{clip->GetHandle(), false});
            break;
        case 21:
            if (made.size() < kMaxPlayables)
                if (AudioMixerPlayable* mixer = AudioMixerPlayableCreate(*graph, in.Index(), (in.Byte() & 1) != 0))
                    made.push_back(Made{mixer->GetHandle(), false});
            break;
        case 22:
            if (Playable* p = Pick(made, in))
                if (AudioPlayableOutput* output = AudioPlayableOutputCreate(*graph, "fuzz audio"))
                {
                    output->SetSourcePlayable(p);
                    output->SetEvaluateOnSeek((in.Byte() & 1) != 0);
                }
            break;
        case 23:
            if (auto* clip = dynamic_cast<AudioClipPlayable*>(Pick(made, in)))
            {
                const uint8_t what = in.Byte() % 4;
                if (what == 0)
                    clip->SetStartDelay(in.Real());
                else if (what == 1)
                    clip->SetPauseDelay(in.Real());
                else if (what == 2)
                    clip->SetLooped((in.Byte() & 1) != 0);
                else
                    clip->SetClip(in.Byte() % 3 == 0 ? nullptr : g_Clips[in.Byte() & 1]);
            }
            break;
        default:
        {
            graph->Evaluate(in.Real(), 0, 0);
            g_Audio->Update();
            FuzzRequire(graph->GetPendingDestroyCount() == 0);
            break;
        }
    }
    // Playables the graph freed: their handles must be invalid from now on.
    for (Made& m : made)
    {
        if (!m.freed && !m.handle.IsValid())
            m.freed = true;
    }
    for (Made& m : made)
    {
        if (Playable* p = m.handle.Resolve())
        {
            FuzzRequire(!m.freed);
            (void)p;
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetConsoleHook(&FuzzQuietConsole);
    if (!InitializeEngineClassList())
        std::abort();
    g_Audio = New<AudioManager>();
    FuzzRequire(g_Audio != nullptr && g_Audio->InitSoundKit(SoundKit::OutputType::NoSound));
    SetManagerInContext(kManagerAudioManager, g_Audio);
    const int32_t frames[2] = {600, 48000};
    for (int i = 0; i < 2; ++i)
    {
        g_Clips[i] = New<AudioClip>();
        FuzzRequire(g_Clips[i] != nullptr);
        g_Clips[i]->CreateUserSound(frames[i], 1, 48000, false);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    Reader in(bytes, size);
    const HPlayableGraph graphHandle = PlayableGraph::Create("fuzz");
    PlayableGraph* graph = graphHandle.Resolve();
    FuzzRequire(graph != nullptr);
    graph->SetTimeUpdateMode(static_cast<DirectorUpdateMode>(in.Byte() % 4));
    std::vector<Made> made;
    for (size_t step = 0; step < kMaxSteps && !in.Empty(); ++step)
    {
        Step(graph, made, in);
        CheckGraph(graph, made);
    }
    // Every pending playable is freed by one Evaluate, and only those.
    const size_t pending = graph->GetPendingDestroyCount();
    const int32_t before = graph->GetPlayableCount();
    graph->Evaluate(0.0, 0, 0);
    FuzzRequire(graph->GetPendingDestroyCount() == 0);
    FuzzRequire(graph->GetPlayableCount() == before - static_cast<int32_t>(pending));
    PlayableGraph::Destroy(graphHandle);
    FuzzRequire(!graphHandle.IsValid());
    DirectorManager::Get().ApplyCommands();
    for (const Made& m : made)
        FuzzRequire(!m.handle.IsValid());
    // The clip playables stopped their channels with the graph: none plays after the kit's next mix.
    g_Audio->Update();
    int playing = 0;
    FuzzRequire(g_Audio->GetSoundKitSystem()->getChannelsPlaying(&playing) == SoundKit::Result::Ok);
    FuzzRequire(playing == 0);
    DestroyDirectorManager();
    return 0;
}
