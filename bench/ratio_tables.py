#!/usr/bin/env python3
"""Runs the ratio benchmarks, the thread benchmarks and the first-load
benchmarks and prints three tables.

The ratio table compares the library with the raw SWI-Prolog C API (or zlib)
doing the same work in the same process, interleaved; the thread table gives
total query calls per second with 1, 2, 4, ... threads, each with its own
engine. Every benchmark runs several times in random order (Google
Benchmark's random interleaving) and the medians are shown: each run
reports the ratio of its own library and raw times, so the ratio shown is
the median of per-round ratios. The first row, the resident memory of
attached threads, comes from prolog_embed_thread_memory, run for each side
in turns, a process a run. The first-load table compares CInterpreter::consult
of a package with the engine's load of its own .qlf of the same program,
each sample a fresh host process (prolog_embed_first_load_bench), by the
medians of the load's wall and processor time and of the process's peak
resident memory.

    bench/ratio_tables.py [--build DIR] [--repetitions N] [--core C] [--threads LIST]
                          [--tables ratios,threads,first-load]

The single-threaded benchmarks are pinned to one core (taskset), the thread
benchmarks to the first cores, as many as the largest thread count.
"""

import argparse
import json
import os
import platform
import statistics
import subprocess
import sys

# The first loads: (benchmark, program); targets for the time and the peak
# memory ratio.
FIRST_LOADS = [
    ("BM_FirstLoad_Facts", "200,000 facts (strings, big integers, floats, nested terms)"),
    ("BM_FirstLoad_Rules", "20,000 rules (if-then-else, negation, arithmetic, DCG)"),
]
FIRST_LOAD_TIME_TARGET = 1.2
FIRST_LOAD_MEMORY_TARGET = 1.05

# The memory row: (what it measures, target ratio).
MEMORY_ROW = ("resident memory per attached thread, after one query (100 threads)", 1.5)

# (benchmark, what it measures, target ratio)
RATIOS = [
    ("BM_Ratio_AttachQueryDetach", "attach + one query + detach", 1.1),
    ("BM_Ratio_WalkReadingIntegers",
     "walk of 1,000 solutions, 3 integer arguments read as text", 1.2),
    ("BM_Ratio_WalkReadingMixed", "walk, one integer and two atoms read", 1.2),
    ("BM_Ratio_WalkReadingArguments", "walk, three atoms read", 1.2),
    ("BM_Ratio_Query_RawHandlesOnce",
     "`query`, ground fact, against handles made once", 1.2),
    ("BM_Ratio_Query_RawPerCallLookups",
     "`query`, ground fact, against raw with per-call look-ups", 1.0),
    ("BM_Ratio_Assertz", "`assertz` of one fact (raw: `PL_chars_to_term` + assertz/1)", 1.1),
    ("BM_Ratio_MakeQuery", "`CQuery` made and destroyed", 1.1),
    # The raw side throws the message once as a C++ exception, so 1.0 is
    # raw + one C++ throw.
    ("BM_Ratio_ThrowWithMessage",
     "`throw(foo)` caught with its message, against raw + one C++ throw", 1.0),
    ("BM_Ratio_ReadPackage", "`read_package` of 4.4 MB, against zlib `uncompress` alone", 1.1),
    ("BM_Ratio_WritePackage", "`write_package` of 4.4 MB, against zlib `compress` alone", 1.05),
    # Goal queries read their text with the variables' names, which the
    # raw side (PL_chars_to_term) does without.
    ("BM_Ratio_GoalQueryOnce", "`CGoalQuery` run once, an output read by name", 2.5),
    ("BM_Ratio_GoalQueryBoundRerun",
     "`CGoalQuery` read once, bound to a new key and run with `once()`, an output read", 1.3),
    ("BM_Ratio_GoalQueryConstruction",
     "`CGoalQuery` made, against the engine's `term_string/3` with variable names", 1.2),
    ("BM_Ratio_GoalQueryWalk", "`CGoalQuery` walk of 1,000 solutions, 2 outputs as `integer`", 2.5),
    ("BM_Ratio_TypedReads/quoted:0", "walk of 1,000 solutions, 3 × `kind` + `integer`", 2.5),
    ("BM_Ratio_TypedReads/quoted:1", "walk of 1,000 solutions, 3 × `kind` + `quoted`", 1.2),
    ("BM_Ratio_QueryUnderTimeLimit/limit_ms:1000", "`query` of a ground fact under a time limit", 1.3),
]

