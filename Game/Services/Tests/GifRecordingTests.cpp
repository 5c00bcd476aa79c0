// The recorder's managed GIF classes: an encoder over a managed stream writes the bytes the native
// encoder writes (and leaves the stream open), a file over a longer one is cut to the GIF, the
// class library's exceptions for every misuse and bad frame before anything of it is written, a
// stream's own exception raised as it is, and a worker encoding on its thread with progress and
// completion called there (a failed run completing with "").

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Game/DevTools/GifEncoder.h"
#include "Game/DevTools/GifFrame.h"
#include "Game/DevTools/GifOutput.h"
#include "Game/Services/GifRecording.h"
#include "Game/Services/Tests/ServicesTestSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/IOStreams.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/LogCapture.h"
#include "Tests/TemporaryDirectory.h"

namespace servicestests
{
// Records what a GIF worker reports (written on the worker's thread, read after it has ended).
struct GifReports : scripting::Object
{
    // The members come from GifReports.members.inc, which is included three times under different
    // macros: to declare them here, and to define and register them at the end. A new member that
    // the runtime must know goes into that table.
    SCRIPTING_OBJECT(GifReports, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Services/Tests/GifReports.members.inc"
    float m_Fractions[8];
};

// NewWorker finds this method by its name and its two parameters, so renaming it or changing their
// number breaks the lookup.
inline void GifReports::OnSaved(std::int32_t id, scripting::String* path)
{
    m_SavedId = id;
    m_SavedPath = path;
}
inline void GifReports::OnProgress(std::int32_t, float fraction)
{
    // Only the first eight fractions are kept, but the count goes on, so a test can still tell how
    // often it was called.
    if (m_Progress < 8)
        m_Fractions[m_Progress] = fraction;
    ++m_Progress;
}

namespace
{
using Game::Recording::GifEncoder;
using Game::Recording::GifFrame;
using Game::Recording::GifWorker;
namespace fs = std::filesystem;

// A frame of w x h whose pixels step through colours from the seed.
std::vector<ColorRGBA32> Pixels(std::int32_t w, std::int32_t h, std::uint8_t seed)
{
    // The casts wrap at 256. With seed 90, pixel 1 is red 130, green 271 - 256 = 15 and blue 199.
    // The same seed always gives the same pixels, which is what lets two encoders be compared.
    std::vector<ColorRGBA32> pixels;
    for (std::int32_t i = 0; i < w * h; ++i)
        pixels.push_back(
            ColorRGBA32(std::uint8_t(seed + 40 * i), std::uint8_t(seed * 3 + i), std::uint8_t(200 - i), 255));
    return pixels;
}

// The array takes its length from the pixels given and not from w * h, so a test can build a frame
// whose size and data disagree.
GifFrame* NewFrame(std::int32_t w, std::int32_t h, const std::vector<ColorRGBA32>& pixels)
{
    auto* frame = static_cast<GifFrame*>(scripting::ObjectNew(GifFrame::ManagedClass()));
    frame->Width = w;
    frame->Height = h;
    frame->Data = scripting::ArrayNew(scripting::ManagedClassOf<RazezAraruz::Color32>::Get(),
                                      static_cast<std::intptr_t>(pixels.size()), nullptr);
    // The native colour is copied byte for byte into a managed element, which relies on both
    // having the same four-byte layout.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        std::memcpy(scripting::ArrayElementAddress(frame->Data, i), &pixels[i], sizeof(ColorRGBA32));
    return frame;
}

GifEncoder* NewEncoder(std::int32_t repeat = -1, std::int32_t quality = 10)
{
    auto* encoder = static_cast<GifEncoder*>(scripting::ObjectNew(GifEncoder::ManagedClass()));
    // A bad argument raises its exception from here, so callers can wrap the whole helper in
    // Raised.
    encoder->ConstructWith(repeat, quality);
    return encoder;
}

std::vector<std::uint8_t> Bytes(scripting::MemoryStream* stream)
{
    // ToArray returns a copy, so the result does not change if the stream is written to later.
    scripting::Array* bytes = stream->ToArray();
    const auto* data = scripting::ArrayData<std::uint8_t>(bytes);
    return std::vector<std::uint8_t>(data, data + scripting::ArrayLength(bytes));
}

std::vector<std::uint8_t> FileBytes(const fs::path& path)
{
    // Binary mode keeps line ends as they are. A file that cannot be opened gives an empty vector,
    // which then fails the comparison with the expected GIF.
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The class of what the call raised; null when it returned.
template <class F>
scripting::ClassRecord* Raised(F&& call)
{
    // The result is the exact class, so a test that expects ArgumentException is not satisfied by
    // ArgumentNullException, which derives from it.
    scripting::Exception* exception = enginetests::CatchManaged(call);
    return exception != nullptr ? scripting::ObjectGetClass(exception) : nullptr;
}

// Two frames of 4 x 3 through the native encoder into memory: what the managed encoder must write.
std::vector<std::uint8_t> NativeBytes(std::int32_t repeat, std::int32_t delayMs)
{
    // The quality 10 must stay equal to NewEncoder's default and the seeds 1 and 90 to those of
    // the managed frames, or the byte comparisons fail for no fault of the encoder.
    Game::GifEncoder native(repeat, 10);
    native.SetDelay(delayMs);
    Game::GifMemoryOutput out;
    native.Start(&out);
    // The frames are passed by address, so they are locals that live until after Finish.
    const Game::GifFrame first(4, 3, Pixels(4, 3, 1));
    const Game::GifFrame second(4, 3, Pixels(4, 3, 90));
    native.AddFrame(&first);
    native.AddFrame(&second);
    native.Finish();
    return out.GetBytes();
}

class GifRecordingTest : public ServicesTest
{
};

TEST_F(GifRecordingTest, AnEncoderOverAStreamWritesTheNativeBytesAndLeavesTheStreamOpen)
{
    GifEncoder* encoder = NewEncoder(0);
    // GIF counts delays in hundredths of a second, so 120 ms is stored as 12.
    encoder->SetDelay(120);
    scripting::MemoryStream* stream = scripting::MemoryStream::New();
    encoder->Start(stream);
    EXPECT_TRUE(encoder->get_IsStarted());
    encoder->AddFrame(NewFrame(4, 3, Pixels(4, 3, 1)));
    encoder->AddFrame(NewFrame(4, 3, Pixels(4, 3, 90)));
    encoder->Finish();
    EXPECT_FALSE(encoder->get_IsStarted());
    // Whole outputs are compared, so a difference in the header, the colours, the timing or the
    // image data shows.
    EXPECT_EQ(Bytes(stream), NativeBytes(0, 120));
    EXPECT_TRUE(stream->CanWrite()) << "the caller's stream is not closed";

    // Started again, onto a file longer than the GIF: the file holds the GIF alone.
    TemporaryDirectory folder{"gif-recording"};
    const fs::path path = fs::path(folder.Path()) / "clip.gif";
    // The temporary stream closes at the end of this statement, so all 20000 characters are on
    // disk before the encoder opens the file. If the file were not cut, the x characters left over
    // after the GIF would make the comparison fail.
    std::ofstream(path, std::ios::binary) << std::string(20000, 'x');
    // After Finish the same encoder can be started again and keeps its repeat count and delay, so
    // the expected bytes are the same as before.
    encoder->StartFile(Str(path.c_str()));
    encoder->AddFrame(NewFrame(4, 3, Pixels(4, 3, 1)));
    encoder->AddFrame(NewFrame(4, 3, Pixels(4, 3, 90)));
    encoder->Finish();
    EXPECT_EQ(FileBytes(path), NativeBytes(0, 120));
}

TEST_F(GifRecordingTest, MisuseAndBadFramesRaiseTheClassLibrarysExceptionsBeforeAnythingIsWritten)
{
    scripting::ClassRecord* const outOfRange = scripting::ArgumentOutOfRangeException::ManagedClass();
    scripting::ClassRecord* const argument = scripting::ArgumentException::ManagedClass();
    scripting::ClassRecord* const argumentNull = scripting::ArgumentNullException::ManagedClass();
    scripting::ClassRecord* const invalid = scripting::InvalidOperationException::ManagedClass();
    GifEncoder* encoder = NewEncoder();
    EXPECT_EQ(Raised([] { NewEncoder(65536); }), outOfRange) << "a repeat count above 16 bits";
    // Sides, repeat count and delay are 16-bit fields in a GIF, so 65535 is the largest value. A
    // side of 0 is refused too.
    EXPECT_EQ(Raised([&] { encoder->SetSize(65536, 1); }), outOfRange);
    EXPECT_EQ(Raised([&] { encoder->SetSize(0, 5); }), outOfRange);
    EXPECT_EQ(Raised([&] { encoder->SetDelay(655360); }), outOfRange) << "65536 hundredths";
    EXPECT_EQ(Raised([&] { encoder->Start(nullptr); }), argumentNull);
    EXPECT_EQ(Raised([&] { encoder->StartFile(nullptr); }), argumentNull);
    // The frame is a good one; it is the encoder's state that is refused.
    EXPECT_EQ(Raised([&] { encoder->AddFrame(NewFrame(2, 2, Pixels(2, 2, 1))); }), invalid) << "before Start";
    EXPECT_EQ(Raised([&] { encoder->Finish(); }), invalid) << "before Start";

    scripting::MemoryStream* stream = scripting::MemoryStream::New();
    encoder->Start(stream);
    // The refused second Start must leave the encoder on its first stream, which the checks below
    // go on measuring.
    EXPECT_EQ(Raised([&] { encoder->Start(scripting::MemoryStream::New()); }), invalid) << "started twice";
    // Start writes only the six characters of signature and version. The picture size that follows
    // them in a GIF is not known until the first frame comes.
    const std::int64_t signature = stream->Length();
    EXPECT_EQ(signature, 6);
    struct Case
    {
        const char* what;
        std::int32_t w, h;
        std::size_t colours;
    };
    const Case cases[] = {
        {"no pixels", 0, 0, 0},
        {"fewer colours than pixels", 2, 2, 3},
        {"a side above 65535", 65536, 1, 4},
    };
    for (const Case& c : cases)
    {
        // Four colours are made and then resized to the row's count: 0, 3 or 4.
        std::vector<ColorRGBA32> pixels = Pixels(1, 4, 7);
        pixels.resize(c.colours);
        EXPECT_EQ(Raised([&] { encoder->AddFrame(NewFrame(c.w, c.h, pixels)); }), argument) << c.what;
        // Still 6 bytes after each refusal: the frame is checked before anything is written for
        // it.
        EXPECT_EQ(stream->Length(), signature) << c.what;
    }
    EXPECT_EQ(Raised([&] { encoder->AddFrame(nullptr); }), argumentNull);
    // The earlier refusals leave the encoder usable. This first good frame fixes the size at 2 x
    // 2, so the 3 x 2 one after it is refused.
    encoder->AddFrame(NewFrame(2, 2, Pixels(2, 2, 1)));
    const std::int64_t afterFirst = stream->Length();
    EXPECT_EQ(Raised([&] { encoder->AddFrame(NewFrame(3, 2, Pixels(3, 2, 1))); }), argument)
        << "another size";
    EXPECT_EQ(stream->Length(), afterFirst);
    encoder->Finish();

    // A file that cannot be opened, and a stream that refuses writes with its own exception.
    LogCapture log;
    // The folder does not exist, so the file cannot be created, and the failure arrives as an
    // IOException.
    EXPECT_EQ(Raised([&] { encoder->StartFile(Str("/nonexistent-folder/clip.gif")); }),
              scripting::IOException::ManagedClass());
    // A failed start leaves the encoder stopped. That is why the next Start reaches its stream
    // instead of being refused as a second one.
    EXPECT_FALSE(encoder->get_IsStarted());
    const std::uint8_t bytes[4] = {};
    scripting::MemoryStream* readOnly = scripting::MemoryStream::NewOver(bytes, sizeof(bytes));
    // Start writes the signature at once, so a stream that takes no writes fails here. Its
    // NotSupportedException comes through unchanged, not turned into an IOException.
    EXPECT_EQ(Raised([&] { encoder->Start(readOnly); }), scripting::NotSupportedException::ManagedClass());
    EXPECT_FALSE(encoder->get_IsStarted());
}

class GifWorkerTest : public GifRecordingTest
{
protected:
    // Exceptions from Construct pass through, so the refusal tests can wrap this helper. The
    // default priority 2 is the middle of the allowed 0 to 4.
    GifWorker* NewWorker(std::int32_t id, scripting::List<GifFrame*>* frames, GifEncoder* encoder,
                         const std::string& path, GifReports* reports, bool withProgress,
                         std::int32_t priority = 2)
    {
        // Binds a method of the reports object to the wanted delegate class. The reports object is
        // the target, so each worker writes to the one it was given.
        auto delegateTo = [&](scripting::ClassRecord* klass, const char* name)
        {
            scripting::MethodRecord* method =
                scripting::ClassFindMethod(reports->m_Class, name, 2, scripting::kFindInstanceOnly);
            return scripting::DelegateNew(klass, reports, method, nullptr);
        };
        auto* worker = static_cast<GifWorker*>(scripting::ObjectNew(GifWorker::ManagedClass()));
        // Both callbacks are called on the worker's thread. The progress one may be null; the
        // completion one is required.
        worker->Construct(priority, id, frames, encoder, Str(path.c_str()),
                          static_cast<GifWorker::CompletionCallback*>(
                              delegateTo(GifWorker::CompletionCallback::ManagedClass(), "OnSaved")),
                          withProgress ? static_cast<GifWorker::ProgressCallback*>(delegateTo(
                                             GifWorker::ProgressCallback::ManagedClass(), "OnProgress"))
                                       : nullptr);
        return worker;
    }
    static GifReports* NewReports()
    {
        auto* reports = static_cast<GifReports*>(scripting::ObjectNew(GifReports::ManagedClass()));
        // -1 means that no completion has come. The tests use ids from 1 up, so it cannot be
        // mistaken for one of them.
        reports->m_SavedId = -1;
        return reports;
    }
    static scripting::List<GifFrame*>* Frames(std::int32_t count)
    {
        auto* frames = scripting::List<GifFrame*>::New();
        // The seeds are 1, 90 and 179, so the first two frames are those that NativeBytes encodes.
        for (std::int32_t i = 0; i < count; ++i)
            frames->Add(NewFrame(4, 3, Pixels(4, 3, std::uint8_t(1 + 89 * i))));
        return frames;
    }
};

TEST_F(GifWorkerTest, AWorkerEncodesOnItsThreadReportingProgressAndTheSavedPath)
{
    TemporaryDirectory folder{"gif-worker"};
    const std::string path = (fs::path(folder.Path()) / "run.gif").string();
    GifEncoder* encoder = NewEncoder(0);
    encoder->SetDelay(120);
    GifReports* reports = NewReports();
    GifWorker* worker = NewWorker(7, Frames(2), encoder, path, reports, true);
    worker->Start();
    // The refusal must not depend on timing: the first run may still be going or may already have
    // ended when this is called.
    EXPECT_EQ(Raised([&] { worker->Start(); }), scripting::InvalidOperationException::ManagedClass());
    // The reports are written on the other thread without a lock. They may be read only after this
    // wait, which also makes sure the file is complete.
    worker->WaitForExit();
    EXPECT_EQ(reports->m_SavedId, 7);
    EXPECT_EQ(Utf8(reports->m_SavedPath), path);
    ASSERT_EQ(reports->m_Progress, 2);
    // The fraction is the share of frames done before the current one: 0 / 2 and then 1 / 2. It
    // does not reach 1; the end is told by the completion callback.
    EXPECT_EQ(reports->m_Fractions[0], 0.0f);
    EXPECT_EQ(reports->m_Fractions[1], 0.5f);
    EXPECT_EQ(FileBytes(path), NativeBytes(0, 120)) << "the encoder's settings, the frames in order";
    EXPECT_FALSE(encoder->get_IsStarted()) << "the worker runs a copy of the encoder";

    // Without a progress callback only the completion comes; a file that cannot be made completes with "".
    LogCapture log;
    // Fresh reports are used, since the first ones already hold id 7 and two progress calls.
    GifReports* failed = NewReports();
    GifWorker* failing = NewWorker(8, Frames(1), encoder, "/nonexistent-folder/run.gif", failed, false);
    // Start is not expected to raise here. The file that cannot be made shows only in the
    // completion, which still carries the worker's id, so its owner learns that the run is over.
    failing->Start();
    failing->WaitForExit();
    EXPECT_EQ(failed->m_SavedId, 8);
    EXPECT_EQ(Utf8(failed->m_SavedPath), "");
    EXPECT_EQ(failed->m_Progress, 0);
}

// Several workers at once, each thread attaching itself for its own callbacks while the others run
// and the main thread allocates: every file is whole and every completion names its own.
TEST_F(GifWorkerTest, SeveralWorkersAtOnceEachCompleteWithTheirOwnFile)
{
    constexpr std::int32_t kWorkers = 4;
    TemporaryDirectory folder{"gif-workers"};
    // One encoder serves all four workers. This works because each runs a copy, so their output
    // and state do not mix.
    GifEncoder* encoder = NewEncoder(0);
    encoder->SetDelay(120);
    GifReports* reports[kWorkers];
    GifWorker* workers[kWorkers];
    std::string paths[kWorkers];
    for (std::int32_t i = 0; i < kWorkers; ++i)
    {
        paths[i] = (fs::path(folder.Path()) / ("run" + std::to_string(i) + ".gif")).string();
        reports[i] = NewReports();
        // The ids 20 to 23, the paths and the reports all differ, so a completion sent to the
        // wrong worker's owner would show.
        workers[i] = NewWorker(20 + i, Frames(2), encoder, paths[i], reports[i], true);
    }
    // All are started before any is waited for, so that their runs can overlap.
    for (GifWorker* worker : workers)
        worker->Start();
    // Makes 600 frames that nobody keeps, giving the collector work.
    for (int i = 0; i < 200; ++i)
        Frames(3); // managed allocation on the main thread while the workers run
    // Workers may still be running during this collection. The frames, delegates and strings they
    // use must survive it, and their threads must not upset the collector.
    scripting::CollectGarbage();
    // Frames and settings are the same for every worker, so one expected output serves them all,
    // whatever order they finish in.
    const std::vector<std::uint8_t> expected = NativeBytes(0, 120);
    for (std::int32_t i = 0; i < kWorkers; ++i)
    {
        // As with a single worker, its reports and file are read only after it has ended.
        workers[i]->WaitForExit();
        EXPECT_EQ(reports[i]->m_SavedId, 20 + i);
        EXPECT_EQ(Utf8(reports[i]->m_SavedPath), paths[i]);
        EXPECT_EQ(reports[i]->m_Progress, 2) << i;
        EXPECT_EQ(FileBytes(paths[i]), expected) << i;
    }
}

TEST_F(GifWorkerTest, AWorkerRefusesBadArgumentsAndFramesBeforeItsThreadStarts)
{
    GifEncoder* encoder = NewEncoder();
    GifReports* reports = NewReports();
    scripting::ClassRecord* const argumentNull = scripting::ArgumentNullException::ManagedClass();
    // The checks are made in Construct, so the caller gets the exception on its own thread.
    EXPECT_EQ(Raised([&] { NewWorker(1, nullptr, encoder, "a.gif", reports, false); }), argumentNull);
    EXPECT_EQ(Raised([&] { NewWorker(1, Frames(1), nullptr, "a.gif", reports, false); }), argumentNull);
    // Built by hand because NewWorker always supplies a completion callback.
    auto* worker = static_cast<GifWorker*>(scripting::ObjectNew(GifWorker::ManagedClass()));
    EXPECT_EQ(Raised([&] { worker->Construct(2, 1, Frames(1), encoder, Str("a.gif"), nullptr, nullptr); }),
              argumentNull)
        << "no completion callback";
    // 5 is the first value above the allowed range.
    EXPECT_EQ(Raised([&] { NewWorker(1, Frames(1), encoder, "a.gif", reports, false, 5); }),
              scripting::ArgumentOutOfRangeException::ManagedClass())
        << "a priority outside 0 to 4";

    TemporaryDirectory folder{"gif-worker"};
    const std::string path = (fs::path(folder.Path()) / "bad.gif").string();
    scripting::List<GifFrame*>* frames = Frames(2);
    // The odd frame is the third and last, so the two before it are good. Start has to look
    // through the whole list first, or a partly written file would be left behind.
    frames->Add(NewFrame(5, 3, Pixels(5, 3, 1))); // not the first frame's size
    GifWorker* refused = NewWorker(3, frames, encoder, path, reports, true);
    EXPECT_EQ(Raised([&] { refused->Start(); }), scripting::ArgumentException::ManagedClass());
    // Waiting for a worker whose start was refused must return and not hang. It also makes the two
    // checks below meaningful had a thread been running.
    refused->WaitForExit();
    EXPECT_EQ(reports->m_SavedId, -1) << "no thread ran";
    // The file is not even created, since the refusal comes before it is opened.
    EXPECT_FALSE(fs::exists(path));
}
} // namespace
} // namespace servicestests

namespace servicestests
{
// The second pass over the member table. It stands in the named namespace, as the class does,
// because the registration below must be able to name the type from outside.
#define SCRIPTING_MEMBERS_DEFINE GifReports
#include "Game/Services/Tests/GifReports.members.inc"
} // namespace servicestests

// The third pass, which makes the class known to the runtime in the test assembly. NewReports and
// the method lookup in NewWorker depend on it. The using lines let the table's unqualified names
// be found from the global namespace.
SCRIPTING_CLASS(servicestests::GifReports, "ServicesFixture", "GifReports", enginetests::kExportTestAssembly)
{
    using servicestests::GifReports;
    using namespace servicestests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Services/Tests/GifReports.members.inc"
}
