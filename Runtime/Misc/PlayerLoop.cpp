#include "Runtime/Misc/PlayerLoop.h"

#include <utility>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/ManagedFinalizers.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ManagedLogCallback.h"
#include "Runtime/Scripting/PlayerLoopSystemTypes.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Utilities/GlobalCallbacks.h"

namespace
{
// Zero-initialised before main, so modules may fill slots from their start-up at any point.
PlayerLoopCallbacks g_PlayerLoopCallbacks;

PlayerLoopTable g_DefaultPlayerLoop(kMemDefault);
PlayerLoopTable g_ReplacementPlayerLoops[2] = {PlayerLoopTable(kMemDefault), PlayerLoopTable(kMemDefault)};
// The replacement table in use (or last in use); the other one is the spare.
int g_ReplacementIndex = 0;
PlayerLoopTable* g_PendingPlayerLoop = nullptr;
PlayerLoopTable* g_CurrentPlayerLoop = nullptr;
bool g_PlayerLoopRunning = false;
bool g_PlayerLoopIsPlaying = false;
uint8_t g_PlayerLoopRendering = 1;

// The engine-wide array after which a replacement loop (made of managed objects) no longer holds.
constexpr size_t kDefaultPlayerLoopPendingCallback = kGlobalCallbackDomainLoaded;

// Source positions of the loop's own messages.
constexpr int kRecursionErrorLine = 385;

const char kRecursionError[] =
    "An abnormal situation has occurred: the PlayerLoop internal function has been called recursively. "
    "Please contact Customer Support with a sample project so that we can reproduce the problem and "
    "troubleshoot it.";

#define PLAYER_LOOP_PHASE_NAME(phase) #phase,
#define PLAYER_LOOP_SYSTEM_NAME(phase, system, ...) #phase "/" #system,
const char* const kPhaseNames[kPlayerLoopPhaseCount] = {
    PLAYER_LOOP_TABLE(PLAYER_LOOP_PHASE_NAME, PLAYER_LOOP_IGNORE_SYSTEM)};
const char* const kSystemNames[kPlayerLoopSystemCount] = {
    PLAYER_LOOP_TABLE(PLAYER_LOOP_IGNORE_PHASE, PLAYER_LOOP_SYSTEM_NAME)};
#undef PLAYER_LOOP_PHASE_NAME
#undef PLAYER_LOOP_SYSTEM_NAME

// Systems per phase, counted from the same list.
#define PLAYER_LOOP_SYSTEM_PHASE(phase, system, ...) PlayerLoopPhase::phase,
constexpr PlayerLoopPhase kSystemPhases[kPlayerLoopSystemCount] = {
    PLAYER_LOOP_TABLE(PLAYER_LOOP_IGNORE_PHASE, PLAYER_LOOP_SYSTEM_PHASE)};
#undef PLAYER_LOOP_SYSTEM_PHASE

constexpr size_t CountPhaseSystems(PlayerLoopPhase phase)
{
    size_t count = 0;
    for (PlayerLoopPhase systemPhase : kSystemPhases)
        count += systemPhase == phase ? 1 : 0;
    return count;
}

constexpr size_t kPhaseSystemCounts[kPlayerLoopPhaseCount] = {
    CountPhaseSystems(PlayerLoopPhase::Initialization), CountPhaseSystems(PlayerLoopPhase::EarlyUpdate),
    CountPhaseSystems(PlayerLoopPhase::FixedUpdate),    CountPhaseSystems(PlayerLoopPhase::PreUpdate),
    CountPhaseSystems(PlayerLoopPhase::Update),         CountPhaseSystems(PlayerLoopPhase::PreLateUpdate),
    CountPhaseSystems(PlayerLoopPhase::PostLateUpdate)};
static_assert(kPhaseSystemCounts[0] == 5 && kPhaseSystemCounts[1] == 33 && kPhaseSystemCounts[2] == 12 &&
              kPhaseSystemCounts[3] == 9 && kPhaseSystemCounts[4] == 4 && kPhaseSystemCounts[5] == 10 &&
              kPhaseSystemCounts[6] == 39);

// The target of a managed entry: the kept object of a direct record, else the handle's object.
void InvokeManagedMethod(const PlayerLoopEntry& entry)
{
    ScriptingInvocation invocation;
    ScriptingInvocationInit(invocation, entry.managedMethod);
    invocation.target = GetGCHandleTarget(entry.managedTarget);
    ScriptingInvocationInvoke(invocation, nullptr);
}

bool IsReplacementTable(const PlayerLoopTable* table)
{
    return table == &g_ReplacementPlayerLoops[0] || table == &g_ReplacementPlayerLoops[1];
}

void FreeTable(PlayerLoopTable& table)
{
    table.clear();
}

void RegisterDefaultPendingCallback()
{
    CallbackArray& array = GlobalCallbacksGet()[kDefaultPlayerLoopPendingCallback];
    const CallbackFunction function = &SetDefaultPlayerLoopPending;
    for (size_t i = 0; i < array.Count(); ++i)
    {
        const CallbackArrayEntry entry = array.EntryAt(i);
        if (entry.function == function && !entry.hasUserData)
            return;
    }
    array.Register(function, nullptr);
}

// Step 3 of an iteration: the pending table becomes current; a replacement table that is neither
// current nor pending any more is freed.
void SwitchToPendingTable()
{
    PlayerLoopTable* pending = g_PendingPlayerLoop;
    g_PendingPlayerLoop = nullptr;
    if (IsReplacementTable(pending))
        g_ReplacementIndex = pending == &g_ReplacementPlayerLoops[0] ? 0 : 1;
    else
        g_ReplacementIndex ^= 1;
    g_CurrentPlayerLoop = pending;
    for (PlayerLoopTable& table : g_ReplacementPlayerLoops)
    {
        if (&table != pending)
            FreeTable(table);
    }
}
} // namespace

