#!/bin/sh
# Builds the Debian package with CPack and checks it: the same files as an
# installation under /usr, owned by root, and control fields a user's apt can
# act on (Depends filled in from the programs' shared libraries). Then has
# dpkg install, upgrade, remove and purge it in throw-away roots, to see the
# maintainer scripts enable the companion server's user socket for every
# user, keep an administrator's "disabled", and clean up on purge.
#
# Usage: check-deb.sh BUILD_DIR WORK_DIR
# Exits 77 (skipped) where the Debian tools are missing.
set -eu
build=$1
work=$2
here=$(cd "$(dirname "$0")" && pwd)

for tool in cpack dpkg dpkg-deb dpkg-shlibdeps fakeroot deb-systemd-helper; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed (Debian: tools/install-deps.sh installs it)"
        exit 77
    fi
done

fail=0
bad() {
    echo "FAIL: $*" >&2
    fail=1
}

rm -rf "$work"
mkdir -p "$work"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log" >&2
    echo "FAIL: cpack -G DEB" >&2
    exit 1
}
set -- "$work"/*.deb
if [ "$#" -ne 1 ] || [ ! -f "$1" ]; then
    echo "FAIL: expected one .deb in $work, found: $*" >&2
    exit 1
fi
deb=$1
echo "package: $deb"

dpkg-deb -c "$deb" >"$work/contents"
# Lines read: mode owner/group size date time ./path [-> target]
awk '$1 !~ /^d/ { sub(/^\.\/usr\//, "", $6); print $6 }' "$work/contents" | LC_ALL=C sort >"$work/files"
grep -v -e '^#' -e '^$' "$here/expected-files.txt" | LC_ALL=C sort >"$work/expected"
missing=$(LC_ALL=C comm -23 "$work/expected" "$work/files")
extra=$(LC_ALL=C comm -13 "$work/expected" "$work/files")
[ -z "$missing" ] || bad "missing from the package:
$missing"
[ -z "$extra" ] || bad "not expected in the package (or outside /usr):
$extra"
notroot=$(awk '$2 != "root/root" { print $6 }' "$work/contents")
[ -z "$notroot" ] || bad "not owned by root: $notroot"
for exe in tarvex tarvex-quoteserver; do
    grep -q "^-rwxr-xr-x .* \./usr/bin/$exe\$" "$work/contents" || bad "usr/bin/$exe is not mode 755"
done

# Text files written at install time must name the package's prefix, not the
# build's or the staging folder's.
dpkg-deb -x "$deb" "$work/root"
unit=$work/root/usr/lib/systemd/user/tarvex-quoteserver.service
if [ -f "$unit" ]; then
    execstart=$(sed -n 's/^ExecStart=//p' "$unit")
    [ "$execstart" = "/usr/bin/tarvex-quoteserver --bind 127.0.0.1" ] || bad "packaged unit has ExecStart=$execstart"
fi
socket=$work/root/usr/lib/systemd/user/tarvex-quoteserver.socket
if [ -f "$socket" ]; then
    [ "$(sed -n 's/^ListenStream=//p' "$socket")" = 127.0.0.1:8642 ] \
        || bad "packaged socket listens on '$(sed -n 's/^ListenStream=//p' "$socket")', not Tarvex's default 127.0.0.1:8642"
fi
if grep -rlIF -e "$work" -e "$build" "$work/root" >/dev/null; then
    bad "files hold the build or staging path: $(grep -rlIF -e "$work" -e "$build" "$work/root" | tr '\n' ' ')"
fi

field() {
    dpkg-deb -f "$deb" "$1"
}
[ "$(field Package)" = tarvex ] || bad "Package is '$(field Package)'"
version=$(sed -n 's/^project(Tarvex VERSION \([0-9.]*\).*/\1/p' "$here/../../CMakeLists.txt")
[ "$(field Version)" = "$version" ] || bad "Version is '$(field Version)', the project's is $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || bad "Architecture is '$(field Architecture)'"
[ -n "$(field Maintainer)" ] || bad "no Maintainer"
[ -n "$(field Description)" ] || bad "no Description"
depends=$(field Depends)
echo "Depends: $depends"
for lib in libqt6widgets6 libcurl4 libc6 libstdc++6; do
    case ", $depends," in
    *", $lib "* | *", $lib,"*) ;;
    *) bad "Depends does not name $lib" ;;
    esac
done

[ "$(field Depends | grep -c 'init-system-helpers')" -eq 1 ] || bad "Depends does not name init-system-helpers, which the maintainer scripts call"

