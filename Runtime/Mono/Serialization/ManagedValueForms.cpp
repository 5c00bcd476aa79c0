/*
 * Describes the stored layout of engine value types as constant tables and maps converter rows to
 * them, or to the type names and widths of primitives. A form lists its members in stream order; a
 * member either names a 4-byte leaf type or points to another form, so a reader of the tables has
 * to recurse. The lookups return pointers to static data, which no caller frees, and null or 0 for
 * a row of the other kind. Separately, it runs serialization callbacks on the value that an
 * execution context points at.
 */
#include "Runtime/Mono/Serialization/ManagedValueForms.h"

#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Utilities/CommonStringBuffer.h"

namespace
{
// Expands to two initialisers, the member array and its count, so it must stand exactly where
// ManagedValueForm declares members and memberCount. The array's name has to be the argument plus
// "Members": kVector2f gives kVector2fMembers and 2.
#define FORM_MEMBERS(form) form##Members, sizeof(form##Members) / sizeof(form##Members[0])

// The order of entries is the stream order, and each offset is the sum of the widths before it: y
// follows one 4-byte float, so it lies at 4 and the whole value takes 8 bytes.
constexpr ManagedFormMember kVector2fMembers[] = {
    {"x", CommonString::kFloat, nullptr, 0, 0},
    {"y", CommonString::kFloat, nullptr, 4, 0},
};
constexpr ManagedValueForm kVector2f = {
    CommonString::kVector2f, kMetaFlagInlineMembers, 1, false, FORM_MEMBERS(kVector2f), 8};

constexpr ManagedFormMember kVector3fMembers[] = {
    {"x", CommonString::kFloat, nullptr, 0, 0},
    {"y", CommonString::kFloat, nullptr, 4, 0},
    {"z", CommonString::kFloat, nullptr, 8, 0},
};
constexpr ManagedValueForm kVector3f = {
    CommonString::kVector3f, kMetaFlagInlineMembers, 1, false, FORM_MEMBERS(kVector3f), 12};

constexpr ManagedFormMember kVector4fMembers[] = {
    {"x", CommonString::kFloat, nullptr, 0, 0},
    {"y", CommonString::kFloat, nullptr, 4, 0},
    {"z", CommonString::kFloat, nullptr, 8, 0},
    {"w", CommonString::kFloat, nullptr, 12, 0},
};
constexpr ManagedValueForm kVector4f = {
    CommonString::kVector4f, kMetaFlagInlineMembers, 1, false, FORM_MEMBERS(kVector4f), 16};
// Shares the member array of kVector4f, since both are four floats at 0, 4, 8 and 12. An edit to
// that array changes the stored form of both types.
constexpr ManagedValueForm kQuaternionf = {
    CommonString::kQuaternionf, kMetaFlagInlineMembers, 1, false, FORM_MEMBERS(kVector4f), 16};

constexpr ManagedFormMember kColorMembers[] = {
    {"r", CommonString::kFloat, nullptr, 0, 0},
    {"g", CommonString::kFloat, nullptr, 4, 0},
    {"b", CommonString::kFloat, nullptr, 8, 0},
    {"a", CommonString::kFloat, nullptr, 12, 0},
};
constexpr ManagedValueForm kColor = {
    CommonString::kColorRGBA, kMetaFlagInlineMembers, 1, false, FORM_MEMBERS(kColor), 16};

constexpr ManagedFormMember kInt2Members[] = {
    {"x", CommonString::kInt, nullptr, 0, 0},
    {"y", CommonString::kInt, nullptr, 4, 0},
};
constexpr ManagedValueForm kInt2 = {"int2_storage", kMetaFlagInlineMembers, 1, false, FORM_MEMBERS(kInt2), 8};

constexpr ManagedFormMember kInt3Members[] = {
    {"x", CommonString::kInt, nullptr, 0, 0},
    {"y", CommonString::kInt, nullptr, 4, 0},
    {"z", CommonString::kInt, nullptr, 8, 0},
};
constexpr ManagedValueForm kInt3 = {"int3_storage", kMetaFlagInlineMembers, 1,
                                    false,          FORM_MEMBERS(kInt3),    12};

// Offsets of a nested form count from the start of that nested value. m_Extent starts at 12, the
// size of kVector3f, so its y lies at 12 + 4 = 16. The inline flag belongs to the nested vector
// nodes, not to the enclosing one.
constexpr ManagedFormMember kAABBMembers[] = {
    {"m_Center", nullptr, &kVector3f, 0, 0},
    {"m_Extent", nullptr, &kVector3f, 12, 0},
};
constexpr ManagedValueForm kAABB = {"AABB", 0, 1, false, FORM_MEMBERS(kAABB), 24};

constexpr ManagedFormMember kBoundsIntMembers[] = {
    {"m_Position", nullptr, &kInt3, 0, 0},
    {"m_Size", nullptr, &kInt3, 12, 0},
};
// The nested kInt3 must be defined above, because its address is used in a constant expression
// here. Two 12-byte halves give the size of 24.
constexpr ManagedValueForm kBoundsInt = {"BoundsInt", 0, 1, false, FORM_MEMBERS(kBoundsInt), 24};

constexpr ManagedFormMember kRectfMembers[] = {
    {"x", CommonString::kFloat, nullptr, 0, 0},
    {"y", CommonString::kFloat, nullptr, 4, 0},
    {"width", CommonString::kFloat, nullptr, 8, 0},
    {"height", CommonString::kFloat, nullptr, 12, 0},
};
constexpr ManagedValueForm kRectf = {CommonString::kRectf, 0, 2, false, FORM_MEMBERS(kRectf), 16};

constexpr ManagedFormMember kRectIntMembers[] = {
    {"x", CommonString::kInt, nullptr, 0, 0},
    {"y", CommonString::kInt, nullptr, 4, 0},
    {"width", CommonString::kInt, nullptr, 8, 0},
    {"height", CommonString::kInt, nullptr, 12, 0},
};
constexpr ManagedValueForm kRectInt = {CommonString::kRectInt, 0, 1, false, FORM_MEMBERS(kRectInt), 16};

// Stored row by row; element (row, column) of the column-major value lies at (column * 4 + row) * 4.
#define MATRIX_ELEMENT(row, column)                                                                          \
    {                                                                                                        \
        "e" #row #column, CommonString::kFloat, nullptr, (column * 4 + row) * 4, 0                           \
    }
// Stream position and offset differ here. "e01" comes second but lies at (1 * 4 + 0) * 4 = 16,
// while "e10" comes fifth and lies at 4. Copying the 64 bytes as one block would therefore
// transpose the matrix.
constexpr ManagedFormMember kMatrixMembers[] = {
    MATRIX_ELEMENT(0, 0), MATRIX_ELEMENT(0, 1), MATRIX_ELEMENT(0, 2), MATRIX_ELEMENT(0, 3),
    MATRIX_ELEMENT(1, 0), MATRIX_ELEMENT(1, 1), MATRIX_ELEMENT(1, 2), MATRIX_ELEMENT(1, 3),
    MATRIX_ELEMENT(2, 0), MATRIX_ELEMENT(2, 1), MATRIX_ELEMENT(2, 2), MATRIX_ELEMENT(2, 3),
    MATRIX_ELEMENT(3, 0), MATRIX_ELEMENT(3, 1), MATRIX_ELEMENT(3, 2), MATRIX_ELEMENT(3, 3),
};
#undef MATRIX_ELEMENT
constexpr ManagedValueForm kMatrix = {CommonString::kMatrix4x4f, 0, 1, false, FORM_MEMBERS(kMatrix), 64};

// The four byte-wide channels are stored as a single 32-bit leaf, so the member count is 1. The
// form has the same type name as kColor, which holds four floats; the version (2 against 1) and
// the members tell the two apart.
constexpr ManagedFormMember kColor32Members[] = {
    {"rgba", CommonString::kUnsignedInt, nullptr, 0, kMetaFlagPackedColor},
};
constexpr ManagedValueForm kColor32 = {CommonString::kColorRGBA, 0, 2, false, FORM_MEMBERS(kColor32), 4};

constexpr ManagedFormMember kBitFieldMembers[] = {
    {"m_Bits", CommonString::kUnsignedInt, nullptr, 0, kMetaFlagBitField},
};
constexpr ManagedValueForm kBitField = {"BitField", 0, 2, false, FORM_MEMBERS(kBitField), 4};

constexpr ManagedFormMember kPropertyNameMembers[] = {
    {"id", CommonString::kInt, nullptr, 0, 0},
};
// The node is typed as a string although the managed value is only a 4-byte id. It is the one form
// here with alignInside set, so walkers must emit the alignment mark after "id".
constexpr ManagedValueForm kPropertyName = {CommonString::kString,       0, 1, true,
                                            FORM_MEMBERS(kPropertyName), 4};

#undef FORM_MEMBERS
} // namespace

