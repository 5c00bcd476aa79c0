/*
 * Builds the flat command lists that drive the transfer of script instances, runs them against a
 * recorder and compares the result with expected lines. A list holds the commands of a class in
 * field order, with the commands of nested values and array elements right after their parent,
 * which counts them. Converter tables, registered per transfer kind, supply the executors, and a
 * per-class cache keeps one list per key and is published through an atomic slot. Tables and cache
 * build hooks are shared by the whole process, so a test that registers a hook has to take it out
 * again.
 */
#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/Serialization/SerializationCommands.h"
#include "Runtime/Mono/Serialization/Tests/SerializationModelFixtures.h"
#include "Runtime/Mono/Serialization/TransferManagedObject.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingDomain.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/LogCapture.h"

using namespace modelfixture;

namespace
{
struct ExpectedCommand
{
    // The part of a command the shape tests compare. childCount counts all commands below this one
    // and not just direct children: a nested value holding an int and a struct of two ints has 4.
    Shape shape;
    const char* fieldName; // "" for callbacks
    uint32_t childCount;
};

// Builds a new list on each call and goes past the cache. The null argument means that no depth
// flag is asked for; the list's own depthLimitReported still tells.
SerializationCommandList BuildList(const char* className, TransferKindKey key)
{
    SerializationCommandList list;
    BuildClassCommands(MakeCommandBuildContext(FixtureClass(className), key), list, ClassCommandsMode::kClass,
                       nullptr);
    return list;
}

// Writes a command as shape:name:children. A command without a field name gives an empty name,
// which is how the expected tables write callbacks.
std::string Describe(const SerializationCommand& command)
{
    return std::to_string(static_cast<int>(ShapeOf(command))) + ":" +
           (command.body.fieldName != nullptr ? command.body.fieldName : "") + ":" +
           std::to_string(command.body.childCommandCount);
}

// Both sides are turned into text before they are compared, so one failure prints the two whole
// lists, and a missing or extra command shows up like a wrong one.
void ExpectListShape(const SerializationCommandList& list, const std::vector<ExpectedCommand>& expected)
{
    std::vector<std::string> actual;
    for (const SerializationCommand& command : list.commands)
        actual.push_back(Describe(command));
    std::vector<std::string> wanted;
    for (const ExpectedCommand& command : expected)
        wanted.push_back(std::to_string(static_cast<int>(command.shape)) + ":" + command.fieldName + ":" +
                         std::to_string(command.childCount));
    EXPECT_EQ(actual, wanted);
}

// Returns the first command with the name, or null. The list is flat, so commands of nested values
// are searched too: for a name that occurs at several depths the earliest one in the list wins.
const SerializationCommand* FindCommand(const SerializationCommandList& list, const char* fieldName)
{
    for (const SerializationCommand& command : list.commands)
        if (command.body.fieldName != nullptr && std::string(command.body.fieldName) == fieldName)
            return &command;
    return nullptr;
}
} // namespace

// ---- Field selection ----

struct SelectionCase
{
    // Names one field and tells whether the selection should accept it, which is the return value
    // expected from FillManagedFieldRecord.
    const char* className;
    const char* fieldName;
    bool serialized;
};

class FieldSelectionTest : public FixtureKindTest
{
};

// Asks the selection directly, field by field, without building a list. This tells a field that
// was rejected from one that was accepted but then got no command.
TEST_F(FieldSelectionTest, EachFieldIsSelectedByItsAttributesTypeAndName)
{
    const SelectionCase cases[] = {
        {"SelectionScript", "publicInt", true},
        {"SelectionScript", "privateMarked", true}, // SerializeField
        {"SelectionScript", "privatePlain", false},
        {"SelectionScript", "staticMarked", false},     // static wins over SerializeField
        {"SelectionScript", "readOnlyInt", false},      // InitOnly
        {"SelectionScript", "notSerializedInt", false}, // NotSerialized wins over SerializeField
        {"SelectionScript", "dotted.name", false},
        {"SelectionScript", "dictionary", false},
        {"SelectionScript", "callback", false},     // a delegate
        {"SelectionScript", "selfReference", true}, // own type, an Object: a reference
        {"PrivateVariablesScript", "privatePlain", true},
        {"SelfNode", "value", true},
        {"SelfNode", "next", false}, // own type, not an Object
    };
    for (const SelectionCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.className) + "." + c.fieldName);
        ScriptingClassPtr klass = FixtureClass(c.className);
        ASSERT_NE(klass, nullptr);
        ScriptingFieldPtr field = scripting::ClassGetFieldFromName(klass, c.fieldName);
        ASSERT_NE(field, nullptr);
        // The context, list and record are made anew for each field, so a rejected field can't
        // influence the next one.
        CommandBuildContext context = MakeCommandBuildContext(klass, kFixtureKey);
        SerializationCommandList list;
        ManagedFieldRecord record;
        EXPECT_EQ(FillManagedFieldRecord(record, nullptr, field, klass, context, list), c.serialized);
        // Checked for rejected fields as well: the record has its name and no flags, whatever the
        // answer was.
        EXPECT_EQ(record.metaFlags, 0u);
        EXPECT_STREQ(record.fieldName, c.fieldName);
    }
}

