#pragma once
// WebViewController: a ready-made controller for native code that wants to show a page over the
// game: a full-width web view with a "Close" button under it, both made once and reused by every
// Load. Loading pauses nothing; Close takes both views away, hides the status bar and resumes the
// player. A page that fails to load shows a red error page in the web view.
//
// Ownership: the controller owns both views; its destruction takes them off the window.
// Threads: main thread only.

#include <memory>
#include <string>

#include "PlatformDependent/Linux/UIKit/UIViewController.h"
#include "PlatformDependent/Linux/UIKit/UIWebView.h"

inline constexpr char kWebViewErrorPageFormat[] =
    "<html><center><font size=+5 color='red'>An error occurred:<br>%s</font></center></html>";

class WebViewController final : public UIViewController, public UIWebViewDelegate
{
public:
    WebViewController();
    ~WebViewController() override;

    // Puts the web view and then the button on the application's key window (nothing goes on
    // screen without one), shows the status bar and loads the request for `url`.
    void Load(const std::string& url);
    // The "Close" button's action.
    void Action();

    void WebViewDidFailLoadWithError(UIWebView& webView, const NSError& error) override;

    UIWebView& WebView() { return *m_WebView; }
    UIButton& CloseButton() { return *m_CloseButton; }

private:
    std::unique_ptr<UIWebView> m_WebView;
    std::unique_ptr<UIButton> m_CloseButton;
};
