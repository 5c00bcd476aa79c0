#include "PlatformDependent/Linux/UIKit/UIWindow.h"

#include "PlatformDependent/Linux/UIKit/UIViewController.h"

void UIWindow::MakeKeyAndVisible()
{
    m_Key = true;
    SetHidden(false);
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
