/*
 * Turns raw key, mouse and joystick state into the values of named virtual axes, and answers
 * queries by axis or button name. The setters fill the key sets, deltas and joystick table;
 * ProcessInput merges the joystick rows and then steps each axis against that state; InputEndFrame
 * clears what is valid for a single frame, so queries about presses and releases belong between
 * the two. Name lookups share ForEachAxisNamed, which uses a lazily built index checked against a
 * global counter of name changes. Reading stored data goes through the Transfer templates, which
 * rehash names and mend parameters as they load.
 */
#include "Runtime/Input/InputManager.h"

#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Interfaces/JoystickNameList.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/HashFunctions.h"
#include "Runtime/Utilities/LazyStatic.h"

IMPLEMENT_OBJECT_CLASS(InputManager, kInputManagerClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(InputManager)

namespace
{
RuntimeStatic<JoystickNameList> gJoystickNames(kMemInput, "", "");
// Shared by the axes of every manager, so a rename in one manager also makes the others rebuild
// their index on the next lookup: needless work there, but never a stale answer.
uint32_t gAxisNameGeneration = 0;
RuntimeStatic<CursorState> gCursor(kMemInput, "Input", "DefaultCursor");

constexpr size_t kNamePrefixBytes = 8;

// The first (up to) 8 bytes of a name as one word, zero-filled. Shorter names are gathered in a
// register: a partial copy into memory read back as a word would stall on store forwarding.
uint64_t NamePrefix(const char* bytes, size_t length)
{
    // The two branches need not lay bytes out alike, because prefixes are compared only between
    // names of equal length, which take the same branch. "Jump" gathers to 0x706D754A, its first
    // character in the lowest byte.
    uint64_t prefix = 0;
    if (length >= kNamePrefixBytes)
    {
        std::memcpy(&prefix, bytes, kNamePrefixBytes);
        return prefix;
    }
    for (size_t i = 0; i < length; ++i)
        prefix |= uint64_t(static_cast<uint8_t>(bytes[i])) << (8 * i);
    return prefix;
}

// Names are short: a plain loop beats a call to memcmp.
bool SameBytes(const char* a, const char* b, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

float NaNToZero(float value)
{
    return std::isnan(value) ? 0.0f : value;
}

// NaN has to go first: it compares false with everything and would slip past the upper limit. With
// the limit at 0.999, the divisor 1 - dead in UpdateJoystick stays at about 0.001 or more.
float SafeDeadZone(float dead)
{
    dead = NaNToZero(dead);
    return dead > kMaximumDeadZone ? kMaximumDeadZone : dead;
}

// A stored key name: written from the code, read back through the name table. The checked read
// converts only a name that was stored, so a missing field keeps the code it had.
template <class TransferFunction>
void TransferKeyCode(TransferFunction& transfer, int32_t& code, const char* name)
{
    core::string keyName;
    // On a read keyName stays empty until the transfer fills it; on a write code is left
    // untouched.
    if constexpr (TransferFunction::IsWriting())
        keyName = KeyCodeToName(code);
    transfer.Transfer(keyName, name);
    if constexpr (TransferFunction::IsReading())
    {
        bool stored = true;
        if constexpr (TransferFunction::IsTypeCheckedRead())
            stored = transfer.LastFieldClosed();
        if (stored)
            code = KeyNameToCode(keyName.c_str());
    }
}

// One row of the built-in axis tables. Keys are given by name and turned into codes by AppendAxes,
// so the tables use the same spelling as stored data.
struct DefaultAxis
{
    const char* name;
    const char* positive;
    const char* negative;
    const char* altPositive;
    const char* altNegative;
    InputAxisType type;
    int32_t axis;
    float gravity;
    float dead;
    float sensitivity;
    bool snap;
    bool invert;
};

constexpr InputAxisType kKeys = InputAxisType::kKeyOrButton;
constexpr InputAxisType kMouse = InputAxisType::kMouseMovement;
constexpr InputAxisType kJoystick = InputAxisType::kJoystickAxis;

// Names repeat on purpose: the key and joystick rows of "Horizontal" are separate axes that
// GetAxis combines at query time. A sensitivity of 3 takes a third of a second to go from 0 to 1,
// while 1000 gets there in one frame of a millisecond or longer, which makes fire and jump act as
// switches.
const DefaultAxis kDefaultAxes[] = {
    {"Horizontal", "right", "left", "d", "a", kKeys, 0, 3.0f, 0.001f, 3.0f, true, false},
    {"Vertical", "up", "down", "w", "s", kKeys, 0, 3.0f, 0.001f, 3.0f, true, false},
    {"Fire1", "left ctrl", "", "mouse 0", "", kKeys, 0, 1000.0f, 0.001f, 1000.0f, false, false},
    {"Fire2", "left alt", "", "mouse 1", "", kKeys, 0, 1000.0f, 0.001f, 1000.0f, false, false},
    {"Fire3", "left shift", "", "mouse 2", "", kKeys, 0, 1000.0f, 0.001f, 1000.0f, false, false},
    {"Jump", "space", "", "", "", kKeys, 0, 1000.0f, 0.001f, 1000.0f, false, false},
    {"Mouse X", "", "", "", "", kMouse, 0, 0.0f, 0.0f, 0.1f, false, false},
    {"Mouse Y", "", "", "", "", kMouse, 1, 0.0f, 0.0f, 0.1f, false, false},
    {"Mouse ScrollWheel", "", "", "", "", kMouse, 2, 0.0f, 0.0f, 0.1f, false, false},
    {"Horizontal", "", "", "", "", kJoystick, 0, 0.0f, 0.19f, 1.0f, false, false},
    {"Vertical", "", "", "", "", kJoystick, 1, 0.0f, 0.19f, 1.0f, false, true},
    {"Fire1", "joystick button 0", "", "", "", kKeys, 0, 1000.0f, 0.001f, 1000.0f, false, false},
    {"Fire2", "joystick button 1", "", "", "", kKeys, 0, 1000.0f, 0.001f, 1000.0f, false, false},
    {"Fire3", "joystick button 2", "", "", "", kKeys, 0, 1000.0f, 0.001f, 1000.0f, false, false},
    {"Jump", "joystick button 3", "", "", "", kKeys, 0, 1000.0f, 0.001f, 1000.0f, false, false},
};

// Kept apart from the main table because data stored at version 1 gets just these rows added after
// loading.
const DefaultAxis kSubmitCancelAxes[] = {
    {"Submit", "return", "", "joystick button 0", "", kKeys, 0, 1000.0f, 0.001f, 1000.0f, false, false},
    {"Submit", "enter", "", "space", "", kKeys, 0, 1000.0f, 0.001f, 1000.0f, false, false},
    {"Cancel", "escape", "", "joystick button 1", "", kKeys, 0, 1000.0f, 0.001f, 1000.0f, false, false},
};

// Appends without looking for existing names, so calling it twice with one table doubles the axes.
// The joystick number is not set and stays 0, the row that combines all joysticks.
template <size_t N>
void AppendAxes(dynamic_array<InputAxis>& axes, const DefaultAxis (&table)[N])
{
    for (const DefaultAxis& entry : table)
    {
        // The pointer is good for this pass only, since the next append may move the array's
        // elements.
        InputAxis* axis = axes.emplace_back(entry.name);
        if (axis == nullptr)
            return; // logged by the array
        axis->SetPositiveButton(KeyNameToCode(entry.positive));
        axis->SetNegativeButton(KeyNameToCode(entry.negative));
        axis->SetAltPositiveButton(KeyNameToCode(entry.altPositive));
        axis->SetAltNegativeButton(KeyNameToCode(entry.altNegative));
        axis->SetType(entry.type);
        axis->SetAxis(entry.axis);
        axis->SetGravity(entry.gravity);
        axis->SetDeadZone(entry.dead);
        axis->SetSensitivity(entry.sensitivity);
        axis->SetSnap(entry.snap);
        axis->SetInvert(entry.invert);
    }
}

// Guards every access to the key sets: std::bitset::test throws on a position outside the set.
// Code 0 counts as in range here; SetKeyState is what keeps its bit clear.
bool InKeyRange(int32_t code)
{
    return code >= 0 && code < kKeyCodeCount;
}
} // namespace

uint32_t InputAxisNameHash(const char* bytes, size_t length)
{
    // The cast to uint8_t matters for bytes above 127, which would be sign-extended where char is
    // signed and give another hash. An empty name hashes to the offset basis.
    uint32_t hash = kFnv1aOffsetBasis;
    for (size_t i = 0; i < length; ++i)
        hash = (hash ^ static_cast<uint8_t>(bytes[i])) * kFnv1aPrime;
    return hash;
}

uint32_t GetInputAxisNameGeneration()
{
    return gAxisNameGeneration;
}

void BumpInputAxisNameGeneration()
{
    ++gAxisNameGeneration;
}

// ---- InputAxis ----

InputAxis::InputAxis()
{
    // Gives an unnamed axis the hash of the empty name, which differs from the field's initial 0.
    RehashName();
}

InputAxis::InputAxis(const char* name)
{
    SetName(name);
}

void InputAxis::SetName(const char* name)
{
    m_Name = name != nullptr ? name : "";
    RehashName();
}

// Must follow every direct write to m_Name. It moves the generation even when the text is
// unchanged, which costs an index rebuild at most.
void InputAxis::RehashName()
{
    m_NameHash = InputAxisNameHash(m_Name.data(), m_Name.size());
    ++gAxisNameGeneration;
}

void InputAxis::SetGravity(float gravity)
{
    m_Gravity = NaNToZero(gravity);
}

void InputAxis::SetDeadZone(float dead)
{
    m_Dead = SafeDeadZone(dead);
}

void InputAxis::SetSensitivity(float sensitivity)
{
    m_Sensitivity = NaNToZero(sensitivity);
}

void InputAxis::MendStoredParameters()
{
    // The two arrays run in parallel, so an entry added to one needs its partner in the other and
    // a higher loop count.
    float* const parameters[] = {&m_Gravity, &m_Dead, &m_Sensitivity};
    const char* const names[] = {"gravity", "dead", "sensitivity"};
    for (size_t i = 0; i < 3; ++i)
    {
        if (!std::isnan(*parameters[i]))
            continue;
        WarningStringMsg("InputManager: axis \"%s\" stored %s is not a number; using 0", m_Name.c_str(),
                         names[i]);
        *parameters[i] = 0.0f;
    }
    // Runs after the NaN pass, so a NaN dead zone is already 0 and draws one warning, not two. A
    // stored 1.5 becomes 0.999.
    if (m_Dead > kMaximumDeadZone)
    {
        WarningStringMsg("InputManager: axis \"%s\" stored dead zone %g is above %g; clamped to %g",
                         m_Name.c_str(), double(m_Dead), double(kMaximumDeadZone), double(kMaximumDeadZone));
        m_Dead = kMaximumDeadZone;
    }
}

// The order of the calls is the stored layout: moving, adding or dropping one changes the format
// for data read without type checks.
template <class TransferFunction>
void InputAxis::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kInputAxisVersion);
    transfer.Transfer(m_Name, "m_Name");
    // A read writes straight into m_Name, which the change marker does not see, so the rehash is
    // what tells the name indexes about the new name.
    if constexpr (TransferFunction::IsReading())
        RehashName();
    transfer.Transfer(m_DescriptiveName, "descriptiveName");
    transfer.Transfer(m_DescriptiveNegativeName, "descriptiveNegativeName");
    TransferKeyCode(transfer, m_NegativeButton, "negativeButton");
    TransferKeyCode(transfer, m_PositiveButton, "positiveButton");
    TransferKeyCode(transfer, m_AltNegativeButton, "altNegativeButton");
    TransferKeyCode(transfer, m_AltPositiveButton, "altPositiveButton");
    transfer.Transfer(m_Gravity, "gravity");
    transfer.Transfer(m_Dead, "dead");
    transfer.Transfer(m_Sensitivity, "sensitivity");
    transfer.Transfer(m_Snap, "snap");
    transfer.Transfer(m_Invert, "invert");
    // The two bools before this take a byte each; the alignment brings the following 32-bit type
    // back to its boundary.
    transfer.Align();
    // Goes through a plain integer so that a value outside the enumeration survives a read and a
    // later write unchanged.
    int32_t type = static_cast<int32_t>(m_Type);
    transfer.Transfer(type, "type");
    m_Type = static_cast<InputAxisType>(type);
    transfer.Transfer(m_Axis, "axis");
    transfer.Transfer(m_JoyNum, "joyNum");
    if constexpr (TransferFunction::IsReading())
        MendStoredParameters();
}

