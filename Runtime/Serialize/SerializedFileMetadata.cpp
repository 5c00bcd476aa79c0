// Header and metadata parsing of serialized files. Every field is read through a bounded cursor over
// the metadata buffer: a field that would pass the metadata end, a count larger than the bytes left
// could hold, or a text without its zero byte rejects the file before anything is allocated from it.

#include <algorithm>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/File/CacheReaderBase.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedFileParser.h"
#include "Runtime/Serialize/TransferOptions.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
using Rules = SerializedFileVersionRules;

// One overload for each type that MetadataCursor::Read is used with, so Read can call Swap without
// knowing the width. The signed versions go through the unsigned type of the same width, which
// keeps the bit pattern, and the one-byte version returns its input so that Read<uint8_t> compiles
// too.
inline uint16_t Swap(uint16_t v)
{
    return __builtin_bswap16(v);
}
inline uint32_t Swap(uint32_t v)
{
    return __builtin_bswap32(v);
}
inline uint64_t Swap(uint64_t v)
{
    return __builtin_bswap64(v);
}
inline uint8_t Swap(uint8_t v)
{
    return v;
}
inline int16_t Swap(int16_t v)
{
    return static_cast<int16_t>(Swap(static_cast<uint16_t>(v)));
}
inline int32_t Swap(int32_t v)
{
    return static_cast<int32_t>(Swap(static_cast<uint32_t>(v)));
}
inline int64_t Swap(int64_t v)
{
    return static_cast<int64_t>(Swap(static_cast<uint64_t>(v)));
}

// Builds the value by shifts, so it needs no aligned pointer and does not depend on the host's
// byte order. The casts come before the shifts because a byte promoted to int could overflow when
// shifted by 24. Bytes 00 00 00 11 (hex) give 17.
uint32_t BigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "stored little-endian data is copied as it lies");

const char kFatalHeader[] = "Fatal error while reading file. Header is invalid!";

// A header naming a format newer than this reader's counts as newer only when the fields that every
// version from 9 on keeps still describe the stream: metadata after the header, data after the
// metadata, the file inside the bytes there are, a known byte order. Otherwise random bytes and
// text would pass as "newer" for almost any value of their third word.
bool IsPlausibleNewerHeader(const uint8_t (&header)[kSerializedFileHeaderSize], size_t available)
{
    // Held in 64 bits so that the header size plus the metadata size cannot wrap: a metadata size
    // of 0xFFFFFFFF gives 4294967315, which no 32-bit data offset reaches, instead of a small
    // number that would pass.
    const uint64_t metadataSize = BigEndian32(header);
    const uint64_t fileSize = BigEndian32(header + 4);
    const uint64_t dataOffset = BigEndian32(header + 12);
    return fileSize <= available && kSerializedFileHeaderSize + metadataSize <= dataOffset &&
           dataOffset <= fileSize && header[16] <= kSerializedFileBigEndian;
}
} // namespace

// A failure sticks: it clears ok, moves the cursor to the end and returns zero, and every later
// read fails as well. Callers may therefore read several fields in a row and check once, but must
// not act on the values before that check. The copy goes through memcpy because fields can lie at
// unaligned addresses.
template <class T>
T MetadataCursor::Read()
{
    T value{};
    if (!ok || Remaining() < sizeof(T))
    {
        ok = false;
        cur = end;
        return value;
    }
    std::memcpy(&value, cur, sizeof(T));
    cur += sizeof(T);
    return swap ? Swap(value) : value;
}

void MetadataCursor::Skip(size_t size)
{
    if (!ok || Remaining() < size)
    {
        ok = false;
        cur = end;
        return;
    }
    cur += size;
}

// Returns a pointer into the metadata buffer, not a copy, so it is valid only until
// ParseMetadataBlock frees that buffer; whoever keeps the text must copy it. The search stops at
// the metadata end. An empty text gives a pointer to its zero byte, so null always means failure.
const char* MetadataCursor::ReadText()
{
    if (!ok)
        return nullptr;
    const void* zero = std::memchr(cur, 0, Remaining());
    if (zero == nullptr)
    {
        ok = false;
        cur = end;
        return nullptr;
    }
    const char* text = reinterpret_cast<const char*>(cur);
    cur = static_cast<const uint8_t*>(zero) + 1;
    return text;
}

void MetadataCursor::AlignFromStart()
{
    // Counts from the start of the metadata, not of the file. At offset 13 the remainder is 1 and
    // the pad 3, which leads to 16; at offset 16 the inner result is 4 and the outer modulo turns
    // it into 0.
    const size_t pad = (4 - static_cast<size_t>(cur - begin) % 4) % 4;
    Skip(pad);
}

void MetadataCursor::ReadWords(uint32_t (&words)[4])
{
    for (uint32_t& word : words)
        word = Read<uint32_t>();
}

SerializedFileParser::SerializedFileParser(SerializedFileReader& owner, MetadataCursor& metadata,
                                           uint32_t version)
    : reader(owner), cursor(metadata), formatVersion(version), path(owner.GetPathName()),
      seen(kMemSerialization), classMap(kMemSerialization)
{
}

// Always returns false, so a parsing step can log its reason and fail in one return statement.
bool SerializedFileParser::Reject(const char* reason)
{
    ParseErrorMsg("The serialized file \"%s\" is invalid: %s.", path.c_str(), reason);
    return false;
}

bool SerializedFileParser::CheckCursor(const char* what)
{
    if (cursor.ok)
        return true;
    ParseErrorMsg("The serialized file \"%s\" is invalid: the metadata ends inside %s.", path.c_str(), what);
    return false;
}

