// Feeds arbitrary bytes to the readers of the animation clip and the animator controller. The first
// byte is the mode: bit 0 picks the type-checked read (else the streamed read), bit 1 reads the bytes
// as a file of the other byte order, bits 2-3 the stored tree the checked read of a clip follows (0 the
// current form, 1 a version-4 clip, 2 a version-5 clip), and bit 4 reads a controller instead (its
// current form). A controller that was read is awoken, asked for its lookups, written, read back into a
// fresh controller and written again: the two writes must give the same bytes. A clip that was read is
// awoken, asked for its range, length, human-motion answer and emptiness, fires its events over a few
// playback steps, and is written (its rotations compressed when it is a compressed clip), then written
// without the packed rotations, read back into a fresh clip and written again: those two writes must give the
// same bytes. Bit 5 reads an avatar mask instead: it is awoken, turned into its human pose and skeleton
// masks, written, read back and written again (the same bytes). Any crash or sanitizer report is a finding;
// refusals are normal.
//
// ANIMATION_READ_SEED_DIR=DIR writes the seed corpus (clips written by the clip's own writer, a
// compressed one among them, in both read modes, older stored forms with their trees, controllers and avatar
// masks) into DIR
// and exits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Fuzz/FuzzObjectRead.h"
#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Assets/AnimatorController.h"
#include "Runtime/Animation/Assets/AvatarMask.h"
#include "Runtime/Animation/Assets/RuntimeAnimatorController.h"
#include "Runtime/Animation/Legacy/AnimationState.h"
#include "Runtime/Animation/Vovoraz/ControllerConstant.h"
#include "Runtime/Animation/Vovoraz/MuscleCurveNames.h"
#include "Runtime/Animation/Vovoraz/Skeleton.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// An older clip: the fields its version stored, in their stored order.
struct StoredOlderClip
{
    int16_t version = 4;
    core::string name{kMemTempAlloc};
    bool compressed = false;
    bool useHighQualityCurve = true;
    FloatCurves floatCurves{kMemTempAlloc};
    float sampleRate = 60.0f;
    int32_t animationType = 2;
    AnimationEvents events{kMemTempAlloc};

    static const char* GetTypeString() { return "AnimationClip"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(compressed, "m_UseCompression");
        transfer.Transfer(useHighQualityCurve, "m_UseHighQualityCurve");
        transfer.Align();
        transfer.Transfer(floatCurves, "m_FloatCurves");
        transfer.Align();
        transfer.Transfer(sampleRate, "m_SampleRate");
        transfer.Transfer(animationType, "m_AnimationType");
        transfer.Transfer(events, "m_Events");
        transfer.Align();
    }
};

TypeTree* g_Trees[3] = {};
AnimationClip* NewClip()
{
    return static_cast<AnimationClip*>(ProduceObjectFromType(nullptr, AnimationClip::GetClassRuntimeType(), 0,
                                                             kMemAnimation, kCreateObjectDefault));
}

void AddEvent(AnimationClip& clip, float time, const char* name)
{
    AnimationEvent* event = AddCurveRecord(clip.GetEvents());
    if (event == nullptr)
        std::exit(1);
    event->time = time;
    event->functionName = name;
}

AnimationClip* SeedClip(int variant)
{
    AnimationClip* clip = NewClip();
    if (clip == nullptr)
        std::exit(1);
    clip->SetName(variant == 0 ? "Bounce" : variant == 1 ? "Walk" : "Spin");
    clip->SetCompressed(variant == 2);
    AnimationCurveVector3 position;
    position.m_Curve.push_back(CurveKeyVector3Init(0.0f, Vector3f(0, 0, 0)));
    position.m_Curve.push_back(CurveKeyVector3Init(0.5f, Vector3f(0, 1, 0)));
    clip->AddPositionCurve(position, variant == 0 ? "Ball" : "");
    AnimationCurve alpha;
    alpha.m_Curve.push_back(CurveKeyInit(0.0f, 1.0f));
    alpha.m_Curve.push_back(CurveKeyInit(1.0f, 0.0f));
    clip->AddFloatCurve(alpha, "Ball", variant == 0 ? nullptr : GetAnimatorClassType(),
                        variant == 0 ? "m_Alpha" : "RootT.y", MonoScriptReference());
    if (variant != 0)
    {
        AnimationCurveQuaternion turn;
        turn.m_Curve.push_back(CurveKeyQuaternionInit(0.0f, Quaternionf(0, 0, 0, 1)));
        clip->AddRotationCurve(turn, "Hips");
        PPtrCurve swap;
        swap.path = "Sign";
        swap.attribute = "m_Sprite";
        swap.curve.push_back(PPtrKeyframe{0.0f, {}});
        clip->AddPPtrCurve(swap);
        GenericBinding binding;
        binding.path = 1;
        binding.attribute = 2;
        clip->GetClipBindingConstant().genericBindings.push_back(binding);
    }
    AddEvent(*clip, 0.0f, "OnStart");
    AddEvent(*clip, 0.5f, "OnBounce");
    return clip;
}

