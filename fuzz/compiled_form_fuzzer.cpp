// The reader of compiled programs on arbitrary bytes: the checks made
// before the engine reads a compiled program, and the placement of a
// non-module program in another module, walking every record. Whatever the
// bytes, each refuses with CompiledFormError or gives an answer, and
// nothing reads outside the bytes. A form the placement writes is one it
// reads again, as the program of the same source, and places back.
//
// The input is taken as a whole compiled program (header line and QLF) and,
// where it has a header, its QLF is also given a header that matches it in
// length and checksum, so that the checks after those are reached; an
// input without a header is taken as a QLF alone.

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "package/compiled/compiled_form.h"
#include "package/compiled/qlf_placement.h"

namespace {

const char* const kOtherModule = "fuzz_placed_in";

// Places the QLF `qlf` of a non-module program compiled in `from` in
// another module, and checks that what comes out reads as that program
// and places back.
void check_placement(const std::string& qlf, const std::string& from) {
  std::string placed;
  try {
    placed = prolog::placed_qlf(qlf.data(), qlf.size(), from, kOtherModule);
  } catch (const prolog::CompiledFormError&) {
    return;
  }
  prolog::QlfProgram before;
  try {
    before = prolog::read_qlf_program(qlf.data(), qlf.size());
  } catch (const prolog::CompiledFormError&) {
    require(false, "a form that was placed has a program header that reads");
  }
  try {
    const prolog::QlfProgram after = prolog::read_qlf_program(placed.data(), placed.size());
    require(after.is_module == before.is_module && after.module == before.module && after.source == before.source,
            "a placed form is the program of the same source");
    prolog::placed_qlf(placed.data(), placed.size(), kOtherModule, from);
  } catch (const prolog::CompiledFormError&) {
    require(false, "a placed form reads and places back");
  }
}

// The header of the compiled form, with the QLF's length and CRC-32, for a
// program of `kind` from `source` (a quoted atom's text).
std::string header_for(const std::string& qlf, const std::string& kind, const std::string& source) {
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(qlf.data()), static_cast<uInt>(qlf.size()));
  return "prolog_embed_package(" + kind + ",'" + source + "'," + std::to_string(qlf.size()) + "," +
         std::to_string(crc) + ").\n";
}

// `text` with quotes and backslashes escaped, for a quoted atom.
std::string quoted_text(const std::string& text) {
  std::string quoted;
  for (const char c : text) {
    if (c == '\'' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted;
}

// The checks of a whole compiled program, and the placement of what they
// let through.
void check_compiled(const std::string& contents) {
  for (const prolog::ChecksumRule rule : {prolog::ChecksumRule::required, prolog::ChecksumRule::if_stated}) {
    try {
      const prolog::CompiledHeader header = prolog::check_compiled_form(contents, rule);
      require(header.body <= contents.size(), "the program starts inside the contents");
      if (header.kind == prolog::CompiledHeader::Kind::non_module) {
        check_placement(contents.substr(header.body), header.module);
      }
    } catch (const prolog::CompiledFormError&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  check_compiled(bytes);

  std::string qlf = bytes;
  if (prolog::has_compiled_header(bytes)) {
    const std::size_t line_end = bytes.find('\n');
    qlf = line_end == std::string::npos ? std::string() : bytes.substr(line_end + 1);
  }
  check_placement(qlf, prolog::kEarlierCompileModule);
  check_placement(qlf, "user");

  // The QLF under a header that states its length, checksum, kind and
  // source truly, so that the checks reach the version and the program.
  std::string source = "/nowhere/program.p";
  bool is_module = false;
  std::string module;
  try {
    const prolog::QlfProgram program = prolog::read_qlf_program(qlf.data(), qlf.size());
    source = program.source;
    is_module = program.is_module;
    module = program.module;
  } catch (const prolog::CompiledFormError&) {
  }
  const std::string kind = is_module ? "module('" + quoted_text(module) + "')" : "non_module(user)";
  check_compiled(header_for(qlf, kind, quoted_text(source)) + qlf);
  return 0;
}
