/*
 * Keeps the engine's idea of the screen in step with the game view and rebuilds the main display's
 * rendering surface when needed. Layout reports pixel size, orientation and safe area at once, but
 * only flags the surface as outdated through m_ShouldRecreateView. The flag is acted on later, by
 * DidRotate at the end of a rotation or by RecreateRenderingSurfaceIfNeeded. Touches pass straight
 * through to the global entry points.
 */
#include "Classes/UI/DurezView.h"

#include "Classes/Durez/DisplayManager.h"
#include "Classes/DurezAppController.h"
#include "Classes/DurezEngine.h"
#include "Classes/RenderPluginDelegate.h"
#include "Classes/UI/OrientationSupport.h"
#include "PlatformDependent/Linux/UIKit/UIScreen.h"
#include "PlatformDependent/iPhonePlayer/Displays/RenderingSurfaces.h"
#include "PlatformDependent/iPhonePlayer/ScreenManager/ScreenManagerIPhone.h"
#include "PlatformDependent/iPhonePlayer/TouchInput/TouchEntryPoints.h"
#include "Runtime/Misc/Player.h"

namespace
{
int32_t g_LayerAPI = 0;

// Folds zero and negative sizes into -1, meaning no particular size was requested;
// RecreateRenderingSurfaceIfNeeded then compares against the surface's screen size instead.
int32_t RequestedSide(int32_t side)
{
    return side > 0 ? side : -1;
}
} // namespace

void DurezRenderingView::InitializeForAPI(int32_t api)
{
    g_LayerAPI = api;
}

int32_t DurezRenderingView::LayerAPI()
{
    return g_LayerAPI;
}

RenderingSurfaceParams CurrentRenderingSurfaceParams()
{
    const ScreenManagerIPhone& screen = GetScreenManagerIPhone();
    RenderingSurfaceParams params;
    params.msaaSampleCount = DurezGetAntiAliasing(0);
    params.renderWidth = RequestedSide(screen.GetRequestedWidth());
    params.renderHeight = RequestedSide(screen.GetRequestedHeight());
    params.srgb = DurezUsesLinearColorSpace();
    params.wideColor = DurezUsesWideColorGamut();
    params.metalFramebufferOnly = DurezMetalFramebufferOnly();
    params.disableDepthAndStencil = DurezDisableDepthAndStencilBuffers();
    params.useTextureCache = false;
    return params;
}

DurezView* DurezView::CreateFromMainScreen()
{
    const UIScreen* screen = UIScreen::MainScreen();
    const CGRect frame = screen != nullptr ? screen->GetBounds() : CGRect{};
    return new DurezView(frame, ScreenContentScale(screen));
}

// The scale must be set first because OnUpdateSurfaceSize multiplies by it. Recording the size
// here also means a first layout at the same size does not flag a rebuild.
DurezView::DurezView(const CGRect& frame, CGFloat scale) : DurezRenderingView(frame)
{
    SetContentScaleFactor(scale);
    OnUpdateSurfaceSize(frame.size);
}

// Converts points to whole pixels, dropping any fraction: 375 by 667 at scale 2 is reported as 750
// by 1334. The engine's answer becomes the view's current orientation.
void DurezView::OnUpdateSurfaceSize(const CGSize& size)
{
    m_SurfaceSize = size;
    const CGFloat scale = GetContentScaleFactor();
    m_CurOrientation = DurezSetScreenSizeAndOrientation(static_cast<int32_t>(static_cast<uint32_t>(size.width * scale)),
                                                        static_cast<int32_t>(static_cast<uint32_t>(size.height * scale)),
                                                        m_CurOrientation);
    ReportSafeArea();
}

// The rectangle is given in pixels and starts from the left and bottom insets. A 375 by 812 view
// at scale 3 with insets of 44 on top and 34 below gives 0, 102, 1125, 2202.
void DurezView::ReportSafeArea()
{
    const CGSize size = GetBounds().size;
    const UIEdgeInsets& insets = GetSafeAreaInsets();
    const CGFloat scale = GetContentScaleFactor();
    DurezSetSafeArea(static_cast<float>(insets.left * scale), static_cast<float>(insets.bottom * scale),
                     static_cast<float>((size.width - insets.left - insets.right) * scale),
                     static_cast<float>((size.height - insets.top - insets.bottom) * scale));
}

void DurezView::SafeAreaInsetsDidChange()
{
    ReportSafeArea();
}

// The leading :: in this and the other touch methods selects the global function; without it the
// method would call itself endlessly.
void DurezView::TouchesBegan(const UITouchSet& touches, const UIEvent* event)
{
    ::TouchesBegan(touches, event);
}

