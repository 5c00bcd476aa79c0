// Feeds arbitrary bytes as JSON text to the JSON reader: into a table of engine value types (every
// basic kind, the 64-bit hexadecimal and boolean forms, strings, containers, the vector, rectangle,
// colour, layer-mask, matrix, gradient, curve and rectangle-offset forms), parsed in place and by
// copying, and into a managed class holding every field kind the JSON commands move (the wrapped
// values whose constructors need the bindings, AnimationCurve and Gradient, are in the table only). Neither
// may crash, hang or allocate without bound. Then each result is written back: the writer's compact text must
// parse, and read into fresh values it must write the same text again; the in-place and the copying reads
// must agree. The text is also read into fresh engine objects of a few classes through their object
// routes; what each read leaves must write a text that parses and reads into another fresh object
// that writes the same text.
//
// Seeds are made by our own writer: with JSONTRANSFER_SEED_DIR set, the target writes its seed texts
// into that folder and exits (the checked-in corpus is Fuzz/corpus/fuzz_json_transfer).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Fuzz/JSONFuzzClasses.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVectors.h"
#include "Modules/JSONSerialize/Public/JSONManagedCommands.h"
#include "Modules/JSONSerialize/Public/JSONValueForms.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Mono/Serialization/SerializationCommands.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingDomain.h"
#include "Runtime/Serialize/JSONParser.h"
#include "Runtime/Serialize/JSONRead.h"
#include "Runtime/Serialize/JSONWrite.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

// The collector scans thread stacks; AddressSanitizer's fake stacks would hide locals from it.
extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0";
}

namespace
{
// The engine value types in their key forms.
struct Values
{
    int8_t s8 = 0;
    uint8_t u8 = 0;
    uint8_t flag = 0;
    int16_t s16 = 0;
    uint16_t u16 = 0;
    int32_t s32 = 0;
    uint32_t u32 = 0;
    int64_t s64 = 0;
    uint64_t u64 = 0;
    int64_t hex = 0;
    float f = 0;
    double d = 0;
    bool b = false;
    core::string text;
    dynamic_array<int32_t> numbers;
    std::vector<Vector3f> points;
    Vector2f v2 = Vector2f(0, 0);
    Vector3f v3 = Vector3f(0, 0, 0);
    Vector4f v4 = Vector4f(0, 0, 0, 0);
    Quaternionf q = Quaternionf(0, 0, 0, 1);
    StoredColorRGBAf color;
    AABB bounds;
    Matrix4x4f matrix;
    JSONInt2Form v2i;
    JSONInt3Form v3i;
    JSONBoundsIntForm boundsInt;
    JSONRectForm rect;
    JSONRectIntForm rectInt;
    JSONColor32Form color32;
    JSONBitFieldForm mask;
    JSONPropertyNameForm name;
    RectOffsetValues offset;
    Gradient gradient;
    AnimationCurve curve{kMemTempAlloc};

    Values()
    {
        bounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        std::memset(static_cast<void*>(&matrix), 0, sizeof(matrix));
    }

