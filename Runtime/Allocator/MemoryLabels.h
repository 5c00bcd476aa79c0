/*
 * Defines the key that ties a block of memory to an allocator and to a live count. The label list
 * is a macro that takes another macro, so one set of entries expands here into numeric identifiers
 * and typed constants, and in MemoryLabels.cpp into the name table; an entry's position is
 * therefore its identifier and its table index at once. Callers pass a MemLabelId by value to
 * allocation, reallocation and free, and the memory manager uses the number inside it to index its
 * per-label arrays, or its custom table after subtracting the first custom identifier. The
 * constants need no run-time initialisation, so static constructors can use them before main.
 */
#pragma once
// Memory labels: every allocation, reallocation and free names one. The built-in labels come from
// the single list below, which yields both the enumeration and the names printed in memory reports.
// Identifiers 0..145 are built in (1..4 the temporary labels, 6 and above the regular ones);
// 146..657 are custom labels, one per slot of the memory manager's custom table.

#include <cstdint>

// MEM_LABEL_ENTRY(name, text): the enumerator kMem<name> and its report name, in identifier order.
#define MEM_LABEL_LIST(MEM_LABEL_ENTRY)                                                                      \
    MEM_LABEL_ENTRY(TempLabels, "TempLabels")                           /* 0 */                              \
    MEM_LABEL_ENTRY(TempAlloc, "TempAlloc")                             /* 1 */                              \
    MEM_LABEL_ENTRY(TempJobAlloc, "TempJobAlloc")                       /* 2 */                              \
    MEM_LABEL_ENTRY(TempOverflow, "TempOverflow")                       /* 3 */                              \
    MEM_LABEL_ENTRY(TempBackgroundJobAlloc, "TempBackgroundJobAlloc")   /* 4 */                              \
    MEM_LABEL_ENTRY(RegularLabels, "RegularLabels")                     /* 5 */                              \
    MEM_LABEL_ENTRY(Default, "Default")                                 /* 6 */                              \
    MEM_LABEL_ENTRY(Permanent, "Permanent")                             /* 7 */                              \
    MEM_LABEL_ENTRY(Log, "Log")                                         /* 8 */                              \
    MEM_LABEL_ENTRY(NewDelete, "NewDelete")                             /* 9 */                              \
    MEM_LABEL_ENTRY(MallocFree, "MallocFree")                           /* 10 */                             \
    MEM_LABEL_ENTRY(Thread, "Thread")                                   /* 11 */                             \
    MEM_LABEL_ENTRY(PVS, "PVS")                                         /* 12 */                             \
    MEM_LABEL_ENTRY(Manager, "Manager")                                 /* 13 */                             \
    MEM_LABEL_ENTRY(DynamicGeometry, "DynamicGeometry")                 /* 14 */                             \
    MEM_LABEL_ENTRY(VertexData, "VertexData")                           /* 15 */                             \
    MEM_LABEL_ENTRY(ImmediateGeometry, "ImmediateGeometry")             /* 16 */                             \
    MEM_LABEL_ENTRY(Geometry, "Geometry")                               /* 17 */                             \
    MEM_LABEL_ENTRY(BatchedGeometry, "BatchedGeometry")                 /* 18 */                             \
    MEM_LABEL_ENTRY(Particles, "Particles")                             /* 19 */                             \
    MEM_LABEL_ENTRY(Texture, "Texture")                                 /* 20 */                             \
    MEM_LABEL_ENTRY(Shader, "Shader")                                   /* 21 */                             \
    MEM_LABEL_ENTRY(Material, "Material")                               /* 22 */                             \
    MEM_LABEL_ENTRY(TextureCache, "TextureCache")                       /* 23 */                             \
    MEM_LABEL_ENTRY(GfxDevice, "GfxDevice")                             /* 24 */                             \
    MEM_LABEL_ENTRY(GfxThread, "GfxThread")                             /* 25 */                             \
    MEM_LABEL_ENTRY(Animation, "Animation")                             /* 26 */                             \
    MEM_LABEL_ENTRY(Audio, "Audio")                                     /* 27 */                             \
    MEM_LABEL_ENTRY(AudioData, "AudioData")                             /* 28 */                             \
    MEM_LABEL_ENTRY(AudioProcessing, "AudioProcessing")                 /* 29 */                             \
    MEM_LABEL_ENTRY(AudioTemp, "AudioTemp")                             /* 30 */                             \
    MEM_LABEL_ENTRY(FMOD, "FMOD")                                       /* 31 */                             \
    MEM_LABEL_ENTRY(FMODStream, "FMODStream")                           /* 32 */                             \
    MEM_LABEL_ENTRY(FMODSample, "FMODSample")                           /* 33 */                             \
    MEM_LABEL_ENTRY(FMODExtraDSP, "FMODExtraDSP")                       /* 34 */                             \
    MEM_LABEL_ENTRY(Font, "Font")                                       /* 35 */                             \
    MEM_LABEL_ENTRY(Physics, "Physics")                                 /* 36 */                             \
    MEM_LABEL_ENTRY(Physics2D, "Physics2D")                             /* 37 */                             \
    MEM_LABEL_ENTRY(Serialization, "Serialization")                     /* 38 */                             \
    MEM_LABEL_ENTRY(Input, "Input")                                     /* 39 */                             \
    MEM_LABEL_ENTRY(IO, "IO")                                           /* 40 */                             \
    MEM_LABEL_ENTRY(IO2, "IO2")                                         /* 41 */                             \
    MEM_LABEL_ENTRY(ThreadStack, "ThreadStack")                         /* 42 */                             \
    MEM_LABEL_ENTRY(JobScheduler, "JobScheduler")                       /* 43 */                             \
    MEM_LABEL_ENTRY(TextAsset, "TextAsset")                             /* 44 */                             \
    MEM_LABEL_ENTRY(GarbageCollector, "GarbageCollector")               /* 45 */                             \
    MEM_LABEL_ENTRY(GLib, "GLib")                                       /* 46 */                             \
    MEM_LABEL_ENTRY(GLibImage, "GLibImage")                             /* 47 */                             \
    MEM_LABEL_ENTRY(Mono, "Mono")                                       /* 48 */                             \
    MEM_LABEL_ENTRY(MonoCode, "MonoCode")                               /* 49 */                             \
    MEM_LABEL_ENTRY(ScriptingNativeRuntime, "ScriptingNativeRuntime")   /* 50 */                             \
    MEM_LABEL_ENTRY(BaseObject, "BaseObject")                           /* 51 */                             \
    MEM_LABEL_ENTRY(Resource, "Resource")                               /* 52 */                             \
    MEM_LABEL_ENTRY(Renderer, "Renderer")                               /* 53 */                             \
    MEM_LABEL_ENTRY(Transform, "Transform")                             /* 54 */                             \
    MEM_LABEL_ENTRY(File, "File")                                       /* 55 */                             \
    MEM_LABEL_ENTRY(Network, "Network")                                 /* 56 */                             \
    MEM_LABEL_ENTRY(WebCam, "WebCam")                                   /* 57 */                             \
    MEM_LABEL_ENTRY(Profiler, "Profiler")                               /* 58 */                             \
    MEM_LABEL_ENTRY(MemoryProfiler, "MemoryProfiler")                   /* 59 */                             \
    MEM_LABEL_ENTRY(MemoryProfilerString, "MemoryProfilerString")       /* 60 */                             \
    MEM_LABEL_ENTRY(Culling, "Culling")                                 /* 61 */                             \
    MEM_LABEL_ENTRY(Skinning, "Skinning")                               /* 62 */                             \
    MEM_LABEL_ENTRY(Terrain, "Terrain")                                 /* 63 */                             \
    MEM_LABEL_ENTRY(TerrainPhysics, "TerrainPhysics")                   /* 64 */                             \
    MEM_LABEL_ENTRY(Wind, "Wind")                                       /* 65 */                             \
    MEM_LABEL_ENTRY(Shadow, "Shadow")                                   /* 66 */                             \
    MEM_LABEL_ENTRY(STL, "STL")                                         /* 67 */                             \
    MEM_LABEL_ENTRY(String, "String")                                   /* 68 */                             \
    MEM_LABEL_ENTRY(StaticString, "StaticString")                       /* 69 */                             \
    MEM_LABEL_ENTRY(DynamicArray, "DynamicArray")                       /* 70 */                             \
    MEM_LABEL_ENTRY(HashMap, "HashMap")                                 /* 71 */                             \
    MEM_LABEL_ENTRY(Pair, "Pair")                                       /* 72 */                             \
    MEM_LABEL_ENTRY(UTF16String, "UTF16String")                         /* 73 */                             \
    MEM_LABEL_ENTRY(Utility, "Utility")                                 /* 74 */                             \
    MEM_LABEL_ENTRY(Curl, "Curl")                                       /* 75 */                             \
    MEM_LABEL_ENTRY(PoolAlloc, "PoolAlloc")                             /* 76 */                             \
    MEM_LABEL_ENTRY(AI, "AI")                                           /* 77 */                             \
    MEM_LABEL_ENTRY(TypeTree, "TypeTree")                               /* 78 */                             \
    MEM_LABEL_ENTRY(ScriptManager, "ScriptManager")                     /* 79 */                             \
    MEM_LABEL_ENTRY(Sprites, "Sprites")                                 /* 80 */                             \
    MEM_LABEL_ENTRY(SpriteAtlas, "SpriteAtlas")                         /* 81 */                             \
    MEM_LABEL_ENTRY(GI, "GI")                                           /* 82 */                             \
    MEM_LABEL_ENTRY(Rudo, "Rudo")                                       /* 83 */                             \
    MEM_LABEL_ENTRY(ClusterRenderer, "ClusterRenderer")                 /* 84 */                             \
    MEM_LABEL_ENTRY(ClusterInput, "ClusterInput")                       /* 85 */                             \
    MEM_LABEL_ENTRY(Director, "Director")                               /* 86 */                             \
    MEM_LABEL_ENTRY(GPUMemory, "GPUMemory")                             /* 87 */                             \
    MEM_LABEL_ENTRY(CloudService, "CloudService")                       /* 88 */                             \
    MEM_LABEL_ENTRY(WebRequest, "WebRequest")                           /* 89 */                             \
    MEM_LABEL_ENTRY(VR, "VR")                                           /* 90 */                             \
    MEM_LABEL_ENTRY(AR, "AR")                                           /* 91 */                             \
    MEM_LABEL_ENTRY(SceneManager, "SceneManager")                       /* 92 */                             \
    MEM_LABEL_ENTRY(Video, "Video")                                     /* 93 */                             \
    MEM_LABEL_ENTRY(LazyScriptCache, "LazyScriptCache")                 /* 94 */                             \
    MEM_LABEL_ENTRY(Tilemap, "Tilemap")                                 /* 95 */                             \
    MEM_LABEL_ENTRY(Speech, "Speech")                                   /* 96 */                             \
    MEM_LABEL_ENTRY(SceneLoad, "SceneLoad")                             /* 97 */                             \
    MEM_LABEL_ENTRY(ManagedAttributeManager, "ManagedAttributeManager") /* 98 */                             \
    MEM_LABEL_ENTRY(TextureStreaming, "TextureStreaming")               /* 99 */                             \
    MEM_LABEL_ENTRY(iOSReplayKit, "iOSReplayKit")                       /* 100 */                            \
    MEM_LABEL_ENTRY(NativeArray, "NativeArray")                         /* 101 */                            \
    MEM_LABEL_ENTRY(ScreenCapture, "ScreenCapture")                     /* 102 */                            \
    MEM_LABEL_ENTRY(Camera, "Camera")                                   /* 103 */                            \
    MEM_LABEL_ENTRY(Secure, "Secure")                                   /* 104 */                            \
    MEM_LABEL_ENTRY(Yoga, "Yoga")                                       /* 105 */                            \
    MEM_LABEL_ENTRY(Test, "Test")                                       /* 106 */                            \
    MEM_LABEL_ENTRY(EditorGui, "EditorGui")                             /* 107 */                            \
    MEM_LABEL_ENTRY(EditorUtility, "EditorUtility")                     /* 108 */                            \
    MEM_LABEL_ENTRY(VersionControl, "VersionControl")                   /* 109 */                            \
    MEM_LABEL_ENTRY(UndoBuffer, "UndoBuffer")                           /* 110 */                            \
    MEM_LABEL_ENTRY(Undo, "Undo")                                       /* 111 */                            \
    MEM_LABEL_ENTRY(AssetDatabase, "AssetDatabase")                     /* 112 */                            \
    MEM_LABEL_ENTRY(AssetUsage, "AssetUsage")                           /* 113 */                            \
    MEM_LABEL_ENTRY(StreamingManager, "StreamingManager")               /* 114 */                            \
    MEM_LABEL_ENTRY(PreviewImage, "PreviewImage")                       /* 115 */                            \
    MEM_LABEL_ENTRY(AssetImporter, "AssetImporter")                     /* 116 */                            \
    MEM_LABEL_ENTRY(RestService, "RestService")                         /* 117 */                            \
    MEM_LABEL_ENTRY(FBXImporter, "FBXImporter")                         /* 118 */                            \
    MEM_LABEL_ENTRY(EditorGi, "EditorGi")                               /* 119 */                            \
    MEM_LABEL_ENTRY(ProgressiveLightmapper, "ProgressiveLightmapper")   /* 120 */                            \
    MEM_LABEL_ENTRY(Yaml, "Yaml")                                       /* 121 */                            \
    MEM_LABEL_ENTRY(Reserved122, "Reserved")      /* 122: keeps its place; nothing allocates under it */     \
    MEM_LABEL_ENTRY(DurezConnect, "DurezConnect") /* 123 */                                                  \
    MEM_LABEL_ENTRY(WebViewCallback, "WebViewCallback")               /* 124 */                              \
    MEM_LABEL_ENTRY(Devodi, "Devodi")                                 /* 125 */                              \
    MEM_LABEL_ENTRY(PackageManager, "PackageManager")                 /* 126 */                              \
    MEM_LABEL_ENTRY(DrivenProperties, "DrivenProperties")             /* 127 */                              \
    MEM_LABEL_ENTRY(LauncherClient, "LauncherClient")                 /* 128 */                              \
    MEM_LABEL_ENTRY(WebSocketClient, "WebSocketClient")               /* 129 */                              \
    MEM_LABEL_ENTRY(Bootstrap, "Bootstrap")                           /* 130 */                              \
    MEM_LABEL_ENTRY(PSP2GXMBuffers, "PSP2GXMBuffers")                 /* 131 */                              \
    MEM_LABEL_ENTRY(PSP2GXMVertexData, "PSP2GXMVertexData")           /* 132 */                              \
    MEM_LABEL_ENTRY(PS4ShaderUcode, "PS4ShaderUcode")                 /* 133 */                              \
    MEM_LABEL_ENTRY(TLS, "TLS")                                       /* 134 */                              \
    MEM_LABEL_ENTRY(XboxOneGpuOnionMemory, "XboxOneGpuOnionMemory")   /* 135 */                              \
    MEM_LABEL_ENTRY(XboxOneGpuGarlicMemory, "XboxOneGpuGarlicMemory") /* 136 */                              \
    MEM_LABEL_ENTRY(InvalidAlloc, "InvalidAlloc")                     /* 137 */                              \
    MEM_LABEL_ENTRY(SketchUp, "SketchUp")                             /* 138 */                              \
    MEM_LABEL_ENTRY(SpatialMapping, "SpatialMapping")                 /* 139 */                              \
    MEM_LABEL_ENTRY(GestureRecognition, "GestureRecognition")         /* 140 */                              \
    MEM_LABEL_ENTRY(HolographicPersistence, "HolographicPersistence") /* 141 */                              \
    MEM_LABEL_ENTRY(HolographicSharing, "HolographicSharing")         /* 142 */                              \
    MEM_LABEL_ENTRY(HolographicAnchors, "HolographicAnchors")         /* 143 */                              \
    MEM_LABEL_ENTRY(AssetReference, "AssetReference")                 /* 144 */                              \
    MEM_LABEL_ENTRY(CachingManager, "CachingManager")                 /* 145 */