bool SerializedFileParser::CheckCount(int32_t count, size_t minimumRecordSize, const char* what)
{
    // The cursor comes first: a count that could not be read is returned as zero and would
    // otherwise pass as an empty table.
    if (!CheckCursor(what))
        return false;
    if (count < 0)
    {
        ParseErrorMsg("The serialized file \"%s\" is invalid: negative %s count %d.", path.c_str(), what,
                      count);
        return false;
    }
    // Dividing the bytes left avoids the overflow that multiplying the count could cause. With 100
    // bytes left and records of at least 24, up to 4 records are accepted and a count of 5 is
    // rejected. The minimum must not be zero.
    if (static_cast<size_t>(count) > cursor.Remaining() / minimumRecordSize)
    {
        ParseErrorMsg("The serialized file \"%s\" is invalid: %d %s records cannot fit the %zu bytes left.",
                      path.c_str(), count, what, cursor.Remaining());
        return false;
    }
    return true;
}

// ---- Stored types ---------------------------------------------------------------------------------------

bool SerializedFileParser::ReadTypes()
{
    // Formats before 13 store no flag and always carry type trees, so for them nothing is read and
    // the answer is true.
    reader.m_TypeTreesPresent = Rules::HasTypeTreeFlag(formatVersion) ? cursor.Read<uint8_t>() != 0 : true;
    const int32_t count = cursor.Read<int32_t>();
    if (!CheckCursor("the type count"))
        return false;
    // Up to version 15 objects find their type by class ID, and FindClassEntry falls back to entry
    // 0 when nothing matches, so entry 0 has to exist. From version 16 on an empty table is
    // allowed, because the index check in ResolveObjectType then turns down every object.
    if (formatVersion <= 15 && count < 1)
    {
        ParseError("Unable to load type information from this file.");
        return false;
    }
    if (!CheckCount(count, sizeof(int32_t), "type"))
        return false;
    // Stays at the file's own count even when FindOrAddStoredType later appends to the table. It
    // separates types read from the file, which have a slot in seen, from types added while
    // resolving objects.
    storedTypeCount = static_cast<size_t>(count);
    if (!reader.m_Types.resize(storedTypeCount) || !seen.resize(storedTypeCount, formatVersion >= 17 ? 1 : 0))
        return Reject("the type table cannot be allocated");
    for (size_t i = 0; i < storedTypeCount; ++i)
        if (!ReadStoredType(i))
            return false;
    // The sort has to be stable: entries with the same class ID keep their file order, and
    // FindClassEntry relies on that to pick the last one.
    std::stable_sort(classMap.begin(), classMap.end(),
                     [](const ClassMapEntry& a, const ClassMapEntry& b) { return a.classID < b.classID; });
    return true;
}

bool SerializedFileParser::ReadStoredType(size_t index)
{
    StoredTypeEntry& entry = reader.m_Types[index];
    int32_t classID = cursor.Read<int32_t>();
    if (Rules::HasTypeStripped(formatVersion))
        entry.stripped = cursor.Read<uint8_t>() != 0;
    if (!Rules::IsTypeIDAnIndex(formatVersion))
    {
        // The map keeps the ID as stored, before negative IDs are folded to -1, because objects
        // name their type by the stored ID. Two types stored as -2 and -3 stay distinct here,
        // though both get a null runtime type below.
        classMap.push_back(ClassMapEntry{classID, index});
        if (classID < 0)
            classID = -1;
    }
    entry.type = LookupRuntimeTypeByClassID(classID);
    if (Rules::HasTypeScriptIndex(formatVersion))
        entry.scriptTypeIndex = cursor.Read<int16_t>();
    if (Rules::HasTypeHashes(formatVersion))
    {
        // The script ID is present only for these types, so a wrong answer here would shift every
        // later field by 16 bytes. The test needs the folding above: in versions 13 to 15 any
        // negative ID has become -1 by now. The special class ID in the other branch is marked as
        // differing without any comparison.
        if (classID == -1 || classID == kClassIDMonoBehaviour || entry.scriptTypeIndex >= 0)
            cursor.ReadWords(entry.scriptID);
        else if (classID == kClassIDAlwaysCheckedLayout)
            entry.layoutState = kLayoutDiffers;
        cursor.ReadWords(entry.typeHash);
    }
    if (!CheckCursor("a stored type"))
        return false;
    if (!reader.m_TypeTreesPresent)
        return true;
    // The entry gets the tree only after it has been read and validated. Until then this method
    // owns it and has to delete it on failure.
    TypeTree* tree = NEW_WITH_LABEL(TypeTree, kMemTypeTree)(kMemTypeTree);
    if (!ReadStoredTypeTree(*tree))
    {
        DeleteWithLabel(tree, kMemTypeTree);
        return false;
    }
    entry.tree = tree;
    return true;
}

// ---- Stored type trees ----------------------------------------------------------------------------------

bool SerializedFileParser::ReadStoredTypeTree(TypeTree& tree)
{
    // Blob form is used by version 10 and from 12 on, nested form by 2 to 9 and by 11. Both end in
    // the same node array and string buffer, so one validation serves both.
    const bool ok = Rules::HasBlobTypeTrees(formatVersion) ? ReadBlobTree(tree) : ReadNestedTree(tree);
    return ok && ValidateTree(tree);
}

