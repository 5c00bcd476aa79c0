// The JSON utility's two calls against the tree library used by hand, in one run, over a managed
// object holding kRecordCount elements of an eight-field struct (two Int32, three Single, a Double, an
// Int64 and a Boolean):
//
//   BM_WriteLarge/Engine: ToJson of the object, compact (the writing commands into the JSON tree,
//     then the text).
//   BM_WriteLarge/RapidJsonDom: the same tree built by hand from C++ structs holding the same values
//     and written by the library's Writer; /RapidJsonDomManagedString: that text also made the
//     managed string ToJson answers with.
//   BM_ReadLarge/Engine: FromJson of that text into a fresh object (parse in place, the reading
//     commands).
//   BM_ReadLarge/RapidJsonDom: the text parsed in place by the library (at full precision, as the
//     engine reads numbers) and the same fields assigned into the same C++ structs.
//   BM_ReadLarge/Simdjson: the on-demand parser over the same text into the same structs, the faster
//     peer (built when the library is installed).
//
// Same work: after the cases, main checks that the baseline's text is the engine's, byte for byte,
// and that both reads of it give the same records, and fails otherwise. (After, not before: the
// check's own large blocks would change the C heap the library's cases then allocate from.)
//
// main starts the runtime on the main thread, which runs every case (the collector scans its stack).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#if ENGINE_BENCH_SIMDJSON
#include <simdjson.h>
#endif

#include "Benchmarks/BenchmarkMain.h"
#include "Managed/RazezAraruz.JSONSerializeModule/JsonUtility.h"
#include "Modules/JSONSerialize/Public/JSONModule.h"
#include "Runtime/Mono/Serialization/SerializationCommands.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingDomain.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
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

namespace jsonbench
{
inline constexpr const char* kAssembly = "JsonBench.dll";
inline constexpr int kRecordCount = 10000;
} // namespace jsonbench

struct JsonBenchRecord
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Benchmarks/JsonBenchRecord.members.inc"
};
SCRIPTING_DECLARE_VALUE_TYPE(JsonBenchRecord)

namespace jsonbench
{
struct Holder : scripting::Object
{
    SCRIPTING_OBJECT(Holder, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Benchmarks/JsonBenchHolder.members.inc"
};
#define SCRIPTING_MEMBERS_DEFINE Holder
#include "Benchmarks/JsonBenchHolder.members.inc"
} // namespace jsonbench

#define SCRIPTING_MEMBERS_DEFINE JsonBenchRecord
#include "Benchmarks/JsonBenchRecord.members.inc"

SCRIPTING_VALUE_TYPE(JsonBenchRecord, "JsonBench", "Record", jsonbench::kAssembly)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSequentialLayout |
                  scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Benchmarks/JsonBenchRecord.members.inc"
}
SCRIPTING_CLASS(jsonbench::Holder, "JsonBench", "Holder", jsonbench::kAssembly)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    using namespace jsonbench;
#define SCRIPTING_MEMBERS_REGISTER
#include "Benchmarks/JsonBenchHolder.members.inc"
}

