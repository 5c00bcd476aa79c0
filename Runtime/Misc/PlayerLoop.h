#pragma once
// The player loop: the per-frame driver of the engine. A flat table of 120 entries built once on the
// first PlayerLoop: the root, seven phases and 112 systems, each system pointing at its callback
// slot in the PlayerLoopCallbacks record. A subsystem registers for a system by storing a function
// into the slot; the loop reads the slot every time it runs, so a slot left empty is skipped and a
// slot filled later takes effect at the next run of its phase. "FixedUpdate" repeats while the time
// manager takes another fixed step.
//
// Beside the default table there are two replacement tables for a replacement loop: a table made
// pending becomes current at the start of the next PlayerLoop. The loop never frees the table it
// runs; a replacement is freed once another table has replaced it.
//
// Threads: main thread only (the loop, the slots and the tables). A run follows pointers and
// counts; it allocates nothing.

#include <cstddef>
#include <cstdint>

#include "Runtime/Misc/PlayerLoopSystems/PlayerLoopSystemList.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

using PlayerLoopCallback = void (*)();
using PlayerLoopDisplayCallback = void (*)(int displayIndex);
// 1 runs the entry's body (again); any other value ends the entry's run.
using PlayerLoopCondition = int (*)();

inline constexpr size_t kPlayerLoopPhaseCount = 7;
inline constexpr size_t kPlayerLoopSystemCount = 112;
inline constexpr size_t kPlayerLoopEntryCount = 1 + kPlayerLoopPhaseCount + kPlayerLoopSystemCount;

// Every phase and its systems, in table order: PHASE(Phase) then SYSTEM(Phase, System, ...) for each
// of its systems (the list's TYPE_ONLY entries have no place in the loop).
#define PLAYER_LOOP_TABLE(PHASE, SYSTEM) PLAYER_LOOP_SYSTEM_LIST(PHASE, SYSTEM, PLAYER_LOOP_IGNORE_SYSTEM)

#define PLAYER_LOOP_PHASE_ENUM(phase) phase,
#define PLAYER_LOOP_SYSTEM_ENUM(phase, system, ...) phase##_##system,

enum class PlayerLoopPhase : uint8_t
{
    PLAYER_LOOP_TABLE(PLAYER_LOOP_PHASE_ENUM, PLAYER_LOOP_IGNORE_SYSTEM)
};

// Index of a system's slot (and of its managed type in GetPlayerLoopSystemTypes).
enum class PlayerLoopSystem : uint8_t
{
    PLAYER_LOOP_TABLE(PLAYER_LOOP_IGNORE_PHASE, PLAYER_LOOP_SYSTEM_ENUM)
};

#undef PLAYER_LOOP_PHASE_ENUM
#undef PLAYER_LOOP_SYSTEM_ENUM

#define PLAYER_LOOP_COUNT_PHASE(phase) +1
#define PLAYER_LOOP_COUNT_SYSTEM(phase, system, ...) +1
static_assert(0 PLAYER_LOOP_TABLE(PLAYER_LOOP_COUNT_PHASE, PLAYER_LOOP_IGNORE_SYSTEM) ==
              kPlayerLoopPhaseCount);
static_assert(0 PLAYER_LOOP_TABLE(PLAYER_LOOP_IGNORE_PHASE, PLAYER_LOOP_COUNT_SYSTEM) ==
              kPlayerLoopSystemCount);
#undef PLAYER_LOOP_COUNT_PHASE
#undef PLAYER_LOOP_COUNT_SYSTEM

// The slots. Zero-initialised before main; subsystems fill theirs when they start, on the main
// thread. E0 to E18 are called by the loop's own callbacks at fixed points (PlayerLoopCallbacks.h
// says where); a null one is skipped. Nothing calls E0.
struct PlayerLoopCallbacks
{
    PlayerLoopCallback systems[kPlayerLoopSystemCount];
    PlayerLoopCallback E0;
    PlayerLoopCallback E1;        // canvases: before rendering (also before a camera draws)
    PlayerLoopCallback E2;        // canvases: after E1
    PlayerLoopCallback E3;        // canvas geometry, after E4
    PlayerLoopCallback E4;        // canvas geometry
    PlayerLoopDisplayCallback E5; // before each display is rendered
    PlayerLoopDisplayCallback E6; // inside the rendering of a display, before its cameras
    PlayerLoopCallback E7;        // frame started
    PlayerLoopCallback E8;        // frame complete
    PlayerLoopCallback E9;        // after present
    PlayerLoopCallback E10;       // frame started (the native input module)
    PlayerLoopCallback E11;       // frame started, last: the managed before-render hook
    PlayerLoopCallback E12;       // frame started
    PlayerLoopCallback E13;       // after the render buffers' per-frame collection
    PlayerLoopDisplayCallback E14; // inside the rendering of a display, after its cameras
    PlayerLoopDisplayCallback E15; // inside the rendering of a display, after E14 (the GUI repaint)
    PlayerLoopCallback E16;        // XR: start of PostLateUpdate, before the frame-started hooks
    PlayerLoopCallback E17;        // XR: after the frame's rendering, before present
    PlayerLoopCallback E18;        // XR: after present
};

