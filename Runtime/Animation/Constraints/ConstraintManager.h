#pragma once
// The constraint manager: evaluates every animation constraint once per frame from the player-loop
// system "PreLateUpdate/ConstraintManagerUpdate", right after the scripts' late updates. Constraint
// components (ConstraintBehaviour) join it as behaviours. Each update collects the active ones,
// orders them so that a constraint runs after every constraint it depends on (those on its
// descendants and those moving its sources or their ancestors), solves each group of equal order as
// one parallel job (ConstraintSolve.h) and writes the results into the transforms on the main thread
// before the next group starts.
//
// The hierarchy walks of the ordering use explicit stacks, so a hierarchy of any depth is walked
// without deep recursion.
//
// The constraint classes are found by name in the type registry; where none is registered (the
// player) an update ends after the collection step.
//
// Lifetime: one process-wide instance, created on first use (and when the animation area starts) and
// destroyed by the runtime-statics release; creation fills the player-loop slot, destruction clears
// it. Threads: main thread only, apart from the solve jobs it waits for.

#include "Runtime/GameCode/BehaviourManager.h"

class ConstraintManager final : public BaseBehaviourManager
{
public:
    ConstraintManager();
    ~ConstraintManager() override;

    void Update() override;
};

// The instance, created when needed (null only when it cannot be allocated, logged).
ConstraintManager* GetConstraintManager();
// The instance when it exists, else null.
ConstraintManager* GetConstraintManagerIfCreated();

// The names the constraint classes register under, in the order the manager tests a component
// against them: position, rotation, scale, aim, parent, look-at.
inline constexpr int kConstraintClassCount = 6;
extern const char* const kConstraintClassNames[kConstraintClassCount];
