#pragma once
// Reading the system's font configuration and caches takes several
// milliseconds, and Qt does it on the UI thread the first time any text is
// laid out. Started before the application object, this does it on a thread
// of its own meanwhile, so the first text finds it loaded. The pixels are the
// same: it is the configuration Qt would load itself.
#include <thread>

namespace vela {

class FontConfigWarmUp {
public:
    // Starts loading at once (on no thread when none can be started: Qt then
    // loads it when first needed).
    FontConfigWarmUp();
    ~FontConfigWarmUp(); // waits
    FontConfigWarmUp(const FontConfigWarmUp &) = delete;
    FontConfigWarmUp &operator=(const FontConfigWarmUp &) = delete;

    // Waits until loading has ended, so the UI thread never loads it a second
    // time alongside. Harmless twice.
    void wait();

private:
    std::thread thread_;
};

} // namespace vela