// Being selected is not enough. A command also needs a way to transfer the type: a converter row,
// a reference, or a nested form with fields of its own.
TEST_F(FieldSelectionTest, SelectedFieldsWithoutAFormGetNoCommand)
{
    // System.Object is selected (public) but has neither a converter nor a nested form.
    ExpectListShape(BuildList("SelectionScript", kFixtureKey), {{Shape::kValue, "publicInt", 0},
                                                                {Shape::kValue, "privateMarked", 0},
                                                                {Shape::kReference, "selfReference", 0}});
}

// The buffer is a single command for all its elements, with the element class and a flag, and not
// a nested value. Its parent therefore counts two children, the buffer and tail.
TEST_F(FieldSelectionTest, FixedBufferInAStructGetsOneFlaggedCommand)
{
    SerializationCommandList list = BuildList("BufferScript", kFixtureKey);
    ExpectListShape(
        list,
        {{Shape::kNested, "holder", 2}, {Shape::kFixedBuffer, "values", 0}, {Shape::kValue, "tail", 0}});
    ASSERT_EQ(list.commands.size(), 3u);
    EXPECT_EQ(list.commands[1].body.metaFlags & kMetaFlagFixedBuffer, kMetaFlagFixedBuffer);
    EXPECT_EQ(list.commands[1].body.elementClass, scripting::Int32Class());

    auto* script = static_cast<BufferScript*>(scripting::ObjectNew(FixtureClass("BufferScript")));
    script->holder.tail = 9;
    // The recorder is what the list runs against: it writes one line per visited field and
    // brackets nested values with braces. The line values#4 shows the four elements of the buffer.
    FixtureRecorder recorder;
    CommandExecContext start = MakeStartContext(&recorder, script, FixtureClass("BufferScript"));
    RunCommandList(list, start);
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"holder{", "values#4", "tail=9", "}"}));
}

// An exposed reference becomes a nested value with its name and its default, while a field of a
// user's generic class leaves no trace in the list, not even an empty entry.
TEST_F(FieldSelectionTest, UserGenericClassesAreSkippedAndExposedReferencesNest)
{
    ExpectListShape(BuildList("GenericScript", kFixtureKey), {{Shape::kValue, "plain", 0}});
    ExpectListShape(BuildList("ExposedScript", kFixtureKey), {{Shape::kNested, "exposed", 2},
                                                              {Shape::kValue, "exposedName", 0},
                                                              {Shape::kReference, "defaultValue", 0},
                                                              {Shape::kValue, "plain", 0}});
}

// A gradient or a curve is a class, yet it gets one command without children, because a converter
// row handles it whole. An int enum is handled like the int beneath it and needs no flags.
TEST_F(FieldSelectionTest, WrappedClassesReferencesAndIntEnumsTakeOneCommandEach)
{
    SerializationCommandList list = BuildList("WrappedScript", kFixtureKey);
    ExpectListShape(list, {{Shape::kValue, "gradient", 0},
                           {Shape::kValue, "curve", 0},
                           {Shape::kReference, "owner", 0},
                           {Shape::kValue, "mode", 0}});
    ASSERT_EQ(list.commands.size(), 4u);
    // The command keeps the field's own class, which the executor of a wrapped class can use to
    // know what to make.
    EXPECT_EQ(list.commands[0].body.typeClass, GetCoreScriptingClasses().gradient);
    EXPECT_EQ(list.commands[3].body.metaFlags, 0u);
}

TEST_F(FieldSelectionTest, FieldPathsNameTheNamespaceOnlyWhenThereIsOne)
{
    struct PathCase
    {
        const char* nameSpace;
        const char* className;
        const char* fieldName;
        const char* path;
    };
    // With a namespace the path starts with it and two colons; with an empty one the colons go as
    // well, so no path begins with "::".
    const PathCase cases[] = {
        {"ModelFixture", "SelectionScript", "publicInt", "ModelFixture::SelectionScript.publicInt"},
        {"", "Unspaced", "value", "Unspaced.value"},
    };
    for (const PathCase& c : cases)
    {
        ScriptingClassPtr klass =
            serializationtests::FindTestClass(kModelFixtureAssembly, c.nameSpace, c.className);
        ASSERT_NE(klass, nullptr) << c.className;
        // Filled by hand with just the field and its name. These two are enough to format the
        // path, as the class and namespace are found through the field.
        ManagedFieldRecord record;
        record.field = scripting::ClassGetFieldFromName(klass, c.fieldName);
        record.fieldName = c.fieldName;
        core::string path;
        FormatFieldPath(record, path);
        EXPECT_STREQ(path.c_str(), c.path);
    }
}

// ---- List shapes ----

class ListShapeTest : public FixtureKindTest
{
};

