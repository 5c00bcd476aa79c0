// Feeds arbitrary bytes to the JSON save reader: the key list, every key read as each fixed type, a
// collection, a dictionary, two- and three-dimensional arrays and a reflected fixture, the
// element-wise reads into targets of fixed lengths, the raw entries, a cached file made from the
// bytes, and the encrypted container's decryption. None may crash, hang or allocate past the input;
// every failure is the kit's own error. A cached file that reads the bytes is checked: its bytes,
// read again, give the same bytes (what the reader keeps, the writer reproduces).
//
// Seeds are made by our own writer: with JSONSAVE_SEED_DIR set, the target writes its seed files
// into that folder and exits (the checked-in corpus is Fuzz/corpus/fuzz_json_save).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <stack>
#include <string>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Fuzz/SaveKit3FuzzSupport.h"
#include "Game/Save/Json/SaveKit3.h"
#include "Game/Save/Json/SaveKit3File.h"
#include "Game/Save/Json/SaveKit3Stream.h"

namespace
{
struct Fixture
{
    std::int32_t level = 0;
    std::string name;
    std::vector<Fixture> children;
    std::map<std::int32_t, double> times;
};
} // namespace

template <>
struct SaveKit3Members<Fixture>
{
    static constexpr const char* kFullName = "Fuzz.Fixture";
    static constexpr const char* kAssembly = "Fuzz";
    static constexpr auto kMembers = std::make_tuple(
        SaveKit3StaticMember<Fixture, std::int32_t>{"level", &Fixture::level},
        SaveKit3StaticMember<Fixture, std::string>{"name", &Fixture::name},
        SaveKit3StaticMember<Fixture, std::vector<Fixture>>{"children", &Fixture::children},
        SaveKit3StaticMember<Fixture, std::map<std::int32_t, double>>{"times", &Fixture::times});
};

namespace
{
using savekit3fuzz::MemorySettings;

template <typename T>
void TryRead(const std::vector<std::uint8_t>& bytes, const std::string& key)
{
    try
    {
        std::unique_ptr<SaveKit3Reader> reader = SaveKit3Reader::Create(bytes, MemorySettings());
        T value{};
        reader->ReadInto(key, value);
    }
    catch (const SaveKit3Exception&)
    {
    }
}

// The element-wise read into a target of a fixed length and shape.
template <typename T>
void TryReadElements(const std::vector<std::uint8_t>& bytes, const std::string& key, T target)
{
    try
    {
        std::unique_ptr<SaveKit3Reader> reader = SaveKit3Reader::Create(bytes, MemorySettings());
        reader->ReadElementsInto(key, target);
    }
    catch (const SaveKit3Exception&)
    {
    }
}

std::stack<std::string> ThreeTexts()
{
    std::stack<std::string> stack;
    for (const char* text : {"bottom", "mid", "top"})
        stack.push(text);
    return stack;
}

void ReadEveryWay(const std::vector<std::uint8_t>& bytes)
{
    for (const std::string& key : savekit3fuzz::KeysOf(bytes))
    {
        TryRead<std::int32_t>(bytes, key);
        TryRead<std::uint8_t>(bytes, key);
        TryRead<std::uint64_t>(bytes, key);
        TryRead<float>(bytes, key);
        TryRead<double>(bytes, key);
        TryRead<bool>(bytes, key);
        TryRead<char16_t>(bytes, key);
        TryRead<std::string>(bytes, key);
        TryRead<std::vector<std::uint8_t>>(bytes, key);
        TryRead<std::vector<std::vector<std::int32_t>>>(bytes, key);
        TryRead<std::map<std::string, std::int32_t>>(bytes, key);
        TryRead<SaveKit3Array2D<std::int32_t>>(bytes, key);
        TryRead<SaveKit3Array3D<std::int32_t>>(bytes, key);
        TryRead<std::stack<std::string>>(bytes, key);
        TryRead<Fixture>(bytes, key);
        TryReadElements(bytes, key, std::vector<std::int32_t>(3));
        TryReadElements(bytes, key, std::map<std::string, std::int32_t>{{"a", 0}, {"}", 0}});
        TryReadElements(bytes, key, SaveKit3Array2D<std::int32_t>{2, 3, std::vector<std::int32_t>(6)});
        TryReadElements(bytes, key, SaveKit3Array3D<std::int32_t>{2, 2, 3, std::vector<std::int32_t>(12)});
        TryReadElements(bytes, key, ThreeTexts());
        TryReadElements(bytes, key, std::vector<Fixture>(2));
    }

    if (std::unique_ptr<SaveKit3File> file = SaveKit3File::FromBytes(bytes, MemorySettings()))
    {
        std::vector<std::uint8_t> written = file->GetBytes();
        std::unique_ptr<SaveKit3File> again = SaveKit3File::FromBytes(written, MemorySettings());
        FuzzRequire(written.empty() || again != nullptr);
        if (again != nullptr)
            FuzzRequire(again->GetBytes() == written);
    }
    try
    {
        SaveKit3Decrypt(bytes, "fuzz");
    }
    catch (const SaveKit3Exception&)
    {
    }
}

void WriteSeeds(const char* folder)
{
    auto save = [&](const char* name, const std::function<void(SaveKit3Writer&)>& body) {
        savekit3fuzz::WriteSeed(folder, name, body);
    };
    save("empty", [](SaveKit3Writer&) {});
    save("primitives",
         [](SaveKit3Writer& w)
         {
             w.Write("k", std::int32_t(-5));
             w.Write("byte", std::uint8_t(200));
             w.Write("big", std::uint64_t(18446744073709551615ull));
             w.Write("f", 0.1f);
             w.Write("d", 1e-300);
             w.Write("b", true);
             w.Write("c", u'\u201c');
             w.Write("s", std::string("\"quoted\" / \t \xE2\x80\x9Ctypographic\xE2\x80\x9D"));
             w.Write("bytes", std::vector<std::uint8_t>{0, 1, 254, 255});
         });
    save("collections",
         [](SaveKit3Writer& w)
         {
             w.Write("k", std::vector<std::vector<std::int32_t>>{{1, 2, 3}, {4, 5, 6}});
             w.Write("map", std::map<std::string, std::int32_t>{{"a", 1}, {"}", 2}});
         });
    save("array3d",
         [](SaveKit3Writer& w) {
             w.Write("k", SaveKit3Array3D<std::int32_t>{2, 2, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}});
         });
    save("stack", [](SaveKit3Writer& w) { w.Write("k", ThreeTexts()); });
    save("fixture",
         [](SaveKit3Writer& w)
         {
             Fixture root{1, "root", {Fixture{2, "leaf", {}, {{3, 0.5}}}}, {{-1, 2.25}}};
             w.Write("k", root);
         });
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzWriteSeedsIfAsked("JSONSAVE_SEED_DIR", WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ReadEveryWay(std::vector<std::uint8_t>(data, data + size));
    return 0;
}
