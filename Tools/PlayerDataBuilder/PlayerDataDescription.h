#pragma once
// The data builder's input: a small JSON description of a player data folder, read and checked here
// into plain records before anything is built or written. The description is outside input: every
// value's type, every name and path, the parent references and the hierarchy's shape are checked,
// and the first fault is reported as one line ("<where>: <what>") with a failure result. The JSON is
// parsed without recursion, and sizes are capped, so a hostile file can neither exhaust the stack nor
// make the builder allocate without bound.
//
// Shape (every key optional unless marked):
//   {
//     "dataFolder": "Data",                    the folder written, relative to the output folder
//     "bootConfig": { "key": "value", ... },   lines of boot.config (strings, numbers or booleans)
//     "player": { "companyName": "...", "productName": "...",     the player settings' names and
//                 "gpuSkinning": false,                           whether skinning runs on the device
//                 "colorSpace": 0,                                0 gamma, 1 linear (m_ActiveColorSpace)
//                 "enabledVRDevices": ["simulated"],              the VR devices the player may load
//                 "stereoRenderingPath": 0 },                     0 multi-pass, 1 single-pass, 2 instancing
//     "splash": { "show": true, ... },         the splash screen's settings (PlayerDataSplash.h)
//     "scene": {                               the first scene (level0) (this or "scenes" required)
//       "path": "Assets/Scenes/First.durez",   its asset path in the build settings' scene list
//       "objects": [ OBJECT, ... ] },
//     "include": [ "../Levels/pack.json" ],    descriptions whose resources and assets this one shares
//                                              (paths relative to this file; read by the builder)
//     "scenes": [ SCENE, ... ],                the scenes in build order (level0, level1, ...), each
//                                              as "scene" is; paths distinct, at most
//                                              kDescriptionMaxScenes
//     "resources": [ { "path": "prefabs/tile", "objects": [ OBJECT, ... ] }, ... ],
//     "assets": [ { "path": "levels/tour" (required), "class": "LevelData" (required),
//                   "name": "Tour", "fields": { ... } }, ... ]
//   }
//   OBJECT: { "name": "Board" (required), "parent": "Root" or null, "active": true, "layer": 0,
//             "tag": "MainCamera",
//             "position": [x, y, z], "rotation": [x, y, z, w], "scale": [x, y, z],
//             "rect": { "anchorMin": [x, y], "anchorMax": [x, y], "anchoredPosition": [x, y],
//                       "sizeDelta": [x, y], "pivot": [x, y] },   a rect transform for the transform;
//                       the values not given keep a new rect transform's
//             "components": [ "ClassName" or { "class": "ClassName", "fields": { "m_Alpha": 0.5 } }, ... ],
//             "scripts": [ { "class": "Samples.LapRunner" (required),
//                            "fields": { "speed": 2.0, "label": "Runner", "checkpoints": [1, 2] } } ] }
//   "typeTrees": true                          whether the serialized files carry type trees
// Names are unique within one object list (parents are named); a resource is one hierarchy (one
// root). Component class names and tags are checked against the engine's classes and built-in tags
// by the builder, which knows them (PlayerDataWriter.h). Not thread-safe state: plain functions over their
// arguments.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Tools/PlayerDataBuilder/PlayerDataAnimationClips.h"
#include "Tools/PlayerDataBuilder/PlayerDataAnimatorControllers.h"
#include "Tools/PlayerDataBuilder/PlayerDataAudioClips.h"
#include "Tools/PlayerDataBuilder/PlayerDataAudioMixers.h"
#include "Tools/PlayerDataBuilder/PlayerDataAvatars.h"
#include "Tools/PlayerDataBuilder/PlayerDataRenderTextures.h"
#include "Tools/PlayerDataBuilder/PlayerDataVideoClips.h"
#include "Tools/PlayerDataBuilder/PlayerDataFlares.h"
#include "Tools/PlayerDataBuilder/PlayerDataFonts.h"
#include "Tools/PlayerDataBuilder/PlayerDataMeshes.h"
#include "Tools/PlayerDataBuilder/PlayerDataPhysicMaterials.h"
#include "Tools/PlayerDataBuilder/PlayerDataSplash.h"
#include "Tools/PlayerDataBuilder/PlayerDataSprites.h"
#include "Tools/PlayerDataBuilder/PlayerDataTextures.h"