TypeTree* g_ControllerTree = nullptr;
constexpr uint8_t kControllerMode = 1 << 4;

AnimatorController* NewController()
{
    return static_cast<AnimatorController*>(ProduceObjectFromType(
        nullptr, AnimatorController::GetClassRuntimeType(), 0, kMemAnimation, kCreateObjectDefault));
}

template <class T>
T* NewRecord(vovoraz::memory::RuntimeBaseAllocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(T), alignof(T));
    if (memory == nullptr)
        std::exit(1);
    return new (memory) T();
}

template <class T>
void SetOne(vovoraz::memory::RuntimeBaseAllocator& allocator, uint32_t& count,
            vovoraz::OffsetPtr<vovoraz::OffsetPtr<T>>& list, T* record)
{
    auto* slot = NewRecord<vovoraz::OffsetPtr<T>>(allocator);
    slot->Set(record);
    count = 1;
    list.Set(slot);
}

// A controller of one layer whose state plays clip 0 through a one-leaf tree and goes back to itself on
// a trigger, with its strings and one behaviour on the state.
AnimatorController* SeedController(bool withConstant)
{
    AnimatorController* controller = NewController();
    if (controller == nullptr)
        std::exit(1);
    controller->SetName(withConstant ? "Panel" : "Empty");
    controller->GetStringTable()[7] = "Base Layer";
    controller->GetStringTable()[3] = "Shown";
    controller->GetBehaviours().resize(2);
    controller->GetBehaviourDescription().m_StateMachineBehaviourRanges.push_back(
        {StateKey{3, 0}, StateRange{0, 1}});
    controller->GetBehaviourDescription().m_StateMachineBehaviourIndices.push_back(1);
    if (!withConstant)
        return controller;
    vovoraz::memory::ChainedAllocator& allocator = controller->GetControllerAllocator();
    vovoraz::ControllerConstant* constant = vovoraz::CreateControllerConstant(allocator);
    if (constant == nullptr)
        std::exit(1);
    auto* leaf = NewRecord<vovoraz::BlendTreeNodeConstant>(allocator);
    auto* tree = NewRecord<vovoraz::BlendTreeConstant>(allocator);
    SetOne(allocator, tree->m_NodeCount, tree->m_NodeArray, leaf);
    auto* condition = NewRecord<vovoraz::ConditionConstant>(allocator);
    condition->m_ConditionMode = 1;
    condition->m_EventID = 9;
    auto* transition = NewRecord<vovoraz::TransitionConstant>(allocator);
    SetOne(allocator, transition->m_ConditionConstantCount, transition->m_ConditionConstantArray, condition);
    auto* state = NewRecord<vovoraz::StateConstant>(allocator);
    state->m_NameID = 3;
    state->m_Speed = 1.0f;
    SetOne(allocator, state->m_BlendTreeConstantCount, state->m_BlendTreeConstantArray, tree);
    SetOne(allocator, state->m_TransitionConstantCount, state->m_TransitionConstantArray, transition);
    auto* treeIndex = static_cast<int32_t*>(allocator.Allocate(sizeof(int32_t), alignof(int32_t)));
    if (treeIndex == nullptr)
        std::exit(1);
    *treeIndex = 0;
    state->m_BlendTreeConstantIndexCount = 1;
    state->m_BlendTreeConstantIndexArray.Set(treeIndex);
    auto* machine = NewRecord<vovoraz::StateMachineConstant>(allocator);
    SetOne(allocator, machine->m_StateConstantCount, machine->m_StateConstantArray, state);
    auto* layer = NewRecord<vovoraz::LayerConstant>(allocator);
    layer->m_Binding = 7;
    layer->m_DefaultWeight = 1.0f;
    SetOne(allocator, constant->m_LayerCount, constant->m_LayerArray, layer);
    SetOne(allocator, constant->m_StateMachineCount, constant->m_StateMachineArray, machine);
    controller->SetControllerConstant(constant, 512);
    AnimationClip* clip = SeedClip(0);
    controller->GetAnimationClips().push_back(PPtr<AnimationClip>(clip));
    return controller;
}

TypeTree* g_MaskTree = nullptr;
constexpr uint8_t kMaskMode = 1 << 5;

AvatarMask* NewMask()
{
    return static_cast<AvatarMask*>(ProduceObjectFromType(nullptr, AvatarMask::GetClassRuntimeType(), 0,
                                                          kMemAnimation, kCreateObjectDefault));
}

