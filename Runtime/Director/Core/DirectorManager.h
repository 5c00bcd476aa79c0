#pragma once
// DirectorManager: advances playable graphs over time. It samples the frame's time once a frame and
// once a fixed step (with a smoothed DSP clock when an audio module is registered), keeps the
// playing graphs sorted into seven player-loop stages, applies the graphs' deferred commands, prepares
// each stage's graphs (on worker jobs when every node allows it, else on the main thread), runs the
// outputs' process functions per stage, and owns the handle-node and connection-block pools. The
// engine's player loop calls the stage entry points (the director systems); the player's pause
// changes arrive through DirectorManagerSetPaused.
//
// Ownership: one manager, made on first use with the Director label and destroyed by
// DestroyDirectorManager (engine shutdown and tests); graphs still alive then are destroyed with it.
// Threads: main thread, except QueueCommand (any thread) and the worker part of PrepareStage.

#include <cstdint>
#include <map>

#include "Runtime/Director/Core/PlayableOutput.h"
#include "Runtime/Director/Core/PlayableScriptCallbacks.h"
#include "Runtime/Director/Core/PlayableTypes.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Utilities/DynamicArray.h"

class PlayableGraph;

struct DirectorTimeRecord
{
    float timeScale = 1.0f;
    float gameDeltaTime = 0.0f;
    float realDeltaTime = 0.0f;
    // From here on the fields are the DSP clock's (zeroed on resume and time reset).
    float dspDeltaTime = 0.0f;
    uint64_t dspSamplePosition = 0;
    double dspPositionFraction = 0.0;
    double drift = 0.0;
    uint64_t realTimeSamplePosition = 0;
    double realTimePositionFraction = 0.0;
    uint32_t sampleRate = 0;
    uint32_t dspBufferSize = 0;
    uint64_t lastDSPClock = 0;
};

// What the player loop hands over when it samples time.
struct DirectorFrameTimes
{
    float timeScale;
    float gameDeltaTime;
    float realDeltaTime;
};

class DirectorManager
{
public:
    static DirectorManager& Get();

    DirectorManager();
    ~DirectorManager();
    DirectorManager(const DirectorManager&) = delete;
    DirectorManager& operator=(const DirectorManager&) = delete;

    // Any thread.
    void QueueCommand(PlayableGraph* graph, GraphCommand command);
    void ApplyCommands();
    void RebuildSchedule();
    void PrepareStage(DirectorStage stage);
    void ProcessStage(DirectorStage stage);

    // The director systems of the player loop.
    void SampleTime(const DirectorFrameTimes& times);
    void FixedSampleTime(const DirectorFrameTimes& times);
    // ApplyCommands, PrepareStage, ProcessStage; the late-update stage also frees pending playables of
    // every playing graph and applies the commands that queued.
    void RunStage(DirectorStage stage);
    void DeferredEvaluate() { ApplyCommands(); }

    void SetPaused(bool paused);
    bool IsPaused() const { return m_Paused; }
    // The paused flag while the engine plays (graphs then read as not playing).
    bool IsPausedWhilePlaying() const;
    void RequestTimeReset();
    void EvaluateNow(HPlayableGraph handle, double deltaTime);
    // The script method cache. The index of a class (0 for a null class), made and cached on its first
    // request; see PlayableScriptCallbacks.h for its form.
    int16_t GetScriptMethodIndex(ScriptingClassPtr klass);
    // The record of an index; the empty record for 0, -1, another generation or a position past the end.
    const ScriptPlayableMethods& GetScriptMethods(int16_t index) const;
    // Applies the queued commands, then forgets every class and record and moves the generation on
    // (existing indices then resolve to the empty record). The engine-wide reload notifications call it.
    void ClearScriptMethodCache();
    uint8_t GetScriptMethodGeneration() const { return m_CacheGeneration; }

    const DirectorTimeRecord& GetFrameRecord() const { return m_FrameRecord; }
    const DirectorTimeRecord& GetFixedRecord() const { return m_FixedRecord; }
    // How the schedule sorted a graph: -1 not scheduled, 0 a worker list, 1 a main list.
    int GetScheduledList(const PlayableGraph* graph) const;
    bool IsInPlayingList(const PlayableGraph* graph) const;
    bool IsInIdleList(const PlayableGraph* graph) const;

    // Graph creation links here; the destroy command unlinks.
    void LinkIdle(PlayableGraph* graph);
    // The graphs alive (playing and idle).
    size_t GetGraphCount() const;

private:
    struct ScheduledGraph
    {
        DirectorTimeRecord record;
        PlayableGraph* graph;
    };
    struct ProcessList
    {
        PlayableOutputProcessFunction function;
        dynamic_array<PlayableOutput*> outputs;
    };
    struct GraphList
    {
        PlayableGraph* head = nullptr;
        PlayableGraph* tail = nullptr;
    };

    void Apply(PlayableGraph* graph, GraphCommand command, bool& dirty);
    void Link(GraphList& list, PlayableGraph* graph);
    void Unlink(PlayableGraph* graph);
    void UpdateDSPClock(DirectorTimeRecord& record);
    void PrepareGraph(const ScheduledGraph& entry, const DirectorTimeRecord& record, bool onWorker);
    static void PrepareWorkerGraph(void* userData, unsigned index);
    void IncrementFrameCounters(int firstStage, int lastStage);
    static void ZeroDSPFields(DirectorTimeRecord& record);
    void DestroyAllGraphs();

    DirectorTimeRecord m_FrameRecord;
    DirectorTimeRecord m_FixedRecord;
    dynamic_array<ScheduledGraph> m_WorkerLists[kDirectorStageCount];
    dynamic_array<ScheduledGraph> m_MainLists[kDirectorStageCount];
    dynamic_array<ProcessList> m_ProcessLists[kDirectorStageCount];
    GraphList m_Playing;
    GraphList m_Idle;
    AtomicStack* m_Commands = nullptr;
    const DirectorTimeRecord* m_WorkerRecord = nullptr;
    DirectorStage m_WorkerStage = DirectorStage::kUpdate;
    bool m_Paused = false;
    bool m_ApplyingCommands = false;
    // While commands are applied: the graphs destroyed so far in the call.
    dynamic_array<PlayableGraph*>* m_DestroyedInCall = nullptr;
    bool m_TimeResetPending = false;
    // The script method cache: class to index, the records the positive indices name, the record of
    // every other index, and the 2-bit generation.
    std::map<ScriptingClassPtr, int16_t> m_ScriptClasses;
    dynamic_array<ScriptPlayableMethods> m_MethodRecords{kMemDirector};
    ScriptPlayableMethods m_EmptyMethods;
    uint8_t m_CacheGeneration = 0;
    bool m_LoggedMethodCacheFull = false;
};

// The manager, made on first use; never null.
DirectorManager* GetDirectorManager();
// Destroys the manager (its graphs, pools and stacks); the next GetDirectorManager makes a new one.
void DestroyDirectorManager();
// The player's pause changes. A null manager does nothing.
void DirectorManagerSetPaused(DirectorManager* manager, bool paused);

// At most this many rounds of newly queued commands are applied in one ApplyCommands call.
inline constexpr int kMaxCommandRounds = 10;
