/*
 * Collects, as macro row lists, the managed classes and static or instance methods that native
 * engine code needs from each module assembly, and turns every list into a table struct with its
 * access, build and release functions. One master list pairs a table name with its assembly and
 * its rows, and expanding it with different macros keeps all the per-module declarations in step.
 * Native code then reads handles from a table directly or raises managed callbacks through the
 * invoke functions declared at the end, which look up their method in the matching table. A table
 * has to be built before its handles mean anything, and a handle whose row did not resolve is
 * null.
 */
#pragma once
// The scripting-class tables of the engine modules other than the core module, one per managed
// assembly, each following the pattern of ScriptingClassTable.h (rows as in CoreScriptingClasses.h:
// CLASS(kind, field, "Namespace", "Class"), METHOD(kind, field, "Namespace", "Class", "Method")).
// Rows resolve once the module's managed classes exist; until then they are null (required ones
// logged when the table is built) and are never called through. The modules' proxies, including
// those of modules without a table, are initialised and cleaned up with the core module's.
//
// Threads: as for the core table.

#include <cstdint>

#include "Runtime/Scripting/ScriptingClassTable.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"

// Each row becomes one struct field, so the first CLASS row gives PhysicsScriptingClasses a member
// boxCollider, looked up as RazezAraruz.BoxCollider in the physics assembly. Field names must
// therefore be unique within a table, and adding or moving a row changes the struct's layout for
// everything that includes it. Never put a // comment inside a row list: the backslashes join the
// lines before comments are removed, so it would swallow all the rows after it. The last row
// carries no backslash. METHOD goes unused here but has to stay, because the list is expanded with
// two arguments.
#define PHYSICS_SCRIPTING_ROWS(CLASS, METHOD)                                                                \
    CLASS(Required, boxCollider, "RazezAraruz", "BoxCollider")                                               \
    CLASS(Required, capsuleCollider, "RazezAraruz", "CapsuleCollider")                                       \
    CLASS(Required, collider, "RazezAraruz", "Collider")                                                     \
    CLASS(Required, collision, "RazezAraruz", "Collision")                                                   \
    CLASS(Optional, contactPoint, "RazezAraruz", "ContactPoint")                                             \
    CLASS(Required, controllerColliderHit, "RazezAraruz", "ControllerColliderHit")                           \
    CLASS(Required, meshCollider, "RazezAraruz", "MeshCollider")                                             \
    CLASS(Optional, raycastHit, "RazezAraruz", "RaycastHit")                                                 \
    CLASS(Required, sphereCollider, "RazezAraruz", "SphereCollider")

// The namespace belongs to the row, not to the table, so this list can mix RazezAraruz,
// RazezAraruz.Animations and RazezAraruz.Experimental.Animations within one assembly. CLASS and
// METHOD rows also carry their own kinds: animatorOverrideController is Optional while its
// OnInvalidateOverrideController method is Required, so when the class is absent the class row
// stays quiet but the method row is logged. Code reading an Optional field such as avatar or
// aimConstraint must test it for null, since no log entry will explain the gap.
#define ANIMATION_SCRIPTING_ROWS(CLASS, METHOD)                                                              \
    CLASS(Required, animationEvent, "RazezAraruz", "AnimationEvent")                                         \
    CLASS(Optional, animationState, "RazezAraruz", "AnimationState")                                         \
    CLASS(Optional, animator, "RazezAraruz", "Animator")                                                     \
    CLASS(Optional, animatorClipInfo, "RazezAraruz", "AnimatorClipInfo")                                     \
    CLASS(Optional, animatorControllerParameter, "RazezAraruz", "AnimatorControllerParameter")               \
    CLASS(Optional, animatorOverrideController, "RazezAraruz", "AnimatorOverrideController")                 \
    METHOD(Required, animatorOverrideController_OnInvalidateOverrideController, "RazezAraruz",               \
           "AnimatorOverrideController", "OnInvalidateOverrideController")                                   \
    CLASS(Required, animatorStateInfo, "RazezAraruz", "AnimatorStateInfo")                                   \
    CLASS(Required, animatorTransitionInfo, "RazezAraruz", "AnimatorTransitionInfo")                         \
    CLASS(Optional, avatar, "RazezAraruz", "Avatar")                                                         \
    CLASS(Optional, avatarMask, "RazezAraruz", "AvatarMask")                                                 \
    CLASS(Required, humanBone, "RazezAraruz", "HumanBone")                                                   \
    CLASS(Optional, runtimeAnimatorController, "RazezAraruz", "RuntimeAnimatorController")                   \
    CLASS(Required, sharedBetweenAnimatorsAttribute, "RazezAraruz", "SharedBetweenAnimatorsAttribute")       \
    CLASS(Required, skeletonBone, "RazezAraruz", "SkeletonBone")                                             \
    CLASS(Required, stateMachineBehaviour, "RazezAraruz", "StateMachineBehaviour")                           \
    CLASS(Optional, aimConstraint, "RazezAraruz.Animations", "AimConstraint")                                \
    CLASS(Required, animationClipPlayable, "RazezAraruz.Animations", "AnimationClipPlayable")                \
    CLASS(Required, animationLayerMixerPlayable, "RazezAraruz.Animations", "AnimationLayerMixerPlayable")    \
    CLASS(Required, animationMixerPlayable, "RazezAraruz.Animations", "AnimationMixerPlayable")              \
    CLASS(Required, animationMotionXToDeltaPlayable, "RazezAraruz.Animations",                               \
          "AnimationMotionXToDeltaPlayable")                                                                 \
    CLASS(Required, animationOffsetPlayable, "RazezAraruz.Animations", "AnimationOffsetPlayable")            \
    CLASS(Required, animationPlayableOutput, "RazezAraruz.Animations", "AnimationPlayableOutput")            \
    CLASS(Required, animatorControllerPlayable, "RazezAraruz.Animations", "AnimatorControllerPlayable")      \
    CLASS(Optional, constraintSource, "RazezAraruz.Animations", "ConstraintSource")                          \
    CLASS(Optional, lookAtConstraint, "RazezAraruz.Animations", "LookAtConstraint")                          \
    CLASS(Optional, parentConstraint, "RazezAraruz.Animations", "ParentConstraint")                          \
    CLASS(Optional, positionConstraint, "RazezAraruz.Animations", "PositionConstraint")                      \
    CLASS(Optional, rotationConstraint, "RazezAraruz.Animations", "RotationConstraint")                      \
    CLASS(Optional, scaleConstraint, "RazezAraruz.Animations", "ScaleConstraint")                            \
    CLASS(Required, animationHumanStream, "RazezAraruz.Experimental.Animations", "AnimationHumanStream")     \
    CLASS(Required, animationScriptPlayable, "RazezAraruz.Experimental.Animations",                          \
          "AnimationScriptPlayable")                                                                         \
    CLASS(Required, animationStream, "RazezAraruz.Experimental.Animations", "AnimationStream")

