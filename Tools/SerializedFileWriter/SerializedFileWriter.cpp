#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include <cstdio>
#include <cstring>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/File/CacheWriterBase.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

using Rules = SerializedFileVersionRules;

// Byte sink that writes multi-byte values in the file's byte order.
class SerializedFileWriter::Buffer
{
public:
    Buffer(std::vector<uint8_t>& bytes, bool bigEndian, size_t origin)
        : m_Bytes(bytes), m_Big(bigEndian), m_Origin(origin)
    {
    }
    size_t Position() const { return m_Bytes.size(); }
    void Bytes(const void* data, size_t size)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        m_Bytes.insert(m_Bytes.end(), p, p + size);
    }
    template <class T>
    void Value(T value)
    {
        uint8_t raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        if (m_Big)
            for (size_t i = 0; i < sizeof(T) / 2; ++i)
                std::swap(raw[i], raw[sizeof(T) - 1 - i]);
        Bytes(raw, sizeof(T));
    }
    void Text(const char* text) { Bytes(text, std::strlen(text) + 1); }
    void Words(const uint32_t (&words)[4])
    {
        for (uint32_t w : words)
            Value(w);
    }
    // Zero bytes up to a multiple of `alignment` counted from the origin.
    void Pad(size_t alignment)
    {
        while ((Position() - m_Origin) % alignment != 0)
            m_Bytes.push_back(0);
    }

private:
    std::vector<uint8_t>& m_Bytes;
    bool m_Big;
    size_t m_Origin;
};

SerializedFileWriter::SerializedFileWriter(const SerializedFileWriterSettings& settings)
    : m_Settings(settings)
{
}

size_t SerializedFileWriter::AddType(const SerializedFileWriterType& type)
{
    m_Types.push_back(type);
    return m_Types.size() - 1;
}

size_t SerializedFileWriter::AddTypeForObject(Object& object)
{
    SerializedFileWriterType type;
    type.classID = object.GetRuntimeType()->persistentTypeID;
    BuildObjectTypeTree(object, type.tree, m_Settings.transferOptions);
    return AddType(type);
}

void SerializedFileWriter::AddObject(const SerializedFileWriterObject& object)
{
    m_Objects.push_back(object);
}

void SerializedFileWriter::AddObject(int64_t pathID, size_t typeIndex, Object& object)
{
    SerializedFileWriterObject stored;
    stored.pathID = pathID;
    stored.typeIndex = typeIndex;
    stored.data = WriteObjectBytes(object, m_Settings.transferOptions);
    AddObject(stored);
}

void SerializedFileWriter::AddScriptType(int32_t fileIndex, int64_t localIdentifier)
{
    m_Scripts.push_back(Script{fileIndex, localIdentifier});
}

void SerializedFileWriter::AddExternal(const std::string& pathName, const uint32_t (&guid)[4], int32_t type)
{
    External external{pathName, {guid[0], guid[1], guid[2], guid[3]}, type};
    m_Externals.push_back(external);
}

void SerializedFileWriter::WriteBlobTree(Buffer& out, const TypeTree& tree) const
{
    out.Value(static_cast<int32_t>(tree.m_Nodes.size()));
    out.Value(static_cast<int32_t>(tree.m_StringBuffer.size()));
    for (const TypeTreeNode& node : tree.m_Nodes)
    {
        out.Value(node.m_Version);
        out.Value(node.m_Level);
        out.Value(node.m_IsArray);
        out.Value(node.m_TypeStrOffset);
        out.Value(node.m_NameStrOffset);
        out.Value(node.m_ByteSize);
        out.Value(node.m_Index);
        out.Value(node.m_MetaFlag);
    }
    if (!tree.m_StringBuffer.empty())
        out.Bytes(tree.m_StringBuffer.data(), tree.m_StringBuffer.size());
}

void SerializedFileWriter::WriteNestedNode(Buffer& out, const TypeTree& tree, size_t index) const
{
    TypeTreeIterator it(&tree, index);
    const TypeTreeNode& node = it.GetNode();
    out.Text(it.Type());
    out.Text(it.Name());
    out.Value(node.m_ByteSize);
    out.Value(node.m_Index);
    out.Value(static_cast<int32_t>(node.m_IsArray));
    out.Value(static_cast<int32_t>(node.m_Version));
    out.Value(node.m_MetaFlag);
    int32_t children = 0;
    for (TypeTreeIterator c = it.FirstChild(); !c.IsNull(); c = c.Next())
        ++children;
    out.Value(children);
    for (TypeTreeIterator c = it.FirstChild(); !c.IsNull(); c = c.Next())
        WriteNestedNode(out, tree, c.GetIndex());
}