PlayerLoopCallbacks& GetPlayerLoopCallbacks()
{
    return g_PlayerLoopCallbacks;
}

PlayerLoopCallback& PlayerLoopSlot(PlayerLoopSystem system)
{
    return g_PlayerLoopCallbacks.systems[static_cast<size_t>(system)];
}

const char* GetPlayerLoopSystemName(PlayerLoopSystem system)
{
    const size_t index = static_cast<size_t>(system);
    return index < kPlayerLoopSystemCount ? kSystemNames[index] : "";
}

const char* GetPlayerLoopPhaseName(PlayerLoopPhase phase)
{
    const size_t index = static_cast<size_t>(phase);
    return index < kPlayerLoopPhaseCount ? kPhaseNames[index] : "";
}

size_t GetPlayerLoopPhaseSystemCount(PlayerLoopPhase phase)
{
    const size_t index = static_cast<size_t>(phase);
    return index < kPlayerLoopPhaseCount ? kPhaseSystemCounts[index] : 0;
}

PlayerLoopEntry::PlayerLoopEntry() : name(kMemString) {}

PlayerLoopEntry::~PlayerLoopEntry()
{
    ReleaseGCHandle(managedTarget);
}

PlayerLoopEntry::PlayerLoopEntry(PlayerLoopEntry&& other) noexcept
    : callbackSlot(other.callbackSlot), descendantCount(other.descendantCount),
      loopCondition(other.loopCondition), managedMethod(other.managedMethod),
      managedTarget(other.managedTarget), managedType(other.managedType), name(std::move(other.name))
{
    other.managedTarget = ScriptingGCHandle();
}

PlayerLoopEntry& PlayerLoopEntry::operator=(PlayerLoopEntry&& other) noexcept
{
    if (this == &other)
        return *this;
    ReleaseGCHandle(managedTarget);
    name = std::move(other.name);
    descendantCount = other.descendantCount;
    managedType = other.managedType;
    managedTarget = other.managedTarget;
    managedMethod = other.managedMethod;
    callbackSlot = other.callbackSlot;
    loopCondition = other.loopCondition;
    other.managedTarget = ScriptingGCHandle();
    return *this;
}

