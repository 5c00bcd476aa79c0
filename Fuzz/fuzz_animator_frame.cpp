// Drives an animator playing the "Cube" controller (Idle -> Spin on the trigger "Go", Spin back to
// Idle at its exit time; Idle moves the child "Top", Spin turns it and sets the child renderer's
// sorting order) with operations taken from the bytes over 30 frames at 30 frames a second: the
// trigger set and reset by hash and by name (any bytes, NULs too), a float parameter that no
// controller has, Rebind with and without the defaults, enabling and disabling the animator,
// deactivating and activating its game object, the culling mode, root motion and
// keep-state-on-disable. Each frame runs the animator's own graph (its state machines, then the
// prepare and write stages). After every frame the animator's re-entrancy flags are clear, the child's
// pose is finite and an animator that reports initialized has its bindings. Any crash, sanitizer
// report, hang or broken promise is a finding.
//
// ANIMATOR_FRAME_SEED_DIR=DIR writes a few operation sequences into DIR and exits.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Animator/AnimatorQueries.h"
#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Assets/AnimatorController.h"
#include "Runtime/Animation/Vovoraz/HumanPoseOperations.h"
#include "Runtime/Animation/Vovoraz/MuscleClipGeneration.h"
#include "Runtime/Animation/Vovoraz/Tests/ControllerConstantBuilder.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Graphics/Renderers/MeshRenderer.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformBindings.h"
#include "Runtime/Utilities/Crc32.h"

namespace
{
using namespace vovoraz;
using namespace vovoraz_test;

// An upper bound, not a fixed count: a run ends as soon as the input is used up. At kFrameSeconds
// a frame, a full run evaluates one second of playback.
constexpr int kFrames = 30;
constexpr double kFrameSeconds = 1.0 / 30.0;
// Operations before each evaluation. Most take one byte, but an operation that carries a name
// reads a length byte and up to seven more, so a full run uses at most 30 * 3 * 9 = 810 bytes of
// input.
constexpr int kOpsPerFrame = 3;
// One value ties three places together: the ID of the controller's only parameter, the event its
// transition waits for, and the hash that operations 0 and 1 pass. They must stay equal or the
// trigger never reaches Spin.
const uint32_t kGo = ComputeCrc32("Go", 2);
// State IDs given directly rather than computed from the state names; they only have to differ
// from each other.
constexpr uint32_t kIdle = 901, kSpin = 902;

// A forward cursor over the fuzzer's input. It borrows the buffer, so the buffer must outlive it.
// Reading past the end yields 0 instead of failing, which lets an operation that needs several
// bytes finish on a truncated input; loops must therefore stop on Empty(), not on a zero byte.
class Bytes
{
public:
    Bytes(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    bool Empty() const { return m_At >= m_Size; }
    uint8_t Next() { return m_At < m_Size ? m_Data[m_At++] : 0; }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_At = 0;
};

// The "Cube" controller's constant: one layer, Idle (clip 0) -> Spin (clip 1) on Go, Spin -> Idle at
// its exit time. Made once; the builder's blocks stay for the process.
struct CubeController
{
    TreeBuilder b;
    // Initialized from the builder, so it has to stay declared below it: members are constructed
    // in declaration order.
    Parameters parameters{b, Parameters::Typed{}, std::vector<TypedParameter>{{kGo, kTriggerParameterType, 0}}};
    ControllerConstant* constant = nullptr;

