// Feeds arbitrary bytes to the plug-in message queue: object names (paths with "/" included),
// method names and nested values are read from the bytes, queued and delivered to a small scene
// ("holder" with a child "target" whose script hears every value and answers once). None may crash,
// hang or allocate past what the input describes; names and texts past the queue's limits are
// dropped with its error, values nested past its limit reach the script as null.
//
// Input: up to kMaxMessages records of [object name][method name][value]; a text is a length byte
// and that many bytes (cut at the input's end), a name a text or, after the byte 255, a run of one
// character (a character byte and a 24-bit count); a value is a kind byte (low 3 bits: 0 none,
// 1 integer, 2 float, 3 string, 4 array, others none) then its payload (4 bytes for numbers, a text,
// or an element count byte and the elements). Values nest at most kMaxInputNesting levels here,
// deeper than the queue delivers.
//
// Seeds are made by our own writer: with PLUGIN_MESSAGES_SEED_DIR set, the target writes its seed
// files into that folder and exits (the checked-in corpus is Fuzz/corpus/fuzz_plugin_messages).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Fuzz/LevelFuzzEngine.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "PlatformDependent/iPhonePlayer/PluginMessages/PluginMessageQueue.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace pluginfuzz
{
struct Target : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(Target, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Fuzz/Target.members.inc"
};

inline void Target::Hear(scripting::Object*) {}
inline void Target::Answer(scripting::Object*)
{
    SendMessageToNamedObject("holder/target", "Hear", "answer");
}
} // namespace pluginfuzz

namespace pluginfuzz
{
#define SCRIPTING_MEMBERS_DEFINE Target
#include "Fuzz/Target.members.inc"
} // namespace pluginfuzz

SCRIPTING_CLASS(pluginfuzz::Target, "FuzzFixture", "PluginMessageTarget", "FuzzPluginMessages.dll")
{
    using namespace pluginfuzz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Fuzz/Target.members.inc"
}

namespace
{
constexpr const char* kProgram = "fuzz_plugin_messages";
constexpr int kMaxMessages = 16;
constexpr int kMaxInputNesting = 16;

struct Cursor
{
    const uint8_t* data;
    size_t left;