void InputAxis::Update(const InputManager& input, float dt)
{
    // m_Value is kept with the inversion applied, yet the key step continues from last frame's
    // value, so the sign is undone first and put back at the end. With sensitivity 3, dt 0.02 and
    // the positive key held, an inverted axis at -0.5 becomes 0.5, steps to 0.56 and is stored as
    // -0.56.
    if (m_Invert)
        m_Value = -m_Value;
    switch (m_Type)
    {
        case InputAxisType::kKeyOrButton:
            UpdateKeys(input, dt);
            break;
        case InputAxisType::kMouseMovement:
            switch (m_Axis)
            {
                case 0:
                    m_RawValue = input.GetMouseDeltaX();
                    break;
                case 1:
                    m_RawValue = input.GetMouseDeltaY();
                    break;
                case 3:
                    m_RawValue = input.GetMouseScrollDeltaX();
                    break;
                // Index 2, used by the default "Mouse ScrollWheel" axis, lands here together with
                // every index not listed above.
                default:
                    m_RawValue = input.GetMouseScrollDeltaY();
                    break;
            }
            // The delta is already the movement of one frame, so it is not multiplied by dt, and
            // the result is not limited to the range -1 to 1.
            m_Value = m_RawValue * m_Sensitivity;
            break;
        case InputAxisType::kJoystickAxis:
            UpdateJoystick(input);
            break;
        default:
            break;
    }
    if (m_Invert)
    {
        m_Value = -m_Value;
        m_RawValue = -m_RawValue;
    }
}