// A METHOD row names its class itself, so Canvas needs no CLASS row to have its method found; this
// table has a field for the method but none for the class. Code that needs the Canvas class handle
// as well would have to add a CLASS row. CLASS is unused here and is kept only so that the list
// accepts the same two arguments as the others.
#define UI_SCRIPTING_ROWS(CLASS, METHOD)                                                                     \
    METHOD(Required, canvas_SendWillRenderCanvases, "RazezAraruz", "Canvas", "SendWillRenderCanvases")

// AudioClip, AudioSettings and AudioSampleProvider appear only through their methods, so the table
// holds no class handle for them. The three playable classes and webCamDevice are the class
// handles it does hold. WebCamDevice sits in this list because a row must be placed with the
// assembly its class is looked up in, whatever its subject. It is also the one Optional row here:
// its absence leaves a null field and no log entry, whereas the loss of any callback is reported
// when the table is built.
#define AUDIO_SCRIPTING_ROWS(CLASS, METHOD)                                                                  \
    CLASS(Required, audioClipPlayable, "RazezAraruz.Audio", "AudioClipPlayable")                             \
    CLASS(Required, audioMixerPlayable, "RazezAraruz.Audio", "AudioMixerPlayable")                           \
    CLASS(Required, audioPlayableOutput, "RazezAraruz.Audio", "AudioPlayableOutput")                         \
    METHOD(Required, audioClip_InvokePCMReaderCallback_Internal, "RazezAraruz", "AudioClip",                 \
           "InvokePCMReaderCallback_Internal")                                                               \
    METHOD(Required, audioClip_InvokePCMSetPositionCallback_Internal, "RazezAraruz", "AudioClip",            \
           "InvokePCMSetPositionCallback_Internal")                                                          \
    METHOD(Required, audioSettings_InvokeOnAudioConfigurationChanged, "RazezAraruz", "AudioSettings",        \
           "InvokeOnAudioConfigurationChanged")                                                              \
    METHOD(Required, audioSettings_InvokeOnAudioManagerUpdate, "RazezAraruz", "AudioSettings",               \
           "InvokeOnAudioManagerUpdate")                                                                     \
    METHOD(Required, audioSettings_InvokeOnAudioSourcePlay, "RazezAraruz", "AudioSettings",                  \
           "InvokeOnAudioSourcePlay")                                                                        \
    CLASS(Optional, webCamDevice, "RazezAraruz", "WebCamDevice")                                             \
    METHOD(Required, audioSampleProvider_InvokeSampleFramesAvailable, "RazezAraruz.Experimental.Audio",      \
           "AudioSampleProvider", "InvokeSampleFramesAvailable")                                             \
    METHOD(Required, audioSampleProvider_InvokeSampleFramesOverflow, "RazezAraruz.Experimental.Audio",       \
           "AudioSampleProvider", "InvokeSampleFramesOverflow")

// The three methods share one class, and the prefix playableDirector_ in each field name keeps
// them apart from the class field playableDirector and from each other. The pause, play and stop
// rows differ in a single word that appears both in the field and in the method string. When
// copying a row, change both: the field name is checked by the compiler, but a wrong string shows
// up only as an unresolved row at run time.
#define DIRECTOR_SCRIPTING_ROWS(CLASS, METHOD)                                                               \
    CLASS(Required, playableDirector, "RazezAraruz.Playables", "PlayableDirector")                           \
    METHOD(Required, playableDirector_SendOnPlayableDirectorPause, "RazezAraruz.Playables",                  \
           "PlayableDirector", "SendOnPlayableDirectorPause")                                                \
    METHOD(Required, playableDirector_SendOnPlayableDirectorPlay, "RazezAraruz.Playables",                   \
           "PlayableDirector", "SendOnPlayableDirectorPlay")                                                 \
    METHOD(Required, playableDirector_SendOnPlayableDirectorStop, "RazezAraruz.Playables",                   \
           "PlayableDirector", "SendOnPlayableDirectorStop")

