#pragma once

// MultithreadCpuUpdateManager: the kit's update manager. It owns the systems and probe sets
// added to it and runs the solver over the host's thread group. By default it does not run
// threaded of its own and the host applies its commands at once; asked to run threaded
// (SetRunsThreaded), it takes them into a command queue that its worker runs, in order, before
// its next step (Update) or when the host waits for it to be idle. Update runs one step:
//   1. each system's clusters are solved from the previous step's radiosity of every system;
//   2. the new radiosity is committed (a system whose largest change is below threshold × 1e-3
//      is converged: it writes nothing this step and its pending updates drop to 0; a system
//      also stops after 256 written steps until it is marked again);
//   3. each system still pending writes its texels, and every probe set its SH.
// Stages 1 and 3 hand systems and probe sets to the workers through an atomic counter; as each
// item reads only values fixed before its stage began, the results are the same bytes at any
// thread count.
//
// The system factory is virtual so that a host can hand out its own CpuSystem subclass.
//
// Threads: every member is called from one thread; Update blocks until its stages end.

#include <atomic>
#include <cstdint>
#include <functional>

#include "GIKit/BaseProbeSet.h"
#include "GIKit/CpuSystem.h"
#include "GIKit/GeoVector.h"
#include "GIKit/ThreadGroup.h"

namespace GIKit
{
// What a host chooses when it makes an update manager. This kit acts on the thread group; it
// writes one irradiance layout and solves one way, so it keeps the output, solve and worker
// choices as given for the host to read back.
struct UpdateManagerProperties
{
    int32_t m_IrradianceOutputFormat = 0;
    int32_t m_CubemapOutputFormat = 0;
    int32_t m_OutputFormatByteOrder = 0;
    int32_t m_SolveType = 0;
    int32_t m_SolveOptions = 0;
    int32_t m_StatsProfile = 0;
    // May be null (the kit's own group of one thread is used); not owned.
    IThreadGroup* m_ThreadGroup = nullptr;
    void* m_Limiter = nullptr;
    void* m_ThreadCreationCommand = nullptr;
    uint64_t m_WorkerThreadAffinity = 0;
    int32_t m_InputLightingPrecisionHint = 0;
    bool m_UseEntireProbeSetSolver = false;
    bool m_UseProbeSetLod = false;
};

class MultithreadCpuUpdateManager
{
public:
    explicit MultithreadCpuUpdateManager(const UpdateManagerProperties& properties);
    // The default properties with this thread group.
    explicit MultithreadCpuUpdateManager(IThreadGroup* group);
    virtual ~MultithreadCpuUpdateManager();
    MultithreadCpuUpdateManager(const MultithreadCpuUpdateManager&) = delete;
    MultithreadCpuUpdateManager& operator=(const MultithreadCpuUpdateManager&) = delete;

    // Whether the host must queue its commands (EnqueueCommand) rather than apply them.
    bool IsRunningThreaded() const { return m_RunsThreaded; }
    const UpdateManagerProperties& GetProperties() const { return m_Properties; }
    // Turning the threaded mode off runs what is queued first.
    void SetRunsThreaded(bool threaded);
    // How many update requests the kit's worker holds at its limit: while it answers more than 0
    // a host asks for no further update unless it waits for the kit anyway. This kit runs each
    // step to its end within Update, so it holds none; a subclass that hands steps to a worker of
    // its own answers for that worker.
    virtual int32_t GetBusyCount() const { return 0; }

    // A command for the worker: kind names the command's record (what a host's diagnostics and
    // tests see), apply does its work on the manager.
    using CommandFunction = std::function<void(MultithreadCpuUpdateManager&)>;
    void EnqueueCommand(const char* kind, CommandFunction apply);
    uint32_t GetQueuedCommandCount() const { return uint32_t(m_Commands.size()); }
    // Returns once the worker has run every queued command: a host waits for it before it frees
    // or resizes what a queued command reads.
    void WaitForIdle();
    // The kinds of the commands queued since the log was last cleared, in order.
    const GeoVector<const char*>& GetCommandLog() const { return m_CommandLog; }
    void ClearCommandLog() { m_CommandLog.clear(); }