// The commands of a class stand between its two callbacks, with inherited fields before its own.
// An array lists the commands of its element once, whatever its length: elements has 1 child, and
// outers has 4, the same four that outer has.
TEST_F(ListShapeTest, DerivedClassWithCallbacksListsBaseFieldsFirstBetweenItsCallbacks)
{
    // Opened before the build, because the complaint about the unsupported enum is logged while
    // the list is made and not when it runs.
    LogCapture capture;
    SerializationCommandList list = BuildList("ShapeDerived", kFixtureKey);
    ExpectListShape(list, {
                              {Shape::kCallback, "", 0},
                              {Shape::kValue, "baseValue", 0},
                              {Shape::kValue, "derivedValue", 0},
                              {Shape::kNested, "outer", 4},
                              {Shape::kValue, "first", 0},
                              {Shape::kNested, "inner", 2},
                              {Shape::kValue, "a", 0},
                              {Shape::kValue, "b", 0},
                              {Shape::kArrayField, "elements", 1},
                              {Shape::kValue, "v", 0},
                              {Shape::kArrayField, "values", 0},
                              {Shape::kArrayField, "numbers", 0},
                              {Shape::kArrayField, "elementList", 1},
                              {Shape::kValue, "v", 0},
                              {Shape::kValue, "ratio", 0},
                              {Shape::kReference, "target", 0},
                              {Shape::kValue, "smallEnum", 0},
                              {Shape::kArrayField, "outers", 4},
                              {Shape::kValue, "first", 0},
                              {Shape::kNested, "inner", 2},
                              {Shape::kValue, "a", 0},
                              {Shape::kValue, "b", 0},
                              {Shape::kCallback, "", 0},
                          });
    ASSERT_FALSE(list.commands.empty());
    EXPECT_TRUE(list.commands.front().body.isBeforeSerialize);
    EXPECT_TRUE(list.commands.back().body.isAfterDeserialize);
    EXPECT_NE(list.commands.front().body.callbackMethod, nullptr);
    EXPECT_STREQ(ScriptingMethodGetName(list.commands.front().body.callbackMethod), "OnBeforeSerialize");
    // An array of class instances and an array of ints go to different executors: the first runs
    // child commands for each element, the second handles the whole row and has no children.
    EXPECT_EQ(FindCommand(list, "elements")->body.elementExecutor, FixtureClassArrayElementExecutor());
    EXPECT_STREQ(FindCommand(list, "elements")->body.elementClassName, "Element");
    EXPECT_EQ(FindCommand(list, "values")->body.elementExecutor, FixtureRowArrayExecutor());
    EXPECT_EQ(FindCommand(list, "numbers")->body.elementClass, scripting::Int32Class());
    // bigEnum is missing from the expected list above. An enum over a 64-bit integer is left out
    // with one log entry, and the fields after it are still listed.
    EXPECT_EQ(capture.Count(
                  "Unsupported enum type 'System.Int64' used for field 'bigEnum' in class 'ShapeDerived'"),
              1u);
}

// Building looks up classes and callback methods, which must also work on a thread the runtime
// doesn't know. A lookup that silently found nothing there would give a list without its
// callbacks.
TEST_F(ListShapeTest, AThreadNotAttachedToTheRuntimeBuildsTheSameListCallbacksIncluded)
{
    const SerializationCommandList onMain = BuildList("ShapeDerived", kFixtureKey);
    std::vector<std::string> elsewhere;
    std::thread builder(
        [&elsewhere]
        {
            const SerializationCommandList list = BuildList("ShapeDerived", kFixtureKey);
            for (const SerializationCommand& command : list.commands)
                elsewhere.push_back(Describe(command));
        });
    // After the join the strings can be read without a lock, since the other thread has finished
    // writing them.
    builder.join();
    std::vector<std::string> expected;
    for (const SerializationCommand& command : onMain.commands)
        expected.push_back(Describe(command));
    EXPECT_EQ(elsewhere, expected);
    // Two empty lists would be equal too, so the result is also checked to hold something and to
    // begin with the callback.
    ASSERT_FALSE(elsewhere.empty());
    EXPECT_EQ(ShapeOf(onMain.commands.front()), Shape::kCallback);
}

// The callbacks in the list above come from the derived class, so the base built by itself must
// not have them.
TEST_F(ListShapeTest, BaseClassAloneHasNoCallbacks)
{
    ExpectListShape(BuildList("ShapeBase", kFixtureKey), {{Shape::kValue, "baseValue", 0}});
}

