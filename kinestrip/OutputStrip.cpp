#include "kinestrip/OutputStrip.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "decoding/SizeText.h"
#include "kinestrip/StripDamage.h"
#include "kinestrip/StripIndex.h"

namespace kinestrip {

namespace {

// Reasons of our own, past every errno value and kNotARegularFile.
constexpr int kOutputBusy = file::kNotARegularFile + 1;
constexpr int kOutputKeptMoving = file::kNotARegularFile + 2;
constexpr int kStoppedBySignal = file::kNotARegularFile + 3;
constexpr int kOutputRefused = file::kNotARegularFile + 4;  // the reason is the strip's own

// How often a strip that another make removed or replaced while this one
// waited for it is looked at again before giving up.
constexpr int kInspections = 100;

// Takes the lock, waiting for it when asked to; returns 0, or kOutputBusy
// when another make holds it.
// A file system without locks is written without them.
int Lock(int fd, bool wait = false) {
    while (::flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) return kOutputBusy;
        return 0;
    }
    return 0;
}

// Whether path still names the file open on fd. A make that created a strip
// and failed removes it while holding the lock; one that opened it just
// before and takes the lock just after must not write into the removed file.
// What fstat said of the open file goes to `open`.
bool StillNamedBy(int fd, const std::string& path, struct stat& open) {
    struct stat named {};
    if (::fstat(fd, &open) != 0 || ::stat(path.c_str(), &named) != 0) return false;
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

bool StillNamedBy(int fd, const std::string& path) {
    struct stat open {};
    return StillNamedBy(fd, path, open);
}

// The target of a symbolic link whose target is missing, if path is one.
std::optional<std::string> DanglingLinkTarget(const std::string& path) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return std::nullopt;
    std::vector<char> target(PATH_MAX);
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0) return std::string("?");
    return std::string(target.data(), std::size_t(length));
}

}  // namespace

const int OutputStrip::kStopped = kStoppedBySignal;

std::string OutputErrorText(int error) {
    if (error == kOutputBusy) return "another program is writing to it";
    if (error == kOutputKeptMoving) return "another program kept removing or replacing it";
    if (error == kStoppedBySignal) {
        const char* name = ::sigdescr_np(file::StopOnSignal::Requested());
        return std::string("stopped by a signal (") + (name ? name : "unknown") + ")";
    }
    return file::ErrorText(error);
}

bool OutputStrip::Inspect(FrameStatus& status, std::string& reason) {
    for (int attempt = 0; attempt < kInspections; ++attempt) {
        switch (InspectOnce(status, reason)) {
            case Inspection::Usable: return true;
            case Inspection::Refused: return false;
            case Inspection::PathMoved:
                m_file.Close();
                m_frameSize.reset();
                m_openError = 0;
                continue;
        }
    }
    status = FrameStatus::CannotWrite;
    reason = OutputErrorText(kOutputKeptMoving);
    return false;
}

