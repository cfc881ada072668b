// The re-execution hand-over as a user's shell can see it: variables set by
// hand must neither redirect a run to another container nor remove a file,
// while a run started normally, and a genuine temporary copy of the image,
// still write the container they were started as.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shell/process.h"
#include "support/container_builder.h"
#include "support/test_support.h"

namespace zelmor {
namespace {

using test::Bytes;

class Handover : public ::testing::Test {
 protected:
  test::TempDir dir;
  const Bytes container = test::read_bytes(ZELMOR_CONTAINER);
  const Bytes image = test::read_bytes(ZELMOR_IMAGE);
  const Bytes text = test::sample_text(3000);
  std::string lib, other;

  void SetUp() override {
    lib = copy_as("lib", container);
    other = copy_as("other", container);
    test::write_bytes(dir.file("file.txt"), text);
  }

  std::string copy_as(const std::string& name, const Bytes& bytes, mode_t mode = 0755) {
    const std::string path = dir.file(name);
    test::write_bytes(path, bytes);
    chmod(path.c_str(), mode);
    return path;
  }

  // Runs `program args` with the variables `env` ("NAME=value ...") added.
  test::ProcessResult run(const std::string& env, const std::string& program,
                          const std::string& args) {
    return test::run_process("env", env + " '" + program + "' " + args, dir.path());
  }

  // The container at `path` is `container` with file.txt imported behind it.
  bool holds_the_import(const std::string& path) {
    const Bytes now = test::read_bytes(path);
    // The empty container's first import puts the header and the extension
    // ahead of the text.
    return now.size() == container.size() + test::kLibraryFront + text.size() &&
           std::equal(text.begin(), text.end(), now.end() - static_cast<ptrdiff_t>(text.size()));
  }
};

TEST_F(Handover, NormalRunImportsIntoTheContainerItWasStartedAs) {
  const auto result = run("", lib, "file.txt");
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_TRUE(holds_the_import(lib));
}

// Running in place would keep the library busy, so that nobody could write
// it while the run lasts: only the test container may be asked to.
TEST_F(Handover, AskingToRunInPlaceChangesNothingInTheInstalledProgram) {
  const auto result = run("ZELMOR_NO_REEXEC=1", lib, "file.txt");
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(holds_the_import(lib));
}

TEST_F(Handover, ForgedContainerVariableIsIgnored) {
  // Each names another container (a perfect copy, so it would be accepted
  // as the image's own) and pretends the run is a private copy.
  const std::vector<std::string> forgeries = {
      "ZELMOR_CONTAINER='" + other + "'",
      "ZELMOR_CONTAINER='" + other + "' ZELMOR_IMAGE_COPY='" + lib + "'",
  };
  for (const std::string& env : forgeries) {
    SCOPED_TRACE(env);
    lib = copy_as("lib", container);
    const auto result = run(env, lib, "file.txt");
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(test::read_bytes(other), container);
    EXPECT_TRUE(holds_the_import(lib));
  }
}

TEST_F(Handover, ForgedImageCopyVariableRemovesNothing) {
  struct Victim {
    std::string name;
    Bytes bytes;
  };
  const std::vector<Victim> victims = {
      {"victim", test::text_bytes("precious\n")},
      // Named and shaped like a temporary copy, but not the file executing.
      {"zelmor-image-victim", image},
  };
  for (const Victim& victim : victims) {
    for (const char* container_var : {"", "ZELMOR_CONTAINER='%s' "}) {
      const std::string path = copy_as(victim.name, victim.bytes, 0700);
      std::string env = container_var;
      if (!env.empty()) env.replace(env.find("%s"), 2, other);
      env += "ZELMOR_IMAGE_COPY='" + path + "'";
      SCOPED_TRACE(env);
      // A request that matches nothing reads the record and changes nothing.
      const auto result = run(env, lib, "'nothing*.none'");
      EXPECT_EQ(result.out, "Zelmor\nno files found\n");
      ASSERT_TRUE(std::filesystem::exists(path));
      EXPECT_EQ(test::read_bytes(path), victim.bytes);
      EXPECT_EQ(test::read_bytes(other), container);
    }
  }
}

TEST_F(Handover, ContainerNamedLikeACopyIsNeitherRedirectedNorRemoved) {
  // The file executing is the one named, but it holds a record: a library,
  // never a copy of the image.
  const std::string shaped = copy_as("zelmor-image-lib", container);
  const auto result = run("ZELMOR_CONTAINER='" + other + "' ZELMOR_IMAGE_COPY='" + shaped + "'",
                          shaped, "file.txt");
  EXPECT_EQ(result.status, 0) << result.out;
  ASSERT_TRUE(std::filesystem::exists(shaped));
  EXPECT_TRUE(holds_the_import(shaped));
  EXPECT_EQ(test::read_bytes(other), container);
}

TEST_F(Handover, GenuineTemporaryCopyWritesTheContainerAndRemovesItself) {
  // What the program does where a memfd cannot be executed.
  const std::string copy = copy_as("zelmor-image-Ab12Cd", image, 0700);
  const auto result =
      run("ZELMOR_CONTAINER='" + lib + "' ZELMOR_IMAGE_COPY='" + copy + "'", copy, "file.txt");
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_TRUE(holds_the_import(lib));
  EXPECT_FALSE(std::filesystem::exists(copy));
  EXPECT_EQ(test::read_bytes(other), container);
}

}  // namespace
}  // namespace zelmor