// Runs the list on a filled instance. The offsets in the commands are proved by the values: a
// wrong offset would record another number.
TEST_F(ListShapeTest, RunVisitsNestedValuesArraysAndListsAtTheirOffsets)
{
    ScriptingClassPtr klass = FixtureClass("ShapeDerived");
    auto* script = static_cast<ShapeDerived*>(scripting::ObjectNew(klass));
    script->baseValue = 3;
    script->derivedValue = 7;
    script->outer = {1, {2, 5}};
    // Created with two empty slots, of which only the first is filled. The second makes the run
    // meet a null element.
    script->elements = scripting::ArrayNew(Element::ManagedClass(), 2, nullptr);
    auto* element = static_cast<Element*>(scripting::ObjectNew(Element::ManagedClass()));
    element->v = 4;
    scripting::ArraySetReference(script->elements, 0, element); // element 1 stays null
    script->values = scripting::ArrayNew(scripting::Int32Class(), 2, nullptr);
    scripting::ArrayData<int32_t>(script->values)[0] = 1;
    scripting::ArrayData<int32_t>(script->values)[1] = 2;
    script->numbers = scripting::List<int32_t>::New();
    for (int32_t i = 10; i < 15; ++i)
        script->numbers->Add(i); // count 5, capacity 8
    script->ratio = 0.5f;
    script->smallEnum = ModelFixtureSmallEnum::kOne;
    script->outers = scripting::ArrayNew(scripting::ManagedClassOf<ModelFixtureOuter>::Get(), 2, nullptr);
    // The elements are structs and lie inline in the array, so they are written in place. In
    // elements above, the slots hold references and are set through the runtime call.
    scripting::ArrayData<ModelFixtureOuter>(script->outers)[0] = {10, {11, 12}};
    scripting::ArrayData<ModelFixtureOuter>(script->outers)[1] = {20, {21, 22}};

    SerializationCommandList list = BuildList("ShapeDerived", kFixtureKey);
    FixtureRecorder recorder;
    // The start context ties the recorder to one instance and its class; the list itself holds no
    // instance and can be run on others.
    CommandExecContext start = MakeStartContext(&recorder, script, klass);
    RunCommandList(list, start);
    // Child commands run once per element, so v appears twice under elements and the four commands
    // of outers repeat with new values. The list numbers records 5 items and not its capacity of
    // 8. A null list is recorded with length -1, and its children don't run at all.
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"before",
                                                        "baseValue=3",
                                                        "derivedValue=7",
                                                        "outer{",
                                                        "first=1",
                                                        "inner{",
                                                        "a=2",
                                                        "b=5",
                                                        "}",
                                                        "}",
                                                        "elements[2]{",
                                                        "v=4",
                                                        "v=0",
                                                        "}",
                                                        "values[2]=1,2",
                                                        "numbers[5]=10,11,12,13,14",
                                                        "elementList[-1]{",
                                                        "}",
                                                        "ratio=50%",
                                                        "target->ref",
                                                        "smallEnum=1",
                                                        "outers[2]{",
                                                        "first=10",
                                                        "inner{",
                                                        "a=11",
                                                        "b=12",
                                                        "}",
                                                        "first=20",
                                                        "inner{",
                                                        "a=21",
                                                        "b=22",
                                                        "}",
                                                        "}",
                                                        "after"}));
    // The null element got a constructed instance; the null list stays null (nothing was written).
    EXPECT_NE(scripting::ArrayGetReference(script->elements, 1), nullptr);
    EXPECT_EQ(script->elementList, nullptr);
}

// CycleA and CycleB contain each other, so without a limit the walk would never end. Levels 0 to 7
// are allowed, and the field at level 8 is the one reported.
TEST_F(ListShapeTest, DepthCycleLogsOncePerListWithTheHierarchyDeepestFirst)
{
    LogCapture capture;
    SerializationCommandList list = BuildList("CycleScript", kFixtureKey);
    // The flag belongs to the list. It holds back further messages, as the many branches of the
    // cycle reach the limit again and again during one build.
    EXPECT_TRUE(list.depthLimitReported);
    std::vector<CapturedLogEntry> warnings;
    for (const CapturedLogEntry& entry : capture.entries())
        if (entry.message.find("Serialization depth limit") != std::string::npos)
            warnings.push_back(entry);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(
        warnings[0].message,
        "Serialization depth limit 7 exceeded at 'ModelFixture::CycleB.back'. There may be an object "
        "composition cycle in one or more of your serialized classes.\n\nSerialization hierarchy:\n"
        "8: ModelFixture::CycleB.back\n7: ModelFixture::CycleA.first\n6: ModelFixture::CycleB.back\n"
        "5: ModelFixture::CycleA.first\n4: ModelFixture::CycleB.back\n3: ModelFixture::CycleA.first\n"
        "2: ModelFixture::CycleB.back\n1: ModelFixture::CycleA.first\n0: ModelFixture::CycleScript.start\n");
    EXPECT_EQ(warnings[0].mode & kLogModeWarning, kLogModeWarning);

    // A second list (the references-only walk goes as deep) reports once more, for itself.
    SerializationCommandList references = BuildList("CycleScript", kFixtureReferencesKey);
    // Counts both builds together: one message from the first list and one from this one.
    EXPECT_EQ(capture.Count("Serialization depth limit"), 2u);
    // The cycle has no object reference, so the references-only list comes out empty although the
    // walk went all the way down.
    EXPECT_TRUE(references.commands.empty());
    // Both fields of every CycleA are still walked below the limit.
    EXPECT_GT(list.commands.size(), 8u);
}

