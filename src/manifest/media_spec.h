// The media section of a build file: the store-page images to upload.
#pragma once

#include <string>
#include <vector>

namespace gantrix {

struct MediaSpec {
  std::string Cover;                 // path of the cover image, or empty
  std::string Thumbnail;             // path of the thumbnail image, or empty
  std::vector<std::string> Gallery;  // paths of gallery screenshots, in order

  // No cover, no thumbnail and no gallery entry.
  bool empty() const { return Cover.empty() && Thumbnail.empty() && Gallery.empty(); }
};

}  // namespace gantrix
