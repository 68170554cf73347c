#pragma once
// Loading a shared library by file name and looking up its entry points by
// name, as the program binds the device library. No Qt here. Any thread.
#include <string>
#include <vector>

namespace vela {

class SharedLibrary {
public:
    // Loads `fileName` from the first of `folders` that holds it, otherwise by
    // the system's search order (the file name alone). A loaded library is
    // never unloaded: it stays until the process ends. On failure the result
    // is not loaded and *error says why.
    static SharedLibrary load(const std::vector<std::string> &folders, const std::string &fileName,
                              std::string *error = nullptr);

    bool loaded() const { return handle_ != nullptr; }
    // The entry point named `name`, or null when it is missing (or nothing is loaded).
    void *symbol(const char *name) const;

private:
    void *handle_ = nullptr;
};

} // namespace vela