// Moves the value gradually toward 1, -1 or 0 while the raw value switches at once. GetKey also
// reports keys pressed this frame, so a tap that ends before the update still moves the axis.
void InputAxis::UpdateKeys(const InputManager& input, float dt)
{
    auto down = [&input](int32_t a, int32_t b) { return input.GetKey(a) || input.GetKey(b); };
    const bool positive = down(m_PositiveButton, m_AltPositiveButton);
    const bool negative = down(m_NegativeButton, m_AltNegativeButton);
    m_RawValue = 0.0f;
    // Opposite keys cancel: the raw value is 0 and the smoothed value holds where it was, without
    // falling back by gravity.
    if (positive && negative)
        return;
    if (positive)
    {
        // Snapping spends this frame on reaching 0; the move toward 1 begins with the next update.
        if (m_Snap && m_Value < 0.0f)
            m_Value = 0.0f;
        else
        {
            // Gravity helps only while the value is still on the far side of 0. With dt 0.1 and
            // both rates 3, -0.5 goes to -0.2, is still negative, and gets another 0.3 to end at
            // 0.1.
            m_Value += dt * m_Sensitivity;
            if (m_Value < 0.0f)
                m_Value += dt * m_Gravity;
        }
        m_Value = m_Value < 1.0f ? m_Value : 1.0f;
        m_RawValue = 1.0f;
    }
    else if (negative)
    {
        if (m_Snap && m_Value > 0.0f)
            m_Value = 0.0f;
        else
        {
            m_Value -= dt * m_Sensitivity;
            if (m_Value > 0.0f)
                m_Value -= dt * m_Gravity;
        }
        m_Value = m_Value > -1.0f ? m_Value : -1.0f;
        m_RawValue = -1.0f;
    }
    else if (m_Gravity != 0.0f)
    {
        // No key is down, so the value falls back toward 0 and stops there instead of crossing
        // over: 0.04 with a step of 0.06 becomes 0. With zero gravity this branch is skipped and
        // the value stays.
        const float step = dt * m_Gravity;
        if (m_Value > 0.0f)
            m_Value = m_Value - step > 0.0f ? m_Value - step : 0.0f;
        else if (m_Value < 0.0f)
            m_Value = m_Value + step < 0.0f ? m_Value + step : 0.0f;
    }
}

