// Feeds arbitrary bytes to the JSON save reader's managed path: every key read as each managed
// collection the kit stores (one-, two- and three-dimensional arrays, lists, queues, stacks, hash
// sets and dictionaries, nested ones among them), each read anew and into existing collections of
// fixed lengths. None may crash, hang or allocate past the input; every failure is the kit's own
// error. A value read anew that can be written again is read back from that text and written to the
// same text.
//
// Seeds are made by our own writer: with SAVE_MANAGED_SEED_DIR set, the target writes its seed files
// into that folder and exits (the checked-in corpus is Fuzz/corpus/fuzz_save_managed).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Fuzz/SaveKit3FuzzSupport.h"
#include "Game/Save/Json/SaveKit3ReflectedTypes.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/HashSet.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StackQueue.h"

namespace
{
using savekit3fuzz::MemorySettings;
using IntList = scripting::List<std::int32_t>;
using TextQueue = scripting::Queue<scripting::String*>;
using IntStack = scripting::Stack<std::int32_t>;
using IntSet = scripting::HashSet<std::int32_t>;
using TextSet = scripting::HashSet<scripting::String*>;
using NamedInts = scripting::Dictionary<scripting::String*, std::int32_t>;
using NumberedTexts = scripting::Dictionary<std::int32_t, scripting::String*>;
using NamedLists = scripting::Dictionary<scripting::String*, IntList*>;

scripting::ClassRecord* ArrayOf(scripting::ClassRecord* element, int rank)
{
    return scripting::ArrayClassOf(element, rank);
}

// The list is a roster, not a guess at what a key holds: each key is read as all thirteen classes,
// so a mismatch between stored data and class is the usual case and has to end in the kit's own
// error. A class added here is covered by the write-and-read-back check with no other change.
std::vector<scripting::ClassRecord*> Classes()
{
    return {
        ArrayOf(scripting::Int32Class(), 1),
        ArrayOf(scripting::StringClass(), 1),
        ArrayOf(scripting::Int32Class(), 2),
        ArrayOf(scripting::DoubleClass(), 3),
        IntList::ManagedClass(),
        TextQueue::ManagedClass(),
        IntStack::ManagedClass(),
        IntSet::ManagedClass(),
        TextSet::ManagedClass(),
        NamedInts::ManagedClass(),
        NumberedTexts::ManagedClass(),
        NamedLists::ManagedClass(),
        scripting::List<IntList*>::ManagedClass(),
    };
}

// The rank comes from the number of lengths, so {3} makes a one-dimensional array and {2, 3} a
// two-dimensional one. No element is set here; a caller that wants values fills them in.
scripting::Array* IntArray(std::vector<std::intptr_t> lengths)
{
    return scripting::ArrayNewMulti(ArrayOf(scripting::Int32Class(), static_cast<int>(lengths.size())),
                                    lengths.data(), nullptr);
}

NamedInts* TwoNames()
{
    NamedInts* named = NamedInts::New();
    named->Add(scripting::StringNew("a"), 1);
    // The key is a closing brace, so the seed and the target both hold a key that breaks a parser
    // which looks for structure inside quoted text.
    named->Add(scripting::StringNew("}"), 2);
    return named;
}

IntList* ThreeInts()
{
    IntList* list = IntList::New();
    for (std::int32_t value : {1, 2, 3})
        list->Add(value);
    return list;
}

// Existing collections to read into, by class.
std::vector<std::pair<scripting::ClassRecord*, std::function<scripting::Object*()>>> Targets()
{
    // Each entry holds a maker rather than an object, so every key gets a new target and one
    // read's leftovers can't affect the next.
    return {
        {IntList::ManagedClass(), [] { return ThreeInts(); }},
        {ArrayOf(scripting::Int32Class(), 1), [] { return IntArray({3}); }},
        {ArrayOf(scripting::Int32Class(), 2),
         [] {
             return IntArray({2, 3});
         }},
        {NamedInts::ManagedClass(), [] { return TwoNames(); }},
        {IntSet::ManagedClass(), [] { return IntSet::New(); }},
    };
}

// Writes one value under one key into memory and returns the bytes, which are taken only after
// Save. A value that can't be written raises SaveKit3Exception to the caller, which decides
// whether that is allowed.
std::vector<std::uint8_t> Written(const std::string& key, const SaveKit3Type& type, scripting::Object* value)
{
    std::unique_ptr<SaveKit3Writer> writer =
        SaveKit3Writer::Create(std::make_unique<SaveKit3Stream>(), MemorySettings(), true, false);
    writer->WriteKey(key, type, &value);
    writer->Save(false);
    return writer->Stream().Bytes();
}

// Only SaveKit3Exception is caught here. Any other exception type leaves the function and ends the
// run as a finding.
void ReadEveryWay(const std::vector<std::uint8_t>& bytes)
{
    // The keys come from the input itself, so bytes that yield none cause no reads.
    for (const std::string& key : savekit3fuzz::KeysOf(bytes))
    {
        for (scripting::ClassRecord* klass : Classes())
        {
            const SaveKit3Type& type = *SaveKit3TypeRegistry::GetOrCreate(klass, true);
            scripting::Object* read = nullptr;
            try
            {
                // Each attempt creates its own reader over the same bytes, so a read that failed
                // halfway leaves no state for the next class.
                SaveKit3Reader::Create(bytes, MemorySettings())->ReadKeyInto(key, type, &read);
            }
            catch (const SaveKit3Exception&)
            {
                // Refusing the input is a valid outcome. A read that succeeds with null is not
                // skipped: it goes on to be written and read back.
                continue;
            }
            // What was read and can be written (a text may hold a lone surrogate, which is not) is
            // read back to the same text.
            std::vector<std::uint8_t> written;
            try
            {
                written = Written(key, type, read);
            }
            catch (const SaveKit3Exception&)
            {
                continue;
            }
            scripting::Object* again = nullptr;
            try
            {
                SaveKit3Reader::Create(written, MemorySettings())->ReadKeyInto(key, type, &again);
            }
            catch (const SaveKit3Exception&)
            {
                // The text came from our own writer, so here a refusal is a failure, unlike the
                // same exception on the raw input.
                FuzzRequire(false);
            }
            FuzzRequire((again == nullptr) == (read == nullptr));
            // Texts are compared instead of objects, which needs no equality for nested
            // collections but does make element order count. This second write stands outside any
            // try: a value that was written once must be writable again.
            FuzzRequire(Written(key, type, again) == written);
        }
        // Nothing is checked about the result, since a failed read may leave the target partly
        // changed; the target is simply dropped. This pass looks for crashes, hangs and foreign
        // exceptions.
        for (const auto& [klass, make] : Targets())
        {
            scripting::Object* target = make();
            try
            {
                SaveKit3Reader::Create(bytes, MemorySettings())
                    ->ReadKeyElementsInto(key, *SaveKit3TypeRegistry::GetOrCreate(klass, true), &target);
            }
            catch (const SaveKit3Exception&)
            {
            }
        }
    }
}

void WriteSeeds(const char* folder)
{
    // The inner lambda refers to this call's type and value, so it must run before WriteSeed
    // returns.
    auto save = [&](const char* name, scripting::ClassRecord* klass, scripting::Object* value)
    {
        const SaveKit3Type& type = *SaveKit3TypeRegistry::GetOrCreate(klass, true);
        savekit3fuzz::WriteSeed(folder, name,
                                [&](SaveKit3Writer& writer) { writer.WriteKey("k", type, &value); });
    };
    save("list", IntList::ManagedClass(), ThreeInts());
    // A null collection under a list class seeds the path where both reads must give null.
    save("null", IntList::ManagedClass(), nullptr);
    scripting::Array* grid = IntArray({2, 3});
    // One flat index covers both dimensions: 2 x 3 gives six elements, holding 0 to 5, all
    // different so that a swapped pair shows in the text.
    for (std::size_t i = 0; i < scripting::ArrayLength(grid); ++i)
        scripting::ArrayData<std::int32_t>(grid)[i] = static_cast<std::int32_t>(i);
    save("grid", ArrayOf(scripting::Int32Class(), 2), grid);
    std::intptr_t cube[] = {2, 1, 2};
    save("cube", ArrayOf(scripting::DoubleClass(), 3),
         scripting::ArrayNewMulti(ArrayOf(scripting::DoubleClass(), 3), cube, nullptr));
    TextQueue* queue = TextQueue::New();
    queue->Enqueue(scripting::StringNew("first"));
    // The quotes are part of the text, so the writer has to escape them and the reader has to undo
    // that.
    queue->Enqueue(scripting::StringNew("\"second\""));
    save("queue", TextQueue::ManagedClass(), queue);
    IntStack* stack = IntStack::New();
    // 2 ends on top. The two values differ, so a reader that rebuilt the stack upside down would
    // change the rewritten text.
    stack->Push(1);
    stack->Push(2);
    save("stack", IntStack::ManagedClass(), stack);
    IntSet* set = IntSet::New();
    set->Add(7);
    set->Add(-1);
    save("set", IntSet::ManagedClass(), set);
    save("names", NamedInts::ManagedClass(), TwoNames());
    NumberedTexts* numbered = NumberedTexts::New();
    numbered->Add(3, scripting::StringNew("three"));
    // Pairs a negative number as the key with a null text as the value.
    numbered->Add(-4, nullptr);
    save("numbers", NumberedTexts::ManagedClass(), numbered);
    NamedLists* lists = NamedLists::New();
    lists->Add(scripting::StringNew("l"), ThreeInts());
    // A null list sits beside a filled one, so null is also seeded one level down.
    lists->Add(scripting::StringNew("none"), nullptr);
    save("lists", NamedLists::ManagedClass(), lists);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Must come before the seeds, which are built from managed objects.
    scripting::RuntimeInitialize(scripting::RuntimeOptions{});
    FuzzWriteSeedsIfAsked("SAVE_MANAGED_SEED_DIR", WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The input is copied because the fuzzer's buffer is read-only and lasts just for this call.
    ReadEveryWay(std::vector<std::uint8_t>(data, data + size));
    return 0;
}