// The namespace is a macro holding a string literal, so that a rename touches one place. Row lists
// are expanded where they are used, not where they are written, so this macro must still be
// defined at each such place; an #undef after the list would leave the bare name in the rows.
#define GAME_CENTER_NS "RazezAraruz.SocialPlatforms.GameCenter"
// Builds the field name and the method string from one token, so the two cannot drift apart:
// SetUser gives the field gameCenterPlatform_SetUser and the string "SetUser". METHOD is passed in
// because it is a parameter of the row list, not a global macro, and would otherwise be an
// undefined name here. Required is fixed, so a method that may be absent needs a full METHOD row
// instead. Since # and ## use the token unexpanded, a macro that happened to share a method's name
// would not alter it.
#define GAME_CENTER_METHOD(METHOD, name)                                                                     \
    METHOD(Required, gameCenterPlatform_##name, GAME_CENTER_NS, "GameCenterPlatform", #name)
// All rows are Required, so building this table without the managed module's classes logs the
// missing ones instead of passing quietly. Every method comes from the GameCenterPlatform class,
// while the four gc... classes have only class handles. Some method names differ by little, such
// as SetUserImage and SafeSetUserImage, or SetFriends and SetFriendImage; each has its own field,
// and the compiler accepts either one where a method handle is expected, so check the field as
// well as the call.
#define GAME_CENTER_SCRIPTING_ROWS(CLASS, METHOD)                                                            \
    CLASS(Required, gameCenterPlatform, GAME_CENTER_NS, "GameCenterPlatform")                                \
    GAME_CENTER_METHOD(METHOD, AchievementCallbackWrapper)                                                   \
    GAME_CENTER_METHOD(METHOD, AuthenticateCallbackWrapper)                                                  \
    GAME_CENTER_METHOD(METHOD, ClearAchievementDescriptions)                                                 \
    GAME_CENTER_METHOD(METHOD, ClearFriends)                                                                 \
    GAME_CENTER_METHOD(METHOD, ClearUsers)                                                                   \
    GAME_CENTER_METHOD(METHOD, LeaderboardCallbackWrapper)                                                   \
    GAME_CENTER_METHOD(METHOD, PopulateLocalUser)                                                            \
    GAME_CENTER_METHOD(METHOD, ProgressCallbackWrapper)                                                      \
    GAME_CENTER_METHOD(METHOD, SafeSetUserImage)                                                             \
    GAME_CENTER_METHOD(METHOD, ScoreCallbackWrapper)                                                         \
    GAME_CENTER_METHOD(METHOD, ScoreLoaderCallbackWrapper)                                                   \
    GAME_CENTER_METHOD(METHOD, SetAchievementDescription)                                                    \
    GAME_CENTER_METHOD(METHOD, SetAchievementDescriptionImage)                                               \
    GAME_CENTER_METHOD(METHOD, SetFriendImage)                                                               \
    GAME_CENTER_METHOD(METHOD, SetFriends)                                                                   \
    GAME_CENTER_METHOD(METHOD, SetUser)                                                                      \
    GAME_CENTER_METHOD(METHOD, SetUserImage)                                                                 \
    GAME_CENTER_METHOD(METHOD, TriggerAchievementDescriptionCallback)                                        \
    GAME_CENTER_METHOD(METHOD, TriggerFriendsCallbackWrapper)                                                \
    GAME_CENTER_METHOD(METHOD, TriggerResetAchievementCallback)                                              \
    GAME_CENTER_METHOD(METHOD, TriggerUsersCallbackWrapper)                                                  \
    CLASS(Required, gcAchievementData, GAME_CENTER_NS, "GcAchievementData")                                  \
    CLASS(Required, gcAchievementDescriptionData, GAME_CENTER_NS, "GcAchievementDescriptionData")            \
    CLASS(Required, gcScoreData, GAME_CENTER_NS, "GcScoreData")                                              \
    CLASS(Required, gcUserProfileData, GAME_CENTER_NS, "GcUserProfileData")

// Covers several managed classes in one table: Event, GUI, GUITargetAttribute and GUIUtility
// contribute methods, while GUISkin, GUIStyle and StylePainter contribute class handles. The
// lower-case first part of a field name follows the managed class, so guiUtility_BeginGUI stands
// for GUIUtility.BeginGUI and its invoker below is named GUIUtility_BeginGUI. Only stylePainter is
// Optional and can be null without a log entry. Methods are found by name, so renaming one on the
// managed side breaks its row without any compile error here.
#define IMGUI_SCRIPTING_ROWS(CLASS, METHOD)                                                                  \
    METHOD(Required, event_Internal_MakeMasterEventCurrent, "RazezAraruz", "Event",                          \
           "Internal_MakeMasterEventCurrent")                                                                \
    METHOD(Required, gui_CallWindowDelegate, "RazezAraruz", "GUI", "CallWindowDelegate")                     \
    CLASS(Required, guiSkin, "RazezAraruz", "GUISkin")                                                       \
    CLASS(Required, guiStyle, "RazezAraruz", "GUIStyle")                                                     \
    METHOD(Required, guiTargetAttribute_GetGUITargetAttrValue, "RazezAraruz", "GUITargetAttribute",          \
           "GetGUITargetAttrValue")                                                                          \
    METHOD(Required, guiUtility_EndContainerGUIFromException, "RazezAraruz", "GUIUtility",                   \
           "EndContainerGUIFromException")                                                                   \
    METHOD(Required, guiUtility_EndGUIFromException, "RazezAraruz", "GUIUtility", "EndGUIFromException")     \
    METHOD(Required, guiUtility_ProcessEvent, "RazezAraruz", "GUIUtility", "ProcessEvent")                   \
    METHOD(Required, guiUtility_BeginGUI, "RazezAraruz", "GUIUtility", "BeginGUI")                           \
    METHOD(Required, guiUtility_EndGUI, "RazezAraruz", "GUIUtility", "EndGUI")                               \
    METHOD(Required, guiUtility_RemoveCapture, "RazezAraruz", "GUIUtility", "RemoveCapture")                 \
    METHOD(Required, guiUtility_ReleaseStatics, "RazezAraruz", "GUIUtility", "ReleaseStatics")               \
    METHOD(Required, guiUtility_TakeCapture, "RazezAraruz", "GUIUtility", "TakeCapture")                     \
    CLASS(Optional, stylePainter, "RazezAraruz", "StylePainter")

// These classes live under RazezAraruzInternal.Input, not under the RazezAraruz namespace most
// tables use, so the full namespace string has to be kept when a row is added. The list holds no
// CLASS rows: the struct has three method handles and no handle for NativeInputSystem itself. All
// three are Required, so each one that fails to resolve is logged when the table is built.
#define INPUT_SCRIPTING_ROWS(CLASS, METHOD)                                                                  \
    METHOD(Required, nativeInputSystem_NotifyBeforeUpdate, "RazezAraruzInternal.Input", "NativeInputSystem", \
           "NotifyBeforeUpdate")                                                                             \
    METHOD(Required, nativeInputSystem_NotifyDeviceDiscovered, "RazezAraruzInternal.Input",                  \
           "NativeInputSystem", "NotifyDeviceDiscovered")                                                    \
    METHOD(Required, nativeInputSystem_NotifyUpdate, "RazezAraruzInternal.Input", "NativeInputSystem",       \
           "NotifyUpdate")

// Every row is Optional, unlike the 3D physics list, where most are Required. A program without
// the 2D physics classes therefore builds this table with nothing logged and all fields null, and
// any user of a handle has to test it first. Names end in 2D on both sides; the fields would not
// clash with those of the 3D table anyway, since each list fills its own struct.
#define PHYSICS2D_SCRIPTING_ROWS(CLASS, METHOD)                                                              \
    CLASS(Optional, cachedContactPoints2D, "RazezAraruz", "CachedContactPoints2D")                           \
    CLASS(Optional, collider2D, "RazezAraruz", "Collider2D")                                                 \
    CLASS(Optional, collision2D, "RazezAraruz", "Collision2D")                                               \
    CLASS(Optional, contactFilter2D, "RazezAraruz", "ContactFilter2D")                                       \
    CLASS(Optional, contactPoint2D, "RazezAraruz", "ContactPoint2D")                                         \
    CLASS(Optional, physicsJobOptions2D, "RazezAraruz", "PhysicsJobOptions2D")                               \
    CLASS(Optional, raycastHit2D, "RazezAraruz", "RaycastHit2D")

// Font is reached only through its InvokeTextureRebuilt_Internal method, the one Required row;
// Font_InvokeTextureRebuilt_Internal below takes its method from here. The class rows are all
// Optional, so code that creates or recognises values such as UIVertex or CharacterInfo through
// these handles must cope with null, and will find no log entry explaining it.
#define TEXT_RENDERING_SCRIPTING_ROWS(CLASS, METHOD)                                                         \
    CLASS(Optional, characterInfo, "RazezAraruz", "CharacterInfo")                                           \
    METHOD(Required, font_InvokeTextureRebuilt_Internal, "RazezAraruz", "Font",                              \
           "InvokeTextureRebuilt_Internal")                                                                  \
    CLASS(Optional, textGenerator, "RazezAraruz", "TextGenerator")                                           \
    CLASS(Optional, uiCharInfo, "RazezAraruz", "UICharInfo")                                                 \
    CLASS(Optional, uiLineInfo, "RazezAraruz", "UILineInfo")                                                 \
    CLASS(Optional, uiVertex, "RazezAraruz", "UIVertex")

// The session rows use the RazezAraruz.Analytics namespace, while RemoteSettings and
// RemoteConfigSettings are looked up in plain RazezAraruz, although all of them come from the same
// assembly. Three methods of RemoteSettings begin with the class name itself, which is why their
// fields and invokers repeat it, as in remoteSettings_RemoteSettingsUpdated. The repetition is
// part of the managed method name and must not be shortened in the string. All rows are Required.
#define DUREZ_ANALYTICS_SCRIPTING_ROWS(CLASS, METHOD)                                                        \
    CLASS(Required, analyticsSessionInfo, "RazezAraruz.Analytics", "AnalyticsSessionInfo")                   \
    METHOD(Required, analyticsSessionInfo_CallSessionStateChanged, "RazezAraruz.Analytics",                  \
           "AnalyticsSessionInfo", "CallSessionStateChanged")                                                \
    CLASS(Required, analyticsSessionState, "RazezAraruz.Analytics", "AnalyticsSessionState")                 \
    METHOD(Required, remoteConfigSettings_RemoteConfigSettingsUpdated, "RazezAraruz",                        \
           "RemoteConfigSettings", "RemoteConfigSettingsUpdated")                                            \
    METHOD(Required, remoteSettings_RemoteSettingsBeforeFetchFromServer, "RazezAraruz", "RemoteSettings",    \
           "RemoteSettingsBeforeFetchFromServer")                                                            \
    METHOD(Required, remoteSettings_RemoteSettingsUpdateCompleted, "RazezAraruz", "RemoteSettings",          \
           "RemoteSettingsUpdateCompleted")                                                                  \
    METHOD(Required, remoteSettings_RemoteSettingsUpdated, "RazezAraruz", "RemoteSettings",                  \
           "RemoteSettingsUpdated")

// The four DownloadHandler methods and the async operation class are Optional, so they may be null
// without any log entry, and a caller must test them before use. ValidateCertificateNative and
// RedirectTo are Required and are logged if they do not resolve. RedirectTo belongs to
// RazezAraruzInternal, not to RazezAraruz.Networking as the other rows do;
// WebRequestUtils_RedirectTo below depends on that row and returns false when it is null.
#define DUREZ_WEB_REQUEST_SCRIPTING_ROWS(CLASS, METHOD)                                                      \
    METHOD(Required, certificateHandler_ValidateCertificateNative, "RazezAraruz.Networking",                 \
           "CertificateHandler", "ValidateCertificateNative")                                                \
    METHOD(Optional, downloadHandler_ReceiveData, "RazezAraruz.Networking", "DownloadHandler",               \
           "ReceiveData")                                                                                    \
    METHOD(Optional, downloadHandler_GetProgress, "RazezAraruz.Networking", "DownloadHandler",               \
           "GetProgress")                                                                                    \
    METHOD(Optional, downloadHandler_CompleteContent, "RazezAraruz.Networking", "DownloadHandler",           \
           "CompleteContent")                                                                                \
    METHOD(Optional, downloadHandler_ReceiveContentLength, "RazezAraruz.Networking", "DownloadHandler",      \
           "ReceiveContentLength")                                                                           \
    CLASS(Optional, durezWebRequestAsyncOperation, "RazezAraruz.Networking",                                 \
          "DurezWebRequestAsyncOperation")                                                                   \
    METHOD(Required, webRequestUtils_RedirectTo, "RazezAraruzInternal", "WebRequestUtils", "RedirectTo")

// Used by the video rows for the public video classes and by the player method helper. Like the
// other namespace macros here, it is never undefined in this header, so it is visible to every
// includer and must stay defined wherever the video rows are expanded.
#define VIDEO_NS "RazezAraruz.Video"
// A separate namespace from VIDEO_NS, not a child of it: the root differs. The rows that use it
// are all Optional, so these classes can be absent without a log entry.
#define VIDEO_INTERNAL_NS "RazezAraruzInternal.Video"
// Same scheme as the Game Center helper: one token gives both the field and the string.
// InvokeStartedCallback_Internal becomes the field videoPlayer_InvokeStartedCallback_Internal,
// looked up as RazezAraruz.Video.VideoPlayer.InvokeStartedCallback_Internal. The token must
// therefore match the managed method name exactly, including the _Internal ending.
#define VIDEO_PLAYER_METHOD(METHOD, name) METHOD(Required, videoPlayer_##name, VIDEO_NS, "VideoPlayer", #name)
// VideoClipPlayable spells its namespace out because it lies in RazezAraruz.Experimental.Video,
// which neither namespace macro covers. Each of the eight player methods has a matching
// VideoPlayerInvoke... function below, for example InvokeSeekCompletedCallback_Internal with
// VideoPlayerInvokeSeekCompleted, so a new event needs a row here and an invoker there. The rows
// of the internal namespace are Optional and the others Required, which is why only the last four
// fields may be null without a log entry.
#define VIDEO_SCRIPTING_ROWS(CLASS, METHOD)                                                                  \
    CLASS(Required, videoClipPlayable, "RazezAraruz.Experimental.Video", "VideoClipPlayable")                \
    CLASS(Required, video3DLayout, VIDEO_NS, "Video3DLayout")                                                \
    CLASS(Required, videoAspectRatio, VIDEO_NS, "VideoAspectRatio")                                          \
    CLASS(Required, videoAudioOutputMode, VIDEO_NS, "VideoAudioOutputMode")                                  \
    CLASS(Required, videoClip, VIDEO_NS, "VideoClip")                                                        \
    CLASS(Required, videoPlayer, VIDEO_NS, "VideoPlayer")                                                    \
    VIDEO_PLAYER_METHOD(METHOD, InvokeClockResyncOccurredCallback_Internal)                                  \
    VIDEO_PLAYER_METHOD(METHOD, InvokeErrorReceivedCallback_Internal)                                        \
    VIDEO_PLAYER_METHOD(METHOD, InvokeFrameDroppedCallback_Internal)                                         \
    VIDEO_PLAYER_METHOD(METHOD, InvokeFrameReadyCallback_Internal)                                           \
    VIDEO_PLAYER_METHOD(METHOD, InvokeLoopPointReachedCallback_Internal)                                     \
    VIDEO_PLAYER_METHOD(METHOD, InvokePrepareCompletedCallback_Internal)                                     \
    VIDEO_PLAYER_METHOD(METHOD, InvokeSeekCompletedCallback_Internal)                                        \
    VIDEO_PLAYER_METHOD(METHOD, InvokeStartedCallback_Internal)                                              \
    CLASS(Required, videoRenderMode, VIDEO_NS, "VideoRenderMode")                                            \
    CLASS(Required, videoSource, VIDEO_NS, "VideoSource")                                                    \
    CLASS(Required, videoTimeReference, VIDEO_NS, "VideoTimeReference")                                      \
    CLASS(Required, videoTimeSource, VIDEO_NS, "VideoTimeSource")                                            \
    CLASS(Optional, videoError, VIDEO_INTERNAL_NS, "VideoError")                                             \
    CLASS(Optional, videoPixelFormat, VIDEO_INTERNAL_NS, "VideoPixelFormat")                                 \
    CLASS(Optional, videoPlayback, VIDEO_INTERNAL_NS, "VideoPlayback")                                       \
    CLASS(Optional, videoPlaybackMgr, VIDEO_INTERNAL_NS, "VideoPlaybackMgr")

// The parent namespace, used for the general subsystem classes and for the descriptor and instance
// lists.
#define XR_EXPERIMENTAL_NS "RazezAraruz.Experimental"
// Written out in full instead of being joined to XR_EXPERIMENTAL_NS, so a rename of the parent
// namespace has to be made in both macros.
#define XR_NS "RazezAraruz.Experimental.XR"
// The suffix `1 is how .NET metadata names a generic type with one type parameter, so "Subsystem"
// and "Subsystem`1" are two different classes; the C++ fields are called subsystem and subsystem1
// because a backtick cannot appear in an identifier. All classes here are Optional but all methods
// are Required. If XRCameraSubsystem is absent, for instance, its class row stays quiet while
// InvokeFrameReceivedEvent is logged. The fields for the descriptor and instance lists drop the
// Internal_ that starts their managed class names, yet keep it in the method part, so the strings
// cannot be derived from the field names.
#define XR_SCRIPTING_ROWS(CLASS, METHOD)                                                                     \
    METHOD(Required, subsystemDescriptors_Internal_ClearManagedDescriptors, XR_EXPERIMENTAL_NS,              \
           "Internal_SubsystemDescriptors", "Internal_ClearManagedDescriptors")                              \
    METHOD(Required, subsystemDescriptors_Internal_InitializeManagedDescriptor, XR_EXPERIMENTAL_NS,          \
           "Internal_SubsystemDescriptors", "Internal_InitializeManagedDescriptor")                          \
    METHOD(Required, subsystemInstances_Internal_ClearManagedInstances, XR_EXPERIMENTAL_NS,                  \
           "Internal_SubsystemInstances", "Internal_ClearManagedInstances")                                  \
    METHOD(Required, subsystemInstances_Internal_InitializeManagedInstance, XR_EXPERIMENTAL_NS,              \
           "Internal_SubsystemInstances", "Internal_InitializeManagedInstance")                              \
    METHOD(Required, subsystemInstances_Internal_RemoveInstanceByPtr, XR_EXPERIMENTAL_NS,                    \
           "Internal_SubsystemInstances", "Internal_RemoveInstanceByPtr")                                    \
    CLASS(Optional, subsystem, XR_EXPERIMENTAL_NS, "Subsystem")                                              \
    CLASS(Optional, subsystem1, XR_EXPERIMENTAL_NS, "Subsystem`1")                                           \
    CLASS(Optional, subsystemDescriptor1, XR_EXPERIMENTAL_NS, "SubsystemDescriptor`1")                       \
    CLASS(Optional, subsystemDescriptorBase, XR_EXPERIMENTAL_NS, "SubsystemDescriptorBase")                  \
    CLASS(Optional, boundedPlane, XR_NS, "BoundedPlane")                                                     \
    CLASS(Optional, planeAlignment, XR_NS, "PlaneAlignment")                                                 \
    CLASS(Optional, referencePoint, XR_NS, "ReferencePoint")                                                 \
    CLASS(Optional, trackableId, XR_NS, "TrackableId")                                                       \
    CLASS(Optional, trackableType, XR_NS, "TrackableType")                                                   \
    CLASS(Optional, trackingState, XR_NS, "TrackingState")                                                   \
    CLASS(Optional, xrCameraSubsystem, XR_NS, "XRCameraSubsystem")                                           \
    METHOD(Required, xrCameraSubsystem_InvokeFrameReceivedEvent, XR_NS, "XRCameraSubsystem",                 \
           "InvokeFrameReceivedEvent")                                                                       \
    CLASS(Optional, xrCameraSubsystemDescriptor, XR_NS, "XRCameraSubsystemDescriptor")                       \
    CLASS(Optional, xrDepthSubsystem, XR_NS, "XRDepthSubsystem")                                             \
    METHOD(Required, xrDepthSubsystem_InvokePointCloudUpdatedEvent, XR_NS, "XRDepthSubsystem",               \
           "InvokePointCloudUpdatedEvent")                                                                   \
    CLASS(Optional, xrDepthSubsystemDescriptor, XR_NS, "XRDepthSubsystemDescriptor")                         \
    CLASS(Optional, xrExampleSubsystem, XR_NS, "XRExampleSubsystem")                                         \
    CLASS(Optional, xrExampleSubsystemDescriptor, XR_NS, "XRExampleSubsystemDescriptor")                     \
    CLASS(Optional, xrInputSubsystem, XR_NS, "XRInputSubsystem")                                             \
    CLASS(Optional, xrInputSubsystemDescriptor, XR_NS, "XRInputSubsystemDescriptor")                         \
    CLASS(Optional, xrPlaneSubsystem, XR_NS, "XRPlaneSubsystem")                                             \
    METHOD(Required, xrPlaneSubsystem_InvokePlaneAddedEvent, XR_NS, "XRPlaneSubsystem",                      \
           "InvokePlaneAddedEvent")                                                                          \
    METHOD(Required, xrPlaneSubsystem_InvokePlaneRemovedEvent, XR_NS, "XRPlaneSubsystem",                    \
           "InvokePlaneRemovedEvent")                                                                        \
    METHOD(Required, xrPlaneSubsystem_InvokePlaneUpdatedEvent, XR_NS, "XRPlaneSubsystem",                    \
           "InvokePlaneUpdatedEvent")                                                                        \
    CLASS(Optional, xrPlaneSubsystemDescriptor, XR_NS, "XRPlaneSubsystemDescriptor")                         \
    CLASS(Optional, xrRaycastHit, XR_NS, "XRRaycastHit")                                                     \
    CLASS(Optional, xrRaycastSubsystem, XR_NS, "XRRaycastSubsystem")                                         \
    CLASS(Optional, xrRaycastSubsystemDescriptor, XR_NS, "XRRaycastSubsystemDescriptor")                     \
    CLASS(Optional, xrReferencePointSubsystem, XR_NS, "XRReferencePointSubsystem")                           \
    METHOD(Required, xrReferencePointSubsystem_InvokeReferencePointUpdatedEvent, XR_NS,                      \
           "XRReferencePointSubsystem", "InvokeReferencePointUpdatedEvent")                                  \
    CLASS(Optional, xrReferencePointSubsystemDescriptor, XR_NS, "XRReferencePointSubsystemDescriptor")       \
    CLASS(Optional, xrSessionSubsystem, XR_NS, "XRSessionSubsystem")                                         \
    METHOD(Required, xrSessionSubsystem_InvokeTrackingStateChangedEvent, XR_NS, "XRSessionSubsystem",        \
           "InvokeTrackingStateChangedEvent")                                                                \
    CLASS(Optional, xrSessionSubsystemDescriptor, XR_NS, "XRSessionSubsystemDescriptor")

// The XR module's tracking classes, which live in the engine's image "RazezAraruz.dll" (where the
// tracking hub finds them) rather than in the XR module's: optional, since a program without the
// managed XR module has the image but not the classes.
#define XR_TRACKING_SCRIPTING_ROWS(CLASS, METHOD)                                                            \
    CLASS(Optional, inputTracking, "RazezAraruz.XR", "InputTracking")                                        \
    METHOD(Optional, inputTracking_InvokeTrackingEvent, "RazezAraruz.XR", "InputTracking",                   \
           "InvokeTrackingEvent")                                                                            \
    CLASS(Optional, xrNodeState, "RazezAraruz.XR", "XRNodeState")

// The table record and its four functions for one module: Name##ScriptingClasses with one handle per
// row, the accessor Get..., the builder Build..., the release Release... (returns 0) and the module
// record Get...Module.
#define DECLARE_MODULE_SCRIPTING_CLASSES(Name, ROWS)                                                         \
    struct Name##ScriptingClasses                                                                            \
    {                                                                                                        \
        ROWS(SCRIPTING_CLASS_FIELD, SCRIPTING_METHOD_FIELD)                                                  \
    };                                                                                                       \
    const Name##ScriptingClasses& Get##Name##ScriptingClasses();                                             \
    void Build##Name##ScriptingClasses();                                                                    \
    int Free##Name##ScriptingClasses();                                                                      \
    ScriptingClassTableModule& Get##Name##ScriptingClassesModule();

// The master list. Anything that must exist once per module table is produced by expanding it with
// a macro taking a name, an assembly and a row list, so a new module needs its rows and one line
// here. The name becomes part of C++ identifiers and must be a plain token that is unique in the
// list. The assembly is the image in which the rows are looked up; this is why the XR classes are
// split into XR and XRTracking, as one table covers one image. The third column is a macro name
// without parentheses, so it stays unexpanded until a later macro applies it.
#define ENGINE_MODULE_SCRIPTING_TABLES(TABLE)                                                                \
    TABLE(Physics, "RazezAraruz.PhysicsModule.dll", PHYSICS_SCRIPTING_ROWS)                                  \
    TABLE(Animation, "RazezAraruz.AnimationModule.dll", ANIMATION_SCRIPTING_ROWS)                            \
    TABLE(UI, "RazezAraruz.UIModule.dll", UI_SCRIPTING_ROWS)                                                 \
    TABLE(Audio, "RazezAraruz.AudioModule.dll", AUDIO_SCRIPTING_ROWS)                                        \
    TABLE(Director, "RazezAraruz.DirectorModule.dll", DIRECTOR_SCRIPTING_ROWS)                               \
    TABLE(GameCenter, "RazezAraruz.GameCenterModule.dll", GAME_CENTER_SCRIPTING_ROWS)                        \
    TABLE(IMGUI, "RazezAraruz.IMGUIModule.dll", IMGUI_SCRIPTING_ROWS)                                        \
    TABLE(Input, "RazezAraruz.InputModule.dll", INPUT_SCRIPTING_ROWS)                                        \
    TABLE(Physics2D, "RazezAraruz.Physics2DModule.dll", PHYSICS2D_SCRIPTING_ROWS)                            \
    TABLE(TextRendering, "RazezAraruz.TextRenderingModule.dll", TEXT_RENDERING_SCRIPTING_ROWS)               \
    TABLE(DurezAnalytics, "RazezAraruz.DurezAnalyticsModule.dll", DUREZ_ANALYTICS_SCRIPTING_ROWS)            \
    TABLE(DurezWebRequest, "RazezAraruz.DurezWebRequestModule.dll", DUREZ_WEB_REQUEST_SCRIPTING_ROWS)        \
    TABLE(Video, "RazezAraruz.VideoModule.dll", VIDEO_SCRIPTING_ROWS)                                        \
    TABLE(XR, "RazezAraruz.XRModule.dll", XR_SCRIPTING_ROWS)                                                 \
    TABLE(XRTracking, "RazezAraruz.dll", XR_TRACKING_SCRIPTING_ROWS)

// Adapts the three-column list to the two-argument declaration macro. The assembly name is dropped
// because declarations do not need it; it matters only when rows are looked up. Because Name
// passes through here as an ordinary argument, it would be replaced if some included header
// defined a macro of that name, such as Input or UI, and the generated identifiers would change
// with it.
#define DECLARE_ENGINE_MODULE_TABLE(Name, assembly, ROWS) DECLARE_MODULE_SCRIPTING_CLASSES(Name, ROWS)
// Declares all the tables at once. For the Physics line this yields the struct
// PhysicsScriptingClasses, with the fields boxCollider to sphereCollider, and the functions
// GetPhysicsScriptingClasses, BuildPhysicsScriptingClasses, FreePhysicsScriptingClasses and
// GetPhysicsScriptingClassesModule. None of these names appears literally in the header, so a text
// search for them leads nowhere; look for the table name in the master list instead. The row lists
// and the namespace macros they use must all be defined above this point.
ENGINE_MODULE_SCRIPTING_TABLES(DECLARE_ENGINE_MODULE_TABLE)
#undef DECLARE_ENGINE_MODULE_TABLE

// Invoke operations of the engine modules (see CoreScriptingClasses.h for their rules). Each takes
// its method from its module's table; a method not found is logged once per build and nothing runs.
void AudioSettings_InvokeOnAudioManagerUpdate(ScriptingExceptionPtr* exception = nullptr);
// Takes the managed object for the source as its one argument, unlike the manager update above,
// which has none. Its method is the audioSettings_InvokeOnAudioSourcePlay field of the audio
// table.
void AudioSettings_InvokeOnAudioSourcePlay(ScriptingObjectPtr source,
                                           ScriptingExceptionPtr* exception = nullptr);
// The prefix of these function names is the managed class, not the module: Event, GUI and
// GUIUtility operations all use the IMGUI table, so a log entry about a method not found here
// points to that module's assembly.
void Event_Internal_MakeMasterEventCurrent(int32_t displayIndex, ScriptingExceptionPtr* exception = nullptr);
// The font class's texture-rebuilt event, raised with the font's wrapper.
void Font_InvokeTextureRebuilt_Internal(ScriptingObjectPtr font, ScriptingExceptionPtr* exception = nullptr);
// The argument list stands for that of the managed CallWindowDelegate, so the two have to change
// together. id, instanceID and forceRect are all 32-bit integers, and function, skin and style are
// all object pointers, so swapping two of a kind compiles without complaint. forceRect is an
// integer, not a bool, on this interface.
void GUI_CallWindowDelegate(ScriptingObjectPtr function, int32_t id, int32_t instanceID,
                            ScriptingObjectPtr skin, int32_t forceRect, float width, float height,
                            ScriptingObjectPtr style, ScriptingExceptionPtr* exception = nullptr);
// Two different exceptions meet here. exceptionObject is an input, the managed exception being
// handed to the GUI code, while `exception` is an output for one that escapes from this call
// itself. Passing the same thing for both would mix up the failure being handled with a new one.
// The bool result comes from the managed side and should be read only when the call did not raise.
bool GUIUtility_EndGUIFromException(ScriptingObjectPtr exceptionObject,
                                    ScriptingExceptionPtr* exception = nullptr);
// All three values are 32-bit integers, including useGUILayout, which reads like a flag, so a
// wrong order compiles and reaches the managed method unnoticed. Keep the order as skin mode,
// instance ID, layout flag.
void GUIUtility_BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout,
                         ScriptingExceptionPtr* exception = nullptr);