bool SerializedFileParser::ReadBlobTree(TypeTree& tree)
{
    const int32_t nodeCount = cursor.Read<int32_t>();
    const int32_t stringSize = cursor.Read<int32_t>();
    if (!CheckCursor("a type tree"))
        return false;
    if (nodeCount < 1 || stringSize < 0)
    {
        ParseErrorMsg("The serialized file \"%s\" is invalid: a type tree with %d nodes and %d string bytes.",
                      path.c_str(), nodeCount, stringSize);
        return false;
    }
    // Computed in 64 bits, since the largest node count times 24 does not fit in 32. Ten nodes and
    // 50 string bytes need 290 bytes. This one check covers both copies below, which move the
    // cursor directly without Skip.
    const uint64_t needed = uint64_t(nodeCount) * kStoredTypeTreeNodeSize + uint64_t(stringSize);
    if (needed > cursor.Remaining())
        return Reject("a type tree runs past the metadata end");
    if (!tree.m_Nodes.resize(size_t(nodeCount)) || !tree.m_StringBuffer.resize(size_t(stringSize)))
        return Reject("a type tree cannot be allocated");
    static_assert(sizeof(TypeTreeNode) == kStoredTypeTreeNodeSize, "blob nodes are copied as stored");
    std::memcpy(tree.m_Nodes.data(), cursor.cur, size_t(nodeCount) * kStoredTypeTreeNodeSize);
    cursor.cur += size_t(nodeCount) * kStoredTypeTreeNodeSize;
    // An empty array may have no storage, and memcpy must not be given a null pointer even for
    // zero bytes.
    if (stringSize != 0)
        std::memcpy(tree.m_StringBuffer.data(), cursor.cur, size_t(stringSize));
    cursor.cur += size_t(stringSize);
    if (cursor.swap)
        for (TypeTreeNode& node : tree.m_Nodes)
            SwapNode(node);
    return true;
}

// Turns a node copied as stored into host order in place. m_Level and m_IsArray are left out
// because single bytes have no order. A multi-byte field added to the node would have to be added
// here as well.
void SerializedFileParser::SwapNode(TypeTreeNode& node)
{
    node.m_Version = Swap(node.m_Version);
    node.m_TypeStrOffset = Swap(node.m_TypeStrOffset);
    node.m_NameStrOffset = Swap(node.m_NameStrOffset);
    node.m_ByteSize = Swap(node.m_ByteSize);
    node.m_Index = Swap(node.m_Index);
    node.m_MetaFlag = Swap(node.m_MetaFlag);
}

bool SerializedFileParser::ReadNestedTree(TypeTree& tree)
{
    // The remembered type name belongs to one tree: its reference points into that tree's string
    // buffer and would name the wrong text in the next one. It is cleared again afterwards so that
    // no pointer into the metadata buffer is left behind.
    nestedTypeText = nullptr;
    const bool read = ReadNestedNode(tree, 0, 0);
    nestedTypeText = nullptr;
    return read;
}

bool SerializedFileParser::ReadNestedNode(TypeTree& tree, size_t nodeIndex, uint32_t depth)
{
    // Depths 0 to 49 are accepted, which also bounds this recursion. The node at nodeIndex must
    // already exist; the method fills it, then adds and reads its children one after another, so a
    // parent always comes before its children.
    if (depth >= kNestedTypeTreeMaxDepth)
    {
        ParseError(kFatalHeader);
        return false;
    }
    const char* typeName = cursor.ReadText();
    // The length is measured back from the cursor, so it has to be taken before the next text is
    // read.
    const size_t typeLength = typeName != nullptr ? TextLengthBeforeCursor(typeName) : 0;
    const char* fieldName = cursor.ReadText();
    const size_t fieldLength = fieldName != nullptr ? TextLengthBeforeCursor(fieldName) : 0;
    if (!CheckCursor("a type tree name"))
        return false;
    // When a node has the same type text as the node read just before it, the stored string is
    // reused instead of being added again. The remembered node may be the last descendant of the
    // previous sibling, because the recursion updates the same fields. For the first node of a
    // tree the null text forces a store.
    uint32_t typeReference = nestedTypeReference;
    if (nestedTypeText == nullptr || nestedTypeLength != typeLength ||
        std::memcmp(nestedTypeText, typeName, typeLength) != 0)
    {
        typeReference = TypeTreeStoreString(tree, typeName, typeLength);
        nestedTypeText = typeName;
        nestedTypeLength = typeLength;
        nestedTypeReference = typeReference;
    }
    const uint32_t nameReference = TypeTreeStoreString(tree, fieldName, fieldLength);
    // This reference must not be used once children are added: growing m_Nodes can move the nodes.
    // That is why all fields are filled before the loop and why the recursion passes indices
    // rather than references.
    TypeTreeNode& node = tree.m_Nodes[nodeIndex];
    node.m_TypeStrOffset = TypeTreeNormalizeIntName(typeReference);
    node.m_NameStrOffset = nameReference;
    // The fields follow in stored order, and the order differs by version: version 2 has four
    // extra bytes after the size, and version 3 has neither the index nor the meta flag, which
    // then keep the values the node was created with.
    node.m_ByteSize = cursor.Read<int32_t>();
    if (formatVersion == 2)
        cursor.Skip(4);
    if (formatVersion != 3)
        node.m_Index = cursor.Read<int32_t>();
    node.m_IsArray = static_cast<uint8_t>(cursor.Read<uint32_t>());
    node.m_Version = static_cast<int16_t>(cursor.Read<int32_t>());
    if (formatVersion != 3)
        node.m_MetaFlag = cursor.Read<uint32_t>();
    const uint32_t childCount = cursor.Read<uint32_t>();
    if (!CheckCursor("a type tree node"))
        return false;
    // Bounds the children of one node only. The total is bounded by the data, since each child has
    // to read two texts and its fixed fields, and the first one that finds no bytes left ends the
    // whole tree.
    if (childCount > kNestedTypeTreeMaxChildren)
    {
        ParseError(kFatalHeader);
        return false;
    }
    for (uint32_t i = 0; i < childCount; ++i)
    {
        TypeTreeIterator child = TypeTreeAddChild(tree, TypeTreeIterator(&tree, nodeIndex));
        if (child.IsNull())
            return Reject("a type tree cannot grow");
        if (!ReadNestedNode(tree, child.GetIndex(), depth + 1))
            return false;
    }
    return true;
}

