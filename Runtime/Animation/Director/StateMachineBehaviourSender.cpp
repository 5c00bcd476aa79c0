/*
 * Delivers state machine messages to the scripted behaviours a controller attaches to its states
 * and machines. At registration, each message name gets a script method slot with a signature
 * check, so sending can fetch a method by slot instead of by name. Each public send function packs
 * the arguments once and passes them to a shared loop. That loop finds the behaviours through the
 * sender's description and invokes them one after another. Message bits, names and slots share one
 * order, so a change to one must be made in all three.
 */
#include "Runtime/Animation/Director/StateMachineBehaviourSender.h"

#include "Runtime/Animation/Assets/AnimatorControllerRecords.h"
#include "Runtime/Animation/Director/AnimationPlayable.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingDomain.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

// The struct's address goes to managed methods as an argument, so its size has to match the
// managed declaration.
static_assert(sizeof(AnimatorStateInfo) == 36, "AnimatorStateInfo is nine 4-byte fields in managed memory");

namespace
{
// Position i is the message with bit 1 << i. The first five take the state signature and the last
// two the machine signature, which is the split registration makes at index 5.
constexpr const char* kMessageNames[] = {"OnStateEnter",      "OnStateExit", "OnStateUpdate",
                                         "OnStateMove",       "OnStateIK",   "OnStateMachineEnter",
                                         "OnStateMachineExit"};
constexpr int32_t kStateMessageParameters = 3;   // animator, state information, layer
constexpr int32_t kMachineMessageParameters = 2; // animator, path hash

// The test runs from the expected class up to the declared one, so a method may declare a base
// class of what is sent. An expected class that is null fails the test.
bool ParameterIs(ScriptingMethodPtr method, int32_t index, ScriptingClassPtr expected)
{
    ScriptingClassPtr parameter = ScriptingClassFromType(ScriptingMethodGetParamType(method, index));
    return parameter != nullptr && expected != nullptr && ScriptingClassIsSubclassOf(expected, parameter);
}

// A method with the count of one of the two signatures must have their types (else it is left out);
// any other count is kept as it is.
ScriptingMethodPtr CheckSignature(ScriptingMethodPtr method, const ScriptingClassPtr* expected, int32_t count)
{
    const int32_t parameters = ScriptingMethodGetParamCount(method);
    // The extra parameter is the controller playable, so the expected array needs count + 1
    // entries. With a count of 3, methods with 3 or 4 parameters are checked, while one with 2 or
    // 5 passes unchecked.
    if (parameters != count && parameters != count + 1)
        return method;
    for (int32_t i = 0; i < parameters; ++i)
        if (!ParameterIs(method, i, expected[i]))
            return nullptr;
    return method;
}

ScriptingMethodPtr CheckStateMethod(ScriptingMethodPtr method, ScriptingClassPtr, const Object*)
{
    const AnimationScriptingClasses& animation = GetAnimationScriptingClasses();
    const ScriptingClassPtr expected[] = {animation.animator, animation.animatorStateInfo,
                                          GetCommonScriptingClasses().systemInt32,
                                          animation.animatorControllerPlayable};
    return CheckSignature(method, expected, kStateMessageParameters);
}

ScriptingMethodPtr CheckMachineMethod(ScriptingMethodPtr method, ScriptingClassPtr, const Object*)
{
    const AnimationScriptingClasses& animation = GetAnimationScriptingClasses();
    const ScriptingClassPtr expected[] = {animation.animator, GetCommonScriptingClasses().systemInt32,
                                          animation.animatorControllerPlayable};
    return CheckSignature(method, expected, kMachineMessageParameters);
}

// What stays the same for every behaviour of one send. The parameter count leaves out the optional
// playable, which is added per method.
struct PreparedCall
{
    ScriptingArguments arguments;
    int32_t parameterCount;
    uint32_t message;
};

// True when at least one behaviour's method ran without an exception; false also when the key has
// no range or no behaviour has the method.
bool Send(IStateMachineBehaviourSender& sender, uint32_t key, int32_t keyWord, PreparedCall& call)
{
    StateRange range;
    if (!sender.GetBehaviourDescription().FindRange(key, keyWord, range))
        return false;
    const StateMachineBehaviourVectorDescription& description = sender.GetBehaviourDescription();
    Object* animator = sender.GetBehaviourAnimator();
    const int32_t animatorID = animator != nullptr ? animator->GetInstanceID() : 0;
    const int32_t slot = StateMachineMessageSlot(call.message);
    bool delivered = false;
    // Validity is tested again before each behaviour, because the method just run may have
    // invalidated the sender; the remaining behaviours are then skipped.
    for (uint32_t i = 0; i < range.m_Count && sender.IsValid(); ++i)
    {
        // Read afresh each time: a behaviour's method may change the list.
        const dynamic_array<int32_t>& behaviours = sender.GetStateMachineBehaviours();
        // The lookup has two steps: a range starting at 4 with count 2 reads index entries 4 and
        // 5, and their values are the positions in the behaviour list.
        const uint32_t position = description.m_StateMachineBehaviourIndices[range.m_StartIndex + i];
        if (position >= behaviours.size())
            continue;
        Object* object = InstanceIDMapFind(behaviours[position]);
        if (object == nullptr || !object->IsScriptedBehaviour())
            continue;
        auto* behaviour = static_cast<MonoBehaviour*>(object);
        ScriptingObjectPtr instance = behaviour->GetInstance();
        if (instance == nullptr || !behaviour->IsInstanceAlive() || !behaviour->GetEnabled())
            continue;
        if (slot < 0)
        {
            LogStringWithMode(kLogModeWarning, __LINE__, animatorID, "Unknow Message ID: %x", call.message);
            continue;
        }
        ScriptingMethodPtr method = behaviour->GetMethodAt(slot);
        if (method == nullptr)
            continue;
        ScriptingInvocation invocation;
        ScriptingInvocationInitWithObject(invocation, instance, method);
        // Starting from the prepared arguments each time keeps a playable added for one method out
        // of the next call.
        invocation.arguments = call.arguments;
        HPlayable handle = sender.GetBehaviourPlayableHandle();
        if (ScriptingMethodGetParamCount(method) == call.parameterCount + 1)
            ScriptingArgumentsAddStruct(invocation.arguments, &handle);
        invocation.contextInstanceID = behaviour->GetInstanceID();
        ScriptingExceptionPtr exception = nullptr;
        ScriptingInvocationInvoke(invocation, &exception);
        // An exception only keeps this call from counting as delivered; the loop goes on to the
        // next behaviour.
        delivered = delivered || exception == nullptr;
    }
    return delivered;
}

ScriptingObjectPtr AnimatorObject(IStateMachineBehaviourSender& sender)
{
    Object* animator = sender.GetBehaviourAnimator();
    return animator != nullptr ? ManagedObjectForNative(animator) : nullptr;
}
} // namespace

