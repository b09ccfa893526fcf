#include "snapshot_vfs.h"

#include "regular_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One file as SQLite sees it here: read from disk until SQLite first changes
// it, from the copy in memory after that.
struct Entry {
    int fd = -1; // the file on disk, read-only; -1 when there is none
    bool exists = false;
    bool copied = false;
    bool shared = false; // SQLite's shared lock is held on the file on disk
    std::string bytes;

    // Takes the whole file into memory before its first change.
    bool Copy();
};

// Up to size bytes at offset, fewer only at the end of the file; -1 on an
// error.
ssize_t ReadAt(int fd, char* out, size_t size, off_t offset) {
    size_t got = 0;
    while (got < size) {
        const ssize_t n = pread(fd, out + got, size - got, offset + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

bool Entry::Copy() {
    if (copied)
        return true;
    std::string data;
    if (fd >= 0) {
        struct stat st {};
        if (fstat(fd, &st) != 0)
            return false;
        data.resize(static_cast<size_t>(st.st_size));
        const ssize_t n = ReadAt(fd, data.data(), data.size(), 0);
        if (n < 0)
            return false;
        data.resize(static_cast<size_t>(n));
    }
    bytes = std::move(data);
    copied = true;
    return true;
}

struct File {
    sqlite3_file base;
    Entry* entry;
    bool ownsEntry; // a nameless temporary file
};

} // namespace

struct SnapshotVfs::State {
    sqlite3_vfs vfs{};
    sqlite3_vfs* disk = nullptr;
    std::string name;
    std::map<std::string, Entry> files;
    int lastError = 0;
    bool sharesLocks = false;

    ~State() {
        for (auto& [path, entry] : files)
            if (entry.fd >= 0)
                close(entry.fd);
    }
};

namespace {

using State = SnapshotVfs::State;

State& StateOf(sqlite3_vfs* vfs) {
    return *static_cast<State*>(vfs->pAppData);
}

Entry& EntryOf(sqlite3_file* file) {
    return *reinterpret_cast<File*>(file)->entry;
}

int Close(sqlite3_file* file) {
    auto* f = reinterpret_cast<File*>(file);
    if (f->ownsEntry)
        delete f->entry;
    f->entry = nullptr;
    return SQLITE_OK;
}

int Read(sqlite3_file* file, void* buf, int amount, sqlite3_int64 offset) {
    Entry& e = EntryOf(file);
    auto* out = static_cast<char*>(buf);
    size_t got = 0;
    const auto want = static_cast<size_t>(amount);
    if (e.copied) {
        if (static_cast<size_t>(offset) < e.bytes.size()) {
            got = std::min(want, e.bytes.size() - static_cast<size_t>(offset));
            std::memcpy(out, e.bytes.data() + offset, got);
        }
    } else if (e.fd >= 0) {
        const ssize_t n = ReadAt(e.fd, out, want, static_cast<off_t>(offset));
        if (n < 0)
            return SQLITE_IOERR_READ;
        got = static_cast<size_t>(n);
    }
    if (got == want)
        return SQLITE_OK;
    std::memset(out + got, 0, want - got);
    return SQLITE_IOERR_SHORT_READ;
}

int Write(sqlite3_file* file, const void* buf, int amount, sqlite3_int64 offset) {
    Entry& e = EntryOf(file);
    if (!e.Copy())
        return SQLITE_IOERR_WRITE;
    const size_t end = static_cast<size_t>(offset) + static_cast<size_t>(amount);
    if (e.bytes.size() < end)
        e.bytes.resize(end);
    std::memcpy(e.bytes.data() + offset, buf, static_cast<size_t>(amount));
    return SQLITE_OK;
}

int Truncate(sqlite3_file* file, sqlite3_int64 size) {
    Entry& e = EntryOf(file);
    if (!e.Copy())
        return SQLITE_IOERR_TRUNCATE;
    if (e.bytes.size() > static_cast<size_t>(size))
        e.bytes.resize(static_cast<size_t>(size));
    return SQLITE_OK;
}

int Sync(sqlite3_file*, int) {
    return SQLITE_OK;
}

int FileSize(sqlite3_file* file, sqlite3_int64* size) {
    Entry& e = EntryOf(file);
    if (e.copied || e.fd < 0) {
        *size = static_cast<sqlite3_int64>(e.bytes.size());
        return SQLITE_OK;
    }
    struct stat st {};
    if (fstat(e.fd, &st) != 0)
        return SQLITE_IOERR_FSTAT;
    *size = st.st_size;
    return SQLITE_OK;
}

// Nothing here is shared with another connection: locks are granted at once,
// and no other process is ever seen holding one, so a journal left beside the
// file is rolled back into the copy as the next writer would roll it back.
int Lock(sqlite3_file*, int) {
    return SQLITE_OK;
}

int CheckReservedLock(sqlite3_file*, int* reserved) {
    *reserved = 0;
    return SQLITE_OK;
}

// The bytes of a database file that SQLite's unix file system locks (its
// default pending byte): a writer holds the pending byte while it waits for
// its exclusive lock, the reserved byte from its first change, and a write
// lock on the shared range while it changes the file; a reader holds a read
// lock on the shared range.
constexpr off_t kPendingByte = 0x40000000;
constexpr off_t kReservedByte = kPendingByte + 1;
constexpr off_t kSharedFirst = kPendingByte + 2;
constexpr off_t kSharedSize = 510;

// A lock of type on length bytes from start.
struct flock Bytes(short type, off_t start, off_t length) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    return lock;
}

// Sets a lock of type on the bytes without waiting: 0 when it is set, the
// error otherwise.
int SetLock(int fd, short type, off_t start, off_t length) {
    struct flock lock = Bytes(type, start, length);
    while (fcntl(fd, F_SETLK, &lock) != 0)
        if (errno != EINTR)
            return errno;
    return 0;
}

// Whether another process holds a lock on the bytes that one of type would
// conflict with.
bool Held(int fd, short type, off_t start, off_t length) {
    struct flock lock = Bytes(type, start, length);
    return fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

// Locks that other processes see: SQLite's shared lock is taken on the file
// on disk as its own file system takes it, so that no other process commits
// while the file is read and it reads as one version of itself, and a
// journal counts as hot only when no process holds the reserved lock. What
// SQLite asks for beyond the shared lock (to roll a hot journal back, or to
// read a log without shared memory) is granted here alone: it changes
// nothing on disk. A file system that keeps no locks is read without them.
int LockShared(sqlite3_file* file, int level) {
    Entry& e = EntryOf(file);
    if (level == SQLITE_LOCK_NONE || e.shared || e.fd < 0)
        return SQLITE_OK;
    // No new reader while a writer waits for its exclusive lock.
    int error = SetLock(e.fd, F_RDLCK, kPendingByte, 1);
    if (error == 0) {
        error = SetLock(e.fd, F_RDLCK, kSharedFirst, kSharedSize);
        SetLock(e.fd, F_UNLCK, kPendingByte, 1);
    }
    if (error == EAGAIN || error == EACCES)
        return SQLITE_BUSY;
    e.shared = error == 0;
    return SQLITE_OK;
}

int UnlockShared(sqlite3_file* file, int level) {
    Entry& e = EntryOf(file);
    if (level == SQLITE_LOCK_NONE && e.shared) {
        SetLock(e.fd, F_UNLCK, kSharedFirst, kSharedSize);
        e.shared = false;
    }
    return SQLITE_OK;
}

int CheckReservedShared(sqlite3_file* file, int* reserved) {
    const Entry& e = EntryOf(file);
    *reserved = e.fd >= 0 && Held(e.fd, F_WRLCK, kReservedByte, 1) ? 1 : 0;
    return SQLITE_OK;
}

int FileControl(sqlite3_file*, int, void*) {
    return SQLITE_NOTFOUND;
}

int SectorSize(sqlite3_file*) {
    return 512;
}

int DeviceCharacteristics(sqlite3_file*) {
    return 0;
}

const sqlite3_io_methods kFileMethods = {
    1,
    Close,
    Read,
    Write,
    Truncate,
    Sync,
    FileSize,
    Lock,
    Lock,
    CheckReservedLock,
    FileControl,
    SectorSize,
    DeviceCharacteristics,
};

const sqlite3_io_methods kLockingFileMethods = [] {
    sqlite3_io_methods methods = kFileMethods;
    methods.xLock = LockShared;
    methods.xUnlock = UnlockShared;
    methods.xCheckReservedLock = CheckReservedShared;
    return methods;
}();

int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    State& state = StateOf(vfs);
    auto* f = reinterpret_cast<File*>(file);
    f->base.pMethods = nullptr;
    f->ownsEntry = false;
    if (!name) {
        f->entry = new Entry;
        f->entry->exists = f->entry->copied = true;
        f->ownsEntry = true;
    } else {
        auto found = state.files.find(name);
        if (found == state.files.end()) {
            Entry entry;
            entry.fd = OpenRegularFile(name);
            // Something that is not a file where a journal or log would be
            // is none of the file's: there is no journal. The database
            // itself must be a file.
            const bool journal = flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL);
            if (entry.fd < 0 && errno != ENOENT && !journal) {
                state.lastError = errno;
                return SQLITE_CANTOPEN;
            }
            entry.exists = entry.fd >= 0;
            found = state.files.emplace(name, std::move(entry)).first;
        }
        Entry& e = found->second;
        if (!e.exists) {
            if (!(flags & SQLITE_OPEN_CREATE)) {
                state.lastError = ENOENT;
                return SQLITE_CANTOPEN;
            }
            e.exists = e.copied = true;
            e.bytes.clear();
        }
        f->entry = &e;
    }
    if (outFlags)
        *outFlags = flags;
    f->base.pMethods = state.sharesLocks ? &kLockingFileMethods : &kFileMethods;
    return SQLITE_OK;
}

int Delete(sqlite3_vfs* vfs, const char* name, int) {
    Entry& e = StateOf(vfs).files[name];
    e.exists = false;
    e.copied = true;
    e.bytes.clear();
    return SQLITE_OK;
}

int Access(sqlite3_vfs* vfs, const char* name, int, int* result) {
    const State& state = StateOf(vfs);
    if (const auto found = state.files.find(name); found != state.files.end()) {
        *result = found->second.exists ? 1 : 0;
        return SQLITE_OK;
    }
    // Only a regular file counts: a link is not followed.
    struct stat st {};
    *result = lstat(name, &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
    return SQLITE_OK;
}

// No link is resolved: the journals looked for are those beside the name
// itself, as the program keeps them.
int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    std::string full = name;
    if (full.empty() || full[0] != '/') {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd))
            return SQLITE_CANTOPEN;
        full = std::string(cwd) + "/" + full;
    }
    if (full.size() >= static_cast<size_t>(size))
        return SQLITE_CANTOPEN;
    std::memcpy(out, full.c_str(), full.size() + 1);
    return SQLITE_OK;
}

