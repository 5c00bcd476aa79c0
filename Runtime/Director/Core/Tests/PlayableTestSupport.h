/*
 * Nodes made by the fixture append their calls to one journal shared by the whole process, and
 * keep counts and last-seen values that a test reads after evaluating. The prepare overrides
 * record first and then hand on to the base class, so the graph still moves time and visits inputs
 * as usual. SetUp empties the journal before a test, and TearDown destroys the manager before it
 * releases the journal, so entries written during destruction still have somewhere to go.
 */
#pragma once
// Test support for the playable tests: a playable that records what the graph and the walk do to it,
// and a fixture whose graphs (and the manager with its pools) go at the end of each test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableGraph.h"

namespace playabletests
{
// One shared journal per test: "name:event" entries in call order.
inline std::vector<std::string>& Journal()
{
    // A local static of an inline function is one object for the whole program, so the test files
    // that include this header share it.
    static std::vector<std::string> journal;
    return journal;
}

class RecordingPlayable : public Playable
{
public:
    explicit RecordingPlayable(const char* name, PlayableOutputKind kind = PlayableOutputKind::kScript)
        : Playable(kind), m_Name(name)
    {
    }
    void PrepareFrame(PlayableVisit& visit) override
    {
        ++prepareCount;
        lastRemainingDelta = visit.remainingDelta;
        lastEffectiveWeight = visit.frame->effectiveWeight;
        lastPort = visit.port;
        Journal().push_back(m_Name + ":prepare");
        // The hook runs after the counters are updated and before the base call, so it can change
        // the node ahead of the base work.
        if (onPrepare)
            onPrepare(*this);
        Playable::PrepareFrame(visit);
    }
    void PrepareData(PlayableVisit& visit) override
    {
        ++prepareDataCount;
        Journal().push_back(m_Name + ":data");
        Playable::PrepareData(visit);
    }
    void ProcessFrame(int32_t port, const FrameInfo& frame) override
    {
        ++processCount;
        lastProcessPort = port;
        lastPlayerData = frame.playerData;
        Journal().push_back(m_Name + ":process");
    }
    void OnEffectivePlayStateChanged(PlayState state) override
    {
        Journal().push_back(m_Name + ":state" + std::to_string(static_cast<int>(state)));
        if (onStateChange)
            onStateChange(*this, state);
    }
    void OnPausedChanged(bool paused) override
    {
        Journal().push_back(m_Name + (paused ? ":paused" : ":resumed"));
    }
    // The flag can only forbid worker use; it can't allow what the base class refuses.
    bool CanRunOnWorker() const override { return workerSafe && Playable::CanRunOnWorker(); }

    int prepareCount = 0;
    int prepareDataCount = 0;
    int processCount = 0;
    // -100 marks a port not yet recorded, apart from the real port 0 and the -1 used for no port.
    int lastPort = -100;
    int lastProcessPort = -100;
    double lastRemainingDelta = -1.0;
    float lastEffectiveWeight = -1.0f;
    ScriptingObjectPtr lastPlayerData = nullptr;
    bool workerSafe = true;
    void (*onPrepare)(RecordingPlayable&) = nullptr;
    void (*onStateChange)(RecordingPlayable&, PlayState) = nullptr;
    PlayableGraph* graph = nullptr;

private:
    std::string m_Name;
};

class PlayableTest : public ::testing::Test
{
protected:
    void SetUp() override { Journal().clear(); }
    void TearDown() override
    {
        DestroyDirectorManager();
        // Swapping with a temporary gives the memory back, where clear() would keep the capacity.
        std::vector<std::string>().swap(Journal());
    }

    PlayableGraph* NewGraph(const char* name = "graph",
                            DirectorUpdateMode mode = DirectorUpdateMode::kGameTime)
    {
        PlayableGraph* graph = PlayableGraph::Create(name).Resolve();
        graph->SetTimeUpdateMode(mode);
        return graph;
    }
    RecordingPlayable* Node(PlayableGraph* graph, const char* name)
    {
        RecordingPlayable* node = graph->CreatePlayableOf<RecordingPlayable>(name);
        node->graph = graph;
        return node;
    }
    // A script output over the source.
    ScriptPlayableOutput* Output(PlayableGraph* graph, Playable* source, const char* name = "out")
    {
        ScriptPlayableOutput* output = graph->CreateScriptOutput(name);
        output->SetSourcePlayable(source);
        return output;
    }
};
} // namespace playabletests
