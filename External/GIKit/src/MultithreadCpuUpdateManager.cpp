/*
 * Owns a list of solver systems and a list of probe sets and advances them one step per Update,
 * sharing the work over a thread group. A step runs the queued commands, turns gather ids into
 * pointers, solves clusters in parallel (stage 1), commits the radiosity and picks the systems to
 * write on the calling thread, then writes outputs and solves probe sets in parallel (stage 2).
 * Both stages read the object lists, the link tables and the settings without a lock, so none of
 * these may change while a stage runs.
 */
#include "GIKit/MultithreadCpuUpdateManager.h"

#include <new>

namespace GIKit
{
// One worker object serves every task of a stage. Threads divide the work through the manager's
// shared m_NextItem, so the index passed to Step is ignored.
class MultithreadCpuUpdateManager::StageWorker final : public IThreadWorker
{
public:
    explicit StageWorker(MultithreadCpuUpdateManager& manager) : m_Manager(manager) {}

    bool Step(int32_t) override
    {
        MultithreadCpuUpdateManager& m = m_Manager;
        const uint32_t systems = uint32_t(m.m_Systems.size());
        const uint32_t total = m.m_Stage == 1 ? systems : systems + uint32_t(m.m_ProbeSets.size());
        // The atomic increment gives each index to one thread, so no item is handled twice. With 3
        // systems and 2 probe sets, stage 1 has items 0 to 2 and stage 2 has items 0 to 4, where
        // item 4 is probe set 4 - 3 = 1. The counter may run past the total, which is why the test
        // below is >= and not ==.
        const uint32_t item = m.m_NextItem.fetch_add(1, std::memory_order_acq_rel);
        if (item >= total)
            return false;
        if (item < systems)
        {
            CpuSystem* system = m.m_Systems[item];
            const CpuSystem* const* links = m.m_SystemLinks.data() + m.m_SystemLinkBegin[item];
            if (m.m_Stage == 1)
                system->SolveClusters(m.m_Settings, m.m_Environment, m.m_Lights.data(),
                                      uint32_t(m.m_Lights.size()), links);
            else if (m.m_WriteThisStep[item] != 0)
                system->WriteOutput(m.m_Settings, m.m_Environment, links);
            // A system that is not due for writing still counts as a handled item. Returning false
            // for it would report that the work had run out.
            return true;
        }
        const uint32_t p = item - systems;
        m.m_ProbeSets[p]->Solve(m.m_Settings, m.m_Environment, m.m_ProbeLinks.data() + m.m_ProbeLinkBegin[p]);
        return true;
    }

private:
    MultithreadCpuUpdateManager& m_Manager;
};

MultithreadCpuUpdateManager::MultithreadCpuUpdateManager(const UpdateManagerProperties& properties)
    : m_Properties(properties), m_Group(properties.m_ThreadGroup)
{
}

namespace
{
// Lets the group-only constructor delegate to the main one while the other properties keep their
// defaults.
UpdateManagerProperties WithGroup(IThreadGroup* group)
{
    UpdateManagerProperties properties;
    properties.m_ThreadGroup = group;
    return properties;
}
} // namespace

MultithreadCpuUpdateManager::MultithreadCpuUpdateManager(IThreadGroup* group)
    : MultithreadCpuUpdateManager(WithGroup(group))
{
}

// Frees what is still registered. An object that was allocated but not added is in neither list
// and stays with its caller.
MultithreadCpuUpdateManager::~MultithreadCpuUpdateManager()
{
    // Subclasses' factories are gone by now; the systems are destroyed through their own
    // virtual destructors and the kit's allocator.
    for (CpuSystem* system : m_Systems)
    {
        system->~CpuSystem();
        GEO_FREE(system, "CpuSystem");
    }
    for (BaseProbeSet* probeSet : m_ProbeSets)
        GEO_DELETE(probeSet, "BaseProbeSet");
}

CpuSystem* MultithreadCpuUpdateManager::CreateSystemObject()
{
    return GEO_NEW(CpuSystem, "CpuSystem");
}

void MultithreadCpuUpdateManager::DestroySystemObject(CpuSystem* system)
{
    if (system == nullptr)
        return;
    // The destructor runs by hand and the memory goes back through GEO_FREE, so whatever
    // CreateSystemObject returns must come from the kit's allocator.
    system->~CpuSystem();
    GEO_FREE(system, "CpuSystem");
}

CpuSystem* MultithreadCpuUpdateManager::AddSystem(const InputWorkspace* inputWorkspace,
                                                  const RadSystemCore* core,
                                                  const PrecomputedVisibilityData* visibility)
{
    // Checking the id first avoids building a system that would be refused. A null core skips this
    // check and is left to Initialise.
    if (core != nullptr && FindSystem(core->m_MetaData.m_SystemId) != nullptr)
    {
        GeoLogMessage(kGeoLogMessageError, "AddSystem: the system is already present");
        return nullptr;
    }
    CpuSystem* system = AllocateSystem(inputWorkspace, core, visibility);
    if (system == nullptr)
        return nullptr;
    if (!AddAllocatedSystem(system))
    {
        ReleaseSystem(system);
        return nullptr;
    }
    return system;
}

// Builds and initialises a system without registering it. A failed Initialise destroys the object
// again, so the caller gets either a usable system or null.
CpuSystem* MultithreadCpuUpdateManager::AllocateSystem(const InputWorkspace* inputWorkspace,
                                                       const RadSystemCore* core,
                                                       const PrecomputedVisibilityData* visibility)
{
    CpuSystem* system = CreateSystemObject();
    if (system == nullptr)
    {
        GeoLogMessage(kGeoLogMessageError, "AddSystem: the system could not be allocated");
        return nullptr;
    }
    if (!system->Initialise(inputWorkspace, core, visibility))
    {
        DestroySystemObject(system);
        return nullptr;
    }
    return system;
}

// Takes ownership only when it returns true. On false the caller still owns the system, as
// AddSystem shows by releasing it. The duplicate check is repeated here because callers can reach
// this without going through AddSystem.
bool MultithreadCpuUpdateManager::AddAllocatedSystem(CpuSystem* system)
{
    if (system == nullptr)
        return false;
    if (FindSystem(system->GetId()) != nullptr)
    {
        GeoLogMessage(kGeoLogMessageError, "AddSystem: the system is already present");
        return false;
    }
    m_Systems.push_back(system);
    return true;
}

CpuSystem* MultithreadCpuUpdateManager::FindSystem(const GeoGuid& id) const
{
    for (CpuSystem* system : m_Systems)
        if (system->GetId() == id)
            return system;
    return nullptr;
}

bool MultithreadCpuUpdateManager::RemoveSystem(const GeoGuid& id)
{
    for (size_t i = 0; i < m_Systems.size(); ++i)
        if (m_Systems[i]->GetId() == id)
        {
            CpuSystem* system = m_Systems[i];
            // The pointer leaves the list before the object dies. m_SystemLinks and m_ProbeLinks
            // may still hold it until the next ResolveLinks, so they must not be read in between.
            m_Systems.erase(m_Systems.begin() + std::ptrdiff_t(i));
            DestroySystemObject(system);
            return true;
        }
    return false;
}

BaseProbeSet* MultithreadCpuUpdateManager::AddProbeSet(const RadProbeSetCore* core, const GeoGuid* systems,
                                                       uint32_t systemCount)
{
    if (core != nullptr && FindProbeSet(core->m_Header.m_ProbeSetId) != nullptr)
    {
        GeoLogMessage(kGeoLogMessageError, "AddProbeSet: the probe set is already present");
        return nullptr;
    }
    BaseProbeSet* probeSet = AllocateProbeSet(core, systems, systemCount);
    if (probeSet == nullptr)
        return nullptr;
    if (!AddAllocatedProbeSet(probeSet))
    {
        ReleaseProbeSet(probeSet);
        return nullptr;
    }
    return probeSet;
}

BaseProbeSet* MultithreadCpuUpdateManager::AllocateProbeSet(const RadProbeSetCore* core,
                                                            const GeoGuid* systems, uint32_t systemCount)
{
    BaseProbeSet* probeSet = GEO_NEW(BaseProbeSet, "BaseProbeSet");
    if (probeSet == nullptr || !probeSet->Initialise(core, systems, systemCount))
    {
        GEO_DELETE(probeSet, "BaseProbeSet");
        return nullptr;
    }
    return probeSet;
}

// Follows the same ownership rule as AddAllocatedSystem: a refused probe set remains the caller's
// to release.
bool MultithreadCpuUpdateManager::AddAllocatedProbeSet(BaseProbeSet* probeSet)
{
    if (probeSet == nullptr)
        return false;
    if (FindProbeSet(probeSet->GetId()) != nullptr)
    {
        GeoLogMessage(kGeoLogMessageError, "AddProbeSet: the probe set is already present");
        return false;
    }
    m_ProbeSets.push_back(probeSet);
    return true;
}

void MultithreadCpuUpdateManager::ReleaseProbeSet(BaseProbeSet* probeSet)
{
    GEO_DELETE(probeSet, "BaseProbeSet");
}

BaseProbeSet* MultithreadCpuUpdateManager::FindProbeSet(const GeoGuid& id) const
{
    for (BaseProbeSet* probeSet : m_ProbeSets)
        if (probeSet->GetId() == id)
            return probeSet;
    return nullptr;
}

bool MultithreadCpuUpdateManager::RemoveProbeSet(const GeoGuid& id)
{
    for (size_t i = 0; i < m_ProbeSets.size(); ++i)
        if (m_ProbeSets[i]->GetId() == id)
        {
            GEO_DELETE(m_ProbeSets[i], "BaseProbeSet");
            m_ProbeSets.erase(m_ProbeSets.begin() + std::ptrdiff_t(i));
            return true;
        }
    return false;
}

void MultithreadCpuUpdateManager::SetLights(const SolverLight* lights, uint32_t count)
{
    // A null array is treated as an empty list whatever the count says, so this also clears the
    // lights.
    if (lights == nullptr)
        count = 0;
    m_Lights.assign(lights, lights + count);
}

void MultithreadCpuUpdateManager::FlushUpdates()
{
    for (CpuSystem* system : m_Systems)
        system->MarkForUpdate(256);
}

void MultithreadCpuUpdateManager::ResetUpdateCounters()
{
    for (CpuSystem* system : m_Systems)
        system->ResetUpdateCount();
}

// Flattens the gather ids into one pointer array per kind, with a start offset for each object.
// Systems with 2, 0 and 3 ids get offsets 0, 2 and 2. Update rebuilds this each step because
// adding or removing a system changes what the ids resolve to.
void MultithreadCpuUpdateManager::ResolveLinks()
{
    m_SystemLinks.clear();
    m_SystemLinkBegin.clear();
    for (CpuSystem* system : m_Systems)
    {
        m_SystemLinkBegin.push_back(uint32_t(m_SystemLinks.size()));
        // An id with no registered system is stored as null and not dropped, so link k still
        // belongs to gather id k.
        for (const GeoGuid& id : system->GetGatherSystems())
            m_SystemLinks.push_back(FindSystem(id));
    }
    m_SystemLinks.push_back(nullptr); // keeps data() valid for systems without links
    m_ProbeLinks.clear();
    m_ProbeLinkBegin.clear();
    for (BaseProbeSet* probeSet : m_ProbeSets)
    {
        m_ProbeLinkBegin.push_back(uint32_t(m_ProbeLinks.size()));
        for (const GeoGuid& id : probeSet->GetSystems())
            m_ProbeLinks.push_back(FindSystem(id));
    }
    m_ProbeLinks.push_back(nullptr);
}

void MultithreadCpuUpdateManager::RunStage(int stage)
{
    m_Stage = stage;
    // The counter has to be back at zero before Execute starts, or the workers would find the
    // previous stage's items used up.
    m_NextItem.store(0, std::memory_order_release);
    // The worker, the fallback group and the task array live on this stack frame, so Execute must
    // not return while a thread still uses them.
    StageWorker worker(*this);
    DefaultThreadGroup fallback;
    IThreadGroup* group = m_Group != nullptr ? m_Group : &fallback;
    // A group that reports zero or fewer threads still gets one task, otherwise the stage would do
    // no work.
    const int32_t threads = group->GetNumThreads() > 0 ? group->GetNumThreads() : 1;
    GeoVector<ThreadTask> tasks(static_cast<size_t>(threads));
    for (int32_t i = 0; i < threads; ++i)
        tasks[size_t(i)] = ThreadTask{&worker, nullptr, i};
    group->Execute(tasks.data());
}

void MultithreadCpuUpdateManager::SetRunsThreaded(bool threaded)
{
    // Pending commands run before the flag changes, so they still see the old mode.
    if (!threaded)
        RunQueuedCommands();
    m_RunsThreaded = threaded;
}

// Commands are queued in either mode and run on the thread that next calls Update, WaitForIdle or
// SetRunsThreaded(false).
void MultithreadCpuUpdateManager::EnqueueCommand(const char* kind, CommandFunction apply)
{
    m_CommandLog.push_back(kind != nullptr ? kind : "");
    m_Commands.push_back(QueuedCommand{kind, std::move(apply)});
}

void MultithreadCpuUpdateManager::WaitForIdle()
{
    RunQueuedCommands();
}

void MultithreadCpuUpdateManager::RunQueuedCommands()
{
    // A command may queue another; those run in the same pass.
    for (size_t i = 0; i < m_Commands.size(); ++i)
    {
        // The function is moved out before the call because a command that queues another can make
        // m_Commands reallocate, which would destroy the function while it runs. The loop uses an
        // index and rereads size() for the same reason.
        CommandFunction apply = std::move(m_Commands[i].apply);
        if (apply)
            apply(*this);
    }
    m_Commands.clear();
}

void MultithreadCpuUpdateManager::Update()
{
    // Commands come before ResolveLinks because they may add or remove systems and probe sets.
    RunQueuedCommands();
    ResolveLinks();
    RunStage(1);
    // The setting is in thousandths: a value of 2 gives a threshold of 0.002.
    const float threshold = m_Settings.convergenceThreshold * 1e-3f;
    // Filled between the stages, with one flag per system in list order. Stage 1 does not read it,
    // and stage 2 indexes it by item.
    m_WriteThisStep.assign(m_Systems.size(), 0);
    for (size_t i = 0; i < m_Systems.size(); ++i)
    {
        CpuSystem* system = m_Systems[i];
        const float change = system->CommitRadiosity();
        const bool written = system->GetUpdateCount() > 0;
        // A system that has never been written skips this test, so it gets a first output even
        // when its lighting did not change.
        if (written && change < threshold)
        {
            system->MarkForUpdate(0); // converged
            continue;
        }
        if (written && system->GetPendingUpdates() == 0)
        {
            // Reached with zero change only if the threshold is zero or negative, since the test
            // above catches the other cases. It keeps an idle system from being restarted each
            // step.
            if (change == 0.0f)
                continue;
            system->MarkForUpdate(256); // lit anew: write again
        }
        m_WriteThisStep[i] = 1;
        // This step's write uses up one pending update: a system just marked with 256 goes on with
        // 255.
        if (system->GetPendingUpdates() > 0)
            system->MarkForUpdate(system->GetPendingUpdates() - 1);
    }
    RunStage(2);
}
} // namespace GIKit
