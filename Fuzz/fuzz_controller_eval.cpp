// A controller constant from the bytes evaluated for 10 frames: the first byte holds flags (bit 0: the
// controller playable's handle is always present), the next two (little endian) the length of the
// stored constant that follows; the rest drive the frames (time step, parameter values
// and triggers, jump requests, synchronized-layer timing). A constant the checks refuse is left alone,
// as the animator leaves it; a sound one must evaluate without a crash, a hang or a read past its
// records, and every state machine must stay on one of its states.
//
// Seeds are made by our own writer: with CONTROLLER_EVAL_SEED_DIR set, the target writes its seed files
// into that folder and exits (the checked-in corpus is Fuzz/corpus/fuzz_controller_eval).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>

#include "Fuzz/FuzzEntry.h"
#include "Runtime/Animation/Vovoraz/ClipMuscleConstant.h"
#include "Runtime/Animation/Vovoraz/ControllerConstant.h"
#include "Runtime/Animation/Vovoraz/ControllerRecords.h"
#include "Runtime/Animation/Vovoraz/StateMachineEvaluation.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

namespace
{
using namespace vovoraz;
using vovoraz::memory::ChainedAllocator;

// Ties three places together: the fault check is told this count, Evaluate supplies this many
// clips, and the sample seed's leaves use clip IDs 0 to 3.
constexpr uint32_t kClipCount = 4;
constexpr int kFrames = 10;

// The rest of the input, read a byte at a time; zeros once it runs out.
struct ByteSource
{
    // Borrowed, not copied, so the input must outlive the source.
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    // A short input still runs every frame. On zeros a float parameter becomes -8, an int -128, a
    // bool false, the time step 0 and the speed -2.
    uint8_t Next() { return at < size ? data[at++] : 0; }
};

// Stands in for the controller playable's handle. It has no state, so one object serves every
// machine and frame, and notifications end here.
class AlwaysValid final : public StateMachineHandle
{
public:
    bool IsValid() const override { return true; }
    bool AcceptsNotifications() const override { return true; }
    void Notify(uint32_t, StateMachineNotification) override {}
};

// Fills the constant from a private copy of the stored bytes. The allocator goes to the transfer
// as user data and belongs to the caller, who keeps it alive as long as the constant is used.
bool ReadConstant(const uint8_t* data, size_t size, ControllerConstant& constant, ChainedAllocator& allocator)
{
    dynamic_array<uint8_t> bytes;
    bytes.assign(data, data + size);
    MemoryCacheReader backend(bytes);
    StreamedBinaryRead reader;
    reader.SetUserData(&allocator);
    reader.GetCachedReader().InitAt(&backend, 0, bytes.size());
    constant.Transfer(reader);
    // Failure is asked for once, after the whole transfer, so a false result can leave the
    // constant partly filled. The caller must then drop it.
    return !reader.GetCachedReader().IsFailed();
}

// Takes one byte per parameter: floats first, then ints, then bools. The seeds' frame bytes rely
// on this order. An array that is null despite a nonzero count is skipped and uses up no bytes.
void SetParameters(ValueArray& values, ByteSource& bytes)
{
    // Floats span -8 to 7.9375 in steps of 1/16: byte 160 gives (160 - 128) / 16 = 2.
    for (uint32_t i = 0; i < values.m_FloatCount && !values.m_FloatValues.IsNull(); ++i)
        values.m_FloatValues[i] = (float(bytes.Next()) - 128.0f) / 16.0f;
    for (uint32_t i = 0; i < values.m_IntCount && !values.m_IntValues.IsNull(); ++i)
        values.m_IntValues[i] = int32_t(bytes.Next()) - 128;
    for (uint32_t i = 0; i < values.m_BoolCount && !values.m_BoolValues.IsNull(); ++i)
        values.m_BoolValues[i] = (bytes.Next() & 1) != 0;
}

// Runs one memory and one workspace through all frames, so transitions begun in one frame carry on
// in the next. The constant must already have passed the fault check, since its arrays are indexed
// here without further tests.
void Evaluate(const ControllerConstant& constant, ByteSource& bytes, bool alwaysHandle)
{
    ChainedAllocator allocator(kMemDefault);
    ControllerMemory* memory = CreateControllerMemory(constant, allocator);
    ControllerWorkspace* workspace = CreateControllerWorkspace(constant, allocator);
    FuzzRequire(memory != nullptr && workspace != nullptr);
    ClipMuscleConstant clips[kClipCount];
    // Written out by hand: raising kClipCount without extending this list leaves null entries, and
    // lowering it no longer compiles.
    const ClipMuscleConstant* clipList[kClipCount] = {&clips[0], &clips[1], &clips[2], &clips[3]};
    AlwaysValid handle;
    // One request record is shared by all machines and frames. Its values stay until a later
    // request overwrites them; which machine has a request pending is marked in that machine's own
    // memory.
    GotoStateInfo gotoInfo;
    ValueArray* values = memory->m_Values.Get();

    for (int frame = 0; frame < kFrames; ++frame)
    {
        if (values != nullptr)
            SetParameters(*values, bytes);
        // Maps a byte to a weight from 0 to 1, so 255 gives exactly 1.
        for (uint32_t k = 0; k < workspace->m_SynchronizedLayerScratchCount; ++k)
            workspace->m_SynchronizedLayerScratch[k] = float(bytes.Next()) / 255.0f;
        for (uint32_t i = 0; i < constant.m_StateMachineCount; ++i)
        {
            const StateMachineConstant& machine = *constant.m_StateMachineArray[i];
            StateMachineMemory& machineMemory = *memory->m_StateMachineMemory[i];
            StateMachineOutput& output = *workspace->m_StateMachineOutputs[i];
            output.m_Values = constant.m_Values.Get();
            // All machines mark consumed triggers in the same array, which is why it is cleared
            // only after the machine loop.
            output.m_TriggerConsumed = workspace->m_TriggerConsumed;
            const uint8_t request = bytes.Next();
            // The high bit asks for a jump and the low seven bits name the state: 0x8D asks for ID
            // 13. During a transition the request is ignored and its two timing bytes are not
            // read, so the following bytes then take on other roles.
            if ((request & 0x80) != 0 && !machineMemory.m_InTransition)
            {
                gotoInfo.m_StateID = request & 0x7F;
                gotoInfo.m_NormalizedTime = float(bytes.Next()) / 64.0f;
                gotoInfo.m_TransitionDuration = float(bytes.Next()) / 64.0f;
                machineMemory.m_ActiveGotoState = true;
            }
            StateMachineInput input;
            // Below one: byte 4 gives 4 / 256 = 0.015625.
            input.m_DeltaTime = float(bytes.Next()) / 256.0f;
            // Ranges from -2 to about 5.97, so negative and zero speeds are covered too: byte 64
            // gives 0 and 96 gives 1.
            input.m_Speed = (float(bytes.Next()) - 64.0f) / 32.0f;
            input.m_Values = values;
            input.m_SynchronizedLayerTimingWeights = workspace->m_SynchronizedLayerScratch;
            input.m_GotoStateInfo = &gotoInfo;
            input.m_FirstEval = frame == 0 ? 1 : 0;
            // The condition groups as (alwaysHandle || bit 0) ? handle : null. Bit 0 is also the
            // lowest bit of the requested state ID, so without the flag a jump to an even ID runs
            // with no handle.
            input.m_Handle = alwaysHandle || (request & 1) != 0 ? &handle : nullptr;
            input.m_Clips.m_Clips = clipList;
            input.m_Clips.m_Count = kClipCount;
            // On the first frame the current state is evaluated alone, with the same input and
            // memory, before the full evaluation below.
            if (frame == 0)
                EvaluateStateMachineCurrentOnly(machine, input, *workspace->m_StateMachineWorkspaces[i],
                                                machineMemory, output);
            EvaluateStateMachine(machine, input, *workspace->m_StateMachineWorkspaces[i], machineMemory,
                                 output);
            // A machine without states has no index that could be in range, so the check is
            // skipped for it.
            if (machine.m_StateConstantCount > 0)
            {
                FuzzRequire(machineMemory.m_CurrentStateIndex < machine.m_StateConstantCount);
                // The next state's index is held to the range only while a transition is running.
                FuzzRequire(!machineMemory.m_InTransition ||
                            machineMemory.m_NextStateIndex < machine.m_StateConstantCount);
            }
        }
        // Consumed triggers are cleared once every machine has run, as the controller playable does.
        for (uint32_t t = 0; t < workspace->m_TriggerConsumedCount; ++t)
        {
            // The consumed flags and the bool values share the index t, but their counts come from
            // different records, hence the bound check.
            if (workspace->m_TriggerConsumed[t] && values != nullptr && t < values->m_BoolCount)
                values->m_BoolValues[t] = false;
            // Reset even when no bool value matches, or the flag would carry over into the next
            // frame.
            workspace->m_TriggerConsumed[t] = false;
        }
    }
    // Both were made from the local allocator, so they are destroyed before it goes out of scope.
    DestroyControllerWorkspace(workspace, allocator);
    DestroyControllerMemory(memory, allocator);
}

// --- seeds ----------------------------------------------------------------------------------------------

template <class T>
T* New(ChainedAllocator& allocator)
{
    // The memory stays the allocator's: never delete the result.
    return new (allocator.Allocate(sizeof(T), alignof(T))) T();
}

// Copies the list into allocator memory and sets count and pointer together. T is deduced from
// both the pointer and the list, so literals need the element's exact type, as in 1u or 0.0f.
template <class T>
void Array(ChainedAllocator& allocator, uint32_t& count, OffsetPtr<T>& data, std::initializer_list<T> values)
{
    // The extra byte keeps the request above zero for an empty list, which is then stored as a
    // null pointer with count 0.
    auto* elements = static_cast<T*>(allocator.Allocate(values.size() * sizeof(T) + 1, alignof(T)));
    size_t i = 0;
    for (const T& value : values)
        new (elements + i++) T(value);
    count = uint32_t(values.size());
    data.Set(values.size() != 0 ? elements : nullptr);
}

// Like Array, but for records held through pointers: the slots refer to the records given and do
// not copy them, so those must live in the same allocator.
template <class T>
void Slots(ChainedAllocator& allocator, uint32_t& count, OffsetPtr<OffsetPtr<T>>& data,
           std::initializer_list<T*> records)
{
    auto* slots =
        static_cast<OffsetPtr<T>*>(allocator.Allocate(records.size() * sizeof(OffsetPtr<T>) + 1, 4));
    size_t i = 0;
    for (T* record : records)
        (new (slots + i++) OffsetPtr<T>())->Set(record);
    count = uint32_t(records.size());
    data.Set(records.size() != 0 ? slots : nullptr);
}

// These IDs link the conditions, trees and states to the entries of the value array in
// SampleController.
constexpr uint32_t kTrigger = 1;
constexpr uint32_t kBlend = 2;

ConditionConstant* Condition(ChainedAllocator& allocator, uint32_t mode, uint32_t id)
{
    auto* condition = New<ConditionConstant>(allocator);
    condition->m_ConditionMode = mode;
    condition->m_EventID = id;
    return condition;
}

// A 1D tree over the blend parameter with two leaves.
BlendTreeConstant* Tree(ChainedAllocator& allocator, uint32_t firstClip)
{
    auto* root = New<BlendTreeNodeConstant>(allocator);
    root->m_BlendEventID = kBlend;
    root->m_ClipID = 0xFFFFFFFFu;
    // Indices into the node array filled below as root, a, b; reordering that list would break
    // them.
    Array(allocator, root->m_ChildCount, root->m_ChildIndices, {1u, 2u});
    auto* thresholds = New<Blend1dDataConstant>(allocator);
    // Thresholds pair with the children in order. The default blend of 0.5 lies midway between the
    // two leaves.
    Array(allocator, thresholds->m_ChildCount, thresholds->m_ChildThresholdArray, {0.0f, 1.0f});
    root->m_Blend1dData.Set(thresholds);
    auto* a = New<BlendTreeNodeConstant>(allocator);
    a->m_ClipID = firstClip;
    a->m_Duration = 1.0f;
    auto* b = New<BlendTreeNodeConstant>(allocator);
    // Takes two consecutive clips, so firstClip may be at most kClipCount - 2.
    b->m_ClipID = firstClip + 1;
    b->m_Duration = 1.0f;
    auto* tree = New<BlendTreeConstant>(allocator);
    Slots(allocator, tree->m_NodeCount, tree->m_NodeArray, {root, a, b});
    return tree;
}

StateConstant* State(ChainedAllocator& allocator, uint32_t name, uint32_t firstClip,
                     TransitionConstant* transition)
{
    auto* state = New<StateConstant>(allocator);
    state->m_NameID = name;
    state->m_Speed = 1.0f;
    // The parameter that blends the tree is also named as the speed parameter, so one frame byte
    // affects both.
    state->m_SpeedParamID = kBlend;
    Slots(allocator, state->m_TransitionConstantCount, state->m_TransitionConstantArray, {transition});
    Slots(allocator, state->m_BlendTreeConstantCount, state->m_BlendTreeConstantArray,
          {Tree(allocator, firstClip)});
    Array(allocator, state->m_BlendTreeConstantIndexCount, state->m_BlendTreeConstantIndexArray, {0});
    return state;
}

// Idle to Spin on the trigger; Spin back to Idle at exit time 0.5; both play 1D trees.
ControllerConstant* SampleController(ChainedAllocator& allocator)
{
    ControllerConstant* constant = CreateControllerConstant(allocator);
    auto* go = New<TransitionConstant>(allocator);
    // Destinations are positions in the machine's state array below, not name IDs: 1 is the state
    // named 12.
    go->m_DestinationState = 1;
    go->m_TransitionDuration = 0.25f;
    Slots(allocator, go->m_ConditionConstantCount, go->m_ConditionConstantArray,
          {Condition(allocator, uint32_t(ConditionMode::kIf), kTrigger)});
    auto* back = New<TransitionConstant>(allocator);
    back->m_DestinationState = 0;
    back->m_HasExitTime = true;
    back->m_ExitTime = 0.5f;
    back->m_TransitionDuration = 0.1f;
    auto* machine = New<StateMachineConstant>(allocator);
    Slots(allocator, machine->m_StateConstantCount, machine->m_StateConstantArray,
          {State(allocator, 11, 0, go), State(allocator, 12, 2, back)});
    machine->m_SynchronizedLayerCount = 1;
    auto* layer = New<LayerConstant>(allocator);
    layer->m_DefaultWeight = 1.0f;
    Slots(allocator, constant->m_LayerCount, constant->m_LayerArray, {layer});
    Slots(allocator, constant->m_StateMachineCount, constant->m_StateMachineArray, {machine});
    auto* values = New<ValueArrayConstant>(allocator);
    // The trigger's value is kept among the bools, where Evaluate clears it, so the defaults below
    // hold one bool and one float.
    Array(allocator, values->m_Count, values->m_ValueArray,
          {ValueConstant{kTrigger, kTriggerParameterType, 0}, ValueConstant{kBlend, kFloatParameterType, 0}});
    constant->m_Values.Set(values);
    auto* defaults = New<ValueArray>(allocator);
    Array(allocator, defaults->m_BoolCount, defaults->m_BoolValues, {false});
    Array(allocator, defaults->m_FloatCount, defaults->m_FloatValues, {0.5f});
    constant->m_DefaultValues.Set(defaults);
    return constant;
}

// Builds what the target reads after the flags byte: a two-byte little-endian length, the
// constant, then the frame bytes. A length of 300 is stored as 0x2C, 0x01. The constant must stay
// under 65536 bytes for its length to fit.
dynamic_array<uint8_t> Seed(ControllerConstant& constant, std::initializer_list<uint8_t> frames)
{
    dynamic_array<uint8_t> stored;
    FuzzRequire(WriteValueToMemory(constant, stored));
    dynamic_array<uint8_t> seed; // the flags byte comes first, written by FuzzWriteSeed
    seed.push_back(uint8_t(stored.size() & 0xFF));
    seed.push_back(uint8_t(stored.size() >> 8));
    seed.insert(seed.end(), stored.begin(), stored.end());
    seed.insert(seed.end(), frames.begin(), frames.end());
    return seed;
}

void WriteSeeds(const char* folder)
{
    ChainedAllocator allocator(kMemDefault);
    ControllerConstant* empty = CreateControllerConstant(allocator);
    // With no frame bytes, this seed runs entirely on the source's zeros.
    FuzzWriteSeed(folder, 0, 0, Seed(*empty, {}));
    ControllerConstant* sample = SampleController(allocator);
    // Uses the target's own check, so a sample it would refuse stops the seeding instead of
    // yielding a seed that never reaches Evaluate.
    FuzzRequire(FindControllerConstantFault(*sample, kClipCount) == nullptr);
    // Frames: blend, trigger, layer timing, request, step, speed; the trigger is set on the first.
    FuzzWriteSeed(folder, 1, 1, Seed(*sample, {160, 1, 255, 1, 4, 96, 160, 0, 255, 1, 4, 96}));
    // Blend 0, trigger off, layer weight about 0.5, then a jump to ID 13 with time and duration
    // 0.25, step 0.03125 and speed 0. The flag is off, but 0x8D is odd, so the handle is present
    // in this frame.
    FuzzWriteSeed(folder, 2, 0, Seed(*sample, {128, 0, 128, 0x8D, 16, 16, 8, 64}));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzWriteSeedsIfAsked("CONTROLLER_EVAL_SEED_DIR", WriteSeeds);
    SetConsoleHook(&FuzzQuietConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The flags byte and both length bytes must exist; this also keeps size - 3 below from
    // wrapping.
    if (size < 3)
        return 0;
    const bool alwaysHandle = (data[0] & 1) != 0;
    const size_t length = size_t(data[1]) | (size_t(data[2]) << 8);
    if (length > size - 3)
        return 0;
    ChainedAllocator allocator(kMemDefault);
    ControllerConstant* constant = CreateControllerConstant(allocator);
    FuzzRequire(constant != nullptr);
    // The order matters: a constant whose read failed is never handed to the fault check.
    if (!ReadConstant(data + 3, length, *constant, allocator) ||
        FindControllerConstantFault(*constant, kClipCount) != nullptr)
        return 0;
    // May be empty when the constant fills the input; the pointer is then one past the end and is
    // never read.
    ByteSource bytes{data + 3 + length, size - 3 - length};
    Evaluate(*constant, bytes, alwaysHandle);
    return 0;
}
