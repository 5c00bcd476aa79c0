#pragma once
// An animation event: at `time` (seconds on the clip's timeline) the animator calls the function
// `functionName` on the script behaviours of the animated object, with one of the parameters. A
// clip keeps its events in ascending time order.
//
// Stored form: "time" ("float"), "functionName" ("string"), "data" ("string"),
// "objectReferenceParameter" ("PPtr<Object>"), "floatParameter" ("float"), "intParameter" ("int"),
// "messageOptions" ("int").
//
// While one dispatch runs, the record also carries who fires it: the legacy state, or the
// animator's state and clip information (all null otherwise). These three are never stored,
// copied or compared: a copy starts without them.
//
// Threads: events are read and fired on the main thread.

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class AnimationState;
struct AnimatorStateInfo;
struct AnimatorClipInfo;

struct AnimationEvent
{
    AnimationEvent() = default;
    AnimationEvent(const AnimationEvent& other) { CopyStored(other); }
    AnimationEvent& operator=(const AnimationEvent& other)
    {
        if (this != &other)
            CopyStored(other);
        return *this;
    }

    float time = 0.0f;
    core::string functionName{kMemAnimation};
    core::string data{kMemAnimation};
    PPtr<Object> objectReferenceParameter;
    float floatParameter = 0.0f;
    int32_t intParameter = 0;
    int32_t messageOptions = 0;
    // Set for the length of one dispatch (FireEvent), null otherwise.
    mutable AnimationState* stateSender = nullptr;
    mutable const AnimatorStateInfo* animatorStateInfo = nullptr;
    mutable const AnimatorClipInfo* animatorClipInfo = nullptr;

    static const char* GetTypeString() { return "AnimationEvent"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(functionName, "functionName");
        transfer.Transfer(data, "data");
        transfer.Transfer(objectReferenceParameter, "objectReferenceParameter");
        transfer.Transfer(floatParameter, "floatParameter");
        transfer.Transfer(intParameter, "intParameter");
        transfer.Transfer(messageOptions, "messageOptions");
    }

private:
    void CopyStored(const AnimationEvent& other)
    {
        time = other.time;
        functionName = other.functionName;
        data = other.data;
        objectReferenceParameter = other.objectReferenceParameter;
        floatParameter = other.floatParameter;
        intParameter = other.intParameter;
        messageOptions = other.messageOptions;
    }
};

using AnimationEvents = dynamic_array<AnimationEvent, 16>;

// What a fired event is handed with: the playing state's and the clip's information records, passed
// through unchanged to the receiver.
struct AnimationEventContext
{
    const void* stateInfo = nullptr;
    const void* clipInfo = nullptr;
};

// The animator's event sender: calls the event's function on the target's script behaviours.
// Nothing is called while no sender is installed.
using AnimationEventSender = void (*)(const AnimationEvent& event, Object* target, Object* extra,
                                      const AnimationEventContext& context);
void SetAnimationEventSender(AnimationEventSender sender);
AnimationEventSender GetAnimationEventSender();
