#pragma once

#include "gdi_handles.h"
#include "image_scaling.h"

namespace updater::win32 {

// The maker's logo as the program carries it (the resource UPDATER_LOGO_GIF,
// a GIF of 270 x 80 pixels with one transparent colour), decoded by the
// system's imaging components; its transparent pixels have alpha 0. Needs a
// COM apartment on the thread (WindowThread). Throws std::runtime_error
// naming the step that failed.
Image logoImage();

// A bitmap of `image` that GDI draws as it stands: 24 bits a pixel, the
// alpha left out (lay the image over its background first). Throws
// std::runtime_error when the system has no room for it.
BitmapHandle opaqueBitmap(const Image& image);

}  // namespace updater::win32
