#pragma once

#include <cstddef>
#include <filesystem>
#include <span>

#include "common/error.hpp"
#include "common/result.hpp"

namespace common {

// Why mapping a file failed: at the open, or at the length query or map.
struct FileMappingError {
  enum class Stage { open, map };
  Stage stage;
  Error system_error;
};

// A whole file mapped read-only into memory for the life of the object.
// Move-only; the mapping is released when the owner goes away. An empty
// file maps to an empty span (no system mapping is made for it).
class FileMapping {
 public:
  static Result<FileMapping, FileMappingError> open(const std::filesystem::path& path);

  FileMapping() = default;
  FileMapping(FileMapping&& other) noexcept;
  FileMapping& operator=(FileMapping&& other) noexcept;
  FileMapping(const FileMapping&) = delete;
  FileMapping& operator=(const FileMapping&) = delete;
  ~FileMapping();

  std::span<const std::byte> bytes() const noexcept { return {data_, size_}; }
  const std::byte* data() const noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }

 private:
  FileMapping(const std::byte* data, std::size_t size) noexcept : data_(data), size_(size) {}
  void release() noexcept;

  const std::byte* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace common
