/*  The default Prolog environment of prolog-embed.

    The build makes the default saved state from this file (see
    scripts/make-state.sh); a host that wants its own environment loads this
    file from its own one, or copies what it needs, and makes its state the
    same way.

    The library relies on these things from the environment in its state:

      - consult/1 of a file whose name ends in ".iq" loads that file, and
        exactly that file, as a compiled program;
      - qcompile/1 of a source S leaves the compiled program in S.iq,
        beside S;
      - prolog_embed_load_package/2 loads the unpacked contents of a
        package (see docs/package_format.md);
      - a loaded program cannot end the process with halt/0 or halt/1, nor
        end a thread of the host's with thread_exit/1.

    The compiled form is SWI-Prolog's own QLF of the source, made by
    loading the source with the engine's compiler: every directive takes
    effect while compiling exactly as in a direct load (flags, operators,
    encodings, conditional compilation, expansions, libraries), and what it
    leaves is loaded back at compiled speed. One text line goes before the
    QLF: prolog_embed_package(Kind, Source, Size, Checksum), where Kind is
    module(Name) or non_module, Source the absolute path of the compiled
    source, Size the length of the QLF in bytes and Checksum its CRC-32.

    What plain QLF loading does not do, and this file adds:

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
        being loaded into; a non-module program is compiled in a module of
        a fixed name, which the library replaces by the module loaded into
        before loading (the header then says non_module(placed); see
        compile_module/1); a program's own consult of such a file is
        placed here, in a copy (placed_copy/4).

    Compiled files in the canonical text form of earlier versions (they
    start with ":- encoding(utf8).") still load as the text they are.
*/

:- module(prolog_embed_environment, []).

:- use_module(library(error), [must_be/2]).


                 /*******************************
                 *        THE HOST'S SESSION     *
                 *******************************/

%   A host is no interactive session: an error must never start the
%   tracer, which would read the host's standard input and end the process
%   when that input ends (the engine's compiled-file loader starts it on
%   errors such as a module already loaded from another file).

:- initialization(set_prolog_flag(debug_on_error, false), restore).


                 /*******************************
                 *            HALTING            *
                 *******************************/

%   The process belongs to the host: a loaded program that runs halt/0 or
%   halt/1 gets an exception instead of ending it. Calls made at run time
%   (call(halt), a directive) find the definitions in user; calls that a
%   clause body makes are bound to the system's predicates when the clause
%   is compiled, so goal expansion turns them into calls of the refusing
%   predicates first. The host shuts the runtime down through its own
%   interface, which never calls these.

:- redefine_system_predicate(user:halt).
:- redefine_system_predicate(user:halt(_)).

user:halt :-
    refuse_halt(halt/0).
user:halt(_) :-
    refuse_halt(halt/1).

user:'$prolog_embed_halt' :-
    refuse_halt(halt/0).
user:'$prolog_embed_halt'(_) :-
    refuse_halt(halt/1).

refuse_halt(PI) :-
    throw(error(permission_error(halt, process, host),
                context(PI, 'Halting is the host\'s business'))).

:- multifile system:goal_expansion/2.

system:goal_expansion(halt, user:'$prolog_embed_halt').
system:goal_expansion(halt(Status), user:'$prolog_embed_halt'(Status)).

%   A call those never see (the system's own halt/1 named with its module,
%   or through a module chosen at run time, M:halt) is cancelled in the
%   first halt hook, where halt/1 fails instead: only the library's own
%   shut-down of the runtime (see host_shutting_down/0, the library's own
%   predicate) runs the hooks to the end.

:- initialization(at_halt(prolog_embed_environment:keep_the_process), restore).

keep_the_process :-
    (   host_shutting_down
    ->  true
    ;   cancel_halt('Halting is the host\'s business')
    ).


                 /*******************************
                 *         HOST THREADS          *
                 *******************************/