bool SerializedFileParser::ValidString(const TypeTree& tree, uint32_t reference)
{
    // One bit of the reference chooses between the common strings and the tree's own buffer; the
    // remaining bits are the offset. Only the start is checked here. That the text also ends
    // inside the tree's own buffer follows from the terminator check in ValidateTree. With an
    // empty buffer every own reference fails.
    const size_t offset = reference & kTypeTreeStringOffsetMask;
    if ((reference & kTypeTreeCommonStringBit) != 0)
        return offset < kCommonStringBufferSize;
    return offset < tree.m_StringBuffer.size();
}

bool SerializedFileParser::ValidateTree(const TypeTree& tree)
{
    const size_t count = tree.m_Nodes.size();
    if (count == 0 || tree.m_Nodes[0].m_Level != 0)
        return Reject("a type tree does not start with a root of level 0");
    if (!tree.m_StringBuffer.empty() && tree.m_StringBuffer.back() != 0)
        return Reject("a type tree's string buffer is not terminated");
    for (size_t i = 0; i < count; ++i)
    {
        const TypeTreeNode& node = tree.m_Nodes[i];
        // A level may rise by one at most but fall by any amount, and level 0 belongs to the root
        // alone. Levels 0, 1, 2, 1 pass; 0, 1, 3 fails at the last node, and so does a second 0.
        if (i != 0 && (node.m_Level == 0 || node.m_Level > tree.m_Nodes[i - 1].m_Level + 1))
            return Reject("a type tree node jumps more than one level");
        if (!ValidString(tree, node.m_TypeStrOffset) || !ValidString(tree, node.m_NameStrOffset))
            return Reject("a type tree name lies outside its string buffers");
        if (node.m_IsArray != 0 && !ValidArrayNode(tree, i))
            return Reject("an array node of a type tree lacks its \"size\" and \"data\" children");
    }
    return true;
}

bool SerializedFileParser::ValidArrayNode(const TypeTree& tree, size_t index)
{
    // Only the first two children matter, and their order counts: "size" first, then "data".
    TypeTreeIterator size = TypeTreeIterator(&tree, index).FirstChild();
    if (size.IsNull() || std::strcmp(size.Name(), "size") != 0)
        return false;
    TypeTreeIterator data = size.Next();
    return !data.IsNull() && std::strcmp(data.Name(), "data") == 0;
}

// ---- Objects --------------------------------------------------------------------------------------------

size_t SerializedFileParser::MinimumObjectRecordSize() const
{
    // The 12 bytes are byte start, byte size and type ID. Version 17 gives 20, version 15 gives 8
    // + 12 + 2 + 2 + 1 = 25. The skipped short and the script index never occur in the same
    // version, so their 2 bytes are added once. Alignment padding is not counted, which keeps this
    // a lower bound as CheckCount needs. It must follow any change to ReadObject.
    size_t size = (Rules::HasLongPathIDs(formatVersion) ? 8 : 4) + 12;
    if (Rules::HasObjectClassID(formatVersion))
        size += 2;
    if (Rules::HasObjectSkippedShort(formatVersion) || Rules::HasObjectScriptIndex(formatVersion))
        size += 2;
    if (Rules::HasObjectStripped(formatVersion))
        size += 1;
    return size;
}

bool SerializedFileParser::ReadObjects()
{
    if (Rules::HasSkippedTypeWord(formatVersion))
        cursor.Skip(4);
    const int32_t count = cursor.Read<int32_t>();
    if (!CheckCount(count, MinimumObjectRecordSize(), "object"))
        return false;
    if (!reader.m_Objects.reserve(size_t(count)))
        return Reject("the object table cannot be allocated");
    for (int32_t i = 0; i < count; ++i)
        if (!ReadObject())
            return false;
    return true;
}

bool SerializedFileParser::ReadObject()
{
    StoredObject object;
    if (Rules::HasLongPathIDs(formatVersion))
    {
        // Records with long path IDs start on a multiple of four. A version 15 record takes 25
        // bytes, so 3 bytes of padding come before the next one; version 17 records take 20 and
        // need none.
        cursor.AlignFromStart();
        object.pathID = cursor.Read<int64_t>();
    }
    else
        object.pathID = cursor.Read<int32_t>();
    object.byteStart = cursor.Read<uint32_t>();
    object.byteSize = cursor.Read<uint32_t>();
    object.typeID = cursor.Read<uint32_t>();
    if (Rules::HasObjectClassID(formatVersion))
        object.classID = cursor.Read<int16_t>();
    if (Rules::HasObjectSkippedShort(formatVersion))
        cursor.Skip(2);
    if (Rules::HasObjectScriptIndex(formatVersion))
        object.scriptTypeIndex = cursor.Read<int16_t>();
    if (Rules::HasObjectStripped(formatVersion))
        object.stripped = cursor.Read<uint8_t>() != 0;
    // One check for the whole record, made before any of its fields is used.
    if (!CheckCursor("an object record"))
        return false;
    size_t typeIndex = 0;
    if (!ResolveObjectType(object, typeIndex))
        return false;
    return AppendObject(object, typeIndex);
}

