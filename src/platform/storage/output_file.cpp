/*
 * Finds the file that an output path really leads to and replaces its contents in one step.
 * outputFileTarget follows the links by hand, and writeOutputFile passes the end of the chain to
 * the atomic write. Renaming over the path as given would replace a link with a file and leave the
 * file behind it untouched.
 */
#include "platform/storage/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/storage/atomic_file.h"

namespace platform {

namespace {

// Links followed at most, as the system itself follows them.
constexpr int kMaxLinks = 40;

}  // namespace

Result<std::filesystem::path> outputFileTarget(const std::filesystem::path& path) {
    using R = Result<std::filesystem::path>;
    if (path.empty()) return R::failure("no file named");
    std::filesystem::path at = path;
    // One round more than the links allowed: after 40 links, the last round looks at what they
    // lead to.
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        struct stat info {};
        if (::lstat(at.c_str(), &info) == 0) {
            if (S_ISREG(info.st_mode)) return at;
            if (!S_ISLNK(info.st_mode)) return R::failure(at.string() + " is not a regular file");
            std::string target(PATH_MAX, '\0');
            const ssize_t n = ::readlink(at.c_str(), target.data(), target.size());
            // readlink cuts a long target without an error, so a completely filled buffer counts
            // as a failure.
            if (n < 0 || static_cast<size_t>(n) >= target.size())
                return R::failure("cannot follow the link " + at.string() + ": " + std::strerror(errno));
            target.resize(static_cast<size_t>(n));
            const std::filesystem::path next(target);
            // A relative target starts from the link's folder: "out/link" pointing to "b/c" leads
            // to "out/b/c".
            at = next.is_absolute() ? next : at.parent_path() / next;
            continue;
        }
        // Only a missing name goes on, including one that a dangling link points to, which is then
        // created there.
        if (errno != ENOENT) return R::failure("cannot write " + at.string() + ": " + std::strerror(errno));
        // A new file: its folder must be there already.
        const std::filesystem::path folder = at.has_parent_path() ? at.parent_path() : std::filesystem::path(".");
        struct stat folderInfo {};
        // stat, unlike lstat, accepts a link to a folder.
        if (::stat(folder.c_str(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode))
            return R::failure("the folder " + folder.string() + " does not exist");
        return at;
    }
    return R::failure("cannot follow the links of " + path.string() + ": too many of them");
}

bool writeOutputFile(const std::filesystem::path& path, std::string_view bytes, std::string* error) {
    Result<std::filesystem::path> target = outputFileTarget(path);
    if (!target) {
        if (error) *error = target.error();
        return false;
    }
    unsigned mode = 0644;
    struct stat info {};
    // The mask drops the file type: 0100640 becomes 0640.
    if (::stat(target->c_str(), &info) == 0) mode = info.st_mode & 07777;
    if (writeFileAtomically(*target, bytes, mode)) return true;
    if (error) *error = "cannot write " + path.string();
    return false;
}

}  // namespace platform
