#!/bin/sh
# Runs clang-tidy (.clang-tidy) over the project's own C++ sources and fails
# on any finding.
#
#   tools/run-tidy.sh              every source file
#   tools/run-tidy.sh REVISION     the sources changed since REVISION (a
#                                  changed header brings the files that
#                                  include it)
#
# Environment: TARVEX_TIDY_BUILD (folder with compile_commands.json,
# default build-tidy, configured with the tidy preset when missing),
# JOBS (parallel clang-tidy runs, default 2), CLANG_TIDY (default
# clang-tidy). Uses clang-tidy 14, the version the configuration was
# tuned for. Findings in a header are listed once however many files
# include it.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)

build=${TARVEX_TIDY_BUILD:-build-tidy}
jobs=${JOBS:-2}
clang_tidy=${CLANG_TIDY:-clang-tidy}
base=${1:-}

if ! command -v "$clang_tidy" >/dev/null 2>&1; then
    echo "run-tidy: $clang_tidy not found (tools/install-deps.sh installs it)" >&2
    exit 2
fi
if [ $# -gt 1 ] || [ "${base#-}" != "$base" ]; then
    echo "usage: $0 [REVISION]" >&2
    exit 2
fi

# The compilation database is all that is needed (the only generated
# header comes from the configure). Configured every time, in a few
# seconds, so that files added since the last run are not left out.
cmake --preset tidy -B "$build" >/dev/null

dirs="framework app document retrieval view quoteserver tests bench fuzz soak"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

# shellcheck disable=SC2086 # dirs is a list of pathspecs
if [ -z "$base" ]; then
    git ls-files -- $dirs | grep '\.cpp$' > "$work/candidates" || true
else
    git rev-parse --verify --quiet "$base^{commit}" >/dev/null \
        || { echo "run-tidy: $base is not a revision" >&2; exit 2; }
    git diff --name-only --diff-filter=ACMR "$base" -- $dirs > "$work/changed"
    grep '\.cpp$' "$work/changed" > "$work/candidates" || true
    grep '\.h$' "$work/changed" | while read -r header; do
        git grep -l -F "#include \"$(basename "$header")\"" -- $dirs | grep '\.cpp$' || true
    done >> "$work/candidates"
fi

# Only files the build compiles have flags to parse them with.
python3 - "$build/compile_commands.json" "$root" "$work/candidates" > "$work/files" <<'PY'
import json, os, sys
db, root, wanted = sys.argv[1:4]
known = {os.path.relpath(os.path.join(e["directory"], e["file"]), root) for e in json.load(open(db))}
for f in sorted(set(open(wanted).read().split())):
    if f in known:
        print(f)
    else:
        print(f"run-tidy: {f} is not in {db}, skipped", file=sys.stderr)
PY

count=$(wc -l < "$work/files")
if [ "$count" -eq 0 ]; then
    echo "run-tidy: no files to check"
    exit 0
fi
echo "run-tidy: $count files, $jobs at a time"

# Each file's report goes to a file of its own so that parallel runs do not
# interleave; clang-tidy's exit status is ignored here because a finding
# is read from the report and a compiler error shows there too.
mkdir "$work/out"
# shellcheck disable=SC2016 # the script is expanded by the inner sh
tr '\n' '\0' < "$work/files" | xargs -0 -P "$jobs" -I{} sh -c \
    'out="$1/out/$(printf %s "$2" | tr / _).txt"; "$3" -p "$4" --quiet "$2" > "$out" 2>&1 || true' \
    _ "$work" {} "$clang_tidy" "$build"

# A finding is a diagnostic line plus the lines that show it, up to the
# next diagnostic; the same finding in a header comes once per includer.
python3 - "$work/out" "$root" <<'PY'
import os, re, sys
out, root = sys.argv[1:3]
diag = re.compile(r"^(\S+?):(\d+):(\d+): (warning|error): (.*)$")
seen, findings = set(), []
for name in sorted(os.listdir(out)):
    current = None
    for line in open(os.path.join(out, name), errors="replace"):
        line = line.rstrip("\n")
        m = diag.match(line)
        if m:
            path = os.path.relpath(m.group(1), root)
            key = (path, int(m.group(2)), int(m.group(3)), m.group(5))
            current = None
            if key not in seen:
                seen.add(key)
                current = [f"{path}:{m.group(2)}:{m.group(3)}: {m.group(4)}: {m.group(5)}"]
                findings.append((key, current))
        elif current is not None and not re.match(r"^\d+ warnings? (and \d+ errors? )?generated\.$", line) \
                and not line.startswith("Suppressed "):
            current.append(line)
for _, lines in sorted(findings, key=lambda f: f[0]):
    print("\n".join(lines))
print(f"run-tidy: {len(findings)} finding(s)")
sys.exit(1 if findings else 0)
PY