// Inserting an entry in the list renumbers each label after it and moves the custom range. The
// order carries meaning too: the memory manager treats identifiers from 0 up to but not including
// kMemRegularLabelsId as temporary, and gives size classes only from that marker upward, so a
// regular label placed before the marker would be handled as temporary memory. The fixed int32_t
// underlying type lets an enumerator initialise MemLabelId::identifier without narrowing, and lets
// the manager cast its int32_t loop counters back to this type.
enum MemLabelIdentifier : int32_t
{
// Ignores the report text and pastes an Id suffix onto the name: Default becomes kMemDefaultId.
// The suffix is needed because the enumeration is unscoped, so its enumerators share a scope with
// the MemLabelId constants made further down; without it kMemDefault would be declared twice.
#define MEM_LABEL_ENUM(name, text) kMem##name##Id,
    // No entry has an initialiser, so numbering starts at 0 and rises by one: TempLabels is 0,
    // Default 6, CachingManager 145. Each expansion ends with its own comma, which lets
    // kMemLabelCount follow directly and take the next value, one past the last built-in label.
    // That makes it both the array size for per-label tables and the exclusive bound of their
    // range checks.
    MEM_LABEL_LIST(MEM_LABEL_ENUM)
#undef MEM_LABEL_ENUM
        kMemLabelCount, // 146 built-in labels
    // Custom identifiers start exactly where the built-in ones stop. The manager tests the
    // built-in range first, so a custom identifier below kMemLabelCount would be looked up as a
    // built-in label. The table slot is the identifier minus this value: 146 is slot 0 and 200 is
    // slot 54.
    kMemFirstCustomLabelId = kMemLabelCount,
    // A number of slots, not an identifier, although 512 as an identifier would fall in the custom
    // range (slot 366). The manager also uses it as the end mark of its free list: each free slot
    // holds the index of the next, so slot 511 starts out holding 512, and a list head of 512
    // means that no slot is left and registration fails. Free links and allocator pointers share
    // the same table entries and are told apart by a threshold, so this count must stay below that
    // threshold if it grows.
    kMemCustomLabelCount = 512,
    // Exclusive end of the valid identifiers: 146 + 512 = 658, so 657 is the last one and maps to
    // slot 511. Range checks must use less-than here; accepting 658 would index one entry past the
    // custom table.
    kMemLabelIdentifierEnd = kMemFirstCustomLabelId + kMemCustomLabelCount,
};

