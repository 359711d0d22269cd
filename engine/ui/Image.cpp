#include "engine/ui/Image.h"

#include <fmt/format.h>

#include <filesystem>
#include <utility>

#include "engine/core/Errors.h"
#include "engine/data/TypeInfo.h"

namespace engine {

namespace {

// The asset database refuses paths that leave its folder when the texture is loaded; designers hear of the plain
// cases as soon as the data is read.
std::string TextureProblem(const std::string& path) {
  if (path.empty()) return {};
  const std::filesystem::path asPath(path);
  bool leaves = asPath.is_absolute() || asPath.has_root_name() || asPath.has_root_directory();
  for (const auto& part : asPath) leaves = leaves || part == "..";
  return leaves ? fmt::format("\"{}\" is not a path inside the assets folder", path) : std::string();
}

}  // namespace

void CheckImageValues(const Image& image, FieldProblems& problems) {
  problems.Check("texture", "Image::SetTexture()", TextureProblem(image.texture_));
}

const TypeInfo& Image::StaticType() {
  static const TypeInfo type = TypeInfo::Builder<Image>("Image")
                                   .Base<Graphic>()
                                   .Field("texture", &Image::texture_)
                                   .Check(&CheckImageValues)
                                   .Build();
  return type;
}

void Image::OnEnable() { StaticType().RequireValidValues(*this); }

void Image::SetTexture(std::string path) {
  if (std::string problem = TextureProblem(path); !problem.empty()) {
    throw InvalidOperationError(fmt::format("Image::SetTexture(): {}: {}", OwnerDescription(), problem));
  }
  texture_ = std::move(path);
}

}  // namespace engine
