#include "Classes/VideoPlayer/FullScreenVideo.h"

#include "Classes/DurezAppController.h"
#include "Classes/DurezEngine.h"
#include "PlatformDependent/Linux/Foundation/NSRunLoop.h"

namespace applayer
{
namespace
{
AVKitVideoPlayback* g_CurrentAVKit = nullptr;
// The MP movie playback's slot: no such playback is made on this host, so it stays empty.
const void* g_CurrentMP = nullptr;

AVTrackSize RootViewSize()
{
    DurezAppController* controller = GetAppController();
    UIView* root = controller != nullptr ? controller->GetRootView() : nullptr;
    if (root == nullptr)
        return AVTrackSize{};
    const CGRect& bounds = root->GetBounds();
    return AVTrackSize{static_cast<float>(bounds.size.width), static_cast<float>(bounds.size.height)};
}

UIViewController* TopMost()
{
    DurezAppController* controller = GetAppController();
    return controller != nullptr ? controller->TopMostController() : nullptr;
}
} // namespace

// ---- Recognizers and the view carrying them ----

void UITapGestureRecognizer::SetState(UIGestureRecognizerState state)
{
    m_State = state;
    if (state == UIGestureRecognizerState::kEnded && m_Action)
        m_Action(*this);
}

void UITapGestureRecognizer::TouchesBegan(const UITouchSet&, const UIEvent*)
{
    m_State = UIGestureRecognizerState::kPossible;
}

void UITapGestureRecognizer::TouchesEnded(const UITouchSet&, const UIEvent*)
{
    if (m_State == UIGestureRecognizerState::kPossible)
        SetState(UIGestureRecognizerState::kEnded);
}

void UICancelGestureRecognizer::TouchesBegan(const UITouchSet&, const UIEvent*)
{
    // Recognized at once, the superclass left out: any touch fires the action.
    SetState(UIGestureRecognizerState::kEnded);
}

void GestureView::AddGestureRecognizer(std::unique_ptr<UITapGestureRecognizer> recognizer)
{
    if (recognizer)
        m_Recognizers.push_back(std::move(recognizer));
}

void GestureView::TouchesBegan(const UITouchSet& touches, const UIEvent* event)
{
    // An action may finish the playback that owns this view: the recognizers are walked by index
    // and the walk ends with the first that fired.
    for (size_t i = 0; i < m_Recognizers.size(); ++i)
    {
        UITapGestureRecognizer& recognizer = *m_Recognizers[i];
        recognizer.TouchesBegan(touches, event);
        if (recognizer.GetState() == UIGestureRecognizerState::kEnded)
            return;
    }
}

void GestureView::TouchesEnded(const UITouchSet& touches, const UIEvent* event)
{
    for (size_t i = 0; i < m_Recognizers.size(); ++i)
    {
        UITapGestureRecognizer& recognizer = *m_Recognizers[i];
        const bool before = recognizer.GetState() == UIGestureRecognizerState::kEnded;
        recognizer.TouchesEnded(touches, event);
        if (!before && recognizer.GetState() == UIGestureRecognizerState::kEnded)
            return;
    }
}

// ---- The player view controller ----

AVPlayerViewController::AVPlayerViewController()
{
    SetView(&m_View);
}

AVPlayerViewController::~AVPlayerViewController()
{
    if (m_Presenter != nullptr && m_Presenter->GetPresentedViewController() == this)
        m_Presenter->SetPresentedViewController(nullptr);
    SetView(nullptr);
}

uint32_t AVPlayerViewController::SupportedInterfaceOrientations() const
{
    UIViewController* root = GetRootViewController();
    return root != nullptr && root != this ? root->SupportedInterfaceOrientations()
                                           : UIViewController::SupportedInterfaceOrientations();
}

bool AVPlayerViewController::PrefersStatusBarHidden() const
{
    if (AVKitVideoPlayback* current = GetCurrentAVKitVideoPlayback();
        current != nullptr && current->GetVideoViewController() != nullptr)
        return !current->GetVideoViewController()->GetShowsPlaybackControls();
    UIViewController* root = GetRootViewController();
    return root != nullptr && root != this && root->PrefersStatusBarHidden();
}

void AVPlayerViewController::PresentFrom(UIViewController* presenter)
{
    if (presenter == nullptr || presenter == this)
        return;
    presenter->SetPresentedViewController(this);
    m_Presenter = presenter;
}

void AVPlayerViewController::Dismiss()
{
    if (m_Presenter == nullptr)
        return;
    if (m_Presenter->GetPresentedViewController() == this)
        m_Presenter->SetPresentedViewController(nullptr);
    m_Presenter = nullptr;
    // The delegate may destroy this controller: nothing of it is touched after the call.
    if (AVPlayerViewControllerTransitioning* delegate = m_Transitioning)
        delegate->AnimationControllerForDismissedController(this);
}

// ---- The playback ----

AVKitVideoPlayback::~AVKitVideoPlayback()
{
    *m_Self = nullptr;
    Finish();
}

void AVKitVideoPlayback::InitAndPlay(std::shared_ptr<NSURL> url, uint32_t backgroundColor, bool showControls,
                                     const std::string& videoGravity, bool cancelOnTouch)
{
    m_BgColor = backgroundColor;
    m_ShowControls = showControls;
    m_VideoGravity = videoGravity;
    m_CancelOnTouch = cancelOnTouch;
    PlayerSetPaused(1);
    std::weak_ptr<AVKitVideoPlayback*> self = m_Self;
    NSRunLoop::Main().PerformAsync([self, url] {
        if (std::shared_ptr<AVKitVideoPlayback*> playback = self.lock(); playback && *playback)
            (*playback)->ActuallyStartTheMovie(url);
    });
}

void AVKitVideoPlayback::ActuallyStartTheMovie(const std::shared_ptr<NSURL>& url)
{
    m_VideoViewController = std::make_unique<AVPlayerViewController>();
    m_VideoViewController->SetShowsPlaybackControls(m_ShowControls);
    m_VideoViewController->SetVideoGravity(m_VideoGravity);
    m_VideoViewController->SetTransitioningDelegate(this);
    m_VideoViewController->SetAllowsPictureInPicturePlayback(false);
    if (m_CancelOnTouch)
        m_VideoViewController->GetGestureView().AddGestureRecognizer(std::make_unique<UICancelGestureRecognizer>(
            [this](UITapGestureRecognizer& recognizer) { HandleTap(recognizer); }));
    m_VideoPlayer = std::make_unique<VideoPlayer>();
    m_VideoPlayer->SetDelegate(this);
    m_VideoPlayer->LoadVideo(url);
}

void AVKitVideoPlayback::OnPlayerReady()
{
    if (!m_VideoViewController || !m_VideoPlayer)
        return;
    m_VideoViewController->SetPlayer(m_VideoPlayer->Player());
    if (VideoPlayer::CheckScalingModeAspectFill(m_VideoPlayer->VideoSize(), RootViewSize()) &&
        m_VideoViewController->GetVideoGravity() == kAVLayerVideoGravityResizeAspect)
        m_VideoViewController->SetVideoGravity(kAVLayerVideoGravityResizeAspectFill);
    m_VideoPlayer->PlayVideoPlayer();
    UIViewController* top = TopMost();
    if (top != m_VideoViewController.get() && !m_VideoViewController->IsBeingPresented())
        m_VideoViewController->PresentFrom(top);
}

void AVKitVideoPlayback::OnPlayerTryResume()
{
    if (m_VideoPlayer && !m_VideoPlayer->IsPlaying())
        m_VideoPlayer->Resume();
}

void AVKitVideoPlayback::HandleTap(UITapGestureRecognizer& recognizer)
{
    if (m_CancelOnTouch && recognizer.GetState() == UIGestureRecognizerState::kEnded)
        Finish();
}

void AVKitVideoPlayback::AnimationControllerForDismissedController(UIViewController* dismissed)
{
    if (dismissed != nullptr && dismissed == m_VideoViewController.get())
        Finish();
}

void AVKitVideoPlayback::Finish()
{
    std::lock_guard<std::recursive_mutex> lock(m_FinishLock);
    if (m_VideoViewController && TopMost() == m_VideoViewController.get() &&
        m_VideoViewController->IsBeingPresented())
    {
        // Dismissed without asking the delegate again (this is the finish).
        m_VideoViewController->SetTransitioningDelegate(nullptr);
        m_VideoViewController->Dismiss();
    }
    if (m_VideoPlayer)
    {
        m_VideoPlayer->SetDelegate(nullptr);
        m_VideoPlayer->UnloadPlayer();
        // The player's own hand-over may still be on the run loop; it finds the player gone.
        m_VideoPlayer.reset();
    }
    if (m_VideoViewController)
    {
        // A touch being handled may be inside this controller's view: it goes at the next turn.
        std::shared_ptr<AVPlayerViewController> going(m_VideoViewController.release());
        going->SetTransitioningDelegate(nullptr);
        NSRunLoop::Main().PerformAsync([going] {});
    }
    if (g_CurrentAVKit == this)
        g_CurrentAVKit = nullptr;
    if (PlayerIsPaused())
        PlayerSetPaused(0);
}

void SetCurrentAVKitVideoPlayback(AVKitVideoPlayback* playback)
{
    g_CurrentAVKit = playback;
}

AVKitVideoPlayback* GetCurrentAVKitVideoPlayback()
{
    return g_CurrentAVKit;
}

bool FullScreenVideoActive()
{
    return g_CurrentAVKit != nullptr || g_CurrentMP != nullptr;
}

void ResumeFullScreenVideo()
{
    if (g_CurrentAVKit != nullptr)
        g_CurrentAVKit->OnPlayerTryResume();
}
} // namespace applayer