// Only rows with a value-type form have a case. A null result tells the caller to handle the row
// in another way, so it must be tested before use.
const ManagedValueForm* GetManagedValueForm(ConverterRow row)
{
    switch (row)
    {
        case ConverterRow::kVector2:
            return &kVector2f;
        case ConverterRow::kVector3:
            return &kVector3f;
        case ConverterRow::kVector4:
            return &kVector4f;
        case ConverterRow::kQuaternion:
            return &kQuaternionf;
        case ConverterRow::kColor:
            return &kColor;
        case ConverterRow::kVector2Int:
            return &kInt2;
        case ConverterRow::kVector3Int:
            return &kInt3;
        case ConverterRow::kBounds:
            return &kAABB;
        case ConverterRow::kBoundsInt:
            return &kBoundsInt;
        case ConverterRow::kRect:
            return &kRectf;
        case ConverterRow::kRectInt:
            return &kRectInt;
        case ConverterRow::kMatrix4x4:
            return &kMatrix;
        case ConverterRow::kColor32:
            return &kColor32;
        case ConverterRow::kLayerMask:
            return &kBitField;
        case ConverterRow::kPropertyName:
            return &kPropertyName;
        // A value-type row added to ConverterRow without a case above ends here and is reported as
        // having no form.
        default:
            return nullptr;
    }
}

