#include "Runtime/Serialize/TypeTreeReader.h"

#include <cinttypes>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PersistentObjectServices.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/RenamedFieldRegistry.h"

namespace
{
constexpr uint32_t kAlignFlags = kMetaAlignAfter | kMetaChildAligns;

void SwapBytes(uint8_t* bytes, size_t width)
{
    for (size_t i = 0; i < width / 2; ++i)
    {
        uint8_t t = bytes[i];
        bytes[i] = bytes[width - 1 - i];
        bytes[width - 1 - i] = t;
    }
}

int64_t AlignPosition(int64_t position)
{
    return (position + (kTransferAlignment - 1)) & ~static_cast<int64_t>(kTransferAlignment - 1);
}

bool NameIn(const RenamedFieldNameSet* names, const char* name)
{
    return names != nullptr && names->find(name) != names->end();
}
} // namespace

bool TypeTreeNodeIsFixedSize(const TypeTreeNode& node)
{
    return node.m_ByteSize >= 0 && (node.m_MetaFlag & kAlignFlags) == 0;
}

int64_t TypeTreeMinimumStoredSize(TypeTreeIterator node)
{
    const TypeTreeNode& n = node.GetNode();
    if (n.m_ByteSize >= 0 && (n.m_MetaFlag & kMetaChildAligns) == 0)
        return n.m_ByteSize;
    if (n.m_IsArray)
        return 4;
    int64_t total = 0;
    for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.Next())
        total += TypeTreeMinimumStoredSize(child);
    return total;
}

TypeTreeReader::TypeTreeReader()
    : m_Label(kMemTempAlloc), m_Start(0), m_Size(0), m_Frames(kMemTempAlloc), m_Arrays(kMemTempAlloc),
      m_Renames(nullptr), m_TypelessPosition(-1), m_LastFieldClosed(false), m_Failed(true), m_Bound(false)
{
    m_Frames.reserve(kTypeTreeReaderInitialStackCapacity);
    m_Arrays.reserve(kTypeTreeReaderInitialStackCapacity);
}

TypeTreeReader::~TypeTreeReader()
{
    if (m_Bound)
        m_Cache.End();
}

void TypeTreeReader::Init(TypeTreeIterator root, CacheReaderBase* backend, int64_t start, int64_t size,
                          uint32_t options, MemLabelId label)
{
    if (m_Bound)
        m_Cache.End();
    m_Bound = false;
    m_Flags = options;
    m_Label = label;
    m_Root = root;
    m_Start = start;
    m_Size = size;
    m_Frames.clear();
    m_Arrays.clear();
    m_Frames.reserve(kTypeTreeReaderInitialStackCapacity);
    m_Arrays.reserve(kTypeTreeReaderInitialStackCapacity);
    m_TypelessPosition = -1;
    m_LastFieldClosed = false;
    m_Failed = false;
    if (root.IsNull() || backend == nullptr || backend->GetBlockSize() == 0 || start < 0 || size < 0 ||
        static_cast<uint64_t>(start) + static_cast<uint64_t>(size) > backend->GetLength())
    {
        Fail("the stored tree, the data or its range is not usable");
        return;
    }
    m_Cache.InitAt(backend, static_cast<size_t>(start), static_cast<size_t>(size));
    m_Bound = true;
}

void TypeTreeReader::Fail(const char* reason)
{
    if (!m_Failed)
        ErrorStringMsg("Type-checked read of an object at %" PRId64 " (%" PRId64
                       " bytes) stopped: %s. The stored data or type tree is corrupted.",
                       m_Start, m_Size, reason);
    m_Failed = true;
}

bool TypeTreeReader::CheckRange(int64_t position, int64_t count)
{
    if (m_Failed)
        return false;
    // Nothing to read: a position up to 3 bytes past the end after the final padding is harmless.
    if (count == 0)
        return true;
    if (count < 0 || position < m_Start || position > m_Start + m_Size || count > m_Start + m_Size - position)
    {
        Fail("a stored field lies outside the object");
        return false;
    }
    return true;
}

