#!/bin/sh
# Runs a fuzz target from a directory of its own with relative corpus paths: the seed must be
# read and new inputs written into the relative output directory, not into the target's own.
# Usage: relative_paths_test.sh TARGET SEED
# SPDX-License-Identifier: GPL-2.0-or-later
set -eu
target=$1 seed=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/out" "$dir/seeds"
cp "$seed" "$dir/seeds/"
cd "$dir"
"$target" -runs=300 -seed=1 out seeds > log 2>&1 || { cat log; exit 1; }
grep -q "1 files found in $dir/seeds" log || { echo "the seed directory was not read:"; cat log; exit 1; }
[ -n "$(ls out)" ] || { echo "nothing was written into out/:"; cat log; exit 1; }
