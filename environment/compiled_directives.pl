/*  Running the directives of compiled programs when they are loaded.
    Part of the default environment (environment.pl includes it into module
    prolog_embed_environment).
*/

                 /*******************************
                 *          DIRECTIVES           *
                 *******************************/

%!  '$prolog_embed_directive'(+Goal, +Context)
%
%   Runs a directive of a compiled program in the module being loaded
%   into, in the load context it had when the program was compiled
%   (Context, see directive_context/2 in compiling.pl): the directive sees
%   the file it stands in, included or not, as prolog_load_context(file,
%   _) and as its source location, and resolves relative files against
%   that file's directory; it sees its own variable names and term
%   position; its load input stands where the directive ended and holds
%   the text it read when compiled, so that a directive that reads the
%   rest of its file as data reads it again. Files are named as the load
%   names them (see load_qlf_stream/6): where a program is loaded under a
%   name of its own, the directive still sees the source's files.
%
%   While a program is compiled, a directive that another expansion made
%   runs in the loader's own context.

user:'$prolog_embed_directive'(Goal, Context) :-
    (   '$directive_mode'(qlf)
    ->  run_compiling_directive(Goal)
    ;   prolog_load_context(module, Module),
        run_compiled_directive(Module, Goal, Context)
    ).

%!  '$prolog_embed_directive'(+Goal)
%
%   The directives of programs compiled by earlier versions, which carry
%   no context, and the local definitions recorded while compiling (see
%   compiling.pl): the goal sees the source's file as its source location.

user:'$prolog_embed_directive'(Goal) :-
    user:'$prolog_embed_directive'(Goal, none).

%   A directive can leave the source location unset (reading from a stream
%   does), and the loader compiles the terms that an expansion gave with
%   the directive without reading again: the location is put back.

run_compiling_directive(Goal) :-
    '$current_source_module'(Module),
    source_location(File, Line),
    run_directive(Module, Goal),
    '$set_source_location'(File, Line).

run_compiled_directive(Module, Goal, Context) :-
    source_location(Loaded, Line),
    directive_file(Context, Loaded, Goal, File),
    setup_call_cleanup(
        directive_input(Context, File, Loaded, Line, Input, Ref),
        run_in_context(Context, Module, Goal),
        end_directive_input(File, Loaded, Input, Ref)).

%   The file a directive stands in, as this load names it. Declarations
%   belong to the file being loaded, which they find through the source
%   location: they keep the loaded name.

directive_file(_, Loaded, Goal, Loaded) :-
    declaration(Goal),
    !.
directive_file(directive(Compiled, _, _, _, _), Loaded, _, File) :-
    !,
    file_directory_name(Loaded, LoadDir),
    (   package_home(LoadDir, Home, SourceDir),
        atom_concat(SourceDir, Relative, Compiled),
        sub_atom(Relative, 0, 1, _, /)
    ->  atom_concat(Home, Relative, File)
    ;   File = Compiled
    ).
directive_file(none, Loaded, _, File) :-
    file_directory_name(Loaded, LoadDir),
    (   package_home(LoadDir, Home, _)
    ->  file_base_name(Loaded, Base),
        path_in_directory(Home, Base, File)
    ;   File = Loaded
    ).

%   The directive's load input: a text stream, never the QLF being loaded
%   (reading that would lose the loader's place in it), named File, holding
%   what the directive read when compiled and standing where the directive
%   ended (its char count, line and line position; its byte count counts
%   from 0 there). A directive that looks further into its input than it
%   read when compiled finds the end of it: the package holds no more of
%   the source. A directive in another file than the one loaded (an included
%   file, or the source itself where the program is loaded under a name of
%   its own) runs as one in an included file: its source location is that
%   file, while the file being loaded stays the top file, under which
%   initialization/1 registers its goal.

directive_input(Context, File, Loaded, Line, Input, Ref) :-
    (   File == Loaded
    ->  true
    ;   '$push_input_context'(include),
        '$set_source_location'(File, Line)
    ),
    (   Context = directive(_, _, _, Position, Text)
    ->  open_string(Text, Input),
        stream_position_data(char_count, Position, Char),
        stream_position_data(line_count, Position, LineCount),
        stream_position_data(line_position, Position, LinePosition),
        set_stream_position(Input, '$stream_position'(Char, LineCount, LinePosition, 0))
    ;   open_string("", Input)
    ),
    set_stream(Input, file_name(File)),
    asserta(system:'$load_input'(File, Input), Ref).

end_directive_input(File, Loaded, Input, Ref) :-
    erase(Ref),
    close(Input),
    (   File == Loaded
    ->  true
    ;   '$pop_input_context'
    ).

%   During a directive, the loader has prolog_load_context(term, []), and
%   the directive's own variable names and term position.

run_in_context(directive(_, Bindings, TermPosition, _, _), Module, Goal) :-
    !,
    b_setval('$term', []),
    b_setval('$variable_names', Bindings),
    b_setval('$term_position', TermPosition),
    run_directive(Module, Goal).
run_in_context(none, Module, Goal) :-
    run_directive(Module, Goal).

declaration(Goal) :-
    compound(Goal),
    compound_name_arity(Goal, Name, Arity),
    declaration(Name, Arity).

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
    (   catch(run_stoppable(Module:Goal), Error, (print_message(error, Error), fail))
    ->  true
    ;   print_message(warning, goal_failed(directive, Module:Goal))
    ).
