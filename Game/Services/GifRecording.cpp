/*
 * Joins the managed GIF classes to a native encoder and its worker thread. GifEncoder keeps its
 * settings in managed fields, builds a native encoder from them when a run starts and owns it
 * until Finish, a failed frame or finalization releases it. Frames are copied and checked before
 * they are encoded, and a managed stream is wrapped so that its exceptions reach the caller
 * without crossing native code. GifWorker does the copying and checking on the caller's thread,
 * then a native thread encodes and reports back through a GC handle that keeps the worker alive
 * until completion.
 */
#include "Game/Services/GifRecording.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Game/Core/GameAssembly.h"
#include "Game/DevTools/GifEncoder.h"
#include "Game/DevTools/GifFrame.h"
#include "Game/DevTools/GifOutput.h"
#include "Game/DevTools/GifWorker.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Runtime/Logging/LogAssert.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/IOStreams.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace Game::Recording
{
namespace
{
constexpr std::int32_t kMaxField = Game::GifEncoder::kMaxField;

[[noreturn]] void RaiseOf(scripting::ClassRecord* klass, const std::string& message)
{
    scripting::Raise(scripting::ExceptionNew(klass, message.c_str()));
}

[[noreturn]] void RaiseOutOfRange(const std::string& message)
{
    RaiseOf(scripting::ArgumentOutOfRangeException::ManagedClass(), message);
}

[[noreturn]] void RaiseInvalidOperation(const char* message)
{
    RaiseOf(scripting::InvalidOperationException::ManagedClass(), message);
}

[[noreturn]] void RaiseIO(const std::string& message)
{
    RaiseOf(scripting::IOException::ManagedClass(), message);
}

// The managed stream as the native encoder's output: each write copies the bytes into a managed
// array for the stream's Write. An exception of the stream is kept (a strong handle) and reported
// as a failed write, so it never unwinds through the native encoder; the caller raises it.
class StreamOutput final : public Game::GifOutput
{
public:
    // The adapter lives in native memory, so it holds the stream through a strong handle, which
    // keeps the stream from being collected during the run.
    explicit StreamOutput(scripting::Stream* stream) : m_Stream(scripting::GCHandleNew(stream, false)) {}
    ~StreamOutput() override
    {
        scripting::GCHandleFree(m_Stream);
        if (m_Error != scripting::kInvalidGCHandle)
            scripting::GCHandleFree(m_Error);
    }
    StreamOutput(const StreamOutput&) = delete;
    StreamOutput& operator=(const StreamOutput&) = delete;

    bool Write(const std::uint8_t* data, std::size_t size) override
    {
        return Call(
            [&](scripting::Stream* stream)
            {
                scripting::Array* bytes =
                    scripting::ArrayNew(scripting::ByteClass(), static_cast<std::intptr_t>(size), nullptr);
                // Fails without an exception to keep, so GetError stays null and the caller raises
                // its own IOException.
                if (bytes == nullptr)
                    return false;
                if (size != 0)
                    std::memcpy(scripting::ArrayData<std::uint8_t>(bytes), data, size);
                scripting::StreamWrite(stream, bytes, 0, static_cast<std::int32_t>(size));
                return true;
            });
    }
    bool Flush() override
    {
        return Call(
            [](scripting::Stream* stream)
            {
                scripting::StreamFlush(stream);
                return true;
            });
    }
    // The stream is the caller's: the encoder never closes it.
    bool Close() override { return m_Error == scripting::kInvalidGCHandle; }

    // The stream's exception of a failed call, or null.
    scripting::Exception* GetError() const
    {
        return m_Error != scripting::kInvalidGCHandle
                   ? static_cast<scripting::Exception*>(scripting::GCHandleGetTarget(m_Error))
                   : nullptr;
    }

private:
    // Runs one stream operation. The first exception is final: later calls return false without
    // touching the stream, so the error reported is the original one and not a consequence of it.
    template <class F>
    bool Call(F&& call)
    {
        if (m_Error != scripting::kInvalidGCHandle)
            return false;
        try
        {
            return call(static_cast<scripting::Stream*>(scripting::GCHandleGetTarget(m_Stream)));
        }
        catch (const scripting::Ra2DizExceptionWrapper& carrier)
        {
            m_Error = scripting::GCHandleNew(carrier.Get(), false);
            return false;
        }
    }

    scripting::GCHandle m_Stream;
    scripting::GCHandle m_Error = scripting::kInvalidGCHandle;
};

// In this namespace a plain GifEncoder is the managed class and Game::GifEncoder the native one.
// The result is null outside a run.
Game::GifEncoder* NativeOf(GifEncoder* encoder)
{
    return static_cast<Game::GifEncoder*>(encoder->m_Native);
}

// The managed frame as a native one; ArgumentNullException for a null frame or data.
Game::GifFrame CopyFrame(GifFrame* frame)
{
    if (frame == nullptr)
        scripting::RaiseArgumentNull("frame");
    if (frame->Data == nullptr)
        scripting::RaiseArgumentNull("frame.data");
    Game::GifFrame copy;
    copy.width = frame->Width;
    copy.height = frame->Height;
    // The count comes from the array, not from width × height, so a frame whose sides and data
    // disagree is copied as it is and left for CheckFrame to refuse.
    const std::size_t count = scripting::ArrayLength(frame->Data);
    const RazezAraruz::Color32* pixels = scripting::ArrayData<RazezAraruz::Color32>(frame->Data);
    copy.data.resize(count);
    // Converted pixel by pixel into memory the native side owns, so encoding never reads the
    // managed array, even on another thread.
    for (std::size_t i = 0; i < count; ++i)
        copy.data[i] = ColorRGBA32(pixels[i].r, pixels[i].g, pixels[i].b, pixels[i].a);
    return copy;
}

// ArgumentException for a frame the encoder would refuse.
void CheckFrame(const Game::GifEncoder& encoder, const Game::GifFrame& frame)
{
    // Turns the encoder's own verdict into a managed exception, so the limits are decided in one
    // place. The encoder must already have its size for a frame of another size to be noticed.
    const std::string size = std::to_string(frame.width) + " x " + std::to_string(frame.height);
    switch (encoder.ExamineFrame(frame))
    {
        case GifFrameProblem::kNone:
            return;
        case GifFrameProblem::kBadSize:
            scripting::Raise(scripting::ExceptionNewArgument(
                ("A GIF frame of " + size + " has no pixels or a side above 65535.").c_str(), "frame"));
        case GifFrameProblem::kTooFewColours:
            scripting::Raise(scripting::ExceptionNewArgument(("A GIF frame of " + size + " has " +
                                                              std::to_string(frame.data.size()) +
                                                              " colours, fewer than its pixels.")
                                                                 .c_str(),
                                                             "frame"));
        case GifFrameProblem::kOtherSize:
            scripting::Raise(scripting::ExceptionNewArgument(
                ("A GIF frame of " + size + " is not the size of the image.").c_str(), "frame"));
    }
}

// Hundredths of a second of a delay, halves to even.
std::int64_t RoundHalfEven(double value)
{
    // With the default rounding mode, 25 ms is 2.5 and becomes 2, while 35 ms is 3.5 and becomes
    // 4.
    return static_cast<std::int64_t>(std::nearbyint(value));
}
} // namespace

// ---- GifEncoder ----

void GifEncoder::Construct()
{
    ConstructWith(-1, 10);
}

void GifEncoder::ConstructWith(std::int32_t repeatCount, std::int32_t quality)
{
    if (repeatCount > kMaxField)
        RaiseOutOfRange("A GIF repeat count of " + std::to_string(repeatCount) + " is above 65535.");
    // Any negative count becomes -1. Counts above 65535 were refused above, but quality is clamped
    // without an error, so 0 becomes 1 and 500 becomes 100.
    repeat = repeatCount >= 0 ? repeatCount : -1;
    sample = std::clamp(quality, 1, 100);
    delay = 0;
    width = 0;
    height = 0;
    sizeSet = false;
    started = false;
    output = nullptr;
    // Release and the finalizer act on these pointers, so they must be null until a run starts.
    m_Native = nullptr;
    m_NativeOutput = nullptr;
}

void GifEncoder::SetDelay(std::int32_t milliseconds)
{
    // Checked after rounding, so the limits apply to the hundredths: 655354 ms gives 65535 and
    // passes, 655355 ms rounds to 65536 and is refused, and -4 ms rounds to 0.
    const std::int64_t hundredths = RoundHalfEven(milliseconds / 10.0);
    if (hundredths < 0 || hundredths > kMaxField)
        RaiseOutOfRange("A GIF frame delay of " + std::to_string(milliseconds) + " ms does not fit 16 bits.");
    delay = static_cast<std::int32_t>(hundredths);
}

void GifEncoder::SetFrameRate(float fps)
{
    // Written as a negated test so that NaN is caught along with zero and negative rates; the
    // earlier delay then stays.
    if (!(fps > 0.0f))
        return;
    // 30 fps gives 3.33 and so 3 hundredths. The value stays a double until it is checked, because
    // a tiny rate gives a number too large for the integer cast.
    const double hundredths = std::nearbyint(100.0 / static_cast<double>(fps));
    if (hundredths > kMaxField)
        RaiseOutOfRange("A GIF frame rate of " + std::to_string(fps) + " gives a delay above 65535.");
    delay = static_cast<std::int32_t>(hundredths);
}

void GifEncoder::SetSize(std::int32_t w, std::int32_t h)
{
    if (w < 1 || h < 1 || w > kMaxField || h > kMaxField)
        RaiseOutOfRange("A GIF size of " + std::to_string(w) + " x " + std::to_string(h) +
                        " is outside 1 to 65535.");
    width = w;
    height = h;
    sizeSet = true;
}

void GifEncoder::CheckNotStarted()
{
    if (started)
        RaiseInvalidOperation("The GIF encoder is started already.");
}

// Takes a snapshot of the settings: a setter called during a run changes only the managed fields,
// which the next native encoder will read. The caller owns the result.
std::unique_ptr<Game::GifEncoder> GifEncoder::NewNative()
{
    auto native = std::make_unique<Game::GifEncoder>(repeat, sample);
    // The delay is kept in hundredths and goes back to milliseconds here, so 3 is passed as 30.
    native->SetDelay(delay * 10);
    if (sizeSet)
        native->SetSize(width, height);
    return native;
}

void GifEncoder::Start(scripting::Stream* os)
{
    if (os == nullptr)
        scripting::RaiseArgumentNull("os");
    CheckNotStarted();
    std::unique_ptr<Game::GifEncoder> native = NewNative();
    // The native encoder is given a plain pointer to the adapter, so the adapter has to stay alive
    // for the whole run.
    auto adapter = std::make_unique<StreamOutput>(os);
    if (!native->Start(adapter.get()))
    {
        // The stream's own exception comes first; the general IOException is for a failure that
        // left none.
        if (scripting::Exception* error = adapter->GetError())
            scripting::Raise(error);
        RaiseIO("The GIF signature could not be written.");
    }
    // Ownership moves to the fields only after a successful start. Until then the unique pointers
    // free both objects when an exception is raised, and the encoder can be started again.
    m_Native = native.release();
    m_NativeOutput = adapter.release();
    output = os;
    started = true;
}

void GifEncoder::StartFile(scripting::String* file)
{
    if (file == nullptr)
        scripting::RaiseArgumentNull("file");
    CheckNotStarted();
    std::string path;
    scripting::StringToUtf8(file, path);
    std::unique_ptr<Game::GifEncoder> native = NewNative();
    if (!native->Start(path))
        RaiseIO("The GIF file '" + path + "' could not be opened for writing.");
    // m_NativeOutput stays null for a file, so a later failure has no stream exception to pass on
    // and raises IOException.
    m_Native = native.release();
    started = true;
}

void GifEncoder::AddFrame(GifFrame* frame)
{
    if (frame == nullptr)
        scripting::RaiseArgumentNull("frame");
    if (!started)
        RaiseInvalidOperation("The GIF encoder was given a frame before Start.");
    Game::GifEncoder& native = *NativeOf(this);
    // Copying and checking come before anything is written, so a refused frame raises but leaves
    // the run open for the next one.
    const Game::GifFrame copy = CopyFrame(frame);
    CheckFrame(native, copy);
    if (!native.AddFrame(&copy))
    {
        // Must be read before Release, which deletes the adapter holding the exception's handle.
        scripting::Exception* error =
            m_NativeOutput != nullptr ? static_cast<StreamOutput*>(m_NativeOutput)->GetError() : nullptr;
        Release();
        if (error != nullptr)
            scripting::Raise(error);
        RaiseIO("A GIF frame could not be written.");
    }
    // The first frame fixes the size. It also stays set after the run, so a later run of this
    // encoder starts with it.
    if (!sizeSet)
    {
        width = copy.width;
        height = copy.height;
        sizeSet = true;
    }
}

void GifEncoder::Finish()
{
    if (!started)
        RaiseInvalidOperation("The GIF encoder was finished before Start.");
    const bool ok = NativeOf(this)->Finish();
    scripting::Exception* error =
        m_NativeOutput != nullptr ? static_cast<StreamOutput*>(m_NativeOutput)->GetError() : nullptr;
    // Released whether or not finishing worked, so the encoder is ready for a new Start before any
    // exception is raised.
    Release();
    if (error != nullptr)
        scripting::Raise(error);
    if (!ok)
        RaiseIO("The GIF stream could not be finished.");
}

// Ends a run: a file the native encoder opened is closed (without the trailer when unfinished).
void GifEncoder::Release()
{
    if (auto* native = NativeOf(this))
    {
        // Abort and the delete come before the adapter goes, because the native encoder may still
        // point to it. The fields are cleared at the end, so a second Release does nothing.
        if (native->IsStarted())
            native->Abort();
        delete native;
    }
    delete static_cast<StreamOutput*>(m_NativeOutput);
    m_Native = nullptr;
    m_NativeOutput = nullptr;
    output = nullptr;
    started = false;
}

void GifEncoder::Finalize()
{
    Release();
}

// ---- GifWorker ----

void GifWorker::Construct(std::int32_t priority, std::int32_t id, scripting::List<GifFrame*>* frames,
                          GifEncoder* encoder, scripting::String* filePath, CompletionCallback* completion,
                          ProgressCallback* progress)
{
    // Only the progress callback may be null; ReportCompletion invokes the completion callback
    // without a test.
    if (frames == nullptr)
        scripting::RaiseArgumentNull("frames");
    if (encoder == nullptr)
        scripting::RaiseArgumentNull("encoder");
    if (filePath == nullptr)
        scripting::RaiseArgumentNull("filePath");
    if (completion == nullptr)
        scripting::RaiseArgumentNull("callback");
    if (priority < 0 || priority > 4)
        RaiseOutOfRange("A thread priority of " + std::to_string(priority) + " is outside 0 to 4.");
    m_Priority = priority;
    m_Id = id;
    m_Frames = frames;
    m_Encoder = encoder;
    m_FilePath = filePath;
    OnFileSaved = completion;
    OnFileSaveProgress = progress;
    m_Native = nullptr;
    m_Running = scripting::kInvalidGCHandle;
    m_Started = false;
}

namespace
{
ThreadPriority NativePriority(std::int32_t priority)
{
    // Indexed by the managed priority, lowest first, so 2 gives kNormalPriority.
    constexpr ThreadPriority kPriorities[] = {kLowPriority, kBelowNormalPriority, kNormalPriority,
                                              kHighPriority, kHighestPriority};
    return kPriorities[std::clamp(priority, 0, 4)];
}

// The worker behind the thread's handle; the thread attaches itself on its first call.
GifWorker* AttachedWorker(scripting::GCHandle handle)
{
    // The callbacks arrive on a native thread, which must be attached before it touches managed
    // objects. The handle is valid until ReportCompletion frees it, so completion has to be the
    // last callback.
    if (!scripting::ThreadIsAttached())
        scripting::ThreadAttach(scripting::DomainGet());
    return static_cast<GifWorker*>(scripting::GCHandleGetTarget(handle));
}

void LogCallbackException(const scripting::Ra2DizExceptionWrapper& carrier)
{
    std::string message;
    scripting::StringToUtf8(scripting::ExceptionGetMessage(carrier.Get()), message);
    ErrorStringMsg("A GIF worker callback raised: %s", message.c_str());
}
} // namespace

void GifWorker::Start()
{
    if (m_Started)
        RaiseInvalidOperation("The GIF worker is started already.");
    // Every frame is checked here, on the caller's thread, as the thread's encoder will check it.
    std::unique_ptr<Game::GifEncoder> native = m_Encoder->NewNative();
    // Copied up front, so later changes to the managed list or its pixels do not reach the thread.
    // An exception in this loop leaves the worker unstarted.
    std::vector<Game::GifFrame> frames;
    frames.reserve(static_cast<std::size_t>(m_Frames->GetCount()));
    for (std::int32_t i = 0; i < m_Frames->GetCount(); ++i)
    {
        frames.push_back(CopyFrame(m_Frames->GetItem(i)));
        CheckFrame(*native, frames.back());
        if (i == 0 && !m_Encoder->sizeSet)
            native->SetSize(frames[0].width, frames[0].height); // the first frame's size holds for the rest
    }
    // The first native encoder served only for checking and may have been given a size, so the
    // thread gets a fresh one with the original settings. The managed encoder itself is never
    // started.
    native = m_Encoder->NewNative();
    std::string path;
    scripting::StringToUtf8(m_FilePath, path);
    // A strong handle keeps this worker alive while the thread runs, even if managed code drops
    // it. The callbacks capture the handle by value and look the worker up on each call.
    m_Running = scripting::GCHandleNew(this, false);
    const scripting::GCHandle running = m_Running;
    auto completion = [running](std::int32_t, const std::string& saved)
    { AttachedWorker(running)->ReportCompletion(saved.c_str()); };
    // Stays empty when there is no managed progress callback.
    Game::GifProgressCallback progress;
    if (OnFileSaveProgress != nullptr)
        progress = [running](std::int32_t, float fraction)
        { AttachedWorker(running)->ReportProgress(fraction); };
    auto* worker = new Game::GifWorker(NativePriority(m_Priority), m_Id, std::move(frames), std::move(native),
                                       std::move(path), std::move(completion), std::move(progress));
    // Both fields are set before the thread starts, because it may report completion before Start
    // returns.
    m_Native = worker;
    m_Started = true;
    if (!worker->Start())
    {
        // No completion will come to free the handle, so it is freed here and the worker can be
        // collected. m_Started stays true, so a second Start is refused.
        scripting::GCHandleFree(m_Running);
        m_Running = scripting::kInvalidGCHandle;
        RaiseInvalidOperation("The GIF worker's thread could not start.");
    }
}

void GifWorker::ReportProgress(float fraction)
{
    // An exception must not unwind into the native thread that called this. It is logged and
    // encoding goes on.
    try
    {
        if (OnFileSaveProgress != nullptr)
            OnFileSaveProgress->Invoke(m_Id, fraction);
    }
    catch (const scripting::Ra2DizExceptionWrapper& carrier)
    {
        LogCallbackException(carrier);
    }
}

void GifWorker::ReportCompletion(const char* path)
{
    try
    {
        OnFileSaved->Invoke(m_Id, scripting::StringNew(path));
    }
    catch (const scripting::Ra2DizExceptionWrapper& carrier)
    {
        LogCallbackException(carrier);
    }
    // From here the worker may be collected; its finalizer waits for the thread's last steps.
    const scripting::GCHandle running = m_Running;
    // The field is cleared first, because once the handle is freed this object may be collected
    // and must not be touched.
    m_Running = scripting::kInvalidGCHandle;
    scripting::GCHandleFree(running);
}

void GifWorker::WaitForExit()
{
    // Not to be called from a callback, where the thread would be waiting for itself. A second
    // call deletes null and returns at once.
    delete static_cast<Game::GifWorker*>(m_Native); // waits for the thread
    m_Native = nullptr;
}

void GifWorker::Finalize()
{
    // Reached once nothing holds the worker, so after the handle was freed or when the worker
    // never started.
    delete static_cast<Game::GifWorker*>(m_Native);
    m_Native = nullptr;
}
} // namespace Game::Recording

