// The system calls of the tree walk: open folders, their entries, statuses.

#include "filemanip_walk_p.h"

#include "filemanip_p.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace vo {
namespace filemanip_p {

WalkObserver g_walkObserver = nullptr;

void setWalkObserver(WalkObserver observer)
{
    g_walkObserver = observer;
}

EventPacer::EventPacer()
{
    const QCoreApplication *const application = QCoreApplication::instance();
    m_onGuiThread = application && QThread::currentThread() == application->thread();
    if (m_onGuiThread)
        m_clock.start();
}

void EventPacer::letEventsRun()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_clock.restart();
}

namespace {

// The status of an open folder, with its mount where the kernel tells it.
bool folderStatus(int fd, struct stat *status, bool *hasMountId, quint64 *mountId)
{
    struct statx extended;
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_MNT_ID,
            &extended)
        == 0) {
        *status = {};
        status->st_dev = makedev(extended.stx_dev_major, extended.stx_dev_minor);
        status->st_ino = extended.stx_ino;
        status->st_mode = extended.stx_mode;
        status->st_nlink = extended.stx_nlink;
        status->st_uid = extended.stx_uid;
        status->st_gid = extended.stx_gid;
        status->st_size = off_t(extended.stx_size);
        status->st_atim = { extended.stx_atime.tv_sec, extended.stx_atime.tv_nsec };
        status->st_mtim = { extended.stx_mtime.tv_sec, extended.stx_mtime.tv_nsec };
        *hasMountId = (extended.stx_mask & STATX_MNT_ID) != 0;
        *mountId = extended.stx_mnt_id;
        return true;
    }
    *hasMountId = false;
    return ::fstat(fd, status) == 0;
}

} // namespace

namespace {

// openat, tried again after an interruption and, once, after the walk's
// levels gave up their descriptors.
int openAt(int holder, const char *name, int flags, KeptLevels *levels)
{
    for (bool relieved = false;;) {
        const int fd = ::openat(holder, name, flags);
        if (fd >= 0)
            return fd;
        if (errno == EINTR)
            continue;
        if (relieved || !levels || !levels->relieve())
            return fd;
        relieved = true;
    }
}

} // namespace

bool OpenFolder::open(int holder, const char *name, LinkRule rule, KeptLevels *levels)
{
    close();
    m_letGo = false;
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (rule == RefuseLink ? O_NOFOLLOW : 0);
    const int fd = openAt(holder, name, flags, levels);
    if (fd < 0)
        return false;
    if (!folderStatus(fd, &m_status, &m_hasMountId, &m_mountId)) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    m_fd = fd;
    return true;
}

bool OpenFolder::isOtherMount(const OpenFolder &other) const
{
    if (m_status.st_dev != other.m_status.st_dev)
        return true;
    return m_hasMountId && other.m_hasMountId && m_mountId != other.m_mountId;
}