// The name table and the enumeration grow together because they share the list, so this guards the
// number itself: adding or removing an entry stops the build until 146 is changed here, which is
// the moment to update the ranges written out in the comments. It does not notice two entries that
// swap places, or one added while another is removed, since the count stays the same.
static_assert(kMemLabelCount == 146, "the built-in label table has 146 entries");

// A distinct type around the number, so that a plain integer such as a size or an alignment does
// not convert silently into a label argument. It is an aggregate without a constructor:
// MemLabelId{} holds 0, which is the TempLabels group marker, while a local declared without
// braces holds an indeterminate value. The manager reads 0 in a label's substitute field as having
// no substitute, so label 0 cannot itself serve as one.
struct MemLabelId
{
    // Not validated on construction, so code that indexes with it must check the range first.
    // Being signed, it needs a test at both ends, or a cast to uint32_t as in the manager's
    // small-block paths, where -1 becomes 4294967295 and fails the single comparison with 146.
    int32_t identifier;

    // Equality is that of the number alone. Each manager has its own custom table, so custom label
    // 146 of one manager equals 146 of another although their allocators may differ. A released
    // slot goes to the head of the free list and is handed out by the next registration, so a
    // stale copy of a released label can compare equal to a newer one.
    constexpr bool operator==(const MemLabelId& o) const { return identifier == o.identifier; }
    // Must remain the exact opposite of operator==; a field added to the type has to enter both
    // comparisons.
    constexpr bool operator!=(const MemLabelId& o) const { return identifier != o.identifier; }
};

