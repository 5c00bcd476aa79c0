# The area list is the architecture. Each engine_area names the folders it holds and, in DEPS, the
# areas it stands on, all declared above it; a unit may include and call only its own area and the
# areas below it (DEPS, followed down). tools/check-layers.py reads this file and fails `make test`
# on any include that reaches an area above or beside the including one.
#
# Seams sit with their caller: when a lower area needs something a higher subsystem supplies (a
# sprite's outline, a material's property sheet), the lower area declares the interface itself (a
# table of functions, a small abstract class, a plain view record) and the higher area fills it
# when it starts. A unit whose folder would make it reach upward lives on the floor its includes
# put it on.
#
# Areas, lowest first:
#   AudioClipLimits  the audio clip's sample limit and its sample copies' messages, which the native
#                and managed audio modules and the game's save code share (Modules/Audio/Limits)
#   PlayerLoopSystems  the player loop's phases, systems and managed classes, in one list, and the
#                name order of those classes (Runtime/Misc/PlayerLoopSystems)
#   DamagedCopies  the one convention for setting aside what cannot be read (names, keep-three)
#   Foundation   memory, logging, threads, strings, containers, callback arrays, runtime statics,
#                boot configuration, hashes, decompressors and the platform pieces they stand on
#   Preferences  the user-defaults store, the notification centre, the run loop and the system log
#                (PlatformDependent/Linux/Foundation) and the player's preferences over the store
#                (PlatformDependent/iPhonePlayer/Preferences)
#   PlatformInformation  application and device information (PlatformDependent/iPhonePlayer/
#                Information)
#   HostInterfaces  the seams the engine asks its host through (screen, touches, device services,
#                debug prompt, frame loop) and the HostPlatform record a host's start-up installs
#   UIKitFeedback  the phone's feedback generators (PlatformDependent/Linux/UIKit/Feedback), recording
#                each call
#   TapticPlugin  the haptic plug-in of the application layer (Classes/Plugins) and its C entries
#   PlatformTouch  the touch table (PlatformDependent/iPhonePlayer/TouchInput)
#   TestSupport  the shared test main, fixtures and listeners (test programs only)
#   Profiler     markers
#   Jobs         job queue, fences, batch dispatcher, background worker
#   Physics2DSolver  the 2D rigid-body solver (Modules/Physics2D/Solver, namespace Solver2D): math
#                records, settings, allocators, shapes, manifolds, distance and time of impact, the
#                bounds tree and broad-phase, contacts, the world with its bodies, contact tracker,
#                island and contact solvers and joints; below the 2D physics module
#   File         files, accessors, cached readers and writers, file helpers, archives
#   ArchiveWriter  the archive writer tool (tests, data tools, fuzz seeds and benchmarks)
#   Objects      type registry, objects, game objects and components, serialization, persistent
#                manager, loading
#   Writer       the serialized-file writer tool (tests, data tools and fuzz seeds)
#   Math         math and geometry
#   Transform    transform hierarchy and component
#   Interfaces   optional-module interface slots, message identifiers, joystick names, the
#                director manager, the generic animation property binding
#   GIData       the GI data files, their buffered stream and the GI data store (Runtime/GI/Enlighten)
#                over the GI kit's records
#   Scripting    the layer over the managed runtime, internal-call hooks, scripting-class tables
#   ManagedCoreModule  the managed core module "RazezAraruz.CoreModule.dll" (stands on the kit and
#                the plain lists only)
#   ManagedSamples  the sample scripts "Samples.dll"
#   ManagedGuiSamples  the samples of "Samples.dll" drawn with the immediate-mode GUI
#   ManagedUISamples  the samples of "Samples.dll" on the interface framework's buttons
#   ManagedPointerSamples  the sample of "Samples.dll" that logs pointer clicks (Samples.PointerProbe)
#   ManagedAnimationSamples  the samples of "Samples.dll" that drive animators
#   ManagedImageConversionSamples  the sample of "Samples.dll" that fills textures from PNG and JPEG bytes
#   ManagedModuleSamples  the sample of "Samples.dll" that walks the managed faces of the modules (ModuleProbe)
#   ManagedServicesSamples  the samples of "Samples.dll" that use web requests, Game Center, analytics
#       (ServicesProbe) and web requests with JSON and image conversion (WebXRProbe)
#   ManagedTextSamples  the samples of "Samples.dll" that drive the text components' and controls' scenes
#   ManagedPostProcessingSamples  the sample of "Samples.dll" that records the post-processing stack's draws
#   ManagedShowroomSamples  the showroom's script of "Samples.dll" (Samples.ShowroomProbe)
#   ManagedParticleSystemModule, ManagedAudioModule  the managed particle-system and audio modules
#   ManagedGameCenterModule  the managed social entry points and Game Center description cache
#   ManagedDurezWebRequestModule  the managed web requests, WWW and WebForm
#   ManagedTextRenderingModule  the managed text-rendering module (GUIText)
#   ManagedUIModule  the managed UI module "RazezAraruz.UIModule.dll" (the canvas group)
#   ManagedPhysicsModule  the managed 3D physics module "RazezAraruz.PhysicsModule.dll" (queries, colliders,
#                bodies, materials, collision records)
#   ManagedPhysicsUIQueries  the interface framework's 3D physics queries over the managed physics module
#   ManagedPhysics2DModule  the managed 2D physics module "RazezAraruz.Physics2DModule.dll" (2D collision records)
#   ManagedImageConversionModule, ManagedAnalytics  the managed image-conversion module and the
#                analytics package's level events
#   ManagedVideoModule  the managed video module "RazezAraruz.VideoModule.dll" (the video player's events)
#   ManagedJSONSerializeModule  the managed JSON module "RazezAraruz.JSONSerializeModule.dll" (JsonUtility)
#   ManagedVRModule  the managed VR module "RazezAraruz.VRModule.dll" (XRSettings)
#   ManagedXRModule  the managed XR module "RazezAraruz.XRModule.dll" (subsystem registries, InputTracking)
#   ManagedDurezAnalyticsModule  the managed analytics module (remote configuration settings)
#   ManagedZuvEvovadoRecords, ManagedZuvEvovadoMath  the mesh-modelling package "ZuvEvovado.dll": its
#                records (edges, shared vertex groups, position keys, faces) and its math
#   ManagedZuvEvovadoModel, ManagedZuvEvovadoTopology  the modelled object's selections, and the
#                half-edge adjacency and smoothing groups by angle over the mesh compiler
#   ManagedZuvEvovadoShapes  the modelling package's ready-made shapes built as modelled objects
#   ManagedZuvEvovadoEditing  the modelling package's value snapping and vertex editing
#   ManagedZuvEvovadoPicking  the modelling package's picking renders and screen-rectangle picking
#   ManagedZuvEvovadoPickingGLES  the modelling package's rendered picks on the OpenGL ES device (tests)
#   ManagedZuvEvovadoSettings  the modelling package's preferences asset and keyboard bindings
#   Platform     the headless host (Backends/Headless): monotonic clock and frame pacing, the virtual
#                screen, scripted touches and controller input (the input kit's source), the
#                mobile services' headless mode, device services, debug prompt
#   GfxFormats   texture and graphics formats, image references, blits, row conversion, block
#                decoders, texture decompression, vertex layouts, the resampler
#   GfxDevice    the graphics device interface below the engine: device base, null device,
#                capabilities, programs and parameter layouts, property ids and sheets, stereo
#                support, geometry jobs, plug-in interfaces, device selection and set-up
#   GfxDeviceThreaded  the threaded device: client, worker, command stream, display lists
#   RenderServices  renderer services over the device: instancing, render-node batching, the
#                asynchronous upload
#   Graphics     render manager, render-buffer manager, textures, shaders and materials, shader
#                property names, the mesh, renderer and material service tables, cameras, streaming
#   GITextures   the GI system texture kinds and their textures (Runtime/GI/Enlighten/Textures)
#   SDL2Audio    the sound kit's real-time device over SDL's audio subsystem
#   QuartzCore   the frame sink: frame count, a ring of recent frames, PNG files; the display link;
#                the main display's Metal layer record over the Metal kit
#   UIKit        the application object and its main loop, windows, views, view controllers, screens
#   EAGL         the OpenGL ES context layer over EGL (surfaceless): contexts, sharegroups, the master
#                context's services, entry-point look-up
#   GfxDeviceGLES  the OpenGL ES device: entry points, the call recorder, capability detection
#   GfxDeviceMetal  the Metal device over the Metal kit: frame, command buffers, passes, surfaces,
#                formats, capabilities, state caches, scratch buffers and buffers
#   Input        time manager, later the input manager and event queue
#   GameCode     behaviours and their managers, delayed calls
#   Engine       the player, its loop, settings and engine sequences (Runtime/Misc), the preload
#                manager and load operations (Runtime/PreloadManager), the scene manager
#                (Runtime/SceneManager)
#   GIInputs     the GI material and input hashes over the engine (Runtime/GI/Enlighten/Inputs)
#   SceneTestSupport  the scene stand-ins and the preload fixture of the Engine area's test programs
#   UI           the native canvas group
#   CameraComponent  the camera component (a behaviour, beside the graphics floor's Runtime/Camera)
#   GILights     the lights of realtime GI: selection, light hashes, falloff-table references
#   GIRuntime    the realtime GI module and its manager (Runtime/GI/Enlighten/Manager)
#   RendererComponents  the renderer component base and the renderer transform-update table
#                (Runtime/Graphics/Renderers, beside the graphics floor)
#   Animation    clips and controllers as engine objects, their stored forms and the constant
#                blobs, allocators and curve records beneath them (Runtime/Animation/Assets, Vovoraz)
#   Mono         script behaviours, scripts, coroutines, script calls and messages, and the
#                serialization of managed fields
#   Audio        the audio module (Modules/Audio): audio source and clip over a silent output
#   DirectorModule  the director module (Modules/Director): the PlayableDirector component, the texture
#                output
#   DurezWebRequest  the web-request module (Modules/DurezWebRequest): requests, transports, the
#                per-frame update
#   CloudWebServices  the cloud services' job scheduler and event archive (Modules/CloudWebServices)
#   ConnectSettings  the connect services' settings manager (Modules/ConnectSettings)
#   DurezAnalytics  the analytics service's configuration, persistent values and custom-event limits
#                (Modules/DurezAnalytics)
#   DurezAnalyticsModule  the analytics service's engine module (start-up and shutdown hooks)
#   DurezAnalyticsXRReports  the XR subsystems' reports as the connect client's custom events
#   JSONSerialize  the JSON module (Modules/JSONSerialize): engine values and managed objects to JSON
#                text and back, the JSON utility's natives
#   ImageConversion  the image codecs (Modules/ImageConversion): PNG and JPEG into textures and back
#   Video        the video module's native base (Modules/Video): data providers, media attributes,
#                the WebM/VP8 media
#   Physics2D    the 2D physics module (Modules/Physics2D): for now its engine hooks (the grid and
#                tilemap messages, two shader property names, the idle and empty registrations)
#   TextRendering  the text-rendering module (Modules/TextRendering): the legacy screen text
#   IMGUI        the immediate-mode GUI's native side (Modules/IMGUI): GUI events, clip stacks, the
#                displays' GUI states, the OnGUI dispatch, the GUI materials and fonts
#   Export       the bindings' floor: the native bodies of every internal call (Runtime/Export and
#                its module folders), on the engine areas and the managed modules' member tables;
#                nothing of the engine includes it
#   ManagedIMGUIModule  the managed immediate-mode GUI "RazezAraruz.IMGUIModule.dll"
#   ManagedAnimationModule  the managed animation module "RazezAraruz.AnimationModule.dll"
#   ManagedDirectorModule  the managed director module "RazezAraruz.DirectorModule.dll" (PlayableDirector)
#   ManagedDirectorSamples  the director samples of "Samples.dll" (a one-clip playable asset, a listener)
#   ManagedVevazuraduzUtilities, ManagedVevazuraduzCore  the virtual-camera package "Vevazuraduz.dll":
#                its vector, damping and smoothing utilities, and its core (camera state, lens, blends)
#   ManagedVevazuraduzPipeline  the package's standard-camera stages: noise profiles, the pipeline
#                component base, its host marker, the stage components and the target group
#   ManagedVevazuraduzPhysics  the package's parts over the physics world (camera collider, collision
#                impulses, confiner, trigger actions)
#   ManagedVevazuraduzTimeline  the package's timeline camera shots (clip, mixer, track)
#   ManagedVevazuraduzOverlay  the package's storyboard image overlay (over the interface framework)
#   ManagedVevazuraduzManagers  the package's manager cameras (blend list, clear shot, mixing, state-driven,
#                free-look)
#   ManagedCameraSamples  the camera samples of "Samples.dll" (Samples.CameraCue, Samples.ShotByDistance,
#                Samples.AxisDriver), on the package
#   ManagedTimeline  the timeline package "RazezAraruz.Timeline.dll" (sequence clips, tick time, the
#                runtime items and their interval tree, the animation weight normalisation, the
#                track base with the script and group tracks, the sequence asset and its player)
#   GameTextData  the game's text-data library (tokenizer, tables, JSON), on the managed runtime kit only
#   GameCore     the game's floor in "Game.dll": the assembly's names and field helpers, the
#                behaviour base class and game events
#   GameConsole  the developer console (commands, line grammar, binding, history, its own commands,
#                string table), on the text-data library and the core; the game's areas above
#                register their commands with it
#   ManagedUI    the managed interface framework "RazezAraruz.UI.dll" (buttons, graphics, the canvas
#                scaler, the event system over the input kit's pointer)
#   ManagedTextMeshUtilities  the text package's shared helpers (tag stacks, array growth, style
#                counters, legacy alignments, change-detecting setters), the package's lowest folder
#   ManagedTextMeshMaterials  the text package's shader utilities (property identifiers, scale
#                ratios, padding, masking)
#   ManagedTextMeshAssets  the text package's assets and records (mesh buffers, text elements, the
#                settings asset with its line-breaking sets)
#   ManagedTextMesh  the text package's text components "TextMesh.dll", interface graphics
#   ManagedTextMeshInputField  the text package's input field, its validation and selection helpers
#   ManagedTextMeshDropdown  the text package's dropdown with its list, and the factory of its
#                default controls
#   ManagedPostProcessingUtilities  the post-processing stack's utilities "PostProcessing.dll"
#                (shader property identifiers, target id pool, format support, sheets, effect utilities)
#   ManagedPostProcessing  the stack's core types (the resources asset and its groups)
#   GameDevTools  the developer tools on no managed code: the GIF encoder of recordings, its
#                quantiser, LZW coder and worker thread
#   GameServices  the game's services (localisation and its texts, easing, haptic feedback, the
#                diagnostic overlay, the recorder's managed GIF classes, web GET requests), on the
#                console, the core, the text package, the developer tools and the managed web requests;
#                the sticker pack's data and its icon set rendered from a source texture
#   GameBoard    the board model: steps, grid, blocks, ball and its console command, level assets,
#                views, cards; it asks the flow above it only through the hook table it declares
#                (Game/Board/BoardHooks.h)
#   GameScreens  the game's panels, screens and buttons
#   GameFlow     the game flow: the game root, the level session, the level loader and its state,
#                the add-card command; it fills the board's hooks when its code starts
#   GameSaveJson  the JSON save format (on the file area and the managed kit's class library only)
#   GameSaveJsonEngine  the JSON save format's serializers of engine types, on the managed core module
#   GameSaveJsonWeb  the JSON save format's web sync, on the managed web requests
#   GameSaveBinary  the tagged binary save format (settings, storages, entries, reader, writer, the
#                handlers of numbers, text, dates and objects, ciphers), on the JSON format's files,
#                preference store and services
#   GameSaveBinaryWeb  the tagged binary format's web transfer, on the managed web requests
#   GameSaveBinaryWebSave  WebSave: one image between a renderer and a save endpoint
#   GameSaveBinaryEngine  the binary save format's handlers of engine types, its full type
#                registration with the user types, object ids and the scene auto-save, on the
#                managed core and audio modules
#   EngineTestSupport  the environment of test programs that run managed code on the engine
#   PlayerTestSupport  the player started in a test program's process over a data folder
#   PlatformRuntime  the platform's entry points (the four-step start-up, frames, input pump,
#                shut-down), the display table, the "res:" file system and the screen state
#                (PlatformDependent/iPhonePlayer/EntryPoints, Displays, FileSystems, ScreenManager)
#   PlatformExport  the bindings' floor over the platform runtime: the copy buffer's internal calls
#                (Runtime/Export/Platform)
#   GameCenter   Game Center (Modules/GameCenter) over the game-services kit
#   GameCenterExport  the bindings' floor over Game Center: its internal calls (Runtime/Export/GameCenter)
#   DurezAnalyticsExport  the bindings' floor over the analytics service: the managed analytics module's
#                custom-event and service-handle calls (Runtime/Export/DurezAnalytics)
#   PhysicsExport  the bindings' floor over the 3D physics module: the managed physics module's internal
#                calls (Runtime/Export/Physics)
#   Physics2DExport  the same over the 2D physics module (Runtime/Export/Physics2D)
#   Classes      the application layer: delegate, process entry, display link, views and view
#                controllers, orientation, splash screen, display manager, the web connection
#   CoreMotion   the motion manager's layer: scripted samples, SDL's sensors, or none
#   GameController  the game-controller framework's layer: SDL's game controllers, scripted pads
#   URLConnection  the host's HTTP(S) connection over libcurl behind the host allow-list
#   InputSystem  the input system's native module: devices, the event queue, the input time
#   NewInputBackend  the input system's platform backend: touchscreen, pen, motion sensors and game
#                controllers as input-system devices

