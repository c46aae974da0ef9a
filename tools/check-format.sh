#!/bin/sh
# Fails when a tracked C++ source of the project's own differs from what
# .clang-format asks for, and names the places. Fix them with
#   tools/check-format.sh --fix
# Uses clang-format 14, the version the style was tuned for; another
# version may format some constructs differently.
set -eu
cd "$(dirname "$0")/.."

clang_format=${CLANG_FORMAT:-clang-format}
if ! command -v "$clang_format" >/dev/null 2>&1; then
    echo "check-format: $clang_format not found (tools/install-deps.sh installs it)" >&2
    exit 2
fi

mode="--dry-run --Werror"
case ${1:-} in
    --fix) mode="-i" ;;
    "") ;;
    *) echo "usage: $0 [--fix]" >&2; exit 2 ;;
esac

# Tracked files only, so build folders and generated sources never count.
# shellcheck disable=SC2086 # mode is a list of options
if ! git ls-files -z -- \
    'framework/*.cpp' 'framework/*.h' 'app/*.cpp' 'app/*.h' \
    'document/*.cpp' 'document/*.h' 'retrieval/*.cpp' 'retrieval/*.h' \
    'view/*.cpp' 'view/*.h' 'quoteserver/*.cpp' 'quoteserver/*.h' \
    'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' \
    'fuzz/*.cpp' 'fuzz/*.h' 'soak/*.cpp' 'soak/*.h' \
    | xargs -0 -r -n 50 "$clang_format" --style=file $mode; then
    echo "check-format: the files above differ from .clang-format; $0 --fix rewrites them" >&2
    exit 1
fi
