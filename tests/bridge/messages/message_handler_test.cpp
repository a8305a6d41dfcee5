// The host's message handler and the reasons given for a false result.

#include <gmock/gmock.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/child_process.h"
#include "support/interpreter_fixture.h"
#include "support/temporary_directory.h"
#include "support/thrown_message.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The lines of `text` from the one after "phase <from>" up to "phase <to>".
std::vector<std::string> phase_lines(const std::string& text, const std::string& from,
                                     const std::string& to) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line == "phase " + from) {
      inside = true;
    } else if (line == "phase " + to) {
      break;
    } else if (inside) {
      lines.push_back(line);
    }
  }
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(MessageHandlerTest, TheHandlerGetsWhatTheEngineWouldPrintAndStandardErrorNothing) {
  prolog_test::TemporaryDirectory directory;
  const prolog_test::ChildResult child =
      prolog_test::run_child(MESSAGE_SCENARIOS, {PROLOG_EMBED_TEST_STATE, directory.path()});
  ASSERT_TRUE(child.exited) << "signal " << child.signal << "\n" << child.errors;
  ASSERT_EQ(child.exit_code, 0) << child.errors;

  const std::string program = directory.file("program.iq");
  EXPECT_THAT(phase_lines(child.output, "handler", "throwing"),
              ElementsAre(
                  // The load's warning, and the messages and errors of its
                  // directives, with the file and line the engine prints.
                  "warning main Warning: " + program + ":1:|Warning:    Singleton variables: [X]",
                  "warning main Warning: " + program + ":9:|Warning:    hello from program",
                  "error main ERROR: " + program +
                      ":10:|ERROR:    catch/3: Unknown procedure: m:no_such_directive/0",
                  "warning main Warning: " + program +
                      ":10:|Warning:    Goal (directive) failed: m:no_such_directive",
                  // Informational messages while the engine is verbose, and
                  // debug messages, which it prints whenever asked to.
                  "informational main % informational",
                  "informational main % debugging",
                  // A program's own message (its silent and informational
                  // ones stay silent), on the thread that printed it: a
                  // thread of Prolog's, then one of the host's.
                  "warning other Warning: [Thread 2] hello from program",
                  "warning other Warning: [Thread 2] hello from program",
                  // The reason for a false result.
                  "error main ERROR: consult: the package \"" + directory.file("missing.biq") +
                      "\" does not exist"))
      << child.output;
  EXPECT_THAT(phase_lines(child.errors, "handler", "throwing"), IsEmpty());

  // A handler that throws loses nothing, and an empty one restores the
  // default.
  EXPECT_THAT(phase_lines(child.output, "throwing", "default"), IsEmpty());
  EXPECT_THAT(phase_lines(child.output, "default", "end"), IsEmpty());
  EXPECT_EQ(joined(phase_lines(child.errors, "throwing", "default")),
            "Warning: hello from program\n");
  EXPECT_EQ(joined(phase_lines(child.errors, "default", "end")),
            "Warning: hello from program\n"
            "ERROR: consult: the package \"" + directory.file("missing.biq") +
                "\" does not exist\n");
}

// A program's own message hook that raises an error makes print_message/2
// raise it, as the engine does, whether or not the host set a handler: the
// error is neither lost nor taken to mean that the hook did not apply.
class ProgramHookTest : public InterpreterTest {};

TEST_F(ProgramHookTest, AnErrorOfAProgramsHookIsRaisedAsWithoutAHandler) {
  load(":- multifile user:message_hook/3.\n"
       "user:message_hook(broken_hook_message, _, _) :-\n"
       "    throw(error(domain_error(working_hook, broken), _)).\n"
       "speak :- print_message(warning, broken_hook_message).\n");
  const std::string without_handler =
      prolog_test::thrown_message([&] { prolog.query(module, "speak", {}); });
  EXPECT_THAT(without_handler, HasSubstr("working_hook"));

  std::vector<std::string> received;
  prolog::set_message_handler([&](prolog::message_kind, const std::string& text) {
    received.push_back(text);
  });
  const std::string with_handler =
      prolog_test::thrown_message([&] { prolog.query(module, "speak", {}); });
  prolog::set_message_handler({});
  EXPECT_EQ(with_handler, without_handler);
  EXPECT_THAT(received, IsEmpty());
}

// Every false result of consult and qcompile comes with its reason, as an
// error message naming the file.
class FalseReasonTest : public InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    prolog::set_message_handler([this](prolog::message_kind kind, const std::string& text) {
      if (kind == prolog::message_kind::error) errors.push_back(text);
    });
  }
  void TearDown() override {
    prolog::set_message_handler({});
    unsetenv("PROLOG_EMBED_PACKAGE_LIMIT");
  }

  // A package of a small program, made with qcompile: its name.
  std::string package(const std::string& name) {
    prolog_test::write_file(directory.file(name + ".p"), "fact(1).\n");
    EXPECT_TRUE(prolog.qcompile(module, directory.file(name)));
    return directory.file(name + ".p.biq");
  }

  std::vector<std::string> errors;
};

TEST_F(FalseReasonTest, ConsultSaysWhyItReturnsFalse) {
  const std::string damaged = package("damaged");
  prolog_test::write_file(damaged, "this is no package");
  const std::string large = package("large");
  prolog_test::write_file(directory.file("source.p"), "fact(1).\n");

  const struct {
    std::string file;
    std::string message;
  } cases[] = {
      {directory.file("missing.biq"),
       "consult: the package \"" + directory.file("missing.biq") + "\" does not exist"},
      // A source named where its package was meant.
      {directory.file("source.p"),
       "consult: the package \"" + directory.file("source.biq") + "\" does not exist"},
      {damaged,
       "consult: the package \"" + damaged + "\" is damaged or is not a package"},
      {large,
       "consult: the package \"" + large + "\" is larger than the package limit (8 bytes "
       "unpacked; PROLOG_EMBED_PACKAGE_LIMIT raises it)"},
  };
  setenv("PROLOG_EMBED_PACKAGE_LIMIT", "8", 1);
  for (const auto& c : cases) {
    errors.clear();
    EXPECT_FALSE(prolog.consult(module, c.file)) << c.file;
    EXPECT_THAT(errors, ElementsAre("ERROR: " + c.message)) << c.file;
  }
}

TEST_F(FalseReasonTest, QcompileSaysWhyItReturnsFalse) {
  // The package's name is taken by a directory.
  prolog_test::write_file(directory.file("blocked.p"), "fact(1).\n");
  ASSERT_EQ(mkdir(directory.file("blocked.p.biq").c_str(), 0700), 0);
  EXPECT_FALSE(prolog.qcompile(module, directory.file("blocked")));
  EXPECT_THAT(errors, ElementsAre("ERROR: qcompile: the package \"" +
                                  directory.file("blocked.p.biq") + "\" cannot be written"));
}

}  // namespace