// Masks of a default, a short, a long switch list, with paths and weights.
AvatarMask* SeedMask(int variant)
{
    AvatarMask* mask = NewMask();
    if (mask == nullptr)
        std::exit(1);
    mask->SetName(variant == 0 ? "Full" : "Upper");
    if (variant == 1)
        mask->GetMask().resize(5);
    if (variant == 2)
        mask->GetMask().resize(15, 0u);
    if (variant != 0)
    {
        mask->SetBodyPart(3, false);
        mask->GetElements().resize(2);
        mask->GetElements()[0].m_Path = "Hips";
        mask->GetElements()[0].m_Weight = 1.0f;
        mask->GetElements()[1].m_Path = "Hips/Spine";
        mask->GetElements()[1].m_Weight = 0.5f;
    }
    return mask;
}

std::vector<uint8_t> OlderClipBytes(int16_t version)
{
    StoredOlderClip stored;
    stored.version = version;
    stored.name = "Old";
    FloatCurve* motion = AddCurveRecord(stored.floatCurves);
    if (motion == nullptr)
        std::exit(1);
    motion->attribute = "MotionQ.w";
    motion->classID = GetAnimatorClassType();
    motion->curve.m_Curve.push_back(CurveKeyInit(0.0f, 1.0f));
    AnimationEvent* event = AddCurveRecord(stored.events);
    if (event == nullptr)
        std::exit(1);
    event->time = 0.25f;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!WriteValueToMemory(stored, bytes))
        std::exit(1);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void WriteSeeds(const char* folder)
{
    int index = 0;
    for (int variant = 0; variant < 3; ++variant)
    {
        AnimationClip* clip = SeedClip(variant);
        const std::vector<uint8_t> bytes = WriteObjectBytes(*clip, 0);
        FuzzWriteSeed(folder, index++, 0, bytes);
        FuzzWriteSeed(folder, index++, 1, bytes);
        DeleteObjectInternal(clip);
    }
    FuzzWriteSeed(folder, index++, 1 | (1 << 2), OlderClipBytes(4));
    FuzzWriteSeed(folder, index++, 1 | (2 << 2), OlderClipBytes(5));
    for (bool withConstant : {false, true})
    {
        AnimatorController* controller = SeedController(withConstant);
        const std::vector<uint8_t> bytes = WriteObjectBytes(*controller, 0);
        FuzzWriteSeed(folder, index++, kControllerMode, bytes);
        FuzzWriteSeed(folder, index++, kControllerMode | 1, bytes);
        DeleteObjectInternal(controller);
    }
    for (int variant = 0; variant < 3; ++variant)
    {
        AvatarMask* mask = SeedMask(variant);
        const std::vector<uint8_t> bytes = WriteObjectBytes(*mask, 0);
        FuzzWriteSeed(folder, index++, kMaskMode, bytes);
        FuzzWriteSeed(folder, index++, kMaskMode | 1, bytes);
        DeleteObjectInternal(mask);
    }
}

void SetUp()
{
    SetConsoleHook(&FuzzQuietConsole);
    InitializeRuntimeStatics();
    CreateObjectTablesAndTypeRegistry();
    EditorExtension::RegisterClass("Core");
    NamedObject::RegisterClass("Core");
    Motion::RegisterMotionClass("Animation");
    AnimationClip::RegisterAnimationClipClass("Animation");
    RuntimeAnimatorController::RegisterRuntimeAnimatorControllerClass("Animation");
    AnimatorController::RegisterAnimatorControllerClass("Animation");
    AvatarMask::RegisterAvatarMaskClass("Animation");
    InitializeAllRuntimeTypes();
    InitializeMessageHandler(GetMessageHandler(), Object::GetClassRuntimeType());
    CallRuntimeTypeInitializers();
    ResolveMessageHandlers(GetMessageHandler());
    InitMuscleCurveNames();
    FuzzWriteSeedsIfAsked("ANIMATION_READ_SEED_DIR", WriteSeeds);
    g_Trees[0] = FuzzTypeTreeOf(NewClip());
    g_ControllerTree = FuzzTypeTreeOf(NewController());
    g_MaskTree = FuzzTypeTreeOf(NewMask());
    for (int16_t version : {4, 5})
    {
        StoredOlderClip stored;
        stored.version = version;
        g_Trees[version - 3] = new TypeTree();
        BuildTypeTreeOf(stored, "Base", *g_Trees[version - 3], 0);
    }
}

void CountEvent(const AnimationEvent& event, Object*, Object*, const AnimationEventContext&)
{
    static volatile size_t s_Fired = 0;
    s_Fired = s_Fired + event.functionName.size() + 1;
}