// Caps on what one description may ask for.
inline constexpr size_t kDescriptionMaxFileSize = 16u << 20;
inline constexpr size_t kDescriptionMaxObjectsPerList = 10000;
inline constexpr size_t kDescriptionMaxResources = 1000;
inline constexpr size_t kDescriptionMaxComponentsPerObject = 64;
inline constexpr size_t kDescriptionMaxHierarchyDepth = 128;
inline constexpr size_t kDescriptionMaxNameLength = 1024;
inline constexpr size_t kDescriptionMaxBootConfigEntries = 1000;
inline constexpr size_t kDescriptionMaxScenes = 64;
inline constexpr size_t kDescriptionMaxIncludes = 16;
inline constexpr int32_t kDescriptionLayerCount = 32;

inline constexpr char kDescriptionDefaultDataFolder[] = "Data";
// The bundle's file of Info keys.
inline constexpr char kDescriptionInfoFileName[] = "info.json";
inline constexpr size_t kDescriptionMaxInfoKeys = 256;

// A field value of a script: a boolean, a number, a string, null, an array, or an object (a nested
// serializable class or structure by field name, a curve's keys and wrap modes, or a reference to an
// object of the data: {"object": name} or {"resource": path}). Arrays hold any values (an array of
// arrays gives a List<Vector3>'s vectors or a curve's keys), and values nest at most
// kDescriptionMaxValueDepth deep. Whether a value suits its field is the
// builder's check, which knows the fields.
struct DescribedValue
{
    enum class Kind
    {
        kNull,
        kBoolean,
        kNumber,
        kString,
        kArray,
        kObject,
    };
    Kind kind = Kind::kNull;
    bool boolean = false;
    double number = 0.0;
    bool integral = false; // a number written without fraction or exponent that fits 64 bits
    int64_t integer = 0;   // its value when integral
    std::string text;
    // An array's elements; an object's member values, named by memberNames in written order.
    std::vector<DescribedValue> elements;
    std::vector<std::string> memberNames;

    // The member of an object by name, or null.
    const DescribedValue* Member(const std::string& name) const
    {
        for (size_t i = 0; i < memberNames.size(); ++i)
        {
            if (memberNames[i] == name)
                return &elements[i];
        }
        return nullptr;
    }
};
inline constexpr size_t kDescriptionMaxValueDepth = 16;

struct DescribedScriptField
{
    std::string name;
    DescribedValue value;
};

// A script behaviour on an object: the script class by full name ("Samples.LapRunner") and the
// values of its serialized fields, in listed order; fields not listed keep the class's defaults.
struct DescribedScript
{
    std::string className;
    std::vector<DescribedScriptField> fields;
};
inline constexpr size_t kDescriptionMaxScriptsPerObject = 64;
inline constexpr size_t kDescriptionMaxFieldsPerScript = 256;
inline constexpr size_t kDescriptionMaxFieldArrayLength = 65536;

// An interface object's rect transform: each value given replaces the new rect transform's own.
struct DescribedRect
{
    enum Value
    {
        kAnchorMin,
        kAnchorMax,
        kAnchoredPosition,
        kSizeDelta,
        kPivot,
        kValueCount,
    };
    static constexpr const char* kNames[kValueCount] = {"anchorMin", "anchorMax", "anchoredPosition",
                                                        "sizeDelta", "pivot"};
    bool given[kValueCount] = {};
    float values[kValueCount][2] = {};
};

