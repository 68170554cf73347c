#include "platform/font_warmup.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

namespace vela {

FontConfigWarmUp::FontConfigWarmUp()
{
    try {
        // FcInit loads the configuration once per process; Qt's own call
        // later finds it loaded.
        thread_ = std::thread([] { FcInit(); });
    } catch (const std::system_error &) {
    }
}

FontConfigWarmUp::~FontConfigWarmUp()
{
    wait();
}

void FontConfigWarmUp::wait()
{
    if (thread_.joinable())
        thread_.join();
}

} // namespace vela
