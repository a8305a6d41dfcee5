// Writing a compiled file: the engine's QLF after the library's header.

#ifndef PROLOG_SRC_PACKAGE_COMPILING_COMPILED_WRITER_H
#define PROLOG_SRC_PACKAGE_COMPILING_COMPILED_WRITER_H

namespace prolog {

// Makes the environment's predicates
// prolog_embed_environment:append_file(+From, +To) known to the runtime:
// appends the bytes of the regular file From to the file To, in large
// writes (the engine's copy_stream_data/2 goes a character at a time). An
// error of either file is raised as error(io_error(Action, File),
// context(append_file/2, Reason)); and
// prolog_embed_environment:qlf_version(-Version), the QLF version of the
// compiled form this engine writes (PL_version_info(PL_VERSION_QLF)). The
// compiler program calls it once its runtime has started.
bool register_compiled_writer();

}  // namespace prolog

#endif  // PROLOG_SRC_PACKAGE_COMPILING_COMPILED_WRITER_H
