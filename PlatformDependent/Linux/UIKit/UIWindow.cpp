/*
 * Keeps one process-wide key window pointer in step with each window's own key flag, and runs a
 * window's layout pass between its root view controller's two callbacks.
 */
#include "PlatformDependent/Linux/UIKit/UIWindow.h"

#include "PlatformDependent/Linux/UIKit/UIViewController.h"

namespace
{
UIWindow* g_KeyWindow = nullptr;
} // namespace

UIWindow::~UIWindow()
{
    // Clears the pointer so KeyWindow never returns a destroyed window.
    if (g_KeyWindow == this)
        g_KeyWindow = nullptr;
}

void UIWindow::MakeKeyAndVisible()
{
    if (g_KeyWindow != nullptr && g_KeyWindow != this)
        g_KeyWindow->m_Key = false;
    g_KeyWindow = this;
    m_Key = true;
    SetHidden(false);
}

UIWindow* UIWindow::KeyWindow()
{
    return g_KeyWindow;
}

void UIWindow::LayoutSubviews()
{
    if (m_RootViewController != nullptr)
        m_RootViewController->ViewWillLayoutSubviews();
    for (UIView* subview : GetSubviews())
        subview->SetNeedsLayout();
    if (m_RootViewController != nullptr)
        m_RootViewController->ViewDidLayoutSubviews();
}
