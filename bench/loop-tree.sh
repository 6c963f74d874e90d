#!/usr/bin/env bash
# A loop-mounted ext4 image with enough inodes for the 4M and 10M benchmark trees (root only).
# File blocks are allocated, never written (moravik-make-tree uses fallocate), so the image
# stays near 4 GB for 11M files. Direct I/O keeps the image's blocks out of the host's page
# cache: remounting then gives a truly cold file system.
#   bench/loop-tree.sh mount IMAGE MOUNTPOINT [INODES]   (default 12,500,000 inodes)
#   bench/loop-tree.sh remove IMAGE MOUNTPOINT           (unmounts and deletes the image)
set -euo pipefail
action=$1 image=$2 mnt=$3
case $action in
mount)
    inodes=${4:-12500000}
    if [ ! -f "$image" ]; then
        truncate -s 60G "$image" # sparse: only what is written takes room
        mkfs.ext4 -q -F -N "$inodes" -E lazy_itable_init=1,lazy_journal_init=1 "$image"
    fi
    mkdir -p "$mnt"
    loop=$(losetup --find --show --direct-io=on "$image")
    mount "$loop" "$mnt"
    df -i "$mnt"
    ;;
remove)
    loop=$(findmnt -n -o SOURCE --target "$mnt" || true)
    umount "$mnt"
    [[ $loop == /dev/loop* ]] && losetup -d "$loop"
    rm -f -- "$image"
    ;;
*)
    echo "usage: loop-tree.sh mount|remove IMAGE MOUNTPOINT [INODES]" >&2
    exit 2
    ;;
esac
