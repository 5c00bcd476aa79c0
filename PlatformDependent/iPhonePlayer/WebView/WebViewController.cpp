/*
 * Shows a web page with a close button over the key window and returns to the game when the button
 * is tapped. The constructor wires both views to this object, Load puts them on screen and starts
 * the request, and Action undoes that and resumes the player. A failed load comes back through the
 * delegate call, which replaces the page with an error text.
 */
#include "PlatformDependent/iPhonePlayer/WebView/WebViewController.h"

#include <cstdio>
#include <vector>

#include "PlatformDependent/Linux/UIKit/UIWindow.h"
#include "Runtime/Misc/Player.h"

namespace
{
// The fixed layout of a 320 x 480 screen, in points.
constexpr CGRect kWebViewFrame{{0, 16}, {320, 432}};
// Starts where the web view ends, 16 + 432 = 448, and reaches 448 + 32 = 480.
constexpr CGRect kButtonFrame{{0, 448}, {320, 32}};
} // namespace

WebViewController::WebViewController()
    : m_WebView(std::make_unique<UIWebView>(kWebViewFrame)),
      m_CloseButton(std::make_unique<UIButton>(kUIButtonTypeRoundedRect))
{
    m_WebView->SetBackgroundWhite(true);
    m_WebView->SetScalesPageToFit(true);
    m_WebView->SetDelegate(this);
    m_CloseButton->SetFrame(kButtonFrame);
    m_CloseButton->SetTitle("Close", kUIControlStateNormal);
    m_CloseButton->SetClearBackground(true);
    m_CloseButton->AddTarget([this] { Action(); }, kUIControlEventTouchUpInside);
}

WebViewController::~WebViewController()
{
    // Cleared first so the web view can't call back into a controller being destroyed.
    m_WebView->SetDelegate(nullptr);
    m_WebView->RemoveFromSuperview();
    m_CloseButton->RemoveFromSuperview();
}

void WebViewController::Load(const std::string& url)
{
    if (UIWindow* window = UIWindow::KeyWindow())
    {
        window->AddSubview(m_WebView.get());
        window->AddSubview(m_CloseButton.get());
    }
    UIApplicationSetStatusBarHidden(false);
    m_WebView->LoadRequest(url);
}

void WebViewController::Action()
{
    m_WebView->RemoveFromSuperview();
    m_CloseButton->RemoveFromSuperview();
    UIApplicationSetStatusBarHidden(true);
    SetPlayerPause(PlayerPauseState::kRunning, true);
}

void WebViewController::WebViewDidFailLoadWithError(UIWebView& webView, const NSError& error)
{
    // The first pass only measures; the buffer adds one for the terminator. A negative result
    // leaves one byte, hence an empty page.
    const int size = std::snprintf(nullptr, 0, kWebViewErrorPageFormat, error.localizedDescription.c_str());
    std::vector<char> page(static_cast<size_t>(size > 0 ? size : 0) + 1);
    std::snprintf(page.data(), page.size(), kWebViewErrorPageFormat, error.localizedDescription.c_str());
    webView.LoadHTMLString(page.data());
}
