#pragma once

#include "toolkit/card.h"

// What the catalog and a store's profile show alike.
namespace CardLook {
// The proportion of the store photographs, width to height: their addresses ask the photo host
// for 1260 x 750 renditions.
inline constexpr double kStorePhotoAspect = 1260.0 / 750.0;
// The look of the app's cards (stores in the catalog, products on a profile) in the current
// units: the name at titleSize, weight 700, and the description at 10, in grey.
CardStyle style(double titleSize);
} // namespace CardLook