struct DescribedObject
{
    std::string name;
    std::string parent; // empty for a root
    bool active = true;
    int32_t layer = 0;
    std::string tag; // empty: untagged
    float position[3] = {0, 0, 0};
    float rotation[4] = {0, 0, 0, 1}; // normalised
    float scale[3] = {1, 1, 1};
    bool hasRect = false; // "rect" was given: the object's transform is a rect transform
    DescribedRect rect;
    std::vector<std::string> components;  // class names besides the transform every object has
    // The stored values given for each component (parallel to components; empty: all defaults).
    std::vector<std::vector<DescribedScriptField>> componentValues;
    // A particle system's "modules" (module class name: its stored values), parallel to components.
    std::vector<std::vector<DescribedScriptField>> componentModules;
    std::vector<DescribedScript> scripts; // script behaviours, after the components
    // The name the game object is stored under when it differs from the listed name (the listed
    // name stays the key that parents and references use): the made "Pipeline" children.
    std::string storedName;
    // A standard virtual camera's "pipeline": the stage scripts of its hidden pipeline child, which
    // the reader lists as a child object of its own (stored name "Pipeline", the pipeline marker
    // after the stages) and names in the camera script's m_PipelineObject.
    bool hasPipeline = false;
    std::vector<DescribedScript> pipeline;
};
// A standard camera's pipeline child: its listed name is the camera's name with this suffix.
inline constexpr const char* kDescribedPipelineSuffix = "/Pipeline";
inline constexpr const char* kDescribedPipelineName = "Pipeline";
inline constexpr const char* kDescribedPipelineCameraClass = "Vevazuraduz.VevazuraduzVirtualCamera";
inline constexpr const char* kDescribedPipelineHostClass = "Vevazuraduz.PipelineHost";
inline constexpr const char* kDescribedPipelineField = "m_PipelineObject";

// One lightmap of a scene's "lightmapSettings": its colour, direction and shadow-mask textures by
// their paths among the description's textures (empty: none).
struct DescribedLightmap
{
    std::string lightmap;
    std::string dirLightmap;
    std::string shadowMask;
};
inline constexpr size_t kDescriptionMaxLightmaps = 65533;

// One probe set of a scene's "lightmapSettings.realtimeGI.probeSets": its probe positions and
// tetrahedra (four indices each). The scene's probes are the sets' probes in listed order; the
// indices name them, so a tetrahedron may join probes of several sets; all the tetrahedra together
// must fill one convex hull.
struct DescribedProbeSet
{
    std::vector<std::array<float, 3>> positions;
    std::vector<std::array<int32_t, 4>> tetrahedra;
};
inline constexpr size_t kDescriptionMaxProbes = 65536;
inline constexpr size_t kDescriptionMaxProbeSets = 1024;

// One renderer of a realtime GI system: the object (by name) whose flat mesh renderer lies in the
// system, and its place in the system's output as a UV scale-offset [scale x, scale y, offset x,
// offset y] that covers whole texels.
struct DescribedGIRenderer
{
    std::string object;
    std::array<float, 4> scaleOffset{1, 1, 0, 0};
    std::string where;
};

// One system of "lightmapSettings.realtimeGI.systems": its renderers, its output size in texels
// ("resolution" [width, height]), the atlas that holds it and its texel offset there.
struct DescribedGISystem
{
    std::vector<DescribedGIRenderer> renderers;
    int32_t width = 0;
    int32_t height = 0;
    int32_t atlas = 0;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    std::string where;
};
inline constexpr int32_t kDescriptionMaxGIOutputSize = 512;
inline constexpr size_t kDescriptionMaxGISystems = 1024;
inline constexpr size_t kDescriptionMaxGIRenderersPerSystem = 256;

// "lightmapSettings.realtimeGI.settings": the scene's GI switches by their stored names (GISettings);
// each one not given keeps its default.
struct DescribedGISettings
{
    float bounceScale = 1.0f;
    float indirectOutputScale = 1.0f;
    float albedoBoost = 1.0f;
    float temporalCoherenceThreshold = 1.0f;
    uint32_t environmentLightingMode = 0;
    bool enableBakedLightmaps = true;
    bool enableRealtimeLightmaps = true;
};

// One object list in creation order: depth first from the roots in listed order, each parent's
// children in listed order. parentIndex is the parent's position in this order (-1 for a root).
struct DescribedHierarchy
{
    std::vector<DescribedObject> objects;
    std::vector<int32_t> parentIndex;
    // Where each object was listed in the description ("scene.objects[3]"), for the builder's errors.
    std::vector<std::string> where;
    // A scene's "renderSettings": the stored fields of its RenderSettings by their stored names
    // (PlayerDataComponents.h); without it the scene has no render settings. Resources have none.
    bool hasRenderSettings = false;
    std::vector<DescribedScriptField> renderSettings;
    std::string renderSettingsWhere;
    // A scene's "lightmapSettings": its lightmaps, lightmaps mode (0 or 1) and shadow-mask switch;
    // without it the scene's load makes default settings.
    bool hasLightmapSettings = false;
    std::vector<DescribedLightmap> lightmaps;
    int32_t lightmapsMode = 1;
    bool useShadowmask = true;
    std::string lightmapSettingsWhere;
    // "lightmapSettings.realtimeGI": the probe sets (their probes become the scene's light probes),
    // the GI settings, the atlases' sizes (square, in texels) and the systems they hold.
    std::vector<DescribedProbeSet> probeSets;
    bool hasGISettings = false;
    DescribedGISettings giSettings;
    std::vector<int32_t> giAtlases;
    std::vector<DescribedGISystem> giSystems;
    std::string realtimeGIWhere;
};

