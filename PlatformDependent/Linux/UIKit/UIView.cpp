/*
 * Implements the view tree, its geometry, layout marking and touch forwarding. Parent and child
 * links are raw pointers kept in step by AddSubview, RemoveFromSuperview and the destructor. The
 * frame is not stored but worked out from centre and bounds, and a change of bounds size marks the
 * view for the next LayoutIfNeeded.
 */
#include "PlatformDependent/Linux/UIKit/UIView.h"

#include <algorithm>

namespace
{
bool g_AnimationsEnabled = true;
}

UIView::UIView() = default;

UIView::UIView(const CGRect& frame)
{
    SetFrame(frame);
}

UIView::~UIView()
{
    // Both directions are unlinked: the superview's list must not keep this address, and surviving
    // subviews must not reach into it when they are removed later.
    RemoveFromSuperview();
    for (UIView* subview : m_Subviews)
        subview->m_Superview = nullptr;
}

CGRect UIView::GetFrame() const
{
    return CGRectMake(m_Center.x - m_Bounds.size.width / 2, m_Center.y - m_Bounds.size.height / 2,
                      m_Bounds.size.width, m_Bounds.size.height);
}

void UIView::SetFrame(const CGRect& frame)
{
    // The bounds keep their origin, and only a new size marks layout; moving does not. A frame at
    // (10, 20) sized 100 x 50 gives the centre (60, 45).
    SetBounds(CGRectMake(m_Bounds.origin.x, m_Bounds.origin.y, frame.size.width, frame.size.height));
    m_Center = CGPoint{frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
}

void UIView::SetBounds(const CGRect& bounds)
{
    if (!(bounds.size == m_Bounds.size))
        m_NeedsLayout = true;
    m_Bounds = bounds;
}

void UIView::SetSafeAreaInsets(const UIEdgeInsets& insets)
{
    if (insets == m_SafeAreaInsets)
        return;
    // Stored before the hook runs, so an override reads the new insets.
    m_SafeAreaInsets = insets;
    SafeAreaInsetsDidChange();
}

void UIView::AddSubview(UIView* view)
{
    if (view == nullptr || view == this)
        return;
    // Leaving the old superview first keeps a view from being listed twice; adding it again to the
    // same one moves it to the top.
    view->RemoveFromSuperview();
    view->m_Superview = this;
    m_Subviews.push_back(view);
}

void UIView::RemoveFromSuperview()
{
    if (m_Superview == nullptr)
        return;
    std::vector<UIView*>& siblings = m_Superview->m_Subviews;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    m_Superview = nullptr;
}

void UIView::BringSubviewToFront(UIView* view)
{
    auto it = std::find(m_Subviews.begin(), m_Subviews.end(), view);
    if (it == m_Subviews.end())
        return;
    m_Subviews.erase(it);
    m_Subviews.push_back(view);
}

UIWindow* UIView::GetWindow()
{
    UIView* view = this;
    while (view->m_Superview != nullptr)
        view = view->m_Superview;
    return view->AsWindow();
}

void UIView::LayoutIfNeeded()
{
    if (m_NeedsLayout)
    {
        // Cleared before the call, so a SetNeedsLayout made inside LayoutSubviews survives for the
        // next pass.
        m_NeedsLayout = false;
        LayoutSubviews();
    }
    // By index over the live list (no copy per frame): a subview added during layout is laid out too,
    // and the size is read again at every step, so one removed during layout ends the walk safely.
    for (size_t i = 0; i < m_Subviews.size(); ++i)
        m_Subviews[i]->LayoutIfNeeded();
}

void UIView::SetAnimationsEnabled(bool enabled)
{
    g_AnimationsEnabled = enabled;
}

bool UIView::AreAnimationsEnabled()
{
    return g_AnimationsEnabled;
}

void UIView::TouchesBegan(const UITouchSet& touches, const UIEvent* event)
{
    if (m_Superview != nullptr)
        m_Superview->TouchesBegan(touches, event);
}

void UIView::TouchesMoved(const UITouchSet& touches, const UIEvent* event)
{
    if (m_Superview != nullptr)
        m_Superview->TouchesMoved(touches, event);
}

void UIView::TouchesEnded(const UITouchSet& touches, const UIEvent* event)
{
    if (m_Superview != nullptr)
        m_Superview->TouchesEnded(touches, event);
}

void UIView::TouchesCancelled(const UITouchSet& touches, const UIEvent* event)
{
    if (m_Superview != nullptr)
        m_Superview->TouchesCancelled(touches, event);
}
