#pragma once
// Full-screen video over the game view: AVKitVideoPlayback shows one movie through a player view
// controller (with the application layer's video player underneath) while the engine is paused, and
// hands control back when the movie ends, fails, is dismissed or is cancelled by a touch
// (UICancelGestureRecognizer: any touch that begins fires its action at once). The process-wide
// current-playback record holds the playback a caller made current; FullScreenVideoActive asks
// whether one is, ResumeFullScreenVideo tells it to resume.
//
// The player view controller, the tap recognizer and the view that carries recognizers are small
// stand-ins of this host: presenting sets the top-most controller's presented controller, a
// dismissal (the controller's own Done control) clears it and asks the transitioning delegate, and
// touches reach the recognizers through the controller's view.
//
// Threads: the main thread; Finish is serialised on the playback (notifications, the dismissal and
// the destruction may reach it in any order) and is safe to run any number of times.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Classes/UI/ViewControllerListener.h"
#include "Classes/VideoPlayer/VideoPlayer.h"
#include "PlatformDependent/Linux/Foundation/NSRunLoop.h"
#include "PlatformDependent/Linux/UIKit/UITouch.h"
#include "PlatformDependent/Linux/UIKit/UIView.h"
#include "PlatformDependent/Linux/UIKit/UIViewController.h"

namespace applayer
{
inline constexpr const char* kAVLayerVideoGravityResizeAspect = "AVLayerVideoGravityResizeAspect";
inline constexpr const char* kAVLayerVideoGravityResizeAspectFill = "AVLayerVideoGravityResizeAspectFill";

enum class UIGestureRecognizerState : int32_t
{
    kPossible = 0,
    kBegan = 1,
    kChanged = 2,
    kEnded = 3, // recognized
    kCancelled = 4,
    kFailed = 5,
};

// A tap: a touch that begins and ends on its view fires the action once ended.
class UITapGestureRecognizer
{
public:
    explicit UITapGestureRecognizer(std::function<void(UITapGestureRecognizer&)> action)
        : m_Action(std::move(action))
    {
    }
    virtual ~UITapGestureRecognizer() = default;
    UIGestureRecognizerState GetState() const { return m_State; }
    void SetState(UIGestureRecognizerState state);
    virtual void TouchesBegan(const UITouchSet& touches, const UIEvent* event);
    virtual void TouchesEnded(const UITouchSet& touches, const UIEvent* event);

private:
    std::function<void(UITapGestureRecognizer&)> m_Action;
    UIGestureRecognizerState m_State = UIGestureRecognizerState::kPossible;
};

// Recognized on the first touch that begins, before the finger lifts.
class UICancelGestureRecognizer final : public UITapGestureRecognizer
{
public:
    using UITapGestureRecognizer::UITapGestureRecognizer;
    void TouchesBegan(const UITouchSet& touches, const UIEvent* event) override;
};

// A view that hands its touches to the recognizers added to it (owned).
class GestureView final : public UIView
{
public:
    void AddGestureRecognizer(std::unique_ptr<UITapGestureRecognizer> recognizer);
    size_t GetGestureRecognizerCount() const { return m_Recognizers.size(); }
    void TouchesBegan(const UITouchSet& touches, const UIEvent* event) override;
    void TouchesEnded(const UITouchSet& touches, const UIEvent* event) override;

private:
    std::vector<std::unique_ptr<UITapGestureRecognizer>> m_Recognizers;
};

class AVPlayerViewController;

// The player view controller's transitioning delegate: asked when a controller is dismissed.
class AVPlayerViewControllerTransitioning
{
public:
    virtual ~AVPlayerViewControllerTransitioning() = default;
    virtual void AnimationControllerForDismissedController(UIViewController* dismissed) = 0;
};

class AVPlayerViewController final : public UIViewController
{
public:
    AVPlayerViewController();
    ~AVPlayerViewController() override;

    bool GetShowsPlaybackControls() const { return m_ShowsPlaybackControls; }
    void SetShowsPlaybackControls(bool shows) { m_ShowsPlaybackControls = shows; }
    const std::string& GetVideoGravity() const { return m_VideoGravity; }
    void SetVideoGravity(const std::string& gravity) { m_VideoGravity = gravity; }
    std::shared_ptr<AVPlayer> GetPlayer() const { return m_Player; }
    void SetPlayer(std::shared_ptr<AVPlayer> player) { m_Player = std::move(player); }
    void SetAllowsPictureInPicturePlayback(bool allows) { m_AllowsPictureInPicture = allows; }
    bool GetAllowsPictureInPicturePlayback() const { return m_AllowsPictureInPicture; }
    void SetTransitioningDelegate(AVPlayerViewControllerTransitioning* delegate) { m_Transitioning = delegate; }
    GestureView& GetGestureView() { return m_View; }

