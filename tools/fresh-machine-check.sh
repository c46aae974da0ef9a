#!/bin/bash
# Proves that the README's set-up commands work on a machine that has nothing
# but a minimal Debian 12: unpacks a debootstrapped base system (minbase,
# cached between runs), copies the sources in and runs, in a chroot as root
# with no standard input, the commands listed in the README under "On a fresh
# Debian 12 machine", in the README's order. A missing package or set-up step
# then fails here instead of on a user's machine.
#
# The commands run in what the README asks for, a terminal of a desktop
# session: a private X server on this host provides the display. The command
# that starts the program (`make run`) passes when the main window shows and
# the demo's quote server has answered it; the program is then stopped so
# that the next command can run.
#
# Usage: tools/fresh-machine-check.sh   (as root; reaches deb.debian.org)
# Environment:
#   TARVEX_FRESH_CACHE   where the base system is cached
#                        (default /var/cache/tarvex-fresh-machine)
#   TARVEX_FRESH_WORK    where the throw-away machine is unpacked (default /var/tmp)
#   TARVEX_FRESH_MIRROR  Debian mirror (default http://deb.debian.org/debian)
#   TARVEX_FRESH_KEEP=1  keep the machine afterwards to look inside
set -euo pipefail

suite=bookworm
variant=minbase
arch=amd64
mirror=${TARVEX_FRESH_MIRROR:-http://deb.debian.org/debian}
cache_dir=${TARVEX_FRESH_CACHE:-/var/cache/tarvex-fresh-machine}
work_parent=${TARVEX_FRESH_WORK:-/var/tmp}
cache=$cache_dir/$suite-$variant-$arch.tar.gz
# Where the sources go on the machine: root's home, as for a user who
# unpacks them into their home folder.
src=/root/tarvex
# How long the run command may take to build and show its window.
run_window_limit=3600

top=$(cd "$(dirname "$0")/.." && pwd)
self=$top/tools/$(basename "$0")

die() {
    echo "fresh-machine-check: $*" >&2
    exit 1
}

[ "$(id -u)" -eq 0 ] || die "run as root (it debootstraps, mounts and chroots)"

# Every mount below lives in a mount namespace of our own: the host never
# sees them, and they go away with this script however it ends.
if [ -z "${TARVEX_FRESH_PRIVATE_MOUNTS:-}" ]; then
    export TARVEX_FRESH_PRIVATE_MOUNTS=1
    exec unshare --mount --propagation private bash "$self" "$@"
fi

start=$SECONDS
step() {
    local t=$((SECONDS - start))
    printf '\n==== [%02d:%02d] %s\n' $((t / 60)) $((t % 60)) "$*"
}

machine=""
xvfb_pid=""
run_pid=""

# The processes running on the machine: those whose root is its folder.
machine_pids() {
    local p r
    for p in /proc/[0-9]*; do
        r=$(readlink "$p/root" 2>/dev/null) || continue
        [ "$r" = "$machine" ] && echo "${p#/proc/}"
    done
    return 0
}

stop_machine_processes() {
    local pids i
    [ -n "$machine" ] || return 0
    pids=$(machine_pids)
    [ -n "$pids" ] || return 0
    # shellcheck disable=SC2086 # one pid per word
    kill -TERM $pids 2>/dev/null || true
    for i in $(seq 50); do
        pids=$(machine_pids)
        [ -n "$pids" ] || return 0
        [ "$i" -lt 50 ] && sleep 0.1
    done
    # shellcheck disable=SC2086
    kill -KILL $pids 2>/dev/null || true
    sleep 0.5
}

stop_display() {
    if [ -n "$xvfb_pid" ]; then
        kill -TERM "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
        xvfb_pid=""
    fi
}

# Mount points on the machine, deepest first.
machine_mounts() {
    awk -v root="$machine" '$5 == root || index($5, root "/") == 1 { print $5 }' /proc/self/mountinfo | sort -r
}

# shellcheck disable=SC2317 # called from the traps
cleanup() {
    local status=$? m left
    trap - EXIT INT TERM
    stop_machine_processes
    if [ -n "$run_pid" ]; then
        wait "$run_pid" 2>/dev/null || true
    fi
    stop_display
    if [ -n "$machine" ]; then
        for m in $(machine_mounts); do
            umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || true
        done
        left=$(machine_mounts)
        if [ -n "$left" ]; then
            # Removing the folder now would reach through into what is mounted.
            echo "fresh-machine-check: still mounted, $machine left in place: $left" >&2
        elif [ "${TARVEX_FRESH_KEEP:-}" = 1 ]; then
            echo "fresh-machine-check: the machine is kept in $machine"
        else
            rm -rf --one-file-system "$machine"
        fi
    fi
    local t=$((SECONDS - start))
    if [ "$status" -eq 0 ]; then
        printf '\n==== [%02d:%02d] fresh machine check passed\n' $((t / 60)) $((t % 60))
    else
        printf '\n==== [%02d:%02d] fresh machine check FAILED (status %d)\n' $((t / 60)) $((t % 60)) "$status" >&2
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The README's commands: the indented lines of its "On a fresh Debian 12
# machine" section, up to the next heading.
step "Commands from README.md"
mapfile -t commands < <(awk '
    /^## / { inside = ($0 == "## On a fresh Debian 12 machine"); next }
    inside && /^    [^ ]/ { sub(/^    /, ""); print }' "$top/README.md")
[ "${#commands[@]}" -gt 0 ] || die "README.md has no indented commands under \"## On a fresh Debian 12 machine\""
printf '    %s\n' "${commands[@]}"

step "Tools on this host"
host_missing=""
# debootstrap builds the base system; Xvfb and xwininfo are the desktop
# session the commands run in.
for p in debootstrap debian-archive-keyring xvfb x11-utils; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || host_missing="$host_missing $p"
done
if [ -n "$host_missing" ]; then
    echo "installing:$host_missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    # shellcheck disable=SC2086
    apt-get install -y -qq --no-install-recommends $host_missing </dev/null
else
    echo "all there"
fi

# A cache is trusted only with its checksum, written after a complete build,
# and for a month: a machine installed today starts from the latest point
# release, and so should this one.
cache_ok() {
    [ -s "$cache" ] && [ -s "$cache.sha256" ] && [ -z "$(find "$cache" -mtime +30)" ] &&
        (cd "$cache_dir" && sha256sum --quiet -c "$cache.sha256" >/dev/null 2>&1)
}

build_cache() {
    local base
    rm -f "$cache" "$cache.sha256"
    base=$(mktemp -d "$work_parent/tarvex-debootstrap.XXXXXX")
    # Removed on the way out even when debootstrap fails half-way; it mounts
    # /proc and /sys in there itself.
    machine=$base
    debootstrap --variant="$variant" --arch="$arch" "$suite" "$base" "$mirror" >"$base.log" 2>&1 || {
        tail -n 30 "$base.log" >&2
        die "debootstrap failed (log: $base.log)"
    }
    rm -f "$base.log"
    stop_machine_processes
    for m in $(machine_mounts); do umount "$m"; done
    rm -rf --one-file-system "$base/var/cache/apt/archives/"*.deb "$base/var/lib/apt/lists/"*_Packages
    # The archive's "./" becomes the machine's "/": 0755 as on any machine,
    # not mktemp's 0700, which would stop every other user at the first step.
    chmod 0755 "$base"
    tar --numeric-owner -C "$base" -czf "$cache.part" .
    mv "$cache.part" "$cache"
    (cd "$cache_dir" && sha256sum "$(basename "$cache")" >"$cache.sha256")
    rm -rf --one-file-system "$base"
    machine=""
}

mkdir -p "$cache_dir" "$work_parent"
if cache_ok; then
    step "Base system: cached $cache"
else
    step "Base system: debootstrap --variant=$variant $suite from $mirror (cached afterwards in $cache)"
    # One builder at a time; a second run waits and then finds the cache.
    exec 9>"$cache_dir/.lock"
    flock 9
    cache_ok || build_cache
    exec 9>&-
fi

step "Unpacking a fresh machine"
machine=$(mktemp -d "$work_parent/tarvex-fresh-machine.XXXXXX")
tar --numeric-owner -C "$machine" -xzf "$cache" || die "cannot unpack $cache"
# The folder is the machine's "/", and mktemp made it 0700: other users on
# the machine (man-db's, the tests' uid 65534) could not even load libc.
chmod 0755 "$machine"
echo "$machine"

# What an installed Debian 12 has and debootstrap leaves out: names for this
# host, name service, and the suites the installer puts in the sources.
hostname=$(cat /proc/sys/kernel/hostname)
cat >"$machine/etc/hosts" <<EOF
127.0.0.1	localhost
127.0.1.1	$hostname
::1	localhost ip6-localhost ip6-loopback
ff02::1	ip6-allnodes
ff02::2	ip6-allrouters
EOF
echo "$hostname" >"$machine/etc/hostname"
rm -f "$machine/etc/resolv.conf"
cp -L /etc/resolv.conf "$machine/etc/resolv.conf"
cat >"$machine/etc/apt/sources.list" <<EOF
deb $mirror $suite main
deb $mirror $suite-updates main
deb http://deb.debian.org/debian-security $suite-security main
EOF
# Not what a machine has, but what a chroot needs: packages must not start
# their services here, where nothing would ever stop them.
printf '#!/bin/sh\nexit 101\n' >"$machine/usr/sbin/policy-rc.d"
chmod 0755 "$machine/usr/sbin/policy-rc.d"

step "Copying the sources (tracked and untracked, not ignored) to $src"
git -c safe.directory="$top" -C "$top" rev-parse --git-dir >/dev/null 2>&1 || die "$top is not a git checkout: which files are the sources?"
mkdir -p "$machine$src"
(
    cd "$top"
    git -c safe.directory="$top" ls-files -z -co --exclude-standard | while IFS= read -r -d '' f; do
        # A tracked file deleted in the working tree is not part of it.
        if [ -e "$f" ] || [ -L "$f" ]; then printf '%s\0' "$f"; fi
    done | tar --null --no-recursion -T - --owner=0 --group=0 -cf -
) | tar -C "$machine$src" -xf -
echo "$(find "$machine$src" -type f | wc -l) files"

# /proc comes with each command, for its process namespace (in_machine).
step "Mounting /sys, /dev, /dev/pts, /dev/shm"
mount -t sysfs -o ro,nosuid,nodev,noexec sysfs "$machine/sys"
# A /dev of its own with the usual nodes, rather than the host's.
mount -t tmpfs -o nosuid,mode=0755,size=16m dev "$machine/dev"
for node in null:1:3 zero:1:5 full:1:7 random:1:8 urandom:1:9 tty:5:0; do
    IFS=: read -r name major minor <<<"$node"
    mknod -m 0666 "$machine/dev/$name" c "$major" "$minor"
done
mkdir "$machine/dev/pts" "$machine/dev/shm"
mount -t devpts -o newinstance,ptmxmode=0666,mode=0620,gid=5,nosuid,noexec devpts "$machine/dev/pts"
ln -s pts/ptmx "$machine/dev/ptmx"
mount -t tmpfs -o nosuid,nodev,mode=1777 shm "$machine/dev/shm"
ln -s /proc/self/fd "$machine/dev/fd"
ln -s /proc/self/fd/0 "$machine/dev/stdin"
ln -s /proc/self/fd/1 "$machine/dev/stdout"
ln -s /proc/self/fd/2 "$machine/dev/stderr"
# /tmp is the machine's own folder, as on an installed Debian 12.
ls -ld "$machine/tmp"

# The README has the commands typed "in a terminal of your desktop session":
# a display (a private X server on this host; the machine shares the host's
# network namespace, so the server's abstract socket reaches it) and a
# private runtime folder, as a login would make.
start_display() {
    local fifo
    fifo=$(mktemp -u "${TMPDIR:-/tmp}/tarvex-fresh-display.XXXXXX")
    mkfifo -m 0600 "$fifo"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    xvfb_pid=$!
    read -r -t 20 number <"$fifo" || {
        rm -f "$fifo"
        die "Xvfb did not start"
    }
    rm -f "$fifo"
    display=:$number
    echo "desktop session: X server on $display, XDG_RUNTIME_DIR=/run/user/0"
}
install -d -m 0700 "$machine/run/user/0"
start_display

# in_machine COMMAND_LINE: runs the line in the sources' folder on the
# machine, as root in the session's environment, with no input. The machine
# has process ids of its own, as a machine would: what runs there sees and
# signals only its own processes, never this host's.
in_machine() {
    unshare --pid --mount --fork --propagation private \
        chroot "$machine" /bin/sh -c 'mount -t proc -o nosuid,nodev,noexec proc /proc && exec "$@"' sh \
        /usr/bin/env -i \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        HOME=/root USER=root LOGNAME=root SHELL=/bin/bash LANG=C.UTF-8 \
        DISPLAY="$display" XDG_RUNTIME_DIR=/run/user/0 CI="${CI:-}" \
        /bin/bash -c "cd $src && $1" </dev/null
}

# Tarvex's main window, mapped (Qt also keeps a few tiny hidden ones).
tarvex_window_shown() {
    local id
    for id in $(xwininfo -display "$display" -root -children 2>/dev/null |
        awk 'tolower($0) ~ /"tarvex"\)/ && match($0, /[0-9]+x[0-9]+\+/) {
            split(substr($0, RSTART, RLENGTH - 1), wh, "x")
            if (wh[1] >= 200 && wh[2] >= 100) print $1 }'); do
        xwininfo -display "$display" -id "$id" 2>/dev/null | grep -q "Map State: IsViewable" && return 0
    done
    return 1
}

# The demo's own quote server logs one line per request it answered.
quotes_served() {
    cat "$machine"/tmp/tarvex-demo.*/log 2>/dev/null | grep -q 'squote.* 200$'
}

# The run command does not end by itself: it passes once Tarvex shows its
# window and its first quotes were served, and is then stopped.
run_until_window() {
    local line=$1 waited=0 status
    in_machine "$line" &
    run_pid=$!
    until tarvex_window_shown; do
        if ! kill -0 "$run_pid" 2>/dev/null; then
            wait "$run_pid" && status=0 || status=$?
            run_pid=""
            die "\"$line\" ended (status $status) before Tarvex showed its window"
        fi
        waited=$((waited + 1))
        [ "$waited" -le "$run_window_limit" ] || die "\"$line\" showed no window within $run_window_limit seconds"
        sleep 1
    done
    echo "fresh-machine-check: Tarvex shows its window"
    if compgen -G "$machine/tmp/tarvex-demo.*/log" >/dev/null; then
        waited=0
        until quotes_served; do
            waited=$((waited + 1))
            [ "$waited" -le 30 ] || die "the demo's quote server answered no quote request within 30 seconds"
            sleep 1
        done
        echo "fresh-machine-check: the demo's quote server answered Tarvex"
    else
        echo "fresh-machine-check: the demo used a quote server that was already running"
    fi
    kill -0 "$run_pid" 2>/dev/null || die "\"$line\" ended while Tarvex should be running"
    echo "fresh-machine-check: stopping Tarvex and the demo (make reports this as Error 143)"
    stop_machine_processes
    wait "$run_pid" 2>/dev/null || true
    run_pid=""
}

for line in "${commands[@]}"; do
    if [[ $line =~ (^|[^[:alnum:]_-])make[[:space:]]+run($|[^[:alnum:]_-]) ]]; then
        step "$line   (until Tarvex shows its quotes)"
        run_until_window "$line"
    else
        step "$line"
        # In the background, so that a signal to this script is acted on at
        # once rather than after the command.
        in_machine "$line" &
        run_pid=$!
        wait "$run_pid" || die "\"$line\" failed (status $?)"
        run_pid=""
    fi
done
