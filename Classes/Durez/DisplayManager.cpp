/*
 * Keeps a connection for each known screen, sizes and rebuilds its render surface, and answers the
 * engine's questions about display sizes. Screen notifications add and remove connections, and
 * each such change sends the engine a new list of handles with the main display first. Surfaces
 * are made late: a size query builds a missing window, view and surface, then reads the sizes from
 * that surface. A resolution request is only noted and takes effect after the next present.
 * Initialize comes first, as the free functions find the connections through the single manager it
 * makes.
 */
#include "Classes/Durez/DisplayManager.h"

#include <cmath>
#include <vector>

#include "Classes/Durez/GlesDisplaySurface.h"
#include "Classes/Durez/GlesHelper.h"
#include "Classes/DurezAppController.h"
#include "Classes/UI/DurezView.h"
#include "PlatformDependent/Linux/Foundation/NSNotificationCenter.h"
#include "PlatformDependent/Linux/HostScreen.h"
#include "PlatformDependent/Linux/UIKit/UIScreen.h"
#include "PlatformDependent/Linux/UIKit/UIView.h"
#include "PlatformDependent/Linux/UIKit/UIWindow.h"
#include "PlatformDependent/iPhonePlayer/Displays/DisplayTable.h"
#include "PlatformDependent/iPhonePlayer/Displays/RenderingSurfaces.h"
#include "PlatformDependent/iPhonePlayer/EntryPoints/DurezEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/SurfacesGLES/SurfaceEntryPointsGLES.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Declared ahead because Initialize and Destroy need its address, while its body uses the size
// functions further down.
bool QueryDisplaySize(void* display, bool rendering, int32_t& width, int32_t& height);

// Made after the notification center, so that at exit (which may come in the middle of a run) the
// manager goes first, while the center it removes its observers from is still there.
std::unique_ptr<DisplayManager>& ManagerStorage()
{
    NSNotificationCenter::DefaultCenter();
    static std::unique_ptr<DisplayManager> manager;
    return manager;
}
// The main display's OpenGL ES buffers go while the device they were made on still runs, on every
// path that shuts the engine down.
void ReleaseDisplaysRendering()
{
    DurezReleaseGLESBlitHelper();
    DisplayManager* manager = ManagerStorage().get();
    if (DisplayConnection* main = manager != nullptr ? manager->GetMainDisplay() : nullptr)
        main->ReleaseRendering();
}

struct ShutdownRegistrar
{
    // The hook is set during static initialization, so it is in place even when no manager is ever
    // made; the hooked function copes with a null manager.
    ShutdownRegistrar() { DurezSetBeforeShutdownHook(&ReleaseDisplaysRendering); }
};
const ShutdownRegistrar gShutdownRegistrar;
} // namespace

CGFloat ScreenContentScale(const UIScreen* screen)
{
    if (screen == nullptr)
        return 1;
    const CGFloat scale = screen->GetNativeScale();
    // A scale of NaN or 0 would spoil each size multiplied by it, so it counts as 1, as a missing
    // screen does.
    if (std::isnan(scale) || scale == 0)
        return 1;
    // The player's fixed-DPI resolution setting may ask for a scale below the native one.
    const float requested = DurezGetContentScale(static_cast<float>(scale));
    // With a native scale of 3, a requested 2 gives 2, while 0 or a negative answer keeps 3.
    return requested > 0 ? static_cast<CGFloat>(requested) : scale;
}

DisplayConnection::DisplayConnection(UIScreen* screen) : m_Screen(screen)
{
    if (screen != nullptr)
    {
        const CGFloat scale = ScreenContentScale(screen);
        const CGRect bounds = screen->GetBounds();
        m_ScreenSize = CGSize{bounds.size.width * scale, bounds.size.height * scale};
    }
}

void DisplayConnection::CreateWithWindow(UIWindow* window, UIView* view)
{
    m_Window = window;
    m_View = view;
    if (view == nullptr)
    {
        m_ScreenSize = CGSize{};
        return;
    }
    const CGSize size = view->GetBounds().size;
    const CGFloat scale = view->GetContentScaleFactor();
    // The size in points is rounded before it is scaled: a width of 375.4 at scale 2 gives 375 * 2
    // = 750, not 750.8.
    m_ScreenSize = CGSize{std::round(size.width) * scale, std::round(size.height) * scale};
}

DisplayConnection::~DisplayConnection() = default;