void SerializedFileWriter::WriteType(Buffer& out, SerializedFileLayout& layout,
                                     const SerializedFileWriterType& type) const
{
    const uint32_t v = m_Settings.formatVersion;
    out.Value(type.classID);
    if (Rules::HasTypeStripped(v))
        out.Value(static_cast<uint8_t>(type.stripped));
    if (Rules::HasTypeScriptIndex(v))
        out.Value(type.scriptTypeIndex);
    if (Rules::HasTypeHashes(v))
    {
        const int32_t classID = (!Rules::IsTypeIDAnIndex(v) && type.classID < 0) ? -1 : type.classID;
        const bool hasScript = Rules::HasTypeScriptIndex(v) && type.scriptTypeIndex >= 0;
        if (classID == -1 || classID == kClassIDMonoBehaviour || hasScript)
            out.Words(type.scriptID);
        out.Words(type.typeHash);
    }
    if (!m_Settings.typeTrees && Rules::HasTypeTreeFlag(v))
        return;
    layout.typeTreeOffsets.push_back(out.Position());
    if (Rules::HasBlobTypeTrees(v))
        WriteBlobTree(out, type.tree);
    else
        WriteNestedNode(out, type.tree, 0);
}

void SerializedFileWriter::WriteObjectRecord(Buffer& out, const SerializedFileWriterObject& object,
                                             size_t start) const
{
    const uint32_t v = m_Settings.formatVersion;
    const SerializedFileWriterType& type = m_Types.at(object.typeIndex);
    if (Rules::HasLongPathIDs(v))
    {
        out.Pad(4);
        out.Value(object.pathID);
    }
    else
        out.Value(static_cast<int32_t>(object.pathID));
    out.Value(static_cast<uint32_t>(start));
    out.Value(static_cast<uint32_t>(object.data.size()));
    out.Value(Rules::IsTypeIDAnIndex(v) ? static_cast<uint32_t>(object.typeIndex)
                                        : static_cast<uint32_t>(type.classID));
    if (Rules::HasObjectClassID(v))
        out.Value(static_cast<int16_t>(type.classID));
    if (Rules::HasObjectSkippedShort(v))
        out.Value(static_cast<int16_t>(0));
    if (Rules::HasObjectScriptIndex(v))
        out.Value(object.scriptTypeIndex);
    if (Rules::HasObjectStripped(v))
        out.Value(static_cast<uint8_t>(object.stripped));
}

void SerializedFileWriter::WriteMetadata(Buffer& out, SerializedFileLayout& layout,
                                         const std::vector<size_t>& starts) const
{
    const uint32_t v = m_Settings.formatVersion;
    if (Rules::HasEngineVersion(v))
        out.Text(m_Settings.engineVersion.c_str());
    layout.targetPlatformOffset = out.Position();
    if (Rules::HasTargetPlatform(v))
        out.Value(m_Settings.targetPlatform);
    if (Rules::HasTypeTreeFlag(v))
        out.Value(static_cast<uint8_t>(m_Settings.typeTrees));
    layout.typeCountOffset = out.Position();
    out.Value(static_cast<int32_t>(m_Types.size()));
    for (const SerializedFileWriterType& type : m_Types)
        WriteType(out, layout, type);
    if (Rules::HasSkippedTypeWord(v))
        out.Value(static_cast<int32_t>(0));
    layout.objectCountOffset = out.Position();
    out.Value(static_cast<int32_t>(m_Objects.size()));
    for (size_t i = 0; i < m_Objects.size(); ++i)
    {
        if (Rules::HasLongPathIDs(v))
            out.Pad(4);
        layout.objectRecordOffsets.push_back(out.Position());
        WriteObjectRecord(out, m_Objects[i], starts[i]);
    }
    layout.scriptTypeCountOffset = out.Position();
    if (Rules::HasScriptTypes(v))
    {
        out.Value(static_cast<int32_t>(m_Scripts.size()));
        for (const Script& script : m_Scripts)
        {
            out.Value(script.fileIndex);
            if (Rules::HasLongPathIDs(v))
            {
                out.Pad(4);
                out.Value(script.localIdentifier);
            }
            else
                out.Value(static_cast<int32_t>(script.localIdentifier));
        }
    }
    layout.externalCountOffset = out.Position();
    out.Value(static_cast<int32_t>(m_Externals.size()));
    for (const External& external : m_Externals)
    {
        if (Rules::HasExternalSkippedText(v))
            out.Text("");
        if (Rules::HasExternalGUID(v))
        {
            out.Words(external.guid);
            out.Value(external.type);
        }
        out.Text(external.pathName.c_str());
    }
    if (Rules::HasUserInformation(v))
        out.Text(m_Settings.userInformation.c_str());
}