bool TypeTreeReader::ReadBytesAt(void* destination, int64_t position, size_t count)
{
    if (count == 0)
        return !m_Failed;
    if (!CheckRange(position, static_cast<int64_t>(count)))
        return false;
    if (count <= sizeof(uint64_t))
        m_Cache.ReadAt(destination, static_cast<size_t>(position), count);
    else
    {
        m_Cache.Seek(static_cast<size_t>(position));
        m_Cache.ReadBulk(destination, count);
    }
    if (m_Cache.IsFailed())
    {
        Fail("the stored data could not be read");
        return false;
    }
    return true;
}

bool TypeTreeReader::ReadFieldValue(void* destination, size_t width)
{
    if (m_Frames.empty() || width > 8)
        return false;
    uint8_t bytes[8];
    if (!ReadBytesAt(bytes, m_Frames.back().bytePosition, width))
        return false;
    if (ConvertEndianess())
        SwapBytes(bytes, width);
    std::memcpy(destination, bytes, width);
    return true;
}

bool TypeTreeReader::ReadStoredInt32(int64_t position, int32_t& value)
{
    uint8_t bytes[4];
    if (!ReadBytesAt(bytes, position, 4))
        return false;
    if (ConvertEndianess())
        SwapBytes(bytes, 4);
    std::memcpy(&value, bytes, 4);
    return true;
}

// Skips count elements of a variable-size array element. The count has been bounded by the bytes left; an
// element that can occupy no bytes moves the position only by alignment, which a second skip no longer
// changes, so it is skipped once.
bool TypeTreeReader::SkipElements(TypeTreeIterator element, int64_t count, int64_t& position)
{
    int64_t minimum = TypeTreeMinimumStoredSize(element);
    int64_t perElement = minimum > 0 ? minimum : 1;
    if (count < 0 || count > (m_Start + m_Size - position) / perElement)
    {
        Fail("an array count exceeds the bytes left in the object");
        return false;
    }
    if (minimum == 0 && count > 1)
        count = 1;
    for (int64_t i = 0; i < count; ++i)
        if (!SkipStoredField(element, position))
            return false;
    return true;
}

bool TypeTreeReader::SkipStoredField(TypeTreeIterator node, int64_t& position)
{
    if (m_Failed)
        return false;
    const TypeTreeNode& n = node.GetNode();
    if (n.m_ByteSize == -1 || (n.m_MetaFlag & kMetaChildAligns) != 0)
    {
        if (n.m_IsArray)
        {
            int32_t count = 0;
            if (!ReadStoredInt32(position, count))
                return false;
            position += 4;
            TypeTreeIterator first = node.FirstChild();
            TypeTreeIterator element = first.IsNull() ? first : first.Next();
            if (element.IsNull())
            {
                Fail("a stored array has no element node");
                return false;
            }
            const TypeTreeNode& e = element.GetNode();
            if (TypeTreeNodeIsFixedSize(e))
            {
                int64_t bytes = static_cast<int64_t>(count) * e.m_ByteSize;
                if (!CheckRange(position, count < 0 ? -1 : bytes))
                    return false;
                position += bytes;
            }
            else if (!SkipElements(element, count, position))
                return false;
        }
        else
        {
            for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.Next())
                if (!SkipStoredField(child, position))
                    return false;
        }
    }
    else
    {
        if (!CheckRange(position, n.m_ByteSize))
            return false;
        position += n.m_ByteSize;
    }
    if ((n.m_MetaFlag & kMetaAlignAfter) != 0)
        position = AlignPosition(position);
    return true;
}

bool TypeTreeReader::FindChild(const TypeTreeReaderFrame& frame, const char* name, bool withRenames,
                               TypeTreeIterator& found, int64_t& position)
{
    const RenamedFieldNameSet* local = nullptr;
    const RenamedFieldNameSet* global = nullptr;
    TypeTreeIterator child = frame.searchIterator;
    int64_t at = frame.searchPosition;
    if (withRenames)
    {
        local = FindRenamedFieldSet(m_Renames, frame.expectedTypeName, name);
        global = FindRenamedFieldSet(GetRenamedFieldRegistry(), frame.expectedTypeName, name);
        child = frame.node.FirstChild();
        at = frame.bytePosition;
    }
    for (; !child.IsNull(); child = child.Next())
    {
        const char* childName = child.Name();
        if (std::strcmp(childName, name) == 0 || NameIn(local, childName) || NameIn(global, childName))
        {
            found = child;
            position = at;
            return true;
        }
        if (!SkipStoredField(child, at))
            return false;
    }
    return false;
}