THREAD_ROWS = [
    ("BM_Threads_Library", "library, working set of 1,000 texts"),
    ("BM_Threads_RawHandlesOnce", "raw, handles made once"),
    ("BM_Threads_RawPerCallLookups", "raw, look-ups by text per call"),
    ("BM_Threads_LibraryDistinctTexts", "library, all-distinct texts"),
    ("BM_Threads_RawPerCallDistinctTexts", "raw per call, all-distinct texts"),
]


def run(command):
    output = subprocess.run(command, check=True, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True).stdout
    return json.loads(output)["benchmarks"]


def medians(benchmarks):
    """The median of every number of each benchmark's runs, by run name."""
    runs = {}
    for entry in benchmarks:
        if entry.get("run_type") == "iteration":
            runs.setdefault(entry["run_name"], []).append(entry)
    found = {}
    for name, entries in runs.items():
        found[name] = {key: statistics.median(e[key] for e in entries)
                       for key, value in entries[0].items()
                       if isinstance(value, (int, float)) and all(key in e for e in entries)}
    return found


def benchmark_command(executable, pattern, repetitions, cores):
    return ["taskset", "-c", cores, executable, "--benchmark_filter=" + pattern,
            "--benchmark_repetitions=%d" % repetitions,
            "--benchmark_enable_random_interleaving=true",
            "--benchmark_min_time=0.3", "--benchmark_format=json"]


def thread_memory(executable, rounds):
    """Medians of the resident KiB a thread adds, library and raw, and of
    their per-round ratio: each round runs both sides, in turns, a process
    each."""
    library, raw, ratios = [], [], []
    for round_number in range(rounds):
        sides = ["library", "raw"] if round_number % 2 == 0 else ["raw", "library"]
        found = {}
        for side in sides:
            output = subprocess.run([executable, side], check=True, stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL, text=True).stdout
            found[side] = json.loads(output.strip().splitlines()[-1])["kib_per_thread"]
        library.append(found["library"])
        raw.append(found["raw"])
        ratios.append(found["library"] / found["raw"])
    return statistics.median(library), statistics.median(raw), statistics.median(ratios)


def time_text(nanoseconds):
    if nanoseconds >= 1e6:
        return "%.1f ms" % (nanoseconds / 1e6)
    if nanoseconds >= 1e3:
        return "%.2f µs" % (nanoseconds / 1e3)
    return "%.0f ns" % nanoseconds


def rate_text(per_second):
    return "%.2f M" % (per_second / 1e6)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(os.path.dirname(__file__), "..", "build"))
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--core", default="3")
    parser.add_argument("--threads", default="1,2,4,8,15")
    parser.add_argument("--tables", default="ratios,threads,first-load")
    args = parser.parse_args()
    tables = args.tables.split(",")
    engine = os.path.join(args.build, "bench", "prolog_embed_engine_bench")
    texts = os.path.join(args.build, "bench", "prolog_embed_text_bench")
    memory = os.path.join(args.build, "bench", "prolog_embed_thread_memory")
    threads = [int(n) for n in args.threads.split(",")]
    if "ratios" in tables:
        ratio_table(engine, texts, memory, args)
    if "threads" in tables:
        thread_table(engine, threads, args)
    if "first-load" in tables:
        first_load_table(os.path.join(args.build, "bench", "prolog_embed_first_load_bench"), args)
    return 0


