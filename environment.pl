/*  The default Prolog environment of prolog-embed.

    The build makes the default saved state from this file (see
    scripts/make-state.sh); a host that wants its own environment loads this
    file from its own one, or copies what it needs, and makes its state the
    same way.

    The library relies on these things from the environment in its state:

      - consult/1 of a file whose name ends in ".iq" loads that file, and
        exactly that file, as a compiled program;
      - qcompile/1 of a source S leaves the compiled program in S.iq,
        beside S, compiled in the library's compiler program (a process
        started from the same saved state) by compile_for_host/3;
      - prolog_embed_load_package/4 loads a compiled program that the
        library read, checked and placed, from a stream (see
        docs/package_format.md);
      - a loaded program cannot end the process with halt/0 or halt/1, nor
        end a thread of the host's with thread_exit/1.
      - while the host has a message handler, the messages the engine
        would print go to it (host_messages.pl).

    The compiled form is SWI-Prolog's own QLF of the source, made by
    loading the source with the engine's compiler: every directive takes
    effect while compiling exactly as in a direct load (flags, operators,
    encodings, conditional compilation, expansions, libraries), and what it
    leaves is loaded back at compiled speed. One text line goes before the
    QLF: prolog_embed_package(Kind, Source, Size, Checksum, QlfVersion),
    where Kind is module(Name) or non_module(CompiledIn), the module the
    program was compiled in, Source the absolute path of the compiled
    source, Size the length of the QLF in bytes, Checksum its CRC-32 and
    QlfVersion the engine's version of the QLF format.

    What plain QLF loading does not do, and the parts below add:

      - Identity. The engine ties a non-module file to one module, and
        loading it again anywhere replaces what it defined. A packaged
        non-module program is therefore loaded under a name of its own for
        each module, <package>/<module>/<source name>, and its directives
        see and resolve relative files against the directory of the
        source (or, where that directory does not exist, the directory of
        the package). A packaged module file has one name for all, the
        source's, and is loaded once and imported, as a direct load does.
      - Modules. A QLF file records each directive goal qualified with
        the module it was compiled in, and each predicate a clause calls
        with its module. Directives are compiled as calls of
        '$prolog_embed_directive'/1, which runs the goal in the module
        being loaded into; a non-module program loaded into another module
        than the one it was compiled in is placed there by the library
        before the engine reads it (open_compiled_file/5, the library's
        own; see docs/package_format.md).

    Compiled files in the canonical text form of earlier versions (they
    start with ":- encoding(utf8).") still load as the text they are.
*/

:- module(prolog_embed_environment, []).

:- use_module(library(error), [must_be/2]).
:- use_module(library(prolog_wrap), [wrap_predicate/4]).

%   The parts of the environment, one purpose each, in the one module
%   prolog_embed_environment (the library registers its own foreign
%   predicates there).

:- include(environment/host_guards).
:- include(environment/limited_regions).
:- include(environment/compiled_loading).
:- include(environment/compiled_directives).
:- include(environment/load_stops).
:- include(environment/compiling).
:- include(environment/host_messages).
