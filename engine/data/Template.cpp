/*
 * Looks up an id in ids_, giving -1 when absent.
 */
#include "engine/data/Template.h"

namespace engine {

int Template::FindId(std::string_view id) const {
  auto it = ids_.find(std::string(id));
  return it == ids_.end() ? -1 : it->second;
}

}  // namespace engine