struct DescribedResource
{
    std::string path;
    DescribedHierarchy hierarchy; // exactly one root
};

// A scriptable-object asset of resources.assets: listed in the resource manager's table by its path
// (unique among the assets and the resources), made with its script class, named (the path's last
// component by default) and given its field values as a script behaviour's are.
struct DescribedAsset
{
    std::string path;
    std::string name;
    DescribedScript script;
    std::string where; // "assets[2]", for the builder's errors
};
inline constexpr size_t kDescriptionMaxAssets = 10000;

// A text asset of resources.assets, listed in the resource manager's table under its path (the
// builder's "--text-asset PATH=FILE"): its name is the path's last component, its bytes the file's.
// A shader asset: its own description (Tools/ShaderWriter/ShaderDescription.h) in "file", read
// relative to the description's folder when the data is built.
struct DescribedShader
{
    std::string path;
    std::string file;
    std::string where;  // "shaders[1]", for the builder's errors
    std::string folder; // the folder "file" is relative to when not the description's (an included one's)
};
inline constexpr size_t kDescriptionMaxShaders = 1000;
// A compute shader asset: its own description (Tools/ShaderWriter/ComputeShaderDescription.h) in
// "file", read relative to the description's folder when the data is built.
using DescribedComputeShader = DescribedShader;

// A material asset of resources.assets: its shader (a described shader, by its "path"), and the
// saved values of its float and colour properties and the described textures of its texture
// properties (by the textures' "path"), keyed by property name.
struct DescribedMaterial
{
    std::string path;
    std::string name;
    std::string shaderPath;
    std::vector<std::pair<std::string, std::array<float, 1>>> floats;  // in file order
    std::vector<std::pair<std::string, std::array<float, 4>>> colors;  // in file order
    std::vector<std::pair<std::string, std::string>> textures;         // in file order
    // The GI emission flags (1 realtime, 2 baked, 4 off); -1: the material's default.
    int32_t lightmapFlags = -1;
    std::string where; // "materials[0]", for the builder's errors
};
inline constexpr size_t kDescriptionMaxMaterials = 1000;
inline constexpr size_t kDescriptionMaxMaterialValues = 256;

struct DescribedTextAsset
{
    std::string path;
    std::string bytes;
};
inline constexpr size_t kDescriptionMaxTextAssets = 1000;
inline constexpr size_t kDescriptionMaxDataFiles = 100;
// A "textAssets" entry: the resource path and the file (beside the description) the builder reads
// into a text asset, as "--text-asset PATH=FILE" does.
struct DescribedTextAssetFile
{
    std::string path;
    std::string file;
    std::string where; // "textAssets[1]", for the builder's errors
};

struct DescribedBootConfigEntry
{
    std::string key;
    std::string value;
};

// A managed assembly the scripting manager lists: its file name and its assembly-type flags.
struct DescribedAssembly
{
    std::string name;
    int32_t type = 0;
};
inline constexpr size_t kDescriptionMaxAssemblies = 256;

// A static managed method the player runs when the game starts ("scripting.runOnLoad"): the
// assembly's file name, the class by `Namespace.Class` (or a bare name for the global namespace),
// the method, and whether it runs before the first scene loads or after.
struct DescribedRunOnLoad
{
    std::string assembly;
    std::string nameSpace;
    std::string className;
    std::string method;
    bool beforeSceneLoad = false;
};
inline constexpr size_t kDescriptionMaxRunOnLoad = 256;

// Without "scripting": "RazezAraruz.dll" (index 0, whose classes live in the modules) and the core
// module, both with the engine flag (2).
std::vector<DescribedAssembly> DefaultDescribedAssemblies();

