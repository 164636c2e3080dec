#!/usr/bin/env bash
# Runs clang-tidy, but first makes sure that it has loaded the project's configuration: a
# .clang-tidy that does not parse makes clang-tidy fall back to its defaults without failing.
# Usage: clang-tidy.sh CLANG_TIDY ARGS...
set -uo pipefail
tidy=$1
shift
cd "$(dirname "$0")/../.."
checks=$("$tidy" --list-checks 2>&1)
if grep -q 'Error parsing' <<<"$checks" || ! grep -q 'cppcoreguidelines-special-member-functions' <<<"$checks"; then
    echo "clang-tidy did not load the project's .clang-tidy:"
    echo "$checks"
    exit 1
fi
exec "$tidy" --quiet "$@"