int32_t StateMachineMessageSlot(uint32_t message)
{
    // Only an exact single bit matches: 4 gives the first slot + 2, while 0, 3 or 128 give -1.
    for (int32_t bit = 0; bit < 7; ++bit)
        if (message == (1u << bit))
            return kScriptMethodAnimatorFirst + bit;
    return -1;
}

bool RegisterStateMachineBehaviourSlots()
{
    bool ok = true;
    // The registration call stands left of && so that it still runs for the later slots after one
    // has failed.
    for (int32_t i = 0; i < 7; ++i)
        ok = RegisterScriptMethodSlot(kScriptMethodAnimatorFirst + i,
                                      i < 5 ? &CheckStateMethod : &CheckMachineMethod, kMessageNames[i]) &&
             ok;
    return ok;
}

REGISTER_ENGINE_CLASS("StateMachineBehaviourSlots", kEngineClassOrderBehaviours + 23,
                      &RegisterStateMachineBehaviourSlots);

bool SendStateMachineBehaviourMessage(IStateMachineBehaviourSender& sender, const AnimatorStateInfo& state,
                                      int32_t layer, uint32_t message)
{
    PreparedCall call{{}, kStateMessageParameters, message};
    ScriptingArgumentsInit(call.arguments);
    ScriptingArgumentsAddManagedObject(call.arguments, AnimatorObject(sender));
    ScriptingArgumentsAddStruct(call.arguments, &state);
    ScriptingArgumentsAddInt(call.arguments, layer);
    return Send(sender, state.m_FullPath, layer, call);
}

// The path hash is both the lookup key and the method's argument; keyWord only narrows the lookup
// and is not passed on.
bool SendStateMachineBehaviourMessage(IStateMachineBehaviourSender& sender, uint32_t pathHash,
                                      int32_t keyWord, uint32_t message)
{
    PreparedCall call{{}, kMachineMessageParameters, message};
    ScriptingArgumentsInit(call.arguments);
    ScriptingArgumentsAddManagedObject(call.arguments, AnimatorObject(sender));
    // The cast keeps the bits, so a hash of 0xFFFFFFFF arrives as -1.
    ScriptingArgumentsAddInt(call.arguments, int32_t(pathHash));
    return Send(sender, pathHash, keyWord, call);
}