    // Makes a state that plays one clip through a tree with a single leaf. The clip number is a
    // position in the controller's clip list, which RunOne fills with Idle at 0 and Spin at 1. All
    // three IDs get the same value, so a state cannot be told apart by name, path or full path.
    StateConstant* State(uint32_t name, int32_t clip, std::vector<TransitionConstant*> transitions)
    {
        auto* state = b.New<StateConstant>();
        state->m_NameID = state->m_PathID = state->m_FullPathID = name;
        state->m_Speed = 1.0f;
        state->m_WriteDefaultValues = true;
        b.List(state->m_BlendTreeConstantCount, state->m_BlendTreeConstantArray,
               std::vector{b.Tree({b.Leaf(uint32_t(clip))})});
        // The single entry 0 refers to the one tree put in the list just above.
        b.Array(state->m_BlendTreeConstantIndexCount, state->m_BlendTreeConstantIndexArray,
                std::vector<int32_t>{0});
        b.List(state->m_TransitionConstantCount, state->m_TransitionConstantArray, transitions);
        return state;
    }
    CubeController()
    {
        // Idle to Spin. The destination is an index into the machine's state list built below,
        // where Spin is second, hence 1.
        auto* go = b.New<TransitionConstant>();
        go->m_DestinationState = 1;
        go->m_TransitionDuration = 0.1f;
        auto* condition = b.New<ConditionConstant>();
        condition->m_ConditionMode = uint32_t(ConditionMode::kIf);
        condition->m_EventID = kGo;
        b.List(go->m_ConditionConstantCount, go->m_ConditionConstantArray, std::vector{condition});
        // Spin back to Idle. It gets no condition, so the exit time alone ends Spin, and the flag
        // has to be set along with the time.
        auto* back = b.New<TransitionConstant>();
        back->m_DestinationState = 0;
        back->m_TransitionDuration = 0.1f;
        back->m_ExitTime = 0.9f;
        back->m_HasExitTime = true;
        auto* machine = b.New<StateMachineConstant>();
        // The order here fixes the numbers used as m_DestinationState: Idle is 0 and Spin is 1.
        // Reordering the states means changing both transitions.
        b.List(machine->m_StateConstantCount, machine->m_StateConstantArray,
               std::vector{State(kIdle, 0, {go}), State(kSpin, 1, {back})});
        machine->m_SynchronizedLayerCount = 1;
        auto* layer = b.New<LayerConstant>();
        layer->m_StateMachineIndex = 0;
        layer->m_DefaultWeight = 1.0f;
        HumanPoseMaskFull(layer->m_BodyMask);
        constant = b.New<ControllerConstant>();
        b.List(constant->m_StateMachineCount, constant->m_StateMachineArray, std::vector{machine});
        b.List(constant->m_LayerCount, constant->m_LayerArray, std::vector{layer});
        // These refer to blocks made by the parameters member, so this object has to live as long
        // as the constant is in use.
        constant->m_Values.Set(parameters.m_Constant);
        constant->m_DefaultValues.Set(parameters.m_Array);
    }
};
// Built once in LLVMFuzzerInitialize and shared by every run. Each run wraps it in a new
// AnimatorController, so a change made to the constant during one run would carry over into the
// next and make a finding hard to reproduce.
CubeController* g_Controller = nullptr;

// Creates an engine object of exactly type T, which is what makes the cast valid. The class must
// already be registered, so this works only after InitializeEngineClassList. A failed creation
// aborts, so callers use the result without a null check.
template <class T>
T* Make()
{
    auto* object = static_cast<T*>(
        ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemAnimation, kCreateObjectDefault));
    if (object == nullptr)
        std::abort();
    return object;
}

// Moves "Top" from the origin to y = 1 over one second. The muscle clip is generated last, once
// the curve it is made from is in place.
AnimationClip* IdleClip()
{
    auto* clip = Make<AnimationClip>();
    AnimationCurveVector3 curve;
    curve.m_Curve.push_back(CurveKeyVector3Init(0.0f, Vector3f(0, 0, 0)));
    curve.m_Curve.push_back(CurveKeyVector3Init(1.0f, Vector3f(0, 1, 0)));
    clip->AddPositionCurve(curve, "Top");
    EnsureMuscleClip(*clip);
    return clip;
}

AnimationClip* SpinClip()
{
    auto* clip = Make<AnimationClip>();
    AnimationCurveQuaternion turn;
    turn.m_Curve.push_back(KeyframeQuaternion(0.0f, Quaternionf::identity()));
    // A quarter turn about Y: the half angle is 45 degrees, and its sine and cosine are both
    // 0.7071.
    turn.m_Curve.push_back(KeyframeQuaternion(0.5f, Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f)));
    clip->AddRotationCurve(turn, "Top");
    AnimationCurve sorting;
    sorting.m_Curve.push_back(Keyframe(0.0f, 0.0f));
    sorting.m_Curve.push_back(Keyframe(0.5f, 40000.0f)); // past the sorting order's 16 bits
    // The path and the class must match the child made in RunOne, an object named "Top" with a
    // MeshRenderer, or the curve has nothing to drive.
    clip->AddFloatCurve(sorting, "Top", MeshRenderer::GetClassRuntimeType(), "m_SortingOrder",
                        MonoScriptReference());
    EnsureMuscleClip(*clip);
    return clip;
}

