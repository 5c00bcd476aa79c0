// The dump run as a process, as a user runs it: its answer to each kind of input (exit status and the
// first words of its one line on standard error), the fields --objects prints for files of every
// format version and byte order, and the checked-in sample it is shown on in the README.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Tests/ChildProcess.h"
#include "Tests/TemporaryDirectory.h"
#include "Tests/TextLines.h"
#include "Tools/SerializedFileDump/Tests/DumpTestFiles.h"

namespace
{
// This macro and the one for the samples folder must be defined as string literals when the tests
// are compiled, or the file does not build.
const char* const kDump = SERIALIZED_FILE_DUMP_PATH;
const std::string kSamplePath = std::string(SERIALIZED_FILE_DUMP_SAMPLES) + "/sample.assets";
// Ample for any run; only a dump that hangs meets it.
constexpr int kDumpDeadlineSeconds = 60;

// Every test reaches the dump through this function, so a failed start, a hang or a death by
// signal is reported in all of them, whatever else a test checks.
ChildProcessResult RunDump(const std::vector<std::string>& arguments)
{
    ChildProcessResult result = RunChildProcess(kDump, arguments, kDumpDeadlineSeconds);
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot stand in
    // a function that returns one. A failure is recorded and the caller still gets the result.
    EXPECT_TRUE(result.started) << result.error;
    EXPECT_FALSE(result.timedOut) << "the dump did not finish within " << kDumpDeadlineSeconds << " s";
    EXPECT_EQ(result.signal, 0) << "the dump was ended by signal " << result.signal << "\n" << result.err;
    return result;
}

// The string takes its length from the vector, so zero bytes inside the file are kept.
std::string Bytes(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// The standard fixes the sequence std::mt19937 gives for a seed, so the same count and seed make
// the same bytes on every run and platform, and a failing case can be repeated.
std::string RandomBytes(size_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes)
        c = char(random() & 0xFF);
    return bytes;
}

// Writes over four existing bytes; at + 4 must not pass the end, as the indexing is unchecked.
void PutBE32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    // The shifts are 24, 16, 8 and 0, so the value 18 is stored as 00 00 00 12 in hexadecimal.
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = uint8_t(value >> (24 - 8 * i));
}

// Replaces every occurrence, left to right. The search goes on after the inserted text, so a
// replacement that contains the searched text is not replaced again. The searched text must not be
// empty: it would be found at every position and the loop would not end.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// ---- Every kind of input
// -----------------------------------------------------------------------------------

// A damaged copy of the version-17 file.
std::string DamagedFile(void (*damage)(std::vector<uint8_t>&, const SerializedFileLayout&))
{
    // The layout is filled by the same build that makes the bytes, so its offsets fit this file.
    // They describe the file before the damage, which may shorten it.
    SerializedFileLayout layout;
    std::vector<uint8_t> file = BuildDumpFile(DumpFileShape{}, &layout);
    damage(file, layout);
    return Bytes(file);
}

// One row of the input table: how to make the input, how to call the dump on it and what to
// expect. The maker is a plain function pointer, so the lambdas in the table cannot capture
// anything and get the folder as a parameter.
struct InputCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits or underscores.
    const char* name;
    // Makes the input in the folder and returns its path ("" for none).
    std::string (*make)(const TemporaryDirectory& folder);
    // Arguments, "{}" standing for the path.
    std::vector<std::string> arguments;
    // The table uses 0 for a file that was dumped, 1 for an input that was rejected and 64 for a
    // wrong command line.
    int exitCode;
    // The start of standard error, "{}" standing for the path; empty for no output there.
    const char* errorStart;
};

// Each test has a folder of its own, so one fixed file name is enough.
std::string WriteIn(const TemporaryDirectory& folder, const std::string& bytes)
{
    return folder.Write("input.assets", bytes);
}