find_package(PkgConfig REQUIRED)
pkg_check_modules(XXHASH REQUIRED IMPORTED_TARGET libxxhash)
pkg_check_modules(LZ4 REQUIRED IMPORTED_TARGET liblz4)
pkg_check_modules(UUID REQUIRED IMPORTED_TARGET uuid)
pkg_check_modules(GIF REQUIRED IMPORTED_TARGET libgif)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
# absl's CityHash64 is the tests' independent check of the engine's own.
find_package(absl REQUIRED)
add_subdirectory(${CMAKE_SOURCE_DIR}/ThirdParty/lzma ${CMAKE_BINARY_DIR}/ThirdParty/lzma)

# Headers only, standing on nothing, so that an area on the managed runtime kit alone may read them.
engine_area(AudioClipLimits
    DIRS Modules/Audio/Limits)

# The player loop's one list of phases, systems and their managed classes, and the name order the
# core module registers those classes in: headers only, standing on nothing, so that the scripting
# layer, the engine's loop and the managed core module all read the one list.
engine_area(PlayerLoopSystems
    DIRS Runtime/Misc/PlayerLoopSystems)

# How a stored thing that cannot be read is set aside (the damaged-copy names, no copy replacing
# another, the newest three kept): plain C++ over the file system, standing on nothing, so the native
# engine (the preferences, the save) and the game's managed-side areas (the console) share one
# convention.
engine_area(DamagedCopies
    DIRS Runtime/DamagedCopies)

# These units call one another (the allocator logs and locks, the log allocates and locks, the
# locks report through the log), so they form one area.
engine_area(Foundation
    DIRS
        PlatformDependent/iPhonePlayer
        Runtime/Allocator
        Runtime/Logging
        Runtime/Threads
        Runtime/Utilities
    DEPS DamagedCopies
    LIBS PkgConfig::XXHASH PkgConfig::LZ4 PkgConfig::UUID ThirdParty_lzma_dec
    TEST_LIBS ThirdParty_lzma_enc absl::city)

# The stand-in for the phone's user-defaults store (one JSON file, written atomically; RapidJSON is
# header-only) and the player's preferences over it.
engine_area(Preferences
    DIRS
        PlatformDependent/Linux/Foundation
        PlatformDependent/iPhonePlayer/Preferences
    DEPS Foundation)
engine_use_rapidjson(Preferences)

# The host's URL connection (PlatformDependent/Linux/Foundation/URLConnection): HTTP and HTTPS over
# libcurl on one queue thread, only to hosts on the "web-allowed-hosts" boot option.
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
engine_area(URLConnection
    DIRS PlatformDependent/Linux/Foundation/URLConnection
    DEPS Foundation
    LIBS CURL::libcurl OpenSSL::SSL)

# Who the application is and what the device is: the bundle's info.json and provisioning profile
# (a bounded property-list reader), the install mode, and the host's answers (uname, sysinfo, the
# loaded objects).
engine_area(PlatformInformation
    DIRS PlatformDependent/iPhonePlayer/Information
    DEPS Foundation)
engine_use_rapidjson(PlatformInformation)

# The host seams: engine code asks its host only through these headers, and a backend
# (PlatformDependent/Linux/Backends/<Name>) fills them; tools/check-layers.py fails on a backend
# header included from outside PlatformDependent/.
engine_area(HostInterfaces
    DIRS PlatformDependent/Linux
    DEPS Foundation)

# The phone's feedback generators as a layer of our own: each call recorded (kind, value, generator,
# time); the generator classes' presence is a host setting.
engine_area(UIKitFeedback
    DIRS PlatformDependent/Linux/UIKit/Feedback
    DEPS Foundation)

# The application layer's haptic plug-in over the feedback generators, with the C entries the game's
# scripts call.
engine_area(TapticPlugin
    DIRS Classes/Plugins
    DEPS UIKitFeedback)

# Every test program links this area; nothing else may. Its test main installs the headless host
# in the programs that link it.
if(ENGINE_BUILD_TESTS)
    engine_area(TestSupport
        DIRS Tests
        DEPS Foundation HostInterfaces
        LIBS GTest::gtest)
endif()

engine_area(Profiler
    DIRS Runtime/Profiler
    DEPS Foundation)

engine_area(Jobs
    DIRS Runtime/Jobs
    DEPS Foundation)

# The 2D solver beneath the 2D physics module: plain geometry over the memory manager, including
# nothing of the module. It is this project's own code; no other physics project's source or header
# implementation was read to write it. Debian's Box2D is the tests' oracle and bench_solver2d's peer
# only, called from translation units that include nothing of ours.
find_package(box2d CONFIG REQUIRED)
engine_area(Physics2DSolver
    DIRS Modules/Physics2D/Solver
    DEPS Foundation Jobs
    TEST_LIBS box2d::box2d)
# g++'s straight-line vectorizer packs the solver's scalar two-component arithmetic into shuffles
# that cost more than they save (the 20-row pyramid's step about 8 % slower with it); the results
# are the same bits either way.
target_compile_options(Physics2DSolver PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fno-tree-slp-vectorize>)

engine_area(File
    DIRS Runtime/File
    DEPS Foundation
    TEST_DEPS ArchiveWriter)

# The writer's compressors (liblz4 and the LZMA encoder) stay out of the engine areas.
engine_area(ArchiveWriter
    DIRS Tools/ArchiveWriter
    DEPS File
    LIBS PkgConfig::LZ4 ThirdParty_lzma_enc)

# Objects and their serialization need each other (an object transfers itself; the reader
# produces objects), so they form one area.
engine_area(Objects
    DIRS
        Runtime/BaseClasses
        Runtime/Serialize
    DEPS File
    TEST_DEPS Writer ArchiveWriter)
# The JSON kinds' three sources compile the header-only tree library (their headers name its nodes
# by forward declarations only), with the same sanitizer exception as the library's other users.
find_package(RapidJSON REQUIRED)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND (ENGINE_SANITIZE MATCHES "undefined" OR ENGINE_FUZZ))
    set_source_files_properties(Runtime/Serialize/JSONParser.cpp Runtime/Serialize/JSONRead.cpp
        Runtime/Serialize/JSONWrite.cpp PROPERTIES COMPILE_OPTIONS -fno-sanitize=pointer-overflow)
endif()

engine_area(Writer
    DIRS Tools/SerializedFileWriter
    DEPS Objects)

# Math stands on Objects only for the stored form of curves (their serialize traits).
engine_area(Math
    DIRS
        Runtime/Math
        Runtime/Geometry
    DEPS Objects)

engine_area(Transform
    DIRS Runtime/Transform
    DEPS Math Jobs
    TEST_DEPS Writer)

# zlib's crc32 checks the binding name hashes in tests only.
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
engine_area(Interfaces
    DIRS
        Runtime/Interfaces
        Runtime/Director
        Runtime/Animation
    DEPS Objects
    TEST_LIBS PkgConfig::ZLIB)

# The managed runtime kit is declared after the areas; the name resolves when the build is generated.
# The GI data files and their store: the buffered stream, the eight stored kinds, the per-system
# and per-probe-set records, over the GI kit's records.
engine_area(GIData
    DIRS Runtime/GI/Enlighten
    DEPS File Interfaces
    LIBS GIKit)

engine_area(Scripting
    DIRS Runtime/Scripting
    DEPS AudioClipLimits PlayerLoopSystems Objects Jobs Profiler
    LIBS ScriptingRuntime
    TEST_DEPS MemberRowTestSupport)

# Managed classes written against the kit; its tests resolve the engine's real class tables.
engine_area(ManagedCoreModule
    DIRS Managed/RazezAraruz.CoreModule Managed/RazezAraruz.CoreModule/Playables
    DEPS AudioClipLimits PlayerLoopSystems
    LIBS ScriptingRuntime
    TEST_DEPS Scripting MemberRowTestSupport)

# The managed particle-system module "RazezAraruz.ParticleSystemModule.dll" (ParticleSystem over its
# internal calls) and the managed audio module "RazezAraruz.AudioModule.dll" (AudioClip's record);
# OBJECT libraries like the core module, so their registrations are kept.
engine_area(ManagedParticleSystemModule
    DIRS Managed/RazezAraruz.ParticleSystemModule
    DEPS ManagedCoreModule
    LIBS ScriptingRuntime)

# The sample scripts "Samples.dll" (the player's sample scene, the data builder and the scripted-scene
# tests), over the core and particle-system modules; like the core module an OBJECT library, so its
# registrations are kept.
engine_area(ManagedSamples
    DIRS Managed/Samples
    DEPS ManagedCoreModule ManagedParticleSystemModule
    LIBS ScriptingRuntime)

engine_area(ManagedAudioModule
    DIRS Managed/RazezAraruz.AudioModule
    DEPS ManagedCoreModule
    LIBS ScriptingRuntime)

# The managed Game Center module "RazezAraruz.GameCenterModule.dll": the social entry points and the
# achievement-description cache the Game Center glue fills by name; an OBJECT library like the core
# module, so its registrations are kept. Its tests run over the engine (Debug.Log reaches the log) and
# reach the platform through the Game Center glue and the fake kit as the kit's loads do.
engine_area(ManagedGameCenterModule
    DIRS Managed/RazezAraruz.GameCenterModule
    DEPS ManagedCoreModule
    LIBS ScriptingRuntime
    TEST_DEPS EngineTestSupport GameCenterExport)

# The managed web-request module "RazezAraruz.DurezWebRequestModule.dll" (DurezWebRequest, its
# download handler and operation over their internal calls; WWW and WebForm over them); an OBJECT
# library like the core module, so its registrations are kept.
engine_area(ManagedDurezWebRequestModule
    DIRS Managed/RazezAraruz.DurezWebRequestModule
    DEPS ManagedCoreModule ManagedAudioModule
    LIBS ScriptingRuntime
    TEST_DEPS Scripting
    # the codec's escaping checked against libcurl's
    TEST_LIBS CURL::libcurl)

# The managed UI module "RazezAraruz.UIModule.dll" (CanvasGroup over its internal calls); an OBJECT
# library like the core module, so its registrations are kept.
engine_area(ManagedUIModule
    DIRS Managed/RazezAraruz.UIModule
    DEPS ManagedCoreModule
    LIBS ScriptingRuntime)

# The managed 3D physics module "RazezAraruz.PhysicsModule.dll" (the collider, body and material
# classes with their members, the Physics queries and RaycastHit, and the Collision, ContactPoint and
# ControllerColliderHit records; their internal calls are PhysicsExport's);
# an OBJECT library like the core module, so its registrations are kept. Its tests run scripts' collision
# handlers on the engine with the physics module.
engine_area(ManagedPhysicsModule
    DIRS Managed/RazezAraruz.PhysicsModule
    DEPS ManagedCoreModule
    LIBS ScriptingRuntime
    TEST_DEPS Physics PhysicsExport EngineTestSupport)

# The managed 2D physics module "RazezAraruz.Physics2DModule.dll" (the 2D collider and body classes and
# the Collision2D, ContactPoint2D and ContactFilter2D records); an OBJECT library like the core module.
# Its tests run scripts' 2D collision and trigger handlers on the engine with the 2D module.
engine_area(ManagedPhysics2DModule
    DIRS Managed/RazezAraruz.Physics2DModule
    DEPS ManagedCoreModule
    LIBS ScriptingRuntime
    TEST_DEPS Physics2D Physics2DExport EngineTestSupport)

# The managed text-rendering module "RazezAraruz.TextRenderingModule.dll" (GUIText, Font and the text
# generator over their internal calls; the generator's vertices are the UI module's); an OBJECT
# library like the core module, so its registrations are kept.
engine_area(ManagedTextRenderingModule
    DIRS Managed/RazezAraruz.TextRenderingModule
    DEPS ManagedCoreModule ManagedUIModule
    LIBS ScriptingRuntime)

# The managed immediate-mode GUI module "RazezAraruz.IMGUIModule.dll" (Event, GUI, GUIUtility, GUIClip,
# the styles and the skin over their internal calls); an OBJECT library like the core module, so its
# registrations are kept. Its tests run it on the engine with the GUI's bindings.
engine_area(ManagedIMGUIModule
    DIRS Managed/RazezAraruz.IMGUIModule
    DEPS ManagedCoreModule ManagedTextRenderingModule
    LIBS ScriptingRuntime
    TEST_DEPS IMGUI EngineTestSupport)

