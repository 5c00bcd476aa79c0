// Feeds arbitrary bytes to the animation clip's readers. The first byte is the mode: bit 0 picks the
// type-checked read (else the streamed read), bit 1 reads the bytes as a file of the other byte order,
// and bits 2-3 the stored tree the checked read follows (0 the current form, 1 a version-4 clip, 2 a
// version-5 clip). A clip that was read is awoken, asked for its range, length, human-motion answer
// and emptiness, fires its events over a few playback steps, and is written (its rotations compressed
// when it is a compressed clip), then written without the packed rotations, read back into a fresh
// clip and written again: those two writes must give the same bytes. Any crash or sanitizer report is a
// finding; refusals are normal.
//
// ANIMATION_READ_SEED_DIR=DIR writes the seed corpus (clips written by the clip's own writer, a
// compressed one among them, in both read modes, and older stored forms with their trees) into DIR
// and exits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Fuzz/FuzzObjectRead.h"
#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Assets/RuntimeAnimatorController.h"
#include "Runtime/Animation/Vovoraz/MuscleCurveNames.h"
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
    InitializeAllRuntimeTypes();
    InitializeMessageHandler(GetMessageHandler(), Object::GetClassRuntimeType());
    CallRuntimeTypeInitializers();
    ResolveMessageHandlers(GetMessageHandler());
    InitMuscleCurveNames();
    FuzzWriteSeedsIfAsked("ANIMATION_READ_SEED_DIR", WriteSeeds);
    g_Trees[0] = FuzzTypeTreeOf(NewClip());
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
    const TypeTree* tree = g_Trees[((mode >> 2) & 3) % 3];
    AnimationClip* clip = NewClip();
    FuzzReadObject(*clip, *tree, mode & 3, data + 1, size - 1);
    Use(*clip);
    DeleteObjectInternal(clip);
    return 0;
}
