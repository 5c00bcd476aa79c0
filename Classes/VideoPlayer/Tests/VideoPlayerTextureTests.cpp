// The application layer's video player into a texture, on Mesa's surfaceless EGL at the driver's
// level: a local clip of the video writer plays frame by frame into a GL texture whose pixels, read
// back through a framebuffer, are the writer's picture of the frame due; the texture samples
// linearly and clamps with the caller's binding left alone; the end of the frames ends the texture
// path, and so do pictures that cannot be decoded (with a report); the refusals and their reports
// (a URL that is no file, a movie without a video track, a file spoiled under a loaded movie);
// unloading releases the texture path; a route change restarts a paused movie on the next frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Durez/GlesHelper.h"
#include "Classes/DurezAppController.h"
#include "Classes/VideoPlayer/VideoPlayer.h"
#include "PlatformDependent/Linux/AVFoundation/Tests/SpoiledMovie.h"
#include "PlatformDependent/Linux/EAGL/EAGLContext.h"
#include "PlatformDependent/Linux/Foundation/NSRunLoop.h"
#include "Runtime/GfxDevice/opengles/GLEntryPoints.h"
#include "Runtime/Utilities/EngineClock.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/VideoWriter/Encoders/VideoEncoders.h"

using applayer::VideoPlayer;
using applayer::VideoPlayerError;

