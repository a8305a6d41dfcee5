/*  Compiling programs into the library's compiled form: qcompile/1, and
    the expansions that record directives while compiling. Part of the
    default environment (environment.pl includes it into module
    prolog_embed_environment).
*/

%   While a package is compiled, each directive other than those the
%   reader itself handles runs as the loader runs a directive, and is
%   recorded in the QLF as a call of '$prolog_embed_directive'/2 with the
%   load context it ran in (see directive_context/2): the file it stands
%   in, its variable names, where it starts and where the input stands
%   after it, and the text it read from its load input, if it read any (a
%   directive that reads the rest of its file as data). The record must
%   follow the run, so that what the directive read is known, and the
%   loader records a directive before it runs it: the loader is therefore
%   given '$prolog_embed_compiled'/0, which the loader records (it does
%   nothing when the QLF is loaded) and runs, and which runs and records
%   the directive itself. What a directive does while it runs is never
%   compiled into the QLF, as for any directive the loader records.

:- thread_local compiling_package/0, compile_error/1.
:- multifile system:term_expansion/2.

system:term_expansion((:- Directive), Expanded) :-
    compiling_package,
    '$compilation_mode'(qlf),
    nonvar(Directive),
    \+ reader_directive(Directive),
    (   expanded_by_another_hook((:- Directive), Terms)
    ->  embed_directives(Terms, Expanded)
    ;   expand_goal(Directive, Goal),
        b_setval('$prolog_embed_directive', Goal),
        Expanded = (:- '$prolog_embed_compiled')
    ).

%!  '$prolog_embed_compiled'
%
%   Runs and records the directive that the expansion above left for it,
%   while compiling; does nothing while the compiled program is loaded.

user:'$prolog_embed_compiled' :-
    (   '$directive_mode'(qlf),
        nb_current('$prolog_embed_directive', Goal),
        Goal \== []
    ->  b_setval('$prolog_embed_directive', []),
        prolog_embed_environment:compile_directive(Goal)
    ;   true
    ).

compile_directive(Goal) :-
    '$current_source_module'(Module),
    source_location(File, Line),
    '$load_input'(_, In),
    directive_context(In, Context),
    copy_term(Goal-Context, Recorded-RecordedContext),
    run_directive(Module, Goal),
    arg(4, RecordedContext, Start),
    text_read_since(In, Start, Text),
    nb_setarg(5, RecordedContext, Text),
    '$set_source_location'(File, Line),
    '$add_directive_wic'(Module:'$prolog_embed_directive'(Recorded, RecordedContext)).

%   directive(File, VariableNames, TermPosition, InputPosition, Text): what
%   prolog_load_context/2 gives a directive while it runs. Text is the text
%   the directive read from its input, '' until it has run.

directive_context(In, directive(File, Bindings, TermPosition, Position, '')) :-
    stream_property(In, file_name(File)),
    (   nb_current('$variable_names', Bindings)
    ->  true
    ;   Bindings = []
    ),
    prolog_load_context(term_position, TermPosition),
    stream_property(In, position(Position)).

%   The text between Start and where the input stands now, which the
%   directive read; the input is left where it stands.

text_read_since(In, Start, Text) :-
    stream_property(In, position(End)),
    stream_position_data(char_count, Start, From),
    stream_position_data(char_count, End, To),
    (   To > From,
        stream_property(In, reposition(true))
    ->  Length is To - From,
        set_stream_position(In, Start),
        read_string(In, Length, Text),
        set_stream_position(In, End)
    ;   Text = ''
    ).

embed_directive(Directive, (:- '$prolog_embed_directive'(Goal, Context))) :-
    expand_goal(Directive, Goal),
    '$load_input'(_, In),
    directive_context(In, Context).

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
reader_directive('$prolog_embed_directive'(_, _)).
reader_directive('$prolog_embed_compiled').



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