// Values that hold no reference are dropped together with their parents, so ShapeDerived loses all
// its arrays and nested structs. Its callbacks stay, since they run for the instance as a whole.
TEST_F(ListShapeTest, ReferencesOnlyListsKeepOnlyWhatCanReachAnObject)
{
    EXPECT_TRUE(BuildList("PlainScript", kFixtureReferencesKey).commands.empty());
    EXPECT_FALSE(BuildList("PlainScript", kFixtureKey).commands.empty());
    ExpectListShape(BuildList("ReferenceScript", kFixtureReferencesKey), {{Shape::kReference, "target", 0}});
    ExpectListShape(BuildList("ShapeDerived", kFixtureReferencesKey),
                    {{Shape::kCallback, "", 0}, {Shape::kReference, "target", 0}, {Shape::kCallback, "", 0}});
}

// ---- Converter tables ----

class ConverterTableTest : public FixtureKindTest
{
};

// Tables of different kinds differ in their executors but must agree on the rows, because code
// picks a row by its number.
TEST_F(ConverterTableTest, EveryKindHasTheRowsInTableOrderWithTheirFlags)
{
    const TransferConverterTable* fixture = GetConverterTable(kFixtureKey);
    ASSERT_NE(fixture, nullptr);
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    std::vector<ScriptingClassPtr> rowClasses;
    // Stops one short of the row count. The last row is the GUI style, whose class is null until
    // its module sets it, as the check after the loop confirms.
    for (size_t i = 0; i + 1 < kConverterRowCount; ++i)
    {
        ScriptingClassPtr klass = GetConverterRowClass(static_cast<ConverterRow>(i), common, core);
        ASSERT_NE(klass, nullptr) << "row " << i;
        rowClasses.push_back(klass);
    }
    EXPECT_EQ(GetConverterRowClass(ConverterRow::kGUIStyle, common, core), nullptr);

    const TransferKindKey keys[] = {kStreamedReadKey, kStreamedWriteKey, kSafeReadKey,
                                    kTypeTreeKey,     kRemapPPtrKey,     kFixtureKey};
    for (TransferKindKey key : keys)
    {
        SCOPED_TRACE(key);
        const TransferConverterTable* table = GetConverterTable(key);
        ASSERT_NE(table, nullptr);
        // Stops here if the sizes differ, because the loop below indexes the table by the other
        // list's length.
        ASSERT_EQ(table->entries.size(), rowClasses.size());
        for (size_t i = 0; i < rowClasses.size(); ++i)
            EXPECT_EQ(table->entries[i].klass, rowClasses[i]) << "row " << i;
        // Object references are not a row among the entries; they have an entry of their own
        // beside them.
        EXPECT_EQ(table->objectReferenceEntry.klass, core.object);
        EXPECT_TRUE(table->objectReferenceEntry.hasReferences);
        EXPECT_EQ(table->objectReferenceEntry.fixedBufferExecutor, nullptr);
        EXPECT_EQ(table->reserved0, nullptr);
    }

    struct RowCase
    {
        ConverterRow row;
        uint32_t metaFlags;
        bool fixedBuffer;
    };
    // Samples of both sorts: the number, Boolean and character rows can fill a fixed buffer, while
    // the string, vector, matrix and gradient rows can't.
    const RowCase rows[] = {
        {ConverterRow::kInt32, 0, true},    {ConverterRow::kBoolean, 0x100, true},
        {ConverterRow::kString, 0, false},  {ConverterRow::kChar, 0x2000000, true},
        {ConverterRow::kVector3, 0, false}, {ConverterRow::kMatrix4x4, 0, false},
        {ConverterRow::kDouble, 0, true},   {ConverterRow::kGradient, 0, false},
    };
    for (const RowCase& row : rows)
    {
        // The enum value is used directly as the index, which works as long as the rows are in
        // enum order without gaps.
        const ConverterEntry& entry = fixture->entries[static_cast<size_t>(row.row)];
        EXPECT_EQ(entry.metaFlags, row.metaFlags) << static_cast<int>(row.row);
        EXPECT_EQ(entry.fixedBufferExecutor != nullptr, row.fixedBuffer) << static_cast<int>(row.row);
        EXPECT_FALSE(entry.hasReferences);
    }
}

// Uses a table of its own, so the tables registered for the transfer kinds don't gain the extra
// row.
TEST_F(ConverterTableTest, StyleClassOfTheGUIModuleJoinsAsTheLastRow)
{
    ScriptingClassPtr style = FixtureClass("FixtureStyle");
    // The class has to be set before the table is filled, since the row is added at that moment.
    // It is cleared straight afterwards because the setting is global and other tests expect null.
    SetGUIStyleScriptingClass(style);
    TransferConverterTable table;
    FillConverterTable(table, FixtureKindExecutors(), GetCommonScriptingClasses(), GetCoreScriptingClasses());
    SetGUIStyleScriptingClass(nullptr);
    ASSERT_EQ(table.entries.size(), kConverterRowCount);
    EXPECT_EQ(table.entries.back().klass, style);
    EXPECT_TRUE(table.entries.back().hasReferences);
    EXPECT_EQ(table.entries.back().fixedBufferExecutor, nullptr);
    // Frees what the table holds but not the table itself, which lives on the stack; its entries
    // are empty afterwards.
    DestroyConverterTable(table);
    EXPECT_TRUE(table.entries.empty());
}