    uint8_t Byte()
    {
        if (left == 0)
            return 0;
        --left;
        return *data++;
    }
    // A name: as Text, but the length byte 255 is a run instead: a character byte and a 24-bit
    // count (at most a little past the queue's text limit), so the limit is reached cheaply.
    std::string Name()
    {
        if (left == 0 || *data != 255)
            return Text();
        Byte();
        const char c = static_cast<char>(Byte());
        const uint32_t count = uint32_t(Byte()) | uint32_t(Byte()) << 8 | uint32_t(Byte()) << 16;
        return std::string(std::min<size_t>(count, kMaxPluginMessageTextBytes + 16), c);
    }
    std::string Text()
    {
        const size_t length = std::min<size_t>(Byte(), left);
        std::string text(reinterpret_cast<const char*>(data), length);
        data += length;
        left -= length;
        return text;
    }
    uint32_t Word()
    {
        uint32_t word = 0;
        for (int i = 0; i < 4; ++i)
            word |= uint32_t(Byte()) << (8 * i);
        return word;
    }
};

PluginMessageValue ReadValue(Cursor& in, int depth)
{
    const uint8_t kind = in.Byte() & 7;
    switch (kind)
    {
        case 1:
            return PluginMessageValue::FromInteger(static_cast<int32_t>(in.Word()));
        case 2:
        {
            const uint32_t bits = in.Word();
            float number;
            std::memcpy(&number, &bits, sizeof(number));
            return PluginMessageValue::FromFloat(number);
        }
        case 3:
        {
            const std::string text = in.Text();
            return PluginMessageValue::FromString(text.data(), static_cast<int64_t>(text.size()));
        }
        case 4:
        {
            std::vector<PluginMessageValue> elements;
            const uint8_t count = in.Byte();
            for (uint8_t i = 0; i < count && in.left > 0 && depth < kMaxInputNesting; ++i)
                elements.push_back(ReadValue(in, depth + 1));
            return PluginMessageValue::FromArray(std::move(elements));
        }
        default:
            return PluginMessageValue{};
    }
}

// The writer of the input format above, for the seeds.
struct SeedWriter
{
    std::vector<uint8_t> bytes;
    SeedWriter& Text(const std::string& text)
    {
        bytes.push_back(static_cast<uint8_t>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    SeedWriter& Kind(uint8_t kind)
    {
        bytes.push_back(kind);
        return *this;
    }
    SeedWriter& Word(uint32_t word)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
        return *this;
    }
};

void WriteSeeds(const char* folder)
{
    std::vector<SeedWriter> seeds(5);
    seeds[0].Text("holder/target").Text("Hear").Kind(3).Text("hello");
    seeds[1]
        .Text("/holder/target")
        .Text("Hear")
        .Kind(1)
        .Word(42)
        .Text("target")
        .Text("Hear")
        .Kind(2)
        .Word(0x40490fdb);
    seeds[2].Text("holder/target").Text("Answer").Kind(4).bytes.push_back(3);
    seeds[2].Kind(1).Word(7).Kind(3).Text("x").Kind(4).bytes.push_back(0);
    seeds[3].Text("nobody").Text("Hear").Kind(0).Text("holder/target").Text("Missing").Kind(3).Text("m");
    // A method name exactly at the text limit (then one past it).
    seeds[3].bytes.insert(seeds[3].bytes.end(), {13,  'h', 'o', 'l', 'd', 'e',  'r',  '/',  't', 'a', 'r',
                                                 'g', 'e', 't', 255, 'H', 0x00, 0x00, 0x01, 3,   1,   'v'});
    seeds[3].bytes.insert(seeds[3].bytes.end(), {1, 'a', 255, 'H', 0x01, 0x00, 0x01, 0});
    for (int level = 0; level < 12; ++level)
        seeds[4].Kind(4).bytes.push_back(1);
    seeds[4].Kind(1).Word(11);
    seeds[4].bytes.insert(seeds[4].bytes.begin(), {13, 'h', 'o', 'l', 'd', 'e', 'r', '/', 't', 'a', 'r', 'g',
                                                   'e', 't', 4, 'H', 'e', 'a', 'r'});
    for (size_t i = 0; i < seeds.size(); ++i)
    {
        const std::string path = std::string(folder) + "/seed" + std::to_string(i);
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr)
            std::exit(1);
        std::fwrite(seeds[i].bytes.data(), 1, seeds[i].bytes.size(), file);
        std::fclose(file);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzWriteSeedsIfAsked("PLUGIN_MESSAGES_SEED_DIR", WriteSeeds);
    levelfuzz::StartGameEngine(kProgram);
    GameObject* holder = levelfuzz::NewGameObject("holder", true);
    GameObject* target = levelfuzz::NewGameObject("target", true);
    if (holder == nullptr || target == nullptr ||
        !TransformSetParent(*static_cast<Transform*>(GameObjectGetTransform(*target)),
                            static_cast<Transform*>(GameObjectGetTransform(*holder)),
                            TransformSetParentMode::kLocalPositionStays) ||
        levelfuzz::AddScript(*target, scripting::ManagedClassOf<pluginfuzz::Target>::Get()) == nullptr)
        levelfuzz::Fail(kProgram, "no scene");
    SetConsoleHook(&FuzzQuietConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Cursor in{data, size};
    for (int i = 0; i < kMaxMessages && in.left > 0; ++i)
    {
        const std::string object = in.Name();
        const std::string method = in.Name();
        QueuePluginMessage(object.c_str(), method.c_str(), ReadValue(in, 1));
    }
    ProcessWebSendMessages();
    return 0;
}