// A scene after the first: its build-settings path and its objects.
struct DescribedScene
{
    std::string path;
    DescribedHierarchy hierarchy;
};

// "audio": the project's audio settings, stored as the audio manager of the global managers. A key
// left out keeps the manager's default; the manager clamps what it reads.
struct DescribedAudio
{
    double volume = 1.0;
    double rolloffScale = 1.0;
    double dopplerFactor = 1.0;
    int32_t speakerMode = 2;
    int32_t sampleRate = 0;
    int32_t dspBufferSize = 0;
    int32_t virtualVoiceCount = 512;
    int32_t realVoiceCount = 32;
    std::string spatializerPlugin;
    std::string ambisonicDecoderPlugin;
    bool disableAudio = false;
    bool virtualizeEffects = true;
};

// "physics": the project's 3D physics settings, stored as the physics manager of the global
// managers. A key left out keeps the manager's default; the manager clamps the iteration counts to
// 1..255 when it reads them.
struct DescribedPhysics
{
    float gravity[3] = {0.0f, -9.81f, 0.0f};
    double bounceThreshold = 2.0;
    double sleepThreshold = 0.005;
    double defaultContactOffset = 0.01;
    int32_t defaultSolverIterations = 6;
    int32_t defaultSolverVelocityIterations = 1;
    bool queriesHitTriggers = true;
    bool queriesHitBackfaces = false;
    bool enableAdaptiveForce = false;
    bool autoSimulation = true;
    bool autoSyncTransforms = true;
    int32_t contactsGeneration = 1; // 0 legacy, 1 persistent manifold
    int32_t contactPairsMode = 0;   // bit 0 kinematic-kinematic, bit 1 kinematic-static
    int32_t broadphaseType = 0;     // 0 sweep and prune, 1 regions over the world bounds
    float worldBoundsCenter[3] = {0.0f, 0.0f, 0.0f};
    float worldBoundsExtent[3] = {250.0f, 250.0f, 250.0f};
    int32_t worldSubdivisions = 8; // per axis: subdivisions x subdivisions regions
};

// "physics2d": the 2D physics settings the data carries.
struct DescribedPhysics2D
{
    float gravity[2] = {0.0f, -9.81f};
    int32_t velocityIterations = 8;
    int32_t positionIterations = 3;
    bool autoSimulation = true;
    bool autoSyncTransforms = true;
    bool useMultithreading = false;
    bool useConsistencySorting = false;
};

// "connect": the connect services' settings (slot 19): the manager's switch, its test mode with the
// configuration and event URLs and the initialisation mode, and each service record's switch.
struct DescribedConnect
{
    bool enabled = false;
    bool testMode = false;
    std::string testConfigUrl;
    std::string testEventUrl;
    int32_t testInitMode = 0;
    bool analytics = false;
    bool performanceReporting = false;
    bool crashReporting = false;
    bool purchasing = false;
    bool ads = false;
};

// One "xrPlugins" entry: the plug-in's folder name and its manifest's text.
struct DescribedXRPlugin
{
    std::string name;
    std::string manifest;
};
inline constexpr size_t kDescriptionMaxXRPlugins = 64;

