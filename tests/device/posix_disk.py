"""A disk that keeps only what POSIX promises, as a FUSE file system: a
folder's names are stable once the folder is fsynced, a file's bytes once
the file is. Everything else is lost at a cut. All else passes through to a
folder of the live state.

    posix_disk.py LIVE MOUNTPOINT STABLE

LIVE holds the files at the start, all of them stable then. The file system
is mounted at MOUNTPOINT (one flat folder) until it is unmounted: that is the
cut. STABLE, empty, then gets what the disk would hold after it: each name
the folder's last fsync saw, with the bytes of that file's last fsync
(none for a file never fsynced). Run it with /usr/bin/python3, Debian's
python3-fusepy.
"""
import errno
import os
import sys

import fusepy


class PosixDisk(fusepy.Operations):
    def __init__(self, live, stable):
        self.live = live
        self.stable = stable
        self.names = {}  # stable name -> the inode it names
        self.contents = {}  # inode -> its stable bytes
        self.sync_folder()
        for inode in self.names.values():
            self.contents[inode] = self.bytes_of(inode)

    def path(self, path):
        return os.path.join(self.live, path.lstrip("/"))

    def inodes(self):
        return {name: os.stat(self.path(name), follow_symlinks=False).st_ino
                for name in os.listdir(self.live)}

    def bytes_of(self, inode):
        for name, number in self.inodes().items():
            if number == inode:
                with open(self.path(name), "rb") as file:
                    return file.read()
        return b""

    def sync_folder(self):
        self.names = self.inodes()

    # What a cut leaves.
    def destroy(self, path):
        for name, inode in self.names.items():
            with open(os.path.join(self.stable, name), "wb") as file:
                file.write(self.contents.get(inode, b""))

    def fsync(self, path, datasync, fh):
        os.fsync(fh)
        inode = os.fstat(fh).st_ino
        os.lseek(fh, 0, os.SEEK_SET)
        chunks = []
        while True:
            chunk = os.read(fh, 1 << 20)
            if not chunk:
                break
            chunks.append(chunk)
        self.contents[inode] = b"".join(chunks)
        return 0

    def fsyncdir(self, path, datasync, fh):
        if path != "/":
            raise fusepy.FuseOSError(errno.EINVAL)
        self.sync_folder()
        return 0

    # The live state, passed through.
    def access(self, path, mode):
        if not os.access(self.path(path), mode):
            raise fusepy.FuseOSError(errno.EACCES)

    def getattr(self, path, fh=None):
        info = os.lstat(self.path(path))
        return {key: getattr(info, key) for key in (
            "st_mode", "st_nlink", "st_uid", "st_gid", "st_size", "st_atime", "st_mtime",
            "st_ctime", "st_ino")}

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self.path(path))

    def open(self, path, flags):
        # Read and write, whatever was asked, so that fsync can read it back.
        mode = os.O_RDWR if flags & (os.O_WRONLY | os.O_RDWR) else os.O_RDONLY
        return os.open(self.path(path), mode | (flags & os.O_APPEND))

    def create(self, path, mode, fi=None):
        return os.open(self.path(path), os.O_RDWR | os.O_CREAT | os.O_EXCL, mode)

    def read(self, path, size, offset, fh):
        return os.pread(fh, size, offset)

    def write(self, path, data, offset, fh):
        return os.pwrite(fh, data, offset)

    def truncate(self, path, length, fh=None):
        if fh is None:
            os.truncate(self.path(path), length)
        else:
            os.ftruncate(fh, length)

    def flush(self, path, fh):
        return 0

    def release(self, path, fh):
        os.close(fh)
        return 0

    def rename(self, old, new):
        os.rename(self.path(old), self.path(new))

    def unlink(self, path):
        os.unlink(self.path(path))

    def mkdir(self, path, mode):
        os.mkdir(self.path(path), mode)

    def rmdir(self, path):
        os.rmdir(self.path(path))

    def chmod(self, path, mode):
        os.chmod(self.path(path), mode)

    def chown(self, path, uid, gid):
        os.chown(self.path(path), uid, gid)

    def utimens(self, path, times=None):
        os.utime(self.path(path), times)

    def statfs(self, path):
        info = os.statvfs(self.path(path))
        return {key: getattr(info, key) for key in (
            "f_bavail", "f_bfree", "f_blocks", "f_bsize", "f_favail", "f_ffree", "f_files",
            "f_flag", "f_frsize", "f_namemax")}


def main():
    live, mountpoint, stable = sys.argv[1:]
    fusepy.FUSE(PosixDisk(os.path.abspath(live), os.path.abspath(stable)), mountpoint,
                foreground=True, nothreads=True)


if __name__ == "__main__":
    main()
