#pragma once
// The environment variable naming the folder the outermost run of a test program keeps its user
// folders in (Tests/TestMain.cpp): the runs of test programs it starts make theirs inside it, so they
// are removed with it even when those runs leave by _Exit.
inline constexpr const char* kTestFoldersVariable = "VANTOREL_TEST_FOLDERS";