namespace Game::Recording
{
// One member list serves twice: here it defines the members, and in the registration below it adds
// them to the class.
#define SCRIPTING_MEMBERS_DEFINE GifFrame
#include "Game/Services/GifFrame.members.inc"
} // namespace Game::Recording

SCRIPTING_CLASS(Game::Recording::GifFrame, Game::kGameNamespace, "GifFrame", Game::kGameImageName)
{
    using namespace Game::Recording;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Services/GifFrame.members.inc"
}

namespace Game::Recording
{
#define SCRIPTING_MEMBERS_DEFINE GifEncoder
#include "Game/Services/GifEncoder.members.inc"
} // namespace Game::Recording

SCRIPTING_CLASS(Game::Recording::GifEncoder, Game::kGameNamespace, "GifEncoder", Game::kGameImageName)
{
    using Game::Recording::GifEncoder;
    using namespace Game::Recording;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Services/GifEncoder.members.inc"
}

namespace Game::Recording
{
#define SCRIPTING_MEMBERS_DEFINE GifWorker
#include "Game/Services/GifWorker.members.inc"
} // namespace Game::Recording

SCRIPTING_CLASS(Game::Recording::GifWorker, Game::kGameNamespace, "GifWorker", Game::kGameImageName)
{
    using Game::Recording::GifWorker;
    using namespace Game::Recording;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Services/GifWorker.members.inc"
}