def ratio_table(engine, texts, memory, args):
    results = medians(run(benchmark_command(engine, "BM_Ratio_", args.repetitions, args.core)))
    results.update(medians(run(benchmark_command(texts, "BM_Ratio_", args.repetitions, args.core))))

    print("Ratios (median of %d interleaved runs, one core pinned; %s, %d cores)\n"
          % (args.repetitions, platform.processor() or platform.machine(), os.cpu_count()))
    print("| work | library | raw | library / raw | target | met |")
    print("|---|---|---|---|---|---|")
    library_kib, raw_kib, memory_ratio = thread_memory(memory, args.repetitions)
    what, target = MEMORY_ROW
    print("| %s | %.1f KiB | %.1f KiB | %.2f | %.2f | %s |" % (
        what, library_kib, raw_kib, memory_ratio, target, "yes" if memory_ratio <= target else "no"))
    for name, what, target in RATIOS:
        entry = results.get(name + "/manual_time")
        if entry is None:
            print("| %s | | | not run | %.2f | |" % (what, target))
            continue
        # The walk's counters are per walk; shown per solution.
        scale = 1.0 / entry["solutions"] if "solutions" in entry else 1.0
        print("| %s | %s | %s | %.2f | %.2f | %s |" % (
            what, time_text(entry["library_ns"] * scale), time_text(entry["raw_ns"] * scale),
            entry["ratio"], target, "yes" if entry["ratio"] <= target else "no"))



def thread_table(engine, threads, args):
    pattern = "BM_Threads_.*/threads:(%s)$" % "|".join(str(n) for n in threads)
    cores = "0-%d" % (max(threads) - 1)
    rates = medians(run(benchmark_command(engine, pattern, args.repetitions, cores)))

    def rate(name, count):
        entry = rates.get("%s/real_time/threads:%d" % (name, count))
        return entry["items_per_second"] if entry else None

    print("\nQuery calls per second over all threads, each with its own engine "
          "(median of %d interleaved runs, cores %s)\n" % (args.repetitions, cores))
    print("| threads | " + " | ".join(str(n) for n in threads) + " |")
    print("|---|" + "---|" * len(threads))
    for name, what in THREAD_ROWS:
        cells = [rate(name, n) for n in threads]
        print("| %s | %s |" % (what, " | ".join(rate_text(c) if c else "" for c in cells)))
    top = max(threads)
    library_one = rate("BM_Threads_Library", 1)
    library_top = rate("BM_Threads_Library", top)
    raw_top = rate("BM_Threads_RawHandlesOnce", top)
    distinct = rate("BM_Threads_LibraryDistinctTexts", top)
    raw_distinct = rate("BM_Threads_RawPerCallDistinctTexts", top)
    if library_one and library_top and raw_top:
        print("\nAt %d threads: library %.1f× one thread (target 8×), %.2f of raw with handles "
              "made once (target 0.5)" % (top, library_top / library_one, library_top / raw_top))
    if distinct and raw_distinct:
        print("All-distinct texts at %d threads: library %.2f of raw per call (target 1.0)"
              % (top, distinct / raw_distinct))


def first_load_table(executable, args):
    results = medians(run(benchmark_command(executable, "BM_FirstLoad_", args.repetitions, args.core)))
    print("\nFirst load in a fresh host process: consult of the package against the engine's "
          "load_files/2 of its own .qlf (median of %d runs of 10 samples each, one core pinned)\n"
          % args.repetitions)
    print("| program | package | engine's .qlf | time | processor time | peak memory | met |")
    print("|---|---|---|---|---|---|---|")
    for name, what in FIRST_LOADS:
        entry = results.get(name + "/iterations:10/manual_time")
        if entry is None:
            print("| %s | | | not run | | | |" % what)
            continue
        met = entry["ratio"] <= FIRST_LOAD_TIME_TARGET and entry["rss_ratio"] <= FIRST_LOAD_MEMORY_TARGET
        print("| %s | %s, %.1f MiB | %s, %.1f MiB | %.2f | %.2f | %.3f | %s |" % (
            what, time_text(entry["library_ns"]), entry["library_rss_kib"] / 1024,
            time_text(entry["raw_ns"]), entry["raw_rss_kib"] / 1024, entry["ratio"],
            entry["cpu_ratio"], entry["rss_ratio"], "yes" if met else "no"))
    print("\nTargets: time %.2f, peak memory %.2f." % (FIRST_LOAD_TIME_TARGET, FIRST_LOAD_MEMORY_TARGET))


if __name__ == "__main__":
    sys.exit(main())
