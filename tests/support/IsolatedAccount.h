#pragma once

#include <gtest/gtest.h>
#include <string>

namespace moravik::TestSupport {

// Points HOME, TMPDIR and the XDG places at folders of the test process's own, so no test can
// read or change the account that runs it. Registered by every test main.
::testing::Environment *isolatedAccount();

// Where test folders are made: $MORAVIK_TEST_TMP, else /var/tmp, which lives on a disk. /tmp is
// a tmpfs on many systems, and GIO refuses to trash there, so the Trash tests would fail.
std::string testFolderBase();

} // namespace moravik::TestSupport