size_t SerializedFileParser::FindClassEntry(int32_t classID) const
{
    // Later entries of the same class ID win, as in a map filled in order.
    auto it = std::upper_bound(classMap.begin(), classMap.end(), classID,
                               [](int32_t id, const ClassMapEntry& e) { return id < e.classID; });
    // No match gives entry 0, which a caller cannot tell from a real match there.
    // ResolveObjectType therefore compares the entry's class with the object's own class ID before
    // using it.
    if (it == classMap.begin() || (it - 1)->classID != classID)
        return 0;
    return (it - 1)->index;
}

bool SerializedFileParser::ResolveObjectType(StoredObject& object, size_t& typeIndex)
{
    if (Rules::IsTypeIDAnIndex(formatVersion))
    {
        // Compared with the file's own count, not the table size: in version 16 the table may
        // already hold types added for earlier objects, and a stored index must not reach those.
        if (object.typeID >= storedTypeCount)
        {
            ParseErrorMsg("The serialized file \"%s\" is invalid: an object names stored type %u of %zu.",
                          path.c_str(), object.typeID, storedTypeCount);
            return false;
        }
        typeIndex = object.typeID;
    }
    else
    {
        typeIndex = FindClassEntry(static_cast<int32_t>(object.typeID));
        StoredTypeEntry& entry = reader.m_Types[typeIndex];
        // The stored type has no class of its own, so it takes the class of the first object that
        // uses it, and it keeps that class for later objects. One of those with another class ID
        // then goes through the branch below.
        if (RuntimeClassID(entry.type) == -1)
        {
            entry.layoutCheckAllowed = false;
            entry.type = LookupRuntimeTypeByClassID(object.classID);
        }
        else if (RuntimeClassID(entry.type) != object.classID)
        {
            // The object's class differs from that of its stored type, so it moves to an entry for
            // its own class. The call may grow the type table and move its entries, so the earlier
            // reference must not be used after it; the table is indexed anew below.
            typeIndex = FindOrAddStoredType(LookupRuntimeTypeByClassID(object.classID), object.stripped,
                                            object.scriptTypeIndex, typeIndex);
            if (typeIndex == kNoBaseStoredType)
                return false;
            reader.m_Types[typeIndex].layoutCheckAllowed = false;
        }
    }
    // Version 17 stores the stripped flag and the script index with the type. In older versions
    // the script index comes with the object, or from its data, and still has to be matched to the
    // type.
    if (formatVersion >= 17)
        return true;
    return ResolveOldObjectType(object, typeIndex);
}

bool SerializedFileParser::ResolveOldObjectType(StoredObject& object, size_t& typeIndex)
{
    // Before version 11 neither the object record nor the metadata names scripts, so the reference
    // is taken from the object's own data and the script type table is built up as objects are
    // read.
    if (formatVersion < 11 && RuntimeClassID(reader.m_Types[typeIndex].type) == kClassIDMonoBehaviour)
    {
        ScriptTypeReference script;
        if (!ExtractScriptReference(reader.m_Types[typeIndex], object, script))
        {
            ParseError("Script extraction failure");
            return false;
        }
        const size_t scriptIndex = FindOrAddScriptType(script);
        if (scriptIndex == kNoBaseStoredType)
            return false;
        object.scriptTypeIndex = static_cast<int16_t>(scriptIndex);
    }
    StoredTypeEntry* entry = &reader.m_Types[typeIndex];
    // The first object to use a type from the file sets its stripped flag and script index. Later
    // objects must agree on the flag, while another script index leads to a separate entry: if the
    // first object set index 3, one with index 5 gets an entry of the same class with index 5.
    // Added types have no slot in seen and already carry their values.
    if (typeIndex < storedTypeCount && seen[typeIndex] == 0)
    {
        entry->stripped = object.stripped;
        entry->scriptTypeIndex = object.scriptTypeIndex;
        seen[typeIndex] = 1;
    }
    if (entry->stripped != object.stripped)
    {
        ParseErrorMsg("Invalid serialized file. File: \"%s\"", path.c_str());
        return false;
    }
    if (entry->scriptTypeIndex != object.scriptTypeIndex)
        typeIndex = FindOrAddStoredType(entry->type, object.stripped, object.scriptTypeIndex, typeIndex);
    return typeIndex != kNoBaseStoredType;
}

bool SerializedFileParser::AppendObject(const StoredObject& object, size_t typeIndex)
{
    // 64-bit sums, as the 32-bit fields could wrap. With data offset 4096, byte start 100 and size
    // 50 the object spans 4196 to 4246, and 4246 must not pass objectLimit. The start counts from
    // the file's first byte, without the file's offset in the stream.
    const uint64_t start = uint64_t(dataOffset) + object.byteStart;
    if (start + object.byteSize > objectLimit)
    {
        ParseErrorMsg(
            "The serialized file \"%s\" is invalid: object %lld at %llu (%u bytes) lies outside the "
            "object data.",
            path.c_str(), static_cast<long long>(object.pathID), static_cast<unsigned long long>(start),
            object.byteSize);
        return false;
    }
    // Strictly rising path IDs rule out duplicates and make the last entry the highest, which
    // SerializedFileGetHighestPathID returns.
    if (!reader.m_Objects.empty() && reader.m_Objects.back().pathID >= object.pathID)
    {
        ParseErrorMsg("The serialized file \"%s\" is invalid: path ID %lld is not above the one before it.",
                      path.c_str(), static_cast<long long>(object.pathID));
        return false;
    }
    ObjectTableEntry entry;
    entry.pathID = object.pathID;
    entry.start = static_cast<size_t>(start);
    entry.byteSize = object.byteSize;
    entry.typeIndex = typeIndex;
    return reader.m_Objects.push_back(entry) || Reject("the object table cannot grow");
}

