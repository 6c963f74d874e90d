#!/usr/bin/env bash
# moravik-scan --list must name exactly the files find(1) finds (hidden names pruned, regular
# files only, links not followed), with the same on-disk sizes, byte for byte, largest first.
set -euo pipefail
scan=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/tree
mkdir -p "$root/a/b/c" "$root/.hid" "$root/x/.y" "$root/empty"
printf x >"$root/a/one.txt"
head -c 100000 /dev/zero >"$root/a/b/two.bin"
printf x >"$root/a/b/c/$(printf 'caf\377')"
printf x >"$root/$(printf 'new\nline.txt')"
printf y >"$root/$(printf 'tab\there')"
printf x >"$root/.hid/in"
printf x >"$root/x/.y/in"
printf x >"$root/x/.dot"
ln -s "$root/a/b/two.bin" "$root/link"
ln -s "$root" "$root/loop"
truncate -s 1G "$root/sparse"
ln "$root/a/one.txt" "$root/hard"
mkfifo "$root/fifo"
for i in $(seq 1 300); do head -c $((i * 97)) /dev/zero >"$root/x/f$i"; done

"$scan" --list "$root" >"$work/list" 2>"$work/json"
perl -0 -ne 'chomp; my ($s, $c, $p) = split(/\t/, $_, 3); print "$s\t$p\0"' "$work/list" | sort -z >"$work/ours"
find "$root" -mindepth 1 -name '.*' -prune -o -type f -printf '%b\t%p\0' |
    perl -0 -ne 'chomp; my ($b, $p) = split(/\t/, $_, 2); print 512 * $b, "\t$p\0"' | sort -z >"$work/find"
cmp "$work/ours" "$work/find"

# Largest first, and the summary agrees with the listing.
perl -0 -ne 'chomp; my ($s) = split(/\t/); die "not sorted at $_\n" if defined $prev && $s > $prev; $prev = $s' "$work/list"
files=$(tr -cd '\0' <"$work/list" | wc -c)
grep -q "^{\"files\":$files,\"skipped\":0," "$work/json"
echo "moravik-scan --list matches find for $files files"
