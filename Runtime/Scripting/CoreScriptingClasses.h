/*
 * Expands two hand-written row lists and the player loop's system list into one struct of managed
 * handles, and declares the functions that build, fetch, search and free the current table.
 * Callers reach a handle through the accessor, which builds on demand, while the search by name
 * reads only a table that already exists. The invoke operations work from the method handles, and
 * the entry operations wrap two of them for callers that may run before any build. A rebuild or a
 * free destroys the old table, so a reference taken from the accessor must not be kept across
 * either; fetch it again afterwards.
 */
#pragma once
// The core module's scripting-class table: every managed class and method of
// "RazezAraruz.CoreModule.dll" that the native engine core uses by handle, resolved once per domain
// load (see ScriptingClassTable.h for the pattern), with the module's proxies and the invoke
// operations through which the engine calls managed methods of the core module.
//
// Rows are listed below as X-macros: CLASS(kind, field, "Namespace", "Class") and
// METHOD(kind, field, "Namespace", "Class", "Method"), kind Required (a missing row is logged) or
// Optional (silent). A row that was not found is null and is never called through.
//
// Threads: the accessor may be called from any thread (first use is serialised); the table is
// rebuilt and released on the main thread by the domain sequences.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Misc/PlayerLoopSystems/PlayerLoopSystemList.h"
#include "Runtime/Scripting/ScriptingClassTable.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// A forward declaration is enough here because GetCachedPtrField only returns a reference to this
// type. Code that reads the offset or the field from that reference needs the full definition and
// has to include ScriptingProxy.h itself. Such code must also test for the unresolved state before
// it uses the offset: -1 is a marker and not a position within an object, and it comes back after
// a clean-up, so a check made during one domain load does not hold for the next.
struct ScriptingCachedField; // ScriptingProxy.h

// The rows carry a namespace, a class and, for methods, a method name, but no assembly, so this
// one name stands for the whole table and a class from another assembly cannot be described by a
// row here. The text includes the ".dll" extension. As an inline constexpr pointer it is one
// object shared by the source files that include this header, but it is still a plain C string:
// compare it by content, because another literal with the same text may have a different address,
// and sizeof gives the size of a pointer.
inline constexpr const char* kCoreModuleAssembly = "RazezAraruz.CoreModule.dll";
// The player loop list supplies only phase and system names, and this constant supplies the
// namespace for its rows. A system ScriptRunDelayedTasks in phase Update therefore becomes the
// class "Update/ScriptRunDelayedTasks" in this namespace, and a lookup by name has to pass both
// strings in that form. The value also fixes where the two row lists are split: ignoring case, it
// sorts after "RazezAraruz.Experimental.Playables" and before
// "RazezAraruz.Experimental.Rendering". Changing it to a name that sorts elsewhere would break the
// namespace order of the rows. PlayerLoopSystemInternal is not covered by it, as that class lives
// in the LowLevel namespace.
inline constexpr const char* kPlayerLoopTypesNamespace = "RazezAraruz.Experimental.PlayerLoop";