void DurezView::TouchesMoved(const UITouchSet& touches, const UIEvent* event)
{
    ::TouchesMoved(touches, event);
}

void DurezView::TouchesEnded(const UITouchSet& touches, const UIEvent* event)
{
    ::TouchesEnded(touches, event);
}

void DurezView::TouchesCancelled(const UITouchSet& touches, const UIEvent* event)
{
    ::TouchesCancelled(touches, event);
}

void DurezView::LayoutSubviews()
{
    const CGSize size = GetBounds().size;
    // Must run before OnUpdateSurfaceSize, which overwrites the stored size. Comparing as float
    // ignores differences too small for that type.
    if (static_cast<float>(m_SurfaceSize.width) != static_cast<float>(size.width) ||
        static_cast<float>(m_SurfaceSize.height) != static_cast<float>(size.height))
        m_ShouldRecreateView = true;
    OnUpdateSurfaceSize(size);
}

void DurezView::RecreateRenderingSurfaceIfNeeded()
{
    const DisplayManager* manager = DisplayManager::Instance();
    const DisplayConnection* main = manager != nullptr ? manager->GetMainDisplay() : nullptr;
    const DurezDisplaySurfaceBase* surface = main != nullptr ? main->GetSurface() : nullptr;
    const RenderingSurfaceParams params = CurrentRenderingSurfaceParams();
    // Without a rebuild flag, an existing surface is kept if it matches the wanted settings. A
    // requested width of 1280 is checked against renderWidth directly; with -1 the surface's own
    // screenWidth is the target.
    if (!m_ShouldRecreateView && surface != nullptr)
    {
        const uint32_t width = params.renderWidth > 0 ? static_cast<uint32_t>(params.renderWidth) : surface->screenWidth;
        const uint32_t height =
            params.renderHeight > 0 ? static_cast<uint32_t>(params.renderHeight) : surface->screenHeight;
        if (surface->renderWidth == width && surface->renderHeight == height &&
            surface->disableDepthAndStencil == params.disableDepthAndStencil && surface->srgb == params.srgb &&
            surface->wideColor == params.wideColor)
            return;
    }
    RecreateRenderingSurface();
}

// Does the rebuild only once rendering is initialised, with the render delegate told before and
// after. The flag is cleared in either case.
void DurezView::RecreateRenderingSurface()
{
    if (IsRenderingInited())
    {
        const RenderingSurfaceParams params = CurrentRenderingSurfaceParams();
        DurezAppController* controller = GetAppController();
        RenderPluginDelegate* delegate = controller != nullptr ? controller->GetRenderDelegate() : nullptr;
        if (delegate != nullptr)
            delegate->OnBeforeMainDisplaySurfaceRecreate(params);
        DisplayManager* manager = DisplayManager::Instance();
        if (manager != nullptr && manager->GetMainDisplay() != nullptr)
        {
            DisplayConnection* main = manager->GetMainDisplay();
            main->RecreateSurface(params);
            SetCurrentScreenSize(static_cast<int32_t>(main->GetSurface()->renderWidth),
                                 static_cast<int32_t>(main->GetSurface()->renderHeight));
        }
        ++m_SurfaceRebuilds;
        if (delegate != nullptr)
            delegate->OnAfterMainDisplaySurfaceRecreate();
        if (IsAppReady())
        {
            // Fills the new surface with a frame without presenting it, and with a second one
            // during a rotation. A paused player runs neither.
            SetSkipPresent(true);
            if (!PlayerIsPaused())
            {
                RunFrame();
                if (m_ViewIsRotating)
                    RunFrame();
            }
            SetSkipPresent(false);
        }
    }
    m_ShouldRecreateView = false;
}

void DurezView::WillRotateToOrientation(int32_t to, int32_t from)
{
    to = ConvertToIosScreenOrientation(to);
    from = ConvertToIosScreenOrientation(from);
    // With a known starting orientation, the view's own orientation is turned by the same amount
    // as the interface; when it converts to 0, the target is taken as it is.
    m_CurOrientation = from != 0 ? OrientationAfterTransform(m_CurOrientation, TransformBetweenOrientations(from, to)) : to;
    m_ViewIsRotating = true;
}

void DurezView::DidRotate()
{
    // Rebuilds while m_ViewIsRotating is still set, which is what gives the rotation its second
    // frame.
    if (m_ShouldRecreateView)
        RecreateRenderingSurface();
    m_ViewIsRotating = false;
}