// layoutType crosses as a plain integer, so nothing on the native side checks that it is a value
// the managed method knows.
void GUIUtility_EndGUI(int32_t layoutType, ScriptingExceptionPtr* exception = nullptr);
// Uses the guiUtility_RemoveCapture row; its counterpart for taking the capture is a separate row,
// so either of them can be unresolved on its own.
void GUIUtility_RemoveCapture(ScriptingExceptionPtr* exception = nullptr);
// Runs managed code, so it needs the IMGUI table and the managed runtime still to be usable; once
// that table's handles are gone the call can do nothing.
void GUIUtility_ReleaseStatics(ScriptingExceptionPtr* exception = nullptr);
// Has the same signature as the two functions above, so the compiler cannot catch one being called
// in place of another.
void GUIUtility_TakeCapture(ScriptingExceptionPtr* exception = nullptr);
// The session ID and the elapsed time are neighbouring 64-bit integers, and swapping them would
// compile and send plausible but wrong values to managed code. sessionState is passed as its
// 32-bit integer value. The method comes from the DurezAnalytics table, as do those of the
// RemoteSettings operations that follow.
void AnalyticsSessionInfo_CallSessionStateChanged(int32_t sessionState, int64_t sessionId,
                                                  int64_t sessionElapsedTime, bool sessionChanged,
                                                  ScriptingExceptionPtr* exception = nullptr);
