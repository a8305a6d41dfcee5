#include "support/engine_environment.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <memory>

#include <prolog/prolog.h>

namespace prolog_test {

std::string default_state_path() { return PROLOG_EMBED_TEST_STATE; }

std::string test_module() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string("t_") + info->test_suite_name() + "_" + info->name();
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  return name;
}

namespace {

// Starts the runtime once for the whole test process, as a host does.
class EngineEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
#ifdef PROLOG_EMBED_TEST_UTF8
    // The engine names files in the locale's encoding, so a UTF-8 host runs
    // in a UTF-8 locale, whatever the test's environment says.
    ::setenv("LC_ALL", "C.UTF-8", 1);
    runtime_ = std::make_unique<prolog::CBasePrologEngine>(default_state_path(),
                                                           prolog::text_encoding::utf8);
#else
    runtime_ = std::make_unique<prolog::CBasePrologEngine>(default_state_path());
#endif
  }
  void TearDown() override { runtime_.reset(); }

 private:
  std::unique_ptr<prolog::CBasePrologEngine> runtime_;
};

}  // namespace
}  // namespace prolog_test

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new prolog_test::EngineEnvironment);
  return RUN_ALL_TESTS();
}
