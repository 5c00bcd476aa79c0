#pragma once
// The rendering plug-in delegate: an optional object the application controller holds that hears of
// the main display's surface: once when rendering starts, and before and after each rebuild of the
// main surface (it may change the request). Every method does nothing by default.
//
// Threads: main thread only.

struct DurezDisplaySurfaceBase;
struct RenderingSurfaceParams;

class RenderPluginDelegate
{
public:
    virtual ~RenderPluginDelegate() = default;
    virtual void MainDisplayInited(DurezDisplaySurfaceBase* /*surface*/) {}
    virtual void OnBeforeMainDisplaySurfaceRecreate(const RenderingSurfaceParams& /*params*/) {}
    virtual void OnAfterMainDisplaySurfaceRecreate() {}
};
