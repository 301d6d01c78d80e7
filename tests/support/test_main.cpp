#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/core/log.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Tests read the log through captures; stderr stays quiet unless NY_TEST_LOG is set.
  if (!std::getenv("NY_TEST_LOG")) ny::set_log_to_stderr(false);
  return RUN_ALL_TESTS();
}