// Rescales what lies beyond the dead zone so that the output starts at 0 on its edge and still
// reaches 1. With dead 0.19 and sensitivity 1, a raw 0.5 gives (0.5 - 0.19) / 0.81, about 0.38.
void InputAxis::UpdateJoystick(const InputManager& input)
{
    m_RawValue = input.GetJoystickAxis(m_JoyNum, m_Axis);
    // Sensitivity comes before the dead zone, so the dead zone is measured on the scaled value: at
    // sensitivity 2 a raw 0.1 counts as 0.2 and gets past a dead zone of 0.19.
    const float v = m_RawValue * m_Sensitivity;
    // The dead zone is kept below 1 when set or read; clamp again so no path divides by zero.
    const float dead = SafeDeadZone(m_Dead);
    if (v > 1.0f)
        m_Value = 1.0f;
    else if (v < -1.0f)
        m_Value = -1.0f;
    else if (-dead < v && v < dead)
        m_Value = 0.0f;
    else
    {
        const float magnitude = (std::fabs(v) - dead) / (1.0f - dead);
        m_Value = v < 0.0f ? -magnitude : magnitude;
    }
}

// ---- InputManager ----

InputManager::InputManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Axes(kMemInput), m_NameIndex(kMemInput),
      m_NameIndexMembers(kMemInput), m_InputString(kMemInput), m_CompositionString(kMemInput)
{
    MakeDefaultAxes();
}

