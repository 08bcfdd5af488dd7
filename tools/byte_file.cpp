/*
 * Moves whole files between disk and memory in binary mode, so no byte is translated. WriteBytes
 * fills a temporary file beside the target, and ReplaceWith then renames it into place or removes
 * it on failure.
 */
#include "byte_file.h"

#include <fstream>
#include <iterator>

#include "tool_error.h"

namespace mbkassets {

Bytes ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) Fail(file.string() + ": cannot open the file");
  Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) Fail(file.string() + ": cannot read the file");
  return bytes;
}

void WriteBytes(const std::filesystem::path& file, const Bytes& bytes) {
  WriteReplacing(file, [&](const std::filesystem::path& temporary) {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so the check below also catches an error that shows only at the
    // last write, such as a full disk.
    out.close();
    if (!out) Fail(temporary.string() + ": cannot write the file");
  });
}

std::filesystem::path TemporaryBeside(const std::filesystem::path& file) {
  auto temporary = file;
  // += extends the name itself, where /= would add a path component: scr13.FNT becomes
  // scr13.FNT.part in the same folder.
  temporary += ".part";
  return temporary;
}

void ReplaceWith(const std::filesystem::path& temporary, const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::rename(temporary, file, ec);
  if (ec) {
    std::filesystem::remove(temporary, ec);
    Fail(file.string() + ": cannot write the file");
  }
}

}  // namespace mbkassets
