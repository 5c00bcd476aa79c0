#pragma once
// AvatarMask: the asset that chooses which parts of an animated character a layer may drive. It holds
// thirteen humanoid body-part switches (m_Mask, non-zero = on) and a list of transform paths below the
// animator root with weights (m_Elements). The layer mixer turns a mask into a human pose mask
// (GetHumanPoseMask) and a skeleton mask (CreateSkeletonMask); controllers and playables that use a
// mask link their user lists with it and rebuild when it tells them "OnDidModifyMotion".
//
// Stored form: the named object's, then m_Mask (a vector of unsigned int), aligned to 4, then
// m_Elements (a vector of TransformMaskElement: m_Path, m_Weight), aligned to 4. Data stored under the
// class IDs 1011 and 1012 is read as an AvatarMask; the former field names "elements", "path" and
// "weight" are accepted by the type-checked read. A stored m_Mask shorter than thirteen entries counts
// the missing parts as on; entries past the thirteenth are kept and ignored. A stored count that does not
// fit the bytes left, or is larger than kMaxStoredAvatarMaskEntries, is refused (logged, naming the field)
// and the field keeps what it held.
// Threads: main thread, or the loading thread while the mask is being read.

#include <cstdint>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Misc/UserList.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

namespace vovoraz
{
struct HumanPoseMask;
struct SkeletonMask;
namespace memory
{
class RuntimeBaseAllocator;
}
} // namespace vovoraz

class StreamedBinaryRead;

inline constexpr int32_t kAvatarMaskClassID = 319;
// The body-part switches a mask has: root, body, head, the two legs, the two arms, the two fingers
// groups and the four IK goals.
inline constexpr uint32_t kMaxBodyParts = 13;
// A stored array of more entries than this is refused on reading.
inline constexpr uint32_t kMaxStoredAvatarMaskEntries = 16777216;

struct TransformMaskElement
{
    core::string m_Path{kMemAnimation}; // transform names joined by "/"
    float m_Weight = 0.0f;

    static const char* GetTypeString() { return "TransformMaskElement"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Path, "m_Path");
        transfer.Transfer(m_Weight, "m_Weight");
    }
};

class AvatarMask : public NamedObject
{
    DECLARE_OBJECT_CLASS(AvatarMask, NamedObject)
    DECLARE_OBJECT_TRANSFER(AvatarMask)
public:
    AvatarMask(MemLabelId label, ObjectCreationMode mode);

    // Unlinks every user.
    void MainThreadCleanup() override;
    // Tells the users the mask changed.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Thirteen switches on, no elements.
    void Reset() override;

    // Body part index (0 to 12) on: a part past the stored entries counts as on; false past 12.
    bool GetBodyPart(uint32_t index) const;
    void SetBodyPart(uint32_t index, bool on);

    dynamic_array<uint32_t>& GetMask() { return m_Mask; }
    const dynamic_array<uint32_t>& GetMask() const { return m_Mask; }
    dynamic_array<TransformMaskElement>& GetElements() { return m_Elements; }
    const dynamic_array<TransformMaskElement>& GetElements() const { return m_Elements; }

    // Links the user's list with this mask's users, both ways.
    void AddUser(UserList& user);
    UserList& GetUsers() { return m_Users; }
    // Sends "OnDidModifyMotion" to the owner of every linked user list.
    void NotifyUsers();

    // Registers the class, with the class IDs 1011 and 1012 as the stored IDs it also reads.
    static bool RegisterAvatarMaskClass(const char* moduleName);
    // The former field names.
    static void InitializeClass();

private:
    void ReadStoredArrays(StreamedBinaryRead& transfer);

    UserList m_Users;
    dynamic_array<uint32_t> m_Mask;
    dynamic_array<TransformMaskElement> m_Elements;
};

// The 96-bit human pose mask the switches select (bits 83 to 95 always clear).
vovoraz::HumanPoseMask GetHumanPoseMask(const AvatarMask& mask);
// A skeleton mask of one (CRC-32 of the path, weight) pair per element, in order, made in allocator; null
// for a mask without elements or when the allocation fails.
vovoraz::SkeletonMask* CreateSkeletonMask(const AvatarMask& mask,
                                          vovoraz::memory::RuntimeBaseAllocator& allocator);
