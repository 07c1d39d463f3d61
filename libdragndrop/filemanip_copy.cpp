// Copy of one file in chunks, and of one file into a folder.

#include "filemanip.h"
#include "filemanip_p.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>

#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vo {

using namespace filemanip_p;

namespace {

// Not 65,536: the chunk size is part of the progress arithmetic that callers
// see (a full chunk advances the dialog by 65 steps).
constexpr int chunkSize = 65535;

// What the kernel copies per call. A chunk of 65,535 bytes ends one byte short
// of a page, so copying chunk by chunk would start every call in the middle
// of a page; whole pages make the copy markedly faster.
constexpr size_t kernelSpan = 1 << 20;

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// Closes the descriptor it holds when it goes away.
class Descriptor {
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    // Gives up the descriptor without closing it.
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// What a path leads to (links followed), looked up once and shared by the
// tests that need it.
struct PathStatus {
    explicit PathStatus(const QString &path)
        : exists(::stat(encoded(path).constData(), &status) == 0)
    {
    }
    struct stat status;
    bool exists;
};

// True when the destination exists and is the file srcPath under another path
// (a hard link, a linked folder on the way, a link to it): writing it would
// empty the source.
bool isSameFile(const QString &srcPath, const PathStatus &destination)
{
    if (!destination.exists)
        return false;
    struct stat source;
    return ::stat(encoded(srcPath).constData(), &source) == 0
        && source.st_dev == destination.status.st_dev && source.st_ino == destination.status.st_ino;
}

// The file that receives the bytes. An existing regular file is replaced by a
// copy written under a temporary name beside it and put in its place only when
// it is whole, so that a cancelled or failed copy leaves the old file as it
// was. A new file is created under its own name, exclusively, and removed
// again when the copy does not complete. A device or a pipe is written where
// it is; nothing is ever renamed over it or removed.
class Destination {
public:
    ~Destination() { discard(); }

    // False when the destination cannot be written: a folder, a file without
    // write permission, a folder that does not take new entries. status is
    // what destPath led to just before.
    bool open(const QString &destPath, const PathStatus &status);
    int fd() const { return m_fd.get(); }

    // Gives a regular copy the source's permission bits and modification
    // time, closes it and puts it in place. False with errno set when the
    // close or the rename fails; the copy is then removed.
    bool commit(int sourceFd);