    static const char* GetTypeString() { return "JSONFuzzValues"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(s8, "s8");
        transfer.Transfer(u8, "u8");
        transfer.Transfer(flag, "flag", kJSONMetaBoolean);
        transfer.Transfer(s16, "s16");
        transfer.Transfer(u16, "u16");
        transfer.Transfer(s32, "s32");
        transfer.Transfer(u32, "u32");
        transfer.Transfer(s64, "s64");
        transfer.Transfer(u64, "u64");
        transfer.Transfer(hex, "hex", kJSONMetaHex64);
        transfer.Transfer(f, "f");
        transfer.Transfer(d, "d");
        transfer.Transfer(b, "b");
        transfer.Transfer(text, "text");
        transfer.Transfer(numbers, "numbers");
        transfer.Transfer(points, "points");
        transfer.Transfer(v2, "v2");
        transfer.Transfer(v3, "v3");
        transfer.Transfer(v4, "v4");
        transfer.Transfer(q, "q");
        transfer.Transfer(color, "color");
        transfer.Transfer(bounds, "bounds");
        transfer.Transfer(matrix, "matrix");
        transfer.Transfer(v2i, "v2i");
        transfer.Transfer(v3i, "v3i");
        transfer.Transfer(boundsInt, "boundsInt");
        transfer.Transfer(rect, "rect");
        transfer.Transfer(rectInt, "rectInt");
        transfer.Transfer(color32, "color32");
        transfer.Transfer(mask, "mask");
        transfer.Transfer(name, "name");
        JSONRectOffsetForm offsetForm{offset};
        transfer.Transfer(offsetForm, "offset");
        JSONGradientForm gradientForm{gradient};
        transfer.Transfer(gradientForm, "gradient");
        transfer.Transfer(curve, "curve");
    }
};

std::string WriteValues(Values& values)
{
    JSONWrite writer;
    writer.Transfer(values, "values");
    core::string text;
    JSONWriteOutputToString(writer, text, false);
    return std::string(text.data(), text.size());
}

// The values read from the text; false when it does not parse.
bool ReadValues(const std::string& text, bool inPlace, Values& out)
{
    std::string buffer = text;
    JSONRead reader(buffer.data(), buffer.size(), 0, inPlace);
    if (reader.GetParseResult().code != 0)
        return false;
    reader.Transfer(out, "values");
    return true;
}

std::string WriteScript(jsonfuzz::Script* script)
{
    JSONWrite writer(kTransferCopyState);
    JSONWriteManagedObject(writer, script, jsonfuzz::Script::ManagedClass());
    core::string text;
    JSONWriteOutputToString(writer, text, false);
    return std::string(text.data(), text.size());
}

// Whether the text read (a parse and an object root).
bool ReadScript(const std::string& text, jsonfuzz::Script* script)
{
    std::string buffer = text;
    core::string error;
    JSONRead* reader = JSONReadFromText(buffer.data(), buffer.size(), 0, error);
    if (reader == nullptr)
        return false;
    JSONReadManagedObject(*reader, script, jsonfuzz::Script::ManagedClass());
    DestroyJSONRead(reader);
    return true;
}

jsonfuzz::Script* NewScript()
{
    return static_cast<jsonfuzz::Script*>(ObjectNewApiStub(jsonfuzz::Script::ManagedClass()));
}

void SetUpRuntime()
{
    scripting::RuntimeInitialize(scripting::RuntimeOptions{});
    InitializeRuntimeStatics();
    RebuildScriptingClasses();
    AddSerializableImageForTests(scripting::ImageFind(RazezAraruz::kCoreModuleFileName));
    AddSerializableImageForTests(scripting::ImageFind(jsonfuzz::kAssembly));
    CreateConverterTables();
    InitializeEngineClassList();
}

// The engine classes whose object routes the text is read through (those of this target's areas).
const char* const kRouteClasses[] = {"TextAsset", "Material", "Mesh", "GameObject", "Transform"};

std::string WriteObject(Object& object)
{
    JSONWrite writer;
    object.VirtualTransfer(writer);
    core::string text;
    JSONWriteOutputToString(writer, text, false);
    return std::string(text.data(), text.size());
}

// Reads the text into a fresh object of the class through its route; the object's text after, or
// "" when the class is not registered or the text is not an object.
std::string ReadIntoFreshObject(const char* className, const std::string& text, bool& parsed)
{
    parsed = false;
    const RuntimeTypeRecord* type = FindRuntimeTypeByName(className);
    if (type == nullptr)
        return std::string();
    JSONRead reader(text.data(), text.size(), 0);
    if (reader.GetParseResult().code != 0 || !reader.IsRootObject())
        return std::string();
    parsed = true;
    Object* object = ProduceObjectFromType(nullptr, type, 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return std::string();
    object->VirtualTransfer(reader);
    std::string written = WriteObject(*object);
    DeleteObjectInternal(object);
    return written;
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

// The writer's seeds: default and filled value tables (compact), a filled script, and the script
// text read into the value table's root (so both halves see both).
void WriteSeeds(const char* folder)
{
    Values empty;
    Values filled;
    filled.s8 = -3;
    filled.flag = 1;
    filled.u32 = 4000000000u;
    filled.s64 = -9000000000ll;
    filled.u64 = 18446744073709551615ull;
    filled.hex = 0x0123456789abcdefll;
    filled.f = 0.1f;
    filled.d = -2.5e-7;
    filled.b = true;
    filled.text = core::string("tab\t\"q\"\xc3\xa9");
    filled.numbers.push_back(1);
    filled.numbers.push_back(-2);
    filled.points.push_back(Vector3f(1, 2, 3));
    filled.mask.m_Bits = 32;
    filled.curve.m_Curve.resize(1);
    jsonfuzz::Script* script = NewScript();
    script->count = 42;
    script->enabled = true;
    script->label = scripting::StringNew("seed");
    script->ints = scripting::ArrayNew(scripting::Int32Class(), 3, nullptr);
    script->strings = scripting::ArrayNew(scripting::StringClass(), 2, nullptr);
    script->shorts = scripting::List<int16_t>::New(2);
    script->items = scripting::ArrayNew(scripting::ManagedClassOf<JSONFuzzItem>::Get(), 2, nullptr);
    script->inners = scripting::ArrayNew(jsonfuzz::Inner::ManagedClass(), 2, nullptr);
    script->holder.buffer.FixedElementField = 7;
    const bool ok = SaveSeed(folder, 0, WriteValues(empty)) && SaveSeed(folder, 1, WriteValues(filled)) &&
                    SaveSeed(folder, 2, WriteScript(script)) && SaveSeed(folder, 3, WriteScript(NewScript()));
    DestroyConverterTables();
    if (!ok)
        std::exit(1);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetUpRuntime();
    for (const char* className : kRouteClasses)
        FuzzRequire(FindRuntimeTypeByName(className) != nullptr);
    FuzzWriteSeedsIfAsked("JSONTRANSFER_SEED_DIR", WriteSeeds);
    SetConsoleHook(&FuzzQuietConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static size_t runs = 0;
    const std::string text(reinterpret_cast<const char*>(data), size);

    // Engine values, in place and copying: the same values, and a stable written form.
    Values inPlace;
    Values copying;
    const bool parsedInPlace = ReadValues(text, true, inPlace);
    const bool parsedCopying = ReadValues(text, false, copying);
    FuzzRequire(parsedInPlace == parsedCopying);
    const std::string first = WriteValues(inPlace);
    FuzzRequire(first == WriteValues(copying));
    Values again;
    FuzzRequire(ReadValues(first, false, again));
    FuzzRequire(WriteValues(again) == first);

    // A managed object: what the read leaves writes, reads into a fresh one and writes the same.
    jsonfuzz::Script* script = NewScript();
    if (ReadScript(text, script))
    {
        const std::string written = WriteScript(script);
        jsonfuzz::Script* fresh = NewScript();
        FuzzRequire(ReadScript(written, fresh));
        FuzzRequire(WriteScript(fresh) == written);
    }
    // Engine objects through their routes: a stable written form.
    for (const char* className : kRouteClasses)
    {
        bool parsed = false;
        const std::string written = ReadIntoFreshObject(className, text, parsed);
        if (!parsed || written.empty())
            continue;
        bool reparsed = false;
        FuzzRequire(ReadIntoFreshObject(className, written, reparsed) == written);
        FuzzRequire(reparsed);
    }
    if (++runs % 256 == 0)
        ScriptingCollectGarbage();
    return 0;
}
