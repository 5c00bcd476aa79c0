// Closes a member table (MemberTable.h): the entry list's end in the entries mode, then every row
// macro and the mode undefined. Included at the bottom of every <Class>.members.inc.

#if defined(SCRIPTING_MEMBERS_ENTRIES)
SCRIPTING_MEMBER_ENTRIES_END(SCRIPTING_MEMBERS_ENTRIES)
#endif

#undef MEMBERS_OF
#undef MEMBER_CALL
#undef MEMBER_STATIC_CALL
#undef MEMBER_INJECTED
#undef MEMBER_STATIC_INJECTED
#undef MEMBER_CALL_AS
#undef MEMBER_STATIC_CALL_AS
#undef MEMBER_SLOT
#undef MEMBER_STATIC_SLOT
#undef MEMBER_METHOD
#undef MEMBER_STATIC_METHOD
#undef SMT_C
#undef SMT_REGISTER
#undef SCRIPTING_MEMBERS_DECLARE
#undef SCRIPTING_MEMBERS_DEFINE
#undef SCRIPTING_MEMBERS_REGISTER
#undef SCRIPTING_MEMBERS_ENTRIES