static void PutBigEndian32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    bytes[at] = uint8_t(value >> 24);
    bytes[at + 1] = uint8_t(value >> 16);
    bytes[at + 2] = uint8_t(value >> 8);
    bytes[at + 3] = uint8_t(value);
}

std::vector<uint8_t> SerializedFileWriter::Build(SerializedFileLayout* outLayout) const
{
    SerializedFileLayout layout;
    const size_t alignment = m_Settings.dataAlignment == 0 ? 1 : m_Settings.dataAlignment;
    std::vector<size_t> starts;
    size_t dataSize = 0;
    for (const SerializedFileWriterObject& object : m_Objects)
    {
        dataSize = (dataSize + alignment - 1) / alignment * alignment;
        starts.push_back(dataSize);
        dataSize += object.data.size();
    }

    std::vector<uint8_t> file(kSerializedFileHeaderSize, 0);
    layout.metadataStart = kSerializedFileHeaderSize;
    Buffer metadata(file, m_Settings.bigEndian, kSerializedFileHeaderSize);
    WriteMetadata(metadata, layout, starts);
    layout.metadataEnd = file.size();
    const size_t metadataSize = layout.metadataEnd - layout.metadataStart;
    file.resize((file.size() + alignment - 1) / alignment * alignment, 0);
    layout.dataOffset = file.size();
    file.resize(layout.dataOffset + dataSize, 0);
    for (size_t i = 0; i < m_Objects.size(); ++i)
    {
        layout.objectDataOffsets.push_back(layout.dataOffset + starts[i]);
        if (!m_Objects[i].data.empty())
            std::memcpy(file.data() + layout.dataOffset + starts[i], m_Objects[i].data.data(),
                        m_Objects[i].data.size());
    }
    PutBigEndian32(file, 0, static_cast<uint32_t>(metadataSize));
    PutBigEndian32(file, 4, static_cast<uint32_t>(file.size()));
    PutBigEndian32(file, 8, m_Settings.formatVersion);
    PutBigEndian32(file, 12, static_cast<uint32_t>(layout.dataOffset));
    file[16] = m_Settings.bigEndian ? kSerializedFileBigEndian : kSerializedFileLittleEndian;
    if (outLayout != nullptr)
        *outLayout = layout;
    return file;
}

bool SerializedFileWriter::WriteFile(const std::string& path, SerializedFileLayout* layout) const
{
    const std::vector<uint8_t> bytes = Build(layout);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

namespace
{
// Growable single-block storage for one object's streamed write.
class VectorCacheWriter final : public CacheWriterBase
{
public:
    static constexpr size_t kBlockSize = 256;
    bool FinishWriting(size_t size) override
    {
        m_Size = size;
        return true;
    }
    void LockBlock(size_t block, uint8_t** start, uint8_t** end) override
    {
        if (m_Bytes.size() < (block + 1) * kBlockSize)
            m_Bytes.resize((block + 1) * kBlockSize, 0);
        *start = m_Bytes.data() + block * kBlockSize;
        *end = *start + kBlockSize;
    }
    void UnlockBlock(size_t) override {}
    size_t GetBlockSize() const override { return kBlockSize; }
    core::string GetPath() const override { return core::string("memory"); }
    std::vector<uint8_t> Take()
    {
        m_Bytes.resize(m_Size);
        return std::move(m_Bytes);
    }

private:
    std::vector<uint8_t> m_Bytes;
    size_t m_Size = 0;
};
} // namespace

std::vector<uint8_t> WriteObjectBytes(Object& object, uint32_t options)
{
    VectorCacheWriter backend;
    StreamedBinaryWrite transfer(options);
    transfer.GetCachedWriter().Init(&backend);
    object.VirtualTransfer(transfer);
    transfer.GetCachedWriter().End();
    return backend.Take();
}