// Asking for a kind without a table gives null, for keys between registered ones as well.
TEST_F(ConverterTableTest, RegistryGrowsWithEmptySlotsAndReplacesATable)
{
    EXPECT_EQ(GetConverterTable(MakeTransferKindKey(ManagedTransferKind::kJsonRead, false)), nullptr);
    EXPECT_EQ(GetConverterTable(2), nullptr);
    EXPECT_EQ(GetConverterTable(4), nullptr);
    // Allocated with new because the registry takes it over: it is freed when the kind is replaced
    // or unregistered, and the test must not delete it.
    TransferConverterTable* replacement = NEW_WITH_LABEL(TransferConverterTable, kMemSerialization)();
    RegisterConverterTable(kFixtureKind, replacement); // the old one is freed
    // Tables are kept per kind and not per key, so the references-only key finds the same table as
    // the plain one.
    EXPECT_EQ(GetConverterTable(kFixtureReferencesKey), replacement);
    UnregisterConverterTable(kFixtureKind);
    EXPECT_EQ(GetConverterTable(kFixtureKey), nullptr);
    // A list built without a table is empty.
    EXPECT_TRUE(BuildList("ShapeBase", kFixtureKey).commands.empty());
}

// ---- The per-class cache and the entry points ----

namespace
{
// Adds the list of the fixture kind to a cache that is being built. The engine's own lists don't
// include this kind, so without the hook a lookup under its key gives null.
void BuildFixtureKindHook(ScriptingClassPtr klass, ScriptClassCommandCache& cache, bool* depthFlag)
{
    BuildCommandsForKind(kFixtureKey, klass, cache, depthFlag);
}
} // namespace

class CommandCacheTest : public FixtureKindTest
{
protected:
    // Removes the hook even when an assertion ended the test early. It also runs after tests that
    // never added the hook or have already removed it, so removing an unknown hook has to be
    // harmless.
    void TearDown() override
    {
        UnregisterCommandCacheBuildHook(&BuildFixtureKindHook);
        FixtureKindTest::TearDown();
    }
};

// The first request builds the lists of all engine keys at once, whichever key was asked for, and
// hooks add theirs at the end.
TEST_F(CommandCacheTest, CacheHoldsTheEngineKeysInBuildOrderThenTheHooks)
{
    serializationtests::ScopedCommandCacheSlot plain;
    bool depthFlag = false;
    ScriptingClassPtr klass = FixtureClass("ShapeDerived");
    const SerializationCommandList* remap =
        GetCachedCommandListFromSlot(plain.slot, klass, kRemapPPtrKey, &depthFlag);
    ScriptClassCommandCache* cache = plain.slot.load();
    ASSERT_NE(cache, nullptr);
    ASSERT_EQ(cache->usedSlots, 5u);
    // The order of building. 263 is 256 + 7, and a lookup under 7 finds nothing, so the whole key
    // is compared and not just its low byte.
    const TransferKindKey order[] = {1, 3, 6, 263, 5};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(cache->slots[i].key, order[i]);
    EXPECT_EQ(remap, cache->slots[3].list);
    EXPECT_EQ(FindCommandList(*cache, 7), nullptr); // the remapping list lives under 263 only
    EXPECT_EQ(FindCommandList(*cache, kFixtureKey), nullptr);
    EXPECT_FALSE(depthFlag);

    RegisterCommandCacheBuildHook(&BuildFixtureKindHook);
    // Were the second registration kept, the fixture list would be built twice and the cache below
    // would use seven slots instead of six.
    RegisterCommandCacheBuildHook(&BuildFixtureKindHook); // a set: once
    serializationtests::ScopedCommandCacheSlot hooked;
    const SerializationCommandList* fixture =
        GetCachedCommandListFromSlot(hooked.slot, klass, kFixtureKey, nullptr);
    ASSERT_NE(fixture, nullptr);
    EXPECT_EQ(hooked.slot.load()->usedSlots, 6u);
    EXPECT_EQ(fixture->commands.size(), BuildList("ShapeDerived", kFixtureKey).commands.size());

    // A removed hook builds nothing for later caches.
    UnregisterCommandCacheBuildHook(&BuildFixtureKindHook);
    // A cache made after the removal has the five engine lists again.
    serializationtests::ScopedCommandCacheSlot after;
    EXPECT_EQ(GetCachedCommandListFromSlot(after.slot, klass, kFixtureKey, nullptr), nullptr);
    EXPECT_EQ(after.slot.load()->usedSlots, 5u);
}

