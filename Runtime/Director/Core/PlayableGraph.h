#pragma once
// PlayableGraph: a directed graph of playables (nodes) and outputs (sinks), advanced once a frame by
// the director manager in its evaluation stage, or only through Evaluate in manual mode. The graph
// owns its playables and outputs: it makes them, links them in creation order, and destroys playables
// late (a destroyed playable stays allocated, marked and counted until DestroyPendingPlayables, at the
// end of the next Evaluate, the late-update stage or the graph's own destruction). Play, Stop, Destroy
// and the worker-eligibility changes only queue commands; the manager applies them on the main thread.
//
// Threads: structure on the main thread; PrepareFrame may run on a worker for a graph whose
// worker-eligible flag is set.

#include <cstdint>
#include <new>
#include <utility>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableOutput.h"
#include "Runtime/Director/Core/PlayableTypes.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

// Bits of PlayableGraph's flags byte.
enum PlayableGraphFlags : uint8_t
{
    kGraphPlaying = 1 << 0,
    kGraphWorkerEligible = 1 << 2,
    kGraphRootCacheStale = 1 << 3,
};

inline constexpr uint64_t kGraphFrameCounterStart = 0xDEADBEEFull;

class PlayableGraph
{
public:
    explicit PlayableGraph(const char* name);
    ~PlayableGraph();
    PlayableGraph(const PlayableGraph&) = delete;
    PlayableGraph& operator=(const PlayableGraph&) = delete;

    // Allocates, links into the manager's idle list and returns the handle.
    static HPlayableGraph Create(const char* name);
    // Invalidates every handle to the graph at once and queues its destruction.
    static void Destroy(HPlayableGraph handle);

    HPlayableGraph GetHandle();
    void Play();
    void Stop();
    bool IsPlaying() const;
    bool GetPlayingFlag() const { return (m_Flags & kGraphPlaying) != 0; }
    DirectorUpdateMode GetTimeUpdateMode() const { return m_TimeUpdateMode; }
    void SetTimeUpdateMode(DirectorUpdateMode mode);
    DirectorStage GetEvaluationStage() const { return m_EvaluationStage; }
    void SetEvaluationStage(DirectorStage stage);
    ScriptingObjectPtr GetResolver() const;
    void SetResolver(ScriptingObjectPtr resolver);
    int32_t GetPlayableCount() const { return m_PlayableCount; }
    int32_t GetRootPlayableCount();
    HPlayable GetRootPlayable(int32_t index);
    const core::string& GetName() const { return m_Name; }

    // A base playable (kind and payload as given); null when memory runs out.
    Playable* CreatePlayable(PlayableOutputKind kind, const PlayableTypeDescriptor* type);
    // A playable of a derived kind, constructed from the arguments.
    template <class T, class... Args>
    T* CreatePlayableOf(Args&&... args);
    // The script kind, no payload (managed CreatePlayableHandle).
    HPlayable CreatePlayableHandle();
    // A script output named by the CRC-32 of the name, appended to the output list.
    ScriptPlayableOutput* CreateScriptOutput(const char* name);
    template <class T, class... Args>
    T* CreateOutputOf(Args&&... args);

    // Connects source's port to destination's input. A null destination does nothing (true); a null
    // source sets the destination's input to none. Refuses (logged) a connection that would make a cycle.
    bool Connect(Playable* source, int32_t sourcePort, Playable* destination, int32_t destinationPort);
    void DestroyPlayable(HPlayable handle);
    void DestroySubgraph(HPlayable handle);
    void DestroyPendingPlayables();
    void DestroyAllPlayables();
    void DestroyAllOutputs();
    void RefreshWorkerEligibility();
    void ForbidWorkerJobs();
    void RequestWorkerRefresh();
    void NotifyPaused(bool paused);

    void PrepareFrame(EvaluationKind kind, double deltaTime, uint64_t samplePosition, uint32_t sampleRate,
                      bool onWorker);
    void Evaluate(double deltaTime, uint64_t samplePosition, uint32_t sampleRate);
    // Every output with its connections-changed byte set is told and the byte cleared.
    void NotifyChangedOutputs();

