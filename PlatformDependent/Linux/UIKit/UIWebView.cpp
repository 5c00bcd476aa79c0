/*
 * Records web view loads, button titles and actions, and the status bar flag. LoadRequest
 * validates the text first, then calls the delegate synchronously, so callbacks run before it
 * returns.
 */
#include "PlatformDependent/Linux/UIKit/UIWebView.h"

#include <cctype>
#include <cstring>

namespace
{
bool g_StatusBarHidden = false;

bool IsURLCharacter(unsigned char c)
{
    return std::isalnum(c) != 0 || std::strchr("-._~:/?#[]@!$&'()*+,;=", c) != nullptr;
}
} // namespace

bool IsValidURLString(const std::string& text)
{
    if (text.empty())
        return false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '%')
        {
            // Both digits must lie inside the text: "%4" is refused, "%41" passes and is skipped
            // whole.
            if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
                !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
                return false;
            i += 2;
            continue;
        }
        // The zero test is needed because strchr also matches the terminating null.
        if (c == 0 || !IsURLCharacter(c))
            return false;
    }
    return true;
}

void UIWebView::LoadRequest(const std::string& text)
{
    ++m_Loads;
    m_HTML.clear();
    // An empty URL can stand for refusal because valid text is never empty. The fields are set
    // before the delegate runs, so it sees the new state.
    m_URL = IsValidURLString(text) ? text : std::string();
    if (m_URL.empty())
    {
        if (m_Delegate != nullptr)
            m_Delegate->WebViewDidFailLoadWithError(*this,
                                                    NSError{kNSURLErrorUnsupportedURL, "unsupported URL"});
        return;
    }
    if (m_Delegate != nullptr)
    {
        m_Delegate->WebViewDidStartLoad(*this);
        m_Delegate->WebViewDidFinishLoad(*this);
    }
}

void UIWebView::LoadHTMLString(const std::string& html)
{
    // Counts as a load, but the delegate is not told.
    ++m_Loads;
    m_URL.clear();
    m_HTML = html;
}

std::string UIButton::GetTitle(int32_t state) const
{
    const auto it = m_Titles.find(state);
    return it != m_Titles.end() ? it->second : std::string();
}

void UIButton::AddTarget(std::function<void()> action, uint32_t events)
{
    m_Targets.push_back(Target{std::move(action), events});
}

void UIButton::SendActionsForControlEvents(uint32_t events)
{
    for (size_t i = 0; i < m_Targets.size(); ++i)
        if ((m_Targets[i].events & events) != 0)
            m_Targets[i].action();
}

void UIApplicationSetStatusBarHidden(bool hidden)
{
    g_StatusBarHidden = hidden;
}

bool UIApplicationIsStatusBarHidden()
{
    return g_StatusBarHidden;
}
