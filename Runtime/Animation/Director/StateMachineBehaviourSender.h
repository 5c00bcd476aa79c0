#pragma once
// Delivering one state-machine message to the StateMachineBehaviour scripts of a state or of a
// sub-state machine. A sender (the controller playable) gives the behaviour list and the controller's
// description of which list positions belong to which (state or machine, layer) key; the message goes to
// every behaviour of the key's range that is loaded, has a live script instance and is enabled, through
// the script-method slot of the message. A method of the slot that takes one parameter more than the
// prepared arguments also receives the controller playable.
//
// The message slots (20 to 26 of the script method table) and their signature checks are registered when
// the engine's classes start; a method of a message name whose parameter count matches one of the
// message's two signatures but whose parameter types do not is left out of the table.
//
// Threads: main thread (managed code runs); behaviours may destroy objects only deferred meanwhile.

#include <cstdint>

#include "Runtime/Director/PlayableHandles.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/DynamicArray.h"

struct AnimatorStateInfo;
struct StateMachineBehaviourVectorDescription;
class Object;

// The message bits, as the state machine evaluation leaves them in its event masks.
enum class StateMachineMessage : uint32_t
{
    kStateEnter = 1,
    kStateExit = 2,
    kStateUpdate = 4,
    kStateMove = 8,
    kStateIK = 16,
    kStateMachineEnter = 32,
    kStateMachineExit = 64,
};

// What sends the messages: validity, the behaviour list (instance IDs; 0 for a position without a
// behaviour), the controller's description of the ranges, the animator the behaviours are told about and
// the playable handed to the methods that take it.
class IStateMachineBehaviourSender
{
public:
    virtual bool IsValid() const = 0;
    virtual bool HasStateMachineBehaviours() const = 0;
    virtual const dynamic_array<int32_t>& GetStateMachineBehaviours() const = 0;
    virtual const StateMachineBehaviourVectorDescription& GetBehaviourDescription() const = 0;
    // The animator object (null while none plays the sender): its managed object is the first argument
    // and its instance ID the context of the logged messages.
    virtual Object* GetBehaviourAnimator() const = 0;
    virtual HPlayable GetBehaviourPlayableHandle() = 0;

protected:
    ~IStateMachineBehaviourSender() = default;
};

// The state message to the behaviours of (state's full path hash, layer): arguments (animator, state
// information, layer). True when at least one method returned without an exception.
bool SendStateMachineBehaviourMessage(IStateMachineBehaviourSender& sender, const AnimatorStateInfo& state,
                                      int32_t layer, uint32_t message);
// The sub-state-machine message to the behaviours of (path hash, key word): arguments (animator, path
// hash).
bool SendStateMachineBehaviourMessage(IStateMachineBehaviourSender& sender, uint32_t pathHash,
                                      int32_t keyWord, uint32_t message);

// The script-method slot of a message bit (20 to 26), -1 for another value.
int32_t StateMachineMessageSlot(uint32_t message);
// Registers the seven message slots with their signature checks (done when the engine's classes start).
bool RegisterStateMachineBehaviourSlots();
