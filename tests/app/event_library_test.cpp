// Binding the device library's event entry points by name.
#include "app/event_library.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace {

// What the calls made inside `run` wrote to standard error.
template <typename F>
std::string StandardErrorOf(F run)
{
    vela::test::TempDir dir;
    const QByteArray path = QFile::encodeName(dir.file("stderr"));
    std::fflush(stderr);
    const int saved = ::dup(2);
    FILE *capture = std::fopen(path.constData(), "w");
    ::dup2(::fileno(capture), 2);
    run();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::fclose(capture);
    return vela::test::readFile(dir.file("stderr")).toStdString();
}

std::vector<int> seen;
void Record(uint8_t *code, void *value, uint32_t *)
{
    seen.push_back(*code * 100 + *static_cast<uint8_t *>(value));
}

TEST(EventLibrary, EntriesThatAreMissingAreSaidOnceAndNeverCalled)
{
    seen.clear();
    // First, while no library of that name is loaded: the system's search
    // would find one already loaded by its name.
    vela::test::TempDir empty;
    BoundEventLibrary missing(QFile::encodeName(empty.path()).toStdString());
    const std::string none = StandardErrorOf([&] {
        missing.capture(&Record);
        missing.closeDevice();
        missing.capture(&Record);
    });
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(std::count(none.begin(), none.end(), '\n'), 1) << none;
    EXPECT_NE(none.find("libVela_pro_dll.so"), std::string::npos) << none;

    BoundEventLibrary partial(VELA_PARTIAL_LIBRARY_DIR);
    const std::string said = StandardErrorOf([&] {
        partial.capture(&Record);
        partial.closeDevice(); // no such entry: nothing is called
        partial.capture(&Record);
        partial.closeDevice();
    });
    EXPECT_EQ(seen, (std::vector<int>{203, 203})) << "the entry that is there is used";
    EXPECT_EQ(said, "vela-pro-software: libVela_pro_dll.so.1 has no entry point Close_device; it is not used\n");

    BoundEventLibrary real(VELA_BIN_DIR);
    EXPECT_EQ(StandardErrorOf([&] { real.closeDevice(); }), "") << "both entries found";
}

} // namespace