PlayerLoopEntry::PlayerLoopEntry(const PlayerLoopEntry& other) : name(kMemString)
{
    *this = other;
}

PlayerLoopEntry& PlayerLoopEntry::operator=(const PlayerLoopEntry& other)
{
    if (this == &other)
        return *this;
    ReleaseGCHandle(managedTarget);
    name = other.name;
    descendantCount = other.descendantCount;
    managedType = other.managedType;
    managedMethod = other.managedMethod;
    callbackSlot = other.callbackSlot;
    loopCondition = other.loopCondition;
    if (other.managedTarget.handle != kScriptingNoGCHandle)
        AcquireGCHandle(managedTarget, GetGCHandleTarget(other.managedTarget), other.managedTarget.kind);
    else
        managedTarget = other.managedTarget;
    return *this;
}

void RunPlayerLoopEntry(const PlayerLoopEntry* entry)
{
    do
    {
        if (entry->loopCondition != nullptr && entry->loopCondition() != 1)
            return;
        // The count bounds the walk and is read again at every step; the table itself is never
        // changed while it runs (a new one is made pending instead).
        const PlayerLoopEntry* child = entry + 1;
        for (int32_t visited = 0; visited < entry->descendantCount; ++visited, ++child)
        {
            if (child->callbackSlot != nullptr)
            {
                if (PlayerLoopCallback callback = *child->callbackSlot)
                    callback();
            }
            else if (child->managedMethod != nullptr)
            {
                InvokeManagedMethod(*child);
            }
            else
            {
                RunPlayerLoopEntry(child);
                const int32_t nested = child->descendantCount > 0 ? child->descendantCount : 0;
                visited += nested;
                child += nested;
            }
        }
    } while (entry->loopCondition != nullptr);
}

void BuildDefaultPlayerLoop(PlayerLoopTable& table)
{
    table.clear();
    table.resize(kPlayerLoopEntryCount);
    if (table.size() != kPlayerLoopEntryCount)
    {
        ErrorString("the default player loop could not be built");
        table.clear();
        return;
    }
    // The managed classes come from the core module's table while a domain is loaded; otherwise the
    // handles stay as they are (null until a domain fills them).
    const bool scripting = IsPlayerLoopScriptingAvailable();
    if (scripting)
        FillPlayerLoopSystemTypesFromCoreClasses();
    PlayerLoopSystemTypeHandle* types = GetPlayerLoopSystemTypes();
    PlayerLoopEntry& root = table[0];
    size_t at = 1;
    size_t system = 0;
    for (size_t phase = 0; phase < kPlayerLoopPhaseCount; ++phase)
    {
        PlayerLoopEntry& phaseEntry = table[at++];
        phaseEntry.managedType =
            scripting ? FindCoreScriptingClassRow(kPlayerLoopSystemTypeNamespace, kPhaseNames[phase])
                      : nullptr;
        const size_t count = kPhaseSystemCounts[phase];
        phaseEntry.descendantCount = static_cast<int32_t>(count);
        if (phase == static_cast<size_t>(PlayerLoopPhase::FixedUpdate))
            phaseEntry.loopCondition = &FixedUpdateCondition;
        for (size_t i = 0; i < count; ++i, ++system)
        {
            PlayerLoopEntry& systemEntry = table[at++];
            systemEntry.managedType = types[system];
            systemEntry.callbackSlot = &g_PlayerLoopCallbacks.systems[system];
        }
    }
    root.descendantCount = static_cast<int32_t>(at - 1);
}