# The samples of "Samples.dll" that draw with the immediate-mode GUI (Samples.GuiPanel and the laid-out
# Samples.GuiLayoutPanel), apart so that programs with the other samples need not carry the GUI's
# managed module; the player and the data builder link them. Their tests run them on the engine with
# the GUI's bindings.
engine_area(ManagedGuiSamples
    DIRS Managed/Samples/Gui
    DEPS ManagedSamples ManagedIMGUIModule
    LIBS ScriptingRuntime
    TEST_DEPS IMGUI EngineTestSupport)

# The managed image-conversion module "RazezAraruz.ImageConversionModule.dll" and the analytics
# package "RazezAraruz.Analytics.dll"; OBJECT libraries like the core module, so their registrations
# are kept.
engine_area(ManagedImageConversionModule
    DIRS Managed/RazezAraruz.ImageConversionModule
    DEPS ManagedCoreModule
    LIBS ScriptingRuntime)

# The managed video module "RazezAraruz.VideoModule.dll" (the video player's events, raised by the native
# video module through the player's entry points, their handler types, and VideoClipPlayable); an
# OBJECT library like the core module.
engine_area(ManagedVideoModule
    DIRS Managed/RazezAraruz.VideoModule
    DEPS ManagedCoreModule
    LIBS ScriptingRuntime
    TEST_DEPS Scripting)

# The managed JSON module "RazezAraruz.JSONSerializeModule.dll" (JsonUtility's checks over the natives
# the native JSON module registers); an OBJECT library like the core module.
engine_area(ManagedJSONSerializeModule
    DIRS Managed/RazezAraruz.JSONSerializeModule
    DEPS ManagedCoreModule
    LIBS ScriptingRuntime)

# The managed VR module "RazezAraruz.VRModule.dll" (XRSettings over its internal calls, which are the
# bindings' floor's); an OBJECT library like the core module.
engine_area(ManagedVRModule
    DIRS Managed/RazezAraruz.VRModule
    DEPS ManagedCoreModule
    LIBS ScriptingRuntime)

# The managed XR module "RazezAraruz.XRModule.dll" (the subsystem descriptor and instance registries, the
# subsystems' events and TrackableId) with InputTracking and XRNodeState of "RazezAraruz.dll"; an OBJECT
# library like the core module. Subsystem.SetHandle's native comes with the native XR module.
engine_area(ManagedXRModule
    DIRS Managed/RazezAraruz.XRModule
    DEPS ManagedCoreModule
    LIBS ScriptingRuntime
    TEST_DEPS Scripting)

# The managed analytics module "RazezAraruz.DurezAnalyticsModule.dll" (RemoteConfigSettings, over the
# remote-settings release of the bindings; the custom events and the service handle, over
# DurezAnalyticsExport's calls); an OBJECT library like the core module.
engine_area(ManagedDurezAnalyticsModule
    DIRS Managed/RazezAraruz.DurezAnalyticsModule
    DEPS ManagedCoreModule
    LIBS ScriptingRuntime
    TEST_DEPS Export EngineTestSupport DurezAnalyticsExport)

engine_area(ManagedAnalytics
    DIRS Managed/RazezAraruz.Analytics
    DEPS ManagedCoreModule ManagedDurezAnalyticsModule
    LIBS ScriptingRuntime
    TEST_DEPS Export EngineTestSupport DurezAnalyticsExport)

# The mesh-modelling package "ZuvEvovado.dll": its records (edges, shared vertex groups, the rounded
# position key, faces, the modelling log) and, above them, its geometry and colour math; their tests
# run on the engine (the log and the odd-polygon error write to the engine's console).
engine_area(ManagedZuvEvovadoRecords
    DIRS Managed/ZuvEvovado/Records
    DEPS ManagedCoreModule
    LIBS ScriptingRuntime
    TEST_DEPS Export EngineTestSupport)

find_package(Eigen3 CONFIG REQUIRED NO_MODULE)
engine_area(ManagedZuvEvovadoMath
    DIRS Managed/ZuvEvovado/Math
    DEPS ManagedZuvEvovadoRecords
    LIBS ScriptingRuntime
    TEST_DEPS Export EngineTestSupport
    TEST_LIBS Eigen3::Eigen)

# The modelling package's generic support: array and list helpers, searches, text forms of
# collections, the average and least-squares plane of a point set.
engine_area(ManagedZuvEvovadoSupport
    DIRS Managed/ZuvEvovado/Support
    DEPS ManagedZuvEvovadoRecords
    LIBS ScriptingRuntime
    TEST_DEPS Export EngineTestSupport
    TEST_LIBS Eigen3::Eigen)

# The modelling package's vertex records moved to and from engine meshes; the tests run on the engine.
engine_area(ManagedZuvEvovadoVertices
    DIRS Managed/ZuvEvovado/Vertices
    DEPS ManagedZuvEvovadoRecords
    LIBS ScriptingRuntime
    TEST_DEPS Export EngineTestSupport)

# The modelling package's UV projection (planar, spherical, by angle) and fitting (fill, anchor,
# scale, rotation, mirror, offset of a face's UVs).
engine_area(ManagedZuvEvovadoUvs
    DIRS Managed/ZuvEvovado/Uvs
    DEPS ManagedZuvEvovadoMath
    LIBS ScriptingRuntime
    TEST_DEPS Export EngineTestSupport)

# The modelling package's built-in materials and picking shader, found through the engine's
# resources and shader lookup; its tests run on the engine.
engine_area(ManagedZuvEvovadoMaterials
    DIRS Managed/ZuvEvovado/Materials
    DEPS ManagedZuvEvovadoRecords
    LIBS ScriptingRuntime
    TEST_DEPS Export EngineTestSupport)

# The modelling package's mesh compiler (an editable mesh compiled into an engine mesh: automatic
# UVs by texture group, normals, smoothing groups, tangents, submeshes), the engine mesh utilities
# and mesh picking; its tests run on the engine.
engine_area(ManagedZuvEvovadoCompile
    DIRS Managed/ZuvEvovado/Compile
    DEPS ManagedZuvEvovadoUvs ManagedZuvEvovadoVertices
    LIBS ScriptingRuntime
    TEST_DEPS Export EngineTestSupport)

# The modelling package's topology: the half-edge rings and twins of a mesh's faces, the queries
# over them and the smoothing groups assigned by angle (over the compiler's vertex normals).
engine_area(ManagedZuvEvovadoTopology
    DIRS Managed/ZuvEvovado/Topology
    DEPS ManagedZuvEvovadoCompile
    LIBS ScriptingRuntime
    TEST_DEPS Export EngineTestSupport)

# The modelling package's modelled object: the element selections of the mesh component, its
# construction and attribute setters, and the rebuild and refresh of its engine mesh, UVs and
# colliders; its tests run on the engine with the physics module.
engine_area(ManagedZuvEvovadoModel
    DIRS Managed/ZuvEvovado/Model
    DEPS ManagedZuvEvovadoTopology ManagedZuvEvovadoMaterials ManagedPhysicsModule
    LIBS ScriptingRuntime
    TEST_DEPS Export EngineTestSupport Physics PhysicsExport)

# The modelling package's ready-made shapes (planes, prisms, cylinders, cones, spheres, tori) built
# as modelled objects.
engine_area(ManagedZuvEvovadoShapes
    DIRS Managed/ZuvEvovado/Shapes
    DEPS ManagedZuvEvovadoModel ManagedZuvEvovadoSupport
    LIBS ScriptingRuntime
    TEST_DEPS Export EngineTestSupport Physics PhysicsExport)

# The modelling package's vertex editing: grid rounding of values, vertices moved with their
# coincident copies (optionally snapped to a world grid), shared groups set at once, the face of a
# triangle; its tests run on the engine with the physics module.
engine_area(ManagedZuvEvovadoEditing
    DIRS Managed/ZuvEvovado/Editing
    DEPS ManagedZuvEvovadoModel
    LIBS ScriptingRuntime
    TEST_DEPS Export EngineTestSupport Physics PhysicsExport)

# The modelling package's picking: id renders of faces, vertices and edges and the screen-rectangle
# picks over them or over the projected elements; its tests run on the engine with the physics module.
engine_area(ManagedZuvEvovadoPicking
    DIRS Managed/ZuvEvovado/Picking
    DEPS ManagedZuvEvovadoModel
    LIBS ScriptingRuntime
    TEST_DEPS Export EngineTestSupport Physics PhysicsExport)

# The modelling package's rendered picks drawn on the OpenGL ES device: its tests only
# (Managed/ZuvEvovado/PickingGLES/Tests), with the package's picking shaders of Tools/Shaders.
engine_area(ManagedZuvEvovadoPickingGLES
    DIRS Managed/ZuvEvovado/PickingGLES
    DEPS ManagedZuvEvovadoPicking
    TEST_DEPS Export EngineTestSupport Physics PhysicsExport CanvasGLES GfxDeviceGLES ShaderWriter
    TEST_LIBS PkgConfig::GLESV2)
engine_gl_tests(PickingGLES_tests)

# The modelling package's settings records: the preferences asset and the keyboard bindings.
engine_area(ManagedZuvEvovadoSettings
    DIRS Managed/ZuvEvovado/Settings
    DEPS ManagedZuvEvovadoRecords
    LIBS ScriptingRuntime
    TEST_DEPS Export EngineTestSupport)

# The modelling package's scene components (the spline tube, which builds its tube through the
# shapes, and the role behaviours: collider volumes and the older entity marker); its tests run on
# the engine with the physics module.
engine_area(ManagedZuvEvovadoBehaviours
    DIRS Managed/ZuvEvovado/Behaviours
    DEPS ManagedZuvEvovadoMath ManagedZuvEvovadoShapes
    LIBS ScriptingRuntime
    TEST_DEPS Export EngineTestSupport Physics PhysicsExport)

# The headless host. The engine areas above stand on it so that every engine program links it (it
# registers itself and a start-up installs it by name); their code reaches it only through the
# seams of HostInterfaces.
engine_area(Platform
    DIRS PlatformDependent/Linux/Backends/Headless
    DEPS HostInterfaces
    LIBS InputKit MobileServices)

# The graphics device below the engine. Nothing in these four areas includes Runtime/Graphics,
# Runtime/Shaders, Runtime/Camera or anything above them; what the engine must supply (the mesh
# blocks' release, the quality level's vertical-sync count) it installs through the device's seams.
# Their tests stand on the engine (TEST_DEPS) to drive the device with real textures and shaders.
engine_area(GfxFormats
    DIRS Runtime/GfxDevice/Formats
    DEPS Math
    LIBS ASTC)
engine_area(GfxDevice
    DIRS Runtime/GfxDevice
    DEPS GfxFormats Objects Platform Math Jobs Profiler
    TEST_DEPS GfxDeviceThreaded RenderServices Graphics ShaderWriter Writer)
engine_area(GfxDeviceThreaded
    DIRS Runtime/GfxDevice/threaded
    DEPS GfxDevice
    TEST_DEPS RenderServices Graphics ShaderWriter Writer)
# The renderer services over the device interface: instancing, render-node batching, the
# asynchronous upload. They stand on the device and are driven by the engine.
engine_area(RenderServices
    DIRS Runtime/GfxDevice/RenderServices
    DEPS GfxDevice
    TEST_DEPS GfxDeviceThreaded Graphics ShaderWriter Writer)

engine_area(Graphics
    DIRS
        Runtime/Camera
        Runtime/Camera/RenderLoops
        Runtime/Camera/RenderLayers
        Runtime/Camera/ShadowMaps
        Runtime/Graphics
        Runtime/Graphics/CommandBuffer
        Runtime/Shaders
        Runtime/Graphics/Mesh
        Runtime/Streaming
    DEPS RenderServices GfxDeviceThreaded Objects Platform Math Jobs Profiler
    LIBS Crunch
    TEST_DEPS ShaderWriter Writer)

# The stored shaders' writer (platform blobs and their LZ4 chunk table) for the data builder, tests,
# fuzz seeds and benchmarks; its compressor stays out of the engine areas.
# The GI system texture kinds and the routine that makes their textures
# (Runtime/GI/Enlighten/Textures).
engine_area(GITextures
    DIRS Runtime/GI/Enlighten/Textures
    DEPS Graphics)

engine_area(ShaderWriter
    DIRS Tools/ShaderWriter
    DEPS Graphics Writer
    LIBS PkgConfig::LZ4 OpenSSL::Crypto)
engine_use_rapidjson(ShaderWriter)
# The sky shaders' descriptions and program texts (Tools/Shaders/skybox-*) compiled into the writer,
# so the data builder writes them into every data folder's default resources. The generated source
# is rewritten only when a text changes.
file(GLOB _sky_texts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Tools/Shaders/skybox-*)
set(_sky_source "// Made by cmake/Areas.cmake from Tools/Shaders/skybox-*.\n")
string(APPEND _sky_source "#include \"Tools/ShaderWriter/ShaderDescription.h\"\n\n")
string(APPEND _sky_source "std::map<std::string, std::string> SkyboxShaderTexts()\n{\n    return {\n")
foreach(_sky_file IN LISTS _sky_texts)
    get_filename_component(_sky_name ${_sky_file} NAME)
    file(READ ${_sky_file} _sky_text)
    string(APPEND _sky_source "        {\"${_sky_name}\", R\"SKYTEXT(${_sky_text})SKYTEXT\"},\n")
endforeach()
string(APPEND _sky_source "    };\n}\n")
file(WRITE ${CMAKE_BINARY_DIR}/generated/SkyboxShaderTexts.cpp.in "${_sky_source}")
configure_file(${CMAKE_BINARY_DIR}/generated/SkyboxShaderTexts.cpp.in
               ${CMAKE_BINARY_DIR}/generated/SkyboxShaderTexts.cpp COPYONLY)
target_sources(ShaderWriter PRIVATE ${CMAKE_BINARY_DIR}/generated/SkyboxShaderTexts.cpp)
# The default interface shaders (Tools/Shaders/ui-default*) and the text shader (Tools/Shaders/text*)
# the same way (UIShaderTexts).
file(GLOB _ui_texts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Tools/Shaders/ui-default*
     ${CMAKE_SOURCE_DIR}/Tools/Shaders/text.json ${CMAKE_SOURCE_DIR}/Tools/Shaders/text-es*.glsl)
# Their texts are read here, so an edited text configures the build again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_ui_texts})
set(_ui_source "// Made by cmake/Areas.cmake from Tools/Shaders/ui-default* and text*.\n")
string(APPEND _ui_source "#include \"Tools/ShaderWriter/ShaderDescription.h\"\n\n")
string(APPEND _ui_source "std::map<std::string, std::string> UIShaderTexts()\n{\n    return {\n")
foreach(_ui_file IN LISTS _ui_texts)
    get_filename_component(_ui_name ${_ui_file} NAME)
    file(READ ${_ui_file} _ui_text)
    string(APPEND _ui_source "        {\"${_ui_name}\", R\"UITEXT(${_ui_text})UITEXT\"},\n")