// The table is built on the first call, which comes from the test suite's instantiation, and stays
// alive for the whole run. A new row becomes a new test without further code.
const std::vector<InputCase>& InputCases()
{
    // Numbers behind the damaged rows: the type count 2 is little-endian, so flipping 0x7F in its
    // highest byte gives 0x7F000002, the 2130706434 of the message. Target platform 9 becomes 13
    // with bit 0x04 flipped. The version lies at offset 8 of the header and is written big-endian
    // although the rest of this file is little-endian. The row "CutInTheMetadata" ends the file
    // just where the object count would begin.
    static const std::vector<InputCase> cases = {
        {"MissingFile",
         [](const TemporaryDirectory& d) { return d.Path() + "/absent.assets"; },
         {"{}"},
         1,
         "cannot open '{}': No such file or directory"},
        {"Folder",
         [](const TemporaryDirectory& d) { return d.Path(); },
         {"{}"},
         1,
         "cannot open '{}': Is a directory"},
        {"NamedPipe",
         [](const TemporaryDirectory& d)
         {
             // If the pipe cannot be made, the text returned in place of a path names no pipe, so
             // the expected message does not appear and the test fails. Nothing ever writes to the
             // pipe, so a dump that opened it for reading could wait until the deadline.
             const std::string path = d.Path() + "/pipe.assets";
             return mkfifo(path.c_str(), 0600) == 0 ? path : std::string("mkfifo failed");
         },
         {"{}"},
         1,
         "not opening '{}': it is a named pipe, not a regular file"},
        {"NamedPipeWithObjects",
         [](const TemporaryDirectory& d)
         {
             // The same pipe with --objects, as the refusal must not depend on the options.
             const std::string path = d.Path() + "/pipe.assets";
             return mkfifo(path.c_str(), 0600) == 0 ? path : std::string("mkfifo failed");
         },
         {"--objects", "{}"},
         1,
         "not opening '{}': it is a named pipe, not a regular file"},
        {"DevZero",
         [](const TemporaryDirectory&) { return std::string("/dev/zero"); },
         {"{}"},
         1,
         "not opening '/dev/zero': it is a character device, not a regular file"},
        {"EmptyFile",
         [](const TemporaryDirectory& d) { return WriteIn(d, ""); },
         {"{}"},
         1,
         "'{}' is not a serialized file: it holds 0 bytes, less than the 20-byte header"},
        {"Random16Bytes",
         [](const TemporaryDirectory& d) { return WriteIn(d, RandomBytes(16, 1)); },
         {"{}"},
         1,
         "'{}' is not a serialized file: it holds 16 bytes"},
        {"Random4KB",
         [](const TemporaryDirectory& d) { return WriteIn(d, RandomBytes(4096, 2)); },
         {"{}"},
         1,
         "'{}' is not a serialized file: its header does not describe it"},
        {"Random1MB",
         [](const TemporaryDirectory& d) { return WriteIn(d, RandomBytes(1 << 20, 3)); },
         {"{}"},
         1,
         "'{}' is not a serialized file: its header does not describe it"},
        {"Text",
         [](const TemporaryDirectory& d) {
             // Longer than the 20-byte header, so the input gets past the check on the length and
             // is rejected for what the header's bytes say.
             return WriteIn(d,
                            "# A project\n\nA README is text, not a serialized file, however long it is.\n");
         },
         {"{}"},
         1,
         "'{}' is not a serialized file: its header does not describe it"},
        {"CutToTheHeader",
         [](const TemporaryDirectory& d)
         { return WriteIn(d, DamagedFile([](auto& f, auto&) { f.resize(kSerializedFileHeaderSize); })); },
         {"{}"},
         1,
         "'{}' is not a valid serialized file: it is cut short (its header gives "},
        {"CutInTheMetadata",
         [](const TemporaryDirectory& d)
         { return WriteIn(d, DamagedFile([](auto& f, auto& l) { f.resize(l.objectCountOffset); })); },
         {"{}"},
         1,
         "'{}' is not a valid serialized file: it is cut short"},
        {"CutInTheObjectData",
         [](const TemporaryDirectory& d)
         { return WriteIn(d, DamagedFile([](auto& f, auto&) { f.pop_back(); })); },
         {"{}"},
         1,
         "'{}' is not a valid serialized file: it is cut short (its header gives "},
        {"NewerVersion",
         [](const TemporaryDirectory& d)
         { return WriteIn(d, DamagedFile([](auto& f, auto&) { PutBE32(f, 8, 18); })); },
         {"{}"},
         1,
         "'{}': the format version 18 is newer than 17, the newest this reader reads"},
        {"FlippedByteOrder",
         [](const TemporaryDirectory& d)
         { return WriteIn(d, DamagedFile([](auto& f, auto&) { f[16] ^= 0x40; })); },
         {"{}"},
         1,
         "'{}' is not a valid serialized file: its header does not describe it (metadata size"},
        {"FlippedTypeCount",
         [](const TemporaryDirectory& d)
         { return WriteIn(d, DamagedFile([](auto& f, auto& l) { f[l.typeCountOffset + 3] ^= 0x7F; })); },
         {"{}"},
         1,
         "'{}' is not a valid serialized file: 2130706434 type records cannot fit"},
        {"FlippedTargetPlatform",
         [](const TemporaryDirectory& d)
         { return WriteIn(d, DamagedFile([](auto& f, auto& l) { f[l.targetPlatformOffset] ^= 0x04; })); },
         {"{}"},
         1,
         "'{}' is not a valid serialized file: The file can not be loaded because it was created for another "
         "build target"},
        {"FlippedObjectStart",
         [](const TemporaryDirectory& d) {
             // Index 1 is the second object's record. The message names the object by its path ID,
             // which is 2 for that one, and the rest of the text is left open because only the
             // start is compared.
             return WriteIn(d,
                            DamagedFile([](auto& f, auto& l) { f[l.objectRecordOffsets[1] + 11] ^= 0x10; }));
         },
         {"{}"},
         1,
         "'{}' is not a valid serialized file: object 2 at"},
        {"ValidFile",
         [](const TemporaryDirectory& d) { return WriteIn(d, Bytes(BuildDumpFile({}))); },
         {"{}"},
         0,
         ""},
        {"ValidFileWithObjects",
         [](const TemporaryDirectory& d) { return WriteIn(d, Bytes(BuildDumpFile({}))); },
         {"--objects", "{}"},
         0,
         ""},
        {"NoArguments",
         [](const TemporaryDirectory&) { return std::string(); },
         {},
         64,
         "serialized-file-dump: no FILE given"},
        {"UnknownOption",
         [](const TemporaryDirectory& d) { return WriteIn(d, ""); },
         {"--frobnicate", "{}"},
         64,
         "serialized-file-dump: unknown option '--frobnicate'"},
        {"SlipOfAnOption",
         [](const TemporaryDirectory& d) { return WriteIn(d, ""); },
         {"--objcets", "{}"},
         64,
         "serialized-file-dump: unknown option '--objcets' (did you mean '--objects'?)"},
        {"TwoFiles",
         [](const TemporaryDirectory& d) { return WriteIn(d, ""); },
         {"{}", "{}"},
         64,
         "serialized-file-dump: more than one FILE given"},
    };
    return cases;
}

