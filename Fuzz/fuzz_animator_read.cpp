// Feeds arbitrary bytes to the animator's stored form: the first byte picks the reader (bits 0 and 1,
// FuzzObjectRead.h: the streamed read, or the type-checked read in either byte order) and the tree
// (bit 2: the current version 3, or version 2, which takes the update mode from "m_AnimatePhysics").
// The rest is the stored animator, read into a fresh one that has no game object. The promises are
// checked: the culling and update modes within 0..2, and an animator without a game object never
// initializes, whatever it asks for (Rebind with and without the defaults, EnsureInitialized), and
// has no bound output. Any crash, sanitizer report, hang, unbounded allocation or broken promise is a
// finding.
//
// ANIMATOR_SEED_DIR=DIR writes the seed corpus into DIR and exits: animators of each culling and
// update mode with the flags set and cleared, written by the animator's own writer for both read
// modes and both trees.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Fuzz/FuzzEntry.h"
#include "Fuzz/FuzzObjectRead.h"
#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
TypeTree* g_Tree = nullptr;
TypeTree* g_Version2Tree = nullptr;

constexpr uint8_t kVersion2Kind = 1 << 2;

Animator* NewAnimator()
{
    return static_cast<Animator*>(ProduceObjectFromType(nullptr, Animator::GetClassRuntimeType(), 0,
                                                        kMemDefault, kCreateObjectDefault));
}

void UseAnimator(Animator& animator)
{
    const int32_t culling = int32_t(animator.GetCullingMode());
    const int32_t update = int32_t(animator.GetUpdateMode());
    FuzzRequire(culling >= 0 && culling <= 2);
    FuzzRequire(update >= 0 && update <= 2);
    animator.Rebind(false);
    animator.Rebind(true);
    FuzzRequire(!animator.EnsureInitialized());
    FuzzRequire(!animator.IsInitialized() && !animator.HasBoundPlayables());
    volatile bool sink = animator.GetApplyRootMotion() ^ animator.GetLinearVelocityBlending() ^
                         animator.GetHasTransformHierarchy() ^
                         animator.GetKeepAnimatorControllerStateOnDisable() ^
                         animator.GetAllowConstantClipSamplingOptimization() ^
                         (animator.GetRuntimeAnimatorController() != nullptr);
    (void)sink;
}

void WriteSeeds(const char* folder)
{
    int index = 0;
    for (int32_t mode = 0; mode < 3; ++mode)
        for (bool flags : {false, true})
        {
            Animator* animator = NewAnimator();
            animator->SetCullingMode(AnimatorCullingMode(mode));
            animator->SetUpdateMode(AnimatorUpdateMode(2 - mode));
            animator->SetApplyRootMotion(flags);
            animator->SetLinearVelocityBlending(!flags);
            animator->SetHasTransformHierarchy(!flags);
            animator->SetKeepAnimatorControllerStateOnDisable(flags);
            dynamic_array<uint8_t> bytes(kMemTempAlloc);
            if (!WriteObjectToMemory(*animator, bytes, 0))
                std::exit(1);
            for (uint8_t kind : {uint8_t(0), kVersion2Kind})
                for (uint8_t reader : {uint8_t(0), uint8_t(1)})
                    FuzzWriteSeed(folder, index++, uint8_t(kind | reader), bytes.data(), bytes.size());
            DeleteObjectInternal(animator);
        }
}

void SetUp()
{
    if (!InitializeEngineClassList())
        std::abort();
    g_Tree = FuzzTypeTreeOf(NewAnimator());
    g_Version2Tree = FuzzTypeTreeOf(NewAnimator());
    g_Version2Tree->m_Nodes[0].m_Version = 2;
    FuzzWriteSeedsIfAsked("ANIMATOR_SEED_DIR", WriteSeeds);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    FuzzReadUseDelete(data, size, (data[0] & kVersion2Kind) != 0 ? *g_Version2Tree : *g_Tree, NewAnimator,
                      UseAnimator);
    return 0;
}
