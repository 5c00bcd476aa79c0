#pragma once
// The game view: the view the game renders into on the main screen. It reports its size in pixels
// and its content orientation to the engine (which may correct the orientation to the size's shape),
// reports the safe area, decides when the main display's surface must be rebuilt (a changed size,
// or changed rendering settings) and rebuilds it with the engine's settings. DurezRenderingView is
// its base and the view class of secondary screens.
//
// Threads: main thread only.

#include <cstdint>

#include "PlatformDependent/Linux/UIKit/UIView.h"

class DurezRenderingView : public UIView
{
public:
    using UIView::UIView;
    // The rendering API the views' layers are made for (once, at launch).
    static void InitializeForAPI(int32_t api);
    static int32_t LayerAPI();
};

class DurezView : public DurezRenderingView
{
public:
    // The main screen's bounds and content scale.
    static DurezView* CreateFromMainScreen();
    DurezView(const CGRect& frame, CGFloat scale);

    int32_t GetContentOrientation() const { return m_CurOrientation; }
    bool ShouldRecreateView() const { return m_ShouldRecreateView; }
    bool IsRotating() const { return m_ViewIsRotating; }
    const CGSize& GetSurfaceSize() const { return m_SurfaceSize; }

    void LayoutSubviews() override;
    void SafeAreaInsetsDidChange() override;
    // Reports the size (points) and the safe area to the engine.
    void OnUpdateSurfaceSize(const CGSize& size);

    void RecreateRenderingSurfaceIfNeeded();
    void RecreateRenderingSurface();

    // The system's touches go to the engine unchanged.
    void TouchesBegan(const UITouchSet& touches, const UIEvent* event) override;
    void TouchesMoved(const UITouchSet& touches, const UIEvent* event) override;
    void TouchesEnded(const UITouchSet& touches, const UIEvent* event) override;
    void TouchesCancelled(const UITouchSet& touches, const UIEvent* event) override;

    void WillRotateToOrientation(int32_t to, int32_t from);
    void DidRotate();

    // How many surface rebuilds this view asked for.
    uint32_t GetSurfaceRebuilds() const { return m_SurfaceRebuilds; }

private:
    void ReportSafeArea();

    int32_t m_CurOrientation = 0;
    bool m_ShouldRecreateView = false;
    bool m_ViewIsRotating = false;
    CGSize m_SurfaceSize;
    uint32_t m_SurfaceRebuilds = 0;
};

// The request the engine's settings make (anti-aliasing, requested size, colour space, depth).
struct RenderingSurfaceParams;
RenderingSurfaceParams CurrentRenderingSurfaceParams();