// CLASS and METHOD are parameters, so each use of the list decides what a row turns into. Each row
// is independent: Application has METHOD rows but no CLASS row, so a class lookup for it gives
// null. Kind is also set per row: Camera is Optional while its three FireOn methods are Required,
// so test the very handle you use. Keep the namespace blocks in order. The suffix in
// "ExposedReference`1" is the .NET metadata form for one generic parameter and belongs to the
// name. Every line but the last needs its backslash, and a line comment inside would swallow the
// rows below it.
#define CORE_SCRIPTING_ROWS_BEFORE_PLAYER_LOOP(CLASS, METHOD)                                                \
    CLASS(Optional, allocator, "Durez.Collections", "Allocator")                                             \
    CLASS(Required, deallocateOnJobCompletionAttribute, "Durez.Collections",                                 \
          "DeallocateOnJobCompletionAttribute")                                                              \
    CLASS(Required, nativeDisableParallelForRestrictionAttribute, "Durez.Collections",                       \
          "NativeDisableParallelForRestrictionAttribute")                                                    \
    CLASS(Required, nativeFixedLengthAttribute, "Durez.Collections", "NativeFixedLengthAttribute")           \
    CLASS(Required, nativeMatchesParallelForLengthAttribute, "Durez.Collections",                            \
          "NativeMatchesParallelForLengthAttribute")                                                         \
    CLASS(Required, readOnlyAttribute, "Durez.Collections", "ReadOnlyAttribute")                             \
    CLASS(Required, writeOnlyAttribute, "Durez.Collections", "WriteOnlyAttribute")                           \
    CLASS(Required, nativeContainerAttribute, "Durez.Collections.LowLevel.Unsafe",                           \
          "NativeContainerAttribute")                                                                        \
    CLASS(Required, nativeContainerIsAtomicWriteOnlyAttribute, "Durez.Collections.LowLevel.Unsafe",          \
          "NativeContainerIsAtomicWriteOnlyAttribute")                                                       \
    CLASS(Required, nativeContainerIsReadOnlyAttribute, "Durez.Collections.LowLevel.Unsafe",                 \
          "NativeContainerIsReadOnlyAttribute")                                                              \
    CLASS(Required, nativeContainerNeedsThreadIndexAttribute, "Durez.Collections.LowLevel.Unsafe",           \
          "NativeContainerNeedsThreadIndexAttribute")                                                        \
    CLASS(Required, nativeContainerSupportsDeallocateOnJobCompletionAttribute,                               \
          "Durez.Collections.LowLevel.Unsafe", "NativeContainerSupportsDeallocateOnJobCompletionAttribute")  \
    CLASS(Required, nativeContainerSupportsDeferredConvertListToArray, "Durez.Collections.LowLevel.Unsafe",  \
          "NativeContainerSupportsDeferredConvertListToArray")                                               \
    CLASS(Required, nativeContainerSupportsMinMaxWriteRestrictionAttribute,                                  \
          "Durez.Collections.LowLevel.Unsafe", "NativeContainerSupportsMinMaxWriteRestrictionAttribute")     \
    CLASS(Required, nativeDisableContainerSafetyRestrictionAttribute, "Durez.Collections.LowLevel.Unsafe",   \
          "NativeDisableContainerSafetyRestrictionAttribute")                                                \
    CLASS(Required, nativeDisableUnsafePtrRestrictionAttribute, "Durez.Collections.LowLevel.Unsafe",         \
          "NativeDisableUnsafePtrRestrictionAttribute")                                                      \
    CLASS(Required, nativeSetClassTypeToNullOnScheduleAttribute, "Durez.Collections.LowLevel.Unsafe",        \
          "NativeSetClassTypeToNullOnScheduleAttribute")                                                     \
    CLASS(Required, nativeSetThreadIndexAttribute, "Durez.Collections.LowLevel.Unsafe",                      \
          "NativeSetThreadIndexAttribute")                                                                   \
    CLASS(Required, animationCurve, "RazezAraruz", "AnimationCurve")                                         \
    METHOD(Required, application_Internal_ApplicationWantsToQuit, "RazezAraruz", "Application",              \
           "Internal_ApplicationWantsToQuit")                                                                \
    METHOD(Required, application_CallLogCallback, "RazezAraruz", "Application", "CallLogCallback")           \
    METHOD(Required, application_CallLowMemory, "RazezAraruz", "Application", "CallLowMemory")               \
    METHOD(Required, application_Internal_ApplicationQuit, "RazezAraruz", "Application",                     \
           "Internal_ApplicationQuit")                                                                       \
    METHOD(Required, application_InvokeOnBeforeRender, "RazezAraruz", "Application", "InvokeOnBeforeRender") \
    CLASS(Required, assemblyIsEditorAssembly, "RazezAraruz", "AssemblyIsEditorAssembly")                     \
    CLASS(Required, asyncOperation, "RazezAraruz", "AsyncOperation")                                         \
    METHOD(Required, asyncOperation_InvokeCompletionEvent, "RazezAraruz", "AsyncOperation",                  \
           "InvokeCompletionEvent")                                                                          \
    METHOD(Required, attributeHelperEngine_CheckIsEditorScript, "RazezAraruz", "AttributeHelperEngine",      \
           "CheckIsEditorScript")                                                                            \
    METHOD(Required, attributeHelperEngine_GetDefaultExecutionOrderFor, "RazezAraruz",                       \
           "AttributeHelperEngine", "GetDefaultExecutionOrderFor")                                           \
    METHOD(Required, attributeHelperEngine_GetParentTypeDisallowingMultipleInclusion, "RazezAraruz",         \
           "AttributeHelperEngine", "GetParentTypeDisallowingMultipleInclusion")                             \
    METHOD(Required, attributeHelperEngine_GetRequiredComponents, "RazezAraruz", "AttributeHelperEngine",    \
           "GetRequiredComponents")                                                                          \
    CLASS(Optional, behaviour, "RazezAraruz", "Behaviour")                                                   \
    CLASS(Optional, boneWeight, "RazezAraruz", "BoneWeight")                                                 \
    METHOD(Required, bootConfigData_WrapBootConfigData, "RazezAraruz", "BootConfigData",                     \
           "WrapBootConfigData")                                                                             \
    CLASS(Optional, bounds, "RazezAraruz", "Bounds")                                                         \
    CLASS(Optional, boundsInt, "RazezAraruz", "BoundsInt")                                                   \
    CLASS(Optional, cachedAssetBundle, "RazezAraruz", "CachedAssetBundle")                                   \
    CLASS(Optional, cacheIndex, "RazezAraruz", "CacheIndex")                                                 \
    CLASS(Optional, camera, "RazezAraruz", "Camera")                                                         \
    METHOD(Required, camera_FireOnPostRender, "RazezAraruz", "Camera", "FireOnPostRender")                   \
    METHOD(Required, camera_FireOnPreCull, "RazezAraruz", "Camera", "FireOnPreCull")                         \
    METHOD(Required, camera_FireOnPreRender, "RazezAraruz", "Camera", "FireOnPreRender")                     \
    METHOD(Required, classLibraryInitializer_Init, "RazezAraruz", "ClassLibraryInitializer", "Init")         \
    CLASS(Optional, color, "RazezAraruz", "Color")                                                           \
    CLASS(Optional, color32, "RazezAraruz", "Color32")                                                       \
    CLASS(Optional, colorGamut, "RazezAraruz", "ColorGamut")                                                 \
    CLASS(Required, component, "RazezAraruz", "Component")                                                   \
    CLASS(Optional, computeBuffer, "RazezAraruz", "ComputeBuffer")                                           \
    CLASS(Required, contextMenu, "RazezAraruz", "ContextMenu")                                               \
    CLASS(Required, coroutine, "RazezAraruz", "Coroutine")                                                   \
    METHOD(Required, cullingGroup_SendEvents, "RazezAraruz", "CullingGroup", "SendEvents")                   \
    CLASS(Optional, customRenderTexture, "RazezAraruz", "CustomRenderTexture")                               \
    CLASS(Optional, customRenderTextureUpdateZone, "RazezAraruz", "CustomRenderTextureUpdateZone")           \
    CLASS(Optional, defaultExecutionOrder, "RazezAraruz", "DefaultExecutionOrder")                           \
    CLASS(Optional, diagnosticSwitch, "RazezAraruz", "DiagnosticSwitch")                                     \
    METHOD(Optional, diagnosticSwitch_AppendDiagnosticSwitchToList, "RazezAraruz", "DiagnosticSwitch",       \
           "AppendDiagnosticSwitchToList")                                                                   \
    CLASS(Optional, display, "RazezAraruz", "Display")                                                       \
    METHOD(Required, display_FireDisplaysUpdated, "RazezAraruz", "Display", "FireDisplaysUpdated")           \
    METHOD(Required, display_RecreateDisplayList, "RazezAraruz", "Display", "RecreateDisplayList")           \
    METHOD(Optional, enumInfo_CreateEnumInfoFromNativeEnum, "RazezAraruz", "EnumInfo",                       \
           "CreateEnumInfoFromNativeEnum")                                                                   \
    CLASS(Optional, excludeFromObjectFactoryAttribute, "RazezAraruz", "ExcludeFromObjectFactoryAttribute")   \
    CLASS(Optional, excludeFromPresetAttribute, "RazezAraruz", "ExcludeFromPresetAttribute")                 \
    CLASS(Optional, exposedReference, "RazezAraruz", "ExposedReference`1")                                   \
    CLASS(Required, failedToLoadScriptObject, "RazezAraruz", "FailedToLoadScriptObject")                     \
    CLASS(Optional, gameObject, "RazezAraruz", "GameObject")                                                 \
    CLASS(Required, gradient, "RazezAraruz", "Gradient")                                                     \
    CLASS(Optional, gradientAlphaKey, "RazezAraruz", "GradientAlphaKey")                                     \
    CLASS(Optional, gradientColorKey, "RazezAraruz", "GradientColorKey")                                     \
    CLASS(Optional, hash128, "RazezAraruz", "Hash128")                                                       \
    CLASS(Optional, helpURLAttribute, "RazezAraruz", "HelpURLAttribute")                                     \
    CLASS(Optional, hideInInspector, "RazezAraruz", "HideInInspector")                                       \
    CLASS(Optional, imageEffectAfterScale, "RazezAraruz", "ImageEffectAfterScale")                           \
    CLASS(Optional, imageEffectOpaque, "RazezAraruz", "ImageEffectOpaque")                                   \
    CLASS(Optional, imageEffectTransformsToLDR, "RazezAraruz", "ImageEffectTransformsToLDR")                 \
    CLASS(Required, iSerializationCallbackReceiver, "RazezAraruz", "ISerializationCallbackReceiver")         \
    METHOD(Required, iSerializationCallbackReceiver_OnAfterDeserialize, "RazezAraruz",                       \
           "ISerializationCallbackReceiver", "OnAfterDeserialize")                                           \
    METHOD(Required, iSerializationCallbackReceiver_OnBeforeSerialize, "RazezAraruz",                        \
           "ISerializationCallbackReceiver", "OnBeforeSerialize")                                            \
    CLASS(Required, keyframe, "RazezAraruz", "Keyframe")                                                     \
    CLASS(Optional, layerMask, "RazezAraruz", "LayerMask")                                                   \
    CLASS(Optional, lightmapData, "RazezAraruz", "LightmapData")                                             \
    CLASS(Optional, lod, "RazezAraruz", "LOD")                                                               \
    METHOD(Required, lowerResBlitTexture_LowerResBlitTextureDontStripMe, "RazezAraruz",                      \
           "LowerResBlitTexture", "LowerResBlitTextureDontStripMe")                                          \
    METHOD(Required, managedStreamHelpers_ManagedStreamLength, "RazezAraruz", "ManagedStreamHelpers",        \
           "ManagedStreamLength")                                                                            \
    METHOD(Required, managedStreamHelpers_ManagedStreamRead, "RazezAraruz", "ManagedStreamHelpers",          \
           "ManagedStreamRead")                                                                              \
    METHOD(Required, managedStreamHelpers_ManagedStreamSeek, "RazezAraruz", "ManagedStreamHelpers",          \
           "ManagedStreamSeek")                                                                              \
    CLASS(Optional, matrix4x4, "RazezAraruz", "Matrix4x4")                                                   \
    CLASS(Required, mesh, "RazezAraruz", "Mesh")                                                             \
    METHOD(Required, meshFilter_DontStripMeshFilter, "RazezAraruz", "MeshFilter", "DontStripMeshFilter")     \
    METHOD(Required, meshRenderer_DontStripMeshRenderer, "RazezAraruz", "MeshRenderer",                      \
           "DontStripMeshRenderer")                                                                          \
    CLASS(Required, monoBehaviour, "RazezAraruz", "MonoBehaviour")                                           \
    CLASS(Required, object, "RazezAraruz", "Object")                                                         \
    CLASS(Optional, plane, "RazezAraruz", "Plane")                                                           \
    CLASS(Required, preferBinarySerialization, "RazezAraruz", "PreferBinarySerialization")                   \
    METHOD(Required, preloadData_PreloadDataDontStripMe, "RazezAraruz", "PreloadData",                       \
           "PreloadDataDontStripMe")                                                                         \
    CLASS(Optional, propertyName, "RazezAraruz", "PropertyName")                                             \
    CLASS(Optional, quaternion, "RazezAraruz", "Quaternion")                                                 \
    CLASS(Optional, rect, "RazezAraruz", "Rect")                                                             \
    CLASS(Optional, rectInt, "RazezAraruz", "RectInt")                                                       \
    CLASS(Optional, rectOffset, "RazezAraruz", "RectOffset")                                                 \
    METHOD(Required, rectTransform_SendReapplyDrivenProperties, "RazezAraruz", "RectTransform",              \
           "SendReapplyDrivenProperties")                                                                    \
    METHOD(Required, reflectionProbe_CallReflectionProbeEvent, "RazezAraruz", "ReflectionProbe",             \
           "CallReflectionProbeEvent")                                                                       \
    METHOD(Required, reflectionProbe_CallSetDefaultReflection, "RazezAraruz", "ReflectionProbe",             \
           "CallSetDefaultReflection")                                                                       \
    CLASS(Optional, renderer, "RazezAraruz", "Renderer")                                                     \
    CLASS(Optional, renderTexture, "RazezAraruz", "RenderTexture")                                           \
    CLASS(Optional, resolution, "RazezAraruz", "Resolution")                                                 \
    CLASS(Required, resourceRequest, "RazezAraruz", "ResourceRequest")                                       \
    CLASS(Required, scriptableObject, "RazezAraruz", "ScriptableObject")                                     \
    METHOD(Required, sendMouseEvents_DoSendMouseEvents, "RazezAraruz", "SendMouseEvents",                    \
           "DoSendMouseEvents")                                                                              \
    METHOD(Required, sendMouseEvents_SetMouseMoved, "RazezAraruz", "SendMouseEvents", "SetMouseMoved")       \
    CLASS(Required, serializeField, "RazezAraruz", "SerializeField")                                         \
    CLASS(Required, serializePrivateVariables, "RazezAraruz", "SerializePrivateVariables")                   \
    CLASS(Required, setupCoroutine, "RazezAraruz", "SetupCoroutine")                                         \
    METHOD(Required, setupCoroutine_InvokeMember, "RazezAraruz", "SetupCoroutine", "InvokeMember")           \
    METHOD(Required, setupCoroutine_InvokeMoveNext, "RazezAraruz", "SetupCoroutine", "InvokeMoveNext")       \
    METHOD(Required, stackTraceUtility_ExtractStackTrace, "RazezAraruz", "StackTraceUtility",                \
           "ExtractStackTrace")                                                                              \
    METHOD(Required, stackTraceUtility_PostprocessStacktrace, "RazezAraruz", "StackTraceUtility",            \
           "PostprocessStacktrace")                                                                          \
    METHOD(Required, stackTraceUtility_ExtractStringFromExceptionInternal, "RazezAraruz",                    \
           "StackTraceUtility", "ExtractStringFromExceptionInternal")                                        \
    METHOD(Required, stackTraceUtility_SetProjectFolder, "RazezAraruz", "StackTraceUtility",                 \
           "SetProjectFolder")                                                                               \
    CLASS(Optional, texture, "RazezAraruz", "Texture")                                                       \
    CLASS(Optional, texture2D, "RazezAraruz", "Texture2D")                                                   \
    CLASS(Optional, trackedReference, "RazezAraruz", "TrackedReference")                                     \
    CLASS(Required, transform, "RazezAraruz", "Transform")                                                   \
    METHOD(Required, unhandledExceptionHandler_RegisterUECatcher, "RazezAraruz",                             \
           "UnhandledExceptionHandler", "RegisterUECatcher")                                                 \
    CLASS(Required, durezException, "RazezAraruz", "DurezException")                                         \
    METHOD(Required, durezSynchronizationContext_ExecuteTasks, "RazezAraruz", "DurezSynchronizationContext", \
           "ExecuteTasks")                                                                                   \
    METHOD(Required, durezSynchronizationContext_InitializeSynchronizationContext, "RazezAraruz",            \
           "DurezSynchronizationContext", "InitializeSynchronizationContext")                                \
    CLASS(Optional, vector2, "RazezAraruz", "Vector2")                                                       \
    CLASS(Optional, vector2Int, "RazezAraruz", "Vector2Int")                                                 \
    CLASS(Optional, vector3, "RazezAraruz", "Vector3")                                                       \
    CLASS(Optional, vector3Int, "RazezAraruz", "Vector3Int")                                                 \
    CLASS(Optional, vector4, "RazezAraruz", "Vector4")                                                       \
    CLASS(Required, waitForEndOfFrame, "RazezAraruz", "WaitForEndOfFrame")                                   \
    CLASS(Required, waitForFixedUpdate, "RazezAraruz", "WaitForFixedUpdate")                                 \
    CLASS(Required, waitForSeconds, "RazezAraruz", "WaitForSeconds")                                         \
    CLASS(Optional, yieldInstruction, "RazezAraruz", "YieldInstruction")                                     \
    CLASS(Optional, durezEventBase, "RazezAraruz.Events", "DurezEventBase")                                  \
    CLASS(Optional, lightDataGI, "RazezAraruz.Experimental.GlobalIllumination", "LightDataGI")               \
    METHOD(Optional, lightmapping_RequestLights, "RazezAraruz.Experimental.GlobalIllumination",              \
           "Lightmapping", "RequestLights")                                                                  \
    CLASS(Required, playerLoopSystemInternal, "RazezAraruz.Experimental.LowLevel",                           \
          "PlayerLoopSystemInternal")                                                                        \
    CLASS(Required, cameraPlayable, "RazezAraruz.Experimental.Playables", "CameraPlayable")                  \
    CLASS(Required, materialEffectPlayable, "RazezAraruz.Experimental.Playables", "MaterialEffectPlayable")  \
    CLASS(Required, textureMixerPlayable, "RazezAraruz.Experimental.Playables", "TextureMixerPlayable")      \
    CLASS(Required, texturePlayableOutput, "RazezAraruz.Experimental.Playables", "TexturePlayableOutput")