void OpenFolder::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool OpenFolder::list(FolderListing *listing, EventPacer *pacer) const
{
    listing->m_names.clear();
    listing->m_entries.clear();
    // One buffer serves every folder of the walk on this thread: a folder is
    // read whole before the walk goes into its subfolders.
    static thread_local std::vector<char> buffer(64 * 1024);
    for (;;) {
        const ssize_t got = ::getdents64(m_fd, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            return true;
        for (ssize_t offset = 0; offset < got;) {
            const auto *const entry
                = reinterpret_cast<const struct dirent64 *>(buffer.data() + offset);
            offset += entry->d_reclen;
            const char *const name = entry->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            listing->m_entries.push_back({ int(listing->m_names.size()), entry->d_type });
            listing->m_names.append(name, int(qstrlen(name)) + 1);
        }
        if (pacer)
            pacer->tick();
    }
}

namespace {

// The framework's comparison of two names, case ignored.
int frameworkCompare(const char *a, const char *b)
{
    const QString first = QFile::decodeName(a);
    const QString second = QFile::decodeName(b);
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return first.compare(second, Qt::CaseInsensitive);
#else
    return first.toLower().compare(second.toLower());
#endif
}

// True when a comes before b. Plain ASCII names, nearly all of them, are
// compared byte by byte with the same result; names equal but for case are
// put in a fixed order.
bool precedes(const char *a, const char *b)
{
    for (const char *x = a, *y = b;; ++x, ++y) {
        const unsigned char cx = static_cast<unsigned char>(*x);
        const unsigned char cy = static_cast<unsigned char>(*y);
        if (cx >= 0x80 || cy >= 0x80) {
            const int order = frameworkCompare(a, b);
            return order != 0 ? order < 0 : qstrcmp(a, b) < 0;
        }
        const unsigned char lx = cx >= 'A' && cx <= 'Z' ? cx + ('a' - 'A') : cx;
        const unsigned char ly = cy >= 'A' && cy <= 'Z' ? cy + ('a' - 'A') : cy;
        if (lx != ly)
            return lx < ly;
        if (cx == 0)
            return qstrcmp(a, b) < 0;
    }
}

} // namespace

void FolderListing::sortByName(EventPacer *pacer)
{
    const char *const names = m_names.constData();
    const auto before = [names](const Entry &a, const Entry &b) {
        return precedes(names + a.offset, names + b.offset);
    };
    // Sorted in runs that are then merged pairwise, with a chance for events
    // between the steps: one sort of a folder of 100,000 entries would hold
    // the window for tens of milliseconds. The order is a total one (equal
    // names do not occur), so the result is that of one sort.
    constexpr std::size_t run = 4096;
    const std::size_t count = m_entries.size();
    const auto at = [this](std::size_t index) { return m_entries.begin() + std::ptrdiff_t(index); };
    for (std::size_t start = 0; start < count; start += run) {
        std::sort(at(start), at(std::min(count, start + run)), before);
        if (pacer)
            pacer->tick();
    }
    for (std::size_t width = run; width < count; width *= 2) {
        for (std::size_t start = 0; start + width < count; start += 2 * width) {
            std::inplace_merge(
                at(start), at(start + width), at(std::min(count, start + 2 * width)), before);
            if (pacer)
                pacer->tick();
        }
    }
}

void OpenFolder::letGoForNow()
{
    close();
    m_letGo = true;
}

bool OpenFolder::comeBack(const OpenFolder &child, KeptLevels *levels)
{
    if (!m_letGo)
        return isOpen();
    const int fd
        = openAt(child.fd(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW, levels);
    if (fd < 0)
        return false;
    struct stat status;
    if (::fstat(fd, &status) != 0 || !(keyOf(status) == key())) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_letGo = false;
    return true;
}

namespace {

// Descriptors a walk leaves to what it does at its entries besides keeping
// levels open: the files of a copy, the files copied ahead (filemanip_
// copyahead_p.h), the entries held for removal, and the caller.
constexpr int reservedDescriptors = 96;
constexpr int mostKeptLevels = 128;

} // namespace

KeptLevels::KeptLevels(int foldersPerLevel, int spare)
    : m_perLevel(foldersPerLevel)
    , m_spare(spare)
{
}

void KeptLevels::budget() const
{
    if (m_budgeted)
        return;
    m_budgeted = true;
    if (m_spare < 0)
        m_spare = spareDescriptors();
    m_kept = qBound(0, (m_spare - reservedDescriptors) / m_perLevel, mostKeptLevels);
}

bool KeptLevels::hasRoomToHold(int held) const
{
    budget();
    return m_spare - m_perLevel * m_kept - reservedDescriptors >= held;
}

KeptLevels::Walking::Walking(KeptLevels &levels, OpenFolder *folder)
    : m_levels(levels)
{
    m_levels.m_waiting.push_back(folder);
}

bool KeptLevels::relieve()
{
    if (errno != EMFILE && errno != ENFILE)
        return false;
    const int error = errno;
    budget();
    m_kept = 0;
    bool gaveUp = false;
    for (OpenFolder *folder : m_waiting) {
        if (folder->isOpen()) {
            folder->letGoForNow();
            gaveUp = true;
        }
    }
    errno = error;
    return gaveUp;
}

int spareDescriptors()
{
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    const int most = limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > (1 << 20)
        ? (1 << 20)
        : int(limit.rlim_cur);
    const int fd = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno == EMFILE || errno == ENFILE ? 0 : most / 2;
    // Every entry but ".", ".." and the descriptor that reads them.
    int open = -3;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::getdents64(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (ssize_t offset = 0; offset < got;) {
            offset += reinterpret_cast<const struct dirent64 *>(buffer + offset)->d_reclen;
            ++open;
        }
    }
    ::close(fd);
    return qMax(0, most - open);
}

void splitPath(const QString &path, QByteArray *holder, QByteArray *name)
{
    const QByteArray whole = QFile::encodeName(withoutTrailingSeparators(path));
    const int slash = int(whole.lastIndexOf('/'));
    if (whole == "/") {
        *holder = whole;
        *name = ".";
    } else if (slash < 0) {
        *holder = ".";
        *name = whole;
    } else {
        *holder = slash == 0 ? QByteArray("/") : whole.left(slash);
        *name = whole.mid(slash + 1);
    }
}

bool openHolderOf(const QString &path, OpenFolder *holder, QByteArray *name)
{
    QByteArray holderPath;
    splitPath(path, &holderPath, name);
    return holder->open(AT_FDCWD, holderPath.constData(), OpenFolder::FollowLink);
}

bool entryStatus(int folder, const char *name, struct stat *status, bool follow)
{
    return ::fstatat(folder, name, status, follow ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
}

std::vector<FolderKey> foldersUpToRoot(int folder)
{
    std::vector<FolderKey> keys;
    struct stat status;
    if (folder < 0 || ::fstat(folder, &status) != 0)
        return keys;
    keys.push_back(keyOf(status));
    int current = -1;
    for (;;) {
        const int above
            = ::openat(current >= 0 ? current : folder, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (current >= 0)
            ::close(current);
        current = above;
        // The root is its own "..".
        if (current < 0 || ::fstat(current, &status) != 0 || keyOf(status) == keys.back())
            break;
        keys.push_back(keyOf(status));
    }
    if (current >= 0)
        ::close(current);
    return keys;
}

namespace {

// Whether the encoding decodes bytes to a text that encodes back to them.
bool decodesExactly(const QByteArray &bytes)
{
    return QFile::encodeName(QFile::decodeName(bytes)) == bytes;
}

// A name's bytes with each sequence the encoding decodes taken as text and
// every other byte escaped, in the log's escaping.
QString escapedName(const QByteArray &bytes)
{
    QString text;
    for (int at = 0; at < bytes.size();) {
        const unsigned char byte = static_cast<unsigned char>(bytes[at]);
        if (byte == '\\') {
            text += QLatin1String("\\\\");
            ++at;
            continue;
        }
        if (byte < 0x20 || byte == 0x7f) {
            const char *const named = byte == '\n' ? "\\n"
                : byte == '\t'                     ? "\\t"
                : byte == '\r'                     ? "\\r"
                                                   : nullptr;
            text += named ? QString::fromLatin1(named)
                          : QStringLiteral("\\x%1").arg(unsigned(byte), 2, 16, QLatin1Char('0'));
            ++at;
            continue;
        }
        // A character takes at most four bytes in any encoding a system
        // names files in.
        int length = 1;
        while (length <= 4 && at + length <= bytes.size() && !decodesExactly(bytes.mid(at, length)))
            ++length;
        if (length > 4 || at + length > bytes.size()) {
            text += QStringLiteral("\\x%1").arg(unsigned(byte), 2, 16, QLatin1Char('0'));
            ++at;
            continue;
        }
        text += QFile::decodeName(bytes.mid(at, length));
        at += length;
    }
    return text;
}

} // namespace

QString nameText(const char *name)
{
    for (const char *c = name; *c; ++c) {
        if (static_cast<unsigned char>(*c) >= 0x80) {
            const QByteArray bytes(name);
            return decodesExactly(bytes) ? QFile::decodeName(bytes) : escapedName(bytes);
        }
    }
    return QFile::decodeName(name);
}

QString entryText(const QString &folderText, const char *name)
{
    if (folderText == QLatin1String("/"))
        return QLatin1Char('/') + nameText(name);
    return folderText + QLatin1Char('/') + nameText(name);
}

} // namespace filemanip_p
} // namespace vo
