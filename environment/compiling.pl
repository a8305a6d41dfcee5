/*  Compiling programs into the library's compiled form: qcompile/1, and
    the expansions that record directives while compiling. Part of the
    default environment (environment.pl includes it into module
    prolog_embed_environment).
*/

%   While a package is compiled, each directive other than those the
%   reader itself handles becomes a call of '$prolog_embed_directive'/1.
%   It runs at once, as the directive would, and is recorded in the QLF.

:- thread_local compiling_package/0, compile_error/1.
:- multifile system:term_expansion/2.

system:term_expansion((:- Directive), Expanded) :-
    compiling_package,
    '$compilation_mode'(qlf),
    nonvar(Directive),
    \+ reader_directive(Directive),
    (   expanded_by_another_hook((:- Directive), Terms)
    ->  embed_directives(Terms, Expanded)
    ;   embed_directive(Directive, Expanded)
    ).

embed_directive(Directive, (:- '$prolog_embed_directive'(Goal))) :-
    expand_goal(Directive, Goal).

embed_directives(Var, Var) :-
    var(Var),
    !.
embed_directives([], []) :-
    !.
embed_directives([H0|T0], [H|T]) :-
    !,
    embed_directives(H0, H),
    embed_directives(T0, T).
embed_directives((:- Directive), Expanded) :-
    nonvar(Directive),
    \+ reader_directive(Directive),
    !,
    embed_directive(Directive, Expanded).
embed_directives(Term, Term).

%   Libraries add their own expansions of directives to this hook (such as
%   arithmetic_function/1 and setting/4); those come first, and the
%   directives they give are embedded in turn. An expansion that raises an
%   error raises it here too: the loader reports it and skips the
%   directive, as it does when it calls that expansion itself.

expanded_by_another_hook(Term, Expanded) :-
    clause(system:term_expansion(Term, Expanded), Body, Ref),
    \+ clause_property(Ref, module(prolog_embed_environment)),
    call(Body),
    !.

%   The engine's QLF loader adds the first clause of a predicate that the
%   program also imports weakly (a program that defines intersection/3
%   after :- use_module(library(lists))) to the imported predicate itself:
%   the library's definition is replaced for every module, and the program
%   loses the clause. So while compiling, the local definition is made just
%   before such a first clause, as the compiler would make it, and recorded
%   as a directive that makes it again at load time. A strong import (an
%   explicit import list) is left to the compiler, which refuses the
%   clause.

system:term_expansion(Term, [(:- '$prolog_embed_directive'(Local)), Term]) :-
    compiling_package,
    '$compilation_mode'(qlf),
    defined_head(Term, Head),
    prolog_load_context(module, Module),
    '$get_predicate_attribute'(Module:Head, imported, _),
    functor(Head, Name, Arity),
    Local = '$set_predicate_attribute'(Name/Arity, discontiguous, false),
    catch(Module:Local, error(permission_error(_, _, _), _), fail).

defined_head(Term, _) :-
    var(Term),
    !,
    fail.
defined_head((:- _), _) :-
    !,
    fail.
defined_head((?- _), _) :-
    !,
    fail.
defined_head((Head0 --> _), Head) :-
    !,
    (   nonvar(Head0),
        Head0 = (NonTerminal, _)
    ->  true
    ;   NonTerminal = Head0
    ),
    local_head(NonTerminal),
    functor(NonTerminal, Name, Arity0),
    Arity is Arity0 + 2,
    functor(Head, Name, Arity).
defined_head((Head :- _), Head) :-
    !,
    local_head(Head).
defined_head(Head, Head) :-
    Head \== end_of_file,
    local_head(Head).

local_head(Head) :-
    callable(Head),
    Head \= _:_.

reader_directive(module(_, _)).
reader_directive(module(_, _, _)).
reader_directive(include(_)).
reader_directive(encoding(_)).
reader_directive(expects_dialect(_)).
reader_directive('$prolog_embed_directive'(_)).



                 /*******************************
                 *          COMPILING            *
                 *******************************/

