#!/usr/bin/python3
# A read-only FUSE view of a backing folder that answers normally until a flag file exists,
# then holds every call until the flag is gone again. Used by StuckMount.h.
#
# Usage: stuck_mount.py BACKING MOUNTPOINT FLAG [SOURCE]
# Prints "ready" on stdout once the kernel has the mount. Names travel as latin-1 so that any
# byte sequence maps to itself.

import errno
import os
import sys
import time

from fusepy import FUSE, FuseOSError, Operations

ENC = "latin-1"


class Stuck(Operations):
    use_ns = True

    def __init__(self, backing, flag):
        self.backing = backing
        self.flag = flag

    def _real(self, path):
        self._hold()
        return self.backing + path.encode(ENC)

    def _hold(self):
        # Polling keeps the script free of signal handling, which the FUSE loop would not run.
        while os.path.lexists(self.flag):
            time.sleep(0.02)

    def init(self, path):
        sys.stdout.write("ready\n")
        sys.stdout.flush()

    def getattr(self, path, fh=None):
        try:
            st = os.lstat(self._real(path))
        except OSError as e:
            raise FuseOSError(e.errno)
        keys = ("st_mode", "st_nlink", "st_uid", "st_gid", "st_size", "st_blocks",
                "st_atime_ns", "st_mtime_ns", "st_ctime_ns", "st_ino")
        out = {k: getattr(st, k) for k in keys}
        out["st_atime"] = out.pop("st_atime_ns")
        out["st_mtime"] = out.pop("st_mtime_ns")
        out["st_ctime"] = out.pop("st_ctime_ns")
        return out

    def access(self, path, amode):
        # access() on the mount reaches here, not getattr: a stuck driver holds it too.
        self._hold()
        return 0

    def readdir(self, path, fh):
        try:
            names = os.listdir(self._real(path))
        except OSError as e:
            raise FuseOSError(e.errno)
        return [".", ".."] + [n.decode(ENC) for n in names]

    def readlink(self, path):
        try:
            return os.readlink(self._real(path)).decode(ENC)
        except OSError as e:
            raise FuseOSError(e.errno)

    def open(self, path, flags):
        if flags & (os.O_WRONLY | os.O_RDWR):
            raise FuseOSError(errno.EROFS)
        try:
            return os.open(self._real(path), os.O_RDONLY)
        except OSError as e:
            raise FuseOSError(e.errno)

    def read(self, path, size, offset, fh):
        self._hold()
        return os.pread(fh, size, offset)

    def release(self, path, fh):
        os.close(fh)
        return 0

    def statfs(self, path):
        st = os.statvfs(self._real(path))
        return {k: getattr(st, k) for k in ("f_bsize", "f_frsize", "f_blocks", "f_bfree",
                                            "f_bavail", "f_files", "f_ffree", "f_namemax")}


def main():
    backing, mountpoint, flag = (os.fsencode(a) for a in sys.argv[1:4])
    # What the mount table names as mounted: a device path makes it look like a USB disk.
    source = sys.argv[4] if len(sys.argv) > 4 else "moravik-stuck"
    # No kernel caching: every lookup and listing reaches this process, so a flipped flag
    # holds the very next call.
    FUSE(Stuck(backing, flag), os.fsdecode(mountpoint), foreground=True, ro=True,
         fsname=source, attr_timeout=0, entry_timeout=0, negative_timeout=0,
         direct_io=True, encoding=ENC)


if __name__ == "__main__":
    main()