namespace
{
constexpr int kWidth = 64, kHeight = 48, kFrames = 15;
constexpr double kFrame = 1.0 / 30.0;
// The mean difference (in levels of 255) a frame's picture may have from the writer's: the encoder
// is lossy and halves the colour's resolution, which costs under 2; every other frame differs by
// more than 5.
constexpr double kTolerance = 3.0;

bool DriverIsES2()
{
    const char* override = std::getenv("MESA_GLES_VERSION_OVERRIDE");
    return override != nullptr && override[0] == '2';
}

videowriter::VideoDescription Description(bool tone = false)
{
    videowriter::VideoDescription d;
    d.width = kWidth;
    d.height = kHeight;
    d.frames = kFrames;
    d.keyframeInterval = 4;
    d.tone = tone;
    return d;
}

std::vector<uint8_t> ClipBytes(bool tone = false)
{
    return videowriter::EncodeVideo(Description(tone), videowriter::VideoContainer::kMp4);
}

// The clip with its video track's handler type and sample entry renamed to a kind nothing decodes:
// the movie keeps only its sound.
std::vector<uint8_t> WithoutVideoTrack(std::vector<uint8_t> bytes)
{
    static const uint8_t kEntryStart[8] = {0, 0, 0, 0, 0, 0, 0, 1}; // reserved, data reference 1
    int handlers = 0, entries = 0;
    for (size_t i = 0; i + 16 <= bytes.size(); ++i)
    {
        // 'hdlr', version and flags, pre-defined, then the handler type.
        if (std::memcmp(&bytes[i], "hdlr", 4) == 0 && std::memcmp(&bytes[i + 12], "vide", 4) == 0)
        {
            std::memcpy(&bytes[i + 12], "zzzz", 4);
            ++handlers;
        }
        // A sample entry (not the file type's list of brands): the format, then reserved bytes.
        if (std::memcmp(&bytes[i], "avc1", 4) == 0 && std::memcmp(&bytes[i + 4], kEntryStart, 8) == 0)
        {
            std::memcpy(&bytes[i], "zzzz", 4);
            ++entries;
        }
    }
    EXPECT_EQ(handlers, 1);
    EXPECT_EQ(entries, 1);
    return bytes;
}

struct Delegate : applayer::VideoPlayerDelegate
{
    int ready = 0;
    std::vector<std::string> errors; // "(nil)" for a text report
    void OnPlayerReady() override { ++ready; }
    void OnPlayerDidFinishPlayingVideo() override {}
    void OnPlayerError(const VideoPlayerError* error) override
    {
        errors.push_back(error != nullptr ? error->localizedDescription : "(nil)");
    }
};

// Serves bytes for a custom-scheme asset, answering each request in place.
class BytesLoaderDelegate : public AVAssetResourceLoaderDelegate
{
public:
    explicit BytesLoaderDelegate(std::vector<uint8_t> bytes) : m_Bytes(std::move(bytes)) {}
    bool ShouldWaitForLoadingOfRequestedResource(
        AVAssetResourceLoader&, const std::shared_ptr<AVAssetResourceLoadingRequest>& request) override
    {
        if (auto* info = request->ContentInformationRequest())
        {
            info->contentLength = static_cast<int64_t>(m_Bytes.size());
            info->byteRangeAccessSupported = true;
            info->contentType = "public.mpeg-4";
        }
        AVAssetResourceLoadingDataRequest* data = request->DataRequest();
        const int64_t offset =
            std::min<int64_t>(data->RequestedOffset(), static_cast<int64_t>(m_Bytes.size()));
        const int64_t end =
            std::min<int64_t>(offset + data->RequestedLength(), static_cast<int64_t>(m_Bytes.size()));
        if (offset < end)
            data->RespondWithData(m_Bytes.data() + offset, static_cast<size_t>(end - offset));
        request->FinishLoading();
        return true;
    }

private:
    std::vector<uint8_t> m_Bytes;
};

GLuint Name(void* texture)
{
    return static_cast<GLuint>(reinterpret_cast<uintptr_t>(texture));
}

class AppVideoPlayerTextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        m_Clock.Install();
        NSRunLoop::Main().SetVirtualClock(&m_Clock);
        m_API = DriverIsES2() ? apiOpenGLES2 : apiOpenGLES3;
        m_Context.reset(CreateSharedContextGLES(nullptr, m_API));
        ASSERT_NE(m_Context, nullptr);
        ASSERT_TRUE(EAGLContext::SetCurrentContext(m_Context.get()));
        m_SavedAPI = GetAppLayerState().renderingAPI;
        GetAppLayerState().renderingAPI = m_API;
        m_Player.SetDelegate(&m_Delegate);
    }
    void TearDown() override
    {
        m_Player.UnloadPlayer();
        Drain();
        GetAppLayerState().renderingAPI = m_SavedAPI;
        EAGLContext::SetCurrentContext(nullptr);
        m_Context.reset();
        NSRunLoop::Main().SetVirtualClock(nullptr);
        m_Clock.Uninstall();
    }
    void Drain()
    {
        for (int i = 0; i < 20 && NSRunLoop::Main().RunOnce(); ++i)
        {
        }
    }
    const GLEntryPoints& GL() const { return CurrentContextGL(); }

    std::string WriteClip(const std::vector<uint8_t>& bytes, const std::string& name = "clip.mp4")
    {
        return m_Folder.Write(name, std::string(bytes.begin(), bytes.end()));
    }
    // Loads the file and runs the main run loop's hand-over; the player is then ready.
    void LoadFile(const std::string& path)
    {
        ASSERT_TRUE(m_Player.LoadVideo(NSURL::FileURLWithPath(path)));
        Drain();
        ASSERT_TRUE(m_Player.ReadyToPlay());
    }
    // What PlayToTexture printed, and its answer.
    std::string PlayToTexture(bool& played)
    {
        ::testing::internal::CaptureStdout();
        played = m_Player.PlayToTexture();
        return ::testing::internal::GetCapturedStdout();
    }
    // The player's time moves to `seconds` (it plays at rate 1 from zero).
    void AdvanceTo(double seconds)
    {
        m_Clock.Advance(seconds - m_Elapsed);
        m_Elapsed = seconds;
    }

    // The texture's pixels as RGBA rows, top first (GL's rows run bottom first), through a
    // framebuffer of the test's own.
    std::vector<uint8_t> TexturePixels(void* texture, int width, int height)
    {
        const GLEntryPoints& gl = GL();
        GLint bound = 0;
        gl.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        GLuint framebuffer = 0;
        gl.glGenFramebuffers(1, &framebuffer);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, Name(texture), 0);
        EXPECT_EQ(gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        std::vector<uint8_t> rows(static_cast<size_t>(width) * height * 4);
        gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        gl.glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
        gl.glDeleteFramebuffers(1, &framebuffer);
        std::vector<uint8_t> picture(rows.size());
        const size_t stride = static_cast<size_t>(width) * 4;
        for (int row = 0; row < height; ++row)
            std::memcpy(picture.data() + row * stride, rows.data() + (height - 1 - row) * stride, stride);
        return picture;
    }
    // The writer's frame the pixels are nearest to, and their mean difference from it (colour
    // channels only).
    static std::pair<int, double> NearestFrame(const std::vector<uint8_t>& rgba)
    {
        std::pair<int, double> best{-1, 1e9};
        for (int frame = 0; frame < kFrames; ++frame)
        {
            const std::vector<uint8_t> expected = videowriter::FramePixels(Description(), frame);
            if (expected.size() != rgba.size())
                continue;
            double sum = 0;
            for (size_t i = 0; i < rgba.size(); ++i)
                if (i % 4 != 3)
                    sum += std::abs(int(rgba[i]) - int(expected[i]));
            const double mean = sum / (rgba.size() / 4 * 3);
            if (mean < best.second)
                best = {frame, mean};
        }
        return best;
    }
    GLint TextureParameter(void* texture, GLenum parameter)
    {
        const GLEntryPoints& gl = GL();
        GLint bound = 0, value = 0;
        gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        gl.glBindTexture(GL_TEXTURE_2D, Name(texture));
        gl.glGetTexParameteriv(GL_TEXTURE_2D, parameter, &value);
        gl.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
        return value;
    }
    static bool Released(const CMVideoSampling& sampling)
    {
        return sampling.cvTextureCache == nullptr && sampling.cvTextureCacheTexture == nullptr &&
               sampling.cvImageBuffer == nullptr;
    }

    VirtualClock m_Clock;
    double m_Elapsed = 0;
    int32_t m_API = 0, m_SavedAPI = 0;
    std::unique_ptr<EAGLContext> m_Context;
    TemporaryDirectory m_Folder;
    Delegate m_Delegate;
    VideoPlayer m_Player;
};
} // namespace