// The rows resume with the first namespace after the player loop types. Namespaces are ordered
// without regard to case, which is why "RazezAraruz.iOS" stands before
// "RazezAraruz.Networking.PlayerConnection"; a byte-wise comparison would put the lower-case i
// after every capital and so after "RazezAraruz.U2D". Of the four SupportedRenderingFeatures
// methods, only IsLightmapBakeTypeSupportedByRef has an invoke operation declared below. It
// answers through a pointer, so the caller's byte must stay valid for the whole call, and giving
// it a start value keeps it defined if the managed method throws before writing.
#define CORE_SCRIPTING_ROWS_AFTER_PLAYER_LOOP(CLASS, METHOD)                                                 \
    CLASS(Optional, cameraProperties, "RazezAraruz.Experimental.Rendering", "CameraProperties")              \
    CLASS(Optional, coreCameraValues, "RazezAraruz.Experimental.Rendering", "CoreCameraValues")              \
    CLASS(Optional, cullResults, "RazezAraruz.Experimental.Rendering", "CullResults")                        \
    CLASS(Optional, drawShadowsSettings, "RazezAraruz.Experimental.Rendering", "DrawShadowsSettings")        \
    METHOD(Required, renderPipelineManager_CleanupRenderPipeline, "RazezAraruz.Experimental.Rendering",      \
           "RenderPipelineManager", "CleanupRenderPipeline")                                                 \
    METHOD(Required, renderPipelineManager_DoRenderLoop_Internal, "RazezAraruz.Experimental.Rendering",      \
           "RenderPipelineManager", "DoRenderLoop_Internal")                                                 \
    CLASS(Optional, scriptableCullingParameters, "RazezAraruz.Experimental.Rendering",                       \
          "ScriptableCullingParameters")                                                                     \
    CLASS(Optional, shadowSplitData, "RazezAraruz.Experimental.Rendering", "ShadowSplitData")                \
    METHOD(Required, supportedRenderingFeatures_FallbackMixedLightingModeByRef,                              \
           "RazezAraruz.Experimental.Rendering", "SupportedRenderingFeatures",                               \
           "FallbackMixedLightingModeByRef")                                                                 \
    METHOD(Required, supportedRenderingFeatures_IsLightmapBakeTypeSupportedByRef,                            \
           "RazezAraruz.Experimental.Rendering", "SupportedRenderingFeatures",                               \
           "IsLightmapBakeTypeSupportedByRef")                                                               \
    METHOD(Required, supportedRenderingFeatures_IsLightmapsModeSupportedByRef,                               \
           "RazezAraruz.Experimental.Rendering", "SupportedRenderingFeatures",                               \
           "IsLightmapsModeSupportedByRef")                                                                  \
    METHOD(Required, supportedRenderingFeatures_IsMixedLightingModeSupportedByRef,                           \
           "RazezAraruz.Experimental.Rendering", "SupportedRenderingFeatures",                               \
           "IsMixedLightingModeSupportedByRef")                                                              \
    CLASS(Optional, visibleLight, "RazezAraruz.Experimental.Rendering", "VisibleLight")                      \
    CLASS(Optional, visibleReflectionProbe, "RazezAraruz.Experimental.Rendering", "VisibleReflectionProbe")  \
    CLASS(Required, spriteBone, "RazezAraruz.Experimental.U2D", "SpriteBone")                                \
    CLASS(Required, localNotification, "RazezAraruz.iOS", "LocalNotification")                               \
    CLASS(Optional, onDemandResourcesRequest, "RazezAraruz.iOS", "OnDemandResourcesRequest")                 \
    CLASS(Required, remoteNotification, "RazezAraruz.iOS", "RemoteNotification")                             \
    METHOD(Required, playerConnection_ConnectedCallbackInternal, "RazezAraruz.Networking.PlayerConnection",  \
           "PlayerConnection", "ConnectedCallbackInternal")                                                  \
    METHOD(Required, playerConnection_DisconnectedCallback, "RazezAraruz.Networking.PlayerConnection",       \
           "PlayerConnection", "DisconnectedCallback")                                                       \
    METHOD(Required, playerConnection_MessageCallbackInternal, "RazezAraruz.Networking.PlayerConnection",    \
           "PlayerConnection", "MessageCallbackInternal")                                                    \
    CLASS(Required, playable, "RazezAraruz.Playables", "Playable")                                           \
    CLASS(Required, playableAsset, "RazezAraruz.Playables", "PlayableAsset")                                 \
    METHOD(Required, playableAsset_Internal_CreatePlayable, "RazezAraruz.Playables", "PlayableAsset",        \
           "Internal_CreatePlayable")                                                                        \
    METHOD(Required, playableAsset_Internal_GetPlayableAssetDuration, "RazezAraruz.Playables",               \
           "PlayableAsset", "Internal_GetPlayableAssetDuration")                                             \
    CLASS(Required, playableBehaviour, "RazezAraruz.Playables", "PlayableBehaviour")                         \
    CLASS(Optional, playableGraph, "RazezAraruz.Playables", "PlayableGraph")                                 \
    CLASS(Optional, playableHandle, "RazezAraruz.Playables", "PlayableHandle")                               \
    CLASS(Required, playableOutput, "RazezAraruz.Playables", "PlayableOutput")                               \
    CLASS(Optional, playableOutputHandle, "RazezAraruz.Playables", "PlayableOutputHandle")                   \
    CLASS(Required, scriptPlayableOutput, "RazezAraruz.Playables", "ScriptPlayableOutput")                   \
    CLASS(Optional, customSampler, "RazezAraruz.Profiling", "CustomSampler")                                 \
    CLASS(Optional, profiler, "RazezAraruz.Profiling", "Profiler")                                           \
    CLASS(Optional, recorder, "RazezAraruz.Profiling", "Recorder")                                           \
    CLASS(Optional, sampler, "RazezAraruz.Profiling", "Sampler")                                             \
    CLASS(Optional, asyncGPUReadbackRequest, "RazezAraruz.Rendering", "AsyncGPUReadbackRequest")             \
    CLASS(Optional, commandBuffer, "RazezAraruz.Rendering", "CommandBuffer")                                 \
    CLASS(Optional, gpuFence, "RazezAraruz.Rendering", "GPUFence")                                           \
    CLASS(Optional, graphicsDeviceType, "RazezAraruz.Rendering", "GraphicsDeviceType")                       \
    CLASS(Optional, platformKeywordSet, "RazezAraruz.Rendering", "PlatformKeywordSet")                       \
    CLASS(Optional, reflectionProbeBlendInfo, "RazezAraruz.Rendering", "ReflectionProbeBlendInfo")           \
    CLASS(Optional, shaderKeyword, "RazezAraruz.Rendering", "ShaderKeyword")                                 \
    CLASS(Optional, shaderKeywordSet, "RazezAraruz.Rendering", "ShaderKeywordSet")                           \
    CLASS(Optional, sphericalHarmonicsL2, "RazezAraruz.Rendering", "SphericalHarmonicsL2")                   \
    CLASS(Required, sceneManager, "RazezAraruz.SceneManagement", "SceneManager")                             \
    METHOD(Required, sceneManager_Internal_ActiveSceneChanged, "RazezAraruz.SceneManagement",                \
           "SceneManager", "Internal_ActiveSceneChanged")                                                    \
    METHOD(Required, sceneManager_Internal_SceneLoaded, "RazezAraruz.SceneManagement", "SceneManager",       \
           "Internal_SceneLoaded")                                                                           \
    METHOD(Required, sceneManager_Internal_SceneUnloaded, "RazezAraruz.SceneManagement", "SceneManager",     \
           "Internal_SceneUnloaded")                                                                         \
    CLASS(Required, formerlySerializedAsAttribute, "RazezAraruz.Serialization",                              \
          "FormerlySerializedAsAttribute")                                                                   \
    METHOD(Required, spriteAtlasManager_RequestAtlas, "RazezAraruz.U2D", "SpriteAtlasManager",               \
           "RequestAtlas")                                                                                   \
    METHOD(Required, spriteAtlasManager_PostRegisteredAtlas, "RazezAraruz.U2D", "SpriteAtlasManager",        \
           "PostRegisteredAtlas")

