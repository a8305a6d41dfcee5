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
    '$load_input'(_, In),
    directive_context(In, Context),
    copy_term(Goal-Context, Recorded-RecordedContext),
    run_compiling_directive(Goal),
    arg(4, RecordedContext, Start),
    text_read_since(In, Start, Text),
    nb_setarg(5, RecordedContext, Text),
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

%   qcompile(+Source) compiles Source for the calling module and leaves the
%   compiled program in Source.iq. The compilation runs in the library's
%   compiler program (prolog-embed-compiler), a process of its own started
%   from the same saved state (see compile_in_helper/2, the library's own
%   predicate): nothing of it happens in this process, whose database,
%   flags, operators, foreign libraries and tables stay as they were, and
%   whatever the source runs while it is compiled runs there. In the
%   compiler program itself (compiler_process/0), qcompile/1 compiles in
%   that process.
%
%   The file is written under temporary names in the source's directory and
%   renamed into place, so a failed compilation leaves any earlier compiled
%   file as it was, and no temporary file. A syntax error is raised as the
%   exception the reader reported.

:- redefine_system_predicate(user:qcompile(_)).
:- meta_predicate user:qcompile(:).

user:qcompile(Module:Spec) :-
    must_be(nonvar, Spec),
    absolute_file_name(Spec, Source, [access(read), file_errors(error)]),
    must_be_regular_file(Source),
    (   compiler_process
    ->  current_prolog_flag(pid, Pid),
        thread_self(Me),
        thread_property(Me, id(Thread)),
        format(atom(Tag), '~w-~w', [Pid, Thread]),
        with_mutex(prolog_embed_compile,
                   prolog_embed_environment:compile_program(Module, Source, Tag))
    ;   compile_in_helper(Module, Source)
    ).

:- dynamic compiler_process/0.

%!  compile_for_host(+Module, +Source, +Tag)
%
%   The compiler program's compilation of the absolute file Source for
%   Module, what qcompile/1 does for a host. Tag, <host's pid>-<number>,
%   names the temporary files, so that the host can remove them when it
%   ends the compilation, and so that they are known as a dead process's
%   as soon as the host is gone (this process ends with it).

compile_for_host(Module, Source, Tag) :-
    assertz(compiler_process),
    with_mutex(prolog_embed_compile, compile_program(Module, Source, Tag)).

%!  flush_output_streams
%
%   Flushes every output stream, as the end of a process would: the
%   compiler program ends without shutting its runtime down.

flush_output_streams :-
    forall(stream_property(Stream, mode(Mode)),
           (   Mode == read
           ->  true
           ;   catch(flush_output(Stream), _, true)
           )).

%   The temporary files, named with Tag: the QLF the engine writes (itself
%   first under the staging name '$stage_file'/2 makes of it, with this
%   process's id) and the compiled file before it is renamed into place.
%   They are removed however the compilation ends.

compile_program(Module, Source, Tag) :-
    atom_concat(Source, '.iq', Target),
    file_directory_name(Target, Dir),
    file_base_name(Target, Base),
    current_prolog_flag(pid, Pid),
    format(atom(Qlf), '~w/.~w.~w.qlf', [Dir, Base, Tag]),
    format(atom(Staged), '~w/..~w.~w.qlf.~w', [Dir, Base, Tag, Pid]),
    format(atom(Partial), '~w.~w.partial', [Target, Tag]),
    setup_call_cleanup(
        true,
        ( compile_to(Module, Source, Qlf, Partial),
          rename_file(Partial, Target)
        ),
        forall(member(File, [Qlf, Staged, Partial]), remove_quietly(File))).

compile_to(Module, Source, Qlf, Partial) :-
    compile_in(Module, Source, Qlf, Kind),
    write_compiled(Kind, Source, Qlf, Partial).

%   The source is loaded into Module as a direct load would load it, here
%   in the compiler program's fresh runtime: a module file is loaded and
%   imported into Module, a non-module program is compiled in Module itself
%   (its QLF then names Module wherever the program calls or defines a
%   predicate; a load into another module places it, see
%   src/package/compiled/). Nothing is undone afterwards: the process ends.

compile_in(Module, Source, Qlf, Kind) :-
    setup_call_cleanup(
        ( retractall(compile_error(_)),
          asserta(compiling_package, Ref)
        ),
        load_files(Module:Source, ['$qlf'(Qlf), if(true)]),
        erase(Ref)),
    (   retract(compile_error(Error))
    ->  retractall(compile_error(_)),
        throw(Error)
    ;   true
    ),
    (   source_file_property(Source, module(Name))
    ->  Kind = module(Name)
    ;   Kind = non_module(Module)
    ).

%   The header line, then the QLF (append_file/2 is the library's own: it
%   copies in large writes; qlf_version/1 gives the engine's QLF version,
%   which the loader compares with its own).

write_compiled(Kind, Source, Qlf, Partial) :-
    size_file(Qlf, Size),
    compiled_checksum(Qlf, 0, Checksum),
    qlf_version(Version),
    setup_call_cleanup(
        open(Partial, write, Out, [encoding(octet)]),
        write_term(Out, prolog_embed_package(Kind, Source, Size, Checksum, Version),
                   [ quoted(true), quote_non_ascii(true), ignore_ops(true),
                     fullstop(true), nl(true) ]),
        close(Out)),
    append_file(Qlf, Partial).

%   The messages of what goes wrong with the compiler program, and of a
%   compilation's exception whose message only the compiler program's
%   runtime could make (see compile_in_helper/2).

:- multifile prolog:error_message//1, prolog:message//1.

prolog:error_message(compiler_program(Why)) -->
    [ 'the compiler program ~w'-[Why] ].

prolog:message(prolog_embed_compile_error(Message)) -->
    [ '~w'-[Message] ].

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