bool Finite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A name of up to 8 bytes from the input (NULs and any other byte included).
std::string NameFrom(Bytes& bytes)
{
    std::string name;
    // The low three bits give a length of 0 to 7, so 0x0A means 2. If the input ends early, the
    // remaining characters are NULs.
    const uint8_t length = bytes.Next() & 7;
    for (uint8_t i = 0; i < length; ++i)
        name.push_back(char(bytes.Next()));
    return name;
}

// Plays one input from start to finish. The clips, controller and game objects are made anew and
// destroyed at the end, so the outcome depends on the bytes and not on earlier runs. g_Controller
// must be set before the call.
void RunOne(Bytes& bytes)
{
    AnimationClip* idle = IdleClip();
    AnimationClip* spin = SpinClip();
    auto* controller = Make<AnimatorController>();
    controller->SetName("Cube");
    controller->SetControllerConstant(g_Controller->constant, 1);
    // Idle first, then Spin: the leaves of the controller constant refer to the clips by these
    // positions.
    controller->GetAnimationClips().push_back(PPtr<AnimationClip>(idle));
    controller->GetAnimationClips().push_back(PPtr<AnimationClip>(spin));

    GameObject* cube = CreateGameObjectWithComponents("Cube", "Transform", "Animator", nullptr);
    GameObject* top = CreateGameObjectWithComponents("Top", "Transform", "MeshRenderer", nullptr);
    if (cube == nullptr || top == nullptr)
        std::abort();
    auto* cubeTransform = static_cast<Transform*>(GameObjectQueryComponent(*cube, Transform::GetClassRuntimeType()));
    auto* topTransform = static_cast<Transform*>(GameObjectQueryComponent(*top, Transform::GetClassRuntimeType()));
    // Both clips address the child by its path below the animator's object, so it is attached
    // before the controller is set and the animator binds.
    TransformBindings::SetParent(*topTransform, cubeTransform, false);
    auto* animator = static_cast<Animator*>(GameObjectQueryComponent(*cube, Animator::GetClassRuntimeType()));
    if (animator == nullptr)
        std::abort();
    animator->SetRuntimeAnimatorController(controller);
    animator->Rebind(false);

    // Emptiness is tested before the frame and before each operation, so every frame that starts
    // runs at least one operation, and a one-byte input still gets one evaluated frame.
    for (int frame = 0; frame < kFrames && !bytes.Empty(); ++frame)
    {
        for (int op = 0; op < kOpsPerFrame && !bytes.Empty(); ++op)
        {
            const uint8_t code = bytes.Next();
            // The low four bits choose the operation and the high four are its argument: 0x13
            // rebinds with true, 0x03 with false. Values 10 to 15 do nothing, so a byte such as
            // 0x0F just lets time pass.
            switch (code & 0xF)
            {
                case 0:
                    AnimatorSetTrigger(*animator, int32_t(kGo));
                    break;
                case 1:
                    AnimatorResetTrigger(*animator, int32_t(kGo));
                    break;
                case 2:
                {
                    const std::string name = NameFrom(bytes);
                    // c_str() ends the name at its first NUL, so the bytes 'G', 0, 'o' are hashed
                    // as "G".
                    AnimatorSetTrigger(*animator, AnimatorStringToHash(name.c_str()));
                    break;
                }
                case 3:
                    animator->Rebind((code & 0x10) != 0);
                    break;
                case 4:
                    animator->SetEnabled((code & 0x10) != 0);
                    break;
                case 5:
                    GameObjectSetActive(*cube, (code & 0x10) != 0);
                    break;
                case 6:
                    // The remainder keeps the mode within 0 to 2: 0x26 gives 2 and 0x36 wraps to
                    // 0.
                    animator->SetCullingMode(AnimatorCullingMode((code >> 4) % 3));
                    break;
                case 7:
                    animator->SetApplyRootMotion((code & 0x10) != 0);
                    break;
                case 8:
                    animator->SetKeepAnimatorControllerStateOnDisable((code & 0x10) != 0);
                    break;
                case 9:
                {
                    AnimatorStateInfo info;
                    // The layer runs from -1 to 14 although the controller has only layer 0, so
                    // most queries are out of range: 0x19 asks for layer 0, 0x09 for -1 and 0x49
                    // for 3. The answers are dropped; the calls only have to return.
                    AnimatorGetStateInfo(*animator, int32_t(code >> 4) - 1, int32_t(code >> 6), info);
                    AnimatorIsInTransition(*animator, int32_t(code >> 4) - 1);
                    break;
                }
                default:
                    break;
            }
        }
        // Without a graph of its own the animator does not advance in this frame, but the checks
        // below still run.
        if (PlayableGraph* graph = animator->GetOwnGraph())
            graph->Evaluate(kFrameSeconds, 0, 0);
        // These flags mark work in progress inside an evaluation. One still set here means some
        // path left that work without clearing it.
        FuzzRequire((animator->GetFlags() & (kAnimatorApplyingRootMotion | kAnimatorInIKPass |
                                             kAnimatorFiringEvents | kAnimatorWritingOutput)) == 0);
        FuzzRequire(Finite(topTransform->GetLocalPosition()) && Finite(cubeTransform->GetLocalPosition()));
        const Quaternionf rotation = topTransform->GetLocalRotation();
        FuzzRequire(std::isfinite(rotation.x) && std::isfinite(rotation.y) && std::isfinite(rotation.z) &&
                    std::isfinite(rotation.w));
        // Operations may leave the animator uninitialized, which is allowed; the bindings are
        // looked at only when it claims to have them.
        if (animator->IsInitialized())
            FuzzRequire(animator->GetBindingConstant().m_BindingVersion > 1);
    }
    // Users go before what they use: the hierarchy takes the animator and the attached "Top" with
    // it, then the controller goes, then the clips it lists. The director manager is last, after
    // the animator whose graph was evaluated.
    DestroyGameObjectHierarchy(*cube);
    DestroyObjectImmediately(controller, true);
    DestroyObjectImmediately(spin, true);
    DestroyObjectImmediately(idle, true);
    DestroyDirectorManager();
}