void PrintTo(const InputCase& c, std::ostream* out)
{
    *out << c.name;
}

// Adds nothing to the base class; it exists to give the parameterized tests below a suite name.
class DumpInput : public ::testing::TestWithParam<InputCase>
{
};

// Makes the input in a fresh folder, puts its path in place of "{}" in both the arguments and the
// expected message, runs the dump and compares exit status, standard error and standard output.
TEST_P(DumpInput, GivesItsExitCodeAndOneHonestLine)
{
    const InputCase& c = GetParam();
    TemporaryDirectory folder("dump-input");
    // Stops here if no folder could be made, since the makers append file names to this path and
    // would otherwise point at the root folder.
    ASSERT_FALSE(folder.Path().empty());
    const std::string path = c.make(folder);
    std::vector<std::string> arguments;
    // An argument is replaced even where "{}" is only a part of it. A row without arguments runs
    // the dump with none, and its path goes unused.
    for (const std::string& argument : c.arguments)
        arguments.push_back(Replace(argument, "{}", path));

    const ChildProcessResult result = RunDump(arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    const std::string expected = Replace(c.errorStart, "{}", path);
    // The empty case needs its own check, because every text starts with the empty string and the
    // comparison below would accept any output.
    if (expected.empty())
    {
        EXPECT_EQ(result.err, "");
    }
    else
    {
        // Compares only as many characters as are expected, so a message may go on with details.
        // One that is shorter than expected counts as different.
        EXPECT_EQ(result.err.compare(0, expected.size(), expected), 0)
            << "standard error: " << result.err << "\nexpected to start with: " << expected;
        // Left out for status 64: a wrong command line may print more than one line, and this test
        // sets no limit there.
        if (c.exitCode == 1)
        {
            EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
            EXPECT_EQ(result.out, "") << "a rejected file prints nothing else";
        }
    }
    if (c.exitCode == 0)
    {
        // Both rows with status 0 use the file with two objects. The newline in the searched text
        // keeps a count such as 20 from matching.
        EXPECT_NE(result.out.find("Objects: 2\n"), std::string::npos) << result.out;
    }
}

// ValuesIn copies the rows, and the lambda turns each row's name into the test's name, as in
// Inputs/DumpInput.GivesItsExitCodeAndOneHonestLine/MissingFile.
INSTANTIATE_TEST_SUITE_P(Inputs, DumpInput, ::testing::ValuesIn(InputCases()),
                         [](const ::testing::TestParamInfo<InputCase>& info)
                         { return std::string(info.param.name); });

// Each damaged file ends the run by itself, with 0 (damage the format cannot notice, such as a changed
// value) or 1 and a line naming the file; a truncated file is always rejected.
void ExpectAnAnswerForEach(const std::vector<std::vector<uint8_t>>& files, bool alwaysRejected)
{
    // One folder and one path serve all files; each round overwrites the file of the round before.
    TemporaryDirectory folder("dump-damage");
    const std::string path = folder.Path() + "/damaged.assets";
    for (size_t i = 0; i < files.size(); ++i)
    {
        // Adds the file's index and size to any failure in this round, including those recorded
        // inside RunDump. Without it, a failure in the loop would not say which file caused it.
        SCOPED_TRACE("damaged file " + std::to_string(i) + " of " + std::to_string(files[i].size()) +
                     " bytes");
        // The stream is a temporary that ends with this statement, so the bytes are flushed and
        // the file is closed before the dump starts. Truncating matters when a file is shorter
        // than the one before it, whose tail would otherwise remain.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << Bytes(files[i]);
        const ChildProcessResult result = RunDump({"--objects", path});
        if (alwaysRejected)
        {
            EXPECT_EQ(result.exitCode, 1);
        }
        else
        {
            // Either answer is accepted here. A crash or a hang still fails, through the checks in
            // RunDump.
            EXPECT_TRUE(result.exitCode == 0 || result.exitCode == 1) << result.exitCode;
        }
        if (result.exitCode == 1)
        {
            // Position 0, so the quoted path has to open the message and not merely occur in it.
            EXPECT_EQ(result.err.find("'" + path + "'"), 0u) << result.err;
        }
    }
}

TEST(DumpDamage, TruncationsAreRejected)
{
    const std::vector<uint8_t> valid = BuildDumpFile({});
    // These lengths sit on the edges: nothing, one byte, one byte either side of the complete
    // header, the header alone, and a file that lacks only its last byte.
    std::vector<size_t> lengths = {0,
                                   1,
                                   kSerializedFileHeaderSize - 1,
                                   kSerializedFileHeaderSize,
                                   kSerializedFileHeaderSize + 1,
                                   valid.size() - 1};
    // Steps through the rest of the file. The sample's last object ends at 1808 + 512 = 2320, so
    // the lengths are 97, 330 and so on up to 2194, ten in all, which cut both the metadata and
    // the objects' data.
    for (size_t length = 97; length < valid.size(); length += 233)
        lengths.push_back(length);
    std::vector<std::vector<uint8_t>> files;
    for (size_t length : lengths)
        files.emplace_back(valid.begin(), valid.begin() + std::ptrdiff_t(length));
    // Here 0 is no valid answer: the header gives the file's size, so even the loss of one byte
    // can be noticed.
    ExpectAnAnswerForEach(files, true);
}

TEST(DumpDamage, ByteFlipsEndWithAnAnswer)
{
    // One undamaged file is kept and copied for each flip, so the damage does not add up from file
    // to file.
    const std::vector<uint8_t> valid = BuildDumpFile({});
    std::vector<size_t> offsets;
    // Offsets 0, 3, 6 and so on to 18, which reach each of the header's four-byte numbers and the
    // bytes after them.
    for (size_t at = 0; at < kSerializedFileHeaderSize; at += 3)
        offsets.push_back(at);
    // From offset 25 in steps of 149, up to 2260 for a file of 2320 bytes: sixteen offsets spread
    // over the metadata and the objects' data.
    for (size_t at = kSerializedFileHeaderSize + 5; at < valid.size(); at += 149)
        offsets.push_back(at);
    std::vector<std::vector<uint8_t>> files;
    for (size_t at : offsets)
    {
        files.push_back(valid);
        // The mask is not zero, so the byte is sure to change, whatever its value was. 0xA5 flips
        // four of its eight bits, high and low ones alike.
        files.back()[at] ^= 0xA5;
    }
    // Not always rejected: a flip inside a number of an object's data, for instance, gives another
    // valid number.
    ExpectAnAnswerForEach(files, false);
}

// Help that was asked for is a success: it goes to standard output with status 0, unlike the
// message for a wrong command line.
TEST(DumpUsage, HelpListsTheOptionsAndExitCodes)
{
    const ChildProcessResult result = RunDump({"--help"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    // The spaces around 0, 1 and 64 make the search find the entries of the list of exit codes and
    // not digits elsewhere in the text.
    for (const char* text :
         {"usage: serialized-file-dump", "--tree", "--objects", "--help", "  0 ", "  1 ", "  64 "})
        EXPECT_NE(result.out.find(text), std::string::npos) << text << " in\n" << result.out;
}

// ---- The fields of every version and byte order
// -------------------------------------------------------------

std::vector<DumpFileShape> AllShapes()
{
    // Versions 9 to 17 in two byte orders give 18 shapes with trees. Shapes without trees start at
    // version 13 and add 10, so there are 28 tests. A newer newest version would join by itself.
    std::vector<DumpFileShape> shapes;
    for (uint32_t version = 9; version <= kSerializedFileNewestVersion; ++version)
        for (bool bigEndian : {false, true})
            for (bool trees : {true, false})
                if (trees || version >= 13)
                    shapes.push_back(DumpFileShape{version, bigEndian, trees});
    return shapes;
}

// An empty fixture that runs the same test once for each shape.
class DumpObjects : public ::testing::TestWithParam<DumpFileShape>
{
};

// Writes the file for one shape, dumps it with --objects and looks for each expected line. The
// order of the lines is not checked here; the golden text of the sample does that.
TEST_P(DumpObjects, PrintEveryFieldAsWritten)
{
    const DumpFileShape shape = GetParam();
    TemporaryDirectory folder("dump-objects");
    const std::string path = folder.Write("shape.assets", Bytes(BuildDumpFile(shape)));
    const ChildProcessResult result = RunDump({"--objects", path});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::vector<std::string> lines = TextLines(result.out);
    // Compares whole lines, indentation included, so a field printed at the wrong depth or with
    // extra text after its value is not found.
    const auto has = [&](const std::string& line)
    { return std::find(lines.begin(), lines.end(), line) != lines.end(); };

    EXPECT_TRUE(has("Format version: " + std::to_string(shape.version)));
    EXPECT_TRUE(has(std::string("Byte order: ") + (shape.bigEndian ? "big-endian" : "little-endian")));
    // The sizes are taken from the builders and not written as numbers, so they follow a change of
    // the fields. For the present fields they are 176 and 512 bytes.
    const size_t settingsSize = BuildSettingsObject(shape.bigEndian).Data().size();
    const size_t listSize = BuildListObject(shape.bigEndian).Data().size();
    if (!shape.typeTrees)
    {
        // Both objects listed with their sizes, and no field read.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l)
                                { return l.find("): (no type tree)") != std::string::npos; }),
                  2)
            << result.out;
        // Without a tree there is no type name to print, so the parentheses start with the class
        // ID. With a tree the name comes first, as checked further down.
        EXPECT_NE(result.out.find("Object 1 (class 1001, " + std::to_string(settingsSize) + " bytes at "),
                  std::string::npos)
            << result.out;
        EXPECT_NE(result.out.find("Object 2 (class 1002, " + std::to_string(listSize) + " bytes at "),
                  std::string::npos)
            << result.out;
        EXPECT_FALSE(has("  m_Count (int): -42"));
        // The checks below need a tree, so a shape without one ends here.
        return;
    }
    EXPECT_NE(
        result.out.find("Object 1 (DumpSettings, class 1001, " + std::to_string(settingsSize) + " bytes at "),
        std::string::npos)
        << result.out;
    // The text of the fields is the same for every shape, which is why one list serves all
    // versions and both byte orders.
    for (const std::string& line : ExpectedFieldLines())
        EXPECT_TRUE(has(line)) << "missing: " << line << "\nin:\n" << result.out;
    // Only the first 16 elements are shown.
    EXPECT_FALSE(has("    [16] (Item)"));
    // The items vary in size and the pairs do not, so the limit is checked for both kinds of
    // element. Index 16 would be the seventeenth.
    EXPECT_FALSE(has("    [16] (pair)"));
}

// The names come from ShapeName, so a single shape can be picked with a test filter such as one
// ending in V17LittleEndianWithTrees.
INSTANTIATE_TEST_SUITE_P(Shapes, DumpObjects, ::testing::ValuesIn(AllShapes()),
                         [](const ::testing::TestParamInfo<DumpFileShape>& info)
                         { return ShapeName(info.param); });

// The object table without --objects: path ID, class, type index, offset, size and the tree's name.
TEST(DumpObjectTable, ListsEveryObjectWithoutOptions)
{
    // Uses the default shape, and the layout filled by Build supplies the offsets the table should
    // show, so they are not written here as numbers.
    TemporaryDirectory folder("dump-table");
    SerializedFileLayout layout;
    const std::string path = folder.Write("table.assets", Bytes(BuildDumpFile({}, &layout)));
    const ChildProcessResult result = RunDump({path});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Room to spare: the columns, the spaces between them and the longer name, DumpSettings, come
    // to 78 characters.
    char row[160];
    // The widths must match the dump's own table exactly, since the row is searched as text. The 1
    // is the path ID and the 0 the index of the type added first; in the sample this row ends in
    // offset 1632, size 176 and DumpSettings.
    std::snprintf(row, sizeof(row), "  %20d %11d %5d %12zu %10zu  %s", 1, kSettingsClassID, 0,
                  layout.objectDataOffsets[0], BuildSettingsObject(false).Data().size(), "DumpSettings");
    // The added newline makes the name the end of the row, so anything printed after it fails the
    // test.
    EXPECT_NE(result.out.find(std::string(row) + "\n"), std::string::npos) << row << "\nin:\n" << result.out;
    // The second type and object: path ID 2 and type index 1. In the sample the offset is 1632 +
    // 176 = 1808, directly after the first object.
    std::snprintf(row, sizeof(row), "  %20d %11d %5d %12zu %10zu  %s", 2, kListClassID, 1,
                  layout.objectDataOffsets[1], BuildListObject(false).Data().size(), "DumpList");
    EXPECT_NE(result.out.find(std::string(row) + "\n"), std::string::npos) << row << "\nin:\n" << result.out;
    EXPECT_EQ(result.out.find("m_Count"), std::string::npos) << "fields only with --objects";
}

// ---- Trees and data as the engine makes them --------------------------------------------------------------

// A value whose tree comes from the engine's type-tree builder and whose bytes from its streamed
// write, so the dump is checked against the engine's own shapes, not only the test builder's.
struct EngineShaped
{
    int32_t m_Count = -7;
    core::string m_Name{"made by the engine"};
    bool m_On = true;
    dynamic_array<float> m_Weights;
    uint16_t m_Port = 8080;
    int32_t m_Class = 212; // a type reference, stored by class ID

    // This name becomes the root type in the tree, and the dump prints it in the object's heading.
    static const char* GetTypeString() { return "EngineShaped"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The same calls produce the tree and the bytes, so their order here is both the order of
        // the nodes and that of the stored values.
        transfer.Transfer(m_Count, "m_Count");
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_On, "m_On");
        // The bool takes a single byte; aligning pads it so that the element count of m_Weights
        // starts on a multiple of four. The call after the two-byte m_Port does the same for
        // m_Class.
        transfer.Align();
        transfer.Transfer(m_Weights, "m_Weights");
        transfer.Transfer(m_Port, "m_Port");
        transfer.Align();
        // Sets the type name in the tree to "Type*" where the C++ type is int32_t. The dump then
        // prints that name with the number.
        transfer.TransferWithTypeString(m_Class, "m_Class", "Type*");
    }
};

