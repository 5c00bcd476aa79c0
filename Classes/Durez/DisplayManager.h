#pragma once
// The display manager: one display connection per screen of the host, the main screen's first.
// A connection keeps its window and view and the rendering surface record the engine renders into
// (DurezDisplaySurfaceBase): the render size, the screen size, anti-aliasing, colour space, depth
// and the engine's buffers. While the engine's OpenGL ES device renders frames the surface is the
// OpenGL ES one (GlesDisplaySurface.h): its buffers are rebuilt with the counted rebuilds, the
// device renders into them and its present reaches the device's frame sink. Otherwise the surface
// is the headless one: its buffers are counted rebuilds and its present a count.
//
// Rebuilds follow the surface rules: recreateSurface compares the request with the surface and
// rebuilds only the parts that changed (system buffers when the screen size changed, target buffers
// when the render size did, depth when its setting did); a requested rendering resolution applies
// after the next present. A screen that disconnects tells the engine first (its display entry is
// invalidated), then leaves the list, which the engine gets anew (at most 8 displays).
//
// Threads: main thread only.

#include <cstdint>
#include <map>
#include <memory>

#include "PlatformDependent/Linux/UIKit/UIGeometry.h"

class UIScreen;
class UIView;
struct DurezDisplaySurfaceGLES;
class UIWindow;
class EAGLContext;

struct RenderingSurfaceParams
{
    int32_t msaaSampleCount = 0;
    int32_t renderWidth = -1;
    int32_t renderHeight = -1;
    bool srgb = false;
    bool wideColor = false;
    bool metalFramebufferOnly = false;
    bool disableDepthAndStencil = false;
    bool useTextureCache = false;
};

struct DurezDisplaySurfaceBase
{
    int32_t api = 0;
    uint32_t screenWidth = 0;
    uint32_t screenHeight = 0;
    uint32_t renderWidth = 0;
    uint32_t renderHeight = 0;
    int32_t msaaSampleCount = 0;
    bool srgb = false;
    bool wideColor = false;
    bool disableDepthAndStencil = false;
    bool useTextureCache = false;
    bool allowScreenCapture = false;
    bool systemBuilt = false;
    // The engine's view of the surface's buffers; the headless surface hands none.
    void* engineColorBuffer = nullptr;
    void* engineDepthBuffer = nullptr;
    // What the rebuilds did, for hosts and tests.
    uint32_t systemRebuilds = 0;
    uint32_t targetRebuilds = 0;
    uint32_t depthRebuilds = 0;
    uint32_t engineBufferRebuilds = 0;
    uint64_t presents = 0;
};

class DisplayConnection
{
public:
    explicit DisplayConnection(UIScreen* screen);
    ~DisplayConnection();
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

    UIScreen* GetScreen() const { return m_Screen; }
    UIWindow* GetWindow() const { return m_Window; }
    UIView* GetView() const { return m_View; }
    DurezDisplaySurfaceBase* GetSurface() const { return m_Surface.get(); }
    const CGSize& GetScreenSize() const { return m_ScreenSize; }