bool SerializedFileParser::ExtractScriptReference(const StoredTypeEntry& entry, const StoredObject& object,
                                                  ScriptTypeReference& out)
{
    if (entry.tree == nullptr)
        return false;
    // Adds up the sizes of the top-level fields before m_Script to find where it lies in the
    // object's data. A field of size -1 has no fixed length, so nothing after it can be located
    // and the search fails.
    uint64_t offset = 0;
    for (TypeTreeIterator child = TypeTreeRoot(*entry.tree).FirstChild(); !child.IsNull();
         child = child.Next())
    {
        const TypeTreeNode& node = child.GetNode();
        if (node.m_ByteSize == -1)
            return false;
        if (std::strcmp(child.Name(), "m_Script") == 0)
        {
            uint8_t bytes[8];
            // A position in the stream, so the file's own start offset is added here, unlike in
            // the object table. The bytes come from the stream because the metadata buffer holds
            // no object data.
            const uint64_t at = uint64_t(reader.m_StartOffset) + dataOffset + object.byteStart + offset;
            if (at > SIZE_MAX || !FileCacherReadBytes(*reader.m_Stream, bytes, size_t(at), sizeof(bytes)))
                return false;
            int32_t fileID;
            // Both halves are 32 bits wide, as path IDs are in the versions that come here. The
            // bytes are raw, so they need the same swap as metadata fields.
            int32_t pathID;
            std::memcpy(&fileID, bytes, 4);
            std::memcpy(&pathID, bytes + 4, 4);
            out.fileIndex = cursor.swap ? Swap(fileID) : fileID;
            out.localIdentifier = cursor.swap ? Swap(pathID) : pathID;
            return true;
        }
        offset += uint64_t(uint32_t(node.m_ByteSize));
        // Rounds up to a multiple of four, counted from the object's start. Fields of 4, 4 and 1
        // bytes end at 9, and with the flag on the last one the next field starts at 12.
        if ((node.m_MetaFlag & kMetaAlignAfter) != 0)
            offset = (offset + 3) & ~uint64_t(3);
    }
    return false;
}

size_t SerializedFileParser::FindOrAddScriptType(const ScriptTypeReference& script)
{
    auto& scripts = reader.m_ScriptTypes;
    // The search below is linear and can run once for each object, so its cost is first taken from
    // the budget shared with FindOrAddStoredType.
    if (!SpendSearch(scripts.size()))
        return kNoBaseStoredType;
    for (size_t i = 0; i < scripts.size(); ++i)
        if (scripts[i] == script)
            return i;
    // Script type indices are stored as 16-bit values.
    if (scripts.size() > size_t(INT16_MAX) || !scripts.push_back(script))
    {
        Reject("it holds too many script types");
        return kNoBaseStoredType;
    }
    return scripts.size() - 1;
}

// ---- Script types and externals -------------------------------------------------------------------------

bool SerializedFileParser::CheckEngineVersion()
{
    // The version has to match only when objects would be read without a stored tree to check them
    // against. Files before version 13 always count as having trees, so they return here even when
    // they hold no version text.
    if (reader.m_Objects.empty() || reader.m_TypeTreesPresent ||
        (reader.m_Options & kTransferBuiltinResources) != 0)
        return true;
    const char* text = reader.m_EngineVersion.c_str();
    const char* lineBreak = std::strchr(text, '\n');
    // A text without a line break must equal the expected version. With one, only the part after
    // the first break is compared: "2018.2.18f1\n2" is accepted, "2018.2.18f1\n3" is not.
    const bool accepted = lineBreak == nullptr ? std::strcmp(text, kSerializedFileEngineVersion) == 0
                                               : std::strcmp(lineBreak + 1, "2") == 0;
    if (!accepted)
        ParseErrorMsg("Invalid serialized file version. File: \"%s\". Expected version: 2018.2.18f1. Actual "
                      "version: %s.",
                      path.c_str(), text);
    return accepted;
}

bool SerializedFileParser::ReadScriptTypes()
{
    if (!Rules::HasScriptTypes(formatVersion))
        return true;
    const int32_t count = cursor.Read<int32_t>();
    if (!CheckCount(count, Rules::HasLongPathIDs(formatVersion) ? 12 : 8, "script type"))
        return false;
    // With the space reserved up front, the result of push_back in the loop need not be checked.
    if (!reader.m_ScriptTypes.reserve(reader.m_ScriptTypes.size() + size_t(count)))
        return Reject("the script type table cannot be allocated");
    for (int32_t i = 0; i < count; ++i)
    {
        ScriptTypeReference script;
        script.fileIndex = cursor.Read<int32_t>();
        if (Rules::HasLongPathIDs(formatVersion))
        {
            cursor.AlignFromStart();
            script.localIdentifier = cursor.Read<int64_t>();
        }
        else
            script.localIdentifier = cursor.Read<int32_t>();
        reader.m_ScriptTypes.push_back(script);
    }
    // The records are not checked one by one. After a failed read the rest of the loop only
    // appends zeros, at most count of them, and this check then rejects the file.
    return CheckCursor("a script type record");
}