namespace
{
using namespace jsonbench;

// The baseline's structs, the same fields.
struct NativeRecord
{
    int32_t id = 0;
    int32_t count = 0;
    float x = 0, y = 0, z = 0;
    double weight = 0;
    int64_t stamp = 0;
    bool active = false;
};

NativeRecord RecordAt(int i)
{
    NativeRecord r;
    r.id = i;
    r.count = i * 3 - 7;
    r.x = static_cast<float>(i) * 0.25f;
    r.y = -static_cast<float>(i + 1) / 3.0f; // never -0, which the engine writes as 0.0
    r.z = 1.5f;
    r.weight = static_cast<double>(i) * 1.0e-3 + 0.1;
    r.stamp = 1700000000000ll + i;
    r.active = (i & 1) != 0;
    return r;
}

Holder* g_Holder = nullptr;
std::vector<NativeRecord> g_Native;

void StartDomain()
{
    InitializeRuntimeStatics();
    RebuildScriptingClasses();
    AddSerializableImageForTests(scripting::ImageFind(kAssembly));
    CreateConverterTables();
    g_Holder = static_cast<Holder*>(NewManagedObjectLogged(Holder::ManagedClass()));
    scripting::Array* records =
        scripting::ArrayNew(scripting::ManagedClassOf<JsonBenchRecord>::Get(), kRecordCount, nullptr);
    for (int i = 0; i < kRecordCount; ++i)
    {
        const NativeRecord r = RecordAt(i);
        JsonBenchRecord& m = scripting::ArrayData<JsonBenchRecord>(records)[i];
        m.id = r.id;
        m.count = r.count;
        m.x = r.x;
        m.y = r.y;
        m.z = r.z;
        m.weight = r.weight;
        m.stamp = r.stamp;
        m.active = r.active;
        g_Native.push_back(r);
    }
    g_Holder->records = records;
    scripting::GCHandleNew(g_Holder, false);
}

std::string EngineText()
{
    std::string text;
    scripting::StringToUtf8(RazezAraruz::JsonUtility::ToJson(g_Holder, false), text);
    return text;
}

std::string DomText()
{
    rapidjson::Document document;
    document.SetObject();
    rapidjson::Document::AllocatorType& allocator = document.GetAllocator();
    rapidjson::Value records(rapidjson::kArrayType);
    records.Reserve(static_cast<rapidjson::SizeType>(g_Native.size()), allocator);
    for (const NativeRecord& r : g_Native)
    {
        rapidjson::Value record(rapidjson::kObjectType);
        record.AddMember("id", r.id, allocator);
        record.AddMember("count", r.count, allocator);
        record.AddMember("x", static_cast<double>(r.x), allocator);
        record.AddMember("y", static_cast<double>(r.y), allocator);
        record.AddMember("z", static_cast<double>(r.z), allocator);
        record.AddMember("weight", r.weight, allocator);
        record.AddMember("stamp", static_cast<int64_t>(r.stamp), allocator);
        record.AddMember("active", r.active, allocator);
        records.PushBack(record, allocator);
    }
    document.AddMember("records", records, allocator);
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

// The library's read of the text into the baseline's structs.
std::vector<NativeRecord> DomRead(const std::string& text)
{
    std::string copy = text;
    rapidjson::Document document;
    // Full precision: the engine's reader gives every number its correctly rounded double, and the
    // library's default parse can miss it by a unit in the last place (0.102 as 0.10199999999999999).
    document.ParseInsitu<rapidjson::kParseFullPrecisionFlag>(copy.data());
    std::vector<NativeRecord> out;
    if (!document.IsObject() || !document.HasMember("records") || !document["records"].IsArray())
        return out;
    const rapidjson::Value& records = document["records"];
    out.resize(records.Size());
    for (rapidjson::SizeType i = 0; i < records.Size(); ++i)
    {
        const rapidjson::Value& r = records[i];
        out[i].id = r["id"].GetInt();
        out[i].count = r["count"].GetInt();
        out[i].x = static_cast<float>(r["x"].GetDouble());
        out[i].y = static_cast<float>(r["y"].GetDouble());
        out[i].z = static_cast<float>(r["z"].GetDouble());
        out[i].weight = r["weight"].GetDouble();
        out[i].stamp = r["stamp"].GetInt64();
        out[i].active = r["active"].GetBool();
    }
    return out;
}

bool SameRecord(const NativeRecord& a, const JsonBenchRecord& b)
{
    return a.id == b.id && a.count == b.count && a.x == b.x && a.y == b.y && a.z == b.z &&
           a.weight == b.weight && a.stamp == b.stamp && a.active == b.active;
}

bool SameRecord(const NativeRecord& a, const NativeRecord& b)
{
    return a.id == b.id && a.count == b.count && a.x == b.x && a.y == b.y && a.z == b.z &&
           a.weight == b.weight && a.stamp == b.stamp && a.active == b.active;
}

// Whether the baseline does the engine's work: the same text written, the same records read back.
bool BaselineDoesTheSameWork()
{
    const std::string engine = EngineText();
    const std::string dom = DomText();
    if (engine != dom)
    {
        size_t at = 0;
        while (at < engine.size() && at < dom.size() && engine[at] == dom[at])
            ++at;
        std::fprintf(stderr,
                     "bench_json: the baseline writes another text (%zu and %zu bytes), from byte %zu: %.40s "
                     "| %.40s\n",
                     engine.size(), dom.size(), at, engine.c_str() + (at > 20 ? at - 20 : 0),
                     dom.c_str() + (at > 20 ? at - 20 : 0));
        return false;
    }
    const std::vector<NativeRecord> native = DomRead(dom);
    scripting::String* json = scripting::StringNew(engine.c_str());
    scripting::Object* read =
        RazezAraruz::JsonUtility::FromJson(json, scripting::ClassGetSystemType(Holder::ManagedClass()));
    scripting::Array* records = read != nullptr ? static_cast<Holder*>(read)->records : nullptr;
    if (records == nullptr || native.size() != static_cast<size_t>(kRecordCount) ||
        scripting::ArrayLength(records) != kRecordCount)
    {
        std::fprintf(stderr, "bench_json: the two reads give different record counts\n");
        return false;
    }
    for (int i = 0; i < kRecordCount; ++i)
        if (!SameRecord(native[i], scripting::ArrayData<JsonBenchRecord>(records)[i]) ||
            !SameRecord(native[i], g_Native[i]))
        {
            const JsonBenchRecord& m = scripting::ArrayData<JsonBenchRecord>(records)[i];
            std::fprintf(stderr,
                         "bench_json: record %d reads back differently: %.17g %.17g %.17g | %.9g %.9g %.9g\n",
                         i, native[i].weight, m.weight, g_Native[i].weight, native[i].y, m.y, g_Native[i].y);
            return false;
        }
    return true;
}

void BM_WriteLarge_Engine(benchmark::State& state)
{
    size_t units = 0;
    for (auto _ : state)
    {
        scripting::String* text = RazezAraruz::JsonUtility::ToJson(g_Holder, false);
        units = static_cast<size_t>(scripting::StringLength(text));
        benchmark::DoNotOptimize(units);
        // The collection of the strings made is left out of the time.
        state.PauseTiming();
        ScriptingCollectGarbage();
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(units);
}
BENCHMARK(BM_WriteLarge_Engine)->Name("BM_WriteLarge/Engine")->Unit(benchmark::kMillisecond);

void BM_WriteLarge_RapidJsonDom(benchmark::State& state)
{
    size_t bytes = 0;
    for (auto _ : state)
    {
        const std::string text = DomText();
        bytes = text.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WriteLarge_RapidJsonDom)->Name("BM_WriteLarge/RapidJsonDom")->Unit(benchmark::kMillisecond);

// The same, and the text handed to scripts as a managed string, as ToJson's answer must be.
void BM_WriteLarge_RapidJsonDomManagedString(benchmark::State& state)
{
    size_t units = 0;
    for (auto _ : state)
    {
        const std::string text = DomText();
        scripting::String* managed = scripting::StringNewWithLength(text.data(), text.size());
        units = static_cast<size_t>(scripting::StringLength(managed));
        benchmark::DoNotOptimize(units);
        state.PauseTiming();
        ScriptingCollectGarbage();
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(units);
}
BENCHMARK(BM_WriteLarge_RapidJsonDomManagedString)
    ->Name("BM_WriteLarge/RapidJsonDomManagedString")
    ->Unit(benchmark::kMillisecond);

void BM_ReadLarge_Engine(benchmark::State& state)
{
    const std::string text = EngineText();
    scripting::String* json = scripting::StringNew(text.c_str());
    scripting::GCHandleNew(json, false);
    scripting::SystemType* type = scripting::ClassGetSystemType(Holder::ManagedClass());
    for (auto _ : state)
    {
        scripting::Object* read = RazezAraruz::JsonUtility::FromJson(json, type);
        benchmark::DoNotOptimize(read);
        if (read == nullptr || scripting::ArrayLength(static_cast<Holder*>(read)->records) != kRecordCount)
            state.SkipWithError("the text did not read back");
        // The collection of the objects made is left out of the time.
        state.PauseTiming();
        ScriptingCollectGarbage();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReadLarge_Engine)->Name("BM_ReadLarge/Engine")->Unit(benchmark::kMillisecond);

void BM_ReadLarge_RapidJsonDom(benchmark::State& state)
{
    const std::string text = EngineText();
    for (auto _ : state)
    {
        std::vector<NativeRecord> out = DomRead(text);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ReadLarge_RapidJsonDom)->Name("BM_ReadLarge/RapidJsonDom")->Unit(benchmark::kMillisecond);
#if ENGINE_BENCH_SIMDJSON
void BM_ReadLarge_Simdjson(benchmark::State& state)
{
    const simdjson::padded_string text(EngineText());
    simdjson::ondemand::parser parser;
    for (auto _ : state)
    {
        std::vector<NativeRecord> out;
        out.reserve(kRecordCount);
        simdjson::ondemand::document document = parser.iterate(text);
        for (simdjson::ondemand::object r : document["records"].get_array())
        {
            NativeRecord record;
            record.id = static_cast<int32_t>(int64_t(r["id"]));
            record.count = static_cast<int32_t>(int64_t(r["count"]));
            record.x = static_cast<float>(double(r["x"]));
            record.y = static_cast<float>(double(r["y"]));
            record.z = static_cast<float>(double(r["z"]));
            record.weight = double(r["weight"]);
            record.stamp = int64_t(r["stamp"]);
            record.active = bool(r["active"]);
            out.push_back(record);
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ReadLarge_Simdjson)->Name("BM_ReadLarge/Simdjson")->Unit(benchmark::kMillisecond);
#endif
} // namespace

int main(int argc, char** argv)
{
    scripting::RuntimeInitialize(scripting::RuntimeOptions{});
    StartDomain();
    const int result = RunSelectedBenchmarks(argc, argv);
    if (result != 0)
        return result;
    return BaselineDoesTheSameWork() ? 0 : 1;
}
