/*
 * Turns thirteen body-part switches and a list of weighted transform paths into the two masks the
 * animation evaluation takes. GetHumanPoseMask expands each switch that is on into bit ranges
 * through a fixed table, and CreateSkeletonMask hashes the paths. Binary reads go through
 * ReadStoredArrays, which checks each count before allocating; the other transfers handle both
 * arrays by name. Editing a switch or resetting sends no message, so whoever changes a mask in
 * place calls NotifyUsers afterwards, as the wake after a load does.
 */
#include "Runtime/Animation/Assets/AvatarMask.h"

#include <type_traits>

#include "Runtime/Animation/Assets/AnimationClipMessages.h"
#include "Runtime/Animation/Vovoraz/ControllerConstant.h"
#include "Runtime/Animation/Vovoraz/Skeleton.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/RenamedFieldRegistry.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/Crc32.h"

namespace
{
// A count followed by the stored class IDs the mask is also read under.
const int32_t kAvatarMaskStoredIDs[] = {2, 1011, 1012};
const RuntimeTypeAttribute kAvatarMaskAttributes[] = {
    {&kSerializedClassIDAliasListAttribute, kAvatarMaskStoredIDs}};

// The switch that controls each bit of the human pose mask, for bits 0 to 82: root, the body, head,
// legs, arms and fingers degrees of freedom, the four IK goals, the two finger groups, then the
// remaining degrees of freedom of the body, head, legs and arms.
struct BitRange
{
    // Both ends are inclusive, and part is the index given to GetBodyPart.
    uint32_t first;
    uint32_t last;
    uint32_t part;
};
// The ranges cover each bit from 0 to 82 exactly once, so no bit depends on two switches. A part
// may own several ranges: switching part 1 off drops bits 1 to 9 and 62 to 64, twelve in all.
constexpr BitRange kPoseBitParts[] = {
    {0, 0, 0},   {1, 9, 1},    {10, 21, 2},  {22, 29, 3},  {30, 37, 4}, {38, 46, 5}, {47, 55, 6},
    {56, 56, 9}, {57, 57, 10}, {58, 58, 11}, {59, 59, 12}, {60, 60, 7}, {61, 61, 8}, {62, 64, 1},
    {65, 66, 2}, {67, 70, 3},  {71, 74, 4},  {75, 78, 5},  {79, 82, 6},
};

void SetPoseBit(vovoraz::HumanPoseMask& mask, uint32_t bit)
{
    // The bit must be below 96, the size of the three words. Bit 70, for example, lands in word2
    // (70 / 32 = 2) as bit 6.
    uint32_t* words[3] = {&mask.word0, &mask.word1, &mask.word2};
    *words[bit / 32] |= 1u << (bit % 32);
}

// Reads a stored element count for the field, refusing a negative one, one past the cap and one whose
// elements (each at least minElementSize bytes) cannot fit the bytes left. A refusal is logged with the
// field's name and the rest of the object reads as zeros.
bool ReadStoredCount(StreamedBinaryRead& transfer, const AvatarMask& mask, const char* field,
                     size_t minElementSize, size_t& count)
{
    CachedReader& reader = transfer.GetCachedReader();
    int32_t stored = 0;
    reader.Read(stored);
    if (reader.IsFailed())
        return false;
    const size_t left = reader.GetBytesLeft();
    const char* problem = nullptr;
    // The sign is tested first because the casts below would turn -1 into 4294967295 and report it
    // as too large. The size test is a lower bound: ten entries of m_Elements, at 8 bytes or more
    // each, need at least 80 bytes left.
    if (stored < 0)
        problem = "is negative";
    else if (static_cast<uint32_t>(stored) > kMaxStoredAvatarMaskEntries)
        problem = "is more than 16777216 entries";
    else if (static_cast<uint64_t>(stored) * minElementSize > left)
        problem = "does not fit the bytes left";
    if (problem != nullptr)
    {
        ErrorStringObject(mask.GetInstanceID(),
                          "Avatar mask \"%s\": the stored count %d of %s %s (%zu bytes left); the field "
                          "is not read",
                          mask.GetName(), stored, field, problem, left);
        if (reader.IsBound())
            reader.Seek(reader.GetRangeEnd());
        return false;
    }
    count = static_cast<size_t>(stored);
    return true;
}
} // namespace

