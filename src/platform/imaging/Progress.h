#pragma once

#include <functional>

namespace Imaging {

// Called with 0..100 as an operation goes on, always on the calling thread.
using Progress = std::function<void(int percent)>;

} // namespace Imaging