    uint8_t GetFlags() const { return m_Flags; }
    void SetFlags(uint8_t flags) { m_Flags = flags; }
    void MarkRootCacheStale() { m_Flags |= kGraphRootCacheStale; }
    uint64_t GetFrameCounter() const { return m_FrameCounter; }
    void IncrementFrameCounter() { ++m_FrameCounter; }
    double GetLastDeltaTime() const { return m_LastDeltaTime; }
    bool IsInEvaluation() const { return m_InEvaluation; }
    void SetInEvaluation(bool value) { m_InEvaluation = value; }
    size_t GetPendingDestroyCount() const { return m_PendingDestroyed.size(); }
    Playable* GetFirstPlayable() const { return m_PlayableHead; }
    PlayableOutput* GetFirstOutput() const { return m_OutputHead; }
    size_t GetOutputCount() const;

    // The manager's playing or idle list.
    PlayableGraph* m_ListPrev = nullptr;
    PlayableGraph* m_ListNext = nullptr;

private:
    void LinkPlayable(Playable* playable, const PlayableTypeDescriptor* type);
    void LinkOutput(PlayableOutput* output);
    void UnlinkPlayable(Playable* playable);
    void UnlinkOutput(PlayableOutput* output);
    void RefreshRootCache();
    enum class ReachAnswer : uint8_t
    {
        kNo,
        kYes,
        kOutOfMemory,
    };
    // Whether `target` is `from` or feeds it through some chain of inputs (so that connecting `from`
    // into `target` would close a cycle).
    ReachAnswer Reaches(Playable* from, Playable* target);
    // One step of one side of Reaches (side 0 follows inputs, side 1 consumers): kYes when the node
    // taken from the side's frontier is `target`.
    ReachAnswer ReachStep(int side, const Playable* target);
    // Marks the node as seen by the side in this search: false when it already was.
    bool MarkReached(const Playable* node, uint32_t sideBit, bool& outOfMemory);
    bool GrowReachMarks();

    HandleNode* m_HandleNode = nullptr;
    DirectorUpdateMode m_TimeUpdateMode = DirectorUpdateMode::kDSPClock;
    uint64_t m_FrameCounter = kGraphFrameCounterStart;
    DirectorStage m_EvaluationStage = DirectorStage::kUpdate;
    int32_t m_PlayableCount = 0;
    double m_LastDeltaTime = 0.0;
    Playable* m_PlayableHead = nullptr;
    Playable* m_PlayableTail = nullptr;
    dynamic_array<HPlayable> m_PendingDestroyed;
    PlayableOutput* m_OutputHead = nullptr;
    PlayableOutput* m_OutputTail = nullptr;
    dynamic_array<HPlayable> m_RootCache;
    uint8_t m_Flags = kGraphWorkerEligible | kGraphRootCacheStale;
    ScriptingGCHandle m_Resolver;
    bool m_InEvaluation = false;
    core::string m_Name;

    // Kept between connections so that the cycle check allocates nothing once warm: the frontiers of
    // its two searches and one open-addressing table of the nodes each has seen. A slot belongs to the
    // current search only while it carries the search's stamp, so a search starts with an empty
    // table without clearing it.
    struct ReachMark
    {
        const Playable* node;
        uint32_t stamp;
        uint32_t sides;
    };
    dynamic_array<Playable*> m_ReachFrontier[2];
    dynamic_array<ReachMark> m_ReachMarks;
    size_t m_ReachMarked = 0;
    uint32_t m_ReachStamp = 0;
};

template <class T, class... Args>
T* PlayableGraph::CreatePlayableOf(Args&&... args)
{
    void* memory = MALLOC_ALIGNED(kMemDirector, sizeof(T), 16);
    if (memory == nullptr)
        return nullptr;
    T* playable = new (memory) T(std::forward<Args>(args)...);
    LinkPlayable(playable, nullptr);
    return playable;
}

template <class T, class... Args>
T* PlayableGraph::CreateOutputOf(Args&&... args)
{
    void* memory = MALLOC_ALIGNED(kMemDirector, sizeof(T), 16);
    if (memory == nullptr)
        return nullptr;
    T* output = new (memory) T(this, std::forward<Args>(args)...);
    LinkOutput(output);
    return output;
}

// The CRC-32 naming an output (0xFFFFFFFF start, reflected table, final complement).
uint32_t PlayableOutputNameId(const char* name);
