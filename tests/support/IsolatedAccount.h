#pragma once

#include <gtest/gtest.h>

namespace moravik::test {

// Points HOME, TMPDIR and the XDG places at folders of the test process's own, so no test can
// read or change the account that runs it. Registered by every test main.
::testing::Environment *isolatedAccount();

} // namespace moravik::test
