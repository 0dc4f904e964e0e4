// A module for the tests of loading a module from memory: what it answers
// shows that its code and its data came with it.
#include <string>

namespace {
const std::string greeting = "witaj";  // made by the module's own start-up
}

extern "C" __attribute__((visibility("default"))) int module_image_sample_answer()
{
    return static_cast<int>(greeting.size()) * 10 + 2;
}
