// Loading the device library by name and binding its entry points.
#include "platform/library_loader.h"
#include "tests/support/temp_dir.h"

#include <QFile>

#include <gtest/gtest.h>

using vela::SharedLibrary;

namespace {

const std::string kBin = VELA_BIN_DIR;

TEST(SharedLibrary, TheProgramFolderComesFirstThenTheSystemSearch)
{
    vela::test::TempDir dir;
    // A name only the folder knows: found there, not by the system.
    ASSERT_TRUE(QFile::link(QString::fromStdString(kBin + "/libVela_pro_dll.so"), dir.file("libbeside.so")));
    const std::string folder = dir.path().toStdString();

    std::string error;
    const SharedLibrary beside = SharedLibrary::load({folder}, "libbeside.so", &error);
    ASSERT_TRUE(beside.loaded()) << error;
    EXPECT_NE(beside.symbol("Capture_cb_data"), nullptr);
    EXPECT_NE(beside.symbol("Close_device"), nullptr);
    EXPECT_EQ(beside.symbol("No_such_entry"), nullptr);

    // Not in the folder: the system's search order finds a system library.
    EXPECT_TRUE(SharedLibrary::load({folder}, "libm.so.6").loaded());

    const SharedLibrary missing = SharedLibrary::load({folder}, "libVela_nowhere.so", &error);
    EXPECT_FALSE(missing.loaded());
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(missing.symbol("Capture_cb_data"), nullptr);
}

} // namespace