TEST(DumpEngineTrees, FieldsOfAnEngineWrittenValue)
{
    EngineShaped value;
    // Both weights are exact in binary, so they print as 0.25 and -1.5 without rounding digits.
    value.m_Weights.push_back(0.25f);
    value.m_Weights.push_back(-1.5f);
    SerializedFileWriterType type;
    type.classID = 3000;
    // The tree is built from the same value that is written below. Tree and bytes have to come
    // from the same Transfer, or the dump would read the fields at wrong places.
    BuildTypeTreeOf(value, "Base", type.tree, 0);
    dynamic_array<uint8_t> bytes;
    // An ASSERT, since without these bytes there would be no object to dump.
    ASSERT_TRUE(WriteValueToMemory(value, bytes));
    SerializedFileWriter writer;
    SerializedFileWriterObject object;
    object.pathID = 9;
    object.typeIndex = writer.AddType(type);
    // The bytes go into the file as they are, with no conversion of byte order, so the order the
    // writer uses by default has to be the one they were written in.
    object.data.assign(bytes.begin(), bytes.end());
    writer.AddObject(object);
    TemporaryDirectory folder("dump-engine");
    const std::string path = folder.Write("engine.assets", Bytes(writer.Build()));

    const ChildProcessResult result = RunDump({"--objects", path});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string expected =
        "Object 9 (EngineShaped, class 3000, " + std::to_string(bytes.size()) + " bytes at ";
    EXPECT_NE(result.out.find(expected), std::string::npos) << result.out;
    // Each text carries its indentation and its newline, so a longer value after the expected one,
    // such as 80801 for the port, does not match.
    for (const char* line : {"  m_Count (int): -7\n", "  m_Name (string): \"made by the engine\"\n",
                             "  m_On (bool): true\n", "  m_Weights (vector): 2 elements: 0.25, -1.5\n",
                             "  m_Port (UInt16): 8080\n", "  m_Class (Type*): 212\n"})
        EXPECT_NE(result.out.find(line), std::string::npos) << line << "in:\n" << result.out;
}