%   qcompile(+Source) compiles Source in the calling module, as loading it
%   there would, and leaves the compiled program in Source.iq. Nothing is
%   left loaded from Source itself unless it is a module file (its module
%   stays, as after any load). The file is written under temporary names in
%   the source's directory and renamed into place, so a failed compilation
%   leaves any earlier compiled file as it was. A syntax error is raised as
%   the exception the reader reported. Compilations take turns: they share
%   the module that non-module programs are compiled in.

:- redefine_system_predicate(user:qcompile(_)).
:- meta_predicate user:qcompile(:).

user:qcompile(Module:Source) :-
    with_mutex(prolog_embed_compile,
               prolog_embed_environment:compile_program(Module, Source)).

%   A QLF file refers to each predicate that a clause calls by its module.
%   A non-module program is therefore compiled in a module of this name,
%   which sees everything the calling module sees, and the loader puts the
%   name of the module it loads into in its place (the name is written
%   once, as one atom record, in the QLF; see src/package/compiled/). The
%   module is made for each compilation and destroyed after it, so that
%   nothing one program's directives did in it (clauses, operators)
%   reaches the next.

compile_module(prolog_embed_package_module).

compile_program(Module, Spec) :-
    must_be(nonvar, Spec),
    absolute_file_name(Spec, Source, [access(read), file_errors(error)]),
    must_be_regular_file(Source),
    atom_concat(Source, '.iq', Target),
    file_directory_name(Target, Dir),
    file_base_name(Target, Base),
    current_prolog_flag(pid, Pid),
    thread_self(Me),
    thread_property(Me, id(Thread)),
    format(atom(Qlf), '~w/.~w.~w-~w.qlf', [Dir, Base, Pid, Thread]),
    format(atom(Partial), '~w.~w-~w.partial', [Target, Pid, Thread]),
    catch(compile_to(Module, Source, Qlf, Partial), Error,
          ( remove_quietly(Qlf),
            remove_quietly(Partial),
            throw(Error)
          )),
    rename_file(Partial, Target).

compile_to(Module, Source, Qlf, Partial) :-
    compile_module(CompileModule),
    in_temporary_module(CompileModule,
                        add_import_module(CompileModule, Module, start),
                        compile_in(CompileModule, Source, Qlf, Kind)),
    write_compiled(Kind, Source, Qlf, Partial),
    remove_quietly(Qlf).

compile_in(CompileModule, Source, Qlf, Kind) :-
    setup_call_cleanup(
        ( retractall(compile_error(_)),
          assertz(compiling_package)
        ),
        load_files(CompileModule:Source, ['$qlf'(Qlf), if(true)]),
        retractall(compiling_package)),
    (   retract(compile_error(Error))
    ->  retractall(compile_error(_)),
        throw(Error)
    ;   true
    ),
    (   source_file_property(Source, module(Name))
    ->  Kind = module(Name)
    ;   Kind = non_module,
        unload_file(Source),
        retractall(system:'$load_context_module'(Source, _, _))
    ).

write_compiled(Kind, Source, Qlf, Partial) :-
    setup_call_cleanup(
        open(Partial, write, Out, [encoding(octet)]),
        ( size_file(Qlf, Size),
          compiled_checksum(Qlf, 0, Checksum),
          write_term(Out, prolog_embed_package(Kind, Source, Size, Checksum),
                     [ quoted(true), quote_non_ascii(true), ignore_ops(true),
                       fullstop(true), nl(true) ]),
          setup_call_cleanup(
              open(Qlf, read, In, [encoding(octet)]),
              copy_stream_data(In, Out),
              close(In))
        ),
        close(Out)).

remove_quietly(File) :-
    catch(delete_file(File), _, true).

%   The first syntax error of the program being compiled fails the
%   compilation; the loader itself only reports it and goes on.

:- multifile user:message_hook/3.

user:message_hook(Error, error, _) :-
    compiling_package,
    Error = error(syntax_error(_), _),
    (   compile_error(_)
    ->  true
    ;   assertz(compile_error(Error))
    ).
