/*
 * Holds the table of known picture files and converts between pictures and their file records.
 * Encoding writes the fixed size header before each picture's pixels; decoding checks that header
 * in each record before copying. Neither compares the number of pictures with
 * RequiredPictureCount, which is left to the caller.
 */
#include "picture_file.h"

#include "tool_error.h"

namespace mbkassets {

const std::vector<std::string>& PictureFileBases() {
  static const std::vector<std::string> bases = {"blocks10", "mombak1A", "mombak1B", "en2",  "en2x",  "en3",
                                                 "en3x",     "en4",      "en4x",     "en5a", "en5ax", "en5b",
                                                 "en5bx",    "en6",      "en6x",     "en7"};
  return bases;
}

std::optional<int> RequiredPictureCount(std::string_view base) {
  if (base == "blocks10") return 21;
  if (base == "en7") return 8;
  // The two exceptions are handled above, so any other listed name means 4 pictures. The match is
  // exact, including case.
  for (const auto& known : PictureFileBases())
    if (known == base) return 4;
  return std::nullopt;
}

Bytes EncodePictures(const std::vector<Picture>& pictures) {
  Bytes bytes;
  bytes.reserve(pictures.size() * PictureRecordBytes);
  for (const auto& picture : pictures) {
    // Once for the width and once for the height, low byte first: the header is 10, 0, 10, 0.
    for (int i = 0; i < 2; ++i) {
      bytes.push_back(PictureSide);
      bytes.push_back(0);
    }
    bytes.insert(bytes.end(), picture.pixels.begin(), picture.pixels.end());
  }
  return bytes;
}

std::vector<Picture> DecodePictures(const Bytes& bytes, const std::filesystem::path& file) {
  // Empty needs its own test because 0 is a multiple of 104. A file of 416 bytes passes as 4
  // pictures.
  if (bytes.empty() || bytes.size() % PictureRecordBytes != 0)
    Fail(file.string() + ": " + std::to_string(bytes.size()) + " bytes is not a whole number of " +
         std::to_string(PictureRecordBytes) + "-byte pictures");
  std::vector<Picture> pictures(bytes.size() / PictureRecordBytes);
  for (size_t k = 0; k < pictures.size(); ++k) {
    const uint8_t* record = bytes.data() + k * PictureRecordBytes;
    int width = record[0] | record[1] << 8;
    int height = record[2] | record[3] << 8;
    if (width != PictureSide || height != PictureSide)
      Fail(file.string() + ": picture " + std::to_string(k) + " is " + std::to_string(width) + " x " +
           std::to_string(height) + ", not 10 x 10");
    std::copy(record + 4, record + PictureRecordBytes, pictures[k].pixels.begin());
  }
  return pictures;
}

}  // namespace mbkassets