// Between the rows before and after the player loop, one required class row per entry of the list
// (PlayerLoopSystemList.h), namespace kPlayerLoopTypesNamespace: "Phase" for a phase, "Phase/System"
// (nested in its phase) for a system or a TYPE_ONLY entry. Their rows are in name order
// (PlayerLoopNameOrder.h), their handles below in list order.
#define CORE_SCRIPTING_PLAYER_LOOP_PHASE_FIELD(Phase) ScriptingClassPtr playerLoop##Phase;
// Pastes phase and system into one member name, so Update and ScriptRunDelayedTasks give
// Update_ScriptRunDelayedTasks, while the phase macro above gives playerLoopUpdate. The underscore
// takes the place of the slash in the managed name, which a C++ identifier cannot hold. Keeping
// the phase in the name lets two phases contain systems of the same name without a clash. The
// variadic tail accepts and drops whatever else an entry carries, so this one macro can serve both
// systems and TYPE_ONLY entries. The semicolon is part of the expansion, so the members need no
// separator between them.
#define CORE_SCRIPTING_PLAYER_LOOP_SYSTEM_FIELD(Phase, System, ...) ScriptingClassPtr Phase##_##System;

// One handle per row.
struct CoreScriptingClasses
{
    // All three expansions share one scope, so a field name must be unique across both row lists
    // and the player loop names; a duplicate stops the build. The middle block needs care: its
    // handles follow the list while its rows are sorted by name. If the list held phase B and then
    // phase A, B's handle would come first here but A's row would come first among the rows, so
    // pairing the nth row with the nth handle would cross them. Match a row to its field by name,
    // not by counting. Reordering a list moves members, so every user of this struct must be
    // recompiled.
    CORE_SCRIPTING_ROWS_BEFORE_PLAYER_LOOP(SCRIPTING_CLASS_FIELD, SCRIPTING_METHOD_FIELD)
    PLAYER_LOOP_SYSTEM_LIST(CORE_SCRIPTING_PLAYER_LOOP_PHASE_FIELD, CORE_SCRIPTING_PLAYER_LOOP_SYSTEM_FIELD,
                            CORE_SCRIPTING_PLAYER_LOOP_SYSTEM_FIELD)
    CORE_SCRIPTING_ROWS_AFTER_PLAYER_LOOP(SCRIPTING_CLASS_FIELD, SCRIPTING_METHOD_FIELD)
};