    // The orientations of the application's root view controller.
    uint32_t SupportedInterfaceOrientations() const override;
    // While a playback is current: hidden exactly when the controls are; otherwise the root view
    // controller's answer.
    bool PrefersStatusBarHidden() const override;

    // Presented over `presenter` (without animation), and dismissed from it.
    void PresentFrom(UIViewController* presenter);
    void Dismiss();
    bool IsBeingPresented() const { return m_Presenter != nullptr; }
    UIViewController* GetPresenter() const { return m_Presenter; }

private:
    GestureView m_View;
    bool m_ShowsPlaybackControls = true;
    bool m_AllowsPictureInPicture = true;
    std::string m_VideoGravity = kAVLayerVideoGravityResizeAspect;
    std::shared_ptr<AVPlayer> m_Player;
    AVPlayerViewControllerTransitioning* m_Transitioning = nullptr;
    UIViewController* m_Presenter = nullptr;
};

class AVKitVideoPlayback final : public VideoPlayerDelegate, public AVPlayerViewControllerTransitioning
{
public:
    AVKitVideoPlayback() = default;
    ~AVKitVideoPlayback() override;
    AVKitVideoPlayback(const AVKitVideoPlayback&) = delete;
    AVKitVideoPlayback& operator=(const AVKitVideoPlayback&) = delete;

    // The player view controller class exists on this host.
    static bool IsSupported() { return true; }

    // Stores the options, pauses the engine and starts the movie at the main run loop's next turn.
    void InitAndPlay(std::shared_ptr<NSURL> url, uint32_t backgroundColor, bool showControls,
                     const std::string& videoGravity, bool cancelOnTouch);

    void OnPlayerReady() override;
    void OnPlayerDidFinishPlayingVideo() override { Finish(); }
    void OnPlayerError(const VideoPlayerError*) override { Finish(); }
    void OnPlayerTryResume();
    void HandleTap(UITapGestureRecognizer& recognizer);
    void AnimationControllerForDismissedController(UIViewController* dismissed) override;
    void Finish();

    AVPlayerViewController* GetVideoViewController() const { return m_VideoViewController.get(); }
    VideoPlayer* GetVideoPlayer() const { return m_VideoPlayer.get(); }
    uint32_t GetBackgroundColor() const { return m_BgColor; }

private:
    void ActuallyStartTheMovie(const std::shared_ptr<NSURL>& url);

    std::unique_ptr<AVPlayerViewController> m_VideoViewController;
    std::unique_ptr<VideoPlayer> m_VideoPlayer;
    uint32_t m_BgColor = 0;
    std::string m_VideoGravity = kAVLayerVideoGravityResizeAspect;
    bool m_ShowControls = true;
    bool m_CancelOnTouch = false;
    std::recursive_mutex m_FinishLock;
    std::shared_ptr<AVKitVideoPlayback*> m_Self = std::make_shared<AVKitVideoPlayback*>(this);
};

// ---- The movie player controller and its playback ----

inline constexpr const char* kMPMoviePlayerPlaybackDidFinishNotification = "MPMoviePlayerPlaybackDidFinishNotification";
inline constexpr const char* kMPMoviePlayerDidExitFullscreenNotification = "MPMoviePlayerDidExitFullscreenNotification";
inline constexpr const char* kMPMovieSourceTypeAvailableNotification = "MPMovieSourceTypeAvailableNotification";
inline constexpr const char* kMPMovieMediaTypesAvailableNotification = "MPMovieMediaTypesAvailableNotification";
inline constexpr const char* kMPMovieNaturalSizeAvailableNotification = "MPMovieNaturalSizeAvailableNotification";

enum MPMovieSourceType : int32_t
{
    MPMovieSourceTypeUnknown = 0,
    MPMovieSourceTypeFile = 1,
    MPMovieSourceTypeStreaming = 2,
};
enum MPMovieMediaTypeMask : int32_t
{
    MPMovieMediaTypeMaskNone = 0,
    MPMovieMediaTypeMaskVideo = 1,
    MPMovieMediaTypeMaskAudio = 2,
};
enum MPMovieScalingMode : int32_t
{
    MPMovieScalingModeNone = 0,
    MPMovieScalingModeAspectFit = 1,
    MPMovieScalingModeAspectFill = 2,
    MPMovieScalingModeFill = 3,
};

// A movie player over the media layer's player: prepareToPlay loads the movie and, at the main run
// loop's next turn, posts the source type (unknown when the movie cannot be read), the media types
// and the natural size (each with the controller as object); the end of the movie posts the
// playback-did-finish notification (the controller looks at its player's time every 1/30 s of the
// run loop's clock while playing).
class MPMoviePlayerController final : public NSRunLoopSource
{
public:
    // Null for a null URL.
    static std::unique_ptr<MPMoviePlayerController> WithContentURL(std::shared_ptr<NSURL> url);
    ~MPMoviePlayerController() override;
    MPMoviePlayerController(const MPMoviePlayerController&) = delete;
    MPMoviePlayerController& operator=(const MPMoviePlayerController&) = delete;