void DisplayConnection::InitRendering()
{
    // A surface that exists is kept, so the API read below is the one selected when the surface
    // was first made.
    if (m_Surface != nullptr)
        return;
    const int32_t api = DurezSelectedRenderingAPI();
    // The main display's surface is the OpenGL ES one while an OpenGL ES device renders frames.
    m_SurfaceGLES = m_View != nullptr ? MakeDisplaySurfaceGLES(api) : nullptr;
    // m_Surface owns the object, and its deleter knows which of the two kinds to delete.
    // m_SurfaceGLES points at the same object without owning it and is null for the headless kind,
    // which is how the other methods tell them apart.
    if (m_SurfaceGLES != nullptr)
        m_Surface = {m_SurfaceGLES, [](DurezDisplaySurfaceBase* s)
                     { DeleteDisplaySurfaceGLES(static_cast<DurezDisplaySurfaceGLES*>(s)); }};
    else
        m_Surface = {new DurezDisplaySurfaceBase(), [](DurezDisplaySurfaceBase* s) { delete s; }};
    m_Surface->api = api;
}

void DisplayConnection::ReleaseRendering()
{
    // m_Surface goes on owning the object, so pointers handed out by GetSurface are not left
    // dangling by this call.
    if (m_SurfaceGLES != nullptr)
        ReleaseDisplaySurfaceGLES(*m_SurfaceGLES);
}

bool DisplayConnection::RecreateSurface(const RenderingSurfaceParams& params)
{
    InitRendering();
    DurezDisplaySurfaceBase& s = *m_Surface;
    CGFloat w = 0;
    CGFloat h = 0;
    if (m_View != nullptr)
    {
        // The view gives points and the scale turns them into pixels: 400 by 300 points at scale 2
        // make 800 by 600. Without a view both stay 0.
        w = m_View->GetBounds().size.width * m_View->GetContentScaleFactor();
        h = m_View->GetBounds().size.height * m_View->GetContentScaleFactor();
    }
    m_ScreenSize = CGSize{w, h};
    // The headless surface has no multisampling.
    const bool msaaChanged = false;
    // The changes are worked out against the surface's old values, so these comparisons must stay
    // ahead of the assignments below; after them nothing would look changed.
    const bool screenChanged = static_cast<float>(w) != static_cast<float>(s.screenWidth) ||
                               static_cast<float>(h) != static_cast<float>(s.screenHeight);
    // A requested side of 1 or more is compared with the present one, and 0 or less means "same as
    // the screen". On a 1920 by 1080 screen rendering at 1280 by 720, asking for 1280 by 720 again
    // changes nothing, while -1 by -1 counts as a change and goes back to 1920 by 1080.
    const bool renderChanged =
        (params.renderWidth >= 1 && static_cast<uint32_t>(params.renderWidth) != s.renderWidth) ||
        (params.renderHeight >= 1 && static_cast<uint32_t>(params.renderHeight) != s.renderHeight) ||
        (params.renderWidth <= 0 && s.renderWidth != s.screenWidth) ||
        (params.renderHeight <= 0 && s.renderHeight != s.screenHeight);
    const bool depthChanged = s.disableDepthAndStencil != params.disableDepthAndStencil || msaaChanged;
    const bool cacheChanged = s.useTextureCache != params.useTextureCache || msaaChanged;

    s.disableDepthAndStencil = params.disableDepthAndStencil;
    s.srgb = params.srgb;
    s.wideColor = params.wideColor;
    s.useTextureCache = params.useTextureCache;
    s.msaaSampleCount = 0;
    s.screenWidth = static_cast<uint32_t>(w);
    s.screenHeight = static_cast<uint32_t>(h);
    s.renderWidth = params.renderWidth > 0 ? static_cast<uint32_t>(params.renderWidth) : s.screenWidth;
    s.renderHeight = params.renderHeight > 0 ? static_cast<uint32_t>(params.renderHeight) : s.screenHeight;

    bool systemRebuilt = false;
    // A new surface has systemBuilt false, so its first pass counts as a system rebuild even if
    // the size is 0 by 0 and matches.
    if (screenChanged || !s.systemBuilt)
    {
        s.systemBuilt = true;
        ++s.systemRebuilds;
        systemRebuilt = true;
    }
    const bool targetRebuilt = cacheChanged || screenChanged || renderChanged;
    if (targetRebuilt)
        ++s.targetRebuilds;
    // A change of the depth setting alone counts here and in no other counter; a change of screen
    // or render size counts here as well as for the target.
    if (screenChanged || renderChanged || depthChanged)
        ++s.depthRebuilds;
    if (targetRebuilt || systemRebuilt)
        ++s.engineBufferRebuilds;
    if (m_SurfaceGLES != nullptr && (systemRebuilt || targetRebuilt || depthChanged || renderChanged))
        RebuildDisplaySurfaceGLES(*m_SurfaceGLES);
    // The engine asks for this display's surfaces and sizes again.
    DurezInvalidateDisplay(this);
    // True when something was rebuilt. The engine was told to ask again in either case.
    return systemRebuilt || targetRebuilt || screenChanged || renderChanged || depthChanged;
}