// ---- Objects whose fields cannot be read
// ---------------------------------------------------------------------

struct BrokenObjectCase
{
    // Used as the test's name, so it must be unique among the cases and hold only letters, digits
    // or underscores.
    const char* name;
    // Builds the first object; the second is always the intact settings object.
    StoredObjectBuilder (*build)();
    const char* printedBefore; // a line printed before the failure ("" for none)
    const char* failure;       // the reason after "cannot be read further: "
};

const std::vector<BrokenObjectCase>& BrokenObjectCases()
{
    // Each builder first makes a valid object and then changes or adds bytes, so the tree stays
    // intact and only the data is wrong. All objects here are little-endian, which decides the
    // bytes to patch in a count.
    static const std::vector<BrokenObjectCase> cases = {
        {"StringPastTheEnd",
         []
         {
             StoredObjectBuilder b("Broken", false);
             b.Value(b.Root(), "int", "m_Before", int32_t(7));
             b.String(b.Root(), "m_Name", "abc");
             // The int fills offsets 0 to 3, so the string's count starts at 4. The bytes E8 03
             // make 0x03E8, which is 1000, while the three characters and one byte of padding are
             // the 4 bytes left.
             b.Data()[4] = 0xE8; // the count: 1000
             b.Data()[5] = 0x03;
             return b;
         },
         "  m_Before (int): 7", "m_Name: 1000 bytes for the characters, only 4 left in the object"},
        {"NegativeCount",
         []
         {
             StoredObjectBuilder b("Broken", false);
             b.IntVector(b.Root(), "m_Values", {1, 2});
             // Offset 3 is the highest byte of the count 2. Setting it to 0x80 gives 0x80000002,
             // which as a signed number is -2147483646.
             b.Data()[3] = 0x80;
             return b;
         },
         "", "m_Values: negative element count -2147483646"},
        {"CountBeyondTheBytes",
         []
         {
             StoredObjectBuilder b("Broken", false);
             b.IntVector(b.Root(), "m_Values", {1, 2});
             // The count 2 becomes 0x00100002, or 1048578. It is positive, so only a comparison
             // with the bytes left, 8 for the two ints, shows that it is wrong.
             b.Data()[2] = 0x10;
             return b;
         },
         "", "m_Values: 1048578 elements of at least 4 bytes cannot fit the 8 bytes left in the object"},
        {"BytesLeftOver",
         []
         {
             StoredObjectBuilder b("Broken", false);
             b.Value(b.Root(), "int", "m_Only", int32_t(1));
             // Put adds bytes without adding a node to the tree, so the object has 8 bytes and its
             // fields account for 4.
             b.Put(int32_t(2));
             return b;
         },
         "  m_Only (int): 1", "the fields end after 4 of the object's 8 bytes"},
        {"ElementPastTheEnd",
         []
         {
             StoredObjectBuilder b("Broken", false);
             const TypeTreeIterator items = b.Struct(b.Root(), "vector", "m_Names");
             const TypeTreeIterator array = b.ArrayOf(items, 2);
             b.SetDescribing(true);
             b.String(array, "data", "");
             b.SetDescribing(false);
             // The first element is whole and the second is only a count of 400 with nothing after
             // it. The failure must therefore name index 1 and report 0 bytes left.
             b.PutString("one");
             b.Put(int32_t(400));
             return b;
         },
         "", "m_Names[1]: 400 bytes for the characters, only 0 left in the object"},
    };
    return cases;
}