int Randomness(sqlite3_vfs* vfs, int size, char* out) {
    sqlite3_vfs* disk = StateOf(vfs).disk;
    return disk->xRandomness(disk, size, out);
}

int Sleep(sqlite3_vfs* vfs, int microseconds) {
    sqlite3_vfs* disk = StateOf(vfs).disk;
    return disk->xSleep(disk, microseconds);
}

int CurrentTime(sqlite3_vfs* vfs, double* now) {
    sqlite3_vfs* disk = StateOf(vfs).disk;
    return disk->xCurrentTime(disk, now);
}

int LastError(sqlite3_vfs* vfs, int, char*) {
    return StateOf(vfs).lastError;
}

std::atomic<int> g_vfsCount{0};

} // namespace

SnapshotVfs::SnapshotVfs(bool sharesLocks) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.sharesLocks = sharesLocks;
    s.disk = sqlite3_vfs_find(nullptr);
    s.name = "qzv-snapshot-" + std::to_string(++g_vfsCount);
    s.vfs.iVersion = 1;
    s.vfs.szOsFile = sizeof(File);
    s.vfs.mxPathname = PATH_MAX;
    s.vfs.zName = s.name.c_str();
    s.vfs.pAppData = &s;
    s.vfs.xOpen = Open;
    s.vfs.xDelete = Delete;
    s.vfs.xAccess = Access;
    s.vfs.xFullPathname = FullPathname;
    s.vfs.xRandomness = Randomness;
    s.vfs.xSleep = Sleep;
    s.vfs.xCurrentTime = CurrentTime;
    s.vfs.xGetLastError = LastError;
    sqlite3_vfs_register(&s.vfs, 0);
}

SnapshotVfs::~SnapshotVfs() {
    sqlite3_vfs_unregister(&state_->vfs);
}

const char* SnapshotVfs::Name() const {
    return state_->name.c_str();
}

bool HeldByAnotherProcess(const std::string& path) {
    const int fd = OpenRegularFile(path.c_str());
    if (fd < 0)
        return false;
    const bool held = Held(fd, F_WRLCK, kPendingByte, kSharedFirst + kSharedSize - kPendingByte);
    close(fd);
    return held;
}