TEST_F(AppVideoPlayerTextureTest, AFileMoviePlaysIntoATextureFrameByFrameUntilItsFramesRunOut)
{
    LoadFile(WriteClip(ClipBytes()));
    EXPECT_EQ(m_Player.CurFrameTexture(), nullptr) << "no texture path before playing to a texture";
    bool played = false;
    EXPECT_EQ(PlayToTexture(played), "");
    ASSERT_TRUE(played);
    EXPECT_TRUE(m_Player.IsPlaying());
    ASSERT_NE(m_Player.Reader(), nullptr);
    EXPECT_NE(m_Player.VideoSampling().cvTextureCache, nullptr);
    EXPECT_EQ(m_Player.CurFrameTexture(), nullptr) << "the player's time has not moved yet";

    // Each call steps to the first frame due after the player's time: that frame is shown.
    const struct
    {
        double at;
        int frame;
        bool newFrame; // a frame other than the one before it
    } steps[] = {
        {0.5 * kFrame, 1, true}, {0.9 * kFrame, 1, false},  {1.5 * kFrame, 2, true},
        {6.5 * kFrame, 7, true}, {10.2 * kFrame, 11, true}, {13.5 * kFrame, 14, true},
    };
    void* previous = nullptr;
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.at);
        AdvanceTo(step.at);
        void* texture = m_Player.CurFrameTexture();
        ASSERT_NE(texture, nullptr);
        if (!step.newFrame)
        {
            EXPECT_EQ(texture, previous) << "the same frame keeps its texture";
        }
        previous = texture;
        EXPECT_EQ(m_Player.VideoSize().width, float(kWidth));
        EXPECT_EQ(m_Player.VideoSize().height, float(kHeight));
        const auto [frame, difference] = NearestFrame(TexturePixels(texture, kWidth, kHeight));
        EXPECT_EQ(frame, step.frame);
        EXPECT_LT(difference, kTolerance);
        EXPECT_EQ(GL().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // Past the last frame the texture path ends: no texture, the sampling record released.
    std::shared_ptr<AVAssetReader> reader = m_Player.Reader();
    AdvanceTo(16 * kFrame);
    EXPECT_EQ(m_Player.CurFrameTexture(), nullptr);
    EXPECT_TRUE(Released(m_Player.VideoSampling()));
    EXPECT_EQ(reader->Status(), AVAssetReaderStatusCompleted);
    AdvanceTo(20 * kFrame);
    EXPECT_EQ(m_Player.CurFrameTexture(), nullptr) << "the texture path stays ended";
    EXPECT_TRUE(m_Delegate.errors.empty());
}

