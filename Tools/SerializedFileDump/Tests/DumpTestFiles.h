/*
 * Builds, in memory, a serialized file with two objects of fixed content, so that tests can
 * compare the dump's output with known text. Each object builder lays down an object's type tree
 * and its bytes together; BuildDumpWriter then registers the types, the objects and one external
 * reference, and BuildDumpFile turns the writer into bytes. The expected lines are written out
 * separately from the values, so a value changed in a builder has to change there too, and in the
 * golden text and the checked-in sample that the tests compare with.
 */
#pragma once
// The files the dump's tests run the dump on: two objects written by the file writer in any format
// version, byte order and with or without type trees, and the lines the dump prints for their fields.
// The checked-in sample (samples/sample.assets) is the version-17 little-endian file with trees.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "Tools/SerializedFileDump/Tests/StoredObjectBuilder.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

// AllShapes fills this by position, so the order of the fields matters as well as their defaults.
struct DumpFileShape
{
    uint32_t version = 17;
    bool bigEndian = false;
    bool typeTrees = true;
};

// Also serves as the suffix of a test name, so it holds only letters and digits and differs for
// every shape: {13, true, false} gives V13BigEndianWithoutTrees.
inline std::string ShapeName(const DumpFileShape& shape)
{
    return "V" + std::to_string(shape.version) + (shape.bigEndian ? "BigEndian" : "LittleEndian") +
           (shape.typeTrees ? "WithTrees" : "WithoutTrees");
}

// How a test parameter shows in the test's messages.
inline void PrintTo(const DumpFileShape& shape, std::ostream* out)
{
    *out << ShapeName(shape);
}

// Tests spell these two numbers out in the text they expect, as "class 1001" and "class 1002".
inline constexpr int32_t kSettingsClassID = 1001;
inline constexpr int32_t kListClassID = 1002;

// "DumpSettings": one field of every basic type, a vector, a reference and a nested structure.
inline StoredObjectBuilder BuildSettingsObject(bool bigEndian)
{
    StoredObjectBuilder b("DumpSettings", bigEndian);
    const TypeTreeIterator root = b.Root();
    // The quotes and the newline make the dump escape characters. The 14 characters are stored
    // after a 4-byte count and before 2 bytes of padding, 20 bytes in all.
    b.String(root, "m_Name", "dump \"sample\"\n");
    b.Value(root, "int", "m_Count", int32_t(-42));
    // Above 2147483647, so a signed read would print -294967296. m_Tiny (200, or -56 if signed)
    // and m_Huge put the same question for their widths.
    b.Value(root, "unsigned int", "m_Flags", uint32_t(4000000000u));
    b.Value(root, "SInt16", "m_Small", int16_t(-3));
    b.Value(root, "UInt8", "m_Tiny", uint8_t(200));
    b.Value(root, "char", "m_Letter", 'Q');
    b.Value(root, "bool", "m_Enabled", true);
    // m_Small to m_Enabled take 5 bytes and end at offset 33, so aligning moves m_Ratio to offset
    // 36.
    b.AlignAfterLast(root);
    b.Value(root, "float", "m_Ratio", 0.1f);
    b.Value(root, "double", "m_Precise", 1.0 / 3.0);
    b.Value(root, "SInt64", "m_Big", int64_t(-9000000000000));
    b.Value(root, "UInt64", "m_Huge", uint64_t(18000000000000000000ull));
    std::vector<int32_t> squares;
    // Twenty elements are four more than the dump shows on the line.
    for (int32_t i = 0; i < 20; ++i)
        squares.push_back(i * i);
    b.IntVector(root, "m_Values", squares);
    b.Reference(root, "PPtr<Texture2D>", "m_Target", 1, 77);
    const TypeTreeIterator offset = b.Struct(root, "Vector3f", "m_Offset");
    b.Value(offset, "float", "x", 1.5f);
    b.Value(offset, "float", "y", -2.0f);
    b.Value(offset, "float", "z", 1e-7f);
    b.Value(root, "int", "m_Last", int32_t(12345));
    return b;
}

