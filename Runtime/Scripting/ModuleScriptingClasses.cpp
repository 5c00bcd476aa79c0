/*
 * Builds, for each engine module in ENGINE_MODULE_SCRIPTING_TABLES, a table of managed class and
 * method handles, and calls managed methods through those handles. The module list is expanded
 * twice: first into row arrays and module descriptors with compile-time checks, then into the
 * public functions that get, build and free the tables. Each call wrapper picks a method from its
 * module's table, lets PrepareInvokeOperation decide whether the call can go ahead, adds the
 * arguments in order and invokes. Static arrays of ScriptingProxy name managed classes by
 * assembly, namespace and class.
 */
#include "Runtime/Scripting/ModuleScriptingClasses.h"

#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingProxy.h"

namespace
{
// Tally of a table's rows by kind, worked out at compile time. The four kinds are kept apart so
// that the checks below notice a class or method changing between required and optional, which
// leaves the size of the table as it was.
struct RowCounts
{
    size_t requiredClasses = 0;
    size_t optionalClasses = 0;
    size_t requiredMethods = 0;
    size_t optionalMethods = 0;
};

template <size_t N>
constexpr RowCounts CountRows(const ScriptingClassRow (&rows)[N])
{
    RowCounts counts;
    for (const ScriptingClassRow& row : rows)
    {
        // Each comparison is a bool that adds 0 or 1, so one row raises the counter of its own
        // kind and leaves the others alone. An optional method, for example, adds 0, 0, 0 and 1.
        counts.requiredClasses += row.kind == ScriptingClassRowKind::kRequiredClass;
        counts.optionalClasses += row.kind == ScriptingClassRowKind::kOptionalClass;
        counts.requiredMethods += row.kind == ScriptingClassRowKind::kRequiredMethod;
        counts.optionalMethods += row.kind == ScriptingClassRowKind::kOptionalMethod;
    }
    return counts;
}

// Compares all four numbers rather than their sum. Physics is checked as 7 required and 2 optional
// classes: making one of the required classes optional still gives 9 rows, but 6 and 3 fail the
// check.
constexpr bool HasCounts(RowCounts counts, size_t requiredClasses, size_t optionalClasses,
                         size_t requiredMethods, size_t optionalMethods)
{
    return counts.requiredClasses == requiredClasses && counts.optionalClasses == optionalClasses &&
           counts.requiredMethods == requiredMethods && counts.optionalMethods == optionalMethods;
}

// Makes a namespace such as PhysicsTable with the module's rows and its g_Module descriptor. ROWS
// is itself a macro that is handed the two row macros. The size check ties rows to struct fields:
// 9 Physics rows need a struct of 9 pointers, 72 bytes with 8-byte pointers, so a handle added to
// the struct without its row stops the build. The descriptor also carries the addresses of the
// Build and Free functions that DEFINE_MODULE_FUNCTIONS defines further down.
#define DEFINE_MODULE_TABLE(Name, assembly, ROWS)                                                            \
    namespace Name##Table                                                                                    \
    {                                                                                                        \
        using Table = Name##ScriptingClasses;                                                                \
        constexpr ScriptingClassRow kRows[] = {ROWS(MODULE_CLASS_ROW, MODULE_METHOD_ROW)};                   \
        static_assert(sizeof(kRows) / sizeof(kRows[0]) * sizeof(void*) == sizeof(Table),                     \
                      "one handle per row");                                                                 \
        static_assert(sizeof(Table) <= kMaxScriptingClassTableSize);                                         \
        ScriptingClassTableModule g_Module{assembly,                                                         \
                                           kRows,                                                            \
                                           sizeof(kRows) / sizeof(kRows[0]),                                 \
                                           sizeof(Table),                                                    \
                                           &Build##Name##ScriptingClasses,                                   \
                                           &Free##Name##ScriptingClasses};                                   \
    }

// Table is not a parameter: it is looked up where the row lands, inside the module's own
// namespace, and there it is the alias for that module's struct. That lets one row macro serve
// every module.
#define MODULE_CLASS_ROW(kind, field, nameSpace, className)                                                  \
    SCRIPTING_CLASS_ROW(Table, kind, field, nameSpace, className)
// A method row gives the namespace and class name beside the method name, so it does not lean on a
// class row. The UI and Input tables consist of method rows alone.
#define MODULE_METHOD_ROW(kind, field, nameSpace, className, methodName)                                     \
    SCRIPTING_METHOD_ROW(Table, kind, field, nameSpace, className, methodName)

// Creates all the tables. It has to come after the row macros and before the checks below, which
// name the generated namespaces. A module added to the list gets its table here and its functions
// from the second expansion, but its row counts are checked only once a line for it is added
// below.
ENGINE_MODULE_SCRIPTING_TABLES(DEFINE_MODULE_TABLE)

static_assert(HasCounts(CountRows(PhysicsTable::kRows), 7, 2, 0, 0));
static_assert(HasCounts(CountRows(AnimationTable::kRows), 17, 15, 1, 0));
static_assert(HasCounts(CountRows(UITable::kRows), 0, 0, 1, 0));
static_assert(HasCounts(CountRows(AudioTable::kRows), 3, 1, 7, 0));
static_assert(HasCounts(CountRows(DirectorTable::kRows), 1, 0, 3, 0));
static_assert(HasCounts(CountRows(GameCenterTable::kRows), 5, 0, 21, 0));
static_assert(HasCounts(CountRows(IMGUITable::kRows), 2, 1, 11, 0));
static_assert(HasCounts(CountRows(InputTable::kRows), 0, 0, 3, 0));
static_assert(HasCounts(CountRows(Physics2DTable::kRows), 0, 7, 0, 0));
static_assert(HasCounts(CountRows(TextRenderingTable::kRows), 0, 5, 1, 0));
static_assert(HasCounts(CountRows(DurezAnalyticsTable::kRows), 2, 0, 5, 0));
static_assert(HasCounts(CountRows(DurezWebRequestTable::kRows), 0, 1, 2, 4));
static_assert(HasCounts(CountRows(VideoTable::kRows), 10, 4, 8, 0));
// XR has the most rows of the tables checked here, 27 + 12 = 39, or 312 bytes with 8-byte
// pointers, so it is the one closest to kMaxScriptingClassTableSize.
static_assert(HasCounts(CountRows(XRTable::kRows), 0, 27, 12, 0));
static_assert(HasCounts(CountRows(XRTrackingTable::kRows), 0, 2, 0, 1));

// Proxies of every engine module, tables or not, in declaration order per assembly.
#define MODULE_PROXY(assembly, nameSpace, className) ScriptingProxy{assembly, nameSpace, className},
#define PHYSICS_DLL "RazezAraruz.PhysicsModule.dll"
#define ANIMATION_DLL "RazezAraruz.AnimationModule.dll"
#define AUDIO_DLL "RazezAraruz.AudioModule.dll"
#define IMGUI_DLL "RazezAraruz.IMGUIModule.dll"
#define PHYSICS2D_DLL "RazezAraruz.Physics2DModule.dll"
#define TEXT_DLL "RazezAraruz.TextRenderingModule.dll"
#define ANALYTICS_DLL "RazezAraruz.DurezAnalyticsModule.dll"
#define WEB_DLL "RazezAraruz.DurezWebRequestModule.dll"
#define PARTICLES_DLL "RazezAraruz.ParticleSystemModule.dll"
#define TERRAIN_DLL "RazezAraruz.TerrainModule.dll"
#define TILEMAP_DLL "RazezAraruz.TilemapModule.dll"
#define VIDEO_DLL "RazezAraruz.VideoModule.dll"
#define XR_DLL "RazezAraruz.XRModule.dll"

// MODULE_PROXY ends in its own comma, so entries simply follow one another and the last one leaves
// a trailing comma, which an initialiser list allows. The growing indentation carries no meaning:
// one class is not nested in another. To add a class, put it in its module's group, then raise the
// number in the group's comment and the matching term in the size check after the arrays.
ScriptingProxy g_ModuleProxies[] = {
    // Physics (10)
    MODULE_PROXY(PHYSICS_DLL, "RazezAraruz", "Collider")
        MODULE_PROXY(PHYSICS_DLL, "RazezAraruz", "BoxCollider")
            MODULE_PROXY(PHYSICS_DLL, "RazezAraruz", "CapsuleCollider")
                MODULE_PROXY(PHYSICS_DLL, "RazezAraruz", "Collision")
                    MODULE_PROXY(PHYSICS_DLL, "RazezAraruz", "ContactPoint")
                        MODULE_PROXY(PHYSICS_DLL, "RazezAraruz", "ControllerColliderHit")
                            MODULE_PROXY(PHYSICS_DLL, "RazezAraruz", "MeshCollider")
                                MODULE_PROXY(PHYSICS_DLL, "RazezAraruz", "Physics")
                                    MODULE_PROXY(PHYSICS_DLL, "RazezAraruz", "RaycastHit")
                                        MODULE_PROXY(PHYSICS_DLL, "RazezAraruz", "SphereCollider")
    // Animation (32)
    MODULE_PROXY(ANIMATION_DLL, "RazezAraruz", "AnimationEvent") MODULE_PROXY(
        ANIMATION_DLL, "RazezAraruz", "AnimationState") MODULE_PROXY(ANIMATION_DLL, "RazezAraruz", "Animator")
        MODULE_PROXY(ANIMATION_DLL, "RazezAraruz", "AnimatorClipInfo") MODULE_PROXY(
            ANIMATION_DLL, "RazezAraruz", "AnimatorControllerParameter")
            MODULE_PROXY(ANIMATION_DLL, "RazezAraruz", "RuntimeAnimatorController") MODULE_PROXY(
                ANIMATION_DLL, "RazezAraruz",
                "AnimatorOverrideController") MODULE_PROXY(ANIMATION_DLL, "RazezAraruz", "AnimatorStateInfo")
                MODULE_PROXY(ANIMATION_DLL, "RazezAraruz", "AnimatorTransitionInfo") MODULE_PROXY(
                    ANIMATION_DLL, "RazezAraruz", "Avatar") MODULE_PROXY(ANIMATION_DLL, "RazezAraruz",
                                                                         "AvatarMask")
                    MODULE_PROXY(ANIMATION_DLL, "RazezAraruz", "HumanBone") MODULE_PROXY(
                        ANIMATION_DLL, "RazezAraruz",
                        "SharedBetweenAnimatorsAttribute") MODULE_PROXY(ANIMATION_DLL,
                                                                        "RazezAraruz", "SkeletonBone")
                        MODULE_PROXY(ANIMATION_DLL, "RazezAraruz", "StateMachineBehaviour") MODULE_PROXY(
                            ANIMATION_DLL, "RazezAraruz.Animations",
                            "AimConstraint") MODULE_PROXY(ANIMATION_DLL, "RazezAraruz.Animations",
                                                          "AnimationClipPlayable")
                            MODULE_PROXY(
                                ANIMATION_DLL, "RazezAraruz.Animations",
                                "AnimationLayerMixerPlayable") MODULE_PROXY(ANIMATION_DLL,
                                                                            "RazezAraruz.Animations",
                                                                            "AnimationMixerPlayable")
                                MODULE_PROXY(
                                    ANIMATION_DLL, "RazezAraruz.Animations",
                                    "AnimationMotionXToDeltaPlayable") MODULE_PROXY(ANIMATION_DLL,
                                                                                    "RazezAraruz.Animations",
                                                                                    "AnimationOffsetPlayable")
                                    MODULE_PROXY(
                                        ANIMATION_DLL, "RazezAraruz.Animations",
                                        "AnimationPlayableOutput") MODULE_PROXY(ANIMATION_DLL,
                                                                                "RazezAraruz.Animations",
                                                                                "AnimatorControllerPlayable")
                                        MODULE_PROXY(ANIMATION_DLL, "RazezAraruz.Animations",
                                                     "ConstraintSource")
                                            MODULE_PROXY(ANIMATION_DLL, "RazezAraruz.Animations",
                                                         "LookAtConstraint")
                                                MODULE_PROXY(ANIMATION_DLL, "RazezAraruz.Animations",
                                                             "ParentConstraint")
                                                    MODULE_PROXY(ANIMATION_DLL, "RazezAraruz.Animations",
                                                                 "PositionConstraint")
                                                        MODULE_PROXY(ANIMATION_DLL, "RazezAraruz.Animations",
                                                                     "RotationConstraint")
                                                            MODULE_PROXY(ANIMATION_DLL,
                                                                         "RazezAraruz.Animations",
                                                                         "ScaleConstraint")
                                                                MODULE_PROXY(
                                                                    ANIMATION_DLL,
                                                                    "RazezAraruz.Experimental.Animations",
                                                                    "AnimationHumanStream")
                                                                    MODULE_PROXY(
                                                                        ANIMATION_DLL,
                                                                        "RazezAraruz.Experimental.Animations",
                                                                        "AnimationScriptPlayable")
                                                                        MODULE_PROXY(
                                                                            ANIMATION_DLL,
                                                                            "RazezAraruz.Experimental."
                                                                            "Animations",
                                                                            "AnimationStream")
    // UI (1)
    MODULE_PROXY("RazezAraruz.UIModule.dll", "RazezAraruz", "Canvas")
    // Audio (7)
    MODULE_PROXY(AUDIO_DLL, "RazezAraruz.Audio", "AudioClipPlayable")
        MODULE_PROXY(AUDIO_DLL, "RazezAraruz.Audio", "AudioMixerPlayable")
            MODULE_PROXY(AUDIO_DLL, "RazezAraruz.Audio", "AudioPlayableOutput")
                MODULE_PROXY(AUDIO_DLL, "RazezAraruz", "AudioClip")
                    MODULE_PROXY(AUDIO_DLL, "RazezAraruz", "AudioSettings")
                        MODULE_PROXY(AUDIO_DLL, "RazezAraruz", "WebCamDevice")
                            MODULE_PROXY(AUDIO_DLL, "RazezAraruz.Experimental.Audio", "AudioSampleProvider")
    // Director (1)
    MODULE_PROXY("RazezAraruz.DirectorModule.dll", "RazezAraruz.Playables", "PlayableDirector")
    // Game Center (5)
    MODULE_PROXY("RazezAraruz.GameCenterModule.dll", GAME_CENTER_NS, "GameCenterPlatform")
        MODULE_PROXY("RazezAraruz.GameCenterModule.dll", GAME_CENTER_NS, "GcAchievementData")
            MODULE_PROXY("RazezAraruz.GameCenterModule.dll", GAME_CENTER_NS, "GcAchievementDescriptionData")
                MODULE_PROXY("RazezAraruz.GameCenterModule.dll", GAME_CENTER_NS, "GcScoreData")
                    MODULE_PROXY("RazezAraruz.GameCenterModule.dll", GAME_CENTER_NS, "GcUserProfileData")
    // Immediate-mode GUI (13)
    MODULE_PROXY(IMGUI_DLL, "RazezAraruz", "Event") MODULE_PROXY(IMGUI_DLL, "RazezAraruz", "GUI")
        MODULE_PROXY(IMGUI_DLL, "RazezAraruz", "GUILayoutEntry")
            MODULE_PROXY(IMGUI_DLL, "RazezAraruz", "GUILayoutGroup")
                MODULE_PROXY(IMGUI_DLL, "RazezAraruz", "GUIScrollGroup")
                    MODULE_PROXY(IMGUI_DLL, "RazezAraruz", "GUISkin")
                        MODULE_PROXY(IMGUI_DLL, "RazezAraruz", "GUIStyle")
                            MODULE_PROXY(IMGUI_DLL, "RazezAraruz", "GUITargetAttribute")
                                MODULE_PROXY(IMGUI_DLL, "RazezAraruz", "GUIUtility")
                                    MODULE_PROXY(IMGUI_DLL, "RazezAraruz", "ScrollViewState")
                                        MODULE_PROXY(IMGUI_DLL, "RazezAraruz", "SliderState")
                                            MODULE_PROXY(IMGUI_DLL, "RazezAraruz", "StylePainter")
                                                MODULE_PROXY(IMGUI_DLL, "RazezAraruz", "TextEditor")
    // Input (1)
    MODULE_PROXY("RazezAraruz.InputModule.dll", "RazezAraruzInternal.Input", "NativeInputSystem")
    // 2D physics (8)
    MODULE_PROXY(PHYSICS2D_DLL, "RazezAraruz", "CachedContactPoints2D")
        MODULE_PROXY(PHYSICS2D_DLL, "RazezAraruz", "Collider2D")
            MODULE_PROXY(PHYSICS2D_DLL, "RazezAraruz", "Collision2D")
                MODULE_PROXY(PHYSICS2D_DLL, "RazezAraruz", "ContactFilter2D")
                    MODULE_PROXY(PHYSICS2D_DLL, "RazezAraruz", "ContactPoint2D")
                        MODULE_PROXY(PHYSICS2D_DLL, "RazezAraruz", "Physics2D")
                            MODULE_PROXY(PHYSICS2D_DLL, "RazezAraruz", "PhysicsJobOptions2D")
                                MODULE_PROXY(PHYSICS2D_DLL, "RazezAraruz", "RaycastHit2D")
    // Text rendering (6)
    MODULE_PROXY(TEXT_DLL, "RazezAraruz", "CharacterInfo") MODULE_PROXY(TEXT_DLL, "RazezAraruz", "Font")
        MODULE_PROXY(TEXT_DLL, "RazezAraruz", "TextGenerator")
            MODULE_PROXY(TEXT_DLL, "RazezAraruz", "UICharInfo")
                MODULE_PROXY(TEXT_DLL, "RazezAraruz", "UILineInfo")
                    MODULE_PROXY(TEXT_DLL, "RazezAraruz", "UIVertex")
    // Analytics (4)
    MODULE_PROXY(ANALYTICS_DLL, "RazezAraruz.Analytics", "AnalyticsSessionInfo")
        MODULE_PROXY(ANALYTICS_DLL, "RazezAraruz.Analytics", "AnalyticsSessionState")
            MODULE_PROXY(ANALYTICS_DLL, "RazezAraruz", "RemoteConfigSettings")
                MODULE_PROXY(ANALYTICS_DLL, "RazezAraruz", "RemoteSettings")
    // Web requests (4)
    MODULE_PROXY(WEB_DLL, "RazezAraruz.Networking", "CertificateHandler")
        MODULE_PROXY(WEB_DLL, "RazezAraruz.Networking", "DownloadHandler")
            MODULE_PROXY(WEB_DLL, "RazezAraruz.Networking", "DurezWebRequestAsyncOperation")
                MODULE_PROXY(WEB_DLL, "RazezAraruzInternal", "WebRequestUtils")
    // Modules with proxies and no table: particle system (4), AI (3), asset bundle (2), terrain (7),
    // tilemap (5), UI elements (1).
    MODULE_PROXY(PARTICLES_DLL, "RazezAraruz", "ParticleCollisionEvent") MODULE_PROXY(
        PARTICLES_DLL, "RazezAraruz", "ParticleSystem") MODULE_PROXY(PARTICLES_DLL, "RazezAraruz",
                                                                     "ParticleSystemRenderer")
        MODULE_PROXY(PARTICLES_DLL, "RazezAraruz", "ParticleSystemVertexStream") MODULE_PROXY(
            "RazezAraruz.AIModule.dll", "RazezAraruz.AI",
            "NavMesh") MODULE_PROXY("RazezAraruz.AIModule.dll", "RazezAraruz.AI", "NavMeshBuildSource")
            MODULE_PROXY("RazezAraruz.AIModule.dll", "RazezAraruz.AI", "NavMeshTriangulation") MODULE_PROXY(
                "RazezAraruz.AssetBundleModule.dll", "RazezAraruz", "AssetBundleCreateRequest")
                MODULE_PROXY("RazezAraruz.AssetBundleModule.dll", "RazezAraruz",
                             "AssetBundleRequest") MODULE_PROXY(TERRAIN_DLL, "RazezAraruz", "DetailPrototype")
                    MODULE_PROXY(TERRAIN_DLL, "RazezAraruz",
                                 "PatchExtents") MODULE_PROXY(TERRAIN_DLL, "RazezAraruz", "SplatPrototype")
                        MODULE_PROXY(TERRAIN_DLL, "RazezAraruz",
                                     "Terrain") MODULE_PROXY(TERRAIN_DLL, "RazezAraruz", "TerrainData")
                            MODULE_PROXY(TERRAIN_DLL, "RazezAraruz", "TreeInstance") MODULE_PROXY(
                                TERRAIN_DLL, "RazezAraruz",
                                "TreePrototype") MODULE_PROXY(TILEMAP_DLL, "RazezAraruz.Tilemaps", "ITilemap")
                                MODULE_PROXY(TILEMAP_DLL, "RazezAraruz.Tilemaps", "TileBase")
                                    MODULE_PROXY(TILEMAP_DLL, "RazezAraruz.Tilemaps", "Tile")
                                        MODULE_PROXY(TILEMAP_DLL, "RazezAraruz.Tilemaps", "TileAnimationData")
                                            MODULE_PROXY(TILEMAP_DLL, "RazezAraruz.Tilemaps", "TileData")
                                                MODULE_PROXY("RazezAraruz.UIElementsModule.dll",
                                                             "RazezAraruz.Yoga", "Native")};
// Video (14) and XR (13), in their registration order.
// clang-format off
ScriptingProxy g_VideoProxies[] = {
    MODULE_PROXY(VIDEO_DLL, "RazezAraruz.Experimental.Video", "VideoClipPlayable")
    MODULE_PROXY(VIDEO_DLL, VIDEO_NS, "Video3DLayout")
    MODULE_PROXY(VIDEO_DLL, VIDEO_NS, "VideoAspectRatio")
    MODULE_PROXY(VIDEO_DLL, VIDEO_NS, "VideoAudioOutputMode")
    MODULE_PROXY(VIDEO_DLL, VIDEO_NS, "VideoClip")
    MODULE_PROXY(VIDEO_DLL, VIDEO_NS, "VideoPlayer")
    MODULE_PROXY(VIDEO_DLL, VIDEO_NS, "VideoRenderMode")
    MODULE_PROXY(VIDEO_DLL, VIDEO_NS, "VideoSource")
    MODULE_PROXY(VIDEO_DLL, VIDEO_NS, "VideoTimeReference")
    MODULE_PROXY(VIDEO_DLL, VIDEO_NS, "VideoTimeSource")
    MODULE_PROXY(VIDEO_DLL, VIDEO_INTERNAL_NS, "VideoError")
    MODULE_PROXY(VIDEO_DLL, VIDEO_INTERNAL_NS, "VideoPixelFormat")
    MODULE_PROXY(VIDEO_DLL, VIDEO_INTERNAL_NS, "VideoPlayback")
    MODULE_PROXY(VIDEO_DLL, VIDEO_INTERNAL_NS, "VideoPlaybackMgr")};
static_assert(sizeof(g_VideoProxies) / sizeof(g_VideoProxies[0]) == 14);

// Four entries in XR_EXPERIMENTAL_NS, seven in XR_NS and two in RazezAraruz.XR make the 13 that
// the check below expects.
ScriptingProxy g_XRProxies[] = {
    MODULE_PROXY(XR_DLL, XR_EXPERIMENTAL_NS, "Internal_SubsystemDescriptors")
    MODULE_PROXY(XR_DLL, XR_EXPERIMENTAL_NS, "Internal_SubsystemInstances")
    MODULE_PROXY(XR_DLL, XR_EXPERIMENTAL_NS, "Subsystem")
    MODULE_PROXY(XR_DLL, XR_EXPERIMENTAL_NS, "SubsystemDescriptorBase")
    MODULE_PROXY(XR_DLL, XR_NS, "BoundedPlane")
    MODULE_PROXY(XR_DLL, XR_NS, "PlaneAlignment")
    MODULE_PROXY(XR_DLL, XR_NS, "ReferencePoint")
    MODULE_PROXY(XR_DLL, XR_NS, "TrackableId")
    MODULE_PROXY(XR_DLL, XR_NS, "TrackableType")
    MODULE_PROXY(XR_DLL, XR_NS, "TrackingState")
    MODULE_PROXY(XR_DLL, XR_NS, "XRRaycastHit")
    MODULE_PROXY(XR_DLL, "RazezAraruz.XR", "InputTracking")
    MODULE_PROXY(XR_DLL, "RazezAraruz.XR", "XRNodeState")};
// clang-format on
static_assert(sizeof(g_XRProxies) / sizeof(g_XRProxies[0]) == 13);

// The terms follow the order of the groups in g_ModuleProxies, from Physics with 10 to UI elements
// with 1, and add up to 114. Video and XR are left out because their arrays have checks of their
// own. Only the total is compared, so an entry moved from one group to another passes and needs
// its two terms changed by hand.
static_assert(sizeof(g_ModuleProxies) / sizeof(g_ModuleProxies[0]) ==
                  10 + 32 + 1 + 7 + 1 + 5 + 13 + 1 + 8 + 6 + 4 + 4 + 4 + 3 + 2 + 7 + 5 + 1,
              "every engine module's proxies");

// Runs one invoke operation: the method from the module's table, the arguments added by addArguments,
// the result as a boolean when asked for.
template <class AddArguments>
bool RunInvoke(ScriptingClassTableModule& module, ScriptingMethodPtr method, std::atomic<uint32_t>& logged,
               const char* nameSpace, const char* className, const char* methodName,
               ScriptingExceptionPtr* exception, bool booleanResult, AddArguments addArguments)
{
    ScriptingInvocation invocation;
    // The names and the logged counter go no further than this call; which method runs is decided
    // by the handle alone. On false nothing is invoked and no argument is added. For a boolean
    // operation that reads the same as a managed false, so the return value alone does not tell a
    // caller whether the method ran.
    if (!PrepareInvokeOperation(invocation, method, exception, module, logged, nameSpace, className,
                                methodName))
        return false;
    // Arguments go in only after the invocation has been prepared. The callback has finished
    // before this function returns, which is why the wrappers can pass lambdas that capture their
    // parameters by reference.
    addArguments(invocation.arguments);
    // Only GUIUtility_EndGUIFromException asks for a boolean. The other operations take the second
    // path, whose false is a filler that their void wrappers discard.
    if (booleanResult)
        return ScriptingInvocationInvokeBool(invocation, exception);
    ScriptingInvocationInvoke(invocation, exception);
    return false;
}

// Passed where an operation has no arguments, so that RunInvoke and RunXRInvoke can call
// addArguments without testing for one. The argument list stays as PrepareInvokeOperation left it.
void NoArguments(ScriptingArguments&) {}

// An XR invoke: the method from the XR table called on `target` (null for a static one), the
// managed result handed back (null on an exception or when nothing ran).
template <class AddArguments>
ScriptingObjectPtr RunXRInvoke(ScriptingMethodPtr method, std::atomic<uint32_t>& logged,
                               const char* nameSpace, const char* className, const char* methodName,
                               ScriptingObjectPtr target, ScriptingExceptionPtr* exception,
                               AddArguments addArguments)
{
    ScriptingInvocation invocation;
    if (!PrepareInvokeOperation(invocation, method, exception, XRTable::g_Module, logged, nameSpace,
                                className, methodName))
        return nullptr;
    // Set after preparation, like the arguments. The subsystem events pass their subsystem here,
    // while the VideoPlayer callbacks have no target and pass the player as the first argument.
    invocation.target = target;
    addArguments(invocation.arguments);
    return ScriptingInvocationInvoke(invocation, exception);
}

// A lambda called on the spot, so the macro works as an expression with a value and can still hold
// a static. Each place that uses the macro gets its own logged counter, kept between calls and
// shared by the threads that come through there. The enclosing function must have a parameter
// called exception, which the lambda picks up by name. The handle is read from the table on every
// call and is not cached. Commas in addArguments must be inside parentheses, because braces do not
// stop the preprocessor from splitting there.
#define XR_INVOKE(field, nameSpace, className, methodName, target, addArguments)                             \
    [&]()                                                                                                    \
    {                                                                                                        \
        static std::atomic<uint32_t> logged{0};                                                              \
        return RunXRInvoke(GetXRScriptingClasses().field, logged, nameSpace, className, methodName, target,  \
                           exception, addArguments);                                                         \
    }()

// The counterpart of XR_INVOKE for the other modules, with the same per-use counter and the same
// reliance on a parameter called exception. Name is pasted into two identifiers: Audio gives
// AudioTable::g_Module and GetAudioScriptingClasses(), which keeps the descriptor and the handle
// in the same module. field and methodName are written separately, and it is field that selects
// the method to run, so both have to change together.
#define INVOKE_OPERATION(Name, field, nameSpace, className, methodName, booleanResult, addArguments)         \
    [&]()                                                                                                    \
    {                                                                                                        \
        static std::atomic<uint32_t> logged{0};                                                              \
        return RunInvoke(Name##Table::g_Module, Get##Name##ScriptingClasses().field, logged, nameSpace,      \
                         className, methodName, exception, booleanResult, addArguments);                     \
    }()
} // namespace

// The second use of the module list. assembly and ROWS are not used here, but the list passes
// three arguments to whichever macro it is given. GetScriptingClassTable returns an untyped
// pointer; the cast relies on it pointing to an instance of this module's struct, whose size was
// checked against the rows above. The getter returns a reference into that storage and copies
// nothing.
#define DEFINE_MODULE_FUNCTIONS(Name, assembly, ROWS)                                                        \
    const Name##ScriptingClasses& Get##Name##ScriptingClasses()                                              \
    {                                                                                                        \
        return *static_cast<const Name##ScriptingClasses*>(GetScriptingClassTable(Name##Table::g_Module));   \
    }                                                                                                        \
    void Build##Name##ScriptingClasses()                                                                     \
    {                                                                                                        \
        BuildScriptingClassTable(Name##Table::g_Module);                                                     \
    }                                                                                                        \
    int Free##Name##ScriptingClasses()                                                                       \
    {                                                                                                        \
        return FreeScriptingClassTable(Name##Table::g_Module);                                               \
    }                                                                                                        \
    ScriptingClassTableModule& Get##Name##ScriptingClassesModule()                                           \
    {                                                                                                        \
        return Name##Table::g_Module;                                                                        \
    }
// Expanded outside the unnamed namespace, so the functions have external linkage, while the
// g_Module objects stay local to this file and are reached through the generated module getters.
// The Build and Free addresses stored in the descriptors lead to the functions made here.
ENGINE_MODULE_SCRIPTING_TABLES(DEFINE_MODULE_FUNCTIONS)

void AudioSettings_InvokeOnAudioManagerUpdate(ScriptingExceptionPtr* exception)
{
    INVOKE_OPERATION(Audio, audioSettings_InvokeOnAudioManagerUpdate, "RazezAraruz", "AudioSettings",
                     "InvokeOnAudioManagerUpdate", false, NoArguments);
}

void AudioSettings_InvokeOnAudioSourcePlay(ScriptingObjectPtr source, ScriptingExceptionPtr* exception)
{
    // The source is an argument and not the target: INVOKE_OPERATION has no way to set a target,
    // so a method called through it receives its object, if any, as a parameter.
    INVOKE_OPERATION(Audio, audioSettings_InvokeOnAudioSourcePlay, "RazezAraruz", "AudioSettings",
                     "InvokeOnAudioSourcePlay", false,
                     [&](ScriptingArguments& arguments)
                     { ScriptingArgumentsAddManagedObject(arguments, source); });
}

void Event_Internal_MakeMasterEventCurrent(int32_t displayIndex, ScriptingExceptionPtr* exception)
{
    INVOKE_OPERATION(IMGUI, event_Internal_MakeMasterEventCurrent, "RazezAraruz", "Event",
                     "Internal_MakeMasterEventCurrent", false,
                     [&](ScriptingArguments& arguments)
                     { ScriptingArgumentsAddInt(arguments, displayIndex); });
}

void Font_InvokeTextureRebuilt_Internal(ScriptingObjectPtr font, ScriptingExceptionPtr* exception)
{
    INVOKE_OPERATION(TextRendering, font_InvokeTextureRebuilt_Internal, "RazezAraruz", "Font",
                     "InvokeTextureRebuilt_Internal", false,
                     [&](ScriptingArguments& arguments)
                     { ScriptingArgumentsAddManagedObject(arguments, font); });
}

void GUI_CallWindowDelegate(ScriptingObjectPtr function, int32_t id, int32_t instanceID,
                            ScriptingObjectPtr skin, int32_t forceRect, float width, float height,
                            ScriptingObjectPtr style, ScriptingExceptionPtr* exception)
{
    INVOKE_OPERATION(IMGUI, gui_CallWindowDelegate, "RazezAraruz", "GUI", "CallWindowDelegate", false,
                     [&](ScriptingArguments& arguments)
                     {
                         // Arguments are matched by position, so these lines must keep the order
                         // of the managed parameters: an object, two ints, an object, an int, two
                         // floats, an object. forceRect is passed as an int, not as a boolean. id
                         // and instanceID, or width and height, could be swapped without an error
                         // from the compiler.
                         ScriptingArgumentsAddManagedObject(arguments, function);
                         ScriptingArgumentsAddInt(arguments, id);
                         ScriptingArgumentsAddInt(arguments, instanceID);
                         ScriptingArgumentsAddManagedObject(arguments, skin);
                         ScriptingArgumentsAddInt(arguments, forceRect);
                         ScriptingArgumentsAddFloat(arguments, width);
                         ScriptingArgumentsAddFloat(arguments, height);
                         ScriptingArgumentsAddManagedObject(arguments, style);
                     });
}

bool GUIUtility_EndGUIFromException(ScriptingObjectPtr exceptionObject, ScriptingExceptionPtr* exception)
{
    // Two exceptions meet here. exceptionObject is handed to managed code as an argument;
    // exception receives what this call itself raises. The true asks RunInvoke for the boolean
    // result, and false also comes back when the method could not be run.
    return INVOKE_OPERATION(IMGUI, guiUtility_EndGUIFromException, "RazezAraruz", "GUIUtility",
                            "EndGUIFromException", true,
                            [&](ScriptingArguments& arguments)
                            { ScriptingArgumentsAddManagedObject(arguments, exceptionObject); });
}

void GUIUtility_BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout,
                         ScriptingExceptionPtr* exception)
{
    INVOKE_OPERATION(IMGUI, guiUtility_BeginGUI, "RazezAraruz", "GUIUtility", "BeginGUI", false,
                     [&](ScriptingArguments& arguments)
                     {
                         // All three are int32_t, so the compiler cannot catch a change of order.
                         // useGUILayout is added as an int and is not narrowed to a boolean.
                         ScriptingArgumentsAddInt(arguments, skinMode);
                         ScriptingArgumentsAddInt(arguments, instanceID);
                         ScriptingArgumentsAddInt(arguments, useGUILayout);
                     });
}

void GUIUtility_EndGUI(int32_t layoutType, ScriptingExceptionPtr* exception)
{
    INVOKE_OPERATION(IMGUI, guiUtility_EndGUI, "RazezAraruz", "GUIUtility", "EndGUI", false,
                     [&](ScriptingArguments& arguments)
                     { ScriptingArgumentsAddInt(arguments, layoutType); });
}

void GUIUtility_RemoveCapture(ScriptingExceptionPtr* exception)
{
    // This and the next two wrappers differ only in field and method name. Each has its own static
    // counter from its own use of the macro, so what is recorded in logged for one does not affect
    // the others.
    INVOKE_OPERATION(IMGUI, guiUtility_RemoveCapture, "RazezAraruz", "GUIUtility", "RemoveCapture", false,
                     NoArguments);
}

void GUIUtility_ReleaseStatics(ScriptingExceptionPtr* exception)
{
    INVOKE_OPERATION(IMGUI, guiUtility_ReleaseStatics, "RazezAraruz", "GUIUtility", "ReleaseStatics", false,
                     NoArguments);
}

void GUIUtility_TakeCapture(ScriptingExceptionPtr* exception)
{
    INVOKE_OPERATION(IMGUI, guiUtility_TakeCapture, "RazezAraruz", "GUIUtility", "TakeCapture", false,
                     NoArguments);
}

void AnalyticsSessionInfo_CallSessionStateChanged(int32_t sessionState, int64_t sessionId,
                                                  int64_t sessionElapsedTime, bool sessionChanged,
                                                  ScriptingExceptionPtr* exception)
{
    INVOKE_OPERATION(DurezAnalytics, analyticsSessionInfo_CallSessionStateChanged, "RazezAraruz.Analytics",
                     "AnalyticsSessionInfo", "CallSessionStateChanged", false,
                     [&](ScriptingArguments& arguments)
                     {
                         // sessionState is added with the enum call, the two 64-bit values with
                         // the Int64 one. The id and the elapsed time have the same type, so only
                         // their order tells them apart: an id of 5 and an elapsed time of 900 go
                         // in as 5, then 900.
                         ScriptingArgumentsAddEnum(arguments, sessionState);
                         ScriptingArgumentsAddInt64(arguments, sessionId);
                         ScriptingArgumentsAddInt64(arguments, sessionElapsedTime);
                         ScriptingArgumentsAddBoolean(arguments, sessionChanged);
                     });
}

void RemoteSettings_RemoteSettingsBeforeFetchFromServer(ScriptingExceptionPtr* exception)
{
    // Both classes called through the DurezAnalytics table have their own namespace: RazezAraruz
    // for RemoteSettings, RazezAraruz.Analytics for AnalyticsSessionInfo. It cannot be derived
    // from the module name and is written out for each operation.
    INVOKE_OPERATION(DurezAnalytics, remoteSettings_RemoteSettingsBeforeFetchFromServer, "RazezAraruz",
                     "RemoteSettings", "RemoteSettingsBeforeFetchFromServer", false, NoArguments);
}

void RemoteSettings_RemoteSettingsUpdateCompleted(bool wasUpdatedFromServer, bool settingsChanged,
                                                  int32_t serverResponse, ScriptingExceptionPtr* exception)
{
    INVOKE_OPERATION(DurezAnalytics, remoteSettings_RemoteSettingsUpdateCompleted, "RazezAraruz",
                     "RemoteSettings", "RemoteSettingsUpdateCompleted", false,
                     [&](ScriptingArguments& arguments)
                     {
                         // Two booleans and an int, told apart by position: an update from the
                         // server that changed no setting, with response 200, goes in as true,
                         // false, 200.
                         ScriptingArgumentsAddBoolean(arguments, wasUpdatedFromServer);
                         ScriptingArgumentsAddBoolean(arguments, settingsChanged);
                         ScriptingArgumentsAddInt(arguments, serverResponse);
                     });
}

void RemoteSettings_RemoteSettingsUpdated(bool wasLastUpdatedFromServer, ScriptingExceptionPtr* exception)
{
    INVOKE_OPERATION(DurezAnalytics, remoteSettings_RemoteSettingsUpdated, "RazezAraruz", "RemoteSettings",
                     "RemoteSettingsUpdated", false,
                     [&](ScriptingArguments& arguments)
                     { ScriptingArgumentsAddBoolean(arguments, wasLastUpdatedFromServer); });
}

bool WebRequestUtils_RedirectTo(const core::string& currentUrl, const core::string& location,
                                core::string& out, ScriptingExceptionPtr* exception)
{
    // Written out by hand because INVOKE_OPERATION yields only a boolean, while this operation
    // needs the managed string. The static plays the part that the macro's own counter has
    // elsewhere.
    static std::atomic<uint32_t> logged{0};
    // A slot of its own, so that an exception is noticed below even when the caller passed null
    // for exception.
    ScriptingExceptionPtr raised = nullptr;
    ScriptingInvocation invocation;
    // out is written at the very end only, so on every path that returns false it keeps what the
    // caller had in it.
    if (!PrepareInvokeOperation(invocation, GetDurezWebRequestScriptingClasses().webRequestUtils_RedirectTo,
                                &raised, DurezWebRequestTable::g_Module, logged, "RazezAraruzInternal",
                                "WebRequestUtils", "RedirectTo"))
        return false;
    // The invocation is always given &raised, so that pointer does not show whether the caller
    // wants the exception. This line does: with a null exception pointer the invocation is told to
    // log it, otherwise it is handed to the caller.
    invocation.logException = exception == nullptr;
    // The strings are made from a pointer and a length, so the data needs no terminating zero.
    // currentUrl comes first and location second; as both are strings, only the order
    // distinguishes them.
    ScriptingArgumentsAddManagedObject(invocation.arguments,
                                       NewManagedStringWithLength(currentUrl.data(), currentUrl.size()));
    ScriptingArgumentsAddManagedObject(invocation.arguments,
                                       NewManagedStringWithLength(location.data(), location.size()));
    ScriptingObjectPtr result = ScriptingInvocationInvoke(invocation, &raised);
    // Stored even when nothing was raised, so a slot that still held an earlier exception is reset
    // to null by a call that raised none.
    if (exception != nullptr)
        *exception = raised;
    // A null result without an exception counts as a failure too, because there would be no string
    // to convert.
    if (raised != nullptr || result == nullptr)
        return false;
    // The cast changes only the pointer type. It relies on the result of RedirectTo being a
    // managed string, so it must not be copied to a method that returns another kind of object.
    ManagedStringToUtf8(out, reinterpret_cast<ScriptingStringPtr>(result));
    return true;
}

// Builds both the field and the managed name from one word. InvokeStartedCallback_Internal is
// pasted into the field videoPlayer_InvokeStartedCallback_Internal and also turned into the string
// with the method name, so the two cannot drift apart as they could when written separately. A
// method whose field does not follow that pattern needs INVOKE_OPERATION itself.
#define VIDEO_PLAYER_INVOKE(name, addArguments)                                                              \
    INVOKE_OPERATION(Video, videoPlayer_##name, "RazezAraruz.Video", "VideoPlayer", #name, false, addArguments)

void VideoPlayerInvokePrepareCompleted(ScriptingObjectPtr player, ScriptingExceptionPtr* exception)
{
    // Five of the eight callbacks carry only the player: this one, loop point reached, started,
    // frame dropped and seek completed. The other three add one value after it.
    VIDEO_PLAYER_INVOKE(InvokePrepareCompletedCallback_Internal, [&](ScriptingArguments& arguments)
                        { ScriptingArgumentsAddManagedObject(arguments, player); });
}

void VideoPlayerInvokeFrameReady(ScriptingObjectPtr player, int64_t frameIndex, ScriptingExceptionPtr* exception)
{
    VIDEO_PLAYER_INVOKE(InvokeFrameReadyCallback_Internal,
                        [&](ScriptingArguments& arguments)
                        {
                            // The player comes first in every callback. frameIndex is an int64_t
                            // and so goes through the Int64 call; the Int call is used in this
                            // file for int32_t values.
                            ScriptingArgumentsAddManagedObject(arguments, player);
                            ScriptingArgumentsAddInt64(arguments, frameIndex);
                        });
}

void VideoPlayerInvokeLoopPointReached(ScriptingObjectPtr player, ScriptingExceptionPtr* exception)
{
    VIDEO_PLAYER_INVOKE(InvokeLoopPointReachedCallback_Internal, [&](ScriptingArguments& arguments)
                        { ScriptingArgumentsAddManagedObject(arguments, player); });
}

void VideoPlayerInvokeStarted(ScriptingObjectPtr player, ScriptingExceptionPtr* exception)
{
    VIDEO_PLAYER_INVOKE(InvokeStartedCallback_Internal, [&](ScriptingArguments& arguments)
                        { ScriptingArgumentsAddManagedObject(arguments, player); });
}

void VideoPlayerInvokeFrameDropped(ScriptingObjectPtr player, ScriptingExceptionPtr* exception)
{
    VIDEO_PLAYER_INVOKE(InvokeFrameDroppedCallback_Internal, [&](ScriptingArguments& arguments)
                        { ScriptingArgumentsAddManagedObject(arguments, player); });
}

void VideoPlayerInvokeErrorReceived(ScriptingObjectPtr player, const char* message, ScriptingExceptionPtr* exception)
{
    VIDEO_PLAYER_INVOKE(InvokeErrorReceivedCallback_Internal,
                        [&](ScriptingArguments& arguments)
                        {
                            ScriptingArgumentsAddManagedObject(arguments, player);
                            ScriptingArgumentsAddString(arguments, message);
                        });
}

void VideoPlayerInvokeSeekCompleted(ScriptingObjectPtr player, ScriptingExceptionPtr* exception)
{
    VIDEO_PLAYER_INVOKE(InvokeSeekCompletedCallback_Internal, [&](ScriptingArguments& arguments)
                        { ScriptingArgumentsAddManagedObject(arguments, player); });
}

void VideoPlayerInvokeClockResyncOccurred(ScriptingObjectPtr player, double seconds,
                                          ScriptingExceptionPtr* exception)
{
    VIDEO_PLAYER_INVOKE(InvokeClockResyncOccurredCallback_Internal,
                        [&](ScriptingArguments& arguments)
                        {
                            // seconds stays a double all the way. The float call would lose
                            // precision: near 100000 seconds, neighbouring floats are already
                            // about 0.008 apart.
                            ScriptingArgumentsAddManagedObject(arguments, player);
                            ScriptingArgumentsAddDouble(arguments, seconds);
                        });
}
#undef VIDEO_PLAYER_INVOKE

// Hands on the very reference that GetVideoScriptingClasses returns, so there is no second table
// to keep in step. The XR function after it works the same way.
const VideoScriptingClasses& GetVideoScriptingClassesStub()
{
    return GetVideoScriptingClasses();
}

const XRScriptingClasses& GetXRScriptingClassesStub()
{
    return GetXRScriptingClasses();
}

void XRInvokeClearManagedDescriptors(ScriptingExceptionPtr* exception)
{
    // The null target makes this a call to a static method, as in the other three calls on the
    // Internal_ classes. The returned object is dropped.
    XR_INVOKE(subsystemDescriptors_Internal_ClearManagedDescriptors, XR_EXPERIMENTAL_NS,
              "Internal_SubsystemDescriptors", "Internal_ClearManagedDescriptors", nullptr, NoArguments);
}

void XRInvokeInitializeManagedDescriptor(void* nativeDescriptor, ScriptingObjectPtr descriptor,
                                         ScriptingExceptionPtr* exception)
{
    XR_INVOKE(subsystemDescriptors_Internal_InitializeManagedDescriptor, XR_EXPERIMENTAL_NS,
              "Internal_SubsystemDescriptors", "Internal_InitializeManagedDescriptor", nullptr,
              [&](ScriptingArguments& arguments)
              {
                  // The native address crosses as an IntPtr value and the managed object after it.
                  // Only the address is handed over, so the native descriptor has to stay alive
                  // for as long as managed code uses that address.
                  ScriptingArgumentsAddIntPtr(arguments, nativeDescriptor);
                  ScriptingArgumentsAddManagedObject(arguments, descriptor);
              });
}

void XRInvokeClearManagedInstances(ScriptingExceptionPtr* exception)
{
    XR_INVOKE(subsystemInstances_Internal_ClearManagedInstances, XR_EXPERIMENTAL_NS,
              "Internal_SubsystemInstances", "Internal_ClearManagedInstances", nullptr, NoArguments);
}

void XRInvokeInitializeManagedInstance(void* nativeSubsystem, ScriptingObjectPtr subsystem,
                                       ScriptingExceptionPtr* exception)
{
    XR_INVOKE(subsystemInstances_Internal_InitializeManagedInstance, XR_EXPERIMENTAL_NS,
              "Internal_SubsystemInstances", "Internal_InitializeManagedInstance", nullptr,
              [&](ScriptingArguments& arguments)
              {
                  // Same order as for a descriptor: native pointer, then managed object. The
                  // method is static, so the subsystem is an argument here, whereas the events
                  // below take it as their target.
                  ScriptingArgumentsAddIntPtr(arguments, nativeSubsystem);
                  ScriptingArgumentsAddManagedObject(arguments, subsystem);
              });
}

ScriptingObjectPtr XRInvokeFrameReceivedEvent(ScriptingObjectPtr subsystem, ScriptingExceptionPtr* exception)
{
    // The subsystem is the target, so this calls an instance method on that object. It has to be
    // non-null, since a null target stands for a static method in RunXRInvoke.
    return XR_INVOKE(xrCameraSubsystem_InvokeFrameReceivedEvent, XR_NS, "XRCameraSubsystem",
                     "InvokeFrameReceivedEvent", subsystem, NoArguments);
}

void XRInvokePointCloudUpdatedEvent(ScriptingObjectPtr subsystem, ScriptingExceptionPtr* exception)
{
    // The managed result is dropped here and in the plane events, while the camera, reference
    // point and session events return theirs to the caller.
    XR_INVOKE(xrDepthSubsystem_InvokePointCloudUpdatedEvent, XR_NS, "XRDepthSubsystem",
              "InvokePointCloudUpdatedEvent", subsystem, NoArguments);
}

void XRInvokePlaneAddedEvent(ScriptingObjectPtr subsystem, const void* plane,
                             ScriptingExceptionPtr* exception)
{
    // ScriptingArgumentsAddStruct gets an address without a size or a type, so nothing here checks
    // what plane points to. It has to be a value laid out like the method's struct parameter and
    // stay valid until the call returns.
    XR_INVOKE(xrPlaneSubsystem_InvokePlaneAddedEvent, XR_NS, "XRPlaneSubsystem", "InvokePlaneAddedEvent",
              subsystem,
              [&](ScriptingArguments& arguments) { ScriptingArgumentsAddStruct(arguments, plane); });
}

void XRInvokePlaneRemovedEvent(ScriptingObjectPtr subsystem, const void* plane,
                               ScriptingExceptionPtr* exception)
{
    // The three plane events take identical parameters, so a mix-up between them still compiles.
    // The field selects the managed method; the name beside it only goes to
    // PrepareInvokeOperation, and the two must be changed together.
    XR_INVOKE(xrPlaneSubsystem_InvokePlaneRemovedEvent, XR_NS, "XRPlaneSubsystem", "InvokePlaneRemovedEvent",
              subsystem,
              [&](ScriptingArguments& arguments) { ScriptingArgumentsAddStruct(arguments, plane); });
}

void XRInvokePlaneUpdatedEvent(ScriptingObjectPtr subsystem, const void* plane,
                               ScriptingExceptionPtr* exception)
{
    XR_INVOKE(xrPlaneSubsystem_InvokePlaneUpdatedEvent, XR_NS, "XRPlaneSubsystem", "InvokePlaneUpdatedEvent",
              subsystem,
              [&](ScriptingArguments& arguments) { ScriptingArgumentsAddStruct(arguments, plane); });
}

ScriptingObjectPtr XRInvokeReferencePointUpdatedEvent(ScriptingObjectPtr subsystem, const void* first,
                                                      int32_t state, const void* second,
                                                      ScriptingExceptionPtr* exception)
{
    return XR_INVOKE(xrReferencePointSubsystem_InvokeReferencePointUpdatedEvent, XR_NS,
                     "XRReferencePointSubsystem", "InvokeReferencePointUpdatedEvent", subsystem,
                     [&](ScriptingArguments& arguments)
                     {
                         // Struct, enum, struct, in the order of the managed parameters. first and
                         // second are both untyped pointers, so swapping them is not caught by the
                         // compiler; each must point to a value with the layout expected at its
                         // own position.
                         ScriptingArgumentsAddStruct(arguments, first);
                         ScriptingArgumentsAddEnum(arguments, state);
                         ScriptingArgumentsAddStruct(arguments, second);
                     });
}

ScriptingObjectPtr XRInvokeTrackingStateChangedEvent(ScriptingObjectPtr subsystem, int32_t trackingState,
                                                     ScriptingExceptionPtr* exception)
{
    // trackingState is passed on as the number it is, with no mapping in between, so the native
    // value must equal that of the managed enum member.
    return XR_INVOKE(xrSessionSubsystem_InvokeTrackingStateChangedEvent, XR_NS, "XRSessionSubsystem",
                     "InvokeTrackingStateChangedEvent", subsystem,
                     [&](ScriptingArguments& arguments)
                     { ScriptingArgumentsAddEnum(arguments, trackingState); });
}
