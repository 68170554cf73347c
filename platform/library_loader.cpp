/*
 * Loads a shared library with dlopen, trying each given folder in order before falling back to the
 * dynamic loader's own search by the bare file name, and resolves entry points from the resulting
 * handle with dlsym.
 */
#include "platform/library_loader.h"

#include <dlfcn.h>
#include <unistd.h>

namespace vela {

SharedLibrary SharedLibrary::load(const std::vector<std::string> &folders, const std::string &fileName,
                                  std::string *error)
{
    SharedLibrary library;
    for (const std::string &folder : folders) {
        // Empty folders are skipped so they never form a root-relative path such as "/name".
        if (folder.empty())
            continue;
        const std::string path = folder + '/' + fileName;
        // RTLD_LOCAL: the library's own copies of our code stay apart from ours.
        if (::access(path.c_str(), F_OK) == 0 && (library.handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)))
            break;
    }
    if (!library.handle_)
        library.handle_ = ::dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    // dlerror describes the last failed dlopen, which is the bare-name attempt.
    if (!library.handle_ && error) {
        const char *why = ::dlerror();
        *error = why ? why : fileName + ": cannot be loaded";
    }
    return library;
}

void *SharedLibrary::symbol(const char *name) const
{
    return handle_ && name ? ::dlsym(handle_, name) : nullptr;
}

} // namespace vela
