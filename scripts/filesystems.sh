#!/usr/bin/env bash
# Makes and mounts the file systems people copy to besides ext4 and tmpfs, so
# that the suite can run its file-system tables on each of them:
#   scripts/filesystems.sh mount DIR OWNER     (as root)
#   scripts/filesystems.sh unmount DIR
# "mount" makes images under DIR and mounts xfs and btrfs through loop
# devices, FAT (fusefat), exFAT (exfat-fuse on a loop device) and NTFS
# (ntfs-3g), each reachable by every user and with its root owned by OWNER, as
# a desktop mounts a USB stick for the user who plugged it in, and a second
# FAT (sharedfat) owned by root and writable by all, as a stick mounted for
# every user. Its last line
# is DRAGNDROP_TEST_FILESYSTEMS=NAME=DIR/NAME:...: the variable that
# tests/support/realfilesystems.h reads. A file system that cannot be made or
# mounted here is left out of the line, with a warning on stderr, so that the
# suite's cases for it skip (and fail in CI).
# "unmount" takes every mount under DIR down again and frees its loop devices.
set -uo pipefail

# Sizes are sparse: the images take room only for what the tests write.
# mkfs.xfs wants 300 MiB at the least. DRAGNDROP_IMAGE_SIZE asks for larger
# images, DRAGNDROP_FILESYSTEMS for some of the file systems only (the
# benchmark's clone wants "xfs btrfs" of 3G).
IMAGE_SIZE=${DRAGNDROP_IMAGE_SIZE:-512M}
FILESYSTEMS=${DRAGNDROP_FILESYSTEMS:-xfs btrfs fat exfat ntfs sharedfat}

# mount_one NAME DIR OWNER_UID OWNER_GID: makes DIR/NAME.img and mounts it on
# DIR/NAME; fails when a tool is missing or refuses.
mount_one() {
    local name=$1 dir=$2 uid=$3 gid=$4
    local image="$dir/$name.img" point="$dir/$name" device
    mkdir -p "$point"
    rm -f "$image"
    truncate -s "$IMAGE_SIZE" "$image" || return 1
    case "$name" in
        xfs | btrfs)
            "mkfs.$name" -q -f "$image" >/dev/null || return 1
            mount -o loop "$image" "$point" || return 1
            chown "$uid:$gid" "$point"
            ;;
        fat)
            mkfs.vfat "$image" >/dev/null || return 1
            # fusefat prints its geometry on stdout.
            fusefat -o "rw+,allow_other,uid=$uid,gid=$gid,umask=022" "$image" "$point" >/dev/null 2>&1 || return 1
            ;;
        sharedfat)
            # A stick mounted for every user of the machine: its files
            # belong to root and are writable by all, so that the user's
            # overwrites there are written in place.
            mkfs.vfat "$image" >/dev/null || return 1
            fusefat -o "rw+,allow_other,uid=0,gid=0,umask=000" "$image" "$point" >/dev/null 2>&1 || return 1
            ;;
        exfat)
            # exfat-fuse reads block devices only.
            device=$(losetup -f --show "$image") || return 1
            echo "$device" >"$dir/$name.loop"
            mkfs.exfat "$device" >/dev/null || return 1
            mount.exfat-fuse -o "allow_other,uid=$uid,gid=$gid,umask=022" "$device" "$point" \
                >/dev/null 2>&1 || return 1
            ;;
        ntfs)
            mkfs.ntfs -q -F -f "$image" >/dev/null 2>&1 || return 1
            ntfs-3g -o "allow_other,uid=$uid,gid=$gid,umask=022" "$image" "$point" >/dev/null 2>&1 || return 1
            ;;
    esac
}

mount_all() {
    local dir=$1 owner=$2 uid gid name mounted=()
    uid=$(id -u "$owner") && gid=$(id -g "$owner") || return 1
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd -P)
    unmount_all "$dir"
    for name in $FILESYSTEMS; do
        if mount_one "$name" "$dir" "$uid" "$gid"; then
            mounted+=("$name=$dir/$name")
        else
            echo "warning: no $name mount at $dir/$name (the cases on $name will skip)" >&2
        fi
    done
    local IFS=:
    echo "DRAGNDROP_TEST_FILESYSTEMS=${mounted[*]}"
}

# Unmounts what lies under DIR (FUSE mounts by their own helper, so that a
# daemon ends with its mount) and frees the loop devices of its images.
unmount_all() {
    local dir=$1 point loop
    [ -d "$dir" ] || return 0
    dir=$(cd "$dir" && pwd -P)
    for point in $(findmnt -rn -o TARGET | grep -F "$dir/" | sort -r); do
        fusermount -u "$point" 2>/dev/null || umount "$point" 2>/dev/null || umount -l "$point"
    done
    for loop in "$dir"/*.loop; do
        [ -f "$loop" ] || continue
        losetup -d "$(cat "$loop")" 2>/dev/null
        rm -f "$loop"
    done
    losetup -j "$dir/xfs.img" -O NAME -n 2>/dev/null | xargs -r -n1 losetup -d 2>/dev/null
    losetup -j "$dir/btrfs.img" -O NAME -n 2>/dev/null | xargs -r -n1 losetup -d 2>/dev/null
    rm -f "$dir"/*.img
    return 0
}

case "${1:-}" in
    mount)
        [ $# -eq 3 ] || { echo "usage: $0 mount DIR OWNER" >&2; exit 2; }
        mount_all "$2" "$3"
        ;;
    unmount)
        [ $# -eq 2 ] || { echo "usage: $0 unmount DIR" >&2; exit 2; }
        unmount_all "$2"
        ;;
    *)
        echo "usage: $0 mount DIR OWNER | unmount DIR" >&2
        exit 2
        ;;
esac
