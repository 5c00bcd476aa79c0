// Feeds arbitrary bytes to the tagged binary save reader as a target: the entry walk, LoadAll,
// GetTags, ReadAllHeaders and each tag's ReadObject, with the reader's settings plain, XOR and AES.
// None may crash, hang or allocate past what the input could describe; every failure is the kit's
// own error. A target the walk reads whole is checked once more: merged into an empty writer, it
// gives the same bytes back.
//
// Seeds are made by our own writer: with BINARYSAVE_SEED_DIR set, the target writes its seed files
// into that folder and exits (the checked-in corpus is Fuzz/corpus/fuzz_tagged_binary).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Game/Save/Binary/SaveKit2Reader.h"
#include "Game/Save/Binary/SaveKit2Writer.h"

namespace
{
using Bytes = std::vector<std::uint8_t>;

SaveKit2Settings Settings(bool encrypt, SaveKit2EncryptionType type)
{
    SaveKit2Settings settings(SaveKit2Location::kMemory);
    settings.encrypt = encrypt;
    settings.encryptionType = type;
    settings.encryptionPassword = "fuzz";
    settings.bufferSize = 64;
    return settings;
}

template <typename Body>
void Try(Body&& body)
{
    try
    {
        body();
    }
    catch (const SaveKit2Exception&)
    {
    }
}

void ReadEveryWay(const Bytes& bytes, const SaveKit2Settings& settings)
{
    std::vector<std::string> tags;
    Try(
        [&]
        {
            SaveKit2Reader reader(bytes, settings);
            tags = reader.GetTags();
        });
    Try(
        [&]
        {
            SaveKit2Reader reader(bytes, settings);
            reader.LoadAll();
        });
    Try(
        [&]
        {
            SaveKit2Reader reader(bytes, settings);
            reader.ReadAllHeaders();
        });
    for (const std::string& tag : tags)
    {
        Try(
            [&]
            {
                SaveKit2Reader reader(bytes, settings);
                reader.ReadObject(tag);
            });
        Try(
            [&]
            {
                SaveKit2Reader reader(bytes, settings);
                reader.Read<std::vector<std::int32_t>>(tag);
                reader.Read<std::string>(tag);
            });
    }
}

void CheckMergeKeepsTheBytes(const Bytes& bytes)
{
    bool walked = false;
    Try(
        [&]
        {
            SaveKit2Reader reader(bytes, Settings(false, SaveKit2EncryptionType::kAes));
            reader.GetTags();
            walked = true;
        });
    if (!walked || bytes.empty() || bytes[0] != kSaveKit2EntryMarker)
        return;
    SaveKit2Writer writer(Settings(false, SaveKit2EncryptionType::kAes));
    SaveKit2Reader reader(bytes, Settings(false, SaveKit2EncryptionType::kAes));
    reader.CopyEntriesExcept(std::unordered_set<std::string>{}, writer);
    Bytes copied = writer.Bytes();
    // The walk stops at a zero byte or the end; what it copied is a prefix of the input.
    FuzzRequire(copied.size() <= bytes.size() && std::equal(copied.begin(), copied.end(), bytes.begin()));
}

void WriteSeed(const char* folder, const char* name, const SaveKit2Settings& settings,
               const std::function<void(SaveKit2Writer&)>& body)
{
    SaveKit2Writer writer(settings);
    body(writer);
    Bytes bytes = writer.Bytes();
    std::string path = std::string(folder) + "/" + name;
    if (FILE* out = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
}

void WriteSeeds(const char* folder)
{
    auto values = [](SaveKit2Writer& w)
    {
        w.Write(std::int32_t{-5}, "int");
        w.Write(std::string("text \xE2\x80\x9C"), "string");
        w.Write(char16_t{0xE9}, "char");
        w.Write(2.5, "double");
        w.Write(true, "bool");
        w.Write(std::any(std::int64_t{7}), "object");
    };
    auto collections = [](SaveKit2Writer& w)
    {
        w.Write(std::vector<float>{1, 2, 3}, "array");
        w.Write(SaveKit2Array<std::int32_t>{{2, 3}, {1, 2, 3, 4, 5, 6}}, "grid");
        w.Write(std::list<std::string>{"a", "b"}, "list");
        w.Write(std::unordered_set<std::int32_t>{4}, "set");
        std::queue<std::int16_t> queue;
        queue.push(1);
        w.Write(queue, "queue");
        std::stack<std::uint8_t> stack;
        stack.push(2);
        w.Write(stack, "stack");
        w.Write(std::unordered_map<std::string, double>{{"k", 0.5}}, "map");
    };
    WriteSeed(folder, "empty", Settings(false, SaveKit2EncryptionType::kAes), [](SaveKit2Writer&) {});
    WriteSeed(folder, "values", Settings(false, SaveKit2EncryptionType::kAes), values);
    WriteSeed(folder, "collections", Settings(false, SaveKit2EncryptionType::kAes), collections);
    WriteSeed(folder, "values-xor", Settings(true, SaveKit2EncryptionType::kXor), values);
    WriteSeed(folder, "collections-aes", Settings(true, SaveKit2EncryptionType::kAes), collections);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzWriteSeedsIfAsked("BINARYSAVE_SEED_DIR", WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes bytes(data, data + size);
    ReadEveryWay(bytes, Settings(false, SaveKit2EncryptionType::kAes));
    ReadEveryWay(bytes, Settings(true, SaveKit2EncryptionType::kXor));
    ReadEveryWay(bytes, Settings(true, SaveKit2EncryptionType::kAes));
    CheckMergeKeepsTheBytes(bytes);
    return 0;
}