endforeach()
string(APPEND _ui_source "    };\n}\n")
file(WRITE ${CMAKE_BINARY_DIR}/generated/UIShaderTexts.cpp.in "${_ui_source}")
configure_file(${CMAKE_BINARY_DIR}/generated/UIShaderTexts.cpp.in
               ${CMAKE_BINARY_DIR}/generated/UIShaderTexts.cpp COPYONLY)
target_sources(ShaderWriter PRIVATE ${CMAKE_BINARY_DIR}/generated/UIShaderTexts.cpp)

# The frame sink: presented frames counted, kept in a memory ring and written as PNG files.
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
engine_area(QuartzCore
    DIRS PlatformDependent/Linux/QuartzCore
    DEPS Foundation Preferences Platform
    LIBS PkgConfig::PNG Metal)

# The phone's interface framework on this host: the application object and its main loop over the
# host's life-cycle events, windows, views, view controllers and screens as records.
engine_area(UIKit
    DIRS PlatformDependent/Linux/UIKit
    DEPS QuartzCore Preferences Platform Foundation)

# The touch table: platform touch events in, the frame's snapshot of touches out (fixed storage), and the
# motion input with the device's orientation notifications.
engine_area(PlatformTouch
    DIRS PlatformDependent/iPhonePlayer/TouchInput
    DEPS HostInterfaces UIKit)

# The interface's screens over a window system's displays through SDL's video subsystem (tests use
# SDL's dummy video driver, which needs no window system).
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
engine_area(SDL2Screens
    DIRS PlatformDependent/Linux/Backends/SDL2
    DEPS UIKit
    LIBS PkgConfig::SDL2)

# The sound kit's real-time device over SDL's audio subsystem (tests use SDL's dummy audio driver).
engine_area(SDL2Audio
    DIRS PlatformDependent/Linux/Backends/SDL2/SDLAudio
    DEPS Foundation HostInterfaces
    LIBS PkgConfig::SDL2 SoundKit)

# The phone's motion manager on this host: scripted samples, SDL's sensors, or none.
engine_area(CoreMotion
    DIRS PlatformDependent/Linux/CoreMotion
    DEPS Foundation
    LIBS PkgConfig::SDL2)

# The phone's game-controller framework on this host: SDL's game controllers as extended gamepads,
# scripted pads, or none (tests use SDL's virtual joysticks).
engine_area(GameController
    DIRS PlatformDependent/Linux/GameController
    DEPS Foundation
    LIBS PkgConfig::SDL2)

# The input system's native module (Modules/Input/InputSystem): registered devices with their JSON
# descriptions, the binary event queue, the input time line and device commands.
engine_area(InputSystem
    DIRS Modules/Input/InputSystem
    DEPS Foundation)
engine_use_rapidjson(InputSystem)

# The OpenGL ES context layer over EGL on the surfaceless platform (no window system): contexts,
# the master context's services and the entry-point look-up. GL entry points are resolved by name
# at run time, so only EGL is linked; the GLES headers come with it.
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(GLESV2 REQUIRED IMPORTED_TARGET glesv2)
engine_area(EAGL
    DIRS PlatformDependent/Linux/EAGL
    DEPS Foundation
    TEST_DEPS Graphics
    LIBS PkgConfig::EGL
    TEST_LIBS PkgConfig::GLESV2)
engine_gl_tests(EAGL_tests)

# The OpenGL ES device: its entry-point table (loaded by name through the context layer), the
# recording table of its tests and benchmarks, capability detection and the device itself.
engine_area(GfxDeviceGLES
    DIRS Runtime/GfxDevice/opengles
    DEPS EAGL GfxDevice QuartzCore PlatformInformation
    TEST_DEPS ShaderWriter Graphics
    TEST_LIBS PkgConfig::GLESV2)
engine_gl_tests(opengles_tests)

# The Metal device over the Metal kit (absent by default, so the selection falls back to OpenGL ES).
engine_area(GfxDeviceMetal
    DIRS Runtime/GfxDevice/metal
    DEPS GfxDevice QuartzCore
    LIBS Metal
    TEST_DEPS GfxDeviceThreaded Graphics)

engine_area(Input
    DIRS Runtime/Input
    DEPS Objects Interfaces Platform Profiler
    TEST_DEPS Writer)

engine_area(GameCode
    DIRS Runtime/GameCode
    DEPS Transform Interfaces Scripting Input
    TEST_DEPS Writer)

# The playable graphs and the director manager that advances them: handles' targets, playables and
# their connection pools, outputs, the walk with the script callbacks, and the manager's stages (the
# engine's player loop calls them). The handle records and their pools stay in Interfaces for the
# binding checks.
engine_area(Director
    DIRS Runtime/Director/Core
    DEPS Scripting Interfaces Jobs)

# Runtime/Misc: the player's start-up and life cycle, the player loop and its callbacks, the build,
# player and resource settings, engine initialisation with the engine class list and the module
# callbacks, built-in resources, the game-object rules (adding, destroying, primitives, unused-asset
# collection) and small engine-wide records (application and platform identity, the advertising
# identifier, user lists, native plug-ins, the rect transform's engine services).
# Runtime/PreloadManager: the preload manager, its load operations and the preload data.
# Runtime/SceneManager: the scene manager. The three include one another (the player starts the
# preload manager and the scene manager; the load operations are asynchronous operations and run the
# runtime-initialise methods; the scene manager unloads through the engine sequences), so they form
# one area.
engine_area(Engine
    DIRS
        Runtime/Misc
        Runtime/PreloadManager
        Runtime/SceneManager
        Runtime/2D/Sorting
    DEPS GameCode Graphics Input Scripting Interfaces Director Transform Platform Jobs Profiler Preferences
        PlatformInformation
    TEST_DEPS Writer SceneTestSupport MemberRowTestSupport)

# The camera component: a behaviour that joins the engine class list through its registration hook,
# so it stands on the engine as well as the graphics floor whose folder it shares. The scriptable
# pipeline glue (Runtime/Graphics/ScriptableRenderLoop) calls managed code, so it stands here too.
engine_area(CameraComponent
    DIRS
        Runtime/Camera/Component
        Runtime/Graphics/ScriptableRenderLoop
    DEPS Engine Graphics
    TEST_DEPS Export EngineTestSupport Writer)

# The XR frame-callback hub and XR input (Modules/XR): the callback lists XR components run from,
# tied to the player loop's XR slots, the XR input devices with their registry, and the bridge that
# makes them input-system devices.
# The sample XR plug-in (Tools/XRSamplePlugin) is a shared library of its own, as a device maker's
# plug-in is: it sees the engine only through the plug-in interfaces; the XR tests and xr-run load it.
add_library(XRSamplePlugin SHARED ${CMAKE_SOURCE_DIR}/Tools/XRSamplePlugin/XRSamplePlugin.cpp)
target_link_libraries(XRSamplePlugin PRIVATE engine_options Threads::Threads)
if(ENGINE_BUILD_TESTS)
    set(_xr_test_libs XRSamplePlugin)
endif()
engine_area(XR
    DIRS Modules/XR
    DEPS Engine InputSystem CameraComponent ManagedXRModule
    TEST_LIBS ${_xr_test_libs})
engine_use_rapidjson(XR)

# The GI runtime's inputs over the engine: the material, matrix and light hashes the GI input side
# compares (Runtime/GI/Enlighten/Inputs).
engine_area(GIInputs
    DIRS Runtime/GI/Enlighten/Inputs
    DEPS Engine GIData)

# The Engine area's test programs share the scene stand-in classes, the preload fixture and the
# managed runtime's sanitizer options (test programs only).
if(ENGINE_BUILD_TESTS)
    engine_area(SceneTestSupport
        DIRS Tests/Scene
        DEPS Engine Writer TestSupport
        LIBS GTest::gtest)
    engine_test_code(SceneTestSupport)
endif()

# The renderer component base and the renderer transform-update table: the component joins the
# engine class list through its registration hook and fills the player loop's renderer-update slot,
# so it stands on the engine; the registry, nodes, queue and culling below see renderers only as
# BaseRenderer.
engine_area(RendererComponents
    DIRS Runtime/Graphics/Renderers
    DEPS Engine Graphics
    TEST_DEPS Export EngineTestSupport Writer)

# The VR device (Runtime/VR): the device object over its plug-in's records, the definition registry
# plug-ins register into, and the device loading; the built-in devices over the SDK integrations'
# plug-in loads (Runtime/VR/BuiltinDevices, PlatformDependent/iPhonePlayer/VRIntegration); with the
# simulated headset plug-in of this Linux player (PlatformDependent/Linux/VR/SimulatedHeadset). The
# splash screen's quad is a mesh renderer.
engine_area(VR
    DIRS
        Runtime/VR
        Runtime/VR/BuiltinDevices
        PlatformDependent/iPhonePlayer/VRIntegration
        PlatformDependent/Linux/VR/SimulatedHeadset
    DEPS XR Engine CameraComponent RendererComponents
    TEST_DEPS EngineTestSupport Export ManagedVRModule)

# The lights of realtime GI over the light component: selection, light hashes, falloff-table
# references (Runtime/GI/Enlighten/Lights).
engine_area(GILights
    DIRS Runtime/GI/Enlighten/Lights
    DEPS CameraComponent GIInputs
    TEST_DEPS EngineTestSupport)

# The realtime GI module over the GI lights and data: the module's globals, start-up, shutdown and
# player-loop update, and the realtime GI manager it owns (Runtime/GI/Enlighten/Manager). Its meta
# pass draws the systems' mesh renderers, so it stands on the renderer components.
engine_area(GIRuntime
    DIRS Runtime/GI/Enlighten/Manager
    DEPS GILights GITextures RendererComponents
    TEST_DEPS EngineTestSupport)

# The animation assets as engine objects: clips, controllers and avatar masks with their stored forms
# and user lists, and the animator recorder's frame store (Runtime/Animation/Assets), and the evaluation
# data beneath them: allocators, constant blobs, pose, curve, clip and controller constants, the
# controller and avatar runtime records, the muscle curve names (Runtime/Animation/Vovoraz); the
# constraint records, their parallel solve and the constraint manager (Runtime/Animation/Constraints);
# the animation module behind IAnimation, its binding registry and the property binder
# (Runtime/Animation/Bindings), started when the area's classes join the engine class list.
engine_area(Animation
    DIRS
        Runtime/Animation/Assets
        Runtime/Animation/Bindings
        Runtime/Animation/Vovoraz
        Runtime/Animation/Constraints
    DEPS Engine
    TEST_DEPS EngineTestSupport Writer)

# Script behaviours and their scripts: MonoBehaviour, MonoScript and the script cache, coroutines,
# script calls and engine messages, component queries by managed type, the scripting helpers and
# the execution order; in Runtime/Mono/Serialization the serialized fields of managed classes, their
# cached command lists and the five transfers over them (the reader reaches them through seams of
# its own). Its classes join the engine class list through its registration hook.
# Runtime/UI: the native canvas group (stored form, notifications, the group alpha walk) and the
# canvas (effective values, stored form, parent resolution, rect-transform driving); their classes
# join the engine class list through the list's registration hook. A camera-space canvas reads its
# camera, so the area stands on the camera component.
engine_area(UI
    DIRS Runtime/UI
    DEPS Engine CameraComponent
    TEST_DEPS Export EngineTestSupport)

# The canvases drawn on the OpenGL ES device (tests only): the overlay pass and the default interface
# shaders on a real driver.
engine_area(CanvasGLES
    DIRS Runtime/UI/CanvasGLES
    DEPS UI
    TEST_DEPS GfxDeviceGLES ShaderWriter EngineTestSupport
    TEST_LIBS PkgConfig::GLESV2)
engine_gl_tests(CanvasGLES_tests)

# Line and trail renderers drawn by a camera on the OpenGL ES device (tests only): the camera's
# geometry lists, the renderers' nodes and the sample line shaders on a real driver; and a camera's
# command buffer drawing grab passes.
engine_area(RenderersGLES
    DIRS Runtime/Graphics/Renderers/RenderersGLES
    DEPS RendererComponents CameraComponent
    TEST_DEPS CanvasGLES GfxDeviceGLES ShaderWriter EngineTestSupport Writer
    TEST_LIBS PkgConfig::GLESV2)
engine_gl_tests(RenderersGLES_tests)

# The VR mirror drawn on the OpenGL ES device (tests only): the distortion mode's meshes and shader
# over the simulated headset's eye textures on a real driver.
engine_area(VRGLES
    DIRS Runtime/VR/VRGLES
    DEPS VR
    TEST_DEPS CanvasGLES GfxDeviceGLES ShaderWriter EngineTestSupport
    TEST_LIBS PkgConfig::GLESV2)
engine_gl_tests(VRGLES_tests)

# The GI debug views drawn on the OpenGL ES device with the debug shaders of Tools/Shaders (tests only).
engine_area(GIRuntimeGLES
    DIRS Runtime/GI/Enlighten/Manager/ManagerGLES
    DEPS GIRuntime
    TEST_DEPS CanvasGLES GfxDeviceGLES ShaderWriter EngineTestSupport
    TEST_LIBS PkgConfig::GLESV2)
engine_gl_tests(ManagerGLES_tests)

engine_area(Mono
    DIRS
        Runtime/Mono
        Runtime/Mono/Serialization
    DEPS Engine
    TEST_DEPS ManagedCoreModule Writer MemberRowTestSupport)

# The particle system: curves and colours with their polynomial forms, the module frame and the
# module set, the particle storage and the colour kernels (Runtime/ParticleSystem), one unit per
# module (Runtime/ParticleSystem/modules), with the engine particles module and the particle
# renderer's stored part (a renderer component, so the area stands on them); the lights module
# copies a light component, so the area stands on the camera components too. Its four-lane
# kernels are compared bit for bit with their scalar references and between builds, so the area
# (and its tests) never contract a multiply and an add into one rounding.
engine_area(ParticleSystem
    DIRS
        Runtime/ParticleSystem
        Runtime/ParticleSystem/modules
    DEPS Engine RendererComponents CameraComponent
    TEST_DEPS Export EngineTestSupport Writer GfxDeviceMetal ShaderWriter
    TEST_LIBS PkgConfig::ZLIB)
target_compile_options(ParticleSystem PRIVATE -ffp-contract=off -fno-fast-math)

# The animation playables: the base of every animation node with the effective-input rule, the
# animation output (bound to its animator through a seam the animator fills), and the clip, mixer,
# layer mixer, offset, motion-to-delta and pose nodes that evaluate into node outputs; their internal
# calls are on the bindings' floor (Runtime/Export/Animation).
engine_area(AnimationPlayables
    DIRS Runtime/Animation/Director
    DEPS Animation Director Mono UI CameraComponent RendererComponents
    TEST_DEPS EngineTestSupport Writer ManagedAnimationModule)