// Wraps a number without checking it. The manager uses it for identifiers computed at run time: a
// registration that takes slot 10 returns MakeMemLabel(146 + 10), label 156. A number outside
// 0..657 still gives a label, but the manager finds no allocator for it and its report name is
// empty.
constexpr MemLabelId MakeMemLabel(int32_t identifier)
{
    // The braces reject narrowing, but the argument was already converted to int32_t at the call,
    // so a caller with a wider value has to check its range before casting, as custom registration
    // does with its size_t slot.
    return MemLabelId{identifier};
}

// kMemTempAlloc, kMemDefault, kMemNewDelete, ... one constant per built-in label.
#define MEM_LABEL_CONST(name, text) inline constexpr MemLabelId kMem##name{kMem##name##Id};
// Default expands to an inline constexpr MemLabelId named kMemDefault, holding kMemDefaultId,
// which is 6. The macro supplies its own semicolon, so this line has none. Being inline, each
// constant is one object across all units that include the header. The group markers 0 and 5 and
// the reserved entry 122 get constants as well, so the existence of a constant does not mean that
// a label is meant for allocation.
MEM_LABEL_LIST(MEM_LABEL_CONST)
#undef MEM_LABEL_CONST

// Report name of a label: the built-in name, "Custom" for a custom label, "" out of range.
const char* GetMemLabelName(MemLabelId label);

// True for identifiers 1 to 4, which takes in the job labels and TempOverflow as well as
// TempAlloc. The group marker 0 is excluded, unlike in the manager's own IsTemporaryLabel, which
// accepts 0 to 4. Negative, regular and custom identifiers give false.
inline constexpr bool IsTempLabel(MemLabelId label)
{
    // Relies on the temporary labels being adjacent in the list: TempOverflow, 3, passes both
    // tests, while RegularLabels, 5, fails the second. A temporary label added after
    // TempBackgroundJobAlloc but before RegularLabels would count as temporary in the manager and
    // not here, unless the upper bound moves with it.
    return label.identifier >= kMemTempAllocId && label.identifier <= kMemTempBackgroundJobAllocId;
}
