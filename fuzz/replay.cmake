# The committed corpus of every fuzz target, replayed as ordinary tests of
# the regular build (fuzz/replay_main.cpp); included from tests/.
set(_fuzz_dir "${PROJECT_SOURCE_DIR}/fuzz")

# prolog_embed_add_corpus_replay(TARGET [ENGINE] [LABELS labels...])
function(prolog_embed_add_corpus_replay target)
  cmake_parse_arguments(ARG "ENGINE" "" "LABELS" ${ARGN})
  set(exe ${target}_replay)
  add_executable(${exe} "${_fuzz_dir}/${target}_fuzzer.cpp" "${_fuzz_dir}/replay_main.cpp"
                 "${_fuzz_dir}/input_file.cpp")
  target_link_libraries(${exe} PRIVATE prolog_embed_objects prolog_embed_test_support
                        Boost::filesystem prolog_embed_warnings)
  target_include_directories(${exe} PRIVATE "${PROJECT_SOURCE_DIR}/src" "${_fuzz_dir}")
  if(ARG_ENGINE)
    target_sources(${exe} PRIVATE "${_fuzz_dir}/engine_runtime.cpp")
    target_compile_definitions(${exe} PRIVATE PROLOG_EMBED_FUZZ_STATE="${PROLOG_EMBED_DEFAULT_STATE}")
    add_dependencies(${exe} prolog_embed_default_state)
  endif()
  add_dependencies(${exe} prolog_embed_compiler)
  add_test(NAME FuzzCorpusTest.${target} COMMAND ${exe} "${_fuzz_dir}/corpus/${target}")
  if(ARG_LABELS)
    set_tests_properties(FuzzCorpusTest.${target} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
  set_tests_properties(FuzzCorpusTest.${target} PROPERTIES
    ENVIRONMENT "PROLOG_EMBED_COMPILER=${PROLOG_EMBED_COMPILER_PROGRAM}")
endfunction()

prolog_embed_add_corpus_replay(list_text)
prolog_embed_add_corpus_replay(escape)
prolog_embed_add_corpus_replay(package_reader)
prolog_embed_add_corpus_replay(compiled_form)
prolog_embed_add_corpus_replay(saved_state_probe)
# The engine's reader grows a 32 KB buffer for some texts of the fact_text
# corpus and does not free it at shut-down (once per process: the soak
# test's refused texts leave memory flat); file_name runs qcompile/1, which
# loses memory of its own.
prolog_embed_add_corpus_replay(fact_text ENGINE LABELS engine_leaks)
prolog_embed_add_corpus_replay(query_goal ENGINE)
prolog_embed_add_corpus_replay(goal_names ENGINE)
prolog_embed_add_corpus_replay(file_name ENGINE LABELS engine_leaks)
