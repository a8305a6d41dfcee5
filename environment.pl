/*  The default Prolog environment of prolog-embed.

    The build makes the default saved state from this file (see
    scripts/make-state.sh); a host that wants its own environment loads this
    file from its own one, or copies what it needs, and makes its state the
    same way.

    The library relies on two things from the environment in its state:

      - consult/1 of a file whose name ends in ".iq" loads that file, and
        exactly that file, as a compiled program;
      - qcompile/1 of a source S leaves the compiled program in S.iq,
        beside S.

    The compiled form is the program as Prolog's reader sees it: every
    clause and directive of the source (included files inlined, operators
    applied, comments and layout gone), written back in canonical text.
    Loading it runs the directives and the term expansion of the loading
    module, just as loading the source would.

    Why not SWI-Prolog's own QLF files: a QLF file records the path of its
    source, and every load of it counts as a reload of that source, so
    loading one compiled program into a second module unloads it from the
    first. A compiled text file belongs to the file it is loaded from: loads
    from different files stay apart, and loading the same file again
    replaces what the earlier load defined.
*/

:- module(prolog_embed_environment, []).

:- use_module(library(prolog_source),
              [ prolog_open_source/2,
                prolog_read_source_term/4,
                prolog_close_source/1
              ]).
:- use_module(library(error), [must_be/2]).


                 /*******************************
                 *        LOADING ".iq"          *
                 *******************************/

%   A name ending in ".iq" loads from exactly the file it names. Plain
%   consult/1 expands wildcards in the name (consult('a*.iq') loads every
%   match, and succeeds without loading anything when none matches) and
%   then tries File.pl, File.prolog and File.qlf before File itself, so
%   consult('x.iq') would load a file x.iq.pl planted beside it. Here a
%   missing ".iq" file is an existence error, never another file; other
%   names keep the system's consult/1.

:- redefine_system_predicate(user:consult(_)).
:- meta_predicate user:consult(:).

user:consult(Module:Spec) :-
    compiled_file_name(Spec),
    !,
    load_files(Module:Spec, []).
user:consult(Spec) :-
    system:consult(Spec).

:- multifile user:prolog_load_file/2.

user:prolog_load_file(Module:Spec, Options) :-
    \+ memberchk(stream(_), Options),
    compiled_file_name(Spec),
    !,
    (   absolute_file_name(Spec, Path,
                           [ access(read), file_errors(fail) ])
    ->  setup_call_cleanup(
            open(Path, read, In),
            load_files(Module:Path, [stream(In)|Options]),
            close(In))
    ;   throw(error(existence_error(source_sink, Spec), _))
    ).

compiled_file_name(Spec) :-
    (   atom(Spec)
    ;   string(Spec)
    ),
    file_name_extension(_, iq, Spec).


                 /*******************************
                 *          COMPILING            *
                 *******************************/

%   qcompile(+Source) writes the compiled form of Source to Source.iq.
%   The file is written under a temporary name and renamed into place, so
%   a failed compilation leaves any earlier compiled file as it was.

:- redefine_system_predicate(user:qcompile(_)).

user:qcompile(Source) :-
    compile_program(Source).

compile_program(Spec) :-
    must_be(nonvar, Spec),
    absolute_file_name(Spec, Source, [access(read), file_errors(error)]),
    atom_concat(Source, '.iq', Target),
    current_prolog_flag(pid, Pid),
    format(atom(Partial), '~w.~w.partial', [Target, Pid]),
    catch(write_compiled(Source, Partial), Error,
          ( catch(delete_file(Partial), _, true),
            throw(Error)
          )),
    rename_file(Partial, Target).

write_compiled(Source, Partial) :-
    setup_call_cleanup(
        open(Partial, write, Out, [encoding(utf8)]),
        ( format(Out, ':- encoding(utf8).~n', []),
          copy_terms(Source, Out)
        ),
        close(Out)).

copy_terms(Source, Out) :-
    setup_call_cleanup(
        prolog_open_source(Source, In),
        copy_stream_terms(In, Source, Out),
        prolog_close_source(In)).

copy_stream_terms(In, Source, Out) :-
    prolog_read_source_term(In, Term, _Expanded,
                            [ syntax_errors(error),
                              variable_names(Bindings)
                            ]),
    (   Term == end_of_file
    ->  true
    ;   copy_term_out(Term, Bindings, Source, Out),
        copy_stream_terms(In, Source, Out)
    ).

copy_term_out((:- include(Spec)), _, Source, Out) :-
    !,
    file_directory_name(Source, Dir),
    absolute_file_name(Spec, Included,
                       [ file_type(prolog), access(read),
                         relative_to(Dir), file_errors(error)
                       ]),
    copy_terms(Included, Out).
copy_term_out(Term, _, _, Out) :-
    write_canonical_clause(Out, Term).

%   Singleton variables are written as _ and the others as V1, V2, ..., so
%   that loading the compiled file warns about nothing the source did not.

write_canonical_clause(Out, Term) :-
    term_variables(Term, Vars),
    term_singletons(Term, Singletons),
    variable_names(Vars, Singletons, 1, Names),
    write_term(Out, Term,
               [ quoted(true),
                 ignore_ops(true),
                 quote_non_ascii(true),
                 variable_names(Names),
                 fullstop(true),
                 nl(true)
               ]).

variable_names([], _, _, []).
variable_names([V|Vs], Singletons, N, ['_'=V|Names]) :-
    memberchk_eq(V, Singletons),
    !,
    variable_names(Vs, Singletons, N, Names).
variable_names([V|Vs], Singletons, N, [Name=V|Names]) :-
    format(atom(Name), 'V~d', [N]),
    N1 is N + 1,
    variable_names(Vs, Singletons, N1, Names).

memberchk_eq(X, [Y|Ys]) :-
    (   X == Y
    ->  true
    ;   memberchk_eq(X, Ys)
    ).