// The stored position of the current array's next element, given the element node's position.
bool TypeTreeReader::LocateArrayElement(TypeTreeIterator element, int64_t& position)
{
    ArrayReadPosition* array = GetCurrentArray();
    if (array == nullptr || array->frameIndex != m_Frames.size() - 1)
        return true; // an array node opened as a plain field: element 0
    int32_t k = array->elementCounter;
    const TypeTreeNode& e = element.GetNode();
    if (TypeTreeNodeIsFixedSize(e))
        position += static_cast<int64_t>(k) * e.m_ByteSize;
    else
    {
        int32_t index = 0;
        int64_t at = position;
        if (k >= array->cachedElementIndex)
        {
            index = array->cachedElementIndex;
            at = array->cachedPosition;
        }
        if (!SkipElements(element, static_cast<int64_t>(k) - index, at))
            return false;
        array->cachedElementIndex = k;
        array->cachedPosition = at;
        position = at;
    }
    array->elementCounter = k + 1;
    return true;
}

void TypeTreeReader::PushFrame(TypeTreeIterator node, const char* typeName, int64_t position)
{
    TypeTreeReaderFrame frame{node, typeName, position, 1, position, node.FirstChild()};
    m_Frames.push_back(frame);
}

int TypeTreeReader::BeginTransfer(const char* name, const char* typeName, ConversionFunction* outConversion,
                                  bool acceptAnyType)
{
    m_LastFieldClosed = false;
    if (outConversion != nullptr)
        *outConversion = nullptr;
    if (m_Failed || name == nullptr || typeName == nullptr)
        return kTypeTreeReaderNotFound;
    if (m_Frames.empty())
    {
        if (std::strcmp(m_Root.Name(), name) != 0)
            ErrorString("name != m_OldBaseType.Name()");
        PushFrame(m_Root, typeName, m_Start);
        return kTypeTreeReaderFound;
    }
    TypeTreeIterator found;
    int64_t position = 0;
    if (!FindChild(m_Frames.back(), name, false, found, position) &&
        (m_Failed || !FindChild(m_Frames.back(), name, true, found, position)))
        return kTypeTreeReaderNotFound;
    TypeTreeReaderFrame& frame = m_Frames.back();
    frame.searchIterator = found;
    frame.searchPosition = position;
    if (frame.node.GetNode().m_IsArray && !(found == frame.node.FirstChild()) &&
        !LocateArrayElement(found, position))
        return kTypeTreeReaderNotFound;
    PushFrame(found, typeName, position);
    const TypeTreeNode& node = found.GetNode();
    if (acceptAnyType || std::strcmp(found.Type(), typeName) == 0)
        return TypeTreeNodeIsFixedSize(node) ? kTypeTreeReaderFoundFixedSize : kTypeTreeReaderFound;
    if (outConversion != nullptr)
        *outConversion = FindConversion(found.Type(), typeName);
    return kTypeTreeReaderConverted;
}

void TypeTreeReader::EndTransfer()
{
    if (!m_Frames.empty())
        m_Frames.pop_back();
    m_LastFieldClosed = true;
}

