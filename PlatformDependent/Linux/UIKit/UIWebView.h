#pragma once
// UIWebView and UIButton of this host's interface layer. Views draw nothing here, so the web view
// records what it was asked to show (the request's URL, or HTML) and tells its delegate as a page
// load would: a request without a URL fails at once with an "unsupported URL" error; any other
// request starts and finishes (the page itself is never fetched). The button keeps its titles and
// its target actions and runs them when the host (or a test) sends it a control event.
//
// Threads: main thread only.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "PlatformDependent/Linux/UIKit/UIView.h"

// NSURL's rule for a string it accepts: not empty, and only characters a URL may hold (letters,
// digits, "-._~:/?#[]@!$&'()*+,;=" and "%" followed by two hexadecimal digits).
bool IsValidURLString(const std::string& text);

struct NSError
{
    int32_t code = 0;
    std::string localizedDescription;
};
inline constexpr int32_t kNSURLErrorUnsupportedURL = -1002;

class UIWebView;
class UIWebViewDelegate
{
public:
    virtual ~UIWebViewDelegate() = default;
    virtual void WebViewDidStartLoad(UIWebView& /*webView*/) {}
    virtual void WebViewDidFinishLoad(UIWebView& /*webView*/) {}
    virtual void WebViewDidFailLoadWithError(UIWebView& /*webView*/, const NSError& /*error*/) {}
};

class UIWebView : public UIView
{
public:
    using UIView::UIView;

    void SetDelegate(UIWebViewDelegate* delegate) { m_Delegate = delegate; }
    void SetScalesPageToFit(bool scales) { m_ScalesPageToFit = scales; }
    bool ScalesPageToFit() const { return m_ScalesPageToFit; }
    void SetBackgroundWhite(bool white) { m_White = white; }
    bool IsBackgroundWhite() const { return m_White; }

    // A request for the URL made from `text` (no URL when the text is not a valid URL).
    void LoadRequest(const std::string& text);
    void LoadHTMLString(const std::string& html);

    // What the view shows: the last request's URL ("" for none) or the last HTML loaded.
    const std::string& LoadedURL() const { return m_URL; }
    const std::string& LoadedHTML() const { return m_HTML; }
    size_t LoadCount() const { return m_Loads; }

private:
    UIWebViewDelegate* m_Delegate = nullptr;
    bool m_ScalesPageToFit = false;
    bool m_White = false;
    std::string m_URL;
    std::string m_HTML;
    size_t m_Loads = 0;
};

inline constexpr int32_t kUIButtonTypeRoundedRect = 1;
inline constexpr int32_t kUIControlStateNormal = 0;
inline constexpr uint32_t kUIControlEventTouchUpInside = 64;

class UIButton : public UIView
{
public:
    explicit UIButton(int32_t type) : m_Type(type) {}

    int32_t GetButtonType() const { return m_Type; }
    void SetTitle(const std::string& title, int32_t state) { m_Titles[state] = title; }
    std::string GetTitle(int32_t state) const;
    void SetClearBackground(bool clear) { m_Clear = clear; }
    bool HasClearBackground() const { return m_Clear; }
    void AddTarget(std::function<void()> action, uint32_t events);
    // Runs every action registered for any of the events, in the order added.
    void SendActionsForControlEvents(uint32_t events);

private:
    struct Target
    {
        std::function<void()> action;
        uint32_t events;
    };
    int32_t m_Type;
    bool m_Clear = false;
    std::map<int32_t, std::string> m_Titles;
    std::vector<Target> m_Targets;
};

// The status bar's visibility (setStatusBarHidden:), process-wide.
void UIApplicationSetStatusBarHidden(bool hidden);
bool UIApplicationIsStatusBarHidden();