InputManager::~InputManager() = default;

bool InputManager::RegisterInputManagerClass(const char* moduleName)
{
    // Built before the class is registered, because reading and writing an axis translates key
    // codes through this table.
    if (!BuildKeyNameTable())
    {
        ErrorString("InputManager: the key-name table could not be made");
        return false;
    }
    return RegisterClass(moduleName);
}

void InputManager::CheckConsistency()
{
    Super::CheckConsistency();
    // Live input is dropped too, so a key held across this call needs a new down event before it
    // counts again.
    ResetInputAxis();
}

void InputManager::Reset()
{
    Super::Reset();
    // MakeDefaultAxes appends, so without this the 18 defaults would be added behind the old axes.
    m_Axes.clear();
    m_CompositionString.clear();
    MakeDefaultAxes();
}

template <class TransferFunction>
void InputManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kInputManagerVersion);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // No references: the pass only refreshes the name hashes.
        for (InputAxis& axis : m_Axes)
            axis.RehashName();
    }
    else if constexpr (TransferFunction::IsTypeCheckedRead())
    {
        const bool addSubmitCancel = transfer.IsVersionSmallerOrEqual(1);
        // Fresh elements, so a field the stored layout lacks takes a new axis's value rather than
        // that of the axis which happened to sit at the same index.
        dynamic_array<InputAxis> stored(kMemInput);
        transfer.Transfer(stored, "m_Axes");
        // When the field was absent the current axes stay in place. A swap hands over the whole
        // array, and the rehash of each axis during the read has already outdated the name index.
        if (transfer.LastFieldClosed())
            m_Axes.swap(stored);
        // Has to come after the swap, or the added axes would leave with the old array.
        if (addSubmitCancel)
            AddSubmitCancelAxes();
    }
    else
        transfer.Transfer(m_Axes, "m_Axes");
}

void InputManager::MakeDefaultAxes()
{
    AppendAxes(m_Axes, kDefaultAxes);
    AddSubmitCancelAxes();
}

void InputManager::AddSubmitCancelAxes()
{
    AppendAxes(m_Axes, kSubmitCancelAxes);
}

bool InputManager::UpdateNameIndex() const
{
    // The index holds positions, not pointers, so each test covers a different change: the address
    // shows that the array was reallocated or swapped, the size that axes were added or removed,
    // the generation that a name changed or an axis was copied within the array.
    if (m_NameIndexBuilt && m_NameIndexData == m_Axes.data() && m_NameIndexSize == m_Axes.size() &&
        m_NameIndexGeneration == gAxisNameGeneration) [[likely]]
        return true;
    return RebuildNameIndex();
}