PlayerLoopCallbacks& GetPlayerLoopCallbacks();
PlayerLoopCallback& PlayerLoopSlot(PlayerLoopSystem system);

// "Phase/System" and "Phase", static storage.
const char* GetPlayerLoopSystemName(PlayerLoopSystem system);
const char* GetPlayerLoopPhaseName(PlayerLoopPhase phase);
size_t GetPlayerLoopPhaseSystemCount(PlayerLoopPhase phase);

struct PlayerLoopEntry
{
    PlayerLoopEntry();
    ~PlayerLoopEntry();
    // An entry owns its target's handle (released with the entry): a move hands it over, a copy
    // takes a handle of its own on the same object.
    PlayerLoopEntry(PlayerLoopEntry&& other) noexcept;
    PlayerLoopEntry& operator=(PlayerLoopEntry&& other) noexcept;
    PlayerLoopEntry(const PlayerLoopEntry& other);
    PlayerLoopEntry& operator=(const PlayerLoopEntry& other);

    // What a run reads first, together at the front of the entry.
    PlayerLoopCallback* callbackSlot = nullptr; // null for the root and the phases
    // Phase: its systems; root: every other entry. A system: 0.
    int32_t descendantCount = 0;
    PlayerLoopCondition loopCondition = nullptr; // "FixedUpdate" only in the default table
    // With a managed method and no slot, the entry invokes the method on the target (no arguments).
    ScriptingMethodPtr managedMethod = nullptr;
    ScriptingGCHandle managedTarget;
    void* managedType = nullptr; // the managed class naming the phase or system
    core::string name;           // empty in the default table
};

using PlayerLoopTable = dynamic_array<PlayerLoopEntry>;

// One iteration: runs the current table's root. A call from inside a running iteration logs an error
// and returns without running anything. Main thread only.
void PlayerLoop();

// The world's is-playing value sampled at the start of the running (or last) iteration.
bool GetPlayerLoopIsPlaying();

// The player loop's rendering flag: 1 before the first frame and set to 1 by every frame the
// application layer runs (PlayerStartUp::RunFrame); work that only feeds rendering (video textures)
// is skipped while it is not 1.
uint8_t GetPlayerLoopRendering();
void SetPlayerLoopRendering(uint8_t rendering);

// Runs one entry and the entries it covers, as PlayerLoop does for the root.
void RunPlayerLoopEntry(const PlayerLoopEntry* entry);

// Builds the default table into `table` (120 fresh entries).
void BuildDefaultPlayerLoop(PlayerLoopTable& table);

// The condition of "FixedUpdate": 1 while the time manager takes another fixed step; 0 without a
// time manager.
int FixedUpdateCondition();

// Frees both replacement tables (but not one still running; that goes at the next switch) and makes
// the default table pending.
void SetDefaultPlayerLoopPending();

// A replacement table not in use, emptied, for the caller to fill and make pending. Null while both
// replacement tables are taken (one current, one pending).
PlayerLoopTable* PreparePlayerLoopReplacement();
// Makes a table pending: the default table or one from PreparePlayerLoopReplacement. Any other
// table is refused (false, logged).
bool SetPendingPlayerLoop(PlayerLoopTable* table);

// Frees the default and the replacement tables and clears the pending and current pointers; the next
// PlayerLoop builds the default table again. Refused (logged) while an iteration runs.
void FreePlayerLoopTables();

// The tables, for the engine's own inspection and tests: null when none.
const PlayerLoopTable* GetCurrentPlayerLoop();
const PlayerLoopTable* GetPendingPlayerLoop();
const PlayerLoopTable& GetDefaultPlayerLoop();