# The legacy animation runtime (Runtime/Animation/Legacy): animation states with their wrapping,
# fades and event cursors, the dispatch of animation events to script behaviours, the clip-change
# notification, the state network provider and the registry the player loop advances legacy
# animation components through.
engine_area(AnimationLegacy
    DIRS Runtime/Animation/Legacy
    DEPS AnimationPlayables
    TEST_DEPS EngineTestSupport Writer ManagedAnimationModule)

# The animator component (Runtime/Animation/Animator): its stored form, initialisation, its own graph
# with the controller playable, the outputs bound to it, visibility culling and its messages. It
# fills the animation outputs' seam when its class starts, and stands on the legacy runtime for the
# animation events it fires.
engine_area(Animator
    DIRS Runtime/Animation/Animator
    DEPS AnimationLegacy RendererComponents
    TEST_DEPS EngineTestSupport Writer ManagedAnimationModule)

# The audio module: the audio source and clip over a silent output that tests read (what plays,
# which clip, at which volume), the callbacks the sound kit (External/SoundKit) allocates and reads
# files through, and the audio manager (the global manager that owns the kit); their internal calls
# are on the bindings' floor. Its classes join the engine class list through its registration hook.
engine_area(Audio
    DIRS Modules/Audio/Public
    DEPS Mono UI CameraComponent RendererComponents Animation
    LIBS SoundKit
    TEST_DEPS ManagedAudioModule EngineTestSupport)

# The 3D physics module (Modules/Physics): the engine's side of the physics kit (its allocator,
# error and job adaptors, the completion task, the in-memory stream and mesh cooking) and the
# module-wide kit state. It alone links the kit.
engine_area(Physics
    DIRS Modules/Physics/Public
    DEPS Engine
    LIBS PhysicsKit
    TEST_DEPS EngineTestSupport)

# The director module (Modules/Director): the PlayableDirector component that plays a playable asset
# through a graph of its own and binds the graph's outputs to the scene's animators, audio sources,
# render textures and scripts, and the texture output; its internal calls are on the bindings'
# floor. Its class joins the engine class list through its registration hook.
engine_area(DirectorModule
    DIRS Modules/Director
    DEPS Animator Audio
    TEST_DEPS ManagedDirectorModule ManagedAnimationModule EngineTestSupport Writer)

# The web-request module (Modules/DurezWebRequest): requests over a transport chosen by scheme
# ("file:" read from disk, "http(s):" through the transport a host or test installs), advanced in the
# player loop's web-request slot; their internal calls are on the bindings' floor. It fills its slot
# through the module callbacks when the engine starts.
# Its TLS interface (keys, certificates, verification, connections) is over mbed TLS.
find_library(MBEDTLS_LIBRARY mbedtls REQUIRED)
find_library(MBEDX509_LIBRARY mbedx509 REQUIRED)
find_library(MBEDCRYPTO_LIBRARY mbedcrypto REQUIRED)
engine_area(DurezWebRequest
    DIRS Modules/DurezWebRequest/Public
    DEPS Mono UI CameraComponent RendererComponents Animation
    LIBS ${MBEDTLS_LIBRARY} ${MBEDX509_LIBRARY} ${MBEDCRYPTO_LIBRARY}
    TEST_DEPS ManagedDurezWebRequestModule EngineTestSupport)

# The JSON serialization module (Modules/JSONSerialize/Public): the JSON transfer kinds over the
# module's own bounded parser and the header-only JSON library's tree and text writers, the managed
# transfer kinds 8 and 9, and the natives of the JSON utility's two internal calls.
# Its tests link the engine classes the player registers, for the JSON-against-binary differential
# over every class of the type registry.
engine_area(JSONSerialize
    DIRS Modules/JSONSerialize/Public
    DEPS Mono ManagedCoreModule ManagedJSONSerializeModule
    TEST_DEPS ManagedCoreModule EngineTestSupport Export GIRuntime Physics Physics2D ParticleSystem Audio
        Animator DirectorModule DurezWebRequest GfxDeviceGLES GfxDeviceMetal PlatformRuntime Classes
        GameCenter IMGUI)
engine_use_rapidjson(JSONSerialize)

# The image codecs (Modules/ImageConversion): PNG and JPEG bytes decoded into textures (the
# question-mark placeholder when they do not decode) and readable textures encoded as PNG and JPEG,
# over the system's PNG and JPEG libraries. Its tests check against the libraries' own readers and
# TurboJPEG's decoder.
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
pkg_check_modules(SPNG REQUIRED IMPORTED_TARGET spng)
# The asset-bundle glue (Modules/AssetBundle): the loaded bundles' registry behind the engine's
# asset-bundle interface, set by the module's start.
engine_area(AssetBundle
    DIRS Modules/AssetBundle
    DEPS Engine
    TEST_DEPS EngineTestSupport)

# The low-level networking module's shell (Modules/Networking): its records and their rules, its
# clock, generator, queue and counted packets, and its shutdown; nothing makes a transport here.
engine_area(Networking
    DIRS Modules/Networking
    DEPS Engine
    TEST_DEPS EngineTestSupport)

engine_area(ImageConversion
    DIRS Modules/ImageConversion
    DEPS Graphics
    LIBS PkgConfig::PNG PkgConfig::JPEG
    TEST_LIBS PkgConfig::TURBOJPEG)

# The video module's native base (Modules/Video/Public): the data providers media read through,
# the media attributes, the media type of a path, and the WebM/VP8 media over libwebm's callback
# parser, libvpx and libvorbis; the media outputs, presentation clocks, clip playbacks and the
# playback manager that schedules their decode jobs on the background queue. Its test videos come from the video writer (Tools/VideoWriter, over
# libavformat's muxer and libavcodec's encoders), a library of its own here for the tests, the
# writer tool and the fuzz seeds.
include(cmake/VideoLibraries.cmake)
engine_area(VideoEncoders
    DIRS Tools/VideoWriter/Encoders
    LIBS PkgConfig::VIDEO_ENCODERS)
engine_area(Video
    DIRS Modules/Video/Public
    DEPS File Jobs Input Audio
    LIBS VideoCodecs
    TEST_DEPS VideoEncoders EngineTestSupport ManagedVideoModule)
# The video module's drawing on OpenGL ES: the decode material and the output quads (tests only).
engine_area(VideoGLES
    DIRS Modules/Video/VideoGLES
    DEPS Video
    TEST_DEPS GfxDeviceGLES ShaderWriter Writer VideoEncoders
    TEST_LIBS PkgConfig::GLESV2)
engine_gl_tests(VideoGLES_tests)

# The media playback layer of the application layer's video code (PlatformDependent/Linux/
# AVFoundation): media times, assets with key loading and custom-scheme resource loaders,
# compositions, items, players and BGRA video outputs, reading through libavformat, decoding through
# libavcodec and converting through libswscale. Its tests encode their clips with the video writer.
engine_area(AVFoundation
    DIRS PlatformDependent/Linux/AVFoundation
    DEPS Preferences
    LIBS PkgConfig::MEDIA_LAYER
    TEST_DEPS VideoEncoders)

# The platform media loader over that layer (PlatformDependent/Linux/AVFoundation/MediaLoader): opening
# URLs and byte ranges of the player's data (served through the "ruvedozave" scheme from a pool of
# read buffers), preparation over a time-scaled composition, playback control and the update queue
# whose blocks carry every engine callback to the main thread; the texture caches and the blitter
# that draw its pixel buffers into render textures on the OpenGL ES device.
engine_area(AVFoundationLoader
    DIRS PlatformDependent/Linux/AVFoundation/MediaLoader
    DEPS AVFoundation Video GfxDeviceGLES
    TEST_DEPS VideoEncoders)
# The loader's frame delivery on OpenGL ES (tests only): texture caches and blits on Mesa.
engine_area(AVFoundationLoaderGLES
    DIRS PlatformDependent/Linux/AVFoundation/MediaLoaderGLES
    DEPS AVFoundationLoader
    TEST_DEPS GfxDeviceGLES ShaderWriter Writer VideoEncoders
    TEST_LIBS PkgConfig::GLESV2)
engine_gl_tests(MediaLoaderGLES_tests)

# The cloud web services (Modules/CloudWebServices/Public): each handler's job scheduler on one
# background worker, its event archive (the blocks of queued events kept as folders on disk) and
# the events' JSON texts, the REST clients and file downloads over the web requests, and the
# manager (a global game manager) with one service handler per type that drives them each frame.
# Its REST tests talk to a loopback server through the web connection of the application layer.
engine_area(CloudWebServices
    DIRS Modules/CloudWebServices/Public
    DEPS Jobs File JSONSerialize DurezWebRequest
    TEST_DEPS Classes)
engine_use_rapidjson(CloudWebServices)

# The connect settings (Modules/ConnectSettings): the global game manager of slot 19 with the five
# per-service records, and the reader of an earlier installation's user-id file.
engine_area(ConnectSettings
    DIRS Modules/ConnectSettings
    DEPS Engine File)

# The analytics service (Modules/DurezAnalytics): the remote configuration's "connect" and
# "analytics" sections and the persistent values (RemoteSettings), and the custom events with their
# hourly limits (Public) and the limit events (Public/Events), and the player-session tracker
# (CoreStats).
engine_area(DurezAnalytics
    DIRS
        Modules/DurezAnalytics/RemoteSettings
        Modules/DurezAnalytics/Public
        Modules/DurezAnalytics/Public/Events
        Modules/DurezAnalytics/CoreStats
    DEPS ConnectSettings CloudWebServices
    TEST_DEPS Classes)
engine_use_rapidjson(DurezAnalytics)

# The analytics service as an engine module (Modules/DurezAnalytics/Module): linked only by the
# programs whose engine start should make the session tracker and the connect client.
engine_area(DurezAnalyticsModule
    DIRS Modules/DurezAnalytics/Module
    DEPS DurezAnalytics)

# The XR subsystems' reports sent as the connect client's custom events
# (Modules/DurezAnalytics/XRReports): linked by the programs that have both.
engine_area(DurezAnalyticsXRReports
    DIRS Modules/DurezAnalytics/XRReports
    DEPS DurezAnalyticsModule XR)

# The 2D physics module over its solver (Modules/Physics2D/Solver, which includes nothing of it);
# the polygon colliders' unions go through the system's polygon clipping library; the box and polygon
# colliders follow the sprite renderer's tiling.
find_library(POLYCLIPPING_LIBRARY polyclipping REQUIRED)
engine_area(Physics2D
    DIRS Modules/Physics2D
    DEPS Engine RendererComponents Physics2DSolver
    LIBS ${POLYCLIPPING_LIBRARY}
    TEST_DEPS EngineTestSupport)

# The text-rendering module (Modules/TextRendering): the legacy screen text, keeping what scripts set;
# its internal calls are on the bindings' floor. Its class joins the engine class list through its
# registration hook.
engine_area(TextRendering
    DIRS
        Modules/TextRendering
        Modules/TextRendering/Public
    DEPS Mono UI CameraComponent RendererComponents Animation
    LIBS PkgConfig::FREETYPE
    TEST_DEPS ManagedTextRenderingModule ManagedUI EngineTestSupport)

# The immediate-mode GUI's native side (Modules/IMGUI): the event record, the clip stack of each GUI
# context, the GUI states of the eight displays with their control IDs and focus, and the OnGUI
# dispatch; it draws through the GUI texture routine of the graphics floor. Its internal calls are on
# the bindings' floor, which installs the reset of their content cache (IMGUIModule.h).
engine_area(IMGUI
    DIRS Modules/IMGUI
    DEPS TextRendering
    TEST_DEPS EngineTestSupport)
# The immediate-mode GUI drawn on the OpenGL ES device: its tests only (Modules/IMGUI/IMGUIGLES/Tests),
# which stand on the device and the shader writer as well.
engine_area(IMGUIGLES
    DIRS Modules/IMGUI/IMGUIGLES
    DEPS IMGUI
    TEST_DEPS GfxDeviceGLES ShaderWriter Writer Export
    TEST_LIBS PkgConfig::GLESV2)
engine_gl_tests(IMGUIGLES_tests)
# The screen text drawn on the OpenGL ES device: its tests only
# (Modules/TextRendering/TextRenderingGLES/Tests), which stand on the device and the shader writer.
engine_area(TextRenderingGLES
    DIRS Modules/TextRendering/TextRenderingGLES
    DEPS TextRendering
    TEST_DEPS GfxDeviceGLES ShaderWriter Writer Export
    TEST_LIBS PkgConfig::GLESV2)
engine_gl_tests(TextRenderingGLES_tests)

# The managed animation module "RazezAraruz.AnimationModule.dll" (Animator over its internal calls);
# an OBJECT library like the core module, so its registrations are kept.
engine_area(ManagedAnimationModule
    DIRS Managed/RazezAraruz.AnimationModule
    DEPS ManagedCoreModule
    LIBS ScriptingRuntime
    TEST_DEPS Scripting)

# The managed director module "RazezAraruz.DirectorModule.dll" (PlayableDirector over its internal
# calls, with its played, paused and stopped events); an OBJECT library like the core module, so its
# registrations are kept.
engine_area(ManagedDirectorModule
    DIRS Managed/RazezAraruz.DirectorModule
    DEPS ManagedCoreModule
    LIBS ScriptingRuntime)

# The bindings' floor: the native bodies of the internal calls, one function per managed member,
# registered by name before the runtime starts, between the engine and the managed layer. It stands
# on every engine area it binds and on the managed modules whose member tables name its natives
# (Runtime/Export with the engine's own classes, and one folder per module: Animation, Audio,
# Director, DurezWebRequest, IMGUI, ImageConversion, Particles, TextRendering, XR); nothing of the engine
# includes it.
# The component areas it binds come along, so every program with the bindings has those classes.
engine_area(Export
    DIRS
        Runtime/Export
        Runtime/Export/Animation
        Runtime/Export/Audio
        Runtime/Export/Director
        Runtime/Export/DurezWebRequest
        Runtime/Export/IMGUI
        Runtime/Export/ImageConversion
        Runtime/Export/Particles
        Runtime/Export/TextRendering
        Runtime/Export/XR
    DEPS Mono UI CameraComponent RendererComponents Animation ParticleSystem AnimationPlayables
        AnimationLegacy Animator Audio DirectorModule DurezWebRequest TextRendering IMGUI ManagedCoreModule
        ManagedUIModule ManagedParticleSystemModule ManagedAudioModule ManagedAnimationModule
        ManagedDurezWebRequestModule ManagedTextRenderingModule ManagedIMGUIModule ManagedDirectorModule
        ManagedDurezAnalyticsModule ImageConversion ManagedImageConversionModule InputSystem ManagedVRModule
    TEST_DEPS ManagedCoreModule ManagedUIModule ManagedAnimationModule ManagedSamples ManagedParticleSystemModule
        ManagedDirectorModule ManagedImageConversionModule ManagedTimeline PlatformExport Writer EngineTestSupport
        ManagedJSONSerializeModule DurezAnalyticsExport
    TEST_LIBS PkgConfig::PNG PkgConfig::TURBOJPEG)