%   The thread that started the runtime and the threads the host works on
%   run Prolog under the host's own frames, which thread_exit/1 would
%   unwind, crashing the process: there it is refused (see host_thread/0,
%   the library's own predicate). Threads that Prolog created end as
%   before. As for halting, calls at run time find the definition in user
%   and compiled calls are expanded.

:- redefine_system_predicate(user:thread_exit(_)).

user:thread_exit(Term) :-
    exit_thread(Term).

user:'$prolog_embed_thread_exit'(Term) :-
    exit_thread(Term).

exit_thread(Term) :-
    (   host_thread
    ->  throw(error(permission_error(exit, thread, host),
                    context(thread_exit/1, 'The thread is the host\'s')))
    ;   system:thread_exit(Term)
    ).

system:goal_expansion(thread_exit(Term), user:'$prolog_embed_thread_exit'(Term)).

%   A thread that joins itself waits for ever, and no goal limit or
%   interrupt reaches it there: the engine's thread_join/1,2 blocks without
%   a safe point. Such a join is refused instead.

:- redefine_system_predicate(user:thread_join(_)).
:- redefine_system_predicate(user:thread_join(_, _)).

user:thread_join(Id) :-
    join_thread(Id).
user:thread_join(Id, Status) :-
    join_thread(Id, Status).

user:'$prolog_embed_thread_join'(Id) :-
    join_thread(Id).
user:'$prolog_embed_thread_join'(Id, Status) :-
    join_thread(Id, Status).

join_thread(Id) :-
    refuse_joining_self(Id, thread_join/1),
    system:thread_join(Id).
join_thread(Id, Status) :-
    refuse_joining_self(Id, thread_join/2),
    system:thread_join(Id, Status).

refuse_joining_self(Id, PI) :-
    (   nonvar(Id),
        thread_self(Me),
        thread_property(Me, id(Number)),
        catch(thread_property(Id, id(Number)), _, fail)
    ->  throw(error(permission_error(join, thread, Id),
                    context(PI, 'A thread cannot wait for its own end')))
    ;   true
    ).

system:goal_expansion(thread_join(Id), user:'$prolog_embed_thread_join'(Id)).
system:goal_expansion(thread_join(Id, Status),
                      user:'$prolog_embed_thread_join'(Id, Status)).


                 /*******************************
                 *        LOADING ".iq"          *
                 *******************************/

%   A name ending in ".iq" loads from exactly the file it names. Plain
%   consult/1 expands wildcards in the name (consult('a*.iq') loads every
%   match, and succeeds without loading anything when none matches) and
%   then tries File.pl, File.prolog and File.qlf before File itself, so
%   consult('x.iq') would load a file x.iq.pl planted beside it. Here a
%   missing ".iq" file is an existence error, never another file, and only
%   a regular file is read (a device or a FIFO could never end or never
%   answer); other names keep the system's consult/1.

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
    ->  load_compiled_file(Module, Path, Path, required, Options)
    ;   throw(error(existence_error(source_sink, Spec), _))
    ).

compiled_file_name(Spec) :-
    (   atom(Spec)
    ;   string(Spec)
    ),
    file_name_extension(_, iq, Spec).

%!  prolog_embed_load_package(:File, +Package) is det.
%
%   Loads the compiled program in File, the unpacked contents of the
%   package Package, into the calling module, as the program of Package.

:- meta_predicate user:prolog_embed_load_package(:, +).

user:prolog_embed_load_package(Module:File, Package) :-
    absolute_file_name(Package, Origin),
    load_compiled_file(Module, File, Origin, checked_already, []).

%   Checksum is required for a compiled file the host or a program names,
%   and checked_already for the library's own files: contents unpacked from
%   a package (which has a checksum of its own) or placed in a module here.

load_compiled_file(Module, Path, Origin, Checksum, Options) :-
    must_be_regular_file(Path),
    setup_call_cleanup(
        open(Path, read, In, [type(binary)]),
        load_compiled_stream(Module, Path, In, Origin, Checksum, Options),
        close(In)).

must_be_regular_file(Path) :-
    (   exists_file(Path)
    ->  true
    ;   throw(error(permission_error(load, source_sink, Path),
                    context(_, 'Not a regular file')))
    ).

load_compiled_stream(Module, Path, In, Origin, Checksum, Options) :-
    (   peek_string(In, 21, Start),
        string_concat("prolog_embed_package(", _, Start)
    ->  read_line_to_string(In, Line),
        compiled_header(Line, Path, In, Checksum, Kind, Source),
        load_qlf_stream(Module, In, Kind, Source, Origin, Options)
    ;   set_stream(In, type(text)),
        text_form_id(Module, Path, Origin, Id),
        with_mutex(Id, load_files(Module:Id, [stream(In)|Options]))
    ).

