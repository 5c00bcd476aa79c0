// Feeds arbitrary bytes as JSON text to JsonUtility.FromJson with a class holding every field kind
// the JSON module reads (JSONFuzzClasses.h): a text the reader refuses raises its managed exception,
// anything else gives a new object. Nothing may crash, hang or allocate without bound. When an object
// comes back, ToJson of it must read back through FromJson into an object whose ToJson is the same
// text, in both the compact and the pretty form.
//
// Seeds are made by our own writer: with JSONUTILITY_SEED_DIR set, the target writes ToJson of a
// default and of a filled object into that folder and exits (the checked-in corpus is
// Fuzz/corpus/fuzz_json_utility).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Fuzz/FuzzEntry.h"
#include "Fuzz/JSONFuzzClasses.h"
#include "Managed/RazezAraruz.JSONSerializeModule/JsonUtility.h"
#include "Modules/JSONSerialize/Public/JSONModule.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Mono/Serialization/SerializationCommands.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingDomain.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"

// The collector scans thread stacks; AddressSanitizer's fake stacks would hide locals from it.
extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0";
}

namespace
{
using RazezAraruz::JsonUtility;

scripting::SystemType* ScriptType()
{
    return scripting::ClassGetSystemType(jsonfuzz::Script::ManagedClass());
}

// FromJson of the text into a new Script: null when the text is empty or the reader refused it (its
// exception), else the object.
scripting::Object* Read(const std::string& text)
{
    try
    {
        return JsonUtility::FromJson(scripting::StringNewWithLength(text.data(), text.size()), ScriptType());
    }
    catch (const scripting::Ra2DizExceptionWrapper&)
    {
        return nullptr;
    }
}

std::string Write(scripting::Object* object, bool pretty)
{
    std::string text;
    scripting::StringToUtf8(JsonUtility::ToJson(object, pretty), text);
    return text;
}

bool SaveSeed(const char* folder, int index, const std::string& text)
{
    const std::string path = std::string(folder) + "/seed" + std::to_string(index);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && ok;
}

void WriteSeeds(const char* folder)
{
    auto* empty = static_cast<jsonfuzz::Script*>(ObjectNewApiStub(jsonfuzz::Script::ManagedClass()));
    auto* filled = static_cast<jsonfuzz::Script*>(ObjectNewApiStub(jsonfuzz::Script::ManagedClass()));
    filled->count = -42;
    filled->enabled = true;
    filled->scale = 0.25f;
    filled->big = -9000000000ll;
    filled->ubig = 18446744073709551615ull;
    filled->precise = -2.5e-7;
    filled->letter = u'\u00e9';
    filled->small = -3;
    filled->label = scripting::StringNew("tab\t\"quoted\"");
    filled->ints = scripting::ArrayNew(scripting::Int32Class(), 3, nullptr);
    filled->strings = scripting::ArrayNew(scripting::StringClass(), 2, nullptr);
    filled->flags = scripting::ArrayNew(scripting::BooleanClass(), 2, nullptr);
    filled->shorts = scripting::List<int16_t>::New(2);
    filled->items = scripting::ArrayNew(scripting::ManagedClassOf<JSONFuzzItem>::Get(), 2, nullptr);
    filled->inner = static_cast<jsonfuzz::Inner*>(ObjectNewApiStub(jsonfuzz::Inner::ManagedClass()));
    filled->inners = scripting::ArrayNew(jsonfuzz::Inner::ManagedClass(), 1, nullptr);
    filled->holder.buffer.FixedElementField = 7;
    filled->last = 1;
    const bool ok = SaveSeed(folder, 0, Write(empty, false)) && SaveSeed(folder, 1, Write(filled, false)) &&
                    SaveSeed(folder, 2, Write(filled, true));
    if (!ok)
        std::exit(1);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    scripting::RuntimeInitialize(scripting::RuntimeOptions{});
    InitializeRuntimeStatics();
    RebuildScriptingClasses();
    AddSerializableImageForTests(scripting::ImageFind(RazezAraruz::kCoreModuleFileName));
    AddSerializableImageForTests(scripting::ImageFind(jsonfuzz::kAssembly));
    CreateConverterTables();
    InitializeEngineClassList();
    FuzzRequire(JSONModuleIsStarted());
    FuzzWriteSeedsIfAsked("JSONUTILITY_SEED_DIR", WriteSeeds);
    SetConsoleHook(&FuzzQuietConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static size_t runs = 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (scripting::Object* read = Read(text))
    {
        FuzzRequire(scripting::ObjectGetClass(read) == jsonfuzz::Script::ManagedClass());
        for (bool pretty : {false, true})
        {
            const std::string written = Write(read, pretty);
            scripting::Object* again = Read(written);
            FuzzRequire(again != nullptr);
            FuzzRequire(Write(again, pretty) == written);
        }
    }
    if (++runs % 256 == 0)
        ScriptingCollectGarbage();
    return 0;
}