// The flag is set through the pointer by any list in the cache that passes the depth limit. Other
// callers pass null when they don't need it.
TEST_F(CommandCacheTest, DepthFlagTravelsOutOfTheCacheBuild)
{
    RegisterCommandCacheBuildHook(&BuildFixtureKindHook);
    serializationtests::ScopedCommandCacheSlot slot;
    bool depthFlag = false;
    LogCapture capture;
    GetCachedCommandListFromSlot(slot.slot, FixtureClass("CycleScript"), kFixtureKey, &depthFlag);
    EXPECT_TRUE(depthFlag);
    // At least one and not exactly one: a cache build makes a list per key, and each list that
    // goes too deep reports for itself.
    EXPECT_GE(capture.Count("Serialization depth limit"), 1u);
}

// Without a script cache the list is built for one transfer only; with one it is built on first
// use and then found again. The recorded lines must be the same by all three ways.
TEST_F(CommandCacheTest, EntryWithAndWithoutScriptCacheRunsTheSameList)
{
    RegisterCommandCacheBuildHook(&BuildFixtureKindHook);
    ScriptingClassPtr klass = FixtureClass("ShapeDerived");
    auto* script = static_cast<ShapeDerived*>(scripting::ObjectNew(klass));
    script->derivedValue = 11;
    script->outer = {4, {5, 6}};

    FixtureRecorder temporary;
    TransferManagedObjectWithKey(&temporary, kFixtureKey, script, klass, nullptr);

    MonoScriptCache scriptCache;
    scriptCache.m_Class = klass;
    FixtureRecorder cachedFirst;
    TransferManagedObjectWithKey(&cachedFirst, kFixtureKey, script, klass, &scriptCache);
    ScriptClassCommandCache* published = scriptCache.m_CommandCache.load();
    ASSERT_NE(published, nullptr);
    FixtureRecorder cachedAgain;
    TransferManagedObjectWithKey(&cachedAgain, kFixtureKey, script, klass, &scriptCache);
    // The same address after the second transfer shows that nothing was rebuilt. A reader on
    // another thread may hold the published cache, so it must not be exchanged while in use.
    EXPECT_EQ(scriptCache.m_CommandCache.load(), published); // published once, never rebuilt

    // Keeps the two comparisons below from passing on three empty recordings.
    EXPECT_FALSE(temporary.lines.empty());
    EXPECT_EQ(temporary.lines, cachedFirst.lines);
    EXPECT_EQ(temporary.lines, cachedAgain.lines);
    // The test owns the cache it caused to be published. The exchange leaves null in the slot, so
    // no pointer to the freed cache remains there.
    DestroyScriptClassCommandCache(scriptCache.m_CommandCache.exchange(nullptr));

    TransferKindKey key = 0;
    RemapCommandKey(key);
    EXPECT_EQ(key, 263);
}

// Both threads may build a cache, but only one can be published. Both must return a list from that
// one, since the loser's cache is freed.
TEST_F(CommandCacheTest, TwoThreadsMakingTheFirstTransferPublishOneCache)
{
    ScriptingClassPtr klass = FixtureClass("ShapeDerived");
    MonoScriptCache scriptCache;
    scriptCache.m_Class = klass;
    const SerializationCommandList* seen[2] = {nullptr, nullptr};
    // Holds each thread until the other is ready too. Otherwise the first could publish before the
    // second starts, and there would be no race to test.
    std::latch start(2);
    auto transfer = [&](int index)
    {
        // Attached before the wait, so the time this takes doesn't pull the two builds apart.
        ScriptingThreadAttachScope attach(ScriptingGetDomain());
        start.arrive_and_wait();
        // Each thread writes its own element, and the results are read after both joins, so the
        // array needs no lock.
        seen[index] = GetCachedCommandList(&scriptCache, klass, kStreamedWriteKey, nullptr);
    };
    std::thread first(transfer, 0);
    std::thread second(transfer, 1);
    first.join();
    second.join();
    ScriptClassCommandCache* published = scriptCache.m_CommandCache.load();
    ASSERT_NE(published, nullptr);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0], FindCommandList(*published, kStreamedWriteKey));
    DestroyScriptClassCommandCache(scriptCache.m_CommandCache.exchange(nullptr));
}

// A missing instance is refused before the first byte. Half a record would shift everything
// written after it.
TEST_F(CommandCacheTest, StreamedWriteWithoutAnInstanceIsRefusedAndWritesNothing)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    {
        MemoryCacheWriter backend(data);
        StreamedBinaryWrite writer;
        // Writes go through a cached writer into the backend. The checks on the data wait until
        // both have been destroyed at the end of this scope.
        writer.GetCachedWriter().Init(&backend);
        LogCapture capture;
        TransferManagedObjectStreamedWrite(writer, nullptr, FixtureClass("ShapeBase"), nullptr);
        EXPECT_EQ(capture.Count("is transferred without an instance"), 1u);
        // Ending still succeeds: the refusal is logged, but the stream itself is not marked as
        // failed.
        EXPECT_TRUE(writer.GetCachedWriter().End());
    }
    EXPECT_TRUE(data.empty());
}