# The bindings' floor over the analytics service (Runtime/Export/DurezAnalytics): the internal calls of
# the managed analytics module's custom events and service handle.
engine_area(DurezAnalyticsExport
    DIRS Runtime/Export/DurezAnalytics
    DEPS Export DurezAnalytics ManagedDurezAnalyticsModule)

# The bindings' floor over the 3D physics module (Runtime/Export/Physics): the internal calls of the
# managed physics module's queries, colliders, bodies and materials.
engine_area(PhysicsExport
    DIRS Runtime/Export/Physics
    DEPS Export Physics ManagedPhysicsModule)

# The bindings' floor over the 2D physics module (Runtime/Export/Physics2D): the internal calls of the
# managed 2D module's queries, colliders, bodies and materials.
engine_area(Physics2DExport
    DIRS Runtime/Export/Physics2D
    DEPS Export Physics2D ManagedPhysics2DModule)

# The samples of "Samples.dll" that drive an animator (Samples.AnimatorProbe) or listen to its states
# (Samples.StateLogger), apart so that programs with the other samples need not carry the animation
# module; the player and the data builder link them.
engine_area(ManagedAnimationSamples
    DIRS Managed/Samples/Animation
    DEPS ManagedSamples ManagedAnimationModule
    LIBS ScriptingRuntime)

# The sample of "Samples.dll" that fills textures through the image-conversion module
# (Samples.ImageConversionProbe), apart so that programs with the other samples need not carry that
# module; the player and the data builder link it.
engine_area(ManagedImageConversionSamples
    DIRS Managed/Samples/ImageConversion
    DEPS ManagedSamples ManagedImageConversionModule
    LIBS ScriptingRuntime)

# The sample of "Samples.dll" that walks the managed faces of the engine's modules (Samples.ModuleProbe:
# image conversion, JSON, XR settings and tracking, input discovery, a wheel collider, a video
# player's events), apart so that programs with the other samples need not carry those modules; the
# player and the data builder link it.
engine_area(ManagedModuleSamples
    DIRS Managed/Samples/ModuleProbe
    DEPS ManagedSamples ManagedImageConversionModule ManagedJSONSerializeModule ManagedVRModule ManagedXRModule
        ManagedVideoModule ManagedPhysicsModule
    LIBS ScriptingRuntime)

# The sample of "Samples.dll" that uses the web request module, the social platform and the
# analytics gateway (Samples.ServicesProbe), apart so that programs with the other samples need not carry those modules;
# the player and the data builder link it.
engine_area(ManagedServicesSamples
    DIRS Managed/Samples/Services
    DEPS ManagedSamples ManagedDurezWebRequestModule ManagedDurezAnalyticsModule ManagedGameCenterModule
        ManagedImageConversionModule ManagedJSONSerializeModule ManagedVideoModule
    LIBS ScriptingRuntime)

# The samples of "Samples.dll" that log the physics messages they hear (Samples.PhysicsProbe) and the
# scene queries' answers (Samples.QueryProbe), apart so that programs with the other samples need not
# carry the physics module; the player, the data builder and physics-run link them.
engine_area(ManagedPhysicsSamples
    DIRS Managed/Samples/Physics Managed/Samples/QueryProbe
    DEPS ManagedSamples ManagedPhysicsModule
    LIBS ScriptingRuntime)

# The sample of "Samples.dll" that compiles and picks the modelling package's meshes
# (Samples.ModelledMeshes), the one that draws a preview mesh made from vertex records
# (Samples.PreviewDraw), the one that builds modelled objects (Samples.ModelBuilder) and the one that
# shows every ready-made shape (Samples.ShapeGallery), and the studio that edits generated pieces in the
# realtime-GI room (Samples.Studio), apart so that programs with the other samples need not carry the package;
# the player and the data builder link them.
engine_area(ManagedModellingSamples
    DIRS Managed/Samples/Modelling Managed/Samples/Studio
    DEPS ManagedSamples ManagedZuvEvovadoModel ManagedZuvEvovadoSupport ManagedZuvEvovadoBehaviours
        ManagedZuvEvovadoShapes ManagedZuvEvovadoEditing ManagedZuvEvovadoPicking ManagedZuvEvovadoSettings
    LIBS ScriptingRuntime)

# The audio samples of "Samples.dll" (Samples.ToneReader, Samples.Crusher, Samples.MixerDriver,
# Samples.PlayableTone), apart so that programs with the other samples need not carry the audio module;
# the data builder and audio-run link them.
engine_area(ManagedAudioSamples
    DIRS Managed/Samples/Audio
    DEPS ManagedSamples ManagedAudioModule
    LIBS ScriptingRuntime)

# The samples of "Samples.dll" that log the 2D scene queries' answers (Samples.Query2DProbe) and the
# 2D physics messages (Samples.Physics2DProbe), apart so that programs with the other samples need not
# carry the 2D physics module; the player, the data builder and physics-run link them.
engine_area(ManagedPhysics2DSamples
    DIRS Managed/Samples/Query2DProbe Managed/Samples/Physics2DProbe
    DEPS ManagedSamples ManagedPhysics2DModule
    LIBS ScriptingRuntime)

# The director samples of "Samples.dll" (Samples.BobAsset, a playable asset of one clip, and
# Samples.DirectorListener), apart so that programs with the other samples need not carry the animation
# and director modules; the player and the data builder link them.
engine_area(ManagedDirectorSamples
    DIRS Managed/Samples/Director
    DEPS ManagedSamples ManagedAnimationModule ManagedDirectorModule
    LIBS ScriptingRuntime)

# The timeline package "RazezAraruz.Timeline.dll": the sequence declarations and helpers (time
# constants, tick time, unique names, the hash combiner, the track declaration attributes), the
# clips' time mapping, the runtime items with the interval tree the sequence player finds them in,
# and the animation outputs' weight normalisation; an OBJECT library like the core module, so its
# registrations are kept. Control clips drive the directors and particle systems of their scene
# objects through the managed director and particle-system modules. Its tests drive real playable
# graphs (the audio and animation playables' internal calls), real directors and real particle
# systems.
engine_area(ManagedTimeline
    DIRS Managed/RazezAraruz.Timeline
    DEPS ManagedCoreModule ManagedAnimationModule ManagedAudioModule ManagedDirectorModule
        ManagedParticleSystemModule
    LIBS ScriptingRuntime
    TEST_DEPS Audio AnimationPlayables DirectorModule ParticleSystem Export EngineTestSupport)

# The virtual-camera package "Vevazuraduz.dll", one area per folder from the bottom: the utilities
# (vector and rotation helpers, damping, smoothing windows), then the core (camera state and lens,
# blends and the custom-blends asset, the camera interface); OBJECT libraries like the core module,
# so their registrations are kept.
engine_area(ManagedVevazuraduzUtilities
    DIRS Managed/Vevazuraduz/Utilities
    DEPS ManagedCoreModule ManagedIMGUIModule
    LIBS ScriptingRuntime
    TEST_DEPS Export IMGUI EngineTestSupport)
engine_area(ManagedVevazuraduzCore
    DIRS Managed/Vevazuraduz/Core
    DEPS ManagedVevazuraduzUtilities
    LIBS ScriptingRuntime
    TEST_DEPS Export EngineTestSupport)
# The standard camera's stages: the noise profiles and signal base, the pipeline component base with
# its hidden host marker, the stage components and target group over it, the screen-framing body
# the camera extensions that adjust a state after its stages, and the impulse manager.
engine_area(ManagedVevazuraduzPipeline
    DIRS Managed/Vevazuraduz/Signals Managed/Vevazuraduz/Pipeline Managed/Vevazuraduz/Components
        Managed/Vevazuraduz/Body Managed/Vevazuraduz/Extensions Managed/Vevazuraduz/Impulse
    DEPS ManagedVevazuraduzCore
    LIBS ScriptingRuntime
    TEST_DEPS Export EngineTestSupport)
# The camera paths: the path base with its distance cache and closest-point search, the Bezier path,
# the smooth path, the dolly cart that rides a path and the path dolly body stage. The tests check the
# solvers against a dense solve (Eigen, tests only).
find_package(Eigen3 3.3 CONFIG QUIET)
engine_area(ManagedVevazuraduzPaths
    DIRS Managed/Vevazuraduz/Paths
    DEPS ManagedVevazuraduzPipeline
    LIBS ScriptingRuntime
    TEST_DEPS Export EngineTestSupport
    TEST_LIBS Eigen3::Eigen)
# The package's parts that read the physics world: the camera collider (obstacle avoidance, camera
# radius and shot scores over the scene queries), the collision impulse source (over the 3-D and
# 2-D collision and trigger messages), the confiner (over 3-D colliders and 2-D outlines) and the
# trigger action (contacts turned into camera, object, director and animation actions).
engine_area(ManagedVevazuraduzPhysics
    DIRS Managed/Vevazuraduz/Physics
    DEPS ManagedVevazuraduzPipeline ManagedPhysicsModule ManagedPhysics2DModule ManagedDirectorModule
        ManagedAnimationModule
    LIBS ScriptingRuntime
    TEST_DEPS Physics PhysicsExport Physics2D Physics2DExport DirectorModule Export EngineTestSupport)
# The camera shots on a timeline: the shot clip and its behaviour, the mixer that overrides the
# bound brain's cameras, and the shot track over the timeline package.
engine_area(ManagedVevazuraduzTimeline
    DIRS Managed/Vevazuraduz/Timeline
    DEPS ManagedVevazuraduzCore ManagedTimeline
    LIBS ScriptingRuntime
    TEST_DEPS ManagedVevazuraduzPipeline Audio AnimationPlayables DirectorModule ParticleSystem Export
        EngineTestSupport)
# The manager cameras: the blend list, the clear shot, the mixing camera and the state-driven camera
# (over an animator), which choose, sequence or mix the direct child cameras of their object, and the
# free-look, which blends three orbiting standard cameras along a smooth spline (so it stands on the
# stages and the paths).
engine_area(ManagedVevazuraduzManagers
    DIRS Managed/Vevazuraduz/Managers
    DEPS ManagedVevazuraduzCore ManagedAnimationModule ManagedVevazuraduzPaths
    LIBS ScriptingRuntime
    TEST_DEPS Export EngineTestSupport)
# The camera samples of "Samples.dll" (Samples.CameraCue, a fixed script of camera changes for a brain
# and two cameras, Samples.ShotByDistance, a camera extension scoring shots by distance, and
# Samples.AxisDriver, a scripted sweep of the look axes), apart so
# that programs with the other samples need not carry the camera package; the player, the data builder
# and camera-run link them.
engine_area(ManagedCameraSamples
    DIRS Managed/Samples/Cameras
    DEPS ManagedSamples ManagedVevazuraduzCore ManagedAnimationModule ManagedVevazuraduzManagers
    LIBS ScriptingRuntime
    TEST_DEPS Export EngineTestSupport)
# The camera runner's independent double-precision model of the state blend and the standard
# camera's stages (over glm only, sharing nothing with the package); its tests hold the package's
# blend, curves, damping, noise channel and zone angles against it.
engine_area(CameraRunModel
    DIRS Tools/CameraRun
    TEST_DEPS ManagedVevazuraduzCore ManagedVevazuraduzPipeline Export EngineTestSupport)

# The game's text-data library: the tokenizer, comma-separated tables and JSON the console reads
# its string table and stored state with. It stands on the managed runtime kit alone (for its text
# conversions), below every other game area.
engine_area(GameTextData
    DIRS Game/TextData
    LIBS ScriptingRuntime)

# The game's developer tools that stand on no managed code: the GIF encoder of recordings (the
# quantiser, the LZW coder, the file writer and its worker thread). Its tests read the files back
# through giflib (test programs only).
engine_area(GameDevTools
    DIRS Game/DevTools
    DEPS Math
    TEST_LIBS PkgConfig::GIF)

# The game, "Game.dll", in floors: the core (Game/Core), the console (Game/Console), the services
# (Game/Services), the board model (Game/Board), the screens (Game/Screens) and the game flow
# (Game/Flow). Every class of them registers in the one managed assembly; the floors only keep the
# includes apart. The board reaches up to the flow (sounds, the running board and console, a solved
# level, the save data) through its hook table, which the flow fills when its code starts; the
# services ask the flow for the haptics setting the same way.
# Their tests run on the whole engine with the bindings. The board's and the services' tests play
# levels through the flow's game root and loader (TEST_DEPS GameFlow); their code may not.
engine_area(GameCore
    DIRS Game/Core
    DEPS ManagedCoreModule
    LIBS ScriptingRuntime)

# The developer console, on the text-data library and the game's core, its window drawn with the managed
# immediate-mode GUI; its tests run managed commands and GUI passes on the engine (TEST_DEPS).
engine_area(GameConsole
    DIRS Game/Console
    DEPS GameTextData GameCore DamagedCopies ManagedIMGUIModule
    TEST_DEPS Export IMGUI EngineTestSupport)

# The managed interface framework "RazezAraruz.UI.dll": selectables and buttons (whose animation
# transition sets the animator's triggers), graphics, the canvas scaler and the event system, which
# reads the input kit's pointer and asks a raycaster for targets. The input field reads the
# immediate-mode key events and the copy buffer (ManagedIMGUIModule).
engine_area(ManagedUI
    DIRS Managed/RazezAraruz.UI Managed/RazezAraruz.UI/EventSystem Managed/RazezAraruz.UI/Core
        Managed/RazezAraruz.UI/Layout Managed/RazezAraruz.UI/Controls
    DEPS ManagedUIModule ManagedTextRenderingModule ManagedAnimationModule ManagedIMGUIModule
    LIBS ScriptingRuntime InputKit
    TEST_DEPS Export TextRendering IMGUI EngineTestSupport)

# The storyboard image overlay: a camera extension that lays a still image over its camera's output
# on a hidden screen-space canvas of the interface framework under each brain, cross-fading with the
# brain's blends.
engine_area(ManagedVevazuraduzOverlay
    DIRS Managed/Vevazuraduz/Overlay
    DEPS ManagedVevazuraduzCore ManagedUI
    LIBS ScriptingRuntime
    TEST_DEPS ManagedVevazuraduzPipeline Export TextRendering IMGUI EngineTestSupport)
# The sample of "Samples.dll" that logs the pointer clicks its object hears (Samples.PointerProbe), apart
# like the interface's other samples; the player and the data builder link it.
engine_area(ManagedPointerSamples
    DIRS Managed/Samples/PointerProbe
    DEPS ManagedSamples ManagedUI
    LIBS ScriptingRuntime)

# The interface framework's 3D physics queries over the managed physics module's (PhysicsQueryCache's
# raycast3D, raycastAll3D and raycastInto3D), provided from its static initialisers; the player links
# it, so its physics raycasters meet the scene's colliders.
engine_area(ManagedPhysicsUIQueries
    DIRS Managed/RazezAraruz.PhysicsModule/UIQueries
    DEPS ManagedUI ManagedPhysicsModule
    LIBS ScriptingRuntime
    TEST_DEPS Physics PhysicsExport Export TextRendering IMGUI EngineTestSupport)

