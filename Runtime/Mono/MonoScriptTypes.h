#pragma once
// The small vocabulary of script classes that most of the bridge needs without the script cache
// itself: a class's script kind and the fixed entries of a cache's method table. The cache, its
// table and its reference counting are MonoScriptCache.h's.

#include <cstdint>

// The class's relation to the engine. The values are stored (a MonoBehaviour reports them and
// managed code reads them), so they stay integers: 0 and up are usable kinds, below 0 the reason a
// class cannot be used.
enum class ScriptKind : int32_t
{
    kMissing = -7,        // no class
    kGeneric = -6,        // open or closed generic class
    kInterface = -5,      // an interface
    kAbstract = -4,       // abstract class
    kNotFound = -3,       // the named class does not exist
    kNotDerived = -2,     // derives from neither MonoBehaviour nor ScriptableObject
    kNotInitialized = -1, // not built yet
    kBehaviour = 0,       // derives from MonoBehaviour
    kScriptableObject = 1,
    // Treated like a scriptable object everywhere; never produced by the cache builder.
    kScriptableObjectLike = 2,
};

// 0, 1 and 2.
bool IsValidScriptKind(ScriptKind kind);
inline bool IsValidScriptKind(int32_t kind)
{
    return kind >= 0 && kind <= 2;
}

// Fixed entries of the method table.
enum class ScriptMethodSlot : int32_t
{
    kUpdate = 0,
    kLateUpdate = 1,
    kFixedUpdate = 2,
    kAwake = 3,
    kInternalAwake = 4,
    kStart = 5, // a Start that is not a coroutine
    kMain = 6,  // a Main that is not a coroutine
    kRenderObject = 7,
    kEnable = 8,
    kDisable = 9,
    kDisableInternal = 10,
    kCoroutineStart = 11, // Start, coroutine or not
    kCoroutineMain = 12,  // Main, coroutine or not
    kRenderImage = 13,
    kDrawGizmos = 14,
    kGUI = 15,
    kValidate = 16,
    kDestroy = 17,
    kAudioFilterRead = 18,
    kDidApplyAnimationProperties = 19,
    kAnimatorStateFirst = 20, // 20 to 26: the animation module's entries
    kAnimatorStateLast = 26,
};
// The fixed entries are 0 to 26; message entries follow.
inline constexpr int32_t kScriptMethodFixedCount = 27;
inline constexpr int32_t kScriptMethodAnimatorFirst = 20;