// One of three separate RemoteSettings notifications, each with its own row and arguments; this
// one carries no data, so managed code learns only that the moment has come.
void RemoteSettings_RemoteSettingsBeforeFetchFromServer(ScriptingExceptionPtr* exception = nullptr);
// Two bools stand side by side, first whether the update came from the server and then whether the
// settings changed. Swapping them is not caught by the compiler, so check the order at each call.
// serverResponse is handed on as a bare 32-bit integer.
void RemoteSettings_RemoteSettingsUpdateCompleted(bool wasUpdatedFromServer, bool settingsChanged,
                                                  int32_t serverResponse,
                                                  ScriptingExceptionPtr* exception = nullptr);
// Carries only the flag about the server, while the completed notification above also has the
// changed flag and the response; the two use different managed methods, and raising one does not
// raise the other through these declarations.
void RemoteSettings_RemoteSettingsUpdated(bool wasLastUpdatedFromServer,
                                          ScriptingExceptionPtr* exception = nullptr);
// Where a redirect from `currentUrl` to the Location text `location` leads, as the web request module
// resolves it: true with the new address in `out`; false when the method is missing (logged once) or
// it raised (the exception through `exception`, else logged). Main thread or a thread attached to the
// runtime.
bool WebRequestUtils_RedirectTo(const core::string& currentUrl, const core::string& location,
                                core::string& out, ScriptingExceptionPtr* exception = nullptr);