// Covers the same twelve rows as GetPrimitiveRowWidth. The two switches must be extended together,
// or a row would have a name with width 0, or a width with no name.
const char* GetPrimitiveRowTypeName(ConverterRow row)
{
    switch (row)
    {
        case ConverterRow::kInt32:
            return CommonString::kInt;
        // Boolean and Byte share one stored type, so the type name alone does not tell which
        // managed type a field had. The same holds for Char and UInt16 below.
        case ConverterRow::kBoolean:
        case ConverterRow::kByte:
            return CommonString::kUInt8;
        case ConverterRow::kSingle:
            return CommonString::kFloat;
        case ConverterRow::kInt16:
            return CommonString::kSInt16;
        case ConverterRow::kInt64:
            return CommonString::kSInt64;
        case ConverterRow::kChar:
        case ConverterRow::kUInt16:
            return CommonString::kUInt16;
        case ConverterRow::kSByte:
            return CommonString::kSInt8;
        case ConverterRow::kUInt32:
            return CommonString::kUnsignedInt;
        case ConverterRow::kUInt64:
            return CommonString::kUInt64;
        case ConverterRow::kDouble:
            return CommonString::kDouble;
        default:
            return nullptr;
    }
}

// 0 means "not a primitive row", so check the result before dividing by it or using it as a
// stride.
size_t GetPrimitiveRowWidth(ConverterRow row)
{
    switch (row)
    {
        case ConverterRow::kBoolean:
        case ConverterRow::kByte:
        case ConverterRow::kSByte:
            return 1;
        case ConverterRow::kInt16:
        case ConverterRow::kChar:
        case ConverterRow::kUInt16:
            return 2;
        case ConverterRow::kInt32:
        case ConverterRow::kSingle:
        case ConverterRow::kUInt32:
            return 4;
        case ConverterRow::kInt64:
        case ConverterRow::kUInt64:
        case ConverterRow::kDouble:
            return 8;
        default:
            return 0;
    }
}

void InvokeSerializationCallback(const SerializationFieldDesc& body, const CommandExecContext& context)
{
    // Both a command without a method and a context without a value are accepted and do nothing.
    if (body.callbackMethod == nullptr || context.base == nullptr)
        return;
    // An object is passed as it is. A value embedded in an object or array is passed by the
    // address of its first byte: for element 2 of an array of 12-byte structs, valueOffset is the
    // array header size + 24.
    void* target =
        context.isObject ? context.base : static_cast<uint8_t*>(context.base) + context.valueOffset;
    // Stays empty: the callback is invoked with no arguments.
    ScriptingArguments arguments;
    // Without an exception slot the invocation logs what escapes.
    ScriptingMethodInvoke(body.callbackMethod, target, arguments, nullptr,
                          ScriptingInvokeConversion::kAsGiven);
}