    void CreateWithWindow(UIWindow* window, UIView* view);
    // The surface record, once, with the selected rendering API.
    void InitRendering();
    // Rebuilds what the request changes; true when anything was rebuilt.
    bool RecreateSurface(const RenderingSurfaceParams& params);
    void Present();
    // Gives the OpenGL ES surface's buffers back while the device still runs (before the engine
    // shuts down); the surface record stays, headless from then on.
    void ReleaseRendering();
    // The OpenGL ES surface, or null for the headless one.
    DurezDisplaySurfaceGLES* GetSurfaceGLES() const { return m_SurfaceGLES; }
    // A window on the connection's screen with a rendering view filling it (at the screen's content
    // scale), shown at once unless showRightAway is false; the connection owns both. Nothing when it
    // has a view already. useForRendering makes the view the one the surface is built for.
    void CreateView(bool useForRendering, bool showRightAway = true);
    // Hides the window (show false) or shows it on the connection's screen.
    void ShouldShowWindow(bool show);
    // Asks for a render size that applies after the next present.
    void RequestRenderingResolution(int32_t width, int32_t height);
    CGSize GetRequestedRenderingSize() const { return m_RequestedRenderingSize; }

private:
    UIScreen* m_Screen;
    UIWindow* m_Window = nullptr;
    UIView* m_View = nullptr;
    std::unique_ptr<DurezDisplaySurfaceBase, void (*)(DurezDisplaySurfaceBase*)> m_Surface{nullptr, nullptr};
    DurezDisplaySurfaceGLES* m_SurfaceGLES = nullptr; // m_Surface's OpenGL ES form, when it is one
    CGSize m_ScreenSize;
    CGSize m_RequestedRenderingSize{-1, -1};
    bool m_NeedRecreateSurface = false;
    // The window and view CreateView made (the main display's are the application's).
    std::unique_ptr<UIWindow> m_OwnedWindow;
    std::unique_ptr<UIView> m_OwnedView;
};

class DisplayManager
{
public:
    // Makes the manager with the main screen's connection (an error, and the manager kept, when one
    // exists already), and answers the engine's display sizes (the display list's handles are the
    // connections) until Destroy.
    static void Initialize();
    static DisplayManager* Instance();
    static void Destroy();

    DisplayConnection* GetMainDisplay() const { return m_Main; }
    DisplayConnection* GetDisplay(const UIScreen* screen) const;
    // The connection a display-list handle names; null when the manager has none such.
    DisplayConnection* FindConnection(const void* handle) const;
    int GetDisplayCount() const { return static_cast<int>(m_Connections.size()); }

    // A screen of the host connected or went away (a window's displays; the headless host has one).
    // The manager hears the screens' notifications and calls these itself.
    void ScreenDidConnect(UIScreen* screen);
    void ScreenDidDisconnect(UIScreen* screen);

    // Calls f with every connection that has a surface, the map's order.
    template <class F>
    void ForEachDisplay(F&& f) const
    {
        for (const auto& entry : m_Connections)
            if (entry.second->GetSurface() != nullptr)
                f(*entry.second);
    }
    // The engine's display list: the main screen first, then the others, at most 8.
    void UpdateDisplayListCacheInDurez();
    void Present();
    void StartFrameRendering() {}
    void EndFrameRendering() {}

    ~DisplayManager();
    DisplayManager(const DisplayManager&) = delete;
    DisplayManager& operator=(const DisplayManager&) = delete;

private:
    DisplayManager();

    std::map<const UIScreen*, std::unique_ptr<DisplayConnection>> m_Connections;
    DisplayConnection* m_Main = nullptr;
    uint64_t m_ConnectObserver = 0;
    uint64_t m_DisconnectObserver = 0;
};

// The screen's content scale: its native scale, or 1 when that is 0 or not a number.
CGFloat ScreenContentScale(const UIScreen* screen);

// ---- Entry points for the platform runtime ----

// The connection ready for the engine: a view (CreateView, shown) when it has none, and a surface
// built with the engine's settings when it has none yet; then the main display's frame-start step.
void EnsureDisplayReady(DisplayConnection& connection);
unsigned DisplayManagerDisplayCount();
// The screen's system (surface screen) size and its rendering size in pixels, the connection made
// ready first. Nothing for a null screen or one without a connection.
void DisplaySystemSize(const UIScreen* screen, int32_t& width, int32_t& height);
void DisplayRenderingSize(const UIScreen* screen, int32_t& width, int32_t& height);
// The main display's index: always 0.
int MainDisplayIndex();
// The main display's OpenGL ES context (both the same); null without one.
EAGLContext* MainScreenContextGLES();
EAGLContext* MainScreenRenderingContextGLES();
void DisplayManagerStartFrameRendering();
// The engine's buffer wrappers of every display with a surface, destroyed.
void DestroyAllDisplayEngineBuffers();
