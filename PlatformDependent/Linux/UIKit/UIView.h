#pragma once
// UIView: a view record of the application layer: frame, bounds, centre and transform in points, a
// content scale, the safe-area insets, a hidden flag and the view tree. Views draw nothing; what
// shows on the screen is the engine's surface. Layout is explicit: SetNeedsLayout marks a view,
// LayoutIfNeeded runs LayoutSubviews on a marked view and then on its subviews.
//
// Ownership: a view does not own its subviews (their owners hold them); a view that goes away
// leaves its superview and detaches its subviews. UIWindow (UIWindow.h) is the root of a tree.
//
// Threads: main thread only.

#include <vector>

#include "PlatformDependent/Linux/UIKit/UIGeometry.h"
#include "PlatformDependent/Linux/UIKit/UITouch.h"

class UIWindow;

class UIView
{
public:
    UIView();
    explicit UIView(const CGRect& frame);
    virtual ~UIView();
    UIView(const UIView&) = delete;
    UIView& operator=(const UIView&) = delete;

    CGRect GetFrame() const;
    // The frame sets the bounds' size and the centre.
    void SetFrame(const CGRect& frame);
    const CGRect& GetBounds() const { return m_Bounds; }
    void SetBounds(const CGRect& bounds);
    const CGPoint& GetCenter() const { return m_Center; }
    void SetCenter(const CGPoint& center) { m_Center = center; }
    const CGAffineTransform& GetTransform() const { return m_Transform; }
    void SetTransform(const CGAffineTransform& transform) { m_Transform = transform; }
    CGFloat GetContentScaleFactor() const { return m_ContentScale; }
    void SetContentScaleFactor(CGFloat scale) { m_ContentScale = scale > 0 ? scale : 1; }
    bool IsHidden() const { return m_Hidden; }
    void SetHidden(bool hidden) { m_Hidden = hidden; }

    const UIEdgeInsets& GetSafeAreaInsets() const { return m_SafeAreaInsets; }
    // Calls SafeAreaInsetsDidChange when the insets change.
    void SetSafeAreaInsets(const UIEdgeInsets& insets);
    virtual void SafeAreaInsetsDidChange() {}

    UIView* GetSuperview() const { return m_Superview; }
    const std::vector<UIView*>& GetSubviews() const { return m_Subviews; }
    // Moves the view from any earlier superview; the view goes on top.
    void AddSubview(UIView* view);
    void RemoveFromSuperview();
    void BringSubviewToFront(UIView* view);
    // The window at the root of the view's tree (null when it is in none).
    UIWindow* GetWindow();
    virtual UIWindow* AsWindow() { return nullptr; }

    // The touches of an event that began, moved, ended or were cancelled in this view. A view that
    // does not take them passes them to its superview (the next responder); the root drops them.
    virtual void TouchesBegan(const UITouchSet& touches, const UIEvent* event);
    virtual void TouchesMoved(const UITouchSet& touches, const UIEvent* event);
    virtual void TouchesEnded(const UITouchSet& touches, const UIEvent* event);
    virtual void TouchesCancelled(const UITouchSet& touches, const UIEvent* event);

    void SetNeedsLayout() { m_NeedsLayout = true; }
    bool NeedsLayout() const { return m_NeedsLayout; }
    void LayoutIfNeeded();
    virtual void LayoutSubviews() {}

    // Whether views animate their changes (the layer turns it off while it rebuilds the interface).
    static void SetAnimationsEnabled(bool enabled);
    static bool AreAnimationsEnabled();

private:
    CGRect m_Bounds;
    CGPoint m_Center;
    CGAffineTransform m_Transform;
    UIEdgeInsets m_SafeAreaInsets;
    CGFloat m_ContentScale = 1;
    bool m_Hidden = false;
    bool m_NeedsLayout = true;
    UIView* m_Superview = nullptr;
    std::vector<UIView*> m_Subviews;
};