int TypeTreeReader::BeginArrayTransfer(const char* name, const char* typeName, int32_t& count)
{
    if (BeginTransfer(name, typeName, nullptr, false) == kTypeTreeReaderNotFound)
        return kTypeTreeReaderNotFound;
    int32_t stored = count;
    ConversionFunction conversion = nullptr;
    int result = BeginTransfer(CommonString::kSize, CommonString::kInt, &conversion, false);
    if (result != kTypeTreeReaderNotFound)
    {
        if (result != kTypeTreeReaderConverted)
            ReadFieldValue(&stored, sizeof(stored));
        else if (conversion != nullptr)
            conversion(&stored, *this);
        int64_t dataPosition = m_Frames.back().bytePosition + 4;
        EndTransfer();
        TypeTreeIterator first = m_Frames.back().node.FirstChild();
        TypeTreeIterator element = first.IsNull() ? first : first.Next();
        int64_t perElement = element.IsNull() ? 1 : TypeTreeMinimumStoredSize(element);
        if (perElement < 1)
            perElement = 1;
        if (!m_Failed && (stored < 0 || stored > (m_Start + m_Size - dataPosition) / perElement))
        {
            Fail(stored < 0 ? "an array count is negative"
                            : "an array count exceeds the bytes left in the object");
        }
        if (m_Failed)
        {
            EndTransfer();
            return kTypeTreeReaderNotFound;
        }
        count = stored;
    }
    ArrayReadPosition array{0, -1, kArrayNoCachedElement, m_Frames.size() - 1};
    m_Arrays.push_back(array);
    return kTypeTreeReaderFound;
}

void TypeTreeReader::EndArrayTransfer()
{
    if (!m_Arrays.empty())
        m_Arrays.pop_back();
    EndTransfer();
}

void TypeTreeReader::ResetArrayCounter()
{
    ArrayReadPosition* array = GetCurrentArray();
    if (array != nullptr)
        array->elementCounter = 0;
}

void TypeTreeReader::SelectFixedElement(int64_t firstPosition, size_t index)
{
    TypeTreeReaderFrame& frame = m_Frames.back();
    int64_t position = firstPosition + static_cast<int64_t>(index) * frame.node.GetNode().m_ByteSize;
    frame.bytePosition = position;
    frame.searchPosition = position;
    frame.searchIterator = frame.node.FirstChild();
    ArrayReadPosition* array = GetCurrentArray();
    if (array != nullptr)
        array->elementCounter = static_cast<int32_t>(index + 1);
}

bool TypeTreeReader::ReadFixedElementsInPlace(void* destination, size_t count, size_t elementSize)
{
    const TypeTreeReaderFrame& frame = m_Frames.back();
    if (static_cast<size_t>(frame.node.GetNode().m_ByteSize) != elementSize)
        return false;
    ReadBytesAt(destination, frame.bytePosition, count * elementSize);
    ArrayReadPosition* array = GetCurrentArray();
    if (array != nullptr)
        array->elementCounter = static_cast<int32_t>(count);
    return true;
}

int64_t TypeTreeReader::CurrentFramePosition() const
{
    return m_Frames.empty() ? -1 : m_Frames.back().bytePosition;
}

void TypeTreeReader::SetVersion(int16_t version)
{
    if (!m_Frames.empty())
        m_Frames.back().expectedVersion = version;
}

bool TypeTreeReader::StoredVersionEquals(int32_t version) const
{
    return !m_Frames.empty() && m_Frames.back().node.GetNode().m_Version == version;
}

bool TypeTreeReader::StoredVersionAtMost(int32_t version) const
{
    return !m_Frames.empty() && m_Frames.back().node.GetNode().m_Version <= version;
}

bool TypeTreeReader::StoredVersionIsCurrent() const
{
    if (m_Frames.empty())
        return true;
    const TypeTreeReaderFrame& frame = m_Frames.back();
    return frame.node.GetNode().m_Version == frame.expectedVersion;
}

void TypeTreeReader::SetFrameTypeName(const char* typeName)
{
    if (!m_Frames.empty() && typeName != nullptr)
        m_Frames.back().expectedTypeName = typeName;
}

int32_t TypeTreeReader::ReadPPtrInstanceID(int32_t& produceMode)
{
    LocalIdentifier identifier;
    Transfer(identifier.fileID, "m_FileID");
    Transfer(identifier.pathID, "m_PathID");
    produceMode = 0;
    if (!NeedsInstanceIDRemapping())
        return identifier.fileID;
    if (HasOption(kTransferProduceUnreadTargets))
        produceMode = 1;
    int32_t instanceID = kInstanceIDNone;
    if (!LocalIdentifierToInstanceID(identifier, instanceID))
        instanceID = kInstanceIDNone;
    return instanceID;
}