    // Closes and removes what this copy wrote under a temporary name.
    void discard();

private:
    Descriptor m_fd;
    QByteArray m_temporary; // empty when the destination is written in place
    QByteArray m_final;
    bool m_created = false; // a new file under m_final, removed unless committed
};

bool Destination::open(const QString &destPath, const PathStatus &status)
{
    const bool exists = status.exists;
    if (exists && !S_ISREG(status.status.st_mode)) {
        // A folder fails here, as it must; devices and pipes take the bytes
        // where they are.
        m_fd.reset(::open(encoded(destPath).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC));
        return m_fd.isValid();
    }

    if (!exists) {
        // Exclusive, so that nothing that appeared meanwhile is written over.
        // A name that is taken after all (a broken link, say) goes the way of
        // an existing file below.
        m_final = encoded(destPath);
        m_fd.reset(::open(m_final.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (m_fd.isValid()) {
            m_created = true;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }

    QString finalPath = destPath;
    if (exists) {
        // Through a link, the file it points to is the one replaced. The old
        // file must be writable, as it would have to be to write it in place.
        finalPath = QFileInfo(destPath).canonicalFilePath();
        Descriptor probe(::open(encoded(finalPath).constData(), O_WRONLY | O_CLOEXEC));
        if (!probe.isValid())
            return false;
    }
    // mkostemp creates the name exclusively, so no other file is ever
    // clobbered by the temporary.
    m_final = encoded(finalPath);
    QByteArray temporary
        = encoded(QFileInfo(finalPath).absolutePath() + QStringLiteral("/.dndcopy-XXXXXX"));
    m_fd.reset(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!m_fd.isValid())
        return false;
    m_temporary = temporary;
    return true;
}

bool Destination::commit(int sourceFd)
{
    if (!m_temporary.isEmpty() || m_created) {
        // Kept where the file system can hold them; one without permission
        // bits (a FAT medium, say) still receives the whole content.
        struct stat source;
        if (::fstat(sourceFd, &source) == 0) {
            ::fchmod(m_fd.get(), source.st_mode & 0777);
            const struct timespec times[2] = { { 0, UTIME_OMIT }, source.st_mtim };
            ::futimens(m_fd.get(), times);
        }
    }
    // Some file systems report a failed write only when the file is closed.
    if (::close(m_fd.release()) != 0
        || (!m_temporary.isEmpty()
            && ::rename(m_temporary.constData(), m_final.constData()) != 0)) {
        const int error = errno;
        discard();
        errno = error;
        return false;
    }
    m_temporary.clear();
    m_created = false;
    return true;
}

void Destination::discard()
{
    m_fd.reset();
    if (!m_temporary.isEmpty())
        ::unlink(m_temporary.constData());
    if (m_created)
        ::unlink(m_final.constData());
    m_temporary.clear();
    m_created = false;
}

// Which side of the copy failed, and the system's error code.
struct CopyFault {
    enum Side { None, Reading, Writing };
    Side side = None;
    int error = 0;
};

// Moves the bytes one chunk at a time. The kernel copies the file without
// passing it through this process where it can, in page-aligned spans ahead
// of the chunks that are handed out; from its first refusal on, a read and a
// write through one buffer do the rest of the file, which also tells a failing
// read from a failing write. The end of the file is always confirmed by a
// read, because the kernel copy sees 0 bytes in files that report no size
// (/proc). What a cancel leaves of the spans ahead is removed with the copy.
class ChunkCopier {
public:
    ChunkCopier(int in, int out)
        : m_in(in)
        , m_out(out)
    {
    }

    // The bytes of the next chunk (0 at the end of the file), or -1 with
    // fault filled in.
    qint64 next(CopyFault *fault);

private:
    int m_in;
    int m_out;
    bool m_kernelCopy = true;
    bool m_kernelAtEnd = false; // the kernel copy met the end of the file
    qint64 m_handedOut = 0; // bytes of the chunks returned so far
    qint64 m_copied = 0; // bytes in the destination, m_handedOut or more
    std::unique_ptr<char[]> m_buffer;
};

qint64 ChunkCopier::next(CopyFault *fault)
{
    const qint64 chunkEnd = m_handedOut + chunkSize;
    while (m_kernelCopy && m_copied < chunkEnd) {
        ssize_t copied;
        do
            copied = ::copy_file_range(m_in, nullptr, m_out, nullptr, kernelSpan, 0);
        while (copied < 0 && errno == EINTR);
        if (copied > 0) {
            m_copied += copied;
        } else {
            m_kernelCopy = false;
            m_kernelAtEnd = copied == 0;
        }
    }
    // A whole chunk, or the last one the kernel copied (the read after it
    // confirms the end).
    const qint64 ready = qMin<qint64>(m_copied - m_handedOut, chunkSize);
    if (ready == chunkSize || (ready > 0 && m_kernelAtEnd)) {
        m_handedOut += ready;
        return ready;
    }

    // The kernel refused inside this chunk; the buffer completes it.
    if (!m_buffer)
        m_buffer.reset(new char[chunkSize]);
    ssize_t read;
    do
        read = ::read(m_in, m_buffer.get(), size_t(chunkSize - ready));
    while (read < 0 && errno == EINTR);
    if (read < 0) {
        *fault = { CopyFault::Reading, errno };
        return -1;
    }
    for (ssize_t written = 0; written < read;) {
        const ssize_t stored = ::write(m_out, m_buffer.get() + written, size_t(read - written));
        if (stored < 0 && errno == EINTR)
            continue;
        if (stored <= 0) {
            // A write that stores nothing without an error is a full medium.
            *fault = { CopyFault::Writing, stored < 0 ? errno : ENOSPC };
            return -1;
        }
        written += stored;
    }
    m_copied += read;
    m_handedOut = m_copied;
    return ready + read;
}

} // namespace

bool FileManip::copyFileToFile(const QString &srcPath, const QString &destPath, QWidget *parent,
    QProgressDialog *progress, bool createProgress, bool confirmOverwrite)
{
    QWidget *const boxParent = dialogParent(parent);
    const QFileInfo srcInfo(srcPath);

    // Before the existence test, so that a link whose target is gone is
    // refused as a link.
    if (srcInfo.isSymLink()) {
        FILEMANIP_REPORT_FAILURE(boxParent, QObject::tr("Copy failed"),
            QObject::tr("Object %1 is a symbolic link. ")
                    .arg(shownPath(srcInfo.absoluteFilePath(), false))
                + QObject::tr("Cannot copy a symbolic link."),
            "FILEMANIP_COPYFAILED", QStringLiteral("Copy failed. Cannot copy a symbolic link."));
        return false;
    }
    if (!srcInfo.exists() || !srcInfo.isFile()) {
        FILEMANIP_REPORT_FAILURE(boxParent, QObject::tr("Copy failed"),
            QObject::tr("Cannot copy file %1.\n").arg(shownPath(srcPath, false))
                + QObject::tr("This file doesn't exist."),
            "FILEMANIP_COPYFAILED",
            QStringLiteral("Copy failed. Cannot copy file %1.").arg(srcPath));
        return false;
    }
    if (!srcInfo.isReadable()) {
        FILEMANIP_REPORT_FAILURE(boxParent, QObject::tr("Copy failed"),
            QObject::tr("Cannot copy file %1.\n").arg(shownPath(srcPath, false))
                + QObject::tr("Cannot read this file. Check permission."),
            "FILEMANIP_COPYFAILED",
            QStringLiteral("Copy failed. Cannot read file %1.").arg(srcPath));
        return false;
    }

    const QFileInfo destInfo(destPath);
    PathStatus destStatus(destPath);
    if (srcInfo.absoluteFilePath() == destInfo.absoluteFilePath()
        || isSameFile(srcPath, destStatus)) {
        showFailureBox(boxParent, QObject::tr("Paste warning"),
            QObject::tr("Source %1\nand destination %2\nare identical. \nItem not pasted.")
                .arg(shownPath(srcInfo.absoluteFilePath(), false),
                    shownPath(destInfo.absoluteFilePath(), false)));
        return false;
    }

    const QString destFolder = destInfo.absolutePath();
    if (confirmOverwrite && destStatus.exists) {
        const QString question
            = QObject::tr("A file %1 already exists in directory %2.\n")
                  .arg(shownPath(destInfo.fileName(), false), shownPath(destFolder, false))
            + QObject::tr("Do you want to overwrite it?");
        if (!askConfirmation(boxParent, QObject::tr("Copy warning!"), question))
            return false;
        // Events were processed while the question was open.
        destStatus = PathStatus(destPath);
    }

    const Descriptor source(::open(encoded(srcPath).constData(), O_RDONLY | O_CLOEXEC));
    if (!source.isValid()) {
        FILEMANIP_REPORT_FAILURE(boxParent, QObject::tr("Copy failed"),
            QObject::tr("Cannot open file %1 for reading. Check permission.")
                .arg(shownPath(srcPath, false)),
            "FILEMANIP_COPYFAILED",
            QStringLiteral("Copy failed. Cannot open file %1 for reading.").arg(srcPath));
        return false;
    }
    Destination destination;
    if (!destination.open(destPath, destStatus)) {
        FILEMANIP_REPORT_FAILURE(boxParent, QObject::tr("Copy failed"),
            QObject::tr("Cannot open file %1 for writing. Check permission.")
                .arg(shownPath(destPath, false)),
            "FILEMANIP_COPYFAILED",
            QStringLiteral("Copy failed. Cannot open file %1 for writing.").arg(destPath));
        return false;
    }

    QProgressDialog *dialog = progress;
    if (progress) {
        progress->setLabelText(QObject::tr("Copying %1\nin %2")
                                   .arg(shownPath(srcPath, true), shownPath(destFolder, false)));
        QCoreApplication::processEvents();
    } else if (createProgress) {
        dialog = createOwnProgress(QObject::tr("Copying %1\nin %2")
                                       .arg(shownPath(srcPath, true), shownPath(destFolder, true)),
            size(srcPath), boxParent, QObject::tr("Please Wait"));
    }

    ChunkCopier copier(source.get(), destination.fd());
    CopyFault fault;
    bool cancelled = false;
    for (;;) {
        const qint64 copied = copier.next(&fault);
        if (copied <= 0)
            break;
        if (dialog)
            dialog->setValue(dialog->value() + int(copied / 1000));
        // The cancel button is clicked, and seen, here.
        QCoreApplication::processEvents();
        // Tested before the next chunk, so that nothing after a cancel is
        // written.
        if (dialog && dialog->wasCanceled()) {
            cancelled = true;
            break;
        }
    }
    if (cancelled || fault.side != CopyFault::None) {
        destination.discard();
    } else if (!destination.commit(source.get())) {
        fault = { CopyFault::Writing, errno };
    }

    if (dialog != progress)
        finishOwnProgress(dialog);

    if (fault.side != CopyFault::None) {
        // The side that failed names the file: the source for a read, the
        // destination for a write or a close.
        const bool reading = fault.side == CopyFault::Reading;
        const QString &path = reading ? srcPath : destPath;
        const QString reason = qt_error_string(fault.error);
        FILEMANIP_REPORT_FAILURE(boxParent, QObject::tr("Copy failed"),
            (reading ? QObject::tr("Cannot read file %1.\n")
                     : QObject::tr("Cannot write file %1.\n"))
                    .arg(shownPath(path, false))
                + QObject::tr("The file was not copied: %1.").arg(reason),
            "FILEMANIP_COPYFAILED",
            (reading ? QStringLiteral("Copy failed. Cannot read file %1: %2")
                     : QStringLiteral("Copy failed. Cannot write file %1: %2"))
                .arg(path, reason));
        return false;
    }
    return true;
}

void FileManip::copyFileIntoDir(
    const QString &srcPath, const QString &destDir, QWidget *parent, QProgressDialog *progress)
{
    QWidget *const boxParent = dialogParent(parent);
    const QDir folder(destDir);
    if (!folder.exists() && !QDir().mkdir(folder.absolutePath())) {
        FILEMANIP_REPORT_FAILURE(boxParent, QObject::tr("Copy failed"),
            QObject::tr("Cannot copy file:\n%1 \ninto directory: %2\n")
                    .arg(shownPath(srcPath, false), shownPath(destDir, false))
                + QObject::tr("Cannot create directory %1.").arg(shownPath(destDir, false)),
            "FILEMANIP_COPYFAILED",
            QStringLiteral("Copy failed. Cannot create directory %1.").arg(destDir));
        return;
    }
    const QString destPath
        = folder.absolutePath() + QLatin1Char('/') + QFileInfo(srcPath).fileName();

    QProgressDialog *const dialog = progress
        ? progress
        : createOwnProgress(QObject::tr("Copying %1").arg(shownPath(srcPath, true)), size(srcPath),
            boxParent, QObject::tr("Please Wait"));
    // Every refusal and failure has been reported by the single-file copy.
    copyFileToFile(srcPath, destPath, parent, dialog, true, true);
    if (!progress)
        finishOwnProgress(dialog);
}

} // namespace vo