OutputStrip::Inspection OutputStrip::InspectOnce(FrameStatus& status, std::string& reason) {
    int error = 0;
    int fd = file::OpenRegularFile(m_path, O_RDWR | O_APPEND, error);
    if (fd < 0 && error == ENOENT) {
        if (auto target = DanglingLinkTarget(m_path)) {
            status = FrameStatus::CannotWrite;
            reason = "it is a symbolic link to \"" + *target + "\", which does not exist";
            return Inspection::Refused;
        }
        return Inspection::Usable;  // created by Open
    }
    if (fd < 0 && (error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY)) {
        // It cannot be written, but it can still be told from a foreign
        // file; the reason goes to the first record that is to be written.
        m_openError = error;
        fd = file::OpenRegularFile(m_path, O_RDONLY, error);
    }
    if (fd < 0) {
        status = FrameStatus::CannotWrite;
        reason = error == file::kNotARegularFile ? file::ErrorText(error) : "cannot open: " + file::ErrorText(error);
        return Inspection::Refused;
    }
    file::PosixFile file(fd);
    if (m_openError == 0) {
        if (int locked = Lock(fd, m_waitForLock)) {
            status = FrameStatus::CannotWrite;
            reason = OutputErrorText(locked);
            return Inspection::Refused;
        }
        if (!StillNamedBy(fd, m_path)) return Inspection::PathMoved;
    }
    const StripIndex index = IndexStrip(file);
    if (!index.Readable()) {
        status = FrameStatus::CannotWrite;
        reason = index.error;
        return Inspection::Refused;
    }
    if (index.first) {
        const FrameHeader& first = index.first->header;
        m_frameSize = FrameSize{first.width, first.height, first.imageSize};
    }
    switch (index.ending) {
        case StripIndex::Ending::Whole: break;
        case StripIndex::Ending::PartialRecord:
            status = FrameStatus::NotAKinestrip;
            reason = RepairAdvice(m_path, DamageOf(index));
            return Inspection::Refused;
        case StripIndex::Ending::ForeignBytes:
            status = FrameStatus::NotAKinestrip;
            reason = "not a kinestrip file: its records do not fill it (the one at byte " +
                     std::to_string(index.wholeLength) + " is cut short); it was left untouched";
            return Inspection::Refused;
    }
    if (m_openError == 0) {
        m_file = std::move(file);
        m_length = index.fileSize;
        m_frames = index.frames;
    }
    return Inspection::Usable;
}

int OutputStrip::Open(const std::optional<FrameSize>& framesToWrite) {
    for (int attempt = 0; attempt < kInspections; ++attempt) {
        if (m_file.IsOpen()) {
            if (framesToWrite && m_frameSize && *m_frameSize != *framesToWrite) {
                m_refusal = "another program made it meanwhile, with frames of " +
                            decoding::SizeText(m_frameSize->width, m_frameSize->height) + ", not " +
                            decoding::SizeText(framesToWrite->width, framesToWrite->height);
                m_file.Close();
                return kOutputRefused;
            }
            if (!m_stopOnSignal) m_stopOnSignal.emplace();
            return 0;
        }
        if (m_openError != 0) return m_openError;
        const int error = Create();
        if (error != EEXIST) return error;
        // Another make created it since Inspect: this one waits for that one
        // to finish (its lock), checks what it wrote, and appends after it, as
        // if it had come second.
        m_waitForLock = true;
        FrameStatus status = FrameStatus::Written;
        if (!Inspect(status, m_refusal)) return kOutputRefused;
    }
    return kOutputKeptMoving;
}

std::string OutputStrip::OpenErrorText(int error) const {
    return error == kOutputRefused ? m_refusal : OutputErrorText(error);
}

int OutputStrip::Create() {
    // Exclusive: a file that appeared since Inspect was not checked.
    int error = 0;
    const int fd = file::OpenRegularFile(m_path, O_WRONLY | O_APPEND | O_CREAT | O_EXCL, error, 0666);
    if (fd < 0) return error;
    m_file = file::PosixFile(fd);
    m_created = true;
    m_length = 0;
    m_frames = 0;
    if (int locked = Lock(fd)) {
        // Another make opened it first and now owns it.
        m_created = false;
        m_file.Close();
        return locked;
    }
    struct stat created {};
    if (!StillNamedBy(fd, m_path, created)) {
        // Removed or replaced before the lock was ours: not ours to remove.
        m_created = false;
        m_file.Close();
        return kOutputKeptMoving;
    }
    if (created.st_size != 0) {
        // Another make took the new file between its creation and our lock
        // and appended frames nobody here checked: they are its, not ours to
        // cut back or remove.
        m_created = false;
        m_file.Close();
        return kOutputBusy;
    }
    m_stopOnSignal.emplace();
    return 0;
}