bool InputManager::RebuildNameIndex() const
{
    // Cleared first so that every early return below leaves the index marked as unusable, and the
    // next lookup tries again.
    m_NameIndexBuilt = false;
    m_NameIndex.clear();
    const size_t count = m_Axes.size();
    if (!m_NameIndexMembers.resize_uninitialized(count))
        return false; // logged by the array
    // Group the axes by name in order of first appearance; each group keeps axis order.
    dynamic_array<uint32_t> groupOf(count, kMemTempAlloc);
    // The constructor cannot return a failure, so a size short of the request is how a failed
    // allocation shows.
    if (groupOf.size() != count)
        return false;
    // First pass: find each axis's group by comparing names, and count its members. For axes named
    // A, B, A, groupOf becomes 0, 1, 0 and the counts 2 and 1.
    for (size_t i = 0; i < count; ++i)
    {
        const core::string& name = m_Axes[i].GetName();
        size_t group = 0;
        while (group < m_NameIndex.size() &&
               m_Axes[m_NameIndexMembers[m_NameIndex[group].firstMember]].GetName() != name)
            ++group;
        if (group == m_NameIndex.size())
        {
            // firstMember holds the group's first axis until the members are laid out below.
            if (!m_NameIndex.push_back({NamePrefix(name.data(), name.size()), name.size(), 0, 0}))
                return false;
            // A group number never exceeds the index of the axis that opens it, so this slot lies
            // within the array, and the layout pass overwrites it later.
            m_NameIndexMembers[group] = static_cast<uint32_t>(i);
            m_NameIndex[group].firstMember = static_cast<uint32_t>(group);
        }
        ++m_NameIndex[group].memberCount;
        groupOf[i] = static_cast<uint32_t>(group);
    }
    // Turns the counts into start offsets; in the A, B, A case they are 0 and 2. The counts return
    // to 0 because the last pass uses them as write positions and thereby restores them.
    uint32_t next = 0;
    for (NameKey& key : m_NameIndex)
    {
        key.firstMember = next;
        next += key.memberCount;
        key.memberCount = 0;
    }
    // Axes are visited in ascending order, so each group lists its axes in that order: members 0,
    // 2, 1 in the example. GetAxis relies on it to let the first axis win a tie.
    for (size_t i = 0; i < count; ++i)
    {
        NameKey& key = m_NameIndex[groupOf[i]];
        m_NameIndexMembers[key.firstMember + key.memberCount++] = static_cast<uint32_t>(i);
    }
    // Recorded only once everything has succeeded; these are the values UpdateNameIndex compares
    // with.
    m_NameIndexData = m_Axes.data();
    m_NameIndexSize = count;
    m_NameIndexGeneration = gAxisNameGeneration;
    m_NameIndexBuilt = true;
    return true;
}

// A visitor cannot stop the walk, so the button queries skip further work by testing their own
// result first. Visitors must not add, remove or rename axes, since the walk holds pointers into
// the index and the axes.
template <class Visit>
void InputManager::ForEachAxisNamed(const char* name, Visit&& visit) const
{
    if (name == nullptr)
        return;
    const size_t length = std::strlen(name);
    auto sameName = [name, length](const core::string& axisName)
    { return axisName.size() == length && SameBytes(axisName.data(), name, length); };
    // Without memory for the index the answers are the same, only slower: every axis is compared
    // by text in array order.
    if (!UpdateNameIndex())
    {
        for (const InputAxis& axis : m_Axes)
            if (sameName(axis.GetName()))
                visit(axis);
        return;
    }
    const uint64_t prefix = NamePrefix(name, length);
    for (const NameKey& key : m_NameIndex)
    {
        if (key.prefix != prefix || key.length != length)
            continue;
        const uint32_t* members = m_NameIndexMembers.data() + key.firstMember;
        // Up to 8 bytes, equal prefix and length already prove equal names, as with "Jump". A
        // longer name such as "Horizontal" shares the prefix "Horizont" with others, so its full
        // text is checked, once for the group because its members all have the same name.
        if (length > kNamePrefixBytes && !sameName(m_Axes[members[0]].GetName()))
            continue;
        for (uint32_t m = 0; m < key.memberCount; ++m)
            visit(m_Axes[members[m]]);
        return; // names are distinct across keys
    }
}

float InputManager::GetAxis(const char* name) const
{
    float answer = 0.0f;
    ForEachAxisNamed(name,
                     [&answer](const InputAxis& axis)
                     {
                         // Compares magnitudes but keeps the sign: a key axis at 0.4 and a
                         // joystick axis at -0.7 answer -0.7. The strict comparison keeps the
                         // earlier axis on a tie.
                         if (std::fabs(axis.GetValue()) > std::fabs(answer))
                             answer = axis.GetValue();
                     });
    return answer;
}

float InputManager::GetAxisRaw(const char* name) const
{
    float answer = 0.0f;
    ForEachAxisNamed(name,
                     [&answer](const InputAxis& axis)
                     {
                         // For mouse and joystick axes the raw value lacks sensitivity and dead
                         // zone, so their processed value is used; only key axes skip the
                         // smoothing.
                         const float value = axis.GetType() == InputAxisType::kKeyOrButton
                                                 ? axis.GetRawValue()
                                                 : axis.GetValue();
                         if (std::fabs(value) > std::fabs(answer))
                             answer = value;
                     });
    return answer;
}

