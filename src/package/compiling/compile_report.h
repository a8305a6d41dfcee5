// What the compiler program tells the library about one compilation.

#ifndef PROLOG_SRC_PACKAGE_COMPILING_COMPILE_REPORT_H
#define PROLOG_SRC_PACKAGE_COMPILING_COMPILE_REPORT_H

#include <prolog/messages.h>

#include <functional>
#include <string>

namespace prolog {

// The first argument of the compiler program: the library and the program
// it runs must speak the same report, and a program of another version
// refuses to run instead of being misread.
extern const char* const kCompileReportVersion;

// The report is a sequence of records, each "<name> <length>\n" and then
// <length> bytes, which ends where the program closes it: the messages the
// compilation printed, as they come, then its outcome. Names a reader does
// not know are passed over.

// A message the compilation printed: its kind and the text the engine
// would have printed (host text).
std::string message_record(message_kind kind, const std::string& text);

// The outcome records: the compiled file is written; the compilation goal
// failed; it raised an exception, given as the engine's external record of
// the term (PL_record_external; empty for a term that cannot travel, such
// as one holding a stream) and the message text the program's runtime made
// of it; the program could not compile at all, for the reason given.
std::string succeeded_record();
std::string failed_record();
std::string raised_record(const std::string& error_term, const std::string& message);
std::string refused_record(const std::string& failure);

struct CompileReport {
  enum class Outcome { incomplete, succeeded, failed, raised, refused };
  Outcome outcome = Outcome::incomplete;  // incomplete: no outcome came
  std::string error_term;                 // raised
  std::string message;                    // raised
  std::string failure;                    // refused
};

// Reads a report as it arrives: each message as soon as its record is
// complete, the outcome at the end.
class CompileReportReader {
 public:
  using MessageSink = std::function<void(message_kind, const std::string&)>;

  explicit CompileReportReader(MessageSink messages) : messages_(std::move(messages)) {}

  // Takes the next bytes of the report.
  void add(const char* bytes, std::size_t size);

  // The outcome, once the report has ended; incomplete when it ended inside
  // a record, held a malformed one, or held no outcome.
  CompileReport outcome() const;

 private:
  bool take_record();

  MessageSink messages_;
  std::string pending_;
  CompileReport report_;
  bool has_message_ = false;
  bool malformed_ = false;
};

}  // namespace prolog

#endif  // PROLOG_SRC_PACKAGE_COMPILING_COMPILE_REPORT_H