// The video player's events, raised through the player class's static entry points of the video
// table ("InvokePrepareCompletedCallback_Internal" and the others) with the player's wrapper and the
// entry point's value. A missing method is logged once per table build and nothing runs; given
// `exception`, an escaping managed exception comes back through it unlogged, else it is logged.
void VideoPlayerInvokePrepareCompleted(ScriptingObjectPtr player, ScriptingExceptionPtr* exception = nullptr);
// The frame index is 64 bits wide, so an index above 2147483647 passes through intact. Keep
// callers from narrowing it to int first.
void VideoPlayerInvokeFrameReady(ScriptingObjectPtr player, int64_t frameIndex,
                                 ScriptingExceptionPtr* exception = nullptr);
// Like the started, dropped and seek events, this passes nothing but the player. The functions are
// interchangeable to the compiler, so the name at the call site is all that selects the managed
// event.
void VideoPlayerInvokeLoopPointReached(ScriptingObjectPtr player, ScriptingExceptionPtr* exception = nullptr);
// Reads videoPlayer_InvokeStartedCallback_Internal; being a row of its own, it can resolve or fail
// independently of the prepare and seek events.
void VideoPlayerInvokeStarted(ScriptingObjectPtr player, ScriptingExceptionPtr* exception = nullptr);
// Reports that a drop happened but not which frame or how many, as no value goes with the player.
// Only the frame-ready event carries an index.
void VideoPlayerInvokeFrameDropped(ScriptingObjectPtr player, ScriptingExceptionPtr* exception = nullptr);
// The message comes as a C string without a length, so it must end in a zero byte, and text after
// an embedded zero cannot be passed on.
void VideoPlayerInvokeErrorReceived(ScriptingObjectPtr player, const char* message,
                                    ScriptingExceptionPtr* exception = nullptr);
