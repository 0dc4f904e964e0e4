#pragma once

#include <vector>

#include "pe_fixture.h"

namespace updater::test {

// Spoils an undamaged image the way spec.damage says; `at` gives the offsets
// of its structures. Damages that change how the image is built (NotPe,
// NoResourceSection, NoVersionResource) are left to the builder.
void applyDamage(std::vector<unsigned char>& bytes, const PeLayout& at, const PeSpec& spec);

}  // namespace updater::test