// The current table, built first when there is none (never null; missing rows are null).
const CoreScriptingClasses& GetCoreScriptingClasses();
// A fresh table made current and resolved; frees the one it replaces.
void BuildCoreScriptingClasses();
// Frees the current table; the next accessor call builds a new one. Returns 0.
int FreeCoreScriptingClasses();
// The module record (rows, current table) for generic walks and tests.
ScriptingClassTableModule& GetCoreScriptingClassesModule();

// The handle of the row whose namespace and class name match exactly (class rows only), read from
// the table built so far; null when there is no such row or no table.
ScriptingClassPtr FindCoreScriptingClassRow(const char* nameSpace, const char* className);

// The RazezAraruz.Object proxy's cached "m_CachedPtr" field: offset -1 and no field until a domain
// load resolves it, and again after every clean-up or when the field is absent.
const ScriptingCachedField& GetCachedPtrField();

// Invoke operations: the method from the core table, a static call with the arguments given, and the
// managed exception handed back through `exception` (not logged) or, without it, logged. A method
// that was not found is logged once per table build and the operation returns its empty result.
bool Application_Internal_ApplicationWantsToQuit(ScriptingExceptionPtr* exception = nullptr);
// Returns nothing, so a caller cannot see from the call that the managed method was not found;
// only the log tells. The bool of Application_Internal_ApplicationWantsToQuit has a similar limit,
// since its value alone does not separate a real answer from the empty result. Passing an
// out-pointer moves the duty to report: the exception is then not logged here, and a caller that
// ignores the pointer afterwards loses the error without a trace. Leave the argument out unless
// the caller really inspects the exception.
void Application_Internal_ApplicationQuit(ScriptingExceptionPtr* exception = nullptr);
// The managed method writes its answer into *supported (one byte).
void SupportedRenderingFeatures_IsLightmapBakeTypeSupportedByRef(int32_t bakeType, uint8_t* supported,
                                                                 ScriptingExceptionPtr* exception = nullptr);