TEST_F(AppVideoPlayerTextureTest, TheFramesTextureSamplesLinearlyClampsAndLeavesTheCallersBinding)
{
    LoadFile(WriteClip(ClipBytes()));
    bool played = false;
    PlayToTexture(played);
    ASSERT_TRUE(played);
    GLuint own = 0;
    GL().glGenTextures(1, &own);
    GL().glBindTexture(GL_TEXTURE_2D, own);
    for (double at : {0.5 * kFrame, 4.5 * kFrame})
    {
        AdvanceTo(at);
        void* texture = m_Player.CurFrameTexture();
        ASSERT_NE(texture, nullptr);
        ASSERT_NE(Name(texture), own);
        GLint bound = 0;
        GL().glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(static_cast<GLuint>(bound), own) << "the caller's 2D binding is back";
        EXPECT_EQ(TextureParameter(texture, GL_TEXTURE_MAG_FILTER), 9729);
        EXPECT_EQ(TextureParameter(texture, GL_TEXTURE_MIN_FILTER), 9729);
        EXPECT_EQ(TextureParameter(texture, GL_TEXTURE_WRAP_S), 33071);
        EXPECT_EQ(TextureParameter(texture, GL_TEXTURE_WRAP_T), 33071);
    }
    GL().glBindTexture(GL_TEXTURE_2D, 0);
    GL().glDeleteTextures(1, &own);
}

