/*
 * Maps a whole regular file read-only into memory and owns that mapping until it is moved away or
 * destroyed. open goes through open, fstat, a regular-file check and mmap, and each failure
 * carries its stage and the errno text. The descriptor wrapper closes the file on every return
 * path; a mapping stays valid after its descriptor closes. Moves hand over the pointer and size
 * and leave the source empty, and release unmaps only a non-null region.
 */
#include "common/file_mapping.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace common {
namespace {

// Closes a file descriptor when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  int get() const noexcept { return fd_; }

 private:
  int fd_;
};

FileMappingError failure(FileMappingError::Stage stage) {
  return FileMappingError{stage, system_error(errno)};
}

}  // namespace

Result<FileMapping, FileMappingError> FileMapping::open(const std::filesystem::path& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    return failure(FileMappingError::Stage::open);
  }
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) {
    return failure(FileMappingError::Stage::map);
  }
  if (!S_ISREG(status.st_mode)) {
    // failure() reads errno, so it is set here to give a directory EISDIR and any other
    // non-regular file EINVAL, both reported at the map stage.
    errno = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    return failure(FileMappingError::Stage::map);
  }
  const auto size = static_cast<std::size_t>(status.st_size);
  // mmap rejects a zero length, so an empty file gives an empty mapping that has nothing to unmap.
  if (size == 0) {
    return FileMapping();
  }
  void* address = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd.get(), 0);
  if (address == MAP_FAILED) {
    return failure(FileMappingError::Stage::map);
  }
  return FileMapping(static_cast<const std::byte*>(address), size);
}

FileMapping::FileMapping(FileMapping&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

FileMapping& FileMapping::operator=(FileMapping&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

FileMapping::~FileMapping() { release(); }

void FileMapping::release() noexcept {
  if (data_ != nullptr) {
    ::munmap(const_cast<std::byte*>(data_), size_);
    data_ = nullptr;
    size_ = 0;
  }
}

}  // namespace common