// The position reached is not an argument, so a handler that needs it has to get it from the
// player.
void VideoPlayerInvokeSeekCompleted(ScriptingObjectPtr player, ScriptingExceptionPtr* exception = nullptr);
// The value is a double, so fractions of a second are kept; passing it through an integer on the
// way would turn 0.04 into 0.
void VideoPlayerInvokeClockResyncOccurred(ScriptingObjectPtr player, double seconds,
                                          ScriptingExceptionPtr* exception = nullptr);

// The forwarding entries other modules reach the video and XR tables through (the table, built on
// first use).
const VideoScriptingClasses& GetVideoScriptingClassesStub();
// Hands out a const reference, so callers can read the handles but not fill them in. Having a
// table does not mean having every handle: most class rows of the XR list are Optional, and a
// field has to be tested for null before it is used.
const XRScriptingClasses& GetXRScriptingClassesStub();

// XR invokers. Each calls its entry of the XR table: static for the descriptor and instance lists, on
// the subsystem object for the events. A structure argument is the address of the native value laid
// out as its managed value type. Given `exception`, an escaping managed exception comes back through
// it unlogged; without it the exception is logged. A missing method is logged once per table build
// and nothing runs (the result is null).
void XRInvokeClearManagedDescriptors(ScriptingExceptionPtr* exception = nullptr);
// Passes a native pointer together with the managed descriptor object it belongs to. Because the
// pointer is void*, the compiler cannot tell a descriptor from a subsystem, and handing one to the
// wrong initialiser compiles. The descriptor and instance lists are separate managed classes with
// separate rows, so setting up one does not touch the other.
void XRInvokeInitializeManagedDescriptor(void* nativeDescriptor, ScriptingObjectPtr descriptor,
                                         ScriptingExceptionPtr* exception = nullptr);