bool SerializedFileParser::ReadExternals()
{
    const int32_t count = cursor.Read<int32_t>();
    // The smallest record is the path's zero byte, plus one for the skipped text, plus 16 bytes of
    // GUID and 4 of type: 22 from version 6 on.
    size_t minimum = 1;
    if (Rules::HasExternalSkippedText(formatVersion))
        minimum += 1;
    if (Rules::HasExternalGUID(formatVersion))
        minimum += 20;
    if (!CheckCount(count, minimum, "external reference"))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        if (Rules::HasExternalSkippedText(formatVersion) && cursor.ReadText() == nullptr)
            return CheckCursor("an external reference");
        // Each record gets an entry, in file order, because a script type's file index n means
        // external reference n; leaving one out would shift the rest. Failed GUID or type reads
        // need no check of their own, since the path read after them then returns null.
        ExternalReference* external = reader.AppendExternal();
        if (external == nullptr)
            return Reject("the external references cannot be allocated");
        if (Rules::HasExternalGUID(formatVersion))
        {
            cursor.ReadWords(external->guid);
            external->type = cursor.Read<int32_t>();
        }
        const char* pathName = cursor.ReadText();
        if (pathName == nullptr)
            return CheckCursor("an external path");
        external->pathName.assign(pathName);
    }
    return true;
}

// ---- Metadata -------------------------------------------------------------------------------------------

bool SerializedFileParser::ReadSerializedFileMetadata()
{
    if (Rules::HasEngineVersion(formatVersion))
    {
        const char* text = cursor.ReadText();
        if (text == nullptr)
            return CheckCursor("the engine version");
        reader.m_EngineVersion.assign(text);
    }
    if (Rules::HasTargetPlatform(formatVersion))
    {
        reader.m_TargetPlatform = cursor.Read<int32_t>();
        if (!CheckCursor("the target platform"))
            return false;
        // An exact match is required. Files before version 8 store no platform; they keep the
        // initial -2 and are not tested.
        if (reader.m_TargetPlatform != kSerializedFileTargetPlatform)
        {
            ParseErrorMsg(
                "The file can not be loaded because it was created for another build target that is "
                "not compatible with this platform.\nPlease make sure to build AssetBundles using the "
                "build target platform that it is used by.\nFile's Build target is: %d\n",
                reader.m_TargetPlatform);
            return false;
        }
    }
    // The order is that of the stored fields, which have no offsets of their own: each step has to
    // stop exactly where the next begins. Objects also need the finished type table, and the
    // version check needs to know whether there are any objects.
    if (!ReadTypes() || !ReadObjects() || !CheckEngineVersion() || !ReadScriptTypes() || !ReadExternals())
        return false;
    if (Rules::HasUserInformation(formatVersion) && cursor.ReadText() == nullptr)
        return CheckCursor("the user information");
    if (cursor.cur != cursor.end)
        return Reject("the metadata does not end after its last field");
    return true;
}

bool SerializedFileParser::SpendSearch(size_t steps)
{
    // Keeps crafted or huge tables from making the linear searches quadratic in cost: a search
    // through 500 entries takes 500 steps from a budget that lasts for the whole parse. Once
    // overdrawn it drops to 0, and every further search of a table with entries fails.
    if (steps <= searchBudget)
    {
        searchBudget -= steps;
        return true;
    }
    if (searchBudget != 0 || steps != 0)
        Reject("it holds too many distinct stored or script types to resolve");
    searchBudget = 0;
    return false;
}

size_t SerializedFileParser::FindOrAddStoredType(const RuntimeTypeRecord* type, bool stripped,
                                                 int16_t scriptTypeIndex, size_t base)
{
    auto& types = reader.m_Types;
    if (!SpendSearch(types.size()))
        return kNoBaseStoredType;
    const int32_t wanted = RuntimeClassID(type);
    // kNoBaseStoredType has two meanings: as an argument, no base to copy from; as a result,
    // failure with the reason already logged.
    const bool hasBase = base != kNoBaseStoredType && base < types.size();
    // The base condition does not depend on the candidate: a base of another class finds nothing.
    if (!hasBase || RuntimeClassID(types[base].type) == wanted)
        for (size_t i = 0; i < types.size(); ++i)
        {
            const StoredTypeEntry& e = types[i];
            if (RuntimeClassID(e.type) == wanted && e.stripped == stripped &&
                e.scriptTypeIndex == scriptTypeIndex)
                return i;
        }
    StoredTypeEntry added;
    added.type = type;
    added.stripped = stripped;
    added.scriptTypeIndex = scriptTypeIndex;
    if (hasBase)
    {
        const StoredTypeEntry& from = types[base];
        // Tree and hash are taken over together, and only from a base that has a hash. The tree is
        // copied, not shared, because each entry owns its tree. Layout state and read plan keep
        // their defaults. The reference to the base must end before push_back, which can move the
        // table.
        const bool hashed = (from.typeHash[0] | from.typeHash[1] | from.typeHash[2] | from.typeHash[3]) != 0;
        if (hashed)
        {
            if (from.tree != nullptr)
                added.tree = NEW_WITH_LABEL(TypeTree, kMemTypeTree)(*from.tree);
            std::memcpy(added.typeHash, from.typeHash, sizeof(added.typeHash));
        }
    }
    if (!types.push_back(added))
    {
        DeleteWithLabel(added.tree, kMemTypeTree);
        Reject("the type table cannot grow");
        return kNoBaseStoredType;
    }
    return types.size() - 1;
}