TEST_F(AppVideoPlayerTextureTest, TheTexturePathIsRefusedWithItsReport)
{
    const std::vector<uint8_t> bytes = ClipBytes(true);
    const std::string spoiled = "spoiled.mp4", noised = "noised.mp4";
    BytesLoaderDelegate served(bytes);
    struct Case
    {
        const char* name;
        std::function<void()> load;
        const char* printed; // the start of what is printed
        bool record;         // the delegate is told with an error record (else with nil)
    };
    const Case cases[] = {
        {"a URL that is no file",
         [&]
         {
             auto asset = AVURLAsset::URLAssetWithURL(NSURL::URLWithString("ruvedozave://clip.mp4"), false);
             asset->ResourceLoader().SetDelegate(&served);
             ASSERT_TRUE(m_Player.LoadAsset(asset));
             Drain();
         },
         "[prepareReader]Error: non-file url. no video to texture.\n", false},
        {"a movie without a video track", [&] { LoadFile(WriteClip(WithoutVideoTrack(bytes), "sound.mp4")); },
         "[prepareReader]Error: canAddOutput returned false\n", false},
        {"a file cut short under the loaded movie",
         [&]
         {
             const std::string path = WriteClip(bytes, spoiled);
             LoadFile(path);
             m_Folder.Write(spoiled, std::string(bytes.begin(), bytes.begin() + bytes.size() / 2));
         },
         "[prepareReader]Error: ", true},
        {"a file overwritten with noise under the loaded movie",
         [&]
         {
             const std::string path = WriteClip(bytes, noised);
             LoadFile(path);
             m_Folder.Write(noised, std::string(bytes.size(), 'x'));
         },
         "[prepareReader]Error: ", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Delegate = Delegate();
        c.load();
        ASSERT_TRUE(m_Player.ReadyToPlay());
        bool played = true;
        const std::string printed = PlayToTexture(played);
        EXPECT_FALSE(played);
        EXPECT_EQ(printed.rfind(c.printed, 0), 0u) << printed;
        if (c.record)
        {
            EXPECT_EQ(printed.find("canAddOutput"), std::string::npos) << printed;
        }
        ASSERT_EQ(m_Delegate.errors.size(), 1u);
        EXPECT_EQ(m_Delegate.errors[0] != "(nil)", c.record) << m_Delegate.errors[0];
        AdvanceTo(m_Elapsed + kFrame);
        EXPECT_EQ(m_Player.CurFrameTexture(), nullptr);
        EXPECT_TRUE(Released(m_Player.VideoSampling()));
        // The view path still plays the movie.
        applayer::VideoPlayerView view;
        EXPECT_TRUE(m_Player.PlayToView(&view));
        EXPECT_EQ(view.GetPlayer(), m_Player.Player());
        m_Player.UnloadPlayer();
    }
}

TEST_F(AppVideoPlayerTextureTest, PicturesThatCannotBeDecodedEndTheTexturePathWithAReport)
{
    LoadFile(WriteClip(WithSpoiledMediaData(ClipBytes(), 0.2)));
    bool played = false;
    EXPECT_EQ(PlayToTexture(played), "");
    ASSERT_TRUE(played) << "the movie's index is whole";
    // Frame after frame until the texture path ends, which must come before the last frame.
    int shown = 0;
    std::string printed;
    for (int frame = 1; frame < kFrames; ++frame)
    {
        AdvanceTo((frame - 0.5) * kFrame);
        ::testing::internal::CaptureStdout();
        void* texture = m_Player.CurFrameTexture();
        printed = ::testing::internal::GetCapturedStdout();
        if (texture == nullptr)
            break;
        EXPECT_EQ(printed, "");
        EXPECT_EQ(NearestFrame(TexturePixels(texture, kWidth, kHeight)).first, frame);
        ++shown;
    }
    EXPECT_GT(shown, 0) << "the whole pictures are shown";
    EXPECT_LT(shown, kFrames - 1) << "the spoiled ones are not";
    EXPECT_EQ(printed.rfind("[curFrameTexture]Error: the picture cannot be decoded", 0), 0u) << printed;
    ASSERT_EQ(m_Delegate.errors.size(), 1u);
    EXPECT_NE(m_Delegate.errors[0], "(nil)");
    EXPECT_TRUE(Released(m_Player.VideoSampling()));
    AdvanceTo(m_Elapsed + kFrame);
    EXPECT_EQ(m_Player.CurFrameTexture(), nullptr);
    EXPECT_EQ(m_Delegate.errors.size(), 1u) << "told once";
}

TEST_F(AppVideoPlayerTextureTest, AMovieWithoutAVideoTrackIsReadyWithASizeOfZero)
{
    LoadFile(WriteClip(WithoutVideoTrack(ClipBytes(true))));
    EXPECT_EQ(m_Delegate.ready, 1);
    EXPECT_EQ(m_Player.VideoSize().width, 0.0f);
    EXPECT_EQ(m_Player.VideoSize().height, 0.0f);
}

TEST_F(AppVideoPlayerTextureTest, UnloadingReleasesTheTexturePathAndThePlayerLoadsAgain)
{
    const std::string path = WriteClip(ClipBytes());
    LoadFile(path);
    bool played = false;
    PlayToTexture(played);
    ASSERT_TRUE(played);
    AdvanceTo(2.5 * kFrame);
    ASSERT_NE(m_Player.CurFrameTexture(), nullptr);
    std::shared_ptr<AVAssetReader> reader = m_Player.Reader();
    ASSERT_NE(reader, nullptr);
    EXPECT_FALSE(Released(m_Player.VideoSampling()));

    m_Player.UnloadPlayer();
    EXPECT_EQ(m_Player.Reader(), nullptr);
    EXPECT_EQ(reader->Status(), AVAssetReaderStatusCancelled);
    EXPECT_TRUE(Released(m_Player.VideoSampling()));
    EXPECT_EQ(m_Player.CurFrameTexture(), nullptr);
    EXPECT_EQ(m_Player.VideoSize().width, 0.0f);

    // Loaded again, the movie plays into a texture from its start.
    LoadFile(path);
    EXPECT_EQ(m_Delegate.ready, 2);
    PlayToTexture(played);
    ASSERT_TRUE(played);
    m_Elapsed = 0;
    AdvanceTo(0.5 * kFrame);
    void* texture = m_Player.CurFrameTexture();
    ASSERT_NE(texture, nullptr);
    const auto [frame, difference] = NearestFrame(TexturePixels(texture, kWidth, kHeight));
    EXPECT_EQ(frame, 1);
    EXPECT_LT(difference, kTolerance);
    // Playing to a texture again starts a fresh reader and record.
    PlayToTexture(played);
    ASSERT_TRUE(played);
    EXPECT_NE(m_Player.Reader(), reader);
    EXPECT_EQ(m_Player.VideoSampling().cvTextureCacheTexture, nullptr);
    EXPECT_TRUE(m_Delegate.errors.empty());
}

TEST_F(AppVideoPlayerTextureTest, ARouteChangeRestartsAPausedMovieOnTheNextFrameOnce)
{
    LoadFile(WriteClip(ClipBytes()));
    bool played = false;
    PlayToTexture(played);
    ASSERT_TRUE(played);
    m_Player.Pause();
    VideoPlayer::AudioRouteChanged();
    EXPECT_TRUE(VideoPlayer::RouteChangePending());
    EXPECT_FALSE(m_Player.IsPlaying());
    m_Player.CurFrameTexture();
    EXPECT_TRUE(m_Player.IsPlaying()) << "the route change restarts the movie";
    EXPECT_FALSE(VideoPlayer::RouteChangePending());
    m_Player.Pause();
    m_Player.CurFrameTexture();
    EXPECT_FALSE(m_Player.IsPlaying()) << "a later pause holds";
}
