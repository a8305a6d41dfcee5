// A module of the test's own, an interpreter, and a place for program files.

#ifndef PROLOG_TESTS_SUPPORT_INTERPRETER_FIXTURE_H
#define PROLOG_TESTS_SUPPORT_INTERPRETER_FIXTURE_H

#include <gtest/gtest.h>

#include <string>

#include <prolog/prolog.h>

#include "support/engine_environment.h"
#include "support/temporary_directory.h"

class InterpreterTest : public ::testing::Test {
 protected:
  // Consults `program` (Prolog text) into the test's module.
  void load(const std::string& program) {
    const std::string file = directory.file("program" + std::to_string(++programs) + ".iq");
    prolog_test::write_file(file, program);
    ASSERT_TRUE(prolog.consult(module, file));
  }

  // Whether `goal` (Prolog text, no variables shared with the host) succeeds
  // in the test's module.
  bool holds(const std::string& goal) {
    return prolog.query(module, "holds_goal", {goal});
  }

  void SetUp() override {
    load("holds_goal(Text) :- term_string(Goal, Text), once(Goal).\n");
  }

  prolog_test::TemporaryDirectory directory;
  prolog::CInterpreter prolog;
  const std::string module = prolog_test::test_module();
  int programs = 0;
};

#endif  // PROLOG_TESTS_SUPPORT_INTERPRETER_FIXTURE_H
