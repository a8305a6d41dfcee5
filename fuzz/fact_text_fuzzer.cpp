// assertz, retractall and query with arbitrary argument texts, through the
// running engine. Each call gives a truth value or a prolog::exception (no
// other exception, no crash), and a fact is added exactly when assertz
// says so: a text that fails to read, or reads as something other than one
// fact, adds nothing. The fact added is the one the texts say, however they
// are bracketed: each argument is what its text reads as alone (a reader of
// its own, in Prolog, decides), with the variables of one name shared.
//
// The input is split at NUL bytes into at most four argument texts.

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <SWI-Prolog.h>

#include <prolog/prolog.h>

#include "engine_runtime.h"
#include "fuzz_check.h"
#include "input_file.h"

namespace {

const char kModule[] = "fuzz_facts";
const char kPredicate[] = "fuzz_fact";
constexpr std::size_t kMaxArguments = 4;

std::vector<std::string> argument_texts(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> texts;
  std::size_t begin = 0;
  while (texts.size() < kMaxArguments) {
    const std::size_t nul = input.find('\0', begin);
    texts.push_back(input.substr(begin, nul - begin));
    if (nul == std::string::npos) break;
    begin = nul + 1;
  }
  return texts;
}

// The oracle: each text read alone, by the engine's stream reader, must be
// exactly one term; the variables of one name are one variable; the one
// clause of fuzz_fact/N (there is one, fact_count says) is then a variant
// of the fact these terms make.
const char kOracle[] =
    "read_alone(Text, Term, Names) :-\n"
    "    string_concat(Text, \"\\n. \", Clause),\n"
    "    setup_call_cleanup(open_string(Clause, In),\n"
    "        ( read_term(In, Term, [variable_names(Names)]),\n"
    "          read_term(In, end_of_file, []) ), close(In)),\n"
    "    Term \\== end_of_file.\n"
    "share([]).\n"
    "share([Name=Var|Rest]) :-\n"
    "    ( memberchk(Name=Other, Rest) -> Var = Other ; true ), share(Rest).\n"
    "says_the_fact(Texts) :-\n"
    "    maplist(read_alone, Texts, Terms, Names), append(Names, All), share(All),\n"
    "    Fact =.. [fuzz_fact|Terms], functor(Fact, fuzz_fact, N), functor(Stored, fuzz_fact, N),\n"
    "    once(Stored), Stored =@= Fact.\n";

// Whether the one fact of fuzz_fact/N is what the texts say (the oracle).
bool fact_is_what_the_texts_say(const std::vector<std::string>& args) {
  const fid_t frame = PL_open_foreign_frame();
  const term_t list = PL_new_term_ref();
  const term_t text = PL_new_term_ref();
  PL_put_nil(list);
  for (auto it = args.rbegin(); it != args.rend(); ++it) {
    require(PL_put_chars(text, PL_STRING | REP_ISO_LATIN_1, it->size(), it->data()) &&
                PL_cons_list(list, text, list),
            "the oracle's texts can be made");
  }
  static const predicate_t says = PL_predicate("says_the_fact", 1, kModule);
  const bool same =
      PL_call_predicate(nullptr, PL_Q_NODEBUG | PL_Q_CATCH_EXCEPTION, says, list);
  PL_discard_foreign_frame(frame);
  return same;
}

long fact_count(int arity) {
  prolog::CQuery query(kPredicate, arity, kModule);
  long count = 0;
  for (auto it = query.begin(); it != query.end(); ++it) ++count;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  start_runtime([] {
    prolog::CInterpreter prolog;
    require(prolog.consult(kModule, file_holding_named("oracle.iq", kOracle)), "the oracle loads");
    // Removing from an unknown predicate makes it a dynamic one, so that
    // counting its facts never meets an unknown procedure.
    for (int arity = 1; arity <= static_cast<int>(kMaxArguments); ++arity) {
      prolog.retractall(kModule, kPredicate, {}, arity);
    }
    // The reader's and the oracle's first use allocate tables of the
    // engine for good; that happens here, not at the first input.
    const std::vector<std::string> sample{"f(X, 'Y', [X])", "\"s\"", "0'a", "1.5e3"};
    require(prolog.assertz(kModule, kPredicate, sample) && fact_is_what_the_texts_say(sample),
            "the oracle agrees on a plain fact");
    prolog.retractall(kModule, kPredicate, {}, static_cast<int>(sample.size()));
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> args = argument_texts(data, size);
  const int arity = static_cast<int>(args.size());
  prolog::CInterpreter prolog;

  bool added = false;
  try {
    added = prolog.assertz(kModule, kPredicate, args);
  } catch (const prolog::exception&) {
  }
  require(fact_count(arity) == (added ? 1 : 0), "a fact is added exactly when assertz says so");
  if (added && !fact_is_what_the_texts_say(args)) {
    // The engine handles SIGABRT itself, so libFuzzer may keep no copy of
    // the input: it is shown here.
    for (const std::string& arg : args) std::fprintf(stderr, "argument text: \"%s\"\n", arg.c_str());
    require(false, "the fact added has, as each argument, what its text reads as alone");
  }

  try {
    prolog.query(kModule, kPredicate, args);
  } catch (const prolog::exception&) {
  }
  try {
    prolog.retractall(kModule, kPredicate, args, arity);
  } catch (const prolog::exception&) {
  }

  require(prolog.retractall(kModule, kPredicate, {}, arity), "removing every fact succeeds");
  require(fact_count(arity) == 0, "no fact is left");
  return 0;
}