void Use(AnimationClip& clip)
{
    clip.AwakeFromLoad(kAwakeAfterLoading);
    volatile float sum = clip.GetRange().start + clip.GetLength() + clip.GetApparentSpeed();
    (void)sum;
    (void)clip.IsHumanMotion();
    (void)clip.IsEmpty();
    const float steps[][2] = {{0.0f, 0.75f}, {0.9f, 2.1f}, {2.0f, 0.1f}, {1e30f, 1e30f + 1e24f}};
    for (const auto& step : steps)
    {
        AnimationEventRange range;
        range.previousTime = step[0];
        range.currentTime = step[1];
        clip.FireAnimationEvents(range, nullptr);
    }

    // The stored events walked by a legacy state under every wrap mode (and one that is none), forward
    // and backward, across wraps and bounces; the walk must end whatever the times are.
    for (int32_t mode : {0, 1, 2, 4, 8, 3})
    {
        AnimationState state;
        state.InitState("Fuzz", &clip, 0.0, static_cast<WrapMode>(mode), false);
        state.SetFlag(AnimationState::kEnabled, true);
        const double times[] = {0.3, 0.9, 2.6, 2.6, 1.1, -3.0, 1e9};
        for (double time : times)
        {
            state.AdvanceState(time, nullptr);
            state.m_EffectiveSpeed = -state.m_EffectiveSpeed;
        }
    }

    // A compressed clip packs its rotations anew on every write, and packing what was unpacked need
    // not give the same codes: the round trip leaves the packed rotations out.
    WriteObjectBytes(clip, 0);
    const uint32_t options = kTransferLeaveOutCompressedRotations;
    const std::vector<uint8_t> first = WriteObjectBytes(clip, options);
    AnimationClip* copy = NewClip();
    FuzzRequire(copy != nullptr);
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    stored.assign(first.data(), first.data() + first.size());
    FuzzRequire(ReadObjectFromMemory(*copy, stored, options));
    FuzzRequire(WriteObjectBytes(*copy, options) == first);
    DeleteObjectInternal(copy);
}

void Use(AnimatorController& controller)
{
    controller.AwakeFromLoad(kAwakeAfterLoading);
    volatile size_t sum =
        controller.GetAnimationClipList().size() + controller.GetStateMachineBehaviours().size();
    (void)sum;
    (void)controller.StringFromID(0);
    if (const vovoraz::ControllerConstant* constant = controller.GetControllerConstant())
        (void)vovoraz::FindControllerConstantFault(*constant,
                                                   uint32_t(controller.GetAnimationClipList().size()));
    StateRange range;
    (void)controller.GetStateMachineBehaviourVectorDescription().FindRange(3, 0, range);
    const std::vector<uint8_t> first = WriteObjectBytes(controller, 0);
    AnimatorController* copy = NewController();
    FuzzRequire(copy != nullptr);
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    stored.assign(first.data(), first.data() + first.size());
    FuzzRequire(ReadObjectFromMemory(*copy, stored, 0));
    FuzzRequire(WriteObjectBytes(*copy, 0) == first);
    DeleteObjectInternal(copy);
}
void Use(AvatarMask& mask)
{
    mask.AwakeFromLoad(kAwakeAfterLoading);
    const vovoraz::HumanPoseMask pose = GetHumanPoseMask(mask);
    FuzzRequire(!pose.Test(83) && !pose.Test(95));
    vovoraz::memory::HeapAllocator allocator(kMemAnimation);
    vovoraz::SkeletonMask* skeleton = CreateSkeletonMask(mask, allocator);
    FuzzRequire((skeleton != nullptr) == !mask.GetElements().empty());
    if (skeleton != nullptr)
        FuzzRequire(skeleton->m_Count == mask.GetElements().size());
    vovoraz::DestroySkeletonMask(skeleton, allocator);
    const std::vector<uint8_t> first = WriteObjectBytes(mask, 0);
    AvatarMask* copy = NewMask();
    FuzzRequire(copy != nullptr);
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    stored.assign(first.data(), first.data() + first.size());
    FuzzRequire(ReadObjectFromMemory(*copy, stored, 0));
    FuzzRequire(WriteObjectBytes(*copy, 0) == first);
    DeleteObjectInternal(copy);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetUp();
    SetAnimationEventSender(&CountEvent);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    if ((mode & kMaskMode) != 0)
    {
        AvatarMask* mask = NewMask();
        FuzzReadObject(*mask, *g_MaskTree, mode & 3, data + 1, size - 1);
        Use(*mask);
        DeleteObjectInternal(mask);
        return 0;
    }
    if ((mode & kControllerMode) != 0)
    {
        AnimatorController* controller = NewController();
        FuzzReadObject(*controller, *g_ControllerTree, mode & 3, data + 1, size - 1);
        Use(*controller);
        DeleteObjectInternal(controller);
        return 0;
    }
    const TypeTree* tree = g_Trees[((mode >> 2) & 3) % 3];
    AnimationClip* clip = NewClip();
    FuzzReadObject(*clip, *tree, mode & 3, data + 1, size - 1);
    Use(*clip);
    DeleteObjectInternal(clip);
    return 0;
}
