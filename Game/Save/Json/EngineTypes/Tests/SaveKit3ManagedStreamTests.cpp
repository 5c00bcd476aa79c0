// The JSON save kit over the class library's streams: a writer over a MemoryStream keeps the caller's
// file untouched and hands the text over at its save, the text reads back through a reader over a
// stream, a file stream receives the same bytes, and streams that cannot be used (null, read-only,
// closed, cut text) give a logged error and no writer, reader or value.
#include "Game/Save/Json/EngineTypes/Tests/SaveKit3EngineTestSupport.h"

#include "Game/Save/Json/SaveKit3ManagedStream.h"

#include "ScriptingRuntime/IOStreams.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/LogCapture.h"

#include <filesystem>

namespace
{
scripting::FileStream* OpenFile(const std::string& path, scripting::FileMode mode)
{
    auto* stream = static_cast<scripting::FileStream*>(scripting::ObjectNew(scripting::FileStream::ManagedClass()));
    stream->ConstructWithMode(scripting::StringNew(path.c_str()), mode);
    return stream;
}

std::string Contents(scripting::MemoryStream* stream)
{
    scripting::Array* bytes = stream->ToArray();
    return std::string(scripting::ArrayData<char>(bytes), scripting::ArrayLength(bytes));
}

scripting::MemoryStream* StreamOver(const std::string& text)
{
    return scripting::MemoryStream::NewOver(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

class SaveKit3ManagedStreamTest : public SaveKit3EngineTest
{
};

TEST_F(SaveKit3ManagedStreamTest, AWriterOverAMemoryStreamSavesIntoItAlone)
{
    scripting::MemoryStream* stream = scripting::MemoryStream::New();
    const SaveKit3Settings settings = File(); // a file target the writer must not touch
    {
        std::unique_ptr<SaveKit3Writer> writer = SaveKit3CreateWriter(stream, settings);
        ASSERT_NE(writer, nullptr);
        writer->Write<std::int32_t>("score", 42);
        writer->Write<std::string>("name", "Ada");
        EXPECT_EQ(stream->Length(), 0) << "nothing reaches the stream before the save";
        writer->Save();
    }
    EXPECT_EQ(settings.location, SaveKit3Location::kFile);
    EXPECT_FALSE(std::filesystem::exists(m_Directory.Path() + "/persistent/scene.json"))
        << "a memory stream's save commits nowhere else";
    const std::string text = Contents(stream);
    EXPECT_EQ(text.front(), '{');
    EXPECT_EQ(text.back(), '}');

    // The same text as the kit writes to its own memory target, read back through a managed stream.
    scripting::MemoryStream* again = StreamOver(text);
    std::unique_ptr<SaveKit3Reader> reader = SaveKit3CreateReader(again, settings);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->Read<std::int32_t>("score"), 42);
    EXPECT_EQ(reader->Read<std::string>("name"), "Ada");

    // Dropped without a save: the stream stays as it was.
    scripting::MemoryStream* untouched = scripting::MemoryStream::New();
    {
        std::unique_ptr<SaveKit3Writer> writer = SaveKit3CreateWriter(untouched, settings);
        ASSERT_NE(writer, nullptr);
        writer->Write<std::int32_t>("score", 1);
    }
    EXPECT_EQ(untouched->Length(), 0);
}

TEST_F(SaveKit3ManagedStreamTest, AFileStreamReceivesTheSavedText)
{
    const std::string path = m_Directory.Path() + "/through-stream.json";
    SaveKit3Settings inMemory = File();
    inMemory.location = SaveKit3Location::kMemory;
    scripting::FileStream* out = OpenFile(path, scripting::FileMode::Create);
    {
        std::unique_ptr<SaveKit3Writer> writer = SaveKit3CreateWriter(out, inMemory);
        ASSERT_NE(writer, nullptr);
        writer->Write<double>("ratio", 0.1);
        writer->Save();
    }
    out->Dispose();

    scripting::FileStream* in = OpenFile(path, scripting::FileMode::Open);
    std::unique_ptr<SaveKit3Reader> reader = SaveKit3CreateReader(in, inMemory);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->Read<double>("ratio"), 0.1);
    in->Dispose();
}

// Each stream the kit cannot use: no writer or reader, one logged error of the given kind.
TEST_F(SaveKit3ManagedStreamTest, UnusableStreamsAreCleanErrors)
{
    LogCapture capture;
    const SaveKit3Settings settings = File();

    scripting::MemoryStream* readOnly = StreamOver("{}");
    EXPECT_EQ(SaveKit3CreateWriter(readOnly, settings), nullptr);
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kNotSupported);

    scripting::MemoryStream* closed = StreamOver("{}");
    closed->Dispose();
    EXPECT_EQ(SaveKit3CreateReader(closed, settings), nullptr);
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kNotSupported);

    // A stream that raises while the save hands its text over: the managed exception becomes the
    // kit's I/O error with its message.
    scripting::Exception* exception = nullptr;
    scripting::Array* small = scripting::ArrayNew(scripting::ByteClass(), 4, &exception);
    ASSERT_EQ(exception, nullptr);
    auto* fixed = static_cast<scripting::MemoryStream*>(scripting::ObjectNew(scripting::MemoryStream::ManagedClass()));
    fixed->ConstructOver(small, true);
    std::unique_ptr<SaveKit3Writer> writer = SaveKit3CreateWriter(fixed, settings);
    ASSERT_NE(writer, nullptr);
    writer->Write<std::int32_t>("score", 42);
    try
    {
        writer->Save();
        ADD_FAILURE() << "a save past the stream's fixed buffer reported success";
    }
    catch (const SaveKit3Exception& error)
    {
        EXPECT_EQ(error.Kind(), SaveKit3ErrorKind::kIO);
        EXPECT_NE(error.Message().find("not expandable"), std::string::npos) << error.Message();
    }

    EXPECT_EQ(SaveKit3CreateReader(StreamOver("[1]"), settings), nullptr) << "no opening brace";
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kFormat);

    EXPECT_EQ(SaveKit3CreateReader(static_cast<scripting::Stream*>(nullptr), settings), nullptr);
    EXPECT_EQ(SaveKit3CreateWriter(static_cast<scripting::Stream*>(nullptr), settings), nullptr);

    // A cut text: the reader opens, the read fails cleanly.
    std::unique_ptr<SaveKit3Reader> cut = SaveKit3CreateReader(StreamOver(R"({"a":{"__type":"int","value":)"), settings);
    ASSERT_NE(cut, nullptr);
    EXPECT_THROW(cut->Read<std::int32_t>("a"), SaveKit3Exception);
    EXPECT_GE(capture.Count("JSON save"), 3u);
}
} // namespace
