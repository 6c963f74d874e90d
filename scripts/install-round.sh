#!/usr/bin/env bash
# The package's round on a fresh Debian 12: in a throw-away root made by debootstrap, install
# the .deb with apt and nothing else, find its menu entry and icon, start the program on a
# virtual X display and on a headless Wayland compositor, remove it, and check that nothing of
# it is left behind.
# Usage: scripts/install-round.sh [--recommends] [--keep] [PACKAGE.deb]
#   Without a package, the newest build-deb/moravik_*.deb (scripts/package.sh makes one).
#   --recommends installs the package's recommendations too, as a plain apt-get install does;
#   by default only its dependencies, which must be enough to start it.
#   --keep leaves the throw-away root in place for a look afterwards.
# Exits 77 (skipped) with a message where the machine does not allow the round.
set -euo pipefail
cd "$(dirname "$0")/.."

skip() { echo "install round skipped: $*" >&2; exit 77; }

recommends=--no-install-recommends
keep=
while [ $# -gt 0 ]; do
    case $1 in
        --recommends) recommends= ;;
        --keep) keep=1 ;;
        *) break ;;
    esac
    shift
done
deb=${1:-$(ls -t build-deb/moravik_*.deb 2>/dev/null | head -1 || true)}
[ -n "$deb" ] && [ -f "$deb" ] || { echo "no package: run scripts/package.sh first" >&2; exit 1; }
deb=$(realpath "$deb")

[ "$(id -u)" -eq 0 ] || skip "debootstrap and chroot need root"
for tool in debootstrap Xvfb xwininfo sway swaymsg setpriv; do
    command -v "$tool" >/dev/null || skip "$tool is missing (scripts/install-deps.sh package)"
done

mirror=${MORAVIK_DEBIAN_MIRROR:-http://deb.debian.org/debian}
cache=/var/tmp/moravik-debootstrap
tarball=$cache/bookworm-minbase.tgz
mkdir -p "$cache"
if [ ! -s "$tarball" ]; then
    echo "Downloading a minimal Debian 12 (kept in $tarball for the next round)..."
    debootstrap --variant=minbase --make-tarball="$tarball" bookworm "$cache/work" "$mirror" \
        >"$cache/make.log" 2>&1 || skip "debootstrap could not download Debian here ($cache/make.log)"
    rm -rf "$cache/work"
fi

work=$(mktemp -d /var/tmp/moravik-round.XXXXXX)
root=$work/root
xvfb=
sway=
cleanup() {
    set +e
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    [ -n "$sway" ] && kill "$sway" 2>/dev/null && wait "$sway" 2>/dev/null
    for m in tmp/.X11-unix dev/pts dev sys proc; do
        mountpoint -q "$root/$m" && umount -l "$root/$m"
    done
    # Only once nothing of the host is mounted inside does the throw-away root go.
    if [ -n "$keep" ]; then
        echo "the throw-away root stays in $root"
    elif findmnt -rn -o TARGET | grep -q "^$root"; then
        echo "left $work in place: something is still mounted under it" >&2
    else
        rm -rf --one-file-system "$work"
    fi
}
trap cleanup EXIT

echo "Unpacking a fresh Debian 12 into $root..."
debootstrap --variant=minbase --unpack-tarball="$tarball" bookworm "$root" "$mirror" \
    >"$work/debootstrap.log" 2>&1 || { cat "$work/debootstrap.log" >&2; exit 1; }
cat >"$root/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
EOF
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
mount -t sysfs sys "$root/sys"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"; }

in_root apt-get update -q >"$work/update.log" 2>&1 || { cat "$work/update.log" >&2; exit 1; }

# What a fresh system holds, apart from what changes on its own (logs, apt's lists and caches).
snapshot() {
    (cd "$root" && find . -xdev \( -path ./proc -o -path ./sys -o -path ./dev -o -path ./tmp \
        -o -path ./var/log -o -path ./var/cache -o -path ./var/lib/apt -o -path ./var/lib/dpkg \
        -o -path ./run \) -prune -o -print | sort)
}
snapshot >"$work/before"
packages() { in_root dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" { print $2 }'; }
packages >"$work/packages-before"
echo "a fresh system of $(wc -l <"$work/before") files and folders"

echo "apt-get install $recommends ./$(basename "$deb")"
cp "$deb" "$root/tmp/"
in_root apt-get install -y -q $recommends "/tmp/$(basename "$deb")" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; exit 1; }
grep -E "newly installed" "$work/install.log"
in_root dpkg -L moravik >"$work/files"

# The menu finds the program by its desktop entry; the entry names its icon in the hicolor theme.
id=io.github.moravik.Moravik
entry=$root/usr/share/applications/$id.desktop
[ -f "$entry" ] || { echo "FAIL: no desktop entry $entry" >&2; exit 1; }
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] ||
    { echo "FAIL: the entry's icon $icon is not installed" >&2; exit 1; }
[ "$(sed -n 's/^Exec=//p' "$entry")" = moravik ] && [ -x "$root/usr/bin/moravik" ] ||
    { echo "FAIL: the entry's program is not installed" >&2; exit 1; }
[ -f "$root/usr/share/metainfo/$id.metainfo.xml" ] || { echo "FAIL: no metainfo" >&2; exit 1; }
echo "menu entry, icon and metainfo installed"

