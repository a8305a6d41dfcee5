// The report of the compiler program, read as it arrives: messages as soon
// as their records are whole, the outcome only from a complete report.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "package/compiling/compile_report.h"

namespace {

using prolog::CompileReport;
using prolog::CompileReportReader;
using prolog::message_kind;

// Feeds hand-built reports to a CompileReportReader in pieces of a chosen size and collects what
// comes out: messages through the callback in arrival order, the outcome asked for once after the
// last piece. One test expects the same result at several piece sizes, the other expects damaged
// reports to end as incomplete.
struct Read {
  std::vector<std::pair<message_kind, std::string>> messages;
  CompileReport outcome;
};

// Reads `report` in pieces of `piece` bytes.
Read read(const std::string& report, std::size_t piece) {
  Read result;
  CompileReportReader reader([&](message_kind kind, const std::string& text) {
    result.messages.emplace_back(kind, text);
  });
  // The last piece may be shorter: 10 bytes in pieces of 7 arrive as 7 and 3. An empty report adds
  // nothing before the outcome is asked for.
  for (std::size_t at = 0; at < report.size(); at += piece) {
    reader.add(report.data() + at, std::min(piece, report.size() - at));
  }
  result.outcome = reader.outcome();
  return result;
}

TEST(CompileReportTest, MessagesAndTheOutcomeArriveWholeInAnyPieces) {
  // The explicit length keeps the leading zero byte, where a C string would end at once. It also
  // takes in the literal's terminator, so the term ends in a zero byte too.
  const std::string term("\x00\x01 binary\n record", 18);
  // The record of unknown kind must be skipped by its stated length, 3, while the error with empty
  // text still counts as a message, which makes two.
  const std::string report = prolog::message_record(message_kind::warning, "Warning: a\nWarning:    b") +
                             "unknown 3\nxyz" + prolog::message_record(message_kind::error, "") +
                             prolog::raised_record(term, "line 1\nline 2");
  // Single bytes split each header and text; the full size delivers all records in one call.
  for (std::size_t piece : {std::size_t{1}, std::size_t{7}, report.size()}) {
    const Read result = read(report, piece);
    ASSERT_EQ(result.messages.size(), 2u) << piece;
    EXPECT_EQ(result.messages[0].first, message_kind::warning);
    EXPECT_EQ(result.messages[0].second, "Warning: a\nWarning:    b");
    EXPECT_EQ(result.messages[1].first, message_kind::error);
    EXPECT_EQ(result.outcome.outcome, CompileReport::Outcome::raised) << piece;
    EXPECT_EQ(result.outcome.error_term, term);
    EXPECT_EQ(result.outcome.message, "line 1\nline 2");
  }
  EXPECT_EQ(read(prolog::succeeded_record(), 1).outcome.outcome, CompileReport::Outcome::succeeded);
  EXPECT_EQ(read(prolog::failed_record(), 1).outcome.outcome, CompileReport::Outcome::failed);
  const Read refused = read(prolog::refused_record("no runtime"), 2);
  EXPECT_EQ(refused.outcome.outcome, CompileReport::Outcome::refused);
  EXPECT_EQ(refused.outcome.failure, "no runtime");
}

// A program that ended early, or wrote something else, reported nothing.
TEST(CompileReportTest, AReportCutShortOrMalformedHasNoOutcome) {
  const std::string succeeded = prolog::succeeded_record();
  const std::string raised = prolog::raised_record("term", "message");
  const std::vector<std::pair<const char*, std::string>> reports = {
      {"nothing", ""},
      {"cut inside the outcome", succeeded.substr(0, succeeded.size() - 1)},
      {"an exception without its message", raised.substr(0, raised.find("message"))},
      {"only a message", prolog::message_record(message_kind::error, "text")},
      {"a length that is no number", "outcome 4x\ntrue"},
      {"no length", "outcome\ntrue"},
      {"a line that never ends", std::string(200, 'a')},
      {"bytes after the outcome", succeeded + "out"},
  };
  for (const auto& report : reports) {
    EXPECT_EQ(read(report.second, 3).outcome.outcome, CompileReport::Outcome::incomplete) << report.first;
  }
}

}  // namespace