// ---- Header ---------------------------------------------------------------------------------------------

SerializedFileInitResult SerializedFileParser::ReadSerializedFileHeader(SerializedFileReader& reader)
{
    CacheReaderBase& stream = *reader.m_Stream;
    const size_t start = reader.m_StartOffset;
    const size_t end = reader.m_EndPosition;
    // The order of the tests matters: with end below start the unsigned difference would wrap to a
    // huge size. All 20 header bytes are required, even for old versions that use only the first
    // three words.
    if (end < start || end - start < kSerializedFileHeaderSize)
        return kSerializedFileInvalid;
    uint8_t header[kSerializedFileHeaderSize];
    if (!FileCacherReadBytes(stream, header, start, sizeof(header)))
        return kSerializedFileInvalid;
    const uint32_t metadataSize = BigEndian32(header);
    const uint32_t fileSize = BigEndian32(header + 4);
    const uint32_t version = BigEndian32(header + 8);
    uint32_t dataOffset = BigEndian32(header + 12);
    if (metadataSize == 0xFFFFFFFFu || version < kSerializedFileOldestVersion)
        return kSerializedFileInvalid;
    const size_t available = end - start;
    // Decided before the known layouts are applied and before anything is stored in the reader.
    if (version > kSerializedFileNewestVersion)
        return IsPlausibleNewerHeader(header, available) ? kSerializedFileNewerVersion
                                                         : kSerializedFileInvalid;
    size_t metadataStart;
    size_t metadataLength;
    size_t objectLimit;
    uint8_t endianness;
    if (version >= kSerializedFileHeaderFirstVersion)
    {
        if (fileSize < dataOffset || fileSize > available || fileSize == 0 || fileSize == 0xFFFFFFFFu)
            return kSerializedFileInvalid;
        // Added in 64 bits, so a metadata size close to the 32-bit limit cannot wrap and pass.
        if (uint64_t(metadataSize) + kSerializedFileHeaderSize > fileSize)
        {
            ParseErrorMsg("The serialized file \"%s\" is invalid: its metadata (%u bytes) runs past its end.",
                          reader.GetPathName().c_str(), metadataSize);
            return kSerializedFileInvalid;
        }
        endianness = header[16];
        metadataStart = kSerializedFileHeaderSize;
        metadataLength = metadataSize;
        objectLimit = fileSize;
    }
    else
    {
        if (metadataSize == 0 || metadataSize > fileSize || fileSize > available)
            return kSerializedFileInvalid;
        if (!FileCacherReadBytes(stream, &endianness, start + fileSize - metadataSize, 1))
            return kSerializedFileInvalid;
        // The metadata's first byte is the byte order, so the fields start one later. With a file
        // size of 1000 and a metadata size of 200, the byte order is at 800, the fields take 801
        // to 999, and objects must end by 800. The data offset is 0 because byte starts count from
        // the file's start here.
        metadataStart = fileSize - metadataSize + 1;
        metadataLength = metadataSize - 1;
        objectLimit = fileSize - metadataSize;
        dataOffset = 0;
    }
    if (endianness >= 2)
        return kSerializedFileInvalid;
    // Never allocate more than the stream holds.
    if (metadataStart > available || metadataLength > available - metadataStart)
        return kSerializedFileInvalid;
    // ParseMetadataBlock takes both values from the reader, so they have to be set before the
    // call.
    reader.m_FormatVersion = version;
    reader.m_BigEndian = endianness == kSerializedFileBigEndian;
    return ParseMetadataBlock(reader, metadataStart, metadataLength, dataOffset, objectLimit);
}

SerializedFileInitResult SerializedFileParser::ParseMetadataBlock(SerializedFileReader& reader,
                                                                  size_t metadataStart, size_t metadataLength,
                                                                  size_t dataOffset, size_t objectLimit)
{
    uint8_t* buffer = nullptr;
    if (metadataLength != 0)
    {
        buffer = static_cast<uint8_t*>(MALLOC_WITH_LABEL(kMemSerialization, metadataLength));
        if (buffer == nullptr)
            return kSerializedFileInvalid;
        if (!FileCacherReadBytes(*reader.m_Stream, buffer, reader.m_StartOffset + metadataStart,
                                 metadataLength))
        {
            FREE_WITH_LABEL(kMemSerialization, buffer);
            return kSerializedFileInvalid;
        }
    }
    static const uint8_t kEmpty[1] = {0};
    // For empty metadata the cursor still gets a real address with begin equal to end, so pointer
    // arithmetic and memchr stay defined and the first read simply fails.
    const uint8_t* begin = buffer != nullptr ? buffer : kEmpty;
    MetadataCursor cursor{begin, begin, begin + metadataLength, reader.m_BigEndian, true};
    SerializedFileParser parser(reader, cursor, reader.m_FormatVersion);
    parser.dataOffset = dataOffset;
    parser.objectLimit = objectLimit;
    // FinishStoredTypes runs only after a complete parse, when no further object can add to the
    // type table. The buffer is freed right after, whatever the result, so nothing left in the
    // reader may point into it.
    const bool parsed = parser.ReadSerializedFileMetadata() && parser.FinishStoredTypes();
    if (buffer != nullptr)
        FREE_WITH_LABEL(kMemSerialization, buffer);
    if (!parsed)
    {
        // A parse can fail with the tables half filled, so they are emptied and no caller sees
        // part of a rejected file.
        reader.ClearTables();
        return kSerializedFileInvalid;
    }
    return kSerializedFileOK;
}
