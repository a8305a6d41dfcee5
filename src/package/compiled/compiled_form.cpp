/*
 * Decides whether contents that start like a compiled program may go on to the engine.
 * HeaderReader, a small recursive-descent parser, turns the header line into items;
 * check_compiled_parts then compares these with the bytes after the line and with what the QLF
 * says of itself. Length and checksum are compared before the QLF is parsed, so damage is found
 * first. The two public overloads share all of this and differ in how the bytes are held and
 * summed, and in whether a failure is thrown or returned.
 */
#include "package/compiled/compiled_form.h"

#include <SWI-Prolog.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <vector>

#include "package/compiled/compiled_checksum.h"
#include "package/format/checksums.h"

namespace prolog {

const char* const kEarlierCompileModule = "prolog_embed_package_module";

namespace {

// Ends with the opening parenthesis, so skipping this many characters puts the reader on the first
// argument.
const std::string kHeaderStart = "prolog_embed_package(";

[[noreturn]] void refuse(const std::string& why) { throw CompiledFormError(why); }

// The second argument sets damage (broken header syntax, a wrong length, a wrong or absent
// checksum) apart from the refusals above, which concern contents that were readable but do not
// fit the loader or this engine.
[[noreturn]] void damaged(const std::string& why) { throw CompiledFormError(why, true); }

// One argument of the header: an atom, an integer or a compound of atoms,
// as write_term/2 with quoted(true), quote_non_ascii(true) and
// ignore_ops(true) writes them. Atom texts are kept in UTF-8.
struct Item {
  enum class Type { atom, integer, compound } type = Type::atom;
  // The atom's text or the compound's functor; left empty for an integer.
  std::string name;
  std::uint64_t integer = 0;
  std::vector<Item> arguments;
};

// U+00E9 takes the second branch: 0xE9 >> 6 is 3, giving 0xC3, and the low six bits 0x29 give
// 0xA9. The callers keep codes at or below 0x10FFFF, so four bytes are enough.
void append_utf8(std::string& text, std::uint32_t code) {
  if (code < 0x80) {
    text.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    text.push_back(static_cast<char>(0xC0 | (code >> 6)));
    text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    text.push_back(static_cast<char>(0xE0 | (code >> 12)));
    text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    text.push_back(static_cast<char>(0xF0 | (code >> 18)));
    text.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

class HeaderReader {
 public:
  explicit HeaderReader(const std::string& line) : line_(line) {}

  // Expects a line that starts with kHeaderStart, which the caller has compared already. At least
  // one argument is needed, since an item is read before a closing parenthesis is accepted.
  std::vector<Item> arguments() {
    at_ = kHeaderStart.size();
    std::vector<Item> items;
    for (;;) {
      items.push_back(item(0));
      const char c = next();
      if (c == ')') break;
      if (c != ',') damaged("the header is damaged");
    }
    // Just the full stop may follow the parenthesis; even a trailing space or carriage return
    // counts as damage.
    if (next() != '.' || at_ != line_.size()) damaged("the header is damaged");
    return items;
  }

 private:
  // Running off the line is damage, so the loops that read through here end on a line cut short.
  char next() {
    if (at_ >= line_.size()) damaged("the header is damaged");
    return line_[at_++];
  }

  Item item(int depth) {
    // Bounds the recursion whatever the line holds. Header arguments have depth 0, so f(g(a)) is
    // read, with a at depth 2, while f(g(h(a))) is refused.
    if (depth > 2) damaged("the header is damaged");
    Item result;
    const char c = next();
    if (std::isdigit(static_cast<unsigned char>(c))) {
      result.type = Item::Type::integer;
      std::uint64_t value = static_cast<std::uint64_t>(c - '0');
      while (at_ < line_.size() && std::isdigit(static_cast<unsigned char>(line_[at_]))) {
        // Tested before multiplying, so that value * 10 + 9 cannot wrap. The bound is slightly
        // strict: the six largest 64-bit values are refused too.
        if (value > (UINT64_MAX - 9) / 10) damaged("the header is damaged");
        value = value * 10 + static_cast<std::uint64_t>(line_[at_++] - '0');
      }
      result.integer = value;
      return result;
    }
    if (c == '\'') {
      result.name = quoted();
    } else if (std::islower(static_cast<unsigned char>(c))) {
      result.name.push_back(c);
      while (at_ < line_.size() && (std::isalnum(static_cast<unsigned char>(line_[at_])) || line_[at_] == '_')) {
        result.name.push_back(line_[at_++]);
      }
    } else {
      damaged("the header is damaged");
    }
    if (at_ < line_.size() && line_[at_] == '(') {
      ++at_;
      result.type = Item::Type::compound;
      for (;;) {
        result.arguments.push_back(item(depth + 1));
        const char d = next();
        if (d == ')') break;
        if (d != ',') damaged("the header is damaged");
      }
    }
    return result;
  }

  // A quoted atom after its opening quote, with the escapes the writer
  // uses: \\ \' \n and the like, \xHEX\, and \uXXXX or \UXXXXXXXX for
  // characters beyond Latin-1.
  std::string quoted() {
    std::string text;
    for (;;) {
      const char c = next();
      if (c == '\'') return text;
      if (c != '\\') {
        // The header is written to a stream of octets: characters of
        // Latin-1 stand as their bytes.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) damaged("the header is damaged");
        append_utf8(text, byte);
        continue;
      }
      const char e = next();
      switch (e) {
        case '\\': case '\'': case '"': case '`': text.push_back(e); break;
        case 'n': text.push_back('\n'); break;
        case 't': text.push_back('\t'); break;
        case 'r': text.push_back('\r'); break;
        case 'a': text.push_back('\a'); break;
        case 'b': text.push_back('\b'); break;
        case 'f': text.push_back('\f'); break;
        case 'v': text.push_back('\v'); break;
        case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7':
          --at_;
          append_utf8(text, code_until_backslash(8));
          break;
        case 'x':
          append_utf8(text, code_until_backslash(16));
          break;
        case 'u':
          append_utf8(text, hex_code(4));
          break;
        case 'U':
          append_utf8(text, hex_code(8));
          break;
        default:
          damaged("the header is damaged");
      }
    }
  }

  // Reads exactly `digits` digits, with no closing backslash. Eight of them just fill 32 bits, so
  // the range can be tested after the loop without an overflow hiding a large code.
  std::uint32_t hex_code(int digits) {
    std::uint32_t code = 0;
    for (int i = 0; i < digits; ++i) {
      const char c = next();
      int value = -1;
      if (c >= '0' && c <= '9') value = c - '0';
      if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
      if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
      if (value < 0) damaged("the header is damaged");
      code = code * 16 + static_cast<std::uint32_t>(value);
    }
    if (code > 0x10FFFF) damaged("the header is damaged");
    return code;
  }

  // Consumes the closing backslash as well. The limit of eight digits keeps the sum within 32 bits
  // in either base, and an escape without digits is damage.
  std::uint32_t code_until_backslash(int base) {
    std::uint32_t code = 0;
    int digits = 0;
    for (;;) {
      const char c = next();
      if (c == '\\') break;
      int value = -1;
      if (c >= '0' && c <= '9') value = c - '0';
      if (base == 16 && c >= 'a' && c <= 'f') value = c - 'a' + 10;
      if (base == 16 && c >= 'A' && c <= 'F') value = c - 'A' + 10;
      if (value < 0 || value >= base || ++digits > 8) damaged("the header is damaged");
      code = code * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(value);
    }
    if (digits == 0 || code > 0x10FFFF) damaged("the header is damaged");
    return code;
  }

  // A reference, so the line must outlive the reader. check_compiled_parts passes a temporary,
  // which lasts until the end of the full expression that calls arguments().
  const std::string& line_;
  std::size_t at_ = 0;
};

bool is_atom(const Item& item) { return item.type == Item::Type::atom; }

// The 8-bit text of an atom kept in UTF-8; false beyond Latin-1.
bool latin1_of(const std::string& utf8, std::string& latin1) {
  latin1.clear();
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte < 0x80) {
      latin1.push_back(static_cast<char>(byte));
    } else if ((byte == 0xC2 || byte == 0xC3) && i + 1 < utf8.size()) {
      // Lead bytes 0xC2 and 0xC3 cover U+0080 to U+00FF: 0xC3 0xA9 gives (3 << 6) | 0x29 = 0xE9.
      // The second byte is not tested, because the text was built by append_utf8.
      latin1.push_back(static_cast<char>(((byte & 0x1F) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F)));
    } else {
      return false;
    }
  }
  return true;
}

// Converts the name to 8-bit text, the form in which it is later compared with the module the QLF
// names.
std::string module_of(const Item& item) {
  std::string name;
  if (!is_atom(item) || !latin1_of(item.name, name)) refuse("the header names a module the loader cannot place");
  return name;
}

}  // namespace

bool has_compiled_header(const std::string& contents) {
  return contents.compare(0, kHeaderStart.size(), kHeaderStart) == 0;
}

namespace {

// The checks of check_compiled_form, for contents of `total` bytes whose
// first `first_size` bytes are at `first`, and whose QLF (from offset
// `body` on) has the CRC-32 `checksum_from(body)`. The header line and the
// start of the QLF up to the header of its program must lie in the first
// bytes.
CompiledHeader check_compiled_parts(const char* first, std::size_t first_size, std::size_t total,
                                    ChecksumRule rule, const std::function<std::uint32_t(std::size_t)>& checksum_from) {
  CompiledHeader header;
  const std::string start(first, std::min(first_size, kHeaderStart.size()));
  // The default kind is text, so contents without the header line come back unchecked rather than
  // refused.
  if (start != kHeaderStart) return header;
  // Searches the first bytes alone; a header line that runs on into a later chunk is reported as
  // damaged, which the chunked overload turns into false.
  const char* const newline = static_cast<const char*>(std::memchr(first, '\n', first_size));
  if (newline == nullptr) damaged("the header is damaged");
  const std::vector<Item> items = HeaderReader(std::string(first, newline)).arguments();
  // prolog_embed_package(Kind, Source, Size[, Checksum[, QlfVersion]])
  if (items.size() < 3 || items.size() > 5 || !is_atom(items[1])) damaged("the header is damaged");
  for (std::size_t i = 2; i < items.size(); ++i) {
    if (items[i].type != Item::Type::integer) damaged("the header is damaged");
  }
  const Item& kind = items[0];
  if (kind.name == "module" && kind.type == Item::Type::compound && kind.arguments.size() == 1) {
    header.kind = CompiledHeader::Kind::module;
    header.module = module_of(kind.arguments[0]);
  } else if (kind.name == "non_module" && kind.type == Item::Type::atom) {
    header.kind = CompiledHeader::Kind::non_module;
    // The bare atom does not say where the program was compiled, so the fixed module stands in for
    // it.
    header.module = kEarlierCompileModule;
  } else if (kind.name == "non_module" && kind.type == Item::Type::compound && kind.arguments.size() == 1) {
    header.kind = CompiledHeader::Kind::non_module;
    header.module = module_of(kind.arguments[0]);
  } else {
    refuse("the header names no kind of program the loader knows");
  }
  header.source = items[1].name;
  header.body = static_cast<std::size_t>(newline - first) + 1;

  const char* qlf = first + header.body;
  // Neither subtraction can wrap: the newline was found within the first bytes, so body is at most
  // first_size. Both sizes may be 0 when nothing follows the line.
  const std::size_t size = total - header.body;
  const std::size_t at_hand = first_size - header.body;
  // Needs no pass over the data, so a truncated program is found before the checksum is computed.
  if (items[2].integer != size) damaged("the compiled program is not as long as its header says");
  if (items.size() >= 4) {
    // A stated checksum is compared under either rule; the rule matters just for headers of three
    // arguments.
    if (items[3].integer != checksum_from(header.body)) damaged("the compiled program does not have the checksum its header states");
  } else if (rule == ChecksumRule::required) {
    damaged("the header states no checksum");
  }
  QlfVersion version;
  if (!read_qlf_version(qlf, at_hand, version)) refuse("the compiled program holds no QLF");
  const auto engine_version = static_cast<std::uint64_t>(PL_version_info(PL_VERSION_QLF));
  // The version comes from the QLF itself, so headers that state none are held to the engine's
  // too; a fifth argument must also equal the engine's version exactly.
  if ((items.size() == 5 && items[4].integer != engine_version) || !engine_reads(version, false)) {
    refuse("the program was compiled for QLF version " + std::to_string(version.version) +
           ", and this engine reads version " + std::to_string(engine_version));
  }
  const QlfProgram program = read_qlf_program(qlf, at_hand);
  // Module names are compared for module programs alone; for a non-module program, header.module
  // tells where it was compiled and is not matched here.
  if (program.is_module != (header.kind == CompiledHeader::Kind::module) ||
      (program.is_module && program.module != header.module)) {
    refuse("the header states another kind of program than the compiled program is");
  }
  if (program.source != header.source) refuse("the header names another source than the compiled program's");
  return header;
}

}  // namespace

CompiledHeader check_compiled_form(const std::string& contents, ChecksumRule rule) {
  return check_compiled_parts(contents.data(), contents.size(), contents.size(), rule, [&](std::size_t from) {
    return compiled_checksum(contents.data() + from, contents.size() - from);
  });
}

bool check_compiled_form(const ChunkedBytes& contents, ChecksumRule rule, CompiledHeader& header) {
  // Without a chunk there are no first bytes to hand over.
  if (contents.chunk_count() == 0) return false;
  try {
    header = check_compiled_parts(contents.chunk(0), contents.chunk_size(0), contents.size(), rule,
                                  [&](std::size_t from) {
                                    std::uint32_t crc = 0;
                                    for (std::size_t i = 0; i < contents.chunk_count(); ++i) {
                                      const std::size_t skip = i == 0 ? from : 0;
                                      // The CRC of the chunks so far seeds the next, giving the
                                      // same result as one pass over joined bytes. The header is
                                      // skipped in chunk 0 alone, and body never exceeds that
                                      // chunk's size.
                                      crc = crc32_of(crc, contents.chunk(i) + skip, contents.chunk_size(i) - skip);
                                    }
                                    return crc;
                                  });
    return true;
  } catch (const CompiledFormError&) {
    // A single chunk is the whole contents, so its error is final. With more chunks the failure
    // may come just from the first one ending too early; `header` then keeps its old value, as the
    // assignment was never reached.
    if (contents.chunk_count() == 1) throw;
    return false;
  }
}

}  // namespace prolog