# The program runs as nobody with a home and runtime folder inside the root, where the host's
# display servers also put their sockets.
mkdir -p "$root/tmp/home" "$root/tmp/run" "$root/tmp/.X11-unix"
chown 65534:65534 "$root/tmp/home" "$root/tmp/run"
chmod 700 "$root/tmp/run"
run_moravik() { # display variables...
    chroot --userspec=65534:65534 --groups=65534 "$root" env -i PATH=/usr/bin:/bin HOME=/tmp/home \
        XDG_RUNTIME_DIR=/tmp/run LANG=C.UTF-8 "$@" /usr/bin/moravik >>"$work/moravik.log" 2>&1 &
    echo $!
}
stop() { kill "$1" 2>/dev/null; wait "$1" 2>/dev/null || true; }
wait_for() { # seconds command...
    local limit=$1; shift
    for _ in $(seq $((limit * 5))); do "$@" && return 0; sleep 0.2; done
    return 1
}

# X: a virtual display on the host, its socket folder shown inside the root.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1400x900x24 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
wait_for 20 test -s "$work/display" || { cat "$work/xvfb.log" >&2; echo "FAIL: Xvfb did not start" >&2; exit 1; }
display=:$(head -1 "$work/display")
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
pid=$(run_moravik DISPLAY="$display")
x_window() { xwininfo -display "$display" -root -tree | grep -q '"Moravik": ('; }
if ! wait_for 60 x_window; then
    cat "$work/moravik.log" >&2; echo "FAIL: no window on X" >&2; exit 1
fi
kill -0 "$pid" || { cat "$work/moravik.log" >&2; echo "FAIL: the program ended" >&2; exit 1; }
xwininfo -display "$display" -root -tree | grep '"Moravik"' | head -1
echo "started on X ($display)"
stop "$pid"

# Wayland: sway's headless backend on the host (as nobody: sway refuses root), no X display.
cat >"$work/sway.conf" <<'EOF'
output HEADLESS-1 resolution 1400x900
xwayland disable
EOF
chmod 644 "$work/sway.conf"
chmod 755 "$work"
setpriv --reuid=65534 --regid=65534 --clear-groups env -i PATH=/usr/bin:/bin HOME="$root/tmp/home" \
    XDG_RUNTIME_DIR="$root/tmp/run" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 \
    WLR_RENDERER=pixman sway -c "$work/sway.conf" >"$work/sway.log" 2>&1 &
sway=$!
wait_for 20 test -S "$root/tmp/run/wayland-1" || { cat "$work/sway.log" >&2; echo "FAIL: sway did not start" >&2; exit 1; }
ipc=$(ls "$root"/tmp/run/sway-ipc.*.sock)
pid=$(run_moravik WAYLAND_DISPLAY=wayland-1)
w_window() {
    setpriv --reuid=65534 --regid=65534 --clear-groups env SWAYSOCK="$ipc" swaymsg -t get_tree |
        grep -q "\"app_id\": \"$id\""
}
if ! wait_for 60 w_window; then
    cat "$work/moravik.log" >&2; echo "FAIL: no window on Wayland" >&2; exit 1
fi
kill -0 "$pid" || { cat "$work/moravik.log" >&2; echo "FAIL: the program ended" >&2; exit 1; }
echo "started on Wayland (sway, headless, app_id $id)"
stop "$pid"
kill "$sway"; wait "$sway" 2>/dev/null || true; sway=

# The program keeps nothing between runs: its home is as empty as before.
if [ -n "$(ls -A "$root/tmp/home")" ]; then
    echo "FAIL: the program left files in its home:" >&2; find "$root/tmp/home" >&2; exit 1
fi

echo "apt-get remove moravik"
in_root apt-get remove -y -q moravik >"$work/remove.log" 2>&1 || { cat "$work/remove.log" >&2; exit 1; }
left=0
while read -r f; do
    if [ ! -d "$root$f" ] && [ -e "$root$f" ]; then echo "left behind: $f" >&2; left=1; fi
done <"$work/files"
if in_root dpkg-query -W -f='${Status}\n' moravik 2>/dev/null | grep -qv "not-installed"; then
    echo "FAIL: dpkg still knows moravik: $(in_root dpkg-query -W -f='${Status}' moravik)" >&2
    left=1
fi
# With the dependencies it brought removed too (recommended ones included: by default apt keeps
# packages that others it keeps recommend), the system is as it was before.
in_root apt-get autoremove --purge -y -q -o APT::AutoRemove::RecommendsImportant=false \
    >"$work/autoremove.log" 2>&1
snapshot >"$work/after"
packages >"$work/packages-after"
kept=$(comm -13 "$work/packages-before" "$work/packages-after" | tr '\n' ' ')
if [ -n "$recommends" ]; then
    if ! diff "$work/before" "$work/after" >"$work/diff"; then
        echo "the system differs from before the install:" >&2; head -40 "$work/diff" >&2; left=1
    fi
elif [ -n "$kept" ]; then
    # Recommended packages such as systemd, dbus and gnupg are ones apt keeps on its own
    # (other packages suggest them); they hold none of Moravik's files.
    echo "apt kept packages that came with the recommendations: $kept"
fi
[ "$left" -eq 0 ] || { echo "FAIL: the removal left something behind" >&2; exit 1; }
if [ -n "$recommends" ]; then
    echo "removed: none of its files left, and the system is as before the install"
else
    echo "removed: none of its files left"
fi
echo "install round passed"