void DisplayConnection::Present()
{
    if (m_Surface == nullptr)
        return;
    // The OpenGL ES surface counts its own presents.
    if (m_SurfaceGLES != nullptr)
        PresentDisplaySurfaceGLES(*m_SurfaceGLES);
    else
        ++m_Surface->presents;
    // A pending resolution waits until the frame has been presented, so the surface is not
    // replaced while that frame still needs it.
    if (!m_NeedRecreateSurface)
        return;
    // All settings but the size are copied from the present surface, so that a new resolution does
    // not reset them.
    RenderingSurfaceParams params;
    params.msaaSampleCount = m_Surface->msaaSampleCount;
    params.srgb = m_Surface->srgb;
    params.wideColor = m_Surface->wideColor;
    params.disableDepthAndStencil = m_Surface->disableDepthAndStencil;
    params.renderWidth = static_cast<int32_t>(m_RequestedRenderingSize.width);
    params.renderHeight = static_cast<int32_t>(m_RequestedRenderingSize.height);
    params.useTextureCache = m_Surface->useTextureCache;
    RecreateSurface(params);
    m_NeedRecreateSurface = false;
    // The request is replaced by the size really in use: 0 by 0 on a 1920 by 1080 screen is stored
    // as 1920 by 1080.
    m_RequestedRenderingSize =
        CGSize{static_cast<CGFloat>(m_Surface->renderWidth), static_cast<CGFloat>(m_Surface->renderHeight)};
}

void DisplayConnection::CreateView(bool useForRendering, bool showRightAway)
{
    if (m_View != nullptr)
        return;
    const CGRect bounds = m_Screen != nullptr ? m_Screen->GetBounds() : CGRect{};
    m_OwnedWindow = std::make_unique<UIWindow>(bounds);
    m_OwnedView = std::make_unique<DurezRenderingView>(bounds);
    // RecreateSurface multiplies the view's bounds by this factor, so it has to be set before the
    // first surface is sized.
    m_OwnedView->SetContentScaleFactor(ScreenContentScale(m_Screen));
    m_OwnedWindow->AddSubview(m_OwnedView.get());
    m_Window = m_OwnedWindow.get();
    // When the view is not for rendering, m_View stays null although window and view exist;
    // InitRendering then picks the headless surface and RecreateSurface gets a size of 0 by 0.
    if (useForRendering)
        m_View = m_OwnedView.get();
    ShouldShowWindow(showRightAway);
}

void DisplayConnection::ShouldShowWindow(bool show)
{
    if (m_Window == nullptr)
        return;
    // The window is hidden before it loses its screen and shown only after it has one, so it is
    // not visible without a screen in between.
    if (!show)
        m_Window->SetHidden(true);
    m_Window->SetScreen(show ? m_Screen : nullptr);
    if (show)
        m_Window->SetHidden(false);
}

void DisplayConnection::RequestRenderingResolution(int32_t width, int32_t height)
{
    // Nothing is rebuilt here. A second request before the next Present replaces the first.
    m_RequestedRenderingSize = CGSize{static_cast<CGFloat>(width), static_cast<CGFloat>(height)};
    m_NeedRecreateSurface = true;
}

DisplayManager::DisplayManager()
{
    // The callbacks capture this, so the observers must not outlive the manager; the two tokens
    // are kept for the destructor to remove them.
    NSNotificationCenter& center = NSNotificationCenter::DefaultCenter();
    m_ConnectObserver = center.AddObserver(
        kUIScreenDidConnectNotification, nullptr,
        [this](const NSNotification& notification)
        { ScreenDidConnect(const_cast<UIScreen*>(static_cast<const UIScreen*>(notification.object))); });
    m_DisconnectObserver = center.AddObserver(
        kUIScreenDidDisconnectNotification, nullptr,
        [this](const NSNotification& notification)
        { ScreenDidDisconnect(const_cast<UIScreen*>(static_cast<const UIScreen*>(notification.object))); });
    const std::vector<UIScreen*> screens = UIScreen::Screens();
    for (UIScreen* screen : screens)
        m_Connections.emplace(screen, std::make_unique<DisplayConnection>(screen));
    // The first screen listed becomes the main display. m_Main is a plain pointer into the map and
    // stays valid because ScreenDidDisconnect refuses to erase that entry.
    if (!screens.empty())
    {
        m_Main = m_Connections[screens.front()].get();
        // The platform's fixed-DPI scale is taken against the main screen's native scale.
        DurezSetScreenNativeScale(static_cast<float>(screens.front()->GetNativeScale()));
    }
}