%   The engine ends the process on many a QLF file it cannot read, so a
%   compiled file whose QLF is not as long as its header says (cut short,
%   or grown), or (where a checksum is required) does not have the CRC-32
%   that its header states, is refused before the engine sees it. The
%   library's own files state no checksum (see stated_form/5).

compiled_header(Line, Path, In, Checksum, Kind, Source) :-
    (   catch(term_string(Header, Line), _, fail),
        stated_form(Header, Kind, Source, Size, Stated),
        atom(Source),
        integer(Size),
        byte_count(In, Start),
        size_file(Path, FileSize),
        FileSize - Start =:= Size,
        checksum_matches(Checksum, Stated, Path, Start)
    ->  true
    ;   throw(error(permission_error(load, compiled_program, Path),
                    context(_, 'Damaged compiled program')))
    ).

stated_form(prolog_embed_package(Kind, Source, Size, Checksum),
            Kind, Source, Size, Checksum).
stated_form(prolog_embed_package(Kind, Source, Size),
            Kind, Source, Size, none).

%   compiled_checksum/3 is the library's own (a foreign predicate): the
%   CRC-32 of the bytes of a file from an offset to its end.

checksum_matches(checked_already, _, _, _).
checksum_matches(required, Stated, Path, Start) :-
    integer(Stated),
    compiled_checksum(Path, Start, Stated).

%   A compiled file in the text form is its own identity; unpacked from a
%   package, it is the package's in each module, never the scratch file's.

text_form_id(_, Path, Path, Path) :-
    !.
text_form_id(Module, _, Origin, Id) :-
    directory_file_path(Origin, Module, Id).

