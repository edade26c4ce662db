#pragma once

// A host's URID map for the LV2 tests, fuzz target and benchmark: URIs to 1,
// 2, 3, ... in the order first asked; zeroFrom makes every new URI from that
// count on map to 0, as a map out of room would. Not for two threads at once.

#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <string>
#include <vector>

namespace plomir::test {

struct UridMap {
  std::vector<std::string> uris;
  size_t zeroFrom = SIZE_MAX;
  LV2_URID_Map map{this, &UridMap::mapUri};
  LV2_Feature feature{LV2_URID__map, &map};

  static LV2_URID mapUri(LV2_URID_Map_Handle h, const char* uri) {
    auto* self = static_cast<UridMap*>(h);
    for (size_t i = 0; i < self->uris.size(); ++i)
      if (self->uris[i] == uri) return static_cast<LV2_URID>(i + 1);
    if (self->uris.size() >= self->zeroFrom) return 0;
    self->uris.emplace_back(uri);
    return static_cast<LV2_URID>(self->uris.size());
  }
  LV2_URID operator()(const char* uri) { return mapUri(this, uri); }
};

}  // namespace plomir::test