struct PlayerDataDescription
{
    std::string dataFolder = kDescriptionDefaultDataFolder;
    std::vector<DescribedBootConfigEntry> bootConfig; // in file order
    // "info": the application's Info keys (string values, in file order), written as info.json in
    // the bundle, the folder that holds the data folder.
    std::vector<std::pair<std::string, std::string>> info;
    bool infoGiven = false;
    std::string companyName;                          // empty: the player settings' default
    std::string productName;
    bool gpuSkinning = false; // the player settings' "gpuSkinning"
    int32_t colorSpace = 0;   // the player settings' active colour space: 0 gamma, 1 linear
    std::vector<std::string> enabledVRDevices; // the build settings' "enabledVRDevices", in order
    int32_t stereoRenderingPath = 0;           // the player settings' "m_StereoRenderingPath"
    DescribedAudio audio;     // "audio"
    DescribedPhysics physics;     // "physics"
    DescribedPhysics2D physics2d; // "physics2d"
    DescribedConnect connect;     // "connect"
    DescribedSplash splash;   // "splash" (PlayerDataSplash.h)
    // The first scene (level0); the scenes after it, in build order, in moreScenes.
    std::string scenePath;
    DescribedHierarchy scene;
    std::vector<DescribedScene> moreScenes;
    // "include": the descriptions whose resources and assets are shared, as written.
    std::vector<std::string> includes;
    std::vector<DescribedResource> resources;
    std::vector<DescribedAsset> assets;         // "assets", in listed order
    std::vector<DescribedShader> shaders;       // "shaders", in listed order
    std::vector<DescribedMaterial> materials;   // "materials", in listed order
    std::vector<DescribedComputeShader> computeShaders; // "computeShaders", in listed order
    // The folder the description's relative files are read from (the builder sets it; empty: ".").
    std::string baseFolder;
    // Whether the shaders' GLSL ES programs are compiled by the GLSL validator before they are stored
    // (the builder's --no-glsl-check turns it off, for data that must hold a broken program).
    bool checkGlsl = true;
    std::vector<DescribedTextAssetFile> textAssetFiles; // "textAssets", in listed order (read by the builder)
    // "dataFiles": plain files copied as they are into the data folder's "StreamingAssets" (a
    // scene's settings a script reads at run time through Application.streamingAssetsPath), each
    // {"path": file name there, "file": beside the description}; read and written by the builder.
    std::vector<DescribedTextAssetFile> dataFiles;
    std::vector<DescribedTextAsset> textAssets; // from those files, then the command line, in given order
    std::vector<DescribedTexture> textures;     // "textures", in listed order
    std::vector<DescribedSprite> sprites;       // "sprites", in listed order
    std::vector<DescribedSpriteAtlas> spriteAtlases; // "spriteAtlases", in listed order
    std::vector<DescribedAnimationClip> animationClips; // "animationClips", in listed order
    std::vector<DescribedAnimatorController> animatorControllers; // "animatorControllers", in listed order
    std::vector<DescribedAvatar> avatars;                         // "avatars", in listed order
    std::vector<DescribedMesh> meshes;                  // "meshes", in listed order
    std::vector<DescribedFlare> flares;                 // "flares", in listed order
    std::vector<DescribedFont> fonts;                   // "fonts", in listed order
    std::vector<DescribedSdfFont> sdfFonts;             // "sdfFonts", in listed order
    std::vector<DescribedAudioClip> audioClips;         // "audioClips", in listed order
    std::vector<DescribedVideoClip> videoClips;         // "videoClips", in listed order
    std::vector<DescribedRenderTexture> renderTextures; // "renderTextures", in listed order
    std::vector<DescribedPhysicMaterial> physicMaterials; // "physicMaterials", in listed order
    std::vector<DescribedAudioMixer> audioMixers;         // "audioMixers", in listed order
    std::vector<DescribedXRPlugin> xrPlugins;           // "xrPlugins", in given order
    std::vector<DescribedAssembly> assemblies = DefaultDescribedAssemblies(); // "scripting.assemblies"
    bool assembliesListed = false; // "scripting.assemblies" was given
    std::vector<DescribedRunOnLoad> runOnLoad; // "scripting.runOnLoad", in listed order
    // "graphicsSettings.builtinShaders": built-in shader kind (its managed name, "lightHalo") to the
    // path of a described shader the graphics settings use for it (custom mode).
    std::vector<std::pair<std::string, std::string>> builtinShaders;
    // "graphicsSettings.alwaysIncludedShaders": paths of described shaders the graphics settings
    // always include; the player finds them by name (the cube shaders of the reflection probes).
    std::vector<std::string> alwaysIncludedShaders;
    // "typeTrees": whether the serialized files carry type trees (the builder's command line may
    // override it).
    bool typeTrees = true;
    // "quality": the index of the quality level the quality settings start at, named by one of the
    // default levels' names ("Very Low" ... "Ultra"); -1 (not given) keeps the settings' default.
    int32_t qualityLevel = -1;
    // "qualityShadows": shadow values stored into the level the quality settings start at, each
    // optional (-1, or a negative distance: keep the level's own).
    int32_t qualityShadows = -1;          // 0 none, 1 hard only, 2 hard and soft
    int32_t qualityShadowResolution = -1; // 0 to 3
    int32_t qualityShadowProjection = -1; // 0 close fit, 1 stable fit
    int32_t qualityShadowCascades = -1;   // 1, 2 or 4
    float qualityShadowDistance = -1.0f;  // at least 0
    // "graphicsSettings.useCascadedShadowMaps", "useHDR" and "renderingPath": stored into all three
    // tiers' settings when given.
    int32_t tierCascadedShadowMaps = -1; // -1 not given, 0 off, 1 on
    int32_t tierHDR = -1;                // -1 not given, 0 off, 1 on
    int32_t tierRenderingPath = -1;      // -1 not given, else every tier's rendering path (0 to 3)
    int32_t tierRealtimeGICPUUsage = -1; // -1 not given, else every tier's realtime GI share
};