%   A compiled non-module program that the host did not place in its
%   module (a program's own consult of an S.iq file) is placed here, in a
%   copy: its QLF names the module it was compiled in once, as one atom
%   record (tag 3, the length as the engine's variable-length number, the
%   characters), which is replaced by the record of Module. See
%   src/package/compiled_module.cpp, which does the same for the host.

placed_copy(Module, In, Source, Copy) :-
    atom_codes(Module, Codes),
    (   Codes \== [],
        forall(member(C, Codes), C =< 0xFF)
    ->  true
    ;   throw(error(permission_error(load, compiled_program, Source),
                    context(_, 'Module name beyond Latin-1')))
    ),
    read_string(In, _, Qlf),
    compile_module(CompileModule),
    atom_record(CompileModule, Record),
    atom_record(Module, Placed),
    (   sub_string(Qlf, Before, _, After, Record)
    ->  sub_string(Qlf, 0, Before, _, Head),
        sub_string(Qlf, _, After, 0, Tail),
        atomics_to_string([Head, Placed, Tail], Placed_Qlf)
    ;   Placed_Qlf = Qlf
    ),
    !,
    string_length(Placed_Qlf, Size),
    tmp_file_stream(octet, Copy, Out),
    call_cleanup(
        ( write_term(Out, prolog_embed_package(non_module(placed), Source, Size),
                     [ quoted(true), quote_non_ascii(true), ignore_ops(true),
                       fullstop(true), nl(true) ]),
          write(Out, Placed_Qlf)
        ),
        close(Out)).

atom_record(Atom, Record) :-
    atom_codes(Atom, Codes),
    length(Codes, Length),
    Shifted is Length << 1,
    number_codes_qlf(Shifted, NumberCodes),
    append([[3], NumberCodes, Codes], RecordCodes),
    string_codes(Record, RecordCodes).

%   Groups of seven bits, low group first; the last byte has its top bit
%   set.

number_codes_qlf(N, [C]) :-
    N < 0x80,
    !,
    C is 0x80 \/ N.
number_codes_qlf(N, [C|Cs]) :-
    C is N /\ 0x7F,
    N1 is N >> 7,
    number_codes_qlf(N1, Cs).

%   The QLF loader names the loaded source after the directory of the name
%   it is loaded under: a source compiled in directory D and loaded under
%   L/N becomes L/<source name> when L is not D. Two threads loading a QLF
%   stream under one name at once crash the engine, so loads of one name
%   take turns (a mutex of that name).

load_qlf_stream(Module, In, non_module, Source, Origin, Options) :-
    !,
    placed_copy(Module, In, Source, Copy),
    call_cleanup(load_compiled_file(Module, Copy, Origin, checked_already, Options),
                 remove_quietly(Copy)).
load_qlf_stream(Module, In, Kind, Source, Origin, Options) :-
    file_directory_name(Source, SourceDir),
    file_base_name(Source, Base),
    (   exists_directory(SourceDir)
    ->  Home = SourceDir
    ;   file_directory_name(Origin, Home)
    ),
    (   Kind = module(_)
    ->  LoadDir = Home
    ;   atomic_list_concat([Origin, Module], /, LoadDir)
    ),
    directory_file_path(LoadDir, Base, Id),
    setup_call_cleanup(
        asserta(package_home(LoadDir, Home), Ref),
        with_mutex(Id, load_files(Module:Id, [stream(In), format(qlf)|Options])),
        erase(Ref)).

:- thread_local package_home/2.         % LoadDir, Home


                 /*******************************
                 *          DIRECTIVES           *
                 *******************************/

%!  '$prolog_embed_directive'(+Goal)
%
%   Runs a directive of a compiled program in the module being loaded
%   into. In a program loaded under a name of its own (see
%   load_qlf_stream/6), the goal sees the source's directory as
%   prolog_load_context(directory, _), and files it loads are looked for
%   there.

user:'$prolog_embed_directive'(Goal) :-
    prolog_load_context(module, Module),
    (   source_location(File, Line),
        file_directory_name(File, LoadDir),
        package_home(LoadDir, Home),
        LoadDir \== Home,
        \+ declaration(Goal)
    ->  file_base_name(File, Base),
        directory_file_path(Home, Base, HomeFile),
        setup_call_cleanup(
            ( load_input_named(HomeFile, Input, Ref),
              '$set_source_location'(HomeFile, Line)
            ),
            run_directive(Module, Goal),
            ( '$set_source_location'(File, Line),
              erase(Ref),
              close(Input)
            ))
    ;   run_directive(Module, Goal)
    ).

%   Declarations belong to the file being loaded, which they find through
%   the source location: they keep the loaded name's.

declaration(Goal) :-
    compound(Goal),
    compound_name_arity(Goal, Name, Arity),
    declaration(Name, Arity).

declaration(initialization, 1).
declaration(initialization, 2).
declaration(dynamic, 1).
declaration(multifile, 1).
declaration(discontiguous, 1).
declaration(thread_local, 1).
declaration(volatile, 1).
declaration(public, 1).
declaration(table, 1).
declaration(module_transparent, 1).
declaration(meta_predicate, 1).
declaration(det, 1).
declaration(non_terminal, 1).

%   The engine's QLF loader loses its place in a stream when a directive
%   fails (it then reports a format error and ends the process), so the
%   directive reports its own error or failure, as the engine would, and
%   succeeds.

run_directive(Module, Goal) :-
    Error = error(_, _),
    (   catch(Module:Goal, Error, (print_message(error, Error), fail))
    ->  true
    ;   print_message(warning, goal_failed(directive, Module:Goal))
    ).

%   Relative file names resolve against the directory of the source
%   location, and prolog_load_context(directory, _) reads the name of the
%   innermost load input, so the directive runs with both naming the
%   source's file in Home.

load_input_named(File, Input, Ref) :-
    open_string("", Input),
    set_stream(Input, file_name(File)),
    asserta(system:'$load_input'(File, Input), Ref).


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
%   directives they give are embedded in turn.

expanded_by_another_hook(Term, Expanded) :-
    clause(system:term_expansion(Term, Expanded), Body, Ref),
    \+ clause_property(Ref, module(prolog_embed_environment)),
    catch(Body, _, fail),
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
%   once, as one atom record, in the QLF; see src/package/). The module is
%   made for each compilation and destroyed after it, so that nothing one
%   program's directives did in it (clauses, operators) reaches the next.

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