void PrintTo(const BrokenObjectCase& c, std::ostream* out)
{
    *out << c.name;
}

// An empty fixture that ties the cases above to the test below.
class DumpBrokenObject : public ::testing::TestWithParam<BrokenObjectCase>
{
};

// Puts a broken object before an intact one in the same file. The dump has to report the first
// one's failure on both output streams and keep the lines it had already printed.
TEST_P(DumpBrokenObject, PrintsWhatWasReadAndTheReasonThenGoesOn)
{
    const BrokenObjectCase& c = GetParam();
    SerializedFileWriter writer;
    // Named objects and not temporaries, because both the type and the data are taken from the
    // same builder.
    StoredObjectBuilder broken = c.build();
    StoredObjectBuilder intact = BuildSettingsObject(false);
    SerializedFileWriterObject first;
    first.pathID = 5;
    // Class 2000 keeps the broken type apart from the settings type, and path ID 5 is what the
    // message must show.
    first.typeIndex = writer.AddType(broken.Type(2000));
    first.data = broken.Data();
    writer.AddObject(first);
    SerializedFileWriterObject second;
    second.pathID = 6;
    second.typeIndex = writer.AddType(intact.Type(kSettingsClassID));
    second.data = intact.Data();
    writer.AddObject(second);
    TemporaryDirectory folder("dump-broken");
    const std::string path = folder.Write("broken.assets", Bytes(writer.Build()));

    const ChildProcessResult result = RunDump({"--objects", path});
    EXPECT_EQ(result.exitCode, 1);
    // The whole of standard error is compared, so there must be exactly one message, about object
    // 5 and ending in a newline. Status 1 goes with printed output here, unlike for a rejected
    // file, which prints nothing on standard output.
    EXPECT_EQ(result.err, "'" + path + "': object 5 cannot be read: " + c.failure + "\n");
    const std::vector<std::string> lines = TextLines(result.out);
    const auto at = [&](const std::string& line)
    { return std::find(lines.begin(), lines.end(), line) - lines.begin(); };
    const auto failureLine = at(std::string("  cannot be read further: ") + c.failure);
    // A line that was not printed gets the index lines.size(). Stopping here keeps the comparisons
    // below from using such an index for the failure.
    ASSERT_LT(size_t(failureLine), lines.size()) << result.out;
    if (c.printedBefore[0] != '\0')
    {
        // Also fails if the earlier line was not printed at all, as its index would then be
        // lines.size().
        EXPECT_LT(at(c.printedBefore), failureLine) << result.out;
    }
    // The next object is read in full.
    EXPECT_GT(at("  m_Last (int): 12345"), failureLine) << result.out;
}

