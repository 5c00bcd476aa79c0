#pragma once
// PlayableOutput: a sink of a playable graph. It names one source playable and the source's output
// port; every graph pass walks the graph from each output's source. Kinds decide what consumes the
// result; ScriptPlayableOutput calls the managed "ProcessFrame" of the script playables below it in
// its stage-2 process function. Outputs are made and owned by their graph (PlayableGraph), destroyed
// with it; engine code and scripts reach them through HPlayableOutput.
//
// Threads: main thread; the per-output prepare may run on a worker for a worker-eligible graph, so
// OnPrepareFrame overrides of such graphs must be worker-safe.

#include <cstdint>

#include "Runtime/Director/Core/PlayableTypes.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class Playable;
class PlayableGraph;
class PlayableOutput;

// A process function of a stage, called with every output of the batch that registered it.
using PlayableOutputProcessFunction = void (*)(PlayableOutput* const* outputs, size_t count);

struct PlayableProcessEntry
{
    PlayableOutputProcessFunction function;
    DirectorStage stage;
};

// What RegisterStageCallbacks appends to.
class PlayableProcessEntryList
{
public:
    static constexpr size_t kCapacity = 8;
    void Add(PlayableOutputProcessFunction function, DirectorStage stage);
    size_t Size() const { return m_Count; }
    const PlayableProcessEntry& operator[](size_t i) const { return m_Entries[i]; }

private:
    PlayableProcessEntry m_Entries[kCapacity] = {};
    size_t m_Count = 0;
};

class PlayableOutput
{
public:
    explicit PlayableOutput(PlayableGraph* graph);
    virtual ~PlayableOutput();
    PlayableOutput(const PlayableOutput&) = delete;
    PlayableOutput& operator=(const PlayableOutput&) = delete;

    virtual void OnDestroy();
    virtual ScriptingClassPtr GetScriptClass() const;
    virtual bool IsOfScriptClass(ScriptingClassPtr klass) const { return klass == GetScriptClass(); }
    virtual PlayableOutputKind GetOutputKind() const = 0;
    virtual void RegisterStageCallbacks(PlayableProcessEntryList& list);
    // False (nothing changes) for a playable whose output kind is neither this output's nor the script
    // kind. Null clears the source without marking the output changed.
    virtual bool SetSourcePlayable(Playable* playable);
    virtual void OnReferenceDestroyed(void* object);
    virtual void SetSourceOutputPort(int32_t port) { m_SourceOutputPort = port; }
    virtual void NotifySourceChanged();
    virtual void OnPrepareFrame(const FrameInfo& frame);

    HPlayableOutput GetHandle();
    PlayableGraph* GetGraph() const { return m_Graph; }
    // The source when valid and not marked destroyed, else null.
    Playable* GetSourcePlayable() const;
    // The source when valid.
    Playable* GetSourcePlayableRaw() const;
    int32_t GetSourceOutputPort() const { return m_SourceOutputPort; }
    float GetWeight() const { return m_Weight; }
    void SetWeight(float weight) { m_Weight = weight; }
    uint32_t GetNameId() const { return m_NameId; }
    void SetNameId(uint32_t id) { m_NameId = id; }
    int32_t GetReferenceObject() const { return m_ReferenceObject; }
    void SetReferenceObject(int32_t instanceID) { m_ReferenceObject = instanceID; }
    void SetUserData(ScriptingObjectPtr object);
    ScriptingObjectPtr GetUserData() const;
    bool GetConnectionsChanged() const { return m_ConnectionsChanged; }
    void SetConnectionsChanged(bool changed) { m_ConnectionsChanged = changed; }

    // Walks the graph from the source with a copy of the frame record; `position` is the output's
    // place in its graph's output list.
    void PrepareFrame(const FrameInfo& frame, int32_t position);
    // OnDestroy, the handle node's release and the user data's release.
    void CleanUp();

    // The graph's output list links, in creation order.
    PlayableOutput* m_ListPrev = nullptr;
    PlayableOutput* m_ListNext = nullptr;

private:
    HandleNode* m_HandleNode = nullptr;
    PlayableGraph* m_Graph;
    HPlayable m_Source = NullPlayableHandle<Playable>();
    float m_Weight = 1.0f;
    uint32_t m_NameId = 0;
    int32_t m_SourceOutputPort = 0;
    int32_t m_ReferenceObject = 0;
    ScriptingGCHandle m_UserData;
    bool m_ConnectionsChanged = false;
};

class ScriptPlayableOutput : public PlayableOutput
{
public:
    using PlayableOutput::PlayableOutput;
    ScriptingClassPtr GetScriptClass() const override;
    bool IsOfScriptClass(ScriptingClassPtr klass) const override;
    PlayableOutputKind GetOutputKind() const override { return PlayableOutputKind::kScript; }
    void RegisterStageCallbacks(PlayableProcessEntryList& list) override;

    // Stage 2: "ProcessFrame" on every playing, undelayed playable reachable from each output.
    static void Process(PlayableOutput* const* outputs, size_t count);
};
