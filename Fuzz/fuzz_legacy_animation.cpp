// Drives a legacy Animation component of two clips (a position clip on the root and a rotation clip on
// a child) with operations taken from the bytes over 30 frames at 30 frames a second: plays, cross-fades,
// queues, stops, default plays, weight, layer, speed and blend-mode changes, layer synchronisation and
// deactivation. The first byte picks the clips' wrap modes. After every frame the component must hold
// its two states and at most the clones the input queued, and the root's pose must be finite. Any
// crash or sanitizer report is a finding.
//
// LEGACY_ANIMATION_SEED_DIR=DIR writes a few operation sequences into DIR and exits.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Legacy/Animation.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformBindings.h"

namespace
{
// Upper bound only: the frame loop also ends once the input runs out, so a short input simulates
// fewer frames.
constexpr int kFrames = 30;
constexpr double kFrameSeconds = 1.0 / 30.0;
constexpr int kOpsPerFrame = 4;
const WrapMode kWraps[] = {WrapMode::Default, WrapMode::Once, WrapMode::Loop, WrapMode::PingPong,
                           WrapMode::ClampForever};
// Four entries, so two bits of an operation byte index the table without a range check.
const int32_t kPlayModes[] = {kPlayStopSameLayer, kPlayQueued, kPlayStopAll, 5};

// Reads the input front to back without owning it, so the buffer must outlive the reader. Past the
// end Next() yields 0, which lets an operation cut off by the end of the input decode with zero
// operands.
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

// Builds a one-curve legacy clip and aborts if the object cannot be produced. The caller must
// destroy the clip; RunOne does so after the game objects are gone.
AnimationClip* NewClip(const char* name, WrapMode wrap, bool rotation)
{
    auto* clip = static_cast<AnimationClip*>(ProduceObjectFromType(
        nullptr, AnimationClip::GetClassRuntimeType(), 0, kMemAnimation, kCreateObjectDefault));
    if (clip == nullptr)
        std::abort();
    clip->SetName(name);
    clip->SetLegacy(true);
    clip->SetWrapMode(static_cast<int32_t>(wrap));
    if (rotation)
    {
        AnimationCurveQuaternion curve;
        curve.m_Curve.push_back(KeyframeQuaternion(0.0f, Quaternionf::identity()));
        // Equal y and w of about 0.7071 make a 90 degree turn about Y. This last key is at 0.5 s
        // and the position curve's at 1 s, so a full run of frames goes past the end of one and
        // just reaches the other.
        curve.m_Curve.push_back(KeyframeQuaternion(0.5f, Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f)));
        // The path must match the name RunOne gives the child object, or the curve has no target.
        clip->AddRotationCurve(curve, "Child");
    }
    else
    {
        AnimationCurveVector3 curve;
        curve.m_Curve.push_back(KeyframeVector3(0.0f, Vector3f(0.0f, 0.0f, 0.0f)));
        curve.m_Curve.push_back(KeyframeVector3(1.0f, Vector3f(1.0f, 2.0f, 3.0f)));
        clip->AddPositionCurve(curve, "");
    }
    return clip;
}