# The interface framework's 2D physics queries over the managed 2D physics module's (PhysicsQueryCache's
# raycast2D, rayIntersectAll2D and rayIntersectInto2D), provided from its static initialisers; the
# player links it, so its 2D physics raycasters meet the scene's 2D colliders.
engine_area(ManagedPhysics2DUIQueries
    DIRS Managed/RazezAraruz.Physics2DModule/UIQueries
    DEPS ManagedUI ManagedPhysics2DModule
    LIBS ScriptingRuntime
    TEST_DEPS Physics2D Physics2DExport Export TextRendering IMGUI EngineTestSupport)

# The samples of "Samples.dll" that answer the interface framework's controls (Samples.ClickLogger,
# Samples.MenuGallery), apart like the immediate-mode GUI's samples; the player and the data builder link them.
engine_area(ManagedUISamples
    DIRS Managed/Samples/UI
    DEPS ManagedSamples ManagedUI
    LIBS ScriptingRuntime
    TEST_DEPS Export TextRendering IMGUI EngineTestSupport)

# The managed interface framework drawn on the OpenGL ES device: its tests only
# (Managed/RazezAraruz.UI/UIGLES/Tests), stencil masks and rect masks clipping pixels.
engine_area(ManagedUIGLES
    DIRS Managed/RazezAraruz.UI/UIGLES
    DEPS ManagedUI
    TEST_DEPS Export CanvasGLES GfxDeviceGLES ShaderWriter EngineTestSupport
    TEST_LIBS PkgConfig::GLESV2)
engine_gl_tests(UIGLES_tests)

# The text package's shared helpers, below every other folder of the package.
engine_area(ManagedTextMeshUtilities
    DIRS Managed/TextMesh/Utilities
    DEPS ManagedUI
    LIBS ScriptingRuntime
    TEST_DEPS Export EngineTestSupport)

# The text package's materials: shader property identifiers, scale ratios, padding, masking.
engine_area(ManagedTextMeshMaterials
    DIRS Managed/TextMesh/Materials
    DEPS ManagedUI ManagedTextMeshUtilities
    LIBS ScriptingRuntime
    TEST_DEPS Export EngineTestSupport)

# The text package's assets and their records: mesh buffers, text elements, the settings asset.
engine_area(ManagedTextMeshAssets
    DIRS Managed/TextMesh/Assets
    DEPS ManagedUI ManagedTextMeshUtilities ManagedTextMeshMaterials
    LIBS ScriptingRuntime
    TEST_DEPS Export EngineTestSupport)

# The text package's text components "TextMesh.dll", interface graphics; an OBJECT library like the
# core module, so its registrations are kept.
# Its tests compare the measured widths with FreeType's advances on an installed face.
engine_area(ManagedTextMesh
    DIRS Managed/TextMesh/TextComponents
    DEPS ManagedUI ManagedTextMeshUtilities ManagedTextMeshMaterials ManagedTextMeshAssets ManagedPhysicsModule
    LIBS ScriptingRuntime
    TEST_DEPS Export EngineTestSupport Physics PhysicsExport
    TEST_LIBS PkgConfig::FREETYPE PkgConfig::FONTCONFIG)

# The text package's input field (TMP_InputField), its validation rules and selection helpers.
engine_area(ManagedTextMeshInputField
    DIRS Managed/TextMesh/InputField
    DEPS ManagedTextMesh
    LIBS ScriptingRuntime
    TEST_DEPS Export IMGUI EngineTestSupport)

# The text package's dropdown, its list and items, and the factory of the default controls (the
# dropdown and the input field).
engine_area(ManagedTextMeshDropdown
    DIRS Managed/TextMesh/Dropdown
    DEPS ManagedUI ManagedTextMeshUtilities ManagedTextMesh ManagedTextMeshInputField
    LIBS ScriptingRuntime
    TEST_DEPS Export IMGUI EngineTestSupport)

# The samples of "Samples.dll" that drive the text components' sample scene (Samples.TextShowcase)
# and the text controls' (Samples.TextControls), apart like the interface framework's samples; the
# player and the data builder link them.
engine_area(ManagedTextSamples
    DIRS Managed/Samples/Text
    DEPS ManagedSamples ManagedTextMesh ManagedTextMeshInputField ManagedTextMeshDropdown
    LIBS ScriptingRuntime)

# The post-processing stack "PostProcessing.dll", its lowest folder: the shader property
# identifiers, the temporary target id pool, the texture-format support, the effect sheets and the
# effect utilities (shared objects, full-screen draws, platform queries, jittered projections); its
# tests also run the stack's blend programs on the OpenGL ES driver.
engine_area(ManagedPostProcessingUtilities
    DIRS Managed/PostProcessing/Utilities
    DEPS ManagedCoreModule ManagedVRModule ManagedPhysicsModule
    LIBS ScriptingRuntime
    TEST_DEPS Export EngineTestSupport ShaderWriter Physics PhysicsExport GfxDeviceGLES
    TEST_LIBS PkgConfig::GLESV2)

# The post-processing stack's core types: the resources asset with its program, kernel and
# lookup groups.
engine_area(ManagedPostProcessing
    DIRS Managed/PostProcessing/Core
    DEPS ManagedPostProcessingUtilities ManagedIMGUIModule
    LIBS ScriptingRuntime
    TEST_DEPS Export EngineTestSupport ManagedTextMesh Physics PhysicsExport Mono GfxDeviceGLES ShaderWriter VR
    TEST_LIBS PkgConfig::GLESV2)

# The sample of "Samples.dll" that records the post-processing stack's full-screen draws into a
# camera's buffer (Samples.FullscreenDraws); the player and the data builder link it.
engine_area(ManagedPostProcessingSamples
    DIRS Managed/Samples/PostProcessing
    DEPS ManagedSamples ManagedPostProcessing
    LIBS ScriptingRuntime)

# The showroom's script of "Samples.dll" (Samples.ShowroomProbe): the focus ray, the sparks, the
# faded interface text, the grading file read through the web module, and the end's read-back, PNG,
# analytics event and score, driving the post-processing stack; the player and the data builder link it.
engine_area(ManagedShowroomSamples
    DIRS Managed/Samples/Showroom
    DEPS ManagedSamples ManagedPostProcessing ManagedPhysicsModule ManagedParticleSystemModule ManagedUI
        ManagedUIModule ManagedDurezWebRequestModule ManagedJSONSerializeModule ManagedImageConversionModule
        ManagedDurezAnalyticsModule ManagedGameCenterModule
    LIBS ScriptingRuntime)

engine_area(GameServices
    DIRS Game/Services
    DEPS GameConsole ManagedTextMesh TapticPlugin ManagedTextRenderingModule GameDevTools
        ManagedDurezWebRequestModule
    TEST_DEPS GameFlow Export EngineTestSupport Writer TextRendering Classes)

# The game's services drawn on the OpenGL ES device: their tests only
# (Game/Services/ServicesGLES/Tests), the icon set rendered from a source texture and read back, and
# the diagnostic overlay's screen text compared with its golden frame.
engine_area(GameServicesGLES
    DIRS Game/Services/ServicesGLES
    DEPS GameServices
    TEST_DEPS Export EngineTestSupport CanvasGLES GfxDeviceGLES ShaderWriter TextRendering
    TEST_LIBS PkgConfig::GLESV2)
engine_gl_tests(ServicesGLES_tests)

engine_area(GameBoard
    DIRS Game/Board
    DEPS GameServices ManagedParticleSystemModule ManagedAudioModule ManagedAnimationModule
    TEST_DEPS GameFlow Export EngineTestSupport Writer)

# The JSON save format of the game's progress (Game/Save/Json): settings, streams by storage
# location with atomic commits, the writer and reader of the stored text, the closed set of type
# serializers and the static interface. It reaches the engine only through its own seams (data
# folders, preferences, resources, defaults, the file system), which the game fills.
engine_area(GameSaveJson
    DIRS Game/Save/Json
    DEPS File Preferences
    LIBS ScriptingRuntime)

# The serializers of the engine's types in JSON saves (Game/Save/Json/EngineTypes): value types,
# curves, gradients, audio clips, shading and image assets, fonts, flares, lights, cameras and the
# interface framework's event system, particle systems and their modules, over the managed core,
# audio, text-rendering and particle-system modules and the interface framework; the save kit's
# components (defaults, auto-save, prefab marker) and its engine services (with the legacy
# download of the audio clips LoadAudio reads).
engine_area(GameSaveJsonEngine
    DIRS Game/Save/Json/EngineTypes
    DEPS GameSaveJson ManagedCoreModule ManagedAudioModule ManagedTextRenderingModule ManagedUI
         ManagedParticleSystemModule ManagedPhysicsModule ManagedPhysics2DModule ManagedDurezWebRequestModule
    TEST_DEPS Export EngineTestSupport Audio TextRendering Physics PhysicsExport Physics2D Physics2DExport
              DurezWebRequest)

# The tagged binary save format (Game/Save/Binary): settings and identifiers, the four storages with
# atomic file commits, the entry layout, the reader and writer, the handler table with the handlers
# of numbers, text, dates and objects, and the ciphers. It stands on the JSON format's file seam,
# preference store and services. Both default passwords are build settings, never texts in code.
set(SAVEKIT2_ENCRYPTION_PASSWORD "binary-save-key" CACHE STRING
    "The default password of encrypted entries in binary saves")
set(SAVEKIT2_WEB_PASSWORD "binary-save-web" CACHE STRING
    "The default password the binary save's web transfer sends")
engine_area(GameSaveBinary
    DIRS Game/Save/Binary
    DEPS GameSaveJson
    LIBS ScriptingRuntime)
target_compile_definitions(GameSaveBinary PRIVATE
    SAVEKIT2_ENCRYPTION_PASSWORD="${SAVEKIT2_ENCRYPTION_PASSWORD}"
    SAVEKIT2_WEB_PASSWORD="${SAVEKIT2_WEB_PASSWORD}")

# The tagged binary save format's web transfer (Game/Save/Binary/WebTransfer): data exchanged with
# an endpoint by form posts through the managed web requests; its tests answer through the engine's
# recording transport.
engine_area(GameSaveBinaryWeb
    DIRS Game/Save/Binary/WebTransfer
    DEPS GameSaveBinary ManagedDurezWebRequestModule ManagedImageConversionModule
    LIBS ScriptingRuntime
    TEST_DEPS DurezWebRequest EngineTestSupport GameSaveJsonWeb Classes)

# The JSON save format's web sync (Game/Save/Json/Web): targets exchanged with a save service by
# form posts through the managed web requests; its tests answer through the engine's recording
# transport.
engine_area(GameSaveJsonWeb
    DIRS Game/Save/Json/Web
    DEPS GameSaveJson ManagedDurezWebRequestModule
    LIBS ScriptingRuntime
    TEST_DEPS DurezWebRequest EngineTestSupport)

# The binary save format's handlers of the engine's types (Game/Save/Binary/EngineHandlers), the
# registration of the 43 built-in handlers and the user types (the interface's canvas renderer and
# text among them), which it installs as the kit's own when it starts, the object ids and the scene
# auto-save.
engine_area(GameSaveBinaryEngine
    DIRS Game/Save/Binary/EngineHandlers
    DEPS GameSaveBinary ManagedCoreModule ManagedAudioModule ManagedUI ManagedImageConversionModule
         ManagedPhysicsModule ManagedPhysics2DModule
    TEST_DEPS Export EngineTestSupport Audio Physics PhysicsExport Physics2D Physics2DExport)

# The behaviour that moves one image between its renderer and a save endpoint through the binary
# save format's web transfer (Game/Save/Binary/WebSave), over the engine types' records.
engine_area(GameSaveBinaryWebSave
    DIRS Game/Save/Binary/WebSave
    DEPS GameSaveBinaryWeb GameSaveBinaryEngine
    TEST_DEPS Export EngineTestSupport DurezWebRequest GameSaveJsonWeb Classes)

# The game's screens: panels, screens and buttons over the interface framework, and the object
# spawn and persistence test bed, which stores scene objects through the binary save format's
# engine handlers.
engine_area(GameScreens
    DIRS Game/Screens
    DEPS GameBoard ManagedUI ManagedTextMesh GameSaveBinaryEngine
    LIBS InputKit MobileServices
    TEST_DEPS GameFlow Export EngineTestSupport Writer)

# The game flow; its saved-object spawner draws two buttons with the managed immediate-mode GUI.
engine_area(GameFlow
    DIRS Game/Flow
    DEPS GameScreens GameSaveJsonEngine ManagedAnalytics ManagedIMGUIModule
    LIBS InputKit MobileServices
    TEST_DEPS Export PlatformExport EngineTestSupport Writer Audio TextRendering IMGUI Physics PhysicsExport
              Physics2D Physics2DExport DurezAnalyticsExport)

# Test programs that run managed code on the engine share one environment: the runtime started as
# the player starts it, the engine's managers, a scripting manager with the core module loaded, and a
# frame driver over the real managers (test programs only).
if(ENGINE_BUILD_TESTS)
    # The member tables' row checks, for any test program whose code defines tables (nothing of the
    # engine's environment comes with them).
    engine_area(MemberRowTestSupport
        DIRS Tests/MemberRows
        DEPS TestSupport
        LIBS ScriptingRuntime GTest::gtest)
    engine_area(EngineTestSupport
        DIRS Tests/Engine
        DEPS Export ManagedCoreModule TestSupport MemberRowTestSupport
        LIBS GTest::gtest)
    # The player started in a program's own process over a data folder (test programs and the
    # benchmarks that load player data; no test framework).
    engine_area(PlayerTestSupport
        DIRS Tests/Player
        DEPS Export)
    engine_test_code(TestSupport)
    engine_test_code(MemberRowTestSupport)
    engine_test_code(EngineTestSupport)
    engine_test_code(PlayerTestSupport)
endif()

# The input system's platform backend (PlatformDependent/iPhonePlayer/NewInput): the touchscreen,
# pen, motion-sensor and game-controller devices over the touch table and the motion and
# game-controller layers, started with graphics when the player setting asks for it.
# The input backend as an engine module: the input module interface and the loop's input hooks.
engine_area(InputModule
    DIRS Modules/Input/Private
    DEPS InputSystem Engine
    TEST_DEPS Export ManagedCoreModule EngineTestSupport)

engine_area(NewInputBackend
    DIRS PlatformDependent/iPhonePlayer/NewInput
    DEPS InputSystem InputModule PlatformTouch CoreMotion GameController Engine)