void PlayerLoop()
{
    if (g_PlayerLoopRunning)
    {
        LogStringWithMode(kLogModeError, kRecursionErrorLine, 0, "%s", kRecursionError);
        return;
    }
    g_PlayerLoopRunning = true;
    g_PlayerLoopIsPlaying = IsPlaying();
    if (g_PendingPlayerLoop != nullptr)
        SwitchToPendingTable();
    if (g_DefaultPlayerLoop.empty())
    {
        BuildDefaultPlayerLoop(g_DefaultPlayerLoop);
        RegisterDefaultPendingCallback();
    }
    // Without a current table (the first iteration, after freeing) or with a replacement that was
    // emptied, the default table is in charge; a replacement switched to before the default table
    // was first built stays current.
    if (g_CurrentPlayerLoop == nullptr || g_CurrentPlayerLoop->empty())
        g_CurrentPlayerLoop = &g_DefaultPlayerLoop;
    if (!g_CurrentPlayerLoop->empty())
        RunPlayerLoopEntry(g_CurrentPlayerLoop->data());
    // The graphics device's end-of-frame work, once per iteration.
    if (PlayerFrameEndHook hook = GetPlayerFrameEndHook())
        hook();
    // The frame's end: finalizers run here, on the main thread, and nowhere else during play; log
    // entries that had to wait reach the game's log handlers.
    RunManagedFinalizers();
    DeliverQueuedManagedLogEntries();
    g_PlayerLoopRunning = false;
}

bool GetPlayerLoopIsPlaying()
{
    return g_PlayerLoopIsPlaying;
}

uint8_t GetPlayerLoopRendering()
{
    return g_PlayerLoopRendering;
}

void SetPlayerLoopRendering(uint8_t rendering)
{
    g_PlayerLoopRendering = rendering;
}

void SetDefaultPlayerLoopPending()
{
    for (PlayerLoopTable& table : g_ReplacementPlayerLoops)
    {
        // The table an iteration is walking is freed at the switch instead.
        if (&table == g_CurrentPlayerLoop && g_PlayerLoopRunning)
            continue;
        FreeTable(table);
        if (&table == g_CurrentPlayerLoop)
            g_CurrentPlayerLoop = nullptr;
    }
    g_PendingPlayerLoop = &g_DefaultPlayerLoop;
}

PlayerLoopTable* PreparePlayerLoopReplacement()
{
    for (int i = 0; i < 2; ++i)
    {
        PlayerLoopTable& table = g_ReplacementPlayerLoops[(g_ReplacementIndex + 1 + i) & 1];
        if (&table == g_CurrentPlayerLoop || &table == g_PendingPlayerLoop)
            continue;
        FreeTable(table);
        return &table;
    }
    ErrorString("no replacement player loop is free: one is running and one is pending");
    return nullptr;
}

bool SetPendingPlayerLoop(PlayerLoopTable* table)
{
    if (table != &g_DefaultPlayerLoop && !IsReplacementTable(table))
    {
        ErrorString("a player loop table can only be switched to the default or a replacement table");
        return false;
    }
    // Every entry's descendants have to lie inside the table, or a run would walk past its end.
    for (size_t i = 0; i < table->size(); ++i)
    {
        const int32_t count = (*table)[i].descendantCount;
        if (count < 0 || static_cast<size_t>(count) >= table->size() - i)
        {
            ErrorStringMsg("player loop entry %u of %u cannot cover %d descendants", static_cast<unsigned>(i),
                           static_cast<unsigned>(table->size()), count);
            return false;
        }
    }
    g_PendingPlayerLoop = table;
    return true;
}

void FreePlayerLoopTables()
{
    if (g_PlayerLoopRunning)
    {
        ErrorString("the player loop tables cannot be freed while the player loop runs");
        return;
    }
    FreeTable(g_DefaultPlayerLoop);
    for (PlayerLoopTable& table : g_ReplacementPlayerLoops)
        FreeTable(table);
    g_PendingPlayerLoop = nullptr;
    g_CurrentPlayerLoop = nullptr;
}

const PlayerLoopTable* GetCurrentPlayerLoop()
{
    return g_CurrentPlayerLoop;
}

const PlayerLoopTable* GetPendingPlayerLoop()
{
    return g_PendingPlayerLoop;
}

const PlayerLoopTable& GetDefaultPlayerLoop()
{
    return g_DefaultPlayerLoop;
}