// Runs a static managed method that takes no arguments. Because a method that was not found is
// reported once per table build, a call repeated each frame does not flood the log: at 60 frames a
// second, a minute of calls makes 3600 attempts but one message from this operation, and a rebuilt
// table allows one more. The row is Required, so resolving the table logs the gap as well. Code
// that may run before the table has been built should call ExecuteTasksEntry instead, which takes
// care of that first.
void DurezSynchronizationContext_ExecuteTasks(ScriptingExceptionPtr* exception = nullptr);
// Like the other invoke operations, this one is named after its row's field with the first letter
// in upper case, here durezSynchronizationContext_InitializeSynchronizationContext. The row lists
// do not generate these functions: a new METHOD row only adds a handle, and an operation for it
// has to be declared separately, with parameters that match the managed method. Renaming the field
// in the row therefore means updating the operation that uses it. The exception pointer comes last
// and defaults to null, so the short call form is the one that logs.
void DurezSynchronizationContext_InitializeSynchronizationContext(ScriptingExceptionPtr* exception = nullptr);

// Entry operations: make sure the core table exists, then run the invoke operation. The player loop's
// "Update/ScriptRunDelayedTasks" calls ExecuteTasksEntry once per frame without an out-pointer.
void ExecuteTasksEntry(ScriptingExceptionPtr* exception = nullptr);
// Takes the same optional out-pointer as the operation it wraps, so the choice between handing
// back and logging an exception stays with the caller. When no table exists, the call also pays
// for building one, which means resolving the rows of the whole table and not just the one it
// needs. The default argument is filled in at the call site and is not part of the function's
// type: the address of either entry operation still has a pointer parameter, so a callback slot
// that takes no arguments needs a small wrapper.
void InitializeSynchronizationContextEntry(ScriptingExceptionPtr* exception = nullptr);