// Clears only the instance list through its own method; the descriptor list is cleared by
// XRInvokeClearManagedDescriptors. A full reset of the managed side needs both calls.
void XRInvokeClearManagedInstances(ScriptingExceptionPtr* exception = nullptr);
// The instance counterpart of XRInvokeInitializeManagedDescriptor, with the same argument shape
// but a different managed list. The managed class also has a method that removes an instance by
// pointer, so the native pointer given here is what identifies the instance.
void XRInvokeInitializeManagedInstance(void* nativeSubsystem, ScriptingObjectPtr subsystem,
                                       ScriptingExceptionPtr* exception = nullptr);
// Returns an object, unlike the plane events, which return nothing. Null is also the result when
// the method did not resolve, so a caller must accept it and cannot take it as proof that the
// event ran.
ScriptingObjectPtr XRInvokeFrameReceivedEvent(ScriptingObjectPtr subsystem,
                                              ScriptingExceptionPtr* exception = nullptr);
// Called on the depth subsystem object and passes no point data with it. The method is looked up
// in XRDepthSubsystem, so an object of another subsystem class must not be given, though its
// pointer type would be accepted.
void XRInvokePointCloudUpdatedEvent(ScriptingObjectPtr subsystem, ScriptingExceptionPtr* exception = nullptr);
// plane is read as the managed plane structure, so the native value behind it must have the same
// field order, sizes and padding. A change to the managed BoundedPlane layout needs the same
// change on the native side, and the untyped pointer means no compile error will point it out. The
// value has to stay valid until the call returns.
void XRInvokePlaneAddedEvent(ScriptingObjectPtr subsystem, const void* plane,
                             ScriptingExceptionPtr* exception = nullptr);
// Still takes a whole plane value, not just an identifier, so the caller must keep the plane's
// data until the removal has been announced.
void XRInvokePlaneRemovedEvent(ScriptingObjectPtr subsystem, const void* plane,
                               ScriptingExceptionPtr* exception = nullptr);
// The added, removed and updated events share one signature and differ only in the row they use,
// so the compiler cannot notice a mix-up between them.
void XRInvokePlaneUpdatedEvent(ScriptingObjectPtr subsystem, const void* plane,
                               ScriptingExceptionPtr* exception = nullptr);
// first and second are two separate structure values with an integer state between them. Both are
// untyped addresses, so swapping them compiles and would make managed code read each value as the
// other. The order first, state, second is part of the interface. As with the frame event, null
// may come back when nothing ran.
ScriptingObjectPtr XRInvokeReferencePointUpdatedEvent(ScriptingObjectPtr subsystem, const void* first,
                                                      int32_t state, const void* second,
                                                      ScriptingExceptionPtr* exception = nullptr);
// The new state crosses as a 32-bit integer, not as an address like the structures of the plane
// events, so a pointer to the state would be wrong here. It is called on the session subsystem
// object, and a null result is possible when the method did not resolve.
ScriptingObjectPtr XRInvokeTrackingStateChangedEvent(ScriptingObjectPtr subsystem, int32_t trackingState,
                                                     ScriptingExceptionPtr* exception = nullptr);