IMPLEMENT_OBJECT_CLASS(AvatarMask, kAvatarMaskClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(AvatarMask)

AvatarMask::AvatarMask(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Users(this, label), m_Mask(label), m_Elements(label)
{
    m_Mask.resize(kMaxBodyParts, 1u);
}

bool AvatarMask::RegisterAvatarMaskClass(const char* moduleName)
{
    ObjectClassRegistrationExtras extras;
    extras.initialize = &AvatarMask::InitializeClass;
    extras.attributes = kAvatarMaskAttributes;
    // Must match the number of entries in kAvatarMaskAttributes.
    extras.attributeCount = 1;
    return RegisterClass(moduleName, extras);
}

void AvatarMask::InitializeClass()
{
    RegisterRenamedField(kClassName, "elements", "m_Elements");
    RegisterRenamedField(TransformMaskElement::GetTypeString(), "path", "m_Path");
    RegisterRenamedField(TransformMaskElement::GetTypeString(), "weight", "m_Weight");
}

void AvatarMask::MainThreadCleanup()
{
    UserListClear(m_Users);
    Super::MainThreadCleanup();
}

void AvatarMask::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    NotifyUsers();
}

void AvatarMask::Reset()
{
    Super::Reset();
    // A new array is swapped in because resizing the old one would fill only added entries with 1
    // and keep the switches that are off, as well as any entries past the thirteenth.
    dynamic_array<uint32_t> fresh(GetMemoryLabel());
    fresh.resize(kMaxBodyParts, 1u);
    m_Mask.swap(fresh);
    m_Elements.clear();
}

bool AvatarMask::GetBodyPart(uint32_t index) const
{
    if (index >= kMaxBodyParts)
        return false;
    // With five stored entries, parts 0 to 4 follow their values and parts 5 to 12 are on.
    return index >= m_Mask.size() || m_Mask[index] != 0;
}

void AvatarMask::SetBodyPart(uint32_t index, bool on)
{
    if (index >= kMaxBodyParts)
        return;
    // Missing entries are filled with 1 before the write, so setting one switch leaves the answers
    // of GetBodyPart for the other parts unchanged.
    if (m_Mask.size() < kMaxBodyParts)
        m_Mask.resize(kMaxBodyParts, 1u);
    m_Mask[index] = on ? 1u : 0u;
}

void AvatarMask::AddUser(UserList& user)
{
    UserListLink(user, m_Users);
}

void AvatarMask::NotifyUsers()
{
    MessageData data;
    UserListSendMessage(m_Users, kDidModifyMotionMessage, data);
}

void AvatarMask::ReadStoredArrays(StreamedBinaryRead& transfer)
{
    size_t count = 0;
    // A refused m_Mask ends the whole read: the position of m_Elements is then unknown, so both
    // arrays keep what they held.
    if (!ReadStoredCount(transfer, *this, "m_Mask", sizeof(uint32_t), count))
        return;
    // The values are read into a separate array, so m_Mask is still intact when the allocation
    // fails.
    dynamic_array<uint32_t> stored(GetMemoryLabel());
    if (!stored.resize_uninitialized(count))
    {
        transfer.GetCachedReader().Seek(transfer.GetCachedReader().GetRangeEnd());
        return;
    }
    if (count != 0)
        transfer.ReadDirect(stored.data(), count * sizeof(uint32_t));
    // A stored count of zero also arrives here and leaves m_Mask empty, which GetBodyPart answers
    // as all thirteen parts on.
    m_Mask.swap(stored);
    transfer.Align();

    // Each element stores at least its path's length and its weight.
    if (!ReadStoredCount(transfer, *this, "m_Elements", 2 * sizeof(uint32_t), count))
        return;
    if (!m_Elements.resize(count))
    {
        transfer.GetCachedReader().Seek(transfer.GetCachedReader().GetRangeEnd());
        return;
    }
    for (TransformMaskElement& element : m_Elements)
        SerializeTraits<TransformMaskElement>::Transfer(element, transfer);
    transfer.Align();
}

// The binary read and the by-name branch must keep the same layout: m_Mask, align, m_Elements,
// align. A field added to one has to be added to the other at the same place.
template <class TransferFunction>
void AvatarMask::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The mask refers to no object.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else if constexpr (std::is_same_v<TransferFunction, StreamedBinaryRead>)
        ReadStoredArrays(transfer);
    else
    {
        transfer.Transfer(m_Mask, "m_Mask");
        transfer.Align();
        transfer.Transfer(m_Elements, "m_Elements");
        transfer.Align();
    }
}

vovoraz::HumanPoseMask GetHumanPoseMask(const AvatarMask& mask)
{
    vovoraz::HumanPoseMask pose;
    for (const BitRange& range : kPoseBitParts)
    {
        // Goes through GetBodyPart, not the raw array, so parts missing from a short m_Mask still
        // set their bits. With part 9 alone off, bit 56 is the only one of bits 0 to 82 not set
        // here.
        if (!mask.GetBodyPart(range.part))
            continue;
        for (uint32_t bit = range.first; bit <= range.last; ++bit)
            SetPoseBit(pose, bit);
    }
    return pose;
}

vovoraz::SkeletonMask* CreateSkeletonMask(const AvatarMask& mask,
                                          vovoraz::memory::RuntimeBaseAllocator& allocator)
{
    const dynamic_array<TransformMaskElement>& elements = mask.GetElements();
    if (elements.empty())
        return nullptr;
    // The pairs are only a temporary copy in the layout the builder takes; the mask that is
    // returned is made in the caller's allocator.
    dynamic_array<vovoraz::SkeletonMaskElement> pairs(kMemTempAlloc);
    if (!pairs.resize(elements.size()))
        return nullptr;
    for (size_t i = 0; i < elements.size(); ++i)
    {
        const core::string& path = elements[i].m_Path;
        // The hash covers the exact bytes of the path without the terminator, so different case or
        // a trailing "/" counts as another path.
        pairs[i].m_PathHash = ComputeCrc32(path.c_str(), path.size());
        pairs[i].m_Weight = elements[i].m_Weight;
    }
    return vovoraz::CreateSkeletonMask(static_cast<uint32_t>(pairs.size()), pairs.data(), allocator);
}