    GestureView& GetView() { return m_View; }
    uint32_t GetBackgroundColor() const { return m_BackgroundColor; }
    void SetBackgroundColor(uint32_t color) { m_BackgroundColor = color; }
    int32_t GetControlStyle() const { return m_ControlStyle; }
    void SetControlStyle(int32_t style) { m_ControlStyle = style; }
    int32_t GetScalingMode() const { return m_ScalingMode; }
    void SetScalingMode(int32_t mode) { m_ScalingMode = mode; }
    MPMovieSourceType GetMovieSourceType() const { return m_SourceType; }
    int32_t GetMovieMediaTypes() const { return m_MediaTypes; }
    AVTrackSize GetNaturalSize() const { return m_NaturalSize; }

    void PrepareToPlay();
    void Play();
    void Pause();
    void Stop();
    bool IsPlaying() const { return m_Player && m_Player->Rate() != 0; }

    int64_t NextFireNs() const override { return m_NextLook; }
    void Fire(int64_t nowNs) override;

private:
    MPMoviePlayerController() = default;
    void Prepared();

    GestureView m_View;
    std::shared_ptr<NSURL> m_URL;
    std::shared_ptr<AVURLAsset> m_Asset;
    std::shared_ptr<AVPlayer> m_Player;
    uint32_t m_BackgroundColor = 0;
    int32_t m_ControlStyle = 1;
    int32_t m_ScalingMode = MPMovieScalingModeAspectFit;
    MPMovieSourceType m_SourceType = MPMovieSourceTypeUnknown;
    int32_t m_MediaTypes = MPMovieMediaTypeMaskNone;
    AVTrackSize m_NaturalSize;
    bool m_PlayWhenPrepared = false;
    uint64_t m_EndToken = 0;
    int64_t m_NextLook = kNever;
    std::shared_ptr<MPMoviePlayerController*> m_Self = std::make_shared<MPMoviePlayerController*>(this);
};

class MPVideoPlayback final : public DurezViewControllerListener
{
public:
    MPVideoPlayback() : DurezViewControllerListener(Bit(ViewControllerMethod::kViewDidLayoutSubviews)) {}
    ~MPVideoPlayback() override;

    // Stores the options, pauses the engine, listens to the root view controller's layout and starts
    // the movie at the main run loop's next turn.
    void InitAndPlay(std::shared_ptr<NSURL> url, uint32_t backgroundColor, int32_t controlMode,
                     int32_t scalingMode, bool cancelOnTouch);

    void MoviePlayBackDidFinish();
    void MoviePlayBackSourceTypeAvailable();
    void MoviePlayBackMediaTypesAvailable();
    void MoviePlayBackNaturalSizeAvailable();
    void AudioRouteChanged();
    void ViewDidLayoutSubviews(const NSNotification&) override;
    void HandleTap(UITapGestureRecognizer& recognizer);
    void Finish();

    MPMoviePlayerController* GetMoviePlayer() const { return m_MoviePlayer.get(); }

private:
    void ActuallyStartTheMovie(const std::shared_ptr<NSURL>& url);

    std::unique_ptr<MPMoviePlayerController> m_MoviePlayer;
    uint32_t m_BgColor = 0;
    int32_t m_ControlMode = 0;
    int32_t m_ScalingMode = 0;
    bool m_CancelOnTouch = false;
    std::vector<uint64_t> m_Observers;
    std::recursive_mutex m_FinishLock;
    std::shared_ptr<MPVideoPlayback*> m_Self = std::make_shared<MPVideoPlayback*>(this);
};

// The current-playback record (the caller that makes a playback current sets it; Finish clears it).
void SetCurrentMPVideoPlayback(MPVideoPlayback* playback);
MPVideoPlayback* GetCurrentMPVideoPlayback();
void SetCurrentAVKitVideoPlayback(AVKitVideoPlayback* playback);
AVKitVideoPlayback* GetCurrentAVKitVideoPlayback();
bool FullScreenVideoActive();
void ResumeFullScreenVideo();
} // namespace applayer