DisplayManager::~DisplayManager()
{
    NSNotificationCenter::DefaultCenter().RemoveObserver(m_ConnectObserver);
    NSNotificationCenter::DefaultCenter().RemoveObserver(m_DisconnectObserver);
}

void DisplayManager::Initialize()
{
    // A second call leaves the first manager alone, since replacing it would destroy connections
    // whose addresses the engine holds as handles.
    if (ManagerStorage() != nullptr)
    {
        AssertMsg(false, "[DisplayManager Initialize] called twice");
        return;
    }
    ManagerStorage().reset(new DisplayManager());
    // The engine's Display objects answer the connections' sizes from here on.
    SetHostDisplaySizeQuery(&QueryDisplaySize);
}

DisplayManager* DisplayManager::Instance()
{
    return ManagerStorage().get();
}

void DisplayManager::Destroy()
{
    // The query is withdrawn before the manager goes, and only if it is still this one, so a query
    // set by other code stays.
    if (GetHostDisplaySizeQuery() == &QueryDisplaySize)
        SetHostDisplaySizeQuery(nullptr);
    ManagerStorage().reset();
}

DisplayConnection* DisplayManager::FindConnection(const void* handle) const
{
    // The handle is only compared, not dereferenced, so one whose connection is gone can be passed
    // in and gives null.
    for (const auto& entry : m_Connections)
        if (entry.second.get() == handle)
            return entry.second.get();
    return nullptr;
}

DisplayConnection* DisplayManager::GetDisplay(const UIScreen* screen) const
{
    auto it = m_Connections.find(screen);
    return it != m_Connections.end() ? it->second.get() : nullptr;
}

void DisplayManager::ScreenDidConnect(UIScreen* screen)
{
    // A repeated notice for a known screen is dropped, which keeps its connection, and so its
    // handle, unchanged.
    if (screen == nullptr || GetDisplay(screen) != nullptr)
        return;
    m_Connections.emplace(screen, std::make_unique<DisplayConnection>(screen));
    UpdateDisplayListCacheInDurez();
}

void DisplayManager::ScreenDidDisconnect(UIScreen* screen)
{
    auto it = m_Connections.find(screen);
    // The main display's connection is kept even when its screen goes, as m_Main and the engine's
    // first handle point to it.
    if (it == m_Connections.end() || it->second.get() == m_Main)
        return;
    // The engine lets go of the display before its connection goes.
    if (it->second->GetSurface() != nullptr)
        DurezInvalidateDisplay(it->second.get());
    // Erasing destroys the connection, so the list is sent afterwards, when it can no longer
    // contain that handle.
    m_Connections.erase(it);
    UpdateDisplayListCacheInDurez();
}

void DisplayManager::UpdateDisplayListCacheInDurez()
{
    std::vector<void*> handles;
    // The main display goes first to get index 0, the one MainDisplayIndex answers. The others
    // follow in the map's order until kMaxDisplays is reached; screens beyond that keep their
    // connection but are not listed.
    if (m_Main != nullptr)
        handles.push_back(m_Main);
    for (const auto& [screen, connection] : m_Connections)
    {
        if (connection.get() != m_Main && handles.size() < static_cast<size_t>(kMaxDisplays))
            handles.push_back(connection.get());
    }
    DurezUpdateDisplayList(handles.data(), static_cast<int32_t>(handles.size()));
}

void DisplayManager::Present()
{
    // Connections that have no surface yet return at once, so screens nobody has asked about cost
    // nothing here.
    for (const auto& [screen, connection] : m_Connections)
        connection->Present();
}

// ---- Entry points for the platform runtime ----

void EnsureDisplayReady(DisplayConnection& connection)
{
    // The view must exist before the surface: RecreateSurface takes its size from the view, and
    // InitRendering picks the headless kind without one.
    if (connection.GetView() == nullptr)
        connection.CreateView(true);
    const DurezDisplaySurfaceBase* surface = connection.GetSurface();
    if (surface == nullptr || !surface->systemBuilt)
    {
        RenderingSurfaceParams params = CurrentRenderingSurfaceParams();
        // The first surface renders at the screen's own size, which -1 stands for, with wide color
        // and the texture cache off whatever the current parameters say.
        params.renderWidth = -1;
        params.renderHeight = -1;
        params.wideColor = false;
        params.useTextureCache = false;
        connection.RecreateSurface(params);
    }
    // The main display's context is made current even when the connection being prepared is
    // another one, so the frame starts on the main context.
    if (EAGLContext* context = MainScreenContextGLES())
        SetCurrentContextGLES(context);
    DisplayManagerStartFrameRendering();
}

