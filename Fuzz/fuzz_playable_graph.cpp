// Builds and changes one playable graph from the bytes: creation, connection and disconnection,
// counts, weights, time (propagated or not), speed, delay, traversal mode, play and pause, graph play and
// stop, destruction of playables and subgraphs, and evaluation. After every step each handle the run has made
// answers as the graph says (valid exactly while its playable is not freed, in this graph), every connection
// agrees at both ends, the playable count is the length of the playable list and the root cache lists exactly
// the live playables that feed nothing. An Evaluate frees every pending playable, and destroying the graph
// makes every handle invalid.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Logging/LogSystem.h"

namespace
{
constexpr size_t kMaxSteps = 512;
constexpr size_t kMaxPlayables = 64;
constexpr int32_t kMaxPorts = 9; // past a block class, within a few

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
    const uint8_t op = in.Byte() % 20;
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
        default:
        {
            graph->Evaluate(in.Real(), 0, 0);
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
    DestroyDirectorManager();
    return 0;
}