bool InputManager::AnyButtonIn(const InputAxis& axis, const KeySet& keys) const
{
    const int32_t codes[] = {axis.GetPositiveButton(), axis.GetNegativeButton(), axis.GetAltPositiveButton(),
                             axis.GetAltNegativeButton()};
    // Unset buttons hold code 0 and pass the range check, but its bit is never set, so they match
    // nothing.
    for (int32_t code : codes)
        if (InKeyRange(code) && keys.test(static_cast<size_t>(code)))
            return true;
    return false;
}

bool InputManager::GetButton(const char* name) const
{
    bool down = false;
    // The pressed set is included so that a key pressed and released within one frame still reads
    // as down for that frame.
    ForEachAxisNamed(name, [this, &down](const InputAxis& axis)
                     { down = down || AnyButtonIn(axis, m_HeldKeys) || AnyButtonIn(axis, m_PressedKeys); });
    return down;
}

bool InputManager::GetButtonDown(const char* name) const
{
    bool pressed = false;
    ForEachAxisNamed(name,
                     [this, &pressed](const InputAxis& axis)
                     {
                         pressed = pressed || (axis.GetType() == InputAxisType::kKeyOrButton &&
                                               AnyButtonIn(axis, m_PressedKeys));
                     });
    return pressed;
}

bool InputManager::GetButtonUp(const char* name) const
{
    bool released = false;
    ForEachAxisNamed(name,
                     [this, &released](const InputAxis& axis)
                     {
                         released = released || (axis.GetType() == InputAxisType::kKeyOrButton &&
                                                 AnyButtonIn(axis, m_ReleasedKeys));
                     });
    return released;
}

void InputManager::SetKeyState(int32_t code, bool down)
{
    // Code 0 is "no key", the code of every unset axis button: were it ever held, every axis with
    // an unset button would read as down.
    if (code == kKeyCodeNone || !InKeyRange(code))
        return;
    const size_t bit = static_cast<size_t>(code);
    // Acts on changes only, so repeated down events from a held key do not count as new presses. A
    // down and an up in the same frame leave both the pressed and released bits set and the held
    // bit clear.
    if (down && !m_HeldKeys.test(bit))
    {
        m_PressedKeys.set(bit);
        m_HeldKeys.set(bit);
    }
    else if (!down && m_HeldKeys.test(bit))
    {
        m_ReleasedKeys.set(bit);
        m_HeldKeys.reset(bit);
    }
}

bool InputManager::GetKey(int32_t code) const
{
    if (!InKeyRange(code))
        return false;
    const size_t bit = static_cast<size_t>(code);
    return m_HeldKeys.test(bit) || m_PressedKeys.test(bit);
}

bool InputManager::GetKeyDown(int32_t code) const
{
    return InKeyRange(code) && m_PressedKeys.test(static_cast<size_t>(code));
}

bool InputManager::GetKeyUp(int32_t code) const
{
    return InKeyRange(code) && m_ReleasedKeys.test(static_cast<size_t>(code));
}

void InputManager::SetMousePosition(float x, float y)
{
    m_MousePosition[0] = x;
    m_MousePosition[1] = y;
}

void InputManager::SetMouseDelta(float x, float y)
{
    m_MouseDelta[0] = x;
    m_MouseDelta[1] = y;
}

void InputManager::SetMouseScrollDelta(float x, float y)
{
    m_ScrollDelta[0] = x;
    m_ScrollDelta[1] = y;
}

void InputManager::SetJoystickAxis(int32_t row, int32_t axis, float value)
{
    if (row < 0 || row >= kJoystickRowCount || axis < 0 || axis >= kJoystickAxesPerRow)
        return;
    // Row 0 is recomputed by ProcessInput, so a value written there lasts only until the next
    // call; device values belong in rows 1 and up.
    m_JoystickAxes[row][axis] = value;
}

float InputManager::GetJoystickAxis(int32_t row, int32_t axis) const
{
    if (row < 0 || row >= kJoystickRowCount || axis < 0 || axis >= kJoystickAxesPerRow)
        return 0.0f;
    return m_JoystickAxes[row][axis];
}

void InputManager::AppendInputString(const char* text)
{
    if (text != nullptr)
        m_InputString.append(text);
}

void InputManager::SetCompositionCursorPos(float x, float y)
{
    m_CompositionCursor[0] = x;
    m_CompositionCursor[1] = y;
}