void WriteSeeds(const char* folder)
{
    // Operations are grouped by three into frames. The first seed fires the trigger and lets time
    // pass; the second adds a rebind with true, then disabling and enabling, then deactivating and
    // activating. The third sets triggers by name, "Go" and then a name with a NUL inside, queries
    // layers -1 and 3, and changes the culling mode. The fourth turns root motion on, disables the
    // animator for a whole frame, enables it again and rebinds with false.
    const std::vector<std::vector<uint8_t>> seeds = {
        {0x0F, 0x0F, 0x00, 0x0F, 0x0F, 0x0F},
        {0x00, 0x0F, 0x0F, 0x13, 0x0F, 0x0F, 0x04, 0x14, 0x0F, 0x05, 0x15, 0x0F},
        {0x02, 0x02, 'G', 'o', 0x0F, 0x02, 0x03, 'G', 0x00, 'o', 0x09, 0x49, 0x00, 0x26, 0x0F, 0x0F},
        {0x17, 0x00, 0x08, 0x04, 0x0F, 0x0F, 0x14, 0x0F, 0x0F, 0x03, 0x0F, 0x0F},
    };
    for (size_t i = 0; i < seeds.size(); ++i)
    {
        const std::string path = std::string(folder) + "/seed" + std::to_string(i);
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr)
            std::exit(1);
        std::fwrite(seeds[i].data(), 1, seeds[i].size(), file);
        std::fclose(file);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Has to come first: the clips, controller and components are all created through types
    // registered here.
    if (!InitializeEngineClassList())
        std::abort();
    SetConsoleHook(&FuzzQuietConsole);
    g_Controller = new CubeController();
    FuzzWriteSeedsIfAsked("ANIMATOR_FRAME_SEED_DIR", WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An empty input holds no operation, so it returns before any scene is built.
    if (size == 0)
        return 0;
    Bytes bytes(data, size);
    RunOne(bytes);
    return 0;
}