// Builds a fresh scene for one input, so no clip or object carries over to the next. The queued
// count is raised before each call that may queue, which makes it an upper bound for the checks
// after every frame.
void RunOne(Bytes& bytes, size_t& queued)
{
    const uint8_t wraps = bytes.Next();
    // Bits 0-2 pick the first clip's wrap mode and bits 3-5 the second's; modulo 5 folds 5, 6 and
    // 7 onto the first three entries. For 0x12 both fields are 2, so both clips loop, and the
    // clear bit 0x40 makes the second clip the default.
    AnimationClip* first = NewClip("First", kWraps[(wraps & 0x7) % 5], false);
    AnimationClip* second = NewClip("Second", kWraps[((wraps >> 3) & 0x7) % 5], true);
    GameObject* root = CreateGameObjectWithComponents("Fuzz", "Transform", "Animation", nullptr);
    GameObject* child = CreateGameObjectWithComponents("Child", "Transform", nullptr);
    if (root == nullptr || child == nullptr)
        std::abort();
    auto* rootTransform =
        static_cast<Transform*>(GameObjectQueryComponent(*root, Transform::GetClassRuntimeType()));
    auto* childTransform =
        static_cast<Transform*>(GameObjectQueryComponent(*child, Transform::GetClassRuntimeType()));
    TransformBindings::SetParent(*childTransform, rootTransform, false);
    auto* animation =
        static_cast<Animation*>(GameObjectQueryComponent(*root, Animation::GetClassRuntimeType()));
    if (animation == nullptr)
        std::abort();
    animation->GetClips().push_back(PPtr<AnimationClip>(first));
    animation->GetClips().push_back(PPtr<AnimationClip>(second));
    animation->SetDefaultClip((wraps & 0x40) != 0 ? first : second);
    animation->EnsureStates();
    FuzzRequire(animation->GetAnimationStateCount() == 2);

    for (int frame = 0; frame < kFrames && !bytes.Empty(); ++frame)
    {
        for (int op = 0; op < kOpsPerFrame && !bytes.Empty(); ++op)
        {
            // Low four bits choose the operation, bits 4-5 the play mode, and bit 6 is a flag some
            // operations use. Codes 12 to 15 do nothing but still consume their operands.
            const uint8_t code = bytes.Next();
            const size_t count = animation->GetAnimationStateCount();
            // Count and pointer are fetched anew for each operation, because an earlier one may
            // have changed the set of states. The zero test also guards the modulo.
            AnimationState* state =
                count != 0 ? animation->GetAnimationStateAt(bytes.Next() % count) : nullptr;
            // Ranges from 0 to 255/64, about 3.98. Later cases shift it to reach negative values
            // too: byte 0x40 gives 1.0, hence weight 0, speed -1 or time 0.
            const float fade = static_cast<float>(bytes.Next()) / 64.0f;
            const int32_t mode = kPlayModes[(code >> 4) & 3];
            switch (code & 0xF)
            {
                case 0:
                    if (state != nullptr)
                    {
                        queued += mode == kPlayQueued ? 1 : 0;
                        animation->PlayState(*state, mode);
                    }
                    break;
                case 1:
                    // Queued mode becomes 0 here, since this case does not raise the queued count
                    // that bounds the clones.
                    if (state != nullptr)
                        animation->CrossFadeState(*state, fade, mode == kPlayQueued ? 0 : mode,
                                                  (code & 0x40) != 0);
                    break;
                case 2:
                    if (state != nullptr)
                    {
                        ++queued;
                        animation->QueueState(*state, fade, (code >> 6) & 1, mode == kPlayQueued ? 0 : mode);
                    }
                    break;
                case 3:
                    animation->StopAllStates();
                    break;
                case 4:
                    if (state != nullptr)
                        state->SetStateWeight(fade - 1.0f, (code & 0x40) != 0);
                    break;
                case 5:
                    if (state != nullptr)
                    {
                        // Takes a fourth byte and gives layers -1 to 2. The field is written
                        // directly, so the order flag has to be raised by hand.
                        state->m_Layer = static_cast<int32_t>(bytes.Next() % 4) - 1;
                        state->m_DirtyMask |= AnimationState::kDirtyOrder;
                    }
                    break;
                case 6:
                    if (state != nullptr)
                        state->m_Speed = fade - 2.0f;
                    break;
                case 7:
                    if (state != nullptr)
                        state->m_BlendMode = (code >> 6) & 1;
                    break;
                case 8:
                    // Same range as the layer change, so the layer named may hold no state.
                    animation->SyncLayerTimes(static_cast<int32_t>(bytes.Next() % 4) - 1);
                    break;
                case 9:
                    animation->PlayDefaultClip(mode == kPlayQueued ? kPlayStopAll : mode);
                    break;
                case 10:
                    animation->Deactivate(DeactivationMode::kNormal);
                    break;
                case 11:
                    if (state != nullptr)
                        state->SetStateTime(static_cast<double>(fade) - 1.0);
                    break;
                default:
                    break;
            }
        }
        // The time passed is absolute and grows steadily, from 1/30 s after the first frame to 1 s
        // after the thirtieth.
        animation->AdvanceAnimation((frame + 1) * kFrameSeconds);
        // The two clip states must survive every operation, stops and deactivation included;
        // anything above two must be covered by a counted queue request.
        FuzzRequire(animation->GetAnimationStateCount() >= 2 &&
                    animation->GetAnimationStateCount() <= 2 + queued);
        FuzzRequire(animation->GetQueue().size() <= queued);
        const Vector3f position = rootTransform->GetLocalPosition();
        FuzzRequire(std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z));
        const Quaternionf rotation = childTransform->GetLocalRotation();
        FuzzRequire(std::isfinite(rotation.x) && std::isfinite(rotation.w));
    }
    // Destroys the child along with the root. The clips are separate objects and go last, once the
    // component referring to them is gone.
    DestroyGameObjectHierarchy(*root);
    DestroyObjectImmediately(first, true);
    DestroyObjectImmediately(second, true);
}

void WriteSeeds(const char* folder)
{
    // The second seed, traced: 0x12 sets the wrap modes; 20 00 40 plays state 0 in stop-all mode;
    // 12 01 08 queues state 1 with a fade of 0.125; 03 00 00 stops everything. All three fall in
    // one frame.
    const std::vector<std::vector<uint8_t>> seeds = {
        {0x00, 0x00, 0x00, 0x00, 0x02, 0x01, 0x00},
        {0x12, 0x20, 0x00, 0x40, 0x12, 0x01, 0x08, 0x03, 0x00, 0x00},
        {0x02, 0x01, 0x01, 0x20, 0x42, 0x00, 0x10, 0x05, 0x01, 0x00, 0x02, 0x08, 0x00, 0x00, 0x01},
        {0x09, 0x09, 0x00, 0x00, 0x07, 0x40, 0x01, 0x00, 0x04, 0x00, 0x40, 0x0A, 0x00, 0x00},
    };
    for (size_t i = 0; i < seeds.size(); ++i)
    {
        const std::string path = std::string(folder) + "/seed" + std::to_string(i);
        // The folder must already exist, as fopen does not create it.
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
    // The class list has to be ready before any clip or game object can be produced.
    if (!InitializeEngineClassList())
        std::abort();
    SetConsoleHook(&FuzzQuietConsole);
    FuzzWriteSeedsIfAsked("LEGACY_ANIMATION_SEED_DIR", WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Without a first byte there are no wrap modes to pick. A single byte still builds and
    // destroys the scene, but runs no frame.
    if (size == 0)
        return 0;
    Bytes bytes(data, size);
    size_t queued = 0;
    RunOne(bytes, queued);
    return 0;
}