namespace
{
// While a cache is being built, another "thread" publishes its own into the same slot first.
std::atomic<ScriptClassCommandCache*>* g_RacedSlot = nullptr;
// Kept so that the test can compare the slot with the cache that was published first.
ScriptClassCommandCache* g_Winner = nullptr;
// Runs in the middle of the loser's build, which makes the lost race certain and repeatable
// without a second thread.
void PublishCompetitorHook(ScriptingClassPtr klass, ScriptClassCommandCache&, bool*)
{
    std::atomic<ScriptClassCommandCache*>* slot = g_RacedSlot;
    if (slot == nullptr)
        return;
    // Cleared before the nested build below; otherwise the hook would start another competitor
    // from within the first, without end.
    g_RacedSlot = nullptr; // the competitor's own build runs this hook too
    g_Winner = CreateScriptClassCommandCache(klass, nullptr);
    // A plain store is enough here, as the slot is still empty. When the outer build comes to
    // publish, it finds this pointer and must give up its own cache.
    slot->store(g_Winner);
}
} // namespace

TEST_F(CommandCacheTest, ABuilderThatLosesThePublicationFreesItsCacheAndUsesTheWinner)
{
    RegisterCommandCacheBuildHook(&PublishCompetitorHook);
    serializationtests::ScopedCommandCacheSlot slot;
    g_RacedSlot = &slot.slot;
    g_Winner = nullptr;
    const SerializationCommandList* list =
        GetCachedCommandListFromSlot(slot.slot, FixtureClass("ShapeDerived"), kSafeReadKey, nullptr);
    // Taken out before the first assertion, which may leave the test early. The fixture's TearDown
    // removes only the other hook, so this one would stay in place for later tests.
    UnregisterCommandCacheBuildHook(&PublishCompetitorHook);
    ASSERT_NE(g_Winner, nullptr);
    EXPECT_EQ(slot.slot.load(), g_Winner);
    // The returned list must come from the winner; a list from the loser's cache would already
    // have been freed.
    EXPECT_EQ(list, FindCommandList(*g_Winner, kSafeReadKey));
    // The loser's cache is gone: the memory-label check of this test sees only the winner's, freed
    // with the slot.
}

// Null tells the caller that there is nowhere to keep a list, and it then has to build a temporary
// one, as the first transfer in the test above does.
TEST_F(CommandCacheTest, NoScriptCacheGivesNoCachedList)
{
    EXPECT_EQ(GetCachedCommandList(nullptr, FixtureClass("ShapeBase"), kStreamedReadKey, nullptr), nullptr);
}

// ---- Iterators ----

TEST(CommandIteratorTest, ChildCountsPastTheEndAreClampedAndLogged)
{
    // Three commands give a capacity of four. The bound for children therefore has to be the end
    // of the list and not the end of its memory.
    SerializationCommandList list;
    for (int i = 0; i < 3; ++i)
        PushCommand(list, SerializationCommand{});
    EXPECT_EQ(list.commands.capacity(), 4u);
    // An iterator that has already taken the first command: next stands at the second, and two
    // remain.
    CommandIterator iterator{list.commands.begin(), list.commands.begin() + 1, list.commands.end(), 2};
    LogCapture capture;
    // Asks for five children where two are left. The result covers just those two, and the parent
    // moves past them to the end, so they aren't run a second time as its own commands.
    CommandIterator children = TakeChildCommands(iterator, 5);
    EXPECT_EQ(children.begin, list.commands.begin() + 1);
    EXPECT_EQ(children.end, list.commands.end());
    EXPECT_EQ(children.remaining, 2u);
    EXPECT_EQ(iterator.next, list.commands.end());
    EXPECT_EQ(capture.Count("child commands"), 1u);
}

// Field offsets count from the start of an object, header included. A boxed value adds the offset
// to its address as it is; a struct inside another object has no header, so its 16 bytes are taken
// off again.
TEST(ValueLocationTest, FieldAddressesFollowTheBoxedAndUnboxedRules)
{
    alignas(16) unsigned char memory[128] = {};
    ManagedValueLocation object{true, memory, nullptr, -1};
    EXPECT_EQ(ManagedFieldAddress(object, 24), memory + 24);
    // A struct at outer offset 40, its inner struct at 20, a field at 16 (all header-relative).
    ManagedValueLocation outer{false, memory, nullptr, 40};
    // The inner struct starts at 40 + 20 - 16 = 44. Its first field has offset 16, so it lies at
    // 44 + 16 - 16 = 44 too, right at the start of the struct.
    ManagedValueLocation inner{false, memory, nullptr, 40 + 20 - 16};
    EXPECT_EQ(ManagedFieldAddress(outer, 20), memory + 40 + 20 - 16);
    EXPECT_EQ(ManagedFieldAddress(inner, 16), memory + 40 + 20 - 16 + 16 - 16);
    // A location without an object gives null. Adding the offset anyway would give address 24,
    // which a null check would let through.
    EXPECT_EQ(ManagedFieldAddress(ManagedValueLocation{}, 24), nullptr);
}