# The platform runtime's player side: the entry points the application layer (until it exists, the
# player executable) drives the engine through, the display table with its managed display list, and
# the "res:" file system of the bundle's data assets.
engine_area(PlatformRuntime
    DIRS
        PlatformDependent/iPhonePlayer/EntryPoints
        PlatformDependent/iPhonePlayer/Displays
        PlatformDependent/iPhonePlayer/FileSystems
        PlatformDependent/iPhonePlayer/ScreenManager
        PlatformDependent/iPhonePlayer/PlatformServices
        PlatformDependent/iPhonePlayer/SurfacesGLES
        PlatformDependent/iPhonePlayer/PluginMessages
        PlatformDependent/iPhonePlayer/SurfacesMetal
        PlatformDependent/iPhonePlayer/PlatformUtilities
        PlatformDependent/iPhonePlayer/WebView
    DEPS Mono CameraComponent PlatformTouch GfxDeviceGLES GfxDeviceMetal UIKit NewInputBackend
    LIBS PkgConfig::FONTCONFIG
    TEST_DEPS Export ManagedCoreModule ManagedIMGUIModule EngineTestSupport Writer)
engine_gl_tests(SurfacesGLES_tests)

# The bindings' floor over the platform runtime (Runtime/Export/Platform): the managed copy buffer's
# internal calls over the platform's clipboard.
engine_area(PlatformExport
    DIRS Runtime/Export/Platform
    DEPS Export PlatformRuntime
    TEST_DEPS ManagedIMGUIModule EngineTestSupport)

# Game Center (Modules/GameCenter) over the game-services kit (absent unless a host turns it on).
engine_area(GameCenter
    DIRS Modules/GameCenter
    DEPS PlatformRuntime ImageConversion
    LIBS GameKit
    TEST_DEPS GameCenterExport ManagedCoreModule EngineTestSupport)
engine_suite_processes(GameCenter_tests)

# The bindings' floor over Game Center (Runtime/Export/GameCenter): the internal calls of the managed
# Game Center platform and leaderboards.
engine_area(GameCenterExport
    DIRS Runtime/Export/GameCenter
    DEPS Export GameCenter)

# The application layer: the application delegate and the process entry, the display link's frame
# loop, the root view controllers, orientation, the game view, the splash screen, the display
# manager; it drives the engine only through the platform runtime's entry points.
engine_area(Classes
    DIRS
        Classes
        Classes/UI
        Classes/Durez
        Classes/Durez/Surfaces
    DEPS PlatformRuntime UIKit EAGL DurezWebRequest URLConnection CoreMotion GameController GameCenter
        TextRendering PlatformExport GameCenterExport
    TEST_DEPS ManagedCoreModule EngineTestSupport Writer)
engine_use_rapidjson(Classes)
# The surfaces' tests (Classes/Durez/Surfaces holds only them) draw on Mesa at the three levels.
engine_gl_tests(Surfaces_tests)
# The application layer's video player (Classes/VideoPlayer) over the platform media layer: a movie
# by URL loaded, observed and played for the full-screen playback and any other caller, into a view
# or, through an asset reader and the texture cache, frame by frame into a texture.
engine_area(ClassesVideoPlayer
    DIRS Classes/VideoPlayer
    DEPS Classes AVFoundation
    TEST_DEPS VideoEncoders ManagedCoreModule EngineTestSupport Writer)
# Its texture path's tests draw on Mesa at the three levels.
engine_gl_tests(VideoPlayer_tests)

# The SDL backend's input: touches, the mouse, keys, text and window sizes from SDL's event queue
# into the touch table, the input manager, the on-screen keyboard and the game view.
engine_area(SDL2Input
    DIRS PlatformDependent/Linux/Backends/SDL2/SDLInput
    DEPS Classes SDL2Screens UIKitFeedback
    LIBS PkgConfig::SDL2)

# The managed programs start the managed runtime (and the bindings' and the game's programs warm up
# the engine) in every process, which costs more than most of their tests, and far more than a
# per-entry check of the bindings' registration list: each of their gtest suites runs in one process.
set(_managed_test_programs Scripting_tests RazezAraruz.CoreModule_tests Samples_tests Mono_tests
    Serialization_tests Export_tests RazezAraruz.ParticleSystemModule_tests
    RazezAraruz.AnimationModule_tests Board_tests Flow_tests Services_tests RazezAraruz.UI_tests Screens_tests
    Console_tests RazezAraruz.ImageConversionModule_tests RazezAraruz.JSONSerializeModule_tests TextComponents_tests RazezAraruz.Analytics_tests
    Audio_tests DurezWebRequest_tests Web_tests WebTransfer_tests RazezAraruz.Timeline_tests)
engine_suite_processes(${_managed_test_programs})
# The plug-in message queue's tests run managed scripts too.
engine_suite_processes(PluginMessages_tests)
# These engine programs' tests are mostly far shorter than a sanitizer build's process start-up, and
# each program passes whole in one process: each of their gtest suites runs in one process too.
engine_suite_processes(Utilities_tests Misc_tests PreloadManager_tests SceneManager_tests
    Serialize_tests File_tests BaseClasses_tests Transform_tests)
# So do these, whose hundreds of short tests each cost a sanitizer build's start-up of a large
# program (the text-mesh and immediate-mode GUI programs start the managed runtime too): the
# start-ups were a fifth of the sanitizer suite's time.
engine_suite_processes(Dropdown_tests RazezAraruz.IMGUIModule_tests ParticleSystem_tests Vovoraz_tests
    Graphics_tests Solver_tests Physics_tests Physics2D_tests Component_tests TextRendering_tests
    Renderers_tests Classes_tests EngineTypes_tests Manager_tests Records_tests Video_tests Pipeline_tests
    Controls_tests Camera_tests RenderLoops_tests Mesh_tests Shaders_tests GfxDevice_tests)

engine_finish_areas()

if(TARGET ParticleSystem_tests)
    target_compile_options(ParticleSystem_tests PRIVATE -ffp-contract=off -fno-fast-math)
    # The stored-system test compares the writer's bytes with the checked-in file.
    # The mesh particles drawn on the Metal device take the sample particle mesh shader.
    engine_build_paths(ParticleSystem_tests
        PARTICLE_SYSTEM_TEST_DATA "${CMAKE_SOURCE_DIR}/Runtime/ParticleSystem/Tests/data"
        SAMPLE_SHADERS "${CMAKE_SOURCE_DIR}/Tools/Shaders")
endif()

# The halo and lit-shader drawing tests read the sample shaders.
if(TARGET opengles_tests)
    engine_build_paths(opengles_tests SAMPLE_SHADERS "${CMAKE_SOURCE_DIR}/Tools/Shaders")
endif()
if(TARGET RenderersGLES_tests)
    engine_build_paths(RenderersGLES_tests SAMPLE_SHADERS "${CMAKE_SOURCE_DIR}/Tools/Shaders")
endif()
if(TARGET ManagerGLES_tests)
    engine_build_paths(ManagerGLES_tests SAMPLE_SHADERS "${CMAKE_SOURCE_DIR}/Tools/Shaders")
endif()
if(TARGET VideoGLES_tests)
    engine_build_paths(VideoGLES_tests SAMPLE_SHADERS "${CMAKE_SOURCE_DIR}/Tools/Shaders")
endif()
if(TARGET MediaLoaderGLES_tests)
    engine_build_paths(MediaLoaderGLES_tests SAMPLE_SHADERS "${CMAKE_SOURCE_DIR}/Tools/Shaders")
endif()
# The full-screen video's in-process tests run the application layer on its test support.
if(TARGET VideoPlayer_tests)
    target_sources(VideoPlayer_tests PRIVATE ${CMAKE_SOURCE_DIR}/Classes/Tests/AppLayerTestSupport.cpp)
endif()
if(TARGET PickingGLES_tests)
    engine_build_paths(PickingGLES_tests SAMPLE_SHADERS "${CMAKE_SOURCE_DIR}/Tools/Shaders")
endif()

# The preferences store's test compares the fuzz target's seed with the writer's output.
if(TARGET Foundation_tests)
    engine_build_paths(Foundation_tests
        USER_DEFAULTS_SEEDS "${CMAKE_SOURCE_DIR}/Fuzz/corpus/fuzz_user_defaults")
endif()

# The save system's test loads the fuzz target's seeds as saved files.
if(TARGET Flow_tests)
    engine_build_paths(Flow_tests SAVE_SYSTEM_SEEDS "${CMAKE_SOURCE_DIR}/Fuzz/corpus/fuzz_save_system")
endif()

# The shader writer's tests read the tests' shader descriptions and program files.
if(TARGET ShaderWriter_tests)
    engine_build_paths(ShaderWriter_tests
        SHADER_TEST_DATA "${CMAKE_SOURCE_DIR}/Tools/ShaderWriter/Tests/data"
        TEXT_MESH_DATA "${CMAKE_SOURCE_DIR}/Tools/TextMesh")
endif()

# The post-processing utilities' tests read the stack's program descriptions.
if(TARGET PostProcessingUtilities_tests)
    engine_build_paths(PostProcessingUtilities_tests
        POST_SHADER_DATA "${CMAKE_SOURCE_DIR}/Tools/PostProcessing/Shaders")
endif()
# The stack's core tests draw colour grading with its programs on the driver.
if(TARGET PostProcessingCore_tests)
    engine_build_paths(PostProcessingCore_tests
        POST_SHADER_DATA "${CMAKE_SOURCE_DIR}/Tools/PostProcessing/Shaders")
endif()

# The console's tests read the checked-in string table.
if(TARGET Console_tests)
    engine_build_paths(Console_tests
        GAME_CONSOLE_STRINGS "${CMAKE_SOURCE_DIR}/Game/Console/ConsoleStrings.csv")
endif()

# The managed programs once more with a collection on every 50th managed allocation, each program in
# one process (the plain runs above take a process per suite). The bindings' per-entry checks of
# the registration list (names and recorded types) allocate nothing worth collecting between, so
# that mode leaves them out.
foreach(_managed_tests IN LISTS _managed_test_programs)
    if(ENGINE_BUILD_TESTS AND TARGET ${_managed_tests})
        string(REPLACE "_tests" "" _torture_name "${_managed_tests}")
        set(_torture_args)
        if(_managed_tests STREQUAL "Export_tests")
            set(_torture_args "--gtest_filter=-All/IcallRegistryEntry.*:All/ManagedIcallSlot.*")
        endif()
        add_test(NAME ${_torture_name}_torture COMMAND ${_managed_tests} ${_torture_args})
        set_tests_properties(${_torture_name}_torture PROPERTIES
            ENVIRONMENT SCRIPTING_RUNTIME_COLLECT_EVERY=50 TIMEOUT 900)
        engine_whole_run_cost(${_torture_name}_torture)
    endif()
endforeach()

# The managed scripting runtime: a kit of its own with no dependency on the engine.
if(EXISTS ${CMAKE_SOURCE_DIR}/External/ScriptingRuntime/CMakeLists.txt)
    add_subdirectory(${CMAKE_SOURCE_DIR}/External/ScriptingRuntime
        ${CMAKE_BINARY_DIR}/External/ScriptingRuntime)
endif()

# The input kit: a kit of its own with no dependency on the engine.
if(EXISTS ${CMAKE_SOURCE_DIR}/External/InputKit/CMakeLists.txt)
    add_subdirectory(${CMAKE_SOURCE_DIR}/External/InputKit ${CMAKE_BINARY_DIR}/External/InputKit)
endif()

# The GI kit: a kit of its own with no dependency on the engine.
add_subdirectory(${CMAKE_SOURCE_DIR}/External/GIKit ${CMAKE_BINARY_DIR}/External/GIKit)

# The physics kit over Bullet: a kit of its own with no dependency on the engine.
add_subdirectory(${CMAKE_SOURCE_DIR}/External/PhysicsKit ${CMAKE_BINARY_DIR}/External/PhysicsKit)

# The game-services kit: a kit of its own with no dependency on the engine.
add_subdirectory(${CMAKE_SOURCE_DIR}/External/GameKit ${CMAKE_BINARY_DIR}/External/GameKit)

# The Metal kit: a kit of its own with no dependency on the engine.
add_subdirectory(${CMAKE_SOURCE_DIR}/External/Metal ${CMAKE_BINARY_DIR}/External/Metal)

# The sound kit: a kit of its own with no dependency on the engine.
add_subdirectory(${CMAKE_SOURCE_DIR}/External/SoundKit ${CMAKE_BINARY_DIR}/External/SoundKit)

# The ASTC decoder and Crunch kits: kits of their own with no dependency on the engine.
add_subdirectory(${CMAKE_SOURCE_DIR}/External/ASTC ${CMAKE_BINARY_DIR}/External/ASTC)
add_subdirectory(${CMAKE_SOURCE_DIR}/External/Crunch ${CMAKE_BINARY_DIR}/External/Crunch)

# The mobile-services kit: a kit of its own with no dependency on the engine.
if(EXISTS ${CMAKE_SOURCE_DIR}/External/MobileServices/CMakeLists.txt)
    add_subdirectory(${CMAKE_SOURCE_DIR}/External/MobileServices ${CMAKE_BINARY_DIR}/External/MobileServices)
endif()

# Development tools built with the engine (the serialized-file dump).
if(EXISTS ${CMAKE_SOURCE_DIR}/Tools/CMakeLists.txt)
    add_subdirectory(${CMAKE_SOURCE_DIR}/Tools ${CMAKE_BINARY_DIR}/Tools)
endif()

# The GI data tests compare the GI data fuzz target's checked-in seeds with the GI kit's writer.
if(TARGET Enlighten_tests)
    engine_build_paths(Enlighten_tests GI_DATA_SEEDS "${CMAKE_SOURCE_DIR}/Fuzz/corpus/fuzz_gi_data")
endif()

# The renderer tests compare the serialized-file fuzz target's renderer seed with the writer's output.
if(TARGET Renderers_tests)
    engine_build_paths(Renderers_tests
        SERIALIZED_FILE_SEEDS "${CMAKE_SOURCE_DIR}/Fuzz/corpus/fuzz_serializedfile")
endif()

# The clip tests compare the serialized-file fuzz target's clip seed with the writer's output.
if(TARGET Assets_tests)
    engine_build_paths(Assets_tests
        SERIALIZED_FILE_SEEDS "${CMAKE_SOURCE_DIR}/Fuzz/corpus/fuzz_serializedfile")
endif()

# The Metal program tests compare the blob fuzz targets' seeds with the blob writer's output.
if(TARGET metal_tests)
    engine_build_paths(metal_tests
        METAL_PROGRAM_SEEDS "${CMAKE_SOURCE_DIR}/Fuzz/corpus/fuzz_metal_program_blob"
        METAL_COMPUTE_SEEDS "${CMAKE_SOURCE_DIR}/Fuzz/corpus/fuzz_metal_compute_blob")
endif()

# The shader name registry's test compares the serialized-file fuzz target's ScriptMapper seeds
# with the writer's output.
if(TARGET Shaders_tests)
    engine_build_paths(Shaders_tests
        SERIALIZED_FILE_SEEDS "${CMAKE_SOURCE_DIR}/Fuzz/corpus/fuzz_serializedfile")
endif()
