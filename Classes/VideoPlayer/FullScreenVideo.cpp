/*
 * Plays a movie over the game view in one of two ways while the engine is paused.
 * AVKitVideoPlayback shows a VideoPlayer in a presented AVPlayerViewController, while
 * MPVideoPlayback adds an MPMoviePlayerController's view to the root view and follows it through
 * notifications. Both go from InitAndPlay to a queued ActuallyStartTheMovie and end in Finish,
 * which takes the player down, clears the current record and resumes the engine. Queued calls hold
 * a weak reference to m_Self, a shared cell with the object's address, and do nothing once that
 * object is gone.
 */
#include "Classes/VideoPlayer/FullScreenVideo.h"

#include "Classes/DurezAppController.h"
#include "Classes/DurezEngine.h"
#include "PlatformDependent/Linux/Foundation/NSNotificationCenter.h"
#include "PlatformDependent/Linux/Foundation/NSRunLoop.h"

namespace applayer
{
namespace
{
// Neither pointer owns its playback. Finish clears one only while it still names the playback
// being finished.
AVKitVideoPlayback* g_CurrentAVKit = nullptr;
MPVideoPlayback* g_CurrentMP = nullptr;

UIView* RootView()
{
    DurezAppController* controller = GetAppController();
    return controller != nullptr ? controller->GetRootView() : nullptr;
}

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
    // The state is stored before the action runs because the HandleTap handlers read it back and
    // act only on kEnded.
    m_State = state;
    if (state == UIGestureRecognizerState::kEnded && m_Action)
        m_Action(*this);
}

void UITapGestureRecognizer::TouchesBegan(const UITouchSet&, const UIEvent*)
{
    // Re-arms the recognizer: without this, one that ended on an earlier tap would stay in kEnded
    // and ignore the next.
    m_State = UIGestureRecognizerState::kPossible;
}

void UITapGestureRecognizer::TouchesEnded(const UITouchSet&, const UIEvent*)
{
    // Only a recognizer still in kPossible fires here. A UICancelGestureRecognizer that fired when
    // the touch began is already in kEnded, so lifting the finger does not fire it twice.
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
    // Null is dropped here, which lets the touch loops dereference every entry unchecked.
    if (recognizer)
        m_Recognizers.push_back(std::move(recognizer));
}

void GestureView::TouchesBegan(const UITouchSet& touches, const UIEvent* event)
{
    // An action may finish the playback that owns this view: the recognizers are walked by index
    // and the walk ends with the first that fired.
    for (size_t i = 0; i < m_Recognizers.size(); ++i)
    {
        // The reference is still valid after an action that calls Finish, because Finish leaves
        // the controller owning this view alive until a later run loop turn.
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
        // The earlier state tells a new firing from an old one. A cancel recognizer that fired at
        // the start of the touch is in kEnded before and after the call, so the walk goes on to
        // the next recognizer; a tap going from kPossible to kEnded stops it.
        const bool before = recognizer.GetState() == UIGestureRecognizerState::kEnded;
        recognizer.TouchesEnded(touches, event);
        if (!before && recognizer.GetState() == UIGestureRecognizerState::kEnded)
            return;
    }
}

// ---- The player view controller ----

AVPlayerViewController::AVPlayerViewController()
{
    // The base class is given the address of a member, so the destructor takes it back before
    // m_View is destroyed.
    SetView(&m_View);
}

AVPlayerViewController::~AVPlayerViewController()
{
    // The presenter is reached only through the application's live chain of presented controllers
    // (it may have gone with the application before this controller).
    if (m_Presenter != nullptr)
        for (UIViewController* at = GetRootViewController(); at != nullptr; at = at->GetPresentedViewController())
            if (at == m_Presenter)
            {
                // The link is cut only if it still names this controller, since the presenter may
                // have presented another one since.
                if (at->GetPresentedViewController() == this)
                    at->SetPresentedViewController(nullptr);
                break;
            }
    SetView(nullptr);
}

uint32_t AVPlayerViewController::SupportedInterfaceOrientations() const
{
    UIViewController* root = GetRootViewController();
    // The test against this avoids endless recursion when this controller is itself the root.
    return root != nullptr && root != this ? root->SupportedInterfaceOrientations()
                                           : UIViewController::SupportedInterfaceOrientations();
}

bool AVPlayerViewController::PrefersStatusBarHidden() const
{
    // The answer comes from the current playback's controller, which need not be this one. With
    // its controls off the result is true and the status bar is hidden.
    if (AVKitVideoPlayback* current = GetCurrentAVKitVideoPlayback();
        current != nullptr && current->GetVideoViewController() != nullptr)
        return !current->GetVideoViewController()->GetShowsPlaybackControls();
    UIViewController* root = GetRootViewController();
    return root != nullptr && root != this && root->PrefersStatusBarHidden();
}

void AVPlayerViewController::PresentFrom(UIViewController* presenter)
{
    // A controller presenting itself would turn the chain of presented controllers into a loop,
    // and the destructor's walk along it might not end.
    if (presenter == nullptr || presenter == this)
        return;
    presenter->SetPresentedViewController(this);
    // This pointer doubles as the presented flag: IsBeingPresented tests it for null.
    m_Presenter = presenter;
}

void AVPlayerViewController::Dismiss()
{
    if (m_Presenter == nullptr)
        return;
    if (m_Presenter->GetPresentedViewController() == this)
        m_Presenter->SetPresentedViewController(nullptr);
    // Cleared before the delegate is told, so when the delegate calls Finish, IsBeingPresented is
    // already false and the controller is not dismissed a second time.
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
    // The engine stops at once although the movie starts on a later turn; Finish undoes the pause.
    PlayerSetPaused(1);
    // The queued task holds the URL but not the playback. If the playback is destroyed before the
    // task runs, the lock fails or the cell holds null, and no movie starts.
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
    // This is how a dismissal by the user reaches Finish, through
    // AnimationControllerForDismissedController.
    m_VideoViewController->SetTransitioningDelegate(this);
    m_VideoViewController->SetAllowsPictureInPicturePlayback(false);
    if (m_CancelOnTouch)
        m_VideoViewController->GetGestureView().AddGestureRecognizer(std::make_unique<UICancelGestureRecognizer>(
            [this](UITapGestureRecognizer& recognizer) { HandleTap(recognizer); }));
    m_VideoPlayer = std::make_unique<VideoPlayer>();
    // The delegate is in place before loading begins, so a report made during LoadVideo is not
    // lost.
    m_VideoPlayer->SetDelegate(this);
    m_VideoPlayer->LoadVideo(url);
}

void AVKitVideoPlayback::OnPlayerReady()
{
    // Both parts exist only between ActuallyStartTheMovie and Finish; a ready report outside that
    // time is ignored.
    if (!m_VideoViewController || !m_VideoPlayer)
        return;
    m_VideoViewController->SetPlayer(m_VideoPlayer->Player());
    // The choice needs the video's size, which is read once the player is ready. Only the
    // aspect-fit gravity is changed to fill; another gravity chosen by the caller is kept.
    if (VideoPlayer::CheckScalingModeAspectFill(m_VideoPlayer->VideoSize(), RootViewSize()) &&
        m_VideoViewController->GetVideoGravity() == kAVLayerVideoGravityResizeAspect)
        m_VideoViewController->SetVideoGravity(kAVLayerVideoGravityResizeAspectFill);
    m_VideoPlayer->PlayVideoPlayer();
    UIViewController* top = TopMost();
    // A second ready report finds the controller already presented and does not present it again.
    if (top != m_VideoViewController.get() && !m_VideoViewController->IsBeingPresented())
        m_VideoViewController->PresentFrom(top);
}

void AVKitVideoPlayback::OnPlayerTryResume()
{
    // Before the movie has started, or after Finish, there is no player and the request does
    // nothing.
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
    // Dismissals of other controllers are ignored, as is one that arrives after Finish has given
    // its controller up.
    if (dismissed != nullptr && dismissed == m_VideoViewController.get())
        Finish();
}

void AVKitVideoPlayback::Finish()
{
    // The mutex is recursive because a step of the teardown may lead back into Finish on the same
    // thread, where a plain mutex would deadlock.
    std::lock_guard<std::recursive_mutex> lock(m_FinishLock);
    // If another controller is on top, no dismissal happens here; the controller's destructor cuts
    // the presenter's link later.
    if (m_VideoViewController && TopMost() == m_VideoViewController.get() &&
        m_VideoViewController->IsBeingPresented())
    {
        // Dismissed without asking the delegate again (this is the finish).
        m_VideoViewController->SetTransitioningDelegate(nullptr);
        m_VideoViewController->Dismiss();
    }
    if (m_VideoPlayer)
    {
        // Detached before unloading, so that nothing the player reports while it shuts down comes
        // back to this playback.
        m_VideoPlayer->SetDelegate(nullptr);
        m_VideoPlayer->UnloadPlayer();
        // The player's own hand-over may still be on the run loop; it finds the player gone.
        m_VideoPlayer.reset();
    }
    if (m_VideoViewController)
    {
        // A touch being handled may be inside this controller's view: it goes at the next turn.
        std::shared_ptr<AVPlayerViewController> going(m_VideoViewController.release());
        // Needed when the dismissal above was skipped: the controller outlives this call and must
        // not report to a playback that may be gone.
        going->SetTransitioningDelegate(nullptr);
        // The task has an empty body. Its capture holds the last reference, and the controller is
        // destroyed when the run loop drops the task.
        NSRunLoop::Main().PerformAsync([going] {});
    }
    if (g_CurrentAVKit == this)
        g_CurrentAVKit = nullptr;
    // Outside the blocks above, so the engine also resumes when Finish comes before the movie was
    // started. The check keeps a repeated Finish from resuming an engine that already runs.
    if (PlayerIsPaused())
        PlayerSetPaused(0);
}

// ---- The movie player controller ----

std::unique_ptr<MPMoviePlayerController> MPMoviePlayerController::WithContentURL(std::shared_ptr<NSURL> url)
{
    if (url == nullptr)
        return nullptr;
    // The constructor is private, which std::make_unique cannot reach, so plain new is used.
    std::unique_ptr<MPMoviePlayerController> controller(new MPMoviePlayerController());
    controller->m_URL = std::move(url);
    return controller;
}

MPMoviePlayerController::~MPMoviePlayerController()
{
    *m_Self = nullptr;
    // The run loop was given a bare pointer to this object, so it is withdrawn before the members
    // go.
    NSRunLoop::Main().RemoveSource(this);
    // Zero means that no end-of-movie observer was added, as when preparation never succeeded.
    if (m_EndToken != 0)
        NSNotificationCenter::DefaultCenter().RemoveObserver(m_EndToken);
    if (m_Player)
        m_Player->Pause();
    if (m_Asset)
        m_Asset->CancelLoading();
}

void MPMoviePlayerController::PrepareToPlay()
{
    // An existing asset marks preparation as begun, so a repeated call does not load the movie
    // twice.
    if (m_Asset)
        return;
    m_Asset = AVURLAsset::URLAssetWithURL(m_URL, false);
    if (!m_Asset)
        return;
    std::weak_ptr<MPMoviePlayerController*> self = m_Self;
    // The completion only queues Prepared on the main run loop, so Prepared runs there whichever
    // thread finishes the loading. It also runs after PrepareToPlay has returned, which lets
    // ActuallyStartTheMovie add its observers after that call.
    m_Asset->LoadValuesAsynchronouslyForKeys({"tracks", "playable"}, [self] {
        NSRunLoop::Main().PerformAsync([self] {
            if (std::shared_ptr<MPMoviePlayerController*> controller = self.lock(); controller && *controller)
                (*controller)->Prepared();
        });
    });
}

void MPMoviePlayerController::Prepared()
{
    std::shared_ptr<AVPlayerItem> item;
    // If the tracks did not load or the movie is not playable, item stays null, and so the source
    // type stays unknown and the media types stay none.
    if (m_Asset->StatusOfValueForKey("tracks", nullptr) == AVKeyValueStatusLoaded && m_Asset->IsPlayable())
        item = AVPlayerItem::PlayerItemWithAsset(m_Asset);
    if (item)
    {
        m_SourceType = m_URL->IsFileURL() ? MPMovieSourceTypeFile : MPMovieSourceTypeStreaming;
        const std::vector<AVAssetTrack> video = m_Asset->TracksWithMediaType(kAVMediaTypeVideo);
        // A movie with picture and sound gives 1 | 2 = 3, a silent one 1, and one with neither
        // gives 0, on which MPVideoPlayback finishes.
        m_MediaTypes = (video.empty() ? 0 : MPMovieMediaTypeMaskVideo) |
                       (m_Asset->TracksWithMediaType(kAVMediaTypeAudio).empty() ? 0 : MPMovieMediaTypeMaskAudio);
        if (!video.empty())
            m_NaturalSize = video.front().naturalSize;
        m_Player = AVPlayer::PlayerWithPlayerItem(item);
        std::weak_ptr<MPMoviePlayerController*> self = m_Self;
        // Listens to this item alone and posts its end again with the controller as the object,
        // which is what MPVideoPlayback filters on.
        m_EndToken = NSNotificationCenter::DefaultCenter().AddObserver(
            kAVPlayerItemDidPlayToEndTimeNotification, item.get(), [self](const NSNotification&) {
                if (std::shared_ptr<MPMoviePlayerController*> controller = self.lock(); controller && *controller)
                    NSNotificationCenter::DefaultCenter().PostNotificationName(
                        kMPMoviePlayerPlaybackDidFinishNotification, *controller);
            });
        // Carries out a Play that came before the player existed.
        if (m_PlayWhenPrepared)
            Play();
    }
    // Each observer may finish (and destroy) this controller: nothing of it is touched after a post
    // unless it is still there.
    std::weak_ptr<MPMoviePlayerController*> self = m_Self;
    // The lambda works from the local weak reference and not from this, so it can still be called
    // after an observer has destroyed the controller; it then returns false and the chain below
    // stops.
    const auto post = [&self](const char* name) {
        std::shared_ptr<MPMoviePlayerController*> controller = self.lock();
        if (!controller || !*controller)
            return false;
        NSNotificationCenter::DefaultCenter().PostNotificationName(name, *controller);
        return true;
    };
    // The first two are posted even for an unreadable movie, because the unknown source type is
    // how the failure reaches the playback. The natural size follows only when there is an item,
    // and item is a local that stays valid if the controller is gone.
    if (post(kMPMovieSourceTypeAvailableNotification) && post(kMPMovieMediaTypesAvailableNotification) && item)
        post(kMPMovieNaturalSizeAvailableNotification);
}

void MPMoviePlayerController::Play()
{
    if (!m_Player)
    {
        // Without a player the request is remembered, and Prepared acts on it.
        m_PlayWhenPrepared = true;
        return;
    }
    m_Player->Play();
    // Integer division gives 33,333,333 ns, so the first look at the player comes about 33 ms from
    // now.
    m_NextLook = NSRunLoop::Main().NowNs() + 1'000'000'000 / 30;
    NSRunLoop::Main().AddSource(this);
}

void MPMoviePlayerController::Pause()
{
    // Also withdraws a Play still waiting for preparation, so the movie does not start by itself
    // after a pause.
    m_PlayWhenPrepared = false;
    m_NextLook = kNever;
    NSRunLoop::Main().RemoveSource(this);
    if (m_Player)
        m_Player->Pause();
}

void MPMoviePlayerController::Fire(int64_t nowNs)
{
    // Counted from the time of this call, so a late turn moves the following looks back and causes
    // no burst to catch up.
    m_NextLook = nowNs + 1'000'000'000 / 30;
    // The player posts the end as its time reaches it (an observer may finish this controller's
    // playback; the controller itself stays until the run loop's next turn).
    if (m_Player)
        m_Player->CurrentTime();
}

void MPMoviePlayerController::Stop()
{
    // Stopping is a pause followed by a rewind, so a later Play starts from the beginning.
    Pause();
    if (m_Player)
        m_Player->SeekToTime(kCMTimeZero, [](bool) {});
}

// ---- The movie player playback ----

MPVideoPlayback::~MPVideoPlayback()
{
    *m_Self = nullptr;
    Finish();
}

void MPVideoPlayback::InitAndPlay(std::shared_ptr<NSURL> url, uint32_t backgroundColor, int32_t controlMode,
                                  int32_t scalingMode, bool cancelOnTouch)
{
    m_BgColor = backgroundColor;
    m_ControlMode = controlMode;
    m_ScalingMode = scalingMode;
    m_CancelOnTouch = cancelOnTouch;
    PlayerSetPaused(1);
    // The constructor asked for the layout notification alone, so this registers
    // ViewDidLayoutSubviews and nothing else.
    RegisterViewControllerListener(this);
    std::weak_ptr<MPVideoPlayback*> self = m_Self;
    NSRunLoop::Main().PerformAsync([self, url] {
        if (std::shared_ptr<MPVideoPlayback*> playback = self.lock(); playback && *playback)
            (*playback)->ActuallyStartTheMovie(url);
    });
}

void MPVideoPlayback::ActuallyStartTheMovie(const std::shared_ptr<NSURL>& url)
{
    m_MoviePlayer = MPMoviePlayerController::WithContentURL(url);
    if (!m_MoviePlayer)
        return;
    m_MoviePlayer->SetBackgroundColor(m_BgColor);
    m_MoviePlayer->PrepareToPlay();
    m_MoviePlayer->SetControlStyle(m_ControlMode);
    m_MoviePlayer->SetScalingMode(m_ScalingMode);
    NSNotificationCenter& centre = NSNotificationCenter::DefaultCenter();
    // Used as the sender filter below, so notifications from another movie controller do not reach
    // this playback.
    const void* movie = m_MoviePlayer.get();
    std::weak_ptr<MPVideoPlayback*> self = m_Self;
    // Subscribes one member function and keeps its token for Finish. The handler is reached
    // through the weak cell, so a notification that comes after the playback's destruction calls
    // nothing.
    const auto on = [&](const char* name, const void* object, void (MPVideoPlayback::*handler)()) {
        m_Observers.push_back(centre.AddObserver(name, object, [self, handler](const NSNotification&) {
            if (std::shared_ptr<MPVideoPlayback*> playback = self.lock(); playback && *playback)
                ((*playback)->*handler)();
        }));
    };
    on(kMPMoviePlayerPlaybackDidFinishNotification, movie, &MPVideoPlayback::MoviePlayBackDidFinish);
    on(kMPMoviePlayerDidExitFullscreenNotification, movie, &MPVideoPlayback::MoviePlayBackDidFinish);
    on(kMPMovieSourceTypeAvailableNotification, movie, &MPVideoPlayback::MoviePlayBackSourceTypeAvailable);
    on(kMPMovieMediaTypesAvailableNotification, movie, &MPVideoPlayback::MoviePlayBackMediaTypesAvailable);
    on(kMPMovieNaturalSizeAvailableNotification, movie, &MPVideoPlayback::MoviePlayBackNaturalSizeAvailable);
    // A null object accepts any sender, since the audio route does not belong to one movie.
    on(kAVAudioSessionRouteChangeNotification, nullptr, &MPVideoPlayback::AudioRouteChanged);
    UIView* root = RootView();
    if (root != nullptr)
        m_MoviePlayer->GetView().SetFrame(root->GetBounds());
    if (m_CancelOnTouch)
        m_MoviePlayer->GetView().AddGestureRecognizer(std::make_unique<UICancelGestureRecognizer>(
            [this](UITapGestureRecognizer& recognizer) { HandleTap(recognizer); }));
    if (root != nullptr)
        root->AddSubview(&m_MoviePlayer->GetView());
    // Preparation has not completed yet, so this normally just sets m_PlayWhenPrepared, and
    // Prepared starts the movie.
    m_MoviePlayer->Play();
}

void MPVideoPlayback::MoviePlayBackDidFinish()
{
    Finish();
}

void MPVideoPlayback::MoviePlayBackSourceTypeAvailable()
{
    // An unknown type means the movie could not be prepared; finishing here gives control back to
    // the engine.
    if (m_MoviePlayer && m_MoviePlayer->GetMovieSourceType() == MPMovieSourceTypeUnknown)
        Finish();
}

void MPVideoPlayback::MoviePlayBackMediaTypesAvailable()
{
    if (m_MoviePlayer && m_MoviePlayer->GetMovieMediaTypes() == MPMovieMediaTypeMaskNone)
        Finish();
}

void MPVideoPlayback::MoviePlayBackNaturalSizeAvailable()
{
    if (!m_MoviePlayer)
        return;
    // As with the other playback, only aspect fit is turned into fill, and any other mode passed
    // to InitAndPlay stays.
    if (VideoPlayer::CheckScalingModeAspectFill(m_MoviePlayer->GetNaturalSize(), RootViewSize()) &&
        m_MoviePlayer->GetScalingMode() == MPMovieScalingModeAspectFit)
        m_MoviePlayer->SetScalingMode(MPMovieScalingModeAspectFill);
}

void MPVideoPlayback::AudioRouteChanged()
{
    // A route change (headphones unplugged) pauses the movie: it plays on.
    if (m_MoviePlayer)
        m_MoviePlayer->Play();
}

void MPVideoPlayback::ViewDidLayoutSubviews(const NSNotification&)
{
    // Keeps the movie covering the root view when its bounds change, for example on rotation.
    if (UIView* root = RootView(); root != nullptr && m_MoviePlayer)
        m_MoviePlayer->GetView().SetFrame(root->GetBounds());
}

void MPVideoPlayback::HandleTap(UITapGestureRecognizer& recognizer)
{
    // m_CancelOnTouch needs no check because the recognizer is added only when it is set.
    if (recognizer.GetState() == UIGestureRecognizerState::kEnded)
        Finish();
}

void MPVideoPlayback::Finish()
{
    std::lock_guard<std::recursive_mutex> lock(m_FinishLock);
    if (m_MoviePlayer)
    {
        // The observers go before the player is paused and stopped, so nothing posted by those
        // steps calls back into this playback.
        for (uint64_t token : m_Observers)
            NSNotificationCenter::DefaultCenter().RemoveObserver(token);
        m_Observers.clear();
        m_MoviePlayer->GetView().RemoveFromSuperview();
        m_MoviePlayer->Pause();
        m_MoviePlayer->Stop();
        // A touch or a notification being handled may be inside the controller: it goes at the
        // next turn.
        std::shared_ptr<MPMoviePlayerController> going(m_MoviePlayer.release());
        NSRunLoop::Main().PerformAsync([going] {});
    }
    // Kept outside the block above because InitAndPlay registers the listener before any movie
    // player exists.
    UnregisterViewControllerListener(this);
    if (g_CurrentMP == this)
        g_CurrentMP = nullptr;
    if (PlayerIsPaused())
        PlayerSetPaused(0);
}

void SetCurrentMPVideoPlayback(MPVideoPlayback* playback)
{
    // Replaces the record without finishing the playback it named before.
    g_CurrentMP = playback;
}

MPVideoPlayback* GetCurrentMPVideoPlayback()
{
    return g_CurrentMP;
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
    // Only the AVKit playback is resumed here; a current MPVideoPlayback is left as it is.
    if (g_CurrentAVKit != nullptr)
        g_CurrentAVKit->OnPlayerTryResume();
}

namespace
{
// The application delegate asks through these (it sits below this code).
const FullScreenVideoCalls kFullScreenVideoCalls{&FullScreenVideoActive, &ResumeFullScreenVideo};
// The bool exists so that its initialiser runs with the program's static objects and hands the
// table over without an explicit call. The table has static storage, so the pointer passed on does
// not dangle once the lambda returns.
const bool g_FullScreenVideoCallsSet = [] {
    SetFullScreenVideoCalls(&kFullScreenVideoCalls);
    return true;
}();
} // namespace
} // namespace applayer
