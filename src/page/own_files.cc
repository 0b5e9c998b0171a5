#include "page/own_files.h"

#include "util/ascii.h"

namespace javapage {

OwnFileNames::OwnFileNames() {
  for (std::size_t i = 0; i < names_.size(); ++i) names_[i] = OWN_FILE_NAMES[i];
}

const OwnFileNames& OwnFileNames::Usual() {
  static const OwnFileNames usual;
  return usual;
}

void OwnFileNames::Avoid(std::string_view pagePath) {
  const std::string top = AsciiLowered(pagePath.substr(0, pagePath.find('/'))) + '/';
  // A page's own folder holds most pages: each top is kept once.
  if (taken_.find('/' + top) != std::string::npos || taken_.starts_with(top)) return;
  // Only tops that could be an own file's, ~2 and all, are worth keeping.
  for (const std::string_view name : OWN_FILE_NAMES) {
    const std::size_t dot = name.rfind('.');
    if (top.starts_with(AsciiLowered(name.substr(0, dot)))) {
      taken_ += top;
      return;
    }
  }
}

void OwnFileNames::Settle() {
  const auto free = [this](const std::string& name) {
    const std::string folded = AsciiLowered(name) + '/';
    return !taken_.starts_with(folded) && taken_.find('/' + folded) == std::string::npos;
  };
  for (std::size_t i = 0; i < names_.size(); ++i) {
    const std::string_view usual = OWN_FILE_NAMES[i];
    const std::size_t dot = std::min(usual.rfind('.'), usual.size());
    names_[i] = usual;
    for (unsigned n = 2; !free(names_[i]); ++n)
      names_[i] = std::string(usual.substr(0, dot)) + "~" + std::to_string(n) +
                  std::string(usual.substr(dot));
  }
}

}  // namespace javapage