    // Null with a kit error when the records fail, the system is already present or the
    // factory refuses: AllocateSystem and AddAllocatedSystem in one call.
    CpuSystem* AddSystem(const InputWorkspace* inputWorkspace, const RadSystemCore* core,
                         const PrecomputedVisibilityData* visibility);
    // The two steps apart. AllocateSystem makes a system from its records without adding it
    // (null with a kit error when the records fail or the factory refuses); AddAllocatedSystem
    // hands it to the manager, which then owns it (false with a kit error for null or an id
    // already present: the caller still owns it and gives it back through ReleaseSystem).
    CpuSystem* AllocateSystem(const InputWorkspace* inputWorkspace, const RadSystemCore* core,
                              const PrecomputedVisibilityData* visibility);
    bool AddAllocatedSystem(CpuSystem* system);
    // Destroys a system the manager does not hold; null is ignored.
    void ReleaseSystem(CpuSystem* system) { DestroySystemObject(system); }
    bool RemoveSystem(const GeoGuid& id);
    CpuSystem* FindSystem(const GeoGuid& id) const;
    uint32_t GetSystemCount() const { return uint32_t(m_Systems.size()); }

    // AllocateProbeSet and AddAllocatedProbeSet in one call; null with a kit error.
    BaseProbeSet* AddProbeSet(const RadProbeSetCore* core, const GeoGuid* systems, uint32_t systemCount);
    // The two steps apart, as for systems.
    BaseProbeSet* AllocateProbeSet(const RadProbeSetCore* core, const GeoGuid* systems, uint32_t systemCount);
    bool AddAllocatedProbeSet(BaseProbeSet* probeSet);
    void ReleaseProbeSet(BaseProbeSet* probeSet);
    bool RemoveProbeSet(const GeoGuid& id);
    BaseProbeSet* FindProbeSet(const GeoGuid& id) const;
    uint32_t GetProbeSetCount() const { return uint32_t(m_ProbeSets.size()); }

    void SetSettings(const SolverSettings& settings) { m_Settings = settings; }
    const SolverSettings& GetSettings() const { return m_Settings; }
    void SetEnvironment(const SHEnvironment& environment) { m_Environment = environment; }
    const SHEnvironment& GetEnvironment() const { return m_Environment; }
    // The environment from a cube of 6 × resolution² RGBA float texels (ProjectEnvironmentCube).
    void UpdateEnvironment(const float* cube, int32_t resolution)
    {
        m_Environment = ProjectEnvironmentCube(cube, resolution);
    }
    void ClearEnvironment() { m_Environment = SHEnvironment{}; }
    // Copies the lights (falloff tables are not copied and must outlive the manager's use).
    void SetLights(const SolverLight* lights, uint32_t count);
    uint32_t GetLightCount() const { return uint32_t(m_Lights.size()); }
    const SolverLight* GetLights() const { return m_Lights.data(); }

    // Every system writes again for the next 256 steps.
    void FlushUpdates();
    void ResetUpdateCounters();

    void Update();

protected:
    virtual CpuSystem* CreateSystemObject();
    virtual void DestroySystemObject(CpuSystem* system);

private:
    class StageWorker;

    void ResolveLinks();
    void RunStage(int stage);
    void RunQueuedCommands();

    UpdateManagerProperties m_Properties;
    IThreadGroup* m_Group;
    GeoVector<CpuSystem*> m_Systems;
    GeoVector<BaseProbeSet*> m_ProbeSets;
    GeoVector<SolverLight> m_Lights;
    GeoVector<const CpuSystem*> m_SystemLinks; // per system its gathered-from systems, flat
    GeoVector<uint32_t> m_SystemLinkBegin;
    GeoVector<const CpuSystem*> m_ProbeLinks;
    GeoVector<uint32_t> m_ProbeLinkBegin;
    GeoVector<uint8_t> m_WriteThisStep;
    SolverSettings m_Settings;
    SHEnvironment m_Environment;
    std::atomic<uint32_t> m_NextItem{0};
    int m_Stage = 0;
    bool m_RunsThreaded = false;
    struct QueuedCommand
    {
        const char* kind;
        CommandFunction apply;
    };
    GeoVector<QueuedCommand> m_Commands;
    GeoVector<const char*> m_CommandLog;
};
} // namespace GIKit
