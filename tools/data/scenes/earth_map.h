// The day and night maps of the Earth, read from the JPEG files of the
// xplanet-images package and boxed down to a size the globe can sample
// without shimmer. Longitude -pi is the left edge, latitude pi/2 the top.
#pragma once
#include <string>
#include <vector>

#include "tools/data/scenes/scene.h"

struct EarthMaps {
  int width = 0, height = 0;
  std::vector<float> day;    // red, green, blue, display values 0 to 1
  std::vector<float> night;  // brightness of the lights, 0 to 1
};

// Reads both maps; throws std::runtime_error naming a file that cannot be
// read or whose size is not twice as wide as tall.
EarthMaps load_earth_maps(const std::string& day_path, const std::string& night_path);

// Bilinear samples of both maps at a longitude (any value, it wraps) and
// latitude: the day colour, and the lights into night.
Colour sample_maps(const EarthMaps& m, double lon, double lat, double& night);
