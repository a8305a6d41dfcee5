/*  Running the directives of compiled programs when they are loaded.
    Part of the default environment (environment.pl includes it into module
    prolog_embed_environment).
*/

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
        path_in_directory(Home, Base, HomeFile),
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