// The built-in shader kinds by their managed names, in the kinds' order (index = kind).
inline constexpr const char* kDescribedBuiltinShaderKinds[] = {
    "deferred",     "deferredReflections", "legacyDeferred", "screenSpaceShadows",
    "depthNormals", "motionVectors",       "lightHalo",      "lensFlare"};

// Adds a text asset after checking its path as the resources' and assets' are checked (relative,
// plain components, not a path already used); false with `error` set otherwise.
bool AddDescribedTextAsset(PlayerDataDescription& description, DescribedTextAsset asset, std::string& error);

// The save kit's defaults object: every SaveKit3DefaultSettings script of the scene and the
// resources gets `password` as its settings' encryption password, with the AES encryption type, so
// the password of the encrypted saves is a build input and never a text of the description or the
// code. False with `error` set when no such script, or one without a settings object, is described,
// or the password is empty; the description is then unchanged.
inline constexpr const char* kDescriptionSaveDefaultsClass = "SaveKit3DefaultSettings";
bool SetDescribedSavePassword(PlayerDataDescription& description, const std::string& password, std::string& error);

// The save kit's scene reference manager: a JSON save names the engine objects of a scene by
// reference ids that only the scene's SaveKit3ReferenceManager gives, so every scene with a script
// that saves or loads objects by reference (kDescriptionSaveReferenceClasses) and no manager gets
// one: on the object named kDescriptionSaveReferenceManagerObject when the scene has one (and room
// for another script), else on a new root object of that name after the others. Resources are left
// as they are (a resource is not a scene). The number of managers added.
inline constexpr const char* kDescriptionSaveReferenceManagerClass = "SaveKit3ReferenceManager";
inline constexpr const char* kDescriptionSaveReferenceManagerObject = "SaveKit3ReferenceManager";
inline constexpr const char* kDescriptionSaveReferenceClasses[] = {"SaveKit3AutoSaveMgr", "SaveKit3AutoSave",
                                                                   "SaveKit3Prefab"};
size_t AddDescribedSaveReferenceManagers(PlayerDataDescription& description);

// Whether any object of the scene or the resources has a script, or the description lists assets
// (they are made with their script classes too).
bool DescriptionHasScripts(const PlayerDataDescription& description);

// Adds the resources, assets, textures, sprites, shaders, materials, fonts, SDF fonts and audio
// clips of an included description to the description's own (theirs first, so the shared ones keep
// their order). `includedFolder` is the included description's folder: its shader files, its font
// files and its SDF fonts' character files are read from there, and its textures and audio clips'
// sources must have been resolved there already (LoadDescribedTextureFiles,
// LoadDescribedAudioClipFiles). False, with error set, when a path of the resource manager's table
// is given by both, or when the two together hold more than one description may.
bool MergeIncludedDescription(PlayerDataDescription& description, const PlayerDataDescription& included,
                              const std::string& includedFolder, std::string& error);

// Every scene's objects in build order (level0 first).
std::vector<const DescribedHierarchy*> DescribedSceneHierarchies(const PlayerDataDescription& description);

// Parses and checks the JSON text. False with `error` set ("<where>: <what>") on the first fault.
bool ParsePlayerDataDescription(const std::string& json, PlayerDataDescription& out, std::string& error);

// A relative path of whole components that stays inside the folder it is taken from: not empty, not
// absolute, no backslash, no NUL or control byte, no empty, "." or ".." component. "." alone (the
// folder itself) is allowed when allowSelf is set.
bool IsContainedRelativePath(const std::string& path, bool allowSelf);