// "DumpList": arrays longer than the dump shows, of variable-size and of fixed-size structures,
// and a byte vector, each followed by a field that shows the walk landed right.
inline StoredObjectBuilder BuildListObject(bool bigEndian)
{
    StoredObjectBuilder b("DumpList", bigEndian);
    const TypeTreeIterator root = b.Root();

    const TypeTreeIterator items = b.Struct(root, "vector", "m_Items");
    const TypeTreeIterator itemArray = b.ArrayOf(items, 18);
    // While describing is on, the calls add nodes to the tree and no bytes, so the values passed
    // are placeholders. It has to be off again before the elements' own bytes are put.
    b.SetDescribing(true);
    const TypeTreeIterator item = b.Struct(itemArray, "Item", "data");
    b.Value(item, "int", "m_Id", int32_t(0));
    b.String(item, "m_Label", "");
    b.SetDescribing(false);
    // The number of rounds must equal the 18 given to ArrayOf, and the puts must follow the
    // described order, an int and then a string, because the tree is all that tells a reader where
    // each value lies.
    for (int32_t i = 0; i < 18; ++i)
    {
        b.Put(int32_t(100 + i));
        b.PutString("item " + std::to_string(i));
    }
    b.Value(root, "int", "m_AfterItems", int32_t(-1));

    const TypeTreeIterator pairs = b.Struct(root, "map", "m_Pairs");
    const TypeTreeIterator pairArray = b.ArrayOf(pairs, 20);
    b.SetDescribing(true);
    const TypeTreeIterator pair = b.Struct(pairArray, "pair", "data");
    b.Value(pair, "int", "first", int32_t(0));
    b.Value(pair, "float", "second", 0.0f);
    b.SetDescribing(false);
    // Every pair takes 8 bytes, and i + 0.5 is exact in a float, so it prints as a short decimal
    // such as 3.5.
    for (int32_t i = 0; i < 20; ++i)
    {
        b.Put(int32_t(i));
        b.Put(float(i) + 0.5f);
    }
    b.Value(root, "int", "m_AfterPairs", int32_t(-2));

    std::vector<uint8_t> bytes;
    // From i = 37 the product passes 255 and wraps (259 becomes 3). The sixteen elements the dump
    // shows end at 105, before that.
    for (int i = 0; i < 40; ++i)
        bytes.push_back(uint8_t(i * 7));
    b.ByteVector(root, "m_Bytes", bytes);
    b.Value(root, "int", "m_Last", int32_t(54321));
    return b;
}

inline SerializedFileWriter BuildDumpWriter(const DumpFileShape& shape)
{
    SerializedFileWriterSettings settings;
    settings.formatVersion = shape.version;
    settings.bigEndian = shape.bigEndian;
    settings.typeTrees = shape.typeTrees;
    SerializedFileWriter writer(settings);
    // The objects' bytes are handed over ready made, so they have to be built in the same byte
    // order as the one in the settings.
    StoredObjectBuilder settingsObject = BuildSettingsObject(shape.bigEndian);
    StoredObjectBuilder listObject = BuildListObject(shape.bigEndian);
    // The returned index ties an object to its type; the dump's object table shows it as 0 for the
    // settings and 1 for the list.
    const size_t settingsType = writer.AddType(settingsObject.Type(kSettingsClassID));
    const size_t listType = writer.AddType(listObject.Type(kListClassID));
    SerializedFileWriterObject first;
    first.pathID = 1;
    first.typeIndex = settingsType;
    first.data = settingsObject.Data();
    writer.AddObject(first);
    SerializedFileWriterObject second;
    second.pathID = 2;
    second.typeIndex = listType;
    second.data = listObject.Data();
    writer.AddObject(second);
    const uint32_t guid[4] = {0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u};
    writer.AddExternal("library/textures.assets", guid, 0);
    return writer;
}

// When layout is given, it receives the offsets of parts of the finished bytes, which tests use to
// aim damage at one field or to check the object table.
inline std::vector<uint8_t> BuildDumpFile(const DumpFileShape& shape, SerializedFileLayout* layout = nullptr)
{
    return BuildDumpWriter(shape).Build(layout);
}

// The lines --objects prints for the two objects' fields (whatever the version and byte order).
inline std::vector<std::string> ExpectedFieldLines()
{
    // Only some elements are listed here: 0 and 15 are the first and the last shown of 18, which
    // leaves "2 more elements". A nested field is indented two spaces deeper than its parent.
    return {
        "  m_Name (string): \"dump \\\"sample\\\"\\n\"",
        "  m_Count (int): -42",
        "  m_Flags (unsigned int): 4000000000",
        "  m_Small (SInt16): -3",
        "  m_Tiny (UInt8): 200",
        "  m_Letter (char): 'Q'",
        "  m_Enabled (bool): true",
        "  m_Ratio (float): 0.1",
        "  m_Precise (double): 0.3333333333333333",
        "  m_Big (SInt64): -9000000000000",
        "  m_Huge (UInt64): 18000000000000000000",
        "  m_Values (vector): 20 elements: 0, 1, 4, 9, 16, 25, 36, 49, 64, 81, 100, 121, 144, 169, 196, 225, "
        "... (4 more)",
        "  m_Target (PPtr<Texture2D>): file 1, path ID 77",
        "  m_Offset (Vector3f)",
        "    x (float): 1.5",
        "    y (float): -2",
        "    z (float): 1e-07",
        "  m_Last (int): 12345",
        "  m_Items (vector): 18 elements",
        "    [0] (Item)",
        "      m_Id (int): 100",
        "      m_Label (string): \"item 0\"",
        "    [15] (Item)",
        "      m_Id (int): 115",
        "      m_Label (string): \"item 15\"",
        "    ... 2 more elements",
        "  m_AfterItems (int): -1",
        "  m_Pairs (map): 20 elements",
        "    [3] (pair)",
        "      first (int): 3",
        "      second (float): 3.5",
        "    ... 4 more elements",
        "  m_AfterPairs (int): -2",
        "  m_Bytes (vector): 40 elements: 0, 7, 14, 21, 28, 35, 42, 49, 56, 63, 70, 77, 84, 91, 98, 105, "
        "... (24 more)",
        "  m_Last (int): 54321",
    };
}