int OutputStrip::Write(std::span<const std::uint8_t> bytes) {
    if (file::StopOnSignal::Requested() != 0) return kStoppedBySignal;
    if (m_gathering && bytes.size() < kGatheredBytes) {
        if (m_gathered.size() + bytes.size() > kGatheredBytes)
            if (int error = Flush()) return error;
        m_gathered.insert(m_gathered.end(), bytes.begin(), bytes.end());
        m_length += bytes.size();
        return 0;
    }
    if (int error = Flush()) return error;
    const int error = m_file.WriteAll(bytes);
    if (error == 0) m_length += bytes.size();
    return error;
}

int OutputStrip::Flush() {
    if (m_gathered.empty()) return 0;
    const int error = m_file.WriteAll(m_gathered);
    if (error == 0) m_gathered.clear();
    return error;
}

int OutputStrip::CutBack(std::uint64_t length) {
    m_gathered.clear();
    m_cutBackError = ::ftruncate(m_file.Descriptor(), off_t(length)) == 0 ? 0 : errno;
    m_length = length;  // what of the file is sound, cut back or not
    return m_cutBackError;
}

int OutputStrip::Finish() {
    if (!m_file.IsOpen()) return 0;
    // A make flushes before it commits its frames; whatever is still gathered
    // here goes where each write would have put it.
    if (int error = Flush()) {
        m_file.Close();
        return error;
    }
    // A file this make created holds nothing sound unless a record is
    // whole; it goes while still locked, so no other make starts on it.
    if (m_created && m_length == 0) ::unlink(m_path.c_str());
    return m_file.Close();
}

StripRepair RepairStrip(const std::string& path) {
    StripRepair repair;
    int error = 0;
    for (int attempt = 0; attempt < kInspections; ++attempt) {
        file::PosixFile file(file::OpenRegularFile(path, O_RDWR, error));
        if (!file.IsOpen()) {
            repair.error =
                error == file::kNotARegularFile ? file::ErrorText(error) : "cannot open: " + file::ErrorText(error);
            return repair;
        }
        if (int locked = Lock(file.Descriptor())) {
            repair.error = OutputErrorText(locked);
            return repair;
        }
        if (!StillNamedBy(file.Descriptor(), path)) continue;
        repair.damage = DamageOf(IndexStrip(file));
        if (repair.damage.kind == StripDamage::Kind::Unreadable) {
            repair.error = repair.damage.error;
            return repair;
        }
        if (repair.damage.kind != StripDamage::Kind::PartialRecord) return repair;
        if (::ftruncate(file.Descriptor(), off_t(repair.damage.wholeLength)) != 0 || ::fsync(file.Descriptor()) != 0) {
            repair.error = "cannot cut it: " + file::ErrorText(errno);
            return repair;
        }
        if (int closeError = file.Close()) {
            repair.error = "cannot cut it: " + file::ErrorText(closeError);
            return repair;
        }
        repair.repaired = true;
        return repair;
    }
    repair.error = OutputErrorText(kOutputKeptMoving);
    return repair;
}

bool StartMake(OutputStrip& out, StripReport& report, const FrameSize& framesToWrite) {
    if (int error = out.Open(framesToWrite)) {
        report.outputStatus = FrameStatus::CannotWrite;
        report.outputReason = out.OpenErrorText(error);
        return false;
    }
    report.lengthBefore = out.Length();
    report.framesBefore = out.Frames();
    return true;
}

void EndMake(OutputStrip& out, StripReport& report, bool failed) {
    if (failed) {
        if (int error = out.CutBack(report.lengthBefore)) {
            report.outputStatus = FrameStatus::CannotWrite;
            if (!report.outputReason.empty()) report.outputReason += "; ";
            report.outputReason += "cutting it back to " + std::to_string(report.lengthBefore) +
                                   " bytes failed, so it ends in part of a record: " + file::ErrorText(error);
        }
        report.framesWritten = 0;
        return;
    }
    if (int error = out.Finish()) {
        // The frames are in the file as far as this process can tell, but the
        // system lost a write it had accepted: say so, not "nothing written".
        report.outputStatus = FrameStatus::CannotWrite;
        report.outputReason = "closing it failed, so the frames just written may be lost: " + file::ErrorText(error);
    }
}

}  // namespace kinestrip