unsigned DisplayManagerDisplayCount()
{
    const DisplayManager* manager = DisplayManager::Instance();
    return manager != nullptr ? static_cast<unsigned>(manager->GetDisplayCount()) : 0u;
}

namespace
{
// More than a lookup: it may build the window, view and surface, and it starts frame rendering
// each time a connection is found. An unknown or null screen gives null and starts nothing.
DisplayConnection* ReadyConnection(const UIScreen* screen)
{
    DisplayManager* manager = DisplayManager::Instance();
    DisplayConnection* connection =
        manager != nullptr && screen != nullptr ? manager->GetDisplay(screen) : nullptr;
    if (connection != nullptr)
        EnsureDisplayReady(*connection);
    return connection;
}

// The display list's handles are connections; one the manager no longer has is not answered.
bool QueryDisplaySize(void* display, bool rendering, int32_t& width, int32_t& height)
{
    DisplayManager* manager = DisplayManager::Instance();
    if (manager == nullptr || display == nullptr)
        return false;
    const DisplayConnection* connection = manager->FindConnection(display);
    const UIScreen* screen = connection != nullptr ? connection->GetScreen() : nullptr;
    if (screen == nullptr)
        return false;
    // Both calls look the connection up again by its screen and make it ready, so the first query
    // for a display may build its surface.
    if (rendering)
        DisplayRenderingSize(screen, width, height);
    else
        DisplaySystemSize(screen, width, height);
    return true;
}
} // namespace

namespace
{
// One pair of the ready surface's sizes; nothing written without a connection or surface.
void ReadySurfaceSize(const UIScreen* screen, uint32_t DurezDisplaySurfaceBase::*widthField,
                      uint32_t DurezDisplaySurfaceBase::*heightField, int32_t& width, int32_t& height)
{
    DisplayConnection* connection = ReadyConnection(screen);
    const DurezDisplaySurfaceBase* surface = connection != nullptr ? connection->GetSurface() : nullptr;
    if (surface == nullptr)
        return;
    // The member pointers choose the pair. For a 1920 by 1080 screen rendered at 1280 by 720,
    // DisplaySystemSize gives the first pair and DisplayRenderingSize the second.
    width = static_cast<int32_t>(surface->*widthField);
    height = static_cast<int32_t>(surface->*heightField);
}
} // namespace

void DisplaySystemSize(const UIScreen* screen, int32_t& width, int32_t& height)
{
    ReadySurfaceSize(screen, &DurezDisplaySurfaceBase::screenWidth, &DurezDisplaySurfaceBase::screenHeight,
                     width, height);
}

void DisplayRenderingSize(const UIScreen* screen, int32_t& width, int32_t& height)
{
    ReadySurfaceSize(screen, &DurezDisplaySurfaceBase::renderWidth, &DurezDisplaySurfaceBase::renderHeight,
                     width, height);
}

int MainDisplayIndex()
{
    // Holds because UpdateDisplayListCacheInDurez puts the main display first; the two have to
    // change together.
    return 0;
}

EAGLContext* MainScreenContextGLES()
{
    const DisplayManager* manager = DisplayManager::Instance();
    const DisplayConnection* main = manager != nullptr ? manager->GetMainDisplay() : nullptr;
    // Null comes out when there is no manager, no main display, or a surface that is not an OpenGL
    // ES one, so callers test the context before use.
    const DurezDisplaySurfaceGLES* surface = main != nullptr ? main->GetSurfaceGLES() : nullptr;
    return surface != nullptr ? surface->context : nullptr;
}

EAGLContext* MainScreenRenderingContextGLES()
{
    return MainScreenContextGLES();
}

void DisplayManagerStartFrameRendering()
{
    if (DisplayManager* manager = DisplayManager::Instance())
        manager->StartFrameRendering();
}

void DestroyAllDisplayEngineBuffers()
{
    DisplayManager* manager = DisplayManager::Instance();
    if (manager == nullptr)
        return;
    manager->ForEachDisplay(
        [](DisplayConnection& connection)
        {
            // Displays without an OpenGL ES surface are skipped. Connections and surface objects
            // stay in place; only the engine's buffers are asked to go.
            if (DurezDisplaySurfaceGLES* gles = connection.GetSurfaceGLES())
                DestroyEngineBuffersGLES(*gles);
        });
}
