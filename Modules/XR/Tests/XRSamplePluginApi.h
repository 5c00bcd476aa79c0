#pragma once
// The exported entries of the sample XR plug-in (Tools/XRSamplePlugin), a shared library of its
// own that reaches the engine only through the plug-in interface registry and the XR plug-in
// interfaces, as a device maker's plug-in would. Besides the input kind described below it
// serves a device camera (a frame 1/60 s apart with a light estimate, projection and display
// matrices and two generated textures, one swapping between two native handles, the other
// changing size at frame 60 and gone from frame 90; every eighth frame brings nothing), a depth ring of 64
// points, a floor and then a wall plane, two anchors and a tracking state going from 1 to 2, each through its
// own kind's table. It serves the input kind: for every input descriptor of its manifest it registers a
// lifecycle provider; the provider's Initialize registers an input provider on the subsystem; Start starts a
// worker thread that reports the sample controller (local id 7) connected; Stop joins it and reports the
// controller disconnected from the calling thread. The input provider describes the controller (name, role,
// a trigger axis and a button with usages) and writes its state from the update count.
//
// Threads: load, registration and the lifecycle on the main thread; the report thread is the
// plug-in's own.

#include <cstdint>

struct PluginInterfaceTable;

extern "C"
{
    struct XRSamplePluginCounts
    {
        int32_t initializeCalls;
        int32_t startCalls;
        int32_t stopCalls;
        int32_t shutdownCalls;
        int32_t definitionsFilled;
        int32_t statesUpdated;
    };

    // The plug-in's manifest text, as shipped beside its library.
    const char* XRSamplePluginManifest();
    // The plug-in's name in that manifest.
    const char* XRSamplePluginName();
    // Keeps the registry for later calls.
    void XRSamplePluginLoad(PluginInterfaceTable* interfaces);
    // After a manifest scan: registers the lifecycle provider for every descriptor of the manifest
    // through its kind's table; answers how many registrations the engine accepted (-1 when the
    // input table is not published).
    int32_t XRSamplePluginRegisterProviders();
    // What a player calls when it loads the library (after its manifest scan): XRSamplePluginLoad,
    // then XRSamplePluginRegisterProviders.
    void DurezPluginLoad(PluginInterfaceTable* interfaces);
    // Makes Start answer the status (0 by default).
    void XRSamplePluginSetStartStatus(int32_t status);
    void XRSamplePluginGetCounts(XRSamplePluginCounts* counts);
    // How many connect reports the plug-in's threads have made so far (any thread may ask).
    int32_t XRSamplePluginConnectsReported();
    // Also restarts the scripted frames.
    void XRSamplePluginResetCounts();
}

inline constexpr uint32_t kXRSamplePluginControllerId = 7;