# Maintainer scripts: dpkg runs them only when they are executable, and a
# failing command must stop them rather than pass unnoticed.
dpkg-deb -e "$deb" "$work/control"
for script in postinst prerm postrm; do
    f=$work/control/$script
    if [ ! -f "$f" ]; then
        bad "no $script in the package"
        continue
    fi
    [ -x "$f" ] || bad "$script is not executable"
    [ "$(head -n 1 "$f")" = "#!/bin/sh" ] || bad "$script does not start with #!/bin/sh"
    grep -qx 'set -e' "$f" || bad "$script does not set -e"
    sh -n "$f" || bad "$script is not valid sh"
done
for script in postinst postrm; do
    grep -q 'deb-systemd-helper .*--user .*tarvex-quoteserver\.socket' "$work/control/$script" 2>/dev/null \
        || bad "$script does not run deb-systemd-helper --user on tarvex-quoteserver.socket"
done

# What the maintainer scripts leave behind, in a root of its own: dpkg
# installs into it and runs the scripts from here with DPKG_ROOT pointing at
# it, which deb-systemd-helper honours. Two machines: one without systemd,
# where deb-systemd-helper makes the links itself, and one with systemctl
# (this host's), where it has `systemctl --global preset` make them, as on a
# desktop.
wants=etc/systemd/user/sockets.target.wants/tarvex-quoteserver.socket
mask=etc/systemd/user/tarvex-quoteserver.socket
as_root=""
[ "$(id -u)" -eq 0 ] || as_root=fakeroot
pkg() { # root dpkg-arguments...
    r=$1
    shift
    echo "== dpkg $*" >>"$r.log"
    # shellcheck disable=SC2086 # empty, or one word
    PATH=$PATH:/usr/sbin:/sbin $as_root dpkg --root="$r" --log=/dev/null \
        --force-script-chrootless --force-depends --force-not-root "$@" >>"$r.log" 2>&1
}
state() { # root: enabled, disabled, masked (removed, link kept) or gone
    r=$1
    link=$(readlink "$r/$wants" 2>/dev/null || true)
    masked=$(readlink "$r/$mask" 2>/dev/null || true)
    case $link in
    "" | /usr/lib/systemd/user/tarvex-quoteserver.socket | /lib/systemd/user/tarvex-quoteserver.socket) ;;
    *)
        echo "linked to $link"
        return
        ;;
    esac
    if [ "$masked" = /dev/null ]; then
        if [ -n "$link" ]; then echo masked; else echo "masked, its link gone"; fi
    elif [ -n "$masked" ]; then
        echo "masked to $masked"
    elif [ -n "$link" ]; then
        echo enabled
    elif [ -n "$(find "$r/etc" "$r/var/lib/systemd" -name 'tarvex*' 2>/dev/null)" ]; then
        echo disabled
    else
        echo gone
    fi
}
# Each step, then what it must leave: a reinstall keeps the administrator's
# choice, purge forgets it, removal masks until the package comes back.
steps="install enabled
install enabled
admin-disable disabled
install disabled
purge gone
install enabled
remove masked
install enabled
purge gone"
for machine in plain systemctl; do
    r=$work/machine-$machine
    rm -rf "$r" "$r.log"
    mkdir -p "$r/var/lib/dpkg/info" "$r/var/lib/dpkg/updates" "$r/usr/bin"
    : >"$r/var/lib/dpkg/status"
    if [ "$machine" = systemctl ]; then
        if ! command -v systemctl >/dev/null 2>&1; then
            echo "note: no systemctl here, the enabling through presets is not checked"
            continue
        fi
        ln -s "$(command -v systemctl)" "$r/usr/bin/systemctl"
    fi
    echo "$steps" | while read -r step want; do
        case $step in
        install) pkg "$r" -i "$deb" ;;
        remove) pkg "$r" -r tarvex ;;
        purge) pkg "$r" -P tarvex ;;
        admin-disable) rm "$r/$wants" ;;
        esac || echo "FAIL: $machine machine: dpkg $step failed" >&2
        got=$(state "$r")
        [ "$got" = "$want" ] || echo "FAIL: $machine machine: after $step the socket is $got, expected $want" >&2
        # The server's own unit is never enabled: it would hold the port.
        if [ -n "$(find "$r/etc/systemd" -path '*.wants/tarvex-quoteserver.service' 2>/dev/null)" ]; then
            echo "FAIL: $machine machine: after $step tarvex-quoteserver.service is enabled" >&2
        fi
    done 2>"$r.fail"
    if [ -s "$r.fail" ]; then
        cat "$r.fail" >&2
        echo "(dpkg's output: $r.log)" >&2
        fail=1
    else
        echo "maintainer scripts on the $machine machine: as expected"
    fi
done

[ "$fail" -eq 0 ] && echo "package contents and control fields are as expected"
exit "$fail"
