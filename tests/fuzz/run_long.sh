#!/usr/bin/env bash
# A long libFuzzer run of one harness, in a build configured with
#   cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DQUIRLZUG_SANITIZE=ON -DQUIRLZUG_FUZZ=ON
#   run_long.sh NAME SECONDS [BUILD [LIBFUZZER-OPTIONS...]]
# NAME is one of key_script random_stream replay_format terminal_keys
# number_token console_input; BUILD defaults to build-fuzz. The run starts
# from the committed seeds (tests/fuzz/corpus/NAME) and keeps what it finds in
# BUILD/tests/fuzz/NAME-corpus, which the next run goes on from; a failing
# input lands as BUILD/tests/fuzz/NAME-crash-... (reproduce it with
# BUILD/tests/fuzz/fuzz-NAME FILE). At the end libFuzzer prints its figures:
# the executions, the coverage (cov, ft) and the corpus. To add the few inputs
# that reach new code to the committed seeds (keep them small):
#   BUILD/tests/fuzz/fuzz-NAME -merge=1 tests/fuzz/corpus/NAME BUILD/tests/fuzz/NAME-corpus
set -eu
name=${1:?harness name}
seconds=${2:?seconds}
build=${3:-build-fuzz}
shift $(($# < 3 ? $# : 3))
source=$(cd "$(dirname "$0")" && pwd)
harness="$build/tests/fuzz/fuzz-$name"
[ -x "$harness" ] || { echo "no $harness: configure BUILD with -DQUIRLZUG_FUZZ=ON and build it" >&2; exit 2; }
corpus="$build/tests/fuzz/$name-corpus"
mkdir -p "$corpus"
dict=()
[ -f "$source/$name.dict" ] && dict=("-dict=$source/$name.dict")
exec "$harness" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/tests/fuzz/$name-" "${dict[@]}" "$@" "$corpus" "$source/corpus/$name"
