// The class library's memory and file streams and the UTF-8 text reader and writer: growth, bounds,
// seeking, disposal, the byte-order mark, line ends, surrogates and ill-formed bytes, and the
// virtual Stream calls reaching each class's override.

#include "TestSupport.h"

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/IOStreams.h"
#include "ScriptingRuntime/ManagedArray.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace scripting;

namespace
{
Array* Bytes(const std::string& text)
{
    // The length comes from the string's own size and no terminator is added, so Bytes("hello")
    // gives five elements and the lengths the tests expect need no correction.
    Array* array = ArrayNew(ByteClass(), static_cast<std::intptr_t>(text.size()), nullptr);
    for (std::size_t i = 0; i < text.size(); ++i)
        ArrayData<std::uint8_t>(array)[i] = static_cast<std::uint8_t>(text[i]);
    return array;
}

// Reads the first count bytes without looking at the array's length, so the caller must keep count
// within it. Zero bytes are kept, because the string is built from a pointer and a size.
std::string Text(Array* array, std::size_t count)
{
    return std::string(reinterpret_cast<const char*>(ArrayData<std::uint8_t>(array)), count);
}

// Takes the array whole, which suits ToArray, whose result is as long as the stream. GetBuffer can
// be longer than the written bytes, so its result would bring spare bytes along.
std::string Text(Array* array)
{
    return Text(array, ArrayLength(array));
}

// Compares the exact class, so a derived exception does not pass for its base: an
// ArgumentNullException fails where ArgumentException is expected. Null answers false, which turns
// a call that raised nothing into a failed expectation.
bool IsOf(Exception* exception, ClassRecord* klass)
{
    return exception != nullptr && ObjectGetClass(exception) == klass;
}

// ObjectNew only allocates and zeroes; no constructor runs. The caller must therefore call one of
// the Construct forms before using the object.
template <class T>
T* New()
{
    return static_cast<T*>(ObjectNew(T::ManagedClass()));
}

StreamReader* ReaderOver(const std::string& bytes)
{
    auto* reader = New<StreamReader>();
    // The size is passed beside the pointer, so zero bytes in the input and an empty input both
    // reach the reader as they are.
    reader->Construct(MemoryStream::NewOver(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    return reader;
}

// A folder of its own under the system's temporary folder, removed at the end.
class TemporaryFolder
{
public:
    TemporaryFolder()
    {
        // mkdtemp overwrites the six X characters in place, so this must be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/iostreams-XXXXXX";
        // On failure the path stays empty. The test asserts on that, and the destructor then has
        // nothing to remove.
        if (::mkdtemp(pattern) != nullptr)
            m_Path = pattern;
    }
    ~TemporaryFolder()
    {
        // An early return from a failed ASSERT still runs this destructor, so the folder goes in
        // that case too. The quotes keep the path one word for the shell.
        if (!m_Path.empty())
            std::system(("rm -rf '" + m_Path + "'").c_str());
    }
    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
};
} // namespace

// One stream carries its position and length from step to step, so each expected number depends on
// the calls before it.
TEST(MemoryStream, GrowsReadsSeeksAndTruncates)
{
    MemoryStream* stream = MemoryStream::New();
    EXPECT_TRUE(stream->CanRead() && stream->CanWrite() && stream->CanSeek());
    EXPECT_EQ(stream->GetCapacity(), 0);
    stream->Write(Bytes("hello"), 0, 5);
    // The first growth goes from 0 straight to 256, although five bytes would have been enough.
    EXPECT_EQ(stream->GetCapacity(), 256);
    std::string big(1000, 'x');
    stream->Write(Bytes(big), 0, 1000);
    EXPECT_EQ(stream->Length(), 1005);
    EXPECT_GE(stream->GetCapacity(), 1005);
    EXPECT_EQ(Text(stream->ToArray()).substr(0, 7), "helloxx");

    // Reads from the position; past the end nothing is read.
    EXPECT_EQ(stream->Seek(1, SeekOrigin::Begin), 1);
    Array* into = ArrayNew(ByteClass(), 4, nullptr);
    // Starting at position 1 this takes bytes 1 to 4 and leaves the position at 5.
    EXPECT_EQ(stream->Read(into, 0, 4), 4);
    EXPECT_EQ(Text(into), "ello");
    EXPECT_EQ(stream->Seek(-2, SeekOrigin::End), 1003);
    // Three bytes are asked for but only 1003 and 1004 remain below the length of 1005, so the
    // answer is 2 and not an exception.
    EXPECT_EQ(stream->Read(into, 1, 3), 2);
    // The end is told by -1, since each value from 0 to 255 is a possible byte.
    EXPECT_EQ(stream->ReadByte(), -1);
    EXPECT_EQ(stream->Read(into, 0, 4), 0);

    // Writing past the end fills the gap with zeros; SetLength cuts and moves the position back.
    stream->SetPosition(1010);
    // The position, 1010, is five past the length of 1005: bytes 1005 to 1009 become zeros, the
    // mark lands at 1010 and the length becomes 1011.
    stream->WriteByte('!');
    EXPECT_EQ(stream->Length(), 1011);
    // The explicit size of 8 is needed because a string built from the literal alone would stop at
    // its first zero.
    EXPECT_EQ(Text(stream->ToArray()).substr(1003, 8), std::string("xx\0\0\0\0\0!", 8));
    stream->SetLength(3);
    EXPECT_EQ(stream->GetPosition(), 3);
    EXPECT_EQ(Text(stream->ToArray()), "hel");
    EXPECT_GE(ArrayLength(stream->GetBuffer()), 3u);

    // Bad arguments and a closed stream.
    EXPECT_TRUE(IsOf(Caught([&] { stream->Read(nullptr, 0, 1); }), ArgumentNullException::ManagedClass()));
    EXPECT_TRUE(IsOf(Caught([&] { stream->Read(into, -1, 1); }), ArgumentOutOfRangeException::ManagedClass()));
    // Offset 2 and count 3 are each acceptable alone, but together they reach 5 in an array of 4.
    // That is an ArgumentException, while a negative offset is out of range.
    EXPECT_TRUE(IsOf(Caught([&] { stream->Write(into, 2, 3); }), ArgumentException::ManagedClass()));
    // Moving back 4 from position 3 would give -1. The refused seek must leave the position at 3,
    // which the next check confirms.
    EXPECT_TRUE(IsOf(Caught([&] { stream->Seek(-4, SeekOrigin::Current); }), IOException::ManagedClass()));
    EXPECT_EQ(stream->GetPosition(), 3);
    stream->Dispose();
    EXPECT_FALSE(stream->CanRead());
    EXPECT_TRUE(IsOf(Caught([&] { stream->Length(); }), ObjectDisposedException::ManagedClass()));
    EXPECT_TRUE(IsOf(Caught([&] { stream->Write(into, 0, 1); }), ObjectDisposedException::ManagedClass()));
    // The bytes stay readable through ToArray after disposal, as the class library keeps them.
    EXPECT_EQ(Text(stream->ToArray()), "hel");
}

// A stream built over an array works in that array itself, so writes show up in it, and its size
// is a hard limit.
TEST(MemoryStream, AGivenBufferIsNeverReplaced)
{
    Array* buffer = Bytes("abcd");
    auto* fixed = New<MemoryStream>();
    fixed->ConstructOver(buffer, true);
    fixed->Seek(1, SeekOrigin::Begin);
    fixed->Write(Bytes("XY"), 0, 2);
    EXPECT_EQ(Text(buffer), "aXYd");
    // The position is 3 after the first write, so three more bytes would end at 6 in an array of
    // 4. The write is refused where a growing stream would have taken new storage.
    EXPECT_TRUE(IsOf(Caught([&] { fixed->Write(Bytes("123"), 0, 3); }), NotSupportedException::ManagedClass()));
    EXPECT_EQ(fixed->GetBuffer(), buffer);

    MemoryStream* readOnly = MemoryStream::NewOver(reinterpret_cast<const std::uint8_t*>("xyz"), 3);
    EXPECT_FALSE(readOnly->CanWrite());
    EXPECT_TRUE(IsOf(Caught([&] { readOnly->WriteByte(1); }), NotSupportedException::ManagedClass()));
    // The virtual Stream calls reach the class's overrides.
    Array* into = ArrayNew(ByteClass(), 3, nullptr);
    EXPECT_EQ(StreamRead(readOnly, into, 0, 3), 3);
    EXPECT_EQ(Text(into), "xyz");
    EXPECT_EQ(StreamGetLength(readOnly), 3);
    EXPECT_EQ(StreamGetPosition(readOnly), 3);
    StreamSetPosition(readOnly, 1);
    // Seeking by 0 from the current position moves nothing and answers where the stream stands.
    EXPECT_EQ(StreamSeek(readOnly, 0, SeekOrigin::Current), 1);
    EXPECT_FALSE(StreamCanWrite(readOnly));
    StreamDispose(readOnly);
    EXPECT_FALSE(StreamCanRead(readOnly));
}

TEST(StreamReader, DecodesUtf8LinesAndSurrogates)
{
    struct Case
    {
        std::string bytes;
        std::u16string text;
    };
    // Ill-formed input costs one U+FFFD per rejected byte: C0 AF gives two and ED A0 80 gives
    // three. A sequence that was well formed until the input ended gives a single one, so E2 82 at
    // the end becomes one U+FFFD and not two.
    const Case cases[] = {
        {"", u""},
        {"\xEF\xBB\xBF{}", u"{}"},             // the byte-order mark is skipped
        {"a\xEF\xBB\xBF", u"a\uFEFF"},         // ...only at the start
        {"\xC3\xA9\xE2\x82\xAC", u"\u00E9\u20AC"},
        {"\xF0\x9F\x98\x80!", u"\U0001F600!"}, // a surrogate pair
        {"\xC0\xAF", u"\uFFFD\uFFFD"},         // an overlong form
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"}, // an encoded surrogate
        {"x\xE2\x82", u"x\uFFFD"},             // cut at the end
        {"\xFF\xFEz", u"\uFFFD\uFFFDz"},
    };
    for (const Case& row : cases)
    {
        // A new reader for each row keeps the start-of-stream state, on which skipping the mark
        // depends, from carrying over.
        String* text = ReaderOver(row.bytes)->ReadToEnd();
        EXPECT_EQ(std::u16string(StringChars(text), static_cast<std::size_t>(StringLength(text))), row.text)
            << row.bytes;
    }

    // A carriage return with a line feed counts as one line end, and either alone counts as one
    // too. The two line feeds in a row leave an empty line between them.
    StreamReader* lines = ReaderOver("one\r\ntwo\rthree\n\nlast");
    // Peek consumes nothing, so the first ReadLine still begins with this character.
    EXPECT_EQ(lines->Peek(), 'o');
    EXPECT_EQ(Utf8(lines->ReadLine()), "one");
    EXPECT_EQ(Utf8(lines->ReadLine()), "two");
    EXPECT_EQ(Utf8(lines->ReadLine()), "three");
    EXPECT_EQ(Utf8(lines->ReadLine()), "");
    EXPECT_EQ(Utf8(lines->ReadLine()), "last");
    // Null means the end of the text; the empty line above came back as an empty string, so the
    // two cases stay apart.
    EXPECT_EQ(lines->ReadLine(), nullptr);
    EXPECT_EQ(lines->Read(), -1);
    EXPECT_EQ(lines->Peek(), -1);

    // Past the reader's chunk, and read again from the start after the stream was moved back.
    std::string longText(5000, 'q');
    longText += "\xE2\x82\xAC";
    StreamReader* chunked = ReaderOver(longText);
    // 5003 bytes decode to 5001 characters, because the last three bytes are one character.
    EXPECT_EQ(StringLength(chunked->ReadToEnd()), 5001);
    StreamSetPosition(chunked->GetBaseStream(), 4999);
    // The reader keeps data it has already taken from the stream, so moving the stream is not
    // enough; that data has to be dropped for the next Read to start at byte 4999, the last 'q'.
    chunked->DiscardBufferedData();
    EXPECT_EQ(chunked->Read(), 'q');
    EXPECT_EQ(chunked->Read(), 0x20AC);
    chunked->Dispose();
    EXPECT_TRUE(IsOf(Caught([&] { chunked->Read(); }), ObjectDisposedException::ManagedClass()));
    EXPECT_TRUE(IsOf(Caught([] { New<StreamReader>()->Construct(nullptr); }), ArgumentNullException::ManagedClass()));
}

TEST(StreamWriter, WritesUtf8WithoutAMarkAtFlush)
{
    MemoryStream* target = MemoryStream::New();
    auto* writer = New<StreamWriter>();
    writer->Construct(target);
    writer->WriteString(StringNew("{\"k\":"));
    const char16_t pair[] = u"\U0001F600\u00E9";
    // The count is in UTF-16 units: two for the surrogate pair and one for the accented letter,
    // with the terminator left out.
    writer->WriteString(StringNewUtf16(pair, 3));
    writer->WriteChar(u'}');
    EXPECT_EQ(target->Length(), 0); // buffered until Flush
    writer->Flush();
    // The bytes add up to 5 + 4 + 2 + 1 = 12, which is the offset used for the checks further
    // down.
    EXPECT_EQ(Text(target->ToArray()), "{\"k\":\xF0\x9F\x98\x80\xC3\xA9}");
    // A lone high surrogate becomes U+FFFD, before a later character and at the end.
    writer->WriteChar(static_cast<char16_t>(0xD800));
    // A high surrogate cannot be encoded until the next unit is known. 'a' is no low surrogate, so
    // three bytes for U+FFFD come out first and then the letter.
    writer->WriteChar(u'a');
    // This pending unit crosses from WriteChar to WriteString, whose first 'z' settles it as
    // U+FFFD. Those are the 3 bytes in the size checked below.
    writer->WriteChar(static_cast<char16_t>(0xDBFF));
    std::string long_(3000, 'z');
    writer->WriteString(StringNew(long_.c_str()));
    // Nothing was flushed since the first check, so the bytes compared below also show that
    // Dispose writes out what is still buffered.
    writer->Dispose();
    const std::string all = Text(target->ToArray());
    // The literal is split because a hex escape takes every hex digit that follows, and 'a' is
    // one.
    EXPECT_EQ(all.substr(12, 4), "\xEF\xBF\xBD" "a");
    EXPECT_EQ(all.size(), 12u + 4 + 3 + 3000);
    // Disposing the writer disposes its stream.
    EXPECT_FALSE(target->CanWrite());
    EXPECT_TRUE(IsOf(Caught([&] { writer->WriteChar(u'x'); }), ObjectDisposedException::ManagedClass()));
}

// The steps share one file on disk: Create writes 7 bytes, Append adds 1 and Open reads all 8.
// Each stream is disposed before the next opens the path.
TEST(FileStream, CreatesAppendsReadsAndRefuses)
{
    TemporaryFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    String* path = StringNew((folder.Path() + "/save.json").c_str());

    auto* created = New<FileStream>();
    created->Construct(path, FileMode::Create, FileAccess::Write, 4096);
    EXPECT_FALSE(created->CanRead());
    created->Write(Bytes("{\"a\":1}"), 0, 7);
    created->Flush();
    created->Dispose();
    created->Dispose(); // a second disposal does nothing

    auto* appended = New<FileStream>();
    appended->ConstructWithMode(path, FileMode::Append);
    appended->Write(Bytes("\n"), 0, 1);
    appended->Dispose();

    auto* read = New<FileStream>();
    read->Construct(path, FileMode::Open, FileAccess::Read, 512);
    EXPECT_EQ(read->Length(), 8);
    auto* reader = New<StreamReader>();
    reader->Construct(read);
    EXPECT_EQ(Utf8(reader->ReadLine()), "{\"a\":1}");
    // The line feed at the end of the file closes the first line and does not start an empty
    // second one.
    EXPECT_EQ(reader->ReadLine(), nullptr);
    EXPECT_TRUE(IsOf(Caught([&] { read->Write(Bytes("x"), 0, 1); }), NotSupportedException::ManagedClass()));
    // Disposing the reader closes the file stream under it, so the Length call that follows must
    // raise.
    reader->Dispose();
    EXPECT_TRUE(IsOf(Caught([&] { read->Length(); }), ObjectDisposedException::ManagedClass()));

    // Refusals: a missing file, an existing one for CreateNew, a folder, bad arguments.
    String* missing = StringNew((folder.Path() + "/missing.json").c_str());
    EXPECT_TRUE(IsOf(Caught([&] { New<FileStream>()->Construct(missing, FileMode::Open, FileAccess::Read, 16); }),
                     FileNotFoundException::ManagedClass()));
    EXPECT_TRUE(IsOf(Caught([&] { New<FileStream>()->ConstructWithMode(path, FileMode::CreateNew); }),
                     IOException::ManagedClass()));
    // POSIX lets a folder be opened for reading, so this refusal cannot rest on a failed open
    // alone.
    EXPECT_TRUE(IsOf(Caught([&] { New<FileStream>()->Construct(StringNew(folder.Path().c_str()), FileMode::Open,
                                                              FileAccess::Read, 16); }),
                     IOException::ManagedClass()));
    EXPECT_TRUE(IsOf(Caught([&] { New<FileStream>()->Construct(path, FileMode::Create, FileAccess::Read, 16); }),
                     ArgumentException::ManagedClass()));
    EXPECT_TRUE(IsOf(Caught([&] { New<FileStream>()->Construct(path, FileMode::Open, FileAccess::Read, 0); }),
                     ArgumentOutOfRangeException::ManagedClass()));
    EXPECT_TRUE(IsOf(Caught([&] { New<FileStream>()->Construct(nullptr, FileMode::Open, FileAccess::Read, 1); }),
                     ArgumentNullException::ManagedClass()));
    // Reads the file without the runtime's streams. The 8 bytes must be unchanged, which shows
    // that the refused Create did not empty the file before raising.
    std::ifstream file(folder.Path() + "/save.json", std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    EXPECT_EQ(content.str(), "{\"a\":1}\n");
}
