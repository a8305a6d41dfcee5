/*
 * Builds the records of a compile report and reads them back from a stream of bytes. The reader
 * collects bytes in pending_, however they are split on arrival, and take_record cuts complete
 * records off the front. Messages go to the sink at once, while the parts of the outcome gather in
 * report_. Once malformed_ is set, no further record is taken, and outcome() gives an incomplete
 * report.
 */
#include "package/compiling/compile_report.h"

#include <cstdint>

namespace prolog {

const char* const kCompileReportVersion = "prolog-embed-compile-report-1";

namespace {

const std::string kOutcome = "outcome";
const std::string kException = "exception";
const std::string kMessage = "message";
const std::string kFailure = "failure";
const std::string kError = "error";
const std::string kWarning = "warning";
const std::string kInformational = "informational";

// A length has at most this many digits: no report comes near 10^19 bytes.
constexpr std::size_t kLengthDigits = 19;

// The length counts the payload alone, so a payload may hold newlines or zero bytes: "outcome"
// with "true" gives "outcome 4\ntrue".
std::string record(const std::string& name, const std::string& payload) {
  return name + " " + std::to_string(payload.size()) + "\n" + payload;
}

}  // namespace

std::string message_record(message_kind kind, const std::string& text) {
  switch (kind) {
    case message_kind::error:
      return record(kError, text);
    case message_kind::warning:
      return record(kWarning, text);
    case message_kind::informational:
      break;
  }
  return record(kInformational, text);
}

std::string succeeded_record() { return record(kOutcome, "true"); }

std::string failed_record() { return record(kOutcome, "false"); }

// Both records are needed: the reader treats an exception without its message as incomplete.
std::string raised_record(const std::string& error_term, const std::string& message) {
  return record(kException, error_term) + record(kMessage, message);
}

std::string refused_record(const std::string& failure) { return record(kFailure, failure); }

void CompileReportReader::add(const char* bytes, std::size_t size) {
  pending_.append(bytes, size);
  while (!malformed_ && take_record()) {
  }
}

// Takes the record at the front of what has come, when it is complete.
bool CompileReportReader::take_record() {
  const std::size_t end_of_line = pending_.find('\n');
  if (end_of_line == std::string::npos) {
    // Without a newline the header may still be on its way, but past 83 bytes it is taken as
    // malformed, which bounds the wait.
    malformed_ = pending_.size() > kLengthDigits + 64;
    return false;
  }
  const std::size_t space = pending_.find(' ');
  // A space found after the newline belongs to the payload, so the header has none. Nineteen
  // digits stay below 2^64, so the sum below cannot overflow.
  if (space == std::string::npos || space > end_of_line || space + 1 == end_of_line ||
      end_of_line - space - 1 > kLengthDigits) {
    malformed_ = true;
    return false;
  }
  std::uint64_t length = 0;
  for (std::size_t i = space + 1; i < end_of_line; ++i) {
    const char digit = pending_[i];
    if (digit < '0' || digit > '9') {
      malformed_ = true;
      return false;
    }
    length = length * 10 + static_cast<std::uint64_t>(digit - '0');
  }
  // Subtracting avoids the overflow that adding a huge length could cause. An incomplete record
  // stays in pending_ and is parsed again after the next add: "error 5\nab" has 2 of its 5 bytes,
  // so it waits.
  if (length > pending_.size() - end_of_line - 1) return false;
  const std::string name = pending_.substr(0, space);
  std::string payload = pending_.substr(end_of_line + 1, static_cast<std::size_t>(length));
  // The record is removed before the sink runs, so a sink that throws does not get the same
  // message again.
  pending_.erase(0, end_of_line + 1 + static_cast<std::size_t>(length));

  if (name == kOutcome && (payload == "true" || payload == "false")) {
    report_.outcome = payload == "true" ? CompileReport::Outcome::succeeded : CompileReport::Outcome::failed;
  } else if (name == kException) {
    report_.outcome = CompileReport::Outcome::raised;
    report_.error_term = std::move(payload);
  } else if (name == kMessage) {
    has_message_ = true;
    report_.message = std::move(payload);
  } else if (name == kFailure) {
    report_.outcome = CompileReport::Outcome::refused;
    report_.failure = std::move(payload);
  } else if (name == kError) {
    messages_(message_kind::error, payload);
  } else if (name == kWarning) {
    messages_(message_kind::warning, payload);
  } else if (name == kInformational) {
    messages_(message_kind::informational, payload);
  }
  return true;
}

CompileReport CompileReportReader::outcome() const {
  // An exception reaches the host with its message, or not at all.
  if (malformed_ || !pending_.empty() ||
      (report_.outcome == CompileReport::Outcome::raised && !has_message_)) {
    return CompileReport();
  }
  // Still incomplete when no outcome record came, as with an empty report.
  return report_;
}

}  // namespace prolog