int64_t TypeTreeReader::TypelessSafeRead(const char* name)
{
    int32_t count = 0;
    m_TypelessPosition = -1;
    if (BeginArrayTransfer(name, CommonString::kTypelessData, count) == kTypeTreeReaderNotFound)
        return 0;
    // The data follows the stored count: the array's position plus the "size" field.
    TypeTreeIterator size = m_Frames.back().node.FirstChild();
    bool hasCount = !size.IsNull() && std::strcmp(size.Name(), CommonString::kSize) == 0;
    m_TypelessPosition = m_Frames.back().bytePosition + (hasCount ? 4 : 0);
    EndArrayTransfer();
    if (!hasCount)
    {
        m_TypelessPosition = -1;
        return 0;
    }
    return count;
}

void TypeTreeReader::TransferTypelessData(size_t byteCount, void* data, uint32_t)
{
    if (byteCount == 0 || data == nullptr)
        return;
    if (m_TypelessPosition < 0)
    {
        Fail("typeless data was read without its stored count");
        return;
    }
    ReadBytesAt(data, m_TypelessPosition, byteCount);
}

// ---- Named entry points ----

void TypeTreeReaderTransferObject(TypeTreeReader& reader, Object& object)
{
    const RuntimeTypeRecord* type = object.GetRuntimeType();
    const char* className = type != nullptr ? type->className : "";
    if (reader.BeginTransfer(CommonString::kBase, className, nullptr, false) == kTypeTreeReaderNotFound)
        return;
    object.VirtualTransfer(reader);
    reader.EndTransfer();
}

void TypeTreeReaderInit(TypeTreeReader& reader, TypeTreeIterator root, CacheReaderBase* backend,
                        int64_t start, int64_t size, uint32_t options, MemLabelId label)
{
    reader.Init(root, backend, start, size, options, label);
}

int TypeTreeReaderBeginTransfer(TypeTreeReader& reader, const char* name, const char* typeName,
                                ConversionFunction* outConversion, bool acceptAnyType)
{
    return reader.BeginTransfer(name, typeName, outConversion, acceptAnyType);
}

void TypeTreeReaderEndTransfer(TypeTreeReader& reader)
{
    reader.EndTransfer();
}

int TypeTreeReaderBeginArrayTransfer(TypeTreeReader& reader, const char* name, const char* typeName,
                                     int32_t& count)
{
    return reader.BeginArrayTransfer(name, typeName, count);
}

void TypeTreeReaderEndArrayTransfer(TypeTreeReader& reader)
{
    reader.EndArrayTransfer();
}

void TypeTreeReaderSetVersion(TypeTreeReader& reader, int16_t version)
{
    reader.SetVersion(version);
}

void TypeTreeReaderSetFrameTypeName(TypeTreeReader& reader, const char* typeName)
{
    reader.SetFrameTypeName(typeName);
}

bool StoredVersionEquals(const TypeTreeReader& reader, int32_t version)
{
    return reader.StoredVersionEquals(version);
}

bool StoredVersionAtMost(const TypeTreeReader& reader, int32_t version)
{
    return reader.StoredVersionAtMost(version);
}

bool StoredVersionIsCurrent(const TypeTreeReader& reader)
{
    return reader.StoredVersionIsCurrent();
}

bool TypeTreeReaderReadFieldValue(TypeTreeReader& reader, void* destination, size_t width)
{
    return reader.ReadFieldValue(destination, width);
}

void TransferStringSafeRead(TypeTreeReader& reader, core::string& data, uint32_t metaFlags)
{
    reader.TransferSTLStyleArray(data, metaFlags);
}

int64_t TransferTypelessSafeRead(TypeTreeReader& reader, const char* name)
{
    int64_t count = 0;
    reader.TransferTypeless(&count, name);
    return count;
}

void TransferTypelessDataSafeRead(TypeTreeReader& reader, size_t byteCount, void* data)
{
    reader.TransferTypelessData(byteCount, data);
}

void TransferStreamingInfoSafeRead(TypeTreeReader& reader, StreamingInfo& info, const char* name)
{
    reader.Transfer(info, name);
}
