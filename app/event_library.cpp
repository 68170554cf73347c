/*
 * Binds the device library lazily. The first capture or closeDevice call runs bind, which searches
 * the folders, looks up both entry points by name and keeps whatever it found. Later calls reuse
 * that result, and each call reaches only an entry point that was found.
 */
#include "app/event_library.h"

#include "platform/library_loader.h"
#include "platform/paths.h"

#include <QFile>

#include <cstdio>

BoundEventLibrary::BoundEventLibrary(std::string folder)
    : folder_(std::move(folder))
{
}

void BoundEventLibrary::bind()
{
    if (bound_)
        return;
    // Set before loading, so a failed load is tried and reported only once.
    bound_ = true;
    std::vector<std::string> folders{folder_};
    // A folder that is given is the only place looked in.
    if (folder_.empty()) {
        // Beside the program (the build tree, a copied folder), then where an
        // installation puts it, which ld.so finds only once ldconfig has run
        // (not so after `make install`).
        folders = {QFile::encodeName(vela::programFolder()).toStdString(),
                   QFile::encodeName(vela::installedFolder(vela::InstalledFolder::Lib)).toStdString()};
    }
    std::string error;
    const vela::SharedLibrary library = vela::SharedLibrary::load(folders, kDeviceLibraryFile, &error);
    if (!library.loaded()) {
        std::fprintf(stderr, "vela-pro-software: %s; the mouse's DPI button is not followed\n", error.c_str());
        return;
    }
    capture_ = reinterpret_cast<decltype(capture_)>(library.symbol("Capture_cb_data"));
    close_ = reinterpret_cast<decltype(close_)>(library.symbol("Close_device"));
    // Each missing entry point is reported on its own line.
    for (auto [entry, name] : {std::pair{capture_ != nullptr, "Capture_cb_data"},
                               std::pair{close_ != nullptr, "Close_device"}})
        if (!entry)
            std::fprintf(stderr, "vela-pro-software: %s has no entry point %s; it is not used\n",
                         kDeviceLibraryFile, name);
}

void BoundEventLibrary::capture(VelaEventCallback callback)
{
    bind();
    if (capture_)
        capture_(callback);
}

void BoundEventLibrary::closeDevice()
{
    bind();
    if (close_)
        close_();
}