// Names each test after its case, as in
// Cases/DumpBrokenObject.PrintsWhatWasReadAndTheReasonThenGoesOn/NegativeCount.
INSTANTIATE_TEST_SUITE_P(Cases, DumpBrokenObject, ::testing::ValuesIn(BrokenObjectCases()),
                         [](const ::testing::TestParamInfo<BrokenObjectCase>& info)
                         { return std::string(info.param.name); });

// ---- The checked-in sample
// ---------------------------------------------------------------------------------

std::string ReadFile(const std::string& path)
{
    // Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty string,
    // which the sample test then reports as a difference of 0 bytes against the written size.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Ties the sample to the builders: a change to their fields or to the writer's output fails here
// until the sample is replaced.
TEST(DumpSample, CheckedInSampleIsWhatTheWriterWrites)
{
    const std::string written = Bytes(BuildDumpFile({}));
    const std::string checkedIn = ReadFile(kSamplePath);
    // Compared by hand and not with EXPECT_EQ, which would print both binary files into the
    // message on a difference.
    if (checkedIn != written)
    {
        // TempDir ends with a path separator, so the name is appended directly. The file is left
        // in place because the failure message asks for it to be copied.
        const std::string fresh = std::string(testing::TempDir()) + "sample.assets";
        // The stream is closed at the end of this statement, so the file is complete by the time
        // the message names it.
        std::ofstream(fresh, std::ios::binary) << written;
        FAIL() << kSamplePath << " differs from what the writer writes now (" << checkedIn.size()
               << " against " << written.size() << " bytes); if the change is meant, copy " << fresh
               << " over it";
    }
}

// The whole output for one file, as the README shows it.
const char kSampleGolden[] = R"(File: SAMPLE
Format version: 17
Byte order: little-endian
Engine version: 2018.2.18f1
Target platform: 9
Type trees: yes
Types: 2
  [0] class 1001 stripped 0 script -1 hash 000003e9000000000000000000000000 DumpSettings
  [1] class 1002 stripped 0 script -1 hash 000003ea000000000000000000000000 DumpList
Objects: 2
               path ID       class  type       offset       size  name
                     1        1001     0         1632        176  DumpSettings
                     2        1002     1         1808        512  DumpList
Script types: 0
Externals: 1
  [0] "library/textures.assets" type 0 GUID 11111111222222223333333344444444
Object 1 (DumpSettings, class 1001, 176 bytes at 1632):
  m_Name (string): "dump \"sample\"\n"
  m_Count (int): -42
  m_Flags (unsigned int): 4000000000
  m_Small (SInt16): -3
  m_Tiny (UInt8): 200
  m_Letter (char): 'Q'
  m_Enabled (bool): true
  m_Ratio (float): 0.1
  m_Precise (double): 0.3333333333333333
  m_Big (SInt64): -9000000000000
  m_Huge (UInt64): 18000000000000000000
  m_Values (vector): 20 elements: 0, 1, 4, 9, 16, 25, 36, 49, 64, 81, 100, 121, 144, 169, 196, 225, ... (4 more)
  m_Target (PPtr<Texture2D>): file 1, path ID 77
  m_Offset (Vector3f)
    x (float): 1.5
    y (float): -2
    z (float): 1e-07
  m_Last (int): 12345
Object 2 (DumpList, class 1002, 512 bytes at 1808):
  m_Items (vector): 18 elements
    [0] (Item)
      m_Id (int): 100
      m_Label (string): "item 0"
    [1] (Item)
      m_Id (int): 101
      m_Label (string): "item 1"
    [2] (Item)
      m_Id (int): 102
      m_Label (string): "item 2"
    [3] (Item)
      m_Id (int): 103
      m_Label (string): "item 3"
    [4] (Item)
      m_Id (int): 104
      m_Label (string): "item 4"
    [5] (Item)
      m_Id (int): 105
      m_Label (string): "item 5"
    [6] (Item)
      m_Id (int): 106
      m_Label (string): "item 6"
    [7] (Item)
      m_Id (int): 107
      m_Label (string): "item 7"
    [8] (Item)
      m_Id (int): 108
      m_Label (string): "item 8"
    [9] (Item)
      m_Id (int): 109
      m_Label (string): "item 9"
    [10] (Item)
      m_Id (int): 110
      m_Label (string): "item 10"
    [11] (Item)
      m_Id (int): 111
      m_Label (string): "item 11"
    [12] (Item)
      m_Id (int): 112
      m_Label (string): "item 12"
    [13] (Item)
      m_Id (int): 113
      m_Label (string): "item 13"
    [14] (Item)
      m_Id (int): 114
      m_Label (string): "item 14"
    [15] (Item)
      m_Id (int): 115
      m_Label (string): "item 15"
    ... 2 more elements
  m_AfterItems (int): -1
  m_Pairs (map): 20 elements
    [0] (pair)
      first (int): 0
      second (float): 0.5
    [1] (pair)
      first (int): 1
      second (float): 1.5
    [2] (pair)
      first (int): 2
      second (float): 2.5
    [3] (pair)
      first (int): 3
      second (float): 3.5
    [4] (pair)
      first (int): 4
      second (float): 4.5
    [5] (pair)
      first (int): 5
      second (float): 5.5
    [6] (pair)
      first (int): 6
      second (float): 6.5
    [7] (pair)
      first (int): 7
      second (float): 7.5
    [8] (pair)
      first (int): 8
      second (float): 8.5
    [9] (pair)
      first (int): 9
      second (float): 9.5
    [10] (pair)
      first (int): 10
      second (float): 10.5
    [11] (pair)
      first (int): 11
      second (float): 11.5
    [12] (pair)
      first (int): 12
      second (float): 12.5
    [13] (pair)
      first (int): 13
      second (float): 13.5
    [14] (pair)
      first (int): 14
      second (float): 14.5
    [15] (pair)
      first (int): 15
      second (float): 15.5
    ... 4 more elements
  m_AfterPairs (int): -2
  m_Bytes (vector): 40 elements: 0, 7, 14, 21, 28, 35, 42, 49, 56, 63, 70, 77, 84, 91, 98, 105, ... (24 more)
  m_Last (int): 54321
)";

// Compares every line and its order, so any change in the dump's layout or in the sample needs a
// change to the golden text. Its numbers hang together: object 1 starts at 1632 and has 176 bytes,
// so object 2 starts at 1808.
TEST(DumpSample, ObjectsOfTheSampleAsTheReadmeShowsThem)
{
    const ChildProcessResult result = RunDump({"--objects", kSamplePath});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // The first line of the output holds the path of the sample, which differs between checkouts,
    // so the path is replaced by the word SAMPLE before the comparison.
    EXPECT_EQ(Replace(result.out, kSamplePath, "SAMPLE"), kSampleGolden);
}
} // namespace