void InputManager::ProcessInput()
{
    const TimeManager* time = GetTimeManagerPtr();
    // A dt of 0 stops the gradual movement of key axes, but raw values, mouse and joystick axes
    // still follow the input.
    ProcessInput(time != nullptr ? time->GetDeltaTime() : 0.0f);
}

void InputManager::ProcessInput(float dt)
{
    // Row 0 holds, for each axis index, the strongest value among the other rows. It is zeroed
    // first, or an earlier peak would persist after the sticks return to rest.
    float* any = m_JoystickAxes[0];
    for (int32_t i = 0; i < kJoystickAxesPerRow; ++i)
        any[i] = 0.0f;
    // With -0.3 in row 1 and 0.8 in row 2, row 0 gets 0.8. On equal magnitude the lower row wins.
    for (int32_t row = 1; row < kJoystickRowCount; ++row)
        for (int32_t i = 0; i < kJoystickAxesPerRow; ++i)
            if (std::fabs(m_JoystickAxes[row][i]) > std::fabs(any[i]))
                any[i] = m_JoystickAxes[row][i];
    // Follows the merge because axes with joystick number 0 read row 0.
    for (InputAxis& axis : m_Axes)
        axis.Update(*this, dt);
}

// Held keys, joystick values and the mouse position carry over, since they describe a state and
// not an event. Running this before the frame's queries would hide its presses and releases.
void InputManager::InputEndFrame()
{
    m_PressedKeys.reset();
    m_ReleasedKeys.reset();
    SetMouseDelta(0.0f, 0.0f);
    SetMouseScrollDelta(0.0f, 0.0f);
    m_InputString.clear();
}

void InputManager::ResetInputAxis()
{
    for (InputAxis& axis : m_Axes)
        axis.ResetValue();
    // Held keys are dropped without setting their released bits, so no key-up is reported, and the
    // later physical release is ignored because the key no longer counts as held.
    m_HeldKeys.reset();
    m_PressedKeys.reset();
    m_ReleasedKeys.reset();
    for (auto& row : m_JoystickAxes)
        for (float& value : row)
            value = 0.0f;
    SetMouseDelta(0.0f, 0.0f);
    SetMouseScrollDelta(0.0f, 0.0f);
}

InputManager* GetInputManagerPtr()
{
    Object* manager = GetManagerPtrFromContext(kManagerInputManager);
    // The type test comes before the static_cast, which would not itself notice an object of
    // another class in the slot.
    return manager != nullptr && manager->Is<InputManager>() ? static_cast<InputManager*>(manager) : nullptr;
}

InputManager& GetInputManager()
{
    InputManager* manager = GetInputManagerPtr();
    AssertMsg(manager != nullptr, "GetInputManager: no InputManager in context slot 1");
    return *manager;
}

// ---- Joystick names ----

int32_t JoystickNameToIndex(const char* name)
{
    JoystickNameList* list = gJoystickNames.Get();
    return list != nullptr ? list->JoystickNameToIndex(name) : -1;
}

void GetJoystickNames(dynamic_array<core::string>& names)
{
    // Done before the list is fetched, so the caller gets an empty array, not its old contents,
    // when there is no list.
    names.clear();
    if (JoystickNameList* list = gJoystickNames.Get())
        list->GetJoystickNames(names);
}

void SetJoystickConnected(const char* name, bool connected)
{
    if (JoystickNameList* list = gJoystickNames.Get())
        list->SetJoystickConnected(name, connected);
}

// ---- Cursor ----

void SetDefaultCursor(int32_t textureInstanceID, float hotspotX, float hotspotY)
{
    // Fetched before the texture is tested, so even a call with texture 0 creates the record and
    // GetCursorState then returns it with its default values.
    CursorState* cursor = gCursor.Get();
    if (cursor == nullptr || textureInstanceID == 0)
        return;
    cursor->mode = cursor->currentMode = 0;
    cursor->textureInstanceID = cursor->currentTextureInstanceID = textureInstanceID;
    cursor->hotspotX = cursor->currentHotspotX = hotspotX;
    cursor->hotspotY = cursor->currentHotspotY = hotspotY;
    cursor->changed = true;
}

const CursorState* GetCursorState()
{
    // Reads without creating, so asking for the state never brings the record into being.
    return gCursor.GetIfCreated();
}
